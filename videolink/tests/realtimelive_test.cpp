// The real-time player over GStreamer's decoding, fed as the recorder program feeds it: every packet the
// MPEG-1/2 recorder posts while the simulated device serves a program stream of numbered pictures in real
// time goes to the player as it arrives. The player builds its graph at the first packet, runs it a few
// packets later at the live end and shows the pictures as they come; its settings are in "DVRT.INI" after
// it closed. Real time is what these tests watch, about 9 s each: the media's encoding, the recorder's start
// and 3 s of pictures shown.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mpeggen/mpeggen.h"
#include "mpxfixture.h"
#include "playbackfixture.h"
#include "playerwindowfixture.h"
#include "platform/media/mediatest.h"
#include "recorderprogram.h"
#include "simdvsetup.h"
#include "standins/mpspsm/testsupport/memorysource.h"
#include "testsupport/tempfolder.h"
#include "videolink/player/dvplayerrealtime.h"
#include "videolink/record/dvcontrolscript.h"
#include "videolink/record/dvrecdev.h"
#include "videolink/record/mpgrec.h"

namespace {

constexpr int kFramesPerSecond = 25;

// A program stream (MPEG-2) or system stream (MPEG-1) of numbered test pictures and MPEG audio, and the end
// of each picture start code in it; empty when the platform cannot encode the media.
struct LiveServed {
  std::string bytes;
  std::vector<size_t> pictureEnds;
  int videoBitRate = 0;  // what the device reports
  int audioBitRate = 0;
};

LiveServed NumberedStream(const testsupport::TempFolder& folder, int seconds, bool mpeg2, std::string* why) {
  platform::media::TestMediaOptions media;
  media.longGops = true;
  media.numberedFrames = true;
  const std::string videoPath = folder / "video.es", audioPath = folder / "audio.es";
  *why = platform::media::WriteTestMedia(mpeg2 ? platform::media::TestMedia::Mpeg2Video : platform::media::TestMedia::Mpeg1Video,
                                         videoPath, seconds, 160, 120, media);
  if (why->empty()) *why = platform::media::WriteTestMedia(platform::media::TestMedia::MpegAudio, audioPath, seconds);
  if (!why->empty()) return {};
  mpstest::MemorySource video(mpeggen::WithSequenceHeaders(testsupport::ReadBytes(videoPath)));
  mpstest::MemorySource audio(testsupport::ReadBytes(audioPath));
  if (mpstest::Multiplex(video, audio, mpeg2) <= 0) {
    *why = "the multiplexer library refused the test media";
    return {};
  }
  LiveServed served{mpstest::TheOutput().bytes, {}, static_cast<int>(video.bytes.size() * 8 / static_cast<size_t>(seconds)),
                static_cast<int>(audio.bytes.size() * 8 / static_cast<size_t>(seconds))};
  // The device paces its delivery by the pack headers' rate: they get the stream's own average rate, so
  // that the device delivers the pictures as fast as they play.
  const size_t rate = served.bytes.size() / static_cast<size_t>(seconds) / 50 + 1;
  const std::string pack("\0\0\1\xBA", 4);
  for (size_t at = served.bytes.find(pack); at != std::string::npos && at + 13 <= served.bytes.size();
       at = served.bytes.find(pack, at + 4)) {
    char* b = served.bytes.data() + at;
    if (mpeg2) {
      b[10] = static_cast<char>(rate >> 14);
      b[11] = static_cast<char>(rate >> 6);
      b[12] = static_cast<char>(((rate << 2) & 0xFC) | (b[12] & 3));
    } else {
      b[9] = static_cast<char>(0x80 | ((rate >> 15) & 0x7F));
      b[10] = static_cast<char>(rate >> 7);
      b[11] = static_cast<char>(((rate << 1) & 0xFE) | 1);
    }
  }
  const std::string start("\0\0\1\0", 4);
  for (size_t at = served.bytes.find(start); at != std::string::npos; at = served.bytes.find(start, at + 4))
    served.pictureEnds.push_back(at + 4);
  return served;
}

class RealTimeLive : public ::testing::TestWithParam<bool> {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    // The pictures shown are compared with what the device has delivered at that moment.
    if (!vltest::kKeepsPace) GTEST_SKIP() << "real-time pictures are checked in the plain build";
    vltest::SilenceAudioOutput();
    std::filesystem::remove(Settings());
    videolink::SetDecoderScriptFolderForTesting((m_scripts.path() + "/").c_str());
    for (const char* name : {"MPEG2LoadObsDec.bat", "MPEG2UnloadDec.bat"}) {
      testsupport::WriteBytes(m_scripts / name, "#!/bin/sh\n");
      std::filesystem::permissions(m_scripts / name, std::filesystem::perms::owner_all);
    }
    ASSERT_TRUE(m_program.StartHere());
    ASSERT_TRUE(m_parent.Make());
  }
  void TearDown() override {
    platform::media::SetImageCallback(nullptr);
    if (m_player && m_player->m_hWnd) m_player->SendMessage(WM_CLOSE);
    m_player.reset();
    if (m_recorder) m_recorder->Destroy();
    if (m_parent.m_hWnd) m_parent.DestroyWindow();
    uitest::PumpMessages();
    videolink::SetDecoderScriptFolderForTesting(nullptr);
    std::filesystem::remove(Settings());
  }
  static std::string Settings() { return vltest::UserSettingsFolder() + "DVRT.INI"; }

  testsupport::TempFolder m_folder{"rtlive"};
  testsupport::TempFolder m_scripts{"rtscripts"};
  vltest::RecorderProgram m_program;
  vltest::PlayerOwner m_parent;
  CMpgRecorder* m_recorder = nullptr;
  std::unique_ptr<CDvPlayerRealTime> m_player;
  vltest::AssertCounter m_asserts;
};

// The player shows the recorder's pictures within about a second of the device delivering them (two on a
// loaded machine). The numbered pictures repeat every kTestFrameNumbers, so the picture shown is counted
// from the first one shown by the times of the pictures that follow (a picture a frame time apart is the
// next), and its number checks that count.
TEST_P(RealTimeLive, ShowsTheRecordersPicturesWithinASecondOfTheDevice) {
  const bool mpeg2 = GetParam();
  std::string why;
  const int kSeconds = 12;
  const LiveServed served = NumberedStream(m_folder, kSeconds, mpeg2, &why);
  if (!why.empty()) GTEST_SKIP() << why;

  simdv::Settings settings;
  settings.flags = mpeg2 ? DVDEV_MPEG2 : DVDEV_MPEG1;
  settings.paced = true;
  settings.leadChunk = true;
  settings.stream = m_folder / "simdvdrv.stream";
  settings.videoBitRate = served.videoBitRate;
  settings.audioBitRate = served.audioBitRate;
  testsupport::WriteBytes(settings.stream, served.bytes);
  const std::string driver = simdv::Install(m_folder.path(), settings);
  auto* device = new CDvRecordingDevice;
  ASSERT_TRUE(device->Open(driver.c_str()));
  m_recorder = new CMpgRecorder(device);

  // Pictures the device has delivered (their start codes handed to the player), and the pictures shown.
  std::atomic<size_t> delivered{0};
  std::atomic<size_t> perPacket{0};  // the most pictures one packet brought
  m_player = std::make_unique<CDvPlayerRealTime>(nullptr, &m_parent, "Echtzeit", "Muster, Hans");
  m_program.SetPacketHook([&](const CDvData& packet) {
    const size_t end = static_cast<size_t>(packet.m_position) + packet.m_length;
    const auto now = static_cast<size_t>(std::upper_bound(served.pictureEnds.begin(), served.pictureEnds.end(), end) -
                                         served.pictureEnds.begin());
    perPacket = std::max(perPacket.load(), now - delivered);
    delivered = now;
    m_player->AppendStream(packet);
  });
  std::atomic<int> shown{0};
  std::atomic<long long> lag{-1};  // pictures delivered but not yet shown, at the last picture shown
  long long index = -1, last = -1;
  platform::media::SetImageCallback([&](const platform::media::VideoFrame& frame) {
    const auto number = static_cast<long long>(platform::media::TestFrameNumber(frame));
    const auto now = static_cast<long long>(delivered.load());
    const long long cycle = platform::media::kTestFrameNumbers;
    // The first picture shown is taken as the latest delivered one of its number; later ones move on by
    // the numbers between (fewer than a cycle of numbers is skipped between two pictures shown).
    index = index < 0 ? now - 1 - ((now - 1 - number) % cycle + cycle) % cycle : index + (number - last + cycle) % cycle;
    last = number;
    lag = now - index;
    ++shown;
  });
  const std::string signal = m_folder / "REC.SIG";
  ASSERT_TRUE(m_recorder->Open(nullptr, 2.0, signal.c_str(), 0.0, m_program.Window(), &m_program));
  ASSERT_TRUE(m_recorder->Start());
  ASSERT_TRUE(m_recorder->StartCapture());
  // Three seconds of pictures shown (at most ten seconds for it all), each packet handed on as it comes.
  EXPECT_TRUE(uitest::PumpUntil([&] { return shown >= 3 * kFramesPerSecond; }, 10'000))
      << shown << " shown, " << delivered << " delivered";
  EXPECT_EQ(m_player->GetPlayBackState(), State_Running);
  // At the live end: behind the last packet by about a second, besides the pictures of that packet. A loaded
  // machine's decoding falls behind for a while (1.6 s seen once in about 30 runs of the test command), so
  // the case waits for a picture shown that close, as the player catches up, rather than taking the one
  // shown at the moment the three seconds were counted; a player that stays behind never shows one.
  const auto atTheLiveEnd = [&] { return lag >= 0 && lag <= static_cast<long long>(2 * kFramesPerSecond + perPacket); };
  EXPECT_TRUE(uitest::PumpUntil(atTheLiveEnd, 20'000)) << lag << " pictures behind the device";
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{});

  // Closed while the recording goes on: later packets are not taken, and the settings are kept.
  m_player->SendMessage(WM_CLOSE);
  uitest::PumpMessages();
  platform::media::SetImageCallback(nullptr);
  m_program.SetPacketHook(nullptr);
  m_player.reset();
  for (const char* key : {"SizeToView", "ToolsToView", "MainFrame"}) {
    char text[256] = {};
    GetPrivateProfileString("DvRealTimePlayerSettings", key, "", text, sizeof text, Settings().c_str());
    EXPECT_STRNE("", text) << key;
  }
  m_recorder->StopCapture();
  m_recorder->Stop();
  __int64 size = 0;
  m_recorder->Close(&size);
  EXPECT_EQ(m_asserts.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, RealTimeLive, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Mpeg2" : "Mpeg1"; });

}  // namespace
