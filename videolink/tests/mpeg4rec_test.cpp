// The MPEG-4 recorder and the recorder factory, driven as the recorder program drives them: the harness's
// window on the UI thread takes the packets, the notices and the status texts, while the simulated recording
// device names the capture's settings. Over scripted capture devices: the look-back's pending files and the
// sections, the drop limit, Open's failures, the sync tick on the test clock and a recording without
// sections. With the test sources and the real encoders: a whole recording of two sections, read back through
// the index and played by the review player. The factory over the simulated device.
#include "videolink/record/mpeg4rec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "acqfixture.h"
#include "lookbackprobe.h"
#include "mpxfixture.h"
#include "pipefixture.h"
#include "playbackfixture.h"
#include "platform/base/com.h"
#include "platform/base/privateprofile.h"
#include "platform/base/registry.h"
#include "platform/base/systime.h"
#include "platform/media/mediatest.h"
#include "platform/ui/app.h"
#include "platform/ui/testdriver.h"
#include "recorderprogram.h"
#include "simdvsetup.h"
#include "testsupport/tempfolder.h"
#include "videolink/mpeg/dvidx.h"
#include "videolink/mpeg/framelookup.h"
#include "videolink/mpeg/mpeg4videoidx.h"
#include "videolink/player/dvplayerlookback.h"
#include "videolink/player/dvplayerrealtime.h"
#include "videolink/player/dvsplitter.h"
#include "videolink/player/dvmonitor.h"
#include "videolink/player/dvplayerreview.h"
#include "videolink/player/videolinkmodule.h"
#include "videolink/record/dshowrecorder.h"
#include "videolink/record/dvcontrolscript.h"
#include "videolink/record/dvrecdev.h"
#include "videolink/record/mpgrec.h"

namespace {

using testsupport::Exists;

const std::string kStarted = "MPEG4 Aufzeichnung gestartet";
const std::string kStopped = "Erfassung gestoppt";

std::string Mpeg4Text(UINT id) { return VideolinkLoadString(id).GetString(); }
std::string Mpeg4ErrorText(int code) {
  CString text;
  GetRecordingErrorText(code, text);
  return text.GetString();
}

// The lines of a log, without the carriage returns of its text mode.
std::vector<std::string> Lines(const std::string& path) {
  std::vector<std::string> lines;
  if (!Exists(path)) return lines;
  std::string text = testsupport::ReadBytes(path), line;
  for (char c : text) {
    if (c == '\r') continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  return lines;
}

// An acquisition device on the platform's clock plus 100 s that counts its clock's readings; with `lag` one
// reading takes 3 ms of the test clock.
class TickAcquisition : public vltest::QuietAcquisition {
 public:
  int IsActive() const override {
    if (hookArmed.exchange(false)) onceAsked();
    return active;
  }
  int IsAcquisitionNormal() override { return active; }
  CSDateTime GetTickCount() override {
    const CSDateTime now = CSDateTime::GetTickCount() + CSTimeSpan(100.0);
    if (lag.exchange(false) && clock) clock->Advance(3);
    last = now.GetValue();
    ++readings;
    return now;
  }
  std::atomic<int> active{1};
  std::atomic<bool> lag{false};
  std::atomic<int> readings{0};
  std::atomic<double> last{0.0};
  platform::TestClock* clock = nullptr;
  // Once armed, runs at the next IsActive, which the sync tick asks while it holds the recorder's lock.
  std::function<void()> onceAsked;
  mutable std::atomic<bool> hookArmed{false};
};

// The test clock, which only the test moves: a Sleep (the stream controller's worker polls its queue with
// them) gives the processor to the other threads and leaves the clock where it is.
class StillClock : public platform::TestClock {
 public:
  StillClock() : platform::TestClock(SYSTEMTIME{2024, 3, 5, 1, 8, 0, 0, 0}) {}
  void SleepMilliseconds(DWORD) override { std::this_thread::yield(); }
};

class Mpeg4RecorderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { uitest::StartToolkit(); }
  void SetUp() override {
    CoInitialize(nullptr);
    m_user = vltest::UserSettingsFolder();
    for (const char* file : {"DVDropLimit.ini", "capturog.ini"}) std::filesystem::remove(m_user + file);
    videolink::SetDecoderScriptFolderForTesting((m_scripts.path() + "/").c_str());
    WriteScript();
    ASSERT_TRUE(m_program.StartHere());
    m_app.m_pMainWnd = CWnd::FromHandle(m_program.Window());
    platform::media::ScriptedVideoDevice camera;
    camera.name = "Grabber 2000";
    camera.inputs = {{"Composite1", false}};
    platform::media::ScriptedAudioDevice sound;
    sound.name = "Line In (HDA Intel)";
    m_script.videoDevices = {camera};
    m_script.audioDevices = {sound};
    platform::media::UseScriptedBackend(&m_script);
  }
  void TearDown() override {
    if (m_recorder) Destroy();
    platform::media::UseScriptedBackend(nullptr);
    videolink::SetDecoderScriptFolderForTesting(nullptr);
    if (m_clock) platform::SetClock(nullptr);
    m_app.m_pMainWnd = nullptr;
    uitest::PumpMessages();
    CoUninitialize();
  }

  // The encoder script, which notes the folder it runs in.
  void WriteScript() {
    const std::string path = m_scripts / "MPEG4LoadEnc.bat";
    testsupport::WriteBytes(path, "#!/bin/sh\npwd >> \"$(dirname \"$0\")/runs.log\"\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  }
  std::string ScriptRuns() {
    const std::string log = m_scripts / "runs.log";
    return Exists(log) ? testsupport::ReadBytes(log) : std::string();
  }

  // The simulated device (named apart) with the capture's settings in the driver's settings file.
  std::string Install(const std::map<std::string, std::string>& capture, simdv::Settings settings = {},
                      const std::string& name = "mp4dev") {
    const std::string ini = m_folder / (name + ".ini");
    std::filesystem::remove(ini);
    const std::string driver = simdv::Install(m_folder.path(), settings, name);
    for (const auto& [key, value] : capture) WritePrivateProfileString("Configuration", key.c_str(), value.c_str(), ini.c_str());
    return driver;
  }
  // The recorder the factory makes over that device.
  static simdv::Settings Mpeg4Device() {
    simdv::Settings settings;
    settings.flags = DVDEV_MPEG4;
    return settings;
  }
  CMpeg4Recorder& MakeRecorder(const std::map<std::string, std::string>& capture = {},
                               simdv::Settings settings = Mpeg4Device()) {
    m_driver = Install(capture, settings);
    CString error;
    CDvRecorder* recorder = CDvRecorder::Create(error, m_driver.c_str());
    m_recorder = dynamic_cast<CMpeg4Recorder*>(recorder);
    EXPECT_NE(m_recorder, nullptr) << error.GetString();
    return *m_recorder;
  }
  std::string Folder() const { return m_folder / "DV"; }
  BOOL Open(double lookBack) {
    const std::string signal = m_folder / "REC.SIG";
    BOOL ok = FALSE;
    m_program.Call([&] { ok = m_recorder->Open(&m_acquisition, lookBack, signal.c_str(), 0.0, m_program.Window(), &m_program); });
    return ok;
  }
  __int64 StopAndClose() {
    __int64 size = -1;
    m_program.Call([&] {
      m_recorder->StopCapture();
      m_recorder->Stop();
      m_recorder->Close(&size);
    });
    return size;
  }
  // Closes an opened recorder (as the program does before Destroy).
  void Close() {
    __int64 size = 0;
    m_program.Call([&] { m_recorder->Close(&size); });
  }
  void Destroy() {
    m_program.Call([&] { m_recorder->Destroy(); });
    m_recorder = nullptr;
  }
  std::string LastError() {
    CString text;
    m_recorder->GetLastErrorText(text);
    return text.GetString();
  }
  // A file the capture closed: its bytes in the video folder, then the handler.
  void Closed(const char16_t* name, LONGLONG first, LONGLONG total, LONGLONG dropped = 0) {
    const std::u16string wide(name);
    testsupport::WriteBytes(Folder() + "/" + std::string(wide.begin(), wide.end()), std::string(1000, 'v'));
    CMpeg4Recorder::OnFileClosed(first, dropped, total, name);
  }
  std::set<std::string> AviFiles() {
    std::set<std::string> names;
    if (!std::filesystem::exists(Folder())) return names;
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
      if (entry.path().extension() == ".avi") names.insert(entry.path().filename().string());
    return names;
  }

  CWinApp m_app{"recorder"};
  testsupport::TempFolder m_folder{"mp4rec"};
  testsupport::TempFolder m_scripts{"dvcontrol"};
  std::string m_user;
  std::string m_driver;
  platform::media::MediaScript m_script;
  std::unique_ptr<platform::TestClock> m_clock;
  vltest::RecorderProgram m_program{false};
  TickAcquisition m_acquisition;
  CMpeg4Recorder* m_recorder = nullptr;
  vltest::AssertCounter m_asserts;
};

// ---- the look-back and the sections ----

TEST_F(Mpeg4RecorderTest, PendingFilesFollowTheLookBackAndTheSections) {
  CMpeg4Recorder& r = MakeRecorder({{"FileDuration", "60"}});
  ASSERT_TRUE(Open(60.0));
  EXPECT_EQ(r.GetPendingMaximum(), 2);
  EXPECT_EQ(ScriptRuns(), m_scripts.path() + "\n");  // run in its own folder
  // The frame clock: 25 frames per second from T.
  const CSDateTime t = m_acquisition.GetTickCount();
  for (int s = 1; s <= 3; ++s) ASSERT_TRUE(r.GetIndex()->AddFrameSample(25 * s, t + CSTimeSpan(s), 25.0, TRUE));
  auto at = [&](double seconds) { return t + CSTimeSpan(seconds); };

  // Files of 10 s closed before any section wait; the third pushes the oldest out.
  Closed(u"DV0.avi", 0, 250, 101);
  Closed(u"DV1.avi", 250, 250, 100);
  EXPECT_EQ(r.GetPendingNames(), "DV0.avi DV1.avi");
  Closed(u"DV2.avi", 500, 250, 2);
  EXPECT_EQ(r.GetPendingNames(), "DV1.avi DV2.avi");
  EXPECT_EQ(AviFiles(), (std::set<std::string>{"DV1.avi", "DV2.avi"}));
  // Only the file above the limit (100, written by Open) was counted.
  EXPECT_EQ(GetPrivateProfileInt("Config", "DV Dropped Frames Limit", 0, (m_user + "DVDropLimit.ini").c_str()), 100u);
  EXPECT_EQ(GetPrivateProfileInt("Previous Settings", "DV Had Dropped Frames", 0, (m_user + "capturog.ini").c_str()), 1u);

  // A section beginning at 24 s keeps the pending file that ends after it and deletes the one before.
  BOOL closed = TRUE;
  CSDateTime last;
  m_program.Call([&] {
    EXPECT_FALSE(r.GetSectionState(&closed, &last));
    r.BeginSection(at(24.0));
  });
  EXPECT_EQ(r.GetPendingNames(), "");
  EXPECT_EQ(AviFiles(), (std::set<std::string>{"DV2.avi"}));
  m_program.Call([&] {
    r.EndSection(at(35.0));
    EXPECT_TRUE(r.GetSectionState(&closed, &last));
  });
  EXPECT_TRUE(closed);
  EXPECT_EQ(last.GetValue(), at(35.0).GetValue());
  // The next section begins before the capture reports the file [30 s, 40 s] of the first one: the file
  // joins the recording, the new section keeps its end.
  m_program.Call([&] { r.BeginSection(at(42.0)); });
  Closed(u"DV3.avi", 750, 250);
  ASSERT_EQ(r.GetIndex()->GetNumSections(), 2);
  EXPECT_EQ(r.GetIndex()->GetSectionAt(1).end.GetValue(), at(42.0).GetValue());
  Closed(u"DV4.avi", 1000, 250);  // inside the open section: its end follows the file
  EXPECT_EQ(r.GetIndex()->GetSectionAt(1).end.GetValue(), r.GetIndex()->GetFrameTime(1249).GetValue());
  m_program.Call([&] { r.EndSection(at(48.0)); });
  Closed(u"DV5.avi", 1250, 250);  // after the sections: pending again
  EXPECT_EQ(r.GetPendingNames(), "DV5.avi");

  // Close drops the pending file that touches no section.
  __int64 size = -1;
  m_program.Call([&] { r.Close(&size); });
  EXPECT_EQ(size, 3000);
  EXPECT_EQ(AviFiles(), (std::set<std::string>{"DV2.avi", "DV3.avi", "DV4.avi"}));
  std::unique_ptr<CMpeg4VideoIdx, vltest::Releaser> index(CMpeg4VideoIdx::Open((Folder() + "/DV.MPX").c_str()));
  ASSERT_NE(index, nullptr);
  ASSERT_EQ(index->GetNumSections(), 2);
  EXPECT_EQ(index->GetSectionAt(0).begin.GetValue(), at(24.0).GetValue());
  EXPECT_EQ(index->GetSectionAt(0).end.GetValue(), at(35.0).GetValue());
  EXPECT_EQ(index->GetSectionAt(1).begin.GetValue(), at(42.0).GetValue());
  EXPECT_EQ(index->GetSectionAt(1).end.GetValue(), at(48.0).GetValue());
  ASSERT_EQ(index->GetNumFiles(), 3);
  EXPECT_EQ(index->GetVideoFileName(0), "DV2.avi");
  EXPECT_EQ(index->GetVideoFileAt(0).droppedFrames, 2);
  EXPECT_EQ(index->GetVideoFileName(1), "DV3.avi");
  EXPECT_EQ(index->GetVideoFileName(2), "DV4.avi");
  EXPECT_EQ(index->GetVideoSize(), 3000u);
  EXPECT_EQ(Lines(Folder() + "/DVInfo.log"),
            (std::vector<std::string>{"DV0.avi: START= 0,\t NBDROPS= 101,\t NBTOTAL= 250",
                                      "DV1.avi: START= 250,\t NBDROPS= 100,\t NBTOTAL= 250",
                                      "DV2.avi: START= 500,\t NBDROPS= 2,\t NBTOTAL= 250",
                                      "DV3.avi: START= 750,\t NBDROPS= 0,\t NBTOTAL= 250",
                                      "DV4.avi: START= 1000,\t NBDROPS= 0,\t NBTOTAL= 250",
                                      "DV5.avi: START= 1250,\t NBDROPS= 0,\t NBTOTAL= 250"}));
  EXPECT_EQ(m_asserts.count(), 0);
}

// A file that the capture closes while a section is being begun belongs to the recording when the section
// reaches into it (its look-back). The sync tick holds the recorder's lock while the section is begun, and
// the file's notice is handled in between, as if the handler got the lock before the begin (here on the
// tick's own thread, the lock being re-entrant). A section that shows as open before the begin has the lock
// makes the handler judge the file against sections without the new one: the file was deleted, and the
// recording then had no video at all.
TEST_F(Mpeg4RecorderTest, AFileClosingWhileASectionBeginsJoinsThatSection) {
  CMpeg4Recorder& r = MakeRecorder({{"FileDuration", "10"}});
  ASSERT_TRUE(Open(60.0));
  const CSDateTime t = m_acquisition.GetTickCount();
  for (int s = 1; s <= 3; ++s) ASSERT_TRUE(r.GetIndex()->AddFrameSample(25 * s, t + CSTimeSpan(s), 25.0, TRUE));
  auto at = [&](double seconds) { return t + CSTimeSpan(seconds); };
  Closed(u"DV0.avi", 0, 250);  // [0 s, 10 s]: pending
  ASSERT_EQ(r.GetPendingNames(), "DV0.avi");

  std::atomic<bool> locked{false};
  m_acquisition.onceAsked = [&] {
    locked = true;
    // The begin cannot show while the tick holds the lock, unless it shows before it takes the lock: the
    // wait is bounded for the sound case, in which the begin waits for the tick.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    BOOL closed = TRUE;
    while (std::chrono::steady_clock::now() < limit && !(r.GetSectionState(&closed, nullptr) && !closed))
      std::this_thread::yield();
    Closed(u"DV1.avi", 250, 250);  // [10 s, 20 s]: the section's begin at 15 s lies in it
  };
  m_acquisition.hookArmed = true;
  std::thread tick([] { CMpeg4Recorder::OnSyncTick(0, 0, 0, 0, 0); });
  vltest::AwaitCondition([&] { return locked.load(); });
  m_program.Call([&] { r.BeginSection(at(15.0)); });
  tick.join();
  m_program.Call([&] { r.EndSection(at(18.0)); });

  EXPECT_EQ(r.GetPendingNames(), "");
  EXPECT_EQ(AviFiles(), (std::set<std::string>{"DV1.avi"}));
  __int64 size = -1;
  m_program.Call([&] { r.Close(&size); });
  EXPECT_EQ(size, 1000);
  std::unique_ptr<CMpeg4VideoIdx, vltest::Releaser> index(CMpeg4VideoIdx::Open((Folder() + "/DV.MPX").c_str()));
  ASSERT_NE(index, nullptr);
  ASSERT_EQ(index->GetNumFiles(), 1);
  EXPECT_EQ(index->GetVideoFileName(0), "DV1.avi");
  ASSERT_EQ(index->GetNumSections(), 1);
  EXPECT_EQ(index->GetSectionAt(0).begin.GetValue(), at(15.0).GetValue());
  EXPECT_EQ(m_asserts.count(), 0);
}

TEST_F(Mpeg4RecorderTest, ThePendingMaximumCountsFilesOfTheLookBack) {
  const struct {
    double lookBack;
    const char* duration;  // null: no key
    int expected;
  } cases[] = {{30.0, "120", 1}, {300.0, "120", 3}, {300.0, nullptr, 3}, {300.0, "0", 3},
               {300.0, "-5", 3}, {2.0, "1", 3},     {0.0, "1", 1}};
  for (const auto& c : cases) {
    std::map<std::string, std::string> capture;
    if (c.duration) capture["FileDuration"] = c.duration;
    CMpeg4Recorder& r = MakeRecorder(capture);
    ASSERT_TRUE(Open(c.lookBack));
    EXPECT_EQ(r.GetPendingMaximum(), c.expected) << c.lookBack << " " << (c.duration ? c.duration : "none");
    Close();
    Destroy();
  }
}

TEST_F(Mpeg4RecorderTest, TheDropLimitFollowsTheDeviceAndItsStandard) {
  const struct {
    const char* device;
    const char* standard;
    int stored;  // 0: no key
    int expected;
  } cases[] = {{"ConvertX PX-USB", "2", 0, 700},   {"ConvertX PX-USB", "0", 650, 650}, {"Grabber 2000", "0", 800, 100},
               {"ConvertX PX-USB", "2", 650, 700}, {"ConvertX PX-USB", "2", 800, 800}, {"ConvertX PX-USB", "0", 0, 100},
               {"Grabber 2000", "2", 50, 50}};
  const std::string limits = m_user + "DVDropLimit.ini";
  for (const auto& c : cases) {
    std::filesystem::remove(limits);
    if (c.stored) WritePrivateProfileString("Config", "DV Dropped Frames Limit", std::to_string(c.stored).c_str(), limits.c_str());
    MakeRecorder({{"Video Device", c.device}, {"Video Standard", c.standard}});
    // The limit is written before the graph is built (a ConvertX is no device here).
    if (Open(30.0)) Close();
    EXPECT_EQ(GetPrivateProfileInt("Config", "DV Dropped Frames Limit", 0, limits.c_str()), static_cast<UINT>(c.expected))
        << c.device << " " << c.standard << " " << c.stored;
    Destroy();
  }
}

TEST_F(Mpeg4RecorderTest, OpenFailuresGiveTheirTextsAndLeaveNoVideoFolder) {
  // No such compressor.
  MakeRecorder({{"Video Codec", "MPEG-9"}});
  EXPECT_FALSE(Open(30.0));
  EXPECT_EQ(LastError(), Mpeg4Text(22106));
  EXPECT_EQ(ScriptRuns(), "");
  Destroy();
  // No encoder script: the text stays the recorder's first.
  std::filesystem::remove(m_scripts / "MPEG4LoadEnc.bat");
  MakeRecorder();
  EXPECT_FALSE(Open(30.0));
  EXPECT_EQ(LastError(), Mpeg4Text(23782));
  EXPECT_FALSE(std::filesystem::exists(Folder()));
  Destroy();
  WriteScript();
  // No such camera: the graph cannot be built.
  MakeRecorder({{"Video Device", "Kamera 9"}});
  EXPECT_FALSE(Open(30.0));
  EXPECT_EQ(LastError(), Mpeg4Text(23783));
  EXPECT_EQ(m_recorder->GetMonitor(), nullptr);
  EXPECT_FALSE(std::filesystem::exists(Folder()));
  Destroy();
  EXPECT_EQ(m_asserts.count(), 0);
}

// The encoder script runs with the user's rights: one that another user could have changed (written by
// others, another user's, or in a folder others may write) is not started, as a decoder library there would
// not be loaded; the open fails as without a script.
TEST_F(Mpeg4RecorderTest, AnEncoderScriptThatOtherUsersMayChangeIsNotStarted) {
  const std::string script = m_scripts / "MPEG4LoadEnc.bat";
  struct Case {
    const char* what;
    std::function<bool()> plant;
  };
  const Case cases[] = {
      {"written by others",
       [&] {
         std::filesystem::permissions(script, std::filesystem::perms(0757));
         return true;
       }},
      {"another user's", [&] { return testsupport::GiveToOtherUser(script); }},
      {"in a folder others may write",
       [&] {
         std::filesystem::permissions(m_scripts.path(), std::filesystem::perms(0777));
         return true;
       }},
  };
  for (const Case& c : cases) {
    // A script of this user's, in a private folder, before the case plants its own.
    std::filesystem::permissions(m_scripts.path(), std::filesystem::perms(0700));
    std::filesystem::remove(script);
    WriteScript();
    ASSERT_TRUE(c.plant()) << c.what;
    MakeRecorder();
    EXPECT_FALSE(Open(30.0)) << c.what;
    EXPECT_EQ(LastError(), Mpeg4Text(23782)) << c.what;
    EXPECT_EQ(ScriptRuns(), "") << c.what;
    Destroy();
  }
  std::filesystem::permissions(m_scripts.path(), std::filesystem::perms(0700));
  std::filesystem::remove(script);
  WriteScript();
  EXPECT_EQ(m_asserts.count(), 0);
}

// ---- the sync tick ----

// On the test clock: one tick a second; the first reading across a millisecond is logged and skipped; a frame
// count that stays the same (the scripted camera counts its 20 frames at once) ends the ticks after five
// repeats with the notice to the main window.
TEST_F(Mpeg4RecorderTest, TheSyncTickTiesFramesToTheAcquisitionEachSecond) {
  m_clock = std::make_unique<StillClock>();
  platform::SetClock(m_clock.get());
  m_acquisition.clock = m_clock.get();
  CMpeg4Recorder& r = MakeRecorder();
  ASSERT_TRUE(Open(30.0));
  BOOL started = FALSE, result = TRUE;
  m_program.Call([&] {
    started = r.Start();
    result = r.StartCapture();
  });
  ASSERT_TRUE(started);
  EXPECT_FALSE(result);  // as the recorder program knows it
  EXPECT_TRUE(r.IsSyncTicking());
  const int base = m_acquisition.readings;
  m_acquisition.lag = true;
  std::vector<double> times;
  for (int tick = 1; tick <= 7; ++tick) {
    m_clock->Advance(1000);
    vltest::AwaitCondition([&] { return r.GetSyncTicksDone() >= tick; });
    times.push_back(m_acquisition.last);
  }
  ASSERT_TRUE(uitest::PumpUntil([&] { return m_program.Ended() == 1; }, 5000));
  EXPECT_FALSE(r.IsSyncTicking());
  EXPECT_EQ(m_acquisition.readings, base + 7);  // one reading a tick

  std::vector<std::string> expected;
  auto stamp = [](double time) { return std::string(videolink::DateTimeOf(time).AsString(0x12)); };
  expected.push_back(stamp(times[0]) + " - Rejected out of sync time stamps (delay = 3 ms)");
  for (int repeat = 2; repeat < 7; ++repeat) expected.push_back(stamp(times[repeat]) + " - DV FrameCount remained the same: 20 frames");
  EXPECT_EQ(Lines(Folder() + "/DVIdx.log"), expected);
  EXPECT_EQ(r.GetIndex()->GetFrameRate(), 29.97f);
  EXPECT_EQ(StopAndClose(), 0);
  EXPECT_EQ(m_program.Ended(), 1);
}

// ---- a recording without sections, the monitor and the device's format ----

TEST_F(Mpeg4RecorderTest, ARecordingWithoutSectionsLeavesNoVideoFolder) {
  simdv::Settings device = Mpeg4Device();
  device.videoBitRate = 4711;
  CMpeg4Recorder& r = MakeRecorder({}, device);
  ASSERT_TRUE(Open(30.0));
  EXPECT_TRUE(std::filesystem::exists(Folder() + "/DV.MPX"));
  EXPECT_EQ(r.GetVideoFormat(), 4711);
  ASSERT_NE(r.GetMonitor(), nullptr);
  EXPECT_TRUE(r.GetMonitor()->IsWindowDisplayed());
  EXPECT_TRUE(r.ShowPreview(FALSE, nullptr));  // not running: nothing changes
  EXPECT_TRUE(r.GetMonitor()->IsWindowDisplayed());
  m_program.Call([&] { ASSERT_TRUE(r.Start()); });
  __int64 bytes = -1;
  double seconds = -1;
  r.GetRecordedSize(&bytes, &seconds);
  EXPECT_EQ(bytes, 0);
  EXPECT_EQ(seconds, 0.0);
  EXPECT_EQ(r.GetDataRate(), 0);
  m_program.Call([&] { r.ShowPreview(FALSE, nullptr); });
  EXPECT_FALSE(r.GetMonitor()->IsWindowDisplayed());
  m_program.Call([&] { r.ShowPreview(TRUE, nullptr); });
  EXPECT_TRUE(r.GetMonitor()->IsWindowDisplayed());
  EXPECT_EQ(StopAndClose(), 0);
  EXPECT_FALSE(std::filesystem::exists(Folder()));
  EXPECT_EQ(m_program.Texts(), (std::vector<std::string>{kStarted, kStopped}));
  for (const vltest::StatusText& s : m_program.Statuses()) EXPECT_EQ(s.source, "Digitales Video");
  EXPECT_EQ(m_asserts.count(), 0);
}

TEST_F(Mpeg4RecorderTest, ADeviceThatDoesNotAnswerGivesTheFormatFour) {
  simdv::Settings settings;
  settings.flags = 7;  // its information record is refused
  const std::string driver = Install({}, settings, "refusing");
  auto* device = new CDvRecordingDevice;
  ASSERT_TRUE(device->Open(driver.c_str()));
  CString error;
  m_recorder = CMpeg4Recorder::Create(device, driver.c_str(), error);
  ASSERT_NE(m_recorder, nullptr);
  EXPECT_EQ(m_recorder->GetVideoFormat(), 4);
  Destroy();
  EXPECT_EQ(simdv::LoggedMessages(driver).back(), DVDRV_FREE);
}

// ---- the factory ----

TEST_F(Mpeg4RecorderTest, TheFactoryBuildsTheRecorderThatFitsTheDevice) {
  const struct {
    int flags;
    bool removeSettings;
    const char* made;  // "mpeg4", "mpeg12" or null
    std::string error;
  } cases[] = {{DVDEV_MPEG4, false, "mpeg4", ""},
               {DVDEV_MPEG1 | DVDEV_MPEG4, false, "mpeg12", ""},
               {DVDEV_MPEG2, false, "mpeg12", ""},
               {8, false, nullptr, "Nicht unterst\xFCtztes DV-Format."},
               {DVDEV_MPEG4, true, nullptr, Mpeg4ErrorText(9)}};
  int n = 0;
  for (const auto& c : cases) {
    simdv::Settings settings;
    settings.flags = c.flags;
    settings.removeSettings = c.removeSettings;
    const std::string driver = Install({}, settings, "factory" + std::to_string(n++));
    CString error;
    CDvRecorder* recorder = CDvRecorder::Create(error, driver.c_str());
    EXPECT_EQ(error.GetString(), c.error) << c.flags;
    if (!c.made) {
      EXPECT_EQ(recorder, nullptr);
      EXPECT_EQ(simdv::LoggedMessages(driver).back(), DVDRV_FREE) << c.flags;  // closed
      continue;
    }
    ASSERT_NE(recorder, nullptr) << c.flags;
    EXPECT_EQ(dynamic_cast<CMpeg4Recorder*>(recorder) != nullptr, std::string(c.made) == "mpeg4") << c.flags;
    EXPECT_EQ(dynamic_cast<CMpgRecorder*>(recorder) != nullptr, std::string(c.made) == "mpeg12") << c.flags;
    EXPECT_EQ(simdv::LoggedMessages(driver).back(), DVDRV_GETINFO);
    recorder->Destroy();
    EXPECT_EQ(simdv::LoggedMessages(driver).back(), DVDRV_FREE);
  }
  // A library that cannot be loaded.
  testsupport::WriteBytes(m_folder / "broken.so", "no library");
  CString error;
  EXPECT_EQ(CDvRecorder::Create(error, (m_folder / "broken.so").c_str()), nullptr);
  EXPECT_EQ(error.GetString(), Mpeg4ErrorText(1));
}

}  // namespace

// ---- a whole recording of the test sources ----

class Mpeg4Recording : public Mpeg4RecorderTest {
 protected:
  void SetUp() override {
    Mpeg4RecorderTest::SetUp();
    platform::media::UseScriptedBackend(nullptr);
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, platform::media::kMediaSettingsKey, 0, nullptr, 0,
                                            KEY_ALL_ACCESS, nullptr, &key, nullptr));
    const DWORD on = 1;
    RegSetValueEx(key, platform::media::kTestSourcesValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
    RegCloseKey(key);
    vltest::SilenceAudioOutput();
  }
  void TearDown() override {
    HKEY key;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, platform::media::kMediaSettingsKey, 0, KEY_ALL_ACCESS, &key) == ERROR_SUCCESS) {
      RegDeleteValue(key, platform::media::kTestSourcesValue);
      RegCloseKey(key);
    }
    Mpeg4RecorderTest::TearDown();
  }
  static bool HasEncoders() {
    CComPtr<IBaseFilter> probe;
    return SUCCEEDED(probe.CoCreateInstance(CLSID_Mpeg4VideoEncoder, nullptr, CLSCTX_INPROC_SERVER));
  }
  size_t ClosedFiles() { return Lines(Folder() + "/DVInfo.log").size(); }
  // Handles messages until that many files have closed in all.
  void AwaitFiles(size_t count) { ASSERT_TRUE(uitest::PumpUntil([&] { return ClosedFiles() >= count; }, 30'000)) << count; }
};

// Files of 1 s with a look-back of 2 s: two sections, each a few files long, with files before, between and
// after them. The index lists both sections and exactly the files that overlap them; the others are gone;
// every kind of packet reached the program; the review player finds each kept file and plays. Runs in real time (the
// sources are live, some 18 files of a second are recorded, then played in part): about 30 s.
TEST_F(Mpeg4Recording, KeepsTheFilesOfTheSectionsAndPlaysAcrossThem) {
  if (!HasEncoders()) GTEST_SKIP() << "GStreamer's encoders are not installed";
  CMpeg4Recorder& r = MakeRecorder({{"FileDuration", "1"}, {"Audio Sample Rate", "48000"}});
  ASSERT_TRUE(Open(2.0));
  EXPECT_EQ(r.GetPendingMaximum(), 3);
  m_program.Call([&] {
    ASSERT_TRUE(r.Start());
    r.StartCapture();
  });
  std::vector<CSDateTime> marks;
  auto mark = [&](bool begin) {
    const CSDateTime t = m_acquisition.GetTickCount();
    marks.push_back(t);
    m_program.Call([&] { begin ? r.BeginSection(t) : r.EndSection(t); });
  };
  // Sections are marked once the frame clock is known (two synchronisation samples a second apart), each
  // over some closed files: the capture reports a file at the next file's first key frame.
  ASSERT_TRUE(uitest::PumpUntil([&] { return r.GetIndex()->GetPeriod() > 0.0; }, 30'000));
  const size_t before = ClosedFiles() + 2;
  AwaitFiles(before);
  mark(true);
  AwaitFiles(before + 4);
  mark(false);
  AwaitFiles(before + 7);
  mark(true);
  AwaitFiles(before + 10);
  mark(false);
  AwaitFiles(before + 13);
  m_program.Call([&] { r.ShowPreview(FALSE, nullptr); });
  EXPECT_FALSE(r.GetMonitor()->IsWindowDisplayed());
  m_program.Call([&] { r.ShowPreview(TRUE, nullptr); });
  EXPECT_TRUE(r.GetMonitor()->IsWindowDisplayed());
  __int64 bytes = 0;
  double seconds = 0;
  r.GetRecordedSize(&bytes, &seconds);
  EXPECT_GT(bytes, 0);
  EXPECT_GT(seconds, 0.0);
  EXPECT_GT(r.GetDataRate(), 0);
  __int64 size = StopAndClose();
  EXPECT_EQ(m_program.Texts(), (std::vector<std::string>{kStarted, kStopped}));

  // Every kind of packet came.
  std::set<ULONGLONG> kinds;
  for (const auto& packet : m_program.Packets()) kinds.insert(packet.position);
  EXPECT_EQ(kinds, (std::set<ULONGLONG>{0, 10, 11}));

  std::unique_ptr<CMpeg4VideoIdx, vltest::Releaser> index(CMpeg4VideoIdx::Open((Folder() + "/DV.MPX").c_str()));
  ASSERT_NE(index, nullptr);
  ASSERT_EQ(index->GetNumSections(), 2);
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ(index->GetSectionAt(s).begin.GetValue(), marks[2 * s].GetValue()) << s;
    EXPECT_GT(index->GetSectionAt(s).end.GetValue(), marks[2 * s].GetValue()) << s;
    EXPECT_LE(index->GetSectionAt(s).end.GetValue(), marks[2 * s + 1].GetValue()) << s;
  }
  EXPECT_GT(index->GetPeriod(), 0.0);
  // The files listed are those on disk, each overlapping a section; the others closed are gone.
  std::set<std::string> listed;
  ULONGLONG listedBytes = 0;
  for (int f = 0; f < index->GetNumFiles(); ++f) {
    const tagVIDEOFILE file = index->GetVideoFileAt(f);
    listed.insert(file.name.GetString());
    listedBytes += std::filesystem::file_size(Folder() + "/" + file.name.GetString());
    EXPECT_TRUE(index->OverlapsSection(index->GetFrameTime(file.firstFrame),
                                       index->GetFrameTime(file.firstFrame + file.totalFrames), TRUE))
        << file.name.GetString();
  }
  EXPECT_EQ(AviFiles(), listed);
  EXPECT_GE(listed.size(), vltest::kKeepsPace ? 2u : 1u);
  EXPECT_LT(listed.size(), ClosedFiles() - 4) << "files before, between and after the sections were kept";
  EXPECT_EQ(index->GetVideoSize(), listedBytes);
  EXPECT_EQ(static_cast<ULONGLONG>(size), listedBytes);

  // The review player finds each kept file by the time asked, and plays on from the end of one file into the
  // next inside a section (in the plain build: under the sanitizers its graph does not reach its paused state
  // in time).
  if (!vltest::kKeepsPace) return;
  auto inOneSection = [&](CSDateTime from, CSDateTime to) {
    for (int s = 0; s < index->GetNumSections(); ++s)
      if (!(from < index->GetSectionAt(s).begin) && !(index->GetSectionAt(s).end < to)) return true;
    return false;
  };
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "Besitzer", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
  {
    CDvPlayerReview player(&owner, "Aufnahme", "", FALSE);
    ASSERT_TRUE(player.Initialize((Folder() + "/DV.MPX").c_str())) << testing::PrintToString(uitest::TakeMessageBoxTexts());
    int sought = 0;
    for (int f = 0; f < index->GetNumFiles(); ++f) {
      const tagVIDEOFILE file = index->GetVideoFileAt(f);
      const CSDateTime from = index->GetFrameTime(file.firstFrame + 2);
      const CSDateTime to = index->GetFrameTime(file.firstFrame + file.totalFrames / 2);
      if (!inOneSection(from, to)) continue;  // a file at a section's edge
      ASSERT_TRUE(player.Seek(from)) << file.name.GetString();
      EXPECT_EQ(player.GetTickCount().GetValue(), from.GetValue()) << file.name.GetString();
      ++sought;
    }
    EXPECT_GT(sought, 0);
    // From half a second before a file's end to a few frames into the next file.
    bool crossed = false;
    for (int f = 0; f + 1 < index->GetNumFiles() && !crossed; ++f) {
      const tagVIDEOFILE file = index->GetVideoFileAt(f);
      const tagVIDEOFILE next = index->GetVideoFileAt(f + 1);
      const LONGLONG half = std::max<LONGLONG>(1, std::llround(0.5 / index->GetPeriod()));
      const CSDateTime from = index->GetFrameTime(file.firstFrame + file.totalFrames - half);
      const CSDateTime to = index->GetFrameTime(next.firstFrame + 3);
      if (next.firstFrame > file.firstFrame + file.totalFrames || !inOneSection(from, to)) continue;
      ASSERT_TRUE(player.Seek(from)) << file.name.GetString();
      player.Play();
      EXPECT_TRUE(uitest::PumpUntil([&] { return player.GetTickCount() >= to; }, 20'000)) << file.name.GetString();
      EXPECT_EQ(player.GetPlayBackState(), State_Running) << file.name.GetString();
      player.Pause();
      crossed = true;
    }
    EXPECT_TRUE(crossed);
    if (player.IsWindowDisplayed()) player.SendMessage(WM_CLOSE);
  }
  owner.DestroyWindow();
  uitest::PumpMessages();
  EXPECT_TRUE(uitest::TakeUnexpectedDialogs().empty());
}

// The look-back player follows the recording of the test sources while files of 1 s close: it opens the index
// with the files listed so far, plays across them to the live end and pauses; the refresh finds the files
// closed since, and play goes on into them. Real time (live sources): some 10 s of recording, 3 s of
// playback; left to the plain build, as the review player's checks above.
TEST_F(Mpeg4Recording, TheLookBackPlayerFollowsTheFilesAsTheyClose) {
  if (!HasEncoders()) GTEST_SKIP() << "GStreamer's encoders are not installed";
  if (!vltest::kKeepsPace) GTEST_SKIP() << "the capture does not keep its pace under the sanitizers";
  CMpeg4Recorder& r = MakeRecorder({{"FileDuration", "1"}, {"Audio Sample Rate", "48000"}});
  ASSERT_TRUE(Open(2.0));
  m_program.Call([&] {
    ASSERT_TRUE(r.Start());
    r.StartCapture();
  });
  ASSERT_TRUE(uitest::PumpUntil([&] { return r.GetIndex()->GetPeriod() > 0.0; }, 30'000));
  AwaitFiles(ClosedFiles() + 1);
  m_program.Call([&] { r.BeginSection(m_acquisition.GetTickCount()); });
  const std::string mpx = Folder() + "/DV.MPX";
  auto listed = [&] {
    std::unique_ptr<CMpeg4VideoIdx, vltest::Releaser> index(CMpeg4VideoIdx::Open(mpx.c_str()));
    return index ? index->GetNumFiles() : 0;
  };
  ASSERT_TRUE(uitest::PumpUntil([&] { return listed() >= 2; }, 30'000));

  // The decoder script, which notes its folder as the encoder script does.
  const std::string decoderScript = m_scripts / "MPEG4LoadDec.bat";
  std::filesystem::copy_file(m_scripts / "MPEG4LoadEnc.bat", decoderScript);
  const std::string runs = ScriptRuns();
  CWnd owner;
  ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), "Besitzer", WS_POPUP, CRect(0, 0, 200, 100), nullptr, 0));
  const std::string here = std::filesystem::current_path().string();
  auto player = std::make_unique<CDvPlayerLookBack>(nullptr, &owner, "Look-back Aufnahme", 0);
  ASSERT_TRUE(player->Initialize(mpx.c_str())) << testing::PrintToString(uitest::TakeMessageBoxTexts());
  EXPECT_EQ(std::filesystem::current_path().string(), here);
  // The decoder script ran once, in its own folder.
  EXPECT_EQ(ScriptRuns(), runs + std::filesystem::path(m_scripts.path()).string() + "\n");
  const int files = DvPlayerLookBackProbe::Index(*player)->GetNumFiles();
  ASSERT_GE(files, 2);
  const LONGLONG count = DvPlayerLookBackProbe::FrameCount(*player);
  // From the first file's fifth frame (the recorder program puts the player on the time it looks back to).
  ASSERT_TRUE(player->Seek(DvPlayerLookBackProbe::Index(*player)->FrameToTime(5)));
  player->Play();
  EXPECT_TRUE(DvPlayerLookBackProbe::PausesAtTheLiveEnd(*player, 20'000));
  EXPECT_EQ(DvPlayerLookBackProbe::File(*player), files - 1);

  // A file more closed: the refresh (the 41st tick) lists it, and play goes on into it.
  ASSERT_TRUE(uitest::PumpUntil([&] { return listed() > files; }, 30'000));
  DvPlayerLookBackProbe::TickToRefresh(*player, 40);
  EXPECT_GT(DvPlayerLookBackProbe::FrameCount(*player), count);
  EXPECT_GT(DvPlayerLookBackProbe::Index(*player)->GetNumFiles(), files);
  player->Play();
  EXPECT_TRUE(uitest::PumpUntil([&] { return DvPlayerLookBackProbe::File(*player) == files; }, 20'000));
  EXPECT_TRUE(DvPlayerLookBackProbe::PausesAtTheLiveEnd(*player, 20'000));
  EXPECT_EQ(std::filesystem::current_path().string(), here);
  EXPECT_TRUE(uitest::TakeMessageBoxes().empty());
  if (player->IsWindowDisplayed()) player->SendMessage(WM_CLOSE);
  player.reset();
  owner.DestroyWindow();
  uitest::PumpMessages();

  m_program.Call([&] { r.EndSection(m_acquisition.GetTickCount()); });
  EXPECT_GT(StopAndClose(), 0);
}

// The real-time player takes every packet the recorder posts as it arrives (as the recorder program hands them
// on): it builds its splitter-source graph at the format packet and shows the pictures of the test sources as
// they come (counted once the recorder's monitor is hidden). Runs in real time: the recorder's start and 2 s of
// pictures (about 4 s).
TEST_F(Mpeg4Recording, TheRealTimePlayerShowsThePicturesAsTheyCome) {
  if (!HasEncoders()) GTEST_SKIP() << "GStreamer's encoders are not installed";
  if (!vltest::kKeepsPace) GTEST_SKIP() << "real-time pictures are checked in the plain build";
  const std::string settings = m_user + "DVRT.INI";
  std::filesystem::remove(settings);
  testsupport::WriteBytes(m_scripts / "MPEG4LoadDec.bat", "#!/bin/sh\n");
  std::filesystem::permissions(m_scripts / "MPEG4LoadDec.bat", std::filesystem::perms::owner_all);
  CMpeg4Recorder& r = MakeRecorder({{"FileDuration", "2"}, {"Audio Sample Rate", "48000"}});
  auto player = std::make_unique<CDvPlayerRealTime>(nullptr, nullptr, "Echtzeit", "Muster, Hans");
  // Video packets handed to the player, and the pictures shown.
  std::atomic<long long> handed{0}, shown{0};
  m_program.SetPacketHook([&](const CDvData& packet) {
    if ((packet.m_position & 0xFFFF) == kDvVideoPacket) ++handed;
    player->AppendStream(packet);
  });
  ASSERT_TRUE(Open(2.0));
  // The recorder's monitor is hidden, so that the pictures shown are the player's (packets reach it once the
  // test handles messages).
  m_program.Call([&] {
    ASSERT_TRUE(r.Start());
    r.StartCapture();
  });
  ASSERT_TRUE(uitest::PumpUntil([&] { return r.GetMonitor() && r.GetMonitor()->IsWindowDisplayed(); }, 10'000));
  m_program.Call([&] { r.ShowPreview(FALSE, nullptr); });
  ASSERT_FALSE(r.GetMonitor()->IsWindowDisplayed());
  platform::media::SetImageCallback([&](const platform::media::VideoFrame&) { ++shown; });
  EXPECT_TRUE(uitest::PumpUntil([&] { return shown >= 25; }, 30'000)) << shown << " shown of " << handed;
  EXPECT_EQ(player->GetPlayBackState(), State_Running);
  // The pictures go on coming with the packets: a second's more packets bring a second's more pictures.
  const long long handedBefore = handed, shownBefore = shown;
  EXPECT_TRUE(uitest::PumpUntil([&] { return handed >= handedBefore + 25 && shown >= shownBefore + 25; }, 10'000))
      << shown - shownBefore << " shown of " << handed - handedBefore;
  EXPECT_EQ(uitest::TakeMessageBoxTexts(), std::vector<std::string>{});
  player->SendMessage(WM_CLOSE);
  platform::media::SetImageCallback(nullptr);
  m_program.SetPacketHook(nullptr);
  player.reset();
  char text[256] = {};
  GetPrivateProfileString("DvRealTimePlayerSettings", "SizeToView", "", text, sizeof text, settings.c_str());
  EXPECT_STRNE("", text);
  StopAndClose();
  std::filesystem::remove(settings);
}
