// The cursor time the document sends back to its peer program, against the DDE partner of the DDE utilities'
// tests (workbench/tests/ddepartner_helper.cpp), which logs every execute it receives; and the main frame's
// activation timer, which every cursor time stops, with or without a peer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ddepeer.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/shell/mainfrm.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "shelltest.h"
#include "testsupport/tempfolder.h"
#include "workspacetest.h"

namespace {

// The document over the kit's recording, linked to a partner program as the peer link links it.
class SendCursor : public workspacetest::WorkspaceTest {
 protected:
  void SetUp() override {
    WorkspaceTest::SetUp();
    // A service of this test case alone: the cases of the suite share the process's runtime folder.
    peer = std::make_unique<workspacetest::DdePeer>(
        folder / "peer.log", std::string("Peer") + testing::UnitTest::GetInstance()->current_test_info()->name());
    ASSERT_TRUE(peer->IsLinked());
  }
  void TearDown() override {
    peer.reset();
    WorkspaceTest::TearDown();
  }
  // The commands the partner received, in order.
  std::vector<std::string> Received() { return peer->Received(); }

  std::unique_ptr<workspacetest::DdePeer> peer;
};

TEST_F(SendCursor, TheCursorTimeGoesToThePeerInSecondsWithSixDecimals) {
  OpenRecording();
  // The graph windows hand the start time plus the cursor position, less the zero of the date-time scale.
  const CSDateTime start = document->GetSigFileManager()->GetStartTime();
  const CSTimeSpan atHundred = (start + CSTimeSpan(100.0)) - CSDateTime();
  CString expected;
  expected.Format("<LPMOVECURSOR> %.6f#", start.GetValue() + 100.0 - CSDateTime().GetValue());
  document->SendMoveCursor(CSTimeSpan(31622500.0));
  document->SendMoveCursor(atHundred);
  // Each command is acknowledged before SendMoveCursor returns, so both are in the log now; the seconds
  // keep their point in the German locale the tests run in.
  EXPECT_EQ(Received(), (std::vector<std::string>{"<LPMOVECURSOR> 31622500.000000#", expected.GetString()}));
}

// The program started, with its main frame, and no peer.
class SendCursorAlone : public shelltest::ShellTest {};

TEST_F(SendCursorAlone, WithoutAConversationNothingIsSentAndTheActivationTimerStopsAllTheSame) {
  ASSERT_TRUE(Start(""));
  app->GetDocTemplate()->OpenDocumentFile(nullptr);
  CMDIChildWnd* child = Frame()->MDIGetActive();
  auto* document = child ? dynamic_cast<CLivePlotDoc*>(child->GetActiveDocument()) : nullptr;
  ASSERT_NE(document, nullptr);
  ASSERT_EQ(CLivePlotApp::GetDdeConversation(), nullptr);
  ASSERT_TRUE(Frame()->SetTimer(CMainFrame::kActivationTimer, 500));
  document->SendMoveCursor(CSTimeSpan(31622500.0));
  // The timer is gone: there is nothing left to kill.
  EXPECT_FALSE(Frame()->KillTimer(CMainFrame::kActivationTimer));
}

}  // namespace
