// PlaySound, the wave output's volume, the mixer and the beeps of the UI layer, over the process's sound
// output: GStreamer and the default card's mixer, or the recording backend of the tests.
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <set>

#include "platform/base/paths.h"
#include "platform/media/internal/soundoutput.h"
#include "platform/media/mediatest.h"
#include "platform/media/mmsystem.h"
#include "platform/ui/beepoutput.h"
#include "platform/ui/dialog.h"

namespace platform::media {

// ---- The recording backend ------------------------------------------------------------------------------

SoundRecorder::SoundRecorder() {
  // Both elements start at the top of their ranges and switched on. The ranges differ in size, 0
  // to 64 and 0 to 255, so a fraction gives different steps on each. The names must match the
  // element names in kLines, which is how the mixer functions find them.
  m_elements.push_back({"Master", Element{0, 64, 64, true}});
  m_elements.push_back({"PCM", Element{0, 255, 255, true}});
}

// The swap hands over the events and leaves the list empty, so each event is returned once. What
// counts as playing is not touched.
std::vector<SoundEvent> SoundRecorder::Take() {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<SoundEvent> events;
  events.swap(m_events);
  return events;
}

std::string SoundRecorder::Playing() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_playing;
}

// PlayFile compares this string exactly with the path it receives, which is the native path after
// PlaySound's translation and not the name the program passed in.
void SoundRecorder::RefuseFile(const std::string& nativePath) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_refused.push_back(nativePath);
}

// From here on PlayFile and PlayDefault fail and record nothing. Stop, Tone, Alert and
// VolumeChanged do not look at this flag and go on recording.
void SoundRecorder::RemoveOutput() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_hasOutput = false;
}

// Only OpenMixer reads the flag, so a mixer that is already open keeps working.
void SoundRecorder::RemoveMixer() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_hasMixer = false;
}

// Returns a copy, so later changes do not show in it. An unknown name gives a default Element, not
// an error.
SoundRecorder::Element SoundRecorder::MixerElement(const std::string& name) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (const auto& [elementName, element] : m_elements)
    if (elementName == name) return element;
  return Element{};
}

// Replaces the element of that name or adds a new one. Adding may move the vector's storage, which
// is why RecordingMixer looks its element up by name in each call and keeps no pointer.
void SoundRecorder::SetMixerElement(const std::string& name, const Element& element) {
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto& [elementName, existing] : m_elements) {
    if (elementName == name) {
      existing = element;
      return;
    }
  }
  m_elements.push_back({name, element});
}

// Turns each call into an event on the recorder, under the recorder's mutex. The recorder is not
// owned and must outlive this object. The volume passed to the play calls is not recorded.
class RecordingSoundOutput final : public SoundOutput {
 public:
  explicit RecordingSoundOutput(SoundRecorder* recorder) : m_recorder(recorder) {}

  bool PlayFile(const std::string& path, bool loop, bool wait, double) override {
    std::lock_guard<std::mutex> lock(m_recorder->m_mutex);
    if (!m_recorder->m_hasOutput) return false;
    for (const std::string& refused : m_recorder->m_refused)
      if (refused == path) return false;
    m_recorder->m_events.push_back({SoundEvent::File, path, loop, wait, 0, 0});
    // A sound that was waited for counts as over when the call returns, so only one played in the
    // background stays as the playing one for Stop to end.
    if (!wait) m_recorder->m_playing = path;
    return true;
  }
  bool PlayDefault(bool wait, double) override {
    std::lock_guard<std::mutex> lock(m_recorder->m_mutex);
    if (!m_recorder->m_hasOutput) return false;
    m_recorder->m_events.push_back({SoundEvent::DefaultSound, std::string(), false, wait, 0, 0});
    if (!wait) m_recorder->m_playing = "(default)";
    return true;
  }
  void Stop() override {
    std::lock_guard<std::mutex> lock(m_recorder->m_mutex);
    // PlaySound calls Stop before each sound; without this test a Stop event would appear even
    // when nothing was playing.
    if (m_recorder->m_playing.empty()) return;
    m_recorder->m_events.push_back({SoundEvent::Stop, std::string(), false, false, 0, 0});
    m_recorder->m_playing.clear();
  }
  void Tone(DWORD frequency, DWORD milliseconds) override {
    std::lock_guard<std::mutex> lock(m_recorder->m_mutex);
    m_recorder->m_events.push_back({SoundEvent::Tone, std::string(), false, false, frequency, milliseconds});
  }
  void Alert(UINT type) override {
    std::lock_guard<std::mutex> lock(m_recorder->m_mutex);
    // The alert's type goes in the field that holds the frequency in a Tone event.
    m_recorder->m_events.push_back({SoundEvent::Alert, std::string(), false, false, type, 0});
  }
  void VolumeChanged(DWORD volume) override {
    std::lock_guard<std::mutex> lock(m_recorder->m_mutex);
    m_recorder->m_events.push_back({SoundEvent::OutputVolume, std::string(), false, false, volume, 0});
  }
  std::unique_ptr<SoundMixer> OpenMixer() override;

 private:
  SoundRecorder* m_recorder;
};

namespace {

// Works on the recorder's own mutex, events and elements by reference, so a change made through
// SetMixerElement shows at once in a mixer that is already open. The recorder must outlive it.
class RecordingMixer final : public SoundMixer {
 public:
  RecordingMixer(std::mutex& mutex, std::vector<SoundEvent>& events,
                 std::vector<std::pair<std::string, SoundRecorder::Element>>& elements)
      : m_mutex(mutex), m_events(events), m_elements(elements) {}
  bool HasVolume(const std::string& element) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    return Find(element) != nullptr;
  }
  // An element of the recorder has both a volume and a switch, so finding it answers both
  // questions.
  bool HasSwitch(const std::string& element) override { return HasVolume(element); }
  bool SetVolume(const std::string& name, double fraction) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    SoundRecorder::Element* element = Find(name);
    if (!element) return false;
    // Rounds to the nearest step of the element's range: 0.5 gives 32 on 0 to 64, and 128 on 0 to
    // 255 (127.5 rounded up). The event carries this step, not the fraction.
    element->value = element->minimum + static_cast<LONG>(std::lround(fraction * (element->maximum - element->minimum)));
    m_events.push_back({SoundEvent::MixerVolume, name, false, false, static_cast<DWORD>(element->value), 0});
    return true;
  }
  bool GetVolume(const std::string& name, double* fraction) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    SoundRecorder::Element* element = Find(name);
    if (!element) return false;
    // An empty range answers 0.0, which avoids a division by zero.
    const LONG range = element->maximum - element->minimum;
    *fraction = range > 0 ? static_cast<double>(element->value - element->minimum) / range : 0.0;
    return true;
  }
  bool SetSwitch(const std::string& name, bool on) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    SoundRecorder::Element* element = Find(name);
    if (!element) return false;
    element->on = on;
    m_events.push_back({SoundEvent::MixerSwitch, name, false, false, on ? 1u : 0u, 0});
    return true;
  }
  bool GetSwitch(const std::string& name, bool* on) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    SoundRecorder::Element* element = Find(name);
    if (!element) return false;
    *on = element->on;
    return true;
  }

 private:
  // The caller must already hold m_mutex, which is not recursive. The pointer is good only while
  // that lock is held, since SetMixerElement may move the elements.
  SoundRecorder::Element* Find(const std::string& name) {
    for (auto& [elementName, element] : m_elements)
      if (elementName == name) return &element;
    return nullptr;
  }
  std::mutex& m_mutex;
  std::vector<SoundEvent>& m_events;
  std::vector<std::pair<std::string, SoundRecorder::Element>>& m_elements;
};

std::mutex g_outputMutex;
std::unique_ptr<RecordingSoundOutput> g_recording;  // when a test uses a recorder
// Low and high 16 bits are one channel each, both full at the start. It is atomic because it is
// read and written without g_outputMutex.
std::atomic<DWORD> g_outputVolume{0xFFFFFFFF};

// The choice is made anew in each call, so a recorder installed later also receives the beeps and
// the mixer calls that follow.
SoundOutput& Output() {
  std::lock_guard<std::mutex> lock(g_outputMutex);
  if (g_recording) return *g_recording;
  return GStreamerSoundOutput();
}

// The louder channel of the wave output's volume, as a fraction.
double OutputVolume() {
  const DWORD volume = g_outputVolume.load();
  // For 0x40008000 the halves are 0x8000 and 0x4000; the larger, 32768, gives about 0.5.
  return std::max(volume & 0xFFFF, volume >> 16) / 65535.0;
}

// The beeps of the UI layer sound through the process's output from the moment this library loads.
class Beeps final : public platform::ui::BeepOutput {
 public:
  void Alert(UINT type) override { Output().Alert(type); }
  void Tone(DWORD frequency, DWORD milliseconds) override { Output().Tone(frequency, milliseconds); }
};
Beeps g_beeps;
// The constant exists for its initialiser, which registers g_beeps during static initialisation.
// g_beeps has static storage, so the registered pointer does not hang on any call's scope.
const bool g_beepsInstalled = [] {
  platform::ui::SetBeepOutput(&g_beeps);
  return true;
}();

}  // namespace

// Defined outside the class because RecordingMixer is declared only after it.
std::unique_ptr<SoundMixer> RecordingSoundOutput::OpenMixer() {
  {
    std::lock_guard<std::mutex> lock(m_recorder->m_mutex);
    if (!m_recorder->m_hasMixer) return nullptr;
  }
  return std::make_unique<RecordingMixer>(m_recorder->m_mutex, m_recorder->m_events,
                                          m_recorder->m_elements);
}

// Null goes back to GStreamer. The recorder stays the caller's. g_outputVolume is not reset, so a
// volume set under one recorder is still in force under the next.
void UseSoundRecorder(SoundRecorder* recorder) {
  std::lock_guard<std::mutex> lock(g_outputMutex);
  g_recording = recorder ? std::make_unique<RecordingSoundOutput>(recorder) : nullptr;
}

}  // namespace platform::media

using platform::media::Output;
using platform::media::SoundMixer;

// Ends the current sound, tries the name as a file and falls back to the default sound. The module
// argument is ignored.
BOOL PlaySound(LPCSTR pszSound, HMODULE, DWORD fdwSound) {
  platform::media::SoundOutput& output = Output();
  // Comes before the null test, so a null name simply stops what is playing and succeeds.
  output.Stop();
  if (!pszSound) return TRUE;
  const bool wait = !(fdwSound & SND_ASYNC);
  // Looping counts only together with SND_ASYNC; a loop that is waited for would keep the caller
  // from ever returning.
  const bool loop = !wait && (fdwSound & SND_LOOP);
  const double volume = platform::media::OutputVolume();
  // Sound aliases of the registry are not offered: a name is always a file.
  std::string native;
  std::error_code error;
  // The tests run from left to right, and the first to fail leads to the default sound: an empty
  // name, one without a native path, no regular file there, or a file the output cannot play. The
  // error_code form keeps a file system error from throwing.
  if (*pszSound && platform::NativePath(pszSound, &native) && std::filesystem::is_regular_file(native, error) &&
      output.PlayFile(native, loop, wait, volume))
    return TRUE;
  if (fdwSound & SND_NODEFAULT) return FALSE;
  // The default sound takes no loop argument, so it plays once even with SND_LOOP.
  return output.PlayDefault(wait, volume);
}

MMRESULT waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume) {
  // Only the null handle is accepted, as the volume is one value for the whole process.
  if (hwo) return MMSYSERR_INVALHANDLE;
  // Stored as well as passed on, because PlaySound reads the stored value for sounds that start
  // later.
  platform::media::g_outputVolume.store(dwVolume);
  Output().VolumeChanged(dwVolume);
  return MMSYSERR_NOERROR;
}

// Gives back both channels exactly as they were set, although playback uses only the louder one.
MMRESULT waveOutGetVolume(HWAVEOUT hwo, LPDWORD pdwVolume) {
  if (hwo) return MMSYSERR_INVALHANDLE;
  if (!pdwVolume) return MMSYSERR_INVALPARAM;
  *pdwVolume = platform::media::g_outputVolume.load();
  return MMSYSERR_NOERROR;
}

// ---- Mixer ----------------------------------------------------------------------------------------------

namespace {

// The mixer's two lines and their controls. Control ids: line index * 2 + 1 for the volume, + 2 for the
// mute.
struct LineSpec {
  DWORD lineId;
  DWORD componentType;
  // The name handed to SoundMixer, also shown as the line's name.
  const char* element;
  // True for a line that feeds the destination, false for the destination itself.
  bool source;
};
// The order fixes the control ids: Master has volume 1 and mute 2, PCM has volume 3 and mute 4.
// Moving an entry changes the ids that programs receive.
constexpr LineSpec kLines[] = {
    {0xFFFF0000u, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Master", false},
    {0x00000000u, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "PCM", true},
};

struct OpenMixer {
  std::unique_ptr<SoundMixer> mixer;
};

std::mutex g_mixerMutex;
// The pointers given out as HMIXER. A handle is looked up here before it is dereferenced, so an
// unknown value is refused by comparison alone.
std::set<OpenMixer*> g_openMixers;

void CopyName(CHAR* target, size_t size, const std::string& text) {
  // Longer text is cut to leave room for the terminating zero. The size must be at least 1, since
  // size - 1 would wrap around at 0.
  const size_t n = std::min(size - 1, text.size());
  std::memcpy(target, text.data(), n);
  target[n] = 0;
}

// The mixer an object names: an open handle (MIXER_OBJECTF_HANDLE) or mixer device 0, which is opened for
// the call. Null when neither.
class MixerOf {
 public:
  MixerOf(HMIXEROBJ object, DWORD flags) {
    if (flags & MIXER_OBJECTF_HANDLE) {
      auto* open = reinterpret_cast<OpenMixer*>(object);
      std::lock_guard<std::mutex> lock(g_mixerMutex);
      if (g_openMixers.count(open)) m_mixer = open->mixer.get();
    } else if (!object) {
      // Held by this object, so the device opened for the call closes when the call returns.
      m_owned = Output().OpenMixer();
      m_mixer = m_owned.get();
    }
  }
  SoundMixer* get() const { return m_mixer; }

 private:
  std::unique_ptr<SoundMixer> m_owned;
  SoundMixer* m_mixer = nullptr;
};

// Line id 0 is a real line, PCM, so an unknown id is told by null and not by a zero.
const LineSpec* LineById(DWORD lineId) {
  for (const LineSpec& line : kLines)
    if (line.lineId == lineId) return &line;
  return nullptr;
}

// The line and the kind of a control id; null for an unknown id.
const LineSpec* LineOfControl(DWORD controlId, bool* volume) {
  // With two lines the valid ids are 1 to 4. Id 3 is odd, so a volume, and (3 - 1) / 2 is index 1,
  // PCM; id 4 gives the same index and is its mute. The volume flag is left alone for an unknown
  // id.
  if (controlId < 1 || controlId > 2 * std::size(kLines)) return nullptr;
  *volume = controlId % 2 == 1;
  return &kLines[(controlId - 1) / 2];
}

bool HasControl(SoundMixer& mixer, const LineSpec& line, DWORD type) {
  if (type == static_cast<DWORD>(MIXERCONTROL_CONTROLTYPE_VOLUME)) return mixer.HasVolume(line.element);
  if (type == static_cast<DWORD>(MIXERCONTROL_CONTROLTYPE_MUTE)) return mixer.HasSwitch(line.element);
  return false;
}

}  // namespace

MMRESULT mixerOpen(LPHMIXER phmx, UINT uMxId, DWORD_PTR dwCallback, DWORD_PTR, DWORD fdwOpen) {
  if (!phmx) return MMSYSERR_INVALPARAM;
  *phmx = nullptr;
  // Callbacks and open flags are not supported and are refused, not ignored. The handle has
  // already been cleared, so a failed open leaves null in it.
  if (dwCallback || fdwOpen) return MMSYSERR_INVALPARAM;
  if (uMxId != 0) return MMSYSERR_BADDEVICEID;
  std::unique_ptr<SoundMixer> mixer = Output().OpenMixer();
  // A card with neither line's elements is no sound output either.
  bool any = false;
  // A null mixer leaves the flag false, so having no device and having no usable element end in
  // the same error.
  for (const LineSpec& line : kLines) any = any || (mixer && (mixer->HasVolume(line.element) || mixer->HasSwitch(line.element)));
  if (!any) return MMSYSERR_NODRIVER;
  // From here the raw pointer is the handle and owns the mixer until mixerClose deletes it.
  auto* open = new OpenMixer{std::move(mixer)};
  std::lock_guard<std::mutex> lock(g_mixerMutex);
  g_openMixers.insert(open);
  *phmx = reinterpret_cast<HMIXER>(open);
  return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER hmx) {
  auto* open = reinterpret_cast<OpenMixer*>(hmx);
  {
    std::lock_guard<std::mutex> lock(g_mixerMutex);
    // Erasing under the lock decides who closes: a second close of the same handle finds nothing
    // and gets an error instead of deleting twice.
    if (!g_openMixers.erase(open)) return MMSYSERR_INVALHANDLE;
  }
  delete open;
  return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineInfo(HMIXEROBJ hmxobj, LPMIXERLINE pmxl, DWORD fdwInfo) {
  if (!pmxl || pmxl->cbStruct != sizeof(MIXERLINE)) return MMSYSERR_INVALPARAM;
  // Lines can be queried by component type only. The mask leaves out the bits that tell what kind
  // of object was passed, which MixerOf reads.
  if ((fdwInfo & MIXER_GETLINEINFOF_QUERYMASK) != MIXER_GETLINEINFOF_COMPONENTTYPE) return MMSYSERR_INVALPARAM;
  MixerOf mixer(hmxobj, fdwInfo);
  if (!mixer.get()) return MMSYSERR_INVALHANDLE;
  for (const LineSpec& line : kLines) {
    if (line.componentType != pmxl->dwComponentType) continue;
    DWORD controls = 0;
    // Each answer adds 0 or 1, so the count is 0 to 2. A line whose element has neither control is
    // reported as not existing.
    for (DWORD type : {static_cast<DWORD>(MIXERCONTROL_CONTROLTYPE_VOLUME), static_cast<DWORD>(MIXERCONTROL_CONTROLTYPE_MUTE)})
      controls += HasControl(*mixer.get(), line, type);
    if (controls == 0) return MIXERR_INVALLINE;
    // Kept aside because the memset clears the caller's request along with the rest of the
    // structure.
    const DWORD componentType = pmxl->dwComponentType;
    std::memset(pmxl, 0, sizeof *pmxl);
    pmxl->cbStruct = sizeof *pmxl;
    pmxl->dwComponentType = componentType;
    pmxl->dwLineID = line.lineId;
    pmxl->fdwLine = MIXERLINE_LINEF_ACTIVE | (line.source ? MIXERLINE_LINEF_SOURCE : 0);
    pmxl->cChannels = 2;
    // The speakers' line has one source, PCM; a source line has none of its own.
    pmxl->cConnections = line.source ? 0 : 1;
    pmxl->cControls = controls;
    CopyName(pmxl->szShortName, sizeof pmxl->szShortName, line.element);
    CopyName(pmxl->szName, sizeof pmxl->szName, line.element);
    return MMSYSERR_NOERROR;
  }
  return MIXERR_INVALLINE;
}
MMRESULT mixerGetLineInfoA(HMIXEROBJ hmxobj, LPMIXERLINE pmxl, DWORD fdwInfo) {
  return mixerGetLineInfo(hmxobj, pmxl, fdwInfo);
}

MMRESULT mixerGetLineControls(HMIXEROBJ hmxobj, LPMIXERLINECONTROLS pmxlc, DWORD fdwControls) {
  if (!pmxlc || pmxlc->cbStruct != sizeof(MIXERLINECONTROLS)) return MMSYSERR_INVALPARAM;
  if ((fdwControls & MIXER_GETLINECONTROLSF_QUERYMASK) != MIXER_GETLINECONTROLSF_ONEBYTYPE) return MMSYSERR_INVALPARAM;
  // A query by type returns exactly one control, so the caller must offer one record of sufficient
  // size.
  if (pmxlc->cControls != 1 || pmxlc->cbmxctrl < sizeof(MIXERCONTROL) || !pmxlc->pamxctrl) return MMSYSERR_INVALPARAM;
  MixerOf mixer(hmxobj, fdwControls);
  if (!mixer.get()) return MMSYSERR_INVALHANDLE;
  const LineSpec* line = LineById(pmxlc->dwLineID);
  if (!line) return MIXERR_INVALLINE;
  const DWORD type = pmxlc->dwControlType;
  if (!HasControl(*mixer.get(), *line, type)) return MIXERR_INVALCONTROL;
  const bool volume = type == static_cast<DWORD>(MIXERCONTROL_CONTROLTYPE_VOLUME);
  MIXERCONTROL& control = *pmxlc->pamxctrl;
  std::memset(&control, 0, sizeof control);
  control.cbStruct = sizeof control;
  // The reverse of LineOfControl, and the two must change together: the mute of PCM is 1 * 2 + 2 =
  // 4.
  control.dwControlID = static_cast<DWORD>(line - kLines) * 2 + (volume ? 1 : 2);
  control.dwControlType = type;
  // One value stands for all channels, in line with CheckDetails, which accepts a channel count of
  // 1 only.
  control.fdwControl = MIXERCONTROL_CONTROLF_UNIFORM;
  const std::string name = std::string(line->element) + (volume ? " Volume" : " Mute");
  CopyName(control.szShortName, sizeof control.szShortName, name);
  CopyName(control.szName, sizeof control.szName, name);
  control.Bounds.dwMinimum = 0;
  // Volumes are offered on this fixed scale whatever the element's own range; the details calls
  // convert between the two.
  control.Bounds.dwMaximum = volume ? 0xFFFF : 1;
  control.Metrics.cSteps = volume ? 0xFFFF : 0;
  return MMSYSERR_NOERROR;
}
MMRESULT mixerGetLineControlsA(HMIXEROBJ hmxobj, LPMIXERLINECONTROLS pmxlc, DWORD fdwControls) {
  return mixerGetLineControls(hmxobj, pmxlc, fdwControls);
}

namespace {

// The control and the detail record a details call names; MMSYSERR_NOERROR when both are sound.
MMRESULT CheckDetails(LPMIXERCONTROLDETAILS details, const LineSpec** line, bool* volume) {
  if (!details || details->cbStruct != sizeof(MIXERCONTROLDETAILS) || details->cChannels != 1 ||
      details->cMultipleItems != 0 || !details->paDetails)
    return MMSYSERR_INVALPARAM;
  *line = LineOfControl(details->dwControlID, volume);
  if (!*line) return MIXERR_INVALCONTROL;
  // The callbacks cast paDetails according to the control's kind, so the buffer must hold at least
  // that structure.
  const DWORD needed = *volume ? sizeof(MIXERCONTROLDETAILS_UNSIGNED) : sizeof(MIXERCONTROLDETAILS_BOOLEAN);
  return details->cbDetails < needed ? MMSYSERR_INVALPARAM : MMSYSERR_NOERROR;
}

// Runs the work on the mixer and the control that a details call names; the work answers whether the
// element took it.
template <class Work>
MMRESULT OnControl(HMIXEROBJ object, LPMIXERCONTROLDETAILS details, DWORD flags, Work work) {
  const LineSpec* line = nullptr;
  bool volume = false;
  // Checked first, so a malformed request is refused without opening a mixer.
  if (MMRESULT result = CheckDetails(details, &line, &volume)) return result;
  MixerOf mixer(object, flags);
  if (!mixer.get()) return MMSYSERR_INVALHANDLE;
  return work(*mixer.get(), *line, volume) ? MMSYSERR_NOERROR : MIXERR_INVALCONTROL;
}

}  // namespace

MMRESULT mixerGetControlDetails(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails) {
  return OnControl(hmxobj, pmxcd, fdwDetails, [&](SoundMixer& mixer, const LineSpec& line, bool volume) {
    if (volume) {
      double fraction = 0;
      if (!mixer.GetVolume(line.element, &fraction)) return false;
      // Half volume, 0.5, becomes 32767.5 and rounds to 32768. The clamp keeps a fraction outside
      // 0 to 1 from leaving the 16-bit scale.
      static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(pmxcd->paDetails)->dwValue =
          static_cast<DWORD>(std::lround(std::clamp(fraction, 0.0, 1.0) * 65535.0));
      return true;
    }
    bool on = true;
    if (!mixer.GetSwitch(line.element, &on)) return false;
    // Mute is the opposite of the playback switch: switch on reads as 0.
    static_cast<MIXERCONTROLDETAILS_BOOLEAN*>(pmxcd->paDetails)->fValue = on ? 0 : 1;
    return true;
  });
}
MMRESULT mixerGetControlDetailsA(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails) {
  return mixerGetControlDetails(hmxobj, pmxcd, fdwDetails);
}

MMRESULT mixerSetControlDetails(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails) {
  return OnControl(hmxobj, pmxcd, fdwDetails, [&](SoundMixer& mixer, const LineSpec& line, bool volume) {
    if (volume) {
      // Larger values are capped, so the fraction never exceeds 1. The element's coarser steps can
      // change what is read back: 32768 on a range of 0 to 255 is stored as 128, which reads as
      // 32896.
      const DWORD value = std::min<DWORD>(static_cast<MIXERCONTROLDETAILS_UNSIGNED*>(pmxcd->paDetails)->dwValue, 0xFFFF);
      return mixer.SetVolume(line.element, value / 65535.0);
    }
    // A mute control set means the element's playback switch off.
    return mixer.SetSwitch(line.element, static_cast<MIXERCONTROLDETAILS_BOOLEAN*>(pmxcd->paDetails)->fValue == 0);
  });
}
