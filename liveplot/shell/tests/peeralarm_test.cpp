// The trend program beside the recorder stand-in, started in this process in observer mode on a recording
// that grows while it follows it: a graph whose alarm limits the new values cross sends its alarm to the
// stand-in's main window, which logs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "commons/commonsutil.h"
#include "kitmodule.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "modulekit.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/testdriver.h"
#include "shelltest.h"
#include "testsupport/buildtree.h"
#include "testsupport/childprocess.h"
#include "workbench/framework/ddeexec.h"
#include "workspacetest.h"

namespace {

class PeerAlarm : public shelltest::ShellTest {
 protected:
  void TearDown() override {
    ShellTest::TearDown();
    if (CLivePlotApp::GetDdeInstance()) KvtDdeClose(CLivePlotApp::GetDdeInstance(), CLivePlotApp::GetDdeConversation());
    CLivePlotApp::SetDdeLinkForTesting(0, nullptr);
    CLivePlotApp::SetStartModesForTesting(FALSE, FALSE);
  }
  CLivePlotDoc* Live() { return app->GetCurrentDocument(); }
  int State() { return Live()->GetSigFileManager()->GetState(); }
  // The clock moves on by `ms`, the due ticks run and the pass a tick started is waited for.
  void Pass(int ms) {
    clock.Advance(static_cast<ULONGLONG>(ms));
    uitest::PumpMessages();
    EXPECT_TRUE(uitest::PumpUntil([&] { return !Live()->IsCalculating() && State() != 2; }, 20000));
    uitest::PumpMessages();
  }
  // Passes until a follow-up closed the recording (the workspace caught up), at most `most`.
  void PassesUntilClosed(int most) {
    int wait = 5;
    for (int n = 0; n < most && State() != 0; ++n) {
      Pass(wait);
      wait = std::max(Live()->GetNextPeriod(), 10);
    }
  }
};

TEST_F(PeerAlarm, AGraphWhoseLimitsTheGrowingRecordingCrossesSendsItsAlarmToTheRecordersWindow) {
  // 60 s of the recording, 30 of them written: the ECG channel holds 1, from second 30 on 50.
  modulekit::KitRecording growing(folder / "LIVE.SIG", {{60, 0}},
                                  [](UINT channel, LONG second, LONG) {
                                    return static_cast<float>(channel == 2 && second >= 30 ? 50 : 1);
                                  },
                                  30);
  ASSERT_TRUE(growing.IsWritten());
  std::unique_ptr<CKitModule> trend = workspacetest::KitModule("Trend EKG", "EKG", 0, 0, 0.1, 0.8);
  trend->SetAlarmSettings(10, -999999, 1, 1);
  trend->SetAlarmStatus(2);
  PutWorkspace("Nacht", {trend.get()});

  // The recorder: its window logs what reaches it.
  const std::string log = folder / "recorder.log";
  testsupport::WriteBytes(folder / "script.txt", "wait 120000\n");
  testsupport::ChildProcess recorder;
  ASSERT_TRUE(recorder.StartProgram({testsupport::BuildProgram("recorder"), "liveplot", folder / "script.txt", log}));
  ASSERT_TRUE(uitest::PumpUntil([] { return ::FindWindow(nullptr, "Kaltwinde Rekorder") != nullptr; }, 30000));

  const CString workspace = CString(KvtGetUserPath()) + "LivePlot\\Workspace\\Independent\\Nacht";
  ASSERT_TRUE(Start(("/O:\"REG\" /Y:\"L\" /F:\"" + growing.GetPath() + "\" /W:\"").c_str() + workspace +
                    "\" /S:1 /L:0 /T:0 /R:800 /B:600#"));
  ASSERT_NE(Live(), nullptr);
  ASSERT_EQ(Live()->GetActiveWorkspaceName(), "Nacht");
  ASSERT_TRUE(uitest::PumpUntil([&] { return testsupport::ReadBytes(log).find("connected\n") != std::string::npos; },
                                30000));
  // What was recorded before the start raises no alarm; the records that come while the program follows do.
  PassesUntilClosed(50);
  ASSERT_EQ(State(), 0);
  CSigFileManager writer;
  ASSERT_TRUE(growing.Grow(writer, 30));
  writer.Close();
  Pass(Live()->GetNextPeriod());
  PassesUntilClosed(50);
  CString title;
  Frame()->GetWindowText(title);
  EXPECT_TRUE(uitest::PumpUntil(
      [&] { return testsupport::ReadBytes(log).find("copydata: 44419 ") != std::string::npos; }, 20000));
  const std::string logged = testsupport::ReadBytes(log);
  const size_t alarm = logged.find("copydata: 44419 ");
  ASSERT_NE(alarm, std::string::npos) << logged;
  const std::string line = logged.substr(alarm, logged.find('\n', alarm) - alarm);
  EXPECT_NE(line.find(" Trend EKG, 50, alarm time"), std::string::npos) << line;
  EXPECT_NE(line.find("Amax: 10, Amin: -999999, T1: 1, T2: 1\\x00 from " + std::string(title.GetString())),
            std::string::npos)
      << line;
  // The program's service goes: the recorder ends.
  KvtDdeClose(CLivePlotApp::GetDdeInstance(), CLivePlotApp::GetDdeConversation());
  CLivePlotApp::SetDdeLinkForTesting(0, nullptr);
  EXPECT_TRUE(uitest::PumpUntil([&] { return testsupport::ReadBytes(log).find("disconnected\n") != std::string::npos; },
                                30000));
  EXPECT_TRUE(recorder.Wait(std::chrono::milliseconds(30000)).Succeeded()) << testsupport::ReadBytes(log);
}

}  // namespace
