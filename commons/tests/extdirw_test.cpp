/*
 * Checks how paths are cut into parts, how recording names are read from folder names, and how a
 * recording's folder path is formed and created. The split tests compare results with tables of
 * expected parts; the folder tests map drive D: to a temporary folder, so that what was created
 * can be looked up on disk. Small helpers turn results into comparable strings and show whether a
 * function wrote past the size it was given. Throughout, a result that does not fit is expected to
 * be refused as a whole, not shortened.
 */
#include "commons/extdirw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/paths.h"
#include "platform/base/registry.h"
#include "testsupport/tempfolder.h"

using testsupport::Exists;
using testsupport::TempFolder;

namespace {

// A null result becomes a visible word, so a refusal cannot be mistaken for an empty part;
// building a std::string from null would be undefined.
std::string Text(LPCSTR text) { return text ? text : "<null>"; }

using ExtractFn = LPCSTR (*)(LPCSTR, LPSTR, size_t);

// The result of an extract function given a buffer of MAX_PATH bytes.
std::string Get(ExtractFn extract, LPCSTR path) {
  // The buffer ends with this call, so the result is copied into a std::string before returning.
  char buffer[MAX_PATH];
  return Text(extract(path, buffer, sizeof buffer));
}

// A buffer of `size` bytes followed by guard bytes that no function may touch.
class Guarded {
 public:
  // The whole block starts as '#', without a terminator. An empty text() therefore proves that the
  // function wrote a '\0' at the start, not that it left the buffer alone.
  explicit Guarded(size_t size) : size_(size), bytes_(size + 16, '#') {}
  char* data() { return bytes_.data(); }
  size_t size() const { return size_; }
  // Without a terminator the search stops at the end of the block, so reading stays in bounds and
  // the '#' bytes show up in the comparison.
  std::string text() const { return std::string(bytes_.begin(), std::find(bytes_.begin(), bytes_.end(), '\0')); }
  bool GuardIntact() const {
    // Only the 16 bytes from size_ on are compared; the first size_ bytes belong to the function
    // under test.
    return std::all_of(bytes_.begin() + static_cast<std::ptrdiff_t>(size_), bytes_.end(),
                       [](char c) { return c == '#'; });
  }

 private:
  size_t size_;
  std::vector<char> bytes_;
};

TEST(SplitPath, CutsIntoDriveFolderNameAndExtension) {
  struct Case {
    const char* path;
    const char* drive;
    const char* dir;
    const char* fname;
    const char* ext;
  };
  // The rows fix the edge cases: only the last dot of the file name starts the extension, a dot in
  // a folder name does not count, ".cfg" is all extension, a network share takes the place of the
  // drive, and forward slashes come back as backslashes.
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
    ASSERT_EQ(SplitPath(c.path, drive, MAX_PATH, dir, MAX_PATH, fname, MAX_PATH, ext, MAX_PATH), 1) << c.path;
    EXPECT_STREQ(drive, c.drive) << c.path;
    EXPECT_STREQ(dir, c.dir) << c.path;
    EXPECT_STREQ(fname, c.fname) << c.path;
    EXPECT_STREQ(ext, c.ext) << c.path;
  }
  EXPECT_EQ(Get(ExtractDriveDir, "C:\\x\\a.b.SIG"), "C:\\x\\");
  EXPECT_EQ(Get(ExtractDriveDirFName, "C:\\x\\a.b.SIG"), "C:\\x\\a.b");
  EXPECT_EQ(Get(ExtractFNameExt, "C:\\x\\a.b.SIG"), "a.b.SIG");
}

// Every split and extract function given a buffer one byte too small refuses the result (0 or null) and
// leaves the empty text, touching no byte past the buffer; the exact size takes it.
TEST(SplitPath, BufferOneByteTooSmallIsRefused) {
  // The folder and the file differ in extension, so the logical functions (.SIG, from the folder)
  // can be told from the plain ones (.STS, from the file).
  const char* path = "D:\\ZoroVoz\\REC1.SIG\\REC1.STS";
  struct Case {
    const char* name;
    ExtractFn extract;
    std::string expected;
  };
  const Case cases[] = {
      {"ExtractDrive", ExtractDrive, "D:"},
      {"ExtractDir", ExtractDir, "\\ZoroVoz\\REC1.SIG\\"},
      {"ExtractFName", ExtractFName, "REC1"},
      {"ExtractExt", ExtractExt, ".STS"},
      {"ExtractDriveDir", ExtractDriveDir, "D:\\ZoroVoz\\REC1.SIG\\"},
      {"ExtractDriveDirFName", ExtractDriveDirFName, "D:\\ZoroVoz\\REC1.SIG\\REC1"},
      {"ExtractFNameExt", ExtractFNameExt, "REC1.STS"},
      {"ExtractVolDir", ExtractVolDir, "\\ZoroVoz\\"},
      {"ExtractDriveVolDir", ExtractDriveVolDir, "D:\\ZoroVoz\\"},
      {"ExtractLogicalFName", ExtractLogicalFName, "REC1"},
      {"ExtractLogicalExt", ExtractLogicalExt, ".SIG"},
      {"ExtractDriveVolDirLogicalFName", ExtractDriveVolDirLogicalFName, "D:\\ZoroVoz\\REC1"},
      {"ExtractLogicalFNameExt", ExtractLogicalFNameExt, "REC1.SIG"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The length without the terminator is exactly one byte short: "D:" gets 2 bytes here and 3 in
    // the second run.
    Guarded small(c.expected.size());
    EXPECT_EQ(c.extract(path, small.data(), small.size()), nullptr);
    EXPECT_EQ(small.text(), "");
    EXPECT_TRUE(small.GuardIntact());
    Guarded exact(c.expected.size() + 1);
    // On success the function returns the caller's own buffer, not another string.
    EXPECT_EQ(c.extract(path, exact.data(), exact.size()), exact.data());
    EXPECT_EQ(exact.text(), c.expected);
    EXPECT_TRUE(exact.GuardIntact());
  }

  // SplitPath with each output in turn one byte too small: no output keeps a part.
  const std::string parts[4] = {"D:", "\\ZoroVoz\\REC1.SIG\\", "REC1", ".STS"};
  // The round with -1 gives every output enough room and must succeed. Rounds 0 to 3 shorten one
  // output each, and that one failure must empty all four, including those that would have fitted.
  for (int shortOne = -1; shortOne < 4; ++shortOne) {
    SCOPED_TRACE(shortOne);
    std::vector<Guarded> out;
    for (int i = 0; i < 4; ++i) out.emplace_back(parts[i].size() + (i == shortOne ? 0 : 1));
    int result = SplitPath(path, out[0].data(), out[0].size(), out[1].data(), out[1].size(), out[2].data(),
                           out[2].size(), out[3].data(), out[3].size());
    EXPECT_EQ(result, shortOne < 0 ? 1 : 0);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(out[i].text(), shortOne < 0 ? parts[i] : "") << i;
      EXPECT_TRUE(out[i].GuardIntact()) << i;
    }
  }

  // "REC1.SIG" has 8 characters, so 8 bytes lack room for the terminator and 9 suffice.
  Guarded smallFolder(8), folder(9);
  EXPECT_EQ(IsFolderBasedStorage(path, smallFolder.data(), smallFolder.size()), 0);
  EXPECT_EQ(smallFolder.text(), "");
  EXPECT_TRUE(smallFolder.GuardIntact());
  EXPECT_EQ(IsFolderBasedStorage(path, folder.data(), folder.size()), 1);
  EXPECT_EQ(folder.text(), "REC1.SIG");
}

// A path that cannot be made absolute within MAX_PATH is refused by everything that splits it, never cut.
TEST(SplitPath, PathTooLongToSplitIsRefused) {
  // The folder name has 304 characters and the whole path 324, which is more than MAX_PATH (260).
  const std::string folderName = std::string(300, 'F') + ".SIG";
  const std::string path = "D:\\ZoroVoz\\" + folderName + "\\REC1.STS";
  // The outputs start as "x", so the empty strings below show that the refusing call cleared them.
  char drive[MAX_PATH] = "x", dir[MAX_PATH] = "x", fname[MAX_PATH] = "x", ext[MAX_PATH] = "x";
  EXPECT_EQ(SplitPath(path.c_str(), drive, MAX_PATH, dir, MAX_PATH, fname, MAX_PATH, ext, MAX_PATH), 0);
  EXPECT_STREQ(drive, "");
  EXPECT_STREQ(dir, "");
  EXPECT_STREQ(fname, "");
  EXPECT_STREQ(ext, "");
  for (ExtractFn extract : {ExtractDrive, ExtractDir, ExtractFName, ExtractExt, ExtractDriveDir,
                            ExtractDriveDirFName, ExtractFNameExt, ExtractDriveVolDir})
    EXPECT_EQ(Get(extract, path.c_str()), "<null>");
  // The folder-based names come from the path as given; a buffer that holds them takes them.
  char folder[400];
  // 304 characters and a terminator fit into 400 bytes but not into MAX_PATH, so the same path is
  // accepted here and refused two lines on.
  EXPECT_EQ(IsFolderBasedStorage(path.c_str(), folder, sizeof folder), 1);
  EXPECT_EQ(std::string(folder), folderName);
  EXPECT_EQ(IsFolderBasedStorage(path.c_str(), folder, MAX_PATH), 0);
  // Get offers MAX_PATH bytes: too few for the 300 letters of the name, plenty for the 4
  // characters of the extension.
  EXPECT_EQ(Get(ExtractLogicalFName, path.c_str()), "<null>");
  EXPECT_EQ(Get(ExtractLogicalExt, path.c_str()), ".SIG");
}

TEST(SplitPath, RelativePathsStartAtTheCurrentFolder) {
  TempFolder folder;
  char saved[MAX_PATH];
  // The current folder belongs to the whole process, so it is saved here and put back at the end
  // for the tests that follow.
  GetCurrentDirectory(MAX_PATH, saved);
  ASSERT_TRUE(SetCurrentDirectory(folder.path().c_str()));
  std::string expected = folder.path() + "/";
  // The split functions return backslashes, so the expected folder is converted before it is
  // compared.
  for (char& c : expected)
    if (c == '/') c = '\\';
  EXPECT_EQ(Get(ExtractDrive, "a.b.SIG"), "");
  EXPECT_EQ(Get(ExtractDir, "a.b.SIG"), expected);
  EXPECT_EQ(Get(ExtractFName, "a.b.SIG"), "a.b");
  EXPECT_EQ(Get(ExtractExt, "a.b.SIG"), ".SIG");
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
  // The volume folder is found at any depth, without regard to case and also with more characters
  // after the name, and is then placed directly under the drive: "D:\Data\ZoroVoz\Pat\x.sig" gives
  // "D:\ZoroVoz\". The folder's extension, however, counts only in capitals: "rec1.sig" is an
  // ordinary folder, so the names come from the file. A folder name is cut at its first dot,
  // "A.B.SXT" into "A" and ".B.SXT", while a file name is cut at its last.
  const Case cases[] = {
      {"D:\\Data\\ZoroVoz\\Pat\\x.sig", "\\ZoroVoz\\", "D:\\ZoroVoz\\", "x", ".sig", 0},
      {"D:\\zorovoz2\\x.sig", "\\zorovoz2\\", "D:\\zorovoz2\\", "x", ".sig", 0},
      {"D:\\Data\\Pat\\x.sig", "<null>", "<null>", "x", ".sig", 0},
      {"D:\\ZoroVoz\\REC1.SIG\\REC1.STS", "\\ZoroVoz\\", "D:\\ZoroVoz\\", "REC1", ".SIG", 1},
      {"D:\\ZoroVoz\\rec1.sig\\REC1.STS", "\\ZoroVoz\\", "D:\\ZoroVoz\\", "REC1", ".STS", 0},
      {"D:\\ZoroVoz\\A.B.SXT\\x.dat", "\\ZoroVoz\\", "D:\\ZoroVoz\\", "A", ".B.SXT", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Get(ExtractVolDir, c.path), c.volDir) << c.path;
    EXPECT_EQ(Get(ExtractDriveVolDir, c.path), c.driveVolDir) << c.path;
    EXPECT_EQ(Get(ExtractLogicalFName, c.path), c.logicalName) << c.path;
    EXPECT_EQ(Get(ExtractLogicalExt, c.path), c.logicalExt) << c.path;
    // A null buffer of size 0 asks only for the yes or no, without the folder's name.
    EXPECT_EQ(IsFolderBasedStorage(c.path, nullptr, 0), c.folderBased) << c.path;
  }
  EXPECT_EQ(Get(ExtractDriveVolDirLogicalFName, "D:\\ZoroVoz\\REC1.SIG\\REC1.STS"), "D:\\ZoroVoz\\REC1");
  EXPECT_EQ(Get(ExtractLogicalFNameExt, "D:\\ZoroVoz\\REC1.SIG\\REC1.STS"), "REC1.SIG");
  // The logical name "x" alone would be available, but without a volume folder the combined result
  // is refused.
  EXPECT_EQ(Get(ExtractDriveVolDirLogicalFName, "D:\\Data\\x.sig"), "<null>");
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
    // The variable holds for the whole process; TearDown removes it so that it lasts for one test
    // only.
    setenv("QUILMARA_MACHINE_DIR", (machine_.path()).c_str(), 1);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, platform::kDriveTableKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                             &key, nullptr),
              ERROR_SUCCESS);
    const std::string& target = drive_.path();
    // The length of a REG_SZ value includes the terminator, hence the size plus one.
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
  // The recording folder goes straight into the volume folder, so "Pat" drops out of the first
  // target. Its extension is in capitals, and .EEG leads to a .SIG folder, while the file keeps
  // its own spelling. A source already in such a folder comes back unchanged. The last three rows
  // are refused: .STS outside a recording folder, no volume folder, and no extension.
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
    // Formed alone, the path is the same and no folder is made.
    EXPECT_EQ(FormFolderBasedPath(c.source, target, sizeof target), c.result) << c.source;
    EXPECT_STREQ(target, c.result ? c.target : "") << c.source;
    if (c.createdFolder) {
      // This must be checked before BuildFolderBasedPath runs, and it relies on every row naming a
      // different folder, since drive_ is shared by the whole loop.
      EXPECT_FALSE(Exists(drive_ / c.createdFolder)) << c.createdFolder;
    }
    EXPECT_EQ(BuildFolderBasedPath(c.source, target, sizeof target), c.result) << c.source;
    if (c.result) {
      EXPECT_STREQ(target, c.target) << c.source;
    }
    if (c.createdFolder) {
      EXPECT_TRUE(Exists(drive_ / c.createdFolder)) << c.createdFolder;
    }
  }
  EXPECT_FALSE(Exists(drive_ / "ZoroVoz/REC1.STS"));
  // A missing target is refused even though the size claims there is room.
  EXPECT_EQ(BuildFolderBasedPath("D:\\ZoroVoz\\X.EEG", nullptr, MAX_PATH), 0);
}

// A target one byte too small refuses the path before its folder is made; the exact size takes it.
TEST_F(FolderBasedPath, TargetOneByteTooSmallIsRefusedAndMakesNoFolder) {
  const std::string expected = "D:\\ZoroVoz\\Y.SIG\\Y.EEG";
  // The expected path has 22 characters, so 22 bytes are one too few and 23 are enough.
  Guarded small(expected.size());
  EXPECT_EQ(BuildFolderBasedPath("D:\\ZoroVoz\\Pat\\Y.EEG", small.data(), small.size()), 0);
  EXPECT_EQ(small.text(), "");
  EXPECT_TRUE(small.GuardIntact());
  // The size has to be checked before the disk is touched; otherwise a refused call would leave an
  // empty folder behind.
  EXPECT_FALSE(Exists(drive_ / "ZoroVoz/Y.SIG"));
  Guarded exact(expected.size() + 1);
  EXPECT_EQ(BuildFolderBasedPath("D:\\ZoroVoz\\Pat\\Y.EEG", exact.data(), exact.size()), 1);
  EXPECT_EQ(exact.text(), expected);
  EXPECT_TRUE(Exists(drive_ / "ZoroVoz/Y.SIG"));

  // An already folder-based source is the result itself.
  const std::string source = "D:\\ZoroVoz\\Z.SIG\\Z.STS";
  // Nothing has to be rebuilt for this source, yet the copy into the target obeys the same size
  // rule.
  Guarded smallSame(source.size());
  EXPECT_EQ(BuildFolderBasedPath(source.c_str(), smallSame.data(), smallSame.size()), 0);
  EXPECT_TRUE(smallSame.GuardIntact());
  EXPECT_FALSE(Exists(drive_ / "ZoroVoz/Z.SIG"));
}

}  // namespace
