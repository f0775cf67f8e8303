// CStimuliGenerator: plays one photic stimulation protocol on the photic stimulator. It binds the driver
// named by "Photic DLL" of the hardware profile through the photic device, plays the steps one after the
// other on a worker thread of its own, and posts WM_USER + 2 to the owner window when each step starts
// (wParam the step's frequency in whole Hz; lParam the first-step value for the first step of a fresh play,
// -4 for the first step of a resumed play, -2 for every later step), when the play ended (0, -1) and when
// it was paused after a step had started (0, -3). Exported for the recorder.
//
// Every generator uses the one photic device of the library, so one protocol plays at a time. A step's
// length is measured on the platform's clock (systime.h, clockwait.h), so tests advance a test clock instead
// of waiting.
//
// Threads: Open, Play, Stop, Pause and Close on the caller's thread. While the worker runs the caller
// changes nothing it reads but the paused flag (atomic), which Pause sets before it signals the stop event;
// after the join in Stop and Pause the caller owns every member again.
#pragma once

#include <atomic>

#include "platform/base/object.h"
#include "platform/base/types.h"
#include "workbench/recording/stimuliprotocol.h"

class CWinThread;
class CWnd;

class CStimuliGenerator : public CObject {
  DECLARE_DYNAMIC(CStimuliGenerator)
 public:
  static constexpr UINT kProgressMessage = 0x0400 + 2;  // WM_USER + 2
  static constexpr LPARAM kNextStep = -2;
  static constexpr LPARAM kEnded = -1;
  static constexpr LPARAM kPaused = -3;
  static constexpr LPARAM kResumed = -4;

  CStimuliGenerator();
  // A generator that still plays is reported (unit "Stimgen") and stopped before it goes.
  ~CStimuliGenerator() override;
  CStimuliGenerator(const CStimuliGenerator&) = delete;
  CStimuliGenerator& operator=(const CStimuliGenerator&) = delete;

  // Remembers the owner window and opens the photic driver; 1 on success. The window stays in any case.
  int Open(CWnd* owner);
  // Starts playing (the remainder of a paused play instead, whatever protocol is given); 1 when the worker
  // was started. An initialisation of the device that fails is tried once more.
  int Play(const CStimuliProtocol& protocol, long firstStepValue);
  int IsPlaying() const;
  // Ends the current play: (0, -1) is posted.
  void Stop();
  // Ends the current play and keeps what is left, the interrupted step first, for the next Play. A pause
  // that finds the play already ended acts as Stop.
  void Pause();
  void Close();
  int IsActive() const;

 private:
  static unsigned int TimerThread(void* generator);
  // Ends the worker (signal and join) and forgets it; true when there was one.
  bool EndWorker();

  HANDLE m_hStopEvent = nullptr;
  CWinThread* m_pWorker = nullptr;
  CStimuliProtocol m_playing;
  CStimuliProtocol m_remainder;
  CWnd* m_pOwner = nullptr;
  long m_lFirstStepValue = 0;
  int m_nDeviceActive = 0;
  std::atomic<bool> m_bPaused{false};
  // Set by the worker when a pause made it keep a remainder.
  bool m_bTookRemainder = false;
};
