// A person opens a recording in the trend program from its menu: LivePlot started without arguments on an X
// server of the test's own, the recording tool's recording chosen in the file dialog, the workspace of the
// workspace tool shown, the about box, the end, and the recording opened again from the recent-file list;
// skipped without Xvfb.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "persontest.h"

#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/programdriver.h"
#include "platform/ui/testsupport/programperson.h"

namespace personopentest {

using persontest::InkedShareOfLastTenth;
using persontest::Window;
using persontest::Windows;

constexpr UINT kOpenRecording = 32958;
constexpr UINT kFirstRecentFile = 57616;
constexpr UINT kAbout = 57664;
constexpr UINT kAboutTemplate = 16405;
// The main frame's MDI client window.
constexpr UINT kMdiClient = 59648;

class LivePlotPersonOpens : public persontest::LivePlotPerson {
 protected:
  // LivePlot started without arguments, its main window shown.
  void StartPlain(Window* main) {
    Start("LivePlot", {});
    person = std::make_unique<uitest::ProgramPerson>(child->Pid());
    ASSERT_TRUE(driver->Await([](const Window& w) { return !w.parent && w.visible && w.text == "LivePlot"; }, main))
        << person->Screen();
  }
  // The workspace's two graph windows shown in a child frame that fills the frame's client area, each with
  // its trend drawn to the end of the recording.
  void ShowsTheWorkspace(const Window& main) {
    for (const char* graph : {"CDSA C3", "CFM C3"}) {
      SCOPED_TRACE(graph);
      Window window;
      ASSERT_TRUE(driver->Await([&](const Window& w) { return w.visible && w.text == graph; }, &window))
          << person->Screen();
      EXPECT_TRUE(driver->AwaitWindows([&](const Windows&) {
        const uitest::WindowPicture picture = driver->Grab(window.handle);
        return picture.width > 100 && InkedShareOfLastTenth(picture) > 0.8;
      }));
    }
    // The child frame, maximised: as large as the MDI client around it.
    Window client, frame;
    for (const Window& w : driver->Windows()) {
      if (w.parent == main.handle && w.id == kMdiClient) client = w;
      if (client.handle && w.parent == client.handle && w.visible) frame = w;
    }
    ASSERT_NE(frame.handle, 0u) << person->Screen();
    EXPECT_GE(frame.rect.Width(), client.rect.Width());
    EXPECT_GE(frame.rect.Height(), client.rect.Height());
  }
  std::string ProfileValue(const char* section, const char* key) {
    char text[512] = {};
    GetPrivateProfileString(section, key, "(none)", text, sizeof text, platform::SuitePath(Profile()).c_str());
    return text;
  }

  std::unique_ptr<uitest::ProgramPerson> person;
};

// About 10 s: two starts of the program on the X server, each computing ten minutes of a recording.
TEST_F(LivePlotPersonOpens, ARecordingChosenInTheFileDialogShowsTheWorkspaceAndComesBackFromTheRecentFiles) {
  const std::string recording = MakeRecording(600);
  Run("lpworkspace", {"create", "Demo", "--cdsa", "C3", "--cfm", "C3", "--last-open"});
  Window main;
  StartPlain(&main);

  ASSERT_TRUE(driver->Command(main.handle, kOpenRecording));
  Window dialog;
  ASSERT_TRUE(driver->Await([](const Window& w) { return !w.parent && w.visible && w.templateId == FILEOPENORD; },
                            &dialog))
      << person->Screen();
  ASSERT_TRUE(person->Type(person->Find(dialog.handle, edt1), recording));
  ASSERT_TRUE(person->Close(dialog, IDOK));
  ShowsTheWorkspace(main);

  ASSERT_TRUE(driver->Command(main.handle, kAbout));
  Window about;
  ASSERT_TRUE(driver->Await([](const Window& w) { return !w.parent && w.visible && w.templateId == kAboutTemplate; },
                            &about))
      << person->Screen();
  ASSERT_TRUE(person->Close(about, IDOK));
  Exit(main.handle);
  EXPECT_EQ(ProfileValue("Recent File List", "File1"), platform::SuitePath(recording));

  // Started again, the first recent file opens it without a dialog.
  StartPlain(&main);
  ASSERT_TRUE(driver->Command(main.handle, kFirstRecentFile));
  ShowsTheWorkspace(main);
  for (const Window& w : driver->Windows()) EXPECT_NE(w.templateId, static_cast<UINT>(FILEOPENORD)) << w.text;
  Exit(main.handle);
}

}  // namespace personopentest
