// Hidden docked bars: a hidden bar leaves its row to the bars beside it, a row or dock bar whose bars are all
// hidden takes no room, and the client area gets what they leave; shown again, a bar gets its place back.
#include <vector>

#include "platform/ui/dockbar.h"
#include "uifixture.h"

namespace {

// A frame with two rows on its top dock bar and one bar on its left one. It deletes itself with its window.
class RowsFrame : public CFrameWnd {
 public:
  CToolBar first, second, left;

  bool Build(DWORD extraStyle) {
    if (!Create(nullptr, "Rows", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(40, 30, 840, 630))) return false;
    struct Def {
      CToolBar* bar;
      UINT id;
      DWORD side;
    };
    for (const Def& d : {Def{&first, 32901, CBRS_TOP}, Def{&second, 32911, CBRS_TOP}, Def{&left, 32921, CBRS_LEFT}}) {
      if (!d.bar->Create(this, WS_CHILD | WS_VISIBLE | d.side | CBRS_GRIPPER | extraStyle, d.id)) return false;
      const UINT buttons[] = {d.id + 1, d.id + 2, d.id + 3};
      if (!d.bar->SetButtons(buttons, 3)) return false;
      d.bar->EnableDocking(CBRS_ALIGN_ANY);
    }
    EnableDocking(CBRS_ALIGN_ANY);
    // Each on a new row of its side.
    DockControlBar(&first, AFX_IDW_DOCKBAR_TOP);
    DockControlBar(&second, AFX_IDW_DOCKBAR_TOP);
    DockControlBar(&left, AFX_IDW_DOCKBAR_LEFT);
    RecalcLayout();
    return true;
  }
  // The frame's client rectangle the bars leave (client coordinates).
  CRect Rest() {
    CRect rest;
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, CWnd::reposQuery, &rest);
    return rest;
  }
  CRect DockBarRect(UINT id) {
    CRect rect;
    GetControlBar(id)->GetWindowRect(&rect);
    ScreenToClient(&rect);
    return rect;
  }
  static CRect Place(CWnd& bar) {
    CRect rect;
    bar.GetWindowRect(&rect);
    return rect;
  }
};

class HiddenBarsTest : public UiTest {
 protected:
  void TearDown() override {
    if (frame && ::IsWindow(frame->m_hWnd)) frame->DestroyWindow();
    UiTest::TearDown();
  }
  RowsFrame* frame = nullptr;
};

TEST_F(HiddenBarsTest, HiddenBarsGiveTheirRoomToTheOtherRowsAndTheClientAreaAndGetItBackWhenShown) {
  // Bars hidden in place take no more room than others.
  for (DWORD extra : {DWORD{0}, DWORD{CBRS_HIDE_INPLACE}}) {
    SCOPED_TRACE(extra);
    frame = new RowsFrame;
    ASSERT_TRUE(frame->Build(extra));
    CRect client;
    frame->GetClientRect(&client);
    const CRect rest = frame->Rest();
    const CRect firstPlace = RowsFrame::Place(frame->first), secondPlace = RowsFrame::Place(frame->second);
    const CRect leftPlace = RowsFrame::Place(frame->left);
    const CRect top = frame->DockBarRect(AFX_IDW_DOCKBAR_TOP);
    ASSERT_GT(firstPlace.Height(), 0);
    ASSERT_GT(leftPlace.Width(), 0);
    // Two rows, one under the other; the left bar under both.
    ASSERT_EQ(secondPlace.top, firstPlace.bottom);
    ASSERT_EQ(top.Height(), firstPlace.Height() + secondPlace.Height());
    ASSERT_EQ(rest.top, client.top + top.Height());
    ASSERT_EQ(rest.left, client.left + leftPlace.Width());

    // The first row's only bar hidden: the second row moves up into its place, the client area grows.
    frame->ShowControlBar(&frame->first, FALSE, FALSE);
    EXPECT_FALSE(frame->first.IsWindowVisible());
    EXPECT_EQ(RowsFrame::Place(frame->second).top, firstPlace.top);
    EXPECT_EQ(frame->DockBarRect(AFX_IDW_DOCKBAR_TOP).Height(), secondPlace.Height());
    EXPECT_EQ(frame->Rest().top, rest.top - firstPlace.Height());
    EXPECT_EQ(RowsFrame::Place(frame->left).top, leftPlace.top - firstPlace.Height());

    // Both rows hidden: no band on top. The left dock bar's only bar hidden: no strip on the left.
    frame->ShowControlBar(&frame->second, FALSE, FALSE);
    frame->ShowControlBar(&frame->left, FALSE, FALSE);
    EXPECT_EQ(frame->Rest(), client);
    EXPECT_EQ(frame->DockBarRect(AFX_IDW_DOCKBAR_TOP).Height(), 0);
    EXPECT_EQ(frame->DockBarRect(AFX_IDW_DOCKBAR_LEFT).Width(), 0);

    // Shown again (a delayed show, as the idle update does it, for one of them): each bar is where it was.
    frame->ShowControlBar(&frame->first, TRUE, FALSE);
    frame->ShowControlBar(&frame->second, TRUE, TRUE);
    frame->second.SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    frame->ShowControlBar(&frame->left, TRUE, FALSE);
    EXPECT_EQ(RowsFrame::Place(frame->first), firstPlace);
    EXPECT_EQ(RowsFrame::Place(frame->second), secondPlace);
    EXPECT_EQ(RowsFrame::Place(frame->left), leftPlace);
    EXPECT_EQ(frame->Rest(), rest);

    frame->DestroyWindow();
    frame = nullptr;
  }
}

TEST_F(HiddenBarsTest, BarsShownWhileTheFrameIsHiddenStayShownWhenTheFrameShowsAgain) {
  frame = new RowsFrame;
  ASSERT_TRUE(frame->Build(CBRS_HIDE_INPLACE));
  const CRect firstPlace = RowsFrame::Place(frame->first), rest = frame->Rest();
  // The frame is hidden with its bars shown; one of them is shown again (it is), one hidden and shown.
  frame->ShowWindow(SW_HIDE);
  ASSERT_FALSE(frame->first.IsWindowVisible());
  frame->ShowControlBar(&frame->first, TRUE, FALSE);
  frame->ShowControlBar(&frame->second, FALSE, FALSE);
  frame->ShowControlBar(&frame->second, TRUE, FALSE);
  // The idle update changes nothing the frame was told.
  for (CToolBar* bar : {&frame->first, &frame->second}) bar->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
  EXPECT_TRUE(frame->first.IsVisible());
  EXPECT_TRUE(frame->second.IsVisible());
  frame->ShowWindow(SW_SHOW);
  EXPECT_TRUE(frame->first.IsWindowVisible());
  EXPECT_TRUE(frame->second.IsWindowVisible());
  EXPECT_EQ(RowsFrame::Place(frame->first), firstPlace);
  EXPECT_EQ(frame->Rest(), rest);
}

}  // namespace
