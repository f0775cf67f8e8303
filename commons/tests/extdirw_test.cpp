#include "commons/extdirw.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/base/paths.h"
#include "platform/base/registry.h"
#include "testsupport/tempfolder.h"

using testsupport::Exists;
using testsupport::TempFolder;

namespace {

std::string Text(LPCSTR text) { return text ? text : "<null>"; }

TEST(SplitPath, CutsIntoDriveFolderNameAndExtension) {
  struct Case {
    const char* path;
    const char* drive;
    const char* dir;
    const char* fname;
    const char* ext;
  };
  const Case cases[] = {
      {"D:\\ZoroVoz\\Pat\\REC1.SIG", "D:", "\\ZoroVoz\\Pat\\", "REC1", ".SIG"},
      {"C:\\x\\a.b.SIG", "C:", "\\x\\", "a.b", ".SIG"},
      {"C:\\x\\dir\\", "C:", "\\x\\dir\\", "", ""},
      {"C:\\", "C:", "\\", "", ""},
      {"C:\\x\\.cfg", "C:", "\\x\\", "", ".cfg"},
      {"C:\\x.y\\name", "C:", "\\x.y\\", "name", ""},
      {"\\\\srv\\share\\d\\f.sig", "\\\\srv\\share", "\\d\\", "f", ".sig"},
      {"C:/a/b.txt", "C:", "\\a\\", "b", ".txt"},
      {"/local/file.ini", "", "\\local\\", "file", ".ini"},
  };
  for (const Case& c : cases) {
    char drive[MAX_PATH], dir[MAX_PATH], fname[MAX_PATH], ext[MAX_PATH];
    ASSERT_EQ(SplitPath(c.path, drive, dir, fname, ext), 1) << c.path;
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(fname, c.fname) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
  }
  EXPECT_EQ(Text(ExtractDriveDir("C:\\x\\a.b.SIG")), "C:\\x\\");
  EXPECT_EQ(Text(ExtractDriveDirFName("C:\\x\\a.b.SIG")), "C:\\x\\a.b");
  EXPECT_EQ(Text(ExtractFNameExt("C:\\x\\a.b.SIG")), "a.b.SIG");
}

TEST(SplitPath, EachThreadKeepsItsOwnResult) {
  LPCSTR mine = ExtractFName("C:\\a\\one.x");
  std::string theirs;
  std::thread other([&] { theirs = ExtractFName("C:\\b\\two.y"); });
  other.join();
  EXPECT_STREQ(mine, "one");
  EXPECT_EQ(theirs, "two");
  ExtractFName("C:\\c\\three.z");
  EXPECT_STREQ(mine, "three");  // the same thread's next call overwrites
}

TEST(SplitPath, RelativePathsStartAtTheCurrentFolder) {
  TempFolder folder;
  char saved[MAX_PATH];
  GetCurrentDirectory(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectory(folder.path().c_str()));
  std::string expected = folder.path() + "/";
  for (char& c : expected)
    if (c == '/') c = '\\';
  EXPECT_EQ(Text(ExtractDrive("a.b.SIG")), "");
  EXPECT_EQ(Text(ExtractDir("a.b.SIG")), expected);
  EXPECT_EQ(Text(ExtractFName("a.b.SIG")), "a.b");
  EXPECT_EQ(Text(ExtractExt("a.b.SIG")), ".SIG");
  SetCurrentDirectory(saved);
}

TEST(VolumePaths, VolumeFolderAndFolderBasedNames) {
  struct Case {
    const char* path;
    const char* volDir;
    const char* driveVolDir;
    const char* logicalName;
    const char* logicalExt;
    int folderBased;
  };
  const Case cases[] = {
      {"D:\\Data\\ZoroVoz\\Pat\\x.sig", "\\ZoroVoz\\", "D:\\ZoroVoz\\", "x", ".sig", 0},
      {"D:\\zorovoz2\\x.sig", "\\zorovoz2\\", "D:\\zorovoz2\\", "x", ".sig", 0},
      {"D:\\Data\\Pat\\x.sig", "<null>", "<null>", "x", ".sig", 0},
      {"D:\\ZoroVoz\\REC1.SIG\\REC1.STS", "\\ZoroVoz\\", "D:\\ZoroVoz\\", "REC1", ".SIG", 1},
      {"D:\\ZoroVoz\\rec1.sig\\REC1.STS", "\\ZoroVoz\\", "D:\\ZoroVoz\\", "REC1", ".STS", 0},
      {"D:\\ZoroVoz\\A.B.SXT\\x.dat", "\\ZoroVoz\\", "D:\\ZoroVoz\\", "A", ".B.SXT", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(ExtractVolDir(c.path)), c.volDir) << c.path;
    EXPECT_EQ(Text(ExtractDriveVolDir(c.path)), c.driveVolDir) << c.path;
    EXPECT_EQ(Text(ExtractLogicalFName(c.path)), c.logicalName) << c.path;
    EXPECT_EQ(Text(ExtractLogicalExt(c.path)), c.logicalExt) << c.path;
    EXPECT_EQ(IsFolderBasedStorage(c.path, nullptr), c.folderBased) << c.path;
  }
  char folder[MAX_PATH] = "unchanged";
  EXPECT_EQ(IsFolderBasedStorage("D:\\ZoroVoz\\REC1.SIG\\REC1.STS", folder), 1);
  EXPECT_STREQ(folder, "REC1.SIG");
  EXPECT_EQ(Text(ExtractDriveVolDirLogicalFName("D:\\ZoroVoz\\REC1.SIG\\REC1.STS")), "D:\\ZoroVoz\\REC1");
  EXPECT_EQ(Text(ExtractLogicalFNameExt("D:\\ZoroVoz\\REC1.SIG\\REC1.STS")), "REC1.SIG");
  EXPECT_EQ(Text(ExtractDriveVolDirLogicalFName("D:\\Data\\x.sig")), "<null>");
}

TEST(VolumePaths, ValidatesNames) {
  EXPECT_EQ(ValidateFName("what?.sig"), 1);
  const char* refused[] = {"a|b", "a\\b", "a/b", "a:b", "a*b", "a\"b", "a<b", "a>b"};
  for (const char* name : refused) EXPECT_EQ(ValidateFName(name), 0) << name;
}

// Drive D: stands for a temporary folder through the machine's drive table.
class FolderBasedPath : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("QUILMARA_MACHINE_DIR", (machine_.path()).c_str(), 1);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, platform::kDriveTableKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr),
              ERROR_SUCCESS);
    const std::string& target = drive_.path();
    RegSetValueEx(key, "D", 0, REG_SZ, reinterpret_cast<const BYTE*>(target.c_str()),
                  static_cast<DWORD>(target.size() + 1));
    RegCloseKey(key);
    ASSERT_TRUE(std::filesystem::create_directory(drive_ / "ZoroVoz"));
  }
  void TearDown() override { unsetenv("QUILMARA_MACHINE_DIR"); }

  TempFolder machine_;
  TempFolder drive_;
};

TEST_F(FolderBasedPath, BuildsTheRecordingFolderInTheVolumeFolder) {
  struct Case {
    const char* source;
    int result;
    const char* target;
    const char* createdFolder;
  };
  const Case cases[] = {
      {"D:\\ZoroVoz\\Pat\\X.EEG", 1, "D:\\ZoroVoz\\X.SIG\\X.EEG", "ZoroVoz/X.SIG"},
      {"D:\\ZoroVoz\\REC1.sig", 1, "D:\\ZoroVoz\\REC1.SIG\\REC1.sig", "ZoroVoz/REC1.SIG"},
      {"D:\\ZoroVoz\\M.emg", 1, "D:\\ZoroVoz\\M.EMG\\M.emg", "ZoroVoz/M.EMG"},
      {"D:\\ZoroVoz\\R2.SPC\\R2.STS", 1, "D:\\ZoroVoz\\R2.SPC\\R2.STS", "ZoroVoz/R2.SPC"},
      {"D:\\ZoroVoz\\REC1.STS", 0, "", nullptr},
      {"C:\\Temp\\REC1.SIG", 0, "", nullptr},
      {"D:\\ZoroVoz\\NOEXT", 0, "", nullptr},
  };
  for (const Case& c : cases) {
    char target[MAX_PATH] = "";
    EXPECT_EQ(BuildFolderBasedPath(c.source, target), c.result) << c.source;
    if (c.result) {
      EXPECT_STREQ(target, c.target) << c.source;
    }
    if (c.createdFolder) {
      EXPECT_TRUE(Exists(drive_ / c.createdFolder)) << c.createdFolder;
    }
  }
  EXPECT_FALSE(Exists(drive_ / "ZoroVoz/REC1.STS"));
  EXPECT_EQ(BuildFolderBasedPath("D:\\ZoroVoz\\X.EEG", nullptr), 0);
}

}  // namespace
