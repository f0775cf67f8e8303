#include "bedrock/userroot.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

#include "bedrock/bedrockmodule.h"
#include "bedrock/worktools/folders.h"
#include "platform/base/sysinfo.h"
#include "testsupport/tempfolder.h"
#include "testsupport/childprocess.h"
#include "testsupport/environment.h"

namespace {

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using testsupport::Exists;
namespace fs = std::filesystem;

using testsupport::TempFolder;

// The root is computed once per process: each case runs in a child of its own and hands back what it saw.
std::string InChild(const std::function<std::string()>& body) {
  testsupport::ChildProcess child;
  if (!child.Start([&] {
        // The child finds the root as the program would, whatever the test process found before.
        bedrock::ForgetUserRoot();
        return testsupport::TellParent(body()) ? 0 : 2;
      }))
    return "no child";
  std::string seen;
  if (!child.Receive(&seen, std::chrono::seconds(20))) seen = "no answer";
  child.Wait(std::chrono::seconds(20));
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
  ASSERT_TRUE(fs::create_directory(source));
  ASSERT_TRUE(fs::create_directory(source + "/dv"));
  ASSERT_TRUE(fs::create_directory(source + "/.hidden"));
  std::ofstream(source + "/a.ini") << "a";
  std::ofstream(source + "/dv/clip.mpg") << "v";
  std::ofstream(source + "/.hidden/b.ini") << "b";
  fs::permissions(source + "/a.ini", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  EXPECT_EQ(CopyDirTree(source.c_str(), target.c_str(), nullptr, 0, 0, 1, 1), 1);
  EXPECT_EQ(Read(target + "/a.ini"), "a");
  EXPECT_EQ(Read(target + "/.hidden/b.ini"), "b");
  EXPECT_FALSE(Exists(target + "/dv"));
  EXPECT_NE(fs::status(target + "/a.ini").permissions() & fs::perms::owner_write, fs::perms::none);  // read-only cleared on the copy

  EXPECT_EQ(CopyDirTree(source.c_str(), target.c_str(), nullptr, 0, 1, 1, 0), 1);
  EXPECT_EQ(Read(target + "/dv/clip.mpg"), "v");

  // A link inside the tree is removed, never followed.
  std::string outside = dir.path() + "/outside";
  ASSERT_TRUE(fs::create_directory(outside));
  std::ofstream(outside + "/keep.txt") << "k";
  fs::create_directory_symlink(outside, target + "/link");
  EXPECT_NE(DeleteDirTree(target.c_str()), 0);
  EXPECT_FALSE(Exists(target));
  EXPECT_EQ(Read(outside + "/keep.txt"), "k");
  EXPECT_EQ(DeleteDirTree((dir.path() + "/missing").c_str()), 0);
}

// A link to a folder inside the source tree is not copied through: one that leads back up the tree would
// copy the tree into itself, level under level, until the path can no longer be followed.
TEST(FolderHelpers, CopyGoesThroughNoFolderLink) {
  TempFolder dir;
  std::string source = dir.path() + "/src", target = dir.path() + "/dst";
  ASSERT_TRUE(fs::create_directory(source));
  ASSERT_TRUE(fs::create_directory(source + "/sub"));
  std::ofstream(source + "/sub/a.ini") << "a";
  fs::create_directory_symlink(source, source + "/sub/up");

  EXPECT_EQ(CopyDirTree(source.c_str(), target.c_str(), nullptr, 0, 1, 1, 0), 1);
  EXPECT_EQ(Read(target + "/sub/a.ini"), "a");
  EXPECT_FALSE(Exists(target + "/sub/up"));
}

TEST(UserRoot, RemoteSessionUsesTheUserDataFolderAndSeedsTemplates) {
  TempFolder program, data;
  ASSERT_TRUE(fs::create_directory(program.path() + "/DEFTEMPLATE"));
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
    testsupport::RemoveTree(std::string(root) + "TEMPLATE");
    int second = GetUserRootPath(again, sizeof again);
    return std::to_string(first) + std::to_string(second) + "|" + root + "|" + again + "|" + seeded + "|" +
           (Exists(std::string(root) + "TEMPLATE") ? "recreated" : "untouched");
  });
  std::string root = data.path() + "/Quilmara/";
  EXPECT_EQ(seen, "11|" + root + "|" + root + "|[Screen info]\r\n|untouched");
}

// An installed program: its folder cannot be written, or it is an installation's (marked by the file the
// installation writes) that this user may write (root, a prefix of the user's own). Either way the root is
// the user's data folder, seeded without replacing a template the user already has, and the program folder
// gets no TEMPLATE folder; a process that chose the temporary root keeps it.
TEST(UserRoot, AnInstalledProgramFolderGivesTheUserDataFolder) {
  struct Case {
    const char* name;
    int writable;  // SetProgramFolderWritable: 0 cannot be written, -1 as the disk says (this test may write)
    bool installed;
  };
  for (const Case& c : {Case{"cannot be written", 0, false}, Case{"an installation its user may write", -1, true}}) {
    SCOPED_TRACE(c.name);
    TempFolder program, data;
    ASSERT_TRUE(fs::create_directory(program.path() + "/DEFTEMPLATE"));
    std::ofstream(program.path() + "/DEFTEMPLATE/RevDockState.cfg") << "shipped";
    std::ofstream(program.path() + "/DEFTEMPLATE/Screen.ini") << "shipped";
    if (c.installed) std::ofstream(program.path() + "/INSTALLED") << "installed";
    const std::string root = data.path() + "/Quilmara/";
    auto start = [&](bool temporary) {
      return InChild([&] {
        bedrock::SetModuleFolder(program.path() + "/");
        bedrock::SetProgramFolderWritable(c.writable);
        setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        if (temporary) UseTemporaryRootPath();
        char seen[261] = "";
        GetUserRootPath(seen, sizeof seen);
        // The child ends without Bedrock's detach: it gives the temporary root back itself.
        if (temporary) return std::string(seen) + (bedrock::ReleaseTemporaryRoot(), "");
        return std::string(seen) + "|" + std::to_string(IsAppRootFolderWritable()) + "|" +
               Read(std::string(seen) + "TEMPLATE/RevDockState.cfg") + "|" + Read(std::string(seen) + "TEMPLATE/Screen.ini");
      });
    };
    EXPECT_EQ(start(false), root + "|0|shipped|shipped");
    // The next start keeps what the user changed and adds what is missing.
    std::ofstream(root + "TEMPLATE/RevDockState.cfg", std::ios::trunc) << "moved bars";
    fs::remove(root + "TEMPLATE/Screen.ini");
    EXPECT_EQ(start(false), root + "|0|moved bars|shipped");
    EXPECT_FALSE(Exists(program.path() + "/TEMPLATE"));
    // The temporary root stays the temporary root.
    const std::string temporary = start(true);
    EXPECT_FALSE(temporary.empty());
    EXPECT_EQ(temporary.find(data.path()), std::string::npos) << temporary;
  }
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

// Runs in a child process: uses the temporary root, reports what it found, then waits for the parent's word
// before leaving (Bedrock gives the root back as the process ends).
bool StartTemporaryRootUser(testsupport::ChildProcess& child, const std::string& program) {
  return child.Start([program] {
    bedrock::ForgetUserRoot();
    bedrock::SetModuleFolder(program + "/");
    UseTemporaryRootPath();
    char root[261];
    GetUserRootPath(root, sizeof root);
    std::string seen = std::string(root) + "|" + (Exists(std::string(root) + "TEMPLATE/Screen.ini") ? "seeded" : "-") +
                       "|" + (Exists(std::string(root) + "scratch") ? "kept" : "empty");
    std::ofstream(std::string(root) + "scratch") << "x";
    testsupport::TellParent(seen);
    testsupport::AwaitParent();
    std::exit(0);  // a normal end, so Bedrock's detach runs
    return 0;
  });
}

TEST(UserRoot, TemporaryRootIsSharedAndRemovedByTheLastProcess) {
  TempFolder program, runtime;
  ASSERT_TRUE(fs::create_directory(program.path() + "/DEFTEMPLATE"));
  std::ofstream(program.path() + "/DEFTEMPLATE/Screen.ini") << "s";
  testsupport::ScopedVariable runtimeFolder("XDG_RUNTIME_DIR", runtime.path());
  std::string root = runtime.path() + "/Quilmara/";
  ASSERT_TRUE(fs::create_directory(root));
  fs::permissions(root, fs::perms::owner_all);
  std::ofstream(root + "stale") << "old";  // left by an earlier generation: the first user empties it

  testsupport::ChildProcess first, second;
  std::string seen;
  ASSERT_TRUE(StartTemporaryRootUser(first, program.path()));
  ASSERT_TRUE(first.Receive(&seen));
  EXPECT_EQ(seen, root + "|seeded|empty");
  EXPECT_FALSE(Exists(root + "stale"));

  ASSERT_TRUE(StartTemporaryRootUser(second, program.path()));
  ASSERT_TRUE(second.Receive(&seen));
  EXPECT_EQ(seen, root + "|seeded|kept");  // reused, not emptied

  ASSERT_TRUE(first.Send("leave"));
  EXPECT_TRUE(first.Wait(std::chrono::seconds(20)).Succeeded());
  EXPECT_TRUE(Exists(root));  // the second still uses it
  ASSERT_TRUE(second.Send("leave"));
  EXPECT_TRUE(second.Wait(std::chrono::seconds(20)).Succeeded());
  EXPECT_FALSE(Exists(root));
}

}  // namespace
