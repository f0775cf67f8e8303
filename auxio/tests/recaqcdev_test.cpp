/*
 * Tests CRecAqcDev, which queues the records, annotations, impedances and status a driver
 * delivers, announces them by window messages and hands them to a reader. QueueDev makes the
 * handlers callable, so with the simulated driver paused a test pushes its own DriverBlock records
 * and knows the exact fill of the queue. A device must be opened, initialised and started before
 * records are pushed, which StartDevice does. The fixture adds the window whose messages are
 * counted and the user folder that holds the queue log. The last test goes another way and checks
 * the driver named in the hardware profile against a montage.
 */
#include "auxio/recaqcdev.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "auxio/auxiomodule.h"
#include "commons/commonsutil.h"
#include "platform/base/msgqueue.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "simdrivers.h"
#include "platform/base/systime.h"
#include "platform/ui/dialog.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/sigrec.h"

namespace {

using auxiotest::DriverPath;

// A recording device whose driver produces nothing: the test hands records to the handler itself.
class QueueDev : public CRecAqcDev {
 public:
  using CRecAqcDev::OnAnnotation;
  using CRecAqcDev::OnImpedance;
  using CRecAqcDev::OnRecord;
  using CRecAqcDev::OnStatus;
};

// A driver record of `channels` channels whose sample (s, c) is tick * 100 + s * 10 + c (fits 16 bits for
// small ticks), laid out as drivers do: head, filler, samples at the head's offset.
class DriverBlock {
 public:
  // The filler is 0xEE so that samples read from right behind the head, and not from its offset
  // 20, come out wrong.
  DriverBlock(uint32_t tick, uint16_t samples, uint16_t channels) : m_bytes(20 + samples * channels * 2, 0xEE) {
    _KVTADD_Record head{tick, samples, channels, 20};
    std::memcpy(m_bytes.data(), &head, sizeof head);
    for (int s = 0; s < samples; ++s)
      for (int c = 0; c < channels; ++c) {
        // The remainder keeps the value within 16 bits: with 64 samples of 2 channels it is at
        // most 29900 + 630 + 1 = 30531.
        const int16_t value = static_cast<int16_t>(tick % 300 * 100 + s * 10 + c);
        // The channels of one sample lie side by side. With 2 channels, sample 1 of channel 1
        // starts at byte 20 + (1 * 2 + 1) * 2 = 26.
        std::memcpy(m_bytes.data() + 20 + (s * channels + c) * 2, &value, 2);
      }
  }
  // Points into this block, so it is valid only while the block lives. The tests pass temporaries,
  // which last until OnRecord returns; the device has to copy what it keeps.
  const _KVTADD_Record* Record() const { return reinterpret_cast<const _KVTADD_Record*>(m_bytes.data()); }

 private:
  std::vector<uint8_t> m_bytes;
};

// Turns backslashes into slashes so that the standard file classes find the user path on the host.
std::string LocalPath(std::string path) {
  for (char& c : path)
    if (c == '\\') c = '/';
  return path;
}

class Recording : public auxiotest::DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    uitest::StartToolkit();
    // The folder must exist before a device starts, because the queue log and the hardware profile
    // are kept there.
    std::filesystem::create_directories(LocalPath(KvtGetUserPath()));
    ASSERT_TRUE(m_window.CreateEx(0, "STATIC", "Aufnahme", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    simdriver::AcquisitionSettings settings;
    // The driver then delivers nothing by itself, so the queue holds just what a test pushes.
    settings.paused = true;
    settings.trueFrequency = 256.0;
    simdriver::SetSettings(settings);
  }
  void TearDown() override {
    m_window.DestroyWindow();
    DriverTest::TearDown();
  }
  // Opens, sets up (64 samples per record at `frequency` Hz) and starts.
  void StartDevice(QueueDev& device, WORD frequency = 256, WORD channels = 2) {
    // An ASSERT in this helper ends only the helper; the calling test runs on with a device that
    // was not started.
    ASSERT_EQ(device.Open(DriverPath("simacq").c_str()), 1);
    std::vector<_KVTADD_Channel_Properties> properties(channels);
    ASSERT_EQ(device.Init(m_window.m_hWnd, 64, frequency, channels, properties.data(), nullptr, 0, 0), 1);
    ASSERT_EQ(device.Start(nullptr), 1);
  }
  // Takes the waiting device messages of the window off this thread's queue, in order.
  std::vector<UINT> TakeMessages() {
    std::vector<UINT> messages;
    MSG msg;
    // The window was created on this thread, so its posted messages wait here. The filter takes
    // only the device's range and leaves other messages in place.
    while (PeekMessage(&msg, m_window.m_hWnd, WM_AUXIO_RECORD, WM_AUXIO_DEBLOCK_OFF, PM_REMOVE))
      messages.push_back(msg.message);
    return messages;
  }
  static int Count(const std::vector<UINT>& messages, UINT message) {
    return static_cast<int>(std::count(messages.begin(), messages.end(), message));
  }
  std::string QueueLog() {
    // Read as binary so that the log's \r\n line ends can be compared as written.
    std::ifstream in(LocalPath(KvtGetUserPath()) + "QueueLog.txt", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  CWnd m_window;
};

TEST_F(Recording, QueueWarnsAtFourFifthsAndStopsAtNineteenTwentieths) {
  QueueDev device;
  StartDevice(device);
  uint32_t tick = 0;
  // The tick advances by 64, the samples in one record, as for a recording without gaps.
  auto push = [&] { return device.OnRecord(DriverBlock(tick++ * 64, 64, 2).Record()); };
  // A record lasts 64 / 256 = 0.25 s, so a queue of 100 s has 400 slots. Four fifths are 320 and
  // nineteen twentieths 380; 319 records stay just under the warning.
  for (int i = 0; i < 319; ++i) ASSERT_EQ(push(), 1);
  std::vector<UINT> messages = TakeMessages();
  EXPECT_EQ(Count(messages, WM_AUXIO_QUEUE_WARNING), 0);
  EXPECT_GE(Count(messages, WM_AUXIO_RECORD), 1);
  EXPECT_EQ(push(), 1);  // 320 of 400 waiting
  // The warning is posted before the message for the record that caused it.
  EXPECT_EQ(TakeMessages(), (std::vector<UINT>{WM_AUXIO_QUEUE_WARNING, WM_AUXIO_RECORD}));
  // Brings the fill from 320 to 379, one short of the stop.
  for (int i = 321; i < 380; ++i) ASSERT_EQ(push(), 1);
  EXPECT_EQ(Count(TakeMessages(), WM_AUXIO_QUEUE_WARNING), 0);  // once while the fill stays high
  // The 380th record is still stored, but 0 is returned and the full message takes the place of
  // the record message.
  EXPECT_EQ(push(), 0);  // 380: the latch
  EXPECT_EQ(TakeMessages(), (std::vector<UINT>{WM_AUXIO_QUEUE_FULL}));
  EXPECT_EQ(push(), 0);  // dropped
  // The dropped record has not changed the count, although 20 of the 400 slots are free: once the
  // latch is set, nothing more is taken in.
  EXPECT_EQ(device.GetNumRecordsInQueue(), 380);
  EXPECT_EQ(device.GetRecordQueueState(), 95);
  // The log holds the queue's length and a line for each new highest fill.
  const std::string log = QueueLog();
  EXPECT_EQ(log.rfind("Queue size: 100 [sec]\r\n[", 0), 0u);
  EXPECT_NE(log.find("] Queue fill state: 95.00%\r\n"), std::string::npos);
  // One line for the queue's length and one for each of the 380 stored records, as each raised the
  // fill to a new high. The dropped record adds none.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 381);
  // Stop throws the waiting records away and posts no message of its own.
  ASSERT_EQ(device.Stop(), 1);
  EXPECT_TRUE(TakeMessages().empty());
  EXPECT_EQ(device.GetNumRecordsInQueue(), 0);
  device.Close();

  // A new session starts the log afresh.
  QueueDev next;
  StartDevice(next);
  ASSERT_EQ(next.OnRecord(DriverBlock(0, 64, 2).Record()), 1);
  const std::string fresh = QueueLog();
  EXPECT_EQ(fresh.rfind("Queue size: 100 [sec]\r\n[", 0), 0u);
  EXPECT_NE(fresh.find("] Queue fill state: 0.25%\r\n"), std::string::npos);
  // Two lines, the length and 1 of 400 slots = 0.25%, show that the old log was replaced and not
  // continued.
  EXPECT_EQ(std::count(fresh.begin(), fresh.end(), '\n'), 2);
}

TEST_F(Recording, WarningAgainAfterTheFillDroppedBelowFourFifths) {
  QueueDev device;
  StartDevice(device);
  uint32_t tick = 0;
  auto push = [&] { return device.OnRecord(DriverBlock(tick++ * 64, 64, 2).Record()); };
  for (int i = 0; i < 320; ++i) ASSERT_EQ(push(), 1);
  EXPECT_EQ(Count(TakeMessages(), WM_AUXIO_QUEUE_WARNING), 1);
  CRawSigRec raw(2, 64);
  // Leaves 310 records. The next nine pushes reach 319 without a warning, and the one after them
  // makes 320 and must warn again.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(device.ReadRecord(&raw), 1);
  ASSERT_EQ(push(), 1);  // 311: below the warning
  for (int i = 0; i < 8; ++i) ASSERT_EQ(push(), 1);
  EXPECT_EQ(Count(TakeMessages(), WM_AUXIO_QUEUE_WARNING), 0);
  ASSERT_EQ(push(), 1);  // 320 again
  EXPECT_EQ(Count(TakeMessages(), WM_AUXIO_QUEUE_WARNING), 1);
}

TEST_F(Recording, RecordsComeOutInOrderAcrossTheEndOfTheRingWithTheirTimes) {
  QueueDev device;
  StartDevice(device, 64);  // 64 samples at 64 Hz: a ring of 100 slots
  uint32_t pushed = 0, read = 0;
  CRawSigRec raw(2, 64);
  CSDateTime first;
  auto pushSome = [&](int n) {
    // The tick jumps by 640 for a record of 64 samples, so times worked out from ticks would not
    // match the expected ones.
    for (int i = 0; i < n; ++i) ASSERT_EQ(device.OnRecord(DriverBlock(pushed++ * 640, 64, 2).Record()), 1);
  };
  auto readSome = [&](int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(device.ReadRecord(&raw), 1);
      // Record 1 has tick 640: 640 % 300 * 100 = 4000 for its first sample, and 4000 + 630 + 1 =
      // 4631 for the last of channel 1.
      EXPECT_EQ(raw.GetAt(0, 0), static_cast<short>(read * 640 % 300 * 100)) << read;
      EXPECT_EQ(raw.GetAt(1, 63), static_cast<short>(read * 640 % 300 * 100 + 631)) << read;
      if (read == 0) first = raw.GetTime();
      // Every later record is stamped from the first by the records' length, whatever its tick.
      if (read > 0) {
        // The length uses 256 Hz, the true frequency set for the driver in SetUp, and not the 64
        // Hz given to Init. Each record is therefore 0.25 s after the one before, while the ring's
        // size follows the 64 Hz.
        EXPECT_TRUE(raw.GetTime() == first + CSTimeSpan(read * 64 / 256.0)) << read;
      }
      ++read;
    }
  };
  // 80 in and 60 out leave 20; 70 more make 90, below the stop at 95. These pushes run past slot
  // 99 back to the start of the ring, and the last 90 reads cross the same point.
  pushSome(80);
  readSome(60);
  pushSome(70);
  readSome(90);
  EXPECT_EQ(device.ReadRecord(&raw), 0);
  EXPECT_TRUE(device.GetSessionStartTime() == first);
  // The time runs from the first record's start to that of the last one read: 149 steps of 0.25 s
  // = 37.25 s.
  EXPECT_DOUBLE_EQ(static_cast<double>(device.ElapsedTime()), 149 * 64 / 256.0);
}

TEST_F(Recording, SubSampledChannelsTakeEveryNthSample) {
  QueueDev device;
  StartDevice(device);
  ASSERT_EQ(device.OnRecord(DriverBlock(0, 64, 2).Record()), 1);
  // Channel 1 wants 16 of the 64 samples, so every fourth is taken: its entry 15 is sample 60,
  // with the value 601.
  const WORD counts[] = {64, 16};
  CRawSigRec raw(2, counts);
  ASSERT_EQ(device.ReadRecord(&raw), 1);
  for (UINT j = 0; j < 16; ++j) EXPECT_EQ(raw.GetAt(1, j), static_cast<short>(j * 4 * 10 + 1)) << j;
  EXPECT_EQ(raw.GetAt(0, 63), static_cast<short>(630));
  // A record that does not fit the set-up is not taken.
  EXPECT_EQ(device.OnRecord(DriverBlock(64, 64, 3).Record()), 1);
  // The 1 returned for the three-channel record does not mean that it was stored; the count shows
  // it was left out.
  EXPECT_EQ(device.GetNumRecordsInQueue(), 0);
}

TEST_F(Recording, AStartOfARunningDeviceGivesTheNewSessionItsQueues) {
  QueueDev device;
  StartDevice(device);
  ASSERT_EQ(device.OnRecord(DriverBlock(0, 64, 2).Record()), 1);
  ASSERT_EQ(device.Start(nullptr), 1);  // stops the running session first
  EXPECT_EQ(device.GetNumRecordsInQueue(), 0);  // the old session's record went with it
  EXPECT_EQ(device.OnRecord(DriverBlock(64, 64, 2).Record()), 1);
  _KVTADD_Annotation annotation{};
  EXPECT_EQ(device.OnAnnotation(&annotation), 1);
  EXPECT_EQ(device.GetNumRecordsInQueue(), 1);
  CRawSigRec raw(2, 64);
  EXPECT_EQ(device.ReadRecord(&raw), 1);
  // The value 6400 belongs to tick 64, so this is the new session's record and not the old one
  // with tick 0.
  EXPECT_EQ(raw.GetAt(0, 0), static_cast<short>(64 * 100));
  _KVTADD_Annotation out{};
  EXPECT_EQ(device.ReadAnnotation(&out), 1);
}

TEST_F(Recording, AnnotationsImpedancesAndStatusPassThrough) {
  QueueDev device;
  StartDevice(device);
  _KVTADD_Impedance_Values values{};
  // Impedance and status calls return 0 until the first values have arrived.
  EXPECT_EQ(device.GetCurrentImpedance(&values), 0);
  _KVTADD_Impedance_Values arrived{};
  arrived.fValues[3] = 7.5f;
  ASSERT_EQ(device.OnImpedance(&arrived), 1);
  ASSERT_EQ(device.GetCurrentImpedance(&values), 1);
  EXPECT_FLOAT_EQ(values.fValues[3], 7.5f);
  _KVTADD_Annotation annotation{};
  annotation.dwValue1 = 42;
  std::snprintf(annotation.szText, sizeof annotation.szText, "%s", "Augen auf");
  ASSERT_EQ(device.OnAnnotation(&annotation), 1);
  _KVTADD_Annotation out{};
  ASSERT_EQ(device.ReadAnnotation(&out), 1);
  EXPECT_EQ(out.dwValue1, 42u);
  EXPECT_STREQ(out.szText, "Augen auf");
  // Reading an annotation takes it out of its queue, so the second read finds nothing.
  EXPECT_EQ(device.ReadAnnotation(&out), 0);
  _KVTADD_Status_Values status{};
  EXPECT_EQ(device.GetCurrentStatus(&status), 0);
  status.Block[19] = 0x5A;
  ASSERT_EQ(device.OnStatus(&status), 1);
  _KVTADD_Status_Values latest{};
  ASSERT_EQ(device.GetCurrentStatus(&latest), 1);
  EXPECT_EQ(latest.Block[19], 0x5A);
  // One message for each arrival, in the order in which the handlers were called.
  EXPECT_EQ(TakeMessages(), (std::vector<UINT>{WM_AUXIO_IMPEDANCE, WM_AUXIO_ANNOTATION, WM_AUXIO_STATUS}));
}

TEST_F(Recording, AStoppedDevicesClockKeepsRunning) {
  SYSTEMTIME start{};
  start.wYear = 2026;
  start.wMonth = 5;
  start.wDay = 4;
  platform::TestClock clock(start);
  platform::SetClock(&clock);
  QueueDev device;
  // Comparing for equality works because the test clock moves only when it is advanced.
  EXPECT_TRUE(device.GetTickCount() == CSDateTime::GetTickCount());  // never started nor stopped
  StartDevice(device);
  ASSERT_EQ(device.Stop(), 1);
  const CSDateTime stopped = device.GetTickCount();
  clock.Advance(1500);
  // The clock was advanced by 1500 ms, which the stopped device must show as 1.5 s.
  EXPECT_TRUE(device.GetTickCount() == stopped + CSTimeSpan(1.5));
  // The test clock is a local object, so it has to be withdrawn before the function returns.
  platform::SetClock(nullptr);
}

TEST_F(Recording, TheDriverOfTheHardwareProfileIsCheckedAgainstTheMontage) {
  CPhysicalMontage physical;
  for (const char* name : {"C3", "C4", "A2"}) physical.AddElectrode(name, CPolar3D(1, 45, 0));
  CRecordingMontage* recording = physical.CreateRecordingMontage();
  recording->SetBaseFrequency(256);
  ASSERT_EQ(recording->AddChannel("C3", "A2", 1, 1, 256, 0, 0, ""), 1);
  ASSERT_EQ(recording->AddChannel("C4", "A2", 1, 1, 256, 0, 0, ""), 1);
  const std::string profile = LocalPath(KvtGetUserPath()) + "hwsetup.ini";
  // Null contents mean no file at all. Empty contents stand for a profile built in the loop, since
  // the path of the simulated driver is known only at run time.
  struct Case {
    const char* contents;  // null: no profile
    int result;
    UINT textId;  // of the box shown; 0: none
  } cases[] = {
      {nullptr, 0, 1},
      {"[Other]\r\nADC DLL=x\r\n", 0, 2},
      {"", 1, 0},  // names the simulated amplifier
  };
  for (const Case& c : cases) {
    // Removes the profile of the pass before, without which the first case could not test a
    // missing file.
    std::filesystem::remove(profile);
    if (c.contents) {
      std::ofstream out(profile, std::ios::binary);
      out << (*c.contents ? std::string(c.contents)
                          : "[Device Information]\r\nADC DLL=" + DriverPath("simacq") + "\r\n");
    }
    simdriver::TakeCalls();
    uitest::TakeMessageBoxes();
    // An answer is prepared only where a box is expected, and before the call that shows it.
    if (c.textId) uitest::AnswerMessageBox(IDOK);
    CRecAqcDev device;
    EXPECT_EQ(device.VerifyAdcDevice(m_window.m_hWnd, &physical), c.result);
    const std::vector<uitest::ShownMessageBox> boxes = uitest::TakeMessageBoxes();
    if (c.textId) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_STREQ(boxes[0].text, AuxioLoadString(c.textId));
      EXPECT_TRUE(simdriver::TakeCalls().empty());  // no driver was loaded
    } else {
      EXPECT_TRUE(boxes.empty());
      EXPECT_TRUE(device.IsOpened());
      // The check sets the acquisition up once to test the montage and releases it again. The
      // device stays open, but a recording still has to call Init.
      EXPECT_FALSE(device.IsInitialized());
      const std::vector<int32_t> commands = simdriver::TakeCommands("simacq");
      EXPECT_EQ(std::count(commands.begin(), commands.end(), KVDRV_ACQ_INIT), 1);
      EXPECT_EQ(std::count(commands.begin(), commands.end(), KVDRV_ACQ_RELEASE), 1);
    }
  }
  // Keeps the profile from being found by tests that run later.
  std::filesystem::remove(profile);
}

}  // namespace
