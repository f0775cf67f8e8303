/*
 * Exercises the base acquisition device against the simulated driver "simacq", covering set-up,
 * state rules, the thread, modes, device time and channel mapping. A test sets the driver's
 * behaviour through simdriver, drives a ProbeDev through Open, Init and Start, and waits on its
 * event for the acquisition thread. It then compares the handler counts, error codes and the
 * commands the driver received. Taking the commands also empties the driver's list, so each check
 * covers only what came since the previous one.
 */
#include "auxio/acqdev.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/base/sync.h"
#include "platform/base/systime.h"
#include "simdrivers.h"

namespace {

using auxiotest::DriverPath;
using Commands = std::vector<int32_t>;

// Counts what the acquisition thread hands over, and signals `arrived` once `wanted` records came.
class ProbeDev : public CAqcDev {
 public:
  // A manual-reset event: once set it stays set, so a wait that begins after the records came
  // still succeeds.
  ProbeDev() : arrived(CreateEvent(nullptr, TRUE, FALSE, nullptr)) {}
  ~ProbeDev() override {
    // The thread must end first, as its handlers set the event that is closed next and use the
    // members of this class.
    Close();
    CloseHandle(arrived);
  }
  HANDLE Thread() const { return m_hThread; }
  int InitChannels(WORD channels, WORD samples = 8, CString* text = nullptr) {
    // Counts outside 1 to 128 still get one element, so that Init receives a valid pointer and
    // refuses because of the count alone.
    properties.assign(channels > 0 && channels <= 128 ? channels : 1, _KVTADD_Channel_Properties{});
    return Init(nullptr, samples, 256, channels, properties.data(), text, 0, 0);
  }

  std::vector<_KVTADD_Channel_Properties> properties;
  HANDLE arrived;
  std::atomic<int> wanted{1};
  // Atomic because the acquisition thread increments them while the test's thread may read them.
  std::atomic<int> records{0}, impedances{0}, statuses{0}, annotations{0}, testsOn{0}, testsOff{0}, deblocks{0};

 protected:
  int OnRecord(const _KVTADD_Record*) override {
    // With >= instead of ==, the event is also set if `wanted` has already been passed.
    if (++records >= wanted) SetEvent(arrived);
    return 1;
  }
  int OnImpedance(const _KVTADD_Impedance_Values*) override { return ++impedances, 1; }
  int OnStatus(const _KVTADD_Status_Values*) override { return ++statuses, 1; }
  int OnAnnotation(const _KVTADD_Annotation*) override { return ++annotations, 1; }
  int OnETestOn() override { return ++testsOn, 1; }
  int OnETestOff() override { return ++testsOff, 1; }
  int OnDeblockOff() override {
    ++deblocks;
    SetEvent(arrived);
    return 1;
  }
};

class Acquisition : public auxiotest::DriverTest {
 protected:
  static DWORD LastError(CAddDev& device) { return device.GetShowLastError(0, nullptr); }
  static int32_t CountOf(const Commands& commands, int32_t command) {
    return static_cast<int32_t>(std::count(commands.begin(), commands.end(), command));
  }
};

TEST_F(Acquisition, InitChecksChannelsAndSamplesBeforeTheDriver) {
  struct Case {
    WORD channels;
    WORD samples;
    DWORD error;
    // How often the base fixture's report counter must rise: of these cases, only 129 channels is
    // reported as well as refused.
    int reports;
  } cases[] = {{0, 8, 789, 0}, {129, 8, 789, 1}, {4, 65, 790, 0}, {4, 0, 790, 0}};
  for (const Case& c : cases) {
    ProbeDev device;
    ASSERT_EQ(device.Open(DriverPath("simacq").c_str()), 1);
    // Drops the commands of the opening, so the empty list checked below shows that the refused
    // set-up did not reach the driver.
    simdriver::TakeCalls();
    s_reports = 0;
    EXPECT_EQ(device.InitChannels(c.channels, c.samples), 0);
    EXPECT_EQ(LastError(device), c.error);
    EXPECT_EQ(s_reports, c.reports);
    EXPECT_FALSE(device.IsInitialized());
    EXPECT_TRUE(simdriver::TakeCommands("simacq").empty());
  }
}

TEST_F(Acquisition, InitHandsBackTheDriversPropertiesAndReleasesFirstWhenRepeated) {
  ProbeDev device;
  ASSERT_EQ(device.Open(DriverPath("simacq").c_str()), 1);
  CString text;
  ASSERT_EQ(device.InitChannels(3, 8, &text), 1);
  EXPECT_STREQ(text, "Simulated amplifier: 3 channels at 256 Hz");
  EXPECT_FLOAT_EQ(device.properties[2].fStdCal1, -3276.8f);
  // Initialising a second time must release the first set-up on its own, which the command list
  // below shows as a release between two initialisations.
  ASSERT_EQ(device.InitChannels(5), 1);
  EXPECT_EQ(simdriver::TakeCommands("simacq"),
            (Commands{simdriver::kLoaded, KVDRV_OPEN, KVDRV_API_VERSION, KVDRV_ACQ_INIT, KVDRV_ACQ_RELEASE,
                      KVDRV_ACQ_INIT}));
  // A refused set-up leaves the device uninitialised with the driver's code.
  simdriver::FailCommand("simacq", KVDRV_ACQ_INIT, 799);
  EXPECT_EQ(device.InitChannels(5), 0);
  EXPECT_EQ(LastError(device), 799u);
  EXPECT_FALSE(device.IsInitialized());
}

TEST_F(Acquisition, StateRulesOfTheStartAndStop) {
  ProbeDev device;
  ASSERT_EQ(device.Open(DriverPath("simacq").c_str()), 1);
  ASSERT_EQ(device.InitChannels(2), 1);
  EXPECT_EQ(device.Stop(), 1);  // never started: the driver is not asked
  EXPECT_EQ(device.SetSubSamplingRates(nullptr), 0);
  EXPECT_EQ(LastError(device), 1u);
  auto* rates = reinterpret_cast<_KVTADD_Subsampling_Rates*>(device.properties.data());
  EXPECT_EQ(device.SetSubSamplingRates(rates), 1);
  // Two calls were made but one command is expected: the null rates were refused before the driver
  // was asked.
  Commands commands = simdriver::TakeCommands("simacq");
  EXPECT_EQ(CountOf(commands, KVDRV_ACQ_STOP), 0);
  EXPECT_EQ(CountOf(commands, KVDRV_SUBSAMPLING), 1);

  // A start the driver refuses must leave neither a thread nor an active device, and must pass on
  // the driver's code 779.
  simdriver::FailCommand("simacq", KVDRV_ACQ_START, 779);
  EXPECT_EQ(device.Start(), 0);
  EXPECT_EQ(LastError(device), 779u);
  EXPECT_EQ(device.Thread(), nullptr);
  EXPECT_FALSE(device.IsActive());
  // Code 0 lifts the simulated failure, so the next start succeeds.
  simdriver::FailCommand("simacq", KVDRV_ACQ_START, 0);

  ASSERT_EQ(device.Start(), 1);
  EXPECT_NE(device.Thread(), nullptr);
  EXPECT_EQ(device.SetSubSamplingRates(rates), 0);  // while active
  EXPECT_EQ(LastError(device), 1u);
  _KVTADD_EStimulation_Info stimulation{};
  // Refused with error 1 although the device is active, because ElecStimInit has not run yet; the
  // same call succeeds after it.
  EXPECT_EQ(device.ElecStimStart(&stimulation), 0);
  EXPECT_EQ(LastError(device), 1u);
  ASSERT_EQ(device.ElecStimInit(&stimulation), 1);
  EXPECT_EQ(stimulation.wCount, 3);
  EXPECT_EQ(device.ElecStimStart(&stimulation), 1);
  EXPECT_EQ(device.ElecStimStop(), 1);
  EXPECT_EQ(device.SetMode(5), 0);
  EXPECT_EQ(LastError(device), 793u);
  // The driver's own code 768 is not passed on here: GetMode returns 0 and the device reports 794.
  simdriver::FailCommand("simacq", KVDRV_GET_MODE, 768);
  EXPECT_EQ(device.GetMode(), 0);
  EXPECT_EQ(LastError(device), 794u);
  ASSERT_EQ(device.Stop(), 1);
  EXPECT_EQ(device.Thread(), nullptr);
  commands = simdriver::TakeCommands("simacq");
  // The list was emptied before the start, so a count of 0 proves that the rates set during
  // acquisition were refused without asking the driver.
  EXPECT_EQ(CountOf(commands, KVDRV_SUBSAMPLING), 0);
  EXPECT_EQ(CountOf(commands, KVDRV_ACQ_STOP), 1);
  EXPECT_EQ(s_reports, 0);
}

TEST_F(Acquisition, TheThreadDrainsOnTheEventAndWithoutIt) {
  // The second round runs without the driver's data event, so the thread must find the records by
  // itself.
  for (bool signalled : {true, false}) {
    SCOPED_TRACE(signalled);
    simdriver::AcquisitionSettings settings;
    settings.signalEvent = signalled;
    settings.annotationEvery = 2;
    simdriver::SetSettings(settings);
    ProbeDev device;
    // At 32 records a second, 8 records take about 0.25 s and 20 about 0.63 s, both well inside
    // the 3 second wait.
    device.wanted = signalled ? 8 : 20;  // 8 samples at 256 Hz: 32 records a second
    ASSERT_EQ(device.Open(DriverPath("simacq").c_str()), 1);
    ASSERT_EQ(device.InitChannels(2), 1);
    ASSERT_EQ(device.Start(), 1);
    ASSERT_EQ(WaitForSingleObject(device.arrived, 3000), WAIT_OBJECT_0);
    EXPECT_EQ(LastError(device), 0u);
    ASSERT_EQ(device.Stop(), 1);
    // Lower bounds only, since the exact number depends on how long the thread ran before the
    // stop.
    EXPECT_GE(device.statuses.load(), 1);
    EXPECT_GE(device.annotations.load(), 1);
  }
}

TEST_F(Acquisition, ModesReachTheirHandlers) {
  ProbeDev device;
  // Records can then not set the event, so the wait below ends only through OnDeblockOff.
  device.wanted = 1 << 30;  // only the end of the deblocking signals
  ASSERT_EQ(device.Open(DriverPath("simacq").c_str()), 1);
  ASSERT_EQ(device.InitChannels(2), 1);
  ASSERT_EQ(device.Start(), 1);
  // Entering the impedance mode must call OnETestOn once, and changing from it to deblocking must
  // call OnETestOff once.
  ASSERT_EQ(device.SetMode(KVDRV_MODE_IMPEDANCE), 1);
  EXPECT_EQ(device.GetMode(), KVDRV_MODE_IMPEDANCE);
  _KVTADD_Impedance_Values values{};
  EXPECT_EQ(device.ETestInit(&values), 1);
  ASSERT_EQ(device.SetMode(KVDRV_MODE_DEBLOCK), 1);
  ASSERT_EQ(WaitForSingleObject(device.arrived, 3000), WAIT_OBJECT_0);  // the deblocking ended
  // Stopping before the counters are read ends the thread, so they can no longer change.
  ASSERT_EQ(device.Stop(), 1);
  EXPECT_EQ(device.testsOn.load(), 1);
  EXPECT_EQ(device.testsOff.load(), 1);
  EXPECT_EQ(device.deblocks.load(), 1);
}

TEST_F(Acquisition, DeviceTimeFollowsTheDriversTicks) {
  SYSTEMTIME start{};
  start.wYear = 2026;
  start.wMonth = 3;
  start.wDay = 9;
  start.wHour = 10;
  // A clock that the test moves itself makes the time comparison exact, without waiting.
  platform::TestClock clock(start);
  platform::SetClock(&clock);
  simdriver::AcquisitionSettings settings;
  settings.trueFrequency = 256.0;
  // 512 ticks at 256 Hz are 2 seconds, matching the 2000 ms by which the clock is advanced below.
  settings.reportedTick = 512;
  simdriver::SetSettings(settings);
  ProbeDev device;
  ASSERT_EQ(device.Open(DriverPath("simacq").c_str()), 1);
  ASSERT_EQ(device.InitChannels(2), 1);
  EXPECT_DOUBLE_EQ(device.GetTrueFrequency(256, 2), 256.0);
  // Zero channels have no frequency; CRecAqcDev::Init relies on this 0.0 to refuse a set-up.
  EXPECT_DOUBLE_EQ(device.GetTrueFrequency(256, 0), 0.0);
  EXPECT_EQ(LastError(device), 789u);
  ASSERT_EQ(device.Start(), 1);
  const CSDateTime started = CSDateTime::GetTickCount();
  clock.Advance(2000);
  EXPECT_TRUE(device.GetTickCount() == started + CSTimeSpan(2.0));
  EXPECT_EQ(device.IsAcquisitionNormal(), 1);
  settings.tickNotNormal = true;
  simdriver::SetSettings(settings);
  EXPECT_EQ(device.IsAcquisitionNormal(), 0);
  ASSERT_EQ(device.Stop(), 1);
  EXPECT_EQ(device.IsAcquisitionNormal(), 0);
  // The clock is a local object, so it must be taken out of use before it is destroyed, or later
  // tests would read a dead one.
  platform::SetClock(nullptr);
}

TEST_F(Acquisition, ReleaseAndCloseStopARunningAcquisition) {
  // Release and Close must each stop the acquisition by themselves. Clearing the calls after the
  // start lets the counts below show exactly one stop and one release.
  for (bool close : {false, true}) {
    auto device = std::make_unique<ProbeDev>();
    ASSERT_EQ(device->Open(DriverPath("simacq").c_str()), 1);
    ASSERT_EQ(device->InitChannels(2), 1);
    ASSERT_EQ(device->Start(), 1);
    simdriver::TakeCalls();
    EXPECT_EQ(close ? device->Close() : device->Release(), 1);
    EXPECT_EQ(device->Thread(), nullptr);
    const Commands commands = simdriver::TakeCommands("simacq");
    EXPECT_EQ(CountOf(commands, KVDRV_ACQ_STOP), 1);
    EXPECT_EQ(CountOf(commands, KVDRV_ACQ_RELEASE), 1);
    device.reset();  // a thread left running would now use a destroyed device
  }
  EXPECT_EQ(s_reports, 0);
}

TEST_F(Acquisition, AStopTheDriverRefusedStillEndsTheThreadBeforeTheDeviceGoes) {
  // The driver refuses to stop (800): the device is inactive and its thread idles. The release or the
  // close that follows must end that thread before the data event, the driver and the device go.
  for (bool close : {false, true}) {
    SCOPED_TRACE(close);
    auto device = std::make_unique<ProbeDev>();
    ASSERT_EQ(device->Open(DriverPath("simacq").c_str()), 1);
    ASSERT_EQ(device->InitChannels(2), 1);
    ASSERT_EQ(device->Start(), 1);
    simdriver::FailCommand("simacq", KVDRV_ACQ_STOP, 800, 1);
    // The refusal reaches the caller as 0 with code 800, yet the device already counts as
    // inactive. A clean-up that relied on IsActive alone would therefore miss the thread.
    EXPECT_EQ(device->Stop(), 0);
    EXPECT_EQ(LastError(*device), 800u);
    EXPECT_FALSE(device->IsActive());
    EXPECT_EQ(close ? device->Close() : device->Release(), 1);
    EXPECT_EQ(device->Thread(), nullptr);
    device.reset();  // a thread left running would now use a destroyed device
  }
  EXPECT_EQ(s_reports, 0);
}

// Failing to open and set up a second device must not disturb the first: it still delivers its
// three records, and none of them reach the second device's handlers.
TEST_F(Acquisition, ARunningAcquisitionKeepsItsDevice) {
  ProbeDev device;
  device.wanted = 3;
  ASSERT_EQ(device.Open(DriverPath("simacq").c_str()), 1);
  ASSERT_EQ(device.InitChannels(2), 1);
  ASSERT_EQ(device.Start(), 1);
  // A second device built and set up meanwhile (its open is refused: the driver is in use).
  ProbeDev probe;
  EXPECT_EQ(probe.Open(DriverPath("simacq").c_str()), 0);
  EXPECT_EQ(probe.InitChannels(2), 0);
  ASSERT_EQ(WaitForSingleObject(device.arrived, 3000), WAIT_OBJECT_0);
  ASSERT_EQ(device.Stop(), 1);
  EXPECT_EQ(probe.records.load(), 0);
}

TEST_F(Acquisition, ChannelMappingCountStaysZeroWithoutAMapping) {
  // Without the capability the call fails even if the driver has a mapping. With it, an empty
  // mapping is a success with count 0, and two pairs give count 2.
  struct Case {
    uint32_t capabilities;
    std::vector<std::string> mapping;
    int result;
    uint16_t count;
  } cases[] = {
      {0, {"Fp1-F3"}, 0, 0},
      {KVDRV_CAN_MAP_CHANNELS, {}, 1, 0},
      {KVDRV_CAN_MAP_CHANNELS, {"Fp1-F3", "C3-P3"}, 1, 2},
  };
  for (const Case& c : cases) {
    simdriver::AcquisitionSettings settings;
    settings.capabilities = c.capabilities;
    settings.mapping = c.mapping;
    simdriver::SetSettings(settings);
    auto mapping = std::make_unique<_KVTADD_Channel_Mapping>();
    // A non-zero start value shows that the call itself writes the 0; an untouched count would
    // stay 7. The static form and the member form are both checked this way.
    mapping->wCount = 7;
    EXPECT_EQ(CAqcDev::GetChannelMapping(DriverPath("simacq").c_str(), mapping.get()), c.result);
    EXPECT_EQ(mapping->wCount, c.count);
    ProbeDev device;
    ASSERT_EQ(device.Open(DriverPath("simacq").c_str()), 1);
    mapping->wCount = 7;
    EXPECT_EQ(device.GetChannelMapping(mapping.get()), c.result);
    EXPECT_EQ(mapping->wCount, c.count);
    if (c.count == 2) {
      // The second pair "C3-P3" must arrive split at the hyphen into its two electrodes.
      EXPECT_STREQ(mapping->szElectrode1[1], "C3");
      EXPECT_STREQ(mapping->szElectrode2[1], "P3");
    }
  }
}

}  // namespace
