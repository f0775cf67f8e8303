// The dialog keyboard asks the window with the focus which keys it keeps (WM_GETDLGCODE): a window that
// wants Tab, the arrows, every key or the characters gets them as WM_KEYDOWN and WM_CHAR; the others' keys
// move the focus, press buttons and follow mnemonics. The platform's controls answer as the system's do.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/dialog.h"
#include "resources/dialogkeys.h"
#include "uifixture.h"

namespace {

using Seen = std::vector<std::pair<UINT, WPARAM>>;

// A button answering the dialog manager with the test's code; it lists what reaches it and then lets the
// button handle it as usual.
class KeyButton : public CButton {
 public:
  explicit KeyButton(UINT code) : m_code(code) {}
  Seen seen;

 protected:
  afx_msg UINT OnGetDlgCode() { return m_code; }
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    seen.emplace_back(WM_KEYDOWN, nChar);
    CButton::OnKeyDown(nChar, nRepCnt, nFlags);
  }
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    seen.emplace_back(WM_CHAR, nChar);
    CButton::OnChar(nChar, nRepCnt, nFlags);
  }
  DECLARE_MESSAGE_MAP()

 private:
  UINT m_code;
};
BEGIN_MESSAGE_MAP(KeyButton, CButton)
  ON_WM_GETDLGCODE()
  ON_WM_KEYDOWN()
  ON_WM_CHAR()
END_MESSAGE_MAP()

// Lists the buttons pressed instead of ending, so that every key can be tried on one dialog.
class KeysDialog : public CDialog {
 public:
  KeysDialog() : CDialog(IDD_KEYS) {}
  KeyButton wantTab{DLGC_WANTTAB};
  KeyButton wantArrows{DLGC_WANTARROWS};
  KeyButton wantAll{DLGC_WANTALLKEYS};
  KeyButton wantChars{DLGC_WANTCHARS};
  std::vector<UINT> pressed;

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    wantTab.SubclassDlgItem(IDC_KEYS_WANTTAB, this);
    wantArrows.SubclassDlgItem(IDC_KEYS_WANTARROWS, this);
    wantAll.SubclassDlgItem(IDC_KEYS_WANTALL, this);
    wantChars.SubclassDlgItem(IDC_KEYS_WANTCHARS, this);
    for (const char* item : {"C3", "C4", "Fp1"}) SendDlgItemMessage(IDC_KEYS_LIST, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SendDlgItemMessage(IDC_KEYS_LIST, LB_SETCURSEL, 0);
    return TRUE;
  }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (HIWORD(wParam) == BN_CLICKED) pressed.push_back(LOWORD(wParam));
    return TRUE;
  }
};

class DialogKeys : public UiTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dialog.Create(IDD_KEYS, nullptr));
    dialog.ShowWindow(SW_SHOW);
    uitest::PumpMessages();
  }
  void TearDown() override {
    dialog.DestroyWindow();
    UiTest::TearDown();
  }
  HWND Item(int id) const { return dialog.GetDlgItem(id)->m_hWnd; }
  // Gives the control the focus, forgets what was seen so far and types the key into it.
  void Type(int id, UINT vk, LPCSTR text = nullptr, UINT keys = 0) {
    ::SetFocus(Item(id));
    for (KeyButton* b : {&dialog.wantTab, &dialog.wantArrows, &dialog.wantAll, &dialog.wantChars}) b->seen.clear();
    dialog.pressed.clear();
    uitest::TypeKey(Item(id), vk, text, keys);
  }
  int FocusId() const { return ::GetDlgCtrlID(::GetFocus()); }
  CString Text(int id) const {
    CString text;
    dialog.GetDlgItemText(id, text);
    return text;
  }
  KeysDialog dialog;
};

TEST_F(DialogKeys, TheControlsAnswerAsTheSystemsDo) {
  const struct {
    int id;
    UINT code;
  } cases[] = {
      {IDC_KEYS_LINE, DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS},
      {IDC_KEYS_AREA, DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS},
      {IDC_KEYS_LIST, DLGC_WANTARROWS | DLGC_WANTCHARS},
      {IDC_KEYS_GO, DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON},
      {IDOK, DLGC_BUTTON | DLGC_DEFPUSHBUTTON},
      {IDC_KEYS_NEIGHBOUR, DLGC_BUTTON | DLGC_RADIOBUTTON},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(::SendMessage(Item(c.id), WM_GETDLGCODE, 0, 0), static_cast<LRESULT>(c.code));
  }
}

// Each key goes to the control that asks for it, as a key-down and its character; the focus stays and no
// button is pressed.
TEST_F(DialogKeys, AControlGetsTheKeysItAsksFor) {
  const struct {
    int id;
    UINT vk;
    LPCSTR text;
    UINT keys;
    Seen seen;
  } cases[] = {
      {IDC_KEYS_WANTTAB, VK_TAB, nullptr, 0, {{WM_KEYDOWN, VK_TAB}, {WM_CHAR, '\t'}}},
      {IDC_KEYS_WANTTAB, VK_TAB, nullptr, MK_SHIFT, {{WM_KEYDOWN, VK_TAB}, {WM_CHAR, '\t'}}},
      {IDC_KEYS_WANTARROWS, VK_RIGHT, nullptr, 0, {{WM_KEYDOWN, VK_RIGHT}}},
      {IDC_KEYS_WANTALL, VK_TAB, nullptr, 0, {{WM_KEYDOWN, VK_TAB}, {WM_CHAR, '\t'}}},
      {IDC_KEYS_WANTALL, VK_ESCAPE, nullptr, 0, {{WM_KEYDOWN, VK_ESCAPE}, {WM_CHAR, 0x1B}}},
      {IDC_KEYS_WANTALL, VK_RETURN, nullptr, 0, {{WM_KEYDOWN, VK_RETURN}, {WM_CHAR, '\r'}}},
      {IDC_KEYS_WANTCHARS, 'L', "l", 0, {{WM_KEYDOWN, 'L'}, {WM_CHAR, 'l'}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " key " << c.vk << " keys " << c.keys);
    Type(c.id, c.vk, c.text, c.keys);
    const auto* control = static_cast<KeyButton*>(dialog.GetDlgItem(c.id));
    EXPECT_EQ(control->seen, c.seen);
    EXPECT_EQ(FocusId(), c.id);
    for (UINT id : {UINT(IDOK), UINT(IDCANCEL), UINT(IDC_KEYS_GO)}) {
      EXPECT_EQ(std::count(dialog.pressed.begin(), dialog.pressed.end(), id), 0) << id;
    }
  }
  EXPECT_EQ(dialog.IsDlgButtonChecked(IDC_KEYS_NEIGHBOUR), 0u);
}

// Keys the focus window does not ask for are the dialog's: Tab moves through the tab stops, an arrow
// within the group, Enter presses the focused button, Escape is Cancel, a letter follows a mnemonic (the
// control sees the letter's key-down only).
TEST_F(DialogKeys, KeysNoControlAsksForAreTheDialogs) {
  const struct {
    int id;
    UINT vk;
    LPCSTR text;
    UINT keys;
    int focus;
    std::vector<UINT> pressed;
    Seen seen;
  } cases[] = {
      {IDC_KEYS_WANTCHARS, VK_TAB, nullptr, 0, IDC_KEYS_GO, {}, {}},
      {IDC_KEYS_WANTARROWS, VK_TAB, nullptr, 0, IDC_KEYS_WANTALL, {}, {}},  // the neighbour is no tab stop
      {IDC_KEYS_WANTARROWS, VK_TAB, nullptr, MK_SHIFT, IDC_KEYS_WANTTAB, {}, {}},
      {IDC_KEYS_NEIGHBOUR, VK_UP, nullptr, 0, IDC_KEYS_WANTARROWS, {IDC_KEYS_WANTARROWS}, {}},
      {IDC_KEYS_WANTCHARS, VK_RETURN, nullptr, 0, IDC_KEYS_WANTCHARS, {IDC_KEYS_WANTCHARS}, {}},
      {IDC_KEYS_WANTTAB, 'L', "l", 0, IDC_KEYS_GO, {IDC_KEYS_GO}, {{WM_KEYDOWN, 'L'}}},
      {IDC_KEYS_WANTTAB, VK_ESCAPE, nullptr, 0, IDC_KEYS_WANTTAB, {IDCANCEL}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " key " << c.vk << " keys " << c.keys);
    Type(c.id, c.vk, c.text, c.keys);
    EXPECT_EQ(FocusId(), c.focus);
    EXPECT_EQ(dialog.pressed, c.pressed);
    if (const auto* control = dynamic_cast<const KeyButton*>(dialog.GetDlgItem(c.id))) {
      EXPECT_EQ(control->seen, c.seen);
    }
  }
}

// An edit leaves Tab, Enter and Escape to the dialog; a multi-line edit takes every key and does the
// dialog's part itself, without typing the key, unless it takes Enter as a new line.
TEST_F(DialogKeys, EditsLeaveTheDialogKeysToTheDialog) {
  const struct {
    int id;
    UINT vk;
    UINT keys;
    int focus;
    std::vector<UINT> pressed;
  } cases[] = {
      {IDC_KEYS_LINE, VK_TAB, 0, IDC_KEYS_AREA, {}},
      {IDC_KEYS_LINE, VK_TAB, MK_SHIFT, IDCANCEL, {}},
      {IDC_KEYS_LINE, VK_RETURN, 0, IDC_KEYS_LINE, {IDOK}},
      {IDC_KEYS_AREA, VK_TAB, 0, IDC_KEYS_LINES, {}},
      {IDC_KEYS_AREA, VK_TAB, MK_SHIFT, IDC_KEYS_LINE, {}},
      {IDC_KEYS_AREA, VK_RETURN, 0, IDC_KEYS_AREA, {IDOK}},
      {IDC_KEYS_AREA, VK_ESCAPE, 0, IDC_KEYS_AREA, {IDCANCEL}},
      {IDC_KEYS_LINES, VK_TAB, 0, IDC_KEYS_LIST, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << " key " << c.vk << " keys " << c.keys);
    Type(c.id, c.vk, nullptr, c.keys);
    EXPECT_EQ(FocusId(), c.focus);
    EXPECT_EQ(dialog.pressed, c.pressed);
    EXPECT_EQ(Text(c.id), CString(""));
  }

  Type(IDC_KEYS_LINES, 'A', "a");
  uitest::TypeKey(Item(IDC_KEYS_LINES), VK_RETURN);
  uitest::TypeKey(Item(IDC_KEYS_LINES), 'B', "b");
  EXPECT_EQ(Text(IDC_KEYS_LINES), CString("a\r\nb"));
  EXPECT_TRUE(dialog.pressed.empty());

  Type(IDC_KEYS_LIST, VK_DOWN);
  EXPECT_EQ(FocusId(), IDC_KEYS_LIST);
  EXPECT_EQ(dialog.SendDlgItemMessage(IDC_KEYS_LIST, LB_GETCURSEL), 1);
}

TEST_F(DialogKeys, NextTabItemFollowsTheTabStopsRoundTheDialog) {
  CWnd* line = dialog.GetDlgItem(IDC_KEYS_LINE);
  auto next = [&](int id, BOOL previous) {
    CWnd* from = id ? dialog.GetDlgItem(id) : nullptr;
    const CWnd* found = dialog.GetNextDlgTabItem(from, previous);
    EXPECT_EQ(::GetNextDlgTabItem(dialog.m_hWnd, from ? from->m_hWnd : nullptr, previous), found ? found->m_hWnd : nullptr);
    return found ? found->GetDlgCtrlID() : 0;
  };
  EXPECT_EQ(next(IDC_KEYS_LINE, FALSE), IDC_KEYS_AREA);
  EXPECT_EQ(next(IDC_KEYS_LINE, TRUE), IDCANCEL);
  EXPECT_EQ(next(IDCANCEL, FALSE), IDC_KEYS_LINE);
  EXPECT_EQ(next(0, FALSE), IDC_KEYS_LINE);
  EXPECT_EQ(next(0, TRUE), IDCANCEL);
  EXPECT_EQ(next(IDC_KEYS_NEIGHBOUR, FALSE), IDC_KEYS_WANTALL);  // from a control that is no tab stop
  dialog.GetDlgItem(IDC_KEYS_AREA)->EnableWindow(FALSE);
  dialog.GetDlgItem(IDC_KEYS_LINES)->ShowWindow(SW_HIDE);
  EXPECT_EQ(next(IDC_KEYS_LINE, FALSE), IDC_KEYS_LIST);

  // The dialog's own message moves the focus the same way, or to the control named.
  line->SetFocus();
  dialog.SendMessage(WM_NEXTDLGCTL, 0, 0);
  EXPECT_EQ(FocusId(), IDC_KEYS_LIST);
  dialog.SendMessage(WM_NEXTDLGCTL, 1, 0);
  EXPECT_EQ(FocusId(), IDC_KEYS_LINE);
  dialog.SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(Item(IDOK)), TRUE);
  EXPECT_EQ(FocusId(), IDOK);
}

}  // namespace
