// The peer's window commands through the dispatcher, in this process: placement and move by their numbers,
// tiling beside and above the peer, maximise, restore and minimise with the show state kept, the raise
// without activation, and the close.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "liveplot/shell/icutoolbars.h"
#include "noticepartner.h"
#include "peerframetest.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/dialog.h"
#include "platform/ui/menu.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowplace.h"
#include "prompter/kvmsgbox.h"

namespace {

using namespace peerframetest;

class RemoteWindow : public PeerFrameTest {
 protected:
  void Run(const std::string& text) { app->ExecuteRemoteCommand(text.c_str()); }
  void Place(const RECT& normal, UINT show = SW_SHOWNORMAL) {
    WINDOWPLACEMENT placement = Placement();
    placement.showCmd = show;
    placement.rcNormalPosition = normal;
    ASSERT_TRUE(Frame()->SetWindowPlacement(&placement));
  }
  std::string Normal() { return Text(Placement().rcNormalPosition); }
  // The reduce button's end along the ICU bar, in the bar's client coordinates.
  int YOutEnd(UINT bar) {
    auto* icu = dynamic_cast<CICUBar*>(Bar(bar));
    CRect rect;
    icu->GetYOutButton().GetWindowRect(&rect);
    icu->ScreenToClient(&rect);
    return bar == kIcuVert ? rect.bottom : rect.right;
  }
  int ClientLength(bool height) {
    CRect client;
    Frame()->GetClientRect(&client);
    return height ? client.Height() : client.Width();
  }
};

// ---- Placement and move -------------------------------------------------------------------------------------

TEST_F(RemoteWindow, PlacementAndMoveSetTheNormalRectangleByTheirNumbersAndIgnoreTextsThatEndTooSoon) {
  ASSERT_TRUE(StartObserver(1, true));
  // A frame with a sizing border is kept at the least size a person can size it to; the ICU station's has
  // none, and its rectangle is the peer's alone.
  Frame()->ModifyStyle(WS_THICKFRAME, 0, SWP_FRAMECHANGED);
  const std::string field50(50, '7'), field49 = " " + std::string(48, '1');
  struct Case {
    const char* text;
    int layout;
    RECT before;
    RECT after;
  };
  const RECT start = {10, 20, 110, 220}, wide = {10, 20, 1000, 620};
  const Case cases[] = {
      // Beside the peer the edge is the right one, above it the bottom one.
      {"<OBSPLACEMENT> 100,200,900#", 1, wide, {200, 100, 900, 620}},
      {"<REVPLACEMENT> 100,200,900#", 0, wide, {200, 100, 1000, 900}},
      {"<REVPLACEMENT> 100,200,900", 1, wide, {200, 100, 900, 620}},
      {"<OBSPLACEMENT> 100,200#", 1, wide, wide},
      {"<OBSPLACEMENT> 100,200", 1, wide, wide},
      {"<OBSPLACEMENT> 100,200,900,5#", 0, wide, {200, 100, 1000, 900}},
      {"<REVMOVE> 50,60#", 1, start, {60, 50, 160, 250}},
      {"<OBSMOVE> 50,60", 0, start, {60, 50, 160, 250}},
      {"<OBSMOVE> 50#", 0, start, start},
      {"<OBSMOVE> ,60#", 0, start, start},
      {"<REVMOVE>", 0, start, start},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Frame()->SetLayoutFlag(c.layout);
    Place(c.before);
    Run(c.text);
    EXPECT_EQ(Normal(), Text(CRect(c.after)));
    EXPECT_EQ(Placement().showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    EXPECT_EQ(Frame()->GetLayoutFlag(), c.layout);
  }
  // A field of 50 characters makes the command do nothing; one of 49 is read.
  for (const std::string& text : {"<OBSPLACEMENT> 100," + field50 + ",900#", "<REVMOVE> " + field50 + ",60#"}) {
    SCOPED_TRACE(text);
    Place(wide);
    Run(text);
    EXPECT_EQ(Normal(), Text(CRect(wide)));
  }
  // The numbers are held to the range in which window systems place windows.
  Place(start);
  Run("<REVMOVE> 50," + field49 + "#");
  EXPECT_EQ(Placement().rcNormalPosition.top, 50);
  EXPECT_EQ(Placement().rcNormalPosition.left, 32767);
  Run("<REVMOVE> -99999999999,-40000#");
  EXPECT_EQ(Normal(), Text(CRect(-32768, -32768, -32668, -32568)));
  // The placements keep the show state: a maximised frame keeps showing maximised.
  Frame()->SetLayoutFlag(1);
  Place(wide, SW_SHOWMAXIMIZED);
  Run("<REVPLACEMENT> 100,200,900#");
  EXPECT_EQ(Placement().showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  EXPECT_EQ(Normal(), Text(CRect(200, 100, 900, 620)));
  // Hidden, the observer's move is dropped and the reviewer's moves the rectangle the window will show in.
  Place(start);
  Frame()->ShowWindow(SW_HIDE);
  Run("<OBSMOVE> 50,60#");
  Run("<OBSPLACEMENT> 1,2,3#");
  EXPECT_EQ(Normal(), Text(CRect(start)));
  Run("<REVMOVE> 50,60#");
  EXPECT_EQ(Normal(), Text(CRect(60, 50, 160, 250)));
  EXPECT_FALSE(Frame()->IsWindowVisible());
}

TEST_F(RemoteWindow, TheObserversPlacementLaysTheIcuBarOutAgainInTheIcuViewAndTheReviewersNever) {
  struct Case {
    int layout;
    UINT bar;
  };
  for (const Case& c : {Case{1, kIcuVert}, Case{0, kIcuHori}}) {
    SCOPED_TRACE(c.layout);
    TearDown();
    SetUp();
    ASSERT_TRUE(StartObserver(c.layout, true, true));
    ASSERT_TRUE(CMainFrame::IsICUView());
    Place({0, 0, 1200, 800});
    Frame()->ApplyIcuLayout();
    uitest::PumpMessages();
    const bool along = c.bar == kIcuVert;
    ASSERT_EQ(YOutEnd(c.bar), ClientLength(along) - 3);
    // Beside the peer the top changes the bar's length, above it the edge (the bottom) does not: the
    // right edge is the move's.
    const int before = YOutEnd(c.bar);
    Run(c.layout == 1 ? "<REVPLACEMENT> 300,0,1200#" : "<REVPLACEMENT> 0,300,800#");
    uitest::PumpMessages();
    EXPECT_EQ(YOutEnd(c.bar), before);
    Run(c.layout == 1 ? "<OBSPLACEMENT> 200,0,1200#" : "<OBSPLACEMENT> 0,200,800#");
    uitest::PumpMessages();
    EXPECT_NE(ClientLength(along) - 3, before);
    EXPECT_EQ(YOutEnd(c.bar), ClientLength(along) - 3);
  }
}

// ---- Tiling -------------------------------------------------------------------------------------------------

TEST_F(RemoteWindow, TilingStripsTheFrameBesideOrAboveThePeerAndPlacesItShownNormal) {
  struct Case {
    const char* text;
    int layout;
    std::vector<UINT> shown;
    DWORD cdsDocking;
    bool placed;
  };
  const Case cases[] = {
      {"<OBSTILEHORZ> /L:0 /T:648 /R:1920 /B:1050#", 1, {kSplit1Vert, kSplit2Vert}, CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT,
       true},
      {"<REVTILEVERT> /L:0 /T:648 /R:1920 /B:1050#", 0, {kSplit1Horz, kSplit2Horz}, CBRS_ALIGN_TOP, true},
      {"<REVTILEHORZ>#", 1, {kSplit1Vert, kSplit2Vert}, CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT, false},
      // A switch missing after "/L:" skips the placement only.
      {"<OBSTILEVERT> /L:0 /T:648 /B:1050#", 0, {kSplit1Horz, kSplit2Horz}, CBRS_ALIGN_TOP, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TearDown();
    SetUp();
    // The full frame of the other layout, maximised, with a menu of its own.
    ASSERT_TRUE(StartObserver(1 - c.layout, false));
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(CLivePlotApp::kFrameResource));
    ::SetMenu(Frame()->m_hWnd, menu.GetSafeHmenu());
    Place({5, 5, 600, 400}, SW_SHOWMAXIMIZED);
    const std::string before = Normal();
    Run(c.text);
    uitest::PumpMessages();
    EXPECT_EQ(Frame()->GetLayoutFlag(), c.layout);
    EXPECT_TRUE(Frame()->IsStripped());
    EXPECT_EQ(Style() & WS_CAPTION, 0u);
    EXPECT_EQ(Shown(), c.shown);
    const CControlBar* cds = Bar(kCDSBar);
    EXPECT_EQ(cds->GetBarStyle() & CBRS_ALIGN_ANY,
              static_cast<DWORD>(c.layout == 1 ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP));
    EXPECT_EQ(cds->m_dwDockStyle & CBRS_ALIGN_ANY, c.cdsDocking);
    EXPECT_EQ(Bars()[kCDSBar].dockBar,
              static_cast<UINT>(c.layout == 1 ? AFX_IDW_DOCKBAR_LEFT : AFX_IDW_DOCKBAR_TOP));
    EXPECT_EQ(::GetMenu(Frame()->m_hWnd), menu.GetSafeHmenu());
    if (c.placed) {
      EXPECT_EQ(Placement().showCmd, static_cast<UINT>(SW_SHOWNORMAL));
      EXPECT_EQ(Normal(), Text(CRect(0, 648, 1920, 1050)));
    } else {
      EXPECT_EQ(Placement().showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
      EXPECT_EQ(Normal(), before);
    }
    ::SetMenu(Frame()->m_hWnd, nullptr);
  }
}

// ---- Maximise, restore, minimise ----------------------------------------------------------------------------

TEST_F(RemoteWindow, MaximiseGivesTheStrippedFrameItsCaptionBackAndRestoreStripsItAgain) {
  const DWORD boxes = WS_MAXIMIZEBOX | WS_MINIMIZEBOX;
  for (int layout : {1, 0}) {
    SCOPED_TRACE(layout);
    TearDown();
    SetUp();
    ASSERT_TRUE(StartObserver(layout, true));
    Place({0, 648, 1920, 1050});
    // The argument text does not matter.
    Run("<OBSMAXIMIZE> egal");
    uitest::PumpMessages();
    EXPECT_FALSE(Frame()->IsStripped());
    EXPECT_EQ(Style() & WS_CAPTION, static_cast<DWORD>(WS_CAPTION));
    EXPECT_EQ(Style() & boxes, 0u);
    EXPECT_EQ(Shown(), (std::vector<UINT>{kCompactBar, kGraphBar, kStatusBar}));
    EXPECT_EQ(Bar(kCDSBar)->GetBarStyle() & CBRS_ALIGN_ANY, static_cast<DWORD>(CBRS_ALIGN_TOP));
    EXPECT_EQ(Placement().showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_TRUE(Frame()->IsZoomed());
    EXPECT_EQ(Frame()->GetLayoutFlag(), layout);
    // Restored from maximised: the stripped frame of the same layout, normal, with both boxes; the menu
    // that the window showed is kept.
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(CLivePlotApp::kFrameResource));
    const HMENU shown = menu.Detach();
    ::SetMenu(Frame()->m_hWnd, shown);
    Run("<REVRESTORE>");
    uitest::PumpMessages();
    EXPECT_TRUE(Frame()->IsStripped());
    EXPECT_EQ(Style() & WS_CAPTION, 0u);
    EXPECT_EQ(Style() & boxes, boxes);
    EXPECT_EQ(::GetMenu(Frame()->m_hWnd), nullptr);
    EXPECT_EQ(Frame()->GetSavedMenu(), shown);
    EXPECT_EQ(Shown(), layout == 1 ? (std::vector<UINT>{kSplit1Vert, kSplit2Vert})
                                   : (std::vector<UINT>{kSplit1Horz, kSplit2Horz}));
    EXPECT_EQ(Bar(kCDSBar)->GetBarStyle() & CBRS_ALIGN_ANY,
              static_cast<DWORD>(layout == 1 ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP));
    EXPECT_EQ(Bar(kCDSBar)->m_dwDockStyle & CBRS_ALIGN_ANY,
              static_cast<DWORD>(layout == 1 ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP));
    EXPECT_EQ(Placement().showCmd, static_cast<UINT>(SW_SHOWNORMAL));
    EXPECT_EQ(Normal(), Text(CRect(0, 648, 1920, 1050)));
    // Restoring a stripped frame again only shows it normal.
    Run("<OBSRESTORE>");
    EXPECT_TRUE(Frame()->IsStripped());
    EXPECT_EQ(Frame()->GetSavedMenu(), shown);
    ::DestroyMenu(shown);
  }
}

TEST_F(RemoteWindow, RestoreAfterMinimiseBringsBackTheShowStateBefore) {
  ASSERT_TRUE(StartObserver(1, true));
  Place({0, 648, 1920, 1050});
  for (UINT show : {static_cast<UINT>(SW_SHOWMAXIMIZED), static_cast<UINT>(SW_SHOWNORMAL)}) {
    SCOPED_TRACE(show);
    Run(show == SW_SHOWMAXIMIZED ? "<OBSMAXIMIZE>" : "<OBSRESTORE>");
    const BOOL stripped = Frame()->IsStripped();
    const DWORD style = Style();
    // Minimised twice, the frame still knows how it showed before.
    Run("<REVMINIMIZE>");
    Run("<OBSMINIMIZE>");
    EXPECT_TRUE(Frame()->IsIconic());
    EXPECT_EQ(Frame()->GetSavedShowState(), show);
    Run("<OBSRESTORE>");
    EXPECT_EQ(Placement().showCmd, show);
    EXPECT_FALSE(Frame()->IsIconic());
    // Nothing else changes.
    EXPECT_EQ(Frame()->IsStripped(), stripped);
    EXPECT_EQ(Style() & (WS_CAPTION | WS_MAXIMIZEBOX | WS_MINIMIZEBOX),
              style & (WS_CAPTION | WS_MAXIMIZEBOX | WS_MINIMIZEBOX));
  }
}

TEST_F(RemoteWindow, MinimiseClosesTheProgramsDialogsAndMessageBoxFirst) {
  ASSERT_TRUE(StartObserver(1, true));
  std::vector<INT_PTR> ends;
  bool boxClosed = false;
  // A settings dialog, in it the colour dialog, in that the program's message box: the command comes
  // while all are open.
  uitest::OnDialog(197, [&](uitest::DialogDriver& d) {
    CLivePlotApp::SetOpenDialog(d.Handle());
    uitest::OnDialog(COLORDLGORD, [&](uitest::DialogDriver& colour) {
      CLivePlotApp::SetOpenColorDialog(colour.Handle());
      uitest::OnDialogCaption(shelltest::kCaption, [&](uitest::DialogDriver&) { Run("<OBSMINIMIZE>"); });
      KvMsgBox(nullptr, "Probe", shelltest::kCaption, MB_OK | MB_ICONERROR);
      boxClosed = CLivePlotApp::FindProgramMessageBox() == nullptr;
    });
    CColorDialog dialog(RGB(10, 20, 30), CC_RGBINIT);
    ends.push_back(dialog.DoModal());
    CLivePlotApp::SetOpenColorDialog(nullptr);
  });
  CDialog dialog(197);
  ends.push_back(dialog.DoModal());
  CLivePlotApp::SetOpenDialog(nullptr);
  EXPECT_TRUE(boxClosed);
  EXPECT_EQ(ends, (std::vector<INT_PTR>{IDCANCEL, IDCANCEL}));
  EXPECT_TRUE(Frame()->IsIconic());
  EXPECT_EQ(Frame()->GetSavedShowState(), static_cast<UINT>(SW_SHOWNORMAL));
}

// ---- Activate and close -------------------------------------------------------------------------------------

TEST_F(RemoteWindow, ActivateRaisesAStrippedFrameWithoutActivatingItAndNoActivationNoticeFollows) {
  struct Case {
    const char* text;
    bool stripped;
  };
  for (const Case& c : {Case{"<OBSACTIVATE>", true}, Case{"<REVACTIVATE>", true}, Case{"<OBSACTIVATE>", false}}) {
    SCOPED_TRACE(testing::Message() << c.text << c.stripped);
    TearDown();
    SetUp();
    ASSERT_TRUE(StartObserver(1, c.stripped));
    shelltest::NoticePartner partner(folder / "partner.log");
    partner.Link(&clock);
    // Another window of the user's stands above the frame and is active.
    auto* other = new CFrameWnd;
    ASSERT_TRUE(other->Create(nullptr, "Andere", WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    other->SetActiveWindow();
    uitest::PumpMessages();
    ASSERT_NE(::GetWindow(Frame()->m_hWnd, GW_HWNDPREV), nullptr);
    // The program became active (the activation notice waits 200 ms).
    Frame()->SendMessage(WM_ACTIVATEAPP, TRUE, 0);
    ASSERT_TRUE(Frame()->IsAppActive());
    Run(c.text);
    EXPECT_EQ(::GetActiveWindow(), other->m_hWnd);
    EXPECT_EQ(::GetWindow(Frame()->m_hWnd, GW_HWNDPREV) == nullptr, c.stripped);
    EXPECT_EQ(Frame()->IsAppActive(), c.stripped ? FALSE : TRUE);
    clock.Advance(200);
    uitest::PumpMessages();
    EXPECT_EQ(partner.Received(), c.stripped ? std::vector<std::string>{} : std::vector<std::string>{"<LPACTIVATE>"});
    other->DestroyWindow();
  }
}

TEST_F(RemoteWindow, CloseIsPostedToTheMainWindow) {
  ASSERT_TRUE(StartObserver(1, true));
  for (const char* text : {"<OBSCLOSE>", "<REVCLOSE> egal"}) {
    SCOPED_TRACE(text);
    Run(text);
    MSG msg = {};
    EXPECT_TRUE(PeekMessage(&msg, Frame()->m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
    EXPECT_FALSE(PeekMessage(&msg, Frame()->m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  }
}

}  // namespace
