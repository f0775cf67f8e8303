// The MPEG-4 recorder: the recorder of devices whose information record carries DVDEV_MPEG4. The camera and
// the sound are captured through the capture recorder's graph (CDShowRecorder), compressed to MPEG-4 and
// written by its stream controller as AVI files of a fixed duration ("FileDuration" of the driver's settings
// file) into the video folder "DV" inside the folder of Open's path. The recorder decides which of them stay:
//
//   - files that touch a section (BeginSection ... EndSection) are entered into the MPEG-4 index DV.MPX;
//   - files closed outside every section wait as look-back (at most look-back / file duration + 1 of them,
//     oldest first) and are deleted when a newer one pushes them out or when the next section begins after
//     them;
//   - once a second (the sync tick, a multimedia timer on the platform's clock) the capture's frame count is
//     tied to the acquisition time, which fits the index's frame clock. A frame count that stops rising ends
//     the ticks and posts WM_DV_RECORDING_ENDED to the application's main window.
//
// It shows the live picture in the video monitor (CDvMonitor) and posts every compressed sample (kinds 0
// format, 10 video, 11 audio) to the recorder program as a CDvData packet (WM_DV_PACKET). A recording without
// any section leaves no video folder.
//
// The driver library only names the device and its settings file (the driver's path with ".ini" in place of
// its extension): capture does not go through its messages. Files written beside the recording: DVInfo.log
// (one line per closed file), DVIdx.log (rejected synchronisation samples; the index logs there too).
// "DVDropLimit.ini" ("Config", "DV Dropped Frames Limit") and "capturog.ini" ("Previous Settings", "DV Had
// Dropped Frames") in the user's settings folder count the files that dropped too many frames.
//
// Threads. Every CDvRecorder operation comes from the recorder program's UI thread (the monitor is a window
// of it). The sync tick runs on the multimedia timer thread; the file-closed and sample handlers on the
// stream controller's worker. The lock guards the index, the pending files and the video end. One MPEG-4
// recording per process: the three handlers reach the recorder through a module-wide pointer.
//
// Failed preconditions are reported with KVT_ASSERT (unit "Mpeg4Rec") and the operation goes on.
#pragma once

#include <atomic>

#include "platform/base/collections.h"
#include "platform/base/syncobjects.h"
#include "videolink/record/dvrecorder.h"

class CDShowRecorder;
class CDvData;
class CDvMonitor;
class CDvRecordingDevice;
class CMpeg4VideoIdx;

#pragma pack(push, 1)
struct _tagVIDEOFILEINFO {
  LONGLONG firstFrame;    // clock frame of the file's first frame, counted over the whole recording
  LONGLONG droppedFrames;
  LONGLONG totalFrames;   // dropped ones included
  char fileName[255];     // without folder, zero-terminated
};
#pragma pack(pop)
static_assert(sizeof(_tagVIDEOFILEINFO) == 279, "a file record is 279 bytes");

class CMpeg4Recorder : public CDvRecorder {
 public:
  // The sync tick's period and resolution (ms).
  static constexpr UINT kSyncPeriod = 1000;
  static constexpr UINT kSyncResolution = 50;
  static constexpr int kDefaultFileDuration = 120;

  // The factory's: the device opened and not active, and the driver's path (null: the configured one). Null
  // with errorText the text of recording error 9 when the driver's settings file does not exist; the device
  // then stays the caller's (to close and free).
  static CMpeg4Recorder* Create(CDvRecordingDevice* device, const char* driverPath, CString& errorText);
  // Through Destroy only.
  ~CMpeg4Recorder() override;

  // acquisitionDevice and statusSink are required.
  BOOL Open(CAqcDev* acquisitionDevice, double lookBackSeconds, const char* eegFilePath, double reserved,
            HWND notifyWindow, CDvStatusSink* statusSink) override;
  BOOL Start() override;
  BOOL BeginSection(CSDateTime begin) override;
  BOOL EndSection(CSDateTime end) override;
  BOOL GetSectionState(BOOL* sectionClosed, CSDateTime* lastTime) override;
  BOOL Stop() override;
  // Starts the sync tick; FALSE even when it runs (the recorder program does not rely on the result).
  BOOL StartCapture() override;
  void StopCapture() override;
  BOOL Close(__int64* videoSize) override;
  BOOL Destroy() override;
  // 0 bytes and 0 s before the first section; the frames' part of the seconds is 0 before the first
  // synchronisation sample.
  void GetRecordedSize(__int64* bytes, double* seconds) override;
  void GetLastErrorText(CString& text) override { text = m_lastErrorText; }
  // 0 before the first frame and the first synchronisation sample.
  int GetDataRate() override;
  // The information record's field at offset 132; 4 when the device does not answer.
  int GetVideoFormat() override;
  // While running, shows or hides the monitor; TRUE.
  BOOL ShowPreview(BOOL show, const char* ignored) override;

  // The handlers the capture and the timer call; they reach the module-wide recorder (nothing without one).
  static void OnFileClosed(LONGLONG firstFrame, LONGLONG droppedFrames, LONGLONG totalFrames, const WCHAR* fileName);
  static int OnSample(BYTE kind, WORD length, const void* data);
  static void OnSyncTick(UINT timer, UINT message, DWORD_PTR user, DWORD_PTR, DWORD_PTR);

  // What Open made, for the owner's checks.
  const CString& GetDriverSettingsPath() const { return m_driverSettingsPath; }
  const CString& GetFolder() const { return m_folder; }
  int GetPendingMaximum() const { return m_pendingMaximum; }
  CMpeg4VideoIdx* GetIndex() const { return m_index; }
  CDvMonitor* GetMonitor() const { return m_monitor; }
  CDShowRecorder* GetCaptureRecorder() const { return m_capture; }
  // The names of the pending files, oldest first (under the lock).
  CString GetPendingNames();
  BOOL IsSyncTicking() const { return m_syncTimer.load() != 0; }
  // Sync ticks that have run to their end since Open.
  int GetSyncTicksDone() const { return m_syncTicksDone.load(); }

 private:
  CMpeg4Recorder(CDvRecordingDevice* device, const char* driverPath);

  void FileClosed(LONGLONG firstFrame, LONGLONG droppedFrames, LONGLONG totalFrames, const WCHAR* fileName);
  void Sample(BYTE kind, WORD length, const void* data);
  void SyncTick();
  // Under the lock: the pending files that overlap a section go into the index, the others are deleted.
  void FlushPendingFiles(BOOL inSection);
  // Whether a file's last frame at that time lies in or after the last section's begin (under the lock).
  BOOL ReachesLastSection(CSDateTime time) const;
  // Raises the drop limit of DVDropLimit.ini to the device's, as Open does.
  void UpdateDropLimit();
  // Undoes a failed Open.
  void UndoOpen();
  void DeleteVideoFile(const char* name);
  void KillSyncTimer();

  CDvRecordingDevice* m_device = nullptr;  // owned
  CDShowRecorder* m_capture = nullptr;     // owned, Open to Close
  CAqcDev* m_acquisition = nullptr;
  CMpeg4VideoIdx* m_index = nullptr;       // owned, Open to Close
  CString m_folder;
  CString m_driverSettingsPath;
  CSDateTime m_sectionTime;
  CSDateTime m_videoEnd;
  CArray<_tagVIDEOFILEINFO, const _tagVIDEOFILEINFO&> m_pendingFiles;
  int m_pendingMaximum = 1;
  BOOL m_opened = FALSE;
  std::atomic<BOOL> m_inSection{FALSE};
  BOOL m_sectionBegun = FALSE;
  std::atomic<BOOL> m_capturing{FALSE};  // the sync tick may end the capture
  BOOL m_running = FALSE;
  CString m_lastErrorText;
  CCriticalSection m_lock;
  std::atomic<__int64> m_byteCount{0};
  std::atomic<UINT> m_syncTimer{0};
  std::atomic<int> m_syncTicksDone{0};
  HWND m_notifyWindow = nullptr;
  CDvStatusSink* m_statusSink = nullptr;
  CDvData* m_currentPacket = nullptr;  // the last one posted (the receiver's)
  CDvMonitor* m_monitor = nullptr;     // owned
};
