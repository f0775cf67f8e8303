// The trend program's start, refresh and close in this process: the application object started with a
// command line over a recording of the module test kit, its frames and view on the offscreen platform, and
// the refresh run on the test clock.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "liveplot/dialogs/dlgworkspace.h"
#include "liveplot/shell/childfrm.h"
#include "liveplot/graphs/lpcfmwnd.h"
#include "liveplot/modules/dedmodulecfm.h"
#include "liveplot/shell/commandline.h"
#include "liveplot/shell/remotecommand.h"
#include "liveplot/shell/toolbars.h"
#include "liveplot/workspace/liveplotview.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "notingmodule.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/base/replacefile.h"
#include "platform/ui/mdi.h"
#include "platform/ui/testdriver.h"
#include "prompter/kvmsgbox.h"
#include "shelltest.h"
#include "workspacetest.h"

namespace {

using shelltest::ShellTest;

// ---- The command line -----------------------------------------------------------------------------------------

TEST(LivePlotCommandLine, FindsTheDirectOpenAndTheQuotedValuesAsWritten) {
  const CString review =
      "/V /F:\"/r/a b.SIG\" /W:\"/l/TEMPLATE\\LivePlot\\Workspace\\Reviewer\\EMPTY\" /H:1 /S:1 /L:0 /T:648 /R:1920 "
      "/B:1050#";
  struct Case {
    const char* text;
    bool direct;
    const char* path;
  };
  const Case cases[] = {
      {"/D:\"/a b/c.SIG\"", true, "/a b/c.SIG"},
      // A shell's argument without quotes names the recording by the rest of the text.
      {"/D:/a b/c.SIG", true, "/a b/c.SIG"},
      {"/D:  /a b/c.SIG  ", true, "/a b/c.SIG"},
      // The search is case-sensitive; a value without its closing quote is none.
      {"/d:\"/a.SIG\"", false, ""},
      {"/D:\"/a b/c.SIG", false, ""},
      {"/D:", false, ""},
      {"", false, ""},
      // The recorder's log-on domain and the review program's line open nothing directly.
      {"/O:\"REG\" /U:ana /P: /D:LAB#", false, ""},
      {review.GetString(), false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CString path = "alt";
    EXPECT_EQ(lpcommandline::DirectOpenPath(c.text, &path), c.direct);
    EXPECT_EQ(path, c.path);
  }
  CString value;
  EXPECT_TRUE(lpcommandline::QuotedValue(review, "/F:", true, &value));
  EXPECT_EQ(value, "/r/a b.SIG");
  EXPECT_TRUE(lpcommandline::QuotedValue(review, "/W:", false, &value));
  EXPECT_EQ(value, "/l/TEMPLATE\\LivePlot\\Workspace\\Reviewer\\EMPTY");
  EXPECT_FALSE(lpcommandline::QuotedValue(review, "/O:", true, &value));
  EXPECT_EQ(value, "");
  EXPECT_TRUE(lpcommandline::HasSwitch(review, "/V"));
  EXPECT_FALSE(lpcommandline::HasSwitch(review, "/v"));
}

// Every folder of a path begins with "/": a switch counts only where it stands as one, at the start or after
// a blank and outside a quoted value, and "/V" only as a word of its own. The peers' lines read as ever.
TEST(LivePlotCommandLine, FindsASwitchOnlyWhereItStandsAsOne) {
  struct Case {
    const char* text;
    bool reviewer, observer;
    const char* direct;     // the recording of the direct open, "" for none
    const char* sig;        // /F:
    const char* workspace;  // /W:
    int layout;             // /H:, -1 without
    bool placed;            // the placement chain after /S:
    int show, top;
    const char* user;       // the log-on's
  };
  const Case cases[] = {
      {"/D:\"/home/anna/Videos/Nacht.SIG\"", false, false, "/home/anna/Videos/Nacht.SIG", "", "", -1, false, 0, 0, ""},
      {"/D:/data/VEEG/x.SIG", false, false, "/data/VEEG/x.SIG", "", "", -1, false, 0, 0, ""},
      {"/D:\"/m/VOL1 /V /F:\"", false, false, "/m/VOL1 /V /F:", "", "", -1, false, 0, 0, ""},
      // A path as a shell passes it, blanks and all, and one at the start that is no "/V".
      {"/D:/home/anna/Meine Videos/Vorlagen/x.SIG", false, false, "/home/anna/Meine Videos/Vorlagen/x.SIG", "", "", -1,
       false, 0, 0, ""},
      {"/Videos/x.SIG", false, false, "", "", "", -1, false, 0, 0, ""},
      // The review program's line, its recording in a folder that looks like switches.
      {"/V /F:\"/data/VEEG /H:0 /S:2 /W:x/a.SIG\" /W:\"/opt/k/TEMPLATE\\LivePlot\\Workspace\\Reviewer\\EMPTY\" "
       "/H:1 /S:1 /L:0 /T:648 /R:1920 /B:1050#",
       true, false, "", "/data/VEEG /H:0 /S:2 /W:x/a.SIG", "/opt/k/TEMPLATE\\LivePlot\\Workspace\\Reviewer\\EMPTY",
       1, true, 1, 648, ""},
      {"/V /F:\"\" /W:\"EMPTY\" /H:0 /S:3 /L:0 /T:0 /R:800 /B:600#", true, false, "", "", "EMPTY", 0, true, 3, 0, ""},
      // The recorder's line: its log-on domain after "/D:" opens nothing directly.
      {"/O:\"REG\" /Y:\"L\" /F:\"/home/anna/Videos/Nacht.SIG\" /W:\"/home/anna/Vorlagen /U:x\\Nacht\" /S:1 /L:0 "
       "/T:20 /R:1920 /B:1050 /U:ana /P: /D:LAB#",
       false, true, "", "/home/anna/Videos/Nacht.SIG", "/home/anna/Vorlagen /U:x\\Nacht", -1, true, 1, 20, "ana"},
      {"/O:\"ICU\" /F:\"/r/A.SIG\" /W:\"/o\\EMPTY\" /H:0 /S:1 /L:0 /T:0 /R:8 /B:6 /U: /P: /D:#", false, true, "",
       "/r/A.SIG", "/o\\EMPTY", 0, true, 1, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const CString text = c.text;
    CString value = "alt";
    EXPECT_EQ(lpcommandline::HasSwitch(text, "/V"), c.reviewer);
    EXPECT_EQ(lpcommandline::QuotedValue(text, "/O:", true, &value), c.observer);
    EXPECT_EQ(lpcommandline::DirectOpenPath(text, &value), *c.direct != 0);
    EXPECT_EQ(value, c.direct);
    lpcommandline::QuotedValue(text, "/F:", true, &value);
    EXPECT_EQ(value, c.sig);
    lpcommandline::QuotedValue(text, "/W:", false, &value);
    EXPECT_EQ(value, c.workspace);
    int layout = -1;
    bool showGiven = false, normalShow = false;
    if (!lpcommandline::LayoutSwitches(text, &layout, &showGiven, &normalShow)) layout = -1;
    EXPECT_EQ(layout, c.layout);
    if (c.layout >= 0) {
      EXPECT_EQ(normalShow, c.show == 1);
    }
    lpremote::Placement placement;
    EXPECT_EQ(lpremote::PlacementChain(text, true, &placement), c.placed);
    EXPECT_EQ(placement.show, c.show);
    EXPECT_EQ(placement.top, c.top);
    CString user, domain;
    lpcommandline::LogonTexts(text, &user, &domain);
    EXPECT_EQ(user, c.user);
  }
}

// ---- Start ----------------------------------------------------------------------------------------------------

class LivePlotStart : public ShellTest {
 protected:
  // The graphs of the start's workspace: a cerebral function monitor and a noting trend of the kit.
  void PutTwoGraphs(const CString& name) {
    cfm = workspacetest::CfmModule("CFM C3", "C3", 0, 10);
    cfm->SetPlacement(0, 0.5);
    trend = workspacetest::KitModule<CNotingKitModule>("Trend C4", "C4", 0, 0, 0.5, 0.5);
    PutWorkspace(name, {cfm.get(), trend.get()});
  }
  std::unique_ptr<CDedModuleCFM> cfm;
  std::unique_ptr<CNotingKitModule> trend;
};

TEST_F(LivePlotStart, AProfileOfAnotherMajorVersionStartsOverWithVersionOne) {
  const CString profile = CString(KvtGetUserPath()) + KvtGetAppIniFileName();
  ASSERT_TRUE(WritePrivateProfileString("Version", "Major", "2", profile));
  ASSERT_TRUE(WritePrivateProfileString("Last Open", "File Name", "Alt", profile));
  ASSERT_TRUE(Start(""));
  char major[16] = {}, last[16] = {};
  GetPrivateProfileString("Version", "Major", "", major, sizeof major, profile);
  GetPrivateProfileString("Last Open", "File Name", "(none)", last, sizeof last, profile);
  EXPECT_STREQ(major, "1");
  EXPECT_STREQ(last, "(none)");
  // The plain start opens nothing, and its end names no workspace as the last one open.
  EXPECT_EQ(Document(), nullptr);
  EXPECT_EQ(Frame()->GetDocumentCount(), 0);
  EXPECT_TRUE(app->SaveAllModified());
  EXPECT_EQ(LastOpen(), "");
}

TEST_F(LivePlotStart, ADirectOpenComputesInStepsUntilCaughtUpAndThenStaysIdle) {
  // 2,000 s of a stored recording: three steps of 800 records.
  const std::string path = MakeRecording(2000);
  PutTwoGraphs("Nacht");
  SetLastOpen("Nacht");
  ASSERT_TRUE(Start(CString("/D:\"") + path.c_str() + "\""));
  CLivePlotDoc* document = Document();
  ASSERT_NE(document, nullptr);
  EXPECT_EQ(Frame()->GetDocumentCount(), 1);
  EXPECT_TRUE(app->IsRecordingOpen(path.c_str()));
  ASSERT_EQ(document->GetActiveWorkspaceName(), "Nacht");
  // The logical name, the volume (none for a local file), the drive in brackets and the workspace.
  EXPECT_EQ(document->GetTitle(), "TREND    []  Nacht");
  BOOL maximised = FALSE;
  CMDIChildWnd* child = Frame()->MDIGetActive(&maximised);
  ASSERT_NE(child, nullptr);
  EXPECT_TRUE(maximised);

  // The first tick 5 ms after the workspace opened, then a step every 50 ms until a pass finds nothing new.
  const std::vector<int> periods = RunRefresh();
  EXPECT_EQ(periods, (std::vector<int>{5, 50, 50, 50}));
  CLPWorkspace* workspace = document->GetActiveWorkspace();
  ASSERT_NE(workspace, nullptr);
  EXPECT_TRUE(workspace->IsCaughtUp());
  EXPECT_EQ(workspace->GetDataLength(), 2000);
  // Both graphs have their windows in the view, and the stored recording stays idle.
  ASSERT_NE(workspace->GetModule(0)->GetGraphRect().bottom, 0);
  const UINT end = workspace->GetProcessedEnd();
  EXPECT_FALSE(document->IsRefreshTimerRunning());
  clock.Advance(10000);
  uitest::PumpMessages();
  EXPECT_FALSE(document->IsCalculating());
  EXPECT_EQ(workspace->GetProcessedEnd(), end);

  // The active workspace is the one the next direct open applies.
  SetLastOpen("");
  EXPECT_TRUE(app->SaveAllModified());
  EXPECT_EQ(LastOpen(), "Nacht");
}

TEST_F(LivePlotStart, TheDirectOpenFallsBackToTheStandardWorkspace) {
  const std::string path = MakeRecording(60);
  struct Case {
    const char* lastOpen;
    bool box;
  };
  // A user's first direct open applies the standard workspace without a message; a workspace that cannot
  // be read says so first.
  for (const Case& c : {Case{"", false}, Case{"Defekt", true}, Case{"Fehlt", true}}) {
    SCOPED_TRACE(c.lastOpen);
    TearDown();
    SetUp();
    PutWorkspace("Defekt", {});
    const CString defekt = CString(KvtGetUserPath()) + "LivePlot\\Workspace\\Independent\\Defekt.lpw";
    const BYTE damaged[] = {2, 0, 0};
    ASSERT_TRUE(platform::ReplaceFileContents(defekt, damaged, sizeof damaged));
    SetLastOpen(c.lastOpen);
    boxes.clear();
    if (c.box) AnswerBox(KVID_OK);
    ASSERT_TRUE(Start(CString("/D:") + path.c_str()));
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(Document()->GetActiveWorkspaceName(), shelltest::kDefaultWorkspace);
    const CString title = Document()->GetTitle();
    EXPECT_EQ(title.Right(static_cast<int>(strlen(shelltest::kDefaultWorkspace))), shelltest::kDefaultWorkspace);
    ASSERT_EQ(boxes.size(), c.box ? 1u : 0u);
    if (c.box) {
      EXPECT_EQ(boxes[0].text, "Arbeitsbereich nicht anwendbar");
    }
  }
}

TEST_F(LivePlotStart, ARecordingThatCannotBeOpenedLeavesTheProgramWithoutADocument) {
  AnswerBox(KVID_OK);
  ASSERT_TRUE(Start(CString("/D:\"") + (folder / "FEHLT.SIG").c_str() + "\""));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "SIG Datei kann nicht ge\xF6" "ffnet werden!");
  EXPECT_EQ(Document(), nullptr);
  EXPECT_EQ(Frame()->MDIGetActive(), nullptr);
  EXPECT_EQ(Frame()->GetDocumentCount(), 0);
  EXPECT_FALSE(app->IsRecordingOpen((folder / "FEHLT.SIG").c_str()));
}

TEST(LivePlotOpenRecordings, TheListKeepsItsPathsComparedWithCase) {
  CLivePlotApp app;
  app.AddOpenRecording("/r/A.SIG");
  app.AddOpenRecording("/r/B.SIG");
  EXPECT_TRUE(app.IsRecordingOpen("/r/A.SIG"));
  EXPECT_FALSE(app.IsRecordingOpen("/r/a.SIG"));
  app.RemoveOpenRecording("/r/a.SIG");
  EXPECT_TRUE(app.IsRecordingOpen("/r/A.SIG"));
  app.RemoveOpenRecording("/r/A.SIG");
  EXPECT_FALSE(app.IsRecordingOpen("/r/A.SIG"));
  EXPECT_TRUE(app.IsRecordingOpen("/r/B.SIG"));
}

// ---- Refresh and close ----------------------------------------------------------------------------------------

// Each case starts the program over a recording of 2,000 s (about a second a start on a loaded machine; the
// save question's table starts it three times).
class LivePlotRefresh : public LivePlotStart {
 protected:
  void SetUp() override {
    LivePlotStart::SetUp();
    path = MakeRecording(2000);
    PutTwoGraphs("Nacht");
    SetLastOpen("Nacht");
    ASSERT_TRUE(Start(CString("/D:\"") + path.c_str() + "\""));
    ASSERT_NE(Document(), nullptr);
  }
  // The file of the workspace, gone.
  CString RemoveWorkspaceFile() {
    const CString file = Document()->GetWorkspacePath("Nacht");
    std::string native;
    EXPECT_TRUE(platform::NativePath(file, &native));
    std::remove(native.c_str());
    return native.c_str();
  }
  static bool Exists(const CString& native) { return std::filesystem::exists(native.GetString()); }
  // The first tick (the 5 ms asked for, rounded up to the system's least timer period of 10 ms) starts a
  // pass, which is held in the trend's module until CNotingKitModule::Release.
  void HoldFirstPass() {
    CNotingKitModule::TakeBlocks();
    CNotingKitModule::HoldAt("Trend C4");
    clock.Advance(10);
    uitest::PumpMessages();
    CNotingKitModule::AwaitHeld();
  }
  std::string path;
};

TEST_F(LivePlotRefresh, APassPostsItsEndToTheMainFrameWhichHandsItToTheDocument) {
  CLivePlotDoc* document = Document();
  HoldFirstPass();
  // The tick stopped the timer; the pass runs on its thread.
  EXPECT_FALSE(document->IsRefreshTimerRunning());
  EXPECT_TRUE(document->IsCalculating());
  CNotingKitModule::Release();
  // The main frame's WM_USER+1 carries the document, which starts the next period.
  MSG msg{};
  // The pass ends on its thread; nothing here takes its message meanwhile.
  while (document->IsCalculating()) std::this_thread::yield();
  ASSERT_TRUE(::PeekMessage(&msg, Frame()->m_hWnd, CMainFrame::kCalculationDone, CMainFrame::kCalculationDone,
                            PM_NOREMOVE));
  EXPECT_EQ(msg.lParam, reinterpret_cast<LPARAM>(document));
  uitest::PumpMessages();
  EXPECT_TRUE(document->IsRefreshTimerRunning());
  EXPECT_EQ(document->GetNextPeriod(), 50);
  EXPECT_EQ(CNotingKitModule::TakeBlocks().size(), 1u);
}

TEST_F(LivePlotRefresh, ClosingWhileAPassRunsWaitsForItAndDropsItsCompletion) {
  CLivePlotDoc* document = Document();
  HoldFirstPass();
  // The pass goes on once the close waits for it.
  std::thread release([] { CNotingKitModule::Release(); });
  document->OnCloseDocument();
  release.join();
  EXPECT_EQ(Frame()->GetDocumentCount(), 0);
  EXPECT_FALSE(app->IsRecordingOpen(path.c_str()));
  // The completion, if the pass got to post it, reaches a document that is gone: dropped.
  EXPECT_FALSE(CLivePlotApp::IsDocumentAlive(document, TRUE));
  Frame()->SendMessage(CMainFrame::kCalculationDone, 0, reinterpret_cast<LPARAM>(document));
  uitest::PumpMessages();
  EXPECT_EQ(Frame()->MDIGetActive(), nullptr);
}

TEST_F(LivePlotRefresh, SuspendStopsTheTimerAndWaitsAndResumeTicksFiveMillisecondsLater) {
  CLivePlotDoc* document = Document();
  HoldFirstPass();
  std::thread release([] { CNotingKitModule::Release(); });
  document->SuspendRefresh();
  release.join();
  EXPECT_FALSE(document->IsRefreshTimerRunning());
  EXPECT_FALSE(document->IsCalculating());
  // The pass's completion while the command runs does nothing; the command restarts the refresh.
  uitest::PumpMessages();
  EXPECT_FALSE(document->IsRefreshTimerRunning());
  const UINT end = document->GetActiveWorkspace()->GetProcessedEnd();
  document->ResumeRefresh();
  EXPECT_TRUE(document->IsRefreshTimerRunning());
  CNotingKitModule::TakeBlocks();
  // It asks for 5 ms, which the system's timers round up to their least period of 10 ms.
  clock.Advance(9);
  uitest::PumpMessages();
  EXPECT_TRUE(document->IsRefreshTimerRunning());
  clock.Advance(1);
  uitest::PumpMessages();
  ASSERT_TRUE(uitest::PumpUntil([&] { return document->GetActiveWorkspace()->GetProcessedEnd() > end; }, 20000));
}

TEST_F(LivePlotRefresh, ClosingWithAModifiedNamedWorkspaceAsksWhetherToSaveIt) {
  struct Case {
    int answer;
    bool fails;  // the workspace file cannot be made
    bool saved, closed;
  };
  // The Yes/No/Cancel box's Cancel is the platform's cancel button (Escape presses it).
  for (const Case& c : {Case{KVID_YES, false, true, true}, Case{KVID_NO, false, false, true},
                        Case{IDCANCEL, false, false, false}, Case{KVID_YES, true, false, false}}) {
    SCOPED_TRACE(c.answer * 10 + c.fails);
    TearDown();
    SetUp();
    CLivePlotDoc* document = Document();
    RunRefresh();
    document->GetActiveWorkspace()->SetModified(TRUE);
    const CString file = RemoveWorkspaceFile();
    boxes.clear();
    AnswerBox(c.answer);
    if (c.fails) {
      AnswerBox(KVID_OK);
      platform::FailNextReplaceForTesting(platform::ReplaceStep::kCreate);
    }
    document->OnCloseDocument();
    platform::FailNextReplaceForTesting(platform::ReplaceStep::kNone);
    ASSERT_EQ(boxes.size(), c.fails ? 2u : 1u);
    EXPECT_EQ(boxes[0].text, "Wollen Sie den Arbeitsbereich speichern?");
    // The failed save is told with its file error.
    if (c.fails) {
      EXPECT_EQ(boxes[1].text,
                std::string("A hardware I/O error was reported while accessing ") +
                    document->GetWorkspacePath("Nacht").GetString() + ".");
    }
    EXPECT_EQ(Exists(file), c.saved);
    ASSERT_EQ(Frame()->GetDocumentCount(), c.closed ? 0 : 1);
    if (c.closed) continue;
    // Cancel, or a save that failed, keeps the document with its changes, refreshing again 5 ms later.
    EXPECT_EQ(Frame()->MDIGetActive()->GetActiveDocument(), document);
    ASSERT_NE(document->GetActiveWorkspace(), nullptr);
    EXPECT_TRUE(document->GetActiveWorkspace()->IsModified());
    EXPECT_TRUE(document->IsRefreshTimerRunning());
    EXPECT_FALSE(document->IsStopRequested());
    document->GetActiveWorkspace()->SetModified(FALSE);
  }
}

TEST_F(LivePlotRefresh, ClosingWithAModifiedDefaultWorkspaceOffersToSaveItUnderANameOfItsOwn) {
  struct Case {
    int answer;      // to the question
    int dialog;      // the save-as dialog's end (0: not shown)
    bool fails;      // the workspace file cannot be made
    bool saved, closed;
  };
  const CString demo = CString(KvtGetUserPath()) + "LivePlot\\Workspace\\Independent\\Demo.lpw";
  std::string native;
  ASSERT_TRUE(platform::NativePath(demo, &native, true));
  for (const Case& c : {Case{KVID_YES, IDOK, false, true, true}, Case{KVID_YES, IDCANCEL, false, false, true},
                        Case{KVID_NO, 0, false, false, true}, Case{IDCANCEL, 0, false, false, false},
                        Case{KVID_YES, IDOK, true, false, false}}) {
    SCOPED_TRACE(c.answer * 100 + c.dialog * 10 + c.fails);
    TearDown();
    SetUp();
    CLivePlotDoc* document = Document();
    ASSERT_TRUE(document->OpenWorkspace(shelltest::kDefaultWorkspace));
    RunRefresh();
    document->GetActiveWorkspace()->SetModified(TRUE);
    std::remove(native.c_str());
    boxes.clear();
    AnswerBox(c.answer);
    int dialogs = 0;
    if (c.dialog != 0)
      uitest::OnDialog(CDlgWorkspaceSaveAs::IDD, [&](uitest::DialogDriver& d) {
        ++dialogs;
        EXPECT_EQ(d.Text(CDlgWorkspaceSaveAs::kNameEdit), CString());
        d.SetText(CDlgWorkspaceSaveAs::kNameEdit, "Demo");
        d.Click(c.dialog);
      });
    if (c.fails) {
      AnswerBox(KVID_OK);
      platform::FailNextReplaceForTesting(platform::ReplaceStep::kCreate);
    }
    document->OnCloseDocument();
    platform::FailNextReplaceForTesting(platform::ReplaceStep::kNone);
    ASSERT_EQ(boxes.size(), c.fails ? 2u : 1u);
    EXPECT_EQ(boxes[0].text, "Standard-Arbeitsbereich wurde ge\xe4ndert. Wollen Sie die \xc4nderungen speichern?");
    if (c.fails) {
      EXPECT_EQ(boxes[1].text,
                std::string("A hardware I/O error was reported while accessing ") +
                    document->GetWorkspacePath("Demo").GetString() + ".");
    }
    EXPECT_EQ(dialogs, c.dialog != 0 ? 1 : 0);
    EXPECT_EQ(Exists(native.c_str()), c.saved);
    ASSERT_EQ(Frame()->GetDocumentCount(), c.closed ? 0 : 1);
    if (c.closed) continue;
    // Cancel, or a save that failed, keeps the document and its default workspace with the changes,
    // refreshing again 5 ms later.
    ASSERT_NE(document->GetActiveWorkspace(), nullptr);
    EXPECT_EQ(document->GetActiveWorkspace()->GetName(), shelltest::kDefaultWorkspace);
    EXPECT_TRUE(document->GetActiveWorkspace()->IsModified());
    EXPECT_TRUE(document->IsRefreshTimerRunning());
    EXPECT_FALSE(document->IsStopRequested());
    document->GetActiveWorkspace()->SetModified(FALSE);
  }
}

TEST_F(LivePlotRefresh, AClosePutOffAfterTheDefaultWorkspaceWasSavedKeepsItActiveUnderItsName) {
  // "Nacht" and the default workspace, both modified; the default one is saved as "Demo", then the question
  // for "Nacht" is cancelled: the document stays open and still shows the saved workspace as its active one.
  CLivePlotDoc* document = Document();
  CLPWorkspace* night = document->GetActiveWorkspace();
  ASSERT_NE(night, nullptr);
  ASSERT_TRUE(document->OpenWorkspace(shelltest::kDefaultWorkspace));
  CLPWorkspace* standard = document->GetActiveWorkspace();
  RunRefresh();
  night->SetModified(TRUE);
  standard->SetModified(TRUE);
  boxes.clear();
  AnswerBox(KVID_YES);
  uitest::OnDialog(CDlgWorkspaceSaveAs::IDD, [](uitest::DialogDriver& d) {
    d.SetText(CDlgWorkspaceSaveAs::kNameEdit, "Demo");
    d.Click(IDOK);
  });
  AnswerBox(IDCANCEL);
  document->OnCloseDocument();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[1].text, "Wollen Sie den Arbeitsbereich speichern?");
  ASSERT_EQ(Frame()->GetDocumentCount(), 1);
  std::string native;
  ASSERT_TRUE(platform::NativePath(document->GetWorkspacePath("Demo"), &native));
  EXPECT_TRUE(Exists(native.c_str()));
  EXPECT_EQ(document->GetActiveWorkspace(), standard);
  EXPECT_EQ(document->GetActiveWorkspaceName(), CString("Demo"));
  EXPECT_TRUE(document->IsRefreshTimerRunning());
  night->SetModified(FALSE);
}

TEST_F(LivePlotRefresh, ClosingInObserverOrReviewerUseAsksNothingAndClearsTheRecordersAlarms) {
  struct Case {
    BOOL observer, reviewer;
    bool cleared;  // the alarm states go from the profile (the observer's ICU station is told)
  };
  for (const Case& c : {Case{TRUE, FALSE, true}, Case{FALSE, TRUE, false}}) {
    SCOPED_TRACE(c.observer);
    TearDown();
    SetUp();
    CLivePlotDoc* document = Document();
    RunRefresh();
    document->GetActiveWorkspace()->SetModified(TRUE);
    const CString profile = CLivePlotApp::GetProfilePath();
    ASSERT_TRUE(WritePrivateProfileString("Graph Alarms", "States", "1", profile));
    CLivePlotApp::SetStartModesForTesting(c.observer, c.reviewer);
    document->SetIcuMode(TRUE);
    const CString file = RemoveWorkspaceFile();
    boxes.clear();
    document->OnCloseDocument();
    CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(Exists(file));
    EXPECT_EQ(Frame()->GetDocumentCount(), 0);
    EXPECT_FALSE(CLivePlotApp::IsDocumentAlive(document, TRUE));
    char states[16] = {};
    GetPrivateProfileString("Graph Alarms", "States", "(none)", states, sizeof states, profile);
    EXPECT_STREQ(states, c.cleared ? "(none)" : "1");
  }
}

// ---- View and frame -------------------------------------------------------------------------------------------

TEST_F(LivePlotRefresh, HintsOneAndTwoEnableAndDisableTheActiveChildFramesBars) {
  CLivePlotDoc* document = Document();
  CGraphBar* bar = Frame()->GetGraphBar();
  if (!bar->GetSafeHwnd()) {
    ASSERT_TRUE(bar->Create(Frame(), WS_CHILD | WS_VISIBLE | CBRS_TOP, 32848));
  }
  CComboBox& list = bar->GetGraphList();
  for (const auto& [hint, enabled] : std::vector<std::pair<LPARAM, bool>>{{2, false}, {1, true}, {2, false}}) {
    document->NotifyViews(nullptr, hint, nullptr);
    EXPECT_EQ(list.IsWindowEnabled() != FALSE, enabled) << hint;
    EXPECT_EQ(bar->GetUpperField().IsWindowEnabled() != FALSE, enabled) << hint;
  }
  // Without an active workspace nothing happens.
  const CString active = document->GetActiveWorkspaceName();
  document->SetActiveWorkspaceName("Fehlt");
  document->NotifyViews(nullptr, 1, nullptr);
  EXPECT_FALSE(list.IsWindowEnabled());
  document->SetActiveWorkspaceName(active);
}

TEST_F(LivePlotRefresh, TheCursorAndTheSectionShowTheirTimesInTheStatusBar) {
  RunRefresh();
  CLPWorkspace* workspace = Document()->GetActiveWorkspace();
  const CSDateTime start = Document()->GetSigFileManager()->GetStartTime();
  const auto cursorText = [&](double at) {
    CString text;
    text.Format("Aufgezeichnete Zeit %s  Verstrichene Zeit %s ", CString((start + CSTimeSpan(at)).AsString(2)).GetString(),
                CString(CSTimeSpan(at).AsString(6)).GetString());
    return text;
  };
  // A cursor beyond the data stays at its last second: 2,000 s of data.
  workspace->DisplayCursor(3725, kGraphCursorValue);
  EXPECT_EQ(Frame()->GetStatusText(1), cursorText(1999));
  workspace->DisplayCursor(100, kGraphCursorValue);
  EXPECT_EQ(Frame()->GetStatusText(1), cursorText(100));
  // The graph with a window (the monitor's; the kit's trend has none) shows the cursor.
  EXPECT_TRUE(workspace->GetModule(0)->IsCursorVisible());
  EXPECT_EQ(workspace->GetModule(0)->GetCursor(), 100);

  CString expected;
  workspace->MarkSection(200, 80, 1);
  expected.Format("Anfang %s  Ende %s  L\xE4nge %s", CString((start + CSTimeSpan(80)).AsString(2)).GetString(),
                  CString((start + CSTimeSpan(200)).AsString(2)).GetString(), CString(CSTimeSpan(120).AsString(6)).GetString());
  EXPECT_EQ(Frame()->GetStatusText(1), expected);
}

// The monitor's window driven with the mouse as the user drives it, the tools chosen in the workspace.
TEST_F(LivePlotRefresh, TheMouseToolsOfAGraphWindowShowTheirTimesAndTheLetGoSectionStaysInTheWorkspace) {
  RunRefresh();
  CLPWorkspace* workspace = Document()->GetActiveWorkspace();
  auto* cfm = dynamic_cast<CDedModuleCFM*>(workspace->GetModule(0));
  ASSERT_NE(cfm, nullptr);
  CLPCFMWnd* window = cfm->GetWindow();
  ASSERT_NE(window, nullptr);
  const HWND graph = window->m_hWnd;
  // Half an hour of the 2,000 s shown, so that every point of the window lies in the data.
  workspace->SetTimeScale(0.5f);
  workspace->SetModified(FALSE);
  const CSDateTime start = Document()->GetSigFileManager()->GetStartTime();
  const auto clock = [&](double at) { return CString((start + CSTimeSpan(at)).AsString(2)); };
  const auto span = [](double seconds) { return CString(CSTimeSpan(seconds).AsString(6)); };
  const auto cursorText = [&](double at) {
    CString text;
    text.Format("Aufgezeichnete Zeit %s  Verstrichene Zeit %s ", clock(at).GetString(), span(at).GetString());
    return text;
  };
  const auto sectionText = [&](double from, double to) {
    CString text;
    text.Format("Anfang %s  Ende %s  L\xE4nge %s", clock(from).GetString(), clock(to).GetString(),
                span(to - from).GetString());
    return text;
  };
  CRect client;
  window->GetClientRect(&client);
  const int y = client.Height() / 2;
  const int left = window->GetYAxisPlacement() + 20, right = client.right - 20, middle = (left + right) / 2;
  const double leftX = window->ClientToXValue(left), rightX = window->ClientToXValue(right),
               middleX = window->ClientToXValue(middle);
  ASSERT_LT(leftX, middleX);
  ASSERT_LT(middleX, rightX);
  double from = 0, to = 0;

  // The cursor follows the pointer while the button is held, in the graph and in the status bar, and is
  // stored with the shown range.
  workspace->SetTool(1);
  uitest::MouseDown(graph, CPoint(left, y));
  EXPECT_EQ(Frame()->GetStatusText(1), cursorText(leftX));
  EXPECT_EQ(window->GetCursor(), leftX);
  EXPECT_EQ(workspace->GetCursor(), leftX);
  uitest::MouseMove(graph, CPoint(right, y), MK_LBUTTON);
  EXPECT_EQ(Frame()->GetStatusText(1), cursorText(rightX));
  uitest::MouseUp(graph, CPoint(middle, y));
  EXPECT_EQ(Frame()->GetStatusText(1), cursorText(middleX));
  EXPECT_EQ(window->GetCursor(), middleX);
  EXPECT_EQ(workspace->GetCursor(), middleX);
  workspace->GetStoredXRange(&from, &to);
  double shownFrom = -1, shownTo = -1;
  window->GetXRange(shownFrom, shownTo);
  EXPECT_EQ(std::make_pair(from, to), std::make_pair(shownFrom, shownTo));

  // A section dragged leftwards: the frame and its times while dragging, the section from where it was let
  // go to where it began once let go, and kept by the workspace.
  workspace->SetTool(2);
  uitest::MouseDown(graph, CPoint(middle, y));
  EXPECT_EQ(Frame()->GetStatusText(1), sectionText(middleX, middleX));
  EXPECT_TRUE(window->IsFrameSectionActive());
  uitest::MouseMove(graph, CPoint(left, y), MK_LBUTTON);
  EXPECT_EQ(Frame()->GetStatusText(1), sectionText(leftX, middleX));
  EXPECT_EQ(workspace->IsSectionMarked(), 0) << "a frame is not yet a section";
  uitest::MouseUp(graph, CPoint(left + 1, y));
  const double letGoX = window->ClientToXValue(left + 1);
  EXPECT_FALSE(window->IsFrameSectionActive());
  ASSERT_TRUE(window->IsSectionMarked());
  EXPECT_EQ(workspace->IsSectionMarked(), 1);
  workspace->GetSection(&from, &to);
  EXPECT_EQ(std::make_pair(from, to), std::make_pair(letGoX, middleX));
  EXPECT_EQ(::GetCapture(), nullptr);
  // The pane goes back to the cursor of the last trend graph, which the kit's trend without a window does
  // not show: a blank.
  EXPECT_EQ(Frame()->GetStatusText(1), " ");
  // A pass's follow-up after the release shows it again as a section, not as the drag's frame.
  workspace->UpdateAfterRefresh();
  EXPECT_EQ(cfm->GetWindow(), window);
  EXPECT_TRUE(window->IsSectionMarked());
  EXPECT_FALSE(window->IsFrameSectionActive());

  // A section cleared is gone from the workspace and the graph.
  workspace->ClearSection();
  EXPECT_EQ(workspace->IsSectionMarked(), 0);
  EXPECT_FALSE(window->IsSectionMarked());
  EXPECT_TRUE(asserts.Units().empty());
}

TEST_F(LivePlotRefresh, TheViewFramesItsGraphsAndTheSelectedOneAndArrangesThemWhenResized) {
  RunRefresh();
  CLPWorkspace* workspace = Document()->GetActiveWorkspace();
  CLivePlotView* view = Document()->GetFirstView();
  workspace->SetSelectedGraph(1);
  view->SetLayout(0, 2, nullptr, nullptr, view->GetXAxisHeight(), 1);
  uitest::DrawingRecorder recorder(view->m_hWnd);
  view->UpdateWindow();
  std::vector<std::pair<COLORREF, int>> pens;
  for (const auto& record : recorder.Records())
    if (record.kind == platform::ui::DrawRecord::Kind::Polyline) pens.emplace_back(record.pen.color, record.pen.width);
  const CRect first = workspace->GetModule(0)->GetGraphRect(), second = workspace->GetModule(1)->GetGraphRect();
  int grey = 0, orange = 0;
  for (const auto& [colour, width] : pens) {
    if (colour == RGB(180, 180, 180) && width == 1) ++grey;
    if (colour == RGB(232, 106, 28) && width == 2) ++orange;
  }
  // Four lines of each graph's frame, and the selected one's again.
  EXPECT_EQ(grey, 8);
  EXPECT_EQ(orange, 4);
  ASSERT_FALSE(first.IsRectEmpty());

  // A lower frame arranges the graphs for the new height.
  CFrameWnd* child = view->GetParentFrame();
  child->ShowWindow(SW_RESTORE);
  child->SetWindowPos(nullptr, 0, 0, 800, 400, SWP_NOZORDER | SWP_NOMOVE);
  uitest::PumpMessages();
  CRect client;
  view->GetClientRect(&client);
  const CRect lower = workspace->GetModule(1)->GetGraphRect();
  EXPECT_LT(lower.bottom, second.bottom);
  EXPECT_LE(lower.bottom, client.bottom + 1);
  EXPECT_LT(CRect(workspace->GetModule(0)->GetGraphRect()).Height(), first.Height());
}

TEST_F(LivePlotRefresh, AGraphInsertedFromTheViewRebuildsTheActiveChildFramesGraphMenu) {
  RunRefresh();
  CLPWorkspace* workspace = Document()->GetActiveWorkspace();
  ASSERT_NE(workspace, nullptr);
  workspace->AddModule(workspacetest::KitModule<CNotingKitModule>("Neu", "C3").release());
  workspace->AttachModules();
  CMenu* graphs = CChildFrame::FindPopupOfCommand(Frame()->GetMenu(), CChildFrame::kGraphPopupCommand);
  ASSERT_NE(graphs, nullptr);
  // As the view's context menu inserts it: below every graph.
  Document()->SuspendRefresh();
  workspace->InsertGraph(FALSE, 10, 10000, "Neu");
  Document()->ResumeRefresh();
  // The graph menu lists it: the fixed items, a separator, then the three trend graphs.
  EXPECT_EQ(workspace->GetNumTrendGraphs(), 3);
  EXPECT_EQ(std::string(workspace->GetTrendGraphName(2)), "Neu");
  ASSERT_EQ(graphs->GetMenuItemCount(), 16u);
  CString text;
  graphs->GetMenuString(15, text, MF_BYPOSITION);
  EXPECT_EQ(text, "Neu");
  EXPECT_EQ(graphs->GetMenuItemID(15), 1003u);
  // The close asks nothing about the change.
  EXPECT_TRUE(workspace->IsModified());
  workspace->SetModified(FALSE);
}

}  // namespace
