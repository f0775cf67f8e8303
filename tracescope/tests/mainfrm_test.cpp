#include "tracescope/shell/mainfrm.h"

#include <fstream>
#include <string>
#include <vector>

#include "archivist/catalog/database/quilmaramodes.h"
#include "commons/commonsutil.h"
#include "platform/base/dde.h"
#include "platform/base/systime.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/menu.h"
#include "platform/ui/sysmetrics.h"
#include "shelltest.h"
#include "testsupport/raises.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/sigapp.h"
#include "workbench/framework/ddeexec.h"

namespace {

// What a test partner of the trend program received.
std::vector<std::string>& g_received = shelltest::TrendReceived();
using shelltest::TrendPartner;

class MainFrameTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    g_received.clear();
    // The framework's profile (bar layouts) in the test's user folder, not in the current folder.
    profile = CAppCfg::ProgramIniPath();
    app.m_pszProfileName = profile.GetString();
  }
  void TearDown() override {
    if (frame && IsWindow(frame->GetSafeHwnd())) frame->DestroyWindow();
    CQuilmaraModes::SetMode(0);
    uitest::PumpMessages();
    uitest::DiscardQuit();
    platform::SetClock(nullptr);
    if (instance) KvtDdeClose(instance, nullptr);
  }
  void WriteProgramIni(const std::string& text) {
    std::ofstream(shelltest::Native(CAppCfg::ProgramIniPath()), std::ios::binary) << text;
  }
  CMainFrame* Create() {
    frame = new CMainFrame;
    EXPECT_TRUE(frame->LoadFrame(2, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    app.m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOWNORMAL);
    uitest::PumpMessages();
    return frame;
  }
  void LinkTrendPartner() { shelltest::LinkTrendPartner(app, instance); }

  CSigApp app;
  CString profile;
  CMainFrame* frame = nullptr;
  DWORD instance = 0;
  // The timers' clock, for the tests that set it.
  platform::TestClock clock{SYSTEMTIME{2026, 12, 3, 16, 9, 0, 0, 0}};
};

TEST_F(MainFrameTest, BarsAreDockedAtTheTopInTheirOrderAboveATwoPaneStatusBar) {
  Create();
  EXPECT_EQ(GetMainFrameWnd(), frame);
  std::vector<UINT> top;
  for (const uitest::BarPlace& place : uitest::BarLayout(frame->GetSafeHwnd())) {
    if (place.dockBar == AFX_IDW_DOCKBAR_TOP) top.push_back(place.id);
  }
  EXPECT_EQ(top, (std::vector<UINT>{kEventBarId, kSensitivityBarId, kFilterBarId, kSliderBarId, kHypnogramBarId}));
  ASSERT_EQ(frame->GetStatusBar().GetCount(), 2);
  EXPECT_EQ(frame->GetStatusBar().GetDlgCtrlID(), static_cast<int>(kStatusBarId));
  UINT id = 0, style = 0;
  int width = 0;
  frame->GetStatusBar().GetPaneInfo(1, id, style, width);
  EXPECT_EQ(width, GetSystemMetrics(SM_CXSCREEN) / 2);
  CString title;
  frame->GetComboBar().GetWindowText(title);
  EXPECT_EQ(title, "Event Toolbar");
}

TEST_F(MainFrameTest, TheHypnogramBarShowsInTheSleepAndFullModesOnly) {
  for (UINT mode : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(CQuilmaraModes::SetMode(mode));
    Create();
    EXPECT_EQ(frame->GetHypBar().IsWindowVisible() != FALSE, mode == 0 || mode == 3);
    frame->DestroyWindow();
    uitest::PumpMessages();
    frame = nullptr;
  }
}

TEST_F(MainFrameTest, TheTopStatusLevelShowsInPaneOne) {
  Create();
  auto shown = [&] { return uitest::StatusPaneTexts(frame->GetStatusBar().GetSafeHwnd()).at(1); };
  EXPECT_EQ(frame->PushStatusMessage(), 1);
  EXPECT_EQ(frame->PushStatusMessage(), 2);
  ASSERT_EQ(frame->GetStatusLevelCount(), 3);
  // A level beyond the top writes the top level.
  frame->SetStatusMessage(5, "Lade Seiten...");
  EXPECT_EQ(shown(), "Lade Seiten...");
  // A lower level shows nothing until the levels above are gone.
  frame->SetStatusMessage(1, "Berechne...");
  EXPECT_EQ(shown(), "Lade Seiten...");
  frame->PopStatusMessage();
  EXPECT_EQ(shown(), "Berechne...");
  frame->PopStatusMessage();
  EXPECT_EQ(shown(), "");
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { frame->PopStatusMessage(); }))
      << "the base level is never popped";
}

TEST_F(MainFrameTest, TimerFiveSendsTheLastCursorCommandOnceABurstEnds) {
  platform::SetClock(&clock);
  Create();
  LinkTrendPartner();
  for (int i = 0; i < 10; ++i) {
    CString text;
    text.Format("<REVMOVECURSOR> %f", 100.0 + i);
    frame->SetPendingCursorCommand(text);
    clock.Advance(10);
    uitest::PumpMessages();
  }
  EXPECT_TRUE(g_received.empty());
  clock.Advance(100);
  uitest::PumpUntil([] { return !g_received.empty(); }, 2000);
  EXPECT_EQ(g_received, (std::vector<std::string>{"<REVMOVECURSOR> 109.000000"}));
  EXPECT_TRUE(frame->GetPendingCursorCommand().IsEmpty());
  clock.Advance(500);
  uitest::PumpMessages();
  EXPECT_EQ(g_received.size(), 1u);

  // Without a link nothing is sent and the text stays.
  app.SetTrendConversation(nullptr);
  frame->SetPendingCursorCommand("<REVMOVECURSOR> 7.000000");
  clock.Advance(200);
  uitest::PumpMessages();
  EXPECT_EQ(g_received.size(), 1u);
  EXPECT_EQ(frame->GetPendingCursorCommand(), "<REVMOVECURSOR> 7.000000");
}

TEST_F(MainFrameTest, AutoSaveIntervalsOutsideOneToHundredTwentyAreTwentyMinutes) {
  const struct {
    const char* ini;
    UINT interval;
    BOOL on;
  } cases[] = {{"[Auto Save]\nIs Checked=1\nInterval Time=0\n", 20, TRUE},
               {"[Auto Save]\nInterval Time=121\n", 20, FALSE},
               {"[Auto Save]\nInterval Time=120\n", 120, FALSE},
               {"", 20, FALSE}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ini);
    WriteProgramIni(c.ini);
    CMainFrame made;
    EXPECT_EQ(made.GetAutoSaveInterval(), c.interval);
    EXPECT_EQ(made.IsAutoSaveOn(), c.on);
  }
}

TEST_F(MainFrameTest, FullScreenHidesMenuAndBarsAndGivesThemBackWithThePlacement) {
  Create();
  frame->MoveWindow(100, 80, 900, 600);
  uitest::PumpMessages();
  WINDOWPLACEMENT before{};
  before.length = sizeof before;
  frame->GetWindowPlacement(&before);
  const HMENU menu = frame->GetMenu() ? frame->GetMenu()->GetSafeHmenu() : nullptr;
  ASSERT_NE(menu, nullptr);

  frame->SetFullScreen(TRUE);
  uitest::PumpMessages();
  EXPECT_EQ(frame->GetMenu(), nullptr);
  EXPECT_FALSE(frame->GetStyle() & WS_CAPTION);
  EXPECT_TRUE(frame->IsZoomed());
  for (CControlBar* bar : {static_cast<CControlBar*>(&frame->GetComboBar()), static_cast<CControlBar*>(&frame->GetSensitivityBar()),
                           static_cast<CControlBar*>(&frame->GetSliderBar()), static_cast<CControlBar*>(&frame->GetStatusBar())}) {
    EXPECT_FALSE(bar->IsWindowVisible()) << bar->GetDlgCtrlID();
  }

  frame->SetFullScreen(FALSE);
  uitest::PumpMessages();
  ASSERT_NE(frame->GetMenu(), nullptr);
  EXPECT_EQ(frame->GetMenu()->GetSafeHmenu(), menu);
  EXPECT_TRUE(frame->GetStyle() & WS_CAPTION);
  WINDOWPLACEMENT after{};
  after.length = sizeof after;
  frame->GetWindowPlacement(&after);
  EXPECT_EQ(after.showCmd, before.showCmd);
  EXPECT_EQ(CRect(after.rcNormalPosition), CRect(before.rcNormalPosition));
  for (CControlBar* bar : {static_cast<CControlBar*>(&frame->GetComboBar()), static_cast<CControlBar*>(&frame->GetSensitivityBar()),
                           static_cast<CControlBar*>(&frame->GetSliderBar()), static_cast<CControlBar*>(&frame->GetStatusBar())}) {
    EXPECT_TRUE(bar->IsWindowVisible()) << bar->GetDlgCtrlID();
  }
}

TEST_F(MainFrameTest, TheNotchChoiceIsAlsoTheConfigurationsNotchType) {
  Create();
  EXPECT_TRUE(frame->IsNotch60Hz());
  frame->SetNotch60Hz(FALSE);
  EXPECT_FALSE(frame->IsNotch60Hz());
  EXPECT_EQ(app.GetAppCfg().GetNotchType(), 0u);
  frame->SetNotch60Hz(TRUE);
  EXPECT_EQ(app.GetAppCfg().GetNotchType(), 1u);
}

}  // namespace
