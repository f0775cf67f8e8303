/*
 * Drives a report-mode list control both through its CListCtrl interface and through the
 * QTreeWidget beneath it, and checks what its parent window is told. Message maps route the
 * notifications by the id kList to handlers that write them into file-level globals, and the tests
 * compare those records with exact sequences. The globals outlive a test, so they are reset before
 * each use and again after preparatory steps whose events do not matter. The handlers also answer
 * the control, which lets a test steer row drawing and label editing from the parent's side.
 */
#include <QHeaderView>
#include <QImage>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "platform/ui/controlcommon.h"
#include "platform/ui/dc.h"
#include "platform/ui/internal/windowinternal.h"
#include "uifixture.h"

namespace {

const UINT kList = 9;
const COLORREF kRowBack = RGB(0, 90, 200);
const COLORREF kOwnFill = RGB(0, 160, 0);
const COLORREF kMark = RGB(255, 0, 0);

std::vector<std::string> g_listEvents;
std::vector<DWORD> g_stages;
LRESULT g_prepaintAnswer = CDRF_NOTIFYITEMDRAW;

class ListParent : public CWnd {
 public:
  afx_msg void OnItemChanged(NMHDR* hdr, LRESULT*) {
    auto* change = reinterpret_cast<NMLISTVIEW*>(hdr);
    // The state image index sits in bits 12 to 15 of an item's state, so the shift drops the
    // selection and focus bits below it. Index 1 is an empty check box and 2 a ticked one: 0x1000
    // turning into 0x2000 is recorded as "1->2".
    g_listEvents.push_back("changed " + std::to_string(change->iItem) + " " + std::to_string(change->uOldState >> 12) +
                       "->" + std::to_string(change->uNewState >> 12));
  }
  afx_msg void OnClick(NMHDR* hdr, LRESULT*) {
    g_listEvents.push_back("click " + std::to_string(reinterpret_cast<NMLISTVIEW*>(hdr)->iItem));
  }
  afx_msg void OnColumnClick(NMHDR* hdr, LRESULT*) {
    g_listEvents.push_back("column " + std::to_string(reinterpret_cast<NMLISTVIEW*>(hdr)->iSubItem));
  }
  // Row 0 gets a mark after its default drawing, row 1 a background of its own, row 2 is filled by the
  // parent alone.
  afx_msg void OnCustomDraw(NMHDR* hdr, LRESULT* result) {
    auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(hdr);
    // Row announcements are stored as 0x100 plus the row, so 0x102 means row 2 before painting.
    // The other stages keep their own values, which do not collide with these: CDDS_PREPAINT is 1
    // and the item stages start at 0x10000.
    g_stages.push_back(draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT ? 0x100 + draw->nmcd.dwItemSpec
                                                                   : draw->nmcd.dwDrawStage);
    *result = CDRF_DODEFAULT;
    // The answer to this first stage decides whether the control announces single rows at all. It
    // is a global so that a test can change it between two paintings.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) *result = g_prepaintAnswer;
    if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && draw->nmcd.dwItemSpec == 1) {
      // The colours written into the structure are used by the control's default drawing, and
      // CDRF_NEWFONT is the answer that goes with such a change.
      draw->clrText = RGB(255, 255, 255);
      draw->clrTextBk = kRowBack;
      *result = CDRF_NEWFONT;
    }
    // The stage after an item's painting is sent only on request. Row 0 alone requests it, so the
    // branch that draws the mark needs no row check.
    if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && draw->nmcd.dwItemSpec == 0) *result = CDRF_NOTIFYPOSTPAINT;
    if (draw->nmcd.dwDrawStage == CDDS_ITEMPOSTPAINT && draw->nmcd.hdc) {
      const RECT& rc = draw->nmcd.rc;
      CDC::FromHandle(draw->nmcd.hdc)->FillSolidRect(rc.right - 6, rc.top, 6, rc.bottom - rc.top, kMark);
    }
    if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && draw->nmcd.dwItemSpec == 2) {
      // The fill has to happen before returning CDRF_SKIPDEFAULT, as the control then draws
      // nothing of its own for this row.
      if (draw->nmcd.hdc) CDC::FromHandle(draw->nmcd.hdc)->FillSolidRect(&draw->nmcd.rc, kOwnFill);
      *result = CDRF_SKIPDEFAULT;
    }
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ListParent, CWnd)
  ON_NOTIFY(LVN_ITEMCHANGED, kList, OnItemChanged)
  ON_NOTIFY(NM_CLICK, kList, OnClick)
  ON_NOTIFY(LVN_COLUMNCLICK, kList, OnColumnClick)
  ON_NOTIFY(NM_CUSTOMDRAW, kList, OnCustomDraw)
END_MESSAGE_MAP()

class ListCtrlTest : public UiTest {
 protected:
  // Both columns are 120 pixels wide; the drawing test relies on that width for the positions of
  // its samples.
  void SetUp() override {
    g_listEvents.clear();
    g_stages.clear();
    g_prepaintAnswer = CDRF_NOTIFYITEMDRAW;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 300), nullptr, 0));
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 280, 280), &parent, kList));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
    list.InsertColumn(1, "Wert", LVCFMT_LEFT, 120);
  }
  // Rows are appended in the given order, and the item data goes to the index InsertItem returned.
  // Sorting later sees only this data, not the text.
  void AddRows(const std::vector<std::pair<LPCSTR, LPARAM>>& rows) {
    for (const auto& [text, data] : rows) {
      const int at = list.InsertItem(list.GetItemCount(), text);
      list.SetItemData(at, static_cast<DWORD_PTR>(data));
    }
  }
  // The cast is unchecked: it relies on a report list being backed by a QTreeWidget.
  QTreeWidget* Tree() { return static_cast<QTreeWidget*>(platform::ui::WidgetOf(list.m_hWnd)); }
  ListParent parent;
  CListCtrl list;
};

TEST_F(ListCtrlTest, CheckBoxesFollowSetCheckAndTheUser) {
  list.SetExtendedStyle(LVS_EX_CHECKBOXES);
  EXPECT_EQ(list.GetExtendedStyle() & LVS_EX_CHECKBOXES, static_cast<DWORD>(LVS_EX_CHECKBOXES));
  AddRows({{"a", 1}, {"b", 2}, {"c", 3}});
  // Filling the list is silent even with check boxes on. The boxes start at state image 1, which
  // is why the first change of each row below reads "1->2".
  EXPECT_TRUE(g_listEvents.empty());
  list.SetCheck(1);
  // Ticking and clearing the same row must give two notifications, not one combined or none.
  list.SetCheck(2, TRUE);
  list.SetCheck(2, FALSE);
  EXPECT_EQ(g_listEvents, (std::vector<std::string>{"changed 1 1->2", "changed 2 1->2", "changed 2 2->1"}));
  const BOOL want[] = {FALSE, TRUE, FALSE};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(list.GetCheck(i), want[i]) << i;

  // The user's space bar on the current item toggles its box.
  g_listEvents.clear();
  // The space bar acts on the focused row, so row 0 is focused first. The events this causes are
  // cleared next, leaving only the toggle to compare.
  list.SetItemState(0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
  g_listEvents.clear();
  Tree()->setFocus();
  uitest::TypeKey(list.m_hWnd, VK_SPACE, " ");
  EXPECT_TRUE(list.GetCheck(0));
  EXPECT_EQ(g_listEvents, std::vector<std::string>{"changed 0 1->2"});
  // Text changes of the first column are no check box change.
  g_listEvents.clear();
  list.SetItemText(0, 0, "neu");
  EXPECT_TRUE(g_listEvents.empty());
}

// The direction arrives as the sort's extra parameter: for data 30 and 10 the result is 20 with 1
// and -20 with -1, which reverses the order. The values here are small, so narrowing to int keeps
// the sign.
int ByData(LPARAM a, LPARAM b, LPARAM direction) { return static_cast<int>((a - b) * direction); }

TEST_F(ListCtrlTest, SortItemsOrdersByTheCallbackStablyAndKeepsSelection) {
  // Rows b and d share the data 10, and b was inserted first. It must stay ahead of d in both
  // directions, so the descending order is "acbd" and not the plain reverse "acdb".
  struct Case {
    LPARAM direction;
    std::string order;
  } cases[] = {{1, "bdca"}, {-1, "acbd"}};
  for (const Case& c : cases) {
    list.DeleteAllItems();
    AddRows({{"a", 30}, {"b", 10}, {"c", 20}, {"d", 10}});
    // Row c starts at index 2. Ascending it ends at index 2 again, descending at index 1, so the
    // second case shows that the selection moves with the row instead of staying at its index.
    list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    g_listEvents.clear();
    EXPECT_TRUE(list.SortItems(&ByData, static_cast<DWORD_PTR>(c.direction)));
    std::string order;
    for (int i = 0; i < list.GetItemCount(); ++i) order += list.GetItemText(i, 0).GetString();
    EXPECT_EQ(order, c.order);
    const int selected = list.GetNextItem(-1, LVNI_SELECTED);
    ASSERT_GE(selected, 0);
    EXPECT_EQ(list.GetItemText(selected, 0), CString("c"));
    EXPECT_EQ(list.GetSelectedCount(), 1u);
    EXPECT_TRUE(g_listEvents.empty());
  }
}

TEST_F(ListCtrlTest, CustomDrawColoursRowsAndSkipsThem) {
  AddRows({{"a", 1}, {"b", 2}, {"c", 3}});
  list.SetItemText(0, 1, "zwei");
  QTreeWidget* tree = Tree();
  // Grabbing paints the viewport into an image, which runs OnCustomDraw. Both the recorded stages
  // and the pixels below come from this painting.
  const QImage image = tree->viewport()->grab().toImage();
  EXPECT_EQ(g_stages, (std::vector<DWORD>{CDDS_PREPAINT, 0x100, CDDS_ITEMPOSTPAINT, 0x101, 0x102}));
  auto color = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
  auto background = [&](int row) {
    const QRect rect = tree->visualItemRect(tree->topLevelItem(row));
    // The sample lies 100 pixels in, inside the 120-pixel first column and well past its
    // one-letter text, so it reads the background.
    return image.pixelColor(rect.left() + 100, rect.center().y());
  };
  EXPECT_EQ(background(1), QColor(GetRValue(kRowBack), GetGValue(kRowBack), GetBValue(kRowBack)));
  EXPECT_NE(background(0), background(1));
  // A skipped row shows no text: its first column is one colour, unlike a row drawn by default.
  auto uniform = [&](int row) {
    const QRect rect = tree->visualItemRect(tree->topLevelItem(row));
    for (int x = rect.left(); x < rect.left() + 60; ++x) {
      for (int y = rect.top(); y <= rect.bottom(); ++y) {
        if (image.pixel(x, y) != image.pixel(rect.left(), rect.top())) return false;
      }
    }
    return true;
  };
  EXPECT_FALSE(uniform(0));
  EXPECT_TRUE(uniform(2));
  // What the parent drew through the context shows at the row's place, over the default drawing.
  const QRect filled = tree->visualItemRect(tree->topLevelItem(2));
  EXPECT_EQ(image.pixelColor(filled.left(), filled.top()), color(kOwnFill));
  // This is the opposite corner of the first column: 119 pixels on is its last pixel, and QRect's
  // bottom() is inclusive. With the corner above it shows that the fill spans the column.
  EXPECT_EQ(image.pixelColor(filled.left() + 119, filled.bottom()), color(kOwnFill));
  const QRect marked = tree->visualRect(tree->model()->index(0, 1));
  // right() is inclusive too, so this pixel falls in the 6-pixel mark at the row's right end.
  EXPECT_EQ(image.pixelColor(marked.right(), marked.center().y()), color(kMark));
  bool textKept = false;  // the second column's text is still there beside the mark
  // The scan stops short of the mark, so a differing pixel can only come from the text "zwei" and
  // not from the mark itself.
  for (int x = marked.left(); x < marked.right() - 6; ++x) {
    for (int y = marked.top(); y <= marked.bottom(); ++y) textKept |= image.pixel(x, y) != image.pixel(marked.left(), marked.top());
  }
  EXPECT_TRUE(textKept);

  // Without CDRF_NOTIFYITEMDRAW the rows are not announced.
  g_stages.clear();
  g_prepaintAnswer = CDRF_DODEFAULT;
  tree->viewport()->grab();
  EXPECT_EQ(g_stages, std::vector<DWORD>{CDDS_PREPAINT});
}

TEST_F(ListCtrlTest, ClicksOnRowsAndColumnHeadingsAreNotified) {
  AddRows({{"a", 1}, {"b", 2}});
  QTreeWidget* tree = Tree();
  const QRect row = tree->visualItemRect(tree->topLevelItem(1));
  // Item rectangles are relative to the viewport, which lies below the header, while the click is
  // addressed to the whole list window. Without the mapping the point would land too high.
  const QPoint inRow = tree->viewport()->mapTo(tree, row.center());
  uitest::Click(list.m_hWnd, POINT{inRow.x(), inRow.y()});
  const QPoint heading = tree->header()->mapTo(tree, QPoint(tree->header()->sectionPosition(1) + 10, 5));
  uitest::Click(list.m_hWnd, POINT{heading.x(), heading.y()});
  std::vector<std::string> clicks;
  // A click on a row may also report state changes. They are filtered out by their prefix, as only
  // the click notifications and their order matter here.
  for (const std::string& e : g_listEvents) {
    if (e.rfind("changed", 0) != 0) clicks.push_back(e);
  }
  EXPECT_EQ(clicks, (std::vector<std::string>{"click 1", "column 1"}));
}

}  // namespace

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

// The handlers take their answers from here and append what they hear, so a fresh value per case
// sets the parent's behaviour and empties the record together.
struct LabelEdit {
  bool refuseBegin = false;
  BOOL acceptEnd = TRUE;
  std::vector<std::string> seen;
};
LabelEdit g_label;

class EditingParent : public CWnd {
 public:
  afx_msg void OnBegin(NMHDR* hdr, LRESULT* result) {
    auto* info = reinterpret_cast<NMLVDISPINFO*>(hdr);
    // The begin notification must carry the old text and the item data, hence "begin alt 7". A
    // nonzero result refuses the edit.
    g_label.seen.push_back(std::string("begin ") + info->item.pszText + " " + std::to_string(info->item.lParam));
    *result = g_label.refuseBegin;
  }
  afx_msg void OnEnd(NMHDR* hdr, LRESULT* result) {
    auto* info = reinterpret_cast<NMLVDISPINFO*>(hdr);
    // A null text is how the control reports a cancelled edit; it has to be tested before a string
    // is built from it.
    g_label.seen.push_back(std::string("end ") + (info->item.pszText ? info->item.pszText : "(cancelled)"));
    *result = g_label.acceptEnd;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(EditingParent, CWnd)
  ON_NOTIFY(LVN_BEGINLABELEDIT, kList, OnBegin)
  ON_NOTIFY(LVN_ENDLABELEDIT, kList, OnEnd)
END_MESSAGE_MAP()

TEST_F(UiTest, LabelEditingAsksTheParentBeforeAndAfter) {
  struct Case {
    bool refuseBegin;
    BOOL acceptEnd;
    int key;  // what the user presses in the edit field; 0 when no field is expected
    std::vector<std::string> seen;
    const char* text;
  } cases[] = {
      {false, TRUE, Qt::Key_Return, {"begin alt 7", "end neu\xE4"}, "neu\xE4"},
      {false, FALSE, Qt::Key_Return, {"begin alt 7", "end neu\xE4"}, "alt"},
      {false, TRUE, Qt::Key_Escape, {"begin alt 7", "end (cancelled)"}, "alt"},
      {true, TRUE, 0, {"begin alt 7"}, "alt"},
  };
  for (const Case& c : cases) {
    EditingParent parent;
    ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_EDITLABELS, CRect(0, 0, 280, 180), &parent, kList));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 150);
    list.InsertItem(0, "alt");
    list.SetItemData(0, 7);
    g_label = LabelEdit{c.refuseBegin, c.acceptEnd, {}};
    // The call returns null even when editing starts, so the edit field is looked up as a child of
    // the list's widget instead.
    EXPECT_EQ(list.EditLabel(0), nullptr);
    auto* field = platform::ui::WidgetOf(list.m_hWnd)->findChild<QLineEdit*>();
    EXPECT_EQ(field != nullptr, c.key != 0);
    if (field) {
      // The text is given as Latin-1, so the single byte 0xE4 must come back unchanged in the end
      // notification and, if accepted, in the item.
      field->setText(QString::fromLatin1("neu\xE4"));
      QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
      QApplication::sendEvent(field, &press);
      // Runs whatever the key press left queued before the record and the item's text are
      // compared.
      uitest::PumpMessages();
    }
    EXPECT_EQ(g_label.seen, c.seen);
    EXPECT_EQ(list.GetItemText(0, 0), CString(c.text));
    parent.DestroyWindow();
  }
}

}  // namespace
