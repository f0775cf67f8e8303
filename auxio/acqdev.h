// CAqcDev: an acquisition driver (amplifier and converter) and the acquisition thread that drains it.
//
// The device sets up the channels, starts and stops the acquisition, switches operating modes, computes
// device time from the driver's tick count, and handles electrical stimulation, the electrode (impedance)
// test and the driver's channel mapping. What becomes of the fetched data is left to a derived class
// through seven handlers, which run on the acquisition thread.
//
// closed -> opened (Open) -> initialised (Init) -> active (Start) -> initialised (Stop) -> opened (Release)
// -> closed (Close); Close and the destructor walk back from any state.
//
// Threads: the owner's thread calls every public operation; the acquisition thread calls ReadData and the
// handlers. One device acquires at a time in a process (m_pThis, set when a device starts); the thread is
// handed its device at start, so building or initialising another device during a recording (a montage
// editor's probe) changes nothing for the running one. Stop waits until the thread has ended, so the
// device may be destroyed right after it. The last error is guarded (CAddDev).
#pragma once

#include "auxio/adddev.h"
#include "commons/datetime.h"

// Opaque to Auxio: built by the recording program and handed to the driver unchanged.
struct _KVTADD_Subsampling_Rates;

class CAqcDev : public CAddDev {
 public:
  CAqcDev();
  CAqcDev(const CAqcDev&) = default;
  CAqcDev& operator=(const CAqcDev&) = default;
  ~CAqcDev() override;

  int Close() override;
  // Sets the acquisition up (command 33) with an auto-reset data event. `properties` holds one entry per
  // channel and receives the driver's completed properties; `text` (may be null) the driver's message.
  // Errors: 789 channels outside 1 to 128 (above 128 also an assertion), 790 samples per record outside 1
  // to 64 (the driver receives nothing), 791 no event, or the driver's code. An initialised device is
  // released first.
  virtual int Init(HWND window, WORD samplesPerRecord, WORD baseFrequency, WORD channels,
                   _KVTADD_Channel_Properties* properties, CString* text, WORD value1, WORD value2);
  virtual int Release();
  // Only when opened, initialised and not active (error 1 otherwise, nothing sent).
  virtual int SetSubSamplingRates(_KVTADD_Subsampling_Rates* rates);
  // Starts the acquisition thread, then the driver (command 35); a refused start leaves no thread behind.
  // Error 792 when the thread cannot be made.
  virtual int Start();
  // Stops the driver (command 36) and the thread; a device that is not running is only marked inactive
  // (and loses a thread that a refused stop left idling). When the driver refuses, the result is 0 with its
  // code and the thread idles until the next Stop, Release, Close or Start.
  virtual int Stop();
  virtual int SetMode(WORD mode);
  // The mode, or 0 with error 794.
  virtual int GetMode();
  // The driver's true sampling frequency per channel in Hz; 0.0 with error 1 when not opened, 789 for 0 or
  // more than 128 channels, or the driver's code.
  virtual double GetTrueFrequency(WORD baseFrequency, WORD channels);
  // The device time: the start time plus the driver's tick count over the true frequency; the current
  // local time when the driver cannot tell its tick count (its code recorded).
  virtual CSDateTime GetTickCount();
  virtual int ElecStimInit(_KVTADD_EStimulation_Info* info);
  // Error 1 before ElecStimInit.
  virtual int ElecStimStart(_KVTADD_EStimulation_Info* info);
  virtual int ElecStimStop();
  virtual int ETestInit(_KVTADD_Impedance_Values* values);
  // 1 while running and the driver's tick count reads normally; records no error.
  virtual int IsAcquisitionNormal();
  // The count is preset to 0; a count still 0 afterwards means the driver has no mapping.
  virtual int GetChannelMapping(_KVTADD_Channel_Mapping* mapping);
  static int GetChannelMapping(LPCSTR path, _KVTADD_Channel_Mapping* mapping);

  HANDLE GetEventObj() const { return m_hDataEvent; }
  // Fetches one piece of pending data and hands it to its handler; 0 when nothing more is to be read (or
  // reading failed: error 795, or 1 when the device is not active).
  int ReadData();
  // The acquisition thread: drains its device on every signal of the data event and at least every 500 ms
  // until asked to stop.
  static DWORD AdcThreadProc(LPVOID device);

 protected:
  // Called on the acquisition thread with the driver's record, valid for the call only. 0 ends the
  // current drain.
  virtual int OnRecord(const _KVTADD_Record* record) = 0;
  virtual int OnImpedance(const _KVTADD_Impedance_Values* values) = 0;
  virtual int OnStatus(const _KVTADD_Status_Values* values) = 0;
  virtual int OnAnnotation(const _KVTADD_Annotation* annotation) = 0;
  virtual int OnETestOn() = 0;
  virtual int OnETestOff() = 0;
  virtual int OnDeblockOff() = 0;

  int RequireRunning();
  // Asks the acquisition thread to end, waits until it has, and forgets it; nothing without a thread.
  void EndThread();

  volatile LONG m_bStopRequest = 0;  // set by the owner, cleared by the thread when it ends
  _KVTADD_Acquisition_Setup m_Setup;
  CSDateTime m_StartTime;
  int m_bImpedanceValid = 0;
  HANDLE m_hDataEvent = nullptr;
  HANDLE m_hThread = nullptr;
  int m_bStimInit = 0;

  // The device whose acquisition runs; null when none does.
  static CAqcDev* m_pThis;
};
