/*
 * Tests the translation between Windows-style paths and the native file system, in both
 * directions, along with the calls for the current directory, full names, the temporary folder and
 * the program file. The fixture lays out a small tree and maps a drive and a share onto it through
 * the registry. NativePath then goes from drive or share form to a real path, and DriveFormPath
 * goes back. Size and error conventions are checked too, since they differ from call to call.
 */
#include "platform/base/module.h"
#include "platform/base/paths.h"

#include <unistd.h>

#include "path_scratch.h"
#include "platform/base/lasterror.h"
#include "platform/base/module.h"

namespace {

// The tree mixes letter case on purpose, "rec" under the drive and "Rec" under the share, so a
// result shows whether the spelling came from the disk or from the caller.
class PathsTest : public PathScratch {
 protected:
  void SetUp() override {
    PathScratch::SetUp();
    MakeFile("c/rec/test.sig");
    MakeFolder("c/\xC3\x9C" "bung");  // "Übung" in UTF-8, as a Linux tool would name it
    MakeFile("share/Rec/test.sig");
    MapDrive("C", "c");
    MapShare("Server\\Share", "share");
  }
};

TEST_F(PathsTest, SuitePathsResolveToExistingEntriesWithoutCase) {
  struct Case {
    const char* path;
    const char* native;  // under the scratch folder; null: an error
    DWORD error;
  };
  // Parts that exist take their spelling from the disk, while parts that do not keep the caller's:
  // C:\REC\New.Sig becomes /c/rec/New.Sig. Extra ".." steps stop at the drive's root. The byte FC
  // is a lower-case ü in Windows-1252 and has to match the upper-case Ü stored in UTF-8. An
  // unmapped drive and an unknown share report different errors.
  const Case cases[] = {
      {"C:\\REC\\TEST.SIG", "/c/rec/test.sig", 0},
      {"c:/rec/Test.Sig", "/c/rec/test.sig", 0},
      {"C:\\REC\\..\\rec\\.\\\\TEST.SIG", "/c/rec/test.sig", 0},
      {"C:\\..\\..\\REC\\TEST.SIG", "/c/rec/test.sig", 0},
      {"C:REC\\TEST.SIG", "/c/rec/test.sig", 0},
      {"C:\\REC\\New.Sig", "/c/rec/New.Sig", 0},
      {"C:\\NewDir\\X.TXT", "/c/NewDir/X.TXT", 0},
      {"C:\\\xFC" "bung\\Neu.txt", "/c/\xC3\x9C" "bung/Neu.txt", 0},
      {"\\\\SERVER\\SHARE\\REC\\TEST.SIG", "/share/Rec/test.sig", 0},
      {"//server/share/rec/TEST.SIG", "/share/Rec/test.sig", 0},
      {"\\\\server\\share", "/share", 0},
      {"D:\\REC\\TEST.SIG", nullptr, ERROR_PATH_NOT_FOUND},
      {"\\\\server\\other\\x", nullptr, ERROR_BAD_NETPATH},
      {"\\\\server", nullptr, ERROR_BAD_NETPATH},
      {"", nullptr, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    std::string native;
    // Cleared so that a code left by an earlier row cannot satisfy the check below.
    SetLastError(0);
    bool ok = platform::NativePath(c.path, &native);
    if (c.native) {
      EXPECT_TRUE(ok) << c.path;
      EXPECT_EQ(native, root_ + c.native) << c.path;
    } else {
      EXPECT_FALSE(ok) << c.path;
      EXPECT_EQ(GetLastError(), c.error) << c.path;
    }
  }
}

TEST_F(PathsTest, RelativeAndLocalPathsStartFromTheCurrentDirectoryOrTheRoot) {
  // The drive path is resolved first and the process then stands in the native folder, which is
  // why the name read back is native and in the disk's spelling.
  ASSERT_TRUE(SetCurrentDirectory("C:\\REC"));
  char cwd[MAX_PATH];
  ASSERT_EQ(GetCurrentDirectory(sizeof cwd, cwd), (root_ + "/c/rec").size());
  EXPECT_EQ(std::string(cwd), root_ + "/c/rec");

  struct Case {
    std::string path;
    std::string native;
  };
  // A native path passes through unchanged, and one written with backslashes and the wrong case is
  // still found, as in the last row.
  const Case cases[] = {
      {"TEST.SIG", root_ + "/c/rec/test.sig"},
      {"..\\REC\\test.sig", root_ + "/c/rec/test.sig"},
      {root_ + "/c/rec/test.sig", root_ + "/c/rec/test.sig"},
      {root_ + "\\C\\REC\\TEST.SIG", root_ + "/c/rec/test.sig"},
  };
  for (const Case& c : cases) {
    std::string native;
    EXPECT_TRUE(platform::NativePath(c.path.c_str(), &native)) << c.path;
    EXPECT_EQ(native, c.native) << c.path;
  }

  // A missing folder on a mapped drive and a drive without a mapping are told apart by their error
  // codes.
  EXPECT_FALSE(SetCurrentDirectory("C:\\nowhere"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  EXPECT_FALSE(SetCurrentDirectory("Q:\\"));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(PathsTest, LocalPathsTakeTheDriveOrShareOfTheDeepestMappedFolder) {
  MakeFolder("c/rec/deep");
  // E lies inside the folder of C, and F shares its folder with srv\eeg, so several mappings fit
  // one file and the choice between them is tested.
  MapDrive("E", "c/rec");
  MapShare("srv\\eeg", "share/Rec");
  MapDrive("F", "share/Rec");
  struct Case {
    std::string path;
    const char* drivePath;  // null: under no mapping
  };
  const Case cases[] = {
      {root_ + "/c/x.sig", "C:\\x.sig"},
      {root_ + "/c/rec/deep/x.sig", "E:\\deep\\x.sig"},    // E's folder lies deeper than C's
      {root_ + "/c/rec/../x.sig", "C:\\x.sig"},
      {root_ + "/c/rec", "E:\\"},
      {root_ + "/c/recording/x.sig", "C:\\recording\\x.sig"},  // "rec" is no prefix of "recording"
      {root_ + "/share/Rec/a/b.sig", "F:\\a\\b.sig"},     // a drive before a share on one folder
      {root_ + "/share/x", "\\\\Server\\Share\\x"},
      {root_ + "/other/x.sig", nullptr},
      {"/", nullptr},
      {"D:/Data/x.sig", "D:\\Data\\x.sig"},                 // already in drive form
      {"\\\\srv\\eeg\\x", "\\\\srv\\eeg\\x"},
  };
  for (const Case& c : cases) {
    std::string drivePath;
    SetLastError(0);
    bool ok = platform::DriveFormPath(c.path.c_str(), &drivePath);
    if (c.drivePath) {
      EXPECT_TRUE(ok) << c.path;
      EXPECT_EQ(drivePath, c.drivePath) << c.path;
    } else {
      EXPECT_FALSE(ok) << c.path;
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND)) << c.path;
    }
  }
  // The relative name is joined to the native current folder, c/rec/deep, and mapped back from
  // there; E wins over C because its folder lies deeper.
  ASSERT_TRUE(SetCurrentDirectory("E:\\deep"));
  std::string drivePath;
  ASSERT_TRUE(platform::DriveFormPath("y.sig", &drivePath));
  EXPECT_EQ(drivePath, "E:\\deep\\y.sig");
}

TEST_F(PathsTest, FullPathNamesFoldDotsWithinTheirRoot) {
  ASSERT_TRUE(SetCurrentDirectory(root_.c_str()));
  std::string parent = root_.substr(0, root_.rfind('/'));
  struct Case {
    std::string path;
    std::string full;
    std::string filePart;  // empty: none
  };
  const Case cases[] = {
      {"C:\\a\\..\\b\\.\\c.txt", "C:\\b\\c.txt", "c.txt"},
      {"c:/a/b/", "c:\\a\\b\\", ""},
      {"C:\\..\\..", "C:\\", ""},
      {"\\\\srv\\sh\\x\\..\\..\\y", "\\\\srv\\sh\\y", "y"},
      {"sub\\x.txt", root_ + "/sub/x.txt", "x.txt"},
      {"..", parent, parent.substr(parent.rfind('/') + 1)},
      {"/a/./b/../c", "/a/c", "c"},
  };
  for (const Case& c : cases) {
    char buffer[MAX_PATH];
    // Stays null when the name ends in a separator, as there is no last part to point to.
    LPSTR filePart = nullptr;
    DWORD length = GetFullPathName(c.path.c_str(), sizeof buffer, buffer, &filePart);
    EXPECT_EQ(length, c.full.size()) << c.path;
    EXPECT_EQ(std::string(buffer), c.full) << c.path;
    EXPECT_EQ(filePart ? std::string(filePart) : std::string(), c.filePart) << c.path;
  }
  char small[4];
  // The six characters do not fit in four bytes, so the call returns the size needed, 7 with the
  // terminating null.
  EXPECT_EQ(GetFullPathName("C:\\abc", sizeof small, small, nullptr), 7u);
}

TEST_F(PathsTest, TemporaryFolderAndProgramFile) {
  const char* saved = getenv("TMPDIR");
  // Copied at once, because setenv may invalidate the pointer that getenv returned.
  std::string savedValue = saved ? saved : "";
  setenv("TMPDIR", root_.c_str(), 1);
  char buffer[MAX_PATH];
  DWORD length = GetTempPath(sizeof buffer, buffer);
  std::string temp = buffer;
  // With a buffer that is too small the result counts the terminating null; on success it does
  // not. The first answer was copied to `temp` beforehand because the buffer is reused.
  DWORD needed = GetTempPath(3, buffer);
  if (saved)
    setenv("TMPDIR", savedValue.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_EQ(temp, root_ + "/");
  EXPECT_EQ(length, temp.size());
  EXPECT_EQ(needed, temp.size() + 1);

  std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  EXPECT_EQ(GetModuleFileName(nullptr, buffer, sizeof buffer), exe.size());
  EXPECT_EQ(std::string(buffer), exe);
  // Here a short buffer truncates instead of reporting the needed size: five bytes hold four
  // characters and the null, and the return value is the buffer size.
  EXPECT_EQ(GetModuleFileName(nullptr, buffer, 5), 5u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
  EXPECT_EQ(std::string(buffer), exe.substr(0, 4));
}

}  // namespace
