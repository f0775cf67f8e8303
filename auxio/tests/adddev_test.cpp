/*
 * Tests CAddDev, which loads a driver library, opens it and sends it commands, against simulated
 * libraries. A test opens a TestDev or uses the static calls, forces a refusal with
 * simdriver::FailCommand, then compares the return value, the stored error and the commands the
 * library logged. Taking the log also empties it, so each check sees only what happened since the
 * last one. Failed preconditions are counted apart from error codes, in s_reports.
 */
#include "auxio/adddev.h"

#include <cstring>
#include <filesystem>
#include <vector>

#include "auxio/auxiomodule.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "platform/ui/windownumber.h"
#include "simdrivers.h"
#include "testsupport/tempfolder.h"

namespace {

using auxiotest::DriverPath;
using simdriver::kLoaded;
using simdriver::kUnloaded;
using Commands = std::vector<int32_t>;

// Opens up the protected error recording for the tests.
class TestDev : public CAddDev {
 public:
  // Closes when the object leaves its scope, also after an ASSERT has ended the test early, so no
  // library stays loaded for the next test.
  ~TestDev() override { Close(); }
  using CAddDev::SetError;
};

class Binding : public auxiotest::DriverTest {};

TEST_F(Binding, OpenFailuresLeaveTheObjectClosedWithTheirCodeAndText) {
  // A failOpenWith of 0 forces nothing. The error is the code the device must keep after the
  // failed Open, and textId names the Auxio string that must be given for it.
  struct Case {
    const char* library;
    int32_t failOpenWith;
    DWORD error;
    UINT textId;
    Commands commands;  // what the library saw
  } cases[] = {
      {"simmissing", 0, 784, 22, {}},
      {"simnoentry", 0, 787, 28, {kLoaded, kUnloaded}},
      // Another interface version: unloaded without being closed.
      {"simoldapi", 0, 3, 21, {kLoaded, KVDRV_OPEN, KVDRV_API_VERSION, kUnloaded}},
      {"simdin", 786, 786, 20, {kLoaded, KVDRV_OPEN, kUnloaded}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    // The failure is set on simdin whatever the case, so it matters only in the last one; the
    // other three libraries fail by themselves.
    simdriver::FailCommand("simdin", KVDRV_OPEN, c.failOpenWith);
    {
      // The inner scope destroys the device before its commands are taken, so the lists also prove
      // that the destructor sends no KVDRV_CLOSE after a failed Open.
      TestDev device;
      EXPECT_EQ(device.Open(DriverPath(c.library).c_str()), 0);
      EXPECT_FALSE(device.IsOpened());
      CString text;
      EXPECT_EQ(device.GetShowLastError(0, &text), c.error);
      EXPECT_STREQ(text, AuxioLoadString(c.textId));
      EXPECT_FALSE(text.IsEmpty());
    }
    EXPECT_EQ(simdriver::TakeCommands(c.library), c.commands);
  }
  TestDev device;
  // These two codes have texts in Auxio itself, so they need no loaded driver and s_reports stays
  // at 0.
  device.SetError(786);
  CString text;
  device.GetShowLastError(0, &text);
  EXPECT_STREQ(text, "Aucun amplificateur connect\xE9.");
  device.SetError(3);
  device.GetShowLastError(0, &text);
  // The literal is split because a hex escape takes every hex digit that follows: unsplit, the c
  // of "chec" would become part of \xC9.
  EXPECT_STREQ(text, "\xC9" "chec g\xE9n\xE9ral du dispositif.");
  EXPECT_EQ(s_reports, 0);
}

TEST_F(Binding, OpenAndCloseAGoodDriver) {
  TestDev device;
  ASSERT_EQ(device.Open(DriverPath("simdin").c_str()), 1);
  EXPECT_TRUE(device.IsOpened());
  _KVTADD_Version_Info version{};
  ASSERT_EQ(device.GetDriverVersion(&version), 1);
  EXPECT_EQ(version.wMajor, 1);
  simdriver::FailCommand("simdin", KVDRV_CLOSE, 801);
  // A refused close unloads all the same and tells the driver's code.
  EXPECT_EQ(device.Close(), 0);
  EXPECT_FALSE(device.IsOpened());
  EXPECT_EQ(device.GetShowLastError(0, nullptr), 801u);
  EXPECT_EQ(device.Close(), 1);  // nothing loaded
  // One KVDRV_CLOSE only: the second Close found nothing loaded and sent no command.
  EXPECT_EQ(simdriver::TakeCommands("simdin"),
            (Commands{kLoaded, KVDRV_OPEN, KVDRV_API_VERSION, KVDRV_DRIVER_VERSION, KVDRV_CLOSE, kUnloaded}));
}

TEST_F(Binding, LoadingLeavesTheCurrentFolderAsItWas) {
  testsupport::TempFolder elsewhere{"auxiocwd"};
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(elsewhere.path());
  TestDev device;
  const int opened = device.Open(DriverPath("simacq").c_str());
  const std::filesystem::path during = std::filesystem::current_path();
  // The results are kept in locals and the old folder is restored before anything is checked,
  // because the current folder belongs to the whole process.
  device.Close();
  std::filesystem::current_path(before);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(during, std::filesystem::path(elsewhere.path()));
}

TEST_F(Binding, DriverTextOnlyWhenTheDriverOffersOne) {
  // The simulated driver holds the error text in both cases; only the capability flag decides
  // whether Auxio passes it on.
  struct Case {
    uint32_t capabilities;
    const char* text;
  } cases[] = {{0, ""}, {KVDRV_CAN_TELL_ERROR, "Kanal 3 ohne Elektrode"}};
  for (const Case& c : cases) {
    simdriver::AcquisitionSettings settings;
    settings.capabilities = c.capabilities;
    settings.errorText = "Kanal 3 ohne Elektrode";
    simdriver::SetSettings(settings);
    TestDev device;
    ASSERT_EQ(device.Open(DriverPath("simacq").c_str()), 1);
    // Unlike 786 or 3 above, 1023 gets its text from the driver, so it needs one that is loaded.
    device.SetError(1023);
    CString text;
    EXPECT_EQ(device.GetShowLastError(0, &text), 1023u);
    EXPECT_STREQ(text, c.text);
    simdriver::TakeCalls();
    // A device query that fails keeps the driver's own code.
    simdriver::FailCommand("simacq", KVDRV_DEVICE_INFO, 768);
    // The text now stays empty even for a driver that can tell errors, and the 768 of the failed
    // query must not replace the 1023 being looked up.
    device.SetError(1023);
    EXPECT_EQ(device.GetShowLastError(0, &text), 1023u);
    EXPECT_STREQ(text, "");
    // Takes the forced failure back, so that the device query works again in the next pass.
    simdriver::FailCommand("simacq", KVDRV_DEVICE_INFO, 0);
  }
  TestDev closed;
  // Code 0 means no error and is accepted without a driver, hence no report.
  closed.SetError(0);
  EXPECT_EQ(closed.GetShowLastError(0, nullptr), 0u);
  EXPECT_EQ(s_reports, 0);
  closed.SetError(1023);  // needs a loaded driver
  EXPECT_EQ(s_reports, 1);
}

TEST_F(Binding, LastErrorIsShownOnlyWhenAskedAndPresent) {
  uitest::StartToolkit();
  uitest::TakeMessageBoxes();
  TestDev device;
  // Starts with some text to show that the call empties it when there is no error.
  CString text = "alt";
  EXPECT_EQ(device.GetShowLastError(1, &text), 0u);
  EXPECT_STREQ(text, "");
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());

  device.SetError(769);
  EXPECT_EQ(device.GetShowLastError(0, nullptr), 769u);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  uitest::AnswerMessageBox(IDOK);
  // Reading the error does not clear it: the silent call above and this one both return 769.
  EXPECT_EQ(device.GetShowLastError(1, nullptr), 769u);
  const std::vector<uitest::ShownMessageBox> shown = uitest::TakeMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_STREQ(shown[0].text, "Le dispositif est introuvable.");
  // The low four bits of a message box type hold the buttons and the next four the icon, so each
  // part is masked out and compared alone.
  EXPECT_EQ(shown[0].type & 0xF0u, static_cast<UINT>(MB_ICONERROR));
  EXPECT_EQ(shown[0].type & 0x0Fu, static_cast<UINT>(MB_OK));
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

TEST_F(Binding, OneCallLoadsNeverOpenOrClose) {
  _KVADD_Device_Info info{};
  // The static calls need no device object: each loads the library, sends its one command and
  // unloads it again.
  ASSERT_EQ(CAddDev::GetDeviceInfo(DriverPath("simacq").c_str(), &info), 1);
  EXPECT_STREQ(reinterpret_cast<const char*>(info.DriverData), "Simulated amplifier");
  EXPECT_EQ(simdriver::TakeCommands("simacq"), (Commands{kLoaded, KVDRV_DEVICE_INFO, kUnloaded}));

  uitest::StartToolkit();
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, "STATIC", "Besitzer", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
  EXPECT_EQ(CAddDev::Install(DriverPath("simacq").c_str(), owner.m_hWnd, 0x1234), 1);
  EXPECT_EQ(CAddDev::Uninstall(DriverPath("simacq").c_str(), owner.m_hWnd, 7), 1);
  const std::vector<simdriver::Call> calls = simdriver::TakeCalls();
  // Three entries for each call: load, command, unload. Install fills 0 to 2 and Uninstall 3 to 5,
  // which puts the commands at 1 and 4.
  ASSERT_EQ(calls.size(), 6u);
  EXPECT_EQ(calls[1].command, KVDRV_INSTALL);
  EXPECT_EQ(calls[4].command, KVDRV_UNINSTALL);
  // The window travels as its 32-bit number, and the number leads back to the window.
  _KVTADD_Install_Info sent{};
  // Must hold before the copy below, which would otherwise read past the recorded bytes.
  ASSERT_EQ(calls[1].bytes.size(), sizeof sent);
  std::memcpy(&sent, calls[1].bytes.data(), sizeof sent);
  EXPECT_EQ(ULongToHwnd(sent.hWnd), owner.m_hWnd);
  EXPECT_EQ(sent.dwValue, 0x1234u);

  // Three ways to fail, all returning 0: the driver refuses the command, the library is missing,
  // or it lacks the entry point.
  simdriver::FailCommand("simacq", KVDRV_INSTALL, 770);
  EXPECT_EQ(CAddDev::Install(DriverPath("simacq").c_str(), owner.m_hWnd, 0), 0);
  EXPECT_EQ(CAddDev::GetDeviceInfo(DriverPath("simmissing").c_str(), &info), 0);
  EXPECT_EQ(CAddDev::Install(DriverPath("simnoentry").c_str(), owner.m_hWnd, 0), 0);
  owner.DestroyWindow();
}

TEST_F(Binding, CommandsOfAClosedDeviceFailTheirPrecondition) {
  TestDev device;
  _KVADD_Device_Info info{};
  _KVTADD_Version_Info version{};
  EXPECT_EQ(device.GetDeviceInfo(&info), 0);
  EXPECT_EQ(device.GetApiVersion(&version), 0);
  EXPECT_EQ(device.Install(nullptr, 0), 0);
  EXPECT_EQ(device.Configure(nullptr), 0);
  // One report for each of the four calls. A failed precondition leaves no error code behind, so
  // the last error is still 0.
  EXPECT_EQ(s_reports, 4);
  EXPECT_EQ(device.GetShowLastError(0, nullptr), 0u);
}

}  // namespace
