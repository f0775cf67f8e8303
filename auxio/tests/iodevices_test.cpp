/*
 * Tests the digital input, digital output and photic devices against simulated drivers. Each goes
 * through Open, Init, use, Release and Close in that order, and the logged commands show which of
 * these calls really reached the driver. Use before Init is a failed precondition, counted in
 * s_reports, while a refusal by the driver is kept as the device's last error.
 */
#include "auxio/iodevices.h"

#include <vector>

#include "simdrivers.h"

namespace {

using auxiotest::DriverPath;
using simdriver::kLoaded;
using simdriver::kUnloaded;
using Commands = std::vector<int32_t>;

class SimpleDevices : public auxiotest::DriverTest {};

TEST_F(SimpleDevices, DigitalInputReadsOnlyWhileRunning) {
  simdriver::AcquisitionSettings settings;
  // The top bit is set, so a word read as a signed value would come out negative and fail the
  // comparison.
  settings.inputWord = 0xA5C3;
  simdriver::SetSettings(settings);
  CDinDev input;
  ASSERT_EQ(input.Open(DriverPath("simdin").c_str()), 1);
  EXPECT_EQ(input.Read(), 0);  // never initialised
  EXPECT_EQ(s_reports, 1);
  ASSERT_EQ(input.Init(), 1);
  EXPECT_TRUE(input.IsInitialized() && input.IsActive());
  EXPECT_EQ(input.Read(), 0xA5C3);
  simdriver::FailCommand("simdin", KVDRV_DIN_READ, 768);
  // A failed read gives 0, just as an input with all bits clear would; only the last error tells
  // the two apart.
  EXPECT_EQ(input.Read(), 0);
  EXPECT_EQ(input.GetShowLastError(0, nullptr), 768u);
  EXPECT_EQ(input.Release(), 1);
  EXPECT_EQ(input.Release(), 1);  // not running any more: no command
  EXPECT_EQ(input.Close(), 1);
  // Two reads are logged, the good one and the refused one. The read before Init and the second
  // Release never reached the driver.
  EXPECT_EQ(simdriver::TakeCommands("simdin"),
            (Commands{kLoaded, KVDRV_OPEN, KVDRV_API_VERSION, KVDRV_DIN_INIT, KVDRV_DIN_READ, KVDRV_DIN_READ,
                      KVDRV_DIN_RELEASE, KVDRV_CLOSE, kUnloaded}));
  EXPECT_EQ(s_reports, 1);
}

TEST_F(SimpleDevices, DigitalOutputSendsTheValueItself) {
  CDoutDev output;
  ASSERT_EQ(output.Open(DriverPath("simdout").c_str()), 1);
  ASSERT_EQ(output.Init(), 1);
  EXPECT_EQ(output.Write(0x8001), 1);
  simdriver::FailCommand("simdout", KVDRV_DOUT_WRITE, 773);
  EXPECT_EQ(output.Write(3), 0);
  EXPECT_EQ(output.GetShowLastError(0, nullptr), 773u);
  // A refused release still leaves the device released.
  simdriver::FailCommand("simdout", KVDRV_DOUT_RELEASE, 801);
  EXPECT_EQ(output.Release(), 0);
  EXPECT_FALSE(output.IsInitialized() || output.IsActive());
  output.Close();
  std::vector<simdriver::Call> writes;
  for (const simdriver::Call& call : simdriver::TakeCalls())
    if (call.command == KVDRV_DOUT_WRITE) writes.push_back(call);
  ASSERT_EQ(writes.size(), 2u);
  // The word itself is the command's parameter, not a pointer to it, and it arrives as 32769
  // without sign extension.
  EXPECT_EQ(writes[0].parameter, 0x8001);
  EXPECT_EQ(writes[1].parameter, 3);
  EXPECT_EQ(s_reports, 0);
}

TEST_F(SimpleDevices, PhoticPlaysThreeWordsAndCloseReleasesFirst) {
  {
    CPhoticDev photic;
    ASSERT_EQ(photic.Open(DriverPath("simphotic").c_str()), 1);
    EXPECT_EQ(photic.Play(10, 100), 0);  // not initialised yet
    EXPECT_EQ(s_reports, 1);
    ASSERT_EQ(photic.Init(), 1);
    EXPECT_EQ(photic.Play(10, 100), 1);
    // The destructor closes, and closing releases first.
  }
  // Taken only once, since taking empties the log; the list of commands is built from this copy
  // while the parameters are checked.
  const std::vector<simdriver::Call> calls = simdriver::TakeCalls();
  std::vector<int32_t> commands;
  for (const simdriver::Call& call : calls) {
    commands.push_back(call.command);
    if (call.command == KVDRV_PHOTIC_INIT || call.command == KVDRV_PHOTIC_RELEASE) {
      EXPECT_EQ(call.parameter, 1);
    }
    if (call.command == KVDRV_PHOTIC_PLAY) {
      // Play(10, 100) becomes three 16-bit words, low byte first: a leading 1, then 10 as 0A 00
      // and 100 as 64 00.
      EXPECT_EQ(call.bytes, (std::vector<uint8_t>{0x01, 0x00, 0x0A, 0x00, 0x64, 0x00}));
    }
  }
  // Only one play command: the Play before Init was stopped by its precondition.
  EXPECT_EQ(commands, (Commands{kLoaded, KVDRV_OPEN, KVDRV_API_VERSION, KVDRV_PHOTIC_INIT, KVDRV_PHOTIC_PLAY,
                                KVDRV_PHOTIC_RELEASE, KVDRV_CLOSE, kUnloaded}));
}

TEST_F(SimpleDevices, InitOfAClosedDeviceFailsItsPrecondition) {
  CDinDev input;
  EXPECT_EQ(input.Init(), 0);
  EXPECT_EQ(s_reports, 1);
  // Having nothing to release or close counts as success, so both may follow a failed Init.
  EXPECT_EQ(input.Release(), 1);
  EXPECT_EQ(input.Close(), 1);
  simdriver::FailCommand("simdin", KVDRV_DIN_INIT, 770);
  ASSERT_EQ(input.Open(DriverPath("simdin").c_str()), 1);
  // The driver refuses this time, so the device is open but not initialised and keeps the driver's
  // code 770.
  EXPECT_EQ(input.Init(), 0);
  EXPECT_FALSE(input.IsInitialized());
  EXPECT_EQ(input.GetShowLastError(0, nullptr), 770u);
}

}  // namespace
