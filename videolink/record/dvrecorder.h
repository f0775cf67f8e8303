// The recorder interface: what the recorder program uses of a video recorder (MPEG-1/2 or MPEG-4), and the
// status receiver it hands in.
//
// The recorder program is built against this header and calls every operation but the constructor, the
// destructor and ShowPreview through the virtual table, so the order of the virtual operations below is
// fixed between the library and the program: do not reorder, insert or remove any.
//
// Calling order (each recorder checks it): Open once; Start; StartCapture/StopCapture, any number of times;
// BeginSection/EndSection alternately while capturing (acquisition times, rising; a begin may lie up to the
// look-back span in the past); Stop; Close; Destroy. A recorder is never deleted with delete: Destroy closes
// its device (message 11 to the driver), frees it and deletes the recorder. Every operation is called from
// the one thread that called Open, which runs a message loop.
//
// Messages posted to Open's notifyWindow from worker threads (the recorder program handles them):
//   WM_DV_PACKET (wParam 0, lParam CDvData*): a packet of the recorded stream for the real-time player; the
//     receiver owns and deletes it.
//   WM_DV_RECORDING_ENDED (wParam 0, lParam 0): the recording stopped by itself.
#pragma once

#include "commons/datetime.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

struct HWND__;
typedef HWND__* HWND;
class CAqcDev;

#define WM_DV_PACKET (0x0400 + 198)           // WM_USER + 198
#define WM_DV_RECORDING_ENDED (0x0400 + 199)  // WM_USER + 199

// The recorder program's receiver of timed status texts. The library passes the source "Digitales Video"
// and one of the recorders' status texts; time is the acquisition time at which the condition arose. The
// library never deletes the sink.
class CDvStatusSink {
 public:
  virtual void ReportStatus(CSDateTime time, const char* source, const char* text) = 0;

 protected:
  ~CDvStatusSink() = default;
};

class CDvRecorder : public CObject {
 public:
  CDvRecorder();
  ~CDvRecorder() override;

  // Opens the recording device's driver (null: the one configured in "DvControl.Ini"), reads its information
  // record and makes the recorder that fits it: the MPEG-1/2 recorder for MPEG-1 or MPEG-2 devices (tested
  // first), else the MPEG-4 recorder for MPEG-4 devices. The recorder owns the device. Null with errorText
  // set on failure; the device is then closed and nothing stays loaded.
  static CDvRecorder* Create(CString& errorText, const char* driverPath);

  // acquisitionDevice: the EEG acquisition device whose clock stamps the index, or null (MPEG-1/2 only);
  // lookBackSeconds: how far into the past a section may begin; eegFilePath: its folder holds the video
  // folder "DV"; reserved: not negative, otherwise unused; notifyWindow: receives the messages above;
  // statusSink: may be null for MPEG-1/2. FALSE with GetLastErrorText set on failure; then only Destroy.
  virtual BOOL Open(CAqcDev* acquisitionDevice, double lookBackSeconds, const char* eegFilePath, double reserved,
                    HWND notifyWindow, CDvStatusSink* statusSink) = 0;
  virtual BOOL Start() = 0;
  virtual BOOL BeginSection(CSDateTime begin) = 0;
  virtual BOOL EndSection(CSDateTime end) = 0;
  // FALSE before the first BeginSection; then whether the last section was ended and the time of the last
  // BeginSection or EndSection.
  virtual BOOL GetSectionState(BOOL* sectionClosed, CSDateTime* lastTime) = 0;
  virtual BOOL Stop() = 0;
  virtual BOOL StartCapture() = 0;
  virtual void StopCapture() = 0;
  // The final size of the video in bytes (-1 when the MPEG-1/2 video file does not exist after closing).
  virtual BOOL Close(__int64* videoSize) = 0;
  virtual BOOL Destroy() = 0;
  virtual void GetRecordedSize(__int64* bytes, double* seconds) = 0;
  virtual void GetLastErrorText(CString& text) = 0;
  // Bytes per second.
  virtual int GetDataRate() = 0;
  // 1 MPEG-1, 2 MPEG-2; the MPEG-4 recorder's own value.
  virtual int GetVideoFormat() = 0;
  // FALSE and nothing done, unless a recorder overrides it.
  virtual BOOL ShowPreview(BOOL show, const char* ignored);
};
