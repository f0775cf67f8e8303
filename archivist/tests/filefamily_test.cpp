#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archivist/storage/tools.h"
#include "bedrock/worktools/folders.h"
#include "storagetest.h"
#include "testsupport/childprocess.h"
#include "testsupport/filesizelimit.h"

namespace {

namespace fs = std::filesystem;
using storagetest::g_asserts;
using testsupport::Exists;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

// D: and F: stand for one folder (a second letter mapped to it), E: for another; each has its volume folder.
class FileFamily : public storagetest::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    MapDrive("D", "d");
    MapDrive("F", "d");
    MapDrive("E", "e");
    Folder("d/ZoroVoz");
    Folder("e/X");
  }

  // A native recording written by the signal-file layer, with its video and index when asked.
  void MakeRecording(const char* suitePath, const char* videoBase = nullptr) {
    ASSERT_TRUE(storagetest::MakeNativeRecording(suitePath)) << suitePath;
    if (videoBase) {
      WriteBytes(Native(videoBase) + ".MPG", "mpeg video");
      WriteBytes(Native(videoBase) + ".MPX", "frame index");
    }
  }
  // The names under a folder, relative and sorted, so that "nothing changed" can be compared.
  static std::vector<std::string> Tree(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string D(const std::string& relative) const { return m_temp / ("d/" + relative); }
  std::string E(const std::string& relative) const { return m_temp / ("e/" + relative); }
};

TEST_F(FileFamily, FlatNativeRecordingIsCopiedIntoItsOwnFolderWithItsVideo) {
  MakeRecording("D:\\ZoroVoz\\A.SIG", "D:\\ZoroVoz\\A");
  char out[MAX_PATH] = {};
  ASSERT_EQ(CTools::SigFileCopy("D:\\ZoroVoz\\A.SIG", "E:\\X", out, nullptr, 1), 1);
  EXPECT_STREQ(out, "E:\\X\\A.SIG\\A.SIG");
  EXPECT_EQ(ReadBytes(E("X/A.SIG/A.SIG")), ReadBytes(D("ZoroVoz/A.SIG")));
  EXPECT_TRUE(Exists(E("X/A.SIG/A.STS")));
  EXPECT_EQ(ReadBytes(E("X/A.SIG/DV/DV.MPG")), "mpeg video");
  EXPECT_EQ(ReadBytes(E("X/A.SIG/DV/DV.MPX")), "frame index");
  EXPECT_TRUE(Exists(D("ZoroVoz/A.MPG")));

  // Without video, and for a flat recording without one, no DV folder is made.
  ASSERT_EQ(CTools::SigFileCopy("D:\\ZoroVoz\\A.SIG", "E:\\Y\\", nullptr, nullptr, 0), 0);  // E:\Y is missing
  Folder("e/Y");
  ASSERT_EQ(CTools::SigFileCopy("D:\\ZoroVoz\\A.SIG", "E:\\Y\\", out, nullptr, 0), 1);
  EXPECT_STREQ(out, "E:\\Y\\A.SIG\\A.SIG");
  EXPECT_FALSE(Exists(E("Y/A.SIG/DV")));
}

TEST_F(FileFamily, FolderBasedRecordingTakesItsDvFolderOnlyWithVideo) {
  Folder("d/ZoroVoz/B.SIG/DV");
  MakeRecording("D:\\ZoroVoz\\B.SIG\\B.SIG");
  WriteBytes(D("ZoroVoz/B.SIG/DV/DV.MPG"), "video");
  WriteBytes(D("ZoroVoz/B.SIG/NOTES.TXT"), "notes");
  char out[MAX_PATH] = {};
  ASSERT_EQ(CTools::SigFileCopy("D:\\ZoroVoz\\B.SIG\\B.SIG", "E:\\X\\", out, nullptr, 0), 1);
  EXPECT_STREQ(out, "E:\\X\\B.SIG\\B.SIG");
  EXPECT_EQ((Tree(E("X/B.SIG"))), (std::vector<std::string>{"B.SIG", "B.STS", "NOTES.TXT"}));

  ASSERT_EQ(CTools::SigFileCopy("D:\\ZoroVoz\\B.SIG\\B.SIG", "E:\\X\\", nullptr, nullptr, 1), 1);
  EXPECT_EQ(ReadBytes(E("X/B.SIG/DV/DV.MPG")), "video");
}

TEST_F(FileFamily, EmgFolderIsCopiedUnderTheLastComponentOfItsDirectory) {
  Folder("d/ZoroVoz/R.EMG");
  WriteBytes(D("ZoroVoz/R.EMG/R.EMG"), "emg samples");
  WriteBytes(D("ZoroVoz/R.EMG/R.INF"), "emg settings");
  char out[MAX_PATH] = {};
  ASSERT_EQ(CTools::EMGFileCopy("D:\\ZoroVoz\\R.EMG\\R.EMG", "E:\\X", out, nullptr, 0), 1);
  EXPECT_STREQ(out, "E:\\X\\R.EMG\\R.EMG");
  EXPECT_EQ(ReadBytes(E("X/R.EMG/R.INF")), "emg settings");

  // A path that is not in a recording folder would take its whole directory, here the volume folder.
  WriteBytes(D("ZoroVoz/S.EMG"), "flat");
  EXPECT_EQ(CTools::EMGFileCopy("D:\\ZoroVoz\\S.EMG", "E:\\X", out, nullptr, 0), 0);
  EXPECT_FALSE(Exists(E("X/ZoroVoz")));
}

TEST_F(FileFamily, CopyIntoTheSourcesOwnVolumeFolderIsRefusedWhateverTheSpelling) {
  MakeRecording("D:\\ZoroVoz\\A.SIG", "D:\\ZoroVoz\\A");
  Folder("d/ZoroVoz/B.SIG");
  MakeRecording("D:\\ZoroVoz\\B.SIG\\B.SIG");
  Folder("d/ZoroVoz/Sub");
  MakeRecording("D:\\ZoroVoz\\Sub\\S.SIG");
  const std::vector<std::string> before = Tree(D(""));
  const std::string sample = ReadBytes(D("ZoroVoz/B.SIG/B.SIG"));
  const char* sources[] = {"D:\\ZoroVoz\\A.SIG", "D:\\ZoroVoz\\B.SIG\\B.SIG", "D:\\ZoroVoz\\Sub\\S.SIG"};
  const char* destinations[] = {"D:\\ZoroVoz\\", "D:\\ZoroVoz", "d:\\zorovoz\\", "F:\\ZoroVoz\\", "F:\\zorovoz"};
  for (const char* source : sources) {
    for (const char* destination : destinations) {
      char out[MAX_PATH] = "untouched";
      EXPECT_EQ(CTools::SigFileCopy(source, destination, out, nullptr, 1), 0) << source << " -> " << destination;
      EXPECT_STREQ(out, "untouched");
    }
  }
  EXPECT_EQ(CTools::EMGFileCopy("D:\\ZoroVoz\\B.SIG\\B.SIG", "F:\\ZOROVOZ", nullptr, nullptr, 1), 0);
  EXPECT_EQ(Tree(D("")), before);
  EXPECT_EQ(ReadBytes(D("ZoroVoz/B.SIG/B.SIG")), sample);
}

TEST_F(FileFamily, CopyThatFailsPartWayLeavesNoTargetFolderOfItsOwn) {
  Folder("d/ZoroVoz/C.SIG");
  MakeRecording("D:\\ZoroVoz\\C.SIG\\C.SIG");
  WriteBytes(D("ZoroVoz/C.SIG/ZZ.DAT"), std::string(256 * 1024, 'z'));
  const std::vector<std::string> before = Tree(D(""));
  // A target folder that already held a file is not the copy's: only the recording's own sample and status
  // files go from it, the folder and what it held stay.
  for (const bool folderHeldAFile : {false, true}) {
    if (folderHeldAFile) {
      Folder("e/X/C.SIG");
      WriteBytes(E("X/C.SIG/NOTES.TXT"), "notes");
    }
    const testsupport::ChildEnd end = testsupport::RunInChild([] {
      testsupport::FileSizeLimit limit(64 * 1024);
      if (!limit.Active()) return 2;
      return CTools::SigFileCopy("D:\\ZoroVoz\\C.SIG\\C.SIG", "E:\\X", nullptr, nullptr, 1);
    });
    ASSERT_TRUE(end.exited);
    EXPECT_EQ(end.status, 0) << folderHeldAFile;
    EXPECT_EQ(Exists(E("X/C.SIG")), folderHeldAFile);
    EXPECT_FALSE(Exists(E("X/C.SIG/C.SIG"))) << folderHeldAFile;
    EXPECT_FALSE(Exists(E("X/C.SIG/C.STS"))) << folderHeldAFile;
    EXPECT_EQ(Exists(E("X/C.SIG/NOTES.TXT")), folderHeldAFile);
    EXPECT_EQ(Tree(D("")), before) << folderHeldAFile;
  }
}

TEST_F(FileFamily, DeletesTakeTheWholeFamily) {
  // A recording in progress (type 4) goes like a SIG recording, video included.
  MakeRecording("D:\\ZoroVoz\\A.SIG", "D:\\ZoroVoz\\A");
  EXPECT_EQ(CTools::DeleteFileA("D:\\ZoroVoz\\A.SIG", 4, 1), 1);
  EXPECT_EQ(Tree(D("ZoroVoz")), std::vector<std::string>{});

  // Video written in lower case by another system is found.
  MakeRecording("D:\\ZoroVoz\\L.SIG");
  WriteBytes(D("ZoroVoz/l.mpg"), "v");
  WriteBytes(D("ZoroVoz/l.mpx"), "i");
  EXPECT_EQ(CTools::DeleteFileA("D:\\ZoroVoz\\L.SIG", 1, 1), 1);
  EXPECT_EQ(Tree(D("ZoroVoz")), std::vector<std::string>{});

  // Neither video file exists.
  MakeRecording("D:\\ZoroVoz\\N.SIG");
  EXPECT_EQ(CTools::SigFileDelete("D:\\ZoroVoz\\N.SIG", 1), 1);
  EXPECT_EQ(CTools::SigFileDeleteDV("D:\\ZoroVoz\\N.SIG"), 1);

  // A folder-based recording goes with its folder and its DV subfolder.
  Folder("d/ZoroVoz/B.SIG/DV");
  MakeRecording("D:\\ZoroVoz\\B.SIG\\B.SIG");
  WriteBytes(D("ZoroVoz/B.SIG/DV/DV.MPG"), "video");
  EXPECT_EQ(CTools::DeleteFileA("D:\\ZoroVoz\\B.SIG\\B.SIG", 1, 1), 1);
  EXPECT_FALSE(Exists(D("ZoroVoz/B.SIG")));

  // An SXT recording: a plain file, or its folder.
  WriteBytes(D("ZoroVoz/T.SXT"), "sxt");
  Folder("d/ZoroVoz/U.SXT");
  WriteBytes(D("ZoroVoz/U.SXT/U.SXT"), "sxt");
  EXPECT_EQ(CTools::DeleteFileA("D:\\ZoroVoz\\T.SXT", 3, 0), 1);
  EXPECT_EQ(CTools::DeleteFileA("D:\\ZoroVoz\\U.SXT\\U.SXT", 3, 0), 1);
  EXPECT_EQ(CTools::DeleteFileA("D:\\ZoroVoz\\T.SXT", 3, 0), 0);  // already gone
  EXPECT_EQ(Tree(D("ZoroVoz")), std::vector<std::string>{});
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(FileFamily, VideoThatCannotBeDeletedLeavesTheDeleteDone) {
  MakeRecording("D:\\ZoroVoz\\A.SIG", "D:\\ZoroVoz\\A");
  fs::permissions(D("ZoroVoz/A.MPG"), fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_EQ(CTools::SigFileDelete("D:\\ZoroVoz\\A.SIG", 1), 1);
  EXPECT_EQ(Tree(D("ZoroVoz")), std::vector<std::string>{"A.MPG"});  // the index went; the video is refused

  // Alone, the video deletion tells the failure.
  WriteBytes(D("ZoroVoz/A.MPX"), "i");
  EXPECT_EQ(CTools::SigFileDeleteDV("D:\\ZoroVoz\\A.SIG"), 0);
  EXPECT_FALSE(Exists(D("ZoroVoz/A.MPX")));
}

TEST_F(FileFamily, RefusedArgumentsAreFailedPreconditions) {
  EXPECT_EQ(CTools::DeleteFileA("D:\\ZoroVoz\\A.SIG", 0, 1), 0);
  EXPECT_EQ(CTools::DeleteFileA("D:\\ZoroVoz\\A.SIG", 6, 1), 0);
  EXPECT_EQ(g_asserts, 2);

  // The video of a path that is itself a video: reported, then done as asked.
  g_asserts = 0;
  WriteBytes(D("ZoroVoz/V.MPG"), "v");
  WriteBytes(D("ZoroVoz/V.MPX"), "i");
  EXPECT_EQ(CTools::SigFileDeleteDV("D:\\ZoroVoz\\V.mpg"), 1);
  EXPECT_EQ(g_asserts, 1);
  EXPECT_FALSE(Exists(D("ZoroVoz/V.MPX")));

  for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
    EXPECT_EQ(CTools::SigFileDelete(empty, 1), 0);
    EXPECT_EQ(CTools::SigFileCopy(empty, "E:\\X", nullptr, nullptr, 1), 0);
    EXPECT_EQ(CTools::SigFileCopy("D:\\ZoroVoz\\A.SIG", empty, nullptr, nullptr, 1), 0);
  }
}

TEST(FileFamilyNames, FrameIndexPath) {
  struct Case {
    const char* path;
    const char* index;
  } cases[] = {
      {"D:\\ZoroVoz\\A.SIG\\A.SIG", "D:\\ZoroVoz\\A.SIG\\DV\\DV.MPX"},
      {"C:\\Data\\A.SIG", "C:\\Data\\A.MPX"},
      {"\\\\srv\\vol1\\ZoroVoz\\B.SIG\\B.SIG", "\\\\srv\\vol1\\ZoroVoz\\B.SIG\\DV\\DV.MPX"},
  };
  for (const Case& c : cases) EXPECT_STREQ(CTools::GetDVIndexPathName(c.path), c.index) << c.path;
}

}  // namespace

namespace {

// A link where the copy expects its target folder is refused, and the clean-up of a copy never empties what
// a link leads to.
TEST_F(FileFamily, CopiesNeverWriteOrCleanUpThroughALink) {
  MakeRecording("D:\\ZoroVoz\\A.SIG");
  Folder("e/elsewhere");
  WriteBytes(E("elsewhere/keep.txt"), "keep");
  fs::create_directory_symlink(E("elsewhere"), E("X/A.SIG"));
  EXPECT_EQ(CTools::SigFileCopy("D:\\ZoroVoz\\A.SIG", "E:\\X", nullptr, nullptr, 0), 0);
  EXPECT_EQ(Tree(E("elsewhere")), std::vector<std::string>{"keep.txt"});
  EXPECT_TRUE(fs::is_symlink(E("X/A.SIG")));
  EXPECT_EQ(DeleteDirTree("E:\\X\\A.SIG"), 0);
  EXPECT_EQ(Tree(E("elsewhere")), std::vector<std::string>{"keep.txt"});
}

}  // namespace
