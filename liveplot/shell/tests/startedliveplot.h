// What the tests that start the trend program and its tools share: a workspace the program or the workspace
// tool wrote, read back by the workspace reader; and the person tests' fixture: LivePlot started from a
// shell on an X server of the test's own, over recordings of the recording tool and workspaces of the
// workspace tool, driven through its own windows (the UI test driver for other processes); its cases are
// skipped without Xvfb.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/programdriver.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/testsupport/programperson.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/startedprogram.h"
#include "testsupport/surroundings.h"
#include "testsupport/tempfolder.h"
#include "testsupport/xserver.h"

namespace livepersontest {

using Window = uitest::ProgramDriver::Window;
using Windows = std::vector<Window>;
using shelltest::kRemoteSession;
constexpr UINT kAppExit = 57665;

// The workspace of that name in the independent folder of a program started as from a remote session, read
// back by the workspace reader (null when it cannot be made).
inline std::unique_ptr<CLPWorkspace> ReadWorkspace(CLivePlotDoc& document, const std::string& name) {
  CLPWorkspace* made = nullptr;
  if (CLPWorkspace::Create(&document, &made) != 0) return nullptr;
  std::unique_ptr<CLPWorkspace> workspace(made);
  const std::string file = shelltest::StartedProgramUserFolder() + "LivePlot/Workspace/Independent/" + name + ".lpw";
  CFile stored(platform::SuitePath(file).c_str(), CFile::modeRead);
  CArchive ar(&stored, CArchive::load);
  workspace->Serialize(ar, 1);
  return workspace;
}

class PersonFixture : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    if (!testsupport::XServer::Available()) GTEST_SKIP() << "Xvfb and xwininfo are needed (tools/install-deps.sh)";
    ASSERT_TRUE(server.Start()) << "no X server came up";
    // The program's folders and profile of an earlier case go.
    std::filesystem::remove_all(User() + "LivePlot");
    std::filesystem::remove(Profile());
  }
  static std::string User() { return shelltest::StartedProgramUserFolder(); }
  static std::string Profile() { return User() + "LivePlot.ini"; }
  // A tool of the build run as its user runs it, with the program's user folder.
  void Run(const std::string& tool, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{testsupport::BuildProgram(tool)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string out, errors;
    const testsupport::ChildEnd end = testsupport::RunProgram(argv, &out, &errors, {kRemoteSession});
    ASSERT_TRUE(end.exited && end.status == 0) << tool << ": " << errors;
  }
  std::string MakeRecording(int seconds) {
    const std::string path = folder / "DEMO.SIG";
    Run("sigtool", {"create", path, "--seconds", std::to_string(seconds), "--channels", "8"});
    return path;
  }
  // The program started with its arguments, and `environment` ("NAME=value") added to what it gets.
  void Start(const std::string& program, const std::vector<std::string>& arguments,
             const std::vector<std::string>& added = {}) {
    std::vector<std::string> environment = uitest::ProgramDriver::Environment();
    environment.insert(environment.end(), added.begin(), added.end());
    environment.push_back("QT_QPA_PLATFORM");
    environment.push_back("DISPLAY=" + server.Name());
    environment.push_back(kRemoteSession);
    std::vector<std::string> argv{testsupport::BuildProgram(program)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    child = std::make_unique<testsupport::ChildProcess>();
    ASSERT_TRUE(child->StartProgram(argv, environment));
    driver = std::make_unique<uitest::ProgramDriver>(child->Pid());
  }
  bool AwaitMain(const std::string& titlePart, Window* main) {
    return driver->Await([&](const Window& w) { return !w.parent && w.visible && (w.text == "LivePlot" || w.text.rfind("LivePlot - ", 0) == 0) &&
                                                       w.text.find(titlePart) != std::string::npos; },
                         main);
  }
  // Answers the program's message box (the suite's box, a dialog with the program's caption) and gives its
  // text and caption.
  std::string AnswerMessageBox() {
    Window box;
    if (!driver->Await([](const Window& w) { return !w.parent && w.visible && w.text == "LivePlot Message Box"; }, &box))
      return "";
    std::string text;
    Window button;
    for (const Window& w : driver->Windows()) {
      if (w.parent != box.handle || !w.visible) continue;
      if (w.className == "STATIC" && !w.text.empty()) text = w.text;
      if (w.className == "BUTTON") button = w;
    }
    EXPECT_TRUE(driver->Press(button.handle));
    return text + "|" + box.text;
  }
  void Exit(uint64_t main) {
    ASSERT_TRUE(driver->Command(main, kAppExit));
    const testsupport::ChildEnd end = child->Wait(std::chrono::milliseconds(30000));
    EXPECT_TRUE(end.exited && end.status == 0) << "status " << end.status << " signal " << end.signal;
  }
  std::string LastOpen() {
    char text[256] = {};
    GetPrivateProfileString("Last Open", "File Name", "(none)", text, sizeof text, platform::SuitePath(Profile()).c_str());
    return text;
  }

  testsupport::TempFolder folder{"liveplot-person"};
  testsupport::XServer server;
  std::unique_ptr<testsupport::ChildProcess> child;
  std::unique_ptr<uitest::ProgramDriver> driver;
};


}  // namespace livepersontest
