// The montage rename dialog: when OK is offered, what may be typed, the warning and what Rename hands back.
#include "archivist/montage/renamemontagedlg.h"

#include <gtest/gtest.h>

#include <string>

#include "archivist/storage/archivistmodule.h"
#include "platform/ui/testdriver.h"

namespace {

// Each test queues a script before it calls Rename; the script runs while the modal dialog is up,
// copies what it sees into locals, and the checks on them follow once Rename has returned. The
// fixture empties the toolkit's records of scripts, dialogs, message boxes and beeps first, so
// what a test counts is its own. A dialog that no script expected fails the test in TearDown.
class RenameMontage : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    uitest::ClearScripts();
    uitest::TakeUnexpectedDialogs();
    uitest::TakeMessageBoxes();
    uitest::TakeBeeps();
  }
  void TearDown() override { EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty()); }
};

TEST_F(RenameMontage, OkOnlyForAnotherName) {
  CString name = "sleep";
  CString shown, warning;
  bool okAtOpening = true, okWhenEmpty = true, okForOtherCase = false;
  uitest::OnDialog(IDD_RENAME_MONTAGE, [&](uitest::DialogDriver& d) {
    EXPECT_STREQ(d.Caption(), "Kaltwinde QUILMARA");
    shown = d.Text(IDC_RENAME_NEWNAME);
    warning = d.Text(IDC_RENAME_MESSAGE);
    okAtOpening = d.IsEnabled(IDOK);
    d.SetText(IDC_RENAME_NEWNAME, "");
    okWhenEmpty = d.IsEnabled(IDOK);
    // Differs from the opening "sleep" in letter case only, yet OK becomes available.
    d.SetText(IDC_RENAME_NEWNAME, "Sleep");
    okForOtherCase = d.IsEnabled(IDOK);
    d.Click(IDOK);
  });
  CDlgRenameMontage dialog;
  CString empty;
  // With an empty warning the dialog shows string 22356 in its place.
  dialog.SetWarningMsg(empty);
  EXPECT_EQ(dialog.Rename(name), 1);
  EXPECT_STREQ(name, "Sleep");
  EXPECT_STREQ(shown, "sleep");
  EXPECT_STREQ(warning, ArchivistLoadString(22356));
  EXPECT_FALSE(okAtOpening);
  EXPECT_FALSE(okWhenEmpty);
  EXPECT_TRUE(okForOtherCase);
}

TEST_F(RenameMontage, TypingIsLimited) {
  CString name = "Mtg";
  CString typed, warning;
  uitest::OnDialog(IDD_RENAME_MONTAGE, [&](uitest::DialogDriver& d) {
    warning = d.Text(IDC_RENAME_MESSAGE);
    const HWND field = GetDlgItem(d.Handle(), IDC_RENAME_NEWNAME);
    d.SetText(IDC_RENAME_NEWNAME, "");
    // Types the 20 letters a to t; 16 of them, up to p, stay in the field.
    for (int i = 0; i < 20; ++i) uitest::TypeKey(field, 'A' + i, std::string(1, static_cast<char>('a' + i)).c_str());
    typed = d.Text(IDC_RENAME_NEWNAME);
    // Queued before the key, because the box is modal and would otherwise find no answer.
    uitest::AnswerMessageBox(IDOK);
    uitest::TypeKey(field, 0xBE, ".");
    EXPECT_STREQ(d.Text(IDC_RENAME_NEWNAME), typed);
    d.Click(IDCANCEL);
  });
  CDlgRenameMontage dialog;
  CString other = "Von einem anderen Arbeitsplatz ge\xE4ndert.";
  dialog.SetWarningMsg(other);
  EXPECT_EQ(dialog.Rename(name), 0);
  EXPECT_STREQ(name, "Mtg");
  EXPECT_STREQ(typed, "abcdefghijklmnop");
  EXPECT_STREQ(warning, other);
  EXPECT_EQ(uitest::TakeMessageBoxes().size(), 1u);
}

}  // namespace
