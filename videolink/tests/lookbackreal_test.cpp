// The look-back player over GStreamer's decoding, following an MPEG-2 recording that grows while it plays:
// the test writes the program stream and its frame index in two steps, as a recorder does, and raises the
// valid size with SetDvSize. Real time is what these tests watch, in short stretches.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "lookbackprobe.h"
#include "mpxfixture.h"
#include "playbackfixture.h"
#include "platform/base/systime.h"
#include "platform/media/mediatest.h"
#include "platform/ui/testdriver.h"
#include "playerwindowfixture.h"
#include "testsupport/tempfolder.h"
#include "videolink/player/dvplayerlookback.h"

namespace {

using LookBackRealProbe = DvPlayerLookBackProbe;
using platform::media::TestMedia;

class LookBackRealPlayback : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    std::filesystem::remove(vltest::UserSettingsFolder() + "DVLB.INI");
    vltest::SilenceAudioOutput();
    platform::media::SetImageCallback([this](const platform::media::VideoFrame& frame) {
      std::lock_guard<std::mutex> hold(m_lock);
      ++m_shown;
      m_last = frame.time;
    });
    std::filesystem::create_directories(m_folder / "DV");
    ASSERT_TRUE(m_parent.Make());
  }
  void TearDown() override {
    if (m_player && m_player->IsWindowDisplayed()) m_player->SendMessage(WM_CLOSE);
    m_player.reset();
    platform::media::SetImageCallback(nullptr);
    m_parent.DestroyWindow();
    uitest::PumpMessages();
    std::filesystem::remove(vltest::UserSettingsFolder() + "DVLB.INI");
  }

  // The recording so far: the first `bytes` of the stream, and an index whose live section holds the
  // frames 0 to last; the player may read the bytes written.
  void Record(size_t bytes, int last) {
    testsupport::WriteBytes(m_folder / "DV/dv.mpg", m_stream.substr(0, bytes));
    testsupport::WriteBytes(m_folder / "DV/DV.MPX",
                            vltest::Mpx2(0.04, {{0, 0.0, 0}, {last / 2, last / 2 * 0.04, 1}, {last, last * 0.04, 1}}));
    if (m_player) m_player->SetDvSize(static_cast<LONGLONG>(bytes));
  }
  void TickToRefresh(int period) { LookBackRealProbe::TickToRefresh(*m_player, period); }
  bool PausesAtTheLiveEnd() { return LookBackRealProbe::PausesAtTheLiveEnd(*m_player); }
  REFERENCE_TIME Last() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_last;
  }

  testsupport::TempFolder m_folder{"lbreal"};
  vltest::PlayerOwner m_parent;
  std::unique_ptr<CDvPlayerLookBack> m_player;
  std::string m_stream;
  std::mutex m_lock;
  int m_shown = 0;
  REFERENCE_TIME m_last = -1;
};

// About 8 s of real time: two stretches of playback of the growing recording (2.5 s of video), each up to
// its live end, and three graph builds.
TEST_F(LookBackRealPlayback, AGrowingMpeg2RecordingPlaysToTheLiveEndAndOnAfterTheRefresh) {
  const std::string failure =
      platform::media::WriteTestMedia(TestMedia::ProgramStream, m_folder / "whole.mpg", 5, 320, 240);
  if (!failure.empty()) GTEST_SKIP() << failure;
  m_stream = testsupport::ReadBytes(m_folder / "whole.mpg");
  const std::string here = std::filesystem::current_path().string();

  // Half the stream written, 40 frames (a third of it) indexed.
  Record(m_stream.size() / 2, 39);
  m_player = std::make_unique<CDvPlayerLookBack>(nullptr, &m_parent, "Look-back Aufnahme", 0);
  m_player->SetDvSize(static_cast<LONGLONG>(m_stream.size() / 2));
  ASSERT_TRUE(m_player->Initialize((m_folder / "DV/DV.MPX").c_str()));
  EXPECT_EQ(std::filesystem::current_path().string(), here);
  EXPECT_EQ(m_player->GetPlayBackState(), State_Paused);
  EXPECT_EQ(LookBackRealProbe::FrameCount(*m_player), 40);

  m_player->Play();
  EXPECT_TRUE(PausesAtTheLiveEnd());
  EXPECT_GE(Last(), 28 * 400'000);

  // The recorder wrote on: the refresh raises the live end, and play rebuilds the graph over the grown
  // stream and goes on from the frame it stood on.
  Record(m_stream.size(), 99);
  TickToRefresh(240);
  EXPECT_EQ(LookBackRealProbe::FrameCount(*m_player), 100);
  ASSERT_TRUE(LookBackRealProbe::RefreshPending(*m_player));
  const LONGLONG stood = LookBackRealProbe::FramePos(*m_player);
  m_player->Play();
  EXPECT_FALSE(LookBackRealProbe::RefreshPending(*m_player));
  // The rebuilt graph goes on from the frame it stood on (at most back to its key frame).
  EXPECT_EQ(m_player->GetPlayBackState(), State_Running);
  EXPECT_GE(LookBackRealProbe::FramePos(*m_player), stood - 12);
  EXPECT_EQ(std::filesystem::current_path().string(), here);
  EXPECT_TRUE(PausesAtTheLiveEnd());
  EXPECT_GE(Last(), 90 * 400'000);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

// About 3 s of real time: three AVI files of 1 s played in two stretches.
TEST_F(LookBackRealPlayback, AGrowingMpeg4RecordingPlaysAcrossItsFilesAndIntoANewOne) {
  for (const char* name : {"DV0.AVI", "DV1.AVI", "DV2.AVI"}) {
    const std::string failure =
        platform::media::WriteTestMedia(TestMedia::Avi, m_folder / (std::string("DV/") + name), 1, 320, 240);
    if (!failure.empty()) GTEST_SKIP() << failure;
  }
  const std::string here = std::filesystem::current_path().string();
  // Two files closed so far; then the third.
  const std::vector<vltest::VideoFile> files = {{0, 0, 25, "DV0.AVI"}, {25, 0, 25, "DV1.AVI"}, {50, 0, 25, "DV2.AVI"}};
  const std::string index = m_folder / "DV/DV.MPX";
  testsupport::WriteBytes(index, vltest::Mpx3(0.04, 0.0, 0, {{0.0, 1.96}}, {files[0], files[1]}));
  m_player = std::make_unique<CDvPlayerLookBack>(nullptr, &m_parent, "Look-back Aufnahme", 0);
  ASSERT_TRUE(m_player->Initialize(index.c_str()));
  EXPECT_EQ(std::filesystem::current_path().string(), here);
  EXPECT_EQ(LookBackRealProbe::FrameCount(*m_player), 50);  // the section ends on the second file's last picture

  // The recorder puts the player on the time it looks back to; that seek also sets the graph's stop.
  ASSERT_TRUE(m_player->Seek(vltest::At(0.2)));
  m_player->Play();
  EXPECT_TRUE(uitest::PumpUntil([&] { return LookBackRealProbe::File(*m_player) == 1; }, 5'000));
  EXPECT_TRUE(PausesAtTheLiveEnd());
  EXPECT_EQ(LookBackRealProbe::File(*m_player), 1);

  testsupport::WriteBytes(index, vltest::Mpx3(0.04, 0.0, 0, {{0.0, 2.96}}, files));
  TickToRefresh(40);
  EXPECT_EQ(LookBackRealProbe::FrameCount(*m_player), 75);
  EXPECT_FALSE(LookBackRealProbe::RefreshPending(*m_player));
  const int shown = m_shown;
  m_player->Play();
  EXPECT_TRUE(uitest::PumpUntil([&] { return LookBackRealProbe::File(*m_player) == 2; }, 5'000));
  EXPECT_TRUE(PausesAtTheLiveEnd());
  EXPECT_GT(m_shown, shown + 10);
  EXPECT_EQ(std::filesystem::current_path().string(), here);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
}

// About 2 s of real time: the graph as Initialize builds it, played without a seek (no stop position set),
// completes at the end of the first file and goes on into the next one, up to the live end.
TEST_F(LookBackRealPlayback, AnMpeg4RecordingPlayedFromItsStartMovesIntoTheNextFile) {
  for (const char* name : {"DV0.AVI", "DV1.AVI"}) {
    const std::string failure =
        platform::media::WriteTestMedia(TestMedia::Avi, m_folder / (std::string("DV/") + name), 1, 320, 240);
    if (!failure.empty()) GTEST_SKIP() << failure;
  }
  const std::string index = m_folder / "DV/DV.MPX";
  testsupport::WriteBytes(index, vltest::Mpx3(0.04, 0.0, 0, {{0.0, 1.96}}, {{0, 0, 25, "DV0.AVI"}, {25, 0, 25, "DV1.AVI"}}));
  m_player = std::make_unique<CDvPlayerLookBack>(nullptr, &m_parent, "Look-back Aufnahme", 0);
  ASSERT_TRUE(m_player->Initialize(index.c_str()));
  m_player->Play();
  EXPECT_TRUE(uitest::PumpUntil([&] { return LookBackRealProbe::File(*m_player) == 1; }, 5'000));
  EXPECT_TRUE(PausesAtTheLiveEnd());
  // Pictures of both files were shown.
  EXPECT_GT(m_shown, 30);
}

}  // namespace
