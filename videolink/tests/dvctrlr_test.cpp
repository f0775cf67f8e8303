// The device controller between the simulated recording device and a harness that plays the recorder program
// (a user-interface thread whose window takes the packets): packets and their positions, the pipe's bytes,
// suspended writing, anchors and the watchdog on the test clock, the controller's time, stopping, a refused
// capture start; and the packets' archive form.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "auxio/acqdev.h"
#include "auxio/kvtadd.h"
#include "bedrock/assertion.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "platform/base/msgqueue.h"
#include "platform/base/sync.h"
#include "platform/base/systime.h"
#include "platform/ui/app.h"
#include "platform/ui/window.h"
#include "platform/ui/windowclass.h"
#include "acqfixture.h"
#include "pipefixture.h"
#include "recorderprogram.h"
#include "simdvsetup.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/dvfrmidx.h"
#include "videolink/record/brdgpipe.h"
#include "videolink/record/dvctrlr.h"
#include "videolink/record/dvrecdev.h"
#include "videolink/record/dvrecorder.h"

namespace {

// Failed preconditions, counted from any thread.
std::atomic<int> g_ctrlrReports{0};

struct Packet {
  ULONGLONG position;
  int length;
  std::string bytes;
};

// Every packet the recorder program has taken, with its bytes, once it has taken what was posted before.
std::vector<Packet> TakenPackets(vltest::RecorderProgram& program) {
  program.Call([] {});
  const std::string bytes = program.PacketBytes();
  std::vector<Packet> packets;
  size_t at = 0;
  for (const vltest::RecorderProgram::Packet& p : program.Packets()) {
    packets.push_back({p.position, p.length, bytes.substr(at, static_cast<size_t>(p.length))});
    at += static_cast<size_t>(p.length);
  }
  return packets;
}

// The anchors the controller writes, with the thread that wrote each.
class RecordingIndex : public CDvFrameIndex {
 public:
  struct Anchor {
    int frame;
    double time;
  };
  void AppendFrame(int frame, CSDateTime time, int sectPos) override {
    std::lock_guard<std::mutex> hold(m_lock);
    m_anchors.push_back({frame, time.GetValue()});
    EXPECT_EQ(sectPos, 0);
  }
  CSDateTime FrameToTime(int) override { return CSDateTime(); }
  int TimeToFrame(CSDateTime) override { return 0; }
  BOOL IsDiscontinuityAt(int) override { return FALSE; }
  std::vector<Anchor> Anchors() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_anchors;
  }

 private:
  std::mutex m_lock;
  std::vector<Anchor> m_anchors;
};

using vltest::ClockDevice;
using vltest::QuietAcquisition;

// Auxio's acquisition device over the simulated amplifier.
class SimulatedAcquisition : public QuietAcquisition {
 public:
  ~SimulatedAcquisition() override { Close(); }
  bool Run() {
    std::vector<_KVTADD_Channel_Properties> properties(4);
    return Open(testsupport::BuildLibrary("simacq").c_str()) &&
           Init(nullptr, 8, 256, 4, properties.data(), nullptr, 0, 0) && Start();
  }
};

using simdv::Stream;

// The controller's codes; once told to, it holds the controller's thread in the report of the capture's start
// until the test lets it go.
class ControllerEvents : public vltest::RecordingEvent {
 public:
  int Notify(int code) override {
    if (code == CDvControler::kCaptureStarted && m_holdStart) {
      m_started.set_value();
      m_letGo.wait();
    }
    return RecordingEvent::Notify(code);
  }
  void HoldTheStart() { m_holdStart = true; }
  void AwaitTheStart() { m_startedReported.wait(); }
  void LetGo() {
    if (m_holdStart && !m_letGoDone.exchange(true)) m_letGoPromise.set_value();
  }

 private:
  bool m_holdStart = false;
  std::promise<void> m_started, m_letGoPromise;
  std::future<void> m_startedReported = m_started.get_future(), m_letGo = m_letGoPromise.get_future();
  std::atomic<bool> m_letGoDone{false};
};

// The driver's messages after the capture's start (22), the last one included.
std::vector<int> SinceTheStart(const std::vector<int>& log) {
  const auto start = std::find(log.rbegin(), log.rend(), 22);
  return start == log.rend() ? std::vector<int>{} : std::vector<int>(start.base() - 1, log.end());
}

class DeviceController : public ::testing::Test {
 protected:
  // The pipe's reader takes 500 bytes at a time: every stream of the tests is a multiple of it.
  static constexpr int kReadChunk = 500;

  void SetUp() override {
    g_ctrlrReports = 0;
    m_previousHook = KvtSetAssertHook([](const char*, LONG, BOOL) {
      ++g_ctrlrReports;
      return 0;
    });
    ASSERT_TRUE(m_program.Start());
  }
  void TearDown() override {
    m_event.LetGo();
    if (m_controller) {
      m_controller->Stop();
      m_controller->WaitForThreadEnd();
    }
    if (m_reader) m_reader->Join();
    m_pipe.Destroy();
    if (m_device.Active()) m_device.Uninitialize();
    m_device.Close();
    KvtSetAssertHook(m_previousHook);
    if (m_clock) platform::SetClock(nullptr);
  }

  void UseTestClock() {
    m_clock = std::make_unique<platform::TestClock>(SYSTEMTIME{2024, 3, 5, 1, 8, 0, 0, 0});
    platform::SetClock(m_clock.get());
  }

  // The device serving the stream, the pipe with its reader, and the controller bound to them (not started).
  void Prepare(const std::string& stream, simdv::Settings settings, CAqcDev* acquisition = nullptr) {
    m_stream = stream;
    settings.stream = m_folder / "stream.mpg";
    testsupport::WriteBytes(settings.stream, stream);
    m_driver = simdv::Install(m_folder.path(), settings);
    ASSERT_TRUE(m_device.Open(m_driver.c_str()));
    ASSERT_TRUE(m_device.Initialize());
    ASSERT_TRUE(m_pipe.Create(0, m_pipeCapacity));
    ASSERT_TRUE(m_pipe.StartReading(kReadChunk));
    m_controller = std::make_unique<CDvControler>();
    ASSERT_TRUE(m_controller->Setup(&m_pipe, &m_device, acquisition, &m_index, m_program.Window(), &m_event));
    m_reader = std::make_unique<vltest::Worker>([this] {
      for (;;) {
        const BYTE* data = nullptr;
        const int granted = m_pipe.GetReadBuffer(kReadChunk, &data);
        if (granted <= 0) break;
        {
          std::lock_guard<std::mutex> hold(m_pipeLock);
          m_piped.append(reinterpret_cast<const char*>(data), static_cast<size_t>(granted));
        }
        m_pipe.ReleaseReadBuffer(granted);
      }
      m_pipe.StopReading();
      m_pipeEnded = true;
    });
    if (!m_holdReader) {
      ASSERT_TRUE(m_reader->Start());
    }
  }
  void Run() { ASSERT_TRUE(m_controller->CreateThread()); }
  size_t Piped() {
    std::lock_guard<std::mutex> hold(m_pipeLock);
    return m_piped.size();
  }
  void StopAndJoin() {
    m_controller->Stop();
    m_controller->WaitForThreadEnd();
    m_reader->Join();
  }
  // Advances the test clock and waits until the pipe has received `bytes` bytes in all.
  void AdvanceAndDrain(ULONGLONG milliseconds, size_t bytes) {
    m_clock->Advance(milliseconds);
    vltest::AwaitCondition([&] { return Piped() >= bytes; });
  }

  KvtAssertHook m_previousHook = nullptr;
  testsupport::TempFolder m_folder{"dvctrlr"};
  std::unique_ptr<platform::TestClock> m_clock;
  vltest::RecorderProgram m_program;
  CDvRecordingDevice m_device;
  CBridgePipe m_pipe;
  RecordingIndex m_index;
  ControllerEvents m_event;
  std::unique_ptr<CDvControler> m_controller;
  std::unique_ptr<vltest::Worker> m_reader;
  __int64 m_pipeCapacity = 1 << 20;
  bool m_holdReader = false;  // Prepare leaves the reader's thread to the test
  std::mutex m_pipeLock;
  std::string m_piped;
  std::atomic<bool> m_pipeEnded{false};
  std::string m_stream;
  std::string m_driver;
};

// ---- packets ----

struct PacketCase {
  int chunk;
  size_t size;
  std::vector<int> lengths;
  int reports;  // chunks of 32,768 bytes or more
};

class DevicePackets : public DeviceController, public ::testing::WithParamInterface<PacketCase> {};

TEST_P(DevicePackets, FollowEachOtherThroughTheStream) {
  const PacketCase& c = GetParam();
  simdv::Settings settings;
  settings.chunkSize = c.chunk;
  Prepare(Stream(c.size), settings);
  Run();
  vltest::AwaitCondition([&] { return Piped() == c.size; });
  StopAndJoin();
  const std::vector<Packet> packets = TakenPackets(m_program);
  ASSERT_EQ(packets.size(), c.lengths.size());
  ULONGLONG position = 0;
  for (size_t i = 0; i < packets.size(); ++i) {
    EXPECT_EQ(packets[i].position, position) << i;
    EXPECT_EQ(packets[i].length, c.lengths[i]) << i;
    EXPECT_GE(packets[i].length, 32768);
    EXPECT_EQ(packets[i].bytes, m_stream.substr(position, static_cast<size_t>(packets[i].length))) << i;
    position += static_cast<ULONGLONG>(packets[i].length);
  }
  EXPECT_EQ(m_program.PacketThreads(), std::vector<DWORD>{m_program.Thread()});
  // Every byte reaches the pipe, those of the unfinished last packet too.
  EXPECT_EQ(m_piped, m_stream);
  EXPECT_EQ(g_ctrlrReports.load(), c.reports);
}

INSTANTIATE_TEST_SUITE_P(
    Chunks, DevicePackets,
    ::testing::Values(
        // The first packet after the second chunk; the 10,000 bytes left at the end reach the pipe only.
        PacketCase{20000, 210000, {40000, 40000, 40000, 40000, 40000}, 0},
        PacketCase{40000, 120000, {40000, 40000, 40000}, 3},
        // A packet holds 65,535 bytes at most; the rest of the chunk starts the next one.
        PacketCase{70000, 140000, {65535, 65535}, 2}, PacketCase{1000, 100000, {33000, 33000, 33000}, 0}),
    [](const ::testing::TestParamInfo<PacketCase>& info) { return "Of" + std::to_string(info.param.chunk); });

TEST_F(DeviceController, WithWritingSuspendedPacketsGoOnAndThePipeGetsNothing) {
  simdv::Settings settings;
  settings.chunkSize = 16384;
  Prepare(Stream(16384 * 8), settings);
  m_controller->SuspendWriting();
  Run();
  vltest::AwaitCondition([&] { return m_program.PacketCount() == 4; });
  StopAndJoin();
  EXPECT_EQ(m_piped, "");
  EXPECT_TRUE(m_pipeEnded);
  const std::vector<Packet> packets = TakenPackets(m_program);
  ASSERT_EQ(packets.size(), 4u);
  EXPECT_EQ(packets[3].position, 3u * 32768);
}

TEST_F(DeviceController, StopEndsTheCaptureTheThreadAndThePipe) {
  simdv::Settings settings;
  settings.chunkSize = 1000;
  Prepare(Stream(10000, 500), settings);
  Run();
  vltest::AwaitCondition([&] { return Piped() == 10000; });
  EXPECT_TRUE(m_controller->IsCapturing());
  EXPECT_FALSE(m_controller->IsStopped());
  StopAndJoin();
  EXPECT_TRUE(m_controller->IsStopped());
  EXPECT_TRUE(m_pipeEnded);
  EXPECT_EQ(m_event.Codes(), (std::vector<int>{10, 11}));
  // A second Stop does nothing.
  m_controller->Stop();
  EXPECT_EQ(m_event.Codes(), (std::vector<int>{10, 11}));
  const std::vector<int> log = simdv::LoggedMessages(m_driver);
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(log[2], 20);
  EXPECT_EQ(log[3], 22);
  EXPECT_EQ(log.back(), 23);
  // 10,000 bytes, no packet: an unfinished packet never reaches the program.
  EXPECT_EQ(m_program.PacketCount(), 0u);
}

// The capture ends between two of the drain's reads and the driver is not read after it: a Stop that comes
// while the drain waits for room in the pipe takes what the driver still holds, then ends the capture; the
// chunk the drain had taken and those Stop took reach the pipe in their order.
TEST_F(DeviceController, StopEndsTheCaptureBetweenTwoReadsAndNoReadFollows) {
  simdv::Settings settings;
  settings.chunkSize = 1000;
  m_pipeCapacity = 2000;
  m_holdReader = true;
  Prepare(Stream(5000, 500), settings);
  Run();
  // Two chunks fill the pipe; the drain waits for room for the third.
  vltest::AwaitCondition([&] { return m_pipe.IsWriterWaiting(); });
  m_controller->Stop();
  const std::vector<int> atStop = simdv::LoggedMessages(m_driver);
  // Three chunks read and released by the drain, two by Stop, which finds no more and ends the capture.
  EXPECT_EQ(SinceTheStart(atStop), (std::vector<int>{22, 24, 25, 24, 25, 24, 25, 24, 25, 24, 25, 24, 23}));
  ASSERT_TRUE(m_reader->Start());
  m_controller->WaitForThreadEnd();
  m_reader->Join();
  EXPECT_EQ(simdv::LoggedMessages(m_driver), atStop);
  EXPECT_TRUE(m_piped == m_stream) << m_piped.size() << " bytes piped";
  EXPECT_TRUE(m_pipeEnded);
}

// A capture stopped right after it starts, before the controller read anything, still records what the
// driver held at the stop: the pipe gets it and the packets are made of it.
TEST_F(DeviceController, AStopRightAfterTheStartKeepsWhatTheDriverHeld) {
  simdv::Settings settings;
  settings.chunkSize = 10000;
  Prepare(Stream(40000), settings);
  m_event.HoldTheStart();
  Run();
  m_event.AwaitTheStart();  // the capture runs; the controller's thread waits in its report of it
  m_controller->Stop();
  const std::vector<int> atStop = simdv::LoggedMessages(m_driver);
  EXPECT_EQ(SinceTheStart(atStop), (std::vector<int>{22, 24, 25, 24, 25, 24, 25, 24, 25, 24, 23}));
  m_event.LetGo();
  m_controller->WaitForThreadEnd();
  m_reader->Join();
  EXPECT_EQ(simdv::LoggedMessages(m_driver), atStop);
  EXPECT_TRUE(m_piped == m_stream) << m_piped.size() << " bytes piped";
  EXPECT_TRUE(m_pipeEnded);
  const std::vector<Packet> packets = TakenPackets(m_program);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].position, 0u);
  EXPECT_TRUE(packets[0].bytes == m_stream);
}

TEST_F(DeviceController, ARefusedCaptureStartEndsTheThreadWithThePipeStopped) {
  simdv::Settings settings;
  settings.paced = true;  // a stream without a pack header cannot be paced: message 22 fails
  Prepare(Stream(10000), settings);
  Run();
  EXPECT_EQ(WaitForSingleObject(m_controller->m_hThread, INFINITE), WAIT_OBJECT_0);
  m_reader->Join();
  EXPECT_TRUE(m_pipeEnded);
  EXPECT_FALSE(m_controller->IsCapturing());
  EXPECT_TRUE(m_event.Codes().empty());
}

// ---- anchors, watchdog and time ----

TEST_F(DeviceController, AnchorsEveryTenSecondsWhileSynchronisingAndActive) {
  UseTestClock();
  ClockDevice acquisition;
  simdv::Settings settings;
  settings.chunkSize = 500;
  settings.paced = true;
  // 20 units: 1,000 bytes per second, a picture every 250 bytes (4 per second).
  Prepare(Stream(200000, 250, 20), settings, &acquisition);
  Run();
  vltest::AwaitCondition([&] { return !m_event.Codes().empty(); });
  const double start = CSDateTime::GetTickCount().GetValue() + 100.0;
  auto anchorsReach = [&](size_t n) { vltest::AwaitCondition([&] { return m_index.Anchors().size() == n; }); };
  AdvanceAndDrain(1000, 1000);
  ASSERT_TRUE(m_controller->StartSync());  // t = 1 s: an anchor at once
  AdvanceAndDrain(9000, 10000);            // t = 10 s: a tick
  anchorsReach(2);
  AdvanceAndDrain(2000, 12000);
  m_controller->StopSync();                // t = 12 s
  AdvanceAndDrain(3000, 15000);
  ASSERT_TRUE(m_controller->StartSync());  // t = 15 s: an anchor at each StartSync
  AdvanceAndDrain(5000, 20000);            // t = 20 s: anchors resume
  anchorsReach(4);
  // t = 30 s: the tick finds the device inactive (it asked) and writes nothing.
  acquisition.active = 0;
  const int asked = acquisition.asked;
  AdvanceAndDrain(10000, 30000);
  vltest::AwaitCondition([&] { return acquisition.asked > asked; });
  acquisition.active = 1;
  AdvanceAndDrain(1000, 31000);
  m_controller->StopSync();                // t = 31 s: the ticks at 40 and 50 s find no synchronisation
  AdvanceAndDrain(10000, 41000);
  AdvanceAndDrain(10000, 51000);
  StopAndJoin();
  const std::vector<RecordingIndex::Anchor> anchors = m_index.Anchors();
  ASSERT_EQ(anchors.size(), 4u);
  const double times[] = {1, 10, 15, 20};
  for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(anchors[i].time - start, times[i], 1e-3) << i;
  // The frame counter: the pictures the device has delivered by then.
  EXPECT_EQ(anchors[0].frame, 4);
  // The device counts the pictures of a chunk apart from handing the chunk on: at 15 s its count may still
  // lack the last chunk piped, never hold more than the 60 pictures delivered.
  EXPECT_LE(anchors[2].frame, 60);
  EXPECT_GE(anchors[2].frame, 58);
  // The clock jumps from 1 s to 10 s: the tick may come before the chunks that fall due with it.
  EXPECT_GE(anchors[1].frame, anchors[0].frame);
  EXPECT_GT(anchors[2].frame, anchors[1].frame);
  // The tick at 20 s may come before or after the chunk that falls due with it.
  EXPECT_GE(anchors[3].frame, anchors[2].frame);
  EXPECT_EQ(m_event.Codes(), (std::vector<int>{10, 11}));
  EXPECT_EQ(g_ctrlrReports.load(), 0);
}

// A tick is pending from the moment it falls due until it has written its anchor; no tick is pending once the
// controller stopped, however long since the last.
TEST_F(DeviceController, ATickIsPendingFromItsDueTimeUntilItHasWrittenItsAnchor) {
  // The acquisition holds the tick (its first question) while the test looks.
  class HeldClockDevice : public ClockDevice {
   public:
    int IsActive() const override {
      if (hold) {
        inside = true;
        vltest::AwaitCondition([&] { return !hold.load(); });
      }
      return ClockDevice::IsActive();
    }
    mutable std::atomic<bool> hold{false};
    mutable std::atomic<bool> inside{false};
  } acquisition;
  UseTestClock();
  simdv::Settings settings;
  settings.chunkSize = 500;
  settings.paced = true;
  Prepare(Stream(200000, 250, 20), settings, &acquisition);
  EXPECT_FALSE(m_controller->IsTickPending());
  Run();
  vltest::AwaitCondition([&] { return !m_event.Codes().empty(); });
  const double start = CSDateTime::GetTickCount().GetValue() + 100.0;
  ASSERT_TRUE(m_controller->StartSync());  // t = 0: an anchor at once
  AdvanceAndDrain(9999, 9500);
  EXPECT_FALSE(m_controller->IsTickPending());
  acquisition.hold = true;
  m_clock->Advance(1);  // t = 10 s
  vltest::AwaitCondition([&] { return acquisition.inside.load(); });
  EXPECT_TRUE(m_controller->IsTickPending());
  acquisition.hold = false;
  vltest::AwaitCondition([&] { return !m_controller->IsTickPending(); });
  const std::vector<RecordingIndex::Anchor> anchors = m_index.Anchors();
  ASSERT_EQ(anchors.size(), 2u);
  EXPECT_NEAR(anchors[1].time - start, 10.0, 1e-3);
  StopAndJoin();
  m_clock->Advance(20000);
  EXPECT_FALSE(m_controller->IsTickPending());
  EXPECT_EQ(g_ctrlrReports.load(), 0);
}

TEST_F(DeviceController, ASilentDeviceRaisesCode12OnceAtTheFirstTickAfterTenSeconds) {
  UseTestClock();
  simdv::Settings settings;
  settings.chunkSize = 500;
  settings.paced = true;
  settings.stopAfter = 2000;
  Prepare(Stream(200000, 250, 20), settings);
  Run();
  vltest::AwaitCondition([&] { return !m_event.Codes().empty(); });
  ASSERT_TRUE(m_controller->StartSync());
  AdvanceAndDrain(2000, 2000);  // the last data at t = 2 s
  m_clock->Advance(8000);       // t = 10 s: 8 s of silence, an anchor
  vltest::AwaitCondition([&] { return m_index.Anchors().size() == 2; });
  m_clock->Advance(10000);      // t = 20 s: 18 s of silence
  vltest::AwaitCondition([&] { return m_event.Codes().size() == 2; });
  EXPECT_EQ(m_event.Codes(), (std::vector<int>{10, 12}));
  EXPECT_EQ(m_index.Anchors().size(), 2u);  // the tick that raised the code wrote no anchor
  m_clock->Advance(10000);      // t = 30 s: anchors go on, the code is not raised again
  vltest::AwaitCondition([&] { return m_index.Anchors().size() == 3; });
  StopAndJoin();
  EXPECT_EQ(m_event.Codes(), (std::vector<int>{10, 12, 11}));
}

TEST_F(DeviceController, TimeRunsOnFromTheDeviceTimeAtStopSync) {
  UseTestClock();
  ClockDevice acquisition;
  simdv::Settings settings;
  settings.chunkSize = 500;
  Prepare(Stream(5000, 250), settings, &acquisition);
  Run();
  vltest::AwaitCondition([&] { return Piped() == 5000; });
  // Before synchronising, and never paused: the computer's time.
  EXPECT_EQ(m_controller->GetTime().GetValue(), CSDateTime::GetTickCount().GetValue());
  ASSERT_TRUE(m_controller->StartSync());
  EXPECT_EQ(m_controller->GetTime().GetValue(), acquisition.GetTickCount().GetValue());
  const double atStop = acquisition.GetTickCount().GetValue();
  m_controller->StopSync();
  acquisition.offset = 500.0;  // the device's clock moves; the controller's time does not follow it
  m_clock->Advance(2500);
  EXPECT_NEAR(m_controller->GetTime().GetValue() - atStop, 2.5, 1e-6);
  StopAndJoin();
}

TEST_F(DeviceController, WithoutADeviceTheComputersClockStampsEverything) {
  UseTestClock();
  simdv::Settings settings;
  settings.chunkSize = 500;
  Prepare(Stream(5000, 250), settings);
  Run();
  vltest::AwaitCondition([&] { return Piped() == 5000; });
  const double now = CSDateTime::GetTickCount().GetValue();
  ASSERT_TRUE(m_controller->StartSync());
  m_controller->StopSync();
  m_clock->Advance(2500);
  EXPECT_EQ(m_controller->GetTime().GetValue(), now + 2.5);
  StopAndJoin();
  ASSERT_EQ(m_index.Anchors().size(), 1u);
  EXPECT_EQ(m_index.Anchors()[0].time, now);
  EXPECT_EQ(m_index.Anchors()[0].frame, 20);
}

TEST_F(DeviceController, AuxiosAcquisitionDeviceStampsTheAnchors) {
  SimulatedAcquisition acquisition;
  ASSERT_TRUE(acquisition.Run());
  simdv::Settings settings;
  settings.chunkSize = 500;
  Prepare(Stream(5000, 250), settings, &acquisition);
  Run();
  vltest::AwaitCondition([&] { return Piped() == 5000; });
  const double before = acquisition.GetTickCount().GetValue();
  ASSERT_TRUE(m_controller->StartSync());
  const double during = m_controller->GetTime().GetValue();
  const double after = acquisition.GetTickCount().GetValue();
  ASSERT_EQ(m_index.Anchors().size(), 1u);
  EXPECT_GE(m_index.Anchors()[0].time, before);
  EXPECT_LE(m_index.Anchors()[0].time, during);
  EXPECT_LE(during, after);
  EXPECT_EQ(m_index.Anchors()[0].frame, 20);
  m_controller->StopSync();
  // With the acquisition stopped, synchronisation cannot start again.
  ASSERT_TRUE(acquisition.Stop());
  EXPECT_FALSE(m_controller->StartSync());
  EXPECT_EQ(g_ctrlrReports.load(), 1);
  StopAndJoin();
  EXPECT_EQ(m_index.Anchors().size(), 1u);
}

TEST_F(DeviceController, StartSyncRefusesAnInactiveAcquisition) {
  ClockDevice acquisition;
  acquisition.active = 0;
  simdv::Settings settings;
  Prepare(Stream(5000, 250), settings, &acquisition);
  Run();
  EXPECT_FALSE(m_controller->StartSync());
  EXPECT_EQ(g_ctrlrReports.load(), 1);
  EXPECT_TRUE(m_index.Anchors().empty());
}

// ---- the packets' archive form ----

TEST(DvData, StoresPositionLowWordFirstThenLengthAndBytes) {
  CDvData packet;
  packet.m_position = 0x0000000100000002ULL;
  packet.m_length = 3;
  packet.m_data = new BYTE[3]{0xAA, 0xBB, 0xCC};
  CMemFile file;
  {
    CArchive ar(&file, CArchive::store);
    ar << &packet;
  }
  // The object stream's class tag and name come first; the packet's own bytes end the stream.
  const ULONGLONG size = file.GetLength();
  std::string bytes(static_cast<size_t>(size), '\0');
  file.SeekToBegin();
  file.Read(bytes.data(), static_cast<UINT>(size));
  const std::string own("\x02\0\0\0\1\0\0\0\3\0\xAA\xBB\xCC", 13);
  ASSERT_GE(bytes.size(), own.size());
  EXPECT_EQ(bytes.substr(bytes.size() - own.size()), own);
  EXPECT_NE(bytes.find("CDvData"), std::string::npos);

  file.SeekToBegin();
  CArchive in(&file, CArchive::load);
  CDvData* loaded = nullptr;
  in >> loaded;
  ASSERT_NE(loaded, nullptr);
  EXPECT_NE(loaded, &packet);
  EXPECT_EQ(loaded->m_position, 0x0000000100000002ULL);
  EXPECT_EQ(loaded->m_length, 3);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(loaded->m_data), 3), "\xAA\xBB\xCC");
  EXPECT_EQ(CDvData::GetThisClass()->m_wSchema, 1u);
  delete loaded;
}

TEST(DvData, AShortBlockIsAnArchiveError) {
  CMemFile file;
  const BYTE bytes[] = {2, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0xAA, 0xBB};
  file.Write(bytes, sizeof bytes);
  file.SeekToBegin();
  CArchive ar(&file, CArchive::load);
  CDvData packet;
  bool thrown = false;
  try {
    packet.Serialize(ar);
  } catch (CArchiveException* e) {
    thrown = true;
    e->Delete();
  }
  EXPECT_TRUE(thrown);
  EXPECT_EQ(packet.m_length, 0);
  EXPECT_EQ(packet.m_data, nullptr);
}

// ---- the recorder interface ----

// Declared in the order the recorder program calls them through the virtual table.
class SlotRecorder : public CDvRecorder {
 public:
  BOOL Open(CAqcDev*, double, const char*, double, HWND, CDvStatusSink*) override { return 5; }
  BOOL Start() override { return 6; }
  BOOL BeginSection(CSDateTime) override { return 7; }
  BOOL EndSection(CSDateTime) override { return 8; }
  BOOL GetSectionState(BOOL*, CSDateTime*) override { return 9; }
  BOOL Stop() override { return 10; }
  BOOL StartCapture() override { return 11; }
  void StopCapture() override {}
  BOOL Close(__int64*) override { return 13; }
  BOOL Destroy() override { return 14; }
  void GetRecordedSize(__int64*, double*) override {}
  void GetLastErrorText(CString&) override {}
  int GetDataRate() override { return 17; }
  int GetVideoFormat() override { return 18; }
};

TEST(RecorderInterface, MessagesAndTheDefaultPreview) {
  EXPECT_EQ(WM_DV_PACKET, WM_USER + 198);
  EXPECT_EQ(WM_DV_RECORDING_ENDED, WM_USER + 199);
  EXPECT_EQ(WM_DV_PACKET, 1222);
  EXPECT_EQ(WM_DV_RECORDING_ENDED, 1223);
  EXPECT_EQ(WM_DV_DRIVER_DATA, 1234);
  SlotRecorder recorder;
  CDvRecorder& base = recorder;
  EXPECT_FALSE(base.ShowPreview(TRUE, nullptr));
  EXPECT_EQ(base.Open(nullptr, 30, "", 0, nullptr, nullptr), 5);
  EXPECT_EQ(base.GetVideoFormat(), 18);
}

}  // namespace
