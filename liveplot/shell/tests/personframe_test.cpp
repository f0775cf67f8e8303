// A person at the trend program's main frame: LivePlot started as a program with "/D:" on an X server of the
// test's own, over a recording of the recording tool whose last workspace the workspace tool wrote, driven
// through its own windows: its bars, the graph menu with the graph toolbar's Y range, the View menu, the
// Workspace menu and the close with its question; skipped without Xvfb. The programs of the build and their
// links beside the libraries, and the browse edition's start.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "platform/ui/programdriver.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/testdriver.h"
#include "prompter/kvmsgbox.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/startedprogram.h"
#include "testsupport/tempfolder.h"
#include "testsupport/xserver.h"

namespace personframetest {

using Window = uitest::ProgramDriver::Window;
using Windows = std::vector<Window>;

constexpr UINT kMainBar = 32847, kGraphBar = 32848, kCDSBar = 32992, kStatusBar = 59393;
constexpr UINT kThirdGraph = 1003;
constexpr UINT kFirstWorkspace = 2000;
constexpr UINT kStandardPlacement = 32966;

std::string Listing(const Windows& windows) {
  std::string out;
  for (const Window& w : windows)
    out += std::to_string(w.handle) + " in " + std::to_string(w.parent) + " id " + std::to_string(w.id) + " " +
           w.className + " \"" + w.text + "\"" + (w.visible ? " visible" : "") + "\n";
  return out;
}

class LivePlotFramePerson : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    if (!testsupport::XServer::Available()) GTEST_SKIP() << "Xvfb and xwininfo are needed (tools/install-deps.sh)";
    ASSERT_TRUE(server.Start()) << "no X server came up";
    std::filesystem::remove_all(shelltest::StartedProgramUserFolder() + "LivePlot");
    std::filesystem::remove(shelltest::StartedProgramUserFolder() + "LivePlot.ini");
  }
  // A tool of the build, with the program's user folder.
  void Run(const std::string& tool, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{testsupport::BuildProgram(tool)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string out, errors;
    const testsupport::ChildEnd end = testsupport::RunProgram(argv, &out, &errors, {shelltest::kRemoteSession});
    ASSERT_TRUE(end.exited && end.status == 0) << tool << ": " << errors;
  }
  void Start(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> environment = uitest::ProgramDriver::Environment();
    environment.push_back("QT_QPA_PLATFORM");
    environment.push_back("DISPLAY=" + server.Name());
    environment.push_back(shelltest::kRemoteSession);
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    child = std::make_unique<testsupport::ChildProcess>();
    ASSERT_TRUE(child->StartProgram(argv, environment));
    driver = std::make_unique<uitest::ProgramDriver>(child->Pid());
  }
  // The child of the window with the id and class.
  bool ChildOf(uint64_t parent, UINT id, const std::string& className, Window* found) {
    return driver->Await(
        [&](const Window& w) { return w.parent == parent && w.id == id && w.className == className; }, found);
  }

  testsupport::TempFolder folder{"liveplot-frame-person"};
  testsupport::XServer server;
  std::unique_ptr<testsupport::ChildProcess> child;
  std::unique_ptr<uitest::ProgramDriver> driver;
};

// About 5 s: the program computes ten minutes of a recording on the X server and is driven through it.
TEST_F(LivePlotFramePerson, TheBarsMenusAndCloseOfADirectOpen) {
  const std::string recording = folder / "DEMO.SIG";
  Run("sigtool", {"create", recording, "--seconds", "600", "--channels", "8"});
  Run("lpworkspace", {"create", "Demo", "--cfm", "C3", "--std", "C4", "--range", "-20:20", "--std", "C3", "--name",
                      "Mittel C3", "--range", "0:250", "--last-open"});
  Run("lpworkspace", {"create", "Abend", "--cfm", "C4"});
  Start(testsupport::BuildProgram("LivePlot"), {"/D:\"" + recording + "\""});
  Window main;
  ASSERT_TRUE(driver->Await([](const Window& w) { return !w.parent && w.visible && w.text.find("Demo") != std::string::npos; },
                            &main))
      << Listing(driver->Windows());

  // The main, graph and CDS tool bars and the status bar.
  std::vector<UINT> shown;
  for (const uitest::BarPlace& place : driver->BarLayout(main.handle))
    if (place.visible) shown.push_back(place.id);
  EXPECT_EQ(shown, (std::vector<UINT>{kMainBar, kGraphBar, kCDSBar, kStatusBar}));

  // The graph menu's third graph becomes the selected one: the graph toolbar shows its Y range.
  Window graphBar, lower, upper;
  // The bars stand in the frame's dock bars.
  ASSERT_TRUE(driver->Await([&](const Window& w) { return w.id == kGraphBar && w.visible; }, &graphBar))
      << Listing(driver->Windows());
  ASSERT_TRUE(driver->Await([&](const Window& w) { return w.parent == graphBar.handle && w.id == 1; }, &lower));
  ASSERT_TRUE(driver->Await([&](const Window& w) { return w.parent == graphBar.handle && w.id == 2; }, &upper));
  ASSERT_TRUE(driver->Command(main.handle, kThirdGraph));
  EXPECT_TRUE(driver->AwaitWindows([&](const Windows& windows) {
    std::string low, high;
    for (const Window& w : windows) {
      if (w.handle == lower.handle) low = w.text;
      if (w.handle == upper.handle) high = w.text;
    }
    return low == "0" && high == "250";
  })) << Listing(driver->Windows());

  // "Ansicht" hides the graph toolbar.
  ASSERT_TRUE(driver->Command(main.handle, kGraphBar));
  EXPECT_TRUE(driver->AwaitWindows([&](const Windows& windows) {
    for (const Window& w : windows)
      if (w.handle == graphBar.handle) return !w.visible;
    return false;
  }));

  // The Workspace menu lists the other workspace of the folder: its first entry opens it.
  ASSERT_TRUE(driver->Command(main.handle, kFirstWorkspace));
  EXPECT_TRUE(driver->Await([](const Window& w) { return !w.parent && w.text.find("Abend") != std::string::npos; },
                            &main))
      << Listing(driver->Windows());

  // The close box with a modified workspace: the question answered No, and the program ends with status 0.
  ASSERT_TRUE(driver->Command(main.handle, kStandardPlacement));
  HWND frame = ::FindWindow(nullptr, main.text.c_str());
  ASSERT_NE(frame, nullptr);
  ASSERT_TRUE(::PostMessage(frame, WM_CLOSE, 0, 0));
  Window box, no;
  ASSERT_TRUE(driver->Await([](const Window& w) { return !w.parent && w.visible && w.text == "LivePlot Message Box"; },
                            &box))
      << Listing(driver->Windows());
  std::string question;
  for (const Window& w : driver->Windows())
    if (w.parent == box.handle && w.className == "STATIC" && !w.text.empty()) question = w.text;
  EXPECT_EQ(question, "Wollen Sie den Arbeitsbereich speichern?");
  ASSERT_TRUE(ChildOf(box.handle, KVID_NO, "BUTTON", &no)) << Listing(driver->Windows());
  ASSERT_TRUE(driver->Press(no.handle));
  const testsupport::ChildEnd end = child->Wait(std::chrono::milliseconds(30000));
  EXPECT_TRUE(end.exited && end.status == 0) << "status " << end.status << " signal " << end.signal;
}

// ---- Programs -----------------------------------------------------------------------------------------------

TEST(LivePlotPrograms, BothEditionsLieInTheProgramFolderWithLinksBesideTheLibraries) {
  for (const char* program : {"LivePlot", "Skimview"}) {
    SCOPED_TRACE(program);
    const std::filesystem::path file = testsupport::BuildProgram(program);
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
    const std::filesystem::path link = file.parent_path().parent_path() / "lib" / program;
    ASSERT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(std::filesystem::read_symlink(link), std::filesystem::path("../bin") / program);
    EXPECT_EQ(std::filesystem::canonical(link), std::filesystem::canonical(file));
  }
}

TEST_F(LivePlotFramePerson, SkimviewEndsAtOnceWithoutArgumentsAndThroughItsLinkRunsTheBrowseEdition) {
  const std::filesystem::path link =
      std::filesystem::path(testsupport::BuildProgram("Skimview")).parent_path().parent_path() / "lib" / "Skimview";
  Start(link, {});
  testsupport::ChildEnd end = child->Wait(std::chrono::milliseconds(30000));
  EXPECT_TRUE(end.exited) << "signal " << end.signal;

  const std::string recording = folder / "DEMO.SIG";
  Run("sigtool", {"create", recording, "--seconds", "60", "--channels", "8"});
  Start(link, {"/D:\"" + recording + "\""});
  // The browse edition names its windows and its frame after itself.
  Window main;
  ASSERT_TRUE(driver->Await([](const Window& w) { return !w.parent && w.visible && w.text.rfind("LivePlot", 0) == 0; },
                            &main))
      << Listing(driver->Windows());
  // The browse edition offers no graph list: its button on the main toolbar is disabled.
  Window mainBar;
  ASSERT_TRUE(driver->Await([&](const Window& w) { return w.id == kMainBar && w.visible; }, &mainBar));
  EXPECT_TRUE(driver->AwaitWindows([&](const Windows&) { return !driver->Button(mainBar.handle, 32782).enabled; }));
  ASSERT_TRUE(driver->Command(main.handle, 57665));
  end = child->Wait(std::chrono::milliseconds(30000));
  EXPECT_TRUE(end.exited && end.status == 0) << "status " << end.status << " signal " << end.signal;
}

}  // namespace personframetest
