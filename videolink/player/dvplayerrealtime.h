// CDvPlayerRealTime: the real-time player, a frame in which the recorder program shows the video being
// recorded with little delay. It never opens a file: the recorder hands it every data packet its recorder
// posts, and the player feeds them into a source of its own, the memory source (MPEG-1/2 program streams)
// or the stream splitter source (MPEG-4 capture packets). The first packet decides the kind, makes the
// window (hidden) and builds the graph; a few packets later the graph is rendered, shown and run at the
// live end of the data. A timer (MPEG-1/2) reads the graph's events and recovers the playback after
// stream errors.
//
// The window is the live monitor's (video pane, rebar with the hidden playback bar, the patient-name bar,
// the zoom bar and the hidden time bar, tools and size modes, zoom, ICU presentation, properties), not
// top-most. Its modes and placement are kept in DVRT.INI in the user's folder, written when the window
// closes after the graph ran. Closing ends the playback; the recorder deletes the object afterwards.
// Everything runs on the recorder program's window thread.
#pragma once

#include <optional>

#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/media/dshow.h"
#include "platform/ui/windowplace.h"
#include "videolink/player/dvplayerframe.h"
#include "videolink/player/videolinkbars.h"

class CDocument;
class CView;
class CDvData;
class CDvSrcFltRealtime;
class CDVSplitter;

class CDvPlayerRealTime : public CDvPlayerFrame {
  DECLARE_DYNAMIC(CDvPlayerRealTime)
 public:
  // The stream kinds.
  enum { KIND_UNDETERMINED = -1, KIND_MPEG1 = 0, KIND_MPEG2 = 1, KIND_MPEG4 = 2 };
  // The supervision timer.
  static constexpr UINT_PTR kTimerId = 1;
  static constexpr UINT kTimerPeriod = 500;
  // A first packet shorter than this starts an MPEG-4 stream.
  static constexpr WORD kSmallestProgramPacket = 500;
  // Failed builds after which packets are dropped without trying again.
  static constexpr int kBuildAttempts = 3;

  // Enters COM for the thread ("DVRT: CoInitialize failed" when it cannot) and checks DVRT.INI's version
  // (another major version starts it again). No window yet: the first packet makes it.
  CDvPlayerRealTime(CDocument* document, CWnd* parent, const char* title, const char* patientName);
  // Whatever closing has not released yet, and the window if it is still there.
  ~CDvPlayerRealTime() override;

  void SetAssociateView(CView* view);
  // An empty name hides the name bar; another is set there and shown in "all tools".
  void SetPatientName(CString name);
  void SetTitle(CString text);
  // As the monitor; nothing happens when the mode does not change.
  void SetICUMode(BOOL on);

  // Every packet of the recording, in order; the packet stays the caller's.
  void AppendStream(const CDvData& packet);

  // Before the graph exists: 0, and Play, Pause and Stop answer FALSE.
  long GetPlayBackState();
  BOOL Play();
  BOOL Pause();
  // Pause, stop when ready, stop, the state read after each step.
  BOOL Stop();
  BOOL IsPlayerTaxing() const { return m_nStreamKind == KIND_MPEG2; }
  BOOL IsWindowDisplayed() const { return m_bDisplayed; }
  BOOL SetFileName(const char*) { return TRUE; }

  // The window settings kept elsewhere by the caller: the band texts of DVRT.INI and its "MainFrame",
  // "SizeToView" and "ToolsToView" texts (saved first), and the same written back and applied.
  void GetDVSettings(CStringArray& bands, CString& placement, CString& size, CString& tools);
  void SetDVSettings(CStringArray& bands, CString& placement, CString& size, CString& tools);

  // The graph builders (MPEG-1/2 and MPEG-4); FALSE after the message of the first failure.
  virtual BOOL BuildFilterGraph();
  virtual BOOL BuildFilterGraphMPEG4();

  // The still-playing error events of the process's players since the last recovery.
  static LONGLONG StillPlayingErrors();

 protected:
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  BOOL CanZoom() const override { return !m_bICUMode; }
  void ToolsCommand(int toolsMode) override { SetToolsMode(toolsMode); }
  void SizeCommand(int sizeMode) override { AdjustWinSize(sizeMode); }
  // The object stays after its window is destroyed: the recorder deletes it.
  void PostNcDestroy() override {}

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnClose();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnPlay() override;
  afx_msg void OnPauseCommand();
  afx_msg void OnUpdatePlay(CCmdUI* pCmdUI);
  afx_msg void OnUpdatePause(CCmdUI* pCmdUI);
  afx_msg void OnSpeaker() {}
  afx_msg void OnZoomResetLive();
  afx_msg void OnLiveProperties();

  DECLARE_MESSAGE_MAP()

 private:
  friend struct DvPlayerRealTimeProbe;

  // The first packet: the window, the kind, the graph; FALSE when the graph could not be built (the
  // attempt's window and objects released).
  BOOL StartStream(const CDvData& packet);
  void AppendStreamMPEG(const CDvData& packet);
  void AppendStreamMPEG4(const CDvData& packet);
  BOOL RenderGraph();
  BOOL RenderGraphMPEG4();
  // The graph's five interfaces, each failure with its message.
  BOOL QueryInterfaces();
  // After rendering: the graph registered, the video window in the pane, the native size and frame rate,
  // the tools mode, the placement or size, the frame shown.
  void FinishRendering();
  void StartTimer();
  void StopTimer();
  void Recover();
  // The events waiting, read and freed.
  void DrainEvents();
  // Every object of the graph, in the order closing gives.
  void ReleaseObjects();
  // Ends a failed first-packet attempt: its objects and its window go.
  void AbandonAttempt();
  void SetToolsMode(int toolsMode);
  void AdjustWinSize(int sizeMode);
  void LoadState();
  void SaveState();
  // A text of the library's table in a message box of the parent window, without caption.
  void ParentMessage(UINT textId);

  CDocument* m_pDocument;
  CWnd* m_pParent;
  CString m_strTitle;
  CView* m_pAssociateView = nullptr;
  HWND m_hAssociateWnd = nullptr;
  CString m_strSettingsPath;
  CVideolinkDialogBar m_wndClockBar;

  int m_nStreamKind = KIND_UNDETERMINED;
  LONGLONG m_llRate = 0;  // bytes per second
  IBaseFilter* m_pSplitter = nullptr;
  IBaseFilter* m_pVideoDecoder = nullptr;
  IBaseFilter* m_pAudioDecoder = nullptr;
  IBaseFilter* m_pAudioRenderer = nullptr;
  IBaseFilter* m_pVideoRenderer = nullptr;
  IMpeg2SplitterSettings* m_pSplitterSettings = nullptr;
  CDvSrcFltRealtime* m_pRtSource = nullptr;
  CDVSplitter* m_pPushSource = nullptr;
  LONGLONG m_llPacketCount = 0;
  int m_nFailedBuilds = 0;
  BOOL m_bRunning = FALSE;
  BOOL m_bRecovering = FALSE;
  BOOL m_bClosing = FALSE;
  UINT_PTR m_nTimer = 0;
  double m_dFrameRate = 0.0;
  BOOL m_bICUMode = FALSE;
  BOOL m_bDisplayed = TRUE;
  BOOL m_bComInitialized = FALSE;
  std::optional<WINDOWPLACEMENT> m_placement;
  DWORD m_dwRotCookie = 0;
};
