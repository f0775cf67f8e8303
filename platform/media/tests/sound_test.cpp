// Sounds, beeps and the mixer on the recording backend, and one wave file played through GStreamer's
// silent output in real time.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <thread>

#include "mediafixture.h"
#include "platform/base/systime.h"
#include "platform/media/mmsystem.h"
#include "platform/ui/dialog.h"

namespace {

using platform::media::SoundEvent;
using platform::media::SoundRecorder;

// Fixture that sends every sound call to a SoundRecorder, so a test can compare the exact list of
// events. Take hands over the events gathered so far and empties the list, so each check sees only
// what happened since the last one.
class RecordedSoundTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::SetClock(&clock);
    platform::media::UseSoundRecorder(&recorder);
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // test body runs. Four bytes are enough here: the recorded tests need a file that exists, not
    // one that decodes.
    std::ofstream(wave) << "RIFF";
    std::ofstream(other) << "RIFF";
  }
  void TearDown() override {
    // The recorder and the clock are members of the fixture and die after TearDown, so the global
    // pointers to them must be cleared first.
    platform::media::UseSoundRecorder(nullptr);
    platform::SetClock(nullptr);
  }
  // The last two fields stay 0 for a file. Other kinds of event use them, such as a tone's
  // frequency and duration.
  static SoundEvent FileEvent(const std::string& path, bool loop, bool wait) {
    return {SoundEvent::File, path, loop, wait, 0, 0};
  }

  // Must stay declared before wave and other, whose initialisers build their paths from it.
  testsupport::TempFolder folder{"qm-sound"};
  const std::string wave = folder / "alarm.wav";
  const std::string other = folder / "other.wav";
  SoundRecorder recorder;
  platform::TestClock clock{SYSTEMTIME{2024, 3, 0, 1, 8, 0, 0, 0}};
};

TEST_F(RecordedSoundTest, OneAsynchronousSoundLoopsUntilStoppedOrReplaced) {
  ASSERT_TRUE(PlaySound(wave.c_str(), nullptr, SND_FILENAME | SND_LOOP | SND_ASYNC));
  EXPECT_EQ(wave, recorder.Playing());
  ASSERT_TRUE(PlaySound(other.c_str(), nullptr, SND_FILENAME | SND_ASYNC));
  EXPECT_EQ(other, recorder.Playing());
  // A null name starts nothing and only ends what is playing.
  ASSERT_TRUE(PlaySound(nullptr, nullptr, SND_FILENAME | SND_ASYNC));
  EXPECT_EQ("", recorder.Playing());
  const SoundEvent stop{SoundEvent::Stop, "", false, false, 0, 0};
  // The first Stop comes from replacing the looping sound, the second from the null call. Starting
  // the very first sound records none, since nothing was playing.
  EXPECT_EQ(recorder.Take(), (std::vector<SoundEvent>{FileEvent(wave, true, false), stop, FileEvent(other, false, false), stop}));

  // A synchronous sound ends the asynchronous one and is not left playing; it never loops.
  ASSERT_TRUE(PlaySound(wave.c_str(), nullptr, SND_FILENAME | SND_ASYNC));
  // SND_SYNC is 0 in the Windows API, so a synchronous call is one without SND_ASYNC. SND_LOOP is
  // dropped: the event expected below has loop false and wait true.
  ASSERT_TRUE(PlaySound(other.c_str(), nullptr, SND_FILENAME | SND_SYNC | SND_LOOP));
  EXPECT_EQ("", recorder.Playing());
  EXPECT_EQ(recorder.Take(), (std::vector<SoundEvent>{FileEvent(wave, false, false), stop, FileEvent(other, false, true)}));
}

TEST_F(RecordedSoundTest, FileThatCannotBePlayedGivesTheDefaultSoundUnlessRefused) {
  const std::string missing = folder / "missing.wav";
  // The refused file exists on disk, so the table covers three separate failures: a file that is
  // absent, one the output turns down, and an empty name.
  recorder.RefuseFile(other);
  const SoundEvent defaultSound{SoundEvent::DefaultSound, "", false, false, 0, 0};
  const struct {
    std::string file;
    DWORD flags;
    BOOL result;
  } cases[] = {
      {missing, SND_FILENAME | SND_ASYNC, TRUE},
      {other, SND_FILENAME | SND_ASYNC, TRUE},
      {"", SND_FILENAME | SND_ASYNC, TRUE},
      {missing, SND_FILENAME | SND_ASYNC | SND_NODEFAULT, FALSE},
      {other, SND_FILENAME | SND_ASYNC | SND_NODEFAULT, FALSE},
  };
  for (const auto& c : cases) {
    // Ends whatever the previous case left playing and discards the resulting events, so that the
    // list checked below belongs to this case alone.
    PlaySound(nullptr, nullptr, SND_ASYNC);
    recorder.Take();
    EXPECT_EQ(c.result, PlaySound(c.file.c_str(), nullptr, c.flags)) << c.file << " " << c.flags;
    // A TRUE result goes with exactly one default sound and no File event, even for the refused
    // file. With SND_NODEFAULT nothing is recorded at all.
    EXPECT_EQ(recorder.Take(), c.result ? std::vector<SoundEvent>{defaultSound} : std::vector<SoundEvent>{})
        << c.file << " " << c.flags;
  }

  // An output that plays nothing fails every sound, the default one included.
  recorder.RemoveOutput();
  // The first file played before the output was removed, so its failure here comes from the
  // output; the second shows that the fallback fails too.
  for (const std::string& file : {wave, missing}) {
    EXPECT_FALSE(PlaySound(file.c_str(), nullptr, SND_FILENAME | SND_ASYNC)) << file;
    EXPECT_EQ("", recorder.Playing());
  }
  EXPECT_TRUE(recorder.Take().empty());
}

TEST_F(RecordedSoundTest, BeepsSoundAndToneReturnsAfterItsDuration) {
  // These two lists live outside the fixture, so entries left by earlier code are dropped before
  // the test counts its own.
  uitest::TakeTones();
  uitest::TakeBeeps();
  const DWORD before = timeGetTime();
  EXPECT_TRUE(Beep(400, 100));
  // An exact match is possible because time comes from the fixture's clock. The unsigned
  // subtraction also stays right if the millisecond counter wraps between the two readings.
  EXPECT_EQ(100u, timeGetTime() - before);
  EXPECT_TRUE(MessageBeep(MB_ICONEXCLAMATION));
  EXPECT_EQ(timeGetTime() - before, 100u) << "MessageBeep waited for its sound";
  EXPECT_EQ(recorder.Take(), (std::vector<SoundEvent>{{SoundEvent::Tone, "", false, false, 400, 100},
                                                      {SoundEvent::Alert, "", false, false, MB_ICONEXCLAMATION, 0}}));
  EXPECT_EQ(uitest::TakeTones(), (std::vector<uitest::Tone>{{400, 100}}));
  EXPECT_EQ(uitest::TakeBeeps(), std::vector<UINT>{MB_ICONEXCLAMATION});
}

// The alarm sounds' steps: a line by component type, its one control by type, one uniform channel; then
// the value read back through the same control.
MMRESULT SetLineControl(HMIXER mixer, DWORD componentType, DWORD controlType, DWORD value, DWORD* readBack) {
  MIXERLINE line{};
  line.cbStruct = sizeof line;
  line.dwComponentType = componentType;
  // MIXER_OBJECTF_HMIXER says that the object argument is an open mixer handle and not a device
  // number, hence the cast. A failure here or in the next two steps returns at once and leaves
  // *readBack untouched.
  if (MMRESULT r = mixerGetLineInfo(reinterpret_cast<HMIXEROBJ>(mixer), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE))
    return r;
  MIXERCONTROL control{};
  MIXERLINECONTROLS controls{};
  controls.cbStruct = sizeof controls;
  controls.dwLineID = line.dwLineID;
  controls.dwControlType = controlType;
  controls.cControls = 1;
  // The size of one array element, not of the whole array; with cControls at 1 the answer goes
  // into the single control above.
  controls.cbmxctrl = sizeof control;
  controls.pamxctrl = &control;
  if (MMRESULT r = mixerGetLineControls(reinterpret_cast<HMIXEROBJ>(mixer), &controls,
                                        MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE))
    return r;
  MIXERCONTROLDETAILS_UNSIGNED unsignedValue{value};
  MIXERCONTROLDETAILS_BOOLEAN booleanValue{static_cast<LONG>(value)};
  // Picks which of the two value structures the request points at: the unsigned one for a volume,
  // the boolean one for any other control type, such as a mute.
  const bool volume = controlType == static_cast<DWORD>(MIXERCONTROL_CONTROLTYPE_VOLUME);
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof details;
  details.dwControlID = control.dwControlID;
  details.cChannels = 1;
  details.cbDetails = volume ? sizeof unsignedValue : sizeof booleanValue;
  details.paDetails = volume ? static_cast<void*>(&unsignedValue) : static_cast<void*>(&booleanValue);
  if (MMRESULT r = mixerSetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer), &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE))
    return r;
  // Overwrites the value just set, because the same request is reused for reading. A read that
  // filled in nothing would then give 0xDEAD or 7 and not pass for a success.
  unsignedValue.dwValue = 0xDEAD;
  booleanValue.fValue = 7;
  MMRESULT r = mixerGetControlDetails(reinterpret_cast<HMIXEROBJ>(mixer), &details, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE);
  *readBack = volume ? unsignedValue.dwValue : static_cast<DWORD>(booleanValue.fValue);
  return r;
}

TEST_F(RecordedSoundTest, SpeakerVolumeAndMutesReachTheCardsElements) {
  HMIXER mixer = nullptr;
  ASSERT_EQ(static_cast<MMRESULT>(MMSYSERR_NOERROR), mixerOpen(&mixer, 0, 0, 0, 0));
  DWORD read = 0;
  EXPECT_EQ(static_cast<MMRESULT>(MMSYSERR_NOERROR),
            SetLineControl(mixer, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERCONTROL_CONTROLTYPE_VOLUME, 32767, &read));
  // 32767 * 64 / 65535 is 31.9995, so the scaling has to round: cutting off the fraction would
  // give 31. On the way back 32 * 65535 / 64 is 32767.5, which rounds up to 32768.
  EXPECT_EQ(32, recorder.MixerElement("Master").value) << "half of 0 to 64";
  EXPECT_EQ(32768u, read) << "32 of 64, in the control's 0 to 65535";
  // The speakers' volume moves Master only; PCM keeps its level.
  EXPECT_EQ(255, recorder.MixerElement("PCM").value);
  for (DWORD line : {MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT}) {
    // Mute is the inverse of the element's switch: setting 1 turns the switch off, and setting 0
    // turns it on again.
    EXPECT_EQ(static_cast<MMRESULT>(MMSYSERR_NOERROR), SetLineControl(mixer, line, MIXERCONTROL_CONTROLTYPE_MUTE, 1, &read));
    EXPECT_EQ(1u, read) << line;
  }
  EXPECT_FALSE(recorder.MixerElement("Master").on);
  EXPECT_FALSE(recorder.MixerElement("PCM").on);
  EXPECT_EQ(static_cast<MMRESULT>(MMSYSERR_NOERROR),
            SetLineControl(mixer, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, MIXERCONTROL_CONTROLTYPE_MUTE, 0, &read));
  EXPECT_TRUE(recorder.MixerElement("PCM").on);
  // The fifth field holds the element's new level or switch state. Reading the values back adds no
  // events.
  EXPECT_EQ(recorder.Take(), (std::vector<SoundEvent>{{SoundEvent::MixerVolume, "Master", false, false, 32, 0},
                                                      {SoundEvent::MixerSwitch, "Master", false, false, 0, 0},
                                                      {SoundEvent::MixerSwitch, "PCM", false, false, 0, 0},
                                                      {SoundEvent::MixerSwitch, "PCM", false, false, 1, 0}}));

  // The low word is the left channel and the high word the right, so this is full volume on both.
  // It arrives as an output volume and touches no mixer element.
  ASSERT_EQ(static_cast<MMRESULT>(MMSYSERR_NOERROR), waveOutSetVolume(nullptr, 0xFFFFFFFF));
  EXPECT_EQ(recorder.Take(), (std::vector<SoundEvent>{{SoundEvent::OutputVolume, "", false, false, 0xFFFFFFFF, 0}}));

  // A card whose element has the control's own range takes every value as it is.
  recorder.SetMixerElement("Master", SoundRecorder::Element{0, 65535, 0, true});
  EXPECT_EQ(static_cast<MMRESULT>(MMSYSERR_NOERROR),
            SetLineControl(mixer, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERCONTROL_CONTROLTYPE_VOLUME, 32767, &read));
  // With equal ranges nothing is scaled, so 32767 survives both directions without the rounding
  // seen above.
  EXPECT_EQ(32767, recorder.MixerElement("Master").value);
  EXPECT_EQ(32767u, read);
  recorder.Take();
  EXPECT_EQ(static_cast<MMRESULT>(MMSYSERR_NOERROR), mixerClose(mixer));
  EXPECT_EQ(static_cast<MMRESULT>(MMSYSERR_INVALHANDLE), mixerClose(mixer));
}

TEST_F(RecordedSoundTest, MixerRefusesWhatItDoesNotHave) {
  HMIXER mixer = nullptr;
  ASSERT_EQ(static_cast<MMRESULT>(MMSYSERR_NOERROR), mixerOpen(&mixer, 0, 0, 0, 0));
  auto object = reinterpret_cast<HMIXEROBJ>(mixer);
  MIXERLINE line{};
  line.cbStruct = sizeof line;
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_SRC_FIRST + 3;  // a microphone
  EXPECT_EQ(static_cast<MMRESULT>(MIXERR_INVALLINE), mixerGetLineInfo(object, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE));
  // One byte short, with a component type that does exist, so the size alone causes the refusal.
  line.cbStruct = sizeof line - 1;
  line.dwComponentType = MIXERLINE_COMPONENTTYPE_DST_SPEAKERS;
  EXPECT_EQ(static_cast<MMRESULT>(MMSYSERR_INVALPARAM), mixerGetLineInfo(object, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE));

  // Each row departs from an acceptable request in one field: an unknown control, a second
  // channel, or a detail size one byte short.
  MIXERCONTROLDETAILS_UNSIGNED value{1};
  const struct {
    DWORD controlId;
    DWORD channels;
    DWORD detailSize;
    MMRESULT result;
  } details[] = {
      {99, 1, sizeof value, MIXERR_INVALCONTROL},
      {1, 2, sizeof value, MMSYSERR_INVALPARAM},
      {1, 1, sizeof value - 1, MMSYSERR_INVALPARAM},
  };
  for (const auto& d : details) {
    MIXERCONTROLDETAILS request{};
    request.cbStruct = sizeof request;
    request.dwControlID = d.controlId;
    request.cChannels = d.channels;
    request.cbDetails = d.detailSize;
    request.paDetails = &value;
    EXPECT_EQ(d.result, mixerSetControlDetails(object, &request, MIXER_OBJECTF_HMIXER)) << d.controlId << " " << d.channels;
  }
  // Refused requests must not reach the card, not even in part.
  EXPECT_TRUE(recorder.Take().empty());
  // Restores the right size, so that the bad handle is the only thing wrong in the next call.
  line.cbStruct = sizeof line;
  EXPECT_EQ(static_cast<MMRESULT>(MMSYSERR_INVALHANDLE),
            mixerGetLineInfo(reinterpret_cast<HMIXEROBJ>(&value), &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE));
  mixerClose(mixer);

  recorder.RemoveMixer();
  EXPECT_EQ(static_cast<MMRESULT>(MMSYSERR_NODRIVER), mixerOpen(&mixer, 0, 0, 0, 0));
  // The variable still held the closed handle before this call, so a failed mixerOpen must clear
  // it.
  EXPECT_EQ(nullptr, mixer);
}

class GStreamerSoundTest : public mediatest::MediaTest {
 protected:
  // A wave file of a 440 Hz tone: 16-bit mono PCM at 44,100 Hz, `milliseconds` long.
  static void WriteTone(const std::string& path, int milliseconds) {
    // For 300 ms this gives 13,230 samples and 26,460 bytes. The product is 32-bit and would wrap
    // above 97,391 ms.
    const uint32_t samples = 44100u * static_cast<uint32_t>(milliseconds) / 1000u, bytes = samples * 2;
    std::string file;
    // Appends the low `size` bytes of a number, lowest first, as RIFF requires: 44100 (0xAC44) in
    // four bytes becomes 44 AC 00 00.
    auto put = [&file](uint32_t value, int size) {
      for (int i = 0; i < size; ++i) file += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    file += "RIFF";
    // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the format chunk
    // and 8 for the data chunk's header make 36, then the samples.
    put(36 + bytes, 4);
    file += "WAVEfmt ";
    put(16, 4);
    put(1, 2);  // PCM
    put(1, 2);  // one channel
    put(44100, 4);
    put(44100 * 2, 4);  // bytes per second
    put(2, 2);          // bytes per frame
    put(16, 2);
    file += "data";
    put(bytes, 4);
    for (uint32_t i = 0; i < samples; ++i)
      put(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(2 * 3.14159265358979 * 440 * i / 44100))), 2);
    std::ofstream(path, std::ios::binary) << file;
  }
};

// Real time is what the test measures (how long a synchronous sound lasts, loops while the stop has not come,
// silence after it), so its wave file is short: 300 ms.
TEST_F(GStreamerSoundTest, WaveFileLoopsInRealTimeUntilStopped) {
  SetAudioOutput("fakeaudiosink");
  const std::string wave = folder / "tone.wav";
  WriteTone(wave, 300);

  // Synchronously the file plays once, for its length.
  const auto start = std::chrono::steady_clock::now();
  // The tests below compare against this starting count, so restarts made before this point do not
  // matter.
  const int restartsBefore = platform::media::SoundRestarts();
  ASSERT_TRUE(PlaySound(wave.c_str(), nullptr, SND_FILENAME | SND_SYNC));
  // Only a lower bound, 30 ms under the file's length, so a slow machine cannot fail it.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(270));
  EXPECT_EQ(restartsBefore, platform::media::SoundRestarts());

  ASSERT_TRUE(PlaySound(wave.c_str(), nullptr, SND_FILENAME | SND_LOOP | SND_ASYNC));
  // Polling ends as soon as two restarts are seen; the ten seconds only keep a sound that never
  // loops from hanging the test.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (platform::media::SoundRestarts() < restartsBefore + 2 && std::chrono::steady_clock::now() < limit)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_GE(platform::media::SoundRestarts(), restartsBefore + 2) << "the file did not loop twice";
  EXPECT_TRUE(PlaySound(nullptr, nullptr, SND_FILENAME | SND_ASYNC));
  // Read after the stop has returned, so a restart that slipped in just before it is not counted
  // as playing on.
  const int restartsAtStop = platform::media::SoundRestarts();
  // Longer than a pass of the file and the start of the next: a sound still looping would have restarted.
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(restartsAtStop, platform::media::SoundRestarts()) << "played on after the stop";

  EXPECT_FALSE(PlaySound((folder / "missing.wav").c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT));
}

}  // namespace
