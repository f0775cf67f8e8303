// The trend program beside its peer: the readers of the peer's command texts and of the peers' command
// lines, the observer and reviewer starts in this process, the DDE service that a client thread of the test
// talks to as a peer does, and the queue that runs the peer's commands on the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "liveplot/shell/commandline.h"
#include "liveplot/shell/remotecommand.h"
#include "platform/base/identity.h"
#include "platform/base/winprocess.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowplace.h"
#include "prompter/kvmsgbox.h"
#include "shelltest.h"
#include "workbench/framework/ddeexec.h"

namespace {

using shelltest::ShellTest;

// ---- The readers -------------------------------------------------------------------------------------------

TEST(PeerCommandTexts, TheQueueAndTheScannerHoldToTheirLengths) {
  const std::string name49(49, 'N'), name50(50, 'N');
  struct Case {
    std::string text;
    bool read;
    const char* name;
    const char* arguments;
  };
  const Case cases[] = {
      {"<OBSMAXIMIZE>", true, "OBSMAXIMIZE", ""},
      {"<REVMOVECURSOR> 12.5", true, "REVMOVECURSOR", " 12.5"},
      {"<" + name49 + "> x", true, name49.c_str(), " x"},
      {"<" + name50 + "> x", false, "", ""},
      {"OBSCLOSE", false, "", ""},
      {"<OBSCLOSE", false, "", ""},
      {"", false, "", ""},
      {"<> a>b#", true, "", " a>b#"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string name = "old";
    CString arguments = "old";
    EXPECT_EQ(lpremote::SplitCommand(c.text, &name, &arguments), c.read);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(arguments, c.arguments);
  }
  // Execute data: 499 bytes with the zero are queued whole, 500 refused; the text ends at the first zero.
  std::string data(498, 'a');
  data.push_back('\0');
  std::string text;
  EXPECT_TRUE(lpremote::QueuedText(reinterpret_cast<const unsigned char*>(data.data()), data.size(), &text));
  EXPECT_EQ(text.size(), 498u);
  data.insert(0, "b");
  EXPECT_FALSE(lpremote::QueuedText(reinterpret_cast<const unsigned char*>(data.data()), data.size(), &text));
  EXPECT_TRUE(text.empty());
  const unsigned char inner[] = {'<', 'A', '>', 0, 'x', 'y'};
  EXPECT_TRUE(lpremote::QueuedText(inner, sizeof inner, &text));
  EXPECT_EQ(text, "<A>");
  const unsigned char open[] = {'<', 'A', '>', 'z'};
  EXPECT_TRUE(lpremote::QueuedText(open, sizeof open, &text));
  EXPECT_EQ(text, "<A>z");
  // The tables: 25 and 20 names, OBS first, found with case.
  EXPECT_EQ(lpremote::CommandTable().size(), 45u);
  EXPECT_STREQ(lpremote::CommandTable()[24].name, "OBSICURECEIVEWKSP");
  EXPECT_STREQ(lpremote::CommandTable()[25].name, "REVPLACEMENT");
  EXPECT_EQ(lpremote::FindCommand("obsclose"), nullptr);
  EXPECT_EQ(lpremote::FindCommand("REVREFRESH"), nullptr);
  ASSERT_NE(lpremote::FindCommand("REVCLOSEDOC"), nullptr);
  EXPECT_TRUE(lpremote::FindCommand("REVCLOSEDOC")->closesModalFirst);
}

TEST(PeerCommandTexts, TheArgumentReadersReportWhatIsMissing) {
  CString value;
  EXPECT_EQ(lpremote::QuotedValueFrom(" \"a\" \"b c\"", 0, &value), 4);
  EXPECT_EQ(value, "a");
  EXPECT_EQ(lpremote::QuotedValueFrom(" \"a\" \"b c\"", 4, &value), 10);
  EXPECT_EQ(value, "b c");
  EXPECT_EQ(lpremote::QuotedValueFrom(" \"a\" \"b c", 4, &value), -1);
  EXPECT_EQ(value, "");
  EXPECT_EQ(lpremote::QuotedValueFrom("\"a\"", 9, &value), -1);
  EXPECT_TRUE(lpremote::SwitchValue(" /Y:\"L\" /F:\"/r.SIG\"", "/F:", &value));
  EXPECT_EQ(value, "/r.SIG");
  EXPECT_FALSE(lpremote::SwitchValue(" /F:\"/r.SIG", "/F:", &value));
  int digit = -1;
  EXPECT_TRUE(lpremote::LayoutDigit("/H:1 /S:1", &digit));
  EXPECT_EQ(digit, 1);
  EXPECT_FALSE(lpremote::LayoutDigit("/H:", &digit));
  EXPECT_FALSE(lpremote::LayoutDigit("/H:x", &digit));

  struct Chain {
    const char* text;
    bool withShow;
    bool read;
    lpremote::Placement placement;
  };
  const Chain chains[] = {
      {"/S:1 /L:10 /T:20 /R:810 /B:620#", true, true, {1, 10, 20, 810, 620}},
      {"/S:3 /L:0 /T:648 /R:1920 /B:1050 /U:ana /P: /D:LAB#", true, true, {3, 0, 648, 1920, 1050}},
      {"/S:1 /L:-5 /T:2 /R:3 /B:77", true, true, {1, -5, 2, 3, 77}},
      {" /L:1 /T:2 /R:3 /B:4#", false, true, {0, 1, 2, 3, 4}},
      {"/S:1 /L:10 /T:20", true, false, {}},
      {"/S:1 /T:20 /R:1 /B:2#", true, false, {}},
      {"/L:1 /R:3 /T:2 /B:4#", false, false, {}},
  };
  for (const Chain& c : chains) {
    SCOPED_TRACE(c.text);
    lpremote::Placement read{9, 9, 9, 9, 9};
    EXPECT_EQ(lpremote::PlacementChain(c.text, c.withShow, &read), c.read);
    const lpremote::Placement want = c.read ? c.placement : lpremote::Placement{9, 9, 9, 9, 9};
    EXPECT_EQ(read.show, want.show);
    EXPECT_EQ(read.left, want.left);
    EXPECT_EQ(read.top, want.top);
    EXPECT_EQ(read.right, want.right);
    EXPECT_EQ(read.bottom, want.bottom);
  }

  std::vector<CString> fields;
  EXPECT_TRUE(lpremote::CommaFields(" 10,20,30#", 0, true, &fields));
  EXPECT_EQ(fields, (std::vector<CString>{" 10", "20", "30"}));
  EXPECT_FALSE(lpremote::CommaFields(" 10,20,30", 0, true, &fields));
  EXPECT_TRUE(fields.empty());
  EXPECT_TRUE(lpremote::CommaFields("2,a,b", 0, false, &fields));
  EXPECT_EQ(fields.size(), 3u);
  const CString field49(std::string(49, 'x').c_str()), field50(std::string(50, 'x').c_str());
  EXPECT_TRUE(lpremote::CommaFields("1," + field49 + "#", 0, true, &fields));
  EXPECT_FALSE(lpremote::CommaFields("1," + field50 + "#", 0, true, &fields));

  EXPECT_EQ(lpremote::ReadInteger("  -12x"), -12);
  EXPECT_EQ(lpremote::ReadInteger("x"), 0);
  EXPECT_EQ(lpremote::ReadInteger("99999999999999999999"), 2147483647);
  // The peer writes seconds with a point, whatever the program's own locale says.
  EXPECT_DOUBLE_EQ(lpremote::ReadSeconds(" 12.250000#"), 12.25);
  EXPECT_DOUBLE_EQ(lpremote::ReadSeconds("abc"), 0);
}

TEST(PeerCommandTexts, TheLogOnIsCutOutByPositionAndThePasswordIsNeverRead) {
  struct Case {
    const char* line;
    bool taken;
    const char* user;
    const char* domain;
  };
  const Case cases[] = {
      {"/O:\"REG\" /U:ana /P: /D:LAB#", true, "ana", "LAB"},
      {"/O:\"REG\" /U: ana  /P:geheim /D: LAB #", true, "ana", "LAB"},
      {"/O:\"REG\" /U: /P:geheim /D:LAB#", false, "", ""},
      {"/O:\"REG\" /U:/P:x/D:LAB#", false, "", ""},
      {"/O:\"REG\" /D:LAB /U:ana /P:#", false, "", ""},
      {"/O:\"REG\" /U:ana /D:LAB#", false, "", ""},
      {"/O:\"REG\" /U:ana /P: /D:", true, "ana", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    CString user = "old", domain = "old";
    EXPECT_EQ(lpcommandline::LogonTexts(c.line, &user, &domain), c.taken);
    EXPECT_EQ(user, c.user);
    EXPECT_EQ(domain, c.domain);
  }
}

// ---- The starts ----------------------------------------------------------------------------------------------

class PeerStart : public ShellTest {
 protected:
  void TearDown() override {
    ShellTest::TearDown();
    if (CLivePlotApp::GetDdeInstance()) KvtDdeClose(CLivePlotApp::GetDdeInstance(), CLivePlotApp::GetDdeConversation());
    CLivePlotApp::SetDdeLinkForTesting(0, nullptr);
    CLivePlotApp::SetICUModeForTesting(FALSE);
    CLivePlotApp::SetAddRemoveAtStartForTesting(FALSE);
    CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
    CMainFrame::SetICUViewForTesting(FALSE);
  }
  CString Quoted(const std::string& text) { return CString("\"") + text.c_str() + "\""; }
};

TEST_F(PeerStart, TheRecordersCommandLineSetsTheModesTheDocumentAndThePlacement) {
  const std::string sig = MakeRecording(30);
  const CString tail = " /F:" + Quoted(sig) + " /W:\"C:\\Obs\\EMPTY\" /S:1 /L:10 /T:20 /R:810 /B:620 ";
  struct Case {
    const char* start;
    BOOL icuMode, icuView, yFlag, addRemove;
    const char* logon;
    const char* user;
  };
  const Case cases[] = {
      {"/O:\"REG\" /Y:\"L\"", FALSE, FALSE, TRUE, TRUE, "/U:ana /P: /D:LAB#", "ana"},
      {"/O:\"SETUP\"", TRUE, FALSE, TRUE, TRUE, "/U: /P: /D:LAB#", ""},
      {"/O:\"ICU\" /Y:\"X\"", TRUE, TRUE, FALSE, FALSE, "/U:ana /P:geheim /D:LAB#", "ana"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    TearDown();
    SetUp();
    ASSERT_TRUE(Start(CString(c.start) + tail + c.logon));
    EXPECT_TRUE(CLivePlotApp::IsObserverMode());
    EXPECT_FALSE(CLivePlotApp::IsReviewerMode());
    EXPECT_EQ(CLivePlotApp::IsICUMode(), c.icuMode);
    EXPECT_EQ(CMainFrame::IsICUView(), c.icuView);
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(Document()->IsIcuMode(), c.yFlag);
    EXPECT_EQ(Document()->GetActiveWorkspaceName(), shelltest::kDefaultWorkspace);
    EXPECT_EQ(CLivePlotApp::IsAddRemoveAtStart(), c.addRemove);
    EXPECT_EQ(app->GetLogonUser(), c.user);
    EXPECT_EQ(app->GetLogonPassword(), "");
    EXPECT_EQ(app->GetLogonDomain(), *c.user ? "LAB" : "");
    WINDOWPLACEMENT placement = {};
    ASSERT_TRUE(app->GetStartPlacement(&placement));
    EXPECT_EQ(placement.showCmd, 1u);
    EXPECT_EQ(placement.rcNormalPosition.left, 10);
    EXPECT_EQ(placement.rcNormalPosition.top, 20);
    EXPECT_EQ(placement.rcNormalPosition.right, 810);
    EXPECT_EQ(placement.rcNormalPosition.bottom, 620);
    EXPECT_EQ(::GetMenu(Frame()->m_hWnd), nullptr);
    // No recorder serves "Korvanta Observer" here: the service runs, without an own conversation.
    EXPECT_NE(CLivePlotApp::GetDdeInstance(), 0u);
    EXPECT_EQ(CLivePlotApp::GetDdeConversation(), nullptr);
  }
  // Beside the recorder the program yields to the recording.
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(IDLE_PRIORITY_CLASS));
}

TEST_F(PeerStart, TheReviewersStartWithoutARecordingPlacesTheFrameAndOpensNothing) {
  ASSERT_TRUE(Start("/V /F:\"\" /W:\"C:\\TEMPLATE\\LivePlot\\Workspace\\Reviewer\\EMPTY\" /H:1 /S:1 /L:5 /T:6 "
                    "/R:700 /B:500#"));
  EXPECT_TRUE(CLivePlotApp::IsReviewerMode());
  EXPECT_FALSE(CLivePlotApp::IsObserverMode());
  EXPECT_EQ(Document(), nullptr);
  EXPECT_EQ(Frame()->GetDocumentCount(), 0);
  EXPECT_TRUE(Frame()->IsWindowVisible());
  EXPECT_EQ(::GetMenu(Frame()->m_hWnd), nullptr);
  WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
  ASSERT_TRUE(Frame()->GetWindowPlacement(&placement));
  EXPECT_EQ(placement.rcNormalPosition.left, 5);
  EXPECT_EQ(placement.rcNormalPosition.bottom, 500);
  MSG msg = {};
  EXPECT_FALSE(PeekMessage(&msg, Frame()->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
}

TEST_F(PeerStart, TheReviewersStartOnARecordingWithoutWorkspaceOffersTheGraphList) {
  const std::string sig = MakeRecording(30);
  ASSERT_TRUE(Start("/V /F:" + Quoted(sig) +
                    " /W:\"C:\\TEMPLATE\\LivePlot\\Workspace\\Reviewer\\EMPTY\" /H:1 /S:1 /L:0 /T:0 /R:800 /B:600#"));
  ASSERT_NE(Document(), nullptr);
  EXPECT_EQ(Document()->GetActiveWorkspaceName(), shelltest::kDefaultWorkspace);
  EXPECT_FALSE(CLivePlotApp::IsAddRemoveAtStart());
  MSG msg = {};
  ASSERT_TRUE(PeekMessage(&msg, Frame()->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 32782u);
}

TEST_F(PeerStart, AnObserversRecordingThatCannotBeOpenedFailsTheStartAndTheReviewerRunsOn) {
  AnswerBox(KVID_OK);
  EXPECT_FALSE(Start("/O:\"REG\" /F:\"/nicht/da.SIG\" /W:\"C:\\Obs\\EMPTY\" /S:1 /L:0 /T:0 /R:8 /B:6#"));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "SIG Datei kann nicht ge\xF6""ffnet werden!");
  EXPECT_EQ(Document(), nullptr);
  EXPECT_EQ(app->ExitInstance(), 1);
  TearDown();
  SetUp();
  AnswerBox(KVID_OK);
  EXPECT_TRUE(Start("/V /F:\"/nicht/da.SIG\" /W:\"C:\\R\\EMPTY\" /H:1 /S:1 /L:0 /T:0 /R:8 /B:6#"));
  EXPECT_EQ(boxes.size(), 2u);
  EXPECT_EQ(Document(), nullptr);
}

}  // namespace
