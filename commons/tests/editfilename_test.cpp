/*
 * Types keys into an edit control inside a real host window and checks what it lets through. A
 * refused key leaves the text alone and is reported by a message box or a beep, depending on the
 * second argument of SetInvalidChars. Losing the focus stores the selection for a later
 * GetPrevSel.
 */
#include "commons/editfilename.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/testdriver.h"

namespace {

class EditFileNameTest : public testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 100), nullptr, 0));
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(0, 0, 200, 20), &host, 10));
    ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(0, 40, 200, 60), &host, 11));
    // Both logs are emptied so that each test counts only the boxes and beeps it causes itself.
    uitest::TakeMessageBoxes();
    uitest::TakeBeeps();
  }
  void TearDown() override {
    host.DestroyWindow();
    uitest::PumpMessages();
  }
  CString Text() {
    CString text;
    edit.GetWindowText(text);
    return text;
  }

  CWnd host;
  CEditFileName edit;
  CEdit other;
};

const char kRecordingNameRefused[] = "<>:\"/?|\\.;*&";

TEST_F(EditFileNameTest, RefusedCharacterShowsTheWholeSet) {
  edit.SetInvalidChars(kRecordingNameRefused, 1);
  // The answer is set before the key that brings up the box.
  uitest::AnswerMessageBox(IDOK);
  uitest::TypeKey(edit, 0xBE, ".");
  uitest::TypeKey(edit, 'A', "a");
  EXPECT_EQ(Text(), "a");
  std::vector<uitest::ShownMessageBox> shown = uitest::TakeMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, CString("Die folgenden Buchstaben sind im Namen unzul\xE4ssig: ") + kRecordingNameRefused);
  EXPECT_TRUE(uitest::TakeBeeps().empty());
}

TEST_F(EditFileNameTest, WithoutMessageItBeeps) {
  edit.SetInvalidChars(kRecordingNameRefused, 0);
  uitest::TypeKey(edit, 'B', "b");
  uitest::TypeKey(edit, 0xBE, ".");
  EXPECT_EQ(Text(), "b");
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  EXPECT_EQ(uitest::TakeBeeps().size(), 1u);
}

TEST_F(EditFileNameTest, KeepsTheSelectionWhenLosingTheFocus) {
  EXPECT_EQ(edit.GetPrevSel(), 0u);
  edit.SetWindowText("abcdef");
  edit.SetFocus();
  edit.SetSel(2, 5);
  other.SetFocus();
  uitest::PumpMessages();
  // The start, 2, is in the low word and the end, 5, in the high word.
  EXPECT_EQ(edit.GetPrevSel(), 0x00050002u);
}

}  // namespace
