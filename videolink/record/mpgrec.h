// The MPEG-1/2 recorder: the recorder of devices that deliver an MPEG-1 system stream or an MPEG-2 program
// stream. It owns the whole chain of worker threads and pipes:
//
//   device controller -> raw pipe (its reserve holds the look-back span back) -> demultiplexer -> video and
//   audio pipes -> capture stream filter (keeps the GOPs of the sections, writes DV.MPX) -> filtered video
//   and audio pipes -> MPEG-2 multiplexer -> file pipe -> DV.MPG
//
// and turns the chain's condition codes into status texts for the recorder program. The video lies in the
// folder "DV" inside the folder of Open's path, as DV.MPG and DV.MPX.
//
// Threads. Every CDvRecorder operation comes from the recorder program's thread that called Open, which runs
// a message loop: the status window lives on it, so the status sink is always called there (and Stop
// delivers the statuses still queued before it returns). OnChainEvent runs on the worker that raised the code;
// it only posts messages and calls the controller's Stop and SuspendWriting. One recording per process: the
// notify window, the status window and the sink are module-wide, as are the controller's and the
// multiplexer's bindings.
//
// Failed preconditions are reported with KVT_ASSERT (unit "MpgRec") and the operation goes on.
#pragma once

#include "videolink/mpeg/dvfrmidx.h"
#include "videolink/mpeg/mpg2mux.h"
#include "videolink/mpeg/mpgdmux.h"
#include "videolink/mpeg/mpgfltr.h"
#include "videolink/record/brdgpipe.h"
#include "videolink/record/dvctrlr.h"
#include "videolink/record/dvrecorder.h"
#include "videolink/record/dvrecsectlist.h"
#include "videolink/record/flpipex.h"

class CDvRecordingDevice;

#define WM_DV_REPORT (0x0400 + 150)  // WM_USER + 150: a status for the status window (wParam the status)

class CMpgRecorder : public CDvRecorder {
 public:
  // The status numbers of the texts (strings 23726 to 23739).
  enum Status {
    kStatusStopped = 1,
    kStatusNoDiskSpace = 2,
    kStatusFileSizeLimit = 3,
    kStatusWriteSizeLimit = 4,
    kStatusWriteError = 5,
    kStatusDemuxEnded = 6,
    kStatusNoVideo = 7,
    kStatusUnexpectedStop = 8,
    kStatusMuxEnded = 9,
    kStatusNoData = 10,
    kStatusGopSize = 11,
    kStatusNoAudio = 12,
    kStatusMpeg1Started = 13,
    kStatusMpeg2Started = 14,
  };
  // The recording error codes the recorder sets itself (the multiplexer's own codes are stored as they are).
  enum Error {
    kErrorNoInfo = 6,
    kErrorVideoFile = 8,
    kErrorInitialize = 9,
    kErrorFrameRate = 10,
    kErrorDemultiplexer = 11,
    kErrorIndexFile = 12,
    kErrorFilter = 13,
    kErrorStatusWindow = 14,
  };
  // How long Start waits for the controller to report capturing, and how often it looks.
  static constexpr DWORD kCaptureWait = 10000;
  static constexpr DWORD kCapturePoll = 5;

  // The factory's: the device opened and not active; owned from here (Destroy closes and frees it).
  explicit CMpgRecorder(CDvRecordingDevice* device);
  // Through Destroy only.
  ~CMpgRecorder() override;

  BOOL Open(CAqcDev* acquisitionDevice, double lookBackSeconds, const char* eegFilePath, double reserved,
            HWND notifyWindow, CDvStatusSink* statusSink) override;
  // Starts the threads and waits (on the platform's clock) until the controller reports capturing: after
  // kCaptureWait the chain is stopped as Stop stops it and the result is FALSE with error 9.
  BOOL Start() override;
  BOOL BeginSection(CSDateTime begin) override;
  BOOL EndSection(CSDateTime end) override;
  BOOL GetSectionState(BOOL* sectionClosed, CSDateTime* lastTime) override;
  BOOL Stop() override;
  BOOL StartCapture() override;
  void StopCapture() override;
  BOOL Close(__int64* videoSize) override;
  BOOL Destroy() override;
  void GetRecordedSize(__int64* bytes, double* seconds) override;
  void GetLastErrorText(CString& text) override;
  int GetDataRate() override { return static_cast<int>(m_dataRate); }
  int GetVideoFormat() override { return m_mpeg2 ? 2 : 1; }

  // A condition code of the chain (on the worker that raised it): the status it means, and the controller
  // stopped or its writing suspended. 0 for codes outside 0 to 14, else 1.
  virtual int OnChainEvent(int code);

  // What Open built, for the owner's checks.
  enum Pipe { kRawPipe, kVideoPipe, kAudioPipe, kFilteredVideoPipe, kFilteredAudioPipe };
  CBridgePipe& GetPipe(Pipe which);
  __int64 GetReservationStep() const { return m_reservationStep; }
  UINT GetVideoBytesPerSecond() const { return m_videoBytesPerSecond; }
  UINT GetAudioBytesPerSecond() const { return m_audioBytesPerSecond; }
  // The device controller's tick is due and not yet handled (CDvControler::IsTickPending).
  BOOL IsControllerTickPending() const { return m_controller.IsTickPending(); }
  // The status window of the recording in progress (null without a sink or outside Open ... Close).
  static HWND GetStatusWindow();

 protected:
  // Registers the class "dv external event" (an existing one is used) and makes the hidden status window
  // on the calling thread; null when either fails.
  virtual HWND CreateStatusWindow();

 private:
  class CMpgRecEvent : public CDvEvent {
   public:
    explicit CMpgRecEvent(CMpgRecorder* recorder) : m_recorder(recorder) {}
    ~CMpgRecEvent() override = default;
    int Notify(int code) override { return m_recorder->OnChainEvent(code); }

   private:
    CMpgRecorder* m_recorder;
  };

  // Codes 0 to 42; any other is reported and not stored.
  void SetLastError(int code);
  // Posts a status to the status window, stamped with the controller's time (nothing without a sink).
  void PostStatus(int status);
  // Ends the controller's capture and waits for the four threads.
  void StopChain();
  // Undoes what a failed Open had done (`reached` is the last step that succeeded).
  void UndoOpen(int reached);
  void DestroyPipes();

  // The owned parts, in the order they are made.
  CDvRecordingSectionList m_sections;
  CMpgVideoIndexList m_videoIndexList;
  CDvFrameIndexQueue m_captureIndex;
  CDvFrameIndexFile m_frameIndexFile;
  CBridgePipe m_rawPipe;
  CBridgePipe m_videoPipe;
  CBridgePipe m_audioPipe;
  CBridgePipe m_filteredVideoPipe;
  CBridgePipe m_filteredAudioPipe;
  CFilePipeEx m_filePipe;
  CDvRecordingDevice* m_device = nullptr;
  CDvControler m_controller;
  CMpgDemux m_demux;
  CMpgFilter m_filter;
  CMpg2Mux m_mux;
  CString m_videoPath;
  CString m_indexPath;
  BOOL m_opened = FALSE;
  BOOL m_started = FALSE;
  BOOL m_capturing = FALSE;
  CAqcDev* m_acquisition = nullptr;
  BOOL m_sectionClosed = TRUE;
  BOOL m_anySection = FALSE;
  CSDateTime m_lastSectionTime;
  CMpgRecEvent* m_event = nullptr;
  int m_lastError = 0;
  CDvStatusSink* m_statusSink = nullptr;
  BOOL m_mpeg2 = FALSE;
  UINT m_videoBytesPerSecond = 0;
  UINT m_audioBytesPerSecond = 0;
  unsigned int m_dataRate = 0;
  unsigned int m_measuredRate = 0;
  BOOL m_measuredRead = FALSE;  // the multiplexer's rate was asked in this recording
  __int64 m_reservationStep = 0;
};
