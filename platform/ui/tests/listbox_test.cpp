#include <QListWidget>
#include <QScrollBar>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/ui/checklistbox.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/internal/windowinternal.h"
#include "uifixture.h"

namespace {

std::vector<std::string> g_listBoxNotes;

// Pictures to look at once by eye, written only when UITEST_IMAGE_DIR names a folder.
void SaveForTheEye(HWND hWnd, const char* name) {
  if (const char* dir = std::getenv("UITEST_IMAGE_DIR")) {
    EXPECT_TRUE(uitest::SaveWindowImage(hWnd, (std::string(dir) + "/" + name).c_str()));
  }
}

class ListBoxHost : public CWnd {
 public:
  afx_msg void OnCheckChange() { g_listBoxNotes.push_back("check changed"); }
  afx_msg void OnSelChange() { g_listBoxNotes.push_back("selection " + std::to_string(pressed ? pressed->GetCurSel() : -1)); }
  CListBox* pressed = nullptr;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ListBoxHost, CWnd)
  ON_CONTROL(CLBN_CHKCHANGE, 50, OnCheckChange)
  ON_LBN_SELCHANGE(54, OnSelChange)
END_MESSAGE_MAP()

// Records each row it is asked to draw: the left edge it gets and whether the box left of it is drawn.
class RecordingCheckList : public CCheckListBox {
 public:
  void DrawItem(LPDRAWITEMSTRUCT d) override {
    CDC* dc = CDC::FromHandle(d->hDC);
    const int boxTop = d->rcItem.top + (d->rcItem.bottom - d->rcItem.top - 13) / 2;
    const COLORREF corner = dc ? dc->GetPixel(d->rcItem.left - 14, boxTop) : CLR_INVALID;
    rows.push_back({static_cast<int>(d->itemID), d->rcItem.left, corner != CLR_INVALID && corner != GetSysColor(COLOR_WINDOW)});
  }
  void MeasureItem(LPMEASUREITEMSTRUCT m) override { m->itemHeight = 18; }
  struct Row {
    int id;
    LONG left;
    bool boxDrawn;
  };
  std::vector<Row> rows;
};

class ListBoxTest : public UiTest {
 protected:
  void SetUp() override {
    g_listBoxNotes.clear();
    ASSERT_TRUE(host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 300, 240), nullptr, 0));
  }
  POINT Centre(const CListBox& box, int row, int x = -1) {
    RECT r{};
    EXPECT_NE(box.GetItemRect(row, &r), LB_ERR);
    return POINT{x >= 0 ? r.left + x : (r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  ListBoxHost host;
};

TEST_F(ListBoxTest, CheckListTogglesByBoxClickAndSpaceAndDrawsTheBoxBeforeTheRow) {
  RecordingCheckList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY,
                          CRect(0, 0, 200, 150), &host, 50));
  for (const char* text : {"Fp1", "Fp2", "F3", "F4", "C3"}) list.AddString(text);
  list.Enable(1, FALSE);
  uitest::Click(list.m_hWnd, Centre(list, 2, 7));
  list.SetCurSel(4);
  uitest::KeyDown(list.m_hWnd, VK_SPACE, " ");
  uitest::Click(list.m_hWnd, Centre(list, 1, 7));   // disabled row: no change
  uitest::Click(list.m_hWnd, Centre(list, 3, 100));  // beside the box: selects only
  EXPECT_EQ(g_listBoxNotes, (std::vector<std::string>{"check changed", "check changed"}));
  const int expected[] = {0, 0, 1, 0, 1};
  for (int row = 0; row < 5; ++row) EXPECT_EQ(list.GetCheck(row), expected[row]) << row;
  EXPECT_EQ(list.GetCurSel(), 3);
  EXPECT_FALSE(list.IsEnabled(1));
  EXPECT_EQ(list.GetCheck(5), LB_ERR);

  list.rows.clear();
  const uitest::WindowPicture picture = uitest::GrabWindow(list.m_hWnd);
  ASSERT_EQ(list.rows.size(), 5u);
  for (const auto& row : list.rows) {
    EXPECT_EQ(row.left, 15) << row.id;
    EXPECT_TRUE(row.boxDrawn) << row.id;
    // The tick of a checked box is drawn in the button text colour.
    RECT r{};
    list.GetItemRect(row.id, &r);
    int tick = 0;
    for (int y = r.top; y < r.bottom; ++y) {
      for (int x = 3; x < 13; ++x) tick += picture.At(x + 1, y + 1) == GetSysColor(COLOR_BTNTEXT);  // 1-pixel border
    }
    EXPECT_EQ(tick > 0, expected[row.id] == 1) << row.id;
  }
  SaveForTheEye(list.m_hWnd, "checklist.png");

  // The three-state style steps through indeterminate; the plain style leaves the check to the owner.
  struct Case {
    UINT style;
    std::vector<int> checks;
  } cases[] = {{BS_AUTO3STATE, {1, 2, 0}}, {BS_CHECKBOX, {0, 0, 0}}, {BS_AUTOCHECKBOX, {1, 0, 1}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    list.SetCheckStyle(c.style);
    list.SetCheck(0, 0);
    g_listBoxNotes.clear();
    for (int expectedCheck : c.checks) {
      uitest::MouseDown(list.m_hWnd, Centre(list, 0, 7));
      uitest::MouseUp(list.m_hWnd, Centre(list, 0, 7));
      EXPECT_EQ(list.GetCheck(0), expectedCheck);
    }
    EXPECT_EQ(g_listBoxNotes.size(), c.checks.size());
  }
}

TEST_F(ListBoxTest, ItemHeightsSetByTheOwner) {
  // A box of fixed heights: the height measured on a row, made one and a half times as high, holds for every
  // row, those added later too.
  CListBox fixed;
  ASSERT_TRUE(fixed.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS, CRect(0, 0, 200, 150), &host, 51));
  fixed.AddString("");
  const int measured = fixed.GetItemHeight(0);
  ASSERT_GT(measured, 0);
  fixed.DeleteString(0);
  const int taller = measured + measured / 2;
  EXPECT_EQ(fixed.SetItemHeight(0, static_cast<UINT>(taller)), 0);
  EXPECT_EQ(fixed.GetItemHeight(0), taller) << "an empty box";
  for (const char* text : {"E:", "F:"}) fixed.AddString(text);
  for (int row = 0; row < 2; ++row) {
    RECT r{};
    ASSERT_NE(fixed.GetItemRect(row, &r), LB_ERR);
    EXPECT_EQ(r.bottom - r.top, taller) << row;
    EXPECT_EQ(r.top, row * taller) << row;
  }
  for (const UINT wrong : {0u, 256u}) EXPECT_EQ(fixed.SetItemHeight(0, wrong), LB_ERR) << wrong;
  EXPECT_EQ(fixed.GetItemHeight(1), taller);

  // A box of variable heights: the one row.
  CListBox variable;
  ASSERT_TRUE(variable.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWVARIABLE | LBS_HASSTRINGS, CRect(0, 0, 200, 150),
                              &host, 52));
  for (const char* text : {"a", "b"}) variable.AddString(text);
  const int before = variable.GetItemHeight(0);
  EXPECT_EQ(variable.SetItemHeight(1, 30), 0);
  EXPECT_EQ(variable.GetItemHeight(1), 30);
  EXPECT_EQ(variable.GetItemHeight(0), before);
  EXPECT_EQ(variable.SetItemHeight(2, 30), LB_ERR);
}

// Notes the presses on its rows; with `swallow` they go no further than its own handler.
class PressedList : public CListBox {
 public:
  afx_msg void OnLButtonDown(UINT flags, CPoint point) {
    presses.push_back(point);
    // As a list that selects the row itself before the default handling.
    if (selectFirst >= 0) SetCurSel(selectFirst);
    if (!swallow) CListBox::OnLButtonDown(flags, point);
  }
  std::vector<CPoint> presses;
  bool swallow = false;
  int selectFirst = -1;
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PressedList, CListBox)
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

TEST_F(ListBoxTest, ClicksOnTheRowsAreTheListBoxsMessagesInClientCoordinates) {
  PressedList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_NOTIFY, CRect(0, 0, 200, 150), &host, 54));
  host.pressed = &list;
  for (const char* text : {"Fp1", "Fp2", "F3"}) list.AddString(text);
  const POINT second = Centre(list, 1, 30);
  uitest::Click(list.m_hWnd, second);
  ASSERT_EQ(list.presses.size(), 1u);
  EXPECT_EQ(list.presses[0], CPoint(second));
  EXPECT_EQ(list.GetCurSel(), 1);
  // A press its handler keeps to itself selects nothing.
  list.swallow = true;
  uitest::Click(list.m_hWnd, Centre(list, 2, 30));
  EXPECT_EQ(list.presses.size(), 2u);
  EXPECT_EQ(list.GetCurSel(), 1);
  // Every click on a row that reaches the box tells the selection once, when the button goes up: also on
  // the row selected already, and on a row its own handler selected before the default handling.
  list.swallow = false;
  uitest::Click(list.m_hWnd, Centre(list, 1, 30));
  list.selectFirst = 2;
  uitest::Click(list.m_hWnd, Centre(list, 2, 30));
  EXPECT_EQ(g_listBoxNotes, (std::vector<std::string>{"selection 1", "selection 1", "selection 2"}));
}

TEST_F(ListBoxTest, MultiColumnExtendedSelectionTakesShiftAndControlClicks) {
  CListBox list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_HSCROLL | LBS_MULTICOLUMN | LBS_EXTENDEDSEL | LBS_NOTIFY,
                          CRect(0, 0, 260, 100), &host, 51));
  for (int i = 0; i < 30; ++i) list.AddString(("row" + std::to_string(i)).c_str());
  list.SetColumnWidth(50);
  RECT first{}, next{};
  ASSERT_EQ(list.GetItemRect(0, &first), 1);
  EXPECT_EQ(first.right - first.left, 50);
  // Rows run down a column, then on in the next one.
  int perColumn = 1;
  while (list.GetItemRect(perColumn, &next) == 1 && next.left == first.left) ++perColumn;
  ASSERT_LT(perColumn, 30);
  EXPECT_EQ(next.left, first.left + 50);
  EXPECT_EQ(next.top, first.top);

  uitest::Click(list.m_hWnd, Centre(list, 2));
  uitest::Click(list.m_hWnd, Centre(list, perColumn + 1), MK_LBUTTON, MK_SHIFT);
  uitest::Click(list.m_hWnd, Centre(list, 1), MK_LBUTTON, MK_CONTROL);
  std::vector<int> expected{1};
  for (int row = 2; row <= perColumn + 1; ++row) expected.push_back(row);
  std::vector<int> selected(40, -1);
  selected.resize(static_cast<size_t>(list.GetSelItems(40, selected.data())));
  EXPECT_EQ(selected, expected);
  EXPECT_EQ(list.GetSelCount(), static_cast<int>(expected.size()));
  selected.assign(2, -1);
  EXPECT_EQ(list.GetSelItems(2, selected.data()), 2);  // no more than there is room for
  EXPECT_EQ(selected, (std::vector<int>{1, 2}));

  // The program's range selection and clearing, quietly.
  list.SelItemRange(FALSE, 2, 3);
  list.SelItemRange(TRUE, 20, 21);
  EXPECT_EQ(list.GetSel(1), 1);
  EXPECT_EQ(list.GetSel(2), 0);
  EXPECT_EQ(list.GetSel(3), 0);
  EXPECT_EQ(list.GetSel(21), 1);

  BOOL outside = TRUE;
  EXPECT_EQ(list.ItemFromPoint(Centre(list, perColumn + 1), outside), static_cast<UINT>(perColumn + 1));
  EXPECT_FALSE(outside);

  // The caret row is the one last clicked or moved to with the keys.
  EXPECT_EQ(list.GetCaretIndex(), 1);
  uitest::KeyDown(list.m_hWnd, VK_DOWN);
  EXPECT_EQ(list.GetCaretIndex(), 2);
  uitest::Click(list.m_hWnd, Centre(list, 4), MK_LBUTTON, MK_CONTROL);
  EXPECT_EQ(list.GetCaretIndex(), 4);
}

// Rows 18 pixels high, drawn by the owner as nothing.
class EighteenRows : public CListBox {
 public:
  void MeasureItem(LPMEASUREITEMSTRUCT m) override { m->itemHeight = 18; }
  void DrawItem(LPDRAWITEMSTRUCT) override {}
};

// A bordered multi-column box, its columns half its client area wide, as a dialog lays it out for its
// channels: the client area is the inside of the border, and the horizontal bar shows only when the rows
// reach a third column (a shown bar takes its height from the client area). Every row lies in the client
// area or, with the bar, beyond it to the right.
TEST_F(ListBoxTest, AMultiColumnBoxShowsItsBarOnlyWhenItsColumnsReachPastItsClientArea) {
  struct Case {
    int rows;
    bool bar;
  };
  for (const Case& c : {Case{20, false}, Case{30, false}, Case{31, true}}) {
    SCOPED_TRACE(c.rows);
    EighteenRows list;
    // 15 rows of 18 pixels a column, the border, and the one pixel row the toolkit's columns keep free.
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_HSCROLL | LBS_MULTICOLUMN | LBS_OWNERDRAWFIXED |
                                LBS_NOINTEGRALHEIGHT,
                            CRect(0, 0, 202, 15 * 18 + 3), &host, 52));
    CRect client;
    list.GetClientRect(&client);
    EXPECT_EQ(client, CRect(0, 0, 200, 15 * 18 + 1));
    list.SetColumnWidth(client.Width() / 2);
    for (int i = 0; i < c.rows; ++i) list.AddString("");
    uitest::PumpMessages();
    list.GetClientRect(&client);
    EXPECT_EQ(client.Height() < 15 * 18 + 1, c.bar);
    CRect last;
    ASSERT_EQ(list.GetItemRect(c.rows - 1, &last), 1);
    if (c.bar) {
      EXPECT_GE(last.left, client.right);
    } else {
      EXPECT_LE(last.right, client.right);
      EXPECT_LE(last.bottom, client.bottom);
      // The sixteenth row starts the second column.
      CRect sixteenth;
      ASSERT_EQ(list.GetItemRect(15, &sixteenth), 1);
      EXPECT_EQ(sixteenth.TopLeft(), CPoint(client.Width() / 2, 0));
    }
    list.DestroyWindow();
  }
}

TEST_F(ListBoxTest, HorizontalExtentTopIndexAndSearch) {
  CListBox list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_HSCROLL | WS_VSCROLL | LBS_NOTIFY, CRect(0, 0, 120, 100), &host, 52));
  for (const char* text : {"fp1", "Fp2", "FP", "\xC4rger", "T3"}) list.AddString(text);
  for (int i = 0; i < 60; ++i) list.AddString("more");
  auto* widget = static_cast<QListWidget*>(platform::ui::WidgetOf(list.m_hWnd));
  uitest::PumpMessages();
  EXPECT_FALSE(widget->horizontalScrollBar()->isVisible());
  list.SetHorizontalExtent(400);
  uitest::PumpMessages();
  EXPECT_EQ(list.GetHorizontalExtent(), 400);
  EXPECT_TRUE(widget->horizontalScrollBar()->isVisible());
  EXPECT_GE(widget->horizontalScrollBar()->maximum(), 400 - 120);

  EXPECT_EQ(list.GetTopIndex(), 0);
  EXPECT_EQ(list.SetTopIndex(40), 0);
  EXPECT_EQ(list.GetTopIndex(), 40);
  EXPECT_EQ(list.SetTopIndex(70), LB_ERR);

  struct Find {
    int after;
    const char* text;
    bool exact;
    int found;
  } finds[] = {
      {-1, "FP", false, 0},         {0, "FP", false, 1},      {2, "fp", false, 0},
      {-1, "FP", true, 2},          {-1, "fp1", true, 0},     {-1, "\xE4r", false, 3},
      {-1, "\xE4RGER", true, 3},    {-1, "fp1x", false, -1},  {-1, "F", true, -1},
  };
  for (const Find& f : finds) {
    SCOPED_TRACE(f.text);
    EXPECT_EQ(f.exact ? list.FindStringExact(f.after, f.text) : list.FindString(f.after, f.text), f.found);
  }
}

// A list box that keeps the scroll codes it hears.
class ScrollHearingList : public CListBox {
 public:
  std::vector<UINT> codes;

 protected:
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
    codes.push_back(nSBCode);
    CListBox::OnHScroll(nSBCode, nPos, pScrollBar);
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ScrollHearingList, CListBox)
  ON_WM_HSCROLL()
END_MESSAGE_MAP()

TEST_F(ListBoxTest, SidewaysScrollingIsReportedAndHeardAsTheSystemsBar) {
  ScrollHearingList list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | WS_HSCROLL | LBS_NOTIFY, CRect(0, 0, 120, 100), &host, 54));
  list.AddString("a");
  list.SetHorizontalExtent(400);
  uitest::PumpMessages();
  auto* widget = static_cast<QListWidget*>(platform::ui::WidgetOf(list.m_hWnd));
  QScrollBar* bar = widget->horizontalScrollBar();
  SCROLLINFO info{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
  ASSERT_TRUE(list.GetScrollInfo(SB_HORZ, &info));
  EXPECT_EQ(info.nMin, 0);
  EXPECT_EQ(static_cast<int>(info.nPage), bar->pageStep());
  EXPECT_EQ(info.nMax - info.nMin + 1, bar->maximum() + bar->pageStep());

  // WM_HSCROLL moves the view as the system's list box does.
  struct Case {
    UINT code;
    int position;
    int expected;
  } cases[] = {{SB_THUMBPOSITION, 50, 50},
               {SB_BOTTOM, 0, bar->maximum()},
               {SB_LINELEFT, 0, std::max(0, bar->maximum() - bar->singleStep())},
               {SB_TOP, 0, 0},
               {SB_LINERIGHT, 0, std::min(bar->singleStep(), bar->maximum())}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    list.SendMessage(WM_HSCROLL, MAKEWPARAM(c.code, c.position));
    EXPECT_EQ(list.GetScrollPos(SB_HORZ), c.expected);
  }
  // The user's scrolling reaches the box as WM_HSCROLL after the view moved; the box's own does not again.
  EXPECT_EQ(list.codes, (std::vector<UINT>{SB_THUMBPOSITION, SB_BOTTOM, SB_LINELEFT, SB_TOP, SB_LINERIGHT}));
  list.codes.clear();
  bar->setValue(30);
  EXPECT_EQ(list.codes, (std::vector<UINT>{SB_THUMBPOSITION}));
  EXPECT_EQ(list.GetScrollPos(SB_HORZ), 30);

  // Clearing the selection answers LB_ERR, as the system's does; an item is selected by its index.
  EXPECT_EQ(list.SetCurSel(0), 0);
  EXPECT_EQ(list.SetCurSel(-1), LB_ERR);
  EXPECT_EQ(list.GetCurSel(), LB_ERR);
}

TEST_F(ListBoxTest, TabStopsPlaceTheTextAfterEachTab) {
  CListBox list;
  ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_USETABSTOPS, CRect(0, 0, 200, 60), &host, 53));
  list.AddString("W\tW");
  list.SetTabStops(40);  // dialog units: 80 pixels
  const uitest::WindowPicture picture = uitest::GrabWindow(list.m_hWnd);
  RECT r{};
  list.GetItemRect(0, &r);
  auto inkBetween = [&](int from, int to) {
    int ink = 0;
    for (int y = r.top + 1; y < r.bottom; ++y) {
      for (int x = from; x < to; ++x) ink += GetRValue(picture.At(x, y)) < 128;
    }
    return ink;
  };
  EXPECT_GT(inkBetween(0, 20), 0);
  EXPECT_EQ(inkBetween(25, 80), 0);
  EXPECT_GT(inkBetween(80, 100), 0);
}

TEST_F(ListBoxTest, BeepIsRecordedWithFrequencyAndDuration) {
  uitest::TakeTones();
  EXPECT_TRUE(Beep(200, 100));
  EXPECT_EQ(uitest::TakeTones(), (std::vector<uitest::Tone>{{200, 100}}));
  EXPECT_TRUE(uitest::TakeTones().empty());
}

}  // namespace
