// The archivers and their factory: the factory's choice by the recording's index, the stream facts of
// generated and real streams, the spans turned into GOP, index and audio ranges, the destination index's
// entries, and whole archives of generated and real recordings (MPEG-1/2) and of AVI files (MPEG-4) with
// their cancel and failure paths.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "mpeggen/mpeggen.h"
#include "mpxfixture.h"
#include "platform/media/mediatest.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/testdriver.h"
#include "playbackfixture.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/surroundings.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/dvidx.h"
#include "videolink/mpeg/dvpaths.h"
#include "videolink/player/videolinkmodule.h"
#include "videolink/record/dvarchiver.h"
#include "videolink/record/dvrecdev.h"
#include "videolink/record/mpeg4archiver.h"
#include "videolink/record/mpgarchiver.h"
#include "videolink/record/mpgfileinfo.h"

namespace {

using testsupport::Exists;
using testsupport::ReadBytes;
using testsupport::WriteBytes;
using vltest::Anchor;
using vltest::At;

std::string ErrorText(int code) {
  CString text;
  GetRecordingErrorText(code, text);
  return std::string(text.GetString());
}

std::string Text(UINT id) { return std::string(VideolinkLoadString(id).GetString()); }

// An archiver ended with Close, whatever the test's outcome.
struct Closer {
  void operator()(CDvArchiver* a) const {
    __int64 size = 0;
    a->Close(&size);
  }
};
using ArchiverPtr = std::unique_ptr<CDvArchiver, Closer>;

class ArchiverTest : public ::testing::Test {
 protected:
  void SetUp() override { uitest::StartToolkit(); }

  // A folder-based recording NAME.SIG/NAME.SIG (its folder made); the video goes into its "DV" folder.
  std::string FolderRecording(const std::string& name) {
    const std::string folder = m_folder / (name + ".SIG");
    std::filesystem::create_directories(folder + "/DV");
    WriteBytes(folder + "/" + name + ".SIG", "signals");
    return folder + "/" + name + ".SIG";
  }
  static std::string VideoOf(const std::string& recording, const char* extension) {
    return recording.substr(0, recording.rfind('/')) + "/DV/DV" + extension;
  }

  static mpeggen::Stream Generated(int gops, bool mpeg2 = true, const std::string& firstGop = "") {
    mpeggen::Options o;
    o.mpeg2 = mpeg2;
    o.gops = gops;
    o.gopPattern = "IBBPBBPBBPBBPBB";  // the multiplexer wants B-pictures
    o.firstGopPattern = firstGop;
    return mpeggen::Generate(o);
  }

  testsupport::TempFolder m_folder{"archiver"};
  vltest::AssertCounter m_asserts;
};

// The factory ------------------------------------------------------------------------------------------

TEST_F(ArchiverTest, FactoryFindsTheIndexAndChoosesTheArchiverByItsKind) {
  const mpeggen::Stream mpeg1 = Generated(4, false), mpeg2 = Generated(4, true);
  // Folder-based: DV\DV.MPX in the recording's folder.
  const std::string folderBased = FolderRecording("FB");
  WriteBytes(VideoOf(folderBased, ".MPG"), mpeg2.bytes);
  ASSERT_TRUE(mpeggen::WriteMpx(VideoOf(folderBased, ".MPX"), mpeg2));
  // Flat: X.MPX beside X.SIG.
  const std::string flat = m_folder / "FLAT.SIG";
  WriteBytes(flat, "signals");
  WriteBytes(m_folder / "FLAT.MPG", mpeg1.bytes);
  ASSERT_TRUE(mpeggen::WriteMpx(m_folder / "FLAT.MPX", mpeg1));
  // MPEG-4: a version-3 index with one file.
  const std::string mpeg4 = FolderRecording("M4");
  WriteBytes(VideoOf(mpeg4, ".MPX"), vltest::Mpx3(0.04, 0.0, 0, {{0.0, 10.0}}, {{0, 0, 250, "DV0.AVI"}}));

  struct Case {
    std::string path;
    bool mpeg4;
    bool mpeg2;
  };
  for (const Case& c : {Case{folderBased, false, true}, Case{flat, false, false}, Case{mpeg4, true, false}}) {
    CString error = "unchanged";
    ArchiverPtr archiver(CDvArchiver::Create(c.path.c_str(), error));
    ASSERT_NE(archiver, nullptr) << c.path;
    EXPECT_EQ(error, CString("unchanged"));
    if (c.mpeg4) {
      EXPECT_NE(dynamic_cast<CMpeg4Archiver*>(archiver.get()), nullptr) << c.path;
    } else {
      auto* mpg = dynamic_cast<CMpgArchiver*>(archiver.get());
      ASSERT_NE(mpg, nullptr) << c.path;
      EXPECT_EQ(mpg->GetStreamFacts().mpeg2, c.mpeg2 ? TRUE : FALSE) << c.path;
    }
  }

  // No readable index: null, the text as it was.
  for (const std::string& path : {std::string(m_folder / "NONE.SIG"), FolderRecording("EMPTY")}) {
    CString error = "unchanged";
    EXPECT_EQ(CDvArchiver::Create(path.c_str(), error), nullptr) << path;
    EXPECT_EQ(error, CString("unchanged"));
  }
  // The MPEG-4 archiver's own factory: an index it cannot open gives text 22101.
  CString error;
  EXPECT_EQ(CMpeg4Archiver::Create((m_folder / "NONE.MPX").c_str(), error), nullptr);
  EXPECT_EQ(std::string(error.GetString()), Text(22101));
  EXPECT_EQ(m_asserts.count(), 0);
}

TEST_F(ArchiverTest, VideoPathsOfFolderBasedAndFlatRecordings) {
  DvVideoPaths paths;
  ASSERT_TRUE(GetDvVideoPaths("/data/REC.SIG/REC.SIG", paths));
  EXPECT_TRUE(paths.folderBased);
  EXPECT_EQ(paths.index, CString("\\data\\REC.SIG\\DV\\DV.MPX"));
  EXPECT_EQ(paths.stream, CString("\\data\\REC.SIG\\DV\\DV.MPG"));
  EXPECT_EQ(paths.folder, CString("\\data\\REC.SIG\\DV\\"));
  ASSERT_TRUE(GetDvVideoPaths("/data/B.SIG", paths));
  EXPECT_FALSE(paths.folderBased);
  EXPECT_EQ(paths.index, CString("\\data\\B.MPX"));
  EXPECT_EQ(paths.folder, CString("\\data\\"));
  EXPECT_EQ(paths.stream, CString("\\data\\B.MPG"));
}

// Stream facts ------------------------------------------------------------------------------------------

TEST_F(ArchiverTest, StreamFactsOfGeneratedAndRealStreams) {
  struct Case {
    const char* what;
    bool mpeg2;
    int muxRate;  // bytes per second
    std::string firstGop;
    bool real;
  };
  for (const Case& c : {Case{"MPEG-1", false, 181650, "", false}, Case{"MPEG-2", true, 362500, "", false},
                        Case{"MPEG-2, short first GOP", true, 181650, "IBBPBBPBBPBB", false},
                        Case{"real MPEG-2", true, 181650, "", true}}) {
    mpeggen::Options o;
    o.mpeg2 = c.mpeg2;
    o.muxRate = c.muxRate;
    o.gops = 6;
    o.firstGopPattern = c.firstGop;
    if (c.real) {
      platform::media::TestMediaOptions media;
      media.longGops = true;
      const std::string videoPath = m_folder / "video.es", audioPath = m_folder / "audio.es";
      const std::string why =
          platform::media::WriteTestMedia(platform::media::TestMedia::Mpeg2Video, videoPath, 3, 160, 120, media);
      if (!why.empty()) GTEST_SKIP() << why;
      ASSERT_EQ(platform::media::WriteTestMedia(platform::media::TestMedia::MpegAudio, audioPath, 3), "");
      o.videoStream = ReadBytes(videoPath);
      o.audioStream = ReadBytes(audioPath);
    }
    const mpeggen::Stream s = mpeggen::Generate(o);
    const std::string path = m_folder / "facts.mpg";
    WriteBytes(path, s.bytes);
    SMpgFileInfo facts;
    ASSERT_TRUE(ReadMpgFileInfo(path.c_str(), facts)) << c.what;
    EXPECT_EQ(facts.muxRate, static_cast<DWORD>(c.muxRate) * 8) << c.what;
    EXPECT_EQ(facts.mpeg2, c.mpeg2 ? TRUE : FALSE) << c.what;
    ASSERT_GE(s.gops.size(), 3u) << c.what;
    EXPECT_EQ(facts.picturesFirstGop, static_cast<DWORD>(s.gops[1].frame)) << c.what;
    EXPECT_EQ(facts.picturesPerGop, static_cast<DWORD>(s.gops[2].frame - s.gops[1].frame)) << c.what;
    EXPECT_NEAR(facts.firstVideoTime, o.start, 0.2) << c.what;
    EXPECT_NEAR(facts.firstAudioTime, o.start, 0.2) << c.what;
    if (!c.real) {
      EXPECT_EQ(facts.videoBitRate, 1150000u) << c.what;
      EXPECT_EQ(facts.audioFrequency, 48000u) << c.what;
      EXPECT_EQ(facts.audioBitRate, 192000u) << c.what;
    }
  }
}

// A stream of one GOP closed by a sequence end code.
std::string OneGop() {
  mpeggen::Options o;
  o.gops = 1;
  o.sequenceEnd = true;
  return mpeggen::Generate(o).bytes;
}

TEST_F(ArchiverTest, FactoryFailuresGiveTheirTexts) {
  const mpeggen::Stream good = Generated(4);
  const std::vector<Anchor> anchors = {{0, 0.0, 0}, {59, 2.36, 2}};
  struct Case {
    const char* what;
    std::string mpg;
    std::string mpx;  // empty: none
    int code;
  };
  const std::vector<Case> cases = {
      {"first GOP then a sequence end", OneGop(), vltest::Mpx2(0.04, anchors), 23},
      {"no program stream", std::string(20000, '\x55'), vltest::Mpx2(0.04, anchors), 24},
      {"cut in its first GOP", good.bytes.substr(0, 6000), vltest::Mpx2(0.04, anchors), 24},
      {"no .MPX", good.bytes, "", 26},
      {"one entry", good.bytes, vltest::Mpx2(0.04, {{0, 0.0, 0}}), 27},
      {"first entry inside a section", good.bytes, vltest::Mpx2(0.04, {{0, 0.0, 1}, {59, 2.36, 2}}), 27},
      {"no frame period", good.bytes, vltest::Mpx2(0.0, anchors), 27},
  };
  for (const Case& c : cases) {
    const std::string recording = FolderRecording(std::string("F") + std::to_string(&c - cases.data()));
    WriteBytes(VideoOf(recording, ".MPG"), c.mpg);
    if (!c.mpx.empty()) WriteBytes(VideoOf(recording, ".MPX"), c.mpx);
    CString error;
    EXPECT_EQ(CMpgArchiver::Create(recording.c_str(), error), nullptr) << c.what;
    EXPECT_EQ(std::string(error.GetString()), ErrorText(c.code)) << c.what;
  }
}

// Spans ------------------------------------------------------------------------------------------------

// A recording of 40 GOPs of 15 pictures at 25 fps (0.6 s a GOP) whose index is given by the test.
class ArchiverSpans : public ArchiverTest {
 protected:
  CMpgArchiver* Make(const std::vector<Anchor>& anchors, int gops = 40, const std::string& firstGop = "",
                     double period = 0.04) {
    const std::string recording = FolderRecording("SPANS" + std::to_string(++m_made));
    WriteBytes(VideoOf(recording, ".MPG"), Generated(gops, true, firstGop).bytes);
    WriteBytes(VideoOf(recording, ".MPX"), vltest::Mpx2(period, anchors));
    CString error;
    CMpgArchiver* archiver = CMpgArchiver::Create(recording.c_str(), error);
    EXPECT_NE(archiver, nullptr) << error.GetString();
    m_archiver.reset(archiver);
    return archiver;
  }
  static std::vector<std::pair<DWORD, DWORD>> Ranges(const CArray<SGopRange, const SGopRange&>& ranges) {
    std::vector<std::pair<DWORD, DWORD>> out;
    for (INT_PTR i = 0; i < ranges.GetSize(); ++i) out.emplace_back(ranges[i].first, ranges[i].last);
    return out;
  }
  ArchiverPtr m_archiver;
  int m_made = 0;
};

using Spans = std::vector<std::pair<double, double>>;
using GopList = std::vector<std::pair<DWORD, DWORD>>;

// Two sections: frames 0-299 at 0 s to 11.96 s, frames 300-599 at 20 s to 31.96 s.
const std::vector<Anchor> kTwoSections = {{0, 0.0, 0}, {299, 11.96, 2}, {300, 20.0, 0}, {599, 31.96, 2}};

TEST_F(ArchiverSpans, EachCaseOfASpanAgainstTheSections) {
  struct Case {
    const char* what;
    Spans spans;
    GopList gops;
    double seconds;  // archive duration
  };
  const std::vector<Case> cases = {
      {"span before every section", {{-5.0, -1.0}}, {}, 0.0},
      {"span between the sections", {{13.0, 19.0}}, {}, 0.0},
      {"a section inside the span, the next after it", {{-1.0, 15.0}}, {{0, 19}}, 12.96},
      {"span inside a section", {{3.0, 6.0}}, {{5, 10}}, 4.0},
      {"span from inside the first into the gap", {{6.0, 15.0}}, {{10, 19}}, 6.96},
      {"span from the gap into the second", {{15.0, 26.0}}, {{20, 30}}, 7.0},
      {"span over both sections, clipped", {{6.0, 26.0}}, {{10, 30}}, 13.96},
      {"two spans in one section", {{1.0, 2.0}, {4.0, 5.0}}, {{1, 3}, {6, 8}}, 4.0},
  };
  for (const Case& c : cases) {
    CMpgArchiver* a = Make(kTwoSections);
    ASSERT_NE(a, nullptr);
    for (const auto& [b, e] : c.spans) {
      a->BeginSection(At(b));
      a->EndSection(At(e));
    }
    EXPECT_EQ(Ranges(a->GetGopRanges()), c.gops) << c.what;
    EXPECT_NEAR(static_cast<double>(a->GetArchiveDuration()), c.seconds, 1e-3) << c.what;
  }
  EXPECT_EQ(m_asserts.count(), 0);
}

TEST_F(ArchiverSpans, AnUnfinishedLastSectionCountsToItsLastEntry) {
  // The second section was still open when the recording stopped: its last entry is inside it.
  CMpgArchiver* a = Make({{0, 0.0, 0}, {299, 11.96, 2}, {300, 20.0, 0}, {450, 26.0, 1}});
  ASSERT_NE(a, nullptr);
  a->BeginSection(At(15.0));
  a->EndSection(At(40.0));
  EXPECT_EQ(Ranges(a->GetGopRanges()), (GopList{{20, 30}}));
  EXPECT_NEAR(static_cast<double>(a->GetArchiveDuration()), 7.0, 1e-3);
}

TEST_F(ArchiverSpans, JoinedAndNeighbouringSpans) {
  // One continuous section of 600 frames, and the same with a break at frame 300 (GOP 20).
  const std::vector<Anchor> continuous = {{0, 0.0, 0}, {599, 23.96, 2}};
  struct Case {
    const char* what;
    std::vector<Anchor> index;
    Spans spans;
    GopList gops, sections;
  };
  const std::vector<Case> cases = {
      {"end and begin in one GOP", continuous, {{1.0, 6.1}, {6.3, 9.0}}, {{1, 15}}, {{1, 15}}},
      {"neighbouring GOPs", continuous, {{1.0, 5.9}, {6.0, 9.0}}, {{1, 15}}, {{1, 15}}},
      {"neighbouring GOPs across a break", kTwoSections, {{1.0, 11.96}, {20.0, 25.0}}, {{1, 28}}, {{1, 19}, {20, 28}}},
      {"a gap of a GOP", continuous, {{1.0, 5.9}, {6.6, 9.0}}, {{1, 9}, {11, 15}}, {{1, 9}, {11, 15}}},
  };
  for (const Case& c : cases) {
    CMpgArchiver* a = Make(c.index);
    ASSERT_NE(a, nullptr);
    for (const auto& [b, e] : c.spans) {
      a->BeginSection(At(b));
      a->EndSection(At(e));
    }
    EXPECT_EQ(Ranges(a->GetGopRanges()), c.gops) << c.what;
    EXPECT_EQ(Ranges(a->GetIndexRanges()), c.sections) << c.what;
  }
}

TEST_F(ArchiverSpans, ArchiveSizeAndReset) {
  CMpgArchiver* a = Make(kTwoSections);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetArchiveSize(), 0);
  a->BeginSection(At(3.0));
  a->EndSection(At(6.0));  // GOPs 5 to 10: 90 pictures, 3.6 s at the mux rate
  const double muxRate = a->GetStreamFacts().muxRate / 8;
  EXPECT_EQ(a->GetArchiveSize(), static_cast<__int64>(muxRate * 90 / 25.0));
  a->Reset();
  EXPECT_EQ(a->GetArchiveSize(), 0);
  EXPECT_EQ(static_cast<double>(a->GetArchiveDuration()), 0.0);
  a->BeginSection(At(1.0));
  a->EndSection(At(2.0));
  EXPECT_EQ(Ranges(a->GetGopRanges()), (GopList{{1, 3}}));
  EXPECT_NEAR(static_cast<double>(a->GetArchiveDuration()), 2.0, 1e-3);

  // A first range at GOP 0 counts the first GOP's own pictures: here 12, then 15 a GOP.
  CMpgArchiver* b = Make({{0, 0.0, 0}, {596, 23.84, 2}}, 40, "IBBPBBPBBPBB");
  ASSERT_NE(b, nullptr);
  b->BeginSection(At(0.0));
  b->EndSection(At(1.0));  // frames 0 to 25: GOPs 0 (12) and 1 (15)
  EXPECT_EQ(Ranges(b->GetGopRanges()), (GopList{{0, 1}}));
  EXPECT_EQ(b->GetArchiveSize(), static_cast<__int64>(muxRate * 27 / 25.0));
  struct Frames {
    DWORD gop, first, last;
  };
  for (const Frames& f : {Frames{0, 0, 11}, Frames{1, 12, 26}}) {
    EXPECT_EQ(b->GopToOutputFrame(f.gop, FALSE), f.first) << f.gop;
    EXPECT_EQ(b->GopToOutputFrame(f.gop, TRUE), f.last) << f.gop;
  }

  // A damaged index's absurd frame period gives an absurd but representable size, and no audio ranges.
  CMpgArchiver* c = Make({{0, 0.0, 0}, {599, 23.96, 2}}, 40, "", 1e185);
  ASSERT_NE(c, nullptr);
  c->BeginSection(At(1.0));
  c->EndSection(At(5.0));
  ASSERT_FALSE(c->GetGopRanges().IsEmpty());
  EXPECT_GT(c->GetArchiveSize(), static_cast<__int64>(1e18));
  EXPECT_FALSE(c->ComputeAudioRanges());
}

// The destination index's entries, as appended.
class EntryLog : public CDvFrameIndex {
 public:
  struct Entry {
    int frame;
    double time;
    int position;
  };
  void AppendFrame(int frame, CSDateTime time, int sectPos) override {
    entries.push_back({frame, time.GetValue() - At(0).GetValue(), sectPos});
  }
  CSDateTime FrameToTime(int) override { return CSDateTime(); }
  int TimeToFrame(CSDateTime) override { return 0; }
  BOOL IsDiscontinuityAt(int) override { return FALSE; }
  std::vector<Entry> entries;
};

TEST_F(ArchiverSpans, ALongRangeGetsAnEntryEvery120Gops) {
  CMpgArchiver* a = Make({{0, 0.0, 0}, {4499, 179.96, 2}}, 4);
  ASSERT_NE(a, nullptr);
  a->BeginSection(At(6.0));     // GOP 10
  a->EndSection(At(155.99));    // GOP 259
  ASSERT_EQ(Ranges(a->GetGopRanges()), (GopList{{10, 259}}));
  EntryLog log;
  a->BuildOutputIndex(&log);
  struct Expected {
    int frame;
    double time;
    int position;
  };
  const std::vector<Expected> expected = {
      {0, 6.0, 0}, {120 * 15, 78.0, 1}, {240 * 15, 150.0, 1}, {250 * 15 - 1, 155.96, 2}};
  ASSERT_EQ(log.entries.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(log.entries[i].frame, expected[i].frame) << i;
    EXPECT_NEAR(log.entries[i].time, expected[i].time, 1e-6) << i;
    EXPECT_EQ(log.entries[i].position, expected[i].position) << i;
  }
  EXPECT_TRUE(a->GetIndexRanges().IsEmpty());
}

TEST_F(ArchiverSpans, AudioRangesStayAlignedWithTheVideoAtEachJoin) {
  // At 48 kHz a GOP of 0.6 s is exactly 25 audio frames: the runs are the GOPs' own frames.
  CMpgArchiver* a = Make(kTwoSections);
  ASSERT_NE(a, nullptr);
  for (const auto& [b, e] : Spans{{0.0, 2.0}, {6.0, 8.0}, {20.0, 22.0}}) {
    a->BeginSection(At(b));
    a->EndSection(At(e));
  }
  ASSERT_EQ(Ranges(a->GetGopRanges()), (GopList{{0, 3}, {10, 13}, {20, 23}}));
  ASSERT_TRUE(a->ComputeAudioRanges());
  const auto& audio = a->GetAudioRanges();
  ASSERT_EQ(audio.GetSize(), 3);
  EXPECT_EQ(audio[0].first, 0u);
  EXPECT_EQ(audio[0].count, 100u);
  EXPECT_EQ(audio[1].first, 250u);
  EXPECT_EQ(audio[1].count, 100u);
  EXPECT_EQ(audio[2].first, 500u);
  EXPECT_EQ(audio[2].count, 100u);

  // At 44.1 kHz and 32 kHz a GOP is no whole number of frames: each run goes from the frame nearest its
  // range's start to the one before the frame nearest its end, and at a join where the audio kept so far
  // would be more than half a frame off the video kept so far (plus the new run's lead), the previous run
  // gains or loses a frame. After it, every join is within half a frame.
  struct Case {
    int frequencyIndex;
    Spans spans;
    GopList gops;
    std::vector<std::pair<DWORD, DWORD>> runs;  // first frame, count
  };
  const std::vector<Case> cases = {
      {0, {{3.0, 5.3}, {6.0, 10.7}, {18.0, 19.5}}, {{5, 8}, {10, 17}, {30, 32}}, {{115, 92}, {230, 184}, {689, 69}}},
      {2, {{0.6, 1.7}, {4.8, 13.1}, {21.0, 21.5}}, {{1, 2}, {8, 21}, {35, 35}}, {{17, 33}, {133, 233}, {583, 17}}},
  };
  for (const Case& c : cases) {
    mpeggen::Options o;
    o.mpeg2 = true;
    o.gops = 40;
    o.audioFrequencyIndex = c.frequencyIndex;
    const std::string recording = FolderRecording("AUDIO" + std::to_string(c.frequencyIndex));
    WriteBytes(VideoOf(recording, ".MPG"), mpeggen::Generate(o).bytes);
    WriteBytes(VideoOf(recording, ".MPX"), vltest::Mpx2(0.04, {{0, 0.0, 0}, {599, 23.96, 2}}));
    CString error;
    ArchiverPtr owner(CMpgArchiver::Create(recording.c_str(), error));
    auto* b = static_cast<CMpgArchiver*>(owner.get());
    ASSERT_NE(b, nullptr);
    for (const auto& [s, e] : c.spans) {
      b->BeginSection(At(s));
      b->EndSection(At(e));
    }
    ASSERT_EQ(Ranges(b->GetGopRanges()), c.gops) << c.frequencyIndex;
    ASSERT_TRUE(b->ComputeAudioRanges());
    const auto& runs = b->GetAudioRanges();
    std::vector<std::pair<DWORD, DWORD>> got;
    for (INT_PTR i = 0; i < runs.GetSize(); ++i) got.emplace_back(runs[i].first, runs[i].count);
    EXPECT_EQ(got, c.runs) << c.frequencyIndex;
    const double A = 1152.0 / (c.frequencyIndex == 0 ? 44100.0 : 32000.0), G = 0.6;
    double video = 0.0, audioKept = 0.0;
    for (size_t i = 0; i < got.size(); ++i) {
      const double lead = got[i].first * A - c.gops[i].first * G;
      if (i > 0) {
        EXPECT_LE(std::fabs(audioKept - video - lead), A / 2 + 1e-9) << "join " << i;
      }
      video += (c.gops[i].second - c.gops[i].first + 1) * G;
      audioKept += got[i].second * A;
    }
  }
}

// Whole archives (MPEG-1/2) -----------------------------------------------------------------------------

// The recording of two sections (kTwoSections' times) over a generated or real stream of 40 GOPs.
class ArchiverRuns : public ArchiverTest {
 protected:
  // No failed precondition anywhere in the chain.
  void TearDown() override { EXPECT_EQ(m_asserts.count(), 0); }

  std::string Recording(const std::string& name, const mpeggen::Stream& stream, const std::vector<Anchor>& anchors) {
    const std::string recording = FolderRecording(name);
    WriteBytes(VideoOf(recording, ".MPG"), stream.bytes);
    WriteBytes(VideoOf(recording, ".MPX"), vltest::Mpx2(1.0 / stream.frameRate, anchors));
    return recording;
  }
  // The archive of the spans into destination; Archive's result and text, Close's size.
  struct Outcome {
    BOOL archived = FALSE;
    std::string text;
    __int64 size = 0;
  };
  Outcome Run(const std::string& source, const Spans& spans, const std::string& destination, CWnd* parent = nullptr) {
    Outcome out;
    CString error;
    CDvArchiver* archiver = CDvArchiver::Create(source.c_str(), error);
    EXPECT_NE(archiver, nullptr) << error.GetString();
    if (!archiver) return out;
    for (const auto& [b, e] : spans) {
      archiver->BeginSection(At(b));
      archiver->EndSection(At(e));
    }
    CString text;
    out.archived = archiver->Archive(destination.c_str(), parent, text, 120.0);
    out.text = text.GetString();
    archiver->Close(&out.size);
    return out;
  }
};

TEST_F(ArchiverRuns, TwoSpansOverTwoSectionsGiveADestinationWithThoseSections) {
  for (const bool mpeg2 : {true, false}) {
    const std::string kind = mpeg2 ? "MPEG-2" : "MPEG-1";
    const mpeggen::Stream stream = Generated(40, mpeg2);
    const std::string source = Recording(mpeg2 ? "SRC2" : "SRC1", stream, kTwoSections);
    const std::string destination = FolderRecording(mpeg2 ? "DST2" : "DST1");
    const Outcome out = Run(source, {{6.0, 26.0}}, destination);
    ASSERT_TRUE(out.archived) << kind << ": " << out.text;
    EXPECT_EQ(out.text, "") << kind;
    const std::string mpg = VideoOf(destination, ".MPG"), mpx = VideoOf(destination, ".MPX");
    ASSERT_TRUE(Exists(mpg)) << kind;
    ASSERT_TRUE(Exists(mpx)) << kind;
    EXPECT_EQ(out.size, static_cast<__int64>(ReadBytes(mpg).size() + ReadBytes(mpx).size())) << kind;

    // GOPs 10-19 of the first section and 20-30 of the second: two sections of 150 and 165 frames.
    CDvFrameIndexFile index;
    ASSERT_TRUE(index.Open(mpx.c_str(), false)) << kind;
    std::vector<std::pair<int, int>> sections;
    for (int i = 0; i < index.GetSize(); ++i) {
      if (index.GetSectPosAt(i) == DVSECT_BEGIN) sections.emplace_back(index.GetFrameAt(i), -1);
      if (index.GetSectPosAt(i) == DVSECT_END && !sections.empty()) sections.back().second = index.GetFrameAt(i);
    }
    EXPECT_EQ(sections, (std::vector<std::pair<int, int>>{{0, 149}, {150, 314}})) << kind;
    EXPECT_NEAR(index.GetTimeAt(0).GetValue() - At(6.0).GetValue(), 0.0, 1e-6) << kind;
    index.Close();
    std::unique_ptr<CDvIdx, vltest::Releaser> opened(CDvIdx::Create(mpx.c_str()));
    ASSERT_NE(opened, nullptr) << kind;
    EXPECT_EQ(opened->GetFrameCount(), 315) << kind;
    EXPECT_EQ(opened->GetVideoKind(), mpeg2 ? DVKIND_MPEG2 : DVKIND_MPEG1) << kind;
    // The copy is a stream of the source's kind and GOPs.
    SMpgFileInfo facts;
    ASSERT_TRUE(ReadMpgFileInfo(mpg.c_str(), facts)) << kind;
    EXPECT_EQ(facts.mpeg2, mpeg2 ? TRUE : FALSE) << kind;
    EXPECT_EQ(facts.picturesPerGop, 15u) << kind;
  }
}

TEST_F(ArchiverRuns, FlatDestinationsKeepTheirVideoBesideThem) {
  const mpeggen::Stream stream = Generated(20);
  const std::string source = Recording("FLATSRC", stream, {{0, 0.0, 0}, {150, 6.0, 1}, {299, 11.96, 2}});
  for (const char* name : {"ONE", "TWO"}) {
    const std::string destination = m_folder / (std::string(name) + ".SIG");
    WriteBytes(destination, "signals");
    const Outcome out = Run(source, {{1.0, 4.0}}, destination);
    ASSERT_TRUE(out.archived) << out.text;
    EXPECT_GT(out.size, 0) << name;
  }
  for (const char* name : {"ONE", "TWO"}) {
    EXPECT_TRUE(Exists(m_folder / (std::string(name) + ".MPG"))) << name;
    EXPECT_TRUE(Exists(m_folder / (std::string(name) + ".MPX"))) << name;
  }
  EXPECT_FALSE(Exists(m_folder / "DV"));
}

TEST_F(ArchiverRuns, SpansWithoutVideoFail) {
  const std::string source = Recording("NOVIDEO", Generated(40), kTwoSections);
  const std::string destination = FolderRecording("NODST");
  // Files of the destination's names that were there before are not the archive's: Close reports none.
  WriteBytes(VideoOf(destination, ".MPG"), "older video");
  const Outcome out = Run(source, {{13.0, 19.0}}, destination);
  EXPECT_FALSE(out.archived);
  EXPECT_EQ(out.text, ErrorText(28));
  EXPECT_EQ(out.size, -1);
  EXPECT_EQ(ReadBytes(VideoOf(destination, ".MPG")), "older video");
}

// The parent of the archive's progress dialog. The dialog disables its parent as it opens (WM_ENABLE); then
// the parent finds the dialog by its title and does to it what the test asks, as the user would.
class ProgressParent : public CWnd {
  static constexpr int kProgressMessage = 1007;  // the progress dialog's message line

 public:
  ProgressParent(std::string title, std::function<void(uitest::DialogDriver&)> action)
      : m_title(std::move(title)), m_action(std::move(action)) {
    CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr);
  }
  ~ProgressParent() override { DestroyWindow(); }
  bool acted = false;
  std::string lastMessage;  // the dialog's message line as it closed (enabling its parent again)

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg == WM_ENABLE && wParam) {
      if (HWND dialog = ::FindWindow(nullptr, m_title.c_str()))
        lastMessage = uitest::DialogDriver(dialog).Text(kProgressMessage).GetString();
    }
    if (msg == WM_ENABLE && !wParam && !acted) {
      if (HWND dialog = ::FindWindow(nullptr, m_title.c_str())) {
        uitest::DialogDriver driver(dialog);
        m_action(driver);
        acted = true;
      }
    }
    return CWnd::WindowProc(msg, wParam, lParam);
  }

 private:
  std::string m_title;
  std::function<void(uitest::DialogDriver&)> m_action;
};

// The title of the MPEG-1/2 archive's progress dialog for a destination.
std::string ArchivingTitle(const std::string& destination) {
  DvVideoPaths paths;
  GetDvVideoPaths(destination.c_str(), paths);
  return "Archivieren nach " + std::string(paths.stream.GetString()) + "...";
}

// A recording long enough that the chain is still reading when the progress dialog opens: its rings hold
// 20 s of the stream, and the multiplexer must first take in about 100 s of it.
const int kLongGops = 200;
const std::vector<Anchor> kLongIndex = {{0, 0.0, 0}, {1500, 60.0, 1}, {2999, 119.96, 2}};

TEST_F(ArchiverRuns, AWriteFailureDuringTheCopyLeavesNoDestinationFiles) {
  const std::string source = Recording("WRITEFAIL", Generated(kLongGops), kLongIndex);
  const std::string destination = FolderRecording("FULL");
  // From the moment the progress dialog opens, no file of the process may grow beyond 100,000 bytes: the
  // destination was reserved whole before, so its next write past that fails.
  std::unique_ptr<testsupport::FileSizeLimit> limit;
  ProgressParent parent(ArchivingTitle(destination),
                        [&limit](uitest::DialogDriver&) { limit = std::make_unique<testsupport::FileSizeLimit>(100000); });
  const Outcome out = Run(source, {{0.0, 119.0}}, destination, &parent);
  limit.reset();
  EXPECT_TRUE(parent.acted);
  EXPECT_TRUE(out.archived);
  EXPECT_EQ(out.text, "");
  EXPECT_EQ(out.size, -1);
  EXPECT_FALSE(Exists(VideoOf(destination, ".MPG")));
  EXPECT_FALSE(Exists(VideoOf(destination, ".MPX")));
}

TEST_F(ArchiverRuns, ADestinationThatCannotBeReservedFailsAtOnce) {
  const std::string source = Recording("SPACESRC", Generated(40), kTwoSections);
  const std::string destination = FolderRecording("NOSPACE");
  Outcome out;
  {
    testsupport::FileSizeLimit limit(300000);
    out = Run(source, {{0.0, 11.0}}, destination);
  }
  EXPECT_FALSE(out.archived);
  EXPECT_EQ(out.text, ErrorText(CMpg2Mux::kFileStartFailed));
  EXPECT_EQ(out.size, -1);
  EXPECT_FALSE(Exists(VideoOf(destination, ".MPG")));
  EXPECT_FALSE(Exists(VideoOf(destination, ".MPX")));
}

TEST_F(ArchiverRuns, ACancelLeavesNoDestinationFiles) {
  const std::string source = Recording("LONG", Generated(kLongGops), kLongIndex);
  const std::string destination = FolderRecording("CANCEL");
  ProgressParent parent(ArchivingTitle(destination), [](uitest::DialogDriver& d) { d.Click(IDCANCEL); });
  const Outcome out = Run(source, {{0.0, 119.0}}, destination, &parent);
  EXPECT_TRUE(parent.acted);
  EXPECT_TRUE(out.archived);
  EXPECT_EQ(out.text, Text(23786));
  EXPECT_EQ(out.size, -1);
  EXPECT_FALSE(Exists(VideoOf(destination, ".MPG")));
  EXPECT_FALSE(Exists(VideoOf(destination, ".MPX")));
}

// A span to the recording's end keeps the last GOP, which no sequence header follows.
TEST_F(ArchiverRuns, ASpanToTheRecordingsEndKeepsItsLastGop) {
  mpeggen::Options o;
  o.mpeg2 = true;
  o.gops = 10;
  o.gopPattern = "IBBPBBPBBPBBPBB";
  o.sequenceEnd = true;
  const std::string source =
      Recording("TOEND", mpeggen::Generate(o), {{0, 0.0, 0}, {44, 1.76, 2}, {45, 30.0, 0}, {149, 34.16, 2}});
  const std::string destination = FolderRecording("TOENDDST");
  const Outcome out = Run(source, {{0.0, 34.16}}, destination);
  ASSERT_TRUE(out.archived) << out.text;
  CDvFrameIndexFile index;
  ASSERT_TRUE(index.Open(VideoOf(destination, ".MPX").c_str(), false));
  ASSERT_EQ(index.GetSize(), 4);
  EXPECT_EQ(index.GetFrameAt(3), 149);
  EXPECT_EQ(index.GetSectPosAt(3), DVSECT_END);
  EXPECT_NEAR(index.GetTimeAt(3).GetValue() - At(34.16).GetValue(), 0.0, 1e-5);
}

// Three seconds of real video (five whole GOPs); the player plays the copy in real time.
TEST_F(ArchiverRuns, TheCopyOfARealRecordingPlays) {
  platform::media::TestMediaOptions media;
  media.longGops = true;
  const std::string videoPath = m_folder / "video.es", audioPath = m_folder / "audio.es";
  const std::string why = platform::media::WriteTestMedia(platform::media::TestMedia::Mpeg2Video, videoPath, 3, 160, 120, media);
  if (!why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(platform::media::WriteTestMedia(platform::media::TestMedia::MpegAudio, audioPath, 3), "");
  mpeggen::Options o;
  o.mpeg2 = true;
  o.videoStream = ReadBytes(videoPath);
  o.audioStream = ReadBytes(audioPath);
  o.sequenceEnd = true;
  const mpeggen::Stream stream = mpeggen::Generate(o);
  ASSERT_GE(stream.gops.size(), 4u);
  const int pictures = stream.pictures;
  // Two sections with a break after the second GOP.
  const int split = stream.gops[2].frame;
  const double fps = stream.frameRate;
  const std::vector<Anchor> anchors = {{0, 0.0, 0}, {split - 1, (split - 1) / fps, 2}, {split, 30.0, 0},
                                       {pictures - 1, 30.0 + (pictures - 1 - split) / fps, 2}};
  const std::string source = Recording("REAL", stream, anchors);
  const std::string destination = FolderRecording("REALDST");
  const Outcome out = Run(source, {{0.0, 30.0 + (pictures - 1 - split) / fps}}, destination);
  ASSERT_TRUE(out.archived) << out.text;
  ASSERT_GT(out.size, 0);
  std::unique_ptr<CDvIdx, vltest::Releaser> opened(CDvIdx::Create(VideoOf(destination, ".MPX").c_str()));
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->GetFrameCount(), pictures);

  vltest::Playback played;
  vltest::PlayToEnd(VideoOf(destination, ".MPG"), played);
  if (HasFatalFailure()) return;
  EXPECT_EQ(played.code, EC_COMPLETE);
  // Every picture of the copy is shown at its own time, the last one last: the pictures that the program
  // stream gave no time of their own come at their places in their GOPs, wherever the packets begin.
  EXPECT_EQ(played.pictures, pictures);
  EXPECT_NEAR(static_cast<double>(played.last) / 1e7, (pictures - 1) / fps, 0.5 / fps);
}

// MPEG-4 -----------------------------------------------------------------------------------------------

// A recording of three AVI files of the platform's test media (clock frames 0-249, 250-499, 500-749 at 25
// fps from At(0)) with two sections, 0-8 s and 12-28 s.
class Mpeg4Archiver : public ArchiverTest {
 protected:
  void TearDown() override { EXPECT_EQ(m_asserts.count(), 0); }

  void SetUp() override {
    ArchiverTest::SetUp();
    m_source = FolderRecording("M4SRC");
    const std::string dv = m_source.substr(0, m_source.rfind('/')) + "/DV/";
    for (int f = 0; f < 3; ++f) {
      const std::string why = platform::media::WriteTestMedia(platform::media::TestMedia::Avi,
                                                              dv + "DV" + std::to_string(f) + ".AVI", 1, 160, 120);
      if (!why.empty()) GTEST_SKIP() << why;
    }
    WriteBytes(dv + "DV.MPX", vltest::Mpx3(0.04, 0.0, 0, {{0.0, 8.0}, {12.0, 28.0}},
                                           {{0, 0, 250, "DV0.AVI"}, {250, 0, 250, "DV1.AVI"}, {500, 0, 250, "DV2.AVI"}}));
    m_dv = dv;
  }
  CMpeg4Archiver* Make() {
    CString error;
    CDvArchiver* made = CDvArchiver::Create(m_source.c_str(), error);
    m_archiver.reset(made);
    return dynamic_cast<CMpeg4Archiver*>(made);
  }
  __int64 SizeOf(const std::string& name) const { return static_cast<__int64>(ReadBytes(m_dv + name).size()); }
  std::string m_source, m_dv;
  ArchiverPtr m_archiver;
};

TEST_F(Mpeg4Archiver, SpansBecomeClippedSectionsAndTheFilesCoveringThem) {
  struct Case {
    const char* what;
    Spans spans;
    std::vector<std::pair<double, double>> sections;
    std::vector<UINT> files;
  };
  const std::vector<Case> cases = {
      {"between the sections", {{8.5, 11.5}}, {}, {}},
      {"over parts of both", {{6.0, 14.0}}, {{6.0, 8.0}, {12.0, 14.0}}, {0, 1}},
      {"inside the second, two files", {{13.0, 22.0}}, {{13.0, 22.0}}, {1, 2}},
      {"two spans in one file", {{1.0, 2.0}, {4.0, 5.0}}, {{1.0, 2.0}, {4.0, 5.0}}, {0}},
  };
  for (const Case& c : cases) {
    CMpeg4Archiver* a = Make();
    ASSERT_NE(a, nullptr);
    for (const auto& [b, e] : c.spans) {
      a->BeginSection(At(b));
      a->EndSection(At(e));
    }
    const __int64 size = a->GetArchiveSize();
    std::vector<std::pair<double, double>> sections;
    for (INT_PTR i = 0; i < a->GetArchiveSections().GetSize(); ++i)
      sections.emplace_back(a->GetArchiveSections()[i].begin.GetValue() - At(0).GetValue(),
                            a->GetArchiveSections()[i].end.GetValue() - At(0).GetValue());
    ASSERT_EQ(sections.size(), c.sections.size()) << c.what;
    for (size_t i = 0; i < sections.size(); ++i) {
      EXPECT_NEAR(sections[i].first, c.sections[i].first, 1e-3) << c.what;
      EXPECT_NEAR(sections[i].second, c.sections[i].second, 1e-3) << c.what;
    }
    std::vector<UINT> files;
    __int64 expected = c.files.empty() ? 0 : SizeOf("DV.MPX");
    for (INT_PTR i = 0; i < a->GetFiles().GetSize(); ++i) files.push_back(a->GetFiles()[i]);
    for (UINT f : c.files) expected += SizeOf("DV" + std::to_string(f) + ".AVI");
    EXPECT_EQ(files, c.files) << c.what;
    EXPECT_EQ(size, expected) << c.what;
  }
}

TEST_F(Mpeg4Archiver, ArchiveCopiesTheFilesAndWritesTheirIndex) {
  CMpeg4Archiver* a = Make();
  ASSERT_NE(a, nullptr);
  a->BeginSection(At(6.0));
  a->EndSection(At(22.0));
  const std::string destination = FolderRecording("M4DST");
  CString text;
  ASSERT_TRUE(a->Archive(destination.c_str(), nullptr, text, 120.0));
  EXPECT_EQ(text, CString());
  const std::string dv = destination.substr(0, destination.rfind('/')) + "/DV/";
  for (int f = 0; f < 3; ++f) EXPECT_EQ(ReadBytes(dv + "DV" + std::to_string(f) + ".AVI"), ReadBytes(m_dv + "DV" + std::to_string(f) + ".AVI")) << f;
  CMpeg4VideoIdx* index = CMpeg4VideoIdx::Open((dv + "DV.MPX").c_str());
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->GetNumSections(), 2);
  EXPECT_EQ(index->GetNumFiles(), 3);
  EXPECT_EQ(index->GetVideoSize(), static_cast<ULONGLONG>(SizeOf("DV0.AVI") + SizeOf("DV1.AVI") + SizeOf("DV2.AVI")));
  index->Release();
  const __int64 expected = SizeOf("DV0.AVI") + SizeOf("DV1.AVI") + SizeOf("DV2.AVI") + SizeOf("DV.MPX");
  __int64 size = 0;
  m_archiver.release()->Close(&size);
  EXPECT_EQ(size, expected);
}

TEST_F(Mpeg4Archiver, FailuresAndTheirTexts) {
  // Only spans between the sections.
  {
    CMpeg4Archiver* a = Make();
    ASSERT_NE(a, nullptr);
    a->BeginSection(At(8.5));
    a->EndSection(At(11.5));
    CString text;
    EXPECT_FALSE(a->Archive(FolderRecording("NONE").c_str(), nullptr, text, 120.0));
    EXPECT_EQ(std::string(text.GetString()), Text(23787));
    EXPECT_EQ(a->GetArchiveSize(), 0);
  }
  // A flat destination.
  {
    CMpeg4Archiver* a = Make();
    ASSERT_NE(a, nullptr);
    a->BeginSection(At(1.0));
    a->EndSection(At(2.0));
    CString text;
    EXPECT_FALSE(a->Archive((m_folder / "FLAT.SIG").c_str(), nullptr, text, 120.0));
    EXPECT_EQ(std::string(text.GetString()), Text(23793));
    EXPECT_EQ(Text(23793), "Digitales Video im MPEG-4-Format kann nur in einer Aufnahme mit eigenem Ordner gespeichert werden.");
    __int64 size = 0;
    m_archiver.release()->Close(&size);
    EXPECT_EQ(size, -1);
  }
  // A copy that fails: the destination index is left unsaved.
  {
    CMpeg4Archiver* a = Make();
    ASSERT_NE(a, nullptr);
    a->BeginSection(At(1.0));
    a->EndSection(At(22.0));
    const std::string destination = FolderRecording("COPYFAIL");
    const std::string dv = destination.substr(0, destination.rfind('/')) + "/DV/";
    std::filesystem::create_directories(dv + "DV1.AVI");  // a folder where the second file would go
    ProgressParent parent("Archiving DV data...", [](uitest::DialogDriver&) {});
    CString text;
    EXPECT_FALSE(a->Archive(destination.c_str(), &parent, text, 120.0));
    EXPECT_EQ(std::string(text.GetString()), Text(23788));
    EXPECT_EQ(parent.lastMessage, "Transfering DV segment 2 of 3");
    EXPECT_TRUE(Exists(dv + "DV0.AVI"));
    CMpeg4VideoIdx* index = CMpeg4VideoIdx::Open((dv + "DV.MPX").c_str());
    EXPECT_EQ(index, nullptr);
    if (index) index->Release();
  }
  // The files fit on the destination, their index does not: nothing usable was archived.
  {
    const std::string source = FolderRecording("M4TINY");
    const std::string sourceDv = source.substr(0, source.rfind('/')) + "/DV/";
    for (int f = 0; f < 2; ++f) WriteBytes(sourceDv + "DV" + std::to_string(f) + ".AVI", std::string(16, 'v'));
    WriteBytes(sourceDv + "DV.MPX", vltest::Mpx3(0.04, 0.0, 0, {{0.0, 8.0}, {12.0, 18.0}},
                                                 {{0, 0, 250, "DV0.AVI"}, {250, 0, 250, "DV1.AVI"}}));
    CString error;
    ArchiverPtr archiver(CDvArchiver::Create(source.c_str(), error));
    ASSERT_NE(archiver, nullptr) << error.GetString();
    archiver->BeginSection(At(1.0));
    archiver->EndSection(At(17.0));
    const std::string destination = FolderRecording("NOINDEX");
    const std::string dv = destination.substr(0, destination.rfind('/')) + "/DV/";
    CString text;
    BOOL archived = TRUE;
    {
      testsupport::FileSizeLimit limit(64);  // the index of two sections and two files takes more
      ASSERT_TRUE(limit.Active());
      archived = archiver->Archive(destination.c_str(), nullptr, text, 120.0);
    }
    EXPECT_TRUE(Exists(dv + "DV1.AVI"));
    CMpeg4VideoIdx* index = CMpeg4VideoIdx::Open((dv + "DV.MPX").c_str());  // cut off at the limit
    EXPECT_EQ(index, nullptr);
    if (index) index->Release();
    EXPECT_FALSE(archived);
    EXPECT_EQ(std::string(text.GetString()), Text(23788));
    __int64 size = 0;
    archiver.release()->Close(&size);
    EXPECT_EQ(size, -1);
  }
}

// A cancel pressed while the first of three files is copied: that file is copied whole and listed, and the
// archive ends there.
TEST_F(Mpeg4Archiver, ACancelEndsTheArchiveAfterTheFileBeingCopied) {
  CMpeg4Archiver* a = Make();
  ASSERT_NE(a, nullptr);
  a->BeginSection(At(1.0));
  a->EndSection(At(27.0));
  const std::string destination = FolderRecording("M4CANCEL");
  const std::string dv = destination.substr(0, destination.rfind('/')) + "/DV/";
  ProgressParent parent("Archiving DV data...", [](uitest::DialogDriver& d) { d.Click(IDCANCEL); });
  CString text;
  EXPECT_TRUE(a->Archive(destination.c_str(), &parent, text, 120.0));
  EXPECT_TRUE(parent.acted);
  EXPECT_EQ(std::string(text.GetString()), Text(23786));
  EXPECT_TRUE(Exists(dv + "DV0.AVI"));
  EXPECT_FALSE(Exists(dv + "DV1.AVI"));
  CMpeg4VideoIdx* index = CMpeg4VideoIdx::Open((dv + "DV.MPX").c_str());
  ASSERT_NE(index, nullptr);
  EXPECT_EQ(index->GetNumFiles(), 1);
  index->Release();
  __int64 size = 0;
  m_archiver.release()->Close(&size);
  EXPECT_EQ(size, -1);
}

}  // namespace
