// The sound of a numbered alarm event: its wave file loops until the file's length times the event's
// repeat count has passed, and then stops by itself on a 10 ms window timer of the window the sound was
// made for. The settings of each event (enabled, wave file, repeat count) live in the user's hardware
// profile "hwsetup.ini", section "AlarmEvent<n>". Three static operations act on the machine's audio as a
// whole: the speakers' master volume, their mute switch, and whether playback works at all.
//
// Threading: everything runs on the thread that owns the window; the stop timer arrives through its
// message loop. One process plays one asynchronous sound at a time, so starting or stopping one sound ends
// any other sound of the process that is playing.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CProfile;

class CAlarmSound {
 public:
  // The window owns the stop timer and must outlive the sound's playing. Reads the event's settings
  // and measures the wave file.
  CAlarmSound(HWND hWnd, int nEvent);
  // Stops the sound.
  virtual ~CAlarmSound();
  // Copies hold every field as it stands, the playing flag, the stop timer and the window included.
  CAlarmSound(const CAlarmSound&) = default;
  CAlarmSound& operator=(const CAlarmSound&) = default;

  // Reads the event's section of "hwsetup.ini" (missing keys give the event's defaults) and measures the
  // file again.
  void LoadSettings();
  // Writes "Enabled", "SoundPathFile" and "RepeatCount" of the event's section and the profile back.
  void SaveSettings();

  // Starts the file from its beginning, looping, and arms the stop timer; nothing when disabled. Whether
  // playback started shows in IsPlaying.
  void Play();
  // Kills the stop timer; a playing sound ends.
  void Stop();
  int IsPlaying() const { return m_bPlaying; }

  // Disabling also stops a playing sound.
  void SetEnabled(int bEnabled);
  int GetEnabled() const { return m_bEnabled; }
  // Lengths of the file per alarm; no range is enforced (0 ends the alarm at the first timer tick).
  void SetRepeatCount(int nRepeatCount);
  int GetRepeatCount() const { return m_nRepeatCount; }
  // The file is measured at once.
  void SetPathFile(CString strPathFile);
  CString GetSoundPathFile() const { return m_strSoundPath; }

  // Percent of full scale (floor(percent x 655.35), at most 65535) on the speakers' volume control, after
  // the wave output's volume is set to full. Errors are ignored.
  static void SetMasterVolume(unsigned int nPercent);
  // Non-zero mutes the speakers and then the wave output's line, zero unmutes them; the first failing
  // step ends the operation.
  static void SetMuteState(int bMute);
  // TRUE when the filter graph and the audio renderer can both be created.
  static int IsAudioWorking();

 protected:
  // The file's length in milliseconds through the filter graph; 1000 when it cannot be measured (a missing
  // or unplayable file, a path longer than 259 characters).
  unsigned long GetSoundLength(CString strPathFile);

 private:
  static void TimerProc(HWND hWnd, UINT nMsg, UINT_PTR nIDEvent, DWORD dwTime);
  // Every 10 ms while armed: stops a playing sound once its play time has passed.
  void DoTimer();
  void ComputePlayTime();

  int m_nEvent;
  BOOL m_bPlaying = FALSE;
  BOOL m_bEnabled = TRUE;
  int m_nRepeatCount = 1;
  DWORD m_dwPlayTime = 0;   // ms: the file's length x the repeat count, as a 32-bit product
  DWORD m_dwStartTick = 0;  // GetTickCount at the last Play
  CString m_strSoundPath;
  UINT_PTR m_nTimer = 0;    // the armed stop timer's identifier (the object's address), 0 when none
  HWND m_hWnd;
};

namespace alarmsound {

// One event's settings as "hwsetup.ini" holds them.
struct Settings {
  BOOL enabled = TRUE;
  CString path;
  int repeatCount = 1;
};

// Reads the section "AlarmEvent<event>" of the profile: "Enabled" disables exactly when its text is "0";
// "SoundPathFile" is taken as it stands, and without it events 1 to 7 take their default file in
// `soundFolder` (settings.path is left as it was for the others); "RepeatCount" is read as atoi reads it,
// a number beyond an int's range giving the int's limit, and without it event 3 repeats 10 times, event 4
// five times and every other event once.
void ReadSettings(CProfile& profile, int event, LPCSTR soundFolder, Settings& settings);

}  // namespace alarmsound
