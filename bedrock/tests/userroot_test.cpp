#include "bedrock/userroot.h"

#include <cstdlib>
#include <functional>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bedrock/bedrockmodule.h"
#include "bedrock/worktools/folders.h"
#include "platform/base/sysinfo.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

class TempFolder {
 public:
  TempFolder() {
    char pattern[] = "/tmp/userrootXXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~TempFolder() { std::system(("rm -rf " + path_).c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// The root is computed once per process: each case runs in a child of its own and hands back what it saw.
std::string InChild(const std::function<std::string()>& body) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  pid_t pid = fork();
  if (pid == 0) {
    alarm(20);
    std::string seen = body();
    if (write(out[1], seen.data(), seen.size()) < 0) _exit(2);
    _exit(0);
  }
  close(out[1]);
  std::string seen;
  char buffer[512];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return seen;
}

class RemoteSession : public platform::SystemInfo {
 public:
  bool IsRemoteSession() override { return true; }
};

TEST(VerifyIniFileVersion, KeepsStampsOrDiscards) {
  TempFolder dir;
  std::string ini = dir.path() + "/test.ini";
  struct Case {
    const char* name;
    const char* before;
    unsigned major, minor;
    int checkMinor;
    const char* after;
  } cases[] = {
      {"other major: discarded", "[Version]\r\nMajor=2\r\nMinor=0\r\n[Data]\r\nx=1\r\n", 3, 0, 0,
       "[Version]\r\nMajor=3\r\nMinor=0\r\n"},
      {"no version: stamped", "[Data]\r\nx=1\r\n", 3, 1, 0, "[Data]\r\nx=1\r\n[Version]\r\nMajor=3\r\nMinor=1\r\n"},
      {"other minor, unchecked: kept", "[Version]\r\nMajor=3\r\nMinor=4\r\n", 3, 1, 0,
       "[Version]\r\nMajor=3\r\nMinor=4\r\n"},
      {"other minor, checked: discarded", "[Version]\r\nMajor=3\r\nMinor=4\r\n[D]\r\ny=2\r\n", 3, 1, 1,
       "[Version]\r\nMajor=3\r\nMinor=1\r\n"},
  };
  for (const Case& c : cases) {
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << c.before;
    VerifyIniFileVersion(ini.c_str(), c.major, c.minor, c.checkMinor);
    EXPECT_EQ(Read(ini), c.after) << c.name;
  }
}

TEST(FolderHelpers, CopySkipsVideoAndDeleteRemovesEverything) {
  TempFolder dir;
  std::string source = dir.path() + "/src", target = dir.path() + "/dst";
  ASSERT_EQ(mkdir(source.c_str(), 0755), 0);
  ASSERT_EQ(mkdir((source + "/dv").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((source + "/.hidden").c_str(), 0755), 0);
  std::ofstream(source + "/a.ini") << "a";
  std::ofstream(source + "/dv/clip.mpg") << "v";
  std::ofstream(source + "/.hidden/b.ini") << "b";
  chmod((source + "/a.ini").c_str(), 0444);

  EXPECT_EQ(CopyDirTree(source.c_str(), target.c_str(), nullptr, 0, 0, 1, 1), 1);
  EXPECT_EQ(Read(target + "/a.ini"), "a");
  EXPECT_EQ(Read(target + "/.hidden/b.ini"), "b");
  EXPECT_FALSE(Exists(target + "/dv"));
  struct stat st;
  ASSERT_EQ(stat((target + "/a.ini").c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IWUSR);  // read-only cleared on the copy

  EXPECT_EQ(CopyDirTree(source.c_str(), target.c_str(), nullptr, 0, 1, 1, 0), 1);
  EXPECT_EQ(Read(target + "/dv/clip.mpg"), "v");

  // A link inside the tree is removed, never followed.
  std::string outside = dir.path() + "/outside";
  ASSERT_EQ(mkdir(outside.c_str(), 0755), 0);
  std::ofstream(outside + "/keep.txt") << "k";
  ASSERT_EQ(symlink(outside.c_str(), (target + "/link").c_str()), 0);
  EXPECT_NE(DeleteDirTree(target.c_str()), 0);
  EXPECT_FALSE(Exists(target));
  EXPECT_EQ(Read(outside + "/keep.txt"), "k");
  EXPECT_EQ(DeleteDirTree((dir.path() + "/missing").c_str()), 0);
}

TEST(UserRoot, RemoteSessionUsesTheUserDataFolderAndSeedsTemplates) {
  TempFolder program, data;
  ASSERT_EQ(mkdir((program.path() + "/DEFTEMPLATE").c_str(), 0755), 0);
  std::ofstream(program.path() + "/DEFTEMPLATE/Screen.ini") << "[Screen info]\r\n";
  std::string seen = InChild([&] {
    bedrock::SetModuleFolder(program.path() + "/");
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    RemoteSession remote;
    platform::SetSystemInfo(&remote);
    char root[261] = "", again[261] = "";
    int first = GetUserRootPath(root, sizeof root);
    platform::SetSystemInfo(nullptr);
    std::string seeded = Read(std::string(root) + "TEMPLATE/Screen.ini");
    // Cached: the same text, without looking at the disk again.
    std::system(("rm -rf " + std::string(root) + "TEMPLATE").c_str());
    int second = GetUserRootPath(again, sizeof again);
    return std::to_string(first) + std::to_string(second) + "|" + root + "|" + again + "|" + seeded + "|" +
           (Exists(std::string(root) + "TEMPLATE") ? "recreated" : "untouched");
  });
  std::string root = data.path() + "/Quilmara/";
  EXPECT_EQ(seen, "11|" + root + "|" + root + "|[Screen info]\r\n|untouched");
}

TEST(UserRoot, ProgramFolderIsTheRootOfALocalSession) {
  TempFolder program;
  std::string seen = InChild([&] {
    bedrock::SetModuleFolder(program.path() + "/");
    char root[261] = "";
    GetUserRootPath(root, sizeof root);
    return std::string(root) + "|" + std::to_string(IsAppRootFolderWritable());
  });
  EXPECT_EQ(seen, program.path() + "/|1");
  EXPECT_TRUE(Exists(program.path() + "/TEMPLATE"));
}

// Runs in a child process: uses the temporary root, reports what it found, then waits for a byte on the
// pipe before leaving (Bedrock gives the root back as the process ends).
pid_t StartTemporaryRootUser(const std::string& program, int report[2], int release[2]) {
  pid_t pid = fork();
  if (pid == 0) {
    alarm(20);
    bedrock::SetModuleFolder(program + "/");
    UseTemporaryRootPath();
    char root[261];
    GetUserRootPath(root, sizeof root);
    std::string seen = std::string(root) + "|" + (Exists(std::string(root) + "TEMPLATE/Screen.ini") ? "seeded" : "-") +
                       "|" + (Exists(std::string(root) + "scratch") ? "kept" : "empty");
    std::ofstream(std::string(root) + "scratch") << "x";
    if (write(report[1], seen.c_str(), seen.size()) < 0) _exit(2);
    char byte;
    if (read(release[0], &byte, 1) < 0) _exit(2);
    exit(0);  // a normal end, so Bedrock's detach runs
  }
  return pid;
}

TEST(UserRoot, TemporaryRootIsSharedAndRemovedByTheLastProcess) {
  TempFolder program, runtime;
  ASSERT_EQ(mkdir((program.path() + "/DEFTEMPLATE").c_str(), 0755), 0);
  std::ofstream(program.path() + "/DEFTEMPLATE/Screen.ini") << "s";
  chmod(runtime.path().c_str(), 0700);
  setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  std::string root = runtime.path() + "/Quilmara/";
  ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
  std::ofstream(root + "stale") << "old";  // left by an earlier generation: the first user empties it

  int report1[2], release1[2], report2[2], release2[2];
  ASSERT_EQ(pipe(report1), 0);
  ASSERT_EQ(pipe(release1), 0);
  ASSERT_EQ(pipe(report2), 0);
  ASSERT_EQ(pipe(release2), 0);
  char buffer[512];

  pid_t first = StartTemporaryRootUser(program.path(), report1, release1);
  ssize_t n = read(report1[0], buffer, sizeof buffer);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buffer, n), root + "|seeded|empty");
  EXPECT_FALSE(Exists(root + "stale"));

  pid_t second = StartTemporaryRootUser(program.path(), report2, release2);
  n = read(report2[0], buffer, sizeof buffer);
  ASSERT_GT(n, 0);
  EXPECT_EQ(std::string(buffer, n), root + "|seeded|kept");  // reused, not emptied

  int status;
  ASSERT_EQ(write(release1[1], "x", 1), 1);
  waitpid(first, &status, 0);
  EXPECT_TRUE(Exists(root));  // the second still uses it
  ASSERT_EQ(write(release2[1], "x", 1), 1);
  waitpid(second, &status, 0);
  EXPECT_FALSE(Exists(root));
}

}  // namespace
