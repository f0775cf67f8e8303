// The video index factory and the MPEG-1/2 video index: which files open as what, how the anchors become
// sections, and the mapping between recording time, video frames and file frames.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "mpxfixture.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/dvidx.h"

namespace {

using testsupport::WriteBytes;
using vltest::Anchor;
using vltest::At;

using IndexPtr = std::unique_ptr<CDvIdx, vltest::Releaser>;

// Each anchor gives a file frame, its time in seconds and its place in a section: 0 begins one, 1
// lies inside, 2 ends it. At 0.04 s a frame, 249 frames take 9.96 s, so both sections hold 250
// frames, and file frames 250 to 999 belong to neither.
const std::vector<Anchor> kIdxTwoSections = {{0, 0.0, 0}, {249, 9.96, 2}, {1000, 20.0, 0}, {1249, 29.96, 2}};

// Each test writes a small index and video file, opens them through the factory and checks the
// index's answers against numbers worked out from the anchors.
class VideoIndex : public ::testing::Test {
 protected:
  std::string Mpx() const { return m_folder / "DV.MPX"; }
  // The result is null when the factory refuses the files, so callers check it before use. An
  // empty `mpg` writes nothing and leaves a DV.MPG from an earlier call in place.
  IndexPtr Open(const std::string& mpx, const std::string& mpg = vltest::Mpeg1Start()) {
    WriteBytes(Mpx(), mpx);
    if (!mpg.empty()) WriteBytes(m_folder / "DV.MPG", mpg);
    return IndexPtr(CDvIdx::Create(Mpx().c_str()));
  }
  testsupport::TempFolder m_folder{"dvidx"};
  // Tells lookups that merely clamp from those that also report the bad argument.
  vltest::AssertCounter m_asserts;
};

TEST_F(VideoIndex, FactoryChoosesTheImplementationByVersion) {
  const std::string mpeg4 = vltest::Mpx3(0.04, 0.0, 0, {{0.0, 10.0}}, {{0, 0, 250, "DV0.AVI"}});
  std::string version4 = mpeg4;
  // Only the first byte differs from the accepted version 3 file, so the refusal can come from the
  // version alone.
  version4[0] = 4;
  const struct {
    const char* what;
    std::string mpx;
    int kind;  // -1: no index
  } cases[] = {
      {"version 0", vltest::Mpx1(0.04, kIdxTwoSections, false, 0), DVKIND_MPEG1},
      {"version 1", vltest::Mpx1(0.04, kIdxTwoSections), DVKIND_MPEG1},
      {"version 2", vltest::Mpx2(0.04, kIdxTwoSections), DVKIND_MPEG1},
      {"version 3", mpeg4, DVKIND_MPEG4},
      {"version 4", version4, -1},
      {"one byte", std::string("\x02", 1), -1},
      {"empty", std::string(), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case gets the same MPEG-1 video file, which is why versions 0 to 2 all give that kind.
    IndexPtr index = Open(c.mpx);
    if (c.kind < 0) {
      EXPECT_EQ(index, nullptr);
      continue;
    }
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->GetVideoKind(), c.kind);
  }
  // DV.MPG is still there, so the null comes from the missing index file.
  std::filesystem::remove(Mpx());
  EXPECT_EQ(IndexPtr(CDvIdx::Create(Mpx().c_str())), nullptr);
}

TEST_F(VideoIndex, ProgramStreamKindFromTheFirstPack) {
  // The stuffing of an MPEG-2 pack moves the system header behind it, so none, some and the
  // maximum of 7 bytes are tried. The MPEG-1 start is 25 bytes long; cut to 24 it is refused,
  // while the 25 zero bytes are long enough and fail by their content.
  const struct {
    const char* what;
    std::string mpg;
    int kind;
  } cases[] = {
      {"MPEG-1 pack, then the system header", vltest::Mpeg1Start(), DVKIND_MPEG1},
      {"MPEG-2 pack without stuffing", vltest::Mpeg2Start(0), DVKIND_MPEG2},
      {"MPEG-2 pack with 3 stuffing bytes", vltest::Mpeg2Start(3), DVKIND_MPEG2},
      {"MPEG-2 pack with 7 stuffing bytes", vltest::Mpeg2Start(7), DVKIND_MPEG2},
      {"MPEG-1 pack, then a padding packet", vltest::Mpeg1Start(0xBE), -1},
      {"MPEG-2 pack, then a padding packet", vltest::Mpeg2Start(3, 0xBE), -1},
      {"24 bytes", vltest::Mpeg1Start().substr(0, 24), -1},
      {"no pack start", std::string(25, '\x00'), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IndexPtr index = Open(vltest::Mpx2(0.04, kIdxTwoSections), c.mpg);
    if (c.kind < 0) {
      EXPECT_EQ(index, nullptr);
      continue;
    }
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->GetVideoKind(), c.kind);
  }
  // Without this the last case's file would remain and be refused for its content, not for being
  // absent.
  std::filesystem::remove(m_folder / "DV.MPG");
  EXPECT_EQ(Open(vltest::Mpx2(0.04, kIdxTwoSections), ""), nullptr);
}

TEST_F(VideoIndex, TheLastAnchorClosesOrIsLeftOut) {
  // A closing anchor counts as a frame of its section, so 0 to 200 makes 201 frames. A last anchor
  // inside an open section closes it if another inside anchor came before it; a begin followed by
  // just one is not enough. A section begun last is dropped if the one before it is closed.
  const struct {
    const char* what;
    std::vector<Anchor> anchors;
    LONGLONG frames;  // -1: no index
    double end;
  } cases[] = {
      {"a section's begin and end alone", {{0, 0.0, 0}, {200, 8.0, 2}}, 201, 8.0},
      {"a section begun alone", {{0, 0.0, 0}}, -1, 0},
      {"a section begun and one anchor written", {{0, 0.0, 0}, {100, 4.0, 1}}, -1, 0},
      {"closed", {{0, 0.0, 0}, {100, 4.0, 1}, {200, 8.0, 2}}, 201, 8.0},
      {"cut short in mid-section", {{0, 0.0, 0}, {100, 4.0, 1}, {200, 8.0, 1}}, 201, 8.0},
      {"a section begun last", {{0, 0.0, 0}, {200, 8.0, 2}, {300, 20.0, 0}}, 201, 8.0},
      {"a section begun after an open one", {{0, 0.0, 0}, {100, 4.0, 1}, {300, 20.0, 0}}, -1, 0},
      {"an unknown position last", {{0, 0.0, 0}, {100, 4.0, 1}, {200, 8.0, 7}}, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IndexPtr index = Open(vltest::Mpx2(0.04, c.anchors));
    if (c.frames < 0) {
      EXPECT_EQ(index, nullptr);
      continue;
    }
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->GetFrameCount(), c.frames);
    EXPECT_DOUBLE_EQ(index->GetEndTime().GetValue(), At(c.end).GetValue());
    EXPECT_TRUE(index->IsTimeInVideo(At(c.end)));
    CSDateTime begin;
    // For the section begun last, this shows that its begin at 20 s is gone and not kept as an
    // empty section.
    EXPECT_FALSE(index->GetNextSectionBegin(At(c.end), &begin));
  }
}

TEST_F(VideoIndex, VideoFramesSkipTheGapsInTheFileFrames) {
  // A video frame counts only frames inside sections. File frame 1249 is 249 past the second
  // section's begin at 1000, and the first section holds 250 frames, which gives 499.
  const struct {
    const char* what;
    std::vector<Anchor> anchors;
    LONGLONG file, video;
  } cases[] = {
      {"contiguous", {{0, 0.0, 0}, {249, 9.96, 2}, {250, 20.0, 0}, {499, 29.96, 2}}, 300, 300},
      {"contiguous, first frame", {{0, 0.0, 0}, {249, 9.96, 2}, {250, 20.0, 0}, {499, 29.96, 2}}, 0, 0},
      {"gap, first section", kIdxTwoSections, 249, 249},
      {"gap, second section's begin", kIdxTwoSections, 1000, 250},
      {"gap, second section's end", kIdxTwoSections, 1249, 499},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    IndexPtr index = Open(vltest::Mpx2(0.04, c.anchors));
    ASSERT_NE(index, nullptr);
    // Starts at a value that is no file number, so the 0 checked below must have been written by
    // the call.
    int file = -1;
    EXPECT_EQ(index->FileFrameToVideoFrame(c.file, 0), c.video);
    EXPECT_EQ(index->VideoFrameToFileFrame(c.video, &file), c.file);
    EXPECT_EQ(file, 0);
    EXPECT_EQ(index->StreamToFileFrame(c.file, 0), c.file);
    EXPECT_EQ(index->FileFrameToStream(c.file, 0), c.file);
  }
}

TEST_F(VideoIndex, FramesOutsideEverySectionGiveTheClampedTotals) {
  IndexPtr index = Open(vltest::Mpx2(0.04, kIdxTwoSections));
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->GetFrameCount(), 500);
  // A file frame in the gap or past the end: the last anchor's frame plus all video frames.
  EXPECT_EQ(index->FileFrameToVideoFrame(500, 0), 1249 + 500);
  EXPECT_EQ(index->FileFrameToVideoFrame(5000, 0), 1249 + 500);
  // A video frame past the end: the last video frame.
  EXPECT_EQ(index->VideoFrameToFileFrame(500, nullptr), 499);
  // A negative frame gives the last frame too, not the first.
  EXPECT_EQ(index->VideoFrameToFileFrame(-1, nullptr), 499);
  // None of these clamped lookups is reported, unlike a time past the last anchor.
  EXPECT_EQ(m_asserts.count(), 0);
}

TEST_F(VideoIndex, TimeToFrameRoundsByWhereTheInstantLies) {
  IndexPtr index = Open(vltest::Mpx2(0.04, {{0, 0.0, 0}, {100, 4.0, 1}, {249, 9.96, 2}, {250, 20.0, 0}, {499, 29.96, 2}}));
  ASSERT_NE(index, nullptr);
  // At 0.04 s a frame, 1.01 s is 25.25 frames and gives 25, while 1.03 s is 25.75 and gives 26.
  // After the last inside anchor at 4 s the fraction is dropped: 9.03 s is 225.75 frames and gives
  // 225.
  const struct {
    double seconds;
    LONGLONG frame;
  } cases[] = {
      {0.0, 0},      {1.01, 25},  // inside a section: the nearest frame
      {1.03, 26},    {4.0, 100},  // an anchor's own time
      {9.03, 225},                // the last stretch before the section's end: the frame before
      {9.96, 249},   {9.97, 250}, // in the gap: up, to the next section's first frame
      {20.0, 250},   {29.96, 499},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(index->TimeToFrame(At(c.seconds)), c.frame);
  }
  // The time of each frame is that frame again: in the last stretch of a section too, where a sum that
  // gives a frame's time a rounding error below it must not round down to the frame before.
  for (LONGLONG frame = 0; frame < index->GetFrameCount(); ++frame)
    EXPECT_EQ(index->TimeToFrame(index->FrameToTime(frame)), frame) << frame;
  EXPECT_EQ(m_asserts.count(), 0);
  // Past the last anchor: reported, and the clamped total.
  EXPECT_EQ(index->TimeToFrame(At(40.0)), 499 + 500);
  EXPECT_EQ(m_asserts.count(), 1);
}

TEST_F(VideoIndex, SectionsOfTheRecording) {
  IndexPtr index = Open(vltest::Mpx2(0.04, kIdxTwoSections));
  ASSERT_NE(index, nullptr);
  // Both ends of a section belong to it: 9.96 s is in the video, 9.97 s is not.
  const struct {
    double seconds;
    BOOL inVideo;
  } times[] = {{-1.0, FALSE}, {0.0, TRUE}, {9.96, TRUE}, {9.97, FALSE}, {19.99, FALSE}, {20.0, TRUE}, {29.96, TRUE}, {30.0, FALSE}};
  for (const auto& t : times) EXPECT_EQ(index->IsTimeInVideo(At(t.seconds)), t.inVideo) << t.seconds;

  EXPECT_NEAR(index->FrameToTime(250).GetValue(), At(20.0).GetValue(), 1e-4);
  // Ten frames past the second section's first video frame, 250: 20.0 + 10 * 0.04 = 20.4 s.
  EXPECT_NEAR(index->FrameToTime(260).GetValue(), At(20.4).GetValue(), 1e-4);
  EXPECT_NEAR(index->FrameToTime(10).GetValue(), At(0.4).GetValue(), 1e-4);

  LONGLONG end = 0;
  EXPECT_TRUE(index->GetSectionEndFrame(300, 0, &end));
  // The end comes back as a file frame, 1249, not as the video frame 499.
  EXPECT_EQ(end, 1249);
  EXPECT_TRUE(index->GetSectionEndFrame(10, 0, &end));
  EXPECT_EQ(end, 249);
  EXPECT_FALSE(index->GetSectionEndFrame(1250, 0, &end));

  CSDateTime t;
  EXPECT_TRUE(index->GetPrevSectionEnd(At(20.0), &t));
  EXPECT_DOUBLE_EQ(t.GetValue(), At(9.96).GetValue());
  // The section that holds the time does not count as a previous one.
  EXPECT_FALSE(index->GetPrevSectionEnd(At(5.0), &t));
  EXPECT_TRUE(index->GetNextSectionBegin(At(5.0), &t));
  EXPECT_DOUBLE_EQ(t.GetValue(), At(20.0).GetValue());
  EXPECT_FALSE(index->GetNextSectionBegin(At(21.0), &t));
  EXPECT_DOUBLE_EQ(index->GetEndTime().GetValue(), At(29.96).GetValue());

  EXPECT_EQ(index->GetNumFiles(), 1);
  EXPECT_DOUBLE_EQ(index->GetFrameRate(), 25.0);
  // The size in bytes of the default DV.MPG.
  EXPECT_EQ(index->GetVideoSize(), 25u);
}

TEST_F(VideoIndex, TheVideoFileNameIsLoweredButNotItsFolders) {
  // Two folders whose names differ only in case: the index's own must be the one searched.
  const std::string upper = m_folder / "Rec", lower = m_folder / "rec";
  std::filesystem::create_directories(upper);
  std::filesystem::create_directories(lower);
  WriteBytes(upper + "/DV.MPX", vltest::Mpx2(0.04, kIdxTwoSections));
  WriteBytes(upper + "/DV.MPG", vltest::Mpeg2Start(2));
  // A decoy long enough to be judged by its content: if the folder's name were lowered as well,
  // this file would be read and no index would open.
  WriteBytes(lower + "/dv.mpg", "not a program stream, and longer than 25 bytes");
  IndexPtr index(CDvIdx::Create((upper + "/DV.MPX").c_str()));
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->GetVideoKind(), DVKIND_MPEG2);
  // The name is given in lower case although the file on disk is DV.MPG, so the file must have
  // been found whatever its case.
  EXPECT_STREQ(index->GetVideoFileName(0), "dv.mpg");
}

}  // namespace
