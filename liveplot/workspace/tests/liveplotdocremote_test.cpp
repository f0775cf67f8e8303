// The trend document's remote commands as the acquisition program (observer mode) and the review program
// (reviewer mode) send them, over the kit's recording of ten minutes and workspace files of the kit's modules
// in a test user folder: applying, saving, renaming, deleting and closing workspaces by path, the restart
// workspace, the workspace in which the peer's user picks graphs, the cursor moved to a date-time, the ICU
// station's copy of its workspace and its toolbars, and the texts the document refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "bedrock/sysstatus.h"
#include "commons/commonsutil.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "workbench/framework/objtracker.h"
#include "workspacetest.h"

namespace {

using workspacetest::kDefaultWorkspace;

constexpr DWORD kNoStatus = 0;
constexpr char kAlarmSection[] = "Graph Alarms";
// What the test writes where the alarm states go, so that a broadcast shows.
constexpr char kNotSent[] = "nicht gesendet";

class RemoteCommands : public workspacetest::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    NoteHints();
    CLivePlotApp::SetStartModesForTesting(TRUE, FALSE);
    CLivePlotApp::SetICUModeForTesting(FALSE);
    observer = CString(KvtGetUserPath()) + "LivePlot\\Workspace\\Observer\\";
    document->SetWorkspaceFolder(observer);
    OpenRecording();
    SysStatus::Put(kNoStatus, "");
  }
  void TearDown() override {
    CLivePlotApp::SetICUModeForTesting(FALSE);
    WorkspaceTest::TearDown();
  }
  // A new document over the recording, as the next OBSOPENDOC makes it; the user folder stays.
  void NewDocument() {
    NoteHints();
    document->SetWorkspaceFolder(observer);
    OpenRecording();
  }
  // A workspace file of the kit's trend graphs on C3 and C4, the first `count` of them placed.
  void PutKitWorkspace(const CString& name, int count = 2) {
    auto c3 = workspacetest::KitModule("Trend C3", "C3");
    auto c4 = workspacetest::KitModule("Trend C4", "C4");
    workspacetest::Image image;
    image.modules = {c3.get(), c4.get()};
    image.modules.resize(static_cast<size_t>(count));
    std::vector<LONG> trend;
    for (int m = 0; m < count; ++m) trend.push_back(m);
    workspacetest::Place(image, {}, trend);
    PutWorkspaceFile(name, workspacetest::Bytes(image));
  }
  bool HasFile(const CString& name) const {
    return ::GetFileAttributes(document->GetWorkspacePath(name)) != INVALID_FILE_ATTRIBUTES;
  }
  void RemoveFile(const CString& name) { ::DeleteFile(document->GetWorkspacePath(name)); }
  // The names of the document's workspaces in list order.
  std::vector<std::string> List() const {
    std::vector<std::string> names;
    for (int w = 0; w < document->GetNumWorkspaces(); ++w)
      names.emplace_back(document->GetWorkspace(w)->GetName().GetString());
    return names;
  }
  std::string Active() const { return document->GetActiveWorkspaceName().GetString(); }
  // How many of the document's workspaces have that name.
  int Named(const std::string& name) const {
    const std::vector<std::string> names = List();
    return static_cast<int>(std::count(names.begin(), names.end(), name));
  }
  bool Hinted(LPARAM hint) const { return std::find(hints->begin(), hints->end(), hint) != hints->end(); }
  // The alarm states of the profile ("(none)" without the section), after the test's mark was put there.
  static void MarkAlarms() {
    WritePrivateProfileString(kAlarmSection, "States", kNotSent, CLivePlotApp::GetProfilePath());
  }
  static std::string AlarmStates() {
    char text[64] = {};
    GetPrivateProfileString(kAlarmSection, "States", "(none)", text, sizeof text, CLivePlotApp::GetProfilePath());
    return text;
  }
  // The newest entry of the status stack: whether a refused command put it.
  static bool Refused() {
    DWORD code = 0;
    std::string text;
    SysStatus::GetLast(&code, &text);
    SysStatus::Put(kNoStatus, "");
    return code == CLivePlotDoc::kRefusedCommand && !text.empty();
  }

  CString observer;
};

TEST_F(RemoteCommands, ObserverApplyShowsTheWorkspaceOfThePath) {
  // The acquisition program's ICU station shows large fonts and keeps alarm states.
  document->SetIcuMode(TRUE);
  CMainFrame::SetICUViewForTesting(TRUE);
  PutKitWorkspace("Demo");
  // "EMPTY": the active default workspace, emptied, and shown.
  CLPWorkspace* standard = Open(kDefaultWorkspace);
  ASSERT_NE(standard, nullptr);
  standard->AddModule(workspacetest::KitModule("Trend C3", "C3").release());
  hints->clear();
  MarkAlarms();
  document->ApplyObserverWorkspace(observer + "EMPTY");
  EXPECT_EQ(Active(), kDefaultWorkspace);
  EXPECT_EQ(standard->GetNumModules(), 0);
  // Its own name again: the fonts, the alarm states and the title, and the refresh.
  EXPECT_TRUE(standard->IsLargeFont());
  EXPECT_NE(AlarmStates(), kNotSent);
  EXPECT_TRUE(Hinted(5));
  EXPECT_TRUE(document->IsRefreshTimerRunning());

  // Another name: the workspace opened and shown with large fonts; the temporary workspace leaves the list.
  document->PrepareTempWorkspace();
  ASSERT_EQ(Active(), "onlinetemp");
  document->ApplyObserverWorkspace(observer + "Demo");
  EXPECT_EQ(Active(), "Demo");
  EXPECT_EQ(List(), (std::vector<std::string>{"Demo"}));
  ASSERT_NE(document->GetActiveWorkspace(), nullptr);
  EXPECT_EQ(document->GetActiveWorkspace()->GetNumTrendGraphs(), 2);
  EXPECT_TRUE(document->GetActiveWorkspace()->IsLargeFont());
  // Back to the default workspace, then to the open "Demo", which is activated, not opened again.
  document->ApplyObserverWorkspace(observer + "EMPTY");
  MarkAlarms();
  document->ApplyObserverWorkspace(observer + "Demo");
  EXPECT_EQ(List(), (std::vector<std::string>{"Demo", kDefaultWorkspace}));
  EXPECT_EQ(Active(), "Demo");
  EXPECT_NE(AlarmStates(), kNotSent);
  // A workspace that cannot be read gives the default workspace.
  AnswerBoxes(1);
  PutWorkspaceFile("Kaputt", {1, 2, 3});
  document->ApplyObserverWorkspace(observer + "Kaputt");
  EXPECT_EQ(Active(), kDefaultWorkspace);
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(RemoteCommands, ObserverSaveRenameAndDeleteActOnTheActiveWorkspace) {
  // OBSSAVEWKSP with the default workspace active and "Demo" open: "Demo" gives up its file and leaves the
  // list, and the default workspace is saved under its name.
  PutKitWorkspace("Demo");
  const std::string demoFile = WorkspaceFileBytes("Demo");
  ASSERT_NE(Open("Demo"), nullptr);
  CLPWorkspace* standard = Open(kDefaultWorkspace);
  ASSERT_NE(standard, nullptr);
  document->SaveObserverWorkspace("\"" + observer + "Demo\"");
  EXPECT_EQ(List(), (std::vector<std::string>{"Demo"}));
  EXPECT_EQ(document->FindWorkspace("Demo"), standard);
  EXPECT_EQ(Active(), "Demo");
  EXPECT_TRUE(HasFile("Demo"));
  EXPECT_NE(WorkspaceFileBytes("Demo"), demoFile);
  EXPECT_FALSE(standard->IsModified());
  // A workspace of its own name is written when modified; another name renames and saves it.
  standard->SetModified(TRUE);
  document->SaveObserverWorkspace("\"" + observer + "Demo\"");
  EXPECT_FALSE(standard->IsModified());
  document->SaveObserverWorkspace("\"" + observer + "Zwei\"");
  EXPECT_EQ(Active(), "Zwei");
  EXPECT_TRUE(HasFile("Zwei"));

  // OBSRENAMEWKSP with equal names only takes the new path's folder; another name renames the file.
  const CString elsewhere = CString(KvtGetUserPath()) + "Anderswo\\";
  document->RenameObserverWorkspace(observer + "Zwei", elsewhere + "Zwei");
  EXPECT_EQ(document->GetWorkspaceFolder(), elsewhere);
  EXPECT_EQ(Active(), "Zwei");
  document->RenameObserverWorkspace(elsewhere + "Zwei", observer + "Drei");
  EXPECT_EQ(Active(), "Drei");
  EXPECT_TRUE(HasFile("Drei"));
  EXPECT_FALSE(HasFile("Zwei"));

  // OBSDELETEWKSP of another name does nothing; of the active one it deletes the file and shows the default
  // workspace; a file the peer removed first is not asked for (no message).
  document->DeleteObserverWorkspace(observer + "Demo");
  EXPECT_EQ(Active(), "Drei");
  hints->clear();
  document->DeleteObserverWorkspace(observer + "Drei");
  EXPECT_FALSE(HasFile("Drei"));
  EXPECT_EQ(Active(), kDefaultWorkspace);
  EXPECT_EQ(List(), (std::vector<std::string>{kDefaultWorkspace}));
  EXPECT_TRUE(Hinted(5));
  document->ApplyObserverWorkspace(observer + "Demo");
  RemoveFile("Demo");
  document->DeleteObserverWorkspace(observer + "Demo");
  EXPECT_EQ(Active(), kDefaultWorkspace);
  EXPECT_EQ(document->FindWorkspace("Demo"), nullptr);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(RemoteCommands, ObserverCloseClearsAndDropsTheNamedWorkspacesAndLeavesTheRefreshStopped) {
  PutKitWorkspace("Demo");
  PutKitWorkspace("Nacht", 1);
  ASSERT_NE(Open("Demo"), nullptr);
  ASSERT_NE(Open("Nacht"), nullptr);
  ASSERT_NE(Open(kDefaultWorkspace), nullptr);
  document->StartRefreshTimer(5);
  const CString names[] = {"Nacht", "Fehlt", "Demo"};
  document->CloseWorkspaces(3, names);
  EXPECT_EQ(List(), (std::vector<std::string>{kDefaultWorkspace}));
  EXPECT_FALSE(document->IsRefreshTimerRunning());
  // A document that closed meanwhile is left alone.
  CLivePlotApp::GetObjTracker()->CloseObject(document.get());
  const CString standard[] = {kDefaultWorkspace};
  document->CloseWorkspaces(1, standard);
  CLivePlotApp::GetObjTracker()->Add(document.get());
  EXPECT_EQ(List(), (std::vector<std::string>{kDefaultWorkspace}));
}

TEST_F(RemoteCommands, ReviewerCommandsUseTheReviewerFolderAndEmptyEndsWithTheRefreshStopped) {
  CLivePlotApp::SetStartModesForTesting(FALSE, TRUE);
  PutKitWorkspace("Demo");
  CLPWorkspace* standard = Open(kDefaultWorkspace);
  ASSERT_NE(standard, nullptr);
  standard->AddModule(workspacetest::KitModule("Trend C3", "C3").release());
  document->StartRefreshTimer(5);
  // REVAPPLYWKSP "EMPTY": the active default workspace emptied, the refresh left stopped.
  document->ApplyReviewerWorkspace(CString(KvtGetUserPath()) + "LivePlot\\Workspace\\Reviewer\\EMPTY");
  EXPECT_EQ(standard->GetNumModules(), 0);
  EXPECT_EQ(Active(), kDefaultWorkspace);
  EXPECT_FALSE(document->IsRefreshTimerRunning());
  // The next one applies "Demo" of the Reviewer folder and restarts the refresh.
  document->ApplyReviewerWorkspace("C:\\Egal\\Demo");
  EXPECT_EQ(Active(), "Demo");
  EXPECT_TRUE(document->IsRefreshTimerRunning());
  ASSERT_NE(document->GetActiveWorkspace(), nullptr);
  EXPECT_EQ(document->GetActiveWorkspace()->GetNumTrendGraphs(), 2);
  // The path "EMPTY" stands for the default workspace.
  document->ApplyReviewerWorkspace("EMPTY");
  EXPECT_EQ(Active(), kDefaultWorkspace);
  // REVSAVEWKSP and REVRENAMEWKSP keep the workspace folder: the files stay in the Reviewer folder.
  document->SaveReviewerWorkspace("\"C:\\Egal\\Eigen\"");
  EXPECT_EQ(Active(), "Eigen");
  EXPECT_TRUE(HasFile("Eigen"));
  document->RenameReviewerWorkspace("C:\\Egal\\Eigen", "D:\\Anders\\Neu");
  EXPECT_EQ(Active(), "Neu");
  EXPECT_TRUE(HasFile("Neu"));
  EXPECT_EQ(document->GetWorkspaceFolder(), observer);
  EXPECT_EQ(document->GetWorkspacePath("Neu"), CString(KvtGetUserPath()) + "LivePlot\\Workspace\\Reviewer\\Neu.lpw");
  document->DeleteReviewerWorkspace("C:\\Egal\\Neu");
  EXPECT_FALSE(HasFile("Neu"));
  EXPECT_EQ(Active(), kDefaultWorkspace);
}

TEST_F(RemoteCommands, TheRestartWorkspaceIsKeptAcrossAClosedAndReopenedRecording) {
  const CString restartFile = CString(KvtGetUserPath()) + "LivePlot\\Workspace\\Observer\\RestartWorkspace.lpw";
  // Written to the fixed path in every way of starting; the document's active name stays.
  for (BOOL reviewer : {FALSE, TRUE}) {
    CLivePlotApp::SetStartModesForTesting(!reviewer, reviewer);
    ::DeleteFile(restartFile);
    PutKitWorkspace("Demo");
    ASSERT_NE(Open("Demo"), nullptr);
    document->SaveRestartWorkspace();
    EXPECT_NE(::GetFileAttributes(restartFile), INVALID_FILE_ATTRIBUTES) << reviewer;
    EXPECT_EQ(Active(), "Demo");
    NewDocument();
  }
  CLivePlotApp::SetStartModesForTesting(TRUE, FALSE);
  // A new document applies it as its active workspace.
  document->ApplyRestartWorkspace("RestartWorkspace");
  EXPECT_EQ(Active(), "RestartWorkspace");
  ASSERT_NE(document->GetActiveWorkspace(), nullptr);
  EXPECT_EQ(document->GetActiveWorkspace()->GetNumTrendGraphs(), 2);
  // Without the file the default workspace stands in, under the restart workspace's name (after the
  // message of a workspace that cannot be read).
  NewDocument();
  ::DeleteFile(restartFile);
  AnswerBoxes(1);
  document->ApplyRestartWorkspace("RestartWorkspace");
  EXPECT_EQ(Active(), "RestartWorkspace");
  ASSERT_NE(document->GetActiveWorkspace(), nullptr);
  EXPECT_EQ(document->GetActiveWorkspace()->GetNumModules(), 0);
  EXPECT_EQ(document->GetNumWorkspaces(), 1);
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(RemoteCommands, AnIcuStationsCloseWithdrawsTheAlarmStatesAlsoAfterKeepingTheRestartWorkspace) {
  // The recorder closes a recording by keeping its workspace as the restart workspace, then closing the
  // document: the states of the closed document's graphs are withdrawn either way.
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept, then closed" : "closed");
    TearDown();
    SetUp();
    CLivePlotApp::SetICUModeForTesting(TRUE);
    document->SetIcuMode(TRUE);
    PutKitWorkspace("Demo");
    ASSERT_NE(Open("Demo"), nullptr);
    if (kept) {
      document->SaveRestartWorkspace();
      EXPECT_TRUE(HasFile(CLPWorkspace::kRestartWorkspace));
      EXPECT_EQ(Active(), "Demo");
      EXPECT_NE(document->GetActiveWorkspace(), nullptr);
    }
    MarkAlarms();
    document->OnCloseDocument();
    EXPECT_EQ(AlarmStates(), "(none)");
  }
}

TEST_F(RemoteCommands, ShowPreparesAnEmptyDefaultWorkspaceForThePeersChoice) {
  struct Case {
    bool observer;      // OBSSHOW, else REVSHOW
    bool demoActive;    // "Demo" shown, else the default workspace with a graph
    const char* active; // the active name afterwards
  } const cases[] = {
      {true, true, "onlinetemp"},
      {true, false, "onlinetemp"},
      {false, true, kDefaultWorkspace},
      {false, false, kDefaultWorkspace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.observer ? "OBSSHOW " : "REVSHOW ") + (c.demoActive ? "Demo" : "default"));
    Again();
    document->SetIcuMode(TRUE);
    PutKitWorkspace("Demo");
    CLPWorkspace* standard = Open(kDefaultWorkspace);
    ASSERT_NE(standard, nullptr);
    standard->AddModule(workspacetest::KitModule("Trend C3", "C3").release());
    // Tells the old default workspace from a new one.
    standard->SetCopyCounter(7);
    if (c.demoActive) {
      ASSERT_NE(Open("Demo"), nullptr);
    }
    hints->clear();
    MarkAlarms();
    if (c.observer)
      document->PrepareTempWorkspace();
    else
      document->PrepareEmptyDefaultWorkspace();
    EXPECT_EQ(Active(), c.active);
    CLPWorkspace* shown = document->GetActiveWorkspace();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetNumModules(), 0);
    // A new default workspace takes the place of the old one; the emptied one is the old one.
    EXPECT_EQ(shown->GetCopyCounter() == 7, !c.demoActive);
    EXPECT_EQ(Named(c.active), 1);
    EXPECT_EQ(document->FindWorkspace("Demo") != nullptr, c.demoActive);
    if (c.observer) {
      EXPECT_TRUE(Hinted(5));
      EXPECT_NE(AlarmStates(), kNotSent);
    }
  }
  // The temporary workspace prepared twice is one workspace.
  document->PrepareTempWorkspace();
  document->PrepareTempWorkspace();
  EXPECT_EQ(Named("onlinetemp"), 1);
}

TEST_F(RemoteCommands, TheCursorMovesToTheDateTimeWithinTheDataReadAtTheLastOpen) {
  CLPWorkspace* workspace = Scripted({}, {{"Trend", 0, 0, 1}});
  ASSERT_NE(workspace, nullptr);
  Graph(*workspace, 0).SetData(599);
  workspace->SetDataLengthForTesting(600);
  workspace->SetXRange(0, 599);
  const CSDateTime start = document->GetSigFileManager()->GetStartTime();
  const double read = document->GetSigFileManager()->GetDurationAtOpen();
  ASSERT_EQ(read, 600);
  // The workspace keeps the cursor within the data: a position at the data read is their last second.
  const double last = read - 1;
  struct Case {
    bool observer;
    int tool;
    CSDateTime at;
    double cursor;  // where it stands afterwards
  } const cases[] = {
      {true, 1, start + CSTimeSpan(120.7), 120},
      {true, 1, start - CSTimeSpan(30), 0},
      {true, 1, start + CSTimeSpan(5000), last},
      // Without the cursor tool the observer's cursor stays.
      {true, 0, start + CSTimeSpan(200), last},
      // The review program's cursor moves whatever the tool; 1 January of year 1 is the end of the data.
      {false, 0, start + CSTimeSpan(200), 200},
      {false, 2, CSDateTime(1, 1, 1, 0, 0, 0, 0), last},
  };
  for (const Case& c : cases) {
    workspace->SetTool(c.tool);
    if (c.observer) {
      EXPECT_TRUE(document->MoveObserverCursor(c.at));
    } else {
      document->MoveReviewerCursor(c.at);
    }
    EXPECT_EQ(workspace->GetCursor(), c.cursor) << c.observer << " " << c.tool << " " << c.at.GetValue();
  }
  ASSERT_EQ(CSDateTime(1, 1, 1, 0, 0, 0, 0).GetValue(), 31622400.0);
  // A document that closed meanwhile answers FALSE.
  CLivePlotApp::GetObjTracker()->CloseObject(document.get());
  EXPECT_FALSE(document->MoveObserverCursor(start));
  CLivePlotApp::GetObjTracker()->Add(document.get());
}

TEST_F(RemoteCommands, TheAcquisitionStationWritesTheIcuCopyAndTheIcuStationKeepsItUpToDate) {
  PutKitWorkspace("Demo");
  CLPWorkspace* demo = Open("Demo");
  ASSERT_NE(demo, nullptr);
  // The acquisition station: the copy written, the workspace its own again.
  demo->SetModified(FALSE);
  document->SendIcuWorkspace();
  EXPECT_TRUE(HasFile("ICULocalWksp"));
  EXPECT_EQ(demo->GetName(), CString("Demo"));
  EXPECT_FALSE(demo->IsModified());
  EXPECT_EQ(Active(), "Demo");
  // An ICU station writes none when told to send it.
  RemoveFile("ICULocalWksp");
  CLivePlotApp::SetICUModeForTesting(TRUE);
  document->SetIcuMode(TRUE);
  document->SendIcuWorkspace();
  EXPECT_FALSE(HasFile("ICULocalWksp"));
  EXPECT_TRUE(Refused());

  // The ICU station writes it again after every change of its workspace.
  PutKitWorkspace("Nacht", 1);
  const std::vector<std::pair<const char*, std::function<void()>>> changes = {
      {"apply", [&] { document->ApplyObserverWorkspace(observer + "Nacht"); }},
      {"open", [&] { document->OpenWorkspace("Demo"); }},
      {"time scale", [&] { document->NextTimeScale(); }},
      {"zoom in", [&] { document->ZoomInY(); }},
      {"zoom out", [&] { document->ZoomOutY(); }},
      {"large font", [&] { document->SetLargeFont(TRUE); }},
  };
  for (const auto& [what, change] : changes) {
    RemoveFile("ICULocalWksp");
    change();
    EXPECT_TRUE(HasFile("ICULocalWksp")) << what;
  }
  // The close deletes it.
  document->OnCloseDocument();
  EXPECT_FALSE(HasFile("ICULocalWksp"));
}

TEST_F(RemoteCommands, TheIcuStationTakesItsCopyInPlaceOfTheActiveWorkspace) {
  CLivePlotApp::SetICUModeForTesting(TRUE);
  document->SetIcuMode(TRUE);
  PutKitWorkspace("Demo");
  for (int view : {1, 2}) {
    SCOPED_TRACE(view);
    // The open writes the copy of "Demo"; the acquisition station's copy replaces it.
    ASSERT_NE(Open("Demo"), nullptr);
    PutKitWorkspace("ICULocalWksp", 1);
    document->ReceiveIcuWorkspace(view);
    // The copy under the name of the workspace it replaced.
    EXPECT_EQ(List(), (std::vector<std::string>{"Demo"}));
    CLPWorkspace* shown = document->GetActiveWorkspace();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetNumTrendGraphs(), 1);
    EXPECT_TRUE(shown->IsLargeFont());
    EXPECT_EQ(shown->GetTool(), view == 1 ? 0 : 1);
    EXPECT_TRUE(document->IsRefreshTimerRunning());
    document->CloseWorkspaces(1, std::vector<CString>{"Demo"}.data());
  }
  // An unreadable copy leaves the active workspace in the list and shown.
  ASSERT_NE(Open("Demo"), nullptr);
  PutWorkspaceFile("ICULocalWksp", {9, 9, 9});
  AnswerBoxes(1);
  document->ReceiveIcuWorkspace(1);
  EXPECT_EQ(List(), (std::vector<std::string>{"Demo"}));
  EXPECT_EQ(Active(), "Demo");
  ASSERT_NE(document->GetActiveWorkspace(), nullptr);
  EXPECT_EQ(document->GetActiveWorkspace()->GetNumTrendGraphs(), 2);
  // The ICU views: 1 follows the newest data, 2 the cursor.
  document->SetIcuView(2);
  EXPECT_EQ(document->GetActiveWorkspace()->GetTool(), 1);
  document->SetIcuView(1);
  EXPECT_EQ(document->GetActiveWorkspace()->GetTool(), 0);
}

TEST_F(RemoteCommands, LargeFontsSwitchToRecordedTimeAndDropSectionAndSelection) {
  CLPWorkspace* workspace = Scripted({}, {{"Eins", 0, 0, 0.5}, {"Zwei", 0, 0.5, 0.5}});
  ASSERT_NE(workspace, nullptr);
  document->OnCmdMsg(32818, CN_COMMAND, nullptr, nullptr);
  ASSERT_EQ(document->GetTimeMode(), 0);
  Graph(*workspace, 0).SetSectionShown(10, 20);
  workspace->FetchSection();
  ASSERT_TRUE(workspace->IsSectionMarked());
  workspace->SetSelectedGraph(1);
  document->SetLargeFont(TRUE);
  EXPECT_EQ(document->GetTimeMode(), 1);
  EXPECT_EQ(workspace->GetTimeMode(), 1);
  EXPECT_FALSE(workspace->IsSectionMarked());
  EXPECT_EQ(workspace->GetSelectedGraph(), -1);
  EXPECT_TRUE(workspace->IsLargeFont());
  // The ICU toolbar's time scale from fit to window: half an hour.
  workspace->SetTimeScale(0);
  document->NextTimeScale();
  EXPECT_EQ(workspace->GetTimeScale(), 0.5f);
}

TEST_F(RemoteCommands, RefusedTextsChangeNothingShowNothingAndLeaveAStatus) {
  PutKitWorkspace("Demo");
  ASSERT_NE(Open("Demo"), nullptr);
  const auto state = [this] {
    CLPWorkspace* active = document->GetActiveWorkspace();
    return std::make_tuple(List(), Active(), std::string(document->GetWorkspaceFolder().GetString()),
                           active ? active->GetTool() : -1, HasFile("Demo"));
  };
  const auto before = state();
  const std::vector<std::pair<const char*, std::function<void()>>> refused = {
      {"apply without a backslash", [&] { document->ApplyObserverWorkspace("Demo"); }},
      {"review without a backslash", [&] { document->ApplyReviewerWorkspace("Demo"); }},
      {"save without a backslash", [&] { document->SaveObserverWorkspace("\"Demo\""); }},
      {"save without a quote", [&] { document->SaveObserverWorkspace("Demo"); }},
      {"delete EMPTY", [&] { document->DeleteObserverWorkspace("EMPTY"); }},
      {"delete the path EMPTY", [&] { document->DeleteReviewerWorkspace(observer + "EMPTY"); }},
      {"delete without a backslash", [&] { document->DeleteObserverWorkspace("Demo"); }},
      {"rename EMPTY", [&] { document->RenameObserverWorkspace(observer + "EMPTY", "C:\\Neu\\Demo"); }},
      {"rename another workspace", [&] { document->RenameObserverWorkspace(observer + "Nacht", "C:\\Neu\\Tag"); }},
      {"rename to no backslash", [&] { document->RenameReviewerWorkspace(observer + "Demo", "Tag"); }},
      {"ICU view 3", [&] { document->SetIcuView(3); }},
      {"ICU copy in view 0", [&] { document->ReceiveIcuWorkspace(0); }},
  };
  for (const auto& [what, command] : refused) {
    command();
    EXPECT_EQ(state(), before) << what;
    EXPECT_TRUE(Refused()) << what;
  }
  EXPECT_EQ(Reports("LivePlotDoc"), 0);
  // The folders an observer's workspace folder gives: never cut into the drive.
  const CString user = KvtGetUserPath();
  const struct {
    CString folder, graphList, root;
  } folders[] = {
      {"C:\\Kurz\\", "C:\\GraphList\\", "C:\\"},
      {observer, user + "LivePlot\\GraphList\\", user},
  };
  for (const auto& f : folders) {
    document->ApplyObserverWorkspace(f.folder + "EMPTY");
    EXPECT_EQ(document->GetGraphListFolder(), f.graphList);
    EXPECT_EQ(document->GetObserverRootFolder(), f.root);
  }
}

TEST_F(RemoteCommands, IsDocumentAliveAsksTheTracker) {
  EXPECT_TRUE(CLivePlotApp::IsDocumentAlive(document.get(), FALSE));
  const int untracked = 0;
  EXPECT_TRUE(CLivePlotApp::IsDocumentAlive(&untracked, TRUE));
  EXPECT_FALSE(CLivePlotApp::IsDocumentAlive(&untracked, FALSE));
  const CLivePlotDoc* gone = document.get();
  document.reset();
  EXPECT_FALSE(CLivePlotApp::IsDocumentAlive(gone, TRUE));
}

}  // namespace
