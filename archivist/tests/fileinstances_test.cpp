// Renaming registered recordings and giving them another patient, one copy and every copy of an instance,
// on disk and in the catalogue, on both catalogue engines. Three drives X:, Y: and Z: carry mounted volumes;
// the volume "Archiv 12" is registered but mounted nowhere.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "archivist/catalog/records/fileinfo.h"
#include "archivist/testsupport/volumetest.h"
#include "bedrock/worktools/folders.h"
#include "platform/base/file.h"
#include "storagetest.h"

namespace {

constexpr char kConfirm[] = "Wollen Sie die folgenden Dateien wirklich \xE4ndern?\n\n";

class FileInstances : public volumetest::VolumeTest {
 protected:
  FileInstances() : VolumeTest("qm_fileinstances") {}
  void SetUp() override {
    VolumeTest::SetUp();
    if (!Ready()) return;
    for (const char* drive : {"X", "Y", "Z"}) {
      const std::string id = Register((std::string("Platte ") + drive).c_str());
      WriteVolumeFile(MapDevice(drive), id, std::string("Platte ") + drive);
      m_volume[drive] = id;
    }
    m_unmounted = Register("Archiv 12");
    SetDevices({"X", "Y", "Z"});
    m_anna = PatientWithDefaultFolder("P-ANNA").first;
    m_berg = PatientWithDefaultFolder("P-BERG").first;
  }
  void TearDown() override {
    EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
    VolumeTest::TearDown();
  }

  // A FileInfo row owned by Anna; its id.
  std::string AddFile(const char* instance, const std::string& volumeId, const char* path, const char* type = "SIG") {
    CFileInfo file;
    file.SetFileInstance(instance);
    file.SetStorageStatus(1);
    file.SetDbVolumeId(volumeId.c_str());
    file.SetPath(path);
    file.SetFileDescription(FNameOf(path).c_str());
    file.SetFileType(type);
    file.SetDbOwnerId(m_anna.c_str());
    return InsertFile(file);
  }
  // A native recording at the suite path, in its folder, and its row on the drive's volume.
  std::string AddRecording(const char* instance, const char* drive, const char* path) {
    const std::string full = std::string(drive) + ":" + path;
    CString folder = full.c_str();
    folder = folder.Left(folder.ReverseFind('\\'));
    CreateDirectory(folder, nullptr);
    EXPECT_TRUE(storagetest::MakeNativeRecording(full.c_str())) << full;
    return AddFile(instance, m_volume[drive], path);
  }
  static std::string FNameOf(const std::string& path) {
    const std::string name = path.substr(path.rfind('\\') + 1);
    return name.substr(0, name.rfind('.'));
  }
  std::unique_ptr<CFileInfo> Record(const std::string& id) {
    CFileInfo* file = nullptr;
    EXPECT_EQ(m_db.GetFileInfo(id.c_str(), file), 1) << id;
    return std::unique_ptr<CFileInfo>(file);
  }
  // Description, path and owner of the row, in one text.
  std::string Row(const std::string& id) {
    return std::string(Stored("FileInfo", "FileDescription", id.c_str())) + "|" +
           std::string(Stored("FileInfo", "Path", id.c_str())) + "|" +
           (Stored("FileInfo", "DbOwnerId", id.c_str()) == m_anna.c_str() ? "anna" : "other");
  }
  // The patient number inside the recording.
  static CString PatientIn(const char* path) {
    CSigFile* file = CSigFile::Open(path, 1, nullptr, 0);
    if (!file) return "(no recording)";
    const CString number = file->GetPatientInfo()->GetPatientId1();
    file->Close();
    return number;
  }
  // Whether the file is on disk, its name in any case (the signal-file layer names the files it renames in
  // upper case).
  static bool OnDisk(const std::string& suitePath) { return IsPathExist(suitePath.c_str()) != 0; }
  static std::vector<std::string> BoxTexts() {
    std::vector<std::string> texts;
    for (const uitest::ShownMessageBox& box : uitest::TakeMessageBoxes()) texts.emplace_back(box.text);
    return texts;
  }

  std::map<std::string, std::string> m_volume;
  std::string m_unmounted;
  std::string m_anna;
  std::string m_berg;
};

TEST_P(FileInstances, RenameChangesRowAndFilesOnDisk) {
  struct Case {
    const char* path;
    const char* newPath;
    const char* oldGone;
  } cases[] = {
      {"\\ZoroVoz\\Old.SIG\\Old.sig", "\\ZoroVoz\\New.SIG\\New.sig", "\\ZoroVoz\\Old.SIG"},
      {"\\Data\\Old.sig", "\\Data\\New.sig", "\\Data\\Old.sig"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const std::string id = AddRecording(("i" + std::to_string(++n)).c_str(), "X", c.path);
    std::unique_ptr<CFileInfo> file = Record(id);
    CString error = "untouched";
    EXPECT_EQ(m_db.RenameFile(file.get(), "New", error), 1) << c.path;
    EXPECT_STREQ(error, "untouched");
    EXPECT_EQ(Row(id), std::string("New|") + c.newPath + "|anna");
    EXPECT_STREQ(file->GetPath(), c.newPath);
    EXPECT_TRUE(OnDisk(std::string("X:") + c.newPath));
    EXPECT_FALSE(OnDisk(std::string("X:") + c.oldGone)) << c.oldGone;
  }
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_P(FileInstances, RenameRefusals) {
  RefusedLocksAtOnce();
  // A recording in progress, and a file whose volume is mounted nowhere.
  const std::string running = AddFile("run", m_volume["X"], "\\ZoroVoz\\Rec.SIG\\Rec.sig", "REC");
  CString error = "untouched";
  EXPECT_EQ(m_db.RenameFile(Record(running).get(), "New", error), 0);
  EXPECT_STREQ(error, "\"X:\\ZoroVoz\\Rec.SIG\\Rec.sig\" konnte nicht umbenannt werden, da momentan eine Aufnahme l\xE4uft.");
  EXPECT_EQ(Row(running), "Rec|\\ZoroVoz\\Rec.SIG\\Rec.sig|anna");
  const std::string away = AddFile("away", m_unmounted, "\\ZoroVoz\\Old.sig");
  error = "untouched";
  EXPECT_EQ(m_db.RenameFile(Record(away).get(), "New", error), 0);
  EXPECT_STREQ(error, "untouched");
  EXPECT_EQ(m_db.RenameFile(Record(away).get(), nullptr, error), 0);

  // A row that another connection has locked.
  const std::string id = AddRecording("i", "X", "\\ZoroVoz\\Old.SIG\\Old.sig");
  {
    CKorvantaDatabase other;
    ASSERT_EQ(OpenEngineCatalogue(other), 1);
    CFileInfoSet held(&other);
    held.SetFilter("[DbObjId] = ?", {Ado::Value(id.c_str())});
    ASSERT_EQ(held.OpenSet(), 1);
    ASSERT_EQ(held.LockEdit(0), 1);
    EXPECT_EQ(m_db.RenameFile(Record(id).get(), "New", error), 0);
    EXPECT_STREQ(error, "Datei kann nicht umbenannt werden, da Dateien nicht bearbeitet werden d\xFCrfen.");
    held.UnlockEdit();
  }
  EXPECT_EQ(Row(id), "Old|\\ZoroVoz\\Old.SIG\\Old.sig|anna");

  // A folder of the new name is in the volume folder: the row keeps its name and path, the files theirs.
  CreateDirectory("X:\\ZoroVoz\\New.SIG", nullptr);
  std::unique_ptr<CFileInfo> file = Record(id);
  EXPECT_EQ(m_db.RenameFile(file.get(), "New", error), 0);
  EXPECT_STREQ(error,
               "\"X:\\ZoroVoz\\Old.SIG\\Old.sig\"  kann nicht in \"New.sig\" umbenannt werden\r\n\n\nM\xF6gl. Gr\xFCnde:\n\n"
               " 1. Eine Datei namens \"New.sig\" besteht bereits im Verzeichnis von \"X:\\ZoroVoz\\\".\n\n"
               " 2. Die Datei \"X:\\ZoroVoz\\Old.SIG\\Old.sig\"  im Reviewer oder einem Editor ge\xF6" "ffnet.\n\n"
               " 3. Die Datei \"X:\\ZoroVoz\\Old.SIG\\Old.sig\" ist auf einem schreibgesch\xFCtzten Medium .\n\n\n"
               "Beheben Sie das Problem und versuchen Sie es erneut.");
  EXPECT_EQ(Row(id), "Old|\\ZoroVoz\\Old.SIG\\Old.sig|anna");
  EXPECT_STREQ(file->GetFileDescription(), "Old");
  EXPECT_TRUE(OnDisk("X:\\ZoroVoz\\Old.SIG\\Old.sig"));
  EXPECT_FALSE(OnDisk("X:\\ZoroVoz\\Old.SIG\\New.sig"));
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_P(FileInstances, OwnerChangeReachesTheRecording) {
  const std::string id = AddRecording("i", "X", "\\ZoroVoz\\Own.SIG\\Own.sig");
  CString error = "untouched";
  {
    // Another program writes to the recording: it opens read-only and keeps its patient.
    CFile writer;
    ASSERT_TRUE(writer.Open("X:\\ZoroVoz\\Own.SIG\\Own.sig", CFile::modeReadWrite | CFile::shareDenyWrite));
    std::unique_ptr<CFileInfo> file = Record(id);
    EXPECT_EQ(m_db.ChangeDbOwnerId(file.get(), m_berg.c_str(), error), 0);
    EXPECT_STREQ(error,
                 "Patienteninformation kann nicht aktualisiert werden in der physikalischen Datei (SIG Datei). Sie ist "
                 "m\xF6glicherweise schreibgesch\xFCtzt. Die Dateirechte werden nicht ge\xE4ndert.");
    EXPECT_EQ(Row(id), "Own|\\ZoroVoz\\Own.SIG\\Own.sig|anna");
    EXPECT_EQ(std::string(file->GetDbOwnerId()), m_anna);
  }
  EXPECT_STREQ(PatientIn("X:\\ZoroVoz\\Own.SIG\\Own.sig"), "");

  error = "untouched";
  EXPECT_EQ(m_db.ChangeDbOwnerId(Record(id).get(), m_berg.c_str(), error), 1);
  EXPECT_STREQ(error, "untouched");
  EXPECT_EQ(std::string(Stored("FileInfo", "DbOwnerId", id.c_str())), m_berg);
  EXPECT_STREQ(PatientIn("X:\\ZoroVoz\\Own.SIG\\Own.sig"), "P-BERG");

  // A spectral array keeps no patient of its own, and a deleted copy has no file: their rows are all.
  const std::string spectra = AddFile("s", m_volume["X"], "\\ZoroVoz\\Own.SPC\\Own.spc", "SPC");
  const std::string deleted = AddFile("d", "", "");
  for (const std::string& other : {spectra, deleted}) {
    EXPECT_EQ(m_db.ChangeDbOwnerId(Record(other).get(), m_berg.c_str(), error), 1);
    EXPECT_EQ(std::string(Stored("FileInfo", "DbOwnerId", other.c_str())), m_berg);
  }
  EXPECT_EQ(m_db.ChangeDbOwnerId(Record(id).get(), nullptr, error), 0);
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_P(FileInstances, EveryCopyAfterConfirmation) {
  RefusedLocksAtOnce();
  // One copy: no question.
  const std::string solo = AddRecording("solo", "X", "\\ZoroVoz\\Solo.SIG\\Solo.sig");
  CString error;
  int cancelled = -1;
  EXPECT_EQ(m_db.UpdateAllFileInstances(Record(solo).get(), error, &cancelled, m_berg.c_str(), "Einzel"), 1);
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(Row(solo), "Einzel|\\ZoroVoz\\Einzel.SIG\\Einzel.sig|other");
  EXPECT_STREQ(PatientIn("X:\\ZoroVoz\\Einzel.SIG\\Einzel.sig"), "P-BERG");
  EXPECT_TRUE(BoxTexts().empty());

  // Three copies are listed; Cancel changes nothing.
  const std::vector<std::string> ids = {AddRecording("trio", "X", "\\ZoroVoz\\Old.SIG\\Old.sig"),
                                        AddRecording("trio", "Y", "\\ZoroVoz\\Old.SIG\\Old.sig"),
                                        AddRecording("trio", "Z", "\\Data\\Old.sig")};
  uitest::AnswerMessageBox(IDCANCEL);
  EXPECT_EQ(m_db.UpdateAllFileInstances(Record(ids[0]).get(), error, &cancelled, m_berg.c_str(), "New"), 1);
  EXPECT_EQ(cancelled, 1);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{std::string(kConfirm) +
                                                 "X:\\ZoroVoz\\Old.sig\nY:\\ZoroVoz\\Old.sig\nZ:\\Data\\Old.sig\n"});
  EXPECT_EQ(Row(ids[2]), "Old|\\Data\\Old.sig|anna");
  EXPECT_TRUE(OnDisk("Y:\\ZoroVoz\\Old.SIG\\Old.sig"));

  // OK: every copy follows.
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(m_db.UpdateAllFileInstances(Record(ids[0]).get(), error, &cancelled, m_berg.c_str(), "New"), 1);
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(Row(ids[0]), "New|\\ZoroVoz\\New.SIG\\New.sig|other");
  EXPECT_EQ(Row(ids[1]), "New|\\ZoroVoz\\New.SIG\\New.sig|other");
  EXPECT_EQ(Row(ids[2]), "New|\\Data\\New.sig|other");
  for (const char* path : {"X:\\ZoroVoz\\New.SIG\\New.sig", "Y:\\ZoroVoz\\New.SIG\\New.sig", "Z:\\Data\\New.sig"})
    EXPECT_STREQ(PatientIn(path), "P-BERG") << path;

  // A copy on a volume mounted nowhere stops everything before any change.
  const std::string first = AddRecording("away", "X", "\\ZoroVoz\\A.SIG\\A.sig");
  const std::string away = AddFile("away", m_unmounted, "\\ZoroVoz\\A.SIG\\A.sig");
  EXPECT_EQ(m_db.UpdateAllFileInstances(Record(first).get(), error, &cancelled, m_berg.c_str(), "B"), 0);
  EXPECT_STREQ(error, "Datentr\xE4ger \"Archiv 12\" ist nicht verf\xFCgbar.");
  EXPECT_EQ(Row(first), "A|\\ZoroVoz\\A.SIG\\A.sig|anna");
  EXPECT_EQ(Row(away), "A|\\ZoroVoz\\A.SIG\\A.sig|anna");
  EXPECT_TRUE(BoxTexts().empty());

  // Neither name nor owner: only the reading data, for every copy, mounted or not.
  std::unique_ptr<CFileInfo> reading = Record(first);
  reading->SetReadStatus(1);
  reading->SetDbPhysicianId("PH-1");
  reading->SetDbTechnicianId("TE-1");
  reading->SetUserFieldF1("u1");
  reading->SetUserFieldF2("u2");
  reading->SetUserFieldF3("u3");
  reading->SetUserFieldF4("u4");
  reading->SetUserFieldF5("u5");
  reading->SetFileDescription("Ignored");
  EXPECT_EQ(m_db.UpdateAllFileInstances(reading.get(), error, &cancelled, nullptr, nullptr), 1);
  for (const std::string& id : {first, away}) {
    std::unique_ptr<CFileInfo> row = Record(id);
    EXPECT_EQ(row->GetReadStatus(), 1u);
    EXPECT_STREQ(row->GetDbPhysicianId(), "PH-1");
    EXPECT_STREQ(row->GetDbTechnicianId(), "TE-1");
    EXPECT_EQ(std::string(row->GetUserFieldF1()) + row->GetUserFieldF2() + row->GetUserFieldF3() +
                  row->GetUserFieldF4() + row->GetUserFieldF5(),
              "u1u2u3u4u5");
    EXPECT_EQ(Row(id), "A|\\ZoroVoz\\A.SIG\\A.sig|anna");
  }
  EXPECT_STREQ(Stored("FileInfo", "FileDescription", ids[0].c_str()), "New");

  // A copy locked by another connection ends the pass there; the copies before it keep what they got.
  CKorvantaDatabase other;
  ASSERT_EQ(OpenEngineCatalogue(other), 1);
  CFileInfoSet held(&other);
  held.SetFilter("[DbObjId] = ?", {Ado::Value(away.c_str())});
  ASSERT_EQ(held.OpenSet(), 1);
  ASSERT_EQ(held.LockEdit(0), 1);
  reading->SetReadStatus(2);
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(m_db.UpdateAllFileInstances(reading.get(), error, &cancelled, nullptr, nullptr), 0);
  EXPECT_STREQ(error, "Datenbank-Update fehlgeschlagen!");
  EXPECT_EQ(BoxTexts().size(), 1u);  // the lock's own message
  EXPECT_EQ(Record(first)->GetReadStatus(), 2u);
  EXPECT_EQ(Record(away)->GetReadStatus(), 1u);
  held.UnlockEdit();
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_P(FileInstances, FailingCopyUndoesTheCopiesBeforeIt) {
  // The second of three cannot be renamed: the first gets its old name back, the third is never reached.
  const std::vector<std::string> ids = {AddRecording("trio", "X", "\\ZoroVoz\\Old.SIG\\Old.sig"),
                                        AddRecording("trio", "Y", "\\ZoroVoz\\Old.SIG\\Old.sig"),
                                        AddRecording("trio", "Z", "\\ZoroVoz\\Old.SIG\\Old.sig")};
  CreateDirectory("Y:\\ZoroVoz\\New.SIG", nullptr);
  CString error;
  int cancelled = -1;
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(m_db.UpdateAllFileInstances(Record(ids[0]).get(), error, &cancelled, nullptr, "New"), 0);
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(error.Find("\"Y:\\ZoroVoz\\Old.SIG\\Old.sig\"  kann nicht in \"New.sig\" umbenannt werden"), 0);
  for (const std::string& id : ids) EXPECT_EQ(Row(id), "Old|\\ZoroVoz\\Old.SIG\\Old.sig|anna");
  for (const char* drive : {"X", "Y", "Z"}) {
    EXPECT_TRUE(OnDisk(std::string(drive) + ":\\ZoroVoz\\Old.SIG\\Old.sig")) << drive;
    EXPECT_FALSE(OnDisk(std::string(drive) + ":\\ZoroVoz\\New.SIG\\New.sig")) << drive;
  }

  // The third cannot take the new owner: every row and the first two recordings are Anna's again.
  CFile writer;
  ASSERT_TRUE(writer.Open("Z:\\ZoroVoz\\Old.SIG\\Old.sig", CFile::modeReadWrite | CFile::shareDenyWrite));
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(m_db.UpdateAllFileInstances(Record(ids[0]).get(), error, &cancelled, m_berg.c_str(), nullptr), 0);
  writer.Close();
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(error.Find("Patienteninformation kann nicht aktualisiert werden"), 0);
  for (const std::string& id : ids) EXPECT_EQ(Row(id), "Old|\\ZoroVoz\\Old.SIG\\Old.sig|anna");
  EXPECT_STREQ(PatientIn("X:\\ZoroVoz\\Old.SIG\\Old.sig"), "P-ANNA");
  EXPECT_STREQ(PatientIn("Y:\\ZoroVoz\\Old.SIG\\Old.sig"), "P-ANNA");
  EXPECT_STREQ(PatientIn("Z:\\ZoroVoz\\Old.SIG\\Old.sig"), "");
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_P(FileInstances, UndoGivesBackTheFileNamesNotTheDescriptions) {
  // Flat files keep the description they were registered with; their names on disk are their own. When the
  // second copy cannot be renamed, the first is renamed back to the name it had and keeps its description.
  const std::vector<std::string> ids = {AddRecording("pair", "X", "\\Data\\Rec1.sig"),
                                        AddRecording("pair", "Y", "\\Data\\Rec1.sig")};
  m_db.Execute("UPDATE FileInfo SET FileDescription = 'Befund'");
  ASSERT_TRUE(storagetest::MakeNativeRecording("Y:\\Data\\New.sig"));
  CString error;
  int cancelled = -1;
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(m_db.UpdateAllFileInstances(Record(ids[0]).get(), error, &cancelled, nullptr, "New"), 0);
  EXPECT_EQ(BoxTexts().size(), 1u);
  EXPECT_EQ(error.Find("\"Y:\\Data\\Rec1.sig\"  kann nicht in \"New.sig\" umbenannt werden"), 0) << error;
  for (const std::string& id : ids) EXPECT_EQ(Row(id), "Befund|\\Data\\Rec1.sig|anna");
  EXPECT_TRUE(OnDisk("X:\\Data\\Rec1.sig"));
  EXPECT_FALSE(OnDisk("X:\\Data\\New.sig"));
  EXPECT_FALSE(OnDisk("X:\\Data\\Befund.sig"));
  EXPECT_TRUE(OnDisk("Y:\\Data\\Rec1.sig"));
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_P(FileInstances, UndoGivesBackANameWithPoints) {
  // A recording whose name holds a point of its own: when the second copy cannot be renamed, the first
  // gets back its whole name, not the part before the first point.
  const std::vector<std::string> ids = {AddRecording("pair", "X", "\\ZoroVoz\\Old.v2.SIG\\Old.v2.sig"),
                                        AddRecording("pair", "Y", "\\ZoroVoz\\Old.v2.SIG\\Old.v2.sig")};
  CreateDirectory("Y:\\ZoroVoz\\New.SIG", nullptr);
  CString error;
  int cancelled = -1;
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(m_db.UpdateAllFileInstances(Record(ids[0]).get(), error, &cancelled, nullptr, "New"), 0);
  EXPECT_EQ(BoxTexts().size(), 1u);
  for (const std::string& id : ids) EXPECT_EQ(Row(id), "Old.v2|\\ZoroVoz\\Old.v2.SIG\\Old.v2.sig|anna");
  for (const char* drive : {"X", "Y"})
    EXPECT_TRUE(OnDisk(std::string(drive) + ":\\ZoroVoz\\Old.v2.SIG\\Old.v2.sig")) << drive;
  EXPECT_FALSE(OnDisk("X:\\ZoroVoz\\Old.SIG"));
  EXPECT_FALSE(OnDisk("X:\\ZoroVoz\\New.SIG"));
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_P(FileInstances, ACopyWhoseInstanceWasDeletedTakesTheOwnerAndKeepsItsName) {
  // The instance keeps the row of a copy deleted earlier (its entry kept): it has nothing on disk to reach
  // or to rename, and it follows the recording to the new patient.
  const std::string live = AddRecording("kept", "X", "\\ZoroVoz\\Old.SIG\\Old.sig");
  const std::string deleted = AddFile("kept", "", "");
  m_db.Execute("UPDATE FileInfo SET FileDescription = 'Old' WHERE DbObjId = ?", 0, {Ado::Value(deleted.c_str())});
  CString error = "untouched";
  int cancelled = -1;
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(m_db.UpdateAllFileInstances(Record(live).get(), error, &cancelled, m_berg.c_str(), "New"), 1);
  EXPECT_STREQ(error, "untouched");
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{std::string(kConfirm) + "X:\\ZoroVoz\\Old.sig\n"});
  EXPECT_EQ(Row(live), "New|\\ZoroVoz\\New.SIG\\New.sig|other");
  EXPECT_STREQ(PatientIn("X:\\ZoroVoz\\New.SIG\\New.sig"), "P-BERG");
  EXPECT_EQ(Row(deleted), "Old||other");
  EXPECT_EQ(std::string(Stored("FileInfo", "DbOwnerId", deleted.c_str())), m_berg);
  EXPECT_EQ(m_reports.Reports(), 0);
}

CATTEST_ENGINES(FileInstances);

}  // namespace
