#include "workbench/framework/alarmsound.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/base/encoding.h"
#include "platform/base/systime.h"
#include "platform/media/dshow.h"
#include "platform/media/mmsystem.h"
#include "platform/ui/window.h"

namespace {

constexpr UINT kStopTimerPeriod = 10;          // ms
constexpr unsigned long kUnmeasured = 1000;    // ms: the length of a file that cannot be measured
constexpr size_t kWidePathCharacters = 260;    // the converted path's buffer, terminator included

struct EventDefault {
  LPCSTR file;  // in the installation's "Sounds\" folder
  int repeatCount;
};
// Events 1 to 7.
constexpr EventDefault kDefaults[] = {
    {"Korvanta_PB_Alarm.wav", 1}, {"Korvanta_PROC_Alarm.wav", 1}, {"DiskFull.wav", 10}, {"LivePltGraph.wav", 5},
    {"NewMessage.wav", 1},        {"Sound Test.wav", 1},          {"NewMessage.wav", 1},
};

const EventDefault* DefaultOf(int event) {
  return event >= 1 && event <= static_cast<int>(std::size(kDefaults)) ? &kDefaults[event - 1] : nullptr;
}

CString SectionOf(int event) {
  CString section;
  section.Format("AlarmEvent%i", event);
  return section;
}

CString ProfilePath() { return CString(KvtGetUserPath()) + "hwsetup.ini"; }

// atoi's reading of a number (blanks, a sign, digits; 0 when none), with a number beyond an int's range
// held at the int's limit rather than left to the C library.
int ReadCount(const CString& text) {
  const long long value = std::strtoll(text.GetString(), nullptr, 10);
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// Finds the line of the component type on the open mixer and sets its control of the type for one uniform
// channel; false at the first step that fails. Volume and mute details are both one 32-bit value.
bool SetLineControl(HMIXER mixer, DWORD componentType, DWORD controlType, DWORD value) {
  HMIXEROBJ object = reinterpret_cast<HMIXEROBJ>(mixer);
  MIXERLINE line{};
  line.cbStruct = sizeof line;
  line.dwComponentType = componentType;
  if (mixerGetLineInfo(object, &line, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_COMPONENTTYPE) != MMSYSERR_NOERROR)
    return false;
  MIXERCONTROL control{};
  MIXERLINECONTROLS controls{};
  controls.cbStruct = sizeof controls;
  controls.dwLineID = line.dwLineID;
  controls.dwControlType = controlType;
  controls.cControls = 1;
  controls.cbmxctrl = sizeof control;
  controls.pamxctrl = &control;
  if (mixerGetLineControls(object, &controls, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ONEBYTYPE) !=
      MMSYSERR_NOERROR)
    return false;
  static_assert(sizeof(MIXERCONTROLDETAILS_UNSIGNED) == sizeof(MIXERCONTROLDETAILS_BOOLEAN));
  MIXERCONTROLDETAILS_UNSIGNED detail{value};
  MIXERCONTROLDETAILS details{};
  details.cbStruct = sizeof details;
  details.dwControlID = control.dwControlID;
  details.cChannels = 1;
  details.cbDetails = sizeof detail;
  details.paDetails = &detail;
  return mixerSetControlDetails(object, &details, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE) ==
         MMSYSERR_NOERROR;
}

}  // namespace

namespace alarmsound {

void ReadSettings(CProfile& profile, int event, LPCSTR soundFolder, Settings& settings) {
  const CString section = SectionOf(event);
  const EventDefault* defaults = DefaultOf(event);
  CString text;
  settings.enabled = profile.Read(section, "Enabled", text) ? text != "0" : TRUE;
  if (profile.Read(section, "SoundPathFile", text))
    settings.path = text;
  else if (defaults)
    settings.path = CString(soundFolder) + "Sounds\\" + defaults->file;
  settings.repeatCount = profile.Read(section, "RepeatCount", text) ? ReadCount(text) : defaults ? defaults->repeatCount : 1;
}

}  // namespace alarmsound

CAlarmSound::CAlarmSound(HWND hWnd, int nEvent) : m_nEvent(nEvent), m_hWnd(hWnd) { LoadSettings(); }

CAlarmSound::~CAlarmSound() { Stop(); }

void CAlarmSound::LoadSettings() {
  CFileProfile profile;
  alarmsound::Settings settings;
  settings.enabled = m_bEnabled;
  settings.path = m_strSoundPath;
  settings.repeatCount = m_nRepeatCount;
  // The profile service retries a locked file and asks the user; a profile it cannot open reads as an
  // empty one, so the event's defaults apply.
  CProfile empty(16);
  alarmsound::ReadSettings(profile.Open(ProfilePath(), FALSE) ? static_cast<CProfile&>(profile) : empty, m_nEvent,
                           KvtGetModuleDir(), settings);
  m_bEnabled = settings.enabled;
  m_strSoundPath = settings.path;
  m_nRepeatCount = settings.repeatCount;
  ComputePlayTime();
  profile.Close();
}

void CAlarmSound::SaveSettings() {
  CFileProfile profile;
  if (!profile.Open(ProfilePath(), FALSE)) return;
  const CString section = SectionOf(m_nEvent);
  profile.Write(section, "Enabled", m_bEnabled ? 1 : 0);
  profile.Write(section, "SoundPathFile", m_strSoundPath.GetString());
  profile.Write(section, "RepeatCount", m_nRepeatCount);
  profile.Close();
}

void CAlarmSound::Play() {
  if (!m_bEnabled) return;
  Stop();
  m_bPlaying = PlaySound(m_strSoundPath, nullptr, SND_FILENAME | SND_LOOP | SND_ASYNC);
  m_dwStartTick = GetTickCount();
  // The timer belongs to the window; without one there is nothing to arm it on, and the sound plays
  // until Stop.
  if (!m_nTimer && m_hWnd)
    m_nTimer = ::SetTimer(m_hWnd, reinterpret_cast<UINT_PTR>(this), kStopTimerPeriod, &CAlarmSound::TimerProc);
}

void CAlarmSound::Stop() {
  if (m_nTimer) {
    ::KillTimer(m_hWnd, m_nTimer);
    m_nTimer = 0;
  }
  if (m_bPlaying) {
    m_bPlaying = FALSE;
    PlaySound(nullptr, nullptr, SND_FILENAME | SND_ASYNC);
  }
}

void CAlarmSound::SetEnabled(int bEnabled) {
  m_bEnabled = bEnabled;
  if (!bEnabled) Stop();
}

void CAlarmSound::SetRepeatCount(int nRepeatCount) {
  m_nRepeatCount = nRepeatCount;
  ComputePlayTime();
}

void CAlarmSound::SetPathFile(CString strPathFile) {
  m_strSoundPath = strPathFile;
  ComputePlayTime();
}

void CAlarmSound::ComputePlayTime() {
  m_dwPlayTime = static_cast<DWORD>(GetSoundLength(m_strSoundPath)) * static_cast<DWORD>(m_nRepeatCount);
}

void CAlarmSound::TimerProc(HWND, UINT, UINT_PTR nIDEvent, DWORD) {
  reinterpret_cast<CAlarmSound*>(nIDEvent)->DoTimer();
}

void CAlarmSound::DoTimer() {
  if (m_bPlaying && static_cast<DWORD>(GetTickCount() - m_dwStartTick) > m_dwPlayTime) Stop();
}

unsigned long CAlarmSound::GetSoundLength(CString strPathFile) {
  const HRESULT initialised = CoInitialize(nullptr);
  if (FAILED(initialised)) return kUnmeasured;
  unsigned long length = kUnmeasured;
  // The path in UTF-16 as the graph takes it, within a buffer of MAX_PATH characters; a longer one is no
  // file the graph could open.
  const std::u16string path = platform::Cp1252ToUtf16(std::string_view(strPathFile.GetString(), strPathFile.GetLength()));
  if (path.size() < kWidePathCharacters) {
    IGraphBuilder* graph = nullptr;
    IMediaSeeking* seeking = nullptr;
    LONGLONG duration = 0;
    if (SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC, __uuidof(IGraphBuilder),
                                   reinterpret_cast<void**>(&graph))) &&
        SUCCEEDED(graph->QueryInterface(__uuidof(IMediaSeeking), reinterpret_cast<void**>(&seeking))) &&
        SUCCEEDED(graph->RenderFile(reinterpret_cast<LPCWSTR>(path.c_str()), nullptr)) &&
        SUCCEEDED(seeking->GetDuration(&duration)))
      length = static_cast<unsigned long>(static_cast<DWORD>(duration / 10000));
    if (seeking) seeking->Release();
    if (graph) graph->Release();
  }
  CoUninitialize();
  return length;
}

void CAlarmSound::SetMasterVolume(unsigned int nPercent) {
  // Capped before it becomes an integer: a large percentage would not fit one.
  const double scaled = std::floor(nPercent * 655.35);
  const DWORD level = scaled > 65535 ? 65535 : static_cast<DWORD>(scaled);
  waveOutSetVolume(nullptr, 0xFFFFFFFF);
  HMIXER mixer = nullptr;
  if (mixerOpen(&mixer, 0, 0, 0, 0) != MMSYSERR_NOERROR) return;
  SetLineControl(mixer, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERCONTROL_CONTROLTYPE_VOLUME, level);
  mixerClose(mixer);
}

void CAlarmSound::SetMuteState(int bMute) {
  HMIXER mixer = nullptr;
  if (mixerOpen(&mixer, 0, 0, 0, 0) != MMSYSERR_NOERROR) return;
  const DWORD value = bMute ? 1 : 0;
  if (SetLineControl(mixer, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, MIXERCONTROL_CONTROLTYPE_MUTE, value))
    SetLineControl(mixer, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, MIXERCONTROL_CONTROLTYPE_MUTE, value);
  mixerClose(mixer);
}

int CAlarmSound::IsAudioWorking() {
  const HRESULT initialised = CoInitialize(nullptr);
  IGraphBuilder* graph = nullptr;
  IBaseFilter* renderer = nullptr;
  const BOOL working =
      SUCCEEDED(CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IGraphBuilder),
                                 reinterpret_cast<void**>(&graph))) &&
      SUCCEEDED(CoCreateInstance(CLSID_DSoundRender, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IBaseFilter),
                                 reinterpret_cast<void**>(&renderer)));
  if (renderer) renderer->Release();
  if (graph) graph->Release();
  if (initialised == S_OK || initialised == S_FALSE) CoUninitialize();
  return working;
}
