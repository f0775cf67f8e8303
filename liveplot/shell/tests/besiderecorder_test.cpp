// A person at the recorder with the trend program beside it: the recorder stand-in (standins/recorder) runs
// a script that starts LivePlot on an X server of the test's own over a recording of the recording tool,
// opens it, applies a workspace that the workspace tool wrote into the recorder's observer folder, moves
// the cursor, closes the recording and restarts it. The stand-in logs what it sent and every text it
// received from LivePlot. Skipped without Xvfb and xwininfo.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/base/archive.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/paths.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/testdriver.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/startedprogram.h"
#include "testsupport/tempfolder.h"
#include "testsupport/xserver.h"
#include "xwindow.h"

namespace {

// The graph names of a workspace file, read back by the workspace reader over a document of its own (none
// while the file is not there or not written whole).
std::vector<std::string> GraphsOf(const std::string& file) {
  std::vector<std::string> names;
  if (!std::filesystem::exists(file)) return names;
  CLivePlotDoc document;
  document.m_bAutoDelete = FALSE;
  CLPWorkspace* made = nullptr;
  if (CLPWorkspace::Create(&document, &made) != 0) return names;
  std::unique_ptr<CLPWorkspace> workspace(made);
  try {
    CFile stored(platform::SuitePath(file).c_str(), CFile::modeRead);
    CArchive ar(&stored, CArchive::load);
    workspace->Serialize(ar, 1);
  } catch (CException* e) {
    e->Delete();
    return names;
  }
  for (int m = 0; m < workspace->GetNumModules(); ++m) {
    CString name;
    workspace->GetModule(m)->GetName(name);
    names.emplace_back(name.GetString());
  }
  return names;
}

class BesideRecorder : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    if (!testsupport::XServer::Available()) GTEST_SKIP() << "Xvfb and xwininfo are needed (tools/install-deps.sh)";
    ASSERT_TRUE(server.Start("1920x1080x24")) << "no X server came up";
    std::filesystem::remove_all(User() + "LivePlot");
  }
  static std::string User() { return shelltest::StartedProgramUserFolder(); }
  void Run(const std::string& tool, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{testsupport::BuildProgram(tool)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string out, errors;
    const testsupport::ChildEnd end = testsupport::RunProgram(argv, &out, &errors, {shelltest::kRemoteSession});
    ASSERT_TRUE(end.exited && end.status == 0) << tool << ": " << errors;
  }
  std::string Log() { return std::filesystem::exists(log) ? testsupport::ReadBytes(log) : std::string(); }
  bool Logged(const std::string& text) { return Log().find(text) != std::string::npos; }

  testsupport::TempFolder folder{"beside-recorder"};
  testsupport::XServer server;
  std::string log = folder / "recorder.log";
};

// About 5 s on a loaded machine: the stand-in and LivePlot start on the X server, and LivePlot computes and
// shows two minutes of a recording twice.
TEST_F(BesideRecorder, TheRecordersScriptShowsItsWorkspaceAndAfterTheRestartTheSameGraphs) {
  const std::string recording = folder / "DEMO.SIG";
  Run("sigtool", {"create", recording, "--seconds", "120", "--channels", "8"});
  Run("lpworkspace", {"create", "Nacht", "--cfm", "C3", "--cdsa", "C3"});
  const std::string observer = User() + "LivePlot/Workspace/Observer/";
  std::filesystem::create_directories(observer);
  std::filesystem::copy_file(User() + "LivePlot/Workspace/Independent/Nacht.lpw", observer + "Nacht.lpw");
  // The recorder names its folder as its own paths read: a backslash before the workspace's name.
  const std::string workspaces = User() + "LivePlot/Workspace/Observer";
  // The script's last step waits for a file that never comes: the stand-in, held there, ends with the
  // LivePlot it started once the person has closed it.
  const std::string held = "await " + std::string(folder / "never") + "\n";
  const std::string script =
      "start /O:\"REG\" /Y:\"L\" /F:\"" + recording + "\" /W:\"" + workspaces +
      "\\EMPTY\" /S:1 /L:0 /T:600 /R:1920 /B:1050 /U: /P: /D:#\n"
      "<OBSOPENDOC> /Y:\"L\" /F:\"" + recording + "\" /W:\"" + workspaces + "\\EMPTY\"\n"
      "<OBSAPPLYWKSP> /O:\"REG\" /H:1 /S:1 /L:0 /T:600 /R:1920 /B:1050 /F:\"" + recording + "\" /W:\"" + workspaces +
      "\\Nacht\"\n"
      "<OBSMOVECURSOR> 30\n"
      "<OBSCLOSEDOC> \"" + recording + "\"\n"
      "<OBSOPENDOCR> /O:\"REG\" /F:\"" + recording + "\" /W:\"" + workspaces + "\\Nacht\"\n" + held;
  testsupport::WriteBytes(folder / "script.txt", script);
  const std::vector<std::string> environment{"QT_QPA_PLATFORM", "DISPLAY=" + server.Name(), shelltest::kRemoteSession};
  testsupport::ChildProcess recorder;
  ASSERT_TRUE(recorder.StartProgram({testsupport::BuildProgram("recorder"), "liveplot", folder / "script.txt", log},
                                    environment));

  // The script ran up to its last step.
  ASSERT_TRUE(uitest::PumpUntil([&] { return Logged(held); }, 30000)) << Log();
  const std::string text = Log();
  ASSERT_TRUE(std::regex_search(text, std::regex("start [0-9]+\n"))) << text;
  for (const char* sent : {"OBSOPENDOC", "OBSAPPLYWKSP", "OBSMOVECURSOR", "OBSCLOSEDOC", "OBSOPENDOCR"})
    EXPECT_TRUE(Logged(std::string("send <") + sent + ">")) << text;
  EXPECT_EQ(text.find(": refused"), std::string::npos) << text;

  // The closed recording's workspace was kept as the restart workspace, with the graphs it showed, and LivePlot
  // shows the restarted recording beside the recorder. (The program that the stand-in started is no child
  // of this test's: its graphs are seen in pictures of the screen, its window with xwininfo.)
  const std::vector<std::string> graphs{"CFM C3", "CDSA C3"};
  EXPECT_TRUE(uitest::PumpUntil([&] { return GraphsOf(observer + "RestartWorkspace.lpw") == graphs; }, 120000));
  xwindowtest::XWindow shown;
  EXPECT_TRUE(uitest::PumpUntil(
      [&] {
        shown = xwindowtest::FindXWindow(server.Name(), "LivePlot", "LivePlot");
        return shown.viewable && shown.y - shown.x == 600;
      },
      30000))
      << shown.x << "," << shown.y;

  // The person closes LivePlot: it ends with status 0, and the stand-in after it.
  // (A busy LivePlot may not answer one search in time: the search is made until it does.)
  HWND main = nullptr;
  ASSERT_TRUE(uitest::PumpUntil([&] { return (main = ::FindWindow(nullptr, "LivePlot")) != nullptr; }, 60000));
  ASSERT_TRUE(::PostMessage(main, WM_CLOSE, 0, 0));
  // (At the latest after its lifetime of 180 s, with status 1: the wait is longer than that.)
  const testsupport::ChildEnd end = recorder.Wait(std::chrono::milliseconds(200000));
  EXPECT_TRUE(end.exited && end.status == 0) << "status " << end.status << " signal " << end.signal << "\n" << Log();
  EXPECT_TRUE(Logged("ended 0\n")) << Log();
  // Of what LivePlot sent the recorder, only its notices.
  std::istringstream lines(Log());
  const std::regex notice("execute <(LPPLACEMENT|LPACTIVATE|LPCLOSE|LPMOVECURSOR)>.*");
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("execute ", 0) == 0) {
      EXPECT_TRUE(std::regex_match(line, notice)) << line;
    }
  }
}

}  // namespace
