// The trend program beside the recorder stand-in (standins/recorder "liveplot"), each in a process of its own
// on an X server of the test's: the observer start the stand-in makes with the log-on password in the start's
// environment only, the notices that reach the stand-in, its parent-process message and its alarm states, and
// the observer starts that end with status 1.
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "liveplot/modules/module.h"
#include "persontest.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/window.h"

namespace recorderpeertest {

constexpr char kPassword[] = "Geheim-7x";

// A file of /proc for the process, its bytes; empty when it cannot be read.
std::string ProcFile(int pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The process has ended (gone, or left for its parent to reap).
bool Ended(int pid) {
  const std::string stat = ProcFile(pid, "stat");
  const size_t close = stat.rfind(')');
  return stat.empty() || (close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z');
}

class RecorderPeer : public persontest::LivePlotPerson {
 protected:
  // The recorder's screen, on whose lower part it places the trend program.
  RecorderPeer() { screen = "1920x1080x24"; }
  // A workspace of two trend graphs, "Eins" and "Zwei", in the observer's workspace folder (the independent
  // one of the started programs' user folder); its path as the recorder names it (the name after a backslash).
  std::string PutWorkspace() {
    Run("lpworkspace", {"create", "Nacht", "--std", "C3", "--name", "Eins", "--std", "C4", "--name", "Zwei"});
    return User() + "LivePlot/Workspace/Independent\\Nacht";
  }
  std::string WorkspaceFolder() { return User() + "LivePlot/Workspace/Independent/"; }
  // The stand-in started with the script, on the test's X server, its script and log in the test's folder
  // under the name.
  void StartRecorder(const std::string& script, const std::string& name = "recorder") {
    testsupport::WriteBytes(folder / (name + ".txt"), script);
    logPath = folder / (name + ".log");
    std::vector<std::string> environment = uitest::ProgramDriver::Environment();
    environment.push_back("QT_QPA_PLATFORM");
    environment.push_back("DISPLAY=" + server.Name());
    environment.push_back(shelltest::kRemoteSession);
    recorder = std::make_unique<testsupport::ChildProcess>();
    ASSERT_TRUE(recorder->StartProgram(
        {testsupport::BuildProgram("recorder"), "liveplot", folder / (name + ".txt"), logPath}, environment));
  }
  std::string Log() { return testsupport::ReadBytes(logPath); }
  // Waits for the line in the stand-in's log.
  bool AwaitLog(const std::string& line) {
    return uitest::PumpUntil([&] { return ("\n" + Log()).find("\n" + line) != std::string::npos; }, 30000);
  }
  // The trend program the stand-in started (the driver's agent is not inherited: it is reached through the
  // windows of other processes).
  bool AwaitStarted() {
    if (!AwaitLog("start ")) return false;
    std::istringstream in(Log());
    std::string word;
    in >> word >> trendPid;
    return word == "start" && trendPid > 0;
  }
  // Its main window.
  HWND AwaitFrame() {
    HWND frame = nullptr;
    uitest::PumpUntil([&] { return (frame = ::FindWindow(nullptr, "LivePlot")) != nullptr; }, 30000);
    return frame;
  }
  std::string Observer(const std::string& mode, const std::string& recording, const std::string& workspace,
                       const std::string& rest) {
    return "/O:\"" + mode + "\" /F:\"" + recording + "\" /W:\"" + workspace + "\" " + rest;
  }

  std::unique_ptr<testsupport::ChildProcess> recorder;
  std::string logPath;
  int trendPid = 0;
};

TEST_F(RecorderPeer, TheRecordersStartKeepsThePasswordOffTheCommandLineAndTheCloseReachesTheRecorder) {
  const std::string recording = MakeRecording(60);
  const std::string line =
      Observer("REG", recording, PutWorkspace(), "/S:1 /L:0 /T:648 /R:1920 /B:1050 /U:ana /P: /D:LAB#");
  StartRecorder("start --password " + std::string(kPassword) + " " + line + "\nwait 60000\n");
  ASSERT_TRUE(AwaitStarted()) << Log();
  // While it starts and runs, every local user may read its command line: the log-on texts without the
  // password.
  const std::string commandLine = ProcFile(trendPid, "cmdline");
  EXPECT_NE(commandLine.find("/U:ana"), std::string::npos);
  EXPECT_EQ(commandLine.find(kPassword), std::string::npos);
  ASSERT_TRUE(AwaitLog("connected")) << Log();
  // Once its start has run, its environment holds the password no more; the stand-in's never did.
  std::string environment;
  EXPECT_TRUE(uitest::PumpUntil(
      [&] {
        environment = ProcFile(trendPid, "environ");
        return !environment.empty() && environment.find(kPassword) == std::string::npos;
      },
      30000));
  // What is left of the variable in the start-up environment is its name, its value's bytes overwritten.
  const size_t variable = environment.find("QUILMARA_LIVEPLOT_PASSWORD=");
  if (variable != std::string::npos) {
    EXPECT_EQ(environment.substr(variable + 27, std::strlen(kPassword)), std::string(std::strlen(kPassword), '\0'));
  }
  EXPECT_EQ(ProcFile(recorder->Pid(), "environ").find(kPassword), std::string::npos);

  // The frame placed as the recorder said; closed through the windows of other processes, it tells the
  // recorder its place and ends with status 0.
  const HWND frame = AwaitFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(::PostMessage(frame, WM_CLOSE, 0, 0));
  const testsupport::ChildEnd end = recorder->Wait(std::chrono::milliseconds(30000));
  EXPECT_TRUE(end.Succeeded()) << Log();
  const std::string log = Log();
  EXPECT_NE(log.find("\nexecute <LPCLOSE> 1050.000000,1920.000000#\n"), std::string::npos) << log;
  EXPECT_NE(log.find("\nended 0\n"), std::string::npos) << log;
  EXPECT_EQ(log.find(kPassword), std::string::npos);
}

TEST_F(RecorderPeer, ARecorderThatEndsAfterItsParentMessageClosesTheTrendProgram) {
  const std::string recording = MakeRecording(60);
  StartRecorder("start " + Observer("REG", recording, PutWorkspace(), "/S:1 /L:0 /T:0 /R:800 /B:600#") +
                "\nparent\nend\n");
  ASSERT_TRUE(AwaitStarted()) << Log();
  const testsupport::ChildEnd end = recorder->Wait(std::chrono::milliseconds(30000));
  EXPECT_TRUE(end.Succeeded()) << Log();
  EXPECT_TRUE(AwaitLog("parent ")) << Log();
  // The trend program follows its parent: its end closes it.
  EXPECT_TRUE(uitest::PumpUntil([&] { return Ended(trendPid); }, 30000));
}

TEST_F(RecorderPeer, TheRecordersAlarmStatesReachTheActiveWorkspace) {
  const std::string recording = MakeRecording(60);
  // At the ICU station with the /Y: flag the station's copy of the workspace keeps the states: the start
  // writes it once it has opened the workspace, with the states stored.
  const std::string copy = WorkspaceFolder() + "ICULocalWksp.lpw";
  CLivePlotDoc document;
  std::vector<int> states;
  const auto copyHolds = [&](const std::vector<int>& wanted) {
    return uitest::PumpUntil(
        [&] {
          states.clear();
          try {
            const std::unique_ptr<CLPWorkspace> workspace = persontest::ReadWorkspaceFile(document, copy);
            for (const char* name : {"Eins", "Zwei"}) {
              CModule* module = workspace ? workspace->FindModuleByName(name) : nullptr;
              if (module) states.push_back(module->GetAlarmStatus());
            }
          } catch (CException* e) {
            // Not written yet, or being written.
            e->Delete();
          }
          return states == wanted;
        },
        30000);
  };
  StartRecorder("start " + Observer("SETUP", recording, PutWorkspace(), "/Y:\"L\" /S:1 /L:0 /T:0 /R:800 /B:600#") +
                "\nwait 60000\n");
  ASSERT_TRUE(AwaitStarted()) << Log();
  ASSERT_TRUE(copyHolds({2, 2})) << testing::PrintToString(states);
  // The recorder that started the program goes; the one that follows it changes the alarm states.
  recorder->Kill();
  StartRecorder("alarms 1,0 Eins,Zwei\nwait 60000\n", "following");
  ASSERT_TRUE(AwaitLog("alarms 1,0 Eins,Zwei")) << Log();
  EXPECT_TRUE(copyHolds({2, 1})) << testing::PrintToString(states);
  const HWND frame = AwaitFrame();
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(::PostMessage(frame, WM_CLOSE, 0, 0));
  EXPECT_TRUE(recorder->Wait(std::chrono::milliseconds(30000)).Succeeded()) << Log();
}

TEST_F(RecorderPeer, AnObserversRecordingThatCannotBeOpenedAndAFailedLogOnEndTheProgramWithStatusOne) {
  // The recording cannot be opened: the message, then the end.
  Start("LivePlot", {"/O:\"REG\"", "/F:\"" + (folder / "fehlt.SIG") + "\"", "/W:\"C:\\Obs\\EMPTY\"", "/S:1", "/L:0",
                     "/T:0", "/R:800", "/B:600#"});
  EXPECT_EQ(AnswerMessageBox(), "SIG Datei kann nicht ge\xF6" "ffnet werden!|LivePlot Message Box");
  testsupport::ChildEnd end = child->Wait(std::chrono::milliseconds(30000));
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 1);

  // A password written after "/P:" is not taken: the log-on at the recorder's parent message fails.
  const std::string recording = MakeRecording(60);
  Start("LivePlot", {"/O:\"REG\"", "/F:\"" + recording + "\"", "/W:\"" + PutWorkspace() + "\"", "/S:1", "/L:0",
                     "/T:0", "/R:800", "/B:600", "/U:ana", "/P:" + std::string(kPassword), "/D:LAB#"});
  // The recorder that follows the program once its start has shown the frame.
  persontest::Window main;
  ASSERT_TRUE(AwaitMain("", &main)) << uitest::DumpWindows(driver->Windows());
  StartRecorder("parent\nwait 60000\n");
  ASSERT_TRUE(AwaitLog("parent ")) << Log();
  EXPECT_NE(AnswerMessageBox(), "");
  end = child->Wait(std::chrono::milliseconds(30000));
  EXPECT_TRUE(end.exited);
  EXPECT_EQ(end.status, 1);
  // The trend program went: the stand-in ends.
  EXPECT_TRUE(recorder->Wait(std::chrono::milliseconds(30000)).Succeeded()) << Log();
}

}  // namespace recorderpeertest
