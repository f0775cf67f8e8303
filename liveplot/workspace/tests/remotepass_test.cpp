// Remote workspace commands that arrive while a calculation pass runs: each waits for the pass, which a
// module of the test holds until the command has begun to wait, and acts only once the pass has ended; so
// no command changes workspaces or graphs that the pass is using. These tests also run under
// ThreadSanitizer (tools/test.sh), which reports any access of a command that overlaps the pass.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "notingmodule.h"
#include "platform/base/filesystem.h"
#include "workspacetest.h"

namespace {

// What the test looks at when a command begins to wait for the pass (on the main thread), after which the
// pass goes on.
std::function<void()> g_atWait;
int g_waits = 0;

void AtWait(CLivePlotDoc*) {
  ++g_waits;
  if (g_atWait) g_atWait();
  CNotingKitModule::Release();
}

class RemoteCommandsDuringAPass : public workspacetest::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    CLivePlotApp::SetStartModesForTesting(TRUE, FALSE);
    observer = CString(KvtGetUserPath()) + "LivePlot\\Workspace\\Observer\\";
    document->SetWorkspaceFolder(observer);
    OpenRecording();
    auto cfm = workspacetest::CfmModule("CFM C3", "C3", 0, 10);
    cfm->SetPlacement(0, 0.5);
    auto trend = workspacetest::KitModule<CNotingKitModule>("Trend C4", "C4", 0, 0, 0.5, 0.5);
    workspacetest::Image image;
    image.modules = {cfm.get(), trend.get()};
    workspacetest::Place(image, {}, {0, 1});
    bytes = workspacetest::Bytes(image);
    PutWorkspaceFile("Demo", bytes);
    ASSERT_NE(Open("Demo"), nullptr);
    g_waits = 0;
    g_atWait = nullptr;
    CLivePlotDoc::SetPassWaitHookForTesting(&AtWait);
  }
  void TearDown() override {
    CLivePlotDoc::SetPassWaitHookForTesting(nullptr);
    g_atWait = nullptr;
    WorkspaceTest::TearDown();
  }
  // A tick starts a pass, which the trend's module holds.
  void HoldAPass() {
    CNotingKitModule::TakeBlocks();
    CNotingKitModule::HoldAt("Trend C4");
    document->OnRefreshTimer();
    CNotingKitModule::AwaitHeld();
  }
  // The command waited once, and the pass it waited for took its block in before the command returned.
  void ExpectWaitedForThePass(const char* what) {
    EXPECT_EQ(g_waits, 1) << what;
    EXPECT_FALSE(document->IsCalculating()) << what;
    bool taken = false;
    for (const CNotingKitModule::Block& block : CNotingKitModule::TakeBlocks()) taken |= block.name == "Trend C4";
    EXPECT_TRUE(taken) << what;
  }
  bool HasFile(const CString& name) const {
    return ::GetFileAttributes(document->GetWorkspacePath(name)) != INVALID_FILE_ATTRIBUTES;
  }
  int Tool() { return document->GetActiveWorkspace() ? document->GetActiveWorkspace()->GetTool() : -1; }

  CString observer;
  std::vector<BYTE> bytes;
};

TEST_F(RemoteCommandsDuringAPass, DeleteRenameAndIcuViewWaitForThePassAndThenAct) {
  struct Case {
    const char* what;
    std::function<void()> command;
    // What holds while the command waits, and after it.
    std::function<bool()> before;
    std::function<bool()> after;
  } const cases[] = {
      {"delete", [&] { document->DeleteObserverWorkspace(observer + "Demo"); },
       [&] { return HasFile("Demo") && document->GetActiveWorkspaceName() == "Demo"; },
       [&] { return !HasFile("Demo") && document->GetActiveWorkspaceName() == workspacetest::kDefaultWorkspace; }},
      {"rename", [&] { document->RenameObserverWorkspace(observer + "Demo", observer + "Neu"); },
       [&] { return HasFile("Demo") && !HasFile("Neu"); },
       [&] { return !HasFile("Demo") && HasFile("Neu") && document->GetActiveWorkspaceName() == "Neu"; }},
      {"ICU view", [&] { document->SetIcuView(2); }, [&] { return Tool() == 0; }, [&] { return Tool() == 1; }},
  };
  for (const Case& c : cases) {
    Again();
    HoldAPass();
    bool before = false;
    g_atWait = [&] { before = c.before(); };
    c.command();
    ExpectWaitedForThePass(c.what);
    EXPECT_TRUE(before) << c.what;
    EXPECT_TRUE(c.after()) << c.what;
  }
}

// Fourteen commands from a fresh document each (under ThreadSanitizer this takes longer than 5 s).
TEST_F(RemoteCommandsDuringAPass, NoOtherCommandOverlapsAPass) {
  const CString names[] = {"Demo"};
  const std::vector<std::pair<const char*, std::function<void()>>> commands = {
      {"save", [&] { document->SaveObserverWorkspace("\"" + observer + "Kopie\""); }},
      {"apply", [&] { document->ApplyObserverWorkspace(observer + "EMPTY"); }},
      {"apply reviewer", [&] { document->ApplyReviewerWorkspace("EMPTY"); }},
      {"close", [&] { document->CloseWorkspaces(1, names); }},
      {"restart", [&] { document->ApplyRestartWorkspace("RestartWorkspace"); }},
      {"keep restart", [&] { document->SaveRestartWorkspace(); }},
      {"show", [&] { document->PrepareTempWorkspace(); }},
      {"show reviewer", [&] { document->PrepareEmptyDefaultWorkspace(); }},
      {"large font", [&] { document->SetLargeFont(TRUE); }},
      {"time scale", [&] { document->NextTimeScale(); }},
      {"zoom in", [&] { document->ZoomInY(); }},
      {"zoom out", [&] { document->ZoomOutY(); }},
      {"send ICU copy", [&] { document->SendIcuWorkspace(); }},
      {"receive ICU copy", [&] { document->ReceiveIcuWorkspace(1); }},
  };
  for (const auto& [what, command] : commands) {
    Again();
    PutWorkspaceFile("RestartWorkspace", bytes);
    PutWorkspaceFile("ICULocalWksp", bytes);
    HoldAPass();
    command();
    ExpectWaitedForThePass(what);
  }
}

}  // namespace
