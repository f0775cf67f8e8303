// The main frame beside its peer: the layouts that the peer's commands switch between (the placements of the
// apply commands, the layout after an observer's open, the show beside the peer and the hide for it), as
// the user sees the frame's bars and window style, in this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "liveplot/shell/icutoolbars.h"
#include "noticepartner.h"
#include "peerframetest.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowplace.h"

namespace {

using namespace peerframetest;

// ---- The apply commands' placements and the layout after an observer's open -------------------------------

TEST_F(PeerFrameTest, ThePlacementsOfTheApplyCommandsAndTheIcuLayoutGiveTheLayoutOfTheirShowState) {
  enum Op { kObserver, kReviewer, kIcuLayout };
  enum Cds { kAny, kLeftOnly, kLeftAndRight, kTop };
  struct Row {
    Op op;
    int show;
    int layout;
    bool icu;
    bool stripped;  // the frame before
    std::vector<UINT> shown;
    Cds cds;
    UINT icuDock;  // the dock bar of the ICU bar shown (0: none)
    bool caption, sizing, boxes, strippedAfter;
  };
  const UINT L = AFX_IDW_DOCKBAR_LEFT, T = AFX_IDW_DOCKBAR_TOP;
  const std::vector<UINT> full = {kCompactBar, kGraphBar, kStatusBar};
  const Row rows[] = {
      // The observer's: show state 1 strips the frame for the layout given, 3 gives the full frame (the
      // vertical ICU bar in the ICU view), any other changes no bar.
      {kObserver, 1, 1, false, false, {kSplit1Vert, kSplit2Vert}, kLeftOnly, 0, false, true, false, true},
      {kObserver, 1, 0, false, true, {kSplit1Horz, kSplit2Horz}, kTop, 0, false, true, true, true},
      {kObserver, 1, 1, true, true, {kIcuVert}, kAny, L, false, true, true, true},
      {kObserver, 1, 0, true, false, {kIcuHori}, kAny, T, false, true, false, true},
      {kObserver, 3, 1, false, true, full, kTop, 0, true, true, false, false},
      {kObserver, 3, 0, true, false, {kCompactBar, kGraphBar, kIcuVert, kStatusBar}, kAny, L, true, true, false, false},
      {kObserver, 3, 1, true, true, {kIcuVert}, kAny, L, false, true, false, false},
      {kObserver, 0, 1, false, true, {kSplit1Horz, kSplit2Horz}, kTop, 0, false, true, true, true},
      {kObserver, 0, 0, true, false, full, kAny, 0, true, true, false, false},
      // The reviewer's: the ICU view does not matter; the CDS tool bar docks on either side beside the peer.
      {kReviewer, 1, 1, false, false, {kSplit1Vert, kSplit2Vert}, kLeftAndRight, 0, false, true, false, true},
      {kReviewer, 1, 0, true, true, {kSplit1Horz, kSplit2Horz}, kTop, 0, false, true, true, true},
      {kReviewer, 3, 1, false, true, full, kTop, 0, true, true, false, false},
      {kReviewer, 3, 0, false, false, full, kAny, 0, true, true, false, false},
      {kReviewer, 0, 0, false, true, {kSplit1Vert, kSplit2Vert}, kLeftAndRight, 0, false, true, true, true},
      // After an observer's open: a stripped frame in its layout, the ICU view without sizing border; a full
      // frame in the ICU view stripped of its bars, otherwise the full frame.
      {kIcuLayout, 0, 1, true, true, {kIcuVert}, kAny, L, false, false, true, true},
      {kIcuLayout, 0, 1, false, true, {kSplit1Vert, kSplit2Vert}, kLeftOnly, 0, false, true, true, true},
      {kIcuLayout, 0, 0, true, true, {kIcuHori}, kAny, T, false, false, true, true},
      {kIcuLayout, 0, 0, false, true, {kSplit1Horz, kSplit2Horz}, kTop, 0, false, true, true, true},
      {kIcuLayout, 0, 1, true, false, {}, kAny, 0, false, true, false, true},
      {kIcuLayout, 0, 0, false, false, full, kTop, 0, true, true, false, false},
  };
  const RECT rect = {10, 20, 810, 620};
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "op " << r.op << " show " << r.show << " layout " << r.layout << " icu "
                                    << r.icu << " stripped " << r.stripped);
    TearDown();
    SetUp();
    // The apply commands start from the other layout; the open lays out the frame's own.
    const int before = r.op == kIcuLayout ? r.layout : 1 - r.layout;
    ASSERT_TRUE(StartObserver(before, r.stripped));
    Frame()->SetICUView(r.icu);
    SetIcuTexts("-");
    const WINDOWPLACEMENT old = Placement();
    WINDOWPLACEMENT placement = old;
    placement.showCmd = static_cast<UINT>(r.show);
    placement.rcNormalPosition = rect;
    if (r.op == kObserver) Frame()->ApplyObserverPlacement(r.layout, placement);
    if (r.op == kReviewer) Frame()->ApplyReviewerPlacement(r.layout, placement);
    if (r.op == kIcuLayout) Frame()->ApplyIcuLayout();
    uitest::PumpMessages();
    EXPECT_EQ(Frame()->GetLayoutFlag(), r.layout);
    EXPECT_EQ(Frame()->IsStripped(), r.strippedAfter ? TRUE : FALSE);
    EXPECT_EQ(Shown(), r.shown);
    std::map<UINT, uitest::BarPlace> bars = Bars();
    if (r.icuDock) {
      EXPECT_EQ(bars[r.shown.back() == kStatusBar ? kIcuVert : r.shown.back()].dockBar, r.icuDock);
    }
    const CControlBar* cds = Bar(kCDSBar);
    if (r.cds == kTop) {
      EXPECT_EQ(cds->GetBarStyle() & CBRS_ALIGN_ANY, static_cast<DWORD>(CBRS_ALIGN_TOP));
      EXPECT_EQ(cds->m_dwDockStyle & CBRS_ALIGN_ANY, static_cast<DWORD>(CBRS_ALIGN_TOP));
      EXPECT_EQ(bars[kCDSBar].dockBar, T);
    } else if (r.cds != kAny) {
      EXPECT_EQ(cds->GetBarStyle() & CBRS_ALIGN_ANY, static_cast<DWORD>(CBRS_ALIGN_LEFT));
      EXPECT_EQ(cds->m_dwDockStyle & CBRS_ALIGN_ANY,
                static_cast<DWORD>(r.cds == kLeftOnly ? CBRS_ALIGN_LEFT : CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT));
      EXPECT_EQ(bars[kCDSBar].dockBar, L);
    }
    EXPECT_NE(cds->GetBarStyle() & CBRS_GRIPPER, 0u);
    EXPECT_EQ((Style() & WS_CAPTION) == WS_CAPTION, r.caption);
    EXPECT_EQ((Style() & WS_THICKFRAME) != 0, r.sizing);
    EXPECT_EQ(Style() & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX), r.boxes ? static_cast<DWORD>(WS_MAXIMIZEBOX | WS_MINIMIZEBOX) : 0u);
    // The placement is written for the show states 1 and 3 only.
    const WINDOWPLACEMENT now = Placement();
    if (r.op != kIcuLayout && (r.show == 1 || r.show == 3)) {
      EXPECT_EQ(now.showCmd, static_cast<UINT>(r.show));
      EXPECT_EQ(CRect(now.rcNormalPosition), CRect(rect));
    } else {
      EXPECT_EQ(now.showCmd, old.showCmd);
      EXPECT_EQ(CRect(now.rcNormalPosition), CRect(old.rcNormalPosition));
    }
    // The observer's steps show the active workspace's time scale on both ICU bars.
    const std::string scale = r.op == kReviewer ? "-" : "30 Minuten";
    EXPECT_EQ(IcuTexts(), (std::vector<std::string>{scale, scale}));
    for (const CString& d : uitest::TakeUnexpectedDialogs()) ADD_FAILURE() << "DIALOG " << d.GetString();
  }
}

// ---- Beside the peer and hidden for it ----------------------------------------------------------------------

TEST_F(PeerFrameTest, ShowBesidePeerStripsTheFrameBesideThePeerAndPlacesItWhenTheTextHasARectangle) {
  struct Case {
    const char* what;
    BOOL observer;
    bool stripped;  // the frame before (above the peer in the ICU view when stripped)
    const char* text;
    bool placed;
  };
  const Case cases[] = {
      {"observer, full frame", TRUE, false, " 0,648,1920,1050", true},
      {"observer, ICU view above", TRUE, true, " 0,648,1920,1050", true},
      {"reviewer, ICU view above", FALSE, true, " 0,648,1920,1050", true},
      {"without a blank", TRUE, false, "0,648,1920,1050", false},
      {"three numbers", FALSE, false, " 0,648,1920", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    ASSERT_TRUE(StartObserver(0, c.stripped, c.stripped));
    const bool icuBefore = c.stripped;
    const WINDOWPLACEMENT old = Placement();
    Frame()->ShowBesidePeer(c.text, c.observer);
    uitest::PumpMessages();
    EXPECT_EQ(Frame()->GetLayoutFlag(), 1);
    EXPECT_TRUE(Frame()->IsStripped());
    EXPECT_EQ(Style() & WS_CAPTION, 0u);
    // The observer's leaves the ICU view; the reviewer's leaves the ICU bar that shows.
    const bool icuAfter = icuBefore && !c.observer;
    EXPECT_EQ(CMainFrame::IsICUView(), icuAfter ? TRUE : FALSE);
    std::vector<UINT> shown = {kSplit1Vert, kSplit2Vert};
    if (icuAfter) shown.push_back(kIcuHori);
    EXPECT_EQ(Shown(), shown);
    const WINDOWPLACEMENT now = Placement();
    if (c.placed) {
      EXPECT_EQ(now.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
      EXPECT_EQ(CRect(now.rcNormalPosition), CRect(0, 648, 1920, 1050));
      EXPECT_TRUE(Frame()->IsWindowVisible());
    } else {
      EXPECT_EQ(CRect(now.rcNormalPosition), CRect(old.rcNormalPosition));
    }
  }
}

TEST_F(PeerFrameTest, HideForPeerSendsTheCloseNoticeAndThenHidesTheWindow) {
  struct Case {
    RECT normal;
    const char* notice;  // null: none
  };
  const Case cases[] = {{{0, 648, 1920, 1050}, "<LPCLOSE> 1050.000000,1920.000000#"},
                        // A rectangle whose right edge lies left of 20 is not told.
                        {{-600, 0, 19, 400}, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.normal.right);
    TearDown();
    SetUp();
    ASSERT_TRUE(StartObserver(1, true));
    shelltest::NoticePartner partner(folder / "partner.log");
    partner.Link(&clock);
    WINDOWPLACEMENT placement = Placement();
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = c.normal;
    ASSERT_TRUE(Frame()->SetWindowPlacement(&placement));
    ASSERT_TRUE(Frame()->IsWindowVisible());
    Frame()->HideForPeer();
    EXPECT_FALSE(Frame()->IsWindowVisible());
    EXPECT_EQ(partner.Received(), c.notice ? std::vector<std::string>{c.notice} : std::vector<std::string>{});
  }
}

}  // namespace
