// The review program starts the trend program from its real program folder, the folder of the suite's
// libraries: "LivePlot.exe" there is the link beside the libraries, which leads to the program of the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "commons/commonsutil.h"
#include "platform/base/sync.h"
#include "platform/base/winprocess.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/testdriver.h"
#include "shelltest.h"
#include "shippedlayout.h"
#include "testsupport/buildtree.h"
#include "testsupport/environment.h"
#include "testsupport/startedprogram.h"
#include "testsupport/tempfolder.h"
#include "tracescope/shell/sigapp.h"
#include "workbench/framework/ddeexec.h"

namespace {

class TrendProgramStart : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    shelltest::TestUserRoot::Get();
    shelltest::PutShippedBarLayout();
    uitest::TakeUnexpectedDialogs();
    uitest::SetProgramArguments({"TraceScope"});
  }
  void TearDown() override {
    app.CloseAllDocuments(TRUE);
    if (app.m_pMainWnd && IsWindow(app.m_pMainWnd->GetSafeHwnd())) app.m_pMainWnd->DestroyWindow();
    app.m_pMainWnd = nullptr;
    uitest::PumpMessages();
    uitest::DiscardQuit();
    uitest::SetProgramArguments({"uitest"});
    KvtDdeClose(app.GetDdeInstance(), nullptr);
    app.SetDdeInstanceForTest(0);
    app.SetTrendConversation(nullptr);
  }

  testsupport::TempFolder folder{"trend-program"};
  CSigApp app;
};

// The started program comes up and is closed again: a few seconds of another process on real time.
TEST_F(TrendProgramStart, TheTrendsCommandStartsLivePlotThroughTheLinkInTheProgramFolder) {
  ASSERT_TRUE(app.InitInstance());
  ASSERT_EQ(std::string(app.GetProgramFolder()), std::string(KvtGetModuleDir()));
  // The started program keeps its user root in the test's own data folder.
  testsupport::ScopedVariable remote("SSH_CONNECTION", "127.0.0.1 50000 127.0.0.1 22");
  const std::string recording = folder / "a.sig";
  StartTrendProgram(("/V /F:\"" + recording + "\" /W:\"EMPTY\" /H:1 /S:3 /L:0 /T:0 /R:800 /B:600#").c_str());
    // Its main window, found among the windows of other processes.
  HWND window = nullptr;
  ASSERT_TRUE(uitest::PumpUntil([&] { return (window = ::FindWindow(nullptr, "LivePlot")) != nullptr; }, 20000));
  // The process that runs the program file of the build with the recording of this test on its command line.
  DWORD id = 0;
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::stringstream line;
    line << in.rdbuf();
    if (line.str().find(recording) == std::string::npos || line.str().find("/V") == std::string::npos) continue;
    const auto file = std::filesystem::canonical(entry.path() / "exe", ignored);
    if (file == std::filesystem::canonical(testsupport::BuildProgram("LivePlot"))) id = std::stoul(name);
  }
  ASSERT_NE(id, 0u) << "no process runs the build's LivePlot";
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, id);
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(::PostMessage(window, WM_CLOSE, 0, 0));
  EXPECT_EQ(::WaitForSingleObject(process, 30000), WAIT_OBJECT_0);
  ::CloseHandle(process);
}

}  // namespace
