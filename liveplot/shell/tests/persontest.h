// What the person tests of the trend program share: LivePlot started from a shell on an X server of the
// test's own, over a recording of the recording tool and a workspace of the workspace tool, and driven
// through its own windows (the UI test driver for other processes); skipped without Xvfb.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "liveplot/workspace/sigfilemanager.h"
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

namespace persontest {


using Window = uitest::ProgramDriver::Window;
using Windows = std::vector<Window>;

using shelltest::kRemoteSession;
constexpr UINT kAppExit = 57665;

// The share of the picture's columns in the right tenth that hold ink: pixels neither of the picture's most
// common colour (the background) nor white.
inline double InkedShareOfLastTenth(const uitest::WindowPicture& picture) {
  const COLORREF background = uitest::MostCommonColour(picture);
  const int first = picture.width * 9 / 10;
  int inked = 0;
  for (int x = first; x < picture.width; ++x) {
    bool ink = false;
    for (int y = 0; y < picture.height && !ink; ++y) ink = picture.At(x, y) != background && picture.At(x, y) != RGB(255, 255, 255);
    inked += ink;
  }
  return picture.width > first ? static_cast<double>(inked) / (picture.width - first) : 0;
}

// The columns in which two pictures of a window differ within the middle half of its rows (below the title
// row, above the X axis).
inline std::set<int> ChangedColumns(const uitest::WindowPicture& before, const uitest::WindowPicture& after) {
  std::set<int> columns;
  if (before.width != after.width || before.height != after.height) return {-1};
  for (int x = 0; x < after.width; ++x)
    for (int y = after.height / 4; y < after.height * 3 / 4; ++y)
      if (before.At(x, y) != after.At(x, y)) {
        columns.insert(x);
        break;
      }
  return columns;
}

// The plot's left edge: the first column from the left in which the Y axis line, a line of one colour that
// is not the background's, runs through the middle half of the rows.
inline int PlotLeft(const uitest::WindowPicture& picture) {
  const COLORREF background = picture.At(picture.width - 1, 0);
  for (int x = 0; x < picture.width / 2; ++x) {
    const COLORREF line = picture.At(x, picture.height / 4);
    bool runs = line != background;
    for (int y = picture.height / 4; y < picture.height * 3 / 4 && runs; ++y) runs = picture.At(x, y) == line;
    if (runs) return x + 1;
  }
  return -1;
}

// The cursor's times in pane 1, "Aufgezeichnete Zeit hh:mm:ss  Verstrichene Zeit hh:mm:ss ", as seconds of
// the day and seconds elapsed; {-1, -1} for another text.
inline std::pair<int, int> CursorTimes(const std::vector<std::string>& panes) {
  int h = 0, m = 0, s = 0, eh = 0, em = 0, es = 0;
  char end = 0;
  if (panes.size() < 2 || std::sscanf(panes[1].c_str(), "Aufgezeichnete Zeit %2d:%2d:%2d  Verstrichene Zeit %2d:%2d:%2d%c",
                                      &h, &m, &s, &eh, &em, &es, &end) != 7 || end != ' ')
    return {-1, -1};
  return {h * 3600 + m * 60 + s, eh * 3600 + em * 60 + es};
}

// The workspace file, and the workspace of that name in the independent folder of a program started as from a
// remote session, read back by the workspace reader (null when it cannot be made).
inline std::unique_ptr<CLPWorkspace> ReadWorkspaceFile(CLivePlotDoc& document, const std::string& file) {
  CLPWorkspace* made = nullptr;
  if (CLPWorkspace::Create(&document, &made) != 0) return nullptr;
  std::unique_ptr<CLPWorkspace> workspace(made);
  CFile stored(platform::SuitePath(file).c_str(), CFile::modeRead);
  CArchive ar(&stored, CArchive::load);
  workspace->Serialize(ar, 1);
  return workspace;
}
inline std::unique_ptr<CLPWorkspace> ReadWorkspace(CLivePlotDoc& document, const std::string& name) {
  return ReadWorkspaceFile(document, shelltest::StartedProgramUserFolder() + "LivePlot/Workspace/Independent/" + name + ".lpw");
}

// What a graph's window shows once its trend reaches the end of the shown recording.
struct Look {
  std::string graph;
  std::function<bool(const uitest::WindowPicture&)> shows = [](const uitest::WindowPicture& picture) {
    return InkedShareOfLastTenth(picture) > 0.8;
  };
};

class LivePlotPerson : public testing::Test {
 protected:
  static constexpr UINT kGraphTypes = 1052;  // the graph list editor's type list
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    if (!testsupport::XServer::Available()) GTEST_SKIP() << "Xvfb and xwininfo are needed (tools/install-deps.sh)";
    ASSERT_TRUE(server.Start(screen)) << "no X server came up";
    // The program's folders, profile and rights of an earlier case go.
    std::filesystem::remove_all(User() + "LivePlot");
    std::filesystem::remove(Profile());
    std::filesystem::remove(User() + "KvDBase.Ini");
    std::filesystem::remove(User() + "PD.Dat");
  }
  // The graph list needs the catalogue's rights: the started program's user works with free access. The
  // catalogue of the user's "KvDBase.Ini" cannot be reached here, and the rights model falls back to the
  // user's rights cache for it: the connection text, 54 actions, a zero byte, security mode 0 and every
  // action's group mask 0.
  static void GrantFreeAccess() {
    const std::string catalogue = "(local)$Katalog";
    std::filesystem::create_directories(User());
    testsupport::WriteBytes(User() + "KvDBase.Ini", "[Database]\nDbConnectStr=" + catalogue + "\n");
    std::string cache = std::string(1, static_cast<char>(catalogue.size())) + catalogue + std::string("\x36\0\0\0", 4);
    cache += std::string(1 + 2 + 54 * 4, '\0');
    testsupport::WriteBytes(User() + "PD.Dat", cache);
    std::filesystem::permissions(User() + "PD.Dat",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  }
  // The type of that name chosen in the graph list editor's type list with the arrow keys, as a person does.
  static bool ChooseGraphType(uitest::ProgramPerson& person, const Window& editor, const std::string& type) {
    const Window types = person.Find(editor.handle, kGraphTypes);
    const std::vector<std::string> items = person.driver.Items(types.handle);
    const auto at = [&](const std::string& text) {
      for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == text) return static_cast<int>(i);
      return -1;
    };
    const int wanted = at(type), shown = at(types.text);
    if (wanted < 0 || shown < 0) return false;
    for (int i = shown; i != wanted; i += wanted > shown ? 1 : -1)
      if (!person.driver.TypeKey(types.handle, wanted > shown ? VK_DOWN : VK_UP)) return false;
    return person.driver.Await([&](const Window& w) { return w.handle == types.handle && w.text == type; }, nullptr);
  }
  // Waits until the shown graph window of that name has a picture that `looks` as it should. The window is
  // looked up afresh at each look: the first block the workspace computes makes its graph windows anew, so a
  // window found before that is gone.
  static bool AwaitGraphPicture(uitest::ProgramPerson& person, const std::string& name,
                                const std::function<bool(const uitest::WindowPicture&)>& looks) {
    return person.driver.AwaitWindows([&](const Windows& windows) {
      for (const Window& w : windows)
        if (w.visible && w.parent && w.text == name && looks(person.driver.Grab(w.handle))) return true;
      return false;
    });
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
  // The recording as the program reads it once every record is read: the whole seconds of its sections
  // and the clock time (seconds of the day) at which they begin; -1 each when it cannot be opened. The
  // recording tool's recordings begin at the clock's time, milliseconds and all: the sections begin at the
  // first sample of the next whole second and end after the second that holds the last sample, so that a
  // recording of n seconds of samples holds n whole seconds, or n - 1 when it began less than a sample's
  // span (4 ms at 256 Hz) after a whole second.
  struct SecondsRead {
    int seconds = -1;
    int startClock = -1;
  };
  static SecondsRead ReadSeconds(const std::string& recording) {
    CSigFileManager manager;
    SecondsRead read;
    if (manager.Open(FALSE, recording.c_str(), TRUE) != 1) return read;
    manager.UpdateSections(manager.GetNumRecordsAvailable());
    const CSDateTime start = manager.GetStartTime();
    read.seconds = manager.GetDuration();
    read.startClock = static_cast<int>(start.GetHour() * 3600 + start.GetMinute() * 60 + start.GetSecond());
    manager.Close();
    return read;
  }
  // Page Down in the graph, to the last quarter of an hour of the recording's whole seconds (from second 300
  // of 1,200, or 299 of 1,199 when the recording began just after a whole second): true once the cursor in
  // the status bar stands at its first second and the clock time a quarter's start after `startClock`, the
  // cursor's clock at the recording's start, which is checked against the start of the sections. The last
  // pass over the recording may add no more than its last second, which the shown quarter does not show: a
  // key pressed before that pass pages to where the computed data then ended, one second short, and the
  // person pages on once more (at the end a page on changes nothing). `from`: the cursor's second before.
  ::testing::AssertionResult PagesDownToTheLastQuarter(const std::string& recording, uint64_t graph, uint64_t bar,
                                                       int startClock, int from) {
    const SecondsRead read = ReadSeconds(recording);
    if (read.seconds != 1200 && read.seconds != 1199)
      return ::testing::AssertionFailure() << "the recording holds " << read.seconds << " whole seconds";
    if (startClock != read.startClock)
      return ::testing::AssertionFailure() << "the cursor's start " << startClock << ", the sections' " << read.startClock;
    const int lastQuarter = read.seconds - 900;
    const auto cursorTimes = [&] { return CursorTimes(driver->StatusPaneTexts(bar)); };
    if (!driver->TypeKey(graph, VK_NEXT)) return ::testing::AssertionFailure() << "no key";
    if (!driver->AwaitWindows([&](const Windows&) {
          const int second = cursorTimes().second;
          if (second > from && second < lastQuarter) driver->TypeKey(graph, VK_NEXT);
          return second == lastQuarter;
        }))
      return ::testing::AssertionFailure() << driver->StatusPaneTexts(bar).at(1);
    if (cursorTimes().first != (startClock + lastQuarter) % 86400)
      return ::testing::AssertionFailure() << "the clock at " << cursorTimes().first;
    return ::testing::AssertionSuccess();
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
  // Answers the program's message box (the suite's box, a dialog with the program's caption) with the button
  // of that text (empty: its last button) and gives its text and caption.
  std::string AnswerMessageBox(const std::string& answer = "") {
    Window box;
    if (!driver->Await([](const Window& w) { return !w.parent && w.visible && w.text == "LivePlot Message Box"; }, &box))
      return "";
    std::string text;
    Window button;
    for (const Window& w : driver->Windows()) {
      if (w.parent != box.handle || !w.visible) continue;
      if (w.className == "STATIC" && !w.text.empty()) text = w.text;
      if (w.className == "BUTTON" && (answer.empty() || w.text == answer)) button = w;
    }
    EXPECT_TRUE(driver->Press(button.handle));
    return text + "|" + box.text;
  }
  void Exit(uint64_t main) {
    ASSERT_TRUE(driver->Command(main, kAppExit));
    AwaitEnd();
  }
  // The program's end, with status 0.
  void AwaitEnd() {
    const testsupport::ChildEnd end = child->Wait(std::chrono::milliseconds(30000));
    EXPECT_TRUE(end.exited && end.status == 0) << "status " << end.status << " signal " << end.signal;
  }
  // Starts the program over the recording with the workspace "Demo" last open and waits until each graph's
  // window shows its trend up to the end of the shown recording, once the document has worked it through.
  void ShowsTrends(const std::string& recording, const std::string& title, const std::vector<Look>& looks) {
    Start("LivePlot", {"/D:\"" + recording + "\""});
    Window main;
    ASSERT_TRUE(AwaitMain(title, &main)) << uitest::DumpWindows(driver->Windows());
    for (const Look& look : looks) {
      SCOPED_TRACE(look.graph);
      Window window;
      ASSERT_TRUE(driver->Await([&](const Window& w) { return w.visible && w.text == look.graph; }, &window))
          << uitest::DumpWindows(driver->Windows());
      EXPECT_TRUE(driver->AwaitWindows([&](const Windows&) {
        const uitest::WindowPicture picture = driver->Grab(window.handle);
        return picture.width > 100 && look.shows(picture);
      }));
    }
    Exit(main.handle);
    EXPECT_EQ(LastOpen(), "Demo");
  }
  std::string LastOpen() {
    char text[256] = {};
    GetPrivateProfileString("Last Open", "File Name", "(none)", text, sizeof text, platform::SuitePath(Profile()).c_str());
    return text;
  }

  testsupport::TempFolder folder{"liveplot-person"};
  // The X server's screen; a fixture may set another one in its constructor (a test beside a peer program
  // takes the peer's, 1920 x 1080).
  std::string screen = "1280x1024x24";
  testsupport::XServer server;
  std::unique_ptr<testsupport::ChildProcess> child;
  std::unique_ptr<uitest::ProgramDriver> driver;
};

}  // namespace persontest
