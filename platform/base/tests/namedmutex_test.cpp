// Named mutexes between processes: a forked child opens the mutex by name, as another program of the
// suite would.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/base/sync.h"
#include "platform/base/thread.h"
#include "testsupport/tempfolder.h"

namespace {

class NamedMutex : public ::testing::Test {
 protected:
  // The lock files go to a folder of this test program's own.
  static void SetUpTestSuite() {
    s_temp = new testsupport::TempFolder("namedmutex");
    s_folder = s_temp->path();
    ::setenv("XDG_RUNTIME_DIR", s_folder.c_str(), 1);
  }
  static void TearDownTestSuite() {
    delete s_temp;
    s_temp = nullptr;
  }

  static std::string Name(const char* what) { return std::string("Named ") + what + " " + std::to_string(getpid()); }

  // Runs `body` in a child process; its result is the child's exit status. The child ends by itself
  // within 20 s even when the parent never kills it.
  template <class Body>
  static pid_t Fork(Body body) {
    pid_t child = ::fork();
    if (child == 0) {
      ::alarm(20);
      ::_exit(body());
    }
    return child;
  }
  static int ExitStatus(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static testsupport::TempFolder* s_temp;
  static std::string s_folder;
};
testsupport::TempFolder* NamedMutex::s_temp = nullptr;
std::string NamedMutex::s_folder;

TEST_F(NamedMutex, KilledOwnerProcessReleasesItToAWaiterAsAbandoned) {
  std::string name = Name("killed");
  HANDLE mutex = CreateMutex(nullptr, FALSE, name.c_str());
  ASSERT_TRUE(mutex);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  pid_t child = Fork([&] {
    HANDLE h = CreateMutex(nullptr, FALSE, name.c_str());
    char report = '0';
    if (h && GetLastError() == ERROR_ALREADY_EXISTS && WaitForSingleObject(h, 5000) == WAIT_OBJECT_0) report = '1';
    (void)!::write(pipeFds[1], &report, 1);
    ::pause();  // holds the mutex until killed
    return 0;
  });
  ASSERT_GT(child, 0);
  ::close(pipeFds[1]);
  char report = 0;
  ASSERT_EQ(::read(pipeFds[0], &report, 1), 1);
  ASSERT_EQ(report, '1');
  EXPECT_EQ(WaitForSingleObject(mutex, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  DWORD result = 0;
  std::thread waiter([&] { result = WaitForSingleObject(mutex, 15000); });
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  waiter.join();
  EXPECT_EQ(result, WAIT_ABANDONED);

  // The waiter thread ended holding it, so this thread finds it abandoned again; after a proper
  // release it is plain.
  EXPECT_EQ(WaitForSingleObject(mutex, 5000), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
  ::close(pipeFds[0]);
}

TEST_F(NamedMutex, OwnershipPassesBetweenProcesses) {
  std::string name = Name("passed");
  EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, name.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  HANDLE mutex = CreateMutex(nullptr, TRUE, name.c_str());
  ASSERT_TRUE(mutex);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  pid_t child = Fork([&] {
    HANDLE h = OpenMutex(SYNCHRONIZE, FALSE, name.c_str());
    if (!h) return 1;
    if (WaitForSingleObject(h, 0) != WAIT_TIMEOUT) return 2;
    char waiting = 'w';
    (void)!::write(pipeFds[1], &waiting, 1);
    if (WaitForSingleObject(h, 15000) != WAIT_OBJECT_0) return 3;
    return ReleaseMutex(h) ? 0 : 4;
  });
  ASSERT_GT(child, 0);
  ::close(pipeFds[1]);
  char waiting = 0;
  ASSERT_EQ(::read(pipeFds[0], &waiting, 1), 1) << "child: " << ExitStatus(child);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(ExitStatus(child), 0);
  EXPECT_EQ(WaitForSingleObject(mutex, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
  ::close(pipeFds[0]);
}

TEST_F(NamedMutex, AbandonmentIsForgottenWhenNoProcessKeptItOpen) {
  std::string name = Name("forgotten");
  pid_t child = Fork([&] {
    HANDLE h = CreateMutex(nullptr, TRUE, name.c_str());
    return h ? 0 : 1;  // ends owning it
  });
  ASSERT_EQ(ExitStatus(child), 0);
  HANDLE mutex = CreateMutex(nullptr, FALSE, name.c_str());
  ASSERT_TRUE(mutex);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(WaitForSingleObject(mutex, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);
}

TEST_F(NamedMutex, GlobalNamesAreSharedBeyondTheUsersRuntimeFolder) {
  const std::string shared = s_folder + "/global";
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 02770), 0);
  ::setenv("QUILMARA_GLOBAL_DIR", shared.c_str(), 1);
  std::string name = "Global\\" + Name("machine");
  HANDLE mutex = CreateMutex(nullptr, TRUE, name.c_str());
  ASSERT_TRUE(mutex);
  // Another user's process has a runtime folder of its own but sees the same mutex.
  const std::string otherRuntime = s_folder + "/other-user";
  ASSERT_EQ(::mkdir(otherRuntime.c_str(), 0700), 0);
  pid_t child = Fork([&] {
    ::setenv("XDG_RUNTIME_DIR", otherRuntime.c_str(), 1);
    HANDLE h = CreateMutex(nullptr, FALSE, name.c_str());
    if (!h || GetLastError() != ERROR_ALREADY_EXISTS) return 1;
    return WaitForSingleObject(h, 0) == WAIT_TIMEOUT ? 0 : 2;
  });
  EXPECT_EQ(ExitStatus(child), 0);
  struct stat st {};
  std::string fileName;
  for (char c : Name("machine")) fileName += c == ' ' ? std::string("%20") : std::string(1, c);
  ASSERT_EQ(::stat((shared + "/mutex-" + fileName).c_str(), &st), 0)
      << "lock file beside the others";
  EXPECT_EQ(st.st_mode & 0777, 0660u) << "the suite's users may open it, nobody else";
  EXPECT_TRUE(ReleaseMutex(mutex));
  CloseHandle(mutex);

  // A lock file planted as a link elsewhere is refused.
  ASSERT_EQ(::symlink((s_folder + "/elsewhere").c_str(), (shared + "/mutex-planted").c_str()), 0);
  EXPECT_EQ(CreateMutex(nullptr, FALSE, "Global\\planted"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  EXPECT_FALSE(std::filesystem::exists(s_folder + "/elsewhere"));

  // A folder anyone may write is not used, sticky or not (anyone could hold its locks), nor a missing one.
  for (mode_t open : {0777, 01777, 02772}) {
    ASSERT_EQ(::chmod(shared.c_str(), open), 0);
    EXPECT_EQ(CreateMutex(nullptr, FALSE, "Global\\unsafe"), nullptr) << std::oct << open;
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
  }
  ::setenv("QUILMARA_GLOBAL_DIR", (s_folder + "/missing").c_str(), 1);
  EXPECT_EQ(CreateMutex(nullptr, FALSE, "Global\\missing"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  ::unsetenv("QUILMARA_GLOBAL_DIR");
}

}  // namespace
