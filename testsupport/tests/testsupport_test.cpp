#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <stdexcept>
#include <string>

#include "testsupport/childprocess.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/tempfolder.h"

using namespace std::chrono_literals;
using testsupport::ChildEnd;
using testsupport::ChildProcess;
using testsupport::FileSizeLimit;
using testsupport::RemoveTree;
using testsupport::RunInChild;
using testsupport::TempFolder;

namespace {

bool Exists(const std::string& path) {
  struct stat status;
  return ::lstat(path.c_str(), &status) == 0;
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

}  // namespace

TEST(TempFolder, IsFreshPrivateAndGoesWithEverythingInIt) {
  std::string kept;
  std::string outside;
  {
    TempFolder other("qm-outside");
    outside = other / "target.txt";
    Write(outside, "stays");
    {
      TempFolder folder;
      kept = folder.path();
      struct stat status;
      ASSERT_EQ(::stat(folder.c_str(), &status), 0);
      EXPECT_TRUE(S_ISDIR(status.st_mode));
      EXPECT_EQ(status.st_mode & 0777, 0700u);
      char resolved[4096];
      EXPECT_EQ(std::string(::realpath(folder.c_str(), resolved)), folder.path()) << "the path is canonical";
      // A tree a test left locked: a read-only, unlistable subfolder, a file inside, and a link out.
      ASSERT_EQ(::mkdir((folder / "locked").c_str(), 0700), 0);
      Write(folder / "locked/file.dat", "x");
      ASSERT_EQ(::symlink(outside.c_str(), (folder / "locked/link").c_str()), 0);
      ASSERT_EQ(::chmod((folder / "locked").c_str(), 0), 0);
      TempFolder second;
      EXPECT_NE(second.path(), folder.path());
    }
    EXPECT_FALSE(Exists(kept));
    EXPECT_TRUE(Exists(outside)) << "a link is removed, not followed";
  }
  EXPECT_FALSE(Exists(outside));
}

TEST(TempFolder, RemoveTreeOfMissingOrSingleFile) {
  TempFolder folder;
  EXPECT_TRUE(RemoveTree(folder / "missing"));
  Write(folder / "single", "x");
  EXPECT_TRUE(RemoveTree(folder / "single"));
  EXPECT_FALSE(Exists(folder / "single"));
}

TEST(ChildProcess, TellsHowTheChildEnded) {
  struct Case {
    const char* what;
    std::function<int()> body;
    bool exited;
    int status;
    int signal;
  } cases[] = {
      {"exit status", [] { return 7; }, true, 7, 0},
      {"success", [] { return 0; }, true, 0, 0},
      {"exception", []() -> int { throw std::runtime_error("x"); }, true, 125, 0},
      {"signal", [] { ::raise(SIGTERM); return 0; }, false, -1, SIGTERM},
  };
  for (const Case& c : cases) {
    const ChildEnd end = RunInChild(c.body, 10s);
    EXPECT_EQ(end.exited, c.exited) << c.what;
    EXPECT_EQ(end.status, c.status) << c.what;
    EXPECT_EQ(end.signal, c.signal) << c.what;
    EXPECT_FALSE(end.timedOut) << c.what;
    EXPECT_EQ(end.Succeeded(), c.exited && c.status == 0) << c.what;
  }
}

TEST(ChildProcess, ChildThatDoesNotEndIsKilledAtTheLimit) {
  ChildProcess child;
  ASSERT_TRUE(child.Start([] {
    for (;;) ::pause();
    return 0;
  }));
  EXPECT_TRUE(child.Running());
  const int pid = child.Pid();
  const ChildEnd end = child.Wait(50ms);
  EXPECT_TRUE(end.timedOut);
  EXPECT_EQ(end.signal, SIGKILL);
  EXPECT_FALSE(child.Running());
  EXPECT_EQ(::kill(pid, 0), -1) << "the child was reaped";
}

TEST(ChildProcess, ChildSeesTheParentsMemoryAsItWasAtTheFork) {
  int value = 41;
  ChildProcess child;
  ASSERT_TRUE(child.Start([&] { return value + 1; }));
  value = 0;
  EXPECT_EQ(child.Wait(10s).status, 42);
}

TEST(FileSizeLimit, WritesBeyondTheLimitFailWithEfbigUntilTheScopeEnds) {
  TempFolder folder;
  const std::string path = folder / "big.dat";
  const std::string block(1500, 'b');
  {
    FileSizeLimit limit(1000);
    ASSERT_TRUE(limit.Active());
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(::write(::fileno(file), block.data(), 1000), 1000);
    errno = 0;
    EXPECT_EQ(::write(::fileno(file), block.data(), 1), -1);
    EXPECT_EQ(errno, EFBIG);
    std::fclose(file);
  }
  struct stat status;
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_size, 1000);
  // The old limit and the default action of the signal are back.
  std::ofstream(path, std::ios::binary) << block;
  ASSERT_EQ(::stat(path.c_str(), &status), 0);
  EXPECT_EQ(status.st_size, 1500);
  struct sigaction action;
  ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &action), 0);
  EXPECT_EQ(action.sa_handler, SIG_DFL);
}
