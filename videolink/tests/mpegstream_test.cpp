// The program-stream parser over generated streams: what makes an MPEG file, the facts read at opening, the
// searches for GOPs and audio frames, the embedded indexes, the mux-rate estimates and the repair of a
// stream cut short.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "mpeggen/mpeggen.h"
#include "mpxfixture.h"
#include "testsupport/buildtree.h"
#include "testsupport/tempfolder.h"
#include "platform/media/mediatest.h"
#include "videolink/mpeg/mpegstream.h"

namespace {

using mpeggen::Options;
using GeneratedStream = mpeggen::Stream;

class MpegStreamTest : public ::testing::Test {
 protected:
  std::string Write(const GeneratedStream& s, const std::string& name = "DV.MPG") {
    const std::string path = m_folder / name;
    testsupport::WriteBytes(path, s.bytes);
    return path;
  }
  testsupport::TempFolder m_folder{"mpegstream"};
  vltest::AssertCounter m_asserts;
};

unsigned char StreamByteAt(const std::string& b, long long i) { return static_cast<unsigned char>(b[static_cast<size_t>(i)]); }

TEST_F(MpegStreamTest, MpegFileIsPackHeaderFollowedBySystemHeader) {
  Options mpeg2;
  mpeg2.mpeg2 = true;
  Options stuffed = mpeg2;
  stuffed.packStuffing = 3;
  Options before;
  before.packetBeforeSystemHeader = true;
  const struct {
    const char* what;
    std::string bytes;
    bool mpeg;
    bool isMpeg2;
  } cases[] = {
      {"MPEG-1", mpeggen::Generate(Options()).bytes, true, false},
      {"MPEG-2", mpeggen::Generate(mpeg2).bytes, true, true},
      {"MPEG-2 stuffing 3", mpeggen::Generate(stuffed).bytes, true, true},
      {"packet before the system header", mpeggen::Generate(before).bytes, false, false},
      {"pack header only", mpeggen::Generate(Options()).bytes.substr(0, 12), false, false},
      {"not a pack", std::string(2324, '\x55'), false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = m_folder / "X.MPG";
    testsupport::WriteBytes(path, c.bytes);
    HANDLE h = CreateFile(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    LARGE_INTEGER move, now;
    move.QuadPart = 100;
    SetFilePointerEx(h, move, &now, FILE_BEGIN);
    {
      CMpegStream s;
      EXPECT_EQ(s.Open(h), c.mpeg);
      EXPECT_EQ(s.IsMpegFile(), c.mpeg);
      if (c.mpeg) {
        EXPECT_EQ(s.IsMPEG2(), c.isMpeg2);
      }
      move.QuadPart = 0;
      SetFilePointerEx(h, move, &now, FILE_CURRENT);
      EXPECT_EQ(now.QuadPart, 0);
    }
    // The caller's handle goes back where it was.
    move.QuadPart = 0;
    SetFilePointerEx(h, move, &now, FILE_CURRENT);
    EXPECT_EQ(now.QuadPart, 100);
    CloseHandle(h);
  }
  CMpegStream none;
  EXPECT_FALSE(none.IsMpegFile());
  EXPECT_FALSE(none.IsMpegComplete());
  EXPECT_EQ(m_asserts.count(), 2);
}

TEST_F(MpegStreamTest, FactsReadAtOpening) {
  struct Case {
    bool mpeg2;
    int mux;
    int rateCode;
    double fps;
    int bitRate;
    int audioRate;  // index
    int frequency;  // index
    double hz;
    int audioBitRate;
  };
  const Case cases[] = {
      {false, 31500, 1, 23.976, 400000, 10, 1, 48000, 192000}, {true, 47550, 2, 24, 800000, 12, 0, 44100, 256000},
      {false, 74300, 3, 25, 1150000, 1, 2, 32000, 32000},      {true, 181650, 4, 29.97, 1200000, 14, 1, 48000, 384000},
      {false, 428900, 5, 30, 2000000, 6, 0, 44100, 96000},     {true, 181650, 6, 50, 1000000, 10, 1, 48000, 192000},
      {false, 181650, 7, 59.94, 1000000, 4, 1, 48000, 64000},  {true, 181650, 8, 60, 1000000, 8, 2, 32000, 128000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rateCode);
    Options o;
    o.mpeg2 = c.mpeg2;
    o.muxRate = c.mux;
    o.frameRateCode = c.rateCode;
    o.videoBitRate = c.bitRate;
    o.audioBitRateIndex = c.audioRate;
    o.audioFrequencyIndex = c.frequency;
    o.gops = 2;
    CMpegStream s;
    ASSERT_TRUE(s.Open(CString(Write(mpeggen::Generate(o)).c_str()), false));
    EXPECT_EQ(s.GetMuxRate(), c.mux);
    EXPECT_DOUBLE_EQ(s.GetFrameRate(), c.fps);
    EXPECT_EQ(s.GetVideoBitRate(), c.bitRate);
    EXPECT_EQ(s.GetAudioHeader(), 0xFFFD0044u | (static_cast<unsigned>(c.audioRate) << 12) |
                                      (static_cast<unsigned>(c.frequency) << 10));
    EXPECT_DOUBLE_EQ(s.GetAudioFrequency(), c.hz);
    EXPECT_EQ(s.GetAudioBitRate(), c.audioBitRate);
    EXPECT_NEAR(s.GetFirstVideoTime(), 0.5, 1e-4);
    EXPECT_NEAR(s.GetFirstAudioTime(), 0.5, 1e-4);
    if (c.audioBitRate == 192000 && c.hz == 48000) {
      EXPECT_EQ(s.GetAudioFrameSize(), 576);
      EXPECT_DOUBLE_EQ(s.GetAudioFrameDuration(), 0.024);
    }
  }
  // A frame rate code outside 1 to 8 has no rate, and no video time.
  Options odd;
  odd.frameRateCode = 9;
  CMpegStream s;
  ASSERT_TRUE(s.Open(CString(Write(mpeggen::Generate(odd)).c_str()), false));
  EXPECT_EQ(s.GetFrameRate(), -1.0);
  double t = 1.0;
  LONGLONG p = 0;
  EXPECT_FALSE(s.FindTargetVideoTime(t, p));
}

// Every GOP and audio frame is found at its time, and midway between two the earlier is chosen; the
// embedded indexes agree. Also with start codes split between video packets, with private stream 2 packets
// and in MPEG-2 with PTS and DTS.
TEST_F(MpegStreamTest, SearchesFindGopsAndAudioFrames) {
  Options split;
  split.splitStartCodes = true;
  Options private2;
  private2.privateStream2Every = 5;
  Options mpeg2;
  mpeg2.mpeg2 = true;
  mpeg2.videoPtsFlags = 3;
  mpeg2.gopPattern = "IBBPBBPBBPBBPBB";
  Options dts;
  dts.ptsAndDts = true;
  const struct {
    const char* what;
    Options o;
  } cases[] = {{"plain", Options()}, {"split", split}, {"private stream 2", private2}, {"MPEG-2", mpeg2}, {"DTS", dts}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Options o = c.o;
    o.gops = 6;
    const GeneratedStream gen = mpeggen::Generate(o);
    CMpegStream s;
    ASSERT_TRUE(s.Open(CString(Write(gen).c_str()), false));
    ASSERT_TRUE(s.IsMpegComplete());
    const double gop = 15 / gen.frameRate;
    for (size_t g = 0; g < gen.gops.size(); ++g) {
      SCOPED_TRACE(g);
      for (double offset : {0.0, 0.2 * gop, 0.5 * gop}) {
        LONGLONG v = -1, a = -1;
        ASSERT_TRUE(s.GetVideoAudioIdx(gen.gops[g].time + offset, v, a));
        EXPECT_EQ(v, gen.gops[g].offset);
        double time = gen.gops[g].time + offset;
        LONGLONG again = -1;
        ASSERT_TRUE(s.FindTargetVideoTime(time, again));
        EXPECT_NEAR(time, gen.gops[g].time, 1e-6);
        // The audio at the GOP's time, not at the time asked for.
        const size_t frame = static_cast<size_t>(std::floor(gen.gops[g].time / 0.024 + 0.5));
        if (frame < gen.audioFrames.size()) {
          EXPECT_EQ(a, gen.audioFrames[frame].offset);
          EXPECT_TRUE(s.CheckError(time, v, a));
          EXPECT_FALSE(s.CheckAudioError(time + 0.024, a));
        }
        EXPECT_TRUE(s.CheckVideoError(time, v));
        EXPECT_FALSE(s.CheckVideoError(time + gop, v));
      }
    }
    // Audio frames, among them those with the padding bit set; midway the earlier.
    for (size_t k : {size_t{3}, size_t{4}, size_t{51}, size_t{100}}) {
      LONGLONG a = -1;
      ASSERT_TRUE(s.FindTargetAudioTime(gen.audioFrames[k].time, a));
      EXPECT_EQ(a, gen.audioFrames[k].offset);
      ASSERT_TRUE(s.FindTargetAudioTime(gen.audioFrames[k].time + 0.012, a));
      EXPECT_EQ(a, gen.audioFrames[k].offset);
      ASSERT_TRUE(s.FindTargetAudioTime(gen.audioFrames[k].time + 0.0121, a));
      EXPECT_EQ(a, gen.audioFrames[k + 1].offset);
    }
  }
}

TEST_F(MpegStreamTest, SplitCodesAreFoundAtTheirFirstByte) {
  Options o;
  o.splitStartCodes = true;
  o.gops = 3;
  const GeneratedStream gen = mpeggen::Generate(o);
  // The split is real: the header's last two bytes lie in a later packet, an audio packet between.
  for (const mpeggen::Gop& g : gen.gops) {
    ASSERT_EQ(StreamByteAt(gen.bytes, g.offset), 0);
    EXPECT_NE(StreamByteAt(gen.bytes, g.offset + 2), 1);
  }
  CMpegStream s;
  ASSERT_TRUE(s.Open(CString(Write(gen).c_str()), false));
  double t = gen.gops[2].time;
  LONGLONG p = -1;
  ASSERT_TRUE(s.FindTargetVideoTime(t, p));
  EXPECT_EQ(p, gen.gops[2].offset);
}

TEST_F(MpegStreamTest, PacketsWithoutPtsGiveNoTime) {
  for (int flags : {0, 1}) {
    Options o;
    o.mpeg2 = true;
    o.videoPtsFlags = flags;
    CMpegStream s;
    ASSERT_TRUE(s.Open(CString(Write(mpeggen::Generate(o)).c_str()), false));
    EXPECT_LT(s.GetFirstVideoTime(), 0.0);
    EXPECT_NEAR(s.GetFirstAudioTime(), 0.5, 1e-4);
    double t = 0.6;
    LONGLONG p = -1;
    EXPECT_FALSE(s.FindTargetVideoTime(t, p));
  }
}

TEST_F(MpegStreamTest, MuxRateEstimates) {
  const struct {
    int mux;
    double modified;
  } rates[] = {{31500, 31459.8}, {47550, 47525}, {74300, 74279}, {181650, 181618.5}, {428900, 428874.2}, {100000, 100000}};
  for (const auto& r : rates) {
    Options o;
    o.muxRate = r.mux;
    o.gops = 1;
    CMpegStream s;
    ASSERT_TRUE(s.Open(CString(Write(mpeggen::Generate(o)).c_str()), false));
    EXPECT_NEAR(s.GetMuxRateModified(), r.modified, 1e-9);
  }
  // An hour at a low rate: below one hour the mux rate, from one hour the bytes per second measured.
  Options hour;
  hour.muxRate = 1000;
  hour.videoBitRate = 5000;
  hour.audio = false;
  hour.gops = 6010;
  const GeneratedStream gen = mpeggen::Generate(hour);
  CMpegStream s;
  ASSERT_TRUE(s.Open(CString(Write(gen).c_str()), false));
  EXPECT_EQ(s.CalcMuxRateEstimated(3599.9), 1000.0);
  const mpeggen::Gop& g = gen.gops[6000];  // 3600 s
  EXPECT_NEAR(s.CalcMuxRateEstimated(3600), static_cast<double>(g.offset) / g.time, 1e-6);
}

// The stream cut at many places is repaired at its last whole GOP header.
TEST_F(MpegStreamTest, RepairEndsTheStreamAtAPackEnd) {
  for (bool mpeg2 : {false, true}) {
    Options o;
    o.mpeg2 = mpeg2;
    o.gops = 5;
    o.endCode = false;
    const GeneratedStream whole = mpeggen::Generate(o);
    for (long long cut = whole.gops[1].offset + 8; cut < static_cast<long long>(whole.bytes.size()); cut += 17389) {
      SCOPED_TRACE(testing::Message() << (mpeg2 ? "MPEG-2 " : "MPEG-1 ") << cut);
      Options c = o;
      c.cutAt = cut;
      const std::string path = Write(mpeggen::Generate(c));
      size_t g = whole.gops.size() - 1;
      while (whole.gops[g].offset + 4 > cut) --g;
      int frame = whole.gops[g].frame;
      CMpegStream s;
      ASSERT_TRUE(s.Open(CString(path.c_str()), true));
      EXPECT_FALSE(s.IsMpegComplete());
      ASSERT_TRUE(s.RepairMovieAt(whole.gops[g].offset, frame));
      s.Close();
      const std::string b = testsupport::ReadBytes(path);
      const long long pos = whole.gops[g].offset;
      ASSERT_EQ(b.size() % 2324, 0u);
      ASSERT_EQ(b.substr(b.size() - 4), std::string("\0\0\1\xB9", 4));
      EXPECT_EQ(b.substr(static_cast<size_t>(pos), 8), std::string("\0\0\1\xB7\0\0\1\xBE", 8));
      const long long remaining = 2324 - pos % 2324;
      EXPECT_EQ(static_cast<long long>(b.size()), pos + remaining);
      EXPECT_EQ(StreamByteAt(b, pos + 8) * 256 + StreamByteAt(b, pos + 9), remaining - 14);
      if (remaining > 14) {
        EXPECT_EQ(StreamByteAt(b, pos + 10), mpeg2 ? 0xFF : 0x0F);
      }
      if (pos % 2324 >= 2310) {
        EXPECT_LT(frame, whole.gops[g].frame);
      } else {
        EXPECT_EQ(frame, whole.gops[g].frame);
      }
      // The repaired file opens, is complete, and its last GOP is found.
      CMpegStream r;
      ASSERT_TRUE(r.Open(CString(path.c_str()), false));
      EXPECT_TRUE(r.IsMpegComplete());
      double t = whole.gops[g - 1].time;
      LONGLONG p = -1;
      ASSERT_TRUE(r.FindTargetVideoTime(t, p));
      EXPECT_EQ(p, whole.gops[g - 1].offset);
    }
  }
}

TEST_F(MpegStreamTest, RepairedVideoPacketEndsAfterTheSequenceEndWithoutTimeStamp) {
  for (bool mpeg2 : {false, true}) {
    SCOPED_TRACE(mpeg2);
    Options o;
    o.mpeg2 = mpeg2;
    o.gops = 4;
    o.endCode = false;
    GeneratedStream gen = mpeggen::Generate(o);
    const long long pos = gen.gops[3].offset;
    const std::string path = Write(gen);
    int frame = 45;
    CMpegStream s;
    ASSERT_TRUE(s.Open(CString(path.c_str()), true));
    ASSERT_TRUE(s.RepairMovieAt(pos, frame));
    s.Close();
    const std::string b = testsupport::ReadBytes(path);
    // The video packet holding the header: the last 00 00 01 E0 before it.
    const size_t packet = b.rfind(std::string("\0\0\1\xE0", 4), static_cast<size_t>(pos));
    ASSERT_NE(packet, std::string::npos);
    EXPECT_EQ(static_cast<long long>(packet) + 6 + StreamByteAt(b, packet + 4) * 256 + StreamByteAt(b, packet + 5), pos + 4);
    if (mpeg2) {
      EXPECT_EQ(StreamByteAt(b, packet + 7) >> 6, 0);
    } else {
      size_t i = packet + 6;
      while (StreamByteAt(b, i) == 0xFF) ++i;
      EXPECT_EQ(StreamByteAt(b, i), 0x0F);
    }
  }
}

TEST_F(MpegStreamTest, RepairNearThePackEndStepsBackWholeGops) {
  // A bit rate at which a GOP header lies closer than 14 bytes to its pack end.
  for (int rate = 1150000; rate < 1150000 + 400 * 3000; rate += 400) {
    Options o;
    o.videoBitRate = rate;
    o.gops = 3;
    o.endCode = false;
    const GeneratedStream gen = mpeggen::Generate(o);
    for (size_t g = 1; g < gen.gops.size(); ++g) {
      if (gen.gops[g].offset % 2324 < 2311) continue;
      const std::string path = Write(gen);
      int frame = gen.gops[g].frame;
      CMpegStream s;
      ASSERT_TRUE(s.Open(CString(path.c_str()), true));
      ASSERT_TRUE(s.RepairMovieAt(gen.gops[g].offset, frame));
      s.Close();
      EXPECT_EQ(frame, gen.gops[g - 1].frame);
      const std::string b = testsupport::ReadBytes(path);
      EXPECT_EQ(b.substr(static_cast<size_t>(gen.gops[g - 1].offset), 4), std::string("\0\0\1\xB7", 4));
      return;
    }
  }
  FAIL() << "no stream with a header near its pack end";
}

TEST_F(MpegStreamTest, RepairWithoutEarlierHeaderWritesNothing) {
  Options o;
  o.gops = 2;
  o.endCode = false;
  // Pack-end header placement is forced by asking for a position 5 bytes before a pack end.
  const GeneratedStream gen = mpeggen::Generate(o);
  const std::string path = Write(gen);
  int frame = 0;
  CMpegStream s;
  ASSERT_TRUE(s.Open(CString(path.c_str()), true));
  EXPECT_FALSE(s.RepairMovieAt(2324 - 5, frame));
  EXPECT_FALSE(s.RepairMovieAt(gen.gops[1].offset + 1, frame));  // not a header
  s.Close();
  EXPECT_EQ(testsupport::ReadBytes(path), gen.bytes);
  // A read-only stream repairs nothing.
  CMpegStream r;
  ASSERT_TRUE(r.Open(CString(path.c_str()), false));
  EXPECT_FALSE(r.RepairMovieAt(gen.gops[1].offset, frame));
}

}  // namespace

namespace {

// Real elementary streams of the platform's test media, multiplexed by the generator: the facts, the GOP
// searches and the repair hold for them as for the synthetic ones. The video streams were made once by the
// platform's test media (2 s of the moving ball at 160 x 120, groups of 15 pictures with two B-pictures) and
// are kept as files: the MPEG encoder's rate control gives other bytes on every run, so a stream made here
// would make the test another one each time. The audio encoder gives the same bytes every time.
TEST_F(MpegStreamTest, RealElementaryStreams) {
  for (bool mpeg2 : {false, true}) {
    SCOPED_TRACE(mpeg2);
    const std::string audioPath = m_folder / "audio.es";
    const std::string why = platform::media::WriteTestMedia(platform::media::TestMedia::MpegAudio, audioPath, 2);
    if (!why.empty()) GTEST_SKIP() << why;
    Options o;
    o.mpeg2 = mpeg2;
    o.frameRateCode = 3;
    o.videoStream = testsupport::ReadBytes(
        testsupport::SourcePath(mpeg2 ? "videolink/tests/files/ball-long-gops.m2v" : "videolink/tests/files/ball-long-gops.m1v"));
    o.audioStream = testsupport::ReadBytes(audioPath);
    o.endCode = false;
    const GeneratedStream gen = mpeggen::Generate(o);
    ASSERT_GE(gen.gops.size(), 3u);
    const std::string path = Write(gen);
    {
      CMpegStream s;
      ASSERT_TRUE(s.Open(CString(path.c_str()), true));
      EXPECT_DOUBLE_EQ(s.GetFrameRate(), 25.0);
      EXPECT_DOUBLE_EQ(s.GetAudioFrequency(), 48000.0);
      EXPECT_NEAR(s.GetFirstVideoTime(), 0.5, 1e-4);
      for (size_t g = 0; g < gen.gops.size(); ++g) {
        double t = gen.gops[g].time;
        LONGLONG p = -1;
        ASSERT_TRUE(s.FindTargetVideoTime(t, p));
        EXPECT_EQ(p, gen.gops[g].offset);
      }
      int frame = gen.gops[2].frame;
      ASSERT_TRUE(s.RepairMovieAt(gen.gops[2].offset, frame));
    }
    CMpegStream r;
    ASSERT_TRUE(r.Open(CString(path.c_str()), false));
    EXPECT_TRUE(r.IsMpegComplete());
    double t = gen.gops[1].time;
    LONGLONG p = -1;
    ASSERT_TRUE(r.FindTargetVideoTime(t, p));
    EXPECT_EQ(p, gen.gops[1].offset);
  }
}

}  // namespace
