// The MPEG-4 video index: its file (version 3), the frame clock fitted to the recorder's samples, the check
// of stuck frame counts with its log, and the mapping over sections and AVI files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "mpxfixture.h"
#include "platform/base/privateprofile.h"
#include "testsupport/raises.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/dvidx.h"
#include "videolink/mpeg/mpeg4videoidx.h"

namespace {

using testsupport::ReadBytes;
using testsupport::WriteBytes;
using vltest::At;

using Mpeg4Ptr = std::unique_ptr<CMpeg4VideoIdx, vltest::Releaser>;

class Mpeg4Index : public ::testing::Test {
 protected:
  void SetUp() override { m_settings = vltest::UserSettingsFolder(); }
  std::string Mpx() const { return m_folder / "DV.MPX"; }
  Mpeg4Ptr OpenBytes(const std::string& bytes) {
    WriteBytes(Mpx(), bytes);
    return Mpeg4Ptr(CMpeg4VideoIdx::Open(Mpx().c_str()));
  }
  // A clock of 25 frames per second from At(0), by two exact samples.
  static void SetClock(CMpeg4VideoIdx& index) {
    index.AddFrameSample(0, At(0.0), 25.0, FALSE);
    index.AddFrameSample(25, At(1.0), 25.0, TRUE);
  }
  testsupport::TempFolder m_folder{"mpeg4"};
  vltest::AssertCounter m_asserts;
  std::string m_settings;
};

TEST_F(Mpeg4Index, AWrittenIndexReadsBackByteForByte) {
  const std::string name254(250, 'a'), name255(251, 'b');
  WriteBytes(m_folder / (name254 + ".AVI"), std::string(1000, 'x'));
  WriteBytes(m_folder / (name255 + ".AVI"), std::string(24, 'y'));
  Mpeg4Ptr written(CMpeg4VideoIdx::Create(Mpx().c_str()));
  ASSERT_NE(written, nullptr);
  SetClock(*written);
  written->AddSection(At(0.0), At(10.0));
  written->AddSection(At(20.0), At(25.0));
  written->SetLastSectionEnd(At(30.0));
  written->AddVideoFile(0, 3, 250, (name254 + ".AVI").c_str());
  written->AddVideoFile(500, 0, 250, (name255 + ".AVI").c_str());
  ASSERT_TRUE(written->Save());
  ASSERT_EQ(name254.size() + 4, 254u);
  const std::string expected = vltest::Mpx3(0.04, 0.0, 1024, {{0.0, 10.0}, {20.0, 30.0}},
                                            {{0, 3, 250, name254 + ".AVI"}, {500, 0, 250, name255 + ".AVI"}});
  const std::string bytes = ReadBytes(Mpx());
  ASSERT_EQ(bytes.size(), expected.size());
  // The fitted clock may differ from the exact one in its last bits; everything else is exact.
  EXPECT_EQ(bytes.substr(0, 4), expected.substr(0, 4));
  EXPECT_EQ(bytes.substr(20), expected.substr(20));

  Mpeg4Ptr read(CMpeg4VideoIdx::Open(Mpx().c_str()));
  ASSERT_NE(read, nullptr);
  EXPECT_NEAR(read->GetPeriod(), 0.04, 1e-12);
  EXPECT_NEAR(read->GetStartTime(), At(0.0).GetValue(), 1e-5);
  EXPECT_EQ(read->GetVideoSize(), 1024u);
  ASSERT_EQ(read->GetNumSections(), 2);
  EXPECT_DOUBLE_EQ(read->GetSectionAt(1).end.GetValue(), At(30.0).GetValue());
  ASSERT_EQ(read->GetNumFiles(), 2);
  EXPECT_EQ(read->GetVideoFileName(0), CString((name254 + ".AVI").c_str()));
  EXPECT_EQ(read->GetVideoFileName(1), CString((name255 + ".AVI").c_str()));
  EXPECT_EQ(read->GetFileDrops(0), 3);
  EXPECT_EQ(read->GetVideoFileAt(1).firstFrame, 500);
  EXPECT_DOUBLE_EQ(read->GetFrameRate(), 25.0);
  EXPECT_EQ(read->GetVideoKind(), DVKIND_MPEG4);
  EXPECT_EQ(m_asserts.count(), 0);
}

TEST_F(Mpeg4Index, ReadsSixteenBitNamesAndTheRateOfAnIndexWithoutIt) {
  vltest::Bytes b;
  b.Word(3).Word(0).Double(0.04).Double(At(0.0).GetValue()).Qword(0).Dword(1);
  b.Double(At(0.0).GetValue()).Double(At(10.0).GetValue());
  b.Dword(1).Qword(0).Qword(0).Qword(250);
  // 0xFF 0xFFFE announces a name of 16-bit characters, then its length.
  b.Byte(0xFF).Word(0xFFFE).Byte(7);
  for (char c : std::string("DV0.AVI")) b.Word(static_cast<uint16_t>(c));
  Mpeg4Ptr index = OpenBytes(b.str());
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->GetVideoFileName(0), CString("DV0.AVI"));
  // Flags 0: no rate stored, so it is the period's.
  EXPECT_DOUBLE_EQ(index->GetFrameRate(), 25.0);
}

TEST_F(Mpeg4Index, RefusesIndexesWithoutFilesOrDamaged) {
  const std::string good = vltest::Mpx3(0.04, 0.0, 0, {{0.0, 10.0}}, {{0, 0, 250, "DV0.AVI"}});
  std::string version4 = good;
  version4[0] = 4;
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"no video file", vltest::Mpx3(0.04, 0.0, 0, {{0.0, 10.0}}, {})},
      {"a version above 3", version4},
      {"cut in the last name", good.substr(0, good.size() - 10)},
      {"a section count beyond the file", good.substr(0, 28) + vltest::Bytes().Dword(0x10000000).str()},
      {"a file count beyond the file", vltest::Mpx3(0.04, 0.0, 0, {}, {}).substr(0, 32) + vltest::Bytes().Dword(0x7FFFFFFF).str()},
      {"a frame count beyond any recording",
       vltest::Mpx3(0.04, 0.0, 0, {{0.0, 10.0}}, {{0, 0, INT64_MAX, "DV0.AVI"}})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(OpenBytes(c.bytes), nullptr);
    WriteBytes(Mpx(), c.bytes);
    CDvIdx* viaFactory = CDvIdx::Create(Mpx().c_str());
    EXPECT_EQ(viaFactory, nullptr);
    if (viaFactory != nullptr) viaFactory->Release();
  }
}

TEST_F(Mpeg4Index, SaveRewritesInPlaceUnderTheRangeLockAndNeverShortens) {
  WriteBytes(Mpx(), std::string(1000, 'z'));
  const auto fileNumber = testsupport::FileNumber(Mpx());
  Mpeg4Ptr index(CMpeg4VideoIdx::CreateFrom(Mpx().c_str(), nullptr));
  ASSERT_NE(index, nullptr);
  SetClock(*index);
  index->AddSection(At(0.0), At(10.0));
  index->AddVideoFile(0, 0, 250, "DV0.AVI");
  ASSERT_TRUE(index->Save());
  const std::string bytes = ReadBytes(Mpx());
  ASSERT_EQ(bytes.size(), 1000u);
  EXPECT_EQ(testsupport::FileNumber(Mpx()), fileNumber);
  const std::string image = vltest::Mpx3(0.04, 0.0, 0, {{0.0, 10.0}}, {{0, 0, 250, "DV0.AVI"}});
  EXPECT_EQ(bytes.substr(28, image.size() - 28), image.substr(28));
  EXPECT_EQ(bytes.substr(image.size()), std::string(1000 - image.size(), 'z'));

  // Another handle holding a lock on the file keeps the rewrite out.
  CFile other;
  ASSERT_TRUE(other.Open(Mpx().c_str(), CFile::modeRead | CFile::shareDenyNone));
  other.LockRange(0, 10);
  EXPECT_FALSE(index->Save());
  other.UnlockRange(0, 10);
  EXPECT_TRUE(index->Save());
}

TEST_F(Mpeg4Index, CreateFromTakesTheSourceClock) {
  Mpeg4Ptr source(CMpeg4VideoIdx::Create(Mpx().c_str()));
  ASSERT_NE(source, nullptr);
  SetClock(*source);
  const std::string copy = m_folder / "COPY.MPX";
  Mpeg4Ptr index(CMpeg4VideoIdx::CreateFrom(copy.c_str(), source.get()));
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->GetPeriod(), source->GetPeriod());
  EXPECT_EQ(index->GetStartTime(), source->GetStartTime());
}

TEST_F(Mpeg4Index, StuckAndZeroFrameCountsAreReportedAndLogged) {
  Mpeg4Ptr index(CMpeg4VideoIdx::Create(Mpx().c_str()));
  ASSERT_NE(index, nullptr);
  // The setting is written back when the first index is built.
  EXPECT_EQ(GetPrivateProfileInt("Previous Settings", "DV MAX ERRORS", 0, (m_settings + "CAPTURON.INI").c_str()), 5u);
  const CSDateTime when(2024, 3, 1, 8, 5, 9, 0);
  EXPECT_TRUE(index->AddFrameSample(250, when, 25.0, TRUE));
  for (int repeat = 1; repeat <= 4; ++repeat) EXPECT_TRUE(index->AddFrameSample(250, when, 25.0, TRUE)) << repeat;
  EXPECT_FALSE(index->AddFrameSample(250, when, 25.0, TRUE));
  EXPECT_FALSE(index->AddFrameSample(250, when, 25.0, TRUE));
  // A new count resets the repeats.
  EXPECT_TRUE(index->AddFrameSample(275, when + CSTimeSpan(1.0), 25.0, TRUE));
  EXPECT_TRUE(index->AddFrameSample(275, when + CSTimeSpan(1.0), 25.0, TRUE));
  EXPECT_FALSE(index->AddFrameSample(0, when + CSTimeSpan(2.0), 25.0, TRUE));

  std::string line = "2024-03-01 08:05:09 - DV FrameCount remained the same: 250 frames\r\n";
  std::string expected;
  for (int i = 0; i < 6; ++i) expected += line;
  expected += "2024-03-01 08:05:10 - DV FrameCount remained the same: 275 frames\r\n";
  expected += "2024-03-01 08:05:11 - DV FrameCount is 0\r\n";
  EXPECT_EQ(ReadBytes(m_folder / "DVIdx.log"), expected);
}

TEST_F(Mpeg4Index, TheMaximumOfRepeatsComesFromTheRecorderSettings) {
  // The index reads the setting when it is made. The settings file is the process's: the value is put back
  // (or taken out) right after.
  const std::string file = m_settings + "CAPTURON.INI";
  char before[32] = {};
  const bool had = GetPrivateProfileString("Previous Settings", "DV MAX ERRORS", "\x01", before, sizeof before,
                                           file.c_str()) > 0 && before[0] != '\x01';
  WritePrivateProfileString("Previous Settings", "DV MAX ERRORS", "2", file.c_str());
  Mpeg4Ptr index(CMpeg4VideoIdx::Create(Mpx().c_str()));
  WritePrivateProfileString("Previous Settings", "DV MAX ERRORS", had ? before : nullptr, file.c_str());
  ASSERT_NE(index, nullptr);
  EXPECT_TRUE(index->AddFrameSample(100, At(0.0), 25.0, FALSE));
  EXPECT_TRUE(index->AddFrameSample(100, At(1.0), 25.0, FALSE));
  EXPECT_FALSE(index->AddFrameSample(100, At(2.0), 25.0, FALSE));
}

TEST_F(Mpeg4Index, TheLogFollowsTheMostRecentIndexAfterOthersAreReleased) {
  // The recorder's index, then a reader's in another folder, released while the recorder goes on logging.
  Mpeg4Ptr recorder(CMpeg4VideoIdx::Create(Mpx().c_str()));
  ASSERT_NE(recorder, nullptr);
  const std::string other = m_folder / "other";
  std::filesystem::create_directories(other);
  WriteBytes(other + "/DV.MPX", vltest::Mpx3(0.04, 0.0, 0, {{0.0, 10.0}}, {{0, 0, 250, "DV0.AVI"}}));
  Mpeg4Ptr reader(CMpeg4VideoIdx::Open((other + "/DV.MPX").c_str()));
  ASSERT_NE(reader, nullptr);
  reader.reset();
  recorder->AddFrameSample(50, At(0.0), 25.0, FALSE);
  recorder->AddFrameSample(50, At(0.0), 25.0, FALSE);
  EXPECT_FALSE(testsupport::Exists(m_folder / "DVIdx.log"));
  EXPECT_EQ(ReadBytes(other + "/DVIdx.log"), "2024-03-01 08:00:00 - DV FrameCount remained the same: 50 frames\r\n");
}

TEST_F(Mpeg4Index, TheClockFitsTheSamplesAndKeepsTheFirstOfTheRecording) {
  Mpeg4Ptr index(CMpeg4VideoIdx::Create(Mpx().c_str()));
  ASSERT_NE(index, nullptr);
  // Samples of 29.97 frames per second over five minutes, exact but for the 8 microseconds to which a time
  // of this century is held: sums of times and counts taken plainly would lose the period's digits.
  const double period = 1001.0 / 30000.0;
  LONGLONG count = 1000;
  for (int s = 0; s < 300; ++s, count += s % 3 == 0 ? 29 : 30)
    index->AddFrameSample(count, At(0.0) + CSTimeSpan(count * period), 30000.0 / 1001.0, TRUE);
  EXPECT_NEAR(index->GetPeriod(), period, 2e-9);
  EXPECT_NEAR(index->GetStartTime(), At(0.0).GetValue(), 1e-4);

  // One sample alone (or counts all equal) leave the clock as it was.
  Mpeg4Ptr single(CMpeg4VideoIdx::Create((m_folder / "SINGLE.MPX").c_str()));
  single->AddFrameSample(5000, At(0.0), 25.0, TRUE);
  EXPECT_EQ(single->GetPeriod(), 0.0);
  EXPECT_EQ(single->GetStartTime(), 0.0);
}

TEST_F(Mpeg4Index, ACountOutsideTheBandIsNotKeptButBecomesTheReference) {
  Mpeg4Ptr index(CMpeg4VideoIdx::Create(Mpx().c_str()));
  ASSERT_NE(index, nullptr);
  SetClock(*index);
  // Risen by ceil(rate) + 2: not kept, so a wrong time does not move the clock.
  EXPECT_TRUE(index->AddFrameSample(52, At(7.0), 25.0, TRUE));
  EXPECT_NEAR(index->GetPeriod(), 0.04, 1e-12);
  // Risen by 25 from that count: kept, and its time (off the clock by 0.08 s) moves it.
  EXPECT_TRUE(index->AddFrameSample(77, At(3.0), 25.0, TRUE));
  EXPECT_GT(std::fabs(index->GetPeriod() - 0.04), 1e-4);
}

TEST_F(Mpeg4Index, TheFirstTwoHundredSamplesStayForTheWholeRecording) {
  Mpeg4Ptr index(CMpeg4VideoIdx::Create(Mpx().c_str()));
  ASSERT_NE(index, nullptr);
  // The first 200 samples on the clock from At(0); the next 400 half a second later. Had the oldest
  // samples made room, the fit would lie on the later clock alone.
  for (int s = 0; s < 600; ++s) {
    const double late = s < 200 ? 0.0 : 0.5;
    index->AddFrameSample(25LL * s + 1, At(s + late), 25.0, s == 599);
  }
  // On the later samples alone the clock would be 0.04 s a frame from 0.46 s; with the first ones kept the
  // fit leans across both.
  EXPECT_GT(index->GetPeriod() - 0.04, 1e-5);
  EXPECT_LT(index->GetStartTime() - At(0.0).GetValue(), 0.3);
}

// Two sections ([1 s, 5 s] and [10 s, 12 s]) over three files on a clock of 25 frames per second.
class Mpeg4Mapping : public Mpeg4Index {
 protected:
  void SetUp() override {
    Mpeg4Index::SetUp();
    m_index = OpenBytes(vltest::Mpx3(0.04, 0.0, 0, {{1.0, 5.0}, {10.0, 12.0}},
                                     {{0, 10, 100, "DV0.AVI"}, {100, 0, 150, "DV1.AVI"}, {250, 50, 100, "DV2.AVI"}}));
    ASSERT_NE(m_index, nullptr);
  }
  Mpeg4Ptr m_index;
};

TEST_F(Mpeg4Mapping, VideoFramesCountTheSectionsClockFrames) {
  // Section 1: clock frames 25..125 (101 frames); section 2: 250..300 (51 frames).
  EXPECT_EQ(m_index->GetFrameCount(), 152);
  const struct {
    LONGLONG fileFrame;
    int file;
    LONGLONG video;
  } cases[] = {
      {25, 0, 0},   {99, 0, 74},  {0, 1, 75},    {25, 1, 100},
      {26, 1, 100},  // one past the section's end: taken as its last frame
      {24, 0, 0},    // one before its begin: taken as its first
      {50, 1, -1},   // in the gap
      {0, 2, 101},  {50, 2, 151}, {51, 2, 151}, {500, 2, -1},  // beyond the file: its last frame
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.fileFrame) + " in " + std::to_string(c.file));
    EXPECT_EQ(m_index->FileFrameToVideoFrame(c.fileFrame, c.file), c.video);
  }
  int file = 9;
  EXPECT_EQ(m_index->VideoFrameToFileFrame(75, &file), 0);
  EXPECT_EQ(file, 1);
  EXPECT_EQ(m_index->VideoFrameToFileFrame(101, &file), 0);
  EXPECT_EQ(file, 2);
  EXPECT_EQ(m_index->VideoFrameToFileFrame(152, &file), -1);
  EXPECT_EQ(file, -1);
  EXPECT_NEAR(m_index->FrameToTime(101).GetValue(), At(10.0).GetValue(), 1e-4);
  EXPECT_EQ(m_index->FrameToTime(152).GetValue(), CSDateTime().GetValue());
  EXPECT_EQ(m_index->TimeToFrame(At(10.0)), 101);
  EXPECT_EQ(m_index->TimeToFrame(At(2.0)), 25);
  EXPECT_EQ(m_index->TimeToFrame(At(7.0)), -1);
  EXPECT_EQ(m_asserts.count(), 0);
}

TEST_F(Mpeg4Mapping, StreamFramesFollowTheDroppedFrames) {
  // File 0 stores 90 of its 100 frames; file 2 stores 50 of 100.
  const struct {
    int file;
    LONGLONG stream, fileFrame, backToStream;
  } cases[] = {
      {0, 0, 0, 0}, {0, 45, 50, 45}, {0, 89, 99, 89}, {0, 95, 99, 89},  // capped at the last frame
      {2, 10, 20, 10}, {2, 49, 98, 49}, {2, 60, 99, 49},
      {1, 70, 70, 70},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.stream) + " in " + std::to_string(c.file));
    EXPECT_EQ(m_index->StreamToFileFrame(c.stream, c.file), c.fileFrame);
    EXPECT_EQ(m_index->FileFrameToStream(c.fileFrame, c.file), c.backToStream);
  }
}

TEST_F(Mpeg4Mapping, SectionsAndFilesInARange) {
  const struct {
    double begin, end;
    BOOL closedLast, overlaps;
  } overlaps[] = {
      {0.0, 0.5, TRUE, FALSE}, {0.0, 1.5, TRUE, TRUE},  {4.0, 6.0, TRUE, TRUE},  {5.5, 9.0, TRUE, FALSE},
      {11.0, 20.0, TRUE, TRUE}, {13.0, 20.0, TRUE, FALSE}, {13.0, 20.0, FALSE, TRUE}, {5.5, 9.0, FALSE, FALSE},
  };
  for (const auto& o : overlaps)
    EXPECT_EQ(m_index->OverlapsSection(At(o.begin), At(o.end), o.closedLast), o.overlaps)
        << o.begin << " " << o.end << " " << o.closedLast;

  const struct {
    double begin, end;
    std::vector<UINT> files;
  } ranges[] = {
      {0.0, 0.5, {}},       {1.0, 3.0, {0}},     {3.0, 5.0, {0, 1}}, {4.0, 11.0, {1, 2}},
      {11.0, 11.5, {2}},    {0.0, 20.0, {0, 1, 2}},
  };
  for (const auto& r : ranges) {
    SCOPED_TRACE(std::to_string(r.begin) + " to " + std::to_string(r.end));
    CUIntArray files;
    files.Add(1);  // already there: not added twice
    m_index->GetFilesInRange(At(r.begin), At(r.end), files);
    std::vector<UINT> got;
    for (INT_PTR i = 1; i < files.GetSize(); ++i) got.push_back(files[i]);
    std::vector<UINT> want;
    for (UINT f : r.files)
      if (f != 1) want.push_back(f);
    EXPECT_EQ(got, want);
  }
}

TEST_F(Mpeg4Mapping, SectionBoundaries) {
  LONGLONG end = 0;
  EXPECT_TRUE(m_index->GetSectionEndFrame(10, 1, &end));
  EXPECT_EQ(end, 25);
  EXPECT_TRUE(m_index->GetSectionEndFrame(30, 0, &end));
  EXPECT_EQ(end, 99);  // the section goes on in the next file
  EXPECT_FALSE(m_index->GetSectionEndFrame(60, 1, &end));

  EXPECT_DOUBLE_EQ(m_index->GetEndTime().GetValue(), At(12.0).GetValue());
  CSDateTime t;
  EXPECT_TRUE(m_index->GetPrevSectionEnd(At(11.0), &t));
  EXPECT_DOUBLE_EQ(t.GetValue(), At(5.0).GetValue());
  EXPECT_FALSE(m_index->GetPrevSectionEnd(At(4.0), &t));
  EXPECT_TRUE(m_index->GetNextSectionBegin(At(4.0), &t));
  EXPECT_DOUBLE_EQ(t.GetValue(), At(10.0).GetValue());
  EXPECT_FALSE(m_index->GetNextSectionBegin(At(10.5), &t));
  EXPECT_TRUE(m_index->IsTimeInVideo(At(12.0)));
  EXPECT_FALSE(m_index->IsTimeInVideo(At(12.01)));

  // A file that is not there is reported, then refused.
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { m_index->GetVideoFileName(3); }));
  EXPECT_EQ(m_asserts.count(), 1);
}

// Sections whose edges lie on frame times (as a recorder writes them, and as the sums of the clock give
// them a rounding error above or below): each section holds the frames from its begin to its end, and the
// time of each frame is that frame again.
TEST_F(Mpeg4Index, TimeToFrameRoundsByWhereTheInstantLies) {
  const struct {
    double start;
    std::vector<std::pair<double, double>> sections;
    std::vector<vltest::VideoFile> files;
    LONGLONG frames;
  } layouts[] = {
      {0.0, {{0.0, 5.96}}, {{0, 0, 50, "DV0.AVI"}, {50, 0, 50, "DV1.AVI"}, {100, 0, 50, "DV2.AVI"}}, 150},
      {0.0, {{1.0, 5.0}, {10.0, 12.0}}, {{0, 10, 100, "DV0.AVI"}, {100, 0, 150, "DV1.AVI"}, {250, 50, 100, "DV2.AVI"}},
       101 + 51},
      {0.12, {{0.36, 2.96}, {3.72, 7.48}}, {{0, 0, 200, "DV0.AVI"}}, 66 + 95},
      {0.0, {{0.0, 2.96}}, {{0, 0, 25, "DV0.AVI"}, {25, 0, 25, "DV1.AVI"}, {50, 0, 25, "DV2.AVI"}}, 75},
  };
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.start);
    Mpeg4Ptr index = OpenBytes(vltest::Mpx3(0.04, layout.start, 0, layout.sections, layout.files));
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index->GetFrameCount(), layout.frames);
    for (LONGLONG frame = 0; frame < index->GetFrameCount(); ++frame)
      EXPECT_EQ(index->TimeToFrame(index->FrameToTime(frame)), frame) << frame;
    // A section's edges are its first and last frames.
    LONGLONG first = 0;
    for (const auto& [begin, end] : layout.sections) {
      EXPECT_EQ(index->TimeToFrame(At(begin)), first) << begin;
      first += std::llround((end - begin) / 0.04) + 1;
      EXPECT_EQ(index->TimeToFrame(At(end)), first - 1) << end;
    }
  }
  EXPECT_EQ(m_asserts.count(), 0);
}

TEST_F(Mpeg4Index, SectionQueriesWithoutSectionsRaiseInvalidArgument) {
  Mpeg4Ptr index(CMpeg4VideoIdx::Create(Mpx().c_str()));
  ASSERT_NE(index, nullptr);
  CSDateTime t;
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { index->GetEndTime(); }));
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { index->GetPrevSectionEnd(At(0.0), &t); }));
  EXPECT_TRUE(testsupport::Raises<CInvalidArgException>([&] { index->GetNextSectionBegin(At(0.0), &t); }));
}

}  // namespace
