// The trend document's commands: which items are enabled and checked in each way of starting and for each
// shape of workspace, the graph commands inside the refresh protocol, the time axis, the refresh of a stored
// recording's trends with the auto-refresh tick, and the report picture.
#include "liveplot/workspace/liveplotdoc.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bedrock/userroot.h"
#include "commons/commonsutil.h"
#include "liveplot/dialogs/dlgtrendingrate.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/base/systime.h"
#include "platform/ui/app.h"
#include "platform/ui/menu.h"
#include "platform/ui/metafile.h"
#include "platform/ui/testdriver.h"
#include "prompter/kvmsgbox.h"
#include "scriptedgraph.h"
#include "testsupport/tempfolder.h"
#include "workspacetest.h"

namespace {

using workspacetest::kHintGraphs;
using workspacetest::GraphOrder;

// What an update handler did to its item: -1 untouched.
struct ItemState : CCmdUI {
  int enabled = -1;
  int checked = -1;
  // Folded to 1 or 0 so that -1 keeps a single meaning: the handler made no call. A table row can
  // then tell a disabled item (0) from one left alone (-1).
  void Enable(BOOL on) override { enabled = on ? 1 : 0; }
  void SetCheck(int check) override { checked = check; }
};

// Both directions go through the document's OnCmdMsg: Update sends CN_UPDATE_COMMAND_UI and reads
// back what the handler did to the item, Command sends CN_COMMAND and runs it. The tests thus
// cover the routing of an id as well as its handler. What a command caused is read from `hints`
// (updates sent to the views), `log` (calls the scripted graphs received) and `boxes` (message
// texts).
class DocumentCommands : public workspacetest::WorkspaceTest {
 protected:
  // The refresh the commands restart ticks only when a test advances this clock.
  void SetUp() override {
    // Set before the base set-up, so whatever that starts is timed by this clock from the
    // beginning.
    platform::SetClock(&clock);
    WorkspaceTest::SetUp();
    NoteHints();
  }
  void TearDown() override {
    // These three are static settings of the application, not of the document, so a test that
    // failed half way would otherwise leave its hidden, browsing or dialog state to the next one.
    CLivePlotApp::SetWorkspaceHiddenForTesting(FALSE);
    CLivePlotApp::SetBrowseModeForTesting(FALSE);
    CLivePlotApp::SetOpenDialog(nullptr);
    WorkspaceTest::TearDown();
    // Last, after the base has torn down what may still use the clock. The platform was given the
    // address of a member of this fixture, which must not stay in use once the fixture is gone.
    platform::SetClock(nullptr);
  }
  // The third field of SYSTEMTIME is the day of the week, so this is 22:00 on 2 March 2024.
  platform::TestClock clock{SYSTEMTIME{2024, 3, 5, 2, 22, 0, 0, 0}};
  // An id without a handler, or a handler that makes no call, returns the item as constructed,
  // with -1 in both fields. The menu and index matter for entries that are judged by their text;
  // other ids can leave them out.
  ItemState Update(UINT id, CMenu* menu = nullptr, UINT index = 0) {
    ItemState item;
    item.m_nID = id;
    item.m_pMenu = menu;
    item.m_nIndex = index;
    document->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &item, nullptr);
    return item;
  }
  void Command(UINT id) { document->OnCmdMsg(id, CN_COMMAND, nullptr, nullptr); }
  // The next message box of the program answered with the button (KVID_*), its text kept in `boxes`.
  void Answer(UINT button) {
    // Must be set up before the command is sent: the box is modal, so Command returns only after
    // it was answered. The text is read before the click, while the dialog still exists.
    uitest::OnDialogCaption(workspacetest::kCaption, [this, button](uitest::DialogDriver& d) {
      boxes.push_back({static_cast<const char*>(d.Text(101))});
      d.Click(static_cast<int>(button));
    });
  }
  // The document made anew over the recording written before.
  void Reopen() {
    // Gives a document without workspaces over the same files, so nothing of an earlier workspace
    // reaches the next check. The hints are noted again because the document is a new one. A
    // failed assertion here leaves this helper only, not the test that called it.
    Again();
    NoteHints();
    document->SetSigFilePath(recording->GetPath().c_str());
    ASSERT_TRUE(document->OpenSigFile());
  }
};

// The shapes of the active workspace the table uses.
enum class Shape { None, Empty, Unplaced, Readouts, Trends, Both };

// Each row builds its workspace in a fresh document, applies its tweak, sets the program's modes
// and then asks the one item for its state. An expected -1 is a check too: the handler must leave
// that property alone.
TEST_F(DocumentCommands, ItemsAreEnabledAndCheckedByTheWayOfStartingAndTheWorkspace) {
  struct Row {
    const char* what;
    UINT id;
    Shape shape;
    // The rows fill these by position: hidden, browse, observer, live, then the tweak, enabled and
    // checked. A row that stops after enabled leaves checked at -1 and so demands that the item's
    // check mark is not touched.
    BOOL hidden = FALSE, browse = FALSE, observer = FALSE, live = FALSE;
    std::function<void(CLPWorkspace&)> tweak = nullptr;
    int enabled = -1, checked = -1;
  };
  // The inner lambda takes the hours by value, as it is called long after this one returned.
  const auto scale = [](float hours) { return [hours](CLPWorkspace& w) { w.SetTimeScale(hours); }; };
  const auto tool = [](int t) { return [t](CLPWorkspace& w) { w.SetTool(t); }; };
  // Without this tweak the same live workspace has the alarm item enabled (the row "alarms live"),
  // so clearing the status of each module is what turns the expectation to 0.
  const auto quiet = [](CLPWorkspace& w) {
    for (int m = 0; m < w.GetNumModules(); ++m) w.GetModule(m)->SetAlarmStatus(0);
  };
  // Neighbouring rows mostly differ in one condition, which shows what decides the state. Enabled
  // and checked are independent: "1 hour without trend graphs" expects a disabled item that still
  // carries its check, since the scale is 1 hour. Without a workspace some items are left
  // untouched (export: -1) rather than disabled.
  const std::vector<Row> rows = {
      {"export hidden", 32949, Shape::Both, TRUE, FALSE, FALSE, FALSE, nullptr, 0},
      {"export browsing", 32949, Shape::Both, FALSE, TRUE, FALSE, FALSE, nullptr, 0},
      {"export without graphs", 32949, Shape::Unplaced, FALSE, FALSE, FALSE, FALSE, nullptr, 0},
      {"export with read-outs", 32949, Shape::Readouts, FALSE, FALSE, FALSE, FALSE, nullptr, 1},
      {"export without a workspace", 32949, Shape::None, FALSE, FALSE, FALSE, FALSE, nullptr, -1},
      {"fit to window live", 32948, Shape::Trends, FALSE, FALSE, FALSE, TRUE, scale(0), 0, 1},
      {"fit to window stored", 32948, Shape::Trends, FALSE, FALSE, FALSE, FALSE, scale(0), 1, 1},
      {"1 hour without trend graphs", 32795, Shape::Readouts, FALSE, FALSE, FALSE, FALSE, scale(1), 0, 1},
      {"4 hours at 4 hours", 32797, Shape::Trends, FALSE, FALSE, FALSE, FALSE, scale(4), 1, 1},
      {"8 hours at 4 hours", 32798, Shape::Trends, FALSE, FALSE, FALSE, FALSE, scale(4), 1, 0},
      {"15 minutes at a quarter hour", 32816, Shape::Trends, FALSE, FALSE, FALSE, FALSE, scale(0.25f), 1, 1},
      {"alarms stored", 32983, Shape::Trends, FALSE, FALSE, FALSE, FALSE, nullptr, 0},
      {"alarms live", 32983, Shape::Trends, FALSE, FALSE, FALSE, TRUE, nullptr, 1},
      {"alarms observing", 32983, Shape::Trends, FALSE, FALSE, TRUE, FALSE, nullptr, 1},
      {"alarms live, none alarmed", 32983, Shape::Trends, FALSE, FALSE, FALSE, TRUE, quiet, 0},
      {"alarms hidden", 32983, Shape::Trends, TRUE, FALSE, FALSE, TRUE, nullptr, 0},
      {"flash live with read-outs", 32993, Shape::Readouts, FALSE, FALSE, FALSE, TRUE, nullptr, 1},
      {"flash live without read-outs", 32993, Shape::Trends, FALSE, FALSE, FALSE, TRUE, nullptr, 0},
      {"flash stored", 32993, Shape::Readouts, FALSE, FALSE, FALSE, FALSE, nullptr, 0},
      {"delete the default", 32956, Shape::Both, FALSE, FALSE, FALSE, FALSE, nullptr, 0},
      {"rename the default", 32957, Shape::Both, FALSE, FALSE, FALSE, FALSE, nullptr, 0},
      {"close the default", 33002, Shape::Both, FALSE, FALSE, FALSE, FALSE, nullptr, 0},
      {"the default's entry", 32954, Shape::Empty, FALSE, FALSE, FALSE, FALSE, nullptr, -1, 1},
      {"cursor tool", 32791, Shape::Trends, FALSE, FALSE, FALSE, FALSE, tool(1), 1, 1},
      {"section tool under the cursor tool", 32792, Shape::Trends, FALSE, FALSE, FALSE, FALSE, tool(1), 1, 0},
      {"move tool", 32965, Shape::Trends, FALSE, FALSE, FALSE, FALSE, tool(3), 1, 1},
      {"move tool without trend graphs", 32965, Shape::Readouts, FALSE, FALSE, FALSE, FALSE, tool(3), 0, 1},
      {"clear no section", 32793, Shape::Trends, FALSE, FALSE, FALSE, FALSE, nullptr, 0},
      {"refresh live without graphs", 32960, Shape::Unplaced, FALSE, FALSE, FALSE, TRUE, nullptr, 0},
      {"refresh live with graphs", 32960, Shape::Readouts, FALSE, FALSE, FALSE, TRUE, nullptr, 1},
      {"refresh stored", 32960, Shape::Empty, FALSE, FALSE, FALSE, FALSE, nullptr, 1},
      {"refresh browsing", 32960, Shape::Both, FALSE, TRUE, FALSE, FALSE, nullptr, 0},
      {"graph list browsing", 32782, Shape::Both, FALSE, TRUE, FALSE, FALSE, nullptr, 0},
      {"graph list", 32782, Shape::Both, FALSE, FALSE, FALSE, FALSE, nullptr, -1},
      {"select without modules", 32810, Shape::Empty, FALSE, FALSE, FALSE, FALSE, nullptr, 0},
      {"select with modules", 32810, Shape::Unplaced, FALSE, FALSE, FALSE, FALSE, nullptr, 1},
      {"save list with modules", 32962, Shape::Unplaced, FALSE, FALSE, FALSE, FALSE, nullptr, 1},
      {"Y scales hidden", 32783, Shape::Both, TRUE, FALSE, FALSE, FALSE, nullptr, 0},
      {"colour scale without arrays", 32987, Shape::Trends, FALSE, FALSE, FALSE, FALSE, nullptr, 0},
      {"colour scale with an array", 32987, Shape::Trends, FALSE, FALSE, FALSE, FALSE,
       [](CLPWorkspace& w) { dynamic_cast<CKitModule*>(w.GetModule(0))->SetTypeCode(7); }, 1},
      {"zoom without a selection", 32843, Shape::Trends, FALSE, FALSE, FALSE, FALSE, nullptr, 0},
      {"zoom the selected line graph", 32844, Shape::Trends, FALSE, FALSE, FALSE, FALSE,
       [](CLPWorkspace& w) { w.SetSelectedGraph(0); }, 1},
      {"standard placement without graphs", 32966, Shape::Unplaced, FALSE, FALSE, FALSE, FALSE, nullptr, 0},
      {"elapsed time", 32818, Shape::Trends, FALSE, FALSE, FALSE, FALSE,
       [](CLPWorkspace& w) { w.StoreTimeMode(0); }, 1, 1},
      {"recorded time under elapsed", 32817, Shape::Trends, FALSE, FALSE, FALSE, FALSE,
       [](CLPWorkspace& w) { w.StoreTimeMode(0); }, 1, 0},
      {"recorded time without a workspace", 32817, Shape::None, FALSE, FALSE, FALSE, FALSE, nullptr, -1, 1},
      {"new window observing", 57648, Shape::None, FALSE, FALSE, TRUE, FALSE, nullptr, 0},
      {"new window", 57648, Shape::None, FALSE, FALSE, FALSE, FALSE, nullptr, 1},
      {"cascade", 57650, Shape::Both, FALSE, FALSE, FALSE, FALSE, nullptr, -1},
  };
  OpenRecording();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Before the workspace is made, so that it is opened in the mode the row asks for.
    document->SetLiveMode(row.live);
    if (row.shape != Shape::None) {
      std::vector<GraphOrder> digital, trend, unplaced;
      // Both gives five placed graphs, two read-outs and three trends. Empty matches none of these
      // conditions and makes a workspace without modules, while None skips the block and leaves
      // the document with no workspace.
      if (row.shape == Shape::Readouts || row.shape == Shape::Both) digital = {{"R1", 3}, {"R2", 3}};
      if (row.shape == Shape::Trends || row.shape == Shape::Both) trend = {{"A", 0}, {"B", 0}, {"C", 2}};
      if (row.shape == Shape::Unplaced) unplaced = {{"U", 0}};
      CLPWorkspace* workspace = Scripted(digital, trend, unplaced);
      ASSERT_NE(workspace, nullptr);
      // After the graphs exist, as tweaks select graph 0 or change modules by index.
      if (row.tweak) row.tweak(*workspace);
    }
    CLivePlotApp::SetWorkspaceHiddenForTesting(row.hidden);
    CLivePlotApp::SetBrowseModeForTesting(row.browse);
    CLivePlotApp::SetStartModesForTesting(row.observer, FALSE);
    const ItemState item = Update(row.id);
    EXPECT_EQ(item.enabled, row.enabled);
    EXPECT_EQ(item.checked, row.checked);
    // Taken back before the document is made anew, so the next row's workspace is not built hidden
    // or browsing.
    CLivePlotApp::SetWorkspaceHiddenForTesting(FALSE);
    CLivePlotApp::SetBrowseModeForTesting(FALSE);
    Reopen();
  }
}

// The ids 2000 and 2001 say nothing about which workspace they stand for; the handler has to read
// the entry's text from the menu. That is why Update is given the menu and the position here.
TEST_F(DocumentCommands, AWorkspaceEntryIsCheckedWhenItsTextIsTheActiveName) {
  OpenRecording();
  ASSERT_NE(Scripted({}, {}), nullptr);
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  menu.AppendMenu(MF_STRING, 2000, "Demo");
  menu.AppendMenu(MF_STRING, 2001, workspacetest::kDefaultWorkspace);
  menu.AppendMenu(MF_STRING, 32954, workspacetest::kDefaultWorkspace);
  EXPECT_EQ(Update(2000, &menu, 0).checked, 0);
  EXPECT_EQ(Update(2001, &menu, 1).checked, 1);
  // The workspace popup is the one that holds the default workspace's entry, at any depth.
  CMenu bar;
  ASSERT_TRUE(bar.CreateMenu());
  CMenu other;
  ASSERT_TRUE(other.CreatePopupMenu());
  // The literal is in two parts because a hex escape takes in each hex digit that follows: written
  // in one, the "e" of "en" would become part of the character.
  other.AppendMenu(MF_STRING, 32959, "Schlie\xDF" "en");
  // Detach hands the popup to the bar, which owns its submenus. Without it the CMenu object would
  // destroy the same handle again when it goes out of scope.
  bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(other.Detach()), "Datei");
  const HMENU workspaces = menu.Detach();
  bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(workspaces), "Arbeitsbereich");
  // The popup without the command was appended first, so the search has to go on past it. The
  // result is the popup that holds the entry itself, not the bar the search began with.
  CMenu* found = CLivePlotDoc::FindMenuWithCommand(&bar, 32954);
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetSafeHmenu(), workspaces);
  EXPECT_EQ(CLivePlotDoc::FindMenuWithCommand(&bar, 4711), nullptr);
  EXPECT_EQ(CLivePlotDoc::FindMenuWithCommand(nullptr, 32954), nullptr);
  // Destroys both popups with the bar, as they were attached to it as submenus.
  bar.DestroyMenu();
}

// One workspace is taken through the graph commands in turn, so later counts build on earlier
// steps. The refresh timer is the witness throughout: it is stopped before a command, and whether
// it runs afterwards tells if the command went through the refresh.
TEST_F(DocumentCommands, GraphCommandsRunInsideTheRefreshAndSelectAnyOfThirtyGraphs) {
  OpenRecording();
  ShowView(640, 800);
  std::vector<GraphOrder> digital, trend;
  static const char* const names[] = {"D1", "D2", "D3", "D4", "D5", "D6", "T1", "T2", "T3", "T4", "T5", "T6",
                                      "T7", "T8", "T9", "T10", "T11", "T12", "T13", "T14", "T15", "T16", "T17",
                                      "T18", "T19", "T20", "T21", "T22", "T23", "T24"};
  // Six read-outs and 24 trend graphs make the 30 placed graphs; "N" is added unplaced.
  for (int i = 0; i < 6; ++i) digital.push_back({names[i], 3});
  for (int i = 6; i < 30; ++i) trend.push_back({names[i], 0});
  CLPWorkspace* workspace = Scripted(digital, trend, {{"N", 0}});
  ASSERT_NE(workspace, nullptr);
  hints->clear();
  // The 20th graph, a trend graph beyond the first 17.
  Command(1020);
  // Indices count from 0, so command 1020 for the 20th graph gives 19. The check mark follows the
  // same mapping: 1020 is checked, its neighbour 1019 is not.
  EXPECT_EQ(workspace->GetSelectedGraph(), 19);
  EXPECT_EQ(Update(1020).checked, 1);
  EXPECT_EQ(Update(1019).checked, 0);
  // The hints were cleared after the workspace was built, so this is the selection's own update,
  // sent exactly once.
  EXPECT_EQ(*hints, std::vector<LPARAM>{kHintGraphs});

  // A time scale: stored in the workspace, the refresh restarted.
  ASSERT_FALSE(document->IsRefreshTimerRunning());
  // The assertion above makes sure the timer was not already running; otherwise finding it running
  // below would prove nothing about this command.
  Command(32797);
  EXPECT_EQ(workspace->GetTimeScale(), 4.0f);
  EXPECT_TRUE(document->IsRefreshTimerRunning());

  // Elapsed time: the workspace, the document's mirror and the graphs.
  log.clear();
  // Command 32818 sets mode 0 and 32817 sets mode 1. The log was emptied just before, so the
  // SetTimeMode entry of T1 comes from this command.
  Command(32818);
  EXPECT_EQ(workspace->GetTimeMode(), 0);
  EXPECT_EQ(document->GetTimeMode(), 0);
  EXPECT_NE(std::find(log.begin(), log.end(), "T1 SetTimeMode 0"), log.end());
  Command(32817);
  EXPECT_EQ(document->GetTimeMode(), 1);

  // The graph list dialog is not opened while a live open is under way; without its entry it reports.
  document->StopRefreshTimer();
  // In state 2 the command ends early: no report, and the timer stopped above stays stopped, so
  // the refresh was not entered either.
  document->GetSigFileManager()->SetState(2);
  Command(32782);
  EXPECT_EQ(Reports(CLPWorkspace::kUnit), 0);
  EXPECT_FALSE(document->IsRefreshTimerRunning());
  // State 1 is what the manager has once a recording is open. The same command now gets as far as
  // the missing dialog entry, reports it, and still restarts the timer afterwards.
  document->GetSigFileManager()->SetState(1);
  Command(32782);
  EXPECT_EQ(Reports(CLPWorkspace::kUnit), 1);
  EXPECT_TRUE(document->IsRefreshTimerRunning());

  // Removing a graph inside the refresh; a document that began to close keeps its refresh stopped.
  document->StopRefreshTimer();
  // By name, not by index. Of the 24 trend graphs 23 remain here and 22 after the next removal.
  document->RemoveGraph("T24");
  EXPECT_EQ(workspace->GetNumTrendGraphs(), 23);
  EXPECT_TRUE(document->IsRefreshTimerRunning());
  document->StopRefreshTimer();
  // The stop request holds back only the restart of the timer: T23 is still removed.
  document->SetStopRequestForTesting(TRUE);
  document->RemoveGraph("T23");
  EXPECT_EQ(workspace->GetNumTrendGraphs(), 22);
  EXPECT_FALSE(document->IsRefreshTimerRunning());
  document->SetStopRequestForTesting(FALSE);

  // The standard placement places the graphs anew.
  hints->clear();
  // Earlier commands in this test changed the workspace, so the flag is cleared to show the change
  // made by the placement alone.
  workspace->SetModified(FALSE);
  Command(32966);
  EXPECT_TRUE(workspace->IsModified());
  EXPECT_EQ(*hints, std::vector<LPARAM>{kHintGraphs});
}

// The manager's open count is the measure here: it rises when the recording is read again and
// stays when a refresh was declined, skipped or found nothing new.
TEST_F(DocumentCommands, RefreshingAStoredRecordingAsksThenReadsItAgainOnlyWhenItsFilesChanged) {
  modulekit::KitRecording& written = OpenRecording();
  ShowView(640, 480);
  CLPWorkspace* workspace = Scripted({}, {{"A", 0}});
  ASSERT_NE(workspace, nullptr);
  CSigFileManager* manager = document->GetSigFileManager();
  const UINT opens = manager->GetOpenCount();
  // No: nothing.
  Answer(KVID_NO);
  Command(32960);
  ASSERT_EQ(boxes.size(), 1u);
  // In the program's single-byte text the umlaut is one byte, so 40 bytes end exactly after "SIG".
  // The rest of the message is not compared.
  EXPECT_EQ(boxes[0].text.substr(0, 40), "Speichern Sie Ihre \xC4nderungen in der SIG");
  // Yes over unchanged files: nothing read again.
  Answer(KVID_YES);
  Command(32960);
  EXPECT_EQ(boxes.size(), 2u);
  // Compared with the count taken before the first question, so this covers the No as well as the
  // Yes.
  EXPECT_EQ(manager->GetOpenCount(), opens);
  // The status file written again: opened once more, every workspace recalculated.
  std::string status = written.GetPath();
  // Replaces an extension of four characters, dot included, to get the status file beside the
  // recording.
  status = status.substr(0, status.size() - 4) + ".STS";
  const auto touch = [&status](int hours) {
    // Moves the time stamp on from its present value by whole hours instead of setting it to now,
    // so the change shows however coarse the file system's times are and however fast the test
    // runs. The contents stay the same.
    std::filesystem::last_write_time(status, std::filesystem::last_write_time(status) + std::chrono::hours(hours));
  };
  touch(1);
  // Asking does not use up the change: the command below still finds it and reads the recording
  // again.
  ASSERT_EQ(manager->CheckFilesChanged(), 1);
  log.clear();
  Answer(KVID_YES);
  Command(32960);
  EXPECT_EQ(boxes.size(), 3u);
  // The new base for the tick checks below.
  const UINT reread = manager->GetOpenCount();
  EXPECT_GT(reread, opens);
  EXPECT_NE(std::find(log.begin(), log.end(), "A InitCalculation"), log.end());
  EXPECT_TRUE(document->IsRefreshTimerRunning());

  // The auto-refresh tick asks nothing, and skips while a modal window is open: of a program with a main
  // window (without one, as while the program starts, it always skips).
  touch(1);
  // The files were touched again first, so there is something to read; if the tick below leaves
  // the count alone, the open dialog is the reason and not unchanged files.
  CWinApp program("LivePlot");
  CWnd main, dialog;
  ASSERT_TRUE(main.CreateEx(0, nullptr, "LivePlot", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
  program.m_pMainWnd = &main;
  ASSERT_TRUE(dialog.CreateEx(0, nullptr, "dialog", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  CLivePlotApp::SetOpenDialog(dialog.m_hWnd);
  document->OnAutoRefresh();
  EXPECT_EQ(manager->GetOpenCount(), reread);
  CLivePlotApp::SetOpenDialog(nullptr);
  dialog.DestroyWindow();
  // The skipped tick did not lose the change. With the dialog gone the next one reads the
  // recording, and the count of boxes stays at three because a tick asks no question.
  document->OnAutoRefresh();
  EXPECT_GT(manager->GetOpenCount(), reread);
  EXPECT_EQ(boxes.size(), 3u);
  // The main window is a local of this test, so the program must let go of its address before the
  // window is destroyed.
  program.m_pMainWnd = nullptr;
  main.DestroyWindow();
}

// In live mode the same command id leads to the trending rate dialog instead of the question about
// reading the files again. Cancelling it must leave the recording as it is, so the open count
// stays.
TEST_F(DocumentCommands, RefreshingALiveRecordingOpensOnlyTheRateDialog) {
  OpenRecording();
  document->SetLiveMode(TRUE);
  CLPWorkspace* workspace = Scripted({}, {{"A", 0}});
  ASSERT_NE(workspace, nullptr);
  int shownRate = 0;
  uitest::OnDialog(CDlgTrendingRate::IDD, [&](uitest::DialogDriver& d) {
    ++shownRate;
    d.Click(IDCANCEL);
  });
  const UINT opens = document->GetSigFileManager()->GetOpenCount();
  Command(32960);
  EXPECT_EQ(shownRate, 1);
  EXPECT_EQ(document->GetSigFileManager()->GetOpenCount(), opens);
}

// The period is 600000 ms, ten minutes. Advancing the test clock by exactly that makes the timer
// due without waiting, and pumping the messages then delivers it.
TEST_F(DocumentCommands, TheAutoRefreshTimerTicksTheRefreshWithItsPeriod) {
  OpenRecording();
  CLivePlotView& shown = ShowView(640, 480);
  ASSERT_NE(Scripted({}, {{"A", 0}}), nullptr);
  document->StartAutoRefreshTimer(600000);
  // Unchanged files: the tick runs the command without its question and reads nothing.
  const UINT opens = document->GetSigFileManager()->GetOpenCount();
  clock.Advance(600000);
  uitest::PumpMessages();
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(document->GetSigFileManager()->GetOpenCount(), opens);
  // The timer is set on the view's window, so it is ended there.
  shown.KillTimer(CLivePlotDoc::kAutoRefreshTimer);
}

TEST_F(DocumentCommands, TheReportPictureIsAnEnhancedMetafileOfTheTrends) {
  OpenRecording();
  ShowView(640, 480);
  CLPWorkspace* workspace = Scripted({}, {{"A", 0, 0, 0.5}, {"B", 0, 0.5, 0.5}});
  ASSERT_NE(workspace, nullptr);
  // Where the program folder can be written, beside the libraries; else under the user root.
  bedrock::SetProgramFolderWritable(1);
  // The folder name is appended directly, so the module folder is expected to end in a separator.
  // The same holds for the user root below.
  EXPECT_EQ(CLivePlotDoc::GetReportPictureFolder(), CString(KvtGetModuleDir()) + "ReportManager\\Temp");
  bedrock::SetProgramFolderWritable(0);
  char root[MAX_PATH] = {};
  ASSERT_TRUE(GetUserRootPath(root, sizeof root));
  const CString folderPath = CString(root) + "ReportManager\\Temp";
  EXPECT_EQ(CLivePlotDoc::GetReportPictureFolder(), folderPath);
  std::string nativeRoot;
  // The program's calls use the Windows form of the path, the test's own file helpers the
  // platform's. Both name the same folder.
  ASSERT_TRUE(platform::NativePath(root, &nativeRoot));
  // Clears what an earlier run may have left, so the old picture written below is the one there.
  testsupport::RemoveTree(nativeRoot + "/ReportManager");
  // An older picture of that name is replaced.
  ::CreateDirectory(CString(root) + "ReportManager", nullptr);
  ::CreateDirectory(folderPath, nullptr);
  const std::string picture = nativeRoot + "/ReportManager/Temp/TREND_SG.emf";
  // Three bytes, so the size check further down can pass only if the file was really replaced.
  testsupport::WriteBytes(picture, "old");
  log.clear();
  const CString written = document->WriteReportPicture();
  EXPECT_EQ(written, folderPath + "\\TREND_SG.emf");
  const std::string bytes = testsupport::ReadBytes(picture);
  // An enhanced metafile starts with its header, 108 bytes in the longest form. The signature "
  // EMF" stands at offset 40, after the type, the size and two rectangles: 4 + 4 + 16 + 16.
  ASSERT_GT(bytes.size(), 108u);
  EXPECT_EQ(bytes.substr(40, 4), " EMF");
  // The view printed the trends on it.
  EXPECT_EQ(log, (std::vector<std::string>{"A OnBeginPrinting", "B OnBeginPrinting", "A OnPrint", "B OnPrint"}));
  HENHMETAFILE metafile = GetEnhMetaFile(written);
  ASSERT_NE(metafile, nullptr);
  ENHMETAHEADER header{};
  ASSERT_EQ(GetEnhMetaFileHeader(metafile, sizeof header, &header), sizeof header);
  // Even an empty metafile has two records, the header and the end of file, so more than two means
  // something was drawn.
  EXPECT_GT(header.nRecords, 2u);
  // Frees the handle; the file on disk stays and is removed with its folder below.
  DeleteEnhMetaFile(metafile);

  // A folder that cannot be made: no picture.
  testsupport::RemoveTree(nativeRoot + "/ReportManager");
  // A plain file of the folder's name stands in the way, so neither ReportManager nor Temp in it
  // can be created. The document answers with an empty path.
  testsupport::WriteBytes(nativeRoot + "/ReportManager", "a file");
  EXPECT_EQ(document->WriteReportPicture(), CString());
  // Otherwise this file would keep later tests from making the folder.
  std::filesystem::remove(nativeRoot + "/ReportManager");
  // The setting belongs to the process, not to the fixture, so the forced 0 must not stay for the
  // tests that follow.
  bedrock::SetProgramFolderWritable(-1);
}

}  // namespace

namespace {

TEST_F(DocumentCommands, AReportWithoutACatalogueSaysSoAndCreatesNothing) {
  OpenRecording();
  ShowView(640, 480);
  ASSERT_NE(Scripted({}, {{"A", 0}}), nullptr);
  // Takes away the texts collected so far, so those read after the command are its own.
  uitest::TakeMessageBoxes();
  // The catalogue tells of its own failure once in a process.
  uitest::OnDialogCaption("Error", [](uitest::DialogDriver& d) { d.End(IDOK); });
  log.clear();
  Command(32950);
  const std::vector<std::string> texts = uitest::TakeMessageBoxTexts();
  // The number of texts is left open: the catalogue's own message comes only if no earlier test in
  // the process has already caused it. The report's message is the last one either way.
  ASSERT_FALSE(texts.empty());
  EXPECT_EQ(texts.back(), "Bericht konnte nicht erzeugt werden.\nDie Datenbank ist nicht verf\xFCgbar.");
  // No picture was drawn.
  EXPECT_TRUE(log.empty());
}

}  // namespace
