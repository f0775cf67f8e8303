// Recovery of interrupted video: complete files stay as they are, truncated MPEG-1/2 recordings end at their
// last whole GOP with a closed last section, MPEG-4 recordings lose the files their index does not list, and
// video that cannot be used is deleted (its folder for a "DV" folder, else only the index and its .MPG).
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>

#include "mpeggen/mpeggen.h"
#include "mpxfixture.h"
#include "playbackfixture.h"
#include "platform/media/dshow.h"
#include "platform/media/mediatest.h"
#include "platform/ui/dialog.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "testsupport/opengate.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/dvfrmidx.h"
#include "videolink/mpeg/dvidx.h"
#include "videolink/mpeg/mpegrecover.h"
#include "videolink/mpeg/mpegstream.h"

namespace {

using mpeggen::Options;
using testsupport::Exists;
using testsupport::ReadBytes;
using testsupport::WriteBytes;

class MpegRecoverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vltest::UserSettingsFolder();
    std::filesystem::create_directories(Dv());
  }
  std::string Dv() const { return m_folder / "REC/DV"; }
  std::string Mpx() const { return Dv() + "/DV.MPX"; }
  std::string Mpg() const { return Dv() + "/DV.MPG"; }
  testsupport::TempFolder m_folder{"mpegrecover"};
  vltest::AssertCounter m_asserts;
};

TEST_F(MpegRecoverTest, CompleteVideoIsLeftAlone) {
  const mpeggen::Stream gen = mpeggen::Generate(Options());
  WriteBytes(Mpg(), gen.bytes);
  ASSERT_TRUE(mpeggen::WriteMpx(Mpx(), gen));
  const std::string mpx = ReadBytes(Mpx());
  EXPECT_TRUE(CMpegRecover().Recover(Mpx().c_str()));
  EXPECT_EQ(ReadBytes(Mpg()), gen.bytes);
  EXPECT_EQ(ReadBytes(Mpx()), mpx);
}

// Recordings cut in their fifth GOP at several rates and in both kinds: the video ends at the last GOP that
// an index entry names and the stream holds, and the index ends on the frame before it.
TEST_F(MpegRecoverTest, TruncatedRecordingEndsAtItsLastWholeGop) {
  const struct {
    int rateCode;
    bool mpeg2;
    bool endEntry;
  } cases[] = {{3, false, true}, {3, true, false}, {1, false, false}, {6, true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rateCode);
    Options o;
    o.frameRateCode = c.rateCode;
    o.mpeg2 = c.mpeg2;
    o.gops = 7;
    o.endCode = false;
    const mpeggen::Stream whole = mpeggen::Generate(o);
    o.cutAt = whole.gops[5].offset + 1000;
    WriteBytes(Mpg(), mpeggen::Generate(o).bytes);
    ASSERT_TRUE(mpeggen::WriteMpx(Mpx(), whole, 1, c.endEntry));
    CDvFrameIndexFile before;
    ASSERT_TRUE(before.Open(Mpx().c_str(), false));
    // GOP 5 is cut: its header stays, the repair ends the video there.
    const int end = whole.gops[5].frame - 1;
    const CSDateTime endTime = before.FrameToTime(end);
    before.Close();

    ASSERT_TRUE(CMpegRecover().Recover(Mpx().c_str()));
    const std::string b = ReadBytes(Mpg());
    EXPECT_EQ(b.size() % 2324, 0u);
    EXPECT_EQ(b.substr(static_cast<size_t>(whole.gops[5].offset), 4), std::string("\0\0\1\xB7", 4));
    CDvFrameIndexFile after;
    ASSERT_TRUE(after.Open(Mpx().c_str(), false));
    ASSERT_EQ(after.GetSize(), 6);
    EXPECT_EQ(after.GetFrameAt(5), end);
    EXPECT_EQ(after.GetSectPosAt(5), DVSECT_END);
    EXPECT_EQ(after.GetTimeAt(5).GetValue(), endTime.GetValue());
    after.Close();
    CMpegStream s;
    ASSERT_TRUE(s.Open(CString(Mpg().c_str()), false));
    EXPECT_TRUE(s.IsMpegComplete());
  }
}

// A last entry of position 2 is checked against the frame after it: a file holding every GOP but ending
// before the frame after the last one is repaired at the last GOP.
TEST_F(MpegRecoverTest, SectionEndIsCheckedAgainstTheFrameAfterIt) {
  Options o;
  o.gops = 5;
  o.endCode = false;
  const mpeggen::Stream gen = mpeggen::Generate(o);
  WriteBytes(Mpg(), gen.bytes);
  ASSERT_TRUE(mpeggen::WriteMpx(Mpx(), gen, 1, true));
  ASSERT_TRUE(CMpegRecover().Recover(Mpx().c_str()));
  CDvFrameIndexFile after;
  ASSERT_TRUE(after.Open(Mpx().c_str(), false));
  EXPECT_EQ(after.GetSectPosAt(after.GetSize() - 1), DVSECT_END);
  EXPECT_EQ(after.GetFrameAt(after.GetSize() - 1), gen.gops[4].frame - 1);
}

// A sequence header whose start code is split between two video packets (a padding packet between them) is
// where the search finds the GOP: the first packet is lengthened to hold the sequence end code, the padding
// fills the pack, and the recording keeps its video up to that GOP.
TEST_F(MpegRecoverTest, HeaderSplitBetweenVideoPacketsEndsTheRecordingThere) {
  for (bool mpeg2 : {false, true}) {
    SCOPED_TRACE(mpeg2 ? "MPEG-2" : "MPEG-1");
    std::filesystem::create_directories(Dv());
    Options o;
    o.mpeg2 = mpeg2;
    o.splitStartCodes = true;
    o.gops = 7;
    o.endCode = false;
    const mpeggen::Stream whole = mpeggen::Generate(o);
    const long long header = whole.gops[5].offset;
    // The code's first two bytes end a video packet and a padding packet follows; the pack goes on far
    // beyond the 14 bytes the end needs.
    ASSERT_EQ(whole.bytes.substr(static_cast<size_t>(header), 6), std::string("\0\0\0\0\1\xBE", 6));
    ASSERT_GT(2324 - header % 2324, 14);
    o.cutAt = whole.gops[5].pictureEnd + 1000;
    WriteBytes(Mpg(), mpeggen::Generate(o).bytes);
    ASSERT_TRUE(mpeggen::WriteMpx(Mpx(), whole, 1, false));

    ASSERT_TRUE(CMpegRecover().Recover(Mpx().c_str()));
    const std::string b = ReadBytes(Mpg());
    EXPECT_EQ(static_cast<long long>(b.size()), header - header % 2324 + 2324);
    EXPECT_EQ(b.substr(static_cast<size_t>(header), 8), std::string("\0\0\1\xB7\0\0\1\xBE", 8));
    CMpegStream s;
    ASSERT_TRUE(s.Open(CString(Mpg().c_str()), false));
    EXPECT_TRUE(s.IsMpegComplete());
    s.Close();
    CDvFrameIndexFile after;
    ASSERT_TRUE(after.Open(Mpx().c_str(), false));
    ASSERT_EQ(after.GetSize(), 6);
    EXPECT_EQ(after.GetFrameAt(5), whole.gops[5].frame - 1);
    EXPECT_EQ(after.GetSectPosAt(5), DVSECT_END);
    after.Close();
  }
}

// A recording paused and resumed: a section ends on the frame before GOP g and the next begins there. The
// video is cut inside GOP g, whose header lies in the last 14 bytes of its pack, so the repair ends the video
// one GOP earlier, inside the first section: that section's end entry beyond the new end goes too, and the
// video index counts only the frames the video holds.
TEST_F(MpegRecoverTest, RepairBeforeASectionsEndShortensThatSection) {
  for (int rate = 1150000; rate < 1150000 + 400 * 3000; rate += 400) {
    Options o;
    o.videoBitRate = rate;
    o.gops = 6;
    o.endCode = false;
    const mpeggen::Stream whole = mpeggen::Generate(o);
    size_t g = 3;
    while (g + 1 < whole.gops.size() && whole.gops[g].offset % 2324 < 2311) ++g;
    if (g + 1 >= whole.gops.size()) continue;
    o.cutAt = whole.gops[g].pictureEnd + 1000;
    ASSERT_LT(o.cutAt, whole.gops[g + 1].offset);
    WriteBytes(Mpg(), mpeggen::Generate(o).bytes);
    {
      CDvFrameIndexFile index;
      ASSERT_TRUE(index.Create(25.0, Mpx().c_str()));
      const int end = whole.gops[g].frame - 1;
      index.AppendFrame(0, vltest::At(0.0), DVSECT_BEGIN);
      index.AppendFrame(whole.gops[1].frame, vltest::At(whole.gops[1].frame / 25.0), DVSECT_INSIDE);
      index.AppendFrame(end, vltest::At(end / 25.0), DVSECT_END);
      // Resumed ten seconds later.
      index.AppendFrame(end + 1, vltest::At(10.0 + (end + 1) / 25.0), DVSECT_BEGIN);
      const int next = whole.gops[g + 1].frame;
      index.AppendFrame(next, vltest::At(10.0 + next / 25.0), DVSECT_INSIDE);
      ASSERT_TRUE(index.Close());
    }
    const int last = whole.gops[g - 1].frame - 1;
    CDvFrameIndexFile before;
    ASSERT_TRUE(before.Open(Mpx().c_str(), false));
    const CSDateTime lastTime = before.FrameToTime(last);
    before.Close();

    ASSERT_TRUE(CMpegRecover().Recover(Mpx().c_str()));
    const std::string b = ReadBytes(Mpg());
    ASSERT_EQ(b.substr(static_cast<size_t>(whole.gops[g - 1].offset), 4), std::string("\0\0\1\xB7", 4));
    CDvFrameIndexFile after;
    ASSERT_TRUE(after.Open(Mpx().c_str(), false));
    ASSERT_EQ(after.GetSize(), 3);
    EXPECT_EQ(after.GetFrameAt(2), last);
    EXPECT_EQ(after.GetSectPosAt(2), DVSECT_END);
    EXPECT_EQ(after.GetTimeAt(2).GetValue(), lastTime.GetValue());
    after.Close();
    std::unique_ptr<CDvIdx, vltest::Releaser> video(CDvIdx::Create(Mpx().c_str()));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->GetFrameCount(), last + 1);
    return;
  }
  FAIL() << "no stream with a header near its pack end";
}

TEST_F(MpegRecoverTest, Mpeg4LosesTheFilesItsIndexDoesNotList) {
  WriteBytes(Mpx(), vltest::Mpx3(0.04, 0.0, 1000, {{1.0, 5.0}, {10.0, 12.0}},
                                 {{0, 10, 100, "DV0.AVI"}, {100, 0, 150, "DV1.AVI"}, {250, 50, 100, "DV2.AVI"}}));
  for (const char* name : {"DV0.AVI", "DV1.AVI", "dv2.avi", "Dv3.Avi", "DV5.AVI", "DV3.MPG"})
    WriteBytes(Dv() + "/" + name, "x");
  EXPECT_TRUE(CMpegRecover().Recover(Mpx().c_str()));
  for (const char* kept : {"DV0.AVI", "DV1.AVI", "dv2.avi", "DV5.AVI", "DV3.MPG", "DV.MPX"})
    EXPECT_TRUE(Exists(Dv() + "/" + kept)) << kept;
  EXPECT_FALSE(Exists(Dv() + "/Dv3.Avi"));
}

TEST_F(MpegRecoverTest, UnusableVideoIsDeleted) {
  const mpeggen::Stream gen = mpeggen::Generate(Options());
  std::string version4 = vltest::Mpx2(0.04, {{0, 0.0, 0}, {15, 0.6, 1}, {30, 1.2, 2}});
  version4[0] = 4;
  // Cut inside the third GOP's first picture start code: no entry from the third on reached the disk.
  ASSERT_TRUE(mpeggen::WriteMpx(Mpx(), gen));
  const std::string gopsIndex = ReadBytes(Mpx());
  const struct {
    const char* what;
    std::string mpx;
    std::string mpg;
  } cases[] = {
      {"empty index", "", gen.bytes},
      {"version 4", version4, gen.bytes},
      {"short video", vltest::Mpx2(0.04, {{0, 0.0, 0}, {15, 0.6, 1}, {30, 1.2, 2}}), gen.bytes.substr(0, 24)},
      {"no index", "-", gen.bytes},
      {"third GOP without a picture", gopsIndex,
       gen.bytes.substr(0, static_cast<size_t>(gen.gops[2].pictureEnd - 6))},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::create_directories(Dv());
    WriteBytes(Mpg(), c.mpg);
    if (c.mpx != "-") WriteBytes(Mpx(), c.mpx);
    EXPECT_FALSE(CMpegRecover().Recover(Mpx().c_str()));
    EXPECT_FALSE(Exists(Dv()));
    EXPECT_TRUE(Exists(m_folder / "REC"));
  }
}

TEST_F(MpegRecoverTest, FlatRecordingLosesOnlyItsOwnVideo) {
  const std::string data = m_folder / "Data";
  std::filesystem::create_directories(data);
  WriteBytes(data + "/A.MPX", "");
  WriteBytes(data + "/A.MPG", mpeggen::Generate(Options()).bytes);
  for (const char* other : {"B.MPX", "B.MPG", "A.EEG"}) WriteBytes(data + "/" + other, "x");
  EXPECT_FALSE(CMpegRecover().Recover((data + "/A.MPX").c_str()));
  EXPECT_FALSE(Exists(data + "/A.MPX"));
  EXPECT_FALSE(Exists(data + "/A.MPG"));
  for (const char* other : {"B.MPX", "B.MPG", "A.EEG"}) EXPECT_TRUE(Exists(data + "/" + other)) << other;
}

// The index shrinks to one entry after the factory has opened it and before the recovery does (another
// writer at work between the two openings): the recovery shows its message and deletes the video.
TEST_F(MpegRecoverTest, IndexThatShrankBetweenTheOpeningsIsReported) {
  Options o;
  o.gops = 6;
  o.endCode = false;
  const mpeggen::Stream whole = mpeggen::Generate(o);
  o.cutAt = whole.gops[4].offset + 1000;
  WriteBytes(Mpg(), mpeggen::Generate(o).bytes);
  ASSERT_TRUE(mpeggen::WriteMpx(Mpx(), whole));
  const std::string shrunk = vltest::Mpx2(0.04, {{0, 0.0, 0}});
  // The factory reads the index twice (its version, then its entries); the third opening is the recovery's.
  bool rewritten = false;
  testsupport::OpenGate gate(Mpx(), 3, [&](int fd) { rewritten = testsupport::OpenGate::Rewrite(fd, shrunk); });
  if (!gate.Available()) GTEST_SKIP() << "watching the file system's openings needs root";
  uitest::StartToolkit();
  uitest::AnswerMessageBox(IDOK);
  EXPECT_FALSE(CMpegRecover().Recover(Mpx().c_str()));
  EXPECT_TRUE(gate.Acted());
  EXPECT_TRUE(rewritten);
  const std::vector<uitest::ShownMessageBox> shown = uitest::TakeMessageBoxes();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_STREQ(shown[0].text, "Invalid MPX file: not enough entries in the Index.");
  EXPECT_EQ(shown[0].type & 0x0F, static_cast<UINT>(MB_OK));
  EXPECT_FALSE(Exists(Dv()));
}

// A recording of real elementary streams (the platform's test media) cut in its third GOP, after that GOP's
// first picture header: after the recovery the platform's player plays it to its end, the last repaired
// picture included. The encoder's output differs from run to run, so the cut is placed after the picture
// header, not at a distance from the GOP's header (the test video is so sparse that its next packet can come
// several packs later, and a recording whose third GOP has no picture on disk loses its video), and a third
// GOP whose header lies in the last 14 bytes of its pack ends the video one GOP earlier.
TEST_F(MpegRecoverTest, RepairedRealRecordingPlaysToItsEnd) {
  platform::media::TestMediaOptions media;
  media.longGops = true;
  const std::string videoPath = m_folder / "video.es";
  const std::string audioPath = m_folder / "audio.es";
  const std::string why =
      platform::media::WriteTestMedia(platform::media::TestMedia::Mpeg2Video, videoPath, 3, 160, 120, media);
  if (!why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(platform::media::WriteTestMedia(platform::media::TestMedia::MpegAudio, audioPath, 3), "");
  Options o;
  o.mpeg2 = true;
  o.frameRateCode = 3;
  o.videoStream = ReadBytes(videoPath);
  o.audioStream = ReadBytes(audioPath);
  o.endCode = false;
  const mpeggen::Stream whole = mpeggen::Generate(o);
  ASSERT_GE(whole.gops.size(), 4u);
  o.cutAt = whole.gops[2].pictureEnd + 1000;
  ASSERT_LT(o.cutAt, whole.gops[3].offset);
  WriteBytes(Mpg(), mpeggen::Generate(o).bytes);
  ASSERT_TRUE(mpeggen::WriteMpx(Mpx(), whole));
  ASSERT_TRUE(CMpegRecover().Recover(Mpx().c_str()));
  // GOPs 0 and 1 stay, or GOP 0 alone when the third GOP's header lies too close to its pack's end.
  const int kept = CMpegStream::kPackSize - whole.gops[2].offset % CMpegStream::kPackSize < 14 ? 1 : 2;
  const int pictures = whole.gops[static_cast<size_t>(kept)].frame;
  CDvFrameIndexFile index;
  ASSERT_TRUE(index.Open(Mpx().c_str(), false));
  EXPECT_EQ(index.GetFrameAt(index.GetSize() - 1), pictures - 1);
  index.Close();

  vltest::Playback played;
  vltest::PlayToEnd(Mpg(), played);
  if (HasFatalFailure()) return;
  EXPECT_EQ(played.code, EC_COMPLETE);
  // Every picture up to the last repaired one was shown (times from the first picture, 40 ms apart).
  EXPECT_GE(played.frames, pictures - 1);
  EXPECT_NEAR(static_cast<double>(played.last) / 1e7, (pictures - 1) / 25.0, 0.1);
}

}  // namespace
