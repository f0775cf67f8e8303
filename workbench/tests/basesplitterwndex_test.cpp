/*
 * Runs the extended splitter in a real frame window, with panes that each hold a view as their
 * child. The fixture creates a dynamic splitter of at most two rows and two columns, and the tests
 * split, remove, track and activate through it. They then read back the row and column counts, the
 * chosen orientation, the flag shared by the splitters, and the view found at a position. That
 * flag is static and outlives a splitter, so the fixture clears it before and after a test.
 */
#include "workbench/framework/basesplitterwndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assertcounter.h"
#include "platform/ui/frame.h"
#include "platform/ui/testdriver.h"

namespace {

// The view of a pane: notes the wheel turns that reach it.
class PaneView : public CView {
 public:
  int wheels = 0;
  void OnDraw(CDC*) override {}
  afx_msg LRESULT OnWheel(WPARAM, LPARAM) {
    ++wheels;
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(PaneView, CView)
  ON_MESSAGE(WM_MOUSEWHEEL, OnWheel)
END_MESSAGE_MAP()

// A pane window that holds its view as its child with its own control id, as the trace frame's panes do.
class Pane : public CWnd {
  // The splitter gets RUNTIME_CLASS(Pane) in its create context and makes the panes from it, which
  // needs dynamic creation.
  DECLARE_DYNCREATE(Pane)
 public:
  PaneView* view = nullptr;
  afx_msg int OnCreate(LPCREATESTRUCT cs) {
    view = new PaneView;
    // The view takes the control id of its pane. ViewAt finds it by that id, so a splitter that
    // renumbers a pane has to renumber the view inside it as well. Returning -1 makes the creation
    // of the pane fail.
    return view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, cs->cx, cs->cy), this, GetDlgCtrlID())
               ? 0
               : -1;
  }
  afx_msg void OnSize(UINT, int cx, int cy) {
    if (view && ::IsWindow(view->m_hWnd)) view->MoveWindow(0, 0, cx, cy);
  }
  // Panes are made on the heap by the splitter, so a pane frees itself once its window is gone.
  void PostNcDestroy() override { delete this; }
  DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(Pane, CWnd)
BEGIN_MESSAGE_MAP(Pane, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
END_MESSAGE_MAP()

// The splitter with its tracking state open to the tests.
class Splitter : public CBaseSplitterWndEx {
 public:
  // The hit code is reported only while tracking is on; otherwise the answer is noHit, so a stale
  // code cannot pass for a running track.
  int TrackedCode() const { return m_bTracking ? m_htTrack : noHit; }
  CRect Tracker() const { return m_rectTracker; }
  CRect Tracker2() const { return m_rectTracker2; }
  CPoint Offset() const { return m_ptTrackOffset; }
  using CSplitterWnd::StopTracking;
};

class BaseSplitterWndEx : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    CBaseSplitterWndEx::SetSplitted(FALSE);
    frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, "Kurven", WS_OVERLAPPEDWINDOW, CRect(0, 0, 600, 400)));
    frame->ShowWindow(SW_SHOW);
    CCreateContext context;
    // The class handed over is the pane, not the view: the pane makes its own view in OnCreate.
    context.m_pNewViewClass = RUNTIME_CLASS(Pane);
    context.m_pCurrentFrame = frame;
    ASSERT_TRUE(splitter.Create(frame, 2, 2, CSize(16, 16), &context));
    // The layout gives the splitter its size before a test splits it at a pixel position.
    frame->RecalcLayout();
    uitest::PumpMessages();
  }
  void TearDown() override {
    // Destroying the window also frees the frame object, so there is no delete.
    frame->DestroyWindow();
    uitest::PumpMessages();
    CBaseSplitterWndEx::SetSplitted(FALSE);
  }
  // Looks up the pane, then its child by the id that belongs to this position. A view still
  // carrying the id of another position therefore comes back as null.
  PaneView* ViewAt(int row, int col) {
    CWnd* pane = splitter.GetPane(row, col);
    return pane ? dynamic_cast<PaneView*>(pane->GetDlgItem(splitter.IdFromRowCol(row, col))) : nullptr;
  }
  // Two digits, rows then columns: "10" after a row split, "01" after a column split, "00" for
  // none.
  std::string Orientation() const {
    int rows = -1, columns = -1;
    splitter.GetSplitterOrientation(rows, columns);
    return std::to_string(rows) + std::to_string(columns);
  }

  // Declared before the splitter, so it is destroyed after it.
  wbtest::AssertCounter asserts;
  CFrameWnd* frame = nullptr;
  Splitter splitter;
};

TEST_F(BaseSplitterWndEx, OneSplitAtATimeTheEarlierGoingFirst) {
  ASSERT_NE(ViewAt(0, 0), nullptr);
  EXPECT_FALSE(CBaseSplitterWndEx::IsSplitted());
  ASSERT_TRUE(splitter.SplitRow(100));
  EXPECT_EQ(splitter.GetRowCount(), 2);
  EXPECT_EQ(Orientation(), "10");
  EXPECT_TRUE(CBaseSplitterWndEx::IsSplitted());
  PaneView* top = ViewAt(0, 0);
  ASSERT_NE(ViewAt(1, 0), nullptr);

  // The row split is still there: it has to go first, leaving one row and two columns.
  ASSERT_TRUE(splitter.SplitColumn(150));
  EXPECT_EQ(splitter.GetRowCount(), 1);
  EXPECT_EQ(splitter.GetColumnCount(), 2);
  // The top left view is the same object as before, not a new one.
  EXPECT_EQ(ViewAt(0, 0), top);
  EXPECT_NE(ViewAt(0, 1), nullptr);
  EXPECT_EQ(Orientation(), "01");
  // Every splitter of the program sees the one flag.
  Splitter other;
  EXPECT_TRUE(other.IsSplitted());

  splitter.RemoveSplit();
  EXPECT_EQ(splitter.GetColumnCount(), 1);
  EXPECT_EQ(Orientation(), "00");
  EXPECT_FALSE(other.IsSplitted());
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(BaseSplitterWndEx, RemovingWhereNothingIsSplitOnlyClearsTheFlags) {
  // Orientation and flag are set by hand with no split behind them, so RemoveSplit has only these
  // to reset and must leave the single pane alone.
  splitter.SetSplitterOrientation(1, 1);
  CBaseSplitterWndEx::SetSplitted(TRUE);
  splitter.RemoveSplit();
  EXPECT_EQ(splitter.GetRowCount(), 1);
  EXPECT_EQ(splitter.GetColumnCount(), 1);
  EXPECT_EQ(Orientation(), "00");
  EXPECT_FALSE(CBaseSplitterWndEx::IsSplitted());
  EXPECT_NE(ViewAt(0, 0), nullptr);
  EXPECT_TRUE(asserts.Units().empty());
}

// The keyboard split looks along the chosen orientation only, although both could split.
TEST_F(BaseSplitterWndEx, KeyboardSplitTracksTheBoxOfTheChosenOrientation) {
  // One orientation set picks its own box; none or both set pick the box for both directions.
  const struct {
    int rows, columns, code;
  } cases[] = {{1, 0, CSplitterWnd::vSplitterBox},
               {0, 1, CSplitterWnd::hSplitterBox},
               {0, 0, CSplitterWnd::bothSplitterBox},
               {1, 1, CSplitterWnd::bothSplitterBox}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.rows) + std::to_string(c.columns));
    splitter.SetSplitterOrientation(c.rows, c.columns);
    ASSERT_TRUE(splitter.DoKeyboardSplit());
    EXPECT_EQ(splitter.TrackedCode(), c.code);
    // The pointer is on the tracker where a mouse would hold it.
    const CRect tracker = splitter.Tracker();
    // Across the bar the pointer sits at the tracker's edge plus the track offset, along the bar
    // at its middle. With both boxes, y comes from the first tracker and x from the second.
    CPoint expected = tracker.CenterPoint();
    if (c.code != CSplitterWnd::hSplitterBox) expected.y = tracker.top + splitter.Offset().y;
    if (c.code == CSplitterWnd::hSplitterBox) expected.x = tracker.left + splitter.Offset().x;
    if (c.code == CSplitterWnd::bothSplitterBox) expected.x = splitter.Tracker2().left + splitter.Offset().x;
    splitter.ClientToScreen(&expected);
    CPoint pointer;
    ::GetCursorPos(&pointer);
    EXPECT_EQ(pointer, expected);
    // FALSE drops the track without splitting, so the next case starts from a single pane again.
    splitter.StopTracking(FALSE);
  }
}

TEST_F(BaseSplitterWndEx, DeletingTheActiveRowHandsTheViewOnAndRenumbersThePaneAndItsBar) {
  ASSERT_TRUE(splitter.SplitRow(120));
  PaneView* top = ViewAt(0, 0);
  PaneView* bottom = ViewAt(1, 0);
  CWnd* bottomPane = splitter.GetPane(1, 0);
  // Vertical scroll bars are numbered by row, so this one belongs to the second row.
  CWnd* bottomBar = splitter.GetDlgItem(AFX_IDW_VSCROLL_FIRST + 1);
  ASSERT_NE(bottomBar, nullptr);
  frame->SetActiveView(top);
  ASSERT_EQ(frame->GetActiveView(), top);

  splitter.DeleteRow(0);
  EXPECT_EQ(splitter.GetRowCount(), 1);
  EXPECT_FALSE(CBaseSplitterWndEx::IsSplitted());
  EXPECT_EQ(Orientation(), "00");
  // The bottom view becomes active, and its pane, view and scroll bar move to the ids of row 0,
  // leaving no bar under the second id.
  EXPECT_EQ(frame->GetActiveView(), bottom);
  EXPECT_EQ(splitter.GetPane(0, 0), bottomPane);
  EXPECT_EQ(bottom->GetDlgCtrlID(), AFX_IDW_PANE_FIRST);
  EXPECT_EQ(splitter.GetDlgItem(AFX_IDW_VSCROLL_FIRST), bottomBar);
  EXPECT_EQ(splitter.GetDlgItem(AFX_IDW_VSCROLL_FIRST + 1), nullptr);
  EXPECT_TRUE(asserts.Units().empty());

  // Nothing is left to delete: reported, and the splitter stays as it is.
  splitter.DeleteRow(0);
  splitter.DeleteColumn(1);
  EXPECT_EQ(asserts.Units(), (std::vector<std::string>{"splitterex", "splitterex"}));
  EXPECT_EQ(ViewAt(0, 0), bottom);
}

TEST_F(BaseSplitterWndEx, NextAndPreviousPanesWrapRowByRow) {
  ASSERT_TRUE(splitter.SplitRow(120));
  ASSERT_TRUE(splitter.SplitColumn(200));
  // The column split took the row split away; split the rows again beside the columns.
  ASSERT_TRUE(splitter.CSplitterWnd::SplitRow(120));
  ASSERT_EQ(splitter.GetRowCount(), 2);
  ASSERT_EQ(splitter.GetColumnCount(), 2);
  frame->SetActiveView(ViewAt(0, 0));
  // From the first pane the order runs along the row, then to the next row, and from the last pane
  // back to the first.
  const std::pair<int, int> forward[] = {{0, 1}, {1, 0}, {1, 1}, {0, 0}};
  for (const auto& [row, col] : forward) {
    splitter.ActivateNext(FALSE);
    EXPECT_EQ(frame->GetActiveView(), ViewAt(row, col)) << row << col;
  }
  const std::pair<int, int> back[] = {{1, 1}, {1, 0}, {0, 1}, {0, 0}};
  for (const auto& [row, col] : back) {
    splitter.ActivateNext(TRUE);
    EXPECT_EQ(frame->GetActiveView(), ViewAt(row, col)) << row << col;
  }
  // A view outside the splitter's panes is left where it is.
  frame->SetActiveView(nullptr);
  splitter.ActivateNext(FALSE);
  EXPECT_EQ(frame->GetActiveView(), nullptr);
}

TEST_F(BaseSplitterWndEx, TheWheelOverTheSplitterReachesNoPane) {
  ASSERT_TRUE(splitter.SplitRow(120));
  CRect screen;
  splitter.GetWindowRect(&screen);
  // The message carries screen coordinates. The point 50 pixels below the top lies over the upper
  // pane, since the rows are split at 120, yet neither view may count a turn.
  EXPECT_EQ(splitter.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)),
                                 MAKELPARAM(screen.left + 50, screen.top + 50)),
            0);
  EXPECT_EQ(ViewAt(0, 0)->wheels, 0);
  EXPECT_EQ(ViewAt(1, 0)->wheels, 0);
}

}  // namespace
