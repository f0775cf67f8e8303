// The read-status dialog and the delete confirmation, driven as the user would, on both catalogue engines:
// the rights of action 35, change tracking, what is written and audited, the row locked by another
// session, and the announcement "DB_FORCEREAD" in every case.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/readstatusdlg.h"
#include "forcereadcounter.h"
#include "stafftest.h"

namespace {

// Each test queues a script with uitest::OnDialog and only then opens the dialog, because Open
// returns after the script has closed it. What the dialog did is read back from the stored
// FileInfo row, the audit texts and the window m_reader, which counts the announcement. That count
// is shared by all opens of a test, so it is set to zero before each one. The delete confirmation
// has its own fixture and is judged by its result and its check box.
constexpr UINT IDD_READSTATUS = CFileReadStatusDialog::IDD;
constexpr int kRead = CFileReadStatusDialog::IDC_READ;
constexpr int kStaff = CFileReadStatusDialog::IDC_STAFFLIST;

class ReadStatusDialog : public stafftest::StaffTest {
 protected:
  void SetUp() override {
    StaffTest::SetUp();
    // Nothing below may run when Ready() is false. The reader window then has no handle either,
    // which is why TearDown tests for one.
    if (!Ready()) return;
    // Recording F1 "Nacht 1", not read, assigned to Anna Berg.
    m_db.Execute("INSERT INTO FileInfo (DbObjId, FileDescription, FileType, ReadStatus, DbPhysicianId) "
                 "VALUES (?, ?, 1, ?, ?)",
                 0, {Ado::Value("F1"), Ado::Value("Nacht 1"), Ado::Value("Unread"), Ado::Value(stafftest::kBerg.id)});
    // A fatal failure in SetUp keeps the test body from running, so no test waits for
    // announcements without a window.
    ASSERT_TRUE(m_reader.Start());
  }
  void TearDown() override {
    if (m_reader.GetSafeHwnd()) m_reader.DestroyWindow();
    StaffTest::TearDown();
  }

  // Open on the catalogue object; whether "DB_FORCEREAD" arrived once afterwards.
  int OpenAndCountAnnouncement(CKorvantaDatabase& catalogue, LPCSTR fileId, bool& announced) {
    // Announcements left over from an earlier open are delivered before the count is zeroed;
    // arriving later, they would be counted for this one.
    uitest::PumpMessages();
    m_reader.received = 0;
    CFileReadStatusDialog dialog;
    const int result = dialog.Open(&catalogue, fileId);
    // The message can arrive after Open has returned, so messages are pumped until the count
    // reaches 1 or the limit of 5000 runs out.
    announced = uitest::PumpUntil([&] { return m_reader.received >= 1; }, 5000);
    return result;
  }

  cattest::ForceReadCounterWnd m_reader;
};

TEST_P(ReadStatusDialog, WithoutTheRightNothingCanChange) {
  CKorvantaDatabase& catalogue = WithRights(1);
  uitest::OnDialog(IDD_READSTATUS, [](uitest::DialogDriver& d) {
    EXPECT_STREQ(d.Caption(), "Bearbeitungsstatus (Schreibgesch\xFCtzt)");
    // Row 0 is the entry for no assignment, so a selection above 0 shows that the assigned person
    // is still displayed in the disabled list.
    EXPECT_GT(d.Selection(kStaff), 0);
    for (int id : {kStaff, kRead, static_cast<int>(IDOK)}) EXPECT_FALSE(d.IsEnabled(id)) << id;
    EXPECT_TRUE(d.IsEnabled(IDCANCEL));
    d.Click(IDCANCEL);
  });
  bool announced = false;
  EXPECT_EQ(OpenAndCountAnnouncement(catalogue, "F1", announced), 0);
  EXPECT_TRUE(announced);
  EXPECT_STREQ(Stored("FileInfo", "ReadStatus", "F1"), "Unread");
  EXPECT_STREQ(Stored("FileInfo", "DbPhysicianId", "F1"), stafftest::kBerg.id);
  EXPECT_TRUE(AuditTexts().empty());
}

TEST_P(ReadStatusDialog, ChangesAreTrackedWrittenAndAudited) {
  CKorvantaDatabase& catalogue = WithRights(0);
  // OK is enabled until the first change; a change undone disables it.
  uitest::OnDialog(IDD_READSTATUS, [](uitest::DialogDriver& d) {
    EXPECT_STREQ(d.Caption(), "Bearbeitungsstatus");
    EXPECT_EQ(d.CheckState(kRead), BST_UNCHECKED);
    const std::vector<CString> items = d.Items(kStaff);
    ASSERT_FALSE(items.empty());
    EXPECT_STREQ(items[0], "<Nicht zugewiesen>");
    const int berg = d.Selection(kStaff);
    EXPECT_TRUE(d.IsEnabled(IDOK));
    d.Click(kRead);
    EXPECT_TRUE(d.IsEnabled(IDOK));
    d.Click(kRead);
    EXPECT_FALSE(d.IsEnabled(IDOK));
    // Any other person will do: with Berg in row 1 this takes row 2, otherwise row 1, so the
    // selection really changes and does not land on row 0.
    d.Select(kStaff, berg == 1 ? 2 : 1);
    EXPECT_TRUE(d.IsEnabled(IDOK));
    d.Select(kStaff, berg);
    // Both controls are compared with the values they were loaded with; a flag that only
    // remembered a change would leave OK enabled here.
    EXPECT_FALSE(d.IsEnabled(IDOK));
    d.Select(kStaff, 0);
    EXPECT_TRUE(d.IsEnabled(IDOK));
    d.Click(IDOK);
  });
  bool announced = false;
  EXPECT_NE(OpenAndCountAnnouncement(catalogue, "F1", announced), 0);
  EXPECT_TRUE(announced);
  EXPECT_STREQ(Stored("FileInfo", "DbPhysicianId", "F1"), "");
  EXPECT_STREQ(Stored("FileInfo", "ReadStatus", "F1"), "Unread");

  // Confirmed unchanged, the row is written and audited all the same; checked, it is read.
  uitest::OnDialog(IDD_READSTATUS, [](uitest::DialogDriver& d) { d.Click(IDOK); });
  EXPECT_NE(OpenAndCountAnnouncement(catalogue, "F1", announced), 0);
  uitest::OnDialog(IDD_READSTATUS, [](uitest::DialogDriver& d) {
    d.Click(kRead);
    d.Click(IDOK);
  });
  EXPECT_NE(OpenAndCountAnnouncement(catalogue, "F1", announced), 0);
  EXPECT_STREQ(Stored("FileInfo", "ReadStatus", "F1"), "Read");
  // The text names the read status but not the assignment, so removing the assignment and
  // confirming unchanged give the same line twice. The list follows the order of the three OKs.
  const std::string unread = "Dateieigenschaften bearbeiten: Ungelesen -- Nacht 1 [F1]";
  EXPECT_EQ(AuditTexts(), (std::vector<std::string>{unread, unread,
                                                    "Dateieigenschaften bearbeiten: Gelesen -- Nacht 1 [F1]"}));

  // Cancel writes nothing and still announces.
  uitest::OnDialog(IDD_READSTATUS, [](uitest::DialogDriver& d) {
    // The box is checked by now, so this click would turn the row back to Unread if Cancel wrote
    // anything.
    d.Click(kRead);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(OpenAndCountAnnouncement(catalogue, "F1", announced), 0);
  EXPECT_TRUE(announced);
  EXPECT_STREQ(Stored("FileInfo", "ReadStatus", "F1"), "Read");
  EXPECT_EQ(AuditTexts().size(), 3u);
}

TEST_P(ReadStatusDialog, RowLockedElsewhereIsNeitherWrittenNorAudited) {
  RefusedLocksAtOnce();
  CKorvantaDatabase& catalogue = WithRights(0);
  CKorvantaDatabase other;
  // The second connection plays the other session. The set that holds the lock is declared after
  // it and so is destroyed before it.
  ASSERT_EQ(OpenEngineCatalogue(other), 1);
  CFileInfoSet held(&other);
  // The filter has to be set before OpenSet, so that the lock is taken on the row of F1.
  held.SetFilter("[DbObjId] = ?", {Ado::Value("F1")});
  ASSERT_EQ(held.OpenSet(), 1);
  ASSERT_EQ(held.LockEdit(0), 1);

  uitest::OnDialog(IDD_READSTATUS, [](uitest::DialogDriver& d) {
    d.Click(kRead);
    // Queued before the click, because the message box opens inside the handling of OK and the
    // click does not return until it is answered.
    uitest::AnswerMessageBox(IDOK);
    d.Click(IDOK);
  });
  bool announced = false;
  EXPECT_EQ(OpenAndCountAnnouncement(catalogue, "F1", announced), 0);
  EXPECT_TRUE(announced);
  const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_STREQ(boxes[0].text, ArchivistLoadString(22432));
  EXPECT_STREQ(Stored("FileInfo", "ReadStatus", "F1"), "Unread");
  EXPECT_TRUE(AuditTexts().empty());
  held.UnlockEdit();
}

TEST_P(ReadStatusDialog, AnnouncedToOtherProcesses) {
  // The dialog runs in another process (without rights object: read-only); the announcement reaches this
  // one's window. An unknown file shows no dialog.
  for (const char* fileId : {"F1", "no-such-file"}) {
    SCOPED_TRACE(fileId);
    m_reader.received = 0;
    EXPECT_TRUE(testsupport::RunInChild([this, fileId] {
                  int shown = 0;
                  uitest::OnDialog(IDD_READSTATUS, [&shown](uitest::DialogDriver& d) {
                    // shown stays 0 if no dialog opens, becomes 1 for a read-only one and 2 if OK
                    // is enabled. F1 must give 1, the unknown file 0.
                    shown = d.IsEnabled(IDOK) ? 2 : 1;
                    d.Click(IDCANCEL);
                  });
                  CKorvantaDatabase db;
                  // The child's result tells the failures apart: 2 for a catalogue that did not
                  // open, 3 for a nonzero result of Open, 4 for the wrong value of shown.
                  if (OpenEngineCatalogue(db) != 1) return 2;
                  CFileReadStatusDialog dialog;
                  if (dialog.Open(&db, fileId) != 0) return 3;
                  return shown == (CString(fileId) == "F1" ? 1 : 0) ? 0 : 4;
                }).Succeeded());
    EXPECT_TRUE(uitest::PumpUntil([&] { return m_reader.received >= 1; }, 5000));
  }
  uitest::ClearScripts();
}

// TEST_P bodies do not run until their suite is instantiated, which this does for the catalogue
// engines.
CATTEST_ENGINES(ReadStatusDialog);

class DeleteFileDialog : public cattest::CatalogueTest {
 protected:
  void SetUp() override {
    CatalogueTest::SetUp();
    UseMessagesAndObjectIds();
  }
  void TearDown() override {
    // Checked before the scripts are cleared, so that a dialog no script expected fails the test
    // that opened it.
    EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
    uitest::ClearScripts();
    CatalogueTest::TearDown();
  }
};

TEST_F(DeleteFileDialog, AnswersAndTheReportsChoice) {
  // Each case: whether the box is unchecked, the button; the dialog's result and the reports choice.
  const struct {
    bool uncheck;
    int button;
    INT_PTR result;
    int deleteReports;
  } cases[] = {{false, IDCANCEL, IDCANCEL, 1}, {true, IDOK, IDOK, 0}, {false, IDOK, IDOK, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.uncheck << " " << c.button);
    uitest::OnDialog(CDeleteFileDialog::IDD, [&](uitest::DialogDriver& d) {
      EXPECT_STREQ(d.Caption(), "Datei l\xF6schen");
      EXPECT_STREQ(d.Text(IDOK), "Ja");
      EXPECT_STREQ(d.Text(IDCANCEL), "Nein");
      EXPECT_EQ(d.CheckState(CDeleteFileDialog::IDC_DELETE_REPORTS), BST_CHECKED);
      if (c.uncheck) d.Click(CDeleteFileDialog::IDC_DELETE_REPORTS);
      d.Click(c.button);
    });
    // A new dialog for each case, so the box starts checked again after the case that unchecked
    // it.
    CDeleteFileDialog dialog;
    EXPECT_EQ(dialog.DoModal(), c.result);
    // The choice follows the box and not the button: the first case leaves with Nein and still
    // reports 1.
    EXPECT_EQ(dialog.CanDeleteReportsAndStatistics(), c.deleteReports);
  }
}

}  // namespace
