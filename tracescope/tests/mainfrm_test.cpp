/*
 * Makes real main frames in the test process and checks their bars, stored layouts, workspaces,
 * status levels, timers, trend program commands, full screen and notch choice. The fixture holds
 * one application and a pointer to the current frame; edition, mode and program ini are set before
 * the frame is made, because it reads them on the way up. Input goes in as window messages, direct
 * calls or trend texts, and results are read back from the frame, the application or a DDE partner
 * that records what it receives. Tests of timers install a test clock first, so that time moves
 * only by Advance and its effect arrives with the next pumping of messages.
 */
#include "tracescope/shell/mainfrm.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "archivist/catalog/database/quilmaramodes.h"
#include "bedrock/bedrockmodule.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/base/dde.h"
#include "platform/base/systime.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/menu.h"
#include "platform/ui/sysmetrics.h"
#include "shelltest.h"
#include "shippedlayout.h"
#include "testsupport/filelock.h"
#include "testsupport/raises.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/workspace.h"
#include "workbench/framework/ddeexec.h"

namespace {

// What a test partner of the trend program received.
std::vector<std::string>& g_received = shelltest::TrendReceived();
using shelltest::TrendPartner;

// The application with the edition chosen by the test.
struct EditionApp : CSigApp {
  // Has to precede Create: the frame picks its visible bars and buttons by the edition while it is
  // made.
  void SetBrowseEdition(BOOL browse) { m_bBrowseEdition = browse; }
};

// Gives each test a fresh application, but user folder, mode, clock and message queue are shared
// by the process, so SetUp and TearDown put them into a known state.
class MainFrameTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    // A start with neither a saved layout nor this default file fails, so the file has to be there
    // before a frame is made.
    shelltest::PutShippedBarLayout();
    g_received.clear();
    // The framework's profile (bar layouts) in the test's user folder, not in the current folder.
    profile = CAppCfg::ProgramIniPath();
    // This is a bare pointer into the member's buffer, so `profile` must not be changed while the
    // application uses it.
    app.m_pszProfileName = profile.GetString();
    // No bar layout of an earlier close.
    app.WriteProfileString("General-Summary", nullptr, nullptr);
    // The value belongs to the class and not to a frame, so one changed by an earlier test would
    // otherwise carry over.
    CMainFrame::CloseAllowance() = 1;
  }
  // The frame goes first, while the application and the clock it may use are still in place; only
  // then are the process-wide settings put back.
  void TearDown() override {
    if (frame && IsWindow(frame->GetSafeHwnd())) frame->DestroyWindow();
    CQuilmaraModes::SetMode(0);
    uitest::PumpMessages();
    // Destroying the main window can leave a quit message in the queue, which would end the next
    // test's message handling.
    uitest::DiscardQuit();
    // The clock is a member of the fixture, so the platform has to let go of it before the fixture
    // is destroyed.
    platform::SetClock(nullptr);
    platform::ui::ResetSystemMetrics();
    if (instance) KvtDdeClose(instance, nullptr);
  }
  // Replaces the whole file, and an empty text empties it. The framework's profile is the same
  // file, so a bar layout saved there goes as well.
  void WriteProgramIni(const std::string& text) {
    std::ofstream(shelltest::Native(CAppCfg::ProgramIniPath()), std::ios::binary) << text;
  }
  // The application learns of its main window only after LoadFrame, so code that runs during
  // loading finds none there. The final pumping handles what loading and showing have posted, so
  // tests start from a settled frame.
  CMainFrame* Create() {
    frame = new CMainFrame;
    EXPECT_TRUE(frame->LoadFrame(2, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
    app.m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOWNORMAL);
    uitest::PumpMessages();
    return frame;
  }
  void LinkTrendPartner() { shelltest::LinkTrendPartner(app, instance); }
  // The frame gone, as at the end of a program; the next one may be made.
  void Close() {
    frame->DestroyWindow();
    // The object was deleted with its window; the null pointer keeps TearDown from touching it.
    frame = nullptr;
    uitest::PumpMessages();
    uitest::DiscardQuit();
  }

  // The top dock bar's list: the bars' ids in their order, 0 ending a row.
  std::vector<UINT> TopDockList() const {
    CDockState state;
    frame->GetDockState(state);
    std::vector<UINT> list;
    for (INT_PTR i = 0; i < state.m_arrBarInfo.GetSize(); ++i) {
      const auto* info = static_cast<const CControlBarInfo*>(state.m_arrBarInfo[i]);
      // The state holds an entry for each bar and each dock bar; the order and the rows stand in
      // the dock bar's own entry, so the others are skipped.
      if (info->m_nBarID != AFX_IDW_DOCKBAR_TOP) continue;
      for (INT_PTR k = 0; k < info->m_arrBarID.GetSize(); ++k) list.push_back(info->m_arrBarID[k]);
    }
    return list;
  }
  // The ids of the bars on the top dock bar, in their order.
  std::vector<UINT> TopBars() const {
    std::vector<UINT> top;
    for (const UINT id : TopDockList()) {
      // Drops the row ends: 32931, 59392, 33063, 0, 32930 becomes 32931, 59392, 33063, 32930.
      if (id != 0) top.push_back(id);
    }
    // Each is there as the user sees it.
    for (const uitest::BarPlace& place : uitest::BarLayout(frame->GetSafeHwnd())) {
      if (std::find(top.begin(), top.end(), place.id) != top.end()) {
        EXPECT_EQ(place.dockBar, static_cast<UINT>(AFX_IDW_DOCKBAR_TOP)) << place.id;
      }
    }
    return top;
  }
  // The nine bars and the status bar, by id.
  std::vector<CControlBar*> Bars() const {
    std::vector<CControlBar*> bars;
    // kBarDockOrder names the dockable bars only; a test that needs the status bar too adds it to
    // the result.
    for (const UINT id : kBarDockOrder) bars.push_back(frame->GetControlBar(id));
    return bars;
  }

  EditionApp app;
  CString profile;
  // Not owned: the frame deletes itself when its window is destroyed, so whoever destroys the
  // window also sets this to nullptr.
  CMainFrame* frame = nullptr;
  // Stays 0 until a test opens a DDE instance, which TearDown then closes.
  DWORD instance = 0;
  // The timers' clock, for the tests that set it.
  platform::TestClock clock{SYSTEMTIME{2026, 12, 3, 16, 9, 0, 0, 0}};
};

// The ids of a tool bar's items (0 for a separator).
std::vector<UINT> Buttons(CToolBar& bar) {
  std::vector<UINT> ids;
  for (int i = 0; i < bar.GetCount(); ++i) ids.push_back(bar.GetItemID(i));
  return ids;
}

TEST_F(MainFrameTest, TheNineBarsAreDockedAtTheTopInTheirOrderAboveATwoPaneStatusBar) {
  // Comes before Create because the width of the second status pane, checked at the end, depends
  // on the screen.
  platform::ui::SetScreen(1920, 1080, 96);
  Create();
  EXPECT_EQ(GetMainFrameWnd(), frame);
  EXPECT_EQ(TopBars(), std::vector<UINT>(std::begin(kBarDockOrder), std::end(kBarDockOrder)));
  const std::map<UINT, std::string> titles = {
      {32931, "Main Toolbar"},        {59392, "Trace Toolbar"},       {33063, "Go To Toolbar"},
      {32930, "Event Toolbar"},       {61216, "Bookmarks Toolbar"},   {32945, "Sensitivity Toolbar"},
      {32946, "Filter Toolbar"},      {33156, "Review Speed Slider Tool Bar"}, {32977, "Hypno Toolbar"}};
  for (const auto& [id, title] : titles) {
    CControlBar* bar = frame->GetControlBar(id);
    ASSERT_NE(bar, nullptr) << id;
    CString text;
    bar->GetWindowText(text);
    EXPECT_EQ(text, title.c_str());
    EXPECT_TRUE(bar->IsWindowVisible()) << id;
  }
  // The edition's buttons; the bookmark list sits in front of button 3.
  EXPECT_EQ(Buttons(frame->GetMainToolBar()),
            (std::vector<UINT>{57601, 33215, 0, 57603, 33104, 0, 33095, 0, 33048, 32959, 61250}));
  EXPECT_EQ(Buttons(frame->GetTraceToolBar()), (std::vector<UINT>{32898, 32940, 32899, 32939, 33194, 33198, 33209,
                                                                  33170, 32947, 0, 33082, 0, 33100, 32900, 32934, 32901}));
  EXPECT_EQ(Buttons(frame->GetGoToBar()), (std::vector<UINT>{32935, 32937, 32936, 32938, 33223}));
  // The two zeros in a row are a separator at index 2 and, at index 3, the place that the bookmark
  // list covers.
  CComboBar& bookmarks = frame->GetBookmarkBar();
  EXPECT_EQ(Buttons(bookmarks), (std::vector<UINT>{33096, 33097, 0, 0, 33098, 33099}));
  ASSERT_EQ(bookmarks.GetComboCount(), 1);
  CBtnComboBox* list = bookmarks.GetComboBox(0);
  CRect box, item;
  list->GetWindowRect(&box);
  // The list's rectangle comes in screen coordinates and the item's in those of the bar, so one is
  // converted before they are compared.
  bookmarks.ScreenToClient(&box);
  bookmarks.GetItemRect(3, &item);
  EXPECT_EQ(box.left, item.left);
  EXPECT_EQ(box.Width(), 240);
  EXPECT_EQ(list->GetCount(), 0) << "no fixed first entry";

  ASSERT_EQ(frame->GetStatusBar().GetCount(), 2);
  EXPECT_EQ(frame->GetStatusBar().GetDlgCtrlID(), static_cast<int>(kStatusBarId));
  UINT id = 0, style = 0;
  int width = 0;
  frame->GetStatusBar().GetPaneInfo(1, id, style, width);
  // Half of the screen width set above: 1920 / 2 = 960.
  EXPECT_EQ(width, 960);
}

TEST_F(MainFrameTest, TheBrowseEditionHidesTheMainGoToAndBookmarkBarsAndHasItsOwnButtons) {
  app.SetBrowseEdition(TRUE);
  Create();
  for (CControlBar* bar : Bars()) {
    const UINT id = static_cast<UINT>(bar->GetDlgCtrlID());
    // Compares both directions at once: the three named bars must be hidden and the other six
    // visible.
    EXPECT_EQ(bar->IsWindowVisible() != FALSE, id != kMainToolBarId && id != kGoToBarId && id != kBookmarkBarId) << id;
  }
  EXPECT_EQ(Buttons(frame->GetTraceToolBar()), (std::vector<UINT>{32898, 33082}));
  EXPECT_EQ(Buttons(frame->GetComboBar()), (std::vector<UINT>{0, 32703}));
}

// F1 on the main frame (WM_HELP) asks for the help of the main view in the full edition; the build tree has
// no help map, which the help says. The browse edition shows nothing. Both take the message.
TEST_F(MainFrameTest, HelpOnTheMainFrameIsTheFullEditionsOnly) {
  // No help map beside the program: the tests of other programs that write one there wait meanwhile.
  const testsupport::ExclusiveFileLock helpMap = testsupport::LockHelpMap();
  // Any map left beside the program would let the help open, and the expected message would not
  // appear. The lock above is held to the end of the test so that none is written meanwhile.
  std::filesystem::remove(std::filesystem::path(bedrock::ModuleFile(nullptr)).parent_path() / "QUILMARA.HH");
  for (const BOOL browse : {FALSE, TRUE}) {
    SCOPED_TRACE(browse ? "browse edition" : "full edition");
    app.SetBrowseEdition(browse);
    Create();
    // Empties the record, so that the boxes counted below come from the help message alone.
    uitest::TakeMessageBoxes();
    HELPINFO info{};
    info.cbSize = sizeof info;
    EXPECT_EQ(frame->SendMessage(WM_HELP, 0, reinterpret_cast<LPARAM>(&info)), TRUE);
    uitest::PumpMessages();
    const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
    uitest::TakeUnexpectedDialogs();
    if (browse) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].caption, "Hilfe Fehler");
      EXPECT_EQ(boxes[0].text, "Datei Quilmara.hh nicht gefunden!");
    }
    frame->DestroyWindow();
    frame = nullptr;
    uitest::PumpMessages();
    uitest::DiscardQuit();
  }
}

// The same id names the bar and its menu command. The bars start visible, so the first command
// hides the bar and clears the check mark, and the second brings both back; this is why the loop
// runs 0, then 1.
TEST_F(MainFrameTest, TheViewMenuHidesAndShowsEachBarWithItsCheckMark) {
  Create();
  std::vector<UINT> ids(std::begin(kBarDockOrder), std::end(kBarDockOrder));
  ids.push_back(kStatusBarId);
  for (const UINT id : ids) {
    SCOPED_TRACE(id);
    CControlBar* bar = frame->GetControlBar(id);
    ASSERT_NE(bar, nullptr);
    for (const int check : {0, 1}) {
      frame->SendMessage(WM_COMMAND, id);
      uitest::PumpMessages();
      EXPECT_EQ(bar->IsWindowVisible() != FALSE, check == 1);
      const shelltest::CommandState state = shelltest::UpdateCommand(frame, id, TRUE);
      EXPECT_TRUE(state.enabled);
      EXPECT_EQ(state.check, check);
    }
  }
}

TEST_F(MainFrameTest, TheLayoutSavedAtCloseComesBackAtTheNextStart) {
  Create();
  frame->DockControlBar(&frame->GetMainToolBar(), AFX_IDW_DOCKBAR_LEFT);
  frame->ShowControlBar(&frame->GetGoToBar(), FALSE, FALSE);
  uitest::PumpMessages();
  // The layout is saved on the way through WM_CLOSE. Close() of the fixture destroys the window
  // directly and does not send this message, so it would not do here.
  frame->SendMessage(WM_CLOSE);
  uitest::PumpMessages();
  uitest::DiscardQuit();
  frame = nullptr;
  // The closed frame is deleted, so the application must not keep pointing at it while the next
  // one is made.
  app.m_pMainWnd = nullptr;
  // At least one bar entry shows that the layout has reached the profile, before the second start
  // relies on it.
  EXPECT_GE(static_cast<int>(app.GetProfileInt("General-Summary", "Bars", 0)), 1);

  // Even without the default layout file the saved one is taken.
  std::filesystem::remove(shelltest::Native(CString(KvtGetUserPath()) + "RevDockState.cfg"));
  Create();
  // 0 is no dock bar's id, so the comparison below also fails if the main tool bar is missing from
  // the layout.
  UINT side = 0;
  for (const uitest::BarPlace& place : uitest::BarLayout(frame->GetSafeHwnd())) {
    if (place.id == kMainToolBarId) side = place.dockBar;
  }
  EXPECT_EQ(side, static_cast<UINT>(AFX_IDW_DOCKBAR_LEFT));
  EXPECT_FALSE(frame->GetGoToBar().IsWindowVisible());
  EXPECT_TRUE(frame->GetBookmarkBar().IsWindowVisible());
  // A start that had looked for the removed default file would have reported it in a message box.
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

TEST_F(MainFrameTest, WithoutASavedLayoutOrTheDefaultLayoutFileTheStartFails) {
  std::filesystem::remove(shelltest::Native(CString(KvtGetUserPath()) + "RevDockState.cfg"));
  uitest::TakeMessageBoxTexts();
  // Kept out of `frame`, because the object does not outlive the failed start and TearDown must
  // not look at it.
  auto* made = new CMainFrame;  // goes with its window
  EXPECT_FALSE(made->LoadFrame(2, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
  uitest::PumpMessages();
  EXPECT_EQ(uitest::TakeMessageBoxTexts(),
            std::vector<std::string>{"Cannot open file RevDockState.cfg.\nPlease ensure that the file exists in "
                                     "Quilmara\\Template folder."});
  EXPECT_EQ(GetMainFrameWnd(), nullptr);
}

// A row is three ids and a closing 0, so nine bars give twelve entries, the last of them a 0.
TEST_F(MainFrameTest, TheDefaultLayoutFileGivesTheNineBarsInRowsOfThree) {
  Create();
  EXPECT_EQ(TopDockList(), (std::vector<UINT>{32931, 59392, 33063, 0, 32930, 32945, 32946, 0, 33156, 32977, 61216, 0}));
}

// A workspace file of the user folder with the default bar layout, the event bar hidden in it.
void WriteWorkspaceHidingTheEventBar(const std::string& name, UINT mode) {
  CWorkspace ws;
  ws.Reset();
  ws.m_nMode = mode;
  CDockState state;
  // A failed ASSERT leaves only this helper; the calling test goes on and fails at its later
  // checks.
  ASSERT_TRUE(LoadDefaultDockState(state));
  for (INT_PTR i = 0; i < state.m_arrBarInfo.GetSize(); ++i) {
    auto* info = static_cast<CControlBarInfo*>(state.m_arrBarInfo[i]);
    if (info->m_nBarID == kEventBarId) info->m_bVisible = FALSE;
    ws.m_dockState.m_arrBarInfo.Add(info);
  }
  // The entries now belong to the workspace's state. Emptying this array without deleting them
  // keeps the two states from freeing the same entries.
  state.m_arrBarInfo.RemoveAll();
  CFileProfile profile;
  ASSERT_TRUE(profile.Open(CString(KvtGetUserPath()) + name.c_str() + ".rwk", FALSE));
  CString error;
  ASSERT_TRUE(ws.Save(profile, error));
  profile.Close();
}

// Each part sets edition, files and ini first, makes a frame, checks it and closes it, since the
// workspace is chosen once at the start. The files written are removed again so that they do not
// decide a later start.
TEST_F(MainFrameTest, TheStartLayoutComesFromTheBrowseEditionsOrTheDefaultWorkspace) {
  const std::string folder = KvtGetUserPath();
  // The browse edition before its first workspace: the default bar layout.
  app.SetBrowseEdition(TRUE);
  Create();
  EXPECT_EQ(TopDockList(), (std::vector<UINT>{32931, 59392, 33063, 0, 32930, 32945, 32946, 0, 33156, 32977, 61216, 0}));
  EXPECT_TRUE(frame->GetCurrentWorkspaceName().IsEmpty());
  Close();
  // With its workspace "glancer": that one's bars.
  WriteWorkspaceHidingTheEventBar("glancer", 0);
  Create();
  EXPECT_EQ(frame->GetCurrentWorkspaceName(), "glancer");
  // GetComboBar gives the bar with the id kEventBarId, the one hidden in the file. The sensitivity
  // bar is checked as one that the file leaves visible.
  EXPECT_FALSE(frame->GetComboBar().IsWindowVisible());
  EXPECT_TRUE(frame->GetSensitivityBar().IsWindowVisible());
  Close();
  std::filesystem::remove(shelltest::Native((folder + "glancer.rwk").c_str()));
  app.SetBrowseEdition(FALSE);

  // The full edition with a default name: its workspace, the sleep filter by its mode, the menu built.
  WriteWorkspaceHidingTheEventBar("Schlaf", 3);
  WriteProgramIni("[Workspaces]\r\nDefault=Schlaf\r\n");
  Create();
  EXPECT_EQ(frame->GetCurrentWorkspaceName(), "Schlaf");
  EXPECT_EQ(frame->GetDefaultWorkspaceName(), "Schlaf");
  EXPECT_FALSE(frame->GetComboBar().IsWindowVisible());
  // The file was saved with mode 3, which turns the sleep filter on and becomes the application's
  // mode; the start without a workspace further down leaves the filter at 0.
  EXPECT_EQ(frame->GetFilterBar().GetSleepMode(), 1);
  EXPECT_EQ(app.GetCurrentMode(), 3);
  CMenu* bar = frame->GetMenu();
  // The workspace menu is found by a command it contains, so the test does not depend on its place
  // in the menu bar.
  const HMENU menu = CMainFrame::FindMenuWithCommand(bar->GetSafeHmenu(), kStandardWorkspaceCommand);
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(::GetMenuItemID(menu, 0), static_cast<UINT>(kFirstWorkspaceCommand));
  // The only workspace file takes the first command, and its check mark shows that it is the
  // current one.
  EXPECT_EQ(shelltest::UpdateCommand(frame, kFirstWorkspaceCommand, TRUE).check, 1);
  Close();
  std::filesystem::remove(shelltest::Native((folder + "Schlaf.rwk").c_str()));
  // A default name without its file: the bars as created, no current name, the default name dropped.
  WriteProgramIni("[Workspaces]\r\nDefault=Weg\r\n");
  Create();
  EXPECT_TRUE(frame->GetCurrentWorkspaceName().IsEmpty());
  EXPECT_TRUE(frame->GetDefaultWorkspaceName().IsEmpty());
  EXPECT_EQ(frame->GetFilterBar().GetSleepMode(), 0);
  EXPECT_TRUE(frame->GetComboBar().IsWindowVisible());
  // SetUp clears only the bar layout section, so the default name has to be taken out of the file
  // here.
  WriteProgramIni("");
}

TEST_F(MainFrameTest, TheHypnogramBarShowsInTheSleepAndFullModesOnly) {
  for (UINT mode : {0u, 1u, 2u, 3u}) {
    SCOPED_TRACE(mode);
    // The mode is set before the frame is made, because the bar's visibility is checked for a
    // fresh frame: shown for 0 and 3, hidden for 1 and 2.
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
  // Reads the pane anew at each call, so every check sees the text on display at that moment.
  auto shown = [&] { return uitest::StatusPaneTexts(frame->GetStatusBar().GetSafeHwnd()).at(1); };
  // A push returns the index of the new level. The base level is 0, so two pushes give 1 and 2 and
  // a count of 3.
  EXPECT_EQ(frame->PushStatusMessage(), 1);
  EXPECT_EQ(frame->PushStatusMessage(), 2);
  ASSERT_EQ(frame->GetStatusLevelCount(), 3);
  // A level beyond the top writes the top level.
  frame->SetStatusMessage(5, "Lade Seiten...");
  EXPECT_EQ(shown(), "Lade Seiten...");
  // A lower level shows nothing until the levels above are gone.
  frame->SetStatusMessage(1, "Berechne...");
  EXPECT_EQ(shown(), "Lade Seiten...");
  // The text for level 1 was stored while level 2 covered it, so it appears as soon as level 2 is
  // gone; the next pop uncovers the empty base level.
  frame->PopStatusMessage();
  EXPECT_EQ(shown(), "Berechne...");
  frame->PopStatusMessage();
  EXPECT_EQ(shown(), "");
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { frame->PopStatusMessage(); }))
      << "the base level is never popped";
}

// Every new text replaces the one before. Ten texts, 10 ms apart, run from 100 to 109 and none is
// sent during the burst; after the pause the partner gets just the last, 109.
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
  // The command travels to the partner through messages, so the test pumps until it has arrived,
  // for 2000 ms at the most.
  uitest::PumpUntil([] { return !g_received.empty(); }, 2000);
  EXPECT_EQ(g_received, (std::vector<std::string>{"<REVMOVECURSOR> 109.000000"}));
  EXPECT_TRUE(frame->GetPendingCursorCommand().IsEmpty());
  // A further 500 ms bring no second copy, since sending has emptied the pending text.
  clock.Advance(500);
  uitest::PumpMessages();
  EXPECT_EQ(g_received.size(), 1u);

  // Without a link nothing is sent and the text stays.
  app.SetTrendConversation(nullptr);
  frame->SetPendingCursorCommand("<REVMOVECURSOR> 7.000000");
  // Longer than the pause that was enough for sending above, so the timer has had its chance and
  // only the missing link holds the text back.
  clock.Advance(200);
  uitest::PumpMessages();
  EXPECT_EQ(g_received.size(), 1u);
  EXPECT_EQ(frame->GetPendingCursorCommand(), "<REVMOVECURSOR> 7.000000");
}

// A partner of the trend program that refuses every command until it is told to take them; it keeps what
// it was sent, taken or not.
struct ChoosyPartner {
  // Static because a DDE callback is a plain function without an object. The values therefore
  // outlast a test, and the test sets them anew at its start.
  static inline bool take = false;
  static inline std::vector<std::string> received;
  static HDDEDATA CALLBACK Callback(UINT type, UINT, HCONV, HSZ, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
    // A non-zero answer accepts the conversation; without it KvtDdeConnect would get no
    // conversation.
    if (type == XTYP_CONNECT) return reinterpret_cast<HDDEDATA>(1);
    if (type != XTYP_EXECUTE) return nullptr;
    DWORD size = 0;
    const LPBYTE bytes = DdeAccessData(data, &size);
    received.emplace_back(bytes ? reinterpret_cast<const char*>(bytes) : "");
    DdeUnaccessData(data);
    // DDE_FACK tells the sender that the command was taken, 0 that it was not. The text has been
    // recorded before, so refused tries can be counted.
    return reinterpret_cast<HDDEDATA>(static_cast<uintptr_t>(take ? DDE_FACK : 0));
  }
};

// Partner and sender share one DDE instance in this process. The queue starts a pass by timer,
// sends from the front and stops at the first refusal, which keeps the order; the test steps the
// clock to see each pass by itself.
TEST_F(MainFrameTest, TheTrendQueueSendsInOrderOnceASecondAndGivesUpAfterFiftyTries) {
  platform::SetClock(&clock);
  ChoosyPartner::take = false;
  ChoosyPartner::received.clear();
  ASSERT_TRUE(KvtDdeInitialize(instance, ChoosyPartner::Callback, "Waehlertrend"));
  const HCONV conversation = KvtDdeConnect(instance, nullptr, "Waehlertrend", "system", FALSE, 0);
  ASSERT_NE(conversation, nullptr);
  app.SetDdeInstanceForTest(instance);
  app.SetTrendConversation(conversation);
  const auto& received = ChoosyPartner::received;
  const auto queued = [&] { return app.GetTrendQueue().GetCount(); };
  // One second of the test clock, and the pass it brings.
  const auto second = [&](DWORD ms = 1000) {
    clock.Advance(ms);
    uitest::PumpMessages();
  };

  // Without a main window nothing is queued.
  app.QueueTrendCommand(instance, conversation, "<REVHIDE>");
  EXPECT_EQ(queued(), 0);
  Create();

  // The first command starts timer 1 with 200 ms; a refused command stays in front, and the command behind
  // it is not tried in that pass.
  app.QueueTrendCommand(instance, conversation, "<REVOPENDOC> \"EMPTY\" \"a.sig\"");
  // 199 ms bring nothing and one more makes the 200 ms of the first pass. Later passes come a full
  // second apart.
  second(199);
  EXPECT_TRUE(received.empty());
  second(1);
  ASSERT_EQ(received.size(), 1u);
  app.QueueTrendCommand(instance, conversation, "<REVCLOSEDOC> \"a.sig\"");
  second();
  // Two copies of the opening command and none of the closing one: the second pass tried the front
  // command again and stopped there.
  EXPECT_EQ(received, (std::vector<std::string>{"<REVOPENDOC> \"EMPTY\" \"a.sig\"", "<REVOPENDOC> \"EMPTY\" \"a.sig\""}));
  EXPECT_EQ(queued(), 2);
  // Taken: both go in their order, in one pass.
  ChoosyPartner::take = true;
  second();
  // The last two entries are those of this pass; the two refused tries stand before them.
  EXPECT_EQ(std::vector<std::string>(received.end() - 2, received.end()),
            (std::vector<std::string>{"<REVOPENDOC> \"EMPTY\" \"a.sig\"", "<REVCLOSEDOC> \"a.sig\""}));
  EXPECT_EQ(queued(), 0);
  // The timer goes on with an empty queue: a later command goes within the second.
  second();
  app.QueueTrendCommand(instance, conversation, "<REVREFRESH>");
  second();
  EXPECT_EQ(received.back(), "<REVREFRESH>");
  EXPECT_EQ(queued(), 0);

  // A command that is always refused is tried 50 times, once a second, then dropped.
  ChoosyPartner::take = false;
  // Counted from here, because the record still holds the commands of the steps above.
  const size_t before = received.size();
  app.QueueTrendCommand(instance, conversation, "<REVHIDE>");
  // 49 passes make 49 tries and leave the command queued; the 50th try drops it, and the pass
  // after that sends nothing.
  for (int i = 0; i < 49; ++i) second();
  EXPECT_EQ(received.size() - before, 49u);
  EXPECT_EQ(queued(), 1);
  second();
  EXPECT_EQ(received.size() - before, 50u);
  EXPECT_EQ(queued(), 0);
  second();
  EXPECT_EQ(received.size() - before, 50u);

  // At most 100 commands wait; the 101st is dropped.
  for (int i = 0; i < 101; ++i) {
    CString text;
    text.Format("<REVMOVECURSOR> %d.000000", i);
    app.QueueTrendCommand(instance, conversation, text);
  }
  ASSERT_EQ(queued(), 100);
  // The texts are numbered 0 to 100 and the clock stands still, so none is sent meanwhile. With 99
  // at the tail it is the newest, number 100, that was dropped, not the oldest.
  EXPECT_EQ(static_cast<const DDECMD*>(app.GetTrendQueue().GetTail())->strCommand, "<REVMOVECURSOR> 99.000000");
}

TEST_F(MainFrameTest, QueuingStopsThePendingActivationTimer) {
  platform::SetClock(&clock);
  Create();
  // Whether the frame's timer 4 came due: its WM_TIMER taken from the queue before anyone handles it.
  const auto activationDue = [&] {
    // Twice the 200 ms the timer is set to, so a timer still running is certainly due.
    clock.Advance(400);
    MSG msg;
    bool due = false;
    while (PeekMessage(&msg, frame->GetSafeHwnd(), WM_TIMER, WM_TIMER, PM_REMOVE)) due |= msg.wParam == kActivationTimer;
    // Stops the repeating timer, so that the second probe sees only a timer set after the first.
    frame->KillTimer(kActivationTimer);
    return due;
  };
  frame->SetTimer(kActivationTimer, 200);
  // Shows that the probe does notice a running timer; without this the EXPECT_FALSE below would
  // prove little.
  EXPECT_TRUE(activationDue());
  frame->SetTimer(kActivationTimer, 200);
  // An empty link is enough here, because stopping the timer belongs to the queuing and not to the
  // sending.
  app.QueueTrendCommand(0, nullptr, "<REVACTIVATE>");
  EXPECT_FALSE(activationDue());
}

TEST_F(MainFrameTest, TheTrendProgramsPlacementAndCloseMoveTheNormalRectangle) {
  Create();
  const CRect start(10, 20, 810, 620);
  // 47 zeros and the three digits of "600" or "700" make a field of 50 characters, which is
  // refused. The case with 46 zeros makes 49, which is still read, as 600.
  const std::string fifty(47, '0');
  const struct {
    const char* what;
    BOOL horizontal;
    std::string text;
    // Left, top, right, bottom. Horizontal "600,0,1024" gives bottom, left and right and keeps the
    // top of 20; vertical "100,900,700" gives top, right and bottom and keeps the left of 10.
    // Close gives bottom and right. A refused text leaves all four as they were.
    CRect after;
  } cases[] = {
      {"no opening bracket", TRUE, "LPPLACEMENT> 600,0,1024#", start},
      {"a name of 50 characters", TRUE, "<" + std::string(50, 'L') + "> 600,0,1024#", start},
      {"an unknown name", TRUE, "<LPPLACE> 600,0,1024#", start},
      {"horizontal", TRUE, "<LPPLACEMENT> 600,0,1024#", CRect(0, 20, 1024, 600)},
      {"horizontal, 200 or less", TRUE, "<LPPLACEMENT> 150,0,1024#", start},
      {"vertical", FALSE, "<LPPLACEMENT> 100,900,700#", CRect(10, 100, 900, 700)},
      {"vertical, 200 or less", FALSE, "<LPPLACEMENT> 100,150,700#", start},
      {"a field of 49 characters", TRUE, "<LPPLACEMENT>" + std::string(46, '0') + "600,0,1024#", CRect(0, 20, 1024, 600)},
      {"a field of 50 characters", TRUE, "<LPPLACEMENT>" + fifty + "600,0,1024#", start},
      {"an empty first field", TRUE, "<LPPLACEMENT> ,0,1024#", start},
      {"too few fields", TRUE, "<LPPLACEMENT> 600,0#", start},
      {"close", TRUE, "<LPCLOSE> 700.000000,1280.000000#", CRect(10, 20, 1280, 700)},
      {"close with a field of 50 characters", TRUE, "<LPCLOSE>" + fifty + "700,1280#", start},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    frame->GetWindowPlacement(&placement);
    // Placement and rectangle are put back before each command, so no case depends on the one
    // before it.
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = start;
    frame->SetWindowPlacement(&placement);
    // The layout decides which sides the fields mean, so it has to be set before the command
    // arrives.
    app.SetTrendLayout(c.horizontal);
    OnTrendCommand(c.text.c_str());
    frame->GetWindowPlacement(&placement);
    EXPECT_EQ(CRect(placement.rcNormalPosition), c.after);
    EXPECT_EQ(placement.showCmd, static_cast<UINT>(SW_SHOWNORMAL));
  }
}

TEST_F(MainFrameTest, TheTrendProgramsActivationLeavesAMaximisedFrameAlone) {
  Create();
  frame->ShowWindow(SW_SHOWMAXIMIZED);
  // Set by hand so that a cleared flag would show: for a maximised frame it must stay set, while
  // the normal frame below loses it.
  frame->SetAppActive(TRUE);
  OnTrendCommand("<LPACTIVATE>");
  EXPECT_TRUE(frame->IsAppActive());
  EXPECT_TRUE(frame->IsZoomed());

  // Otherwise the frame goes above another window of the program without being activated.
  frame->ShowWindow(SW_RESTORE);
  CWnd other;
  ASSERT_TRUE(other.CreateEx(0, AfxRegisterWndClass(0), "anderes Fenster", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                             CRect(0, 0, 200, 200), nullptr, 0));
  other.SetForegroundWindow();
  uitest::PumpMessages();
  // The other window has to be on top first, otherwise the frame's rise would not be seen.
  ASSERT_EQ(::GetWindow(frame->GetSafeHwnd(), GW_HWNDFIRST), other.GetSafeHwnd());
  OnTrendCommand("<LPACTIVATE>");
  uitest::PumpMessages();
  EXPECT_FALSE(frame->IsAppActive());
  EXPECT_EQ(::GetWindow(frame->GetSafeHwnd(), GW_HWNDFIRST), frame->GetSafeHwnd());
  // Being on top and being in the foreground are separate: the frame has risen, but the input
  // stays with the other window.
  EXPECT_EQ(::GetForegroundWindow(), other.GetSafeHwnd());
  other.DestroyWindow();
}

// 0 and 121 fall just outside the range and give 20, while 120 is the last value kept. The switch
// is read by itself, so a replaced interval leaves it on.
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
    // The constructor reads the ini, so no window is needed, and without one the object may lie on
    // the stack.
    CMainFrame made;
    EXPECT_EQ(made.GetAutoSaveInterval(), c.interval);
    EXPECT_EQ(made.IsAutoSaveOn(), c.on);
  }
}

TEST_F(MainFrameTest, FullScreenHidesMenuAndBarsAndGivesThemBackWithThePlacement) {
  Create();
  // One floating bar, so that the return from full screen has to restore floating as well as
  // docked bars.
  frame->FloatControlBar(&frame->GetGoToBar(), CPoint(300, 300));
  frame->MoveWindow(100, 80, 900, 600);
  uitest::PumpMessages();
  WINDOWPLACEMENT before{};
  before.length = sizeof before;
  frame->GetWindowPlacement(&before);
  // The handle is kept to show that the same menu comes back and not a newly loaded one.
  const HMENU menu = frame->GetMenu() ? frame->GetMenu()->GetSafeHmenu() : nullptr;
  ASSERT_NE(menu, nullptr);

  frame->SetFullScreen(TRUE);
  uitest::PumpMessages();
  EXPECT_EQ(frame->GetMenu(), nullptr);
  EXPECT_FALSE(frame->GetStyle() & WS_CAPTION);
  EXPECT_TRUE(frame->IsZoomed());
  std::vector<CControlBar*> bars = Bars();
  bars.push_back(&frame->GetStatusBar());
  for (CControlBar* bar : bars) EXPECT_FALSE(bar->IsWindowVisible()) << bar->GetDlgCtrlID();

  frame->SetFullScreen(FALSE);
  uitest::PumpMessages();
  ASSERT_NE(frame->GetMenu(), nullptr);
  EXPECT_EQ(frame->GetMenu()->GetSafeHmenu(), menu);
  EXPECT_TRUE(frame->GetStyle() & WS_CAPTION);
  WINDOWPLACEMENT after{};
  after.length = sizeof after;
  frame->GetWindowPlacement(&after);
  // The frame was maximised in between, so both the show state and the normal rectangle have to
  // come from the placement before.
  EXPECT_EQ(after.showCmd, before.showCmd);
  EXPECT_EQ(CRect(after.rcNormalPosition), CRect(before.rcNormalPosition));
  for (CControlBar* bar : bars) EXPECT_TRUE(bar->IsWindowVisible()) << bar->GetDlgCtrlID();
  EXPECT_TRUE(frame->GetGoToBar().IsFloating()) << "a floating bar floats again";
}

// The choice is held by the frame and by the configuration, and a change has to reach both: FALSE
// is stored as type 0, TRUE as type 1. A new frame starts with TRUE.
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
