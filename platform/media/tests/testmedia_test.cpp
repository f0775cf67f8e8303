// The test media the Videolink tests play, record and multiplex: the MPEG video elementary streams carry the
// frame rate, the groups of pictures and the sequence extension asked for, the program stream's system
// header follows its first pack header, and numbered pictures read back as their numbers when shown.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "mediafixture.h"
#include "platform/media/mediatest.h"
#include "testsupport/tempfolder.h"

namespace {

using platform::media::TestMedia;
using platform::media::TestMediaOptions;

std::vector<uint8_t> ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The offsets of the start codes 00 00 01 xx with the given code.
std::vector<size_t> StartCodes(const std::vector<uint8_t>& bytes, uint8_t code) {
  std::vector<size_t> found;
  for (size_t i = 0; i + 3 < bytes.size(); ++i)
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1 && bytes[i + 3] == code) found.push_back(i);
  return found;
}

// The picture coding types (I, P, B) of the pictures between each group-of-pictures header and the next.
std::vector<std::string> Groups(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> groups;
  for (size_t i = 0; i + 5 < bytes.size(); ++i) {
    if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1) continue;
    if (bytes[i + 3] == 0xB8) groups.emplace_back();
    // picture_start_code, 10 bits of temporal reference, 3 bits of picture coding type.
    if (bytes[i + 3] == 0x00 && !groups.empty()) groups.back() += "?IPB"[(bytes[i + 5] >> 3) & 7 & 3];
  }
  return groups;
}

class TestMediaFiles : public ::testing::Test {
 protected:
  testsupport::TempFolder m_folder{"testmedia"};
};

struct StreamCase {
  TestMedia kind;
  bool ntsc;
  int rateCode;
};

// One encoding each (a second or two of work), so the cases run beside each other.
class VideoStreams : public TestMediaFiles, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(VideoStreams, CarryTheirRateGroupsAndExtension) {
  const StreamCase& c = GetParam();
  {
    const bool mpeg2 = c.kind == TestMedia::Mpeg2Video;
    SCOPED_TRACE(std::string(mpeg2 ? "MPEG-2" : "MPEG-1") + (c.ntsc ? " 29.97" : " 25"));
    TestMediaOptions options;
    options.ntsc = c.ntsc;
    options.longGops = true;
    options.videoKbps = 1500;
    const std::string path = m_folder / "video.mpv";
    const std::string failure = platform::media::WriteTestMedia(c.kind, path, 2, 176, 144, options);
    if (!failure.empty()) GTEST_SKIP() << failure;
    const std::vector<uint8_t> bytes = ReadAll(path);
    const std::vector<size_t> sequences = StartCodes(bytes, 0xB3);
    ASSERT_FALSE(sequences.empty());
    ASSERT_EQ(sequences[0], 0u);
    // Sequence header: 12 bits width, 12 bits height, 4 bits aspect, 4 bits frame_rate_code.
    EXPECT_EQ((bytes[4] << 4) | (bytes[5] >> 4), 176);
    EXPECT_EQ(((bytes[5] & 0x0F) << 8) | bytes[6], 144);
    EXPECT_EQ(bytes[7] & 0x0F, c.rateCode);
    // 18 bits of bit rate in 400 bit/s.
    EXPECT_EQ((bytes[8] << 10) | (bytes[9] << 2) | (bytes[10] >> 6), 1500 * 1000 / 400);
    const std::vector<std::string> groups = Groups(bytes);
    ASSERT_GE(groups.size(), 3u);
    EXPECT_EQ(groups[1], "IBBPBBPBBPBBPBB");
    const std::vector<size_t> extensions = StartCodes(bytes, 0xB5);
    if (!mpeg2) {
      EXPECT_TRUE(extensions.empty());
      return;
    }
    // The sequence extension follows the sequence header (its 8 bytes and no quantiser matrices here).
    ASSERT_FALSE(extensions.empty());
    const size_t e = extensions[0] + 4;
    ASSERT_EQ(extensions[0], 12u);
    EXPECT_EQ(bytes[e] >> 4, 1);                                     // sequence extension
    EXPECT_EQ(((bytes[e] & 0x0F) << 4) | (bytes[e + 1] >> 4), 0x48);  // Main Profile at Main Level
    EXPECT_EQ((bytes[e + 1] >> 1) & 3, 1);                           // 4:2:0
    EXPECT_EQ(((bytes[e + 1] & 1) << 1) | (bytes[e + 2] >> 7), 0);   // horizontal size extension
    EXPECT_EQ((bytes[e + 2] >> 5) & 3, 0);                           // vertical size extension
    EXPECT_EQ(((bytes[e + 2] & 0x1F) << 7) | (bytes[e + 3] >> 1), 0);  // bit rate extension
    EXPECT_EQ(bytes[e + 4], 0);                                      // vbv buffer size extension
    EXPECT_EQ(bytes[e + 5] >> 7, 0);                                 // low_delay
  }
}

INSTANTIATE_TEST_SUITE_P(TestMedia, VideoStreams,
                         ::testing::Values(StreamCase{TestMedia::Mpeg1Video, false, 3},
                                           StreamCase{TestMedia::Mpeg1Video, true, 4},
                                           StreamCase{TestMedia::Mpeg2Video, false, 3},
                                           StreamCase{TestMedia::Mpeg2Video, true, 4}),
                         [](const ::testing::TestParamInfo<StreamCase>& info) {
                           return std::string(info.param.kind == TestMedia::Mpeg1Video ? "Mpeg1" : "Mpeg2") +
                                  (info.param.ntsc ? "At2997" : "At25");
                         });

TEST_F(TestMediaFiles, TheProgramStreamsSystemHeaderAndFirstPacketFollowItsFirstPackHeader) {
  const std::string path = m_folder / "DV.MPG";
  const std::string failure = platform::media::WriteTestMedia(TestMedia::ProgramStream, path, 1, 176, 144);
  if (!failure.empty()) GTEST_SKIP() << failure;
  const std::vector<uint8_t> bytes = ReadAll(path);
  ASSERT_GT(bytes.size(), 20u);
  ASSERT_EQ(StartCodes(bytes, 0xBA).at(0), 0u);
  EXPECT_EQ(bytes[4] >> 6, 1);  // an MPEG-2 pack header: 14 bytes and its stuffing
  const size_t system = 14 + (bytes[13] & 7);
  EXPECT_EQ(StartCodes(bytes, 0xBB).at(0), system);
  // Then the first packet, with its time (a demuxer finds the file's start there), and no stream map.
  const size_t first = system + 6 + ((size_t(bytes[system + 4]) << 8) | bytes[system + 5]);
  ASSERT_LT(first + 8, bytes.size());
  EXPECT_TRUE(bytes[first + 3] >= 0xC0 && bytes[first + 3] <= 0xEF) << int(bytes[first + 3]);  // audio or video
  EXPECT_EQ(bytes[first + 7] & 0x80, 0x80);  // a presentation time
}

// ---- numbered pictures, shown ----

class NumberedPictures : public mediatest::MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    SetAudioOutput("fakeaudiosink");
    // The time is written last: a test that sees a frame's time also sees that frame's number.
    platform::media::SetImageCallback([this](const platform::media::VideoFrame& frame) {
      lastNumber = platform::media::TestFrameNumber(frame);
      lastGreen = frame.bits[(frame.height / 2) * frame.stride + (frame.width / 2) * 4 + 1];
      lastTime = frame.time;
    });
  }
  void TearDown() override {
    platform::media::SetImageCallback(nullptr);
    MediaTest::TearDown();
  }
  std::atomic<REFERENCE_TIME> lastTime{-1};
  std::atomic<int> lastNumber{-1};
  std::atomic<int> lastGreen{-1};
};

// An AVI file through the MPEG-4 decoder, a program stream through the MPEG-2 one.
class NumberedFiles : public NumberedPictures, public ::testing::WithParamInterface<TestMedia> {};

TEST_P(NumberedFiles, AFrameShownAtAKnownPositionReadsBackAsItsNumber) {
  const bool avi = GetParam() == TestMedia::Avi;
  const std::string path = folder / (avi ? "DV0.AVI" : "DV.MPG");
  TestMediaOptions options;
  options.numberedFrames = true;
  const std::string failure = platform::media::WriteTestMedia(GetParam(), path, 2, 320, 240, options);
  if (!failure.empty()) GTEST_SKIP() << failure;
  OpenGraph();
  if (avi) {
    ASSERT_EQ(S_OK, graph->AddFilter(Create(CLSID_DSoundRender), u"Default DirectSound Device"));
    ASSERT_EQ(S_OK, graph->AddFilter(Create(CLSID_VideoRenderer), u"Video Renderer"));
    ASSERT_EQ(S_OK, graph->AddFilter(Create(CLSID_MPEG4VideoDecoder), u"Korvanta MPEG Video Decoder"));
    ASSERT_EQ(S_OK, graph->AddFilter(Create(CLSID_AviSplitter), u"AVI Splitter"));
  } else {
    AddReviewFilters();
  }
  std::u16string wide(path.begin(), path.end());
  ASSERT_EQ(S_OK, graph->RenderFile(wide.c_str(), nullptr));
  ASSERT_EQ(S_OK, video->put_Owner(reinterpret_cast<OAHWND>(window.m_hWnd)));
  // Frames at 25 per second, 400,000 units apart; numbers repeat after kTestFrameNumbers frames.
  for (LONGLONG frame : {30LL, 7LL, 21LL, 44LL, 0LL}) {
    LONGLONG position = frame * 400'000;
    ASSERT_EQ(S_OK, seeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
    ASSERT_EQ(S_OK, control->Pause());
    ASSERT_TRUE(uitest::PumpUntil([&] { return lastTime == position; }, 10'000)) << frame << " " << lastTime;
    EXPECT_EQ(lastNumber, static_cast<int>(frame % platform::media::kTestFrameNumbers)) << frame << ", green " << lastGreen;
  }
  ASSERT_EQ(S_OK, control->Stop());
}

INSTANTIATE_TEST_SUITE_P(TestMedia, NumberedFiles, ::testing::Values(TestMedia::Avi, TestMedia::ProgramStream),
                         [](const ::testing::TestParamInfo<TestMedia>& info) {
                           return std::string(info.param == TestMedia::Avi ? "Avi" : "ProgramStream");
                         });

}  // namespace
