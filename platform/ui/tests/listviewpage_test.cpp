#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "platform/base/encoding.h"
#include "platform/ui/control.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/sysmetrics.h"
#include "uifixture.h"

namespace {

constexpr int kPagedList = 71;

// A virtual list of events that draws its rows itself and answers its own text requests, as the events
// bar's list does: the texts are made up from the row and column.
class PagedEventList : public CListCtrl {
 public:
  void DrawItem(LPDRAWITEMSTRUCT draw) override {
    drawn.push_back(static_cast<int>(draw->itemID));
    states.push_back(draw->itemState);
    rects.push_back(draw->rcItem);
    EXPECT_NE(draw->hDC, nullptr);
    // The texts come through the list's own request, as a drawing owner reads them.
    for (int column = 0; column < 3; ++column) texts.push_back(GetItemText(static_cast<int>(draw->itemID), column));
    CDC* dc = CDC::FromHandle(draw->hDC);
    dc->FillSolidRect(&draw->rcItem, (draw->itemState & ODS_SELECTED) ? RGB(0, 0, 128) : RGB(255, 255, 0));
  }
  void OnGetDispInfo(NMHDR* header, LRESULT* result) {
    auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
    asked.insert(info->item.iItem);
    CString text;
    text.Format("E%d.%d", info->item.iItem, info->item.iSubItem);
    std::strncpy(info->item.pszText, text.GetString(), static_cast<size_t>(info->item.cchTextMax) - 1);
    *result = 0;
  }
  void OnColumnClick(NMHDR* header, LRESULT* result) {
    clicked.push_back(reinterpret_cast<NMLISTVIEW*>(header)->iSubItem);
    *result = 0;
  }
  void OnKeyDown(NMHDR* header, LRESULT* result) {
    keys.push_back(reinterpret_cast<NMLVKEYDOWN*>(header)->wVKey);
    *result = 0;
  }
  void Forget() {
    drawn.clear();
    states.clear();
    rects.clear();
    texts.clear();
    asked.clear();
  }
  std::vector<int> drawn;
  std::vector<UINT> states;
  std::vector<RECT> rects;
  std::vector<CString> texts;
  std::set<int> asked;
  std::vector<int> clicked;
  std::vector<WORD> keys;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PagedEventList, CListCtrl)
  ON_NOTIFY_REFLECT(LVN_GETDISPINFO, OnGetDispInfo)
  ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
  ON_NOTIFY_REFLECT(LVN_KEYDOWN, OnKeyDown)
END_MESSAGE_MAP()

// The parent of a plain virtual list: answers only the wide request, with a text outside ASCII.
class WideAnsweringParent : public CWnd {
 public:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (header->code == LVN_GETDISPINFOA) ++narrowAsks;
    if (header->code != LVN_GETDISPINFOW) return CWnd::OnNotify(wParam, lParam, pResult);
    auto* info = reinterpret_cast<NMLVDISPINFOW*>(lParam);
    rows.insert(info->item.iItem);
    const std::u16string text = u"M\u00E4dchen " + std::u16string(1, static_cast<char16_t>(u'0' + info->item.iItem % 10));
    std::copy(text.begin(), text.end(), info->item.pszText);
    info->item.pszText[text.size()] = u'\0';
    return TRUE;
  }
  int narrowAsks = 0;
  std::set<int> rows;
};

class ListViewPageTest : public UiTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 420, 260), nullptr, 0));
  }
  // Every row asked for or drawn lies in the page that starts at the list's top row.
  static void ExpectOnlyThePage(const PagedEventList& list, const std::vector<int>& rows) {
    const int top = list.GetTopIndex(), page = list.GetCountPerPage();
    for (int row : rows) {
      EXPECT_GE(row, top);
      EXPECT_LE(row, top + page) << "row " << row << " is outside the page at " << top;
    }
  }
  CWnd host;
};

TEST_F(ListViewPageTest, OwnerDrawnVirtualListDrawsAndAsksOnlyForTheVisiblePage) {
  PagedEventList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_OWNERDRAWFIXED,
                          CRect(0, 0, 400, 240), &host, kPagedList));
  for (int c = 0; c < 3; ++c) list.InsertColumn(c, "Spalte", LVCFMT_LEFT, 90);
  ASSERT_TRUE(list.SetItemCountEx(100000, LVSICF_NOINVALIDATEALL));
  EXPECT_EQ(list.GetItemCount(), 100000);
  const int page = list.GetCountPerPage();
  EXPECT_GT(page, 3);
  EXPECT_LT(page, 20);
  EXPECT_EQ(list.GetTopIndex(), 0);

  uitest::PumpMessages();
  uitest::GrabWindow(list.m_hWnd);
  ASSERT_FALSE(list.drawn.empty());
  ExpectOnlyThePage(list, list.drawn);
  ExpectOnlyThePage(list, std::vector<int>(list.asked.begin(), list.asked.end()));
  EXPECT_EQ(*std::max_element(list.drawn.begin(), list.drawn.end()), page);  // the last, partly shown row
  // The record spans all three columns; the owner's text requests are the list's own, reflected to it.
  EXPECT_EQ(list.rects.front().left, 0);
  EXPECT_EQ(list.rects.front().right, 270);
  EXPECT_EQ(list.GetItemText(99999, 2), "E99999.2");

  // Bringing a far row into view puts it on the last whole row of the page.
  list.Forget();
  ASSERT_TRUE(list.EnsureVisible(50000, FALSE));
  EXPECT_EQ(list.GetTopIndex(), 50000 - page + 1);
  ASSERT_TRUE(list.SetItemState(50000, LVIS_SELECTED, LVIS_SELECTED));
  uitest::PumpMessages();
  uitest::GrabWindow(list.m_hWnd);
  ASSERT_FALSE(list.drawn.empty());
  ExpectOnlyThePage(list, list.drawn);
  ExpectOnlyThePage(list, std::vector<int>(list.asked.begin(), list.asked.end()));
  for (size_t i = 0; i < list.drawn.size(); ++i) {
    EXPECT_EQ((list.states[i] & ODS_SELECTED) != 0, list.drawn[i] == 50000) << "row " << list.drawn[i];
  }

  // One more row keeps the top row, and nothing outside the page is drawn or asked for.
  const int top = list.GetTopIndex();
  list.Forget();
  ASSERT_TRUE(list.SetItemCountEx(100001, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL));
  uitest::PumpMessages();
  EXPECT_EQ(list.GetItemCount(), 100001);
  EXPECT_EQ(list.GetTopIndex(), top);
  ExpectOnlyThePage(list, list.drawn);
  ExpectOnlyThePage(list, std::vector<int>(list.asked.begin(), list.asked.end()));

  // Redrawing a row outside the page paints nothing; a row inside it is drawn again.
  uitest::GrabWindow(list.m_hWnd);
  uitest::PumpMessages();  // the picture's own repaint
  list.Forget();
  ASSERT_TRUE(list.RedrawItems(10, 10));
  uitest::PumpMessages();
  EXPECT_TRUE(list.drawn.empty());
  EXPECT_TRUE(list.asked.empty());
  ASSERT_TRUE(list.RedrawItems(top + 1, top + 1));
  uitest::PumpMessages();
  EXPECT_NE(std::find(list.drawn.begin(), list.drawn.end(), top + 1), list.drawn.end());
  ExpectOnlyThePage(list, list.drawn);

  // Scrolling moves by whole rows; a column click and a key reach the list as reflected notifications.
  const int rowHeight = list.rects.empty() ? 0 : list.rects.front().bottom - list.rects.front().top;
  ASSERT_GT(rowHeight, 0);
  ASSERT_TRUE(list.Scroll(CSize(0, -3 * rowHeight)));
  EXPECT_EQ(list.GetTopIndex(), top - 3);
  uitest::ClickHeader(list.m_hWnd, 2);
  EXPECT_EQ(list.clicked, std::vector<int>{2});
  list.SetFocus();
  uitest::TypeKey(list.m_hWnd, VK_DOWN);
  EXPECT_EQ(list.keys, std::vector<WORD>{VK_DOWN});
}

TEST_F(ListViewPageTest, VirtualListAsksNarrowThenWideTextsForVisibleCells) {
  WideAnsweringParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA, CRect(0, 0, 280, 180), &parent, 72));
  list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
  list.SetItemCount(5000);
  EXPECT_EQ(list.GetItemText(1234, 0), "M\xE4" "dchen 4");
  EXPECT_EQ(parent.narrowAsks, 1);
  parent.rows.clear();
  const uitest::WindowPicture picture = uitest::GrabWindow(list.m_hWnd);
  ASSERT_GT(picture.width, 0);
  ASSERT_FALSE(parent.rows.empty());
  EXPECT_EQ(*parent.rows.begin(), 0);
  EXPECT_LE(*parent.rows.rbegin(), list.GetCountPerPage());
  // Shrinking the count drops the rows past the end.
  list.SetItemCount(3);
  EXPECT_EQ(list.GetItemCount(), 3);
  EXPECT_EQ(list.GetTopIndex(), 0);
}

// Records activations as the list's parent hears them.
class ActivationParent : public CWnd {
 public:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override {
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->code == LVN_ITEMACTIVATE) activated.push_back(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
    return CWnd::OnNotify(wParam, lParam, pResult);
  }
  std::vector<int> activated;
};

TEST_F(ListViewPageTest, GridLinesAndTwoClickActivation) {
  ActivationParent parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 200), nullptr, 0));
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 280, 180), &parent, 74));
  list.InsertColumn(0, "Name", LVCFMT_LEFT, 100);
  list.InsertColumn(1, "Typ", LVCFMT_LEFT, 100);
  for (int i = 0; i < 3; ++i) list.InsertItem(i, "x");
  const COLORREF grid = GetSysColor(COLOR_BTNFACE);
  auto gridPixels = [&] {
    const uitest::WindowPicture picture = uitest::GrabWindow(list.m_hWnd);
    return static_cast<int>(std::count(picture.pixels.begin(), picture.pixels.end(), grid));
  };
  // A line under each of the three rows across both columns, and one right of each cell.
  const int plain = gridPixels();
  list.SetExtendedStyle(LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_TWOCLICKACTIVATE);
  EXPECT_GE(gridPixels(), plain + 3 * 200);

  // The first click selects a row, the second on the selected row activates it; a double click activates.
  const POINT inRow{50, 60};
  uitest::Click(list.m_hWnd, inRow);
  const int selected = list.GetNextItem(-1, LVNI_SELECTED);
  ASSERT_GE(selected, 0);
  EXPECT_TRUE(parent.activated.empty());
  uitest::Click(list.m_hWnd, inRow);
  EXPECT_EQ(parent.activated, std::vector<int>{selected});
  list.SetExtendedStyle(LVS_EX_GRIDLINES);
  uitest::Click(list.m_hWnd, inRow);
  EXPECT_EQ(parent.activated.size(), 1u);
  uitest::DoubleClick(list.m_hWnd, inRow);
  EXPECT_EQ(parent.activated.back(), selected);
}

// Records where the list's own mouse messages arrive, then lets the list handle them.
class ClickedList : public CListCtrl {
 public:
  afx_msg void OnLButtonDown(UINT flags, CPoint point) {
    pressed.push_back(point);
    CListCtrl::OnLButtonDown(flags, point);
  }
  std::vector<CPoint> pressed;
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ClickedList, CListCtrl)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

TEST_F(ListViewPageTest, RowRectanglesAndClicksShareTheClientCoordinates) {
  ClickedList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 280, 180), &host, 75));
  for (int c = 0; c < 3; ++c) list.InsertColumn(c, "Spalte", LVCFMT_LEFT, 150);
  for (int i = 0; i < 30; ++i) list.InsertItem(i, "Zeile");
  CRect first, second;
  ASSERT_TRUE(list.GetItemRect(0, &first, LVIR_BOUNDS));
  ASSERT_TRUE(list.GetItemRect(1, &second, LVIR_BOUNDS));
  EXPECT_EQ(first.Width(), 450);  // across all columns
  EXPECT_GT(first.top, 0);        // below the header
  EXPECT_GT(first.Height(), 0);
  EXPECT_EQ(second, CRect(first.left, first.bottom, first.right, first.bottom + first.Height()));
  CRect none;
  EXPECT_FALSE(list.GetItemRect(30, &none, LVIR_BOUNDS));
  EXPECT_FALSE(list.GetItemRect(-1, &none, LVIR_BOUNDS));
  EXPECT_FALSE(list.GetItemRect(0, &none, 1));

  // A click in a row's rectangle reaches the list at that point, and the list takes the focus and selects
  // that row.
  CEdit other;
  ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(290, 0, 400, 20), &host, 76));
  other.SetFocus();
  const CPoint inThird(first.left + 20, first.top + 2 * first.Height() + first.Height() / 2);
  uitest::Click(list.m_hWnd, inThird);
  EXPECT_EQ(list.pressed, std::vector<CPoint>{inThird});
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 2);
  EXPECT_EQ(CWnd::GetFocus(), &list);

  // Scrolling moves the rectangles, also of the rows that leave the view.
  list.Scroll(CSize(40, 5 * first.Height()));
  ASSERT_EQ(list.GetTopIndex(), 5);
  CRect moved, top;
  ASSERT_TRUE(list.GetItemRect(0, &moved, LVIR_BOUNDS));
  ASSERT_TRUE(list.GetItemRect(5, &top, LVIR_BOUNDS));
  EXPECT_EQ(moved, CRect(first.left - 40, first.top - 5 * first.Height(), first.right - 40, first.top - 4 * first.Height()));
  EXPECT_EQ(top, CRect(first.left - 40, first.top, first.right - 40, first.bottom));
  list.DestroyWindow();
}

TEST_F(ListViewPageTest, InsertedColumnsKeepTheirFormat) {
  CListCtrl list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 300, 200), &host, 73));
  list.InsertColumn(0, "A", LVCFMT_RIGHT, 50);
  list.InsertColumn(0, "B", LVCFMT_CENTER, 50);  // before A, which moves to column 1
  list.InsertColumn(2, "C", LVCFMT_LEFT, 50);
  const int expected[] = {LVCFMT_CENTER, LVCFMT_RIGHT, LVCFMT_LEFT};
  for (int c = 0; c < 3; ++c) {
    LVCOLUMN column{LVCF_FMT, -1, 0, nullptr, 0, 0, 0, 0};
    ASSERT_TRUE(list.GetColumn(c, &column));
    EXPECT_EQ(column.fmt, expected[c]) << "column " << c;
  }
}

}  // namespace

namespace {

// An owner-drawn virtual list over the host with one column of the width.
bool MakePagedList(PagedEventList& list, CWnd& host, int width = 90) {
  if (!list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_OWNERDRAWFIXED, CRect(0, 0, 400, 240),
                   &host, kPagedList)) {
    return false;
  }
  list.InsertColumn(0, "Spalte", LVCFMT_LEFT, width);
  return true;
}

TEST_F(ListViewPageTest, CountChangesRepaintOnlyTheRowsThatCameOrWentOnThePage) {
  PagedEventList list;
  ASSERT_TRUE(MakePagedList(list, host));
  ASSERT_TRUE(list.SetItemCountEx(100000, LVSICF_NOINVALIDATEALL));
  uitest::PumpMessages();
  const int page = list.GetCountPerPage();
  ASSERT_FALSE(list.drawn.empty());

  // Rows that come or go beyond the page are not drawn, nor are the rows that stay.
  for (int count : {100001, 99990}) {
    list.Forget();
    ASSERT_TRUE(list.SetItemCountEx(count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL));
    uitest::PumpMessages();
    EXPECT_TRUE(list.drawn.empty()) << count;
    EXPECT_EQ(list.GetItemCount(), count);
  }
  // Within a page without a scroll bar: growing draws the new rows only, shrinking none of those that stay.
  ASSERT_TRUE(list.SetItemCountEx(3, 0));
  EXPECT_EQ(list.GetItemCount(), 3);
  uitest::PumpMessages();
  list.Forget();
  ASSERT_TRUE(list.SetItemCountEx(page / 2, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL));
  uitest::PumpMessages();
  ASSERT_FALSE(list.drawn.empty());
  EXPECT_EQ(*std::min_element(list.drawn.begin(), list.drawn.end()), 3);
  list.Forget();
  ASSERT_TRUE(list.SetItemCountEx(2, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL));
  uitest::PumpMessages();
  EXPECT_TRUE(list.drawn.empty());
  // Without LVSICF_NOINVALIDATEALL the whole page is drawn.
  list.Forget();
  ASSERT_TRUE(list.SetItemCountEx(page / 2 + 1, 0));
  uitest::PumpMessages();
  EXPECT_EQ(list.drawn.front(), 0);
}

TEST_F(ListViewPageTest, InvalidatingTheListRedrawsItsRowsAndColumnsTakeAnyWidth) {
  PagedEventList list;
  ASSERT_TRUE(MakePagedList(list, host, 15));
  list.InsertColumn(1, "Name", LVCFMT_LEFT, 0);
  EXPECT_EQ(list.GetColumnWidth(0), 15);
  EXPECT_EQ(list.GetColumnWidth(1), 0);
  ASSERT_TRUE(list.SetItemCountEx(50, LVSICF_NOINVALIDATEALL));
  uitest::PumpMessages();
  list.Forget();
  list.Invalidate();
  uitest::PumpMessages();
  EXPECT_FALSE(list.drawn.empty());
  EXPECT_EQ(list.drawn.front(), 0);
}

TEST_F(ListViewPageTest, ARefillThroughAnEmptyListEndsAsIfTheRowsHadGoneAndComeBack) {
  PagedEventList list;
  ASSERT_TRUE(MakePagedList(list, host));
  ASSERT_TRUE(list.SetItemCountEx(100000, LVSICF_NOINVALIDATEALL));
  EXPECT_EQ(list.GetItemCount(), 100000);  // a count set is the count read back at once
  ASSERT_TRUE(list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
  ASSERT_TRUE(list.SetItemState(60000, LVIS_SELECTED, LVIS_SELECTED));
  ASSERT_TRUE(list.EnsureVisible(50000, FALSE));
  ASSERT_GT(list.GetTopIndex(), 0);
  uitest::PumpMessages();

  // Emptied and filled again with the same number of rows, without a message between.
  list.Forget();
  ASSERT_TRUE(list.SetItemCountEx(0, LVSICF_NOINVALIDATEALL));
  ASSERT_TRUE(list.SetItemCountEx(100000, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL));
  uitest::PumpMessages();
  EXPECT_EQ(list.GetItemCount(), 100000);
  EXPECT_EQ(list.GetTopIndex(), 0);
  EXPECT_EQ(list.GetItemState(3, LVIS_SELECTED | LVIS_FOCUSED), 0u);
  EXPECT_EQ(list.GetItemState(60000, LVIS_SELECTED), 0u);
  EXPECT_EQ(list.GetSelectedCount(), 0u);
  // The rows came back: the page is drawn anew.
  ASSERT_FALSE(list.drawn.empty());
  EXPECT_EQ(*std::min_element(list.drawn.begin(), list.drawn.end()), 0);

  // Down to 10 and up to 20 between two messages: rows 10 on lose their selection, rows 0 to 9 keep it.
  ASSERT_TRUE(list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED));
  ASSERT_TRUE(list.SetItemState(15, LVIS_SELECTED, LVIS_SELECTED));
  ASSERT_TRUE(list.SetItemCountEx(10, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL));
  ASSERT_TRUE(list.SetItemCountEx(20, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL));
  EXPECT_EQ(list.GetItemCount(), 20);
  EXPECT_EQ(list.GetItemState(2, LVIS_SELECTED), static_cast<UINT>(LVIS_SELECTED));
  EXPECT_EQ(list.GetItemState(15, LVIS_SELECTED), 0u);
}

}  // namespace
