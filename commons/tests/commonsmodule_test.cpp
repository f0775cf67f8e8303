/*
 * Checks that Commons finds strings and dialogs in its own module, and that its date and time
 * values pass through edit fields in both directions. A single template number, which belongs to
 * the test program, serves all the dialogs: a Commons dialog must fail to open it, while a plain
 * CDialog succeeds. Dialog scripts are registered with uitest before DoModal, because DoModal
 * returns only once the dialog has closed.
 */
#include "commons/commonsmodule.h"

#include <gtest/gtest.h>

#include "commons/datetime.h"
#include "platform/ui/testdriver.h"

namespace {

const UINT kProgramsDialog = 30000;  // a template of the test program, not of Commons

TEST(CommonsModule, LoadsItsOwnStrings) {
  EXPECT_NE(CommonsGetLibInstance(), nullptr);
  EXPECT_EQ(_CommonsInitModule(), 1);
  EXPECT_STREQ(CommonsLoadString(1), "Bitte Zeit oder Datum angeben");
  EXPECT_STREQ(CommonsLoadString(2), "Bitte geben sie eine Dauer an");
  // An unknown number gives an empty string, not a null pointer; EXPECT_STREQ tells the two apart.
  EXPECT_STREQ(CommonsLoadString(59999), "");
}

TEST(CommonsModule, DialogsComeOnlyFromCommons) {
  uitest::StartToolkit();
  CCommonsDialog commons(kProgramsDialog);
  EXPECT_EQ(commons.DoModal(), -1);
  CCommonsDialog modeless(kProgramsDialog);
  EXPECT_EQ(modeless.Create(kProgramsDialog), FALSE);
  // The application's own dialog of that number opens.
  uitest::OnDialog(kProgramsDialog, [](uitest::DialogDriver& dialog) { dialog.Click(IDOK); });
  CDialog own(kProgramsDialog);
  EXPECT_EQ(own.DoModal(), IDOK);
}

class TimeDialog : public CDialog {
 public:
  TimeDialog() : CDialog(kProgramsDialog) {}
  CSDateTime m_when{2007, 7, 6, 14, 0, 33, 0};
  // One hour more than a day, so the field shows what becomes of the day: it is dropped and
  // 01:00:00 remains.
  CSTimeSpan m_length{25 * 3600.0};

 protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, 1001, m_when);
    DDX_Text(pDX, 1002, m_length);
  }
};

TEST(DateTimeExchange, ShowsParsesAndRefuses) {
  uitest::StartToolkit();
  CString shown, shownSpan;
  uitest::OnDialog(kProgramsDialog, [&](uitest::DialogDriver& dialog) {
    shown = dialog.Text(1001);
    shownSpan = dialog.Text(1002);
    dialog.SetText(1001, "2008-04-01 10:20:30");
    dialog.SetText(1002, "1:02:03");
    dialog.Click(IDOK);
  });
  TimeDialog good;
  ASSERT_EQ(good.DoModal(), IDOK);
  EXPECT_STREQ(shown, "2007-07-06 14:00:33");
  EXPECT_STREQ(shownSpan, "01:00:00");
  EXPECT_STREQ(good.m_when.AsString(0x12), "2008-04-01 10:20:30");
  // 1 * 3600 + 2 * 60 + 3 = 3723 seconds.
  EXPECT_DOUBLE_EQ(static_cast<double>(good.m_length), 3723.0);

  // A date that does not parse: Commons' message, the variable kept, the dialog still open.
  uitest::AnswerMessageBox(IDOK);
  uitest::OnDialog(kProgramsDialog, [](uitest::DialogDriver& dialog) {
    dialog.SetText(1001, "2007-02-30");
    dialog.Click(IDOK);
    // The refused OK leaves the dialog open, so the script needs this click to end DoModal.
    dialog.Click(IDCANCEL);
  });
  TimeDialog bad;
  EXPECT_EQ(bad.DoModal(), IDCANCEL);
  std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_STREQ(boxes[0].text, "Bitte Zeit oder Datum angeben");
  EXPECT_STREQ(bad.m_when.AsString(0x12), "2007-07-06 14:00:33");
}

}  // namespace
