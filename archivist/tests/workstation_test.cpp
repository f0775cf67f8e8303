// CTools' operations on the workstation: the restart after the reboot-recovery dialog, through a recording
// power service, and the search for the recorder's window among the top-level windows.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "archivist/storage/tools.h"
#include "auxio/recoverrebootdlg.h"
#include "platform/base/power.h"
#include "platform/ui/frame.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/testdriver.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"

namespace {

class RecordingPower : public platform::PowerService {
 public:
  bool MayRestart() override { return true; }
  DWORD Restart() override {
    ++restarts;
    return refuse ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
  }
  int restarts = 0;
  bool refuse = false;
};

TEST(Workstation, TheRestartFollowsTheRecoveryDialog) {
  uitest::StartToolkit();
  uitest::ClearScripts();
  uitest::TakeUnexpectedDialogs();
  RecordingPower power;
  platform::SetPowerService(&power);
  struct Case {
    const char* what;
    bool ok;
    bool refuse;
    int result;
    int restarts;
  } cases[] = {
      {"cancelled", false, false, 0, 0},
      {"OK", true, false, 1, 1},
      {"OK, the service refuses", true, true, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    power.restarts = 0;
    power.refuse = c.refuse;
    uitest::OnDialog(IDD_RECOVER_REBOOT, [&](uitest::DialogDriver& d) {
      if (!c.ok) {
        d.Click(IDCANCEL);
        return;
      }
      uitest::AnswerMessageBox(IDYES);  // the dialog's own confirmation
      d.Click(IDOK);
    });
    EXPECT_EQ(CTools::AskForReboot(nullptr), c.result);
    EXPECT_EQ(power.restarts, c.restarts);
  }
  power.restarts = 0;
  CTools::Reboot();
  EXPECT_EQ(power.restarts, 1);
  platform::SetPowerService(nullptr);
  uitest::TakeMessageBoxes();
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

TEST(Workstation, TheRecorderIsFoundByTheStartOfItsTitle) {
  uitest::StartToolkit();
  EXPECT_EQ(CTools::IsRecorderRunning(), 0);
  struct Case {
    const char* title;
    int found;
  } cases[] = {
      {"Kaltwinde Rekorder - Aufnahme 12", 1},
      {"Aufnahme des Patienten Meier: Kaltwinde Rekorder", 0},  // after the 31st character
      {"kaltwinde rekorder", 0},                                // letter case counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // A frame deletes itself when its window is destroyed.
    auto* frame = new CFrameWnd;
    ASSERT_TRUE(frame->Create(nullptr, c.title));
    EXPECT_EQ(CTools::IsRecorderRunning(), c.found);
    frame->DestroyWindow();
  }
  EXPECT_EQ(CTools::IsRecorderRunning(), 0);
}

TEST(Workstation, TheRecorderIsFoundInAnotherProcess) {
  uitest::StartToolkit();
  struct Case {
    const char* title;
    int found;
  } cases[] = {
      {"Kaltwinde Rekorder - Aufnahme 12", 1},
      {"Aufnahme des Patienten Meier: Kaltwinde Rekorder", 0},  // after the 31st character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The program shows a window with the title until it is told to end (WM_USER + 5), 20 s at most.
    testsupport::ChildProcess recorder;
    ASSERT_TRUE(recorder.Start([&] {
      std::string output;
      const std::string helper = testsupport::BuildProgram("platform_ui_remotewnd_helper");
      return testsupport::RunProgram({helper, c.title}, &output).Succeeded() ? 0 : 1;
    }));
    ASSERT_TRUE(uitest::PumpUntil([&] { return FindWindow(nullptr, c.title) != nullptr; }, 60000));
    EXPECT_EQ(CTools::IsRecorderRunning(), c.found);
    ::SendMessage(FindWindow(nullptr, c.title), WM_USER + 5, 0, 0);
    EXPECT_TRUE(recorder.Wait(std::chrono::seconds(60)).Succeeded());
    EXPECT_TRUE(uitest::PumpUntil([&] { return FindWindow(nullptr, c.title) == nullptr; }, 30000));
  }
  EXPECT_EQ(CTools::IsRecorderRunning(), 0);
}

}  // namespace
