// The trend document: the paths of workspaces and graph lists in each way of starting, its recording and
// workspace data, and the calculation pass's completion.
#include "liveplot/workspace/liveplotdoc.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/base/thread.h"
#include "platform/ui/testdriver.h"
#include "workspacetest.h"

namespace {

// The main frame as the pass sees it: a window that keeps the completions it receives.
class CompletionWindow : public CWnd {
 public:
  std::vector<LPARAM> completions;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == CLivePlotDoc::kCalculationDone && wParam == 0) completions.push_back(lParam);
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class LivePlotDocument : public workspacetest::WorkspaceTest {
 protected:
  // One pass on a worker thread, as the document's calculation thread runs it, to the window.
  void RunPass(HWND window) {
    modulekit::KitWorkspace::OnWorker([&] { document->RunCalculationPass(window); });
    uitest::PumpMessages();
  }
};

TEST_F(LivePlotDocument, PathsFollowTheWayTheProgramWasStarted) {
  const CString user = KvtGetUserPath();
  struct Case {
    BOOL observer, reviewer;
    const char* folder;  // the acquisition program's workspace folder
    CString demo, restart, graphList;
  };
  const CString restart = user + "LivePlot\\Workspace\\Observer\\RestartWorkspace.lpw";
  const std::vector<Case> cases = {
      {FALSE, FALSE, "", user + "LivePlot\\Workspace\\Independent\\Demo.lpw", restart,
       user + "LivePlot\\GraphList\\G1.glf"},
      {FALSE, TRUE, "", user + "LivePlot\\Workspace\\Reviewer\\Demo.lpw", restart, user + "LivePlot\\GraphList\\G1.glf"},
      {TRUE, FALSE, "C:\\Data\\LivePlot\\Workspace\\Observer\\", "C:\\Data\\LivePlot\\Workspace\\Observer\\Demo.lpw",
       restart, "C:\\Data\\LivePlot\\GraphList\\G1.glf"},
      // Folders shorter than their two names lose what they have, never the drive or a share.
      {TRUE, FALSE, "C:\\Kurz\\", "C:\\Kurz\\Demo.lpw", restart, "C:\\GraphList\\G1.glf"},
      {TRUE, FALSE, "\\\\Server\\Daten\\", "\\\\Server\\Daten\\Demo.lpw", restart,
       "\\\\Server\\Daten\\GraphList\\G1.glf"},
  };
  for (const Case& c : cases) {
    CLivePlotApp::SetStartModesForTesting(c.observer, c.reviewer);
    document->SetWorkspaceFolder(c.folder);
    EXPECT_EQ(document->GetWorkspacePath("Demo"), c.demo) << c.folder;
    EXPECT_EQ(document->GetWorkspacePath("RestartWorkspace"), c.restart) << c.folder;
    EXPECT_EQ(document->GetGraphListPath("G1"), c.graphList) << c.folder;
  }
  CLivePlotApp::SetStartModesForTesting(TRUE, FALSE);
  document->SetWorkspaceFolder("C:\\Data\\LivePlot\\Workspace\\Observer\\");
  EXPECT_EQ(document->GetObserverRootFolder(), CString("C:\\Data\\"));
  document->SetWorkspaceFolder("C:\\Kurz\\");
  EXPECT_EQ(document->GetObserverRootFolder(), CString("C:\\"));
  EXPECT_EQ(Reports("LivePlotDoc"), 0);
  // An observer's workspace needs the folder the acquisition program names.
  document->SetWorkspaceFolder("");
  document->GetWorkspacePath("Demo");
  EXPECT_EQ(Reports("LivePlotDoc"), 1);
}

TEST_F(LivePlotDocument, SplitPathCutsAfterTheLastSeparator) {
  CString folderPart, name;
  CLivePlotDoc::SplitPath("C:\\A\\B", folderPart, name);
  EXPECT_EQ(folderPart, CString("C:\\A\\"));
  EXPECT_EQ(name, CString("B"));
  // A start's workspace path as the platform writes it.
  CLivePlotDoc::SplitPath("/home/anna/Arbeitsbereiche/Nacht", folderPart, name);
  EXPECT_EQ(folderPart, CString("/home/anna/Arbeitsbereiche/"));
  EXPECT_EQ(name, CString("Nacht"));
  EXPECT_EQ(Reports("LivePlotDoc"), 0);
  CLivePlotDoc::SplitPath("Arbeitsbereich", folderPart, name);
  EXPECT_EQ(Reports("LivePlotDoc"), 1);
  EXPECT_EQ(name, CString("Arbeitsbereich"));
}

TEST_F(LivePlotDocument, KeepsWhatItIsGiven) {
  EXPECT_FALSE(document->IsIcuMode());
  document->SetIcuMode(TRUE);
  EXPECT_TRUE(document->IsIcuMode());
  EXPECT_EQ(document->GetWorkspaceFolder(), CString());
  document->SetWorkspaceFolder("C:\\Data\\LivePlot\\Workspace\\Observer\\");
  EXPECT_EQ(document->GetWorkspaceFolder(), CString("C:\\Data\\LivePlot\\Workspace\\Observer\\"));
  EXPECT_EQ(document->GetActiveWorkspaceName(), CString());
  EXPECT_EQ(document->GetActiveWorkspace(), nullptr);
  document->SetSigFilePath("");
  EXPECT_EQ(Reports("LivePlotDoc"), 1);
  // Without a path the recording is not opened.
  EXPECT_FALSE(document->OpenSigFile());

  const modulekit::KitRecording& written = OpenRecording({{1798, 0}});
  EXPECT_EQ(document->GetSigFilePath(), CString(written.GetPath().c_str()));
  ASSERT_NE(document->GetSigFileManager(), nullptr);
  // (1798 s present + 2) / 3600.
  EXPECT_EQ(document->GetSigFileManager()->GetDurationAtOpen(), 1798);
  EXPECT_FLOAT_EQ(document->GetRecordingHours(), 0.5f);

  ASSERT_TRUE(document->OpenWorkspace(workspacetest::kDefaultWorkspace));
  EXPECT_EQ(document->GetActiveWorkspaceName(), CString(workspacetest::kDefaultWorkspace));
  EXPECT_EQ(document->GetActiveWorkspace(), document->GetWorkspace(0));
  EXPECT_EQ(document->FindWorkspace("Standard"), nullptr);
}

TEST_F(LivePlotDocument, AWorkspaceWithoutItsFileIsNotOpened) {
  OpenRecording();
  ASSERT_TRUE(document->OpenWorkspace(workspacetest::kDefaultWorkspace));
  AnswerBoxes(1);
  EXPECT_FALSE(document->OpenWorkspace("Fehlt"));
  EXPECT_EQ(document->GetNumWorkspaces(), 1);
  EXPECT_EQ(document->GetActiveWorkspaceName(), CString(workspacetest::kDefaultWorkspace));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, workspacetest::kUnreadable);
}

TEST_F(LivePlotDocument, APassPostsItsCompletionUnlessStopped) {
  CompletionWindow frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  // Without workspaces, all the same.
  RunPass(frame.m_hWnd);
  EXPECT_EQ(frame.completions, std::vector<LPARAM>{reinterpret_cast<LPARAM>(document.get())});
  EXPECT_FALSE(document->IsCalculating());

  OpenRecording();
  ASSERT_TRUE(document->OpenWorkspace(workspacetest::kDefaultWorkspace));
  RunPass(frame.m_hWnd);
  EXPECT_EQ(frame.completions.size(), 2u);
  // The empty workspace waits for its refresh interval.
  EXPECT_EQ(document->GetWorkspace(0)->GetNextPeriod(), 60000);
  EXPECT_EQ(document->GetWorkspace(0)->IsCaughtUp(), 1);

  document->SetStopRequestForTesting(TRUE);
  RunPass(frame.m_hWnd);
  EXPECT_EQ(frame.completions.size(), 2u);
  frame.DestroyWindow();
}

TEST_F(LivePlotDocument, TheWorkspaceListNamesExactlyAndActivatingShowsTheNameAndRefreshes) {
  NoteHints();
  const modulekit::KitRecording& written = OpenRecording();
  ASSERT_TRUE(document->OpenWorkspace(workspacetest::kDefaultWorkspace));
  document->StopRefreshTimer();
  hints->clear();
  EXPECT_TRUE(document->IsWorkspaceOpen(workspacetest::kDefaultWorkspace));
  EXPECT_FALSE(document->IsWorkspaceOpen("standard-Arbeitsbereich"));
  ShowView(400, 300);
  document->SetActiveWorkspaceName("Demo");
  EXPECT_EQ(document->GetActiveWorkspaceName(), CString("Demo"));
  EXPECT_EQ(*hints, std::vector<LPARAM>{5});
  EXPECT_FALSE(document->IsRefreshTimerRunning());
  document->ActivateWorkspace(workspacetest::kDefaultWorkspace);
  EXPECT_EQ(*hints, (std::vector<LPARAM>{5, 5}));
  EXPECT_TRUE(document->IsRefreshTimerRunning());
  // The title names the recording and the workspace made active.
  EXPECT_NE(std::string(document->GetTitle()).find(workspacetest::kDefaultWorkspace), std::string::npos);

  EXPECT_EQ(document->GetNumWorkspaces(), 1);
  EXPECT_EQ(Reports("LivePlotDoc"), 0);
  EXPECT_EQ(document->GetWorkspace(1), nullptr);
  EXPECT_EQ(Reports("LivePlotDoc"), 1);
  document->SetNumSavedWorkspaces(7);
  EXPECT_EQ(document->GetNumSavedWorkspaces(), 7);
  CSigFileManager check;
  ASSERT_TRUE(written.Open(check));
  EXPECT_EQ(document->GetPatientText(), check.GetPatientText());
  EXPECT_FALSE(document->GetPatientText().IsEmpty());
}

TEST_F(LivePlotDocument, TheFollowUpOfALivePassClosesTheRecordingAndKeepsOrTakesAPeriod) {
  CompletionWindow frame;
  ASSERT_TRUE(frame.CreateEx(0, nullptr, "frame", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  OpenRecording();
  document->SetLiveMode(TRUE);
  CSigFileManager& manager = *document->GetSigFileManager();
  // A pass without workspaces still posts its completion; its follow-up closes the recording, keeps the
  // period it had (none yet) and runs the timer on.
  RunPass(frame.m_hWnd);
  EXPECT_EQ(frame.completions.size(), 1u);
  document->OnCalculationDone();
  EXPECT_EQ(manager.GetState(), 0);
  EXPECT_EQ(manager.GetSigFile(), nullptr);
  EXPECT_EQ(document->GetNextPeriod(), 0);
  EXPECT_TRUE(document->IsRefreshTimerRunning());

  // The live open of a workspace opens the recording again; the empty workspace asks for its interval.
  ASSERT_TRUE(document->OpenWorkspace(workspacetest::kDefaultWorkspace));
  EXPECT_EQ(manager.GetState(), 1);
  RunPass(frame.m_hWnd);
  document->OnCalculationDone();
  EXPECT_EQ(document->GetNextPeriod(), 60000);
  EXPECT_EQ(manager.GetState(), 0);
  // Without an active workspace the period stays, whatever the workspaces ask for.
  workspacetest::Image image;
  image.interval = 30;
  PutWorkspaceFile("Kurz", workspacetest::Bytes(image));
  ASSERT_TRUE(document->OpenWorkspace("Kurz"));
  document->SetActiveWorkspaceName("Fehlt");
  RunPass(frame.m_hWnd);
  document->OnCalculationDone();
  EXPECT_EQ(document->GetNextPeriod(), 60000);
  frame.DestroyWindow();
}

}  // namespace
