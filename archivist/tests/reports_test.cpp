// Reports through the report manager: creating (refusals, marked ranges, which templates and catalogue),
// opening, printing, importing and removing, checked on the stand-in manager's call log and the catalogue.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "archivist/catalog/database/reportmanager.h"
#include "archivist/catalog/records/addreportdlg.h"
#include "archivist/catalog/records/folderinfo.h"
#include "archivist/testsupport/rptmgrtest.h"
#include "commons/wndarray.h"

namespace {

// These texts are compared whole with the shown boxes, so a change in wording, line break or
// punctuation makes the tests fail.
constexpr char kBackupCreate[] =
    "Bericht kann nicht erstellt werden.\nDatei hat Speicherstatus Archiv, Sicherung des Originals oder Sicherung "
    "des Archivs.";
constexpr char kBackupRemove[] =
    "Bericht kann nicht entfernt werden.\nDatei hat Speicherstatus Archiv, Sicherung des Originals oder Sicherung "
    "des Archivs.";
// The literal is split after \xF6 because a hex escape takes every hex digit that follows;
// unsplit, the two f's of "ffnet" would become part of the character code.
constexpr char kEmptyContents[] =
    "Der Bericht konnte nicht ge\xF6" "ffnet werden.\nDer INhalt des Berichts ist undefiniert.";

// Fixture for the report operations of the catalogue object m_cat. File and Report plant rows
// directly, ChooseFirst and the queued box answers stand in for the user, and the call log shows
// what reached the manager.
class ReportsThroughManager : public rptmgrtest::ReportManagerTest {
 protected:
  ReportsThroughManager() : ReportManagerTest("qm_reportops") {}
  void SetUp() override {
    ReportManagerTest::SetUp();
    // Returning here does not stop the test body from running, which is why each test repeats the
    // Ready() check.
    if (!Ready()) return;
    rptmgrtest::StartScripts();
    // The staff member inserted for the author list. Its key S1 reappears as the author in the
    // expected "manager 10" call and in the stored report.
    m_db.Execute("INSERT INTO StaffInfo (DbObjId, StaffId, LastName, FirstName, Status) VALUES "
                 "('S1', 'A1', 'Berg', 'Anna', 'Active')");
  }
  void TearDown() override {
    // Scripts are finished only if SetUp got as far as starting them, and before the base fixture
    // is torn down.
    if (Ready()) {
      rptmgrtest::FinishScripts();
    }
    ReportManagerTest::TearDown();
  }

  // A registered file of the storage status and file type.
  std::unique_ptr<CFileInfo> File(UINT status, UINT type = 1) {
    auto file = std::make_unique<CFileInfo>();
    file->SetFileDescription("EEG Berg");
    file->SetStorageStatus(status);
    file->CFileHeader::SetFileType(type);
    CFileInfoSet set(m_cat.get());
    // EXPECT is used rather than ASSERT because a fatal assertion cannot be used in a function
    // that returns a value.
    EXPECT_EQ(set.OpenSet(), 1);
    set.AddNew();
    EXPECT_EQ(set.Update(file.get()), 1);
    set.Close();
    // The object that went through Update is handed back because the tests take the row's key from
    // its GetDbObjId.
    return file;
  }
  // Stores a report without going through CreateReport and returns the id that the tests pass to
  // open, print or remove it. Null contents are left unset, and an empty fileId gives a report
  // that belongs to no file.
  std::string Report(const std::string& fileId, const char* name, const char* contents) {
    CFileReport report;
    report.SetDbFileId(fileId.c_str());
    report.SetReportName(name);
    report.SetReportType(".txt");
    if (contents) report.SetContentsAsString(contents);
    return Add(report);
  }
  // The creation dialog chooses the first template and author and ends with OK.
  static void ChooseFirst() {
    // Must be registered before the call that opens the dialog. Only the author is selected
    // explicitly; the template stays as the dialog presents it.
    uitest::OnDialog(IDD_ADDREPORT, [](uitest::DialogDriver& dialog) {
      if (!dialog.Items(IDC_ADDREPORT_AUTHOR).empty()) dialog.Select(IDC_ADDREPORT_AUTHOR, 0);
      dialog.Click(IDOK);
    });
  }
  static std::vector<std::string> Texts(const std::vector<uitest::ShownMessageBox>& boxes) {
    std::vector<std::string> texts;
    for (const auto& box : boxes) texts.push_back(box.text.GetString());
    return texts;
  }
};

TEST_P(ReportsThroughManager, ReportsOnBackupCopiesAreNeitherCreatedNorRemoved) {
  if (!Ready()) return;
  // A template is present, so the refusals below cannot come from a missing one.
  AddTemplate("shared", "Befund.doc", "doc", 0x100);
  for (UINT status : {2u, 3u, 4u, 6u}) {
    SCOPED_TRACE(status);
    auto file = File(status);
    const std::string report = Report(file->GetDbObjId(), "Befund", "x");
    // One answer is queued for each refusal, ahead of the calls that raise the boxes.
    uitest::AnswerMessageBox(IDOK);
    uitest::AnswerMessageBox(IDOK);
    EXPECT_EQ(m_cat->CreateReport(file.get(), 0, "", "", nullptr), 0);
    EXPECT_EQ(m_cat->RemoveReport(report.c_str()), 0);
    const auto boxes = uitest::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Texts(boxes), (std::vector<std::string>{kBackupCreate, kBackupRemove}));
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONWARNING));
  }
  // The log is not cleared between statuses, so this covers all four. The four rows are the ones
  // planted by Report: none added, none removed.
  EXPECT_TRUE(Calls().empty());
  EXPECT_EQ(Rows("FileReport"), 4);
}

TEST_P(ReportsThroughManager, MarkedRangesDecideHowTheReportIsMade) {
  if (!Ready()) return;
  // A SIG file offers templates of SIG files and of every file; this one takes one range at most.
  AddTemplate("shared", "Einzel.doc", "single range", 0x100 | kTemplateSingleRange);
  auto file = File(1);
  const std::string id = file->GetDbObjId();
  // Two ranges are refused by the single-range template; one range gives "0" in the whole-file
  // field and no range gives "1".
  struct Case {
    unsigned int ranges;
    const char* wholeFile;  // null: nothing is created
  } cases[] = {{2, nullptr}, {1, "0"}, {0, "1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ranges);
    // Without clearing, the third case would still see the "manager 10" call of the second.
    ClearCalls();
    ChooseFirst();
    if (!c.wholeFile) uitest::AnswerMessageBox(IDOK);
    const char* start = c.ranges == 1 ? "01.03.2024,08:05:09" : "";
    const char* end = c.ranges == 1 ? "01.03.2024,08:15:00" : "";
    EXPECT_EQ(m_cat->CreateReport(file.get(), c.ranges, start, end, nullptr), c.wholeFile ? 1 : 0);
    const auto created = CallsOf("manager 10");
    const auto boxes = uitest::TakeMessageBoxes();
    if (!c.wholeFile) {
      EXPECT_TRUE(created.empty());
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text.Left(40), "Der Bericht kann nicht erzeugt werden, d");
      EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
      continue;
    }
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(created.size(), 1u);
    // With no range, start and end are empty, so the expected line ends in "1" followed by two
    // tabs.
    EXPECT_EQ(created[0], "manager 10\t0\t" + id + "\tS1\t0\t" + c.wholeFile + "\t" + start + "\t" + end);
  }
  // The created report is a row of the file with the template's document and the chosen author.
  EXPECT_EQ(Rows("FileReport"), 2);
  // Two reports exist by now, but both have the same file, author and template, so it does not
  // matter which one is read.
  CFileReportSet set(m_cat.get());
  ASSERT_EQ(set.OpenSet(), 1);
  CFileReport stored;
  set.Retrieve(&stored);
  set.Close();
  EXPECT_STREQ(stored.GetDbFileId(), id.c_str());
  EXPECT_STREQ(stored.GetDbAuthorId(), "S1");
  CString contents;
  stored.GetContentsAsString(contents);
  EXPECT_EQ(contents, "single range");
}

TEST_P(ReportsThroughManager, OnlyCatalogueReportsConnectTheManager) {
  if (!Ready()) return;
  AddTemplate("shared", "Befund.doc", "shared", 0x8 | 0x100);
  AddTemplate("local", "Lokal.doc", "local", 0x2);
  std::filesystem::create_directories(m_temp / "rec");
  const std::string recording = m_temp / "rec/Patient.eeg";

  CArrayNewWindows windows;
  int shownWindows = 0;
  uitest::OnDialog(IDD_ADDREPORT, [&](uitest::DialogDriver& dialog) {
    // The count has to be taken while the dialog is open: it is 1 here and back to 0 once the call
    // returns.
    shownWindows = windows.GetNumWindows();
    dialog.Click(IDOK);
  });
  EXPECT_EQ(m_cat->CreateNoDbRecordingReport(recording.c_str(), &windows), 1);
  EXPECT_EQ(shownWindows, 1);
  EXPECT_EQ(windows.GetNumWindows(), 0);
  // The option is "1" after a report on a bare recording and must be "0" again after the catalogue
  // report below.
  EXPECT_EQ(ReadKvDBase("Options", "ForceLocalRptTemplates"), "1");
  EXPECT_TRUE(CallsOf("manager 7").empty());
  // The bytes are those of the local template, now beside the recording.
  EXPECT_EQ(testsupport::ReadBytes(m_temp / "rec/Lokal.doc"), "local");

  ClearCalls();
  CFolderInfo folder;
  folder.SetFolderName("Mappe");
  CFolderInfoSet folders(m_cat.get());
  ASSERT_EQ(folders.OpenSet(), 1);
  folders.AddNew();
  ASSERT_EQ(folders.Update(&folder), 1);
  folders.Close();
  ChooseFirst();
  EXPECT_EQ(m_cat->CreateReport(&folder, nullptr), 1);
  EXPECT_EQ(ReadKvDBase("Options", "ForceLocalRptTemplates"), "0");
  EXPECT_EQ(CallsOf("manager 7"),
            (std::vector<std::string>{"manager 7\t" + std::string(CKorvantaDatabase::GetConnectStr()) + "\t0"}));
  EXPECT_EQ(CallsOf("manager 10").size(), 1u);

  // No template at all: the manager is not made and the user is told.
  std::filesystem::remove_all(m_temp / "shared");
  std::filesystem::create_directories(m_temp / "shared");
  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(m_cat->CreateReport(&folder, nullptr), 0);
  const auto boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.Left(38), "Keine Berichtsvorlage vom Server gefun");
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONERROR));
}

TEST_P(ReportsThroughManager, OpensAndPrintsStoredReports) {
  if (!Ready()) return;
  AddTemplate("shared", "Befund.doc", "doc", 0);
  auto master = File(1);
  auto backup = File(2);
  const std::string onMaster = Report(master->GetDbObjId(), "Befund", "Text");
  const std::string onBackup = Report(backup->GetDbObjId(), "Befund", "Text");
  const std::string empty = Report(master->GetDbObjId(), "Leer", nullptr);

  uitest::AnswerMessageBox(IDOK);
  EXPECT_EQ(m_cat->OpenReport(empty.c_str(), 0, 0), 0);
  EXPECT_EQ(Texts(uitest::TakeMessageBoxes()), (std::vector<std::string>{kEmptyContents}));
  // Undefined contents are refused before the manager is called at all.
  EXPECT_TRUE(Calls().empty());

  // The last field of the expected call combines both arguments: a report on the backup file gets
  // 1 even with readOnly 0, and option 1 adds 2, giving 3. The master gets 0, or 1 when readOnly
  // is set.
  struct Case {
    const std::string& id;
    int readOnly, option;
    bool print;
    std::string call;
  } cases[] = {
      {onBackup, 0, 0, false, "manager 11\t" + onBackup + "\t1"},
      {onBackup, 0, 1, false, "manager 11\t" + onBackup + "\t3"},
      {onMaster, 0, 0, false, "manager 11\t" + onMaster + "\t0"},
      {onMaster, 1, 0, true, "manager 12\t" + onMaster + "\t1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    ClearCalls();
    EXPECT_EQ(c.print ? m_cat->PrintReport(c.id.c_str(), c.readOnly, c.option)
                      : m_cat->OpenReport(c.id.c_str(), c.readOnly, c.option),
              1);
    const auto calls = Calls();
    // Fatal, because the next lines index up to calls[4].
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[2], c.call);
    EXPECT_EQ(calls[3], "manager 9\t0");
    EXPECT_EQ(calls[4], "manager 8");
  }
  // The cast gives both list elements the type const char*; a bare nullptr would leave the list
  // type undeducible.
  for (const char* id : {static_cast<const char*>(nullptr), ""}) {
    EXPECT_EQ(m_cat->OpenReport(id, 0, 0), 0);
    EXPECT_EQ(m_cat->PrintReport(id, 0, 0), 0);
    EXPECT_EQ(m_cat->RemoveReport(id), 0);
    EXPECT_EQ(m_cat->AddReport(id, "Name", master->GetDbObjId(), ""), 0);
    EXPECT_EQ(m_cat->AddReport((m_temp / "x.log").c_str(), "Name", id, ""), 0);
  }
  EXPECT_EQ(m_cat->AddReport((m_temp / "x.log").c_str(), "Name", master->GetDbObjId(), nullptr), 0);
  // Unlike the undefined contents above, missing arguments are refused without a message.
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

TEST_P(ReportsThroughManager, ImportsAndRemovesReports) {
  if (!Ready()) return;
  AddTemplate("shared", "Befund.doc", "doc", 0);
  auto file = File(1);
  const std::string fileId = file->GetDbObjId();
  testsupport::WriteBytes(m_temp / "Aufnahme.log", "Protokoll");
  const std::string path = m_temp / "Aufnahme.log";

  // The file's own name needs no renaming.
  EXPECT_EQ(m_cat->AddReport(path.c_str(), "Aufnahme", fileId.c_str(), "Standard Log"), 1);
  EXPECT_TRUE(CallsOf("report 7").empty());
  EXPECT_EQ(m_cat->AddReport(path.c_str(), "Standard Log", fileId.c_str(), "Standard Log"), 1);
  // The log still covers both imports, so the single call belongs to the second, whose name
  // differs from the file's stem "Aufnahme".
  EXPECT_EQ(CallsOf("report 7").size(), 1u);
  CFileReportSet set(m_cat.get());
  set.SetFilter("[ReportName] = ?", {Ado::Value("Standard Log")});
  ASSERT_EQ(set.OpenSet(), 1);
  ASSERT_TRUE(set.IsCurSelValid(0));
  // Copied into a string before the set is closed, since the id is needed for the removal below.
  const std::string renamed(set.GetFieldAt("DbObjId"));
  set.Close();
  EXPECT_EQ(Rows("FileReport"), 2);

  // A report the manager does not list (it belongs to no file) is not removed; a listed one is.
  const std::string loose = Report("", "Lose", "x");
  EXPECT_EQ(m_cat->RemoveReport(loose.c_str()), 0);
  EXPECT_EQ(m_cat->RemoveReport("NOSUCHREPORT"), 0);
  EXPECT_EQ(m_cat->RemoveReport(renamed.c_str()), 1);
  // Two imports plus the loose report make three rows; one successful removal leaves two.
  EXPECT_EQ(Rows("FileReport"), 2);
  CFileReport* gone = nullptr;
  EXPECT_EQ(m_cat->GetReportInfo(renamed.c_str(), gone), 0);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

// TEST_P bodies run only once their suite is instantiated, so the fixture has to be named here.
CATTEST_ENGINES(ReportsThroughManager);

}  // namespace
