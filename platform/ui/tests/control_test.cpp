/*
 * Checks that buttons, lists, combo boxes, edits and scroll bars change state and notify their
 * parent by the rules of the Windows controls. Each control is a child of a host window whose
 * message map turns notifications into short strings in one global list. A test acts through the
 * control's methods, sent messages or simulated input and then compares the strings, whose order
 * is the order of arrival. The list outlives the tests, so the fixture empties it at the start,
 * and tests empty it again where earlier notes would get in the way. Two subclasses record text
 * and drawing requests in members of their own instead.
 */
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/ui/control.h"
#include "uifixture.h"

namespace {

std::vector<std::string> g_notes;

// The control's id decides what is noted: 10 to 19 are buttons, 20 notes changes only, and 23
// notes updates, changes and focus. Edits with other ids stay silent, so a new test has to pick
// its ids by this map.
class Host : public CWnd {
 public:
  afx_msg void OnButton(UINT nID) { g_notes.push_back("clicked " + std::to_string(nID)); }
  afx_msg void OnEditChange() { g_notes.push_back("edit changed"); }
  // Edit 23: its notifications in order; losing the focus notes the id of the window that has it then.
  afx_msg void OnNotedUpdate() { g_notes.push_back("update"); }
  afx_msg void OnNotedChange() { g_notes.push_back("change"); }
  afx_msg void OnNotedSetFocus() { g_notes.push_back("focus"); }
  afx_msg void OnNotedKillFocus() {
    // The focus has already moved when this notification arrives, so GetFocus gives the new owner.
    // If no window of the program has it, 0 is noted.
    const CWnd* focus = GetFocus();
    g_notes.push_back("lost to " + std::to_string(focus ? focus->GetDlgCtrlID() : 0));
  }
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    // pScrollBar is null for a window's own scroll bars. The host is created without any, so the
    // message comes from a scroll bar control.
    g_notes.push_back("hscroll " + std::to_string(nSBCode) + " from " + std::to_string(pScrollBar->GetDlgCtrlID()));
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(Host, CWnd)
  ON_COMMAND_RANGE(10, 19, OnButton)
  ON_EN_CHANGE(20, OnEditChange)
  ON_EN_UPDATE(23, OnNotedUpdate)
  ON_EN_CHANGE(23, OnNotedChange)
  ON_EN_SETFOCUS(23, OnNotedSetFocus)
  ON_EN_KILLFOCUS(23, OnNotedKillFocus)
  ON_WM_HSCROLL()
END_MESSAGE_MAP()

class ControlTest : public UiTest {
 protected:
  void SetUp() override {
    g_notes.clear();
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  }
  // The controls are locals of the test bodies and so are destroyed before their parent.
  Host host;
};

TEST_F(ControlTest, ButtonKindsChangeStateByTheSystemsRules) {
  struct Case {
    DWORD style;
    // States are 0 for unchecked, 1 for checked and 2 for indeterminate. The three-state button
    // goes round 1, 2, 0, while an automatic radio button stays at 1 because a click never clears
    // it.
    std::vector<int> states;  // after each of three clicks
  } cases[] = {
      {BS_PUSHBUTTON, {0, 0, 0}},
      {BS_CHECKBOX, {0, 0, 0}},  // not automatic: the owner sets the state
      {BS_AUTOCHECKBOX, {1, 0, 1}},
      {BS_AUTO3STATE, {1, 2, 0}},
      {BS_AUTORADIOBUTTON, {1, 1, 1}},
  };
  UINT id = 10;
  for (const Case& c : cases) {
    CButton button;
    ASSERT_TRUE(button.Create("b", WS_CHILD | WS_VISIBLE | c.style, CRect(0, 0, 50, 20), &host, id));
    g_notes.clear();
    std::vector<int> states;
    for (int i = 0; i < 3; ++i) {
      button.Click();
      states.push_back(button.GetCheck());
    }
    EXPECT_EQ(states, c.states) << c.style;
    // Each click notifies, even where the state stays as it was.
    EXPECT_EQ(g_notes, std::vector<std::string>(3, "clicked " + std::to_string(id)));
    // The five kinds use ids 10 to 14, inside the range that the host notes.
    ++id;
  }
  // Automatic radio buttons clear the others of their group, which starts at WS_GROUP.
  CButton a, b, other;
  // The group runs in order of creation: a starts it, b joins it, and the WS_GROUP of other starts
  // the next one. Clicking b therefore clears a but leaves other checked.
  a.Create("a", WS_CHILD | WS_GROUP | BS_AUTORADIOBUTTON, CRect(0, 0, 1, 1), &host, 16);
  b.Create("b", WS_CHILD | BS_AUTORADIOBUTTON, CRect(0, 0, 1, 1), &host, 17);
  other.Create("o", WS_CHILD | WS_GROUP | BS_AUTORADIOBUTTON, CRect(0, 0, 1, 1), &host, 18);
  other.SetCheck(BST_CHECKED);
  a.Click();
  b.Click();
  EXPECT_EQ(a.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(b.GetCheck(), BST_CHECKED);
  EXPECT_EQ(other.GetCheck(), BST_CHECKED);
}

TEST_F(ControlTest, ButtonClickedBySentMouseMessages) {
  // A press and a release sent to the button click it when the release is inside it; a release alone,
  // one outside, or a press on a disabled button does not.
  CButton button;
  ASSERT_TRUE(button.Create("b", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(0, 0, 50, 20), &host, 10));
  const struct {
    bool down;
    // A position packed as x and y. 0 is the corner (0, 0), inside the button, while x = 60 lies
    // beyond its width of 50.
    LPARAM upAt;
    bool enabled;
    size_t clicks;
  } cases[] = {{true, 0, true, 1}, {false, 0, true, 0}, {true, MAKELPARAM(60, 5), true, 0}, {true, 0, false, 0}};
  for (const auto& c : cases) {
    g_notes.clear();
    // Set for every case, so that the result does not depend on the case before.
    button.EnableWindow(c.enabled);
    if (c.down) button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, 0);
    button.SendMessage(WM_LBUTTONUP, 0, c.upAt);
    EXPECT_EQ(g_notes.size(), c.clicks) << c.down << " " << c.upAt << " " << c.enabled;
    // Bit 0x4 is the pressed state. It has to be gone after the release, whether or not that
    // counted as a click.
    EXPECT_EQ(button.GetState() & 0x4, 0u);
  }
}

TEST_F(ControlTest, ListAndComboBoxesSortFindAndKeepItemData) {
  CListBox list;
  CComboBox combo;
  ASSERT_TRUE(list.Create(WS_CHILD | LBS_SORT | LBS_NOTIFY, CRect(0, 0, 100, 100), &host, 30));
  ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST | CBS_SORT, CRect(0, 0, 100, 100), &host, 31));
  // Sorted without regard to case, the items stand as C3, c4, Fp1, O2, \xD6l at 0 to 4; the
  // indexes below refer to this order.
  for (const char* item : {"Fp1", "c4", "C3", "\xD6l", "O2"}) {
    list.AddString(item);
    combo.AddString(item);
  }
  struct Find {
    // The search begins behind this index, and -1 means from the top. After 0, "c" finds c4 at 1;
    // after 1 nothing more matches further down, so it goes on from the top and finds C3 at 0.
    int after;
    const char* text;
    // An exact search needs the whole text, still without regard to case: "C4" finds c4, but "C"
    // alone finds nothing.
    bool exact;
    int expected;
  } finds[] = {
      {-1, "c", false, 0}, {0, "c", false, 1}, {1, "c", false, 0},  // wraps around
      {-1, "C4", true, 1}, {-1, "C", true, LB_ERR}, {-1, "\xF6l", true, 4}, {-1, "x", false, LB_ERR},
  };
  for (const Find& f : finds) {
    EXPECT_EQ(f.exact ? list.FindStringExact(f.after, f.text) : list.FindString(f.after, f.text), f.expected) << f.text;
    EXPECT_EQ(f.exact ? combo.FindStringExact(f.after, f.text) : combo.FindString(f.after, f.text), f.expected) << f.text;
  }
  CString text;
  list.GetText(2, text);
  EXPECT_STREQ(text, "Fp1");
  combo.GetLBText(4, text);
  EXPECT_STREQ(text, "\xD6l");
  EXPECT_EQ(list.GetCurSel(), LB_ERR);
  EXPECT_EQ(combo.GetCurSel(), CB_ERR);
  list.SetItemData(3, 0xABCDEF);
  list.DeleteString(0);
  // The data belongs to the item and not to the index: O2 got it at 3 and moved to 2 when C3 was
  // deleted.
  EXPECT_EQ(list.GetItemData(2), DWORD_PTR(0xABCDEF));
  // Four items are left, so 9 is out of range and is refused.
  EXPECT_EQ(list.SetCurSel(9), LB_ERR);
  // Only the list box lost an item; in the combo box index 1 is still c4, which becomes its window
  // text.
  EXPECT_EQ(combo.SetCurSel(1), 1);
  combo.GetWindowText(text);
  EXPECT_STREQ(text, "c4");
}

TEST_F(ControlTest, EditLimitsTheUserButNotTheProgram) {
  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(0, 0, 100, 20), &host, 20));
  edit.SetLimitText(3);
  edit.SetWindowText("abcdef");
  CString text;
  edit.GetWindowText(text);
  EXPECT_STREQ(text, "abcdef");
  // The six characters already exceed the limit of 3, so the edit is emptied to make room for
  // typing.
  edit.SetWindowText("");
  for (const char* key : {"x", "y", "z", "w"}) uitest::TypeKey(edit, 'X', key);
  edit.GetWindowText(text);
  EXPECT_STREQ(text, "xyz");
  // The fourth key is refused and therefore sends no change.
  EXPECT_EQ(std::count(g_notes.begin(), g_notes.end(), "edit changed"), 5);  // two settings, three keys
}

TEST_F(ControlTest, EditNotifiesUpdateBeforeChangeAndItsFocus) {
  // The same rules are checked for a single-line and a multi-line edit.
  for (DWORD style : {DWORD(ES_AUTOHSCROLL), DWORD(ES_MULTILINE | ES_AUTOVSCROLL)}) {
    SCOPED_TRACE(style);
    CEdit edit, other;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | style, CRect(0, 0, 200, 40), &host, 23));
    ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(0, 50, 200, 70), &host, 24));
    g_notes.clear();
    edit.SetWindowText("set");
    EXPECT_EQ(g_notes, (std::vector<std::string>{"update", "change"}));
    g_notes.clear();
    edit.SetFocus();
    uitest::TypeKey(edit.m_hWnd, 'X', "x");
    // Moves the focus to the window with id 24, the number the kill-focus note then shows.
    other.SetFocus();
    EXPECT_EQ(g_notes, (std::vector<std::string>{"focus", "update", "change", "lost to 24"}));
    edit.DestroyWindow();
    other.DestroyWindow();
  }
}

// Lets the edit have each character and notes the text right after.
class TextAfterChar : public CEdit {
 public:
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
    // The base class inserts the character, so the text is read after this call; read before it,
    // each entry would lack the newest character.
    CEdit::OnChar(nChar, nRepCnt, nFlags);
    CString text;
    GetWindowText(text);
    seen.push_back(text.GetString());
  }
  std::vector<std::string> seen;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TextAfterChar, CEdit)
  ON_WM_CHAR()
END_MESSAGE_MAP()

TEST_F(ControlTest, TypedCharacterIsInTheEditWhenItsDefaultHandlingReturns) {
  TextAfterChar edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, CRect(0, 0, 200, 24), &host, 22));
  edit.SetFocus();
  uitest::TypeKey(edit.m_hWnd, 'A', "a");
  uitest::TypeKey(edit.m_hWnd, 'B', "B", MK_SHIFT);
  EXPECT_EQ(edit.seen, (std::vector<std::string>{"a", "aB"}));
  CString text;
  edit.GetWindowText(text);
  EXPECT_STREQ(text, "aB");  // typed once, not again when the key's handling ends
  edit.DestroyWindow();
}

TEST_F(ControlTest, EditSelectionIsReplacedInSingleAndMultiLineEdits) {
  for (DWORD style : {DWORD(ES_AUTOHSCROLL), DWORD(ES_MULTILINE | ES_AUTOVSCROLL)}) {
    SCOPED_TRACE(style);
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | style, CRect(0, 0, 200, 40), &host, 21));
    edit.SetWindowText("F3+C3");
    edit.SetSel(0, 2);
    int start = -1, end = -1;
    edit.GetSel(start, end);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(end, 2);
    // Trace: replacing "F3" gives "(+C3" with the caret at 1. The end of that text is 4, so the
    // second replacement gives "(+C3)", and inserting at 1 gives "(P3+C3)". An empty selection
    // inserts without removing anything.
    edit.ReplaceSel("(");
    edit.GetSel(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 1);
    edit.SetSel(4, -1);  // to the end
    edit.ReplaceSel(")");
    edit.SetSel(1, 1);
    edit.ReplaceSel("P3");
    CString text;
    edit.GetWindowText(text);
    EXPECT_STREQ(text, "(P3+C3)");
    EXPECT_TRUE(edit.SendMessage(EM_SCROLLCARET));
    edit.DestroyWindow();
  }
}

// A multi-line edit separates its lines with "\r\n" as the system's does: text set with them reads back the
// same, and positions count both characters.
TEST_F(ControlTest, MultiLineEditGivesAndTakesCarriageReturnLineFeed) {
  const char* const lines = "Kanal 1\r\nKanal 2\r\n\r\nEnde";
  CEdit edit;
  ASSERT_TRUE(edit.CreateEx(0, "EDIT", lines, WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL,
                            CRect(0, 0, 200, 80), &host, 22));
  // The first pass reads the text given at creation, the second the same text set through
  // SetWindowText.
  for (bool setAgain : {false, true}) {
    SCOPED_TRACE(setAgain);
    if (setAgain) edit.SetWindowText(lines);
    CString text;
    edit.GetWindowText(text);
    EXPECT_STREQ(text, lines);
    EXPECT_EQ(edit.GetWindowTextLength(), static_cast<int>(std::strlen(lines)));
    char buffer[64] = {};
    // The size passed in includes the closing null; the length returned, 24 here, does not.
    EXPECT_EQ(edit.SendMessage(WM_GETTEXT, sizeof buffer, reinterpret_cast<LPARAM>(buffer)),
              static_cast<LRESULT>(std::strlen(lines)));
    EXPECT_STREQ(buffer, lines);
  }
  // "Kanal 1" takes 0 to 6 and its line end 7 and 8, so the second line starts at 9 and ends
  // before 16.
  edit.SetSel(9, 16);  // "Kanal 2", after the first line's two end characters
  int start = -1, end = -1;
  edit.GetSel(start, end);
  EXPECT_EQ(start, 9);
  EXPECT_EQ(end, 16);
  edit.ReplaceSel("Kanal 5\r\nKanal 6");
  edit.GetSel(start, end);
  // The inserted text has 7 + 2 + 7 = 16 characters, so the caret stands at 9 + 16 = 25.
  EXPECT_EQ(start, 25);
  EXPECT_EQ(end, 25);
  CString text;
  edit.GetWindowText(text);
  EXPECT_STREQ(text, "Kanal 1\r\nKanal 5\r\nKanal 6\r\n\r\nEnde");
  edit.DestroyWindow();
}

TEST_F(ControlTest, EditUndoesTheUsersChangeAndAnUndoableReplacementOnly) {
  for (DWORD style : {DWORD(ES_AUTOHSCROLL), DWORD(ES_MULTILINE | ES_AUTOVSCROLL)}) {
    SCOPED_TRACE(style);
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | style, CRect(0, 0, 200, 40), &host, 25));
    edit.SetFocus();
    CString text;
    // Each step: a change, whether it can then be undone, and the text after an undo (if any).
    const struct {
      const char* what;
      std::function<void()> change;
      bool canUndo;
      const char* afterUndo;
    } steps[] = {
        {"typed into an empty edit", [&] { uitest::TypeKey(edit.m_hWnd, 'X', "x"); }, true, ""},
        {"set as a whole", [&] { edit.SetWindowText("abc"); }, false, "abc"},
        {"typed", [&] { uitest::TypeKey(edit.m_hWnd, 'X', "x"); }, true, "abc"},
        {"replaced with undo", [&] { edit.SetSel(0, 1); edit.ReplaceSel("Q", TRUE); }, true, "abc"},
        {"replaced without undo", [&] { edit.SetSel(0, 1); edit.ReplaceSel("Z"); }, false, "Zbc"},
        {"typed, then set", [&] { uitest::TypeKey(edit.m_hWnd, 'X', "x"); edit.SetWindowText("def"); }, false, "def"},
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(step.what);
      step.change();
      EXPECT_EQ(edit.CanUndo(), step.canUndo ? TRUE : FALSE);
      EXPECT_EQ(edit.Undo(), step.canUndo ? TRUE : FALSE);
      edit.GetWindowText(text);
      EXPECT_STREQ(text, step.afterUndo);
    }
    edit.DestroyWindow();
  }
}

TEST_F(ControlTest, ScrollBarReportsToItsParentAndMovesOnlyWhenTold) {
  CScrollBar bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE | SBS_HORZ, CRect(0, 0, 200, 16), &host, 40));
  bar.SetScrollRange(0, 10);
  bar.SetScrollPos(4);
  uitest::Click(bar, CPoint(195, 8));  // the right arrow
  uitest::PumpMessages();
  // Code 1 is one step to the right and 8 the end of scrolling. The position stays at 4 because
  // the bar only reports; the parent would have to set the new one.
  EXPECT_EQ(g_notes, (std::vector<std::string>{"hscroll 1 from 40", "hscroll 8 from 40"}));
  EXPECT_EQ(bar.GetScrollPos(), 4);
}

}  // namespace

namespace {

class DrawnButton : public CButton {
 public:
  std::vector<DRAWITEMSTRUCT> drawn;
  // Keeps a copy, since the structure behind the pointer belongs to the caller of this method.
  void DrawItem(LPDRAWITEMSTRUCT item) override { drawn.push_back(*item); }
};

TEST_F(ControlTest, OwnerDrawnButtonsDrawThroughTheParentsDrawItem) {
  DrawnButton button;
  ASSERT_TRUE(button.Create("Taste", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 70, 40), &host, 19));
  // The first drawing comes with a paint message, so the loop has to run until it has arrived.
  ASSERT_TRUE(uitest::PumpUntil([&] { return !button.drawn.empty(); }));
  // Refers into the vector, which may move its elements when another drawing is added. It is read
  // only before the button is drawn again.
  const DRAWITEMSTRUCT& item = button.drawn.back();
  EXPECT_EQ(item.CtlType, UINT(ODT_BUTTON));
  EXPECT_EQ(item.CtlID, 19u);
  EXPECT_EQ(item.hwndItem, button.m_hWnd);
  // The rectangle is in the button's own coordinates: 70 - 10 wide and 40 - 10 high, starting at
  // 0, 0.
  EXPECT_EQ(CRect(item.rcItem), CRect(0, 0, 60, 30));
  EXPECT_EQ(item.itemState & ODS_DISABLED, 0u);
  button.EnableWindow(FALSE);
  // Forces the pending paint now, so the last recorded drawing shows the disabled state.
  button.UpdateWindow();
  EXPECT_EQ(button.drawn.back().itemState & ODS_DISABLED, UINT(ODS_DISABLED));
  // Clicking still notifies the parent like any push button.
  g_notes.clear();
  button.EnableWindow(TRUE);
  button.Click();
  EXPECT_EQ(g_notes, std::vector<std::string>{"clicked 19"});
}

}  // namespace
