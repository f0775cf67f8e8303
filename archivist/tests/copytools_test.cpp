// The catalogued copy of a recording (CTools::CopyFileA), on both catalogue engines: drives D: (the source's
// volume) and E: (the target's) mapped to folders of the test, each with a volume file of the catalogue.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/filereport.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/diskvolume.h"
#include "archivist/storage/newvolumedlg.h"
#include "archivist/storage/tools.h"
#include "archivist/testsupport/volumetest.h"
#include "platform/ui/commdlg.h"
#include "storagetest.h"
#include "testsupport/filesizelimit.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Exists;

// Runs the catalogued copy on mapped folders and a live catalogue and checks its return value,
// message, rows and files together, so a copy that succeeds on one side only is caught. SetUp
// leaves one complete source recording on D:, which the tests copy through the Copy helper; RowAt,
// Row and Column then read back what was registered. Dialogs and message boxes are scripted before
// the call that raises them and taken afterwards, because a dialog left untaken fails the test in
// TearDown. Refused or failed copies are judged against row counts noted beforehand.
class CatalogedCopy : public volumetest::VolumeTest {
 protected:
  CatalogedCopy() : VolumeTest("qm_catalogedcopy") {}
  void SetUp() override {
    VolumeTest::SetUp();
    // An early return leaves the ids and folders below as empty strings. TearDown runs even then,
    // so it must not depend on them.
    if (!Ready()) return;
    // Fills the volume ids and host folders of D: and E:. It has to come first: the recording is
    // written through D:, and its row carries m_sourceVolume.
    MountSourceAndTarget(m_sourceVolume, m_targetVolume, m_d, m_e);
    const auto [patient, folder] = PatientWithDefaultFolder("P-1");
    m_patient = patient;
    m_folder = folder;

    // A folder-based recording on D: with its catalogue row, a report, a statistic and two sleep reports.
    fs::create_directories(m_d + "/ZoroVoz/A.SIG");
    ASSERT_TRUE(storagetest::MakeNativeRecording("D:\\ZoroVoz\\A.SIG\\A.SIG"));
    // The row holds the path without a drive letter, plus the volume id. The copy must therefore
    // find the drive through the volume, which the volume-nowhere case further down relies on.
    m_source = InsertRecording("\\ZoroVoz\\A.SIG\\A.SIG", m_sourceVolume.c_str());
    CFileReport report;
    report.SetDbFileId(m_source.c_str());
    report.SetReportName("Befund");
    ASSERT_EQ(report.SetContentsAsString("Inhalt"), 1);
    ASSERT_EQ(m_db.RegisterFileReport(&report), 1);
    ASSERT_EQ(m_db.RegisterFileStatistic(m_source.c_str(), "Dauer", "3600"), 1);
    // Two rows rather than one, so that a copy which stops after the first is noticed and their
    // order can be checked. RecNo is not supplied here; the first test checks that no two rows
    // share a number.
    for (const char* type : {"Schlaf", "Atmung"})
      m_db.Execute("INSERT INTO SlpRptData (FileDbID, PatientDbID, ReportType) VALUES (?, ?, ?)", 0,
                   {Ado::Value(m_source.c_str()), Ado::Value(m_patient.c_str()), Ado::Value(type)});
    // Discards boxes raised while preparing, so a test that takes the message boxes sees only
    // those of its own copy.
    uitest::TakeMessageBoxes();
  }
  // Any dialog that no test took counts as a failure here. A test that expects an error to be
  // shown must therefore call TakeUnexpectedDialogs itself before it ends.
  void TearDown() override {
    uitest::ClearScripts();
    for (const CString& dialog : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "unexpected dialog: " << dialog;
    VolumeTest::TearDown();
  }

  // A FileInfo row of the patient with every copied column set; its id.
  std::string InsertRecording(const char* path, const char* volume, const char* type = "SIG") {
    // The values are fixed markers, whatever the file on disk holds: a size of 4096 or a video
    // size of 777 in the copy's row shows that it came from the source row. Volume and type are
    // free, so a test can also make rows that the copy has to refuse.
    CFileInfo file;
    file.SetDbOwnerId(m_patient.c_str());
    file.SetFileDescription("Nachtschlaf");
    file.SetFileType(type);
    file.SetFileSize(4096);
    file.SetVideoSize(777);
    CSDateTime created;
    created.Set(2021, 3, 4, 22, 15, 0, 0);
    file.SetDateTimeCreated(created);
    file.SetPath(path);
    file.SetDbVolumeId(volume);
    file.SetDbTechnicianId("T-1");
    // Physician, instance and the two statuses differ from what a new record has, so that the
    // first test can tell that they are not carried over to the copy.
    file.SetDbPhysicianId("D-1");
    file.SetDbStudyType("PSG");
    file.SetFileInstance("INSTANCE-1");
    file.SetStorageStatus(1);
    file.SetReadStatus(2);
    file.SetUserFieldF1("u1");
    file.SetUserFieldF2("u2");
    file.SetUserFieldF3("u3");
    file.SetUserFieldF4("u4");
    file.SetUserFieldF5("u5");
    file.SetDbFolderId(m_folder.c_str());
    return InsertFile(file);
  }
  // Defaults to the source from SetUp, with video and without overwriting. A null message makes
  // the copy show its text in a message box, which then needs a scripted answer; a null or empty
  // destination brings up the save dialog.
  int Copy(const char* destination, CString* message, int withVideo = 1, int overwrite = 0,
           const char* fileId = nullptr) {
    return CTools::CopyFileA(nullptr, &m_db, fileId ? fileId : m_source.c_str(), destination, message, withVideo,
                             overwrite, nullptr);
  }
  // The caller owns the record that GetFileInfo hands out. Tests dereference the result directly,
  // so the id must be that of an existing row.
  std::unique_ptr<CFileInfo> Row(const std::string& id) {
    CFileInfo* file = nullptr;
    EXPECT_EQ(m_db.GetFileInfo(id.c_str(), file), 1) << id;
    return std::unique_ptr<CFileInfo>(file);
  }
  // The id of the only FileInfo row at the path; empty when none.
  std::string RowAt(const char* path) {
    // Searches the volume of E: only. The source has the same path on D:, so without the volume
    // its row could be mistaken for the copy's.
    CString id;
    return m_db.GetDbFileId(m_targetVolume.c_str(), path, id) ? std::string(id) : std::string();
  }
  // Binds the id to the single placeholder in the statement and returns the column in result
  // order; an empty vector means that no row matched.
  std::vector<std::string> Column(const char* sql, const std::string& id, const char* column) {
    CAdoRecordSet set(&m_db);
    std::vector<std::string> values;
    EXPECT_EQ(set.OpenSet(sql, nullptr, {Ado::Value(id.c_str())}), 1) << sql;
    for (; !set.IsEOF(); set.MoveNext()) values.push_back(static_cast<LPCSTR>(set.GetFieldAt(column)));
    return values;
  }
  // m_d and m_e are host folders standing for D: and E:, used to look at files directly. The
  // others are catalogue ids; m_source is the FileInfo row of the prepared recording.
  std::string m_sourceVolume, m_targetVolume, m_d, m_e, m_patient, m_folder, m_source;
};

TEST_P(CatalogedCopy, RegistersTheCopyWithItsReportsStatisticsAndSleepReports) {
  CString message = "as it was";
  // A folder destination without dot: the copy takes the source's name in folder-based form on E:.
  ASSERT_EQ(Copy("E:\\ZoroVoz", &message), 1);
  EXPECT_STREQ(message, "Datei kopiert.");
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  EXPECT_TRUE(Exists(m_e + "/ZoroVoz/A.SIG/A.SIG"));
  EXPECT_TRUE(Exists(m_e + "/ZoroVoz/A.SIG/A.STS"));

  const std::string copyId = RowAt("\\ZoroVoz\\A.SIG\\A.SIG");
  ASSERT_FALSE(copyId.empty());
  // An equal id would mean that the source's own row had been moved to the target volume instead
  // of a second row being made.
  ASSERT_NE(copyId, m_source);
  const std::unique_ptr<CFileInfo> source = Row(m_source);
  const std::unique_ptr<CFileInfo> copy = Row(copyId);
  EXPECT_STREQ(copy->GetDbOwnerId(), m_patient.c_str());
  EXPECT_STREQ(copy->GetFileDescription(), "Nachtschlaf");
  EXPECT_STREQ(copy->GetFileType(), "SIG");
  EXPECT_EQ(copy->GetFileSize(), 4096);
  EXPECT_EQ(copy->GetVideoSize(), 777);
  // Compared with the source as read back, not with the literal date, so both values have gone
  // through the same engine.
  EXPECT_EQ(copy->GetDateTimeCreated(), source->GetDateTimeCreated());
  EXPECT_STREQ(copy->GetDbTechnicianId(), "T-1");
  EXPECT_STREQ(copy->GetDbStudyType(), "PSG");
  EXPECT_STREQ(copy->GetUserFieldF1(), "u1");
  EXPECT_STREQ(copy->GetUserFieldF5(), "u5");
  EXPECT_STREQ(copy->GetDbFolderId(), m_folder.c_str());
  EXPECT_STREQ(copy->GetDbVolumeId(), m_targetVolume.c_str());
  // What a new record has: no instance, no statuses, no physician.
  EXPECT_STREQ(copy->GetFileInstance(), "");
  EXPECT_EQ(copy->GetStorageStatus(), 0u);
  EXPECT_EQ(copy->GetReadStatus(), 0u);
  EXPECT_STREQ(copy->GetDbPhysicianId(), "");

  const char* reports = "SELECT * FROM FileReport WHERE DbOwnerId = ?";
  EXPECT_EQ(Column(reports, copyId, "ReportName"), std::vector<std::string>{"Befund"});
  CFileReportSet copies(&m_db);
  copies.SetFilter("[DbOwnerId] = ?", {Ado::Value(copyId.c_str())});
  ASSERT_EQ(copies.OpenSet(), 1);
  CFileReport copied;
  copies.Retrieve(&copied);
  // Retrieve alone does not give the contents; they are fetched from the set while it still stands
  // on the row, which is why Close comes only after the text has been read.
  ASSERT_EQ(copied.RetrieveContentsField(&copies), 1);
  CString text;
  ASSERT_EQ(copied.GetContentsAsString(text), 1);
  EXPECT_STREQ(text, "Inhalt");
  copies.Close();
  // The source must keep its report: the rows are duplicated, not handed over to the copy.
  EXPECT_EQ(Column(reports, m_source, "ReportName"), std::vector<std::string>{"Befund"});
  const char* statistics = "SELECT * FROM FileStatistic WHERE DbOwnerId = ?";
  EXPECT_EQ(Column(statistics, copyId, "KeyWord"), std::vector<std::string>{"Dauer"});
  EXPECT_EQ(Column(statistics, copyId, "Info"), std::vector<std::string>{"3600"});
  const char* sleep = "SELECT * FROM SlpRptData WHERE FileDbID = ? ORDER BY RecNo";
  EXPECT_EQ(Column(sleep, copyId, "ReportType"), (std::vector<std::string>{"Schlaf", "Atmung"}));
  EXPECT_EQ(Column(sleep, copyId, "PatientDbID"), (std::vector<std::string>{m_patient, m_patient}));
  std::set<std::string> numbers;
  // Two rows of the source and two of the copy give four different numbers. Had the copy taken
  // over RecNo with the other columns, the set would hold only two.
  for (const std::string& id : {m_source, copyId})
    for (const std::string& number : Column(sleep, id, "RecNo")) numbers.insert(number);
  EXPECT_EQ(numbers.size(), 4u) << "each new sleep-report row has its own number";

  // Without video the new row's video size is unknown; without message text the end is shown.
  fs::remove_all(m_e + "/ZoroVoz/A.SIG");
  // Together with the folder removed above, this frees the target on disk and in the catalogue, so
  // the second copy to the same place is not refused as already existing.
  m_db.Execute("DELETE FROM FileInfo WHERE DbObjId = ?", 0, {Ado::Value(copyId.c_str())});
  uitest::AnswerMessageBox(IDOK);
  ASSERT_EQ(Copy("E:\\ZoroVoz", nullptr, 0), 1);
  const std::vector<uitest::ShownMessageBox> shown = uitest::TakeMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_STREQ(shown[0].text, "Datei kopiert.");
  EXPECT_NE(shown[0].type & MB_ICONINFORMATION, 0u);
  EXPECT_EQ(Row(RowAt("\\ZoroVoz\\A.SIG\\A.SIG"))->GetVideoSize(), -1);
}

// For a recording only the folder of the destination counts: E:\ZoroVoz\B.SIG ends up as
// \ZoroVoz\A.SIG\A.SIG. The row must name that place, or the catalogue would point to a B.SIG that
// is not there.
TEST_P(CatalogedCopy, ARecordingIsRegisteredWhereItLandsWhateverTheTargetsName) {
  CString message;
  ASSERT_EQ(Copy("E:\\ZoroVoz\\B.SIG", &message), 1);
  EXPECT_TRUE(Exists(m_e + "/ZoroVoz/A.SIG/A.SIG"));
  EXPECT_FALSE(Exists(m_e + "/ZoroVoz/B.SIG/B.SIG"));
  const std::string copyId = RowAt("\\ZoroVoz\\A.SIG\\A.SIG");
  EXPECT_FALSE(copyId.empty());
  EXPECT_TRUE(RowAt("\\ZoroVoz\\B.SIG\\B.SIG").empty());

  // A copy under yet another name would land on that catalogued copy: it is refused, also when the name is
  // chosen in the save dialog, and even with overwriting allowed, since the catalogue names that place.
  testsupport::WriteBytes(m_e + "/ZoroVoz/A.SIG/NOTES.TXT", "notes");
  const std::string sample = testsupport::ReadBytes(m_e + "/ZoroVoz/A.SIG/A.SIG");
  const LONG files = Rows("FileInfo");
  struct Case {
    const char* what;
    const char* destination;  // empty: the save dialog's choice
    int overwrite;
  };
  const Case cases[] = {
      {"another name", "E:\\ZoroVoz\\C.SIG", 0},
      {"chosen in the save dialog", "", 0},
      {"overwriting allowed", "E:\\ZoroVoz\\C.SIG", 1},
  };
  const std::string chosen = m_e + "/ZoroVoz/D.SIG";
  for (const Case& c : cases) {
    // Only the case with an empty destination reaches the save dialog, so only that one scripts
    // it. The answer is a host path under m_e, which the copy has to recognise as lying on E:.
    if (!*c.destination)
      uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& dialog) { dialog.AnswerPath(chosen.c_str()); });
    message = "as it was";
    EXPECT_EQ(Copy(c.destination, &message, 1, c.overwrite), 0) << c.what;
    EXPECT_STREQ(message, "Die Datei konnte nicht kopiert werden, da die Zieldatei bereits existiert.") << c.what;
    // A refusal must leave everything as it was: no added row, the same id at the place, and
    // unchanged bytes in both the recording and the unrelated file beside it.
    EXPECT_EQ(Rows("FileInfo"), files) << c.what;
    EXPECT_EQ(RowAt("\\ZoroVoz\\A.SIG\\A.SIG"), copyId) << c.what;
    EXPECT_EQ(testsupport::ReadBytes(m_e + "/ZoroVoz/A.SIG/A.SIG"), sample) << c.what;
    EXPECT_EQ(testsupport::ReadBytes(m_e + "/ZoroVoz/A.SIG/NOTES.TXT"), "notes") << c.what;
  }
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_P(CatalogedCopy, ATextFileIsCopiedToTheTargetItself) {
  testsupport::WriteBytes(m_d + "/ZoroVoz/N.SXT", "spectral text");
  const std::string text = InsertRecording("\\ZoroVoz\\N.SXT", m_sourceVolume.c_str(), "SXT");
  CString message;
  // The source lies directly in \ZoroVoz, but the copy still gets a folder of its own name: N.SXT
  // becomes N.SXT\N.SXT.
  ASSERT_EQ(Copy("E:\\ZoroVoz", &message, 1, 0, text.c_str()), 1);
  EXPECT_EQ(testsupport::ReadBytes(m_e + "/ZoroVoz/N.SXT/N.SXT"), "spectral text");
  const std::string copyId = RowAt("\\ZoroVoz\\N.SXT\\N.SXT");
  ASSERT_FALSE(copyId.empty());
  EXPECT_STREQ(Row(copyId)->GetFileType(), "SXT");

  // A copy cut short by a full disk leaves no partial target behind.
  testsupport::WriteBytes(m_d + "/ZoroVoz/Big.SXT", std::string(200 * 1024, 'x'));
  const std::string big = InsertRecording("\\ZoroVoz\\Big.SXT", m_sourceVolume.c_str(), "SXT");
  const LONG files = Rows("FileInfo");
  {
    // With 64 KiB allowed, the 200 KiB file fails partway through writing, as on a full disk. If
    // the limit did not take hold, the copy could succeed and prove nothing, hence the check. The
    // block lifts the limit before the results are examined.
    testsupport::FileSizeLimit limit(64 * 1024);
    ASSERT_TRUE(limit.Active());
    EXPECT_EQ(Copy("E:\\ZoroVoz", &message, 1, 0, big.c_str()), 0);
  }
  EXPECT_STREQ(message, "Die Datei konnte nicht kopiert werden!");
  EXPECT_FALSE(Exists(m_e + "/ZoroVoz/Big.SXT/Big.SXT"));
  EXPECT_EQ(Rows("FileInfo"), files);
  EXPECT_FALSE(uitest::TakeUnexpectedDialogs().empty()) << "the full disk is told";
  uitest::TakeMessageBoxes();
}

TEST_P(CatalogedCopy, RefusesWithoutChangingCatalogueOrVolumes) {
  const std::string lost = InsertRecording("\\ZoroVoz\\B.SIG", "volume-nowhere");
  const std::string missing = InsertRecording("\\ZoroVoz\\Gone.SIG", m_sourceVolume.c_str());
  // No file is written for R.SIG either, yet the expected message is the general one and not that
  // of a missing source: the type REC is what gets it refused.
  const std::string recording = InsertRecording("\\ZoroVoz\\R.SIG", m_sourceVolume.c_str(), "REC");
  // F: holds a volume of no catalogue and already the target: refused before the new volume dialog.
  const std::string f = MapDevice("F");
  WriteVolumeFile(f, "volume-of-another-catalogue", "Fremd");
  fs::create_directories(f + "/ZoroVoz/A.SIG");
  testsupport::WriteBytes(f + "/ZoroVoz/A.SIG/A.SIG", "older");
  SetDevices({"D", "E", "F"});
  const LONG files = Rows("FileInfo");
  const LONG volumes = Rows("VolumeInfo");

  struct Case {
    const char* what;
    std::string fileId;
    const char* destination;
    int overwrite;
    const char* message;  // null: nothing reported
  };
  // Overwriting is allowed for the copy onto itself, so that refusal cannot come from the target
  // merely existing: D:\ZoroVoz resolves to the source's own path. An unknown id is the one case
  // that leaves the caller's text untouched.
  const Case cases[] = {
      {"onto itself", m_source, "D:\\ZoroVoz", 1, "Die Datei kann nicht auf sich selbst kopiert werden!"},
      {"existing target", m_source, "F:\\ZoroVoz",  0,
       "Die Datei konnte nicht kopiert werden, da die Zieldatei bereits existiert."},
      {"volume nowhere", lost, "E:\\ZoroVoz", 0,
       "Datei kann nicht kopiert werden! Das Quellmedium kann auf deinem verf\xFC"
       "gbaren Laufwerk gefunden werden."},
      {"source missing", missing, "E:\\ZoroVoz", 0,
       "Die Datei konnte nicht kopiert werden, da die Quelldatei nicht existiert."},
      {"recording in progress", recording, "E:\\ZoroVoz", 0, "Die Datei konnte nicht kopiert werden!"},
      {"no such row", "no-such-file", "E:\\ZoroVoz", 0, nullptr},
  };
  for (const Case& c : cases) {
    CString message = "as it was";
    // The counter runs on across the loop, so each case looks at the difference. Only the row of
    // type REC raises an assertion report, and exactly one.
    const int asserts = m_reports.Reports();
    EXPECT_EQ(Copy(c.destination, &message, 1, c.overwrite, c.fileId.c_str()), 0) << c.what;
    EXPECT_STREQ(message, c.message ? c.message : "as it was") << c.what;
    EXPECT_EQ(m_reports.Reports() - asserts, std::string(c.what) == "recording in progress" ? 1 : 0) << c.what;
    EXPECT_EQ(Rows("FileInfo"), files) << c.what;
    EXPECT_EQ(Rows("VolumeInfo"), volumes) << c.what;
    EXPECT_FALSE(Exists(m_e + "/ZoroVoz/A.SIG/A.SIG")) << c.what;
  }
  EXPECT_EQ(testsupport::ReadBytes(f + "/ZoroVoz/A.SIG/A.SIG"), "older");
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());

  // Without a message text the refusal is shown as an error.
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(Copy("D:\\ZoroVoz", nullptr, 1, 1), 0);
  const std::vector<uitest::ShownMessageBox> shown = uitest::TakeMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_STREQ(shown[0].text, "Die Datei kann nicht auf sich selbst kopiert werden!");
  EXPECT_NE(shown[0].type & MB_ICONERROR, 0u);
}

TEST_P(CatalogedCopy, AnUnknownTargetVolumeIsRegisteredThroughTheNewVolumeDialog) {
  const std::string g = MapDevice("G");
  WriteVolumeFile(g, "volume-of-another-catalogue", "Fremd");
  SetDevices({"D", "E", "G"});
  const LONG files = Rows("FileInfo");

  CString message = "as it was";
  // Cancelling returns 0 without a message and before anything reaches G: or the catalogue, so the
  // same copy can be tried again below.
  uitest::OnDialog(IDD_NEWVOLUME, [](uitest::DialogDriver& dialog) { dialog.End(IDCANCEL); });
  EXPECT_EQ(Copy("G:\\ZoroVoz", &message), 0);
  EXPECT_STREQ(message, "as it was");
  EXPECT_EQ(Rows("FileInfo"), files);
  EXPECT_FALSE(Exists(g + "/ZoroVoz/A.SIG/A.SIG"));

  // The box answer is queued inside the dialog and before the click, because it is the click on OK
  // that raises the question.
  uitest::OnDialog(IDD_NEWVOLUME, [](uitest::DialogDriver& dialog) {
    dialog.SetText(IDC_NEWVOLUME_NAME, "Neu");
    uitest::AnswerMessageBox(IDYES);  // the volume file of the other catalogue is replaced
    dialog.Click(IDC_NEWVOLUME_OK);
  });
  ASSERT_EQ(Copy("G:\\ZoroVoz", &message), 1);
  uitest::TakeMessageBoxes();
  CString made;
  {
    // Reads the id back from the drive itself. The checks that follow use it to find both the
    // volume's row and the copy's, so drive and catalogue must agree on it.
    CDiskVolume volume("G:", 1);
    volume.GetVolumeId(made);
  }
  EXPECT_STRNE(made, "volume-of-another-catalogue");
  EXPECT_STREQ(Stored("VolumeInfo", "VolumeName", made), "Neu");
  CString copyId;
  // RowAt would search E:, so the copy is looked up under the new volume's id.
  ASSERT_EQ(m_db.GetDbFileId(made, "\\ZoroVoz\\A.SIG\\A.SIG", copyId), 1);
  EXPECT_TRUE(Exists(g + "/ZoroVoz/A.SIG/A.SIG"));
}

TEST_P(CatalogedCopy, TheSaveDialogsChoiceIsTakenInDriveForm) {
  const std::string chosen = m_e + "/ZoroVoz/A.SIG/A.SIG";
  // The folder exists but is empty, which does not count as an existing target; one that holds
  // files would be refused without overwriting.
  fs::create_directories(m_e + "/ZoroVoz/A.SIG");
  uitest::DialogDriver::Request asked;
  uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& dialog) {
    // Kept beyond the callback, so that what the dialog was asked for can be checked once the copy
    // has returned.
    asked = dialog.Asked();
    dialog.AnswerPath(chosen.c_str());
  });
  CString message;
  ASSERT_EQ(Copy("", &message), 1);
  EXPECT_FALSE(asked.open);
  EXPECT_EQ(asked.fileName, "A.SIG");
  EXPECT_EQ(asked.filter, "*.SIG|*.SIG");
  EXPECT_NE(asked.flags & OFN_PATHMUSTEXIST, 0u);
  EXPECT_FALSE(RowAt("\\ZoroVoz\\A.SIG\\A.SIG").empty());

  // A folder under no mapped drive ends the copy as Cancel does, silently.
  const std::string outside = m_temp / "outside";
  fs::create_directories(outside);
  const LONG files = Rows("FileInfo");
  // The first round picks a folder that no drive letter leads to, the second cancels. Overwriting
  // is allowed in both, so an existing target cannot be the reason for the 0.
  for (const bool cancel : {false, true}) {
    uitest::OnDialog(FILEOPENORD, [&](uitest::DialogDriver& dialog) {
      if (cancel)
        dialog.End(IDCANCEL);
      else
        dialog.AnswerPath((outside + "/A.SIG").c_str());
    });
    message = "as it was";
    EXPECT_EQ(Copy(nullptr, &message, 1, 1), 0) << cancel;
    EXPECT_STREQ(message, "as it was") << cancel;
    EXPECT_EQ(Rows("FileInfo"), files) << cancel;
  }
  EXPECT_FALSE(Exists(outside + "/A.SIG"));
}

TEST_P(CatalogedCopy, ADatabaseErrorUndoesRowsAndFiles) {
  // A report row needs the id of the copy's new FileInfo row, so the failure strikes when part of
  // the catalogue work is already done and there is something to undo.
  RefuseOn("INSERT", "FileReport");
  const LONG files = Rows("FileInfo");
  const LONG statistics = Rows("FileStatistic");
  CString message;
  EXPECT_EQ(Copy("E:\\ZoroVoz", &message), 0);
  EXPECT_STREQ(message, "Die Datei konnte nicht kopiert werden!");
  EXPECT_EQ(Rows("FileInfo"), files);
  EXPECT_EQ(Rows("FileStatistic"), statistics);
  EXPECT_FALSE(Exists(m_e + "/ZoroVoz/A.SIG/A.SIG"));
  // A transaction left open would swallow whatever the connection does next.
  EXPECT_EQ(m_db.IsInTransaction(), 0);
  uitest::TakeUnexpectedDialogs();  // the refused row is shown
  uitest::TakeMessageBoxes();

  // Inside a caller's transaction the caller's is rolled back, with what it held.
  m_db.BeginTrans();
  // This row belongs to the caller's transaction. The count below returns to the number noted
  // before it was added, which shows that it went with the rollback; after a failed copy the
  // caller has nothing left to commit.
  ASSERT_EQ(m_db.RegisterFileStatistic(m_source.c_str(), "Vorher", "1"), 1);
  EXPECT_EQ(Copy("E:\\ZoroVoz", &message), 0);
  EXPECT_EQ(m_db.IsInTransaction(), 0);
  EXPECT_EQ(Rows("FileStatistic"), statistics);
  EXPECT_EQ(Rows("FileInfo"), files);
  uitest::TakeUnexpectedDialogs();
  uitest::TakeMessageBoxes();

  // A recording folder that already holds files is entered only with overwriting allowed, and the failed
  // copy then takes out only the recording it copied, never that folder with what else it holds.
  fs::create_directories(m_e + "/ZoroVoz/A.SIG");
  testsupport::WriteBytes(m_e + "/ZoroVoz/A.SIG/NOTES.TXT", "notes");
  // Refused because of NOTES.TXT, before any row is tried, hence the message about an existing
  // target. The next call allows overwriting, gets as far as the refused insert and ends with the
  // general message instead.
  EXPECT_EQ(Copy("E:\\ZoroVoz", &message), 0);
  EXPECT_STREQ(message, "Die Datei konnte nicht kopiert werden, da die Zieldatei bereits existiert.");
  EXPECT_EQ(Copy("E:\\ZoroVoz", &message, 1, 1), 0);
  EXPECT_STREQ(message, "Die Datei konnte nicht kopiert werden!");
  // Clearing up by deleting the whole folder would lose this file; only what the copy itself
  // brought, the .SIG and its .STS, may go.
  EXPECT_EQ(testsupport::ReadBytes(m_e + "/ZoroVoz/A.SIG/NOTES.TXT"), "notes");
  EXPECT_FALSE(Exists(m_e + "/ZoroVoz/A.SIG/A.SIG"));
  EXPECT_FALSE(Exists(m_e + "/ZoroVoz/A.SIG/A.STS"));
  EXPECT_EQ(Rows("FileInfo"), files);
  uitest::TakeUnexpectedDialogs();
  uitest::TakeMessageBoxes();
}

TEST_P(CatalogedCopy, InsideACallersTransactionTheRowsAreTheCallers) {
  m_db.BeginTrans();
  CString message;
  // Success inside an open transaction must neither commit nor end it. The row is visible on this
  // connection at once, and the rollback below takes it away again.
  ASSERT_EQ(Copy("E:\\ZoroVoz", &message), 1);
  EXPECT_EQ(m_db.IsInTransaction(), 1) << "the caller commits";
  EXPECT_FALSE(RowAt("\\ZoroVoz\\A.SIG\\A.SIG").empty());
  m_db.Rollback();
  EXPECT_TRUE(RowAt("\\ZoroVoz\\A.SIG\\A.SIG").empty());
}

// TEST_P only defines the tests; googletest runs them through an instantiation, here for the
// catalogue engines.
CATTEST_ENGINES(CatalogedCopy);

}  // namespace
