// The MPEG-2 multiplexer and the library it loads: Start's failures and what they leave started, the fill
// callback's ring rules as a table, the header checks and the calling order over inputs in memory, and the
// round trip of generated and real elementary streams through the capture stream filter, the multiplexer
// and a file pipe into a file that the parser, the demultiplexer and the platform's player read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "commons/commonsutil.h"
#include "demuxfixture.h"
#include "mpeggen/mpeggen.h"
#include "mpxfixture.h"
#include "pipefixture.h"
#include "playbackfixture.h"
#include "platform/media/mediatest.h"
#include "standins/mpspsm/mpspsm.h"
#include "standins/mpspsm/testsupport/psreader.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/dvfrmidx.h"
#include "videolink/mpeg/mpegstream.h"
#include "videolink/mpeg/mpg2mux.h"
#include "videolink/mpeg/mpgfltr.h"
#include "videolink/record/brdgpipe.h"
#include "videolink/record/dvrecsectlist.h"
#include "videolink/record/flpipex.h"

namespace {

constexpr UINT kMuxRecorderOutput = 0x1041;  // create, deny none, write
constexpr UINT kVideoBytesPerSecond = 143750;
constexpr UINT kAudioBytesPerSecond = 24000;

// A reading side that hands out bytes from memory without blocking and notes its starts, stops and
// requests. `grants` ends the stream after that many requests (-1: at the end of the bytes).
class MemoryPipe : public CPipe {
 public:
  explicit MemoryPipe(std::string bytes = "") : m_bytes(std::move(bytes)) {}
  int StartReading(int maxChunk) override {
    maxChunkAsked = maxChunk;
    if (failStart) return FALSE;
    reading = true;
    return TRUE;
  }
  int GetReadBuffer(int size, const BYTE** data) override {
    requests.push_back(size);
    const int n = grants >= 0 && static_cast<int>(requests.size()) > grants
                      ? 0
                      : static_cast<int>(std::min<size_t>(static_cast<size_t>(size), m_bytes.size() - m_at));
    *data = n > 0 ? reinterpret_cast<const BYTE*>(m_bytes.data() + m_at) : nullptr;
    return n;
  }
  int ReleaseReadBuffer(int size) override {
    m_at += static_cast<size_t>(size);
    return TRUE;
  }
  int StopReading() override {
    reading = false;
    return TRUE;
  }

  bool failStart = false;
  bool reading = false;
  int maxChunkAsked = 0;
  int grants = -1;
  std::vector<int> requests;

 private:
  std::string m_bytes;
  size_t m_at = 0;
};

// A file pipe whose writing side can refuse to start.
class ScriptedFilePipe : public CFilePipeEx {
 public:
  int StartWriting(int size) override {
    if (failStart) return FALSE;
    writing = CFilePipeEx::StartWriting(size) != 0;
    return writing;
  }
  int StopWriting() override {
    writing = false;
    return CFilePipeEx::StopWriting();
  }
  bool failStart = false;
  bool writing = false;
};

class Mpg2MuxTest : public ::testing::Test {
 protected:
  void TearDown() override { CMpg2Mux::SetLibraryPathForTesting(nullptr); }

  struct Run {
    std::vector<int> codes;
    std::string bytes;  // the file written; empty when none
    int dataRate = 0;
    BOOL videoSeen = FALSE, audioSeen = FALSE;
    bool inputsStopped = false;
  };

  // The multiplexer's thread over inputs in memory, into a file pipe.
  Run Multiplex(const std::string& video, const std::string& audio, BOOL mpeg2 = TRUE, int audioGrants = -1) {
    Run r;
    MemoryPipe videoIn(video), audioIn(audio);
    audioIn.grants = audioGrants;
    vltest::RecordingEvent event;
    const std::string path = m_folder / "DV.MPG";
    CFilePipeEx file;
    EXPECT_TRUE(file.Create(path.c_str(), kMuxRecorderOutput, &event, 0, FALSE));
    CMpgVideoIndexList list;
    CDvFrameIndexFile index;
    CMpg2Mux mux;
    EXPECT_TRUE(mux.Start(&videoIn, &audioIn, &file, &list, &index, &event, kVideoBytesPerSecond, kAudioBytesPerSecond, mpeg2));
    EXPECT_TRUE(mux.CreateThread());
    mux.WaitForThreadEnd();
    r.codes = event.Codes();
    if (std::find(r.codes.begin(), r.codes.end(), 9) != r.codes.end() && mux.GetLastError() == 0) {
      const int asserts = m_asserts.count();
      r.dataRate = mux.GetDataRate();
      EXPECT_EQ(m_asserts.count(), asserts + (r.dataRate == 0 ? 1 : 0));
    }
    r.videoSeen = CMpg2Mux::IsVideoSeen();
    r.audioSeen = CMpg2Mux::IsAudioSeen();
    r.inputsStopped = !videoIn.reading && !audioIn.reading;
    list.VerifyIdle();
    file.Destroy();
    if (testsupport::Exists(path)) r.bytes = testsupport::ReadBytes(path);
    return r;
  }

  testsupport::TempFolder m_folder{"mpg2mux"};
  vltest::AssertCounter m_asserts;
};

TEST_F(Mpg2MuxTest, StartFailuresLeaveNothingStarted) {
  const std::string moduleDir = KvtGetModuleDir();
  const struct {
    const char* what;
    bool videoFails, audioFails, fileFails;
    std::string library;  // empty: the module folder's
    int error;
  } cases[] = {
      {"the video side", true, false, false, "", 15},
      {"the audio side", false, true, false, "", 15},
      {"the file pipe", false, false, true, "", 16},
      {"no library", false, false, false, moduleDir + "nowhere.dll", 20},
      {"a library without initsdk", false, false, false, moduleDir + "implode.dll", 20},
      {"the multiplexer library", false, false, false, "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CMpg2Mux::SetLibraryPathForTesting(c.library.empty() ? nullptr : c.library.c_str());
    MemoryPipe video, audio;
    video.failStart = c.videoFails;
    audio.failStart = c.audioFails;
    vltest::RecordingEvent event;
    ScriptedFilePipe file;
    file.failStart = c.fileFails;
    const std::string path = m_folder / "DV.MPG";
    ASSERT_TRUE(file.Create(path.c_str(), kMuxRecorderOutput, &event, 0, FALSE));
    CMpgVideoIndexList list;
    CDvFrameIndexFile index;
    {
      CMpg2Mux mux;
      EXPECT_EQ(mux.GetLastError(), 0);
      EXPECT_EQ(mux.Start(&video, &audio, &file, &list, &index, &event, 1000, 500, TRUE) != FALSE, c.error == 0);
      EXPECT_EQ(mux.GetLastError(), c.error);
      EXPECT_EQ(video.reading || audio.reading || file.writing, c.error == 0);
      EXPECT_EQ(video.maxChunkAsked, 2000);
      EXPECT_EQ(audio.maxChunkAsked, c.videoFails ? 0 : 500);
      // The library has not been initialised: asking for the rate is a fault of the caller.
      const int asserts = m_asserts.count();
      EXPECT_EQ(mux.GetDataRate(), 0);
      EXPECT_EQ(m_asserts.count(), asserts + 1);
    }
    if (c.error == 0) {
      list.StopReading();
      file.StopWriting();
    }
    const int asserts = m_asserts.count();
    list.VerifyIdle();
    EXPECT_EQ(m_asserts.count(), asserts);
    file.Destroy();
  }
  // Null bindings are the caller's fault.
  const int asserts = m_asserts.count();
  CMpg2Mux mux;
  EXPECT_FALSE(mux.Start(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1000, 500, TRUE));
  EXPECT_EQ(m_asserts.count(), asserts + 1);
}

// The fill callback on a ring of 100 bytes over a pipe of numbered bytes.
TEST_F(Mpg2MuxTest, FillCallbackKeepsTheRingRules) {
  const struct {
    const char* what;
    int read, write;      // positions before
    bool ended;           // the pipe grants nothing
    int limit;            // the video read limit (2 x bytes per second)
    std::vector<int> asked;
    int readAfter, writeAfter;
    int recordedAfter;    // -1: left as it was
  } cases[] = {
      {"empty ring: from the start, 99 bytes", 40, 40, false, 1000, {99}, 0, 99, 0},
      {"write below read: up to one byte before it", 50, 10, false, 1000, {39}, 50, 49, -1},
      {"read at the start: never the tail's last byte", 0, 30, false, 1000, {69}, 0, 99, -1},
      {"the tail, then the wrap to the start", 20, 70, false, 1000, {30, 19}, 20, 19, -1},
      {"an ended pipe leaves an empty ring", 40, 40, true, 1000, {99}, 40, 40, -1},
      {"an ended pipe leaves a ring with data", 20, 70, true, 1000, {30}, 20, 70, -1},
      {"each request capped at the read limit", 40, 40, false, 10, {10}, 0, 10, 0},
      {"capped tail: no wrap", 20, 70, false, 10, {10}, 20, 80, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string numbered(300, '\0');
    for (size_t i = 0; i < numbered.size(); ++i) numbered[i] = static_cast<char>(i + 1);
    MemoryPipe source(numbered);
    if (c.ended) source.grants = 0;
    MemoryPipe video, audio;
    vltest::RecordingEvent event;
    CFilePipeEx file;
    const std::string path = m_folder / "DV.MPG";
    ASSERT_TRUE(file.Create(path.c_str(), kMuxRecorderOutput, &event, 0, FALSE));
    CMpgVideoIndexList list;
    CDvFrameIndexFile index;
    CMpg2Mux mux;
    ASSERT_TRUE(mux.Start(&video, &audio, &file, &list, &index, &event, static_cast<UINT>(c.limit / 2), 500, TRUE));
    std::vector<BYTE> buffer(100, 0);
    BYTE* start = buffer.data();
    MpsRing ring{start, start + 100, start + c.read, start + c.write, 100, 0, start + 77};
    MpsSource src{1, 0, &source};
    CMpg2Mux::FillRing(nullptr, &ring, &src);
    EXPECT_EQ(source.requests, c.asked);
    EXPECT_EQ(ring.read - start, c.readAfter);
    EXPECT_EQ(ring.write - start, c.writeAfter);
    EXPECT_EQ(ring.recorded - start, c.recordedAfter < 0 ? 77 : c.recordedAfter);
    EXPECT_EQ(ring.start, start);
    EXPECT_EQ(ring.end, start + 100);
    // The bytes arrived in order behind the old write position (wrapping), and nothing else was touched.
    std::vector<BYTE> expected(100, 0);
    int next = 1;
    for (int k = 0, at = c.read == c.write && !c.ended ? 0 : c.write; k < static_cast<int>(source.requests.size()); ++k) {
      const int granted = c.ended ? 0 : c.asked[static_cast<size_t>(k)];
      for (int i = 0; i < granted; ++i) expected[static_cast<size_t>((at + i) % 100)] = static_cast<BYTE>(next++);
      at = (at + granted) % 100;
    }
    EXPECT_EQ(buffer, expected);
    EXPECT_EQ(CMpg2Mux::IsVideoSeen() != FALSE, !c.ended);
    list.StopReading();
    file.StopWriting();
    file.Destroy();
  }
  EXPECT_EQ(m_asserts.count(), 0);
}

// The header checks end the thread without output and without code 9; streams that pass are multiplexed.
TEST_F(Mpg2MuxTest, HeaderChecksAndCallingOrder) {
  const std::string ibbp = "IBBPBBPBBPBBPBB";
  const struct {
    const char* what;
    std::string video, audio;
    bool multiplexed;
  } cases[] = {
      {"no B-pictures", mpstest::VideoEs(8, "IPPPPPPPPPPPPPP", true), mpstest::AudioEs(200), false},
      {"one GOP in the first chunk", mpstest::VideoEs(3, ibbp, true, 20000), mpstest::AudioEs(200), false},
      {"no sequence header first", mpstest::VideoEs(8, ibbp, true).substr(12), mpstest::AudioEs(200), false},
      {"Layer I audio", mpstest::VideoEs(8, ibbp, true), mpstest::AudioEs(200, 1), false},
      {"Layer III audio", mpstest::VideoEs(8, ibbp, true), mpstest::AudioEs(200, 3), false},
      {"no audio", mpstest::VideoEs(8, ibbp, true), "", false},
      {"valid streams", mpstest::VideoEs(8, ibbp, true), mpstest::AudioEs(200), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Run r = Multiplex(c.video, c.audio);
    EXPECT_EQ(r.codes, c.multiplexed ? std::vector<int>{9} : std::vector<int>{});
    EXPECT_EQ(!r.bytes.empty(), c.multiplexed);
    EXPECT_TRUE(r.inputsStopped);
    if (!c.multiplexed) continue;
    EXPECT_TRUE(r.videoSeen && r.audioSeen);
    const mpstest::Stream s = mpstest::Read(r.bytes);
    EXPECT_EQ(s.error, "");
    EXPECT_TRUE(s.mpeg2);
    EXPECT_TRUE(s.video == c.video);
    EXPECT_TRUE(s.audio == c.audio);
    EXPECT_EQ(static_cast<int64_t>(r.dataRate), s.packs.front().muxRate * 50);
  }

  // A second run in the process whose audio passes the check but then delivers nothing: no "mux".
  const Run second = Multiplex(mpstest::VideoEs(8, ibbp, true), mpstest::AudioEs(200), TRUE, 1);
  EXPECT_EQ(second.codes, std::vector<int>{9});
  EXPECT_TRUE(second.videoSeen);
  EXPECT_FALSE(second.audioSeen);
  EXPECT_TRUE(second.bytes.empty());

  // The MPEG-2 flag 0: an MPEG-1 system stream through the same callbacks.
  const std::string video = mpstest::VideoEs(8, ibbp, false), audio = mpstest::AudioEs(200);
  const Run mpeg1 = Multiplex(video, audio, FALSE);
  EXPECT_EQ(mpeg1.codes, std::vector<int>{9});
  const mpstest::Stream s = mpstest::Read(mpeg1.bytes);
  EXPECT_EQ(s.error, "");
  EXPECT_FALSE(s.mpeg2);
  EXPECT_TRUE(s.video == video && s.audio == audio);
}

// A write error of the file pipe: code 6 to the owner, and the library stops at the refused write.
TEST_F(Mpg2MuxTest, AWriteErrorReachesTheOwnerAndStopsTheLibrary) {
  MemoryPipe video(mpstest::VideoEs(40, "IBBPBBPBBPBBPBB", true)), audio(mpstest::AudioEs(1000));
  vltest::RecordingEvent event;
  CFilePipeEx file;
  const std::string path = m_folder / "DV.MPG";
  ASSERT_TRUE(file.Create(path.c_str(), kMuxRecorderOutput, &event, 0, FALSE));
  CMpgVideoIndexList list;
  CDvFrameIndexFile index;
  CMpg2Mux mux;
  ASSERT_TRUE(mux.Start(&video, &audio, &file, &list, &index, &event, kVideoBytesPerSecond, kAudioBytesPerSecond, TRUE));
  {
    // The first write (44 packs) fits, the second does not.
    testsupport::FileSizeLimit limit(150000);
    ASSERT_TRUE(limit.Active());
    ASSERT_TRUE(mux.CreateThread());
    mux.WaitForThreadEnd();
  }
  EXPECT_EQ(event.Codes(), (std::vector<int>{6, 9}));
  EXPECT_TRUE(file.IsCriticalWriteErrorOccured());
  EXPECT_EQ(file.GetNrBytesWritten(), 44 * 2324);
  // The library stopped reading long before the end of its inputs.
  EXPECT_LT(video.requests.size(), 8u);
  EXPECT_GT(mux.GetDataRate(), 0);
  file.Destroy();
}

// ------------------------------------------------------------------------------------------------------
// The round trip: elementary streams -> capture stream filter -> multiplexer -> file pipe -> DV.MPG.

struct RoundTrip {
  const char* what;
  bool mpeg2;
  int rateCode;
  bool real;  // the platform's test media instead of generated streams
};

class Mpg2MuxRoundTrip : public Mpg2MuxTest, public ::testing::WithParamInterface<RoundTrip> {
 protected:
  // The filter over the streams, one section open from the first picture; its outputs either drained
  // (returned) or multiplexed into `mpg` (then the bit rate is returned in dataRate).
  std::pair<std::string, std::string> Chain(const mpeggen::Stream& in, double rate, const std::string* mpg,
                                            int* dataRate, std::vector<int>* codes) {
    CBridgePipe videoIn, audioIn, videoOut, audioOut;
    const __int64 capacity = static_cast<__int64>(in.videoEs.size() + in.audioEs.size()) + (1 << 22);
    for (CBridgePipe* p : {&videoIn, &audioIn, &videoOut, &audioOut}) EXPECT_TRUE(p->Create(0, capacity));
    CDvRecordingSectionList sections;
    sections.StartWriting();
    sections.AddSectionBegin(vltest::At(0));
    sections.StopWriting();
    CDvFrameIndexQueue input;
    input.Create(rate, -1.0, TRUE);
    input.AppendFrame(0, vltest::At(0), DVSECT_BEGIN);
    CDvFrameIndexFile output;
    const std::string mpx = m_folder / "DV.MPX";
    EXPECT_TRUE(output.Create(rate, mpx.c_str()));
    CMpgVideoIndexList list;
    vltest::RecordingEvent event;
    vltest::PipeFeed videoFeed(videoIn, in.videoEs + std::string("\0\0\1\xB7", 4), {50000});
    vltest::PipeFeed audioFeed(audioIn, in.audioEs, {4000});
    vltest::PipeDrain videoDrain(videoOut, 4096), audioDrain(audioOut, 4096);
    CMpgFilter filter;
    CMpg2Mux mux;
    CFilePipeEx file;
    if (mpg) {
      EXPECT_TRUE(file.Create(mpg->c_str(), kMuxRecorderOutput, &event, 0, FALSE));
      EXPECT_TRUE(mux.Start(&videoOut, &audioOut, &file, &list, &output, &event, kVideoBytesPerSecond,
                            kAudioBytesPerSecond, GetParam().mpeg2));
    } else {
      EXPECT_TRUE(videoDrain.StartSide() && audioDrain.StartSide());
    }
    EXPECT_TRUE(filter.Start(&videoIn, &audioIn, &videoOut, &audioOut, &sections, &list, &input, &output, &event,
                             kVideoBytesPerSecond, kAudioBytesPerSecond));
    EXPECT_TRUE(videoFeed.StartSide() && audioFeed.StartSide());
    EXPECT_TRUE(videoFeed.StartThread() && audioFeed.StartThread());
    if (mpg) {
      EXPECT_TRUE(mux.CreateThread());
    } else {
      EXPECT_TRUE(videoDrain.StartThread() && audioDrain.StartThread());
    }
    EXPECT_TRUE(filter.CreateThread());
    filter.WaitForThreadEnd();
    videoFeed.Join();
    audioFeed.Join();
    std::pair<std::string, std::string> drained;
    if (mpg) {
      mux.WaitForThreadEnd();
      *dataRate = mux.GetDataRate();
      file.Destroy();
    } else {
      drained = {videoDrain.Join(), audioDrain.Join()};
    }
    *codes = event.Codes();
    output.Close();
    for (CBridgePipe* p : {&videoIn, &audioIn, &videoOut, &audioOut}) p->Destroy();
    return drained;
  }
};

TEST_P(Mpg2MuxRoundTrip, TheFileReadsBackAsItWasMultiplexed) {
  const RoundTrip& c = GetParam();
  mpeggen::Options o;
  o.mpeg2 = c.mpeg2;
  o.frameRateCode = c.rateCode;
  o.gopPattern = "IBBPBBPBBPBBPBB";
  o.gops = 12;
  if (c.real) {
    platform::media::TestMediaOptions media;
    media.longGops = true;
    media.ntsc = c.rateCode == 4;
    const std::string videoPath = m_folder / "video.es", audioPath = m_folder / "audio.es";
    const std::string why = platform::media::WriteTestMedia(
        c.mpeg2 ? platform::media::TestMedia::Mpeg2Video : platform::media::TestMedia::Mpeg1Video, videoPath, 2, 160,
        120, media);
    if (!why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(platform::media::WriteTestMedia(platform::media::TestMedia::MpegAudio, audioPath, 2), "");
    o.videoStream = testsupport::ReadBytes(videoPath);
    o.audioStream = testsupport::ReadBytes(audioPath);
  }
  const mpeggen::Stream in = mpeggen::Generate(o);
  const double fps = mpeggen::FrameRateOf(c.rateCode);
  int dataRate = 0;
  std::vector<int> codes;
  const auto [video, audio] = Chain(in, fps, nullptr, &dataRate, &codes);
  ASSERT_FALSE(video.empty());
  const std::string mpg = m_folder / "DV.MPG";
  Chain(in, fps, &mpg, &dataRate, &codes);
  EXPECT_NE(std::find(codes.begin(), codes.end(), 9), codes.end());
  EXPECT_EQ(std::find(codes.begin(), codes.end(), 6), codes.end());
  ASSERT_TRUE(testsupport::Exists(mpg));
  const std::string bytes = testsupport::ReadBytes(mpg);

  // Every pack 2324 bytes at a multiple of 2324, the rate in every header.
  const mpstest::Stream s = mpstest::Read(bytes);
  ASSERT_EQ(s.error, "");
  EXPECT_EQ(s.mpeg2, c.mpeg2);
  ASSERT_GT(dataRate, 0);
  for (const mpstest::Pack& p : s.packs) ASSERT_EQ(p.muxRate * 50, dataRate);

  // The parser: the kind, the rate, complete, and every GOP found by its time.
  CMpegStream parser;
  ASSERT_TRUE(parser.Open(CString(mpg.c_str()), false));
  EXPECT_EQ(parser.IsMPEG2(), c.mpeg2);
  EXPECT_EQ(parser.GetMuxRate(), dataRate);
  EXPECT_TRUE(parser.IsMpegComplete());
  std::vector<int64_t> headers;  // file offsets of the sequence headers
  const std::string sequence("\0\0\1\xB3", 4);
  for (size_t at = video.find(sequence); at != std::string::npos; at = video.find(sequence, at + 4)) {
    const auto packet = std::find_if(s.packets.begin(), s.packets.end(), [&](const mpstest::Packet& p) {
      return p.id == 0xE0 && p.esOffset <= static_cast<int64_t>(at) && static_cast<int64_t>(at) < p.esOffset + p.payload;
    });
    ASSERT_NE(packet, s.packets.end());
    headers.push_back(packet->data + (static_cast<int64_t>(at) - packet->esOffset));
  }
  ASSERT_GE(headers.size(), 3u);
  for (size_t g = 0; g < headers.size(); ++g) {
    double time = g * 15 / fps;
    LONGLONG position = -1;
    ASSERT_TRUE(parser.FindTargetVideoTime(time, position)) << "GOP " << g;
    EXPECT_EQ(position, headers[g]) << "GOP " << g;
  }
  parser.Close();

  // The demultiplexer gives back the filter's elementary streams.
  const vltest::Split split = vltest::Demultiplex(bytes, FALSE, {2324});
  EXPECT_TRUE(split.video == video) << split.video.size() << " of " << video.size();
  EXPECT_TRUE(split.audio == audio) << split.audio.size() << " of " << audio.size();

  // Every time stamp within one frame duration of its picture's or audio frame's nominal time.
  const std::vector<mpstest::Picture> pictures = mpstest::Pictures(video);
  const std::vector<int64_t> frames = mpstest::AudioFrames(audio);
  ASSERT_FALSE(frames.empty());
  const double frameDuration = 1152.0 / 48000 * 90000, pictureDuration = 90000 / fps;
  int64_t firstShown = -1;
  for (const mpstest::Packet& p : s.packets)
    if (p.id == 0xE0 && p.pts >= 0 && (firstShown < 0 || p.pts < firstShown)) firstShown = p.pts;
  size_t picture = 0, frame = 0;
  for (const mpstest::Packet& p : s.packets) {
    if (p.pts < 0) continue;
    if (p.id == 0xE0) {
      while (picture < pictures.size() && pictures[picture].offset < p.esOffset) ++picture;
      ASSERT_LT(picture, pictures.size());
      const double nominal = static_cast<double>(firstShown) + pictures[picture].display * pictureDuration;
      EXPECT_LE(std::abs(static_cast<double>(p.pts) - nominal), pictureDuration) << "picture " << picture;
    } else {
      while (frame < frames.size() && frames[frame] < p.esOffset) ++frame;
      ASSERT_LT(frame, frames.size());
      const double nominal = static_cast<double>(firstShown) + static_cast<double>(frame) * frameDuration;
      EXPECT_LE(std::abs(static_cast<double>(p.pts) - nominal), frameDuration) << "audio frame " << frame;
    }
  }

  // The platform's player plays it to its end, every picture of the input shown.
  if (!c.real) return;
  vltest::Playback played;
  vltest::PlayToEnd(mpg, played);
  if (HasFatalFailure()) return;
  EXPECT_EQ(played.code, EC_COMPLETE);
  // The last picture shown is the input's last, at its time, and every picture of the input was shown at a
  // time of its own: the player found every picture of the input and timed each.
  const int count = static_cast<int>(pictures.size());
  EXPECT_NEAR(static_cast<double>(played.last) / 1e7, (count - 1) / fps, 0.5 / fps);
  EXPECT_EQ(played.pictures, count);
}

INSTANTIATE_TEST_SUITE_P(Streams, Mpg2MuxRoundTrip,
                         ::testing::Values(RoundTrip{"GeneratedMpeg2At25", true, 3, false},
                                           RoundTrip{"GeneratedMpeg1At2997", false, 4, false},
                                           RoundTrip{"RealMpeg2At25", true, 3, true},
                                           RoundTrip{"RealMpeg2At2997", true, 4, true}),
                         [](const ::testing::TestParamInfo<RoundTrip>& info) { return std::string(info.param.what); });

}  // namespace
