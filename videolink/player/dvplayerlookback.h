// CDvPlayerLookBack: the look-back player, a top-most frame in which the recorder program shows the video of
// the recording in progress a little behind live. The video pane above, and at the bottom a rebar holding
// the transport, speed, frame-step and zoom tool bars, the time line and the patient-name and time bars;
// three tools modes, three window sizes, the letterbox and the right-click zoom, "KEIN VIDEO" while no
// video exists for the time asked, and an intensive-care ("ICU") presentation without menu and frame
// buttons, dragged by its client area and driven by a large transport bar. Its layout is kept in DVLB.INI
// in the user's folder.
//
// The frame is made at construction and stays hidden until a filter graph is built; the graph's builder
// then applies the window state (ApplyWindowState). The recorder program deletes the player; closing the
// window never does. Everything runs on the recorder's window thread.
#pragma once

#include <optional>

#include "commons/datetime.h"
#include "platform/base/cstring.h"
#include "platform/base/coll_ob.h"
#include "platform/media/dshow.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/frame.h"
#include "platform/ui/rebar.h"
#include "videolink/player/dvplayerframe.h"
#include "videolink/player/dvplayerwindow.h"
#include "videolink/player/videolinkbars.h"

class CDocument;
class CView;
class CDvIdx;
class CDvSrcFltLookback;

class CDvPlayerLookBack : public CDvPlayerFrame {
  DECLARE_DYNAMIC(CDvPlayerLookBack)
 public:
  // Sent to the parent window on every other focus event: wParam 0, lParam the document.
  static constexpr UINT WM_DVLB_FOCUS = WM_USER + 315;

  // Makes the frame at once, hidden and top-most: the title as caption, the parent as owner, (0, 0, 360,
  // 300). The ICU argument is only kept: SetICUMode applies the presentation. DVLB.INI of another major
  // version is started again.
  CDvPlayerLookBack(CDocument* document, CWnd* parent, const char* title, int icuMode);
  // Releases the index and the graph, leaves COM for the thread and destroys the window if it is still there.
  ~CDvPlayerLookBack() override;

  // TRUE from a successful start until the window is closed.
  BOOL IsWindowDisplayed() const { return m_bDisplayed; }
  // The bytes of the growing .MPG that may be read; for MPEG-1/2 passed on to the source at once.
  void SetDvSize(LONGLONG bytes);
  // An empty name hides the name bar; another is set there and shown in "all tools" (and kept otherwise).
  void SetPatientName(CString name);
  // While displayed: the recording time in the time bar.
  void RefreshTime(CSDateTime time);
  // On: no minimize, maximize and close buttons, no sizing border, no menu, the large transport bar, no
  // tools at native size. Off: the frame and menu 8 (whole) again, and the stored modes.
  void SetICUMode(int on);
  void SetTitle(CString text) { SetWindowText(text); }
  // Non-zero shows the window; zero pauses and hides it.
  void ShowVideoMon(int show);
  // The view whose window gets the player's key presses.
  void SetAssociateView(CView* view);
  // Kept for the recorder's interface; the player has no such settings.
  void GetDVSettings(CStringArray& list, CString& first, CString& second, CString& third);
  void SetDVSettings(CStringArray& list, CString& first, CString& second, CString& third);
  // MPEG-2 video is expensive to decode.
  BOOL IsPlayerTaxing() const;
  BOOL GetCanResync() const { return m_bCanResync; }
  void SetCanResync(BOOL canResync) { m_bCanResync = canResync; }

  // Opens the video index (.MPX) of the recording in progress, retrying for a while (the recorder may not
  // have written enough of it yet: message 23546), and builds the graph of its kind over the growing video;
  // TRUE when the player is shown, paused on the first frame, with its timer running.
  BOOL Initialize(const char* indexPath);
  // Stops the graph (and an emulated rate). Always TRUE.
  BOOL Stop();
  // Shows the picture of that time; at a time without video, parks on a section boundary, hides the picture
  // and shows "KEIN VIDEO". FALSE when not displayed.
  BOOL Seek(CSDateTime time);
  // The recording time of the picture on screen; while parked, the time last asked for.
  CSDateTime GetTickCount();

 protected:
  // The frame of the players, top-most.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  // In ICU mode the right button does not zoom.
  BOOL CanZoom() const override { return !m_bICUMode; }
  // A tools or size command: its mode, then the settings unless in ICU mode.
  void ToolsCommand(int toolsMode) override;
  void SizeCommand(int sizeMode) override;
  // Gives the focus to the parent; the object stays (the recorder deletes it).
  void PostNcDestroy() override;

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnClose();
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);

  afx_msg void OnPlay() override;
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg LRESULT OnDvPlayerEvent(WPARAM wParam, LPARAM lParam);
  afx_msg void OnUpdatePlay(CCmdUI* pCmdUI);
  afx_msg void OnUpdatePause(CCmdUI* pCmdUI);
  afx_msg void OnRewind();
  afx_msg void OnUpdateRewind(CCmdUI* pCmdUI);
  afx_msg void OnForward();
  afx_msg void OnUpdateForward(CCmdUI* pCmdUI);
  afx_msg void OnFramePrev();
  afx_msg void OnUpdateFramePrev(CCmdUI* pCmdUI);
  afx_msg void OnFrameNext();
  afx_msg void OnUpdateFrameNext(CCmdUI* pCmdUI);
  afx_msg void OnSpeedCommand(UINT id);
  afx_msg void OnUpdateSpeed(CCmdUI* pCmdUI);
  afx_msg void OnSpeaker();
  afx_msg void OnUpdateSpeaker(CCmdUI* pCmdUI);

  DECLARE_MESSAGE_MAP()

 private:
  // The tests' view of the window state that the graph's builder and playback set.
  friend struct DvPlayerLookBackProbe;

  // After the graph is built: the tools mode applied, then the stored placement (on a monitor, shown
  // normal) or the frame sized to the size mode.
  void ApplyWindowState();
  // Shows the bars of a tools mode and sizes the frame to the size mode.
  void SetToolsMode(int toolsMode);
  // The frame sized so that the pane shows the video halved, at its size or doubled (SIZE_FREE keeps the
  // pane as it is), with the rebar (unless no tools) or in ICU mode the large transport bar; the size mode
  // becomes the one asked for.
  void AdjustWinSize(int sizeMode);
  // Reads the size and tools modes and the placement of DVLB.INI; FALSE: the bands start from their defaults.
  BOOL LoadState();
  void SaveState();
  // Menu 8 without the rates 2x, 4x, 8x and the speaker, set as the frame's menu.
  BOOL LoadMenuWithoutExtras();
  // The frame's own menu, destroyed.
  void DropMenu();

  // Playback (video frames count the recorded sections only, from 0; -1 is none).
  // The index's frame count, 15 less in a remote session; the live end is one less.
  LONGLONG RefreshFrameCount();
  LONGLONG LiveEnd() const { return m_llFrameCount - 1; }
  // The current frame from the graph's position, kept as the current frame.
  LONGLONG GetFramePos();
  // Puts the graph on video frame v, stopping at the end of its section (never on that last frame itself).
  void GotoFramePos(LONGLONG frame);
  // A file frame of the current file as a graph position (100 ns for MPEG-1/2, frames for MPEG-4).
  LONGLONG FileFrameToPosition(LONGLONG fileFrame);
  BOOL SetRate(double rate);
  void SetArtificialRate(double rate);
  void RestorePlayState(long state);
  void StartTimer();
  // The time line shows the current frame when it lies in 0 .. live end.
  void UpdateTimeLine();
  // Every refresh period: the index read again, the time line's range grown, the graph's length renewed.
  void RefreshIndex();
  // The index opened up to `attempts` times, 50 ms apart; null when it cannot be.
  CDvIdx* OpenIndex(int attempts) const;
  // Message 23546 (the recording is too short yet), with the application's title.
  void ShowTooLittleVideo();

  // The filter graphs.
  BOOL BuildFilterGraph();
  BOOL RegisterFilters();
  BOOL CreateFilterGraph();
  BOOL ConnectAndRenderGraph();
  BOOL RenderGraph();
  BOOL BuildGraphMPEG4();
  BOOL SwitchVideoFile();
  void ActualizeFilterSize();
  BOOL InsertAudioRenderFlt();
  BOOL RemoveAudioRenderFlt();
  // The graph and its filters torn down (the source's file closed), for a rebuild or the destructor.
  void ReleaseFilters() override;
  // The source over the video path with the media type of the video kind; FALSE after its message.
  BOOL CreateSource(const CString& path);
  // The source's output into the AVI splitter, with the message of each failure.
  BOOL ConnectSourceToAviSplitter();
  // Renders the AVI splitter's video and audio outputs; FALSE after the message of the failing one.
  BOOL RenderAviSplitter(const UINT (&failureTexts)[2], const char* const (&failureMessages)[2]);
  // A text of the library's table in a message box of the parent window, without caption.
  void ParentMessage(UINT textId);
  // The graph's video window in the pane, messages drained to the frame.
  void AttachVideoWindow();
  // After the first build: the native size, aspect ratio and frame period, and the window state.
  void TakeVideoSize();

  // The transport bar of the ICU presentation.
  CVideolinkToolBar m_wndLargeTransportBar;

  LONGLONG m_llValidSize = 0;
  UINT_PTR m_nTimer = 0;
  int m_nTickCounter = 0;
  UINT m_nRefreshPeriod = 10000;
  CString m_strIndexPath;
  CString m_strIndexFolder;
  CString m_strVideoPath;
  LONGLONG m_llCurrentFrame = 0;
  LONGLONG m_llFrameCount = 0;
  LONGLONG m_llSizeThreshold = 0;
  BOOL m_bLengthRefreshPending = FALSE;
  double m_dFramePeriod = 0.04;
  double m_dFramesPerTick = 0.0;
  double m_dRate = 1.0;
  CSDateTime m_timeNoVideo;
  DWORD m_dwRotCookie = 0;
  IBaseFilter* m_pSplitter = nullptr;
  IBaseFilter* m_pAviSplitter = nullptr;
  IBaseFilter* m_pVideoDecoder = nullptr;
  IBaseFilter* m_pAudioNull = nullptr;
  IBaseFilter* m_pAudioDecoder = nullptr;
  IBaseFilter* m_pAudioRenderer = nullptr;
  IBaseFilter* m_pVideoRenderer = nullptr;
  // The "MainFrame" placement of DVLB.INI, when one was read.
  std::optional<WINDOWPLACEMENT> m_placement;
  CString m_strSettingsPath;
  int m_nVideoKind = -1;
  CWnd* m_pParent;
  CDocument* m_pDocument;
  CView* m_pAssociateView = nullptr;
  HWND m_hAssociateWnd = nullptr;
  BOOL m_bNoVideo = FALSE;
  BOOL m_bDisplayed = FALSE;
  BOOL m_bICUMode;
  BOOL m_bCanResync = TRUE;
  BOOL m_bComInitialized = FALSE;
};
