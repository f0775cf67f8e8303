// The main frame beside the trend program (window events, Trends and the tile commands) and its Workspaces
// menu, with the program running over a recording made by the recording tool and a test partner in place of
// the trend program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/base/replacefile.h"
#include "platform/base/systime.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/menu.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "shelltest.h"
#include "shippedlayout.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sigdoctemplate.h"
#include "tracescope/shell/traceframe.h"
#include "tracescope/shell/workspace.h"
#include "tracescope/traceview/tracevw.h"
#include "workbench/framework/ddeexec.h"

namespace {

// Refers to the list kept in shelltest, not to a copy, so clearing it here empties what the
// partner has recorded. Most checks compare the whole list, so a test clears it just before the
// step it measures.
std::vector<std::string>& g_trendReceived = shelltest::TrendReceived();

// The using-declaration makes the base class's edition flag public, so a test can switch the
// edition while the program runs.
class TrendApp : public CSigApp {
 public:
  using CSigApp::m_bBrowseEdition;
};

// The program started over a recording on a set screen of 1920 x 1080, its user folder without workspaces.
class TrendLink : public testing::Test {
 protected:
  // GoogleTest calls this before it constructs the first fixture, so the toolkit is running before
  // the member app exists.
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    shelltest::PutShippedBarLayout();
    uitest::TakeUnexpectedDialogs();
    RemoveWorkspaceFiles();
    CFileProfile ini;
    // Choosing a workspace stores its name under this key. It is emptied along with the workspace
    // files, or the name one test chose would still be there at the next test's start.
    if (ini.Open(CAppCfg::ProgramIniPath(), FALSE)) {
      ini.Write("Workspaces", "Default", "");
      ini.Close();
    }
    g_trendReceived.clear();
    shelltest::TrendRefusals() = 0;
    CMainFrame::CloseAllowance() = 1;  // the one close of a run
    // The expected rectangles and ratios of the tests are worked out from this size: 60 percent of
    // it is 1152 across and 648 down.
    platform::ui::SetScreen(1920, 1080, 96);
  }
  // The order matters: scripts go first so that no leftover answer acts during the shutdown, then
  // documents, then the frame, then the messages these leave behind. The DDE instances are closed
  // only once no window is left that could still send through them.
  void TearDown() override {
    uitest::ClearScripts();
    app.CloseAllDocuments(TRUE);
    // A test that sent WM_CLOSE may have destroyed the frame already, so the handle is checked
    // before the window is destroyed.
    if (app.m_pMainWnd && IsWindow(app.m_pMainWnd->GetSafeHwnd())) app.m_pMainWnd->DestroyWindow();
    app.m_pMainWnd = nullptr;
    uitest::PumpMessages();
    uitest::DiscardQuit();
    uitest::SetProgramArguments({"uitest"});
    // Zero means that no partner was linked, or that the test has already closed it and reset the
    // member.
    if (partner) KvtDdeClose(partner, nullptr);
    KvtDdeClose(programInstance, nullptr);
    app.SetDdeInstanceForTest(0);
    app.SetTrendConversation(nullptr);
    app.SetServerConversation(nullptr);
    // The test clock is a member of the fixture and dies with it, so the platform must let go of
    // it here.
    platform::SetClock(nullptr);
    platform::ui::ResetSystemMetrics();
    RemoveWorkspaceFiles();
    // Takes away boxes that the test did not read, so the next test does not count them as its
    // own.
    uitest::TakeMessageBoxes();
  }
  static std::string UserFolder() { return shelltest::TestUserRoot::Get().Templates(); }
  // Removes only the .rwk files. The bar layout file lies in the same folder and has to stay.
  static void RemoveWorkspaceFiles() {
    for (const auto& entry : std::filesystem::directory_iterator(UserFolder())) {
      if (entry.path().extension() == ".rwk") std::filesystem::remove(entry.path());
    }
  }
  // A workspace file of the user folder, written by the workspace itself.
  static void WriteWorkspace(const std::string& name, const std::function<void(CWorkspace&)>& change = {}) {
    CWorkspace ws;
    ws.Reset();
    // Runs after Reset(), so the caller's changes are laid over the reset values and need to name
    // only what differs.
    if (change) change(ws);
    CFileProfile profile;
    // A failed ASSERT leaves only this helper. The calling test goes on, with the failure
    // recorded.
    ASSERT_TRUE(profile.Open((UserFolder() + name + ".rwk").c_str(), FALSE));
    CString error;
    ASSERT_TRUE(ws.Save(profile, error));
    profile.Close();
  }
  static bool WorkspaceFileExists(const std::string& name) {
    return std::filesystem::exists(UserFolder() + name + ".rwk");
  }
  // Runs the recording tool as a child process and writes 4 channels of 30 seconds into the test's
  // temporary folder. A failure is recorded with the tool's error output, but the path is returned
  // all the same, so a later open of the recording fails too.
  std::string MakeRecording(const std::string& name) {
    const std::string path = folder / name;
    std::string out, errors;
    const testsupport::ChildEnd end = testsupport::RunProgram(
        {testsupport::BuildProgram("sigtool"), "create", path, "--channels", "4", "--seconds", "30"}, &out, &errors);
    EXPECT_TRUE(end.exited && end.status == 0) << errors;
    return path;
  }
  // The program with a recording open (or none), its main frame shown normal.
  CMainFrame* Start(bool withRecording = true) {
    if (withRecording) {
      recording = MakeRecording("trend.sig");
      uitest::SetProgramArguments({"TraceScope", recording});
    } else {
      uitest::SetProgramArguments({"TraceScope"});
    }
    // The arguments have to be set before this call, since the program takes the recording to open
    // from them as it starts.
    EXPECT_TRUE(app.InitInstance());
    // Kept apart from the application so that TearDown can close the instance whatever the test
    // did to the application's own state.
    programInstance = app.GetDdeInstance();
    uitest::PumpMessages();
    // Null if the start gave no main frame of this type, which is why the tests assert the result
    // of Start() before they use it.
    main = dynamic_cast<CMainFrame*>(app.m_pMainWnd);
    return main;
  }
  // The test's partner in place of the trend program, linked as a started trend program would be.
  void Link() {
    // Fills partner with the DDE instance that TearDown closes. What the partner receives while it
    // is being linked is dropped on the next line, so a test sees only commands sent after Link().
    shelltest::LinkTrendPartner(app, partner);
    g_trendReceived.clear();
  }
  // Like the other helpers that go through main, this needs Start() first, as main is null until
  // then.
  CString RecordingName() const { return main->ActiveRecordingName(); }
  // Gives the restored rectangle even while the frame is maximized or minimized. Windows requires
  // the length field to be set before the call.
  CRect Normal() const {
    WINDOWPLACEMENT placement{};
    placement.length = sizeof placement;
    main->GetWindowPlacement(&placement);
    return CRect(placement.rcNormalPosition);
  }
  static std::string TrendPath(const std::string& name) {
    return std::string(KvtGetModuleDir()) + "TEMPLATE\\LivePlot\\Workspace\\Reviewer\\" + name;
  }
  // The timer messages due on the test clock, handled now.
  void DispatchTimers() {
    // Pumping handles what is already queued. The loop then takes only WM_TIMER messages of the
    // main frame and removes each one, so it ends when no timer is due any more.
    uitest::PumpMessages();
    MSG msg;
    while (PeekMessage(&msg, main->GetSafeHwnd(), WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessage(&msg);
  }
  shelltest::CommandState Update(UINT id) { return shelltest::UpdateCommand(main, id, TRUE); }
  // The texts and commands of the menu holding the standard workspace.
  std::vector<std::pair<std::string, UINT>> WorkspaceMenu() const {
    std::vector<std::pair<std::string, UINT>> items;
    CMenu* bar = main->GetMenu();
    // Finds the menu by the command it holds, not by its position, so the helper does not depend
    // on the order of the menus. Without a menu the handle is null and the result is empty.
    const HMENU menu = CMainFrame::FindMenuWithCommand(bar ? bar->GetSafeHmenu() : nullptr, kStandardWorkspaceCommand);
    for (int i = 0; menu && i < ::GetMenuItemCount(menu); ++i) {
      char text[128] = "";
      ::GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
      const UINT id = ::GetMenuItemID(menu, i);
      const bool checked = (::GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED) != 0;
      // The check mark is folded into the text: a checked "Beta" comes back as "Beta *", so one
      // comparison covers the name, the command and the mark.
      items.emplace_back(std::string(text) + (checked ? " *" : ""), id);
      // The standard workspace is the last entry taken, so commands placed after it do not count.
      // Two listed workspaces therefore give three entries.
      if (id == kStandardWorkspaceCommand) break;
    }
    return items;
  }
  // SendMessage returns only after the command has been handled, including the dialogs and message
  // boxes it opens. Their answers must therefore be scripted before this call. The pump then
  // handles what the command posted.
  void Command(UINT id) {
    main->SendMessage(WM_COMMAND, id);
    uitest::PumpMessages();
  }
  // The workspace-name dialog answered with the text (OK), or cancelled.
  static void AnswerName(const char* text) {
    // The lambda keeps the pointer, not a copy of the text, and runs only when the dialog opens.
    // The text must live until then, as a string literal does.
    uitest::OnDialog(5270, [text](uitest::DialogDriver& d) {
      if (!text) {
        d.Click(IDCANCEL);
        return;
      }
      d.SetText(1144, text);
      d.Click(IDOK);
    });
  }
  // Reading also empties the record, so each call returns only the boxes shown since the one
  // before.
  static std::vector<std::string> Boxes() { return uitest::TakeMessageBoxTexts(); }

  TrendApp app;
  CMainFrame* main = nullptr;
  // DDE instance of the test's partner. Zero means there is none, and a test that closes it must
  // set it back to zero so that TearDown does not close it again.
  DWORD partner = 0;
  DWORD programInstance = 0;
  std::string recording;
  testsupport::TempFolder folder{"tracescope-trendlink"};
  // Takes effect only in a test that passes it to SetClock(). It stands still until Advance() is
  // called, which makes the delays below exact.
  platform::TestClock clock{SYSTEMTIME{2026, 12, 3, 17, 9, 0, 0, 0}};
};

// ---- Window events ---------------------------------------------------------------------------------------

TEST_F(TrendLink, WindowEventsReachTheLinkedAndShownTrendProgramInBothArrangements) {
  // Set before the start so that the timers begun by the program run on this clock as well.
  platform::SetClock(&clock);
  ASSERT_NE(Start(), nullptr);
  Link();
  // The start's activation timer goes by.
  clock.Advance(300);
  DispatchTimers();
  g_trendReceived.clear();
  // The arguments are left, top, right and bottom, all different, so the numbers in the expected
  // texts show which edge each one comes from.
  main->PlaceFrame(10, 20, 1500, 700);
  const CRect normal = Normal();
  struct Arrangement {
    BOOL horizontal;
    std::string move, placement;
  };
  // Horizontal, a move reports bottom and left (700,10), and a new size adds the right edge
  // (700,10,1500). Vertical, a move reports top and right (20,1500), and a new size adds the
  // bottom edge (20,1500,700).
  for (const Arrangement& a :
       {Arrangement{TRUE, "<REVMOVE> 700,10#", "<REVPLACEMENT> 700,10,1500#"},
        Arrangement{FALSE, "<REVMOVE> 20,1500#", "<REVPLACEMENT> 20,1500,700#"}}) {
    SCOPED_TRACE(a.horizontal);
    app.SetTrendLayout(a.horizontal);
    g_trendReceived.clear();
    RECT rect = normal;
    // A series of moves sends the last one, 100 ms after it.
    for (int i = 0; i < 3; ++i) {
      main->SendMessage(WM_MOVING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&rect));
      // The moves fall at 0, 50 and 100 ms, and the loop ends at 150 ms. Nothing has been sent
      // although the first move is more than 100 ms old, so each move starts the wait again.
      // Another 60 ms makes it 110 ms after the last one, and one command goes out.
      clock.Advance(50);
      uitest::PumpMessages();
    }
    EXPECT_TRUE(g_trendReceived.empty());
    clock.Advance(60);
    uitest::PumpUntil([] { return !g_trendReceived.empty(); }, 20000);
    EXPECT_EQ(g_trendReceived, std::vector<std::string>{a.move});
    g_trendReceived.clear();
    main->SendMessage(WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&rect));
    clock.Advance(110);
    uitest::PumpUntil([] { return !g_trendReceived.empty(); }, 20000);
    EXPECT_EQ(g_trendReceived, std::vector<std::string>{a.placement});
  }

  // Activation: "<REVACTIVATE>" 200 ms later while the flag is still set.
  g_trendReceived.clear();
  main->SendMessage(WM_ACTIVATEAPP, TRUE, 0);
  clock.Advance(210);
  uitest::PumpUntil([] { return !g_trendReceived.empty(); }, 20000);
  EXPECT_EQ(g_trendReceived, std::vector<std::string>{"<REVACTIVATE>"});
  g_trendReceived.clear();
  main->SendMessage(WM_ACTIVATEAPP, TRUE, 0);
  // The flag is cleared while the timer is still running. Silence after 210 ms shows that the flag
  // is read when the timer fires, not when the activation arrives.
  main->SetAppActive(FALSE);
  clock.Advance(210);
  uitest::PumpMessages();
  EXPECT_TRUE(g_trendReceived.empty());

  // The system commands, the caption's double-click by the present state.
  for (const UINT command : {SC_MAXIMIZE, SC_RESTORE | 2, SC_MAXIMIZE | 2, SC_RESTORE, SC_MINIMIZE, SC_RESTORE}) {
    // Windows uses the low four bits of the SC_ value itself, and a double-click on the caption
    // arrives with 2 in them. The handler must mask them off, or SC_RESTORE | 2 would match no
    // command.
    main->SendMessage(WM_SYSCOMMAND, command, 0);
    uitest::PumpMessages();
  }
  EXPECT_EQ(g_trendReceived, (std::vector<std::string>{"<REVMAXIMIZE>", "<REVRESTORE>", "<REVMAXIMIZE>", "<REVRESTORE>",
                                                  "<REVMINIMIZE>", "<REVRESTORE>"}));
  // The frame was restored from maximized before it was minimized, so the last restore brings it
  // back to its normal size.
  EXPECT_FALSE(main->IsZoomed());

  // Hidden: nothing, but the views still follow the resize; closing still tells the trend program.
  main->SetTrendProgramHidden(TRUE);
  g_trendReceived.clear();
  RECT rect = normal;
  main->SendMessage(WM_MOVING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&rect));
  main->SendMessage(WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&rect));
  main->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  main->SendMessage(WM_ACTIVATEAPP, TRUE, 0);
  // Long enough for both the 100 ms wait of moving and sizing and the 200 ms wait of activation.
  // An empty list then means that nothing was sent, not that something is still waiting.
  clock.Advance(300);
  uitest::PumpMessages();
  EXPECT_TRUE(g_trendReceived.empty());

  // Undoes the minimizing above while the trend program still counts as hidden, so the next part
  // starts from a normal frame.
  main->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  main->SetTrendProgramHidden(FALSE);
  // A link that ends within the 100 ms sends nothing; the text stays.
  app.SetTrendLayout(TRUE);
  g_trendReceived.clear();
  rect = normal;
  main->SendMessage(WM_MOVING, WMSZ_LEFT, reinterpret_cast<LPARAM>(&rect));
  // The handle is kept because the closing check below needs the same conversation again.
  const HCONV conversation = app.GetTrendConversation();
  app.SetTrendConversation(nullptr);
  clock.Advance(150);
  DispatchTimers();
  EXPECT_TRUE(g_trendReceived.empty());
  // The text was built when the move arrived, from bottom 700 and left 10. The timer found no
  // conversation and left it as it was.
  EXPECT_EQ(main->GetPendingMoveCommand(), "<REVMOVE> 700,10#");

  app.SetTrendConversation(conversation);
  main->SetTrendProgramHidden(TRUE);
  g_trendReceived.clear();
  main->SendMessage(WM_CLOSE);
  uitest::PumpMessages();
  ASSERT_FALSE(g_trendReceived.empty());
  // Only the first command is compared, so the close must come before anything else the ending
  // program sends.
  EXPECT_EQ(g_trendReceived[0], "<REVCLOSE>");
}

// The close goes through the queue when the trend program does not take it (busy, or while the program is
// in another command to it); the program ends before the queue's timer comes again, and sends what waits
// once more as it ends.
TEST_F(TrendLink, ACloseTheTrendProgramDidNotTakeIsSentAgainAsTheProgramEnds) {
  ASSERT_NE(Start(), nullptr);
  Link();
  // The partner turns down exactly one command, which will be the close.
  shelltest::TrendRefusals() = 1;
  main->SendMessage(WM_CLOSE);
  uitest::PumpMessages();
  // The count is used up, which proves that the close was tried once and refused. Without this
  // check, a close that was never sent would look the same.
  EXPECT_EQ(shelltest::TrendRefusals(), 0);
  const auto closes = [] { return std::count(g_trendReceived.begin(), g_trendReceived.end(), "<REVCLOSE>"); };
  EXPECT_EQ(closes(), 0) << testing::PrintToString(g_trendReceived);
  // The program's message loop took the end of its run before it ends.
  uitest::DiscardQuit();
  // The end of the program sends the waiting close once more, and this time the partner takes it.
  app.ExitInstance();
  partner = 0;  // the program's link, closed with it
  EXPECT_EQ(closes(), 1) << testing::PrintToString(g_trendReceived);
  ASSERT_FALSE(g_trendReceived.empty());
  EXPECT_EQ(g_trendReceived.back(), "<REVCLOSE>");
}

TEST_F(TrendLink, AnotherActiveRecordingIsToldWithTheCurrentWorkspace) {
  ASSERT_NE(Start(), nullptr);
  Link();
  CDocument* first = main->GetActiveSigDoc();
  ASSERT_NE(first, nullptr);
  const std::string other = MakeRecording("other.sig");
  ASSERT_NE(app.OpenDocumentFile(other.c_str()), nullptr);
  uitest::PumpMessages();
  ASSERT_NE(main->GetActiveSigDoc(), first);
  // "EMPTY" stands in the place of the workspace path while no workspace is current. The recording
  // name is read after the second file became active, so it is the new one.
  const std::string expected = "<REVDOCCHANGE> \"EMPTY\" \"" + std::string(RecordingName()) + "\"";
  // Searched for instead of compared with the whole list, because opening a recording may send
  // other commands as well.
  EXPECT_NE(std::find(g_trendReceived.begin(), g_trendReceived.end(), expected), g_trendReceived.end())
      << testing::PrintToString(g_trendReceived);
  // With a current workspace its trend path; the same document again sends nothing.
  main->SetCurrentWorkspaceName("Nacht");
  g_trendReceived.clear();
  main->SetActiveSigDoc(first);
  main->SetActiveSigDoc(first);
  // One entry for two calls: the second call names the document that is already active and changes
  // nothing.
  EXPECT_EQ(g_trendReceived, std::vector<std::string>{"<REVDOCCHANGE> \"" + TrendPath("Nacht") + "\" \"" +
                                                 std::string(RecordingName()) + "\""});
  // Not sent while hidden.
  main->SetTrendProgramHidden(TRUE);
  g_trendReceived.clear();
  // Going through null makes the next call a real change of document. Without it, the rule for an
  // unchanged document would explain the silence just as well as the hidden state.
  main->SetActiveSigDoc(nullptr);
  main->SetActiveSigDoc(first);
  EXPECT_TRUE(g_trendReceived.empty());
}

// ---- Trends and the tile commands ------------------------------------------------------------------------

TEST_F(TrendLink, TrendsShowsAndHidesTheLinkedTrendProgramAndTheTileCommandsArrangeBoth) {
  ASSERT_NE(Start(), nullptr);
  Link();
  const std::string file(RecordingName());
  // Shown: Trends hides it.
  app.SetTrendLayout(FALSE);
  Command(kTrendsCommand);
  EXPECT_EQ(g_trendReceived, std::vector<std::string>{"<REVHIDE>"});
  EXPECT_TRUE(main->IsTrendProgramHidden());
  // The arrangement was set to vertical above, so hiding the trend program also switches it back
  // to horizontal.
  EXPECT_TRUE(app.GetTrendLayout());
  // Hidden, resizing sends nothing.
  g_trendReceived.clear();
  RECT rect = Normal();
  main->SendMessage(WM_SIZING, WMSZ_RIGHT, reinterpret_cast<LPARAM>(&rect));
  // The pending text is checked directly, so there is no need to wait for a timer: while hidden,
  // the command is not even prepared.
  EXPECT_TRUE(main->GetPendingPlacementCommand().IsEmpty());
  // Hidden: Trends shows it again above, in the horizontal arrangement.
  app.SetTrendLayout(FALSE);
  Command(kTrendsCommand);
  // The backslash before TEMPLATE is written out here, unlike in TrendPath(), so the text has to
  // be built in place. The numbers are left, top, right and bottom of the area below the main
  // frame.
  EXPECT_EQ(g_trendReceived, std::vector<std::string>{"<REVSHOW> \"" + file + "\" \"" + std::string(KvtGetModuleDir()) +
                                                 "\\TEMPLATE\\LivePlot\\Workspace\\Reviewer\\EMPTY\" 0,648,1920,1050"});
  // The main frame takes 60 percent of the screen height, 0.6 x 1080 = 648, and the trend program
  // gets the rest down to 1050. Side by side, the split is 0.6 x 1920 = 1152.
  EXPECT_EQ(Normal(), CRect(0, 0, 1920, 648));
  EXPECT_TRUE(app.GetTrendLayout());
  EXPECT_FALSE(main->IsTrendProgramHidden());

  g_trendReceived.clear();
  Command(kTileTrendVertCommand);
  EXPECT_EQ(Normal(), CRect(0, 0, 1152, 1050));
  EXPECT_FALSE(app.GetTrendLayout());
  Command(kTileTrendHorzCommand);
  EXPECT_EQ(Normal(), CRect(0, 0, 1920, 648));
  EXPECT_TRUE(app.GetTrendLayout());
  EXPECT_EQ(g_trendReceived, (std::vector<std::string>{"<REVTILEVERT> /L:1152 /T:0 /R:1920 /B:1050#",
                                                  "<REVTILEHORZ> /L:0 /T:648 /R:1920 /B:1050#"}));

  // The browse edition shows its own workspace "glancer" with a placement.
  main->SetTrendProgramHidden(TRUE);
  g_trendReceived.clear();
  app.m_bBrowseEdition = TRUE;
  Command(kTrendsCommand);
  app.m_bBrowseEdition = FALSE;
  // The placement is the same area as after the horizontal tile command, here as part of the
  // command that applies the workspace.
  EXPECT_EQ(g_trendReceived, std::vector<std::string>{"<REVAPPLYWKSP> \"" + TrendPath("glancer") + "\" \"" + file +
                                                 "\" /H:1 /S:1 /L:0 /T:648 /R:1920 /B:1050#"});
}

TEST_F(TrendLink, TheTrendAndWorkspaceCommandsAreEnabledAndCheckedByTheirRules) {
  ASSERT_NE(Start(false), nullptr);
  WriteWorkspace("Alpha");
  main->UpdateWorkspaceMenu();
  struct Case {
    const char* what;
    bool document, linked, hidden, horizontal, current;
    // Enabled and checked of 33167, 33204, 33205, 33135, 33136, 33162, 33132, 33133, 33164, 33165.
    std::string enabled, checked;
  };
  // Each digit stands for one command, in the order of the list above. In the second row,
  // "0111110000" enables the second to the sixth command, and "1100010000" checks 33167, 33204 and
  // 33162. In the last row the check moves from 33162 to 33135, the entry of the current workspace
  // "Alpha".
  const Case cases[] = {
      {"nothing", false, false, false, true, false, "0001110000", "0000010000"},
      {"linked, shown, horizontal", false, true, false, true, false, "0111110000", "1100010000"},
      {"linked, shown, vertical", false, true, false, false, false, "0111110000", "1010010000"},
      {"linked, hidden", false, true, true, true, false, "0001110000", "0100010000"},
      {"a document and a current workspace", true, false, false, true, true, "1001111111", "0001000000"},
  };
  CDocument* document = nullptr;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The document is opened once, by the first row that needs one. Later steps only make it
    // active or inactive.
    if (c.document && !document) {
      recording = MakeRecording("table.sig");
      document = app.OpenDocumentFile(recording.c_str());
      ASSERT_NE(document, nullptr);
      uitest::PumpMessages();
    }
    main->SetActiveSigDoc(c.document ? document : nullptr);
    // One partner serves the linked rows in turn, so they have to stand together: the first
    // unlinked row after them closes it.
    if (c.linked && !partner) shelltest::LinkTrendPartner(app, partner);
    app.SetTrendConversation(c.linked ? app.GetTrendConversation() : nullptr);
    main->SetTrendProgramHidden(c.hidden);
    app.SetTrendLayout(c.horizontal);
    main->SetCurrentWorkspaceName(c.current ? "Alpha" : "");
    std::string enabled, checked;
    for (const UINT id : {33167u, 33204u, 33205u, 33135u, 33136u, 33162u, 33132u, 33133u, 33164u, 33165u}) {
      const shelltest::CommandState state = Update(id);
      enabled += state.enabled ? '1' : '0';
      // Only a check state of exactly 1 counts as checked.
      checked += state.check == 1 ? '1' : '0';
    }
    EXPECT_EQ(enabled, c.enabled);
    EXPECT_EQ(checked, c.checked);
    if (!c.linked && partner) {
      KvtDdeClose(partner, nullptr);
      // Zero tells TearDown that this instance has already been closed.
      partner = 0;
    }
  }
}

// ---- Workspaces ------------------------------------------------------------------------------------------

TEST_F(TrendLink, TheMenuListsTheFirstTwentyWorkspacesSortedBeforeTheStandardOne) {
  ASSERT_NE(Start(false), nullptr);
  main->UpdateWorkspaceMenu();
  EXPECT_EQ(WorkspaceMenu(), (std::vector<std::pair<std::string, UINT>>{{"<Standard &Workspace>", 33162}}));
  EXPECT_TRUE(main->GetCurrentWorkspaceName().IsEmpty());
  EXPECT_TRUE(main->GetDefaultWorkspaceName().IsEmpty());

  // Written from 121 down to 101 with alternating letter case, so the expected order can come only
  // from sorting that ignores case. A sort by character code would put all the "WS" names before
  // the "ws" ones.
  for (int i = 21; i >= 1; --i) WriteWorkspace((i % 2 ? "ws" : "WS") + std::to_string(100 + i));
  main->SetCurrentWorkspaceName("WS102");
  // The 21st name in sorted order, and so the one that finds no place in the menu.
  main->SetDefaultWorkspaceName("ws121");
  main->UpdateWorkspaceMenu();
  const auto menu = WorkspaceMenu();
  ASSERT_EQ(menu.size(), 21u);
  for (int i = 0; i < 20; ++i) {
    // For i = 0 this gives "ws101" with command 33135, for i = 1 the checked "WS102", and for i =
    // 19 "WS120" with command 33154.
    const std::string name = ((i + 1) % 2 ? "ws" : "WS") + std::to_string(101 + i);
    EXPECT_EQ(menu[i], std::make_pair(name + (i == 1 ? " *" : ""), 33135u + i));
  }
  EXPECT_EQ(menu[20].second, 33162u);
  // A name beyond the twenty is no longer a default.
  EXPECT_EQ(main->GetCurrentWorkspaceName(), "WS102");
  EXPECT_TRUE(main->GetDefaultWorkspaceName().IsEmpty());
}

TEST_F(TrendLink, ChoosingAWorkspaceAppliesItAndAGoneFileOnlyDropsTheName) {
  ASSERT_NE(Start(), nullptr);
  WriteWorkspace("Beta", [](CWorkspace& ws) {
    ws.m_bPaneSync = 1;
    CDockState state;
    ASSERT_TRUE(LoadDefaultDockState(state));
    // The event bar hidden in the workspace's bar layout.
    for (INT_PTR i = 0; i < state.m_arrBarInfo.GetSize(); ++i) {
      auto* info = static_cast<CControlBarInfo*>(state.m_arrBarInfo[i]);
      if (info->m_nBarID == kEventBarId) info->m_bVisible = FALSE;
    }
    // The bar records are moved over as pointers. Clear() first frees those the workspace held,
    // and the RemoveAll() below empties the local state without freeing, or its destructor would
    // delete records that now belong to the workspace.
    ws.m_dockState.Clear();
    for (INT_PTR i = 0; i < state.m_arrBarInfo.GetSize(); ++i) ws.m_dockState.m_arrBarInfo.Add(state.m_arrBarInfo[i]);
    state.m_arrBarInfo.RemoveAll();
  });
  WriteWorkspace("Gamma");
  main->UpdateWorkspaceMenu();
  // Workspace commands count from 33135 in sorted order, so this is Beta and 33136 is Gamma.
  Command(33135);
  EXPECT_EQ(main->GetCurrentWorkspaceName(), "Beta");
  EXPECT_EQ(main->GetDefaultWorkspaceName(), "Beta");
  CFileProfile ini;
  // The file is read back to show that the choice is stored at once, not only when the program
  // ends.
  ASSERT_TRUE(ini.Open(CAppCfg::ProgramIniPath(), TRUE));
  CString stored;
  ini.Read("Workspaces", "Default", stored, "");
  ini.Close();
  EXPECT_EQ(stored, "Beta");
  auto* doc = dynamic_cast<CSigDoc*>(main->GetActiveSigDoc());
  ASSERT_NE(doc, nullptr);
  POSITION pos = doc->GetFirstViewPosition();
  auto* frame = dynamic_cast<CTraceFrame*>(doc->GetNextView(pos)->GetParentFrame());
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(frame->IsPaneSync());
  EXPECT_FALSE(main->GetComboBar().IsWindowVisible());
  EXPECT_TRUE(main->IsTrendProgramHidden());
  EXPECT_EQ(WorkspaceMenu()[0].first, "Beta *");

  // Gamma's file is gone since the menu was built.
  std::filesystem::remove(UserFolder() + "Gamma.rwk");
  // Marked as shown so that the check after the command proves the command itself hid it.
  main->SetTrendProgramHidden(FALSE);
  const CRect before = Normal();
  Command(33136);
  EXPECT_TRUE(main->IsTrendProgramHidden());
  EXPECT_TRUE(main->GetCurrentWorkspaceName().IsEmpty());
  // An unchanged rectangle shows that no layout was applied for the missing file.
  EXPECT_EQ(Normal(), before);
  // Beta and the standard workspace are left, so the failed choice also rebuilt the menu.
  EXPECT_EQ(WorkspaceMenu().size(), 2u);
}

TEST_F(TrendLink, SavingAsksForNewNamesAndRefusesWhatCannotBeSaved) {
  ASSERT_NE(Start(), nullptr);
  WriteWorkspace("Alpha");
  main->UpdateWorkspaceMenu();
  uitest::TakeMessageBoxes();
  // Save of the standard workspace asks for a name: empty, then another letter case of a listed one.
  AnswerName("   ");
  Command(kSaveWorkspaceCommand);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"The workspace name cannot be empty"});
  AnswerName("ALPHA");
  uitest::AnswerMessageBox(IDNO);
  Command(kSaveWorkspaceCommand);
  const std::string overwrite =
      "There already exist a workspace with this name!\nBy continuing this operations you will overwrite the "
      "previous settings in that workspace.\nDo you want to proceed ?";
  EXPECT_EQ(Boxes(), std::vector<std::string>{overwrite});
  // Save As of the existing name overwrites it, under its own spelling.
  const auto before = std::filesystem::last_write_time(UserFolder() + "Alpha.rwk");
  // Trimmed and compared without regard to case, this matches "Alpha". The listed spelling is
  // kept, so no second file appears. The check for "alpha" below needs a file system that tells
  // letter case apart.
  AnswerName(" alpha ");
  uitest::AnswerMessageBox(IDYES);
  Command(kSaveWorkspaceAsCommand);
  EXPECT_EQ(Boxes(), std::vector<std::string>{overwrite});
  EXPECT_EQ(main->GetCurrentWorkspaceName(), "Alpha");
  EXPECT_EQ(main->GetDefaultWorkspaceName(), "Alpha");
  EXPECT_FALSE(WorkspaceFileExists("alpha"));
  EXPECT_NE(std::filesystem::last_write_time(UserFolder() + "Alpha.rwk"), before);
  // Save of the current workspace asks nothing.
  bool asked = false;
  // This script is there only to notice a dialog that should not open. It is cleared below, or it
  // would answer a later one.
  uitest::OnDialog(5270, [&asked](uitest::DialogDriver& d) {
    asked = true;
    d.Click(IDCANCEL);
  });
  Command(kSaveWorkspaceCommand);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(asked);
  uitest::ClearScripts();

  // A file that cannot be written keeps the old one whole.
  std::ifstream in(UserFolder() + "Alpha.rwk", std::ios::binary);
  // The extra parentheses keep the compiler from reading this line as the declaration of a
  // function.
  const std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  // Makes only the next file replacement fail, at its write step. The bytes read above are then
  // compared with the file to show that nothing of it was touched.
  platform::FailNextReplaceForTesting(platform::ReplaceStep::kWrite);
  Command(kSaveWorkspaceCommand);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"An error was encountered while saving the workspace to disk."});
  std::ifstream again(UserFolder() + "Alpha.rwk", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), old);

  // Twenty workspaces: a new name is refused.
  for (int i = 0; i < 19; ++i) WriteWorkspace("More" + std::to_string(i));
  main->UpdateWorkspaceMenu();
  AnswerName("Neu");
  Command(kSaveWorkspaceAsCommand);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"You cannot save more than 20 workspaces !"});
  EXPECT_FALSE(WorkspaceFileExists("Neu"));
}

TEST_F(TrendLink, SavingWhileTheTrendProgramShowsKeepsItsPlaceAndTellsIt) {
  ASSERT_NE(Start(), nullptr);
  Link();
  app.SetTrendLayout(TRUE);
  // Half of the screen height, 540 / 1080, which the saved workspace must hold as the size ratio
  // 0.5.
  main->PlaceFrame(0, 0, 1920, 540);
  AnswerName("Spur");
  Command(kSaveWorkspaceAsCommand);
  EXPECT_EQ(g_trendReceived, std::vector<std::string>{"<REVSAVEWKSP> \"" + TrendPath("Spur") + "\""});
  CWorkspace saved;
  CFileProfile profile;
  ASSERT_TRUE(profile.Open((UserFolder() + "Spur.rwk").c_str(), TRUE));
  CString error;
  ASSERT_TRUE(saved.Load(profile, error));
  profile.Close();
  EXPECT_EQ(saved.m_bLivePlotting, 1);
  EXPECT_EQ(saved.m_nShowCmd, 1u);
  EXPECT_EQ(saved.m_bLivePlHoriz, 1);
  EXPECT_FLOAT_EQ(saved.m_fSizeRatio, 0.5f);
  EXPECT_GT(saved.m_dockState.m_arrBarInfo.GetSize(), 0);

  // Traces as observed: string 10 is asked, and No stops.
  POSITION pos = main->GetActiveSigDoc()->GetFirstViewPosition();
  auto* view = dynamic_cast<CTraceView*>(main->GetActiveSigDoc()->GetNextView(pos));
  ASSERT_NE(view, nullptr);
  CTraceViewSettings settings;
  // The present settings are captured first and only one is changed, so applying them leaves the
  // rest of the view as it is.
  view->CaptureWorkspaceSettings(&settings);
  settings.m_bViewTraceAsObserved = 1;
  view->ApplyWorkspaceSettings(&settings);
  ASSERT_TRUE(view->IsTracesAsObserved());
  uitest::TakeMessageBoxes();
  g_trendReceived.clear();
  uitest::AnswerMessageBox(IDNO);
  Command(kSaveWorkspaceCommand);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  // rfind with position 0 tests only the start of the text, so the rest of the message may vary.
  EXPECT_EQ(boxes[0].rfind("Workspace is being saved with Traces as Observed on.", 0), 0u);
  // The refusal stops the save before the trend program is told, so the two cannot get out of
  // step.
  EXPECT_TRUE(g_trendReceived.empty());
}

TEST_F(TrendLink, RenamingAndDeletingKeepTheTrendProgramInStep) {
  ASSERT_NE(Start(), nullptr);
  WriteWorkspace("Alpha");
  WriteWorkspace("Beta");
  main->UpdateWorkspaceMenu();
  Command(33135);
  ASSERT_EQ(main->GetCurrentWorkspaceName(), "Alpha");
  // Linked only after Alpha was chosen, so the list starts without any command from that choice.
  Link();
  uitest::TakeMessageBoxes();
  // An empty name, the name of another workspace in other letter case, and the current workspace's
  // own name in other letter case are all refused. Renaming therefore cannot be used to change
  // only the case.
  for (const char* refused : {"", "BETA", "alpha"}) {
    AnswerName(refused);
    Command(kRenameWorkspaceCommand);
  }
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"The workspace name cannot be empty",
                                               "The name already exists in the list. Please choose another name",
                                               "The name already exists in the list. Please choose another name"}));
  EXPECT_TRUE(g_trendReceived.empty());
  AnswerName("Gamma");
  Command(kRenameWorkspaceCommand);
  // The old path comes first, then the new one.
  EXPECT_EQ(g_trendReceived, std::vector<std::string>{"<REVRENAMEWKSP> \"" + TrendPath("Alpha") + "\" \"" +
                                                 TrendPath("Gamma") + "\""});
  EXPECT_FALSE(WorkspaceFileExists("Alpha"));
  EXPECT_TRUE(WorkspaceFileExists("Gamma"));
  EXPECT_EQ(main->GetCurrentWorkspaceName(), "Gamma");
  EXPECT_EQ(main->GetDefaultWorkspaceName(), "Gamma");

  // Delete asks first; No keeps it.
  g_trendReceived.clear();
  uitest::AnswerMessageBox(IDNO);
  Command(kDeleteWorkspaceCommand);
  EXPECT_TRUE(WorkspaceFileExists("Gamma"));
  uitest::AnswerMessageBox(IDYES);
  Command(kDeleteWorkspaceCommand);
  // Both questions are read together: the first was answered No and left the file, the second was
  // answered Yes.
  const auto boxes = uitest::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "Are you sure you want to delete the current workspace ?");
  EXPECT_TRUE(boxes[1].type & MB_ICONWARNING);
  EXPECT_FALSE(WorkspaceFileExists("Gamma"));
  ASSERT_FALSE(g_trendReceived.empty());
  // Only the first command is fixed, since going back to the standard workspace may send others
  // after it.
  EXPECT_EQ(g_trendReceived[0], "<REVDELETEWKSP> \"" + TrendPath("Gamma") + "\"");
  // Back at the standard workspace.
  EXPECT_TRUE(main->GetCurrentWorkspaceName().IsEmpty());
  EXPECT_TRUE(main->IsTrendProgramHidden());
}

TEST_F(TrendLink, TheStandardWorkspaceResetsTheLayoutAndTheSensitivities) {
  ASSERT_NE(Start(), nullptr);
  Link();
  CAppCfg& cfg = app.GetAppCfg();
  cfg.SetSensitivity(32, 3.0f);
  cfg.SetSensitivity(30, 1.0f);
  cfg.SetBaseLine(5, 2.0f);
  main->ShowControlBar(&main->GetComboBar(), FALSE, FALSE);
  main->SetDefaultWorkspaceName("Alt");
  Command(kStandardWorkspaceCommand);
  // The whole width and the height down to 1050, with no share left for the trend program, which
  // ends up hidden.
  EXPECT_EQ(Normal(), CRect(0, 0, 1920, 1050));
  EXPECT_FLOAT_EQ(cfg.GetSensitivity(30), 7.5f);
  EXPECT_FLOAT_EQ(cfg.GetSensitivity(4), -7.5f);
  EXPECT_FLOAT_EQ(cfg.GetSensitivity(32), 3.0f);
  EXPECT_FLOAT_EQ(cfg.GetBaseLine(5), 0.0f);
  EXPECT_TRUE(main->GetComboBar().IsWindowVisible());
  EXPECT_EQ(g_trendReceived, std::vector<std::string>{"<REVAPPLYWKSP> \"EMPTY\" \"" + std::string(RecordingName()) + "\""});
  EXPECT_TRUE(main->GetDefaultWorkspaceName().IsEmpty());
  EXPECT_TRUE(main->IsTrendProgramHidden());

  // Without the default bar layout 61349, and the bars stay.
  std::filesystem::remove(UserFolder() + "RevDockState.cfg");
  // Hidden by hand first, so that the bar still being hidden afterwards shows that no layout was
  // applied.
  main->ShowControlBar(&main->GetComboBar(), FALSE, FALSE);
  uitest::TakeMessageBoxes();
  Command(kStandardWorkspaceCommand);
  const auto boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].rfind("Cannot open file RevDockState.cfg.", 0), 0u);
  EXPECT_FALSE(main->GetComboBar().IsWindowVisible());
  // The user folder is shared between tests, so the file removed above is put back.
  shelltest::PutShippedBarLayout();
}

// ---- Cleaning a dock state -------------------------------------------------------------------------------

TEST(CleanDockState, KeepsHiddenPlacesOnlyInTheirOwnDockBarAndEndsEachListOnce) {
  // One bar record before and after cleaning. A dock bar's list names the bars it holds, with 0
  // ending a row and 0x10000 + id keeping the place of a bar that is not shown there.
  struct Record {
    UINT id;
    UINT mru;
    std::vector<DWORD> list, cleaned;
  };
  // In 59420, the place of bar 100 becomes 0 because that bar was last docked in 59419, and the
  // second 300 becomes 0 as a repeat. Entries are overwritten, not removed, so the others keep
  // their index. The last entry stays and a closing 0 is added. In 59419 the two zeros at the end
  // become one, and a list of zeros alone becomes empty.
  const std::vector<Record> records = {
      // Dock bar 59419 holds bar 100's place, its most recent dock bar: kept.
      {59419, 0, {100, 0x10000 + 100, 0, 200, 0, 0}, {100, 0x10000 + 100, 0, 200, 0}},
      // Another dock bar's copy of it goes, but not at the end; repeated ids after the first go.
      {59420, 0, {0x10000 + 100, 300, 300, 0, 0x10000 + 100}, {0, 300, 0, 0, 0x10000 + 100, 0}},
      {100, 59419, {}, {}},
      {200, 59419, {0, 0}, {}},
  };
  CDockState state;
  for (const Record& r : records) {
    // The dock state owns the records added to it and deletes them in its destructor, so the test
    // does not free them.
    auto* info = new CControlBarInfo;
    info->m_nBarID = r.id;
    info->m_uMRUDockID = r.mru;
    for (DWORD id : r.list) info->m_arrBarID.Add(id);
    state.m_arrBarInfo.Add(info);
  }
  // Works on the state in place, so the records are compared afterwards by the same index at which
  // they were added.
  CMainFrame::CleanDockState(state);
  for (size_t i = 0; i < records.size(); ++i) {
    const auto* info = static_cast<CControlBarInfo*>(state.m_arrBarInfo[static_cast<INT_PTR>(i)]);
    std::vector<DWORD> list;
    for (INT_PTR k = 0; k < info->m_arrBarID.GetSize(); ++k) list.push_back(info->m_arrBarID[k]);
    EXPECT_EQ(list, records[i].cleaned) << records[i].id;
  }
}

}  // namespace
