/*
 * Exercises combo boxes from the outside: the dropped list, the edit field, focus, item heights
 * and owner drawing. Each test creates its boxes at run time, most of them under the visible host
 * window, drives them through the CComboBox calls or typed keys, and compares the state with the
 * notifications the host recorded. Since creation, focus and typing all add to that record, a test
 * clears it just before the step whose notifications it wants to see alone. Where the Windows
 * interface does not show enough, the underlying QComboBox and its view are asked.
 */
#include <QAbstractItemView>
#include <QComboBox>
#include <vector>

#include "platform/ui/control.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/internal/windowinternal.h"
#include "platform/ui/windowplace.h"
#include "resources/sample.h"
#include "uifixture.h"

namespace {

// Records the combo boxes' notifications in the order they come.
class ComboNoteParent : public CWnd {
 public:
  // A nonzero lParam is the sending control's handle, so commands from menus and accelerators are
  // left out. The base class still gets every command, which keeps normal routing working.
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    if (lParam) {
      codes.push_back(HIWORD(wParam));
      senders.push_back(LOWORD(wParam));
    }
    return CWnd::OnCommand(wParam, lParam);
  }
  std::vector<UINT> codes;
  std::vector<UINT> senders;  // the control ids, code by code
};

// An edit class that records the keys it gets and refuses one character, as a subclass of a combo box's
// edit field does.
class RefusingEdit : public CEdit {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_KEYDOWN) keys.push_back(static_cast<UINT>(wParam));
    // The cast keeps characters above 0x7F comparable: a signed char would widen to a negative
    // number and never equal wParam. Returning here keeps the character from the edit control,
    // while its key press has already gone through.
    if (message == WM_CHAR && wParam == static_cast<unsigned char>(refused)) return 0;
    return CEdit::WindowProc(message, wParam, lParam);
  }
  char refused = 0;
  std::vector<UINT> keys;
};

// An owner-drawn drop-down list that paints each item, and its closed field, in one colour.
class FieldDrawingCombo : public CComboBox {
 public:
  void DrawItem(LPDRAWITEMSTRUCT draw) override {
    // ODS_COMBOBOXEDIT marks the drawing of the closed field as opposed to a row of the list. The
    // structure is copied because the pointer holds only during the call.
    if (draw->itemState & ODS_COMBOBOXEDIT) fields.push_back(*draw);
    CDC::FromHandle(draw->hDC)->FillSolidRect(&draw->rcItem, RGB(200, 0, 0));
  }
  void MeasureItem(LPMEASUREITEMSTRUCT measure) override { measure->itemHeight = 20; }
  std::vector<DRAWITEMSTRUCT> fields;
};

class ComboBoxMoreTest : public UiTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
  }
  // Gives null when the window's widget is not a QComboBox, so callers that dereference the result
  // rely on a created box.
  static QComboBox* Toolkit(const CComboBox& combo) {
    return qobject_cast<QComboBox*>(platform::ui::WidgetOf(combo.m_hWnd));
  }
  ComboNoteParent host;
};

TEST_F(ComboBoxMoreTest, DroppedListTakesTheCreationHeightAndNotifies) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 160, 130), &host, 81));
  for (int i = 0; i < 20; ++i) {
    CString text;
    text.Format("Kanal %02d", i);
    combo.AddString(text);
  }
  CRect window;
  combo.GetWindowRect(&window);
  // The creation rectangle is 120 high and covers the closed field and the dropped list together;
  // what the field leaves over is the list's share.
  const int listHeight = 120 - window.Height();
  ASSERT_GT(listHeight, 40);
  EXPECT_FALSE(combo.GetDroppedState());

  combo.ShowDropDown(TRUE);
  EXPECT_TRUE(combo.GetDroppedState());
  QAbstractItemView* view = Toolkit(combo)->view();
  const int rows = view->height() / combo.GetItemHeight(0);
  // Only whole rows count, and one may be lost to the list's frame: with 98 pixels for the list
  // and rows of 16, six or five visible rows pass.
  EXPECT_LE(rows, listHeight / combo.GetItemHeight(0));
  EXPECT_GE(rows, listHeight / combo.GetItemHeight(0) - 1);
  EXPECT_EQ(view->window()->y(), window.bottom);  // below the field
  combo.ShowDropDown(FALSE);
  EXPECT_FALSE(combo.GetDroppedState());
  EXPECT_EQ(host.codes, (std::vector<UINT>{CBN_DROPDOWN, CBN_CLOSEUP}));

  // The dropped width widens the list, never below the box's own width.
  EXPECT_EQ(combo.GetDroppedWidth(), 150);
  combo.SetDroppedWidth(300);
  EXPECT_EQ(combo.GetDroppedWidth(), 300);
  combo.ShowDropDown(TRUE);
  EXPECT_GE(view->window()->width(), 300);
  combo.ShowDropDown(FALSE);
  combo.SetDroppedWidth(40);
  EXPECT_EQ(combo.GetDroppedWidth(), 150);
}

TEST_F(ComboBoxMoreTest, EditFieldKeepsUpperCaseWithinItsLimitAndNotifiesEachChange) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN | CBS_SORT | CBS_UPPERCASE | CBS_AUTOHSCROLL,
                           CRect(10, 10, 160, 130), &host, 82));
  for (const char* text : {"fp2", "cz", "a1", "\xE4rger"}) combo.AddString(text);
  // Items are stored in upper case, the umlaut included (0xE4 becomes 0xC4), and in sorted order,
  // not in the order they were added.
  const char* sorted[] = {"A1", "CZ", "FP2", "\xC4RGER"};
  ASSERT_EQ(combo.GetCount(), 4);
  for (int i = 0; i < 4; ++i) {
    CString text;
    combo.GetLBText(i, text);
    EXPECT_EQ(text, sorted[i]) << "item " << i;
  }
  combo.SetWindowText("t3");
  CString text;
  combo.GetWindowText(text);
  EXPECT_EQ(text, "T3");

  combo.SetWindowText("");
  combo.LimitText(3);
  combo.SetFocus();
  host.codes.clear();
  // Virtual key codes of letters and digits equal their upper-case ASCII codes, hence toupper. The
  // fourth key meets the limit of 3, so it changes nothing and sends nothing: three accepted keys
  // make three pairs of notifications.
  for (const char* key : {"f", "p", "1", "x"}) uitest::TypeKey(combo.m_hWnd, static_cast<UINT>(::toupper(key[0])), key);
  combo.GetWindowText(text);
  EXPECT_EQ(text, "FP1");
  EXPECT_EQ(host.codes, (std::vector<UINT>{CBN_EDITUPDATE, CBN_EDITCHANGE, CBN_EDITUPDATE, CBN_EDITCHANGE,
                                           CBN_EDITUPDATE, CBN_EDITCHANGE}));
}

TEST_F(ComboBoxMoreTest, DropDownBoxesHaveAnEditFieldWindowWithTheBoxsTextAndSelection) {
  const struct {
    DWORD style;
    bool field;
  } cases[] = {{CBS_DROPDOWN, true}, {CBS_SIMPLE, true}, {CBS_DROPDOWNLIST, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.style);
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | c.style, CRect(10, 10, 160, 130), &host, 85));
    CWnd* field = combo.GetWindow(GW_CHILD);
    if (!c.field) {
      EXPECT_EQ(field, nullptr);
      EXPECT_EQ(combo.GetEditSel(), static_cast<DWORD>(CB_ERR));
      EXPECT_EQ(combo.SetEditSel(0, 1), CB_ERR);
      continue;
    }
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->GetDlgCtrlID(), 1001);
    EXPECT_EQ(combo.GetDlgItem(1001), field);
    EXPECT_EQ(field->GetClassName().CompareNoCase("Edit"), 0);
    CRect at;
    field->GetWindowRect(&at);
    // ChildWindowFromPoint expects client coordinates of the box, while GetWindowRect gave screen
    // coordinates.
    combo.ScreenToClient(&at);
    ASSERT_FALSE(at.IsRectEmpty());
    EXPECT_EQ(combo.ChildWindowFromPoint(at.CenterPoint()), field);

    combo.SetWindowText("Fp1-F3");
    CString text;
    field->GetWindowText(text);
    EXPECT_EQ(text, "Fp1-F3");
    // Box and field share one text, so a change must show from either side.
    field->SetWindowText("abcdef");
    combo.GetWindowText(text);
    EXPECT_EQ(text, "abcdef");

    EXPECT_TRUE(combo.SetEditSel(1, 4));
    // The start is in the low word and the end in the high word: 1 to 4 gives 0x00040001.
    EXPECT_EQ(combo.GetEditSel(), static_cast<DWORD>(MAKELONG(1, 4)));
    DWORD start = 0, end = 0;
    field->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 1u);
    EXPECT_EQ(end, 4u);
    combo.SetEditSel(2, -1);  // to the end
    EXPECT_EQ(combo.GetEditSel(), static_cast<DWORD>(MAKELONG(2, 6)));
    combo.SetEditSel(-1, 0);  // no selection
    EXPECT_EQ(LOWORD(combo.GetEditSel()), HIWORD(combo.GetEditSel()));
  }
}

TEST_F(ComboBoxMoreTest, KeysReachTheEditFieldWhoseSubclassMayRefuseCharacters) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(10, 10, 160, 130), &host, 86));
  for (const char* item : {"C3", "C4", "Cz"}) combo.AddString(item);
  RefusingEdit field;
  ASSERT_TRUE(field.SubclassWindow(combo.GetWindow(GW_CHILD)->m_hWnd));
  field.refused = 'q';
  combo.SetFocus();
  EXPECT_EQ(::GetFocus(), field.m_hWnd);

  // Typed at the box (the toolkit's focus) or at the field, keys go to the field.
  uitest::TypeKey(combo.m_hWnd, 'X', "x");
  uitest::TypeKey(combo.m_hWnd, 'Q', "q");
  uitest::TypeKey(field.m_hWnd, 'Y', "y");
  uitest::TypeKey(field.m_hWnd, 'Q', "q");
  CString text;
  combo.GetWindowText(text);
  EXPECT_EQ(text, "xy");
  // The refused Q still shows up here because the field records WM_KEYDOWN and drops only the
  // WM_CHAR that follows.
  EXPECT_EQ(field.keys, (std::vector<UINT>{'X', 'Q', 'Y', 'Q'}));

  // The box still handles the field's arrows: its selection moves, as the user's choice, which it confirms.
  combo.SetCurSel(0);
  // Typing has filled the record with edit notifications; without this the comparison below would
  // see them too.
  host.codes.clear();
  uitest::TypeKey(field.m_hWnd, VK_DOWN);
  EXPECT_EQ(combo.GetCurSel(), 1);
  EXPECT_EQ(host.codes, (std::vector<UINT>{CBN_SELCHANGE, CBN_SELENDOK}));
}

TEST_F(ComboBoxMoreTest, FocusNotifiesTheParentAndRestsOnTheEditField) {
  CComboBox withField, list;
  CEdit other;
  ASSERT_TRUE(withField.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWN, CRect(10, 10, 160, 130), &host, 87));
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 50, 160, 170), &host, 88));
  ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(200, 10, 300, 30), &host, 89));
  const HWND field = withField.GetWindow(GW_CHILD)->m_hWnd;
  // Starting from a control outside both boxes makes the first move a known one, from 89 to 87.
  other.SetFocus();
  host.codes.clear();
  host.senders.clear();

  withField.SetFocus();
  EXPECT_EQ(::GetFocus(), field);
  list.SetFocus();
  EXPECT_EQ(::GetFocus(), list.m_hWnd);
  ::SetFocus(field);
  other.SetFocus();
  // The plain edit around them tells its own focus changes.
  EXPECT_EQ(host.codes, (std::vector<UINT>{EN_KILLFOCUS, CBN_SETFOCUS, CBN_KILLFOCUS, CBN_SETFOCUS, CBN_KILLFOCUS,
                                           CBN_SETFOCUS, CBN_KILLFOCUS, EN_SETFOCUS}));
  EXPECT_EQ(host.senders, (std::vector<UINT>{89, 87, 87, 88, 88, 87, 87, 89}));

  // Disabling the box takes the focus from its field.
  withField.SetFocus();
  withField.EnableWindow(FALSE);
  EXPECT_EQ(::GetFocus(), nullptr);
}

TEST_F(ComboBoxMoreTest, DialogTabOrderCountsTheBoxForItsFocusedField) {
  CDialog dialog;
  ASSERT_TRUE(dialog.Create(IDD_SAMPLE, nullptr));
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN, CRect(10, 200, 160, 300), &dialog, 90));
  // The focus lands on the edit field, which is a child of the box and not of the dialog. Tab
  // stepping has to start from the box that holds it, or it would not find its place in the
  // dialog's order.
  combo.SetFocus();
  dialog.PrevDlgCtrl();  // the stop before the box, the last of the template
  EXPECT_EQ(::GetFocus(), ::GetDlgItem(dialog.m_hWnd, IDCANCEL));
  dialog.NextDlgCtrl();
  EXPECT_EQ(::GetFocus(), combo.GetWindow(GW_CHILD)->m_hWnd);
  dialog.DestroyWindow();
}

TEST_F(ComboBoxMoreTest, ItemHeightsFieldHeightAndExtent) {
  CComboBox combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, CRect(10, 10, 160, 130), &host, 83));
  for (const char* text : {"a", "b", "c"}) combo.AddString(text);
  EXPECT_EQ(combo.SetItemHeight(-1, 30), 0);
  EXPECT_EQ(combo.GetItemHeight(-1), 30);
  CRect window;
  combo.GetWindowRect(&window);
  // The field's height of 30 excludes the frame, which adds 6 to the window.
  EXPECT_EQ(window.Height(), 36);

  EXPECT_EQ(combo.SetItemHeight(0, 25), 0);
  EXPECT_EQ(combo.GetItemHeight(0), 25);
  // Without variable item heights one height serves the whole list, so setting it for item 0
  // changes item 2 and also "d", which is added later.
  EXPECT_EQ(combo.GetItemHeight(2), 25);
  combo.AddString("d");
  combo.ShowDropDown(TRUE);
  QAbstractItemView* view = Toolkit(combo)->view();
  EXPECT_EQ(view->visualRect(view->model()->index(3, 0)).height(), 25);
  combo.ShowDropDown(FALSE);
  EXPECT_EQ(combo.SetItemHeight(0, 0), CB_ERR);

  combo.SetHorizontalExtent(400);
  EXPECT_EQ(combo.GetHorizontalExtent(), 400u);
  // The extent reaches the toolkit as the width in each row's size hint, so a row that was never
  // touched shows it.
  EXPECT_EQ(view->model()->index(1, 0).data(Qt::SizeHintRole).toSize().width(), 400);
}

TEST_F(ComboBoxMoreTest, OwnerDrawsTheClosedSelectionField) {
  FieldDrawingCombo combo;
  ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                           CRect(10, 10, 160, 130), &host, 84));
  for (const char* text : {"rot", "gr\xFCn", "blau"}) combo.AddString(text);
  combo.SetCurSel(1);
  // Grabbing the picture makes the box paint itself, which is what calls DrawItem; the record may
  // hold earlier paints, so the last entry is the one examined.
  const uitest::WindowPicture picture = uitest::GrabWindow(combo.m_hWnd);
  ASSERT_FALSE(combo.fields.empty());
  const DRAWITEMSTRUCT& field = combo.fields.back();
  EXPECT_EQ(field.itemID, 1u);
  EXPECT_EQ(field.CtlType, static_cast<UINT>(ODT_COMBOBOX));
  EXPECT_EQ(field.hwndItem, combo.m_hWnd);
  const CRect rect(field.rcItem);
  ASSERT_FALSE(rect.IsRectEmpty());
  EXPECT_EQ(picture.At(rect.CenterPoint().x, rect.CenterPoint().y), RGB(200, 0, 0));
  EXPECT_EQ(combo.GetItemHeight(0), 20);
}

}  // namespace
