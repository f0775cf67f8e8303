/*
 * Maps drive letters and a network share to scratch folders, then checks what the drive functions
 * report about them. Drive types come from the mapping, from whether the folder exists and from a
 * replaceable query that can declare a folder remote. The listing functions are checked for
 * letters, buffer sizes and terminators.
 */
#include "platform/base/drives.h"

#include <cstring>
#include <string>

#include "path_scratch.h"

namespace {

class Drives : public PathScratch {
 protected:
  // The query is set outside the fixture object, so it must be taken back or it would answer in
  // later tests.
  void TearDown() override {
    platform::SetDriveTypeQuery(nullptr);
    PathScratch::TearDown();
  }
};

TEST_F(Drives, TypesOfMappedUnmappedAndNetworkDrives) {
  MakeFolder("local");
  MakeFolder("net");
  MakeFolder("share");
  MapDrive("D", "local");
  MapDrive("N", "net");
  MapDrive("G", "gone");  // mapped to a folder that does not exist
  MapShare("server\\eeg", "share");
  const std::string network = root_ + "/net";
  // An answer of 0 leaves the type to the normal rules, which is how D still comes out as fixed.
  platform::SetDriveTypeQuery([network](const std::string& folder) { return folder == network ? DRIVE_REMOTE : 0u; });

  struct Case {
    const char* root;
    UINT type;
  };
  const Case cases[] = {
      {"E:\\", DRIVE_NO_ROOT_DIR}, {"G:\\", DRIVE_NO_ROOT_DIR}, {"D:\\", DRIVE_FIXED},
      {"d:", DRIVE_FIXED},         {"N:\\", DRIVE_REMOTE},      {"\\\\server\\eeg\\", DRIVE_REMOTE},
      {"\\\\other\\x\\", DRIVE_NO_ROOT_DIR},
  };
  for (const Case& c : cases) EXPECT_EQ(GetDriveType(c.root), c.type) << c.root;

  // The default storage list's walk: D to Z, skipping missing and network drives.
  std::string kept;
  // Of the letters walked, G has no folder and N is remote, which leaves D.
  for (char letter = 'D'; letter <= 'Z'; ++letter) {
    const char root[] = {letter, ':', '\\', 0};
    UINT type = GetDriveType(root);
    if (type != DRIVE_NO_ROOT_DIR && type != DRIVE_REMOTE) kept += letter;
  }
  EXPECT_EQ(kept, "D");
}

TEST_F(Drives, LogicalDrivesListTheMappedLetters) {
  MakeFolder("c");
  MakeFolder("x");
  MapDrive("C", "c");
  MapDrive("x", "x");
  // Bit 0 stands for A, so C is bit 2 and X is bit 23; the mapping made with a small x counts as
  // X.
  EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 23));
  char small[4];
  // Two roots of four bytes, their zeros included, make 8, and the closing zero makes 9. A buffer
  // that is too small gets this full size, while success returns 8, without the closing zero.
  EXPECT_EQ(GetLogicalDriveStrings(sizeof small, small), 9u);
  char buffer[32];
  std::memset(buffer, '#', sizeof buffer);
  ASSERT_EQ(GetLogicalDriveStrings(sizeof buffer, buffer), 8u);
  // The length is given explicitly because the text contains zeros; the ninth byte proves that the
  // list is closed.
  EXPECT_EQ(std::string(buffer, 9), std::string("C:\\\0X:\\\0\0", 9));
}

}  // namespace
