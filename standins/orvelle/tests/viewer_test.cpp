// The viewer's window and service, in the test's own process and as the program the review program starts.
#include "viewer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/runtimefolder.h"
#include "platform/base/systime.h"
#include "platform/base/winprocess.h"
#include "platform/ui/testdriver.h"
#include "testsupport/buildtree.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"

namespace {

// Five values come first, then one value for each channel. The shown text turns the first two
// round ("Muster, Ana") and puts the third in brackets. The escape \xE4 ends before the l, which
// is no hex digit.
const std::string kText = "\"Ana\" \"Muster\" \"4711\" \"/daten/EEG 1.sig\" \"Bipolar\" \"Fp1-F3\" \"F3-C3\"";
const std::string kShown =
    "Patient: Muster, Ana (4711)\r\nAufzeichnung: /daten/EEG 1.sig\r\nMontage: Bipolar\r\nKan\xE4le: Fp1-F3, F3-C3";

// The test's side: a DDE client of the viewer's service.
class ViewerPartner : public ::testing::Test {
 protected:
  void SetUp() override {
    uitest::StartToolkit();
    ASSERT_EQ(DdeInitialize(&m_instance, Callback, APPCLASS_STANDARD | APPCMD_CLIENTONLY, 0),
              static_cast<UINT>(DMLERR_NO_ERROR));
  }
  // GoogleTest runs this even after a failed assertion in SetUp, so the instance may still be 0
  // here.
  void TearDown() override {
    if (m_instance) DdeUninitialize(m_instance);
    platform::SetClock(nullptr);
  }
  // A client that only sends synchronous transactions has nothing to answer: their results come
  // back from DdeClientTransaction itself.
  static HDDEDATA CALLBACK Callback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR) { return nullptr; }
  // Null when no server takes the service and topic. The string handles serve only the connection
  // attempt, while the conversation is the caller's to disconnect.
  HCONV Connect(const char* topic = orvelle::kTopic) {
    HSZ service = DdeCreateStringHandle(m_instance, orvelle::kService, CP_WINANSI);
    HSZ name = DdeCreateStringHandle(m_instance, topic, CP_WINANSI);
    HCONV conversation = DdeConnect(m_instance, service, name, nullptr);
    DdeFreeStringHandle(m_instance, name);
    DdeFreeStringHandle(m_instance, service);
    return conversation;
  }
  // The count includes the closing null character. False stands for a refusal but also for a
  // timeout after 10 seconds, so the cases check the reason in the log as well.
  bool Send(HCONV conversation, const std::string& text) {
    return DdeClientTransaction(reinterpret_cast<LPBYTE>(const_cast<char*>(text.c_str())),
                                static_cast<DWORD>(text.size() + 1), conversation, nullptr, CF_TEXT, XTYP_EXECUTE,
                                10000, nullptr) != nullptr;
  }
  // Reads the file afresh at each call; a file that cannot be opened gives no lines.
  std::vector<std::string> Log() const {
    std::vector<std::string> lines;
    std::ifstream in(m_log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  DWORD m_instance = 0;
  // A case's clock outlives the case: the DDE core's thread reads the process's clock until TearDown gives
  // the system clock back (a clock of the case's own would go while still the process's).
  platform::TestClock m_clock{SYSTEMTIME{2026, 12, 0, 17, 10, 0, 0, 0}};
  testsupport::TempFolder m_folder{"orvelle"};
  // Built from m_folder, so it has to stay declared after it: members are initialized in the order
  // of their declaration.
  std::string m_log = m_folder.path() + "/orvelle.log";
};

TEST_F(ViewerPartner, ItShowsTheStartArgumentAndEachSoundCommandAndRefusesTheRest) {
  auto* viewer = new orvelle::CViewerWindow;
  ASSERT_TRUE(viewer->Start(m_log, "/R:\"\"Eva\" \"Beispiel\" \"1\" \"a.sig\" \"Referenz\" \"O1\"/R:\""));
  // The handle is kept because the window's end is checked through it, without touching the viewer
  // object again.
  const HWND window = viewer->GetSafeHwnd();
  EXPECT_STREQ(viewer->GetShownText(),
               "Patient: Beispiel, Eva (1)\r\nAufzeichnung: a.sig\r\nMontage: Referenz\r\nKan\xE4le: O1");

  // A foreign topic gets no conversation and leaves no line: the log below holds a single connect.
  EXPECT_EQ(Connect("LivePlotting"), nullptr);
  HCONV conversation = Connect();
  ASSERT_NE(conversation, nullptr);
  EXPECT_TRUE(Send(conversation, kText));
  EXPECT_EQ(std::string(viewer->GetShownText()), kShown);
  // Each text breaks one rule: a sixth value of 261 characters where 260 are allowed, a last value
  // without its closing mark, and a text that does not begin with a quotation mark. After each,
  // the last accepted text must still be shown.
  const std::string beyond = "\"A\" \"B\" \"1\" \"p\" \"M\" \"" + std::string(261, 'x') + "\"";
  const std::string unbalanced = "\"A\" \"B\" \"1\" \"p\" \"M\" \"Fp1";
  for (const std::string& refused : {beyond, unbalanced, std::string("[end]")}) {
    EXPECT_FALSE(Send(conversation, refused)) << refused;
    EXPECT_EQ(std::string(viewer->GetShownText()), kShown);
  }

  // The last conversation's end ends the viewer.
  DdeDisconnect(conversation);
  // The window belongs to this thread, so its messages must be pumped here for it to close. The
  // log is read only afterwards, when its last line is written.
  EXPECT_TRUE(uitest::PumpUntil([&] { return !::IsWindow(window); }, 10000));
  const std::vector<std::string> log = Log();
  // Three lines from the start, one connect, one accepted command, three refusals, disconnect and
  // end. A refused command leaves its reason in place of an execute line. The assertion also
  // guards the indexes below.
  ASSERT_EQ(log.size(), 10u) << testing::PrintToString(log);
  EXPECT_EQ(log[0].rfind("start ", 0), 0u);
  EXPECT_EQ(log[1], "argument /R:\"\"Eva\" \"Beispiel\" \"1\" \"a.sig\" \"Referenz\" \"O1\"/R:\"");
  EXPECT_EQ(log[2], "registered");
  EXPECT_EQ(log[3], "connect Korvanta Reviewer");
  EXPECT_EQ(log[4], "execute " + kText);
  EXPECT_EQ(log[5], "refused value 6 longer than 260");
  EXPECT_EQ(log[6], "refused unbalanced quotation mark");
  EXPECT_EQ(log[7], "refused value 1 not quoted");
  EXPECT_EQ(log[8], "disconnect");
  EXPECT_EQ(log[9], "end");
}

TEST_F(ViewerPartner, AStartArgumentOutOfShapeShowsNothingAndAViewerNobodyTalksToEndsAfterAMinute) {
  // Set before Start, so that the viewer's waiting time runs on the test's clock from its
  // beginning.
  platform::SetClock(&m_clock);
  auto* viewer = new orvelle::CViewerWindow;
  // The line break inside the first value makes the argument invalid, yet Start succeeds and the
  // viewer waits for a client.
  ASSERT_TRUE(viewer->Start(m_log, "/R:\"\"E\nva\" \"B\" \"1\" \"a\" \"M\"/R:\""));
  const HWND window = viewer->GetSafeHwnd();
  EXPECT_STREQ(viewer->GetShownText(), "");
  // 59000 ms leave the window open; the next 1000 complete the 60000 at which it closes.
  m_clock.Advance(59000);
  uitest::PumpMessages();
  ASSERT_TRUE(::IsWindow(window));
  m_clock.Advance(1000);
  EXPECT_TRUE(uitest::PumpUntil([&] { return !::IsWindow(window); }));
  // The first line varies from run to run and is compared with itself. The line break is logged as
  // a question mark, so the argument stays on one line.
  EXPECT_EQ(Log(), (std::vector<std::string>{Log()[0], "argument /R:\"\"E?va\" \"B\" \"1\" \"a\" \"M\"/R:\"",
                                             "registered", "refused control character in value 1", "end"}));
}

// The program as the review program starts it: from a command line whose argument holds the text between
// /R:" marks, unsplit.
TEST_F(ViewerPartner, TheProgramReadsItsArgumentWholeAnswersAndEndsWithItsLastConversation) {
  const std::string program = testsupport::BuildPath("lib/Korvanta Orvelle");
  // The program inherits the variable when it is created. It is removed right afterwards, so that
  // later cases start without a named log.
  ASSERT_EQ(setenv("ORVELLE_LOG", m_log.c_str(), 1), 0);
  std::string line = program + ".exe /R:\"" + kText + "/R:\"";
  STARTUPINFO startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  unsetenv("ORVELLE_LOG");
  // The service must be registered before the client connects, so the test first waits until the
  // program is idle.
  ASSERT_EQ(WaitForInputIdle(info.hProcess, 20000), 0u);
  HCONV conversation = Connect();
  ASSERT_NE(conversation, nullptr) << GetLastError() << " " << DdeGetLastError(m_instance) << testing::PrintToString(Log());
  EXPECT_TRUE(Send(conversation, kText));
  EXPECT_FALSE(Send(conversation, "\"Ana\""));
  DdeDisconnect(conversation);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
  // Starts as STILL_ACTIVE so that a failed query cannot pass for exit code 0.
  DWORD code = STILL_ACTIVE;
  EXPECT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  EXPECT_EQ(code, 0u);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  const std::vector<std::string> log = Log();
  ASSERT_EQ(log.size(), 8u) << testing::PrintToString(log);
  EXPECT_EQ(log[0], "start " + std::to_string(info.dwProcessId));
  EXPECT_EQ(log[1], "argument /R:\"" + kText + "/R:\"");
  // The single value "Ana" falls short of the five that a text needs, hence "refused 1 of 5
  // values".
  EXPECT_EQ(std::vector<std::string>(log.begin() + 2, log.end()),
            (std::vector<std::string>{"registered", "connect Korvanta Reviewer", "execute " + kText,
                                      "refused 1 of 5 values", "disconnect", "end"}));
}

// Without a log named, the program logs into the user's private runtime folder; a link that another user put
// under the log's name in the temporary folder, to a file of the reader's, is left alone.
TEST_F(ViewerPartner, TheProgramLogsIntoThePrivateRuntimeFolderNeverThroughTheTemporaryFolder) {
  const std::string victim = m_folder / "own.txt";
  testsupport::WriteBytes(victim, "the reader's own data");
  const std::string temporary = m_folder / "tmp";
  std::filesystem::create_directory(temporary);
  std::filesystem::create_symlink(victim, temporary + "/Korvanta Orvelle.log");
  std::string runtime;
  ASSERT_TRUE(platform::UserRuntimeFolder(&runtime));
  const std::string log = runtime + "/Korvanta Orvelle.log";
  // Removes what an earlier run left, so that the first line checked below comes from this one.
  std::filesystem::remove(log);
  std::string line = testsupport::BuildPath("lib/Korvanta Orvelle") + ".exe /R:\"" + kText + "/R:\"";
  STARTUPINFO startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  {
    // Needed only while the process is created, since the child takes its environment at that
    // moment.
    const testsupport::ScopedVariable tmp("TMPDIR", temporary);
    ASSERT_TRUE(CreateProcess(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info));
  }
  ASSERT_EQ(WaitForInputIdle(info.hProcess, 20000), 0u);
  HCONV conversation = Connect();
  ASSERT_NE(conversation, nullptr);
  // No command was sent: connecting and disconnecting is enough to end the program.
  DdeDisconnect(conversation);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 20000), WAIT_OBJECT_0);
  CloseHandle(info.hThread);
  CloseHandle(info.hProcess);
  EXPECT_EQ(testsupport::ReadBytes(victim), "the reader's own data");
  // Searching backwards from position 0 tests for a prefix. The line break after the process id
  // keeps 12 from matching 123.
  EXPECT_EQ(testsupport::ReadBytes(log).rfind("start " + std::to_string(info.dwProcessId) + "\n", 0), 0u)
      << testsupport::ReadBytes(log);
  // This log lies outside the case's temporary folder, so it is removed by hand.
  std::filesystem::remove(log);
}

}  // namespace
