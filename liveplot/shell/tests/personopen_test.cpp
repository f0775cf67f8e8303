// A person opens a recording in the trend program from its menu: LivePlot started without arguments on an X
// server of the test's own, the recording tool's recording chosen in the file dialog, the workspace of the
// workspace tool shown, the about box, the end, and the recording opened again from the recent-file list;
// skipped without Xvfb.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/programdriver.h"
#include "platform/ui/testdriver.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "testsupport/startedprogram.h"
#include "testsupport/tempfolder.h"
#include "testsupport/xserver.h"

namespace personopentest {

using Window = uitest::ProgramDriver::Window;
using Windows = std::vector<Window>;

constexpr UINT kOpenRecording = 32958;
constexpr UINT kFirstRecentFile = 57616;
constexpr UINT kAbout = 57664;
constexpr UINT kAboutTemplate = 16405;
constexpr UINT kExitProgram = 57665;
// The main frame's MDI client window.
constexpr UINT kMdiClient = 59648;

std::string Listing(const Windows& windows) {
  std::string out;
  for (const Window& w : windows)
    out += std::to_string(w.handle) + " in " + std::to_string(w.parent) + " id " + std::to_string(w.id) + " " +
           w.className + " \"" + w.text + "\" template " + std::to_string(w.templateId) + (w.visible ? " visible" : "") +
           "\n";
  return out;
}

// The share of the picture's columns in its right tenth that hold a pixel neither of the picture's most
// common colour (the background) nor white: a trend drawn to the end of the shown recording.
double DrawnShareOfRightTenth(const uitest::WindowPicture& picture) {
  std::map<COLORREF, size_t> colours;
  for (COLORREF c : picture.pixels) ++colours[c];
  COLORREF background = 0;
  size_t most = 0;
  for (const auto& [colour, count] : colours)
    if (count > most) most = count, background = colour;
  const int first = picture.width * 9 / 10;
  int drawn = 0;
  for (int x = first; x < picture.width; ++x) {
    bool ink = false;
    for (int y = 0; y < picture.height && !ink; ++y) ink = picture.At(x, y) != background && picture.At(x, y) != RGB(255, 255, 255);
    drawn += ink;
  }
  return picture.width > first ? static_cast<double>(drawn) / (picture.width - first) : 0;
}

class LivePlotPersonOpens : public testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    if (!testsupport::XServer::Available()) GTEST_SKIP() << "Xvfb and xwininfo are needed (tools/install-deps.sh)";
    ASSERT_TRUE(server.Start()) << "no X server came up";
    std::filesystem::remove_all(User() + "LivePlot");
    std::filesystem::remove(Profile());
  }
  static std::string User() { return shelltest::StartedProgramUserFolder(); }
  static std::string Profile() { return User() + "LivePlot.ini"; }
  // A tool or the program of the build, as its user runs it (with the program's user folder).
  static std::vector<std::string> Command(const std::string& program, const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{testsupport::BuildProgram(program)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return argv;
  }
  void Run(const std::string& tool, const std::vector<std::string>& arguments) {
    std::string out, errors;
    const testsupport::ChildEnd end = testsupport::RunProgram(Command(tool, arguments), &out, &errors,
                                                              {shelltest::kRemoteSession});
    ASSERT_TRUE(end.Succeeded()) << tool << ": " << errors;
  }
  // LivePlot started without arguments, its main window shown.
  void StartPlain(Window* main) {
    std::vector<std::string> environment = uitest::ProgramDriver::Environment();
    environment.insert(environment.end(), {"QT_QPA_PLATFORM", "DISPLAY=" + server.Name(), shelltest::kRemoteSession});
    child = std::make_unique<testsupport::ChildProcess>();
    ASSERT_TRUE(child->StartProgram(Command("LivePlot", {}), environment));
    driver = std::make_unique<uitest::ProgramDriver>(child->Pid());
    ASSERT_TRUE(driver->Await([](const Window& w) { return !w.parent && w.visible && w.text == "LivePlot"; }, main))
        << Listing(driver->Windows());
  }
  // The window's descendant with the control id; an empty one when none.
  Window Find(uint64_t ancestor, UINT id) {
    std::set<uint64_t> inside{ancestor};
    for (const Window& w : driver->Windows()) {
      if (!inside.count(w.parent)) continue;
      inside.insert(w.handle);
      if (w.id == id) return w;
    }
    return Window{};
  }
  // Clicks into the edit and types the text as keys (a letter, digit or blank with its key, another character
  // with its text alone), until the edit shows it.
  bool Type(const Window& edit, const std::string& typed) {
    if (!driver->ClickCenter(edit)) return false;
    for (const char c : typed) {
      const char key[2] = {c, 0};
      const auto byte = static_cast<unsigned char>(c);
      const UINT vk = std::isalnum(byte) || c == ' ' ? static_cast<UINT>(std::toupper(byte)) : 0;
      if (!driver->TypeKey(edit.handle, vk, key)) return false;
    }
    return driver->Await([&](const Window& w) { return w.handle == edit.handle && w.text == typed; }, nullptr);
  }
  bool AwaitGone(uint64_t handle) {
    return driver->AwaitWindows([&](const Windows& windows) {
      for (const Window& w : windows)
        if (w.handle == handle && w.visible) return false;
      return true;
    });
  }
  // The workspace's two graph windows shown in a child frame that fills the frame's client area, each with
  // its trend drawn to the end of the recording.
  void ShowsTheWorkspace(const Window& main) {
    for (const char* graph : {"CDSA C3", "CFM C3"}) {
      SCOPED_TRACE(graph);
      Window window;
      ASSERT_TRUE(driver->Await([&](const Window& w) { return w.visible && w.text == graph; }, &window))
          << Listing(driver->Windows());
      EXPECT_TRUE(driver->AwaitWindows([&](const Windows&) {
        const uitest::WindowPicture picture = driver->Grab(window.handle);
        return picture.width > 100 && DrawnShareOfRightTenth(picture) > 0.8;
      }));
    }
    // The child frame, maximised: as large as the MDI client around it.
    Window client, frame;
    for (const Window& w : driver->Windows()) {
      if (w.parent == main.handle && w.id == kMdiClient) client = w;
      if (client.handle && w.parent == client.handle && w.visible) frame = w;
    }
    ASSERT_NE(frame.handle, 0u) << Listing(driver->Windows());
    EXPECT_GE(frame.rect.Width(), client.rect.Width());
    EXPECT_GE(frame.rect.Height(), client.rect.Height());
  }
  void Exit(const Window& main) {
    ASSERT_TRUE(driver->Command(main.handle, kExitProgram));
    const testsupport::ChildEnd end = child->Wait(std::chrono::milliseconds(30000));
    EXPECT_TRUE(end.Succeeded()) << "status " << end.status << " signal " << end.signal;
  }
  std::string ProfileValue(const char* section, const char* key) {
    char text[512] = {};
    GetPrivateProfileString(section, key, "(none)", text, sizeof text, platform::SuitePath(Profile()).c_str());
    return text;
  }

  testsupport::TempFolder folder{"liveplot-person-open"};
  testsupport::XServer server;
  std::unique_ptr<testsupport::ChildProcess> child;
  std::unique_ptr<uitest::ProgramDriver> driver;
};

// About 10 s: two starts of the program on the X server, each computing ten minutes of a recording.
TEST_F(LivePlotPersonOpens, ARecordingChosenInTheFileDialogShowsTheWorkspaceAndComesBackFromTheRecentFiles) {
  const std::string recording = folder / "DEMO.SIG";
  Run("sigtool", {"create", recording, "--seconds", "600", "--channels", "8"});
  Run("lpworkspace", {"create", "Demo", "--cdsa", "C3", "--cfm", "C3", "--last-open"});
  Window main;
  StartPlain(&main);

  ASSERT_TRUE(driver->Command(main.handle, kOpenRecording));
  Window dialog;
  ASSERT_TRUE(driver->Await([](const Window& w) { return !w.parent && w.visible && w.templateId == FILEOPENORD; },
                            &dialog))
      << Listing(driver->Windows());
  ASSERT_TRUE(Type(Find(dialog.handle, edt1), recording));
  ASSERT_TRUE(driver->Press(Find(dialog.handle, IDOK).handle));
  ASSERT_TRUE(AwaitGone(dialog.handle));
  ShowsTheWorkspace(main);

  ASSERT_TRUE(driver->Command(main.handle, kAbout));
  Window about;
  ASSERT_TRUE(driver->Await([](const Window& w) { return !w.parent && w.visible && w.templateId == kAboutTemplate; },
                            &about))
      << Listing(driver->Windows());
  ASSERT_TRUE(driver->Press(Find(about.handle, IDOK).handle));
  ASSERT_TRUE(AwaitGone(about.handle));
  Exit(main);
  EXPECT_EQ(ProfileValue("Recent File List", "File1"), platform::SuitePath(recording));

  // Started again, the first recent file opens it without a dialog.
  StartPlain(&main);
  ASSERT_TRUE(driver->Command(main.handle, kFirstRecentFile));
  ShowsTheWorkspace(main);
  for (const Window& w : driver->Windows()) EXPECT_NE(w.templateId, static_cast<UINT>(FILEOPENORD)) << w.text;
  Exit(main);
}

}  // namespace personopentest
