// The alarm sounds: each event's settings in "hwsetup.ini", the file looping until its length times the
// repeat count has passed on the stop timer, and the machine's volume, mute and audio test.
#include "workbench/framework/alarmsound.h"

#include <string>
#include <vector>

#include "alarmtest.h"
#include "commons/commonsutil.h"

namespace {

using platform::media::SoundEvent;
using platform::media::SoundRecorder;

// The play time is not shown; these read it from the sound's own measurement.
class MeasuredSound : public CAlarmSound {
 public:
  using CAlarmSound::CAlarmSound;
  unsigned long Length() { return GetSoundLength(GetSoundPathFile()); }
};

class AlarmSoundTest : public workbenchtest::AlarmTest {
 protected:
  void SetUp() override {
    AlarmTest::SetUp();
    ASSERT_TRUE(window.CreateEx(0, nullptr, "Alarm", WS_POPUP, CRect(0, 0, 20, 20), nullptr, 0));
  }
  void TearDown() override {
    window.DestroyWindow();
    AlarmTest::TearDown();
  }
  CWnd window;
};

TEST_F(AlarmSoundTest, SettingsComeFromTheProfileOrTheEventsDefaults) {
  const std::string sounds = std::string(KvtGetModuleDir()) + "Sounds\\";
  const std::string own = PlayableFile("own.wav");
  WriteProfile(
      "[AlarmEvent1]\r\nEnabled=00\r\n"
      "[AlarmEvent2]\r\nEnabled= 0\r\nRepeatCount=4\r\n"
      "[AlarmEvent5]\r\nEnabled=0\r\nSoundPathFile=" + own + "\r\nRepeatCount=-2\r\n"
      "[AlarmEvent9]\r\nRepeatCount=7x\r\n");
  const struct {
    int event;
    BOOL enabled;
    std::string path;
    int repeatCount;
  } cases[] = {
      {1, TRUE, sounds + "Korvanta_PB_Alarm.wav", 1},
      {2, TRUE, sounds + "Korvanta_PROC_Alarm.wav", 4},
      {3, TRUE, sounds + "DiskFull.wav", 10},
      {4, TRUE, sounds + "LivePltGraph.wav", 5},
      {5, FALSE, own, -2},
      {6, TRUE, sounds + "Sound Test.wav", 1},
      {7, TRUE, sounds + "NewMessage.wav", 1},
      {8, TRUE, "", 1},
      {9, TRUE, "", 7},
  };
  for (const auto& c : cases) {
    MeasuredSound sound(window.m_hWnd, c.event);
    EXPECT_EQ(c.enabled, sound.GetEnabled()) << c.event;
    EXPECT_EQ(CString(c.path.c_str()), sound.GetSoundPathFile()) << c.event;
    EXPECT_EQ(c.repeatCount, sound.GetRepeatCount()) << c.event;
    EXPECT_FALSE(sound.IsPlaying());
  }
  // Neither a missing file, nor one that is no wave file, nor no file at all can be measured.
  EXPECT_EQ(1000u, MeasuredSound(window.m_hWnd, 1).Length());
  EXPECT_EQ(1000u, MeasuredSound(window.m_hWnd, 5).Length());
  EXPECT_EQ(1000u, MeasuredSound(window.m_hWnd, 8).Length());
}

TEST_F(AlarmSoundTest, MissingKeysPlayTheirDefaultLengths) {
  // Without a profile the files are missing (1000 ms) and every key takes its default: event 3 ends after
  // ten lengths, event 4 after five, the others after one.
  for (const auto& [event, lengths] : std::vector<std::pair<int, ULONGLONG>>{{3, 10}, {4, 5}, {6, 1}, {8, 1}}) {
    CAlarmSound sound(window.m_hWnd, event);
    sound.Play();
    Advance(lengths * 1000);
    EXPECT_TRUE(sound.IsPlaying()) << event;
    Advance(10);
    EXPECT_FALSE(sound.IsPlaying()) << event;
  }
}

TEST_F(AlarmSoundTest, SaveSettingsWritesTheEventsKeysInOrder) {
  WriteProfile("[Other]\r\nKey=1\r\n");
  {
    CAlarmSound sound(window.m_hWnd, 4);
    sound.SetEnabled(FALSE);
    sound.SetPathFile("D:\\Klang\\Piep.wav");
    sound.SetRepeatCount(12);
    sound.SaveSettings();
  }
  const std::string text = ReadProfile();
  const size_t section = text.find("[AlarmEvent4]");
  ASSERT_NE(std::string::npos, section) << text;
  const size_t enabled = text.find("Enabled=0", section);
  const size_t path = text.find("SoundPathFile=D:\\Klang\\Piep.wav", section);
  const size_t repeat = text.find("RepeatCount=12", section);
  EXPECT_LT(enabled, path) << text;
  EXPECT_LT(path, repeat) << text;
  EXPECT_NE(std::string::npos, repeat) << text;
  EXPECT_NE(std::string::npos, text.find("[Other]\r\nKey=1")) << text;

  CAlarmSound again(window.m_hWnd, 4);
  EXPECT_FALSE(again.GetEnabled());
  EXPECT_EQ(CString("D:\\Klang\\Piep.wav"), again.GetSoundPathFile());
  EXPECT_EQ(12, again.GetRepeatCount());
}

TEST_F(AlarmSoundTest, AWaveFileLoopsForItsLengthTimesTheRepeatCount) {
  const std::string wave = folder / "Zwei Sekunden.wav";
  const std::string failure = platform::media::WriteTestMedia(platform::media::TestMedia::Wave, wave, 2);
  ASSERT_EQ("", failure);
  WriteProfile("[AlarmEvent2]\r\nSoundPathFile=" + wave + "\r\nRepeatCount=3\r\n");
  MeasuredSound sound(window.m_hWnd, 2);
  EXPECT_EQ(2000u, sound.Length());

  sound.Play();
  EXPECT_TRUE(sound.IsPlaying());
  EXPECT_EQ(recorder.Take(), (std::vector<SoundEvent>{{SoundEvent::File, wave, true, false, 0, 0}}));
  Advance(6000);
  EXPECT_TRUE(sound.IsPlaying()) << "stopped at the play time, not after it";
  EXPECT_EQ(wave, recorder.Playing());
  Advance(10);
  EXPECT_FALSE(sound.IsPlaying());
  EXPECT_EQ("", recorder.Playing());
  EXPECT_EQ(recorder.Take(), (std::vector<SoundEvent>{{SoundEvent::Stop, "", false, false, 0, 0}}));

  // Play on a playing sound starts the file again, and its time with it.
  sound.Play();
  Advance(5000);
  sound.Play();
  EXPECT_EQ(recorder.Take(), (std::vector<SoundEvent>{{SoundEvent::File, wave, true, false, 0, 0},
                                                      {SoundEvent::Stop, "", false, false, 0, 0},
                                                      {SoundEvent::File, wave, true, false, 0, 0}}));
  Advance(6000);
  EXPECT_TRUE(sound.IsPlaying());
  Advance(10);
  EXPECT_FALSE(sound.IsPlaying());
}

TEST_F(AlarmSoundTest, RepeatCountZeroStopsAtTheFirstTick) {
  WriteProfile("[AlarmEvent6]\r\nSoundPathFile=" + PlayableFile("a.wav") + "\r\nRepeatCount=0\r\n");
  CAlarmSound sound(window.m_hWnd, 6);
  sound.Play();
  EXPECT_TRUE(sound.IsPlaying());
  Advance(9);
  EXPECT_TRUE(sound.IsPlaying());
  Advance(1);
  EXPECT_FALSE(sound.IsPlaying());
}

TEST_F(AlarmSoundTest, ADisabledSoundDoesNotPlay) {
  WriteProfile("[AlarmEvent5]\r\nEnabled=0\r\nSoundPathFile=" + PlayableFile("a.wav") + "\r\n");
  CAlarmSound sound(window.m_hWnd, 5);
  sound.Play();
  EXPECT_FALSE(sound.IsPlaying());
  EXPECT_TRUE(recorder.Take().empty());

  sound.SetEnabled(TRUE);
  sound.Play();
  EXPECT_TRUE(sound.IsPlaying());
  sound.SetEnabled(FALSE);
  EXPECT_FALSE(sound.IsPlaying());
  EXPECT_EQ("", recorder.Playing());
  // Stopped for good: no timer is left to stop it again.
  recorder.Take();
  Advance(2000);
  EXPECT_TRUE(recorder.Take().empty());
}

TEST_F(AlarmSoundTest, AFailedStartLeavesNoTimerBehind) {
  recorder.RemoveOutput();
  auto* sound = new CAlarmSound(window.m_hWnd, 1);
  sound->Play();
  EXPECT_FALSE(sound->IsPlaying());
  const UINT_PTR timer = reinterpret_cast<UINT_PTR>(sound);
  delete sound;
  // Destruction killed the stop timer: it neither ticks into the deleted object nor can be killed again.
  Advance(1000);
  EXPECT_FALSE(::KillTimer(window.m_hWnd, timer));
}

TEST_F(AlarmSoundTest, VolumeAndMuteReachTheSpeakersAndTheWaveOutput) {
  // A card whose speaker volume has the control's own range shows the level as it is set.
  recorder.SetMixerElement("Master", SoundRecorder::Element{0, 65535, 0, true});
  const struct {
    unsigned int percent;
    LONG level;
  } volumes[] = {{50, 32767}, {100, 65535}, {150, 65535}, {0, 0}, {4294967295u, 65535}};
  for (const auto& v : volumes) {
    CAlarmSound::SetMasterVolume(v.percent);
    EXPECT_EQ(recorder.Take(), (std::vector<SoundEvent>{{SoundEvent::OutputVolume, "", false, false, 0xFFFFFFFF, 0},
                                                        {SoundEvent::MixerVolume, "Master", false, false,
                                                         static_cast<DWORD>(v.level), 0}}))
        << v.percent;
  }

  CAlarmSound::SetMuteState(1);
  EXPECT_EQ(recorder.Take(), (std::vector<SoundEvent>{{SoundEvent::MixerSwitch, "Master", false, false, 0, 0},
                                                      {SoundEvent::MixerSwitch, "PCM", false, false, 0, 0}}));
  CAlarmSound::SetMuteState(0);
  EXPECT_EQ(recorder.Take(), (std::vector<SoundEvent>{{SoundEvent::MixerSwitch, "Master", false, false, 1, 0},
                                                      {SoundEvent::MixerSwitch, "PCM", false, false, 1, 0}}));

  // Without a sound card only the wave output's volume is set.
  recorder.RemoveMixer();
  CAlarmSound::SetMasterVolume(50);
  CAlarmSound::SetMuteState(1);
  EXPECT_EQ(recorder.Take(), (std::vector<SoundEvent>{{SoundEvent::OutputVolume, "", false, false, 0xFFFFFFFF, 0}}));
}

TEST_F(AlarmSoundTest, AudioWorksWhenTheOutputCanBeOpened) {
  SetAudioOutput("fakeaudiosink");
  EXPECT_TRUE(CAlarmSound::IsAudioWorking());
  SetAudioOutput("no-such-output");
  EXPECT_FALSE(CAlarmSound::IsAudioWorking());
}

// Real time on purpose: the file plays through GStreamer's silent sink, and the stop timer ticks on the
// system clock; about two seconds.
TEST(AlarmSoundPlayback, AWaveFileLoopsThroughASilentSinkAndEnds) {
  uitest::StartToolkit();
  testsupport::TempFolder folder{"alarm"};
  testsupport::ScopedVariable userHive{"XDG_CONFIG_HOME", folder / "user"};
  testsupport::ScopedVariable machineHive{"QUILMARA_MACHINE_DIR", folder / "machine"};
  workbenchtest::TestUserRoot::Get();
  HKEY key;
  ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyEx(HKEY_CURRENT_USER, platform::media::kMediaSettingsKey, 0, nullptr, 0,
                                          KEY_ALL_ACCESS, nullptr, &key, nullptr));
  RegSetValueEx(key, platform::media::kAudioOutputValue, 0, REG_SZ, reinterpret_cast<const BYTE*>("fakeaudiosink"),
                sizeof "fakeaudiosink");
  RegCloseKey(key);
  const std::string wave = folder / "tone.wav";
  ASSERT_EQ("", platform::media::WriteTestMedia(platform::media::TestMedia::Wave, wave, 1));

  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, nullptr, "Alarm", WS_POPUP, CRect(0, 0, 20, 20), nullptr, 0));
  {
    CAlarmSound sound(window.m_hWnd, 8);
    sound.SetPathFile(wave.c_str());
    sound.SetRepeatCount(2);
    const int restarts = platform::media::SoundRestarts();
    const DWORD start = GetTickCount();
    sound.Play();
    ASSERT_TRUE(sound.IsPlaying());
    EXPECT_TRUE(uitest::PumpUntil([&] { return !sound.IsPlaying(); }, 5000));
    EXPECT_GT(GetTickCount() - start, 2000u);
    EXPECT_GE(platform::media::SoundRestarts(), restarts + 1) << "the file did not loop";
  }
  window.DestroyWindow();
}

}  // namespace
