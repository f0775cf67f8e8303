// The .MPX frame index file: what the writer puts on disk and when, what the reader accepts, the update of
// an old index, the section queries and following a writer in another process.
#include <gtest/gtest.h>

#include <string>

#include "mpxfixture.h"
#include "testsupport/childprocess.h"
#include "testsupport/raises.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/dvfrmidx.h"

namespace {

using testsupport::ReadBytes;
using testsupport::WriteBytes;
using vltest::Anchor;
using vltest::At;

// Shared setup for tests that check an anchor index byte by byte. They either compare what the
// writer leaves on disk with an image built by the vltest helpers, or write such an image and open
// it. GoogleTest builds a new fixture for each test, so the folder and the assertion count start
// fresh every time. An anchor is a frame, its time and a section position: 0 begins a section, 1
// lies inside it, 2 ends it.
class FrameIndexFile : public ::testing::Test {
 protected:
  testsupport::TempFolder m_folder{"mpx"};
  vltest::AssertCounter m_asserts;
  std::string Path(const std::string& name = "DV.MPX") { return m_folder / name; }
};

TEST_F(FrameIndexFile, WriterPutsEachAnchorOnDiskOneAppendLateAndSectionEndsAtOnce) {
  CDvFrameIndexFile index;
  ASSERT_TRUE(index.Create(25.0, Path().c_str()));
  // Create alone already writes the 16-byte header with a count of 0. Open refuses a file in that
  // state, as RefusesWhatItCannotRead shows, so a reader has to wait for the first flushed anchor.
  EXPECT_EQ(ReadBytes(Path()), vltest::Mpx2(0.04, {}));

  const Anchor a0{0, 0.0, 0}, a1{250, 10.0, 1}, a2{500, 20.0, 2};
  index.AppendFrame(a0.frame, At(a0.seconds), a0.sectPos);
  // Still only the header: the newest anchor is held in memory until the next append pushes it
  // out.
  EXPECT_EQ(ReadBytes(Path()).size(), 16u);
  index.AppendFrame(a1.frame, At(a1.seconds), a1.sectPos);
  EXPECT_EQ(ReadBytes(Path()), vltest::Mpx2(0.04, {a0}));
  // A section's end is written before AppendFrame returns, with the anchor before it.
  index.AppendFrame(a2.frame, At(a2.seconds), a2.sectPos);
  EXPECT_EQ(ReadBytes(Path()), vltest::Mpx2(0.04, {a0, a1, a2}));
  EXPECT_TRUE(index.Close());
  // 16 header bytes plus 3 anchors of 16 bytes make 64. Close has nothing held back here and must
  // not write the end anchor a second time.
  EXPECT_EQ(ReadBytes(Path()).size(), 64u);
  EXPECT_EQ(m_asserts.count(), 0);
}

TEST_F(FrameIndexFile, WriterWithoutAnchorsLeavesNoFileAndReportsAFailedDelete) {
  {
    CDvFrameIndexFile index;
    ASSERT_TRUE(index.Create(25.0, Path().c_str()));
    EXPECT_TRUE(index.Close());
    EXPECT_FALSE(testsupport::Exists(Path()));
  }
  // The first Close deleted the file, so this index creates it anew. Removing it behind the
  // index's back then makes the delete inside Close fail.
  CDvFrameIndexFile index;
  ASSERT_TRUE(index.Create(25.0, Path().c_str()));
  std::remove(Path().c_str());
  // The recorders do not catch a file exception here: the failure comes back as FALSE.
  EXPECT_FALSE(index.Close());
}

TEST_F(FrameIndexFile, ReadsVersionOneWithEitherCountForm) {
  const std::vector<Anchor> anchors = {{0, 0.0, 0}, {250, 10.0, 1}, {500, 20.0, 2}};
  for (bool longCount : {false, true}) {
    // Version numbers 0 and 1 share one layout, and both are accepted with the anchor count stored
    // in its short or its long form.
    for (uint16_t version : {0, 1}) {
      SCOPED_TRACE(std::to_string(version) + (longCount ? " long count" : " short count"));
      WriteBytes(Path(), vltest::Mpx1(0.04, anchors, longCount, version));
      CDvFrameIndexFile index;
      ASSERT_TRUE(index.Open(Path().c_str(), false));
      ASSERT_EQ(index.GetSize(), 3);
      EXPECT_EQ(index.GetFrameAt(2), 500);
      EXPECT_EQ(index.GetSectPosAt(1), 1);
      EXPECT_DOUBLE_EQ(index.GetTimeAt(1).GetValue(), At(10.0).GetValue());
      // The file stores the frame period, not the rate: 1 / 0.04 s gives 25.
      EXPECT_DOUBLE_EQ(index.GetFrameRate(), 25.0);
      index.Close();
    }
  }
}

TEST_F(FrameIndexFile, RefusesWhatItCannotRead) {
  const std::vector<Anchor> two = {{0, 0.0, 0}, {250, 10.0, 2}};
  std::string version3 = vltest::Mpx2(0.04, two);
  // The version sits at the start of the header, low byte first, so changing byte 0 turns 2 into 3
  // and leaves the rest valid.
  version3[0] = 3;
  std::string shortEntry = vltest::Mpx2(0.04, two);
  shortEntry.pop_back();
  // Each case breaks one thing. The count 0x0FFFFFFF would need almost 4 GB of anchors where 32
  // bytes follow the header, so a count has to be checked against the file's length. The version 1
  // case keeps the first 12 bytes and then claims 9 anchors with none behind them.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"version 3", version3},
      {"version 2 counting no anchor", vltest::Mpx2(0.04, {})},
      {"a count far beyond the file", vltest::Mpx2(0.04, two, 0x0FFFFFFF)},
      {"a last anchor cut short", shortEntry},
      {"version 1 counting more than it holds", vltest::Mpx1(0.04, two).substr(0, 12) + vltest::Bytes().Count(9).str()},
      {"a header cut short", std::string("\x02\x00\x00\x00\x00", 5)},
      {"flags 1 and an audio/video count beyond the file",
       vltest::Mpx2(0.04, two, -1, 1) + vltest::Bytes().Count(1000000, true).str()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(Path(), c.bytes);
    CDvFrameIndexFile index;
    EXPECT_FALSE(index.Open(Path().c_str(), false));
    index.Close();
  }
}

TEST_F(FrameIndexFile, ReadsTheAudioVideoRecordsAfterTheAnchors) {
  vltest::Bytes records;
  // A count, then two records of 12 bytes: video value, video count, audio value, audio count.
  // Flags 1 in the header announces them. The value 0xFFFFFFF0 shows that the full unsigned 32-bit
  // range survives.
  records.Count(2).Dword(100).Word(3).Dword(200).Word(4).Dword(101).Word(5).Dword(0xFFFFFFF0).Word(6);
  WriteBytes(Path(), vltest::Mpx2(0.04, {{0, 0.0, 0}, {250, 10.0, 2}}, -1, 1) + records.str());
  CDvFrameIndexFile index;
  ASSERT_TRUE(index.Open(Path().c_str(), false));
  const auto* array = index.GetAudioVideoIxArray();
  ASSERT_EQ(array->GetSize(), 2);
  // Copied out of the packed record: a reference to a field at byte 6 would be misaligned.
  const SAudVidIx record = (*array)[1];
  // The braces make a temporary of the plain type. EXPECT_EQ takes its arguments by reference,
  // which must not be bound to a field of a packed record.
  EXPECT_EQ(DWORD{record.videoValue}, 101u);
  EXPECT_EQ(WORD{record.videoCount}, 5u);
  EXPECT_EQ(DWORD{record.audioValue}, 0xFFFFFFF0u);
  EXPECT_EQ(WORD{record.audioCount}, 6u);
}

// The records follow the anchors, wherever the last anchor now ends: a refresh that finds no new anchor
// reads them after the anchors it holds, not after the header.
TEST_F(FrameIndexFile, RefreshReadsTheAudioVideoRecordsAfterTheAnchors) {
  const std::vector<Anchor> two = {{0, 0.0, 0}, {250, 10.0, 1}};
  const std::vector<Anchor> three = {{0, 0.0, 0}, {250, 10.0, 1}, {500, 20.0, 2}};
  vltest::Bytes records;
  records.Count(2).Dword(100).Word(3).Dword(200).Word(4).Dword(101).Word(5).Dword(201).Word(6);
  const struct {
    const char* what;
    std::vector<Anchor> refreshed;
  } cases[] = {
      {"no new anchor", two},
      {"one new anchor", three},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(Path(), vltest::Mpx2(0.04, two, -1, 1) + records.str());
    CDvFrameIndexFile index;
    ASSERT_TRUE(index.Open(Path().c_str(), false));
    // With a third anchor the records move from byte 48 (16 + 2 * 16) to byte 64, so an offset
    // remembered from Open would read the new anchor as records.
    WriteBytes(Path(), vltest::Mpx2(0.04, c.refreshed, -1, 1) + records.str());
    EXPECT_TRUE(index.RefreshData());
    EXPECT_EQ(index.GetSize(), static_cast<int>(c.refreshed.size()));
    const auto* array = index.GetAudioVideoIxArray();
    // Still 2 and not 4: a refresh replaces the records read by Open instead of adding to them.
    ASSERT_EQ(array->GetSize(), 2);
    const SAudVidIx record = (*array)[1];
    EXPECT_EQ(DWORD{record.videoValue}, 101u);
    EXPECT_EQ(WORD{record.audioCount}, 6u);
    index.Close();
  }
}

TEST_F(FrameIndexFile, MpxVersionOfTheIndexBesideAVideoFile) {
  // Start values that differ from both expected results, so the call must set the two outputs even
  // when there is no index. It then reports version 1 and flags 0.
  WORD version = 0, flags = 9;
  CDvFrameIndexFile::GetMpxVersion(Path("DV.MPG").c_str(), version, flags);
  EXPECT_EQ(version, 1);
  EXPECT_EQ(flags, 0);
  WriteBytes(Path(), vltest::Mpx2(0.04, {{0, 0.0, 0}}, -1, 1));
  // DV.MPG itself is never created: the index is found from the video's name with the extension
  // MPX.
  CDvFrameIndexFile::GetMpxVersion(Path("DV.MPG").c_str(), version, flags);
  EXPECT_EQ(version, 2);
  EXPECT_EQ(flags, 1);
}

TEST_F(FrameIndexFile, VersionOneUpdatedAndClosedIsWrittenBackAsVersionTwo) {
  const std::vector<Anchor> anchors = {{0, 0.0, 0}, {250, 10.0, 1}, {500, 20.0, 1}, {750, 30.0, 1}};
  WriteBytes(Path(), vltest::Mpx1(0.04, anchors, true));
  {
    CDvFrameIndexFile index;
    ASSERT_TRUE(index.Open(Path().c_str(), true));
    // Deleting the anchor at 30 s makes the one at 20 s the last. That one has position 1, so it
    // must become 2 for the section to be closed.
    index.DeleteItemAt(3);
    // This is a local copy; the change reaches the index only through ReplaceItemAt.
    SFrameTime last = index.GetItemAt(2);
    last.sectPos = 2;
    index.ReplaceItemAt(2, last);
    EXPECT_TRUE(index.Close());
  }
  const std::vector<Anchor> kept = {{0, 0.0, 0}, {250, 10.0, 1}, {500, 20.0, 2}};
  // Comparing all bytes proves that the header was converted too, and that nothing of the longer
  // old file with its four anchors is left at the end.
  EXPECT_EQ(ReadBytes(Path()), vltest::Mpx2(0.04, kept));
  CDvFrameIndexFile again;
  ASSERT_TRUE(again.Open(Path().c_str(), false));
  EXPECT_EQ(again.GetSize(), 3);
  EXPECT_EQ(again.GetSectPosAt(2), 2);
}

TEST_F(FrameIndexFile, ItemAccessOutsideTheAnchorsRaisesInvalidArgument) {
  WriteBytes(Path(), vltest::Mpx2(0.04, {{0, 0.0, 0}, {250, 10.0, 2}}));
  CDvFrameIndexFile index;
  ASSERT_TRUE(index.Open(Path().c_str(), false));
  // The array holds more slots than anchors; the slots beyond the count are not anchors.
  for (int i : {-1, 2, 100}) EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { index.GetItemAt(i); })) << i;
}

// Sections: [0 s, 10 s] and [20 s, 30 s], the second still open (its last anchor of position 1).
class SectionQueries : public FrameIndexFile {
 protected:
  void SetUp() override {
    // Frame numbers run on across the pause, 250 then 251, while the time jumps from 10 s to 20 s.
    // Within the second section they match 25 frames per second: 251 + 5 * 25 = 376.
    WriteBytes(Path(), vltest::Mpx2(0.04, {{0, 0.0, 0}, {250, 10.0, 2}, {251, 20.0, 0}, {376, 25.0, 1}, {501, 30.0, 1}}));
    ASSERT_TRUE(m_index.Open(Path().c_str(), false));
  }
  // As a member of the derived class it is destroyed before the base's m_folder, so the index is
  // gone before its folder.
  CDvFrameIndexFile m_index;
};

TEST_F(SectionQueries, TimeValidInSectionsUpToOnePeriodAfterTheirEnds) {
  // One period is 0.04 s, so the section ending at 10 s covers 10.039 but not 10.041. belowEnd
  // ignores gaps and the time before the first section: it turns FALSE only after 30.04 s, one
  // period past the last anchor.
  const struct {
    double seconds;
    int valid;
    int belowEnd;
  } cases[] = {
      {-0.01, FALSE, TRUE}, {0.0, TRUE, TRUE},    {10.0, TRUE, TRUE},   {10.039, TRUE, TRUE},
      {10.041, FALSE, TRUE}, {15.0, FALSE, TRUE},  {20.0, TRUE, TRUE},   {30.039, TRUE, TRUE},
      {30.041, FALSE, FALSE}, {40.0, FALSE, FALSE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_EQ(m_index.IsTimeValid(At(c.seconds)), c.valid);
    EXPECT_EQ(m_index.IsTimeBelowEnd(At(c.seconds)), c.belowEnd);
  }
  EXPECT_EQ(m_asserts.count(), 0);
}

TEST_F(SectionQueries, NextBeginTimeWrapsToTheFirstAnchor) {
  // The search is for a begin strictly after the given time: 0.0 gives 20.0, not itself. From 20.0
  // on no later begin exists, and the result is the first anchor at 0.0.
  const struct {
    double seconds;
    double next;
  } cases[] = {{-5.0, 0.0}, {0.0, 20.0}, {5.0, 20.0}, {19.9, 20.0}, {20.0, 0.0}, {25.0, 0.0}, {35.0, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.seconds);
    EXPECT_DOUBLE_EQ(m_index.GetNextBeginTime(At(c.seconds)).GetValue(), At(c.next).GetValue());
  }
}

TEST_F(SectionQueries, DiscontinuityOnlyAtTheExactFrameOfASectionBegin) {
  EXPECT_TRUE(m_index.IsDiscontinuityAt(0));
  // Frame 251 begins the second section. Its neighbour 250 is an anchor too, but an end, and 376
  // is one inside a section; neither counts.
  EXPECT_TRUE(m_index.IsDiscontinuityAt(251));
  EXPECT_FALSE(m_index.IsDiscontinuityAt(250));
  EXPECT_FALSE(m_index.IsDiscontinuityAt(252));
  EXPECT_FALSE(m_index.IsDiscontinuityAt(376));
}

TEST_F(SectionQueries, UnimplementedFrameQueriesReport) {
  EXPECT_EQ(m_index.IsFrameValid(10), 0);
  EXPECT_EQ(m_index.GetNextBeginFrame(10), 0);
  EXPECT_EQ(m_asserts.count(), 2);
}

// A writer in another process; the reader follows it with RefreshData.
TEST_F(FrameIndexFile, RefreshFollowsAWriterInAnotherProcess) {
  const std::string path = Path();
  testsupport::ChildProcess writer;
  // The lambda runs in the child and reports failure through its return code, which the parent
  // checks at the end. The two sides move in lock step: the child writes, tells the parent and
  // waits, so the file is at rest whenever the reader looks at it.
  ASSERT_TRUE(writer.Start([&path] {
    CDvFrameIndexFile index;
    if (!index.Create(25.0, path.c_str())) return 1;
    index.AppendFrame(0, At(0.0), 0);
    index.AppendFrame(250, At(10.0), 1);
    index.AppendFrame(500, At(20.0), 1);  // two anchors on disk
    testsupport::TellParent("two");
    testsupport::AwaitParent();
    index.AppendFrame(750, At(30.0), 1);  // three on disk
    testsupport::TellParent("three");
    testsupport::AwaitParent();
    // The header of the next flush, its anchor not yet written: as a writer between the two writes.
    CFile raw;
    // The index still has the file open in this process, so this second handle must not deny
    // sharing.
    if (!raw.Open(path.c_str(), CFile::modeReadWrite | CFile::shareDenyNone)) return 2;
    const DWORD four = 4;
    // The count is at byte 12. It now says 4 while the file holds 16 + 3 * 16 = 64 bytes instead
    // of the 80 that four anchors need.
    raw.WriteAt(12, &four, 4);
    raw.Close();
    testsupport::TellParent("header");
    testsupport::AwaitParent();
    index.AppendFrame(1000, At(40.0), 1);  // the fourth anchor follows its header
    testsupport::TellParent("four");
    testsupport::AwaitParent();
    index.Close();
    return 0;
  }));
  std::string message;
  ASSERT_TRUE(writer.Receive(&message));
  CDvFrameIndexFile reader;
  ASSERT_TRUE(reader.Open(path.c_str(), false));
  EXPECT_EQ(reader.GetSize(), 2);
  // Finding nothing new is a success, not a failure.
  EXPECT_TRUE(reader.RefreshData());
  EXPECT_EQ(reader.GetSize(), 2);

  writer.Send("go");
  ASSERT_TRUE(writer.Receive(&message));
  EXPECT_TRUE(reader.RefreshData());
  ASSERT_EQ(reader.GetSize(), 3);
  EXPECT_EQ(reader.GetFrameAt(2), 500);

  writer.Send("go");
  ASSERT_TRUE(writer.Receive(&message));
  // A count ahead of the anchors makes the refresh fail, but the three anchors already read stay
  // usable and a later refresh can succeed.
  EXPECT_FALSE(reader.RefreshData());
  EXPECT_EQ(reader.GetSize(), 3);

  writer.Send("go");
  ASSERT_TRUE(writer.Receive(&message));
  EXPECT_TRUE(reader.RefreshData());
  // The writer has appended five anchors, yet the reader sees four: the one at 40 s is held back
  // until Close.
  ASSERT_EQ(reader.GetSize(), 4);
  EXPECT_EQ(reader.GetFrameAt(3), 750);
  EXPECT_DOUBLE_EQ(reader.GetTimeAt(3).GetValue(), At(30.0).GetValue());

  writer.Send("end");
  // Waits at most 10 seconds, so a stuck writer fails the test instead of hanging it. The return
  // codes 1 and 2 from the lambda show up here.
  EXPECT_TRUE(writer.Wait(std::chrono::seconds(10)).Succeeded());
  reader.Close();
}

}  // namespace
