// The MPEG-1/2 recorder driven as the recorder program drives it: the harness's user-interface thread calls
// every operation and takes the packets, the notices and the status texts, while the simulated recording
// device serves a program stream (paced on the test clock, or as fast as it is taken). The sizes of the
// chain, whole recordings read back through the video index and played, the status texts and their
// threads, Open's failures, the section rules, the measured rate, disk trouble and a device that never
// captures or falls silent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "acqfixture.h"
#include "commons/commonsutil.h"
#include "demuxfixture.h"
#include "lookbackprobe.h"
#include "mpeggen/mpeggen.h"
#include "mpxfixture.h"
#include "pipefixture.h"
#include "playbackfixture.h"
#include "playerwindowfixture.h"
#include "platform/base/filesystem.h"
#include "platform/base/systime.h"
#include "platform/media/mediatest.h"
#include "recorderprogram.h"
#include "simdvsetup.h"
#include "standins/mpspsm/testsupport/memorysource.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/dvidx.h"
#include "videolink/player/dvplayerlookback.h"
#include "videolink/record/dvrecdev.h"
#include "videolink/record/mpgrec.h"

namespace {

using testsupport::Exists;

const std::string kStarted2 = "MPEG2 Erfassung gestartet";
const std::string kRecStopped = "Erfassung gestoppt";
const std::string kNoDiskSpace = "Unf\xE4hig, Plattenspeicher f\xFCr Videodatei zuzuweisen";
const std::string kWriteError = "Schwerwiegender Fehler bei Schreiben auf Diskette";
const std::string kNoData = "Platine sendet keine Daten mehr";

// A recorder whose condition codes a test can see, and whose status window can be refused.
class TestRecorder : public CMpgRecorder {
 public:
  using CMpgRecorder::CMpgRecorder;
  ~TestRecorder() override { ++destroyed; }
  int OnChainEvent(int code) override {
    {
      std::lock_guard<std::mutex> hold(m_lock);
      m_codes.push_back(code);
    }
    return CMpgRecorder::OnChainEvent(code);
  }
  bool HasCode(int code) {
    std::lock_guard<std::mutex> hold(m_lock);
    return std::find(m_codes.begin(), m_codes.end(), code) != m_codes.end();
  }
  bool failStatusWindow = false;
  static inline int destroyed = 0;

 protected:
  HWND CreateStatusWindow() override { return failStatusWindow ? nullptr : CMpgRecorder::CreateStatusWindow(); }

 private:
  std::mutex m_lock;
  std::vector<int> m_codes;
};

// The test clock, whose Sleep (the recorder's wait in Start) advances the time and then waits until the
// gate, when one is set, opens.
class GatedClock : public platform::TestClock {
 public:
  GatedClock() : platform::TestClock(SYSTEMTIME{2024, 3, 5, 1, 8, 0, 0, 0}) {}
  void SleepMilliseconds(DWORD milliseconds) override {
    Advance(milliseconds);
    std::function<bool()> gate;
    {
      std::lock_guard<std::mutex> hold(m_lock);
      gate = m_gate;
    }
    if (gate) vltest::AwaitCondition(gate);
  }
  void SetGate(std::function<bool()> gate) {
    std::lock_guard<std::mutex> hold(m_lock);
    m_gate = std::move(gate);
  }

 private:
  std::mutex m_lock;
  std::function<bool()> m_gate;
};

// A stream the device serves, with what the device counts in it.
struct Served {
  std::string bytes;
  std::vector<size_t> pictureEnds;  // the end of each picture start code, as the device counts pictures
  int muxRate = 0;                  // bytes per second of its pack headers
  int videoBitRate = 0;             // what the device reports
  int audioBitRate = 0;
  int pictures = 0;
};

int PackRate(const std::string& s) {
  if (s.size() < 14 || s.compare(0, 4, std::string("\0\0\1\xBA", 4)) != 0) return 0;
  const auto b = [&](size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(s[i])); };
  if ((b(4) & 0xC0) == 0x40) return static_cast<int>(((b(10) << 14) | (b(11) << 6) | (b(12) >> 2)) * 50);
  return static_cast<int>((((b(9) & 0x7F) << 15) | (b(10) << 7) | (b(11) >> 1)) * 50);
}

Served Serve(std::string bytes, int videoBitRate, int audioBitRate) {
  Served s;
  s.bytes = std::move(bytes);
  for (size_t i = 0; i + 4 <= s.bytes.size(); ++i)
    if (s.bytes.compare(i, 4, std::string("\0\0\1\0", 4)) == 0) s.pictureEnds.push_back(i + 4);
  s.pictures = static_cast<int>(s.pictureEnds.size());
  s.muxRate = PackRate(s.bytes);
  s.videoBitRate = videoBitRate;
  s.audioBitRate = audioBitRate;
  return s;
}

// A generated MPEG-2 stream of `gops` GOPs of 15 pictures at 25 per second.
Served Generated(int gops, int videoBitRate = 1150000, int audioIndex = 10, int muxRate = 181650, bool endCode = true) {
  mpeggen::Options o;
  o.mpeg2 = true;
  o.gops = gops;
  o.gopPattern = "IBBPBBPBBPBBPBB";
  o.videoBitRate = videoBitRate;
  o.audioBitRateIndex = audioIndex;
  o.muxRate = muxRate;
  o.endCode = endCode;
  o.start = o.lead;  // the first pack carries the first picture
  static const int kAudioRates[] = {0, 32000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000, 192000, 224000};
  return Serve(mpeggen::Generate(o).bytes, videoBitRate, kAudioRates[audioIndex]);
}

// The platform's test media (MPEG-2 or MPEG-1 video of 15-picture GOPs and MPEG audio) joined by the
// multiplexer library into a program stream or an MPEG-1 system stream; empty when the platform cannot encode
// them.
Served Real(const testsupport::TempFolder& folder, int seconds, std::string* why, bool mpeg2 = true) {
  platform::media::TestMediaOptions media;
  media.longGops = true;
  const std::string videoPath = folder / "video.es", audioPath = folder / "audio.es";
  *why = platform::media::WriteTestMedia(mpeg2 ? platform::media::TestMedia::Mpeg2Video : platform::media::TestMedia::Mpeg1Video,
                                         videoPath, seconds, 160, 120, media);
  if (!why->empty()) return {};
  *why = platform::media::WriteTestMedia(platform::media::TestMedia::MpegAudio, audioPath, seconds);
  if (!why->empty()) return {};
  mpstest::MemorySource video(mpeggen::WithSequenceHeaders(testsupport::ReadBytes(videoPath)));
  mpstest::MemorySource audio(testsupport::ReadBytes(audioPath));
  const int videoBits = static_cast<int>(video.bytes.size() * 8 / static_cast<size_t>(seconds));
  const int audioBits = static_cast<int>(audio.bytes.size() * 8 / static_cast<size_t>(seconds));
  if (mpstest::Multiplex(video, audio, mpeg2) <= 0) {
    *why = "the multiplexer library refused the test media";
    return {};
  }
  return Serve(mpstest::TheOutput().bytes, videoBits, audioBits);
}

class MpgRecorderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(m_program.Start()); }
  void TearDown() override {
    if (m_recorder) Destroy();
    CBridgePipe::FailRingAllocationForTesting(0);
    CMpg2Mux::SetLibraryPathForTesting(nullptr);
    platform::SetDiskSpaceQuery({});
    if (m_clock) platform::SetClock(nullptr);
  }

  void UseTestClock() {
    m_clock = std::make_unique<GatedClock>();
    platform::SetClock(m_clock.get());
  }

  // The simulated device serving the stream (named apart, so that recordings of one test never share a
  // driver), and a recorder over it.
  TestRecorder* MakeRecorder(simdv::Settings settings, const Served& served, const std::string& name = "simdvdrv") {
    m_served = served;
    m_settings = settings;
    if (!served.bytes.empty()) {
      m_settings.stream = m_folder / (name + ".stream");
      testsupport::WriteBytes(m_settings.stream, served.bytes);
      if (served.videoBitRate) m_settings.videoBitRate = served.videoBitRate;
      if (served.audioBitRate) m_settings.audioBitRate = served.audioBitRate;
    }
    m_driver = simdv::Install(m_folder.path(), m_settings, name);
    m_device = new CDvRecordingDevice;
    EXPECT_TRUE(m_device->Open(m_driver.c_str()));
    m_recorder = new TestRecorder(m_device);
    return m_recorder;
  }

  std::string Folder() const { return m_recording.empty() ? m_folder.path() : m_recording; }
  std::string Mpg() const { return Folder() + "/DV/DV.MPG"; }
  std::string Mpx() const { return Folder() + "/DV/DV.MPX"; }

  BOOL Open(double lookBack, CDvStatusSink* sink, CAqcDev* acquisition = nullptr) {
    BOOL ok = FALSE;
    const std::string signal = Folder() + "/REC.SIG";
    m_program.Call([&] { ok = m_recorder->Open(acquisition, lookBack, signal.c_str(), 0.0, m_program.Window(), sink); });
    return ok;
  }
  // On the test clock a paced device's first chunk (a picture in it) comes at the capture's start: Start's
  // wait goes on once the controller has taken it.
  BOOL Start() {
    BOOL ok = FALSE;
    if (m_clock && m_settings.paced) {
      EXPECT_TRUE(m_settings.leadChunk);
      EXPECT_TRUE(!m_served.pictureEnds.empty() && m_served.pictureEnds[0] <= static_cast<size_t>(m_settings.chunkSize));
      m_clock->SetGate([this] {
        int frame = 0;
        return m_device->GetCurrentFrameIndex(frame) && frame > 0;
      });
    }
    m_program.Call([&] { ok = m_recorder->Start(); });
    if (m_clock) m_clock->SetGate(nullptr);
    m_elapsed = 0;
    return ok;
  }
  void Call(const std::function<void(CMpgRecorder&)>& call) { m_program.Call([&] { call(*m_recorder); }); }
  __int64 StopAndClose() {
    __int64 size = 0;
    m_program.Call([&] {
      m_recorder->StopCapture();
      m_recorder->Stop();
      m_recorder->Close(&size);
    });
    return size;
  }
  void Destroy() {
    m_program.Call([&] { m_recorder->Destroy(); });
    m_recorder = nullptr;
    m_device = nullptr;
  }
  CString ErrorText() {
    CString text;
    Call([&](CMpgRecorder& r) { r.GetLastErrorText(text); });
    return text;
  }
  static std::string CodeText(int code) {
    CString text;
    GetRecordingErrorText(code, text);
    return text.GetString();
  }

  // Moves the test clock on in steps; after each step waits until the device has handed out every whole
  // chunk due since Start returned (its capture began no later), its pictures counted, and until the
  // controller has handled the tick that fell due, so that its anchor carries the time of the step it fell
  // due in (the clock goes on only after it).
  static constexpr ULONGLONG kStep = 100;  // Advance's step of the clock, in ms
  void Advance(ULONGLONG milliseconds, ULONGLONG step = kStep) {
    const size_t limit = m_settings.stopAfter > 0 ? std::min<size_t>(m_settings.stopAfter, m_served.bytes.size())
                                                  : m_served.bytes.size();
    const size_t chunk = static_cast<size_t>(m_settings.chunkSize);
    for (ULONGLONG done = 0; done < milliseconds; done += step) {
      m_clock->Advance(step);
      m_elapsed += step;
      const size_t due = std::min(static_cast<size_t>(m_elapsed * static_cast<ULONGLONG>(m_served.muxRate) / 1000) /
                                      chunk * chunk,
                                  limit);
      const int pictures = static_cast<int>(
          std::upper_bound(m_served.pictureEnds.begin(), m_served.pictureEnds.end(), due) - m_served.pictureEnds.begin());
      vltest::AwaitCondition([&] {
        int frame = 0;
        return m_device->GetCurrentFrameIndex(frame) && frame >= pictures;
      });
      vltest::AwaitCondition([&] { return !m_recorder->IsControllerTickPending(); });
    }
  }

  testsupport::TempFolder m_folder{"mpgrec"};
  std::string m_recording;  // the recording's folder when not the temporary folder itself
  std::unique_ptr<GatedClock> m_clock;
  vltest::RecorderProgram m_program;
  simdv::Settings m_settings;
  Served m_served;
  std::string m_driver;
  CDvRecordingDevice* m_device = nullptr;  // the recorder's
  TestRecorder* m_recorder = nullptr;
  ULONGLONG m_elapsed = 0;
  vltest::AssertCounter m_asserts;
};

// ---- the chain's sizes --------------------------------------------------------------------------------

// Rates and sizes, the calls before any byte is written, and a recording that wrote nothing.
TEST_F(MpgRecorderTest, SizesTheChainFromTheDeviceRatesAndLeavesNothingWhenNothingWasWritten) {
  simdv::Settings settings;
  settings.videoBitRate = 4000000;
  settings.audioBitRate = 224000;
  Served served = Generated(10);
  served.videoBitRate = served.audioBitRate = 0;  // the device reports the settings' rates
  MakeRecorder(settings, served);
  ASSERT_TRUE(Open(30.0, &m_program));
  CMpgRecorder& r = *m_recorder;
  EXPECT_EQ(r.GetDataRate(), 570240);
  EXPECT_EQ(r.GetVideoBytesPerSecond(), 500000u);
  EXPECT_EQ(r.GetAudioBytesPerSecond(), 28000u);
  for (auto which : {CMpgRecorder::kVideoPipe, CMpgRecorder::kFilteredVideoPipe}) {
    EXPECT_EQ(r.GetPipe(which).GetCapacity(), 5000000);
    EXPECT_EQ(r.GetPipe(which).GetReserve(), 0);
  }
  for (auto which : {CMpgRecorder::kAudioPipe, CMpgRecorder::kFilteredAudioPipe})
    EXPECT_EQ(r.GetPipe(which).GetCapacity(), 280000);
  EXPECT_EQ(r.GetPipe(CMpgRecorder::kRawPipe).GetReserve(), 22809600);
  EXPECT_EQ(r.GetPipe(CMpgRecorder::kRawPipe).GetCapacity(), 28512000);
  EXPECT_EQ(r.GetReservationStep(), 45619200);
  EXPECT_EQ(r.GetVideoFormat(), 2);
  EXPECT_FALSE(static_cast<CDvRecorder&>(r).ShowPreview(TRUE, nullptr));
  EXPECT_NE(CMpgRecorder::GetStatusWindow(), nullptr);
  EXPECT_TRUE(Exists(Mpx()));

  ASSERT_TRUE(Start());
  __int64 bytes = -1;
  double seconds = -1;
  BOOL state = TRUE;
  Call([&](CMpgRecorder& rec) {
    rec.GetRecordedSize(&bytes, &seconds);
    state = rec.GetSectionState(nullptr, nullptr);
  });
  EXPECT_EQ(bytes, 0);
  EXPECT_EQ(seconds, 0.0);
  EXPECT_FALSE(state);

  // Sections far ahead of the stream: nothing of it is kept. A second begin without an end changes
  // nothing.
  const CSDateTime first = CSDateTime::GetTickCount() + CSTimeSpan(1000.0);
  BOOL closed = TRUE;
  CSDateTime last;
  Call([&](CMpgRecorder& rec) {
    ASSERT_TRUE(rec.StartCapture());
    rec.BeginSection(first);
    const int asserts = m_asserts.count();
    rec.BeginSection(first + CSTimeSpan(10.0));
    EXPECT_EQ(m_asserts.count(), asserts + 1);
    state = rec.GetSectionState(&closed, &last);
  });
  EXPECT_TRUE(state);
  EXPECT_FALSE(closed);
  EXPECT_EQ(last.GetValue(), first.GetValue());

  EXPECT_EQ(StopAndClose(), -1);
  EXPECT_FALSE(Exists(Mpg()));
  EXPECT_FALSE(Exists(Mpx()));
  EXPECT_EQ(CMpgRecorder::GetStatusWindow(), nullptr);
  // Every status reached the sink on the thread that called Open.
  const std::vector<vltest::StatusText> statuses = m_program.Statuses();
  ASSERT_FALSE(statuses.empty());
  EXPECT_EQ(statuses.front().text, kStarted2);
  EXPECT_EQ(statuses.back().text, kRecStopped);
  for (const vltest::StatusText& s : statuses) {
    EXPECT_EQ(s.thread, m_program.Thread());
    EXPECT_EQ(s.source, "Digitales Video");
  }
}

// ---- whole recordings -----------------------------------------------------------------------------------

class MpgRecording : public MpgRecorderTest, public ::testing::WithParamInterface<bool> {};

// Two sections, the first beginning 20 s in the past (and ending 3 s later): the file's index holds them at
// their times, the packets carried the stream from its start, the statuses came on the program's thread,
// and the platform's player plays the recording of real media to its end (in real time: with the encoding
// of the media, the real stream's case takes 10 to 20 s).
TEST_P(MpgRecording, KeepsTheSectionsAtTheirTimes) {
  const bool real = GetParam();
  std::string why;
  const Served served = real ? Real(m_folder, 40, &why) : Generated(70);
  if (!why.empty()) GTEST_SKIP() << why;
  ASSERT_GT(served.muxRate, 0);
  UseTestClock();
  simdv::Settings settings;
  settings.paced = true;
  settings.leadChunk = true;
  MakeRecorder(settings, served);
  vltest::ClockDevice acquisition;  // the platform's clock plus 100 s
  const double opened = CSDateTime::GetTickCount().GetValue();
  ASSERT_TRUE(Open(20.0, &m_program, &acquisition));
  ASSERT_TRUE(Start());
  const double started = CSDateTime::GetTickCount().GetValue();
  Call([](CMpgRecorder& r) { ASSERT_TRUE(r.StartCapture()); });

  std::vector<double> times;  // the sections' begins and ends as given
  auto mark = [&](bool begin, double secondsAgo = 0.0) {
    const CSDateTime t = acquisition.GetTickCount() - CSTimeSpan(secondsAgo);
    times.push_back(t.GetValue());
    Call([&](CMpgRecorder& r) { begin ? r.BeginSection(t) : r.EndSection(t); });
  };
  // The index times a picture from the newest anchor at or before it, and the simulated device counts the
  // pictures in the bytes it handed out, which a real stream does not spread evenly: two anchors may disagree
  // by a few pictures. Each section therefore lies, with the GOPs kept around its ends, after one tick's
  // anchor and before the next (ticks at 10, 20 and 30 s).
  Advance(31000);
  mark(true, 20.0);   // 11 s after the capture began
  mark(false, 17.0);  // 3 s of it
  Advance(2000);
  mark(true);
  Advance(3000);
  mark(false);
  Advance(2000);  // the device delivers the rest of the last GOP kept

  double stoppedAt = 0;
  __int64 bytes = 0;
  double seconds = 0;
  __int64 size = 0;
  m_program.Call([&] {
    m_recorder->StopCapture();
    stoppedAt = acquisition.GetTickCount().GetValue();
    m_recorder->Stop();
    // Every status has arrived when Stop returns.
    EXPECT_EQ(m_program.Texts(), (std::vector<std::string>{kStarted2, kRecStopped}));
    m_recorder->GetRecordedSize(&bytes, &seconds);
    m_recorder->Close(&size);
  });
  Destroy();
  EXPECT_EQ(m_asserts.count(), 0);

  const std::vector<vltest::StatusText> statuses = m_program.Statuses();
  ASSERT_EQ(statuses.size(), 2u);
  for (const vltest::StatusText& s : statuses) EXPECT_EQ(s.thread, m_program.Thread());
  // Stamped with the controller's time: the computer's before synchronising, the acquisition's after.
  EXPECT_GE(statuses[0].time, opened);
  EXPECT_LE(statuses[0].time, started);
  EXPECT_EQ(statuses[1].time, stoppedAt);

  // The packets: the stream from its start, on the program's thread.
  const std::vector<vltest::RecorderProgram::Packet> packets = m_program.Packets();
  ASSERT_GT(packets.size(), 10u);
  EXPECT_EQ(packets[0].position, 0u);
  for (size_t i = 1; i < packets.size(); ++i)
    EXPECT_EQ(packets[i].position, packets[i - 1].position + static_cast<ULONGLONG>(packets[i - 1].length));
  const std::string carried = m_program.PacketBytes();
  EXPECT_TRUE(carried == served.bytes.substr(0, carried.size()));
  EXPECT_EQ(m_program.PacketThreads(), std::vector<DWORD>{m_program.Thread()});

  // The file and its index.
  ASSERT_TRUE(Exists(Mpg()));
  EXPECT_EQ(size, static_cast<__int64>(std::filesystem::file_size(Mpg())));
  const std::string mpg = testsupport::ReadBytes(Mpg());
  const int rate = PackRate(mpg);
  ASSERT_GT(rate, 0);
  EXPECT_EQ(bytes, size);
  EXPECT_DOUBLE_EQ(seconds, static_cast<double>(bytes) / rate);
  std::unique_ptr<CDvIdx, vltest::Releaser> index(CDvIdx::Create(Mpx().c_str()));
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->GetVideoKind(), DVKIND_MPEG2);
  const double gop = 15 / 25.0;
  CSDateTime begin1, begin2, end1;
  ASSERT_TRUE(index->GetNextSectionBegin(videolink::DateTimeOf(times[0] - 100.0), &begin1));
  ASSERT_TRUE(index->GetNextSectionBegin(videolink::DateTimeOf(begin1.GetValue() + 1.0), &begin2));
  ASSERT_TRUE(index->GetPrevSectionEnd(begin2, &end1));
  const double found[] = {begin1.GetValue(), end1.GetValue(), begin2.GetValue(), index->GetEndTime().GetValue()};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(found[i], times[i], gop) << "section time " << i;
  // The video holds the sections' pictures.
  const double kept = (times[1] - times[0]) + (times[3] - times[2]);
  EXPECT_NEAR(static_cast<double>(index->GetFrameCount()), kept * 25.0, 2 * 15);
  EXPECT_EQ(index->FrameToTime(0).GetValue(), begin1.GetValue());
  // The demultiplexer finds as many pictures in the file.
  const vltest::Split split = vltest::Demultiplex(mpg, FALSE, {2324});
  int pictures = 0;
  for (size_t at = split.video.find(std::string("\0\0\1\0", 4)); at != std::string::npos;
       at = split.video.find(std::string("\0\0\1\0", 4), at + 4))
    ++pictures;
  EXPECT_EQ(pictures, index->GetFrameCount());
  index.reset();

  if (!real) {
    // The generated pictures carry their GOP's number: the stretches kept are the GOPs the device delivered
    // at the sections' times (the anchors tied the stream to the acquisition clock).
    std::vector<unsigned> gops;
    for (size_t at = split.video.find(std::string("\0\0\1\0", 4)); at != std::string::npos && at + 20 <= split.video.size();
         at = split.video.find(std::string("\0\0\1\0", 4), at + 4)) {
      unsigned number = 0;
      for (int k = 0; k < 4; ++k) number |= (static_cast<unsigned>(static_cast<unsigned char>(split.video[at + 16 + k])) & 0x7F) << (7 * k);
      gops.push_back(number);
    }
    auto deliveredGop = [&](double acquisitionTime) {
      const double elapsed = acquisitionTime - acquisition.offset.load() - started;
      const size_t due = static_cast<size_t>(elapsed * served.muxRate);
      return static_cast<double>(std::upper_bound(served.pictureEnds.begin(), served.pictureEnds.end(), due) -
                                 served.pictureEnds.begin()) / 15.0;
    };
    ASSERT_FALSE(gops.empty());
    const size_t jump = static_cast<size_t>(
        std::adjacent_find(gops.begin(), gops.end(), [](unsigned a, unsigned b) { return b > a + 1; }) - gops.begin()) + 1;
    ASSERT_LT(jump, gops.size());
    // Within a GOP of those delivered, from a step of the clock (Advance's) before: a tick's anchor
    // counts the pictures handed out when the controller took it, and the device's notice of the chunks due
    // at the same step reaches the controller's thread before the tick or after it.
    const auto expectKept = [&](unsigned kept, double time, const char* what) {
      EXPECT_GE(kept + 1.0, deliveredGop(time - kStep / 1000.0)) << what;
      EXPECT_LE(kept, deliveredGop(time) + 1.0) << what;
    };
    expectKept(gops.front(), times[0], "first begin");
    expectKept(gops[jump - 1], times[1], "first end");
    expectKept(gops[jump], times[2], "second begin");
    expectKept(gops.back(), times[3], "second end");
  }

  if (!real) return;
  platform::SetClock(nullptr);
  m_clock.reset();
  vltest::Playback played;
  vltest::PlayToEnd(Mpg(), played);
  if (HasFatalFailure()) return;
  EXPECT_EQ(played.code, EC_COMPLETE);
  // Each recorded stretch begins with a broken link: its first GOP's two leading B-pictures may not be shown.
  // Every other picture is shown at a time of its own.
  EXPECT_GE(played.pictures, pictures - 2 * 2);
  EXPECT_LE(played.pictures, pictures);
}

INSTANTIATE_TEST_SUITE_P(Streams, MpgRecording, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Real" : "Generated"; });

// The look-back player follows a recording of real media while the recorder writes it: the harness hands the
// player the bytes written so far (SetDvSize), as the recorder program does. The index lists a section once
// it is closed (an open one only every 20 GOPs), so the recording is made of short sections. The player plays
// to the live end of what the index holds and pauses there; after the device has delivered more, its index
// refresh raises the live end, and play rebuilds the MPEG-2 graph over the grown file from the frame it stood
// on (MPEG-2: rebuilds the graph; MPEG-1: renders the source anew) and plays across the new sections to the
// new live end. Real time: the media's encoding, then 2 s and some 7 s of playback (about 25 s in all).
class MpgLookBack : public MpgRecorderTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MpgLookBack, ThePlayerFollowsTheRecordingAsItGrows) {
  const bool mpeg2 = GetParam();
  std::string why;
  const int kSeconds = 45;
  const Served served = Real(m_folder, kSeconds, &why, mpeg2);
  if (!why.empty()) GTEST_SKIP() << why;
  uitest::StartToolkit();
  vltest::SilenceAudioOutput();
  std::filesystem::remove(vltest::UserSettingsFolder() + "DVLB.INI");
  UseTestClock();
  simdv::Settings settings;
  settings.flags = mpeg2 ? DVDEV_MPEG2 : DVDEV_MPEG1;
  settings.paced = true;
  settings.leadChunk = true;
  MakeRecorder(settings, served);
  ASSERT_TRUE(Open(2.0, &m_program));
  ASSERT_TRUE(Start());
  Call([](CMpgRecorder& r) { ASSERT_TRUE(r.StartCapture()); });
  // Sections ahead of what the device has delivered, their anchors written as the filter reaches their ends:
  // 4 s, then 2 s every 4 s to the end of the stream, so that there is always more to come (the multiplexer
  // writes the video in chunks of 2 s, so the file holds a section once the next one has been written). The
  // filter keeps whole GOPs (15 pictures), so two sections stay apart only where a whole GOP lies between
  // them: a gap of 2 s (50 pictures) always holds one, whatever picture the capture's timing puts a time on.
  const CSDateTime t0 = CSDateTime::GetTickCount();
  Call([&](CMpgRecorder& r) {
    EXPECT_TRUE(r.BeginSection(t0 + CSTimeSpan(1.0)));
    EXPECT_TRUE(r.EndSection(t0 + CSTimeSpan(5.0)));
    for (int from = 7; from + 2 < kSeconds; from += 4) {
      EXPECT_TRUE(r.BeginSection(t0 + CSTimeSpan(static_cast<double>(from))));
      EXPECT_TRUE(r.EndSection(t0 + CSTimeSpan(from + 2.0)));
    }
  });
  // The frames the index lists (it reads only closed sections), and the pictures in the bytes written.
  std::unique_ptr<CDvIdx, vltest::Releaser> reader;
  auto indexed = [&] {
    reader.reset(CDvIdx::Create(Mpx().c_str()));
    return reader ? static_cast<LONGLONG>(reader->GetFrameCount()) : 0;
  };
  auto written = [&] {
    __int64 bytes = 0;
    Call([&](CMpgRecorder& r) { r.GetRecordedSize(&bytes, nullptr); });
    return static_cast<LONGLONG>(bytes);
  };
  auto pictures = [&] {
    const std::string mpg = testsupport::ReadBytes(Mpg()).substr(0, static_cast<size_t>(written()));
    const std::string video = vltest::Demultiplex(mpg, FALSE, {2324}).video;
    LONGLONG n = 0;
    for (size_t at = video.find(std::string("\0\0\1\0", 4)); at != std::string::npos; at = video.find(std::string("\0\0\1\0", 4), at + 4)) ++n;
    return n;
  };
  // Delivers the stream on in steps of 200 ms, until the index lists at least `frames` frames and the file
  // holds them all. After each step the chain works through what it was given until each of its workers
  // waits for input (the demultiplexer on the raw pipe, which keeps the look-back and 10 s more, the filter
  // on its video or audio pipe, the multiplexer on the filtered ones): index and file then stand still until
  // the next step, so that what the player is handed is what the index lists.
  auto waits = [&](CMpgRecorder::Pipe pipe) { return m_recorder->GetPipe(pipe).IsReaderWaiting() != FALSE; };
  auto record = [&](LONGLONG frames) {
    for (;;) {
      const LONGLONG count = indexed();
      if (count >= frames && pictures() >= count) return count;
      if (m_elapsed > kSeconds * 1000ULL) {
        ADD_FAILURE() << "the stream ended with " << count << " frames indexed, " << frames << " wanted";
        return count;
      }
      Advance(200);
      vltest::AwaitCondition([&] {
        return waits(CMpgRecorder::kRawPipe) &&
               (waits(CMpgRecorder::kVideoPipe) || waits(CMpgRecorder::kAudioPipe)) &&
               (waits(CMpgRecorder::kFilteredVideoPipe) || waits(CMpgRecorder::kFilteredAudioPipe));
      });
    }
  };
  const LONGLONG firstCount = record(140);
  reader.reset();

  vltest::PlayerOwner parent;
  ASSERT_TRUE(parent.Make());
  const std::string here = std::filesystem::current_path().string();
  auto player = std::make_unique<CDvPlayerLookBack>(nullptr, &parent, "Look-back Aufnahme", 0);
  player->SetDvSize(written());
  ASSERT_TRUE(player->Initialize(Mpx().c_str())) << testing::PrintToString(uitest::TakeMessageBoxTexts());
  EXPECT_EQ(std::filesystem::current_path().string(), here);
  EXPECT_EQ(DvPlayerLookBackProbe::Index(*player)->GetVideoKind(), mpeg2 ? DVKIND_MPEG2 : DVKIND_MPEG1);
  EXPECT_EQ(DvPlayerLookBackProbe::FrameCount(*player), firstCount);
  EXPECT_EQ(player->GetPlayBackState(), State_Paused);
  DvPlayerLookBackProbe::Goto(*player, firstCount - 50);
  player->Play();
  EXPECT_TRUE(DvPlayerLookBackProbe::PausesAtTheLiveEnd(*player));

  // The device delivers on; the refresh (the 241st tick for MPEG-2, the 41st for MPEG-1) reads the grown
  // index, and play takes the grown file.
  const LONGLONG grown = record(firstCount + 40);
  player->SetDvSize(written());
  DvPlayerLookBackProbe::TickToRefresh(*player, mpeg2 ? 240 : 40);
  const LONGLONG secondCount = DvPlayerLookBackProbe::FrameCount(*player);
  EXPECT_EQ(secondCount, grown);
  ASSERT_TRUE(DvPlayerLookBackProbe::RefreshPending(*player));
  const LONGLONG stood = DvPlayerLookBackProbe::FramePos(*player);
  player->Play();
  EXPECT_FALSE(DvPlayerLookBackProbe::RefreshPending(*player));
  EXPECT_EQ(player->GetPlayBackState(), State_Running);
  EXPECT_GE(DvPlayerLookBackProbe::FramePos(*player), stood - 15);
  EXPECT_LT(DvPlayerLookBackProbe::FramePos(*player), secondCount - 30);
  EXPECT_EQ(std::filesystem::current_path().string(), here);
  EXPECT_TRUE(DvPlayerLookBackProbe::PausesAtTheLiveEnd(*player, 30'000));
  EXPECT_GT(DvPlayerLookBackProbe::FramePos(*player), stood + 30);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  if (player->IsWindowDisplayed()) player->SendMessage(WM_CLOSE);
  player.reset();
  parent.DestroyWindow();
  uitest::PumpMessages();
  std::filesystem::remove(vltest::UserSettingsFolder() + "DVLB.INI");

  EXPECT_GT(StopAndClose(), 0);
  Destroy();
  EXPECT_EQ(m_asserts.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MpgLookBack, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Mpeg2" : "Mpeg1"; });

// Each recording of the process reads the multiplexer's rate at its first written bytes.
TEST_F(MpgRecorderTest, EachRecordingReadsTheMultiplexersRateAgain) {
  int rates[2] = {0, 0};
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    m_recording = m_folder / ("rec" + std::to_string(n));
    std::filesystem::create_directories(m_recording);
    MakeRecorder({}, Generated(40, n == 0 ? 1150000 : 2300000, 10, n == 0 ? 181650 : 330000),
                 "simdvdrv" + std::to_string(n));
    ASSERT_TRUE(Open(5.0, nullptr));
    ASSERT_TRUE(Start());
    __int64 bytes = 0, size = 0;
    double seconds = 0;
    Call([&](CMpgRecorder& r) {
      ASSERT_TRUE(r.StartCapture());
      r.BeginSection(CSDateTime::GetTickCount() - CSTimeSpan(5.0));
      r.StopCapture();
      r.Stop();
      r.GetRecordedSize(&bytes, &seconds);
      r.Close(&size);
    });
    Destroy();
    EXPECT_EQ(size, bytes);
    rates[n] = PackRate(testsupport::ReadBytes(Mpg()));
    ASSERT_GT(bytes, 0);
    ASSERT_GT(rates[n], 0);
    EXPECT_DOUBLE_EQ(seconds, static_cast<double>(bytes) / rates[n]);
  }
  EXPECT_NE(rates[0], rates[1]);
}

// ---- Open's failures ----------------------------------------------------------------------------------

TEST_F(MpgRecorderTest, AFailedOpenUndoesEverythingAndNamesItsCode) {
  const std::string moduleDir = KvtGetModuleDir();
  enum Setup { kNoRate, kMpgFolder, kRefuseInit, kNoFrameRate, kRing, kMpxFolder, kNoWindow, kFileLimit, kNoLibrary };
  const struct {
    const char* what;
    Setup setup;
    int ring;  // the ring allocation that fails
    int code;
  } cases[] = {
      {"a device without a video rate", kNoRate, 0, 6},
      {"the video file cannot be created", kMpgFolder, 0, 8},
      {"Initialize refused", kRefuseInit, 0, 9},
      {"frame rate 0", kNoFrameRate, 0, 10},
      {"the demultiplexer does not start", kRing, 1, 11},
      {"the index cannot be created", kMpxFolder, 0, 12},
      {"the filter does not start", kRing, 2, 13},
      {"no status window", kNoWindow, 0, 14},
      {"the multiplexer's input does not start", kRing, 4, 15},
      {"the multiplexer's file does not start", kFileLimit, 0, 16},
      {"no multiplexer library", kNoLibrary, 0, 20},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_recording = m_folder / ("case" + std::to_string(++n));
    std::filesystem::create_directories(m_recording + "/DV");
    simdv::Settings settings;
    if (c.setup == kNoRate) settings.videoBitRate = 0;
    if (c.setup == kRefuseInit) settings.refuseInit = true;
    if (c.setup == kNoFrameRate) settings.frameRate = "0";
    if (c.setup == kMpgFolder) std::filesystem::create_directory(Mpg());
    if (c.setup == kMpxFolder) std::filesystem::create_directory(Mpx());
    Served none;
    MakeRecorder(settings, none, "simdvdrv" + std::to_string(n));
    m_recorder->failStatusWindow = c.setup == kNoWindow;
    CBridgePipe::FailRingAllocationForTesting(c.ring);
    CMpg2Mux::SetLibraryPathForTesting(c.setup == kNoLibrary ? (moduleDir + "nowhere.dll").c_str() : nullptr);
    BOOL opened = TRUE;
    {
      std::unique_ptr<testsupport::FileSizeLimit> limit;
      if (c.setup == kFileLimit) limit = std::make_unique<testsupport::FileSizeLimit>(100000);
      opened = Open(20.0, &m_program);
    }
    CBridgePipe::FailRingAllocationForTesting(0);
    CMpg2Mux::SetLibraryPathForTesting(nullptr);
    EXPECT_FALSE(opened);
    EXPECT_EQ(std::string(ErrorText().GetString()), CodeText(c.code));
    EXPECT_TRUE(c.setup == kMpgFolder ? std::filesystem::is_directory(Mpg()) : !Exists(Mpg()));
    EXPECT_TRUE(c.setup == kMpxFolder ? std::filesystem::is_directory(Mpx()) : !Exists(Mpx()));
    EXPECT_FALSE(m_device->Active());
    EXPECT_EQ(CMpgRecorder::GetStatusWindow(), nullptr);
    const std::vector<int> log = simdv::LoggedMessages(m_driver);
    const int inits = static_cast<int>(std::count(log.begin(), log.end(), DVDRV_INIT));
    const int uninits = static_cast<int>(std::count(log.begin(), log.end(), DVDRV_UNINIT));
    EXPECT_EQ(inits, c.code >= 9 ? 1 : 0);
    EXPECT_EQ(uninits, c.code >= 10 ? 1 : 0);
    // Destroy frees the device and the recorder.
    const int destroyed = TestRecorder::destroyed;
    Destroy();
    EXPECT_EQ(TestRecorder::destroyed, destroyed + 1);
    EXPECT_EQ(simdv::LoggedMessages(m_driver).back(), DVDRV_FREE);
  }
  EXPECT_TRUE(m_program.Statuses().empty());
}

// ---- disk trouble -------------------------------------------------------------------------------------

// A low-rate stream of 240 s, served as fast as it is taken or paced on the test clock, one section from
// the start of synchronisation on: the file's reservation step ((0 + 50) s of data at the rates the device
// reports) is passed after about a minute of stream.
class MpgRecorderDisk : public MpgRecorderTest {
 protected:
  void Record(bool paced = false) {
    simdv::Settings settings;
    if (paced) {
      UseTestClock();
      settings.paced = settings.leadChunk = true;
    }
    MakeRecorder(settings, Generated(400, 200000, 1, 33000));
    ASSERT_TRUE(Open(0.0, &m_program));
  }
  void StartSection() {
    ASSERT_TRUE(Start());
    Call([](CMpgRecorder& r) {
      ASSERT_TRUE(r.StartCapture());
      r.BeginSection(CSDateTime::GetTickCount());
    });
  }
};

TEST_F(MpgRecorderDisk, NoRoomForTheNextReservationSuspendsWritingWhilePacketsGoOn) {
  platform::SetDiskSpaceQuery([](const std::string&, platform::DiskSpace* space) {
    space->freeToCaller = space->free = 1000;
    space->total = 1 << 30;
    return static_cast<DWORD>(ERROR_SUCCESS);
  });
  // Paced, so that the device cannot deliver the whole stream before the chain's low-priority writer has
  // come to the reservation step: the clock stands once 80 s of it are delivered (the step needs about 64)
  // until the suspension has been reported.
  Record(true);
  StartSection();
  const ULONGLONG stands = 80000;
  Advance(stands, 1000);
  ASSERT_TRUE(vltest::AwaitCondition([&] { return m_program.HasText(kNoDiskSpace); }));
  const size_t packets = m_program.PacketsAtText(kNoDiskSpace);
  // The device goes on to the end of its stream: every packet of it arrives, also after the suspension.
  Advance(m_served.bytes.size() * 1000 / static_cast<size_t>(m_served.muxRate) + 1000 - stands, 1000);
  const size_t all = m_served.bytes.size() / (15 * 2324);
  m_program.AwaitPackets(all);
  EXPECT_GT(all, packets);
  EXPECT_GT(StopAndClose(), 0);
  EXPECT_EQ(m_program.Texts(), (std::vector<std::string>{kStarted2, kNoDiskSpace, kRecStopped}));
  // The chain got nothing after the suspension: the video ends long before the stream.
  std::unique_ptr<CDvIdx, vltest::Releaser> index(CDvIdx::Create(Mpx().c_str()));
  ASSERT_NE(index, nullptr);
  EXPECT_GT(index->GetFrameCount(), 50 * 25);
  EXPECT_LT(index->GetFrameCount(), m_served.pictures - 60 * 25);
}

TEST_F(MpgRecorderDisk, AFailedWriteEndsTheCaptureAndRemovesTheFiles) {
  Record();  // the file's first reservation is made by Open
  {
    testsupport::FileSizeLimit limit(400000);
    ASSERT_TRUE(limit.Active());
    StartSection();
    // A stop that never comes says what the recorder reported until then.
    ASSERT_TRUE(vltest::AwaitCondition([&] { return m_program.HasText(kRecStopped); }))
        << "texts: " << testing::PrintToString(m_program.Texts()) << "; write error noticed: "
        << m_recorder->HasCode(CDvEvent::kWriteError);
  }
  EXPECT_EQ(m_program.Texts(), (std::vector<std::string>{kStarted2, kWriteError, kRecStopped}));
  EXPECT_TRUE(m_recorder->HasCode(CDvEvent::kWriteError));
  EXPECT_EQ(StopAndClose(), -1);
  EXPECT_FALSE(Exists(Mpg()));
  EXPECT_FALSE(Exists(Mpx()));
}

// ---- a device that does not deliver -------------------------------------------------------------------

TEST_F(MpgRecorderTest, ADeviceThatNeverCapturesFailsStartAfterTenSeconds) {
  UseTestClock();
  MakeRecorder({}, Served{});  // nothing to serve: the frame counter stays 0
  ASSERT_TRUE(Open(20.0, &m_program));
  const ULONGLONG before = GetTickCount64();
  EXPECT_FALSE(Start());
  EXPECT_GE(GetTickCount64() - before, 10000u);
  EXPECT_LT(GetTickCount64() - before, 10100u);
  EXPECT_EQ(std::string(ErrorText().GetString()), CodeText(9));
  // The controller may not have begun when the wait ended: then it never starts the capture.
  const std::vector<std::string> texts = m_program.Texts();
  EXPECT_TRUE(texts == std::vector<std::string>{kRecStopped} || texts == (std::vector<std::string>{kStarted2, kRecStopped}));
  __int64 size = 0;
  Call([&](CMpgRecorder& r) { r.Close(&size); });
  EXPECT_EQ(size, -1);
  EXPECT_FALSE(Exists(Mpg()));
}

// The device stops delivering while synchronising: with a sink, the text and message 1223; without one,
// neither.
TEST_F(MpgRecorderTest, ASilentDeviceIsReportedOnlyToASink) {
  UseTestClock();
  for (const bool sink : {true, false}) {
    SCOPED_TRACE(sink);
    m_recording = m_folder / (sink ? "with" : "without");
    std::filesystem::create_directories(m_recording);
    simdv::Settings settings;
    settings.paced = true;
    settings.leadChunk = true;
    settings.stopAfter = 3 * 181650;
    MakeRecorder(settings, Generated(40), sink ? "simdvdrv1" : "simdvdrv2");
    ASSERT_TRUE(Open(20.0, sink ? &m_program : nullptr));
    EXPECT_EQ(CMpgRecorder::GetStatusWindow() != nullptr, sink);
    ASSERT_TRUE(Start());
    Call([](CMpgRecorder& r) { ASSERT_TRUE(r.StartCapture()); });
    Advance(25000, 1000);  // ticks at 10 and 20 s; the last data at 3 s
    // The controller's thread may take the last data only once the clock has gone on (it runs behind the
    // test): the clock goes on until the silence has lasted a watchdog period past the data it took.
    vltest::AwaitCondition([&] {
      if (m_recorder->HasCode(CDvControler::kNoData)) return true;
      m_clock->Advance(100);
      m_elapsed += 100;
      return false;
    });
    if (sink) vltest::AwaitCondition([&] { return m_program.Ended() == 1; });
    StopAndClose();
    Destroy();
    if (sink) {
      EXPECT_EQ(m_program.Texts(), (std::vector<std::string>{kStarted2, kNoData, kRecStopped}));
    } else {
      EXPECT_EQ(m_program.Texts().size(), 3u);  // the first recording's only
    }
    EXPECT_EQ(m_program.Ended(), 1);
  }
}

}  // namespace
