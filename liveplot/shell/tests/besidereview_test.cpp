// A person at the review program with the trend program beside it: TraceScope (and its browse edition
// Glancer) started as a program on an X server of the test's own, with a screen of 1920 x 1080, over a
// recording of the recording tool; its Trends command starts LivePlot (Skimview) from the program folder
// through its link there, hides it and shows it again, and its close ends it. The started trend program is
// not the test's child: it is reached through the windows of other processes, and looked at with xwininfo.
// Skipped without Xvfb and xwininfo.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/sync.h"
#include "platform/base/winprocess.h"
#include "platform/ui/programdriver.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/testsupport/programperson.h"
#include "platform/ui/window.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/startedprogram.h"
#include "testsupport/tempfolder.h"
#include "testsupport/xserver.h"
#include "xwindow.h"

namespace {

using xwindowtest::FindXWindow;
using xwindowtest::XWindow;

constexpr UINT kTrendsCommand = 33167;
constexpr char kGraphListTitle[] = "(Liste) hinzuf\xFCgen/entfernen";

// The first top-level window of the user's processes whose title begins so, or null.
HWND WindowBeginning(const std::string& prefix) {
  struct Search {
    std::string prefix;
    HWND found = nullptr;
  } search{prefix};
  EnumWindows(
      [](HWND window, LPARAM data) {
        auto* s = reinterpret_cast<Search*>(data);
        char title[256] = "";
        GetWindowText(window, title, sizeof title);
        if (std::string(title).rfind(s->prefix, 0) != 0) return TRUE;
        s->found = window;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The titles of the user's top-level windows, for a failure's message.
std::string Titles() {
  std::string titles;
  EnumWindows(
      [](HWND window, LPARAM data) {
        char title[256] = "";
        GetWindowText(window, title, sizeof title);
        *reinterpret_cast<std::string*>(data) += std::string("[") + title + "] ";
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&titles));
  return titles;
}

// The child of the given process that runs the build's program (0 when none). Other tests beside this one
// run the same program over recordings of the same name, so the parent tells this test's one apart.
DWORD ChildRunning(DWORD parent, const std::string& program) {
  std::error_code ignored;
  const auto wanted = std::filesystem::canonical(testsupport::BuildProgram(program), ignored);
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string name = entry.path().filename();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses, the fields after its last ")" not.
    std::ifstream in(entry.path() / "stat");
    std::stringstream stat;
    stat << in.rdbuf();
    const std::string text = stat.str();
    const size_t close = text.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(text.substr(close + 1));
    std::string state;
    unsigned long ppid = 0;
    if (!(fields >> state >> ppid) || ppid != parent) continue;
    if (std::filesystem::canonical(entry.path() / "exe", ignored) == wanted) return static_cast<DWORD>(std::stoul(name));
  }
  return 0;
}

struct Edition {
  const char* review;  // the review program
  const char* trend;   // the trend program its Trends command starts
  bool graphListAtStart;
};

class BesideReview : public testing::TestWithParam<Edition> {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    if (!testsupport::XServer::Available()) GTEST_SKIP() << "Xvfb and xwininfo are needed (tools/install-deps.sh)";
    ASSERT_TRUE(server.Start("1920x1080x24")) << "no X server came up";
    std::filesystem::remove_all(shelltest::StartedProgramUserFolder() + "LivePlot");
  }
  bool Await(const std::function<bool()>& done) { return uitest::PumpUntil(done, 30000); }
  XWindow Trend(const std::string& name) { return FindXWindow(server.Name(), GetParam().trend, name); }

  testsupport::TempFolder folder{"beside-review"};
  testsupport::XServer server;
};

// About 10 s on a loaded machine: two programs start on the X server, and the trend program is shown,
// hidden and shown again by the review program's command before both end.
TEST_P(BesideReview, TheTrendsCommandShowsTheTrendProgramBesideTheReviewProgramUntilItCloses) {
  const Edition edition = GetParam();
  const std::string recording = folder / "DEMO.SIG";
  std::string out, errors;
  const testsupport::ChildEnd made = testsupport::RunProgram(
      {testsupport::BuildProgram("sigtool"), "create", recording, "--channels", "8", "--seconds", "120"}, &out, &errors);
  ASSERT_TRUE(made.exited && made.status == 0) << errors;

  testsupport::ChildProcess review;
  std::vector<std::string> environment = uitest::ProgramDriver::Environment();
  environment.insert(environment.end(), {"QT_QPA_PLATFORM", "DISPLAY=" + server.Name(), shelltest::kRemoteSession});
  ASSERT_TRUE(review.StartProgram({testsupport::BuildProgram(edition.review), recording}, environment));
  uitest::ProgramDriver person(review.Pid());
  // The review program's main window, once its child frame shows the recording.
  uitest::ProgramDriver::Window frame, child;
  ASSERT_TRUE(person.Await([&](const uitest::ProgramDriver::Window& w) { return !w.parent && w.visible && w.text.rfind(edition.review, 0) == 0; }, &frame));
  ASSERT_TRUE(person.Await([&](const uitest::ProgramDriver::Window& w) { return w.parent && w.text.find("DEMO") != std::string::npos; }, &child))
      << uitest::DumpWindows(person.Windows());
  // (A busy review program may not answer one search in time: the search is made until it does.)
  HWND main = nullptr;
  ASSERT_TRUE(Await([&] { return (main = ::FindWindow(nullptr, frame.text.c_str())) != nullptr; }));

  // Trends: the trend program starts beside it, below it on the screen, its graph list offered in reviewer
  // use of the standard workspace.
  ASSERT_TRUE(::PostMessage(main, WM_COMMAND, kTrendsCommand, 0));
  // Both editions' frames carry the program's title, with the recording's.
  const std::string trendTitle = "LivePlot - DEMO";
  HWND trend = nullptr;
  ASSERT_TRUE(Await([&] { return (trend = WindowBeginning(trendTitle)) != nullptr; })) << Titles();
  // The standard workspace: the review program's "EMPTY", and the browse edition's "glancer", which has no file.
  char title[256] = "";
  ::GetWindowText(trend, title, sizeof title);
  EXPECT_NE(std::string(title).find("Standard-Arbeitsbereich"), std::string::npos) << title;
  const DWORD trendProcess = ChildRunning(review.Pid(), edition.trend);
  ASSERT_NE(trendProcess, 0u) << "no process runs the build's " << edition.trend;
  // The X window is the frame's client area: the window's sizing border lies around it, the same on every
  // side when the frame has no caption.
  XWindow shown;
  ASSERT_TRUE(Await([&] {
    shown = Trend(trendTitle);
    return shown.viewable && shown.y - shown.x == 648;
  })) << shown.x << "," << shown.y << " " << shown.width << "x" << shown.height;
  const int border = shown.x;
  EXPECT_LT(border, 10);
  EXPECT_EQ(shown.width + 2 * border, 1920);
  EXPECT_EQ(shown.height + 2 * border, 402);
  HWND graphList = nullptr;
  if (edition.graphListAtStart) {
    ASSERT_TRUE(Await([&] { return (graphList = ::FindWindow(nullptr, kGraphListTitle)) != nullptr; }));
    ASSERT_TRUE(::PostMessage(graphList, WM_CLOSE, 0, 0));
    EXPECT_TRUE(Await([&] { return ::FindWindow(nullptr, kGraphListTitle) == nullptr; }));
  }
  // Trends again hides it, and once more shows it again.
  ASSERT_TRUE(::PostMessage(main, WM_COMMAND, kTrendsCommand, 0));
  EXPECT_TRUE(Await([&] { return !Trend(trendTitle).viewable; }));
  ASSERT_TRUE(::PostMessage(main, WM_COMMAND, kTrendsCommand, 0));
  EXPECT_TRUE(Await([&] { return Trend(trendTitle).viewable; }));
  // The review program's show offers the graph list again. The browse edition applies its own workspace and
  // offers none, neither now nor at its start, whose offer it would have handled before this show.
  if (edition.graphListAtStart) {
    ASSERT_TRUE(Await([&] { return (graphList = ::FindWindow(nullptr, kGraphListTitle)) != nullptr; }));
    ASSERT_TRUE(::PostMessage(graphList, WM_CLOSE, 0, 0));
    EXPECT_TRUE(Await([&] { return ::FindWindow(nullptr, kGraphListTitle) == nullptr; }));
  } else {
    EXPECT_EQ(::FindWindow(nullptr, kGraphListTitle), nullptr);
  }

  // Closing the review program ends the trend program.
  HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, trendProcess);
  ASSERT_NE(process, nullptr);
  ASSERT_TRUE(::PostMessage(main, WM_CLOSE, 0, 0));
  const testsupport::ChildEnd end = review.Wait(std::chrono::milliseconds(30000));
  EXPECT_TRUE(end.exited && end.status == 0) << "status " << end.status << " signal " << end.signal;
  // A trend program that stays names what holds it (a question, a dialog) among its windows.
  EXPECT_EQ(::WaitForSingleObject(process, 30000), WAIT_OBJECT_0) << Titles();
  ::CloseHandle(process);
}

INSTANTIATE_TEST_SUITE_P(Editions, BesideReview,
                         testing::Values(Edition{"TraceScope", "LivePlot", true}, Edition{"Glancer", "Skimview", false}),
                         [](const testing::TestParamInfo<Edition>& info) { return std::string(info.param.review); });

}  // namespace
