#include "shelltest.h"

#include "archivist/catalog/ado/kvdbaseini.h"
#include "archivist/testsupport/cataloguestate.h"
#include "commons/commonsutil.h"
#include "liveplot/workspace/liveplotview.h"
#include "liveplot/workspace/lpworkspace.h"
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/base/replacefile.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "prompter/kvmsgbox.h"
#include "testsupport/tempfolder.h"
#include "workbench/framework/ddeexec.h"
#include "workspaceimage.h"

namespace shelltest {

namespace {

std::string UserFolder() {
  std::string user;
  EXPECT_TRUE(platform::NativePath(KvtGetUserPath(), &user));
  return user;
}

// The least period of a window timer (the system's 10 ms).
constexpr int kLeastTimerPeriod = 10;

CString ProfilePath() { return CString(KvtGetUserPath()) + KvtGetAppIniFileName(); }

}  // namespace

void ShellTest::SetUpTestSuite() { uitest::StartToolkit(); }

void ShellTest::SetUp() {
  platform::ui::SetScreen(1600, 1000, 96);
  uitest::ClearScripts();
  uitest::TakeUnexpectedDialogs();
  CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
  CMainFrame::SetICUViewForTesting(FALSE);
  // A close beside a peer would end the test's process: a case that gets there without expecting it fails.
  CMainFrame::SetProcessEndForTesting(
      [](int status) { ADD_FAILURE() << "the program would have ended with status " << status; });
  // The program's folders and profile of an earlier case go.
  testsupport::RemoveTree(UserFolder() + "/LivePlot");
  std::string profile;
  ASSERT_TRUE(platform::NativePath(ProfilePath(), &profile));
  std::remove(profile.c_str());
  // So do the catalogue's names and rights cache that a log-on case wrote, and the catalogue's classes are as
  // at the process's start (a catalogue named but not reached puts them in their mode without one).
  DeleteFile(KvDBaseIniPath());
  cattest::ForgetCatalogueState();
  platform::SetClock(&clock);
  app = std::make_unique<CLivePlotApp>();
}

void ShellTest::TearDown() {
  if (app->m_pMainWnd) {
    app->CloseAllDocuments(TRUE);
    CWnd* main = app->m_pMainWnd;
    // The test's thread goes on: the main window's end posts no quit.
    app->m_pMainWnd = nullptr;
    if (::IsWindow(main->m_hWnd)) main->DestroyWindow();
  }
  uitest::PumpMessages();
  app.reset();
  CMainFrame::SetProcessEndForTesting(nullptr);
  platform::SetClock(nullptr);
  platform::ui::ResetSystemMetrics();
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

std::string ShellTest::MakeRecording(LONG seconds, const std::string& name) {
  std::filesystem::create_directories(std::filesystem::path(folder / name).parent_path());
  recording = std::make_unique<modulekit::KitRecording>(
      folder / name, std::vector<modulekit::SectionSpec>{{seconds, 0}},
      [](UINT channel, LONG second, LONG sample) { return static_cast<float>(channel * 10 + second % 7 + sample % 4); });
  EXPECT_TRUE(recording->IsWritten());
  return recording->GetPath();
}

void ShellTest::PutWorkspace(const CString& name, const std::vector<const CObject*>& modules, int placed) {
  std::vector<LONG> trend;
  const size_t count = placed < 0 ? modules.size() : std::min(modules.size(), static_cast<size_t>(placed));
  for (size_t m = 0; m < count; ++m) trend.push_back(static_cast<LONG>(m));
  PutWorkspace(name, modules, {}, trend);
}

void ShellTest::PutWorkspace(const CString& name, const std::vector<const CObject*>& modules,
                             const std::vector<LONG>& digital, const std::vector<LONG>& trend) {
  workspacetest::Image image;
  image.modules = modules;
  workspacetest::Place(image, digital, trend);
  const std::vector<BYTE> bytes = workspacetest::Bytes(image);
  const CString path = CString(KvtGetUserPath()) + "LivePlot\\Workspace\\Independent\\" + name + ".lpw";
  std::string native;
  ASSERT_TRUE(platform::NativePath(path, &native, true));
  std::filesystem::create_directories(std::filesystem::path(native).parent_path());
  ASSERT_TRUE(platform::ReplaceFileContents(path, bytes.data(), bytes.size())) << path.GetString();
}

void ShellTest::SetLastOpen(const CString& name) {
  ASSERT_TRUE(WritePrivateProfileString("Last Open", "File Name", name, ProfilePath()));
}

CString ShellTest::LastOpen() {
  char text[256] = {};
  GetPrivateProfileString("Last Open", "File Name", "(none)", text, sizeof text, ProfilePath());
  return text;
}

void ShellTest::AnswerBox(int button) {
  uitest::OnDialogCaption(kCaption, [this, button](uitest::DialogDriver& d) {
    boxes.push_back({static_cast<const char*>(d.Text(101)), button});
    d.Click(button);
  });
}

BOOL ShellTest::Start(const CString& commandLine) { return app->Start(commandLine); }

bool ShellTest::CaughtUp(CLivePlotDoc& document) {
  for (int w = 0; w < document.GetNumWorkspaces(); ++w)
    if (!document.GetWorkspace(w)->IsCaughtUp()) return false;
  return true;
}

std::vector<int> ShellTest::RunRefresh(int most) {
  std::vector<int> periods;
  CLivePlotDoc* document = Document();
  if (!document) return periods;
  // The first tick comes 5 ms after the workspace opened.
  int period = 5;
  while (document->IsRefreshTimerRunning() && static_cast<int>(periods.size()) < most) {
    periods.push_back(period);
    if (period <= 0) break;
    // A window timer ticks at the system's least period at the soonest, as the system's timers do.
    const int wait = std::max(period, kLeastTimerPeriod);
    clock.Advance(static_cast<ULONGLONG>(wait - 1));
    uitest::PumpMessages();
    EXPECT_TRUE(document->IsRefreshTimerRunning()) << "a tick came before its period";
    clock.Advance(1);
    uitest::PumpMessages();
    // The tick started the pass; its completion starts the timer again unless every workspace caught up.
    EXPECT_TRUE(uitest::PumpUntil(
        [&] { return !document->IsCalculating() && (document->IsRefreshTimerRunning() || CaughtUp(*document)); },
        20000));
    uitest::PumpMessages();
    period = document->GetNextPeriod();
  }
  return periods;
}

void EndPeerStart() {
  if (CLivePlotApp::GetDdeInstance()) KvtDdeClose(CLivePlotApp::GetDdeInstance(), CLivePlotApp::GetDdeConversation());
  CLivePlotApp::SetDdeLinkForTesting(0, nullptr);
  CLivePlotApp::SetICUModeForTesting(FALSE);
  CLivePlotApp::SetAddRemoveAtStartForTesting(FALSE);
  CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
  CLivePlotApp::SetWorkspaceHidden(FALSE);
  CMainFrame::SetICUViewForTesting(FALSE);
}

}  // namespace shelltest
