// The simulated recording device on its own: its settings, its log, the chunks it hands out as fast as they
// are taken or paced by the stream's mux rate on the test clock, its frame counter, its failure knobs and
// a capture ended from two threads at once.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/base/module.h"
#include "platform/base/systime.h"
#include "simdvsetup.h"
#include "testsupport/tempfolder.h"
#include "videolink/record/dvrecdev.h"

namespace {

class SimulatedRecordingDevice : public ::testing::Test {
 protected:
  void SetUp() override { platform::SetClock(&m_clock); }
  void TearDown() override {
    if (m_library) {
      Send(DVDRV_FREE);
      FreeLibrary(m_library);
    }
    platform::SetClock(nullptr);
  }

  // Installs and loads the driver; the stream's bytes go to a file the driver serves.
  void Load(simdv::Settings settings, const std::string& stream = std::string()) {
    if (!stream.empty()) {
      settings.stream = m_folder / "stream.mpg";
      testsupport::WriteBytes(settings.stream, stream);
    }
    m_path = simdv::Install(m_folder.path(), settings);
    m_library = LoadLibrary(m_path.c_str());
    ASSERT_NE(m_library, nullptr) << "error " << GetLastError();
    m_proc = reinterpret_cast<DVDRVPROC>(GetProcAddress(m_library, DVDRV_ENTRY_NAME));
    ASSERT_NE(m_proc, nullptr);
  }
  int32_t Send(uint32_t message, void* p1 = nullptr, void* p2 = nullptr) { return m_proc(message, p1, p2); }

  // The length of the next chunk (0 when none), released at once.
  int Take(std::string* bytes = nullptr) {
    const BYTE* data = nullptr;
    int length = -1;
    if (Send(DVDRV_GETREADBUFFER, &data, &length) != 0) return 0;
    if (bytes) bytes->assign(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
    Send(DVDRV_RELEASEREADBUFFER);
    return length;
  }
  int Frame() {
    int frame = -1;
    EXPECT_EQ(Send(DVDRV_GETFRAMEINDEX, &frame), 0);
    return frame;
  }

  platform::TestClock m_clock{SYSTEMTIME{2024, 3, 5, 1, 8, 0, 0, 0}};
  testsupport::TempFolder m_folder{"simdv"};
  std::string m_path;
  HMODULE m_library = nullptr;
  DVDRVPROC m_proc = nullptr;
};

using simdv::Stream;

TEST_F(SimulatedRecordingDevice, AnswersFromItsSettingsAndLogsEveryMessage) {
  simdv::Settings settings;
  settings.apiVersion = 4;
  settings.flags = 7;
  settings.videoBitRate = 3000000;
  settings.audioBitRate = 192000;
  settings.frameRate = "29.97";
  Load(settings);
  ASSERT_EQ(Send(DVDRV_LOAD), 0);
  tagDVAPIVERSIONSTRUCT version{6, 0, 0};
  ASSERT_EQ(Send(DVDRV_GETAPIVERSION, &version), 0);
  EXPECT_EQ(version.wVersion, 4);
  DVDEVINFOSTRUCT info{};
  info.wSize = sizeof info;
  ASSERT_EQ(Send(DVDRV_GETINFO, &info), 0);
  EXPECT_EQ(info.wFlags, 7);
  EXPECT_EQ(info.dwVideoBitRate, 3000000u);
  EXPECT_EQ(info.dwAudioBitRate, 192000u);
  double rate = 0;
  ASSERT_EQ(Send(DVDRV_GETFRAMERATE, &rate), 0);
  EXPECT_DOUBLE_EQ(rate, 29.97);
  EXPECT_EQ(Send(DVDRV_INIT), 0);
  EXPECT_EQ(simdv::LoggedMessages(m_path), (std::vector<int>{10, 12, 13, 27, 20}));
}

TEST_F(SimulatedRecordingDevice, HandsOutTheStreamInChunksAndCountsItsPictures) {
  simdv::Settings settings;
  settings.chunkSize = 3000;
  // Pictures at 16, 3007, 5998 (its start code split by the second chunk's end) and 8989.
  const std::string stream = Stream(10000, 2991);
  Load(settings, stream);
  ASSERT_EQ(Send(DVDRV_LOAD), 0);
  ASSERT_EQ(Send(DVDRV_BEGINCAPTURE, nullptr, reinterpret_cast<void*>(uintptr_t{1234})), 0);
  std::string served, chunk;
  std::vector<int> lengths, frames;
  while (int length = Take(&chunk)) {
    lengths.push_back(length);
    served += chunk;
    frames.push_back(Frame());
  }
  EXPECT_EQ(lengths, (std::vector<int>{3000, 3000, 3000, 1000}));
  // A picture counts once its start code has been handed out whole.
  EXPECT_EQ(frames, (std::vector<int>{1, 2, 4, 4}));
  EXPECT_EQ(served, stream);
  EXPECT_EQ(Send(DVDRV_ENDCAPTURE), 0);
}

TEST_F(SimulatedRecordingDevice, PacedChunksComeDueByTheMuxRateOnThePlatformClock) {
  simdv::Settings settings;
  settings.chunkSize = 2000;
  settings.paced = true;
  // 2,000 units: 100,000 bytes per second, a chunk every 20 ms.
  Load(settings, Stream(5000, 0, 2000));
  ASSERT_EQ(Send(DVDRV_LOAD), 0);
  ASSERT_EQ(Send(DVDRV_BEGINCAPTURE, nullptr, reinterpret_cast<void*>(uintptr_t{1234})), 0);
  EXPECT_EQ(Take(), 0);
  m_clock.Advance(19);
  EXPECT_EQ(Take(), 0);
  m_clock.Advance(1);
  EXPECT_EQ(Take(), 2000);
  EXPECT_EQ(Take(), 0);
  m_clock.Advance(20);
  EXPECT_EQ(Take(), 2000);
  // The last, shorter chunk is ready once the whole stream is due.
  m_clock.Advance(9);
  EXPECT_EQ(Take(), 0);
  m_clock.Advance(1);
  EXPECT_EQ(Take(), 1000);
  Send(DVDRV_ENDCAPTURE);
}

TEST_F(SimulatedRecordingDevice, ALeadChunkComesOneChunkAheadOfThePace) {
  simdv::Settings settings;
  settings.chunkSize = 2000;
  settings.paced = true;
  settings.leadChunk = true;
  Load(settings, Stream(5000, 0, 2000));  // 100,000 bytes per second
  ASSERT_EQ(Send(DVDRV_LOAD), 0);
  ASSERT_EQ(Send(DVDRV_BEGINCAPTURE, nullptr, reinterpret_cast<void*>(uintptr_t{1234})), 0);
  EXPECT_EQ(Take(), 2000);  // at the capture's start
  EXPECT_EQ(Take(), 0);
  m_clock.Advance(19);
  EXPECT_EQ(Take(), 0);
  m_clock.Advance(1);
  EXPECT_EQ(Take(), 2000);
  Send(DVDRV_ENDCAPTURE);
}

// The capture may be ended from two threads at once (the recorder's and a worker of its chain).
TEST_F(SimulatedRecordingDevice, EndsTheCaptureForMessagesFromTwoThreadsAtOnce) {
  Load(simdv::Settings{}, Stream(5000));
  ASSERT_EQ(Send(DVDRV_LOAD), 0);
  for (int round = 0; round < 50; ++round) {
    ASSERT_EQ(Send(DVDRV_BEGINCAPTURE, nullptr, reinterpret_cast<void*>(uintptr_t{1234})), 0);
    std::thread other([&] { EXPECT_EQ(Send(DVDRV_ENDCAPTURE), 0); });
    EXPECT_EQ(Send(DVDRV_ENDCAPTURE), 0);
    other.join();
  }
}

TEST_F(SimulatedRecordingDevice, PacingAStreamWithoutPackHeaderIsRefused) {
  simdv::Settings settings;
  settings.paced = true;
  Load(settings, Stream(5000));
  ASSERT_EQ(Send(DVDRV_LOAD), 0);
  EXPECT_NE(Send(DVDRV_BEGINCAPTURE, nullptr, nullptr), 0);
}

TEST_F(SimulatedRecordingDevice, FailureKnobs) {
  {
    simdv::Settings settings;
    settings.refuseLoad = true;
    Load(settings);
    EXPECT_NE(Send(DVDRV_LOAD), 0);
    FreeLibrary(m_library);
    m_library = nullptr;
  }
  {
    simdv::Settings settings;
    settings.zeroLengthRead = true;
    settings.frameRate = "0";
    settings.refuseInit = true;
    Load(settings, Stream(5000));
    ASSERT_EQ(Send(DVDRV_LOAD), 0);
    EXPECT_NE(Send(DVDRV_INIT), 0);
    ASSERT_EQ(Send(DVDRV_BEGINCAPTURE, nullptr, nullptr), 0);
    const BYTE* data = nullptr;
    int length = -1;
    EXPECT_EQ(Send(DVDRV_GETREADBUFFER, &data, &length), 0);
    EXPECT_EQ(length, 0);
    double rate = -1;
    EXPECT_EQ(Send(DVDRV_GETFRAMERATE, &rate), 0);
    EXPECT_EQ(rate, 0.0);
    Send(DVDRV_FREE);
    FreeLibrary(m_library);
    m_library = nullptr;
  }
  {
    simdv::Settings settings;
    settings.chunkSize = 1000;
    settings.stopAfter = 2500;
    Load(settings, Stream(5000, 1200));  // pictures at 16, 1216, 2416 and 3616
    ASSERT_EQ(Send(DVDRV_LOAD), 0);
    ASSERT_EQ(Send(DVDRV_BEGINCAPTURE, nullptr, nullptr), 0);
    EXPECT_EQ(Take() + Take() + Take(), 2500);
    EXPECT_EQ(Take(), 0);
    EXPECT_EQ(Frame(), 3);
  }
}

}  // namespace
