// The trend program beside its peer: the readers of the peer's command texts and of the peers' command
// lines, the observer and reviewer starts in this process, the DDE service that a client thread of the test
// talks to as a peer does, and the queue that runs the peer's commands on the main thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "liveplot/dialogs/dlgmodaddremove.h"
#include "liveplot/shell/commandline.h"
#include "liveplot/shell/remotecommand.h"
#include "platform/base/identity.h"
#include "platform/base/ipcsocket.h"
#include "platform/base/paths.h"
#include "platform/base/process.h"
#include "platform/base/winprocess.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowplace.h"
#include "prompter/kvmsgbox.h"
#include "shelltest.h"
#include "testsupport/environment.h"
#include "workbench/framework/ddeexec.h"

namespace {

using shelltest::ShellTest;

// ---- The readers -------------------------------------------------------------------------------------------

TEST(PeerCommandTexts, TheQueueAndTheScannerHoldToTheirLengths) {
  // Both names outlive the table below, whose rows hold plain pointers from c_str(). The longest
  // name that splits has 49 characters; 50 are refused.
  const std::string name49(49, 'N'), name50(50, 'N');
  struct Case {
    std::string text;
    bool read;
    const char* name;
    const char* arguments;
  };
  // The first '>' ends the name, and what follows goes on unchanged, its leading blank included:
  // "<> a>b#" gives an empty name and the arguments " a>b#". Without '<' at the start or without a
  // '>' there is no command.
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
    // Both outputs start as "old", so that a refused text is seen to empty them and not to leave
    // the values of an earlier command.
    std::string name = "old";
    CString arguments = "old";
    EXPECT_EQ(lpremote::SplitCommand(c.text, &name, &arguments), c.read);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(arguments, c.arguments);
  }
  // Execute data: 499 bytes with the zero are queued whole, 500 refused; the text ends at the first zero.
  std::string data(498, 'a');
  // 498 letters and the zero make the 499 bytes that still fit.
  data.push_back('\0');
  std::string text;
  EXPECT_TRUE(lpremote::QueuedText(reinterpret_cast<const unsigned char*>(data.data()), data.size(), &text));
  EXPECT_EQ(text.size(), 498u);
  // One letter in front makes it 500 bytes with the zero still last, so the length alone causes
  // the refusal. The output, filled by the call before, must come back empty.
  data.insert(0, "b");
  EXPECT_FALSE(lpremote::QueuedText(reinterpret_cast<const unsigned char*>(data.data()), data.size(), &text));
  EXPECT_TRUE(text.empty());
  // The size passed is 6, but the zero at index 3 ends the text: "xy" behind it is dropped.
  const unsigned char inner[] = {'<', 'A', '>', 0, 'x', 'y'};
  EXPECT_TRUE(lpremote::QueuedText(inner, sizeof inner, &text));
  EXPECT_EQ(text, "<A>");
  // Data without a zero is taken up to its size, so the reader must not rely on finding a
  // terminator.
  const unsigned char open[] = {'<', 'A', '>', 'z'};
  EXPECT_TRUE(lpremote::QueuedText(open, sizeof open, &text));
  EXPECT_EQ(text, "<A>z");
  // The tables: 25 and 20 names, OBS first, found with case.
  EXPECT_EQ(lpremote::CommandTable().size(), 45u);
  // With 25 OBS names, index 24 is the last of them and index 25 the first REV name. A command
  // added to the table moves these positions and the total.
  EXPECT_STREQ(lpremote::CommandTable()[24].name, "OBSICURECEIVEWKSP");
  EXPECT_STREQ(lpremote::CommandTable()[25].name, "REVPLACEMENT");
  EXPECT_EQ(lpremote::FindCommand("obsclose"), nullptr);
  EXPECT_EQ(lpremote::FindCommand("REVREFRESH"), nullptr);
  ASSERT_NE(lpremote::FindCommand("REVCLOSEDOC"), nullptr);
  // This flag belongs to a command that must not run while a modal loop is open; the dispatcher
  // tests below show how such a command closes the dialog and waits.
  EXPECT_TRUE(lpremote::FindCommand("REVCLOSEDOC")->closesModalFirst);
}

TEST(PeerCommandTexts, TheArgumentReadersReportWhatIsMissing) {
  CString value;
  // The result is the index behind the closing quote, so it can be passed on as the start of the
  // next search. Here the quotes stand at 1 and 3, which gives 4; the second value has them at 5
  // and 9, which gives 10.
  EXPECT_EQ(lpremote::QuotedValueFrom(" \"a\" \"b c\"", 0, &value), 4);
  EXPECT_EQ(value, "a");
  EXPECT_EQ(lpremote::QuotedValueFrom(" \"a\" \"b c\"", 4, &value), 10);
  EXPECT_EQ(value, "b c");
  // A missing closing quote gives -1 and empties the value, so "a" from an earlier call cannot be
  // taken for the second argument.
  EXPECT_EQ(lpremote::QuotedValueFrom(" \"a\" \"b c", 4, &value), -1);
  EXPECT_EQ(value, "");
  // A start behind the end of the text (9 in a text of 3 characters) is reported as missing too.
  EXPECT_EQ(lpremote::QuotedValueFrom("\"a\"", 9, &value), -1);
  // The value is delimited by its quotes and not by the next slash, so a path that begins with '/'
  // comes back whole.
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
  // The switches are read in the fixed order S, L, T, R, B; a gap or a swap such as /R: before /T:
  // refuses the whole chain. Text after /B: is left alone, and the '#' is not required. Without
  // the show switch, show is set to 0.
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
    // The nines differ from every expected value. A refused chain must leave all five as they
    // were, so a caller never gets a half-read rectangle.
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
  // The flag before the output asks for the closing '#': " 10,20,30#" is read with it, the same
  // text without '#' is refused and the list emptied. The first field keeps its leading blank,
  // which the number reader skips.
  EXPECT_TRUE(lpremote::CommaFields(" 10,20,30#", 0, true, &fields));
  EXPECT_EQ(fields, (std::vector<CString>{" 10", "20", "30"}));
  EXPECT_FALSE(lpremote::CommaFields(" 10,20,30", 0, true, &fields));
  EXPECT_TRUE(fields.empty());
  EXPECT_TRUE(lpremote::CommaFields("2,a,b", 0, false, &fields));
  EXPECT_EQ(fields.size(), 3u);
  // A field may have up to 49 characters, the same limit as a command name; one field of 50
  // refuses the whole list.
  const CString field49(std::string(49, 'x').c_str()), field50(std::string(50, 'x').c_str());
  EXPECT_TRUE(lpremote::CommaFields("1," + field49 + "#", 0, true, &fields));
  EXPECT_FALSE(lpremote::CommaFields("1," + field50 + "#", 0, true, &fields));

  // Leading blanks are skipped and reading stops at the first character that is no digit. A text
  // without a number gives 0, and a number too large for an int stops at 2147483647 and does not
  // wrap.
  EXPECT_EQ(lpremote::ReadInteger("  -12x"), -12);
  EXPECT_EQ(lpremote::ReadInteger("x"), 0);
  EXPECT_EQ(lpremote::ReadInteger("99999999999999999999"), 2147483647);
  // The peer writes seconds with a point, whatever the program's own locale says.
  EXPECT_DOUBLE_EQ(lpremote::ReadSeconds(" 12.250000#"), 12.25);
  EXPECT_DOUBLE_EQ(lpremote::ReadSeconds("abc"), 0);
}

// The reader has outputs for user and domain only: the password's place is needed to find the
// domain, but its text is not handed out. The switches must come as /U:, /P:, /D: in this order,
// and a user that is empty or blank refuses the log-on, with both outputs emptied. An empty domain
// is accepted. Blanks around the user and the domain are cut off, so "/U: ana  /P:geheim /D: LAB
// #" gives "ana" and "LAB".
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
  // Several tests call TearDown and SetUp themselves between two starts, so this pair has to bear
  // running more than once within one test.
  void TearDown() override {
    ShellTest::TearDown();
    shelltest::EndPeerStart();
  }
  // The text in double quotes, as the peers write paths on their command lines.
  CString Quoted(const std::string& text) { return CString("\"") + text.c_str() + "\""; }
};

// Each case joins its start, the shared tail and a log-on into one line, so the modes are checked
// together with the recording, the placement and the user. The fixture is renewed before each
// start, because the modes read here are static in the program class.
TEST_F(PeerStart, TheRecordersCommandLineSetsTheModesTheDocumentAndThePlacement) {
  const std::string sig = MakeRecording(30);
  const CString tail = " /F:" + Quoted(sig) + " /W:\"C:\\Obs\\EMPTY\" /S:1 /L:10 /T:20 /R:810 /B:620 ";
  struct Case {
    const char* start;
    BOOL icuMode, icuView, yFlag, addRemove;
    const char* logon;
    const char* user;
  };
  // SETUP sets the ICU mode alone, ICU the mode and the view. /Y:"X" turns the Y flag off, while
  // "L" and a missing /Y: both leave it on, and the add/remove request at the start has the same
  // value in these three cases.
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
    // The document's flag follows the /Y: switch and not the program's ICU mode: the REG case has
    // TRUE here with the mode FALSE, the ICU case the reverse.
    EXPECT_EQ(Document()->IsIcuMode(), c.yFlag);
    EXPECT_EQ(Document()->GetActiveWorkspaceName(), shelltest::kDefaultWorkspace);
    EXPECT_EQ(CLivePlotApp::IsAddRemoveAtStart(), c.addRemove);
    EXPECT_EQ(app->GetLogonUser(), c.user);
    // Empty in the third case too, whose line carries "/P:geheim".
    EXPECT_EQ(app->GetLogonPassword(), "");
    // Without a user the log-on is refused as a whole, so the domain stays empty although the
    // second line names LAB.
    EXPECT_EQ(app->GetLogonDomain(), *c.user ? "LAB" : "");
    WINDOWPLACEMENT placement = {};
    ASSERT_TRUE(app->GetStartPlacement(&placement));
    EXPECT_EQ(placement.showCmd, 1u);
    EXPECT_EQ(placement.rcNormalPosition.left, 10);
    EXPECT_EQ(placement.rcNormalPosition.top, 20);
    EXPECT_EQ(placement.rcNormalPosition.right, 810);
    EXPECT_EQ(placement.rcNormalPosition.bottom, 620);
    // Beside a peer the frame has no menu; the direct start further down keeps it.
    EXPECT_EQ(::GetMenu(Frame()->m_hWnd), nullptr);
    // No recorder serves "Korvanta Observer" here: the service runs, without an own conversation.
    EXPECT_NE(CLivePlotApp::GetDdeInstance(), 0u);
    EXPECT_EQ(CLivePlotApp::GetDdeConversation(), nullptr);
  }
  // Beside the recorder the program yields to the recording.
  EXPECT_EQ(GetPriorityClass(GetCurrentProcess()), static_cast<DWORD>(IDLE_PRIORITY_CLASS));
}

TEST_F(PeerStart, TheLogOnPasswordComesFromTheEnvironmentOnceAndNeverFromTheCommandLine) {
  const std::string sig = MakeRecording(30);
  // The line ends right behind "/P:", so what each start appends decides the password's text: "
  // /D:LAB#" leaves it empty, "falsch /D:LAB#" writes one.
  const CString line = "/O:\"REG\" /F:" + Quoted(sig) + " /W:\"C:\\Obs\\EMPTY\" /S:1 /L:0 /T:0 /R:8 /B:6 /U:ana /P:";
  {
    // Set before the start, which takes the value, and limited to this block, so that the second
    // start below has no password from the environment.
    testsupport::ScopedVariable secret("QUILMARA_LIVEPLOT_PASSWORD", "geheim");
    ASSERT_TRUE(Start(line + " /D:LAB#"));
    EXPECT_EQ(app->GetLogonUser(), "ana");
    EXPECT_EQ(app->GetLogonPassword(), "geheim");
    EXPECT_EQ(app->GetLogonDomain(), "LAB");
    // Taken: neither this process nor a program it starts sees it any more.
    CString again;
    // A second taking must fail: the start has removed the variable and not merely read it.
    EXPECT_FALSE(platform::TakeEnvironmentSecret("QUILMARA_LIVEPLOT_PASSWORD", &again));
  }
  TearDown();
  SetUp();
  // A password written on the command line is not used.
  ASSERT_TRUE(Start(line + "falsch /D:LAB#"));
  EXPECT_EQ(app->GetLogonUser(), "ana");
  EXPECT_EQ(app->GetLogonPassword(), "");
}

// The path contains "/V", the letters that choose the reviewer mode in the starts below. Inside a
// path they must not: the start stays a plain one, without DDE instance and with its menu, and
// opens the recording.
TEST_F(PeerStart, ARecordingInAFolderBeginningWithVIsOpenedDirectlyAndNotBesideTheReviewProgram) {
  const std::string sig = MakeRecording(30, "Videos/TREND.SIG");
  // With and without quotes, since the path must not be searched for switches in either form.
  for (const CString& line : {"/D:" + Quoted(sig), CString("/D:") + sig.c_str()}) {
    SCOPED_TRACE(line.GetString());
    TearDown();
    SetUp();
    ASSERT_TRUE(Start(line));
    EXPECT_FALSE(CLivePlotApp::IsReviewerMode());
    EXPECT_EQ(CLivePlotApp::GetDdeInstance(), 0u);
    ASSERT_NE(Document(), nullptr);
    EXPECT_TRUE(app->IsRecordingOpen(sig.c_str()));
    EXPECT_NE(::GetMenu(Frame()->m_hWnd), nullptr);
  }
}

// Both starts name a workspace in the recorder's folder, but only "Nacht" has a file there.
// "Fehlt" falls back to the standard workspace and turns on the add/remove request at the start,
// silently.
TEST_F(PeerStart, AWorkspaceTheRecorderNamesWithoutAFileGivesTheStandardWorkspaceWithoutAMessage) {
  const std::string sig = MakeRecording(30);
  PutWorkspace("Nacht", {});
  const std::filesystem::path observer = folder / "obs";
  std::filesystem::create_directories(observer);
  std::string independent;
  ASSERT_TRUE(platform::NativePath(CString(KvtGetUserPath()) + "LivePlot\\Workspace\\Independent\\Nacht.lpw",
                                   &independent));
  std::filesystem::copy_file(independent, observer / "Nacht.lpw");
  struct Case {
    const char* name;
    const char* opened;
    BOOL addRemove;
  };
  for (const Case& c : {Case{"Nacht", "Nacht", FALSE}, Case{"Fehlt", shelltest::kDefaultWorkspace, TRUE}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // An answer is ready in case a message does come up; the check after the start then names its
    // text.
    AnswerBox(KVID_OK);
    // The folder comes with the separators of the file system and the name behind a backslash, so
    // the program has to resolve a mixed path.
    ASSERT_TRUE(Start("/O:\"REG\" /F:" + Quoted(sig) + " /W:" + Quoted(observer.string() + "\\" + c.name) +
                      " /S:1 /L:0 /T:0 /R:800 /B:600 /U: /P: /D:#"));
    EXPECT_TRUE(boxes.empty()) << boxes[0].text;
    ASSERT_NE(Document(), nullptr);
    EXPECT_EQ(Document()->GetActiveWorkspaceName(), c.opened);
    EXPECT_EQ(CLivePlotApp::IsAddRemoveAtStart(), c.addRemove);
  }
}

// An empty /F: is a valid reviewer start: the frame is placed and shown without a document and
// waits for the peer's commands.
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
  // GetWindowPlacement needs the length filled in before the call.
  placement.length = sizeof placement;
  ASSERT_TRUE(Frame()->GetWindowPlacement(&placement));
  EXPECT_EQ(placement.rcNormalPosition.left, 5);
  EXPECT_EQ(placement.rcNormalPosition.bottom, 500);
  MSG msg = {};
  // With no document there is nothing to edit, so the start must not have posted the command that
  // the next test finds.
  EXPECT_FALSE(PeekMessage(&msg, Frame()->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
}

// The reviewer's start does not use the add/remove flag of the observer's: it posts a command to
// the frame, so the list would open from the message loop after the start has finished.
TEST_F(PeerStart, TheReviewersStartOnARecordingWithoutWorkspaceOffersTheGraphList) {
  const std::string sig = MakeRecording(30);
  ASSERT_TRUE(Start("/V /F:" + Quoted(sig) +
                    " /W:\"C:\\TEMPLATE\\LivePlot\\Workspace\\Reviewer\\EMPTY\" /H:1 /S:1 /L:0 /T:0 /R:800 /B:600#"));
  ASSERT_NE(Document(), nullptr);
  EXPECT_EQ(Document()->GetActiveWorkspaceName(), shelltest::kDefaultWorkspace);
  EXPECT_FALSE(CLivePlotApp::IsAddRemoveAtStart());
  MSG msg = {};
  // Taken out of the queue as well as checked, so that no later pumping runs the command.
  ASSERT_TRUE(PeekMessage(&msg, Frame()->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 32782u);
}

// The same missing recording ends the observer's start, with exit code 1, but lets the reviewer's
// succeed without a document.
TEST_F(PeerStart, AnObserversRecordingThatCannotBeOpenedFailsTheStartAndTheReviewerRunsOn) {
  AnswerBox(KVID_OK);
  EXPECT_FALSE(Start("/O:\"REG\" /F:\"/nicht/da.SIG\" /W:\"C:\\Obs\\EMPTY\" /S:1 /L:0 /T:0 /R:8 /B:6#"));
  ASSERT_EQ(boxes.size(), 1u);
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the two
  // f of "ffnet" would belong to it.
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

// ---- The dispatcher ------------------------------------------------------------------------------------------

class PeerDispatch : public PeerStart {
 protected:
  // Every command of the table gets a handler that only records "NAME|arguments". The tests thus
  // see which commands the dispatcher lets through, in which order and with which text, without
  // their effects on the frame.
  void SetUp() override {
    PeerStart::SetUp();
    for (const lpremote::CommandEntry& entry : lpremote::CommandTable()) {
      const std::string name = entry.name;
      CLivePlotApp::SetRemoteHandler(entry.name, [this, name](CLivePlotApp&, const CString& arguments) {
        ran.push_back(name + "|" + arguments.GetString());
      });
    }
  }
  // The handlers are held by the program class and capture this fixture, so they must go before
  // the fixture does. A null handler gives the command back to the program's own code.
  void TearDown() override {
    for (const lpremote::CommandEntry& entry : lpremote::CommandTable()) CLivePlotApp::SetRemoteHandler(entry.name, nullptr);
    PeerStart::TearDown();
  }
  // A reviewer start without recording: the service runs and no document or posted command gets in
  // the way.
  BOOL StartReviewer() { return Start("/V /F:\"\" /W:\"C:\\R\\EMPTY\" /H:1 /S:1 /L:0 /T:0 /R:800 /B:600#"); }
  std::vector<std::string> ran;
};

TEST_F(PeerDispatch, TheNameChoosesTheHandlerAndTheGuardsHoldTheirCommands) {
  ASSERT_TRUE(StartReviewer());
  const std::string name49(49, 'N'), name50(50, 'N');
  struct Case {
    std::string text;
    const char* runs;  // null: nothing runs
  };
  // A refused name can fail at two points: the one of 50 characters is not split at all, while the
  // one of 49 and REVREFRESH split but stand in no table. In both cases nothing runs. Checking the
  // arguments is left to the handlers, so the unclosed quote and the incomplete placement still
  // arrive.
  const Case cases[] = {
      {"<OBSMAXIMIZE>", "OBSMAXIMIZE|"},
      {"<OBSMAXIMIZE> whatever \" /L:", "OBSMAXIMIZE| whatever \" /L:"},
      {"OBSCLOSE", nullptr},
      {"<OBSCLOSE", nullptr},
      {"<REVREFRESH>", nullptr},
      {"<" + name49 + ">", nullptr},
      {"<" + name50 + ">", nullptr},
      // OBS names work in reviewer mode; the arguments go on as they are, malformed ones too.
      {"<OBSMOVE> 10,20#", "OBSMOVE| 10,20#"},
      {"<REVCLOSEDOC> \"C:\\r\\a.SIG", "REVCLOSEDOC| \"C:\\r\\a.SIG"},
      {"<REVTILEVERT> /L:0 /T:0", "REVTILEVERT| /L:0 /T:0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ran.clear();
    app->ExecuteRemoteCommand(c.text.c_str());
    if (c.runs) {
      EXPECT_EQ(ran, std::vector<std::string>{c.runs});
    } else {
      EXPECT_TRUE(ran.empty());
    }
  }
  // The observer's placement commands wait for a shown window; the reviewer's do not.
  Frame()->ShowWindow(SW_HIDE);
  // All four are sent to the hidden frame. The two OBS commands are dropped and not kept for
  // later, so just the two REV entries appear.
  ran.clear();
  app->ExecuteRemoteCommand("<OBSMOVE> 10,20#");
  app->ExecuteRemoteCommand("<OBSACTIVATE>");
  app->ExecuteRemoteCommand("<REVMOVE> 10,20#");
  app->ExecuteRemoteCommand("<REVACTIVATE>");
  EXPECT_EQ(ran, (std::vector<std::string>{"REVMOVE| 10,20#", "REVACTIVATE|"}));
  EXPECT_TRUE(::IsWindow(Frame()->m_hWnd));
}

TEST_F(PeerDispatch, TheCloseCommandsPostTheClose) {
  ASSERT_TRUE(StartReviewer());
  // The recording handler is taken away for this one command, so that the program's own close
  // runs.
  CLivePlotApp::SetRemoteHandler("REVCLOSE", nullptr);
  app->ExecuteRemoteCommand("<REVCLOSE>");
  MSG msg = {};
  // The close is posted and not carried out inside the command. Removing the message keeps the
  // frame alive and makes sure that the next check can only find a new one.
  EXPECT_TRUE(PeekMessage(&msg, Frame()->m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  app->ExecuteRemoteCommand("REVCLOSE");
  EXPECT_FALSE(PeekMessage(&msg, Frame()->m_hWnd, WM_CLOSE, WM_CLOSE, PM_REMOVE));
}

// The box is opened by the test itself, and the callback plays the peer while its modal loop runs.
// A command without the closing flag runs in that loop, but once a document command stands at the
// head of the queue, nothing may overtake it: a cursor move sent after the close would otherwise
// reach the old document.
TEST_F(PeerDispatch, ADocumentCommandWaitsForTheModalLoopAndWhatComesAfterItWaitsBehindIt) {
  ASSERT_TRUE(StartReviewer());
  // Queues the text with its zero, as the peer's execute data carries it.
  auto queue = [&](const char* text) {
    ASSERT_TRUE(app->QueueRemoteCommand(reinterpret_cast<const unsigned char*>(text), std::strlen(text) + 1));
  };
  std::vector<std::string> inside;
  // Registered before the box opens, since KvMsgBox does not return until the box is closed.
  uitest::OnDialogCaption(shelltest::kCaption, [&](uitest::DialogDriver&) {
    // A cursor alone runs at once inside the loop.
    queue("<REVMOVECURSOR> 1.5");
    uitest::PumpMessages();
    inside = ran;
    // The document command waits at the head, closing the box; the cursor behind it waits too.
    queue("<REVCLOSEDOC> \"C:\\r\\a.SIG\"");
    queue("<REVMOVECURSOR> 2.5");
    uitest::PumpMessages();
    inside.push_back("-");
    // Only what ran after the first cursor is added behind the "-". Nothing may follow it, because
    // both later commands still wait.
    inside.insert(inside.end(), ran.begin() + 1, ran.end());
  });
  KvMsgBox(Frame()->m_hWnd, "Frage", shelltest::kCaption, MB_OK);
  EXPECT_EQ(inside, (std::vector<std::string>{"REVMOVECURSOR| 1.5", "-"}));
  // The close and the cursor behind it are still queued after the box has gone; returning from the
  // loop does not run them by itself.
  EXPECT_EQ(app->GetCommandQueue().size(), 2u);
  // The next try of timer 3 finds no modal loop.
  clock.Advance(50);
  // The clock has moved on by 50 ms, so this pumping delivers the timer, which empties the queue
  // in the order of arrival.
  uitest::PumpMessages();
  EXPECT_EQ(ran, (std::vector<std::string>{"REVMOVECURSOR| 1.5", "REVCLOSEDOC| \"C:\\r\\a.SIG\"",
                                           "REVMOVECURSOR| 2.5"}));
  EXPECT_TRUE(app->GetCommandQueue().empty());
}

// The same waiting as with the message box, but with the program's own dialog, which registers
// itself as the open dialog. The callback presses no button: the queued command is what closes the
// editor.
TEST_F(PeerDispatch, AClosingOfTheDocumentWhileTheGraphListEditorIsOpenClosesItAndRunsAfterItsLoop) {
  const std::string sig = MakeRecording(30);
  ASSERT_TRUE(Start("/V /F:" + Quoted(sig) + " /W:\"C:\\R\\EMPTY\" /H:1 /S:1 /L:0 /T:0 /R:800 /B:600#"));
  ASSERT_NE(Document(), nullptr);
  // The start's offer of the graph list is the test's own editor here.
  MSG offer = {};
  // Without taking the posted offer, the pumping below would run it and open the graph list a
  // second time.
  ASSERT_TRUE(PeekMessage(&offer, Frame()->m_hWnd, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  const std::string text = "<REVCLOSEDOC> " + std::string(Quoted(sig).GetString());
  std::vector<std::string> inside;
  bool registered = false;
  uitest::OnDialog(CDlgModAddRemove::IDD, [&](uitest::DialogDriver&) {
    registered = CLivePlotApp::GetOpenDialog() != nullptr;
    ASSERT_TRUE(app->QueueRemoteCommand(reinterpret_cast<const unsigned char*>(text.c_str()), text.size() + 1));
    uitest::PumpMessages();
    inside = ran;
  });
  CDlgModAddRemove editor(Frame(), Document()->GetActiveWorkspace(), 0, 0, sig.c_str(),
                          Document()->GetSigFileManager(), Document()->GetGraphListFolder());
  editor.DoModal();
  EXPECT_TRUE(registered);
  // The command has closed the editor but not yet run: the editor still uses the document's
  // workspace and file manager, which must exist until DoModal has returned.
  EXPECT_TRUE(inside.empty());
  EXPECT_EQ(CLivePlotApp::GetOpenDialog(), nullptr);
  clock.Advance(50);
  uitest::PumpMessages();
  EXPECT_EQ(ran, std::vector<std::string>{"REVCLOSEDOC| " + std::string(Quoted(sig).GetString())});
}

// ---- The DDE service -----------------------------------------------------------------------------------------

// A peer on a thread of its own, with a DDE instance of its own, as the review program talks to the service.
class Client {
 public:
  // Connects on the topic and sends the texts (each with its zero, or `sizes` bytes of it); the answers.
  static std::vector<bool> Talk(const char* topic, const std::vector<std::string>& texts, bool* connected) {
    // One answer per text, in order; without a conversation each of them is false. The thread
    // writes here by reference, so it is joined before the function returns.
    std::vector<bool> answers;
    std::atomic<bool> done{false};
    std::thread peer([&] {
      DWORD instance = 0;
      // A DDE instance belongs to the thread that initialised it, so connecting, sending,
      // disconnecting and the end all happen in this thread. The callback can return null for
      // everything because the instance is a client only.
      DdeInitialize(&instance, [](UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) -> HDDEDATA {
        return nullptr;
      }, APPCMD_CLIENTONLY, 0);
      HSZ service = DdeCreateStringHandle(instance, "Live Plotting", CP_WINANSI);
      HSZ subject = DdeCreateStringHandle(instance, topic, CP_WINANSI);
      HCONV conversation = DdeConnect(instance, service, subject, nullptr);
      *connected = conversation != nullptr;
      for (const std::string& text : texts) {
        DWORD result = 0;
        // A synchronous execute: it blocks this thread for up to 10 seconds until the service has
        // answered. The size counts the terminating zero, so a text of 498 characters arrives as
        // 499 bytes.
        const HDDEDATA answer =
            conversation ? DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(text.c_str())),
                                                static_cast<DWORD>(text.size() + 1), conversation, nullptr, CF_TEXT,
                                                XTYP_EXECUTE, 10000, &result)
                         : nullptr;
        answers.push_back(answer != nullptr);
      }
      if (conversation) DdeDisconnect(conversation);
      DdeUninitialize(instance);
      // Set last, so that the main thread keeps serving the service until the disconnect is
      // through.
      done = true;
    });
    // The service is served by the main thread's message loop.
    EXPECT_TRUE(uitest::PumpUntil([&] { return done.load(); }, 20000));
    // Joining before the pumping would block both sides, the main thread waiting for the peer and
    // the peer for an answer from the main thread's loop.
    peer.join();
    return answers;
  }
};

// The steps build on each other: the wrong topic and the refused process must leave no server
// conversation behind, since the service accepts just one and the real peer comes after them.
TEST_F(PeerDispatch, TheServiceQueuesThePeersExecutesAndRunsThemInOrder) {
  ASSERT_TRUE(StartReviewer());
  ASSERT_NE(CLivePlotApp::GetDdeInstance(), 0u);
  bool connected = true;
  EXPECT_TRUE(Client::Talk("system", {"<REVMOVECURSOR> 9"}, &connected).empty() || !connected);
  EXPECT_FALSE(connected);
  EXPECT_EQ(CLivePlotApp::GetServerConversation(), nullptr);
  // Another user's process is closed before a byte is read: no callback, no first conversation.
  platform::ipc::SetPeerCheckForTesting([](int) { return false; });
  Client::Talk("Korvanta Reviewer", {"<REVMOVECURSOR> 9"}, &connected);
  // The check is process-wide, so the normal one has to be back before the next connection.
  platform::ipc::SetPeerCheckForTesting(nullptr);
  EXPECT_FALSE(connected);
  EXPECT_EQ(CLivePlotApp::GetServerConversation(), nullptr);
  // "<REVMOVECURSOR> " has 16 characters, so 482 digits fill the text up to 498. With one digit
  // more and the zero it is 500 bytes and refused.
  const std::string fits = "<REVMOVECURSOR> " + std::string(498 - 16, '1');
  const std::string tooLong = fits + "1";
  const std::vector<bool> answers = Client::Talk(
      "Korvanta Reviewer", {"<REVMOVECURSOR> 1", "<REVMOVECURSOR> 2", tooLong, "<REVMOVECURSOR> 3", fits}, &connected);
  EXPECT_TRUE(connected);
  EXPECT_NE(CLivePlotApp::GetServerConversation(), nullptr);
  // An answer tells that a text was queued, not that it ran. The refusal of the third text does
  // not disturb the two after it.
  EXPECT_EQ(answers, (std::vector<bool>{true, true, false, true, true}));
  // The queued commands may still be waiting when the peer has its answers, so the loop is pumped
  // until all four have run.
  uitest::PumpUntil([&] { return ran.size() >= 4; });
  ASSERT_EQ(ran.size(), 4u);
  EXPECT_EQ(ran[0], "REVMOVECURSOR| 1");
  EXPECT_EQ(ran[1], "REVMOVECURSOR| 2");
  EXPECT_EQ(ran[2], "REVMOVECURSOR| 3");
  // The name and its brackets take 15 of the 498 characters; the other 483, the blank and 482
  // digits, must arrive uncut behind "REVMOVECURSOR|".
  EXPECT_EQ(ran[3].size(), std::string("REVMOVECURSOR|").size() + 498 - 15);
  // A second conversation is not served.
  Client::Talk("Korvanta Reviewer", {"<REVMOVECURSOR> 4"}, &connected);
  uitest::PumpMessages();
  EXPECT_EQ(ran.size(), 4u);
}

// Calls the service's callback directly, without a client, to reach states that a connected peer
// would not produce.
TEST_F(PeerDispatch, AnExecuteBeforeThePeerConversationIsNotQueued) {
  ASSERT_TRUE(StartReviewer());
  const DWORD instance = CLivePlotApp::GetDdeInstance();
  const char text[] = "<REVMOVECURSOR> 1";
  HDDEDATA data = DdeCreateDataHandle(instance, reinterpret_cast<LPBYTE>(const_cast<char*>(text)), sizeof text, 0,
                                      nullptr, CF_TEXT, 0);
  ASSERT_NE(data, nullptr);
  // No conversation has been accepted yet, so the execute gets null, the refusal, and the queue
  // stays empty.
  EXPECT_EQ(LivePlotDdeCallback(XTYP_EXECUTE, CF_TEXT, nullptr, nullptr, nullptr, data, 0, 0), nullptr);
  EXPECT_TRUE(app->GetCommandQueue().empty());
  // The callback only reads the data; the handle stays with the test, which created it.
  DdeFreeDataHandle(data);
  // The peer's disconnect ends the own conversation: every notice checks it before sending.
  HCONV own = CLivePlotApp::GetDdeConversation();
  CLivePlotApp::SetDdeConversation(reinterpret_cast<HCONV>(&own));
  EXPECT_NE(LivePlotDdeCallback(XTYP_DISCONNECT, 0, nullptr, nullptr, nullptr, nullptr, 0, 0), nullptr);
  EXPECT_EQ(CLivePlotApp::GetDdeConversation(), nullptr);
  // In a plain start no instance exists and the end closes nothing.
  TearDown();
  SetUp();
  ASSERT_TRUE(Start(""));
  EXPECT_EQ(CLivePlotApp::GetDdeInstance(), 0u);
  // The end must cope with a start that never initialised DDE.
  app->ExitInstance();
  EXPECT_EQ(CLivePlotApp::GetDdeInstance(), 0u);
}

}  // namespace
