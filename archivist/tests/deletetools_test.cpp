// The catalogued delete of CTools on both catalogue engines, with a recording on a mapped drive: what the
// user is asked, what goes from disk and catalogue and what stays, a recording another process holds, a row
// another session locks; and the size update, the sleep-report delete and the restart check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archivist/catalog/records/recordinginfo.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/readstatusdlg.h"
#include "archivist/storage/tools.h"
#include "forcereadcounter.h"
#include "bedrock/worktools/folders.h"
#include "stafftest.h"
#include "storagetest.h"
#include "testsupport/childprocess.h"
#include "testsupport/tempfolder.h"
#include "archivist/testsupport/volumetest.h"

namespace {

namespace fs = std::filesystem;

class CataloguedDelete : public volumetest::VolumeTest {
 protected:
  CataloguedDelete() : VolumeTest("qm_deletetools") {}
  void SetUp() override {
    VolumeTest::SetUp();
    if (!Ready()) return;
    m_volume = Register("Archiv 12");
    m_x = MapDevice("X");
    WriteVolumeFile(m_x, m_volume, "Archiv 12");
    SetDevices({"X"});
    uitest::ClearScripts();
    uitest::TakeMessageBoxes();
    uitest::TakeUnexpectedDialogs();
  }
  void TearDown() override {
    const std::vector<CString> unexpected = uitest::TakeUnexpectedDialogs();
    for (const CString& dialog : unexpected) ADD_FAILURE() << "unexpected dialog: " << dialog;
    uitest::ClearScripts();
    VolumeTest::TearDown();
  }

  // A recording X:\ZoroVoz\<name>.SIG on disk (unless onDisk is false) and its FileInfo row; its id.
  std::string Recording(const std::string& name, bool onDisk = true, const std::string& volume = "") {
    const std::string path = "\\ZoroVoz\\" + name + ".SIG";
    if (onDisk) {
      fs::create_directories(m_x + "/ZoroVoz");
      EXPECT_TRUE(storagetest::MakeNativeRecording(("X:" + path).c_str()));
    }
    CFileInfo file;
    file.SetFileType("SIG");
    file.SetFileDescription(name.c_str());
    file.SetDbVolumeId(volume.empty() ? m_volume.c_str() : volume.c_str());
    file.SetPath(path.c_str());
    file.SetFileSize(1000);
    return InsertFile(file);
  }
  // The suite's paths find names without regard to case, as the signal-file layer writes them upper-case.
  static bool OnDisk(const std::string& name) { return IsPathExist(("X:\\ZoroVoz\\" + name + ".SIG").c_str()) != 0; }
  void AddReportAndStatistic(const std::string& fileId, bool report, bool statistic) {
    if (report)
      m_db.Execute("INSERT INTO FileReport (DbObjId, DbOwnerId, ReportName) VALUES (?, ?, 'Befund')", 0,
                   {Ado::Value(CString(fileId.c_str()) + "R"), Ado::Value(fileId.c_str())});
    if (statistic)
      m_db.Execute("INSERT INTO FileStatistic (DbObjId, DbOwnerId, KeyWord, Info) VALUES (?, ?, 'AHI', '12')", 0,
                   {Ado::Value(CString(fileId.c_str()) + "S"), Ado::Value(fileId.c_str())});
  }
  void AddSleepRows(const std::string& fileId) {
    for (int i = 0; i < 2; ++i)
      m_db.Execute("INSERT INTO SlpRptData (FileDbID, ReportType) VALUES (?, 'Schlaf')", 0, {Ado::Value(fileId.c_str())});
  }
  LONG RowsOf(LPCSTR table, LPCSTR column, const std::string& id) {
    CAdoRecordSet set(&m_db);
    set.SetFilter(CString("[") + column + "] = ?", {Ado::Value(id.c_str())});
    EXPECT_EQ(set.OpenSet(CString("SELECT * FROM ") + table, nullptr), 1);
    return set.GetRecordCount();
  }
  // Makes the server refuse every deletion of the table's rows.
  void RefuseDeletes(const std::string& table) {
    if (!OnPostgreSQL()) {
      m_db.Execute(("CREATE TRIGGER Refuse" + table + " BEFORE DELETE ON " + table +
                    " BEGIN SELECT RAISE(ABORT, 'refused'); END")
                       .c_str());
      return;
    }
    std::string lower = table;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    ASSERT_TRUE(cattest::RunAsAdmin(m_cluster, m_engineDatabase,
                                    "CREATE FUNCTION refuse_" + lower +
                                        "() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE EXCEPTION 'refused'; "
                                        "END$$; CREATE TRIGGER refuse BEFORE DELETE ON " + lower +
                                        " FOR EACH ROW EXECUTE FUNCTION refuse_" + lower + "()"));
  }
  // The delete dialog answered with Ja, its box unchecked when keepReports.
  static void ConfirmDelete(bool keepReports) {
    uitest::OnDialog(CDeleteFileDialog::IDD, [keepReports](uitest::DialogDriver& d) {
      if (keepReports) d.Click(CDeleteFileDialog::IDC_DELETE_REPORTS);
      d.Click(IDOK);
    });
  }
  static std::string Text(UINT id) { return static_cast<LPCSTR>(ArchivistLoadString(id)); }
  // What a delete left moved aside in the volume's folder.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_x + "/ZoroVoz")) {
      const std::string name = entry.path().filename().string();
      if (name.find("~deleting") != std::string::npos) names.push_back(name);
    }
    return names;
  }

  std::string m_volume;
  std::string m_x;
};

TEST_P(CataloguedDelete, WithoutAskingEverythingOfTheRecordingGoes) {
  const std::string id = Recording("Nacht");
  const std::string other = Recording("Tag");
  AddReportAndStatistic(id, true, true);
  AddReportAndStatistic(other, true, false);
  AddSleepRows(id);
  AddSleepRows(other);

  EXPECT_EQ(CTools::DeleteFileA(&m_db, id.c_str(), 0), 1);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{});
  EXPECT_FALSE(OnDisk("Nacht"));
  EXPECT_EQ(RowsOf("FileInfo", "DbObjId", id), 0);
  EXPECT_EQ(RowsOf("FileReport", "DbOwnerId", id), 0);
  EXPECT_EQ(RowsOf("FileStatistic", "DbOwnerId", id), 0);
  EXPECT_EQ(RowsOf("SlpRptData", "FileDbID", id), 0);
  // The other recording keeps all it had.
  EXPECT_TRUE(OnDisk("Tag"));
  EXPECT_EQ(RowsOf("FileInfo", "DbObjId", other), 1);
  EXPECT_EQ(RowsOf("FileReport", "DbOwnerId", other), 1);
  EXPECT_EQ(RowsOf("SlpRptData", "FileDbID", other), 2);

  // An unknown id, and the dialog answered Nein, change nothing.
  EXPECT_EQ(CTools::DeleteFileA(&m_db, "no-such-file", 1), 0);
  uitest::OnDialog(CDeleteFileDialog::IDD, [](uitest::DialogDriver& d) { d.Click(IDCANCEL); });
  EXPECT_EQ(CTools::DeleteFileA(&m_db, other.c_str(), 1), 0);
  EXPECT_TRUE(OnDisk("Tag"));
  EXPECT_EQ(RowsOf("FileInfo", "DbObjId", other), 1);
  EXPECT_EQ(m_reports.Reports(), 0);
}

TEST_P(CataloguedDelete, KeepingReportsDecidesWhetherTheEntryStays) {
  // Each case: reports and statistics the recording has, the answer to 23215 (0: not asked); whether the
  // FileInfo row stays.
  const struct {
    bool report, statistic;
    int answer;
    bool rowStays;
  } cases[] = {{true, false, 0, true}, {false, true, 0, true}, {false, false, IDYES, true}, {false, false, IDNO, false}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.report << c.statistic << " " << c.answer);
    const std::string name = "Rec" + std::to_string(++n);
    const std::string id = Recording(name);
    AddReportAndStatistic(id, c.report, c.statistic);
    ConfirmDelete(true);
    if (c.answer) uitest::AnswerMessageBox(c.answer);
    EXPECT_EQ(CTools::DeleteFileA(&m_db, id.c_str(), 1), 1);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), c.answer ? std::vector<std::string>{Text(23215)} : std::vector<std::string>{});
    EXPECT_FALSE(OnDisk(name));
    ASSERT_EQ(RowsOf("FileInfo", "DbObjId", id), c.rowStays ? 1 : 0);
    if (c.rowStays) {
      EXPECT_STREQ(Stored("FileInfo", "DbVolumeId", id.c_str()), "");
      EXPECT_STREQ(Stored("FileInfo", "Path", id.c_str()), "");
      EXPECT_STREQ(Stored("FileInfo", "FileSize", id.c_str()), "0");
    }
    EXPECT_EQ(RowsOf("FileReport", "DbOwnerId", id), c.report ? 1 : 0);
    EXPECT_EQ(RowsOf("FileStatistic", "DbOwnerId", id), c.statistic ? 1 : 0);
  }
}

TEST_P(CataloguedDelete, DeletedInstanceSkipsTheDisk) {
  // The row names no file any more; a file of that name on disk is not the recording's.
  const std::string id = Recording("Alt");
  m_db.Execute("UPDATE FileInfo SET DbVolumeId = NULL, Path = NULL, FileSize = 0 WHERE DbObjId = ?", 0,
               {Ado::Value(id.c_str())});
  ConfirmDelete(false);
  EXPECT_EQ(CTools::DeleteFileA(&m_db, id.c_str(), 1), 1);
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
  EXPECT_TRUE(OnDisk("Alt"));
  EXPECT_EQ(RowsOf("FileInfo", "DbObjId", id), 0);
}

TEST_P(CataloguedDelete, RefusalsLeaveCatalogueAndDiskAlone) {
  RefusedLocksAtOnce();
  const std::string id = Recording("Nacht");
  AddReportAndStatistic(id, true, true);
  AddSleepRows(id);
  auto unchanged = [&] {
    EXPECT_TRUE(OnDisk("Nacht"));
    EXPECT_EQ(RowsOf("FileInfo", "DbObjId", id), 1);
    EXPECT_STREQ(Stored("FileInfo", "DbVolumeId", id.c_str()), m_volume.c_str());
    EXPECT_EQ(RowsOf("FileReport", "DbOwnerId", id), 1);
    EXPECT_EQ(RowsOf("FileStatistic", "DbOwnerId", id), 1);
    EXPECT_EQ(RowsOf("SlpRptData", "FileDbID", id), 2);
  };

  // Another process has the recording open through the signal-file layer.
  {
    testsupport::ChildProcess holder;
    ASSERT_TRUE(holder.Start([] {
      CSigFile* file = CSigFile::Open("X:\\ZoroVoz\\Nacht.SIG", 1, nullptr, 0);
      if (!file) return 1;
      testsupport::TellParent("open");
      testsupport::AwaitParent();
      file->Close();
      return 0;
    }));
    std::string message;
    ASSERT_TRUE(holder.Receive(&message));
    uitest::AnswerMessageBox(IDOK);
    EXPECT_EQ(CTools::DeleteFileA(&m_db, id.c_str(), 0), 0);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{Text(23100)});
    holder.Send("done");
    EXPECT_TRUE(holder.Wait(std::chrono::milliseconds(10000)).Succeeded());
  }
  unchanged();

  // Another session holds the row's edit lock.
  {
    CKorvantaDatabase other;
    ASSERT_EQ(OpenEngineCatalogue(other), 1);
    CFileInfoSet held(&other);
    held.SetFilter("[DbObjId] = ?", {Ado::Value(id.c_str())});
    ASSERT_EQ(held.OpenSet(), 1);
    ASSERT_EQ(held.LockEdit(0), 1);
    uitest::AnswerMessageBox(IDOK);
    EXPECT_EQ(CTools::DeleteFileA(&m_db, id.c_str(), 0), 0);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{Text(22432)});
    held.UnlockEdit();
  }
  unchanged();

  // The server refuses the sleep-report rows: nothing of the delete is kept in the catalogue.
  RefuseDeletes("SlpRptData");
  EXPECT_EQ(CTools::DeleteSlpData(&m_db, id.c_str()), 0);
  EXPECT_EQ(RowsOf("SlpRptData", "FileDbID", id), 2);
  EXPECT_EQ(CTools::DeleteFileA(&m_db, id.c_str(), 0), 0);
  EXPECT_EQ(RowsOf("FileInfo", "DbObjId", id), 1);
  EXPECT_EQ(RowsOf("FileReport", "DbOwnerId", id), 1);
  EXPECT_EQ(RowsOf("FileStatistic", "DbOwnerId", id), 1);
  // ... nor on disk: the recording keeps its files under their names.
  EXPECT_TRUE(OnDisk("Nacht"));
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  uitest::TakeMessageBoxTexts();
}

// A commit that fails leaves every file in place; the files go only once the catalogue has committed.
TEST_P(CataloguedDelete, AFailedCommitLeavesTheFiles) {
  const std::string id = Recording("Nacht");
  // A row that names the recording, checked only at the commit.
  if (OnPostgreSQL()) {
    ASSERT_TRUE(cattest::RunAsAdmin(m_cluster, m_engineDatabase,
                                    "CREATE TABLE holdfile (fileid VARCHAR(64) REFERENCES fileinfo (dbobjid) "
                                    "DEFERRABLE INITIALLY DEFERRED); GRANT ALL ON holdfile TO PUBLIC"));
  } else {
    m_db.Execute("PRAGMA foreign_keys = ON");
    m_db.Execute("CREATE TABLE HoldFile (FileId VARCHAR(64) REFERENCES FileInfo (DbObjId) DEFERRABLE INITIALLY DEFERRED)");
  }
  m_db.Execute("INSERT INTO HoldFile (FileId) VALUES (?)", 0, {Ado::Value(id.c_str())});
  EXPECT_EQ(CTools::DeleteFileA(&m_db, id.c_str(), 0), 0);
  EXPECT_TRUE(OnDisk("Nacht"));
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  EXPECT_EQ(RowsOf("FileInfo", "DbObjId", id), 1);

  m_db.Execute("DELETE FROM HoldFile");
  EXPECT_EQ(CTools::DeleteFileA(&m_db, id.c_str(), 0), 1);
  EXPECT_FALSE(OnDisk("Nacht"));
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

// A folder-based recording whose folder was replaced by a link to a folder outside the volume: nothing the
// link leads to is deleted, and the user is told the disk delete failed. A link inside a recording's folder
// is removed as a link.
TEST_P(CataloguedDelete, LinksAreNeverFollowed) {
  testsupport::TempFolder outside("qmoutside");
  testsupport::WriteBytes(outside.path() + "/precious.txt", "keep");
  fs::create_directories(m_x + "/ZoroVoz/Link.SIG");
  ASSERT_TRUE(storagetest::MakeNativeRecording("X:\\ZoroVoz\\Link.SIG\\Link.SIG"));
  // The recording's folder goes; the link stands in its place, leading to a copy of it outside.
  fs::copy(m_x + "/ZoroVoz/Link.SIG", outside.path() + "/Link.SIG");
  fs::remove_all(m_x + "/ZoroVoz/Link.SIG");
  fs::create_directory_symlink(outside.path() + "/Link.SIG", m_x + "/ZoroVoz/Link.SIG");
  CFileInfo linked;
  linked.SetFileType("SIG");
  linked.SetFileDescription("Link");
  linked.SetDbVolumeId(m_volume.c_str());
  linked.SetPath("\\ZoroVoz\\Link.SIG\\Link.SIG");
  linked.SetFileSize(1000);
  const std::string id = InsertFile(linked);
  uitest::AnswerMessageBox(IDNO);
  EXPECT_EQ(CTools::DeleteFileA(&m_db, id.c_str(), 0), 0);
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{Text(23098)});
  ASSERT_TRUE(fs::is_directory(outside.path() + "/Link.SIG"));
  EXPECT_FALSE(fs::is_empty(outside.path() + "/Link.SIG"));
  EXPECT_TRUE(fs::is_symlink(m_x + "/ZoroVoz/Link.SIG"));
  EXPECT_EQ(RowsOf("FileInfo", "DbObjId", id), 1);

  // Inside a recording's own folder a link is removed, what it leads to stays.
  fs::create_directories(m_x + "/ZoroVoz/Own.SIG");
  ASSERT_TRUE(storagetest::MakeNativeRecording("X:\\ZoroVoz\\Own.SIG\\Own.SIG"));
  fs::create_directory_symlink(outside.path(), m_x + "/ZoroVoz/Own.SIG/DV");
  CFileInfo own;
  own.SetFileType("SIG");
  own.SetFileDescription("Own");
  own.SetDbVolumeId(m_volume.c_str());
  own.SetFileSize(1000);
  own.SetPath("\\ZoroVoz\\Own.SIG\\Own.SIG");
  const std::string ownId = InsertFile(own);
  EXPECT_EQ(CTools::DeleteFileA(&m_db, ownId.c_str(), 0), 1);
  EXPECT_FALSE(fs::exists(m_x + "/ZoroVoz/Own.SIG"));
  EXPECT_TRUE(fs::exists(outside.path() + "/precious.txt"));
  EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

TEST_P(CataloguedDelete, VolumeOrFileNotFoundIsAskedAbout) {
  // Each case: whether the volume is known on a device, the file on disk; the question and its answer.
  const struct {
    bool volumeFound;
    UINT question;
    int answer;
  } cases[] = {{false, 23097, IDNO}, {true, 23101, IDNO}, {false, 23097, IDYES}, {true, 23101, IDYES}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.volumeFound << " " << c.answer);
    const std::string id = Recording("Weg" + std::to_string(++n), false, c.volumeFound ? "" : "VOL-NOWHERE");
    uitest::AnswerMessageBox(c.answer);
    EXPECT_EQ(CTools::DeleteFileA(&m_db, id.c_str(), 0), c.answer == IDYES ? 1 : 0);
    EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{Text(c.question)});
    EXPECT_EQ(RowsOf("FileInfo", "DbObjId", id), c.answer == IDYES ? 0 : 1);
  }
}

TEST_P(CataloguedDelete, SizeUpdateStoresTheSizeOnDiskAndAnnouncesIt) {
  cattest::ForceReadCounterWnd window;
  ASSERT_TRUE(window.Start());

  // A sparse file of 5 GiB, catalogued with 1000 bytes; the update runs in another process.
  const std::string id = Recording("Gross", false);
  {
    std::ofstream touch(m_x + "/ZoroVoz/Gross.SIG");
  }
  fs::resize_file(m_x + "/ZoroVoz/Gross.SIG", 5368709120ULL);
  EXPECT_TRUE(testsupport::RunInChild([this, &id] {
                CKorvantaDatabase db;
                if (OpenEngineCatalogue(db) != 1) return 2;
                return CTools::UpdateFileSize(&db, id.c_str()) == 1 ? 0 : 1;
              }).Succeeded());
  EXPECT_TRUE(uitest::PumpUntil([&] { return window.received >= 1; }, 5000));
  EXPECT_STREQ(Stored("FileInfo", "FileSize", id.c_str()), "5368709120");

  // An unchanged size stores and announces nothing; a file or volume not found gives 0.
  window.received = 0;
  EXPECT_EQ(CTools::UpdateFileSize(&m_db, id.c_str()), 1);
  uitest::PumpMessages();
  EXPECT_EQ(window.received, 0);
  EXPECT_EQ(CTools::UpdateFileSize(&m_db, Recording("Fehlt", false).c_str()), 0);
  EXPECT_EQ(CTools::UpdateFileSize(&m_db, Recording("Fremd", false, "VOL-NOWHERE").c_str()), 0);
  EXPECT_EQ(CTools::UpdateFileSize(&m_db, "no-such-file"), 0);
}

TEST_P(CataloguedDelete, RestartSeriesOfTheRunningRecording) {
  // This computer (PC7) records Sleep_2 of Anna Berg (P-1), type 1.
  m_db.Execute("INSERT INTO RecordInfo (DbObjId, WorkStation, PatientName, PatientId, FileType, FilePath) "
               "VALUES ('R1', 'PC7', 'Berg, Anna', ?, '1', ?)",
               0, {Ado::Value("P-1"), Ado::Value("X:\\ZoroVoz\\Sleep_2.SIG")});
  const struct {
    const char* running;  // the running recording's file name
    const char* patientId;  // of the running recording
    const char* name;
    const char* id;
    UINT type;
    const char* description;
    int expected;
  } cases[] = {
      {"Sleep_2", "P-1", "Berg, Anna", "P-1", 1, "sleep", 1},  {"Sleep_2", "P-1", "Berg, Anna", "P-1", 1, "SLEEP_7", 1},
      {"Sleep", "P-1", "Berg, Anna", "P-1", 1, "Sleep", 0},    {"_x", "P-1", "Berg, Anna", "P-1", 1, "_y", 0},
      {"Sleep_2", "P-1", "berg, anna", "P-1", 1, "sleep", 0},  {"Sleep_2", "P-1", "Berg, Anna", "P-2", 1, "sleep", 0},
      {"Sleep_2", "", "Berg, Anna", "P-2", 1, "sleep", 1},     {"Sleep_2", "P-1", "Berg, Anna", "P-1", 5, "sleep", 0},
      {"Sleep_2", "P-1", "Berg, Anna", "P-1", 1, "Wake_2", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.running << " " << c.name << " " << c.id << " " << c.type << " " << c.description);
    m_db.Execute("UPDATE RecordInfo SET FilePath = ?, PatientId = ?", 0,
                 {Ado::Value(CString("X:\\ZoroVoz\\") + c.running + ".SIG"), Ado::Value(c.patientId)});
    EXPECT_EQ(CTools::IsSigFilePartOfRestarts(&m_db, c.name, c.id, c.type, c.description), c.expected);
  }
  // Without a row of this computer, 0; without an open catalogue, 1.
  m_db.Execute("UPDATE RecordInfo SET WorkStation = 'PC8'");
  EXPECT_EQ(CTools::IsSigFilePartOfRestarts(&m_db, "Berg, Anna", "P-1", 1, "sleep"), 0);
  CKorvantaDatabase closed;
  EXPECT_EQ(CTools::IsSigFilePartOfRestarts(&closed, "Berg, Anna", "P-1", 1, "sleep"), 1);
  EXPECT_EQ(CTools::IsSigFilePartOfRestarts(nullptr, "Berg, Anna", "P-1", 1, "sleep"), 1);
}

CATTEST_ENGINES(CataloguedDelete);

// The audit log on a connection of its own, to the default catalogue (staff catalogue with a rights object).
class ToolsAuditLog : public stafftest::StaffTest {
 protected:
};

TEST_P(ToolsAuditLog, WritesOnItsOwnConnectionOnlyWithADefaultCatalogue) {
  // Without a default connect text: nothing written, nothing shown.
  CTools::AuditLog("Ohne Katalog");
  EXPECT_TRUE(AuditTexts().empty());
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());

  WithRights(0);
  // The catalogue server's data share is not part of this test.
  CKorvantaDatabase::SetVerifyDbShareAccess(0);
  // The entry outlives a transaction of the caller's connection that is rolled back.
  m_db.BeginTrans();
  CTools::AuditLog("Export gestartet");
  m_db.Rollback();
  EXPECT_EQ(AuditTexts(), std::vector<std::string>{"Export gestartet"});
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  CKorvantaDatabase::SetVerifyDbShareAccess(1);
}

CATTEST_ENGINES(ToolsAuditLog);

}  // namespace
