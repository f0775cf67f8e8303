// For a person: LivePlot beside the recorder (its stand-in) on an X server of the test's own with the
// recorder's screen, docked below the recorder without a caption, hidden when the ICU local workspace is
// missing, docked again, maximised with its caption, and closed by the recorder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "persontest.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/startedprogram.h"

namespace {

// LivePlot's main window as the X server holds it: mapped or not, its place and size there, its title and
// whether the window manager is to draw a caption for it (the title decoration of its window-manager hints).
struct XPlace {
  bool found = false;
  bool mapped = false;
  int x = 0, y = 0, width = 0, height = 0;
  std::string title;
  bool caption = false;
};

class RemoteWindowPerson : public persontest::LivePlotPerson {
 protected:
  RemoteWindowPerson() { screen = "1920x1080x24"; }
  std::string X(const char* tool, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{tool, "-display", server.Name()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string out, errors;
    testsupport::RunProgram(argv, &out, &errors);
    return out;
  }
  // The top-level X window of LivePlot's main frame: the one with the program's window class.
  XPlace MainWindow() {
    XPlace place;
    std::istringstream tree(X("/usr/bin/xwininfo", {"-root", "-children"}));
    for (std::string line; std::getline(tree, line);) {
      if (line.find(": (\"LivePlot\" \"LivePlot\")") == std::string::npos) continue;
      const size_t start = line.find("0x");
      if (start == std::string::npos) continue;
      const std::string id = line.substr(start, line.find(' ', start) - start);
      const std::string info = X("/usr/bin/xwininfo", {"-id", id});
      place.found = true;
      place.mapped = info.find("Map State: IsViewable") != std::string::npos;
      const auto number = [&](const char* label) {
        const size_t at = info.find(label);
        return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + std::strlen(label));
      };
      place.x = number("Absolute upper-left X:");
      place.y = number("Absolute upper-left Y:");
      place.width = number("Width:");
      place.height = number("Height:");
      // "_NET_WM_NAME(UTF8_STRING) = "LivePlot"" and "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = flags, functions,
      // decorations, ...": the title decoration is 0x8.
      const std::string properties = X("/usr/bin/xprop", {"-id", id, "_NET_WM_NAME", "_MOTIF_WM_HINTS"});
      const size_t name = properties.find("_NET_WM_NAME(UTF8_STRING) = \"");
      if (name != std::string::npos) {
        const size_t from = name + std::strlen("_NET_WM_NAME(UTF8_STRING) = \"");
        place.title = properties.substr(from, properties.find('"', from) - from);
      }
      unsigned flags = 0, functions = 0, decorations = 0;
      const size_t hints = properties.find("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = ");
      if (hints != std::string::npos &&
          std::sscanf(properties.c_str() + hints + std::strlen("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = "), "%x, %x, %x",
                      &flags, &functions, &decorations) == 3) {
        place.caption = !(flags & 0x2) || (decorations & 0x8);
      }
      return place;
    }
    return place;
  }
  std::string Log() const { return testsupport::ReadBytes(folder / "recorder.log"); }
  // The script's step n waits until the test has seen what came before it and says so.
  std::string Await(int n) const { return "await " + std::string(folder / ("seen" + std::to_string(n))) + "\n"; }
  void Seen(int n) const { testsupport::WriteBytes(folder / ("seen" + std::to_string(n)), ""); }
  std::string Shown() {
    const XPlace x = MainWindow();
    return "found " + std::to_string(x.found) + " mapped " + std::to_string(x.mapped) + " at " + std::to_string(x.x) +
           "," + std::to_string(x.y) + " " + std::to_string(x.width) + "x" + std::to_string(x.height) + " \"" +
           x.title + "\" caption " + std::to_string(x.caption);
  }
};

// The X server holds a window's client and menu area; its border and caption are the window manager's, around
// it. Docked below the recorder, the window (0, 648)-(1920, 1050) has no caption: it lies around the X window
// by its border alone, the same on every side.
bool DockedBelowWithoutCaption(const XPlace& x) {
  const int left = x.x - 0, top = x.y - 648, right = 1920 - (x.x + x.width), bottom = 1050 - (x.y + x.height);
  return x.mapped && !x.caption && left == top && top == right && right == bottom && left >= 0 && left < 10;
}

// The recorder's script goes on to its next step once the test has seen the step before (its "await" lines).
// The whole run, with LivePlot's start and end, takes a few seconds.
TEST_F(RemoteWindowPerson, BesideTheRecorderLivePlotIsDockedHiddenDockedAgainMaximisedAndClosed) {
  // The recorder's screen.
  const std::string root = X("/usr/bin/xwininfo", {"-root"});
  EXPECT_NE(root.find("Width: 1920"), std::string::npos) << root;
  EXPECT_NE(root.find("Height: 1080"), std::string::npos) << root;
  const std::string recording = MakeRecording(60);
  const std::string tile = "<OBSTILEHORZ> /L:0 /T:648 /R:1920 /B:1050#\n";
  // LivePlot starts above the recorder's own window and is docked below it; the observer's workspace folder
  // holds no ICU local workspace. After the close the script is held by a step the test never says it has
  // seen: the stand-in then ends with the LivePlot it started, however long LivePlot takes to end.
  const std::string script =
      "start /O:\"REG\" /Y:\"0\" /H:0 /S:1 /L:0 /T:0 /R:1920 /B:640 /U: /P: /D:# /F:\"" + recording +
      "\" /W:\"C:\\Beobachter\\EMPTY\"\n" + tile + Await(1) + "<OBSICURECEIVEWKSP> 1\n" + Await(2) + tile + Await(3) +
      "<OBSMAXIMIZE>\n" + Await(4) + "<OBSCLOSE>\n" + Await(5);
  testsupport::WriteBytes(folder / "script.txt", script);
  testsupport::ChildProcess recorder;
  ASSERT_TRUE(recorder.StartProgram(
      {testsupport::BuildProgram("recorder"), "liveplot", folder / "script.txt", folder / "recorder.log"},
      {"QT_QPA_PLATFORM", "DISPLAY=" + server.Name(), persontest::kRemoteSession}));
  // Docked below the recorder without a caption: the window 1920 x 402 at 0, 648.
  EXPECT_TRUE(uitest::PumpUntil([&] { return DockedBelowWithoutCaption(MainWindow()); }, 30000))
      << Shown() << "\n" << Log();
  Seen(1);
  // No ICU local workspace: the graphs go and the window is hidden, after the close notice.
  EXPECT_TRUE(uitest::PumpUntil([&] { return MainWindow().found && !MainWindow().mapped; }, 20000)) << Shown();
  EXPECT_NE(Log().find("execute <LPCLOSE> 1050.000000,1920.000000#\n"), std::string::npos) << Log();
  Seen(2);
  // Docked again.
  EXPECT_TRUE(uitest::PumpUntil([&] { return DockedBelowWithoutCaption(MainWindow()); }, 20000)) << Shown();
  Seen(3);
  // Maximised over the whole screen, with its caption and its title.
  EXPECT_TRUE(uitest::PumpUntil(
      [&] {
        const XPlace x = MainWindow();
        return x.mapped && x.caption && x.x == 0 && x.width == 1920 && x.y > 0 && x.title == "LivePlot";
      },
      20000))
      << Shown();
  Seen(4);
  // The recorder's close ends LivePlot with status 0, which the stand-in reports; it then ends too (at the
  // latest after its lifetime of 180 s, with status 1: the wait is longer than that).
  const testsupport::ChildEnd end = recorder.Wait(std::chrono::milliseconds(200000));
  EXPECT_TRUE(end.exited && end.status == 0) << "status " << end.status << " signal " << end.signal << "\n" << Log();
  EXPECT_NE(Log().find("send <OBSCLOSE>: acknowledged\n"), std::string::npos) << Log();
  EXPECT_NE(Log().find("ended 0\n"), std::string::npos) << Log();
}

}  // namespace
