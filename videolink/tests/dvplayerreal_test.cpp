// The review player over GStreamer's decoding: an MPEG-2 recording of two sections in one program stream
// with its frame index, and an MPEG-4 recording of three AVI files with its version-3 index. The review
// program's loop (every 33 ms: while its cursor is dragged Pause and Seek, else GetTickCount and
// RefreshTime) follows the playback in a section and in each AVI file. Real time is what these tests
// watch, in short stretches.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <filesystem>
#include <memory>
#include <string>

#include "mpxfixture.h"
#include "playbackfixture.h"
#include "platform/media/mediatest.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/dvfrmidx.h"
#include "videolink/mpeg/dvidx.h"
#include "videolink/player/dvplayerreview.h"

namespace {

using platform::media::TestMedia;
using vltest::At;

class RealPlayback : public ::testing::Test {
 protected:
  static platform::media::TestMediaOptions Numbered() {
    platform::media::TestMediaOptions options;
    options.numberedFrames = true;
    return options;
  }
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    // These tests read the number of the picture shown at a time while the video plays in real time.
    if (!vltest::kKeepsPace) GTEST_SKIP() << "real-time pictures are checked in the plain build";
    vltest::UserSettingsFolder();
    vltest::SilenceAudioOutput();
    platform::media::SetImageCallback([this](const platform::media::VideoFrame& frame) {
      m_number = platform::media::TestFrameNumber(frame);
      ++m_shown;
    });
    std::filesystem::create_directories(m_folder / "DV");
    ASSERT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), "Besitzer", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100),
                                 nullptr, 0));
  }
  void TearDown() override {
    if (m_player && m_player->IsWindowDisplayed()) m_player->SendMessage(WM_CLOSE);
    m_player.reset();
    platform::media::SetImageCallback(nullptr);
    m_owner.DestroyWindow();
    uitest::PumpMessages();
    std::filesystem::remove(vltest::UserSettingsFolder() + KvtGetAppIniFileName());
  }

  CDvPlayerReview& Open(const std::string& index) {
    m_player = std::make_unique<CDvPlayerReview>(&m_owner, "Reviewing Aufnahme", "", FALSE);
    EXPECT_TRUE(m_player->Initialize(index.c_str()));
    return *m_player;
  }
  // A picture is shown after the call (the shown images are counted).
  bool ShowsAPicture(const std::function<void()>& call) {
    const int before = m_shown;
    call();
    return uitest::PumpUntil([&] { return m_shown > before; }, 5'000);
  }
  static double Seconds(CSDateTime a, CSDateTime b) { return a.GetValue() - b.GetValue(); }
  // The number a numbered test picture shows for the recording's frame of that time (the index's
  // TimeToFrame): its frame in its file, as each file's pictures are numbered from 0.
  static int NumberAt(const std::string& index, CSDateTime time) {
    CDvIdx* idx = CDvIdx::Create(index.c_str());
    if (!idx) return -2;
    int file = 0;
    const LONGLONG fileFrame = idx->VideoFrameToFileFrame(idx->TimeToFrame(time), &file);
    idx->Release();
    return static_cast<int>(fileFrame % platform::media::kTestFrameNumbers);
  }
  // Seeks to the time: the picture of its frame is shown, and the time read back is within a frame period
  // of it once the graph has got there.
  void ShowsTheFrameOf(const std::string& index, CSDateTime time) {
    CDvPlayerReview& player = *m_player;
    const int expected = NumberAt(index, time);
    EXPECT_TRUE(ShowsAPicture([&] { ASSERT_TRUE(player.Seek(time)); }));
    uitest::PumpUntil([&] { return m_number == expected; }, 2'000);
    EXPECT_EQ(m_number, expected);
    // A recording time holds about a microsecond (days in a double).
    const double period = 0.04 + 1e-5;
    uitest::PumpUntil([&] { return std::abs(Seconds(player.GetTickCount(), time)) <= period; }, 2'000);
    EXPECT_NEAR(Seconds(player.GetTickCount(), time), 0.0, period);
    EXPECT_TRUE(player.IsRenderWinVisible());
  }

  // The review program's loop for up to `ms` milliseconds: the cursor dragged over `drag` ticks from
  // `from` onwards, then released (Seek, and Play when it was running), then GetTickCount and RefreshTime
  // each tick until `until` is on screen. The times read back never go backwards while it plays.
  bool FollowUntil(CSDateTime from, int drag, CSDateTime until, int ms) {
    CDvPlayerReview& player = *m_player;
    const long state = player.GetPlayBackState();
    player.Pause();
    CSDateTime cursor = from;
    for (int i = 0; i < drag; ++i) {
      player.Pause();
      player.Seek(cursor);
      cursor = cursor + CSTimeSpan(0.04);
      uitest::PumpUntil([] { return false; }, 33);
    }
    player.RefreshTime(cursor);
    if (player.Seek(cursor) && state == State_Running) player.Play();
    CSDateTime kept = player.GetTickCount();
    for (int elapsed = 0; elapsed < ms; elapsed += 33) {
      uitest::PumpUntil([] { return false; }, 33);
      EXPECT_TRUE(player.IsWindowDisplayed());
      const CSDateTime now = player.GetTickCount();
      EXPECT_GE(now.GetValue(), kept.GetValue() - 1e-6);
      if (now != kept) {
        player.RefreshTime(now);
        kept = now;
      }
      if (!(kept < until)) return true;
    }
    ADD_FAILURE() << "stopped at " << kept.AsString(0x11);
    return false;
  }

  testsupport::TempFolder m_folder{"dvreal"};
  CWnd m_owner;
  std::unique_ptr<CDvPlayerReview> m_player;
  std::atomic<int> m_number{-1};
  std::atomic<int> m_shown{0};
};

TEST_F(RealPlayback, AnMpeg2RecordingSeeksByTimeAndPlays) {
  const std::string failure =
      platform::media::WriteTestMedia(TestMedia::ProgramStream, m_folder / "DV/dv.mpg", 4, 320, 240, Numbered());
  if (!failure.empty()) GTEST_SKIP() << failure;
  // File frames 0 to 39 from 0 s, 40 to 99 from 10 s.
  const std::string index = m_folder / "DV/DV.MPX";
  {
    CDvFrameIndexFile writer;
    ASSERT_TRUE(writer.Create(25.0, index.c_str()));
    writer.AppendFrame(0, At(0.0), DVSECT_BEGIN);
    writer.AppendFrame(39, At(1.56), DVSECT_END);
    writer.AppendFrame(40, At(10.0), DVSECT_BEGIN);
    writer.AppendFrame(99, At(12.36), DVSECT_END);
    ASSERT_TRUE(writer.Close());
  }
  CDvPlayerReview& player = Open(index);
  EXPECT_TRUE(player.IsWindowVisible());
  EXPECT_EQ(player.GetPlayBackState(), State_Paused);
  EXPECT_TRUE(uitest::PumpUntil([&] { return m_shown > 0; }, 5'000));
  EXPECT_EQ(m_number, 0);  // the first frame

  for (double seconds : {11.0, 0.8, 10.52, 1.28}) {
    SCOPED_TRACE(seconds);
    ShowsTheFrameOf(index, At(seconds));
  }
  // Into the gap: parked, the picture hidden, the time asked kept.
  ASSERT_TRUE(player.Seek(At(5.0)));
  EXPECT_FALSE(player.IsRenderWinVisible());
  EXPECT_EQ(player.GetTickCount(), At(5.0));

  // Back into the later section, then playing.
  EXPECT_TRUE(ShowsAPicture([&] { ASSERT_TRUE(player.Seek(At(10.1))); }));
  EXPECT_TRUE(player.IsRenderWinVisible());
  player.Play();
  EXPECT_TRUE(FollowUntil(At(10.2), 3, At(10.9), 2'000));
}

// Playing goes on from the end of the first section into the second, across the gap between them: the
// completion at the section's end stops the graph and runs it again from the later section's first frame.
// So does Play while parked in the gap. Played in real time, three times about half a second.
TEST_F(RealPlayback, AnMpeg2RecordingPlaysOnAcrossTheSectionGap) {
  const std::string failure =
      platform::media::WriteTestMedia(TestMedia::ProgramStream, m_folder / "DV/dv.mpg", 3, 320, 240, Numbered());
  if (!failure.empty()) GTEST_SKIP() << failure;
  // File frames 0 to 39 from 0 s, 40 to 74 from 10 s.
  const std::string index = m_folder / "DV/DV.MPX";
  {
    CDvFrameIndexFile writer;
    ASSERT_TRUE(writer.Create(25.0, index.c_str()));
    writer.AppendFrame(0, At(0.0), DVSECT_BEGIN);
    writer.AppendFrame(39, At(1.56), DVSECT_END);
    writer.AppendFrame(40, At(10.0), DVSECT_BEGIN);
    writer.AppendFrame(74, At(11.36), DVSECT_END);
    ASSERT_TRUE(writer.Close());
  }
  CDvPlayerReview& player = Open(index);
  ASSERT_TRUE(uitest::PumpUntil([&] { return m_shown > 0; }, 5'000));
  ASSERT_TRUE(player.Seek(At(1.2)));
  player.Play();
  CSDateTime kept = player.GetTickCount();
  bool backwards = false;
  EXPECT_TRUE(uitest::PumpUntil(
      [&] {
        const CSDateTime now = player.GetTickCount();
        backwards = backwards || now < kept;
        kept = now;
        return !(now < At(10.3));
      },
      10'000))
      << kept.AsString(0x11);
  EXPECT_FALSE(backwards);
  EXPECT_EQ(player.GetPlayBackState(), State_Running);
  EXPECT_TRUE(player.IsRenderWinVisible());
  const int shownAt = m_shown;
  EXPECT_TRUE(uitest::PumpUntil([&] { return m_shown > shownAt + 2; }, 5'000));
  // Paused there, the picture is the later section's frame of the time read back (a picture on its way
  // when the pause came is shown after it, and the time read back then is its).
  player.Pause();
  int expected = -1;
  EXPECT_TRUE(uitest::PumpUntil(
      [&] {
        expected = NumberAt(index, player.GetTickCount());
        return m_number == expected;
      },
      2'000))
      << m_number << " " << expected;

  // Parked in the gap, coming from the earlier section and from the later one: Play goes on in the later
  // section, with its picture.
  for (double from : {1.2, 11.0}) {
    SCOPED_TRACE(from);
    ASSERT_TRUE(player.Seek(At(from)));
    ASSERT_TRUE(player.Seek(At(5.0)));
    EXPECT_FALSE(player.IsRenderWinVisible());
    player.Play();
    EXPECT_TRUE(uitest::PumpUntil([&] { return !(player.GetTickCount() < At(10.2)); }, 10'000))
        << player.GetTickCount().AsString(0x11);
    EXPECT_TRUE(player.IsRenderWinVisible());
    EXPECT_EQ(player.GetPlayBackState(), State_Running);
    player.Pause();
  }
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

TEST_F(RealPlayback, AnMpeg4RecordingSeeksAndPlaysInEachOfItsFiles) {
  for (const char* name : {"DV0.AVI", "DV1.AVI", "DV2.AVI"}) {
    const std::string failure =
        platform::media::WriteTestMedia(TestMedia::Avi, m_folder / (std::string("DV/") + name), 2, 320, 240, Numbered());
    if (!failure.empty()) GTEST_SKIP() << failure;
  }
  // One section over the three files of 50 frames each.
  const std::string index = m_folder / "DV/DV.MPX";
  testsupport::WriteBytes(index, vltest::Mpx3(0.04, 0.0, 0, {{0.0, 5.96}},
                                              {{0, 0, 50, "DV0.AVI"}, {50, 0, 50, "DV1.AVI"}, {100, 0, 50, "DV2.AVI"}}));
  CDvPlayerReview& player = Open(index);
  EXPECT_TRUE(player.IsWindowVisible());
  EXPECT_EQ(player.GetPlayBackState(), State_Paused);
  EXPECT_TRUE(uitest::PumpUntil([&] { return m_shown > 0; }, 5'000));
  EXPECT_EQ(m_number, 0);  // the first frame

  for (double seconds : {3.0, 1.4, 5.0, 0.52}) {
    SCOPED_TRACE(seconds);
    ShowsTheFrameOf(index, At(seconds));
  }

  // Playing in the first file, then dragged into the second, which the graph switches to.
  player.Play();
  EXPECT_TRUE(FollowUntil(At(0.5), 2, At(1.2), 2'000));
  EXPECT_TRUE(FollowUntil(At(2.4), 3, At(3.1), 2'000));
  EXPECT_EQ(player.GetPlayBackState(), State_Running);
}

// Playing goes on from the last frame of one file into the next, and pauses on the last frame of the
// recording. Three files of a second each, one section over them; played in real time from 0.6 s (about
// 2.5 s).
TEST_F(RealPlayback, AnMpeg4RecordingPlaysOnFromFileToFile) {
  for (const char* name : {"DV0.AVI", "DV1.AVI", "DV2.AVI"}) {
    const std::string failure =
        platform::media::WriteTestMedia(TestMedia::Avi, m_folder / (std::string("DV/") + name), 1, 320, 240);
    if (!failure.empty()) GTEST_SKIP() << failure;
  }
  const std::string index = m_folder / "DV/DV.MPX";
  testsupport::WriteBytes(index, vltest::Mpx3(0.04, 0.0, 0, {{0.0, 2.96}},
                                              {{0, 0, 25, "DV0.AVI"}, {25, 0, 25, "DV1.AVI"}, {50, 0, 25, "DV2.AVI"}}));
  CDvPlayerReview& player = Open(index);
  ASSERT_TRUE(uitest::PumpUntil([&] { return m_shown > 0; }, 5'000));
  ASSERT_TRUE(player.Seek(At(0.6)));
  player.Play();
  // The times read back never go backwards while it plays; each file shows pictures.
  CSDateTime kept = player.GetTickCount();
  int shownAt = m_shown;
  bool backwards = false;
  auto follow = [&](CSDateTime until) {
    return uitest::PumpUntil(
        [&] {
          const CSDateTime now = player.GetTickCount();
          backwards = backwards || now < kept;
          kept = now;
          return !(now < until);
        },
        10'000);
  };
  for (double seconds : {1.1, 2.1}) {
    SCOPED_TRACE(seconds);
    EXPECT_TRUE(follow(At(seconds))) << kept.AsString(0x11);
    EXPECT_EQ(player.GetPlayBackState(), State_Running);
    EXPECT_TRUE(uitest::PumpUntil([&] { return m_shown > shownAt + 2; }, 5'000));
    shownAt = m_shown;
  }
  EXPECT_FALSE(backwards);
  // The end: paused at the section's end, the third file's last picture (2.96 s).
  EXPECT_TRUE(uitest::PumpUntil([&] { return player.GetPlayBackState() == State_Paused; }, 10'000));
  EXPECT_EQ(player.GetTickCount(), At(2.96));
  EXPECT_TRUE(player.IsRenderWinVisible());
  EXPECT_TRUE(uitest::TakeMessageBoxTexts().empty());
}

}  // namespace
