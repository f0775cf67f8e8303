// The capture stream filter over generated elementary streams and recording sections: which GOPs are kept,
// their time codes and broken links, the frame index it writes, the audio it passes, how it ends and what
// it tells the owner; the header checks as a table, real streams of the platform's test media; and the
// video index list beside it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "mpeggen/mpeggen.h"
#include "mpxfixture.h"
#include "pipefixture.h"
#include "platform/media/mediatest.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/dvfrmidx.h"
#include "videolink/mpeg/mpgfltr.h"
#include "videolink/record/brdgpipe.h"
#include "videolink/record/dvrecsectlist.h"

namespace {

using mpeggen::Options;

const std::string kSequenceEnd("\0\0\1\xB7", 4);

struct TimeCode {
  int hours, minutes, seconds, pictures;
  bool brokenLink;
  bool operator==(const TimeCode&) const = default;
};

std::ostream& operator<<(std::ostream& out, const TimeCode& t) {
  return out << t.hours << ":" << t.minutes << ":" << t.seconds << ":" << t.pictures << (t.brokenLink ? " broken" : "");
}

// The time codes of the GOP headers in a video elementary stream.
std::vector<TimeCode> TimeCodes(const std::string& es) {
  std::vector<TimeCode> out;
  const std::string code("\0\0\1\xB8", 4);
  for (size_t p = es.find(code); p != std::string::npos && p + 8 <= es.size(); p = es.find(code, p + 4)) {
    const auto b = [&](size_t i) { return static_cast<unsigned char>(es[p + 4 + i]); };
    out.push_back({(b(0) >> 2) & 0x1F, ((b(0) & 3) << 4) | (b(1) >> 4), ((b(1) & 7) << 3) | (b(2) >> 5),
                   ((b(2) & 0x1F) << 1) | (b(3) >> 7), (b(3) & 0x20) != 0});
  }
  return out;
}

struct Entry {
  int frame;
  int picture;  // the input picture whose time it carries
  int position;
  bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Entry& e) {
  return out << "(" << e.frame << ", t(" << e.picture << "), " << e.position << ")";
}

class MpgFilterTest : public ::testing::Test {
 protected:
  struct Result {
    std::string video, audio;
    std::vector<int> codes;
    std::vector<Entry> entries;
  };

  // Input picture n is shown at Base() + n / rate.
  static CSDateTime Base() { return vltest::At(0); }
  CSDateTime PictureTime(int n) const { return Base() + CSTimeSpan(n / m_rate); }

  // Runs the filter over the elementary streams with sections of input pictures (begin, end; end -1: open).
  Result Run(const std::string& video, const std::string& audio, const std::vector<std::pair<int, int>>& sections,
             double limit = CMpgFilter::kRecordingLimit, UINT videoBytesPerSecond = 143750) {
    CBridgePipe videoIn, audioIn, videoOut, audioOut;
    const __int64 capacity = static_cast<__int64>(video.size() + audio.size()) + (1 << 20);
    for (CBridgePipe* p : {&videoIn, &audioIn, &videoOut, &audioOut}) EXPECT_TRUE(p->Create(0, capacity));
    CDvRecordingSectionList list;
    list.StartWriting();
    for (const auto& [begin, end] : sections) {
      list.AddSectionBegin(PictureTime(begin));
      if (end >= 0) list.AddSectionEnd(PictureTime(end));
    }
    list.StopWriting();
    CDvFrameIndexQueue input;
    input.Create(m_rate, -1.0, TRUE);
    input.AppendFrame(0, Base(), DVSECT_BEGIN);
    // A later section of the input begins at this picture and time: the input jumps there.
    if (m_jumpPicture > 0) input.AppendFrame(m_jumpPicture, Base() + CSTimeSpan(m_jumpSeconds), DVSECT_BEGIN);
    CDvFrameIndexFile output;
    const std::string mpx = m_folder / "DV.MPX";
    EXPECT_TRUE(output.Create(m_rate, mpx.c_str()));
    CMpgVideoIndexList indexList;
    vltest::RecordingEvent event;
    vltest::PipeFeed videoFeed(videoIn, video, {50000}), audioFeed(audioIn, audio, {4000});
    vltest::PipeDrain videoDrain(videoOut, 4096), audioDrain(audioOut, 4096);
    CMpgFilter filter;
    filter.SetRecordingLimit(limit);
    Result r;
    EXPECT_TRUE(videoDrain.StartSide() && audioDrain.StartSide());
    EXPECT_TRUE(filter.Start(&videoIn, &audioIn, &videoOut, &audioOut, &list, &indexList, &input, &output, &event,
                             videoBytesPerSecond, 24000));
    EXPECT_TRUE(videoFeed.StartSide() && audioFeed.StartSide());
    EXPECT_TRUE(videoDrain.StartThread() && audioDrain.StartThread() && videoFeed.StartThread() && audioFeed.StartThread());
    EXPECT_TRUE(filter.CreateThread());
    filter.WaitForThreadEnd();
    videoFeed.Join();
    audioFeed.Join();
    r.video = videoDrain.Join();
    r.audio = audioDrain.Join();
    r.codes = event.Codes();
    output.Close();
    indexList.VerifyIdle();
    for (CBridgePipe* p : {&videoIn, &audioIn, &videoOut, &audioOut}) p->Destroy();
    CDvFrameIndexFile read;
    if (read.Open(mpx.c_str(), false)) {
      for (int i = 0; i < read.GetSize(); ++i) {
        const double seconds = read.GetTimeAt(i).GetValue() - Base().GetValue();
        r.entries.push_back({read.GetFrameAt(i), static_cast<int>(seconds * m_rate + 0.5), read.GetSectPosAt(i)});
      }
      read.Close();
    }
    return r;
  }

  // The generated video's elementary stream of `gops` GOPs (with a sequence end code after them when asked)
  // and its audio.
  static mpeggen::Stream Streams(int gops, int rateCode = 3, bool mpeg2 = true) {
    Options o;
    o.mpeg2 = mpeg2;
    o.gops = gops;
    o.frameRateCode = rateCode;
    return mpeggen::Generate(o);
  }
  // The GOP units of the elementary stream (from each sequence header to the next).
  static std::vector<std::string> Units(const std::string& es) {
    std::vector<size_t> at;
    const std::string code("\0\0\1\xB3", 4);
    for (size_t p = es.find(code); p != std::string::npos; p = es.find(code, p + 4)) at.push_back(p);
    std::vector<std::string> units;
    for (size_t k = 0; k < at.size(); ++k) units.push_back(es.substr(at[k], (k + 1 < at.size() ? at[k + 1] : es.size()) - at[k]));
    return units;
  }
  static int Gops(const std::string& es) { return static_cast<int>(TimeCodes(es).size()); }

  double m_rate = 25.0;
  int m_jumpPicture = 0;
  double m_jumpSeconds = 0.0;
  testsupport::TempFolder m_folder{"mpgfilter"};
  vltest::AssertCounter m_asserts;
};

TEST_F(MpgFilterTest, ASectionOpeningMidStreamStartsAtZeroWithABrokenLinkAndCheckpoints) {
  const mpeggen::Stream gen = Streams(26);
  // Begins in GOP 3 and stays open; the stream closes with a sequence end code.
  const Result r = Run(gen.videoEs + kSequenceEnd, gen.audioEs, {{50, -1}});
  const std::vector<TimeCode> codes = TimeCodes(r.video);
  ASSERT_EQ(codes.size(), 23u);
  EXPECT_EQ(codes[0], (TimeCode{0, 0, 0, 0, true}));
  EXPECT_EQ(codes[1], (TimeCode{0, 0, 0, 15, false}));
  EXPECT_EQ(codes[22], (TimeCode{0, 0, 13, 5, false}));  // 330 pictures
  const std::vector<Entry> expected = {{0, 45, 0}, {300, 345, 1}, {344, 389, 2}};
  EXPECT_EQ(r.entries, expected);
  // The kept units as they were, but for their time codes; one end code from the last unit, one at the end.
  const std::vector<std::string> in = Units(gen.videoEs), out = Units(r.video);
  ASSERT_EQ(out.size(), 23u);
  for (size_t k = 0; k < out.size(); ++k) {
    std::string unit = out[k];
    if (k + 1 == out.size()) {
      ASSERT_EQ(unit.substr(unit.size() - 8), kSequenceEnd + kSequenceEnd);
      unit.resize(unit.size() - 8);
    }
    ASSERT_EQ(unit.size(), in[k + 3].size());
    const size_t gop = unit.find(std::string("\0\0\1\xB8", 4));
    EXPECT_EQ(unit.substr(0, gop + 4), in[k + 3].substr(0, gop + 4));
    EXPECT_TRUE(unit.compare(gop + 8, std::string::npos, in[k + 3], gop + 8, std::string::npos) == 0);
  }
  // Audio of the kept GOPs only: 25 frames a GOP from frame 75 on, padded ones with their padding byte.
  const size_t frame75 = 576 * 75 + 75 / 2;  // every odd frame has its padding byte
  EXPECT_TRUE(r.audio == gen.audioEs.substr(frame75)) << r.audio.size() << " bytes of " << gen.audioEs.size() - frame75;
  EXPECT_EQ(r.codes, std::vector<int>{8});
  EXPECT_EQ(m_asserts.count(), 0);
}

// Sections as a table: the time code runs on over gaps, the index gets an end and a begin entry at each
// gap, and code 2 comes once the last section has passed.
TEST_F(MpgFilterTest, SectionsAsATable) {
  const struct {
    const char* what;
    int rateCode;
    std::vector<std::pair<int, int>> sections;
    std::vector<TimeCode> codes;
    std::vector<Entry> entries;
    std::vector<int> events;
  } cases[] = {
      {"two sections with a gap, 25 frames a second", 3, {{15, 44}, {75, 104}},
       {{0, 0, 0, 0, true}, {0, 0, 0, 15, false}, {0, 0, 1, 5, true}, {0, 0, 1, 20, false}},
       {{0, 15, 0}, {29, 44, 2}, {30, 75, 0}, {59, 104, 2}}, {2, 8}},
      {"29.97 frames a second count 30 pictures a second", 4, {{0, -1}},
       {{0, 0, 0, 0, false}, {0, 0, 0, 15, false}, {0, 0, 1, 0, false}, {0, 0, 1, 15, false}},
       {{0, 0, 0}, {59, 59, 2}}, {8}},
      {"an end before its begin is raised to the begin", 3, {{75, 30}},
       {{0, 0, 0, 0, true}}, {{0, 75, 0}, {14, 89, 2}}, {2, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_rate = mpeggen::FrameRateOf(c.rateCode);
    const mpeggen::Stream gen = Streams(4, c.rateCode);
    const std::string video = c.rateCode == 4 ? gen.videoEs + kSequenceEnd : Streams(8).videoEs + kSequenceEnd;
    const std::string audio = c.rateCode == 4 ? gen.audioEs : Streams(8).audioEs;
    const Result r = Run(video, audio, c.sections);
    EXPECT_EQ(TimeCodes(r.video), c.codes);
    EXPECT_EQ(r.entries, c.entries);
    EXPECT_EQ(r.codes, c.events);
  }
  EXPECT_EQ(m_asserts.count(), 0);
}

// The input's own discontinuity (its index begins a new section) inside a kept section: the piece is
// closed and a new one begun, and its first GOP is marked as a broken link; the time code runs on.
TEST_F(MpgFilterTest, ADiscontinuityOfTheInputBeginsANewPiece) {
  const mpeggen::Stream gen = Streams(4);
  m_jumpPicture = 45;
  m_jumpSeconds = 10.0;
  const Result r = Run(gen.videoEs + kSequenceEnd, gen.audioEs, {{0, -1}});
  EXPECT_EQ(TimeCodes(r.video), (std::vector<TimeCode>{
                                    {0, 0, 0, 0, false}, {0, 0, 0, 15, false}, {0, 0, 1, 5, false}, {0, 0, 1, 20, true}}));
  EXPECT_EQ(r.entries, (std::vector<Entry>{{0, 0, 0}, {44, 44, 2}, {45, 250, 0}, {59, 264, 2}}));
}

TEST_F(MpgFilterTest, TheThirdKeptGopAt25FramesASecondIsWrittenAsTheStandardSays) {
  const mpeggen::Stream gen = Streams(4);
  const Result r = Run(gen.videoEs + kSequenceEnd, gen.audioEs, {{0, -1}});
  const std::vector<std::string> units = Units(r.video);
  ASSERT_GE(units.size(), 3u);
  const size_t gop = units[2].find(std::string("\0\0\1\xB8", 4));
  ASSERT_NE(gop, std::string::npos);
  EXPECT_EQ(units[2].substr(gop + 4, 3), std::string("\x00\x08\x22", 3));
  EXPECT_NE(static_cast<unsigned char>(units[2][gop + 7]) & 0x80, 0);
  // Every frame of the audio passed, padded and unpadded ones alike.
  EXPECT_TRUE(r.audio == gen.audioEs) << r.audio.size() << " bytes of " << gen.audioEs.size();
}

TEST_F(MpgFilterTest, AGopOf14PicturesEndsTheRecording) {
  const mpeggen::Stream gen = Streams(6);
  std::vector<std::string> units = Units(gen.videoEs);
  // GOP 3 loses its last picture.
  const size_t last = units[3].rfind(std::string("\0\0\1\0", 4));
  units[3].resize(last);
  std::string video;
  for (const std::string& u : units) video += u;
  const Result r = Run(video + kSequenceEnd, gen.audioEs, {{0, -1}});
  EXPECT_EQ(r.codes, (std::vector<int>{13, 8}));
  EXPECT_EQ(Gops(r.video), 3);
  EXPECT_EQ(r.video.substr(r.video.size() - 8), kSequenceEnd + kSequenceEnd);
  EXPECT_EQ(r.entries, (std::vector<Entry>{{0, 0, 0}, {44, 44, 2}}));
}

TEST_F(MpgFilterTest, VideoEndingInAnOpenSectionClosesIt) {
  const mpeggen::Stream gen = Streams(5);
  // No sequence end code: the last GOP cannot be told complete and is not written.
  const Result r = Run(gen.videoEs, gen.audioEs, {{0, -1}});
  EXPECT_EQ(Gops(r.video), 4);
  EXPECT_EQ(r.video.substr(r.video.size() - 8), kSequenceEnd + kSequenceEnd);
  EXPECT_EQ(r.entries, (std::vector<Entry>{{0, 0, 0}, {59, 59, 2}}));
  EXPECT_EQ(r.codes, std::vector<int>{8});
}

TEST_F(MpgFilterTest, GopsAfterTheRecordingLimitAreDropped) {
  const mpeggen::Stream gen = Streams(6);
  const Result r = Run(gen.videoEs + kSequenceEnd, gen.audioEs, {{0, -1}}, 1.0);
  EXPECT_EQ(Gops(r.video), 2);
  EXPECT_EQ(r.entries, (std::vector<Entry>{{0, 0, 0}, {29, 29, 2}}));
}

// The header checks on bytes, as a table.
TEST_F(MpgFilterTest, HeaderChecks) {
  const mpeggen::Stream gen = Streams(4);
  const std::string& es = gen.videoEs;
  const size_t extension = es.find(std::string("\0\0\1\xB5", 4));
  ASSERT_NE(extension, std::string::npos);
  auto patched = [&](size_t at, int clear, int set) {
    std::string b = es;
    b[at] = static_cast<char>((static_cast<unsigned char>(b[at]) & ~clear) | set);
    return b;
  };
  Options o;
  o.mpeg2 = true;
  o.gopPattern = "IPPPPPPPPPPPPP";  // 14 pictures
  const std::string short14 = mpeggen::Generate(o).videoEs;
  const struct {
    const char* what;
    std::string bytes;
    bool passes;
    bool reported;
  } cases[] = {
      {"generated MPEG-2", es, true, false},
      {"generated MPEG-1", Streams(4, 3, false).videoEs, true, false},
      {"profile and level 0x58", patched(extension + 4, 0x0F, 0x05), false, true},
      {"chroma format 2", patched(extension + 5, 0x06, 0x04), false, true},
      {"horizontal size extension", patched(extension + 5, 0, 0x01), false, true},
      {"vertical size extension", patched(extension + 6, 0, 0x20), false, true},
      {"bit-rate extension", patched(extension + 7, 0, 0x02), false, true},
      {"buffer extension", patched(extension + 8, 0, 0x01), false, true},
      {"low delay", patched(extension + 9, 0, 0x80), false, true},
      {"constrained MPEG-2", patched(11, 0, 0x04), false, true},
      {"frame rate code 0", patched(7, 0x0F, 0x00), false, true},
      {"frame rate code 9", patched(7, 0x0F, 0x09), false, true},
      {"no marker bit", patched(10, 0x20, 0), false, false},
      {"second GOP of 14 pictures", short14, false, true},
      {"16 bytes", es.substr(0, 16), false, false},
      {"one GOP only", Units(es)[0], false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CMpgFilter filter;
    vltest::AssertCounter asserts;
    int start = -1;
    EXPECT_EQ(filter.CheckVideoHeader(reinterpret_cast<const BYTE*>(c.bytes.data()), static_cast<int>(c.bytes.size()), &start) != FALSE,
              c.passes);
    EXPECT_EQ(asserts.count() > 0, c.reported);
    if (c.passes) {
      EXPECT_EQ(start, 0);
      EXPECT_EQ(filter.GetFirstGopLength(), 15u);
      EXPECT_EQ(filter.GetGopLength(), 15u);
    }
  }
  const struct {
    const char* what;
    std::string header;
    bool passes;
    int rate, bitRate, length;
  } audio[] = {
      {"Layer II, 192 kbit/s, 48 kHz", "\xFF\xFD\xA4\x44", true, 48000, 192000, 576},
      {"Layer II, 192 kbit/s, 44.1 kHz", "\xFF\xFD\xA0\x44", true, 44100, 192000, 626},
      {"Layer I, 384 kbit/s, 32 kHz", "\xFF\xFF\xC8\x44", true, 32000, 384000, 576},
      {"reserved sampling frequency", "\xFF\xFD\xAC\x44", false, 0, 0, 0},
      {"free bit rate", "\xFF\xFD\x04\x44", false, 0, 0, 0},
      {"no sync word", "\xFF\xED\xA4\x44", false, 0, 0, 0},
      {"three bytes", "\xFF\xFD\xA4", false, 0, 0, 0},
  };
  for (const auto& c : audio) {
    SCOPED_TRACE(c.what);
    CMpgFilter filter;
    ASSERT_TRUE(filter.CheckVideoHeader(reinterpret_cast<const BYTE*>(es.data()), static_cast<int>(es.size()), nullptr));
    EXPECT_EQ(filter.CheckAudioHeader(reinterpret_cast<const BYTE*>(c.header.data()), static_cast<int>(c.header.size())) != FALSE,
              c.passes);
    if (c.passes) {
      EXPECT_EQ(filter.GetSamplingRate(), c.rate);
      EXPECT_EQ(filter.GetAudioBitRate(), c.bitRate);
      EXPECT_EQ(filter.GetAudioFrameLength(), c.length);
    }
  }
}

// Real MPEG-2 elementary streams of the platform's test media: GOPs of 15 with B-pictures at Main Profile at
// Main Level, at 25 and 29.97 frames per second, pass the checks and their section is kept.
TEST_F(MpgFilterTest, RealElementaryStreamsPassAndAreKept) {
  const std::string audioPath = m_folder / "audio.es";
  const std::string whyAudio = platform::media::WriteTestMedia(platform::media::TestMedia::MpegAudio, audioPath, 2);
  if (!whyAudio.empty()) GTEST_SKIP() << whyAudio;
  for (bool ntsc : {false, true}) {
    {
      const bool mpeg2 = true;
      SCOPED_TRACE(ntsc ? "29.97" : "25");
      platform::media::TestMediaOptions media;
      media.longGops = true;
      media.ntsc = ntsc;
      const std::string videoPath = m_folder / "video.es";
      const std::string why = platform::media::WriteTestMedia(
          mpeg2 ? platform::media::TestMedia::Mpeg2Video : platform::media::TestMedia::Mpeg1Video, videoPath, 2, 160,
          120, media);
      if (!why.empty()) GTEST_SKIP() << why;
      Options o;
      o.mpeg2 = mpeg2;
      o.frameRateCode = ntsc ? 4 : 3;
      o.videoStream = testsupport::ReadBytes(videoPath);
      o.audioStream = testsupport::ReadBytes(audioPath);
      const mpeggen::Stream gen = mpeggen::Generate(o);
      CMpgFilter check;
      ASSERT_TRUE(check.CheckVideoHeader(reinterpret_cast<const BYTE*>(gen.videoEs.data()),
                                         static_cast<int>(gen.videoEs.size()), nullptr));
      EXPECT_EQ(check.IsMpeg2() != FALSE, mpeg2);
      EXPECT_EQ(check.GetGopLength(), 15u);
      EXPECT_NEAR(check.GetFrameRate(), ntsc ? 29.97 : 25.0, 0.01);
      m_rate = check.GetFrameRate();
      const Result r = Run(gen.videoEs + kSequenceEnd, gen.audioEs, {{0, -1}}, CMpgFilter::kRecordingLimit, 50000);
      // Every whole GOP is kept; a shorter last one (the encoder's end) is a change of shape and is not.
      const int whole = gen.pictures / 15;
      EXPECT_EQ(Gops(r.video), whole);
      ASSERT_FALSE(r.entries.empty());
      EXPECT_EQ(r.entries.front(), (Entry{0, 0, DVSECT_BEGIN}));
      EXPECT_EQ(r.entries.back(), (Entry{whole * 15 - 1, whole * 15 - 1, DVSECT_END}));
      EXPECT_EQ(r.codes, std::vector<int>{8});
    }
  }
}

// The start-code search against a byte-by-byte search, over bytes rich in zeros and ones (runs of zeros
// before a 01, prefixes cut by the end, codes whose code byte would lie past it), from every offset.
TEST(MpgStartCodes, TheSearchFindsWhatAByteByByteSearchFinds) {
  const auto byteByByte = [](const BYTE* data, int size, int from) {
    for (int i = from < 0 ? 0 : from; i + 4 <= size; ++i)
      if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1) return i;
    return -1;
  };
  std::mt19937 random(5);
  std::discrete_distribution<int> pick({5, 3, 2});  // 00, 01, other
  for (int round = 0; round < 200; ++round) {
    std::vector<BYTE> bytes(1 + round % 40);
    for (BYTE& b : bytes) {
      const int kind = pick(random);
      b = kind == 0 ? 0 : kind == 1 ? 1 : static_cast<BYTE>(2 + random() % 254);
    }
    const int size = static_cast<int>(bytes.size());
    for (int from = -1; from <= size; ++from)
      ASSERT_EQ(byteByByte(bytes.data(), size, from), videolink::NextStartCode(bytes.data(), size, from))
          << "round " << round << " from " << from;
  }
  const BYTE cut[] = {0x55, 0, 0, 1};  // the code byte would lie past the end
  EXPECT_EQ(-1, videolink::NextStartCode(cut, 4, 0));
  const BYTE zeros[] = {0, 0, 0, 0, 1, 0xB3};
  EXPECT_EQ(2, videolink::NextStartCode(zeros, 6, 0));
}

TEST(MpgVideoIndexList, ReportsWhatIsNotIdleAndResets) {
  vltest::AssertCounter asserts;
  CMpgVideoIndexList list;
  EXPECT_TRUE(list.VerifyIdle());
  EXPECT_EQ(asserts.count(), 0);
  list.StartWriting();
  list.VerifyIdle();
  EXPECT_EQ(asserts.count(), 1);
  list.StartWriting();  // a second writer
  EXPECT_EQ(asserts.count(), 2);
  list.StopWriting();
  list.StartReading();
  list.VerifyIdle();
  EXPECT_EQ(asserts.count(), 3);
  list.StartWriting();
  EXPECT_TRUE(list.Reset());
  EXPECT_TRUE(list.VerifyIdle());
  EXPECT_EQ(asserts.count(), 3);
  EXPECT_EQ(list.GetCount(), 0);
}

}  // namespace
