/*
 * Checks how initialisation data fills a dialog's combo and list boxes. The first test runs
 * dialogs from resources: a script registered before DoModal reads the boxes with Strings and
 * closes the dialog, and its flag tells whether the dialog got that far. The second hands byte
 * records directly to ExecuteDlgInit and counts what reaches a list box.
 */
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "resources/sample.h"
#include "uifixture.h"

namespace {

// The caller passes the count and text messages, so one loop serves both kinds of box. An error
// count of -1 yields an empty list.
std::vector<std::string> Strings(HWND box, UINT count, UINT get) {
  std::vector<std::string> out;
  const int n = static_cast<int>(::SendMessage(box, count, 0, 0));
  for (int i = 0; i < n; ++i) {
    // The text messages carry no buffer size, so entries must stay under 64 characters.
    char text[64] = "";
    ::SendMessage(box, get, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    out.push_back(text);
  }
  return out;
}

TEST_F(UiTest, DialogInitDataFillsTheBoxesBeforeTheDialogRuns) {
  struct Case {
    UINT templateId;
    INT_PTR result;
    bool scriptRuns;
  } cases[] = {
      {IDD_FILLED, IDOK, true},
      {IDD_BADINIT, -1, false},  // the data names a control the dialog lacks
  };
  for (const Case& c : cases) {
    std::vector<std::string> combo, list;
    bool ran = false;
    // DoModal blocks until the dialog ends, so the script must be in place beforehand.
    uitest::OnDialog(c.templateId, [&](uitest::DialogDriver& d) {
      ran = true;
      combo = Strings(::GetDlgItem(d.Handle(), IDC_MONTAGE), CB_GETCOUNT, CB_GETLBTEXT);
      list = Strings(::GetDlgItem(d.Handle(), IDC_CHANNELS), LB_GETCOUNT, LB_GETTEXT);
      d.End(IDOK);
    });
    CDialog dialog(c.templateId);
    EXPECT_EQ(dialog.DoModal(), c.result) << c.templateId;
    EXPECT_EQ(ran, c.scriptRuns);
    if (c.scriptRuns) {
      EXPECT_EQ(combo, (std::vector<std::string>{"Bipolar", "\xC4rger"}));
      EXPECT_EQ(list, std::vector<std::string>{"C3"});
    }
    uitest::ClearScripts();
  }
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

TEST_F(UiTest, DialogInitDataInMemoryIsCheckedRecordByRecord) {
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP, CRect(0, 0, 100, 100), nullptr, 0));
  CListBox box;
  // Id 5 is the parent's only child, which is why the record for control 6 fails.
  ASSERT_TRUE(box.Create(WS_CHILD, CRect(0, 0, 50, 50), &parent, 5));
  struct Case {
    std::vector<BYTE> data;
    BOOL ok;
    int added;
  } cases[] = {
      {{5, 0, 0x01, 0x04, 3, 0, 0, 0, 'A', 'b', 0, 0, 0}, TRUE, 1},
      {{5, 0, 0x01, 0x04, 2, 0, 0, 0, 'A', 'b', 0, 0}, FALSE, 0},  // the string does not end in its record
      {{6, 0, 0x01, 0x04, 2, 0, 0, 0, 'A', 0, 0, 0}, FALSE, 0},     // no control 6
      {{5, 0, 0x99, 0x00, 2, 0, 0, 0, 'A', 0, 0, 0}, TRUE, 0},      // other messages are passed over
      {{0, 0}, TRUE, 0},
  };
  for (const Case& c : cases) {
    box.ResetContent();
    // ExecuteDlgInit takes a non-const pointer and no length, so the data must mark its own end.
    std::vector<BYTE> data = c.data;
    EXPECT_EQ(parent.ExecuteDlgInit(static_cast<LPVOID>(data.data())), c.ok);
    EXPECT_EQ(box.GetCount(), c.added);
  }
  parent.DestroyWindow();
}

}  // namespace
