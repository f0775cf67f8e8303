// The capture recorder of the MPEG-4 recording: the DirectShow graph that joins the configured camera and
// sound input, through their compressors, to the stream controller (which writes the AVI files), with a
// preview of the camera in a video window.
//
// Everything is chosen by the settings file given at construction (ini format): the devices and compressors
// by a part of their friendly names (case-sensitive; an empty text takes the category's first), the audio
// input line by its pin name, the sound format, the TV standard, the picture size, the frame rate, the file
// duration and the queue size. A section named after the "Video Device" text overrides the standard and the
// frame rate and holds the smart-tee switch.
//
// Calling order: constructor, Init, the two callback setters, RunGraph, StopGraph, destructor. A recorder is
// used for one recording; it has no lock of its own and is called on the thread that made it (its COM
// apartment), except GetFrameCounts, which the stream controller calls from the streaming thread (it only
// reads the capture pin's counters).
#pragma once

#include "platform/media/devices.h"
#include "videolink/record/dsstreamctlr.h"

class CCrossbarRouting;

// What Init, and so the recorder's whole build, answers for every failure.
constexpr HRESULT kDShowRecorderFailed = static_cast<HRESULT>(0x80050104);
// The largest queue size ("QueSize") the recorder builds with.
constexpr int kLargestQueueSize = 1024;

// The n-th pin (from 0) of the filter in the direction, with a reference; null (and E_FAIL in *result, when
// given) when there is none.
IPin* GetNthPin(IBaseFilter* filter, PIN_DIRECTION direction, int n, HRESULT* result = nullptr);
inline IPin* GetInPin(IBaseFilter* filter, int n) { return GetNthPin(filter, PINDIR_INPUT, n); }
inline IPin* GetOutPin(IBaseFilter* filter, int n) { return GetNthPin(filter, PINDIR_OUTPUT, n); }
// The first pin of the direction whose name is exactly the text, with a reference: *result 0; else null and
// *result E_FAIL.
IPin* FindPinByName(const WCHAR* name, PIN_DIRECTION direction, IBaseFilter* filter, HRESULT* result);
// Everything downstream of the filter's connected pins: each downstream filter is torn down first, then the
// pins are disconnected and the filter is removed from the graph.
void TearDownDownstream(IGraphBuilder* graph, IBaseFilter* filter);
// Whether the video compressor category holds the compressor that the settings file's "Video Codec" text
// names, found as the recorder's Init finds it (a part of its friendly name; an empty text: the first).
BOOL HasConfiguredVideoCompressor(const char* settingsPath);

class CDShowRecorder {
 public:
  // Starts COM for the thread (apartment) and reads every setting; a missing file or key gives the
  // defaults. Cannot fail.
  explicit CDShowRecorder(const char* settingsPath);
  // Tears the graph down and releases everything it holds, then leaves COM if the constructor entered it.
  virtual ~CDShowRecorder();
  CDShowRecorder(const CDShowRecorder&) = delete;
  CDShowRecorder& operator=(const CDShowRecorder&) = delete;

  // Builds the whole graph, files named basePath + number + ".avi". 0, or kDShowRecorderFailed; what was
  // made before a failure is released by the destructor.
  HRESULT Init(const char* basePath);
  // With an owner window the preview becomes its child filling its client area; without one a top-most
  // window of its own captioned "Korvanta Video Monitor". Then the graph runs. 0, or kDShowRecorderFailed
  // when the owner cannot be set.
  HRESULT RunGraph(HWND owner);
  // The graph's stop: the stream controller closes its last file.
  HRESULT StopGraph();
  // Frames the capture pin dropped plus those it did not; 0 without the counters.
  int GetTotalFrames();
  // The capture pin's counters since the graph last started; both 0 without the counters. Called by the
  // stream controller for every video sample, on the capture graph's streaming thread.
  void GetFrameCounts(int* notDropped, int* dropped);
  // The configured frame rate (frames per second).
  float GetFrameRate() const { return m_fFrameRate; }
  // Stored in the stream controller, when there is one.
  void SetFileCallback(DSFileCallback callback);
  void SetSampleCallback(DSSampleCallback callback);

  // The preview's window and size, which the live monitor borrows (null before Init built them).
  IVideoWindow* GetVideoWindow() const { return m_pVideoWindow; }
  IBasicVideo* GetBasicVideo() const { return m_pBasicVideo; }

 protected:
  IAMDroppedFrames* m_pDroppedFrames = nullptr;  // of the video capture pin, one reference; null without

 private:
  friend struct DShowRecorderProbe;

  HRESULT InitVideo();
  HRESULT InitAudio();
  // The first filter of the category whose friendly name contains the text, bound and added to the graph
  // under that name (one reference); null when none. With `nextOnFailedAdd`, a filter the graph refuses makes
  // the search go on.
  IBaseFilter* ChooseFilter(REFCLSID category, const WCHAR* part, bool nextOnFailedAdd);
  void ReadSettings();

  BOOL m_bComInitialized = FALSE;
  char m_szSettingsPath[260] = {};

  // Settings.
  WCHAR m_wszAudioDevice[100] = {};
  WCHAR m_wszAudioCodec[100] = {};
  WCHAR m_wszAudioInput[100] = {};
  int m_nSampleRate = 11000;
  int m_nChannels = 2;
  int m_nBitsPerSample = 16;
  double m_dInputLevel = -1.0;
  int m_nFileDuration = 120;
  WCHAR m_wszVideoDevice[100] = {};
  WCHAR m_wszVideoCodec[100] = {};
  int m_nVideoInput = 1;
  float m_fFrameRate = 29.97f;
  int m_VidStd = 0;
  int m_VidFormat = 1;
  int m_nQueueSize = 12;
  int m_nSmartTee = 0;

  // The graph, one reference each.
  IGraphBuilder* m_pFilterGraph = nullptr;
  ICaptureGraphBuilder2* m_pCaptureBuilder = nullptr;
  IMediaControl* m_pMediaControl = nullptr;
  IMediaEvent* m_pMediaEvent = nullptr;
  IVideoWindow* m_pVideoWindow = nullptr;
  IBasicVideo* m_pBasicVideo = nullptr;
  CDSStreamCtlr* m_pStreamCtlr = nullptr;
  IBaseFilter* m_pVideoSrcFltr = nullptr;
  IBaseFilter* m_pVideoCodecFltr = nullptr;
  IBaseFilter* m_pAudioSrcFltr = nullptr;
  IBaseFilter* m_pAudioCodecFltr = nullptr;
  IBaseFilter* m_pSmartTee = nullptr;
  IBaseFilter* m_pRenderer = nullptr;
  IVMRAspectRatioControl* m_pAspectRatio = nullptr;
  CCrossbarRouting* m_pCrossbar = nullptr;  // owned
  DWORD m_dwRotRegistration = 0;
};
