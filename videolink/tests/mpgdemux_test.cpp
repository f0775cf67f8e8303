// The demultiplexers over generated streams: the whole-stream splitter between pipes (elementary streams
// byte for byte, how the stream ended, the end code stepped over, the system header's streams, MPEG-2
// header fields it does not expect) and the archiving splitter's GOP ranges with whole audio frames.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mpeggen/mpeggen.h"
#include "demuxfixture.h"
#include "mpxfixture.h"
#include "pipefixture.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/mpegstream.h"
#include "videolink/mpeg/mpgdmux.h"
#include "videolink/record/brdgpipe.h"
#include "videolink/record/flpipex.h"

namespace {

using mpeggen::Options;

constexpr UINT kDemuxArchiveSource = 0x40;  // read, deny none

// Equal bytes, or where they first differ.
testing::AssertionResult SameBytes(const std::string& got, const std::string& expected) {
  if (got == expected) return testing::AssertionSuccess();
  size_t i = 0;
  while (i < got.size() && i < expected.size() && got[i] == expected[i]) ++i;
  return testing::AssertionFailure() << got.size() << " bytes against " << expected.size() << ", first difference at "
                                     << i;
}

using vltest::Demultiplex;
using vltest::Split;

TEST(MpgDemux, SplitsGeneratedStreamsByteForByte) {
  const struct {
    const char* what;
    bool mpeg2;
    int packStuffing;
    bool split;
    int private2;
    bool ptsAndDts;
    std::vector<int> chunks;
  } cases[] = {
      {"MPEG-1", false, 0, false, 0, false, {1000}},
      {"MPEG-1, split codes, private stream, PTS and DTS", false, 0, true, 3, true, {1, 2324, 777}},
      {"MPEG-2", true, 0, false, 0, false, {2500}},
      {"MPEG-2, pack stuffing, split codes, private stream", true, 5, true, 2, false, {13, 4000, 2324}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Options o;
    o.mpeg2 = c.mpeg2;
    o.packStuffing = c.packStuffing;
    o.splitStartCodes = c.split;
    o.privateStream2Every = c.private2;
    o.ptsAndDts = c.ptsAndDts;
    o.videoPtsFlags = c.mpeg2 ? 3 : 2;
    o.gops = 3;
    const mpeggen::Stream gen = mpeggen::Generate(o);
    vltest::AssertCounter asserts;
    const Split out = Demultiplex(gen.bytes, FALSE, c.chunks);
    EXPECT_TRUE(SameBytes(out.video, gen.videoEs));
    EXPECT_TRUE(SameBytes(out.audio, gen.audioEs));
    EXPECT_EQ(out.codes, std::vector<int>{7});
    EXPECT_EQ(asserts.count(), 0);
  }
}

TEST(MpgDemux, AStreamThatStopsGivesCodeZero) {
  Options o;
  o.mpeg2 = true;
  o.endCode = false;
  const mpeggen::Stream gen = mpeggen::Generate(o);
  const Split out = Demultiplex(gen.bytes, FALSE);
  EXPECT_EQ(out.codes, std::vector<int>{0});
  // Everything before the end was passed on.
  EXPECT_TRUE(SameBytes(out.video, gen.videoEs));
  // Cut inside a packet: the packet is lost, the code is the same.
  const Split cut = Demultiplex(gen.bytes.substr(0, gen.bytes.size() / 2 + 17), FALSE);
  EXPECT_EQ(cut.codes, std::vector<int>{0});
  EXPECT_EQ(gen.videoEs.compare(0, cut.video.size(), cut.video), 0);
  EXPECT_LT(cut.video.size(), gen.videoEs.size());
}

TEST(MpgDemux, AnEndCodeFollowedByAPackIsSteppedOverWhenAsked) {
  Options o;
  o.gops = 2;
  const mpeggen::Stream first = mpeggen::Generate(o);
  o.start = 3.0;
  const mpeggen::Stream second = mpeggen::Generate(o);
  const std::string joined = first.bytes + second.bytes;
  const Split on = Demultiplex(joined, TRUE, {2324});
  EXPECT_TRUE(SameBytes(on.video, first.videoEs + second.videoEs));
  EXPECT_TRUE(SameBytes(on.audio, first.audioEs + second.audioEs));
  EXPECT_EQ(on.codes, std::vector<int>{7});
  const Split off = Demultiplex(joined, FALSE, {2324});
  EXPECT_TRUE(SameBytes(off.video, first.videoEs));
  EXPECT_EQ(off.codes, std::vector<int>{7});
}

// The system header's entries, E0 and C0 in the generated streams, patched.
std::string WithEntries(std::string bytes, char video, char audio) {
  const size_t header = bytes.find(std::string("\0\0\1\xBB", 4));
  bytes[header + 12] = video;
  bytes[header + 15] = audio;
  return bytes;
}

TEST(MpgDemux, TheSystemHeaderDecidesWhichPacketsAreKept) {
  const mpeggen::Stream gen = mpeggen::Generate(Options());
  {
    // Two video streams: reported, and the later id (0xE1) is the video; no packet carries it.
    vltest::AssertCounter asserts;
    const Split out = Demultiplex(WithEntries(gen.bytes, '\xE0', '\xE1'), FALSE);
    EXPECT_GE(asserts.count(), 1);
    EXPECT_TRUE(out.video.empty());
    // No audio stream announced: no packet matches it.
    EXPECT_TRUE(out.audio.empty());
    EXPECT_EQ(out.codes, std::vector<int>{7});
  }
  {
    // The audio announced as 0xC1: the packets of 0xC0 are another stream.
    vltest::AssertCounter asserts;
    const Split out = Demultiplex(WithEntries(gen.bytes, '\xE0', '\xC1'), FALSE);
    EXPECT_EQ(asserts.count(), 0);
    EXPECT_TRUE(SameBytes(out.video, gen.videoEs));
    EXPECT_TRUE(out.audio.empty());
  }
}

TEST(MpgDemux, AFailedHeaderCheckStopsEverySideWithoutANotice) {
  const mpeggen::Stream gen = mpeggen::Generate(Options());
  std::string noSystemHeader = gen.bytes;
  noSystemHeader[15] = '\xBC';
  std::string badMarker = gen.bytes;
  badMarker[12 + 10] = static_cast<char>(badMarker[12 + 10] & ~0x20);
  const std::string cases[] = {noSystemHeader, badMarker, std::string(3000, '\x47'), gen.bytes.substr(0, 2000)};
  for (const std::string& bytes : cases) {
    const Split out = Demultiplex(bytes, FALSE);
    EXPECT_TRUE(out.video.empty());
    EXPECT_TRUE(out.audio.empty());
    EXPECT_TRUE(out.codes.empty());
  }
}

TEST(MpgDemux, Mpeg2HeaderFieldsItDoesNotExpectAreReported) {
  Options o;
  o.mpeg2 = true;
  const mpeggen::Stream gen = mpeggen::Generate(o);
  const size_t packet = gen.bytes.find(std::string("\0\0\1\xE0", 4));
  ASSERT_NE(packet, std::string::npos);
  const struct {
    const char* what;
    int byte;  // 6 or 7
    int clear, set;
  } cases[] = {
      {"scrambling", 6, 0x00, 0x10}, {"PTS_DTS_flags 01", 7, 0xC0, 0x40}, {"ESCR", 7, 0x00, 0x20},
      {"ES rate", 7, 0x00, 0x10},    {"trick mode", 7, 0x00, 0x08},       {"top bits 01", 6, 0xC0, 0x40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = gen.bytes;
    char& b = bytes[packet + static_cast<size_t>(c.byte)];
    b = static_cast<char>((b & ~c.clear) | c.set);
    vltest::AssertCounter asserts;
    const Split out = Demultiplex(bytes, FALSE);
    EXPECT_GE(asserts.count(), 1);
    // The work goes on: the payload is where the header length says.
    EXPECT_TRUE(SameBytes(out.video, gen.videoEs));
  }
}

// CMpgAdvDemux ---------------------------------------------------------------------------------------------

class MpgAdvDemux : public ::testing::Test {
 protected:
  struct Copy {
    std::string video, audio;
  };

  // Copies the ranges of the file through the archiving splitter.
  Copy Run(const std::string& path, const std::vector<SGopRange>& gops, const std::vector<SAudioRange>& audio,
           CArray<SAudVidIx, const SAudVidIx&>* positions = nullptr) {
    CFilePipeEx input;
    CBridgePipe videoOut, audioOut;
    EXPECT_TRUE(input.Create(path.c_str(), kDemuxArchiveSource, nullptr, 0, FALSE));
    EXPECT_TRUE(videoOut.Create(0, 4 << 20));
    EXPECT_TRUE(audioOut.Create(0, 4 << 20));
    CArray<SGopRange, const SGopRange&> gopRanges;
    CArray<SAudioRange, const SAudioRange&> audioRanges;
    for (const SGopRange& r : gops) gopRanges.Add(r);
    for (const SAudioRange& r : audio) audioRanges.Add(r);
    vltest::PipeDrain videoDrain(videoOut, 2324), audioDrain(audioOut, 4648);
    EXPECT_TRUE(videoDrain.StartSide());
    EXPECT_TRUE(audioDrain.StartSide());
    CMpgAdvDemux demux;
    Copy out;
    if (!demux.Start(&input, &videoOut, &audioOut, positions, &gopRanges, &audioRanges, 15 / 25.0, 15 / 25.0)) {
      ADD_FAILURE() << "start";
      return out;
    }
    EXPECT_TRUE(videoDrain.StartThread());
    EXPECT_TRUE(audioDrain.StartThread());
    EXPECT_TRUE(demux.CreateThread());
    demux.WaitForThreadEnd();
    out.video = videoDrain.Join();
    out.audio = audioDrain.Join();
    input.Destroy();
    videoOut.Destroy();
    audioOut.Destroy();
    return out;
  }

  // Offsets in the elementary streams: of each sequence header (video) and each frame (audio).
  static std::vector<size_t> Headers(const std::string& es) {
    std::vector<size_t> at;
    for (size_t p = es.find(std::string("\0\0\1\xB3", 4)); p != std::string::npos; p = es.find(std::string("\0\0\1\xB3", 4), p + 4))
      at.push_back(p);
    return at;
  }
  static std::vector<size_t> Frames(const std::string& es) {
    std::vector<size_t> at;
    for (size_t p = 0; p + 4 <= es.size();) {
      at.push_back(p);
      p += 576 + ((static_cast<unsigned char>(es[p + 2]) & 2) ? 1 : 0);  // 192 kbit/s at 48 kHz
    }
    return at;
  }

  testsupport::TempFolder m_folder{"mpgadvdemux"};
  vltest::AssertCounter m_asserts;
};

TEST_F(MpgAdvDemux, CopiesGopRangesWithWholeAudioFrames) {
  for (bool mpeg2 : {false, true}) {
    SCOPED_TRACE(mpeg2);
    Options o;
    o.mpeg2 = mpeg2;
    o.gops = 10;
    const mpeggen::Stream gen = mpeggen::Generate(o);
    const std::string path = m_folder / "DV.MPG";
    ASSERT_TRUE(mpeggen::WriteFile(path, gen.bytes));
    const std::vector<size_t> headers = Headers(gen.videoEs);
    const std::vector<size_t> frames = Frames(gen.audioEs);
    ASSERT_EQ(headers.size(), 10u);
    // The audio frame each range starts with: the parser's choice at the GOP's time.
    auto firstFrame = [&](int gop) {
      CMpegStream s;
      EXPECT_TRUE(s.Open(CString(path.c_str()), false));
      LONGLONG v = -1, a = -1;
      EXPECT_TRUE(s.GetVideoAudioIdx(gop * 0.6, v, a));
      for (size_t k = 0; k < gen.audioFrames.size(); ++k)
        if (gen.audioFrames[k].offset == a) return k;
      ADD_FAILURE() << "no frame at " << a;
      return size_t{0};
    };
    const size_t a2 = firstFrame(2), a6 = firstFrame(6);
    // GOPs 2 to 4 end at GOP 5's header, which is known: the video is closed with a sequence end code.
    const Copy closed = Run(path, {{2, 4}}, {{0, 30}});
    EXPECT_TRUE(SameBytes(closed.video, gen.videoEs.substr(headers[2], headers[5] - headers[2]) + std::string("\0\0\1\xB7", 4)));
    EXPECT_TRUE(SameBytes(closed.audio, gen.audioEs.substr(frames[a2], frames[a2 + 30] - frames[a2])));
    // Two ranges, the second open to the end of the file: no sequence end code after it.
    const Copy open = Run(path, {{2, 4}, {6, 0xFFFFFFFF}}, {{0, 30}, {0, 40}});
    const std::string tail = gen.videoEs.substr(headers[6]);
    EXPECT_TRUE(SameBytes(open.video, gen.videoEs.substr(headers[2], headers[5] - headers[2]) + tail));
    EXPECT_TRUE(SameBytes(open.audio, gen.audioEs.substr(frames[a2], frames[a2 + 30] - frames[a2]) +
                              gen.audioEs.substr(frames[a6], frames[a6 + 40] - frames[a6])));
    EXPECT_EQ(m_asserts.count(), 0);
  }
}

TEST_F(MpgAdvDemux, EqualVideoAndAudioStartsInOnePackAreReported) {
  const mpeggen::Stream gen = mpeggen::Generate(Options());
  const std::string path = m_folder / "DV.MPG";
  ASSERT_TRUE(mpeggen::WriteFile(path, gen.bytes));
  CArray<SAudVidIx, const SAudVidIx&> positions;
  const DWORD pack = static_cast<DWORD>(gen.gops[1].offset / 2324);
  const WORD offset = static_cast<WORD>(gen.gops[1].offset % 2324);
  positions.Add(SAudVidIx{pack, offset, pack, offset});
  positions.Add(SAudVidIx{pack, offset, pack, offset});
  Run(path, {{0, 0}}, {{0, 1}}, &positions);
  EXPECT_GE(m_asserts.count(), 1);
}

}  // namespace
