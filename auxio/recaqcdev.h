// CRecAqcDev: the acquisition device of a recording.
//
// Its handlers, on the acquisition thread, copy every record and annotation of the driver into bounded
// queues, keep the latest impedance and status values, and tell the recording program's window by posting
// messages 1524 to 1532 (both parameters 0). The program's thread pulls records out with ReadRecord, which
// turns a driver record into a raw signal record with its time stamp, spreading sub-sampled channels. The
// record queue holds about 100 seconds; at 80 % the device warns once (1531), at 95 % it refuses further
// records and asks the program to stop (1530). One object serves one recording.
#pragma once

#include <mutex>
#include <vector>

#include "auxio/acqdev.h"
#include "auxio/dataqueue.h"
#include "platform/base/coll_ob.h"

class CRawSigRec;
class CPhysicalMontage;

#define WM_AUXIO_RECORD (WM_USER + 500)
#define WM_AUXIO_IMPEDANCE (WM_USER + 501)
#define WM_AUXIO_ANNOTATION (WM_USER + 502)
#define WM_AUXIO_STATUS (WM_USER + 503)
#define WM_AUXIO_ETEST_ON (WM_USER + 504)
#define WM_AUXIO_ETEST_OFF (WM_USER + 505)
#define WM_AUXIO_QUEUE_FULL (WM_USER + 506)
#define WM_AUXIO_QUEUE_WARNING (WM_USER + 507)
#define WM_AUXIO_DEBLOCK_OFF (WM_USER + 508)

class CRecordingMontage;

class CRecAqcDev : public CAqcDev {
 public:
  CRecAqcDev();
  ~CRecAqcDev() override;
  CRecAqcDev(const CRecAqcDev&) = delete;
  CRecAqcDev& operator=(const CRecAqcDev&) = delete;

  // The true frequency must be known (non-zero) before the base set-up runs.
  int Init(HWND window, WORD samplesPerRecord, WORD baseFrequency, WORD channels,
           _KVTADD_Channel_Properties* properties, CString* text, WORD value1, WORD value2) override;
  int Stop() override;
  // While active the device time; before any stop the current local time; after a stop the stop time
  // plus the milliseconds since, so a stopped device's clock keeps running.
  CSDateTime GetTickCount() override;
  // Prepares a session (queues, values, the queue log) and starts; `rates` (may be null) set first. A
  // running session is stopped first.
  virtual int Start(_KVTADD_Subsampling_Rates* rates);
  using CAqcDev::Start;

  CSDateTime GetSessionStartTime() const { return m_SessionStart; }
  CSTimeSpan MaxSessionDuration() const { return m_MaxDuration; }
  CSTimeSpan ElapsedTime() const { return m_Elapsed; }

  // The oldest queued record into `raw`, whose channel sample counts say how each channel is sampled
  // (between 1 and the record's samples per channel); 0 when not active or nothing is queued.
  int ReadRecord(CRawSigRec* raw);
  int ReadAnnotation(_KVTADD_Annotation* annotation);
  int GetCurrentImpedance(_KVTADD_Impedance_Values* values);
  int GetCurrentStatus(_KVTADD_Status_Values* values);
  // count x 100 / capacity; 0 without a queue.
  int GetRecordQueueState();
  int GetNumRecordsInQueue();

  int ElecStimInit(CStringArray& first, CStringArray& second);
  int ElecStimStart(UINT first, UINT second);
  using CAqcDev::ElecStimInit;
  using CAqcDev::ElecStimStart;

  // Checks that the driver named in "hwsetup.ini" accepts the channels of the montage's first recording
  // montage; the device stays open.
  int VerifyAdcDevice(HWND window, CPhysicalMontage* montage);
  // The driver library named by "ADC DLL" of "hwsetup.ini" in the template folder; 0 after Auxio's message 1
  // (the file does not open) or 2 (no such key, or an empty one).
  static int DriverFromHwSetup(CString& driverPath);
  // The channel records of the recording montage's first `channels` channels (at least one record): the
  // electrode names cut to 8 characters, type and unit, and 3 in the flags; the driver fills the rest.
  static std::vector<_KVTADD_Channel_Properties> ChannelProperties(const CRecordingMontage* recording,
                                                                  UINT channels);

  static void InitImpedance(_KVTADD_Impedance_Values* values);
  static void InitStatus(_KVTADD_Status_Values* values);

 protected:
  int OnRecord(const _KVTADD_Record* record) override;
  int OnImpedance(const _KVTADD_Impedance_Values* values) override;
  int OnStatus(const _KVTADD_Status_Values* values) override;
  int OnAnnotation(const _KVTADD_Annotation* annotation) override;
  int OnETestOn() override;
  int OnETestOff() override;
  int OnDeblockOff() override;

 private:
  int PostAdMsgToApp(UINT message);
  void RemoveAllQueues();
  void LogQueueFill(float fill);

  int m_nRecordsRead = 0;
  CSTimeSpan m_Elapsed;
  CSDateTime m_SessionStart;
  CSTimeSpan m_MaxDuration;
  double m_dTrueFrequency = 0.0;
  CRecordQueue* m_pRecordQueue = nullptr;
  CAnnotationQueue* m_pAnnotationQueue = nullptr;
  // The current values and their valid flags, written on the acquisition thread and copied on the
  // program's: guarded, so a reader never sees half a record.
  std::mutex m_valuesLock;
  _KVTADD_Impedance_Values m_Impedance;
  _KVTADD_Status_Values m_Status;
  int m_bStatusValid = 0;
  int m_bStopped = 0;
  int m_bQueueFull = 0;
  int m_bQueueWarning = 0;
  CSDateTime m_StopTime;
  DWORD m_dwStopTick = 0;
  _KVTADD_EStimulation_Info m_Stimulation;
};
