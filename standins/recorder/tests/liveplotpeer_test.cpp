// The recorder stand-in beside the trend program: its script, and the stand-in run as a program beside this
// test process, which plays the trend program (its service "Live Plotting" and its main window "LivePlot").
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "liveplotscript.h"
#include "platform/base/dde.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/tempfolder.h"
#include "workbench/framework/ddeexec.h"

namespace {

using recorderstandin::LivePlotScript;
using recorderstandin::ScriptLine;

TEST(LivePlotScriptText, ReadsItsLinesAndRefusesWhatItDoesNotKnow) {
  LivePlotScript script;
  std::string error;
  ASSERT_TRUE(recorderstandin::ReadLivePlotScript(
      "\nstart --password geh3im /O:\"REG\" /F:\"/r/A B.SIG\" /U:ana /P: /D:LAB#\r\n<OBSMOVE> 10,20#\nparent\n\n"
      "wait 120000\nalarms 1,0 Trend C4,Trend C3\nawait /t/g\xC3\xA4 1\nend\n",
      &script, &error))
      << error;
  EXPECT_TRUE(script.start);
  EXPECT_TRUE(script.withPassword);
  EXPECT_EQ(script.password, "geh3im");
  EXPECT_EQ(script.commandLine, "/O:\"REG\" /F:\"/r/A B.SIG\" /U:ana /P: /D:LAB#");
  // The start line fills its own fields and blank lines give no entry, so six lines remain. The
  // blank line ahead of "start" does not stop it from counting as the first line.
  ASSERT_EQ(script.lines.size(), 6u);
  EXPECT_EQ(script.lines[0].kind, ScriptLine::kSend);
  EXPECT_EQ(script.lines[0].text, "<OBSMOVE> 10,20#");
  EXPECT_EQ(script.lines[1].kind, ScriptLine::kParent);
  EXPECT_EQ(script.lines[2].kind, ScriptLine::kWait);
  // The longest wait that is accepted; 120001 is among the refused cases below.
  EXPECT_EQ(script.lines[2].milliseconds, 120000u);
  EXPECT_EQ(script.lines[3].kind, ScriptLine::kAlarms);
  // The text splits at the first space: "1,0" are the states, and the rest keeps its own spaces as
  // the names.
  EXPECT_EQ(script.lines[3].text, "1,0");
  EXPECT_EQ(script.lines[3].names, "Trend C4,Trend C3");
  EXPECT_EQ(script.lines[4].kind, ScriptLine::kAwait);
  // The path of an await line stays in UTF-8 and keeps its space, while the text of a send line is
  // converted, as the second script shows.
  EXPECT_EQ(script.lines[4].text, "/t/g\xC3\xA4 1");
  EXPECT_EQ(script.lines[5].kind, ScriptLine::kEnd);

  // Without a password; texts in UTF-8 reach the trend program in Windows-1252.
  ASSERT_TRUE(recorderstandin::ReadLivePlotScript("start /V\n<OBSCLOSEDOC> \"/r/\xC3\xA4.SIG\"", &script, &error));
  // The same script object is read into again, so a read has to clear the password flag and the
  // lines of the one before.
  EXPECT_FALSE(script.withPassword);
  EXPECT_EQ(script.commandLine, "/V");
  EXPECT_EQ(script.lines.at(0).text, "<OBSCLOSEDOC> \"/r/\xE4.SIG\"");

  struct Case {
    std::string text;
    const char* reason;
  };
  const Case refused[] = {
      {"parent\nstart /V\n", "line 2: \"start\" only as the first line"},
      {"start --password\n", "line 1: \"--password\" without a password"},
      {"wait 120001\n", "line 1: \"wait\" takes 0 to 120000 ms"},
      {"wait -1\n", "line 1: \"wait\" takes 0 to 120000 ms"},
      {"wait\n", "line 1: \"wait\" takes 0 to 120000 ms"},
      {"alarms 1\n", "line 1: \"alarms\" takes states and names"},
      {"await\n", "line 1: \"await\" takes a file"},
      {"end\nparent\n", "line 2: a line after \"end\""},
      {"parents\n", "line 1: not a line of the script"},
      {"OBSCLOSE\n", "line 1: not a line of the script"},
      {std::string("<A>\0x\n", 6), "line 1: a zero byte"},
      {std::string(recorderstandin::kMostScriptBytes + 1, '\n'), "line 0: the script is longer than 64 KiB"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.reason);
    EXPECT_FALSE(recorderstandin::ReadLivePlotScript(c.text, &script, &error));
    EXPECT_EQ(error, c.reason);
  }
}

// ---- The stand-in beside this process ------------------------------------------------------------------------

// What the test's trend program received.
struct Received {
  std::vector<std::string> executes;
  HCONV conversation = nullptr;
  std::vector<WPARAM> parents;
  int alarmChanges = 0;
};
// The callback and the window procedure have no other way to the running test's record. It is null
// between tests, and both check for that.
Received* g_received = nullptr;
DWORD g_trendInstance = 0;

// Accepts a conversation on the topic "Korvanta Observer", records the text of each execute and
// acknowledges it, except for "<REFUSE>", with which a script can provoke a refusal.
HDDEDATA CALLBACK TrendCallback(UINT type, UINT, HCONV conversation, HSZ topic, HSZ, HDDEDATA data, ULONG_PTR, ULONG_PTR) {
  if (!g_received) return nullptr;
  if (type == XTYP_CONNECT) {
    char name[256] = {};
    DdeQueryString(g_trendInstance, topic, name, sizeof name, CP_WINANSI);
    // DDEML takes the answer to XTYP_CONNECT as TRUE or FALSE in the handle's place, hence the
    // casts.
    return reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(std::string(name) == "Korvanta Observer"));
  }
  if (type == XTYP_CONNECT_CONFIRM) g_received->conversation = conversation;
  if (type != XTYP_EXECUTE) return nullptr;
  DWORD size = 0;
  const LPBYTE bytes = DdeAccessData(data, &size);
  // The size counts the closing zero, which is dropped. An empty block is tested first, since 0 -
  // 1 would wrap round in a DWORD. The text is copied because the pointer is valid only until
  // DdeUnaccessData.
  const std::string text(reinterpret_cast<const char*>(bytes), size ? size - 1 : 0);
  DdeUnaccessData(data);
  g_received->executes.push_back(text);
  return text == "<REFUSE>" ? nullptr : reinterpret_cast<HDDEDATA>(static_cast<ULONG_PTR>(DDE_FACK));
}

// The trend program's main window: the recorder's process id and its changed alarm states.
class TrendWindow : public CWnd {
 public:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (g_received && message == WM_USER + 202) g_received->parents.push_back(wParam);
    // A registered message has the same number in each process that registers the name, so the
    // child's message can be recognised here.
    if (g_received && message == ::RegisterWindowMessage("ALARMCHANGED_TOLIVE")) ++g_received->alarmChanges;
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

class RecorderBesideLivePlot : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    g_received = &received;
    ASSERT_TRUE(KvtDdeInitialize(instance, TrendCallback, "Live Plotting"));
    g_trendInstance = instance;
    ASSERT_TRUE(window.CreateEx(0, nullptr, "LivePlot", WS_OVERLAPPEDWINDOW, CRect(0, 0, 100, 100), nullptr, 0));
  }
  // The instance is 0 when the test has already closed the service itself. The record is detached
  // last, because the pumping before it can still deliver messages to the window.
  void TearDown() override {
    if (instance) KvtDdeClose(instance, nullptr);
    g_trendInstance = 0;
    if (::IsWindow(window.GetSafeHwnd())) window.DestroyWindow();
    uitest::PumpMessages();
    g_received = nullptr;
  }

  // The stand-in run on a thread with the script, while this thread serves; its end and what it wrote.
  struct Run {
    std::thread thread;
    // Set by the worker and polled by the pumping test thread, hence atomic.
    std::atomic<bool> done{false};
    testsupport::ChildEnd end;
    std::string out, errors;
    // A failed ASSERT leaves the test early. Destroying a joinable std::thread would end the whole
    // process, and the worker still writes into this object.
    ~Run() {
      if (thread.joinable()) thread.join();
    }
  };
  // The worker keeps a reference to `run`, which must therefore outlive it; the destructor's join
  // sees to that.
  void Start(Run& run, const std::string& script) {
    testsupport::WriteBytes(root / "script.txt", script);
    run.thread = std::thread([&run, this] {
      run.end = testsupport::RunProgram(
          {testsupport::BuildProgram("recorder"), "--root", root.path(), "liveplot", root / "script.txt"}, &run.out,
          &run.errors, {"SSH_CONNECTION=", "SSH_CLIENT=", "DISPLAY="}, std::chrono::seconds(60));
      // Set last, so whoever sees it true finds the end status and both texts complete.
      run.done = true;
    });
  }

  testsupport::TempFolder root{"recorder-liveplot"};
  Received received;
  DWORD instance = 0;
  TrendWindow window;
};

TEST_F(RecorderBesideLivePlot, RunsItsScriptBesideARunningTrendProgramAndLogsWhatReachesIt) {
  Run run;
  // The wait of 60 s is longer than the 30 s the test pumps for, so the script is still waiting
  // while the test plays its part.
  Start(run, "<OBSMAXIMIZE>\n<REFUSE>\nparent\nalarms 1,0 Trend C4,Trend C3\nwait 60000\n");
  // The script runs up to its wait.
  ASSERT_TRUE(uitest::PumpUntil([&] { return received.alarmChanges > 0 || run.done; }, 30000)) << run.errors;
  ASSERT_FALSE(run.done) << run.out << run.errors;
  // The refused command is listed too, and the later lines ran: a refusal does not stop the
  // script.
  EXPECT_EQ(received.executes, (std::vector<std::string>{"<OBSMAXIMIZE>", "<REFUSE>"}));
  ASSERT_EQ(received.parents.size(), 1u);
  EXPECT_EQ(received.alarmChanges, 1);
  // The profile of the trend program in the stand-in's user folder.
  std::string profile;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root.path()))
    if (entry.path().filename() == "LivePlot.ini") profile = entry.path();
  ASSERT_FALSE(profile.empty());
  char text[256] = {};
  GetPrivateProfileString("Graph Alarms", "Names", "", text, sizeof text, profile.c_str());
  EXPECT_STREQ(text, "Trend C4,Trend C3");
  GetPrivateProfileString("Graph Alarms", "States", "", text, sizeof text, profile.c_str());
  EXPECT_STREQ(text, "1,0");

  // What the trend program sends the recorder on its service, and to its window.
  HCONV wrongTopic = KvtDdeConnect(instance, nullptr, "Korvanta Observer", "system", FALSE, 0);
  EXPECT_EQ(wrongTopic, nullptr);
  HCONV own = KvtDdeConnect(instance, nullptr, "Korvanta Observer", "LivePlotting", FALSE, 0);
  ASSERT_NE(own, nullptr);
  EXPECT_TRUE(KvtDdeCommand(instance, own, "<LPCLOSE> 1050.000000,1920.000000#", FALSE));
  // A byte outside ASCII and a backslash, which the log below must show as \xE4 and \x5C.
  EXPECT_TRUE(KvtDdeCommand(instance, own, "<LPMOVECURSOR> 1.5\xE4\\#", FALSE));
  const HWND recorder = ::FindWindow(nullptr, "Kaltwinde Rekorder");
  ASSERT_NE(recorder, nullptr);
  char alarm[] = "Ende";
  // sizeof counts the closing zero, so the log shows 5 bytes and "Ende\x00".
  COPYDATASTRUCT copy{44419, sizeof alarm, alarm};
  EXPECT_TRUE(::SendMessage(recorder, WM_COPYDATA, reinterpret_cast<WPARAM>(window.m_hWnd), reinterpret_cast<LPARAM>(&copy)));
  // The trend program goes: the stand-in ends.
  KvtDdeClose(instance, own);
  // Keeps TearDown from closing the service a second time.
  instance = 0;
  ASSERT_TRUE(uitest::PumpUntil([&] { return run.done.load(); }, 30000));
  run.thread.join();
  EXPECT_TRUE(run.end.Succeeded()) << run.errors;
  // The whole log is compared, so the order counts as well. The parent id must be the one that
  // arrived in the window message.
  EXPECT_EQ(run.out, "connected\n"
                     "send <OBSMAXIMIZE>: acknowledged\n"
                     "send <REFUSE>: refused\n"
                     "parent " + std::to_string(received.parents[0]) + "\n"
                     "alarms 1,0 Trend C4,Trend C3\n"
                     "wait 60000\n"
                     "execute <LPCLOSE> 1050.000000,1920.000000#\n"
                     "execute <LPMOVECURSOR> 1.5\\xE4\\x5C#\n"
                     "copydata: 44419 5 Ende\\x00 from LivePlot\n"
                     "disconnected\n");
}

TEST_F(RecorderBesideLivePlot, AnAwaitLineHoldsTheScriptUntilItsFileExists) {
  Run run;
  const std::string go = root / "go";
  Start(run, "parent\nawait " + go + "\n<OBSMAXIMIZE>\nend\n");
  ASSERT_TRUE(uitest::PumpUntil([&] { return !received.parents.empty() || run.done; }, 30000)) << run.errors;
  // The await line came in the same step as the parent line: nothing is sent while the file is missing.
  uitest::PumpMessages();
  EXPECT_TRUE(received.executes.empty());
  EXPECT_FALSE(run.done);
  // An empty file is enough, as the await line looks for existence alone.
  testsupport::WriteBytes(go, "");
  ASSERT_TRUE(uitest::PumpUntil([&] { return run.done.load(); }, 30000));
  run.thread.join();
  EXPECT_TRUE(run.end.Succeeded()) << run.errors;
  EXPECT_EQ(received.executes, std::vector<std::string>{"<OBSMAXIMIZE>"});
  EXPECT_NE(run.out.find("await " + go + "\nsend <OBSMAXIMIZE>: acknowledged\nend\n"), std::string::npos) << run.out;
}

// The first line is valid but has no effect: the whole script is read before any of it is carried
// out.
TEST_F(RecorderBesideLivePlot, AScriptThatDoesNotReadEndsTheStandInAtOnce) {
  Run run;
  Start(run, "parent\nschlafen 5\n");
  ASSERT_TRUE(uitest::PumpUntil([&] { return run.done.load(); }, 30000));
  run.thread.join();
  EXPECT_TRUE(run.end.exited);
  EXPECT_EQ(run.end.status, 2);
  EXPECT_EQ(run.errors, "line 2: not a line of the script\n");
  EXPECT_TRUE(received.executes.empty());
  EXPECT_TRUE(received.parents.empty());
}

}  // namespace
