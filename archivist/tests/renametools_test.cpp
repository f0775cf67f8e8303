// Renaming a recording's file family on disk, and writing a patient into a recording.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "archivist/catalog/records/patient.h"
#include "archivist/storage/tools.h"
#include "platform/base/file.h"
#include "platform/ui/testdriver.h"
#include "storagetest.h"

namespace {

namespace fs = std::filesystem;
using storagetest::g_asserts;
using testsupport::Exists;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

class RenameTools : public storagetest::StorageTest {
 protected:
  void SetUp() override {
    StorageTest::SetUp();
    uitest::StartToolkit();
    uitest::TakeMessageBoxes();
    MapDrive("D", "d");
    Folder("d/ZoroVoz");
  }

  void MakeRecording(const char* suitePath) { ASSERT_TRUE(storagetest::MakeNativeRecording(suitePath)) << suitePath; }
  // The names under the volume folder, relative and sorted.
  std::vector<std::string> Tree() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(D("ZoroVoz")))
      names.push_back(fs::relative(entry.path(), D("ZoroVoz")).string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string D(const std::string& relative) const { return m_temp / ("d/" + relative); }
  static CString CurrentFolder() {
    char folder[MAX_PATH] = {};
    GetCurrentDirectory(sizeof folder, folder);
    return folder;
  }
};

TEST_F(RenameTools, FlatNativeRecordingTakesItsVideoAlong) {
  using Names = std::vector<std::string>;
  const CString folder = CurrentFolder();
  // The video and its index follow the recording.
  MakeRecording("D:\\ZoroVoz\\A.SIG");
  WriteBytes(D("ZoroVoz/A.MPG"), "video");
  WriteBytes(D("ZoroVoz/A.MPX"), "index");
  EXPECT_EQ(CTools::IsFileHasDigVideo("D:\\ZoroVoz\\A.SIG"), 1);
  EXPECT_EQ(CTools::RenameFile("D:\\ZoroVoz\\A.SIG", "D:\\ZoroVoz\\B.SIG", 1, 1), 1);
  EXPECT_EQ(Tree(), (Names{"B.MPG", "B.MPX", "B.SIG", "B.STS"}));
  EXPECT_EQ(ReadBytes(D("ZoroVoz/B.MPX")), "index");

  // Without video the index alone stays under its old name.
  DeleteFile("D:\\ZoroVoz\\B.MPG");
  EXPECT_EQ(CTools::IsFileHasDigVideo("D:\\ZoroVoz\\B.SIG"), CSigFile::HasDV("D:\\ZoroVoz\\B.SIG"));
  EXPECT_EQ(CTools::RenameFile("D:\\ZoroVoz\\B.SIG", "D:\\ZoroVoz\\C.SIG", 1, 1), 1);
  EXPECT_EQ(Tree(), (Names{"B.MPX", "C.SIG", "C.STS"}));

  // An index that cannot follow takes the video and the recording back to their old names.
  WriteBytes(D("ZoroVoz/C.MPG"), "video");
  WriteBytes(D("ZoroVoz/C.MPX"), "index");
  WriteBytes(D("ZoroVoz/E.MPX"), "someone else's index");
  const Names before = Tree();
  SetLastError(0);
  EXPECT_EQ(CTools::RenameFile("D:\\ZoroVoz\\C.SIG", "D:\\ZoroVoz\\E.SIG", 1, 1), 0);
  EXPECT_EQ(Tree(), before);
  // The refused move's error is the one left for the message, not what taking the names back left.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_EQ(ReadBytes(D("ZoroVoz/E.MPX")), "someone else's index");

  // Without the video flag only the recording is renamed.
  EXPECT_EQ(CTools::RenameFile("D:\\ZoroVoz\\C.SIG", "D:\\ZoroVoz\\F.SIG", 1, 0), 1);
  EXPECT_TRUE(Exists(D("ZoroVoz/C.MPG")));
  EXPECT_TRUE(Exists(D("ZoroVoz/F.STS")));
  EXPECT_STREQ(CurrentFolder(), folder);
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(RenameTools, FolderBasedRecordingsMoveTheirFolder) {
  using Names = std::vector<std::string>;
  Folder("d/ZoroVoz/Old.SIG/DV");
  MakeRecording("D:\\ZoroVoz\\Old.SIG\\Old.sig");
  WriteBytes(D("ZoroVoz/Old.SIG/DV/DV.MPG"), "video");
  // Into a flat path it is not renamed.
  const Names before = Tree();
  EXPECT_EQ(CTools::RenameFile("D:\\ZoroVoz\\Old.SIG\\Old.sig", "D:\\ZoroVoz\\New.sig", 1, 1), 0);
  EXPECT_EQ(Tree(), before);

  EXPECT_EQ(CTools::RenameFile("D:\\ZoroVoz\\Old.SIG\\Old.sig", "D:\\ZoroVoz\\New.SIG\\New.sig", 1, 1), 1);
  EXPECT_EQ(Tree(), (Names{"New.SIG", "New.SIG/DV", "New.SIG/DV/DV.MPG", "New.SIG/New.SIG", "New.SIG/New.STS"}));

  // A folder of the new name already there: the file inside gets its old name back.
  Folder("d/ZoroVoz/Taken.SIG");
  const Names taken = Tree();
  SetLastError(0);
  EXPECT_EQ(CTools::RenameFile("D:\\ZoroVoz\\New.SIG\\New.sig", "D:\\ZoroVoz\\Taken.SIG\\Taken.sig", 1, 1), 0);
  EXPECT_EQ(Tree(), taken);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));

  // SXT: a plain file, or a folder whose file is named like it; EMG: only the folder moves.
  WriteBytes(D("ZoroVoz/T.SXT"), "sxt");
  Folder("d/ZoroVoz/U.SXT");
  WriteBytes(D("ZoroVoz/U.SXT/U.SXT"), "sxt");
  Folder("d/ZoroVoz/R.EMG");
  WriteBytes(D("ZoroVoz/R.EMG/R.EMG"), "emg");
  struct Case {
    const char* from;
    const char* to;
    UINT type;
    int result;
  } cases[] = {
      {"D:\\ZoroVoz\\T.SXT", "D:\\ZoroVoz\\T2.SXT", 3, 1},
      {"D:\\ZoroVoz\\T2.SXT", "D:\\ZoroVoz\\U.SXT", 3, 0},  // a folder of that name is there
      {"D:\\ZoroVoz\\U.SXT\\U.SXT", "D:\\ZoroVoz\\V.SXT\\V.SXT", 3, 1},
      {"D:\\ZoroVoz\\V.SXT\\V.SXT", "D:\\ZoroVoz\\W.SXT", 3, 0},
      {"D:\\ZoroVoz\\R.EMG\\R.EMG", "D:\\ZoroVoz\\S.EMG\\S.EMG", 5, 1},
      {"D:\\ZoroVoz\\S.EMG\\R.EMG", "D:\\ZoroVoz\\S.EMG", 5, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CTools::RenameFile(c.from, c.to, c.type, 0), c.result) << c.from;
  EXPECT_EQ(ReadBytes(D("ZoroVoz/T2.SXT")), "sxt");
  EXPECT_EQ(ReadBytes(D("ZoroVoz/V.SXT/V.SXT")), "sxt");
  EXPECT_EQ(ReadBytes(D("ZoroVoz/S.EMG/R.EMG")), "emg");
  EXPECT_EQ(g_asserts, 0);
}

TEST_F(RenameTools, RecordingInProgressAndUnknownTypesAreNotRenamed) {
  MakeRecording("D:\\ZoroVoz\\Rec.SIG");
  const std::vector<std::string> before = Tree();
  EXPECT_EQ(CTools::RenameFile("D:\\ZoroVoz\\Rec.SIG", "D:\\ZoroVoz\\New.SIG", 4, 0), 0);
  const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_STREQ(boxes[0].text, "\"D:\\ZoroVoz\\Rec.SIG\" konnte nicht umbenannt werden, da momentan eine Aufnahme l\xE4uft.");
  for (UINT type : {0u, 6u}) EXPECT_EQ(CTools::RenameFile("D:\\ZoroVoz\\Rec.SIG", "D:\\ZoroVoz\\New.SIG", type, 0), 0);
  EXPECT_EQ(g_asserts, 2);
  EXPECT_EQ(Tree(), before);
  for (const char* empty : {static_cast<const char*>(nullptr), ""}) {
    EXPECT_EQ(CTools::SigFileRename(empty, "D:\\ZoroVoz\\New.SIG", 1), 0);
    EXPECT_EQ(CTools::SigFileRename("D:\\ZoroVoz\\Rec.SIG", empty, 1), 0);
  }
}

// A patient that tells when it is deleted.
class WatchedPatient : public CPatient {
 public:
  explicit WatchedPatient(bool* deleted) : m_deleted(deleted) { SetPatientId1("P-2"); }
  ~WatchedPatient() override { *m_deleted = true; }

 private:
  bool* m_deleted;
};

TEST_F(RenameTools, PatientIsWrittenIntoAWritableRecordingAndDeletedOtherwise) {
  MakeRecording("D:\\ZoroVoz\\P.SIG");
  const auto patientNumber = [] {
    CSigFile* file = CSigFile::Open("D:\\ZoroVoz\\P.SIG", 1, nullptr, 0);
    if (!file) return CString("(no file)");
    const CString number = file->GetPatientInfo()->GetPatientId1();
    file->Close();
    return number;
  };

  // Only recordings take a patient; a recording another program writes to is opened read-only.
  CFile writer;
  ASSERT_TRUE(writer.Open("D:\\ZoroVoz\\P.SIG", CFile::modeReadWrite | CFile::shareDenyWrite));
  struct Case {
    const char* path;
    UINT type;
  } refused[] = {{"D:\\ZoroVoz\\P.SIG", 2}, {"D:\\ZoroVoz\\P.SIG", 3}, {"D:\\ZoroVoz\\P.SIG", 1}};
  for (const Case& c : refused) {
    bool deleted = false;
    EXPECT_EQ(CTools::ChangeDbOwnerId(c.path, new WatchedPatient(&deleted), c.type), 0) << c.type;
    EXPECT_TRUE(deleted) << c.type;
  }
  writer.Close();
  EXPECT_STREQ(patientNumber(), "");
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());

  // A missing recording: the opener says so.
  uitest::AnswerMessageBox(IDOK);
  bool deleted = false;
  EXPECT_EQ(CTools::ChangeDbOwnerId("D:\\ZoroVoz\\Missing.SIG", new WatchedPatient(&deleted), 1), 0);
  EXPECT_TRUE(deleted);
  EXPECT_EQ(uitest::TakeMessageBoxes().size(), 1u);

  for (UINT type : {1u, 4u}) {
    deleted = false;
    auto* patient = new WatchedPatient(&deleted);
    patient->SetPatientId1(type == 1 ? "P-1" : "P-4");
    EXPECT_EQ(CTools::ChangeDbOwnerId("D:\\ZoroVoz\\P.SIG", patient, type), 1);
    EXPECT_TRUE(deleted);  // by the recording, when it closed
    EXPECT_STREQ(patientNumber(), type == 1 ? "P-1" : "P-4");
  }
  EXPECT_EQ(CTools::ChangeDbOwnerId("D:\\ZoroVoz\\P.SIG", nullptr, 1), 0);
}

}  // namespace
