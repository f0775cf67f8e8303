// The merge of two patient entries driven as the user would: the checks of the entered ID1, folders joined
// by name, reports, statistics and montages renamed where they meet, the merged patient deleted; a step the
// server refuses or a locked recording rolls everything back and a later attempt succeeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "archivist/patient/mergerecordingdlg.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/testsupport/catalogtest.h"

namespace {

using namespace mergedlg;
using TextList = std::vector<std::string>;

// Merges one patient entry into another through the real dialog, driven by a script, and compares
// the tables before and after as lists of text. SetUp writes a fixed set of rows, Run registers
// the script and opens the dialog for patient PC, and Confirm enters an ID1 and returns the boxes
// that appeared. Scripts, answers and recorded boxes are shared by the whole program, so they are
// cleared around each test. The literal below is split after \xFC because the hex escape would
// otherwise swallow the letters "be" that follow.
constexpr char kMergedText[] = "Die Aufnahmen des Patienten wurden erfolgreich \xFC" "bertragen auf den aktuellen Patienten.";

class MergeRecordings : public cattest::EngineTest {
 protected:
  MergeRecordings() : EngineTest("qm_mergerecording") {}
  void SetUp() override {
    EngineTest::SetUp();
    if (!Ready()) return;
    CreateTables();
    // Otto Alt (PC) is current; Otto Alt entered again as P12 (PM) is merged into him.
    m_db.Execute("INSERT INTO PatientInfo (DbObjId, PatientId1, LastName, FirstName) VALUES "
                 "('PC', 'P10', 'Alt', 'Otto'), ('PM', 'P12', 'Alten', 'Ottokar')");
    // "EEG" and "eeg" differ in case alone and must be joined into FC1; "Schlaf" and "Neu" have no
    // counterpart with the current patient.
    m_db.Execute("INSERT INTO FolderInfo (DbObjId, FolderName, DbPatientId) VALUES ('FC1', 'EEG', 'PC'), "
                 "('FM1', 'eeg', 'PM'), ('FM2', 'Schlaf', 'PM'), ('FM3', 'Neu', 'PM')");
    // R3 names a folder FX that has no row, to show what happens to a recording without a folder.
    // R4 is the current patient's already and must stay as it is.
    m_db.Execute("INSERT INTO FileInfo (DbObjId, DbOwnerId, DbFolderId) VALUES ('R1', 'PM', 'FM1'), "
                 "('R2', 'PM', 'FM2'), ('R3', 'PM', 'FX'), ('R4', 'PC', 'FC1')");
    // "Befund_1" is already taken in FC1, so the report coming from FM1 has to try a further
    // number. B4 lies in a folder of its own and meets no other name.
    m_db.Execute("INSERT INTO FileReport (DbObjId, DbOwnerId, ReportName) VALUES ('B1', 'FC1', 'Befund'), "
                 "('B2', 'FC1', 'Befund_1'), ('B3', 'FM1', 'befund'), ('B4', 'FM2', 'Befund')");
    m_db.Execute("INSERT INTO FileStatistic (DbObjId, DbOwnerId, KeyWord) VALUES ('K1', 'FC1', 'Befund'), "
                 "('K2', 'FM1', 'Befund')");
    // M3 and M4 collide with montages of the current patient, the second with a name long enough
    // to need cutting once it is prefixed; M5 collides with none.
    m_db.Execute("INSERT INTO PhyMontage (DbObjId, DbOwnerId, MontageName) VALUES ('M1', 'PC', 'Standard'), "
                 "('M2', 'PC', 'Langer Montagename'), ('M3', 'PM', 'Standard'), ('M4', 'PM', 'Langer Montagename'), "
                 "('M5', 'PM', 'Bipolar')");
    // Leftovers of an earlier test would otherwise be counted as this test's own.
    uitest::ClearScripts();
    uitest::TakeUnexpectedDialogs();
    uitest::TakeMessageBoxes();
  }
  void TearDown() override {
    for (const CString& caption : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "unexpected " << caption.GetString();
    uitest::ClearScripts();
    EngineTest::TearDown();
  }
  // The rows of the table, by id: the columns joined by "|".
  TextList Dump(LPCSTR table, std::initializer_list<LPCSTR> columns) {
    CAdoRecordSet set(&m_db);
    // Sorting by id gives both engines the same row order, so that whole lists can be compared. A
    // recording's row looks like "R1|PM|FM1".
    set.SetSort("DbObjId");
    EXPECT_EQ(set.OpenSet(CString("SELECT * FROM ") + table, nullptr), 1);
    TextList rows;
    for (; !set.IsEOF(); set.MoveNext()) {
      std::string row = set.GetFieldAt("DbObjId").GetString();
      for (LPCSTR column : columns) row += std::string("|") + set.GetFieldAt(column).GetString();
      rows.push_back(row);
    }
    return rows;
  }
  // One list over six tables, with the columns a merge may change. Equality before and after a
  // failed attempt is the proof of the rollback.
  TextList Everything() {
    TextList all;
    for (const TextList& part :
         {Dump("PatientInfo", {"PatientId1"}), Dump("FolderInfo", {"FolderName", "DbPatientId"}),
          Dump("FileInfo", {"DbOwnerId", "DbFolderId"}), Dump("FileReport", {"DbOwnerId", "ReportName"}),
          Dump("FileStatistic", {"DbOwnerId", "KeyWord"}), Dump("PhyMontage", {"DbOwnerId", "MontageName"})})
      all.insert(all.end(), part.begin(), part.end());
    return all;
  }
  // The id of the current patient's folder of this name.
  std::string FolderOf(const char* name) {
    // Moved folders are looked up by name so that the tests need not assume which id they end up
    // with. The text "|Schlaf|PC" must occur in the row, which ties the name to the current
    // patient and respects case.
    for (const std::string& row : Dump("FolderInfo", {"FolderName", "DbPatientId"})) {
      if (row.find(std::string("|") + name + "|PC") != std::string::npos) return row.substr(0, row.find('|'));
    }
    return "none";
  }
  // Types the ID1 and confirms, answering the boxes in turn; the texts of the boxes shown.
  TextList Confirm(uitest::DialogDriver& d, const char* id1, std::vector<int> answers = {IDYES, IDOK}) {
    d.SetText(kMergedId1, id1);
    // The answers are queued before the click, because the boxes open and close while Click is
    // still running.
    for (int answer : answers) uitest::AnswerMessageBox(answer);
    d.Click(IDOK);
    // Drops answers that no box asked for; they would otherwise answer a box of the next attempt.
    uitest::ClearScripts();
    TextList texts;
    for (const uitest::ShownMessageBox& box : uitest::TakeMessageBoxes()) texts.push_back(box.text.GetString());
    return texts;
  }
  static std::string Text(UINT id) { return ArchivistLoadString(id).GetString(); }
  static std::string Question() {
    CString text;
    // The merged patient is named first, then the current one, then the merged one again, matching
    // the placeholders of the loaded text.
    text.Format(ArchivistLoadString(23129), "Ottokar", "Alten", "Otto", "Alt", "Ottokar", "Alten");
    return text.GetString();
  }
  INT_PTR Run(const uitest::DialogScript& script, const char* prefix = nullptr) {
    // The script must be registered before DoModal, which returns only after the dialog has
    // closed.
    uitest::OnDialog(IDD_MERGERECORDING, script);
    CMergeRecordingDlg dialog(&m_db, "PC", prefix, nullptr);
    return dialog.DoModal();
  }
};

TEST_P(MergeRecordings, ChecksTheId1AndMovesEverythingToTheCurrentPatient) {
  EXPECT_EQ(Run(
                [&](uitest::DialogDriver& d) {
                  EXPECT_STREQ(d.Caption(), "Aufnahmen zusammenf\xFChren");
                  EXPECT_STREQ(d.Text(kCurrentId1), "P10");
                  EXPECT_STREQ(d.Text(kCurrentLastName), "Alt");
                  EXPECT_STREQ(d.Text(kCurrentFirstName), "Otto");
                  EXPECT_STREQ(d.Text(kMergedId1), "");
                  // "p10" is the current patient's own number in lower case: a patient cannot be
                  // merged into himself, whatever the case typed.
                  EXPECT_EQ(Confirm(d, "p10", {IDOK}), TextList{Text(23107)});
                  // The prefix is passed to Run as " P ", yet P12 is accepted further down, so its
                  // blanks do not count. XP12 and P99 both belong to nobody but bring up different
                  // texts, as only the second begins with P.
                  EXPECT_EQ(Confirm(d, "XP12", {IDOK}), TextList{Text(22459)});
                  EXPECT_EQ(Confirm(d, "P99", {IDOK}), TextList{Text(23327)});
                  // Answering No ends the attempt without a further box and leaves the dialog
                  // open, so the same number can be confirmed next.
                  EXPECT_EQ(Confirm(d, "P12", {IDNO}), TextList{Question()});
                  EXPECT_EQ(Confirm(d, "P12"), (TextList{Question(), kMergedText}));
                },
                " P "),
            IDOK);
  const std::string sleep = FolderOf("Schlaf"), fresh = FolderOf("Neu");
  TextList folders = Dump("FolderInfo", {"FolderName", "DbPatientId"});
  // The ids of two folders are not known beforehand and neither is their order, so both lists are
  // sorted the same way. FM1 is missing from them, as it was joined into FC1.
  std::sort(folders.begin(), folders.end());
  TextList expected{"FC1|EEG|PC", sleep + "|Schlaf|PC", fresh + "|Neu|PC"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(folders, expected);
  EXPECT_EQ(Dump("PatientInfo", {"PatientId1"}), TextList{"PC|P10"});
  // All recordings now belong to PC. R1 follows its joined folder, R2 the moved one, and R3 keeps
  // the folder id FX that leads nowhere.
  EXPECT_EQ(Dump("FileInfo", {"DbOwnerId", "DbFolderId"}),
            (TextList{"R1|PC|FC1", "R2|PC|" + sleep, "R3|PC|FX", "R4|PC|FC1"}));
  // "befund" meets "Befund" regardless of case and "_1" is taken, so it becomes "befund_2" with
  // its own spelling kept.
  EXPECT_EQ(Dump("FileReport", {"DbOwnerId", "ReportName"}),
            (TextList{"B1|FC1|Befund", "B2|FC1|Befund_1", "B3|FC1|befund_2", "B4|" + sleep + "|Befund"}));
  // Names are counted separately for each table: the report "Befund_1" in the same folder does not
  // keep the statistic from taking that name.
  EXPECT_EQ(Dump("FileStatistic", {"DbOwnerId", "KeyWord"}), (TextList{"K1|FC1|Befund", "K2|FC1|Befund_1"}));
  // Colliding montages get "1_" in front, and the result is held to 16 characters: "1_" plus the
  // first 14 of "Langer Montagename" gives "1_Langer Montage".
  EXPECT_EQ(Dump("PhyMontage", {"DbOwnerId", "MontageName"}),
            (TextList{"M1|PC|Standard", "M2|PC|Langer Montagename", "M3|PC|1_Standard", "M4|PC|1_Langer Montage",
                     "M5|PC|Bipolar"}));
}

TEST_P(MergeRecordings, AFailedStepRollsEverythingBackAndTheDialogStays) {
  RefusedLocksAtOnce();
  // The trigger refuses to delete any patient row, so the merge fails at that step and whatever it
  // changed by then has to be undone.
  if (OnPostgreSQL()) {
    ASSERT_TRUE(cattest::RunAsAdmin(m_cluster, m_engineDatabase,
                                    "CREATE FUNCTION refusepatients() RETURNS trigger LANGUAGE plpgsql AS $$BEGIN RAISE "
                                    "EXCEPTION 'refused'; END$$; CREATE TRIGGER refusepatients BEFORE DELETE ON "
                                    "patientinfo FOR EACH ROW EXECUTE FUNCTION refusepatients()"));
  } else {
    // ABORT takes back the failing statement alone and keeps the transaction open, so earlier
    // steps disappear only if the merge itself rolls back.
    m_db.Execute("CREATE TRIGGER RefusePatients BEFORE DELETE ON PatientInfo BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  const TextList before = Everything();
  // The lock must come from a second connection to stand in the way of the merge. Both objects
  // live outside the script, so the lock can be held and released between attempts.
  CKorvantaDatabase other;
  ASSERT_EQ(OpenEngineCatalogue(other), 1);
  CAdoRecordSet held(&other);
  EXPECT_EQ(Run([&](uitest::DialogDriver& d) {
              EXPECT_EQ(Confirm(d, "P12"), (TextList{Question(), Text(22457)}));
              EXPECT_EQ(Everything(), before);
              // The refusal goes; a recording is held by another connection.
              if (OnPostgreSQL())
                ASSERT_TRUE(cattest::RunAsAdmin(m_cluster, m_engineDatabase, "DROP TRIGGER refusepatients ON patientinfo"));
              else
                m_db.Execute("DROP TRIGGER RefusePatients");
              held.SetFilter("[DbObjId] = ?", {Ado::Value("R2")});
              // An ASSERT in here leaves the script function only; the test itself goes on after
              // Run.
              ASSERT_EQ(held.OpenSet("SELECT * FROM FileInfo", nullptr), 1);
              ASSERT_EQ(held.LockEdit(0), 1);
              // R2 belongs to the merged patient, so the merge needs that row. A locked recording
              // is reported with a different text from the refused delete above.
              EXPECT_EQ(Confirm(d, "P12"), (TextList{Question(), Text(22452)}));
              EXPECT_EQ(Everything(), before);
              held.UnlockEdit();
              // The third attempt in the same dialog succeeds, so neither failure left anything
              // behind that blocks a retry.
              EXPECT_EQ(Confirm(d, "P12"), (TextList{Question(), kMergedText}));
            }),
            IDOK);
  held.Close();
  EXPECT_EQ(Dump("FolderInfo", {"FolderName", "DbPatientId"}).size(), 3u);
  EXPECT_NE(FolderOf("Schlaf"), "none");
  EXPECT_NE(FolderOf("Neu"), "none");
  EXPECT_EQ(Dump("PatientInfo", {"PatientId1"}), TextList{"PC|P10"});
}

TEST_P(MergeRecordings, Id1EditTakesAtMost31Characters) {
  EXPECT_EQ(Run([&](uitest::DialogDriver& d) {
              CWnd::FromHandle(d.Handle())->GetDlgItem(kMergedId1)->SetFocus();
              // The characters are sent as key presses, since an edit control's limit applies to
              // typing and not to text set by the program.
              for (int i = 0; i < 40; ++i) uitest::TypeKey(CWnd::FromHandle(d.Handle())->GetDlgItem(kMergedId1)->m_hWnd, 'A', "A");
              EXPECT_EQ(d.Text(kMergedId1).GetLength(), kId1Limit);
              d.Click(IDCANCEL);
            }),
            IDCANCEL);
  EXPECT_EQ(Dump("PatientInfo", {"PatientId1"}).size(), 2u);
}

CATTEST_ENGINES(MergeRecordings);

}  // namespace
