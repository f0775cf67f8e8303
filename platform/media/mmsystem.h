// The multimedia system services: multimedia timers, PlaySound, the wave output's volume and the mixer.
//
// Timers run on one timer thread of the process and keep the platform's clock (a test clock moves them).
// Sounds play through GStreamer on the output of the media settings (mediatest.h); the mixer is the default
// sound card's, or the sound server's controls where one runs. Tests may put a recording backend in place
// of both (platform::media::UseSoundRecorder).
#pragma once

#include "platform/base/types.h"

#ifndef CALLBACK
#define CALLBACK
#endif

typedef UINT MMRESULT;

#define MMSYSERR_NOERROR 0
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_INVALPARAM 11
#define MIXERR_INVALLINE 1024
#define MIXERR_INVALCONTROL 1025

// ---- Multimedia timers ----------------------------------------------------------------------------------

#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97

#define TIME_ONESHOT 0x0000
#define TIME_PERIODIC 0x0001
#define TIME_CALLBACK_FUNCTION 0x0000
// timeKillEvent returns only after a call of the procedure that runs has ended.
#define TIME_KILL_SYNCHRONOUS 0x0100

// Called on the timer thread: the timer's id, 0, the user value, 0, 0. All timers of the process share the
// thread, so a slow procedure delays the others.
typedef void(CALLBACK* LPTIMECALLBACK)(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);

// Calls the procedure after the delay (ms), once or every delay. The resolution is accepted and not used:
// the timer thread wakes at the due time. Returns the timer's id, or 0 for a delay outside 1 to 1,000,000
// ms, a null procedure or unknown flags.
MMRESULT timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser, UINT fuEvent);
// Ends the timer; MMSYSERR_INVALPARAM for an id that is not running (a one-shot timer ends after its
// call). With TIME_KILL_SYNCHRONOUS, a call that runs on another thread has ended when this returns; from
// the timer's own procedure it returns at once.
MMRESULT timeKillEvent(UINT uTimerID);
// Milliseconds of the platform's monotonic clock; wraps after 49.7 days.
DWORD timeGetTime();
// The requested resolution (1 ms and above). TIMERR_NOCANDO for 0; every begin needs its end.
MMRESULT timeBeginPeriod(UINT uPeriod);
MMRESULT timeEndPeriod(UINT uPeriod);

// ---- Sounds ---------------------------------------------------------------------------------------------

#define SND_SYNC 0x0000
#define SND_ASYNC 0x0001
#define SND_NODEFAULT 0x0002
#define SND_LOOP 0x0008
#define SND_ALIAS 0x00010000
#define SND_FILENAME 0x00020000

// Plays the wave file (SND_FILENAME; sound aliases are not offered, a name is always a file). One
// asynchronous sound plays per process: a new one, asynchronous or not, ends it. With a null name the
// playing sound ends. SND_LOOP (with SND_ASYNC) repeats the file until the sound ends. A file
// that cannot be found or played plays the default sound instead, and the result is TRUE (FALSE when the
// output cannot play the default sound either), unless SND_NODEFAULT: then FALSE. SND_SYNC returns when
// the sound has ended. The module handle is not used.
BOOL PlaySound(LPCSTR pszSound, HMODULE hmod, DWORD fdwSound);
#define PlaySoundA PlaySound

// The process's sound output: wave output device 0, or a handle that names it. Low word left, high word
// right, 0xFFFF full; the sounds of PlaySound play at the louder of the two.
QM_DECLARE_HANDLE(HWAVEOUT);
MMRESULT waveOutSetVolume(HWAVEOUT hwo, DWORD dwVolume);
MMRESULT waveOutGetVolume(HWAVEOUT hwo, LPDWORD pdwVolume);

// ---- Mixer ----------------------------------------------------------------------------------------------
//
// Mixer device 0 has the speakers as its destination line (the card's "Master" controls) with one source,
// the wave output (its "PCM" controls). Each line has a volume control, 0 to 65535 over the control's
// range, and a mute control. Without a sound card mixerOpen answers MMSYSERR_NODRIVER.

QM_DECLARE_HANDLE(HMIXER);
typedef HMIXER* LPHMIXER;
QM_DECLARE_HANDLE(HMIXEROBJ);

#define MIXER_SHORT_NAME_CHARS 16
#define MIXER_LONG_NAME_CHARS 64
#define MAXPNAMELEN 32

#define MIXER_OBJECTF_HANDLE 0x80000000L
#define MIXER_OBJECTF_MIXER 0x00000000L
#define MIXER_OBJECTF_HMIXER (MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_MIXER)

#define MIXER_GETLINEINFOF_DESTINATION 0x00000000L
#define MIXER_GETLINEINFOF_SOURCE 0x00000001L
#define MIXER_GETLINEINFOF_LINEID 0x00000002L
#define MIXER_GETLINEINFOF_COMPONENTTYPE 0x00000003L
#define MIXER_GETLINEINFOF_QUERYMASK 0x0000000FL

#define MIXER_GETLINECONTROLSF_ALL 0x00000000L
#define MIXER_GETLINECONTROLSF_ONEBYID 0x00000001L
#define MIXER_GETLINECONTROLSF_ONEBYTYPE 0x00000002L
#define MIXER_GETLINECONTROLSF_QUERYMASK 0x0000000FL

#define MIXER_GETCONTROLDETAILSF_VALUE 0x00000000L
#define MIXER_SETCONTROLDETAILSF_VALUE 0x00000000L

#define MIXERLINE_COMPONENTTYPE_DST_FIRST 0x00000000L
#define MIXERLINE_COMPONENTTYPE_DST_SPEAKERS (MIXERLINE_COMPONENTTYPE_DST_FIRST + 4)
#define MIXERLINE_COMPONENTTYPE_SRC_FIRST 0x00001000L
#define MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT (MIXERLINE_COMPONENTTYPE_SRC_FIRST + 8)

#define MIXERLINE_LINEF_ACTIVE 0x00000001L
#define MIXERLINE_LINEF_SOURCE 0x80000000L

#define MIXERCONTROL_CONTROLF_UNIFORM 0x00000001L
#define MIXERCONTROL_CONTROLTYPE_MUTE 0x20010002L
#define MIXERCONTROL_CONTROLTYPE_VOLUME 0x50030001L

struct MIXERLINEA {
  DWORD cbStruct;
  DWORD dwDestination;
  DWORD dwSource;
  DWORD dwLineID;
  DWORD fdwLine;
  DWORD_PTR dwUser;
  DWORD dwComponentType;
  DWORD cChannels;
  DWORD cConnections;
  DWORD cControls;
  CHAR szShortName[MIXER_SHORT_NAME_CHARS];
  CHAR szName[MIXER_LONG_NAME_CHARS];
  struct {
    DWORD dwType;
    DWORD dwDeviceID;
    WORD wMid;
    WORD wPid;
    UINT vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
  } Target;
};
typedef MIXERLINEA MIXERLINE;
typedef MIXERLINEA* LPMIXERLINE;

// The bounds of a volume control are unsigned (dwMinimum, dwMaximum); lMinimum and lMaximum alias them.
struct MIXERCONTROLA {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD dwControlType;
  DWORD fdwControl;
  DWORD cMultipleItems;
  CHAR szShortName[MIXER_SHORT_NAME_CHARS];
  CHAR szName[MIXER_LONG_NAME_CHARS];
  union {
    struct {
      DWORD dwMinimum;
      DWORD dwMaximum;
    };
    struct {
      LONG lMinimum;
      LONG lMaximum;
    };
    DWORD dwReserved[6];
  } Bounds;
  union {
    DWORD cSteps;
    DWORD cbCustomData;
    DWORD dwReserved[6];
  } Metrics;
};
typedef MIXERCONTROLA MIXERCONTROL;
typedef MIXERCONTROLA* LPMIXERCONTROL;

struct MIXERLINECONTROLSA {
  DWORD cbStruct;
  DWORD dwLineID;
  union {
    DWORD dwControlID;
    DWORD dwControlType;
  };
  DWORD cControls;
  DWORD cbmxctrl;
  LPMIXERCONTROL pamxctrl;
};
typedef MIXERLINECONTROLSA MIXERLINECONTROLS;
typedef MIXERLINECONTROLSA* LPMIXERLINECONTROLS;

struct MIXERCONTROLDETAILS {
  DWORD cbStruct;
  DWORD dwControlID;
  DWORD cChannels;  // 1: one uniform value for every channel
  union {
    HWND hwndOwner;
    DWORD cMultipleItems;
  };
  DWORD cbDetails;  // size of one detail record
  LPVOID paDetails;
};
typedef MIXERCONTROLDETAILS* LPMIXERCONTROLDETAILS;
struct MIXERCONTROLDETAILS_UNSIGNED {
  DWORD dwValue;
};
struct MIXERCONTROLDETAILS_BOOLEAN {
  LONG fValue;
};

// Device 0 only (MMSYSERR_BADDEVICEID otherwise); callbacks are not offered (fdwOpen must be 0).
MMRESULT mixerOpen(LPHMIXER phmx, UINT uMxId, DWORD_PTR dwCallback, DWORD_PTR dwInstance, DWORD fdwOpen);
MMRESULT mixerClose(HMIXER hmx);
// By component type (the other queries answer MMSYSERR_INVALPARAM); MIXERR_INVALLINE for a type the mixer
// has not. cbStruct must be the structure's size.
MMRESULT mixerGetLineInfo(HMIXEROBJ hmxobj, LPMIXERLINE pmxl, DWORD fdwInfo);
MMRESULT mixerGetLineInfoA(HMIXEROBJ hmxobj, LPMIXERLINE pmxl, DWORD fdwInfo);
// One control by type (MIXER_GETLINECONTROLSF_ONEBYTYPE): cControls 1 and cbmxctrl the size of one record.
MMRESULT mixerGetLineControls(HMIXEROBJ hmxobj, LPMIXERLINECONTROLS pmxlc, DWORD fdwControls);
MMRESULT mixerGetLineControlsA(HMIXEROBJ hmxobj, LPMIXERLINECONTROLS pmxlc, DWORD fdwControls);
// One uniform channel (cChannels 1), unsigned details for a volume and boolean ones for a mute.
MMRESULT mixerGetControlDetails(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails);
MMRESULT mixerGetControlDetailsA(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails);
MMRESULT mixerSetControlDetails(HMIXEROBJ hmxobj, LPMIXERCONTROLDETAILS pmxcd, DWORD fdwDetails);
