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

#include "platform/base/coll_ob.h"
#include "videolink/player/dvplayerrecorded.h"

class CDocument;
class CView;
class CDvIdx;
class CDvSrcFltLookback;

class CDvPlayerLookBack : public CDvPlayerRecorded {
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
  afx_msg void OnUpdatePlay(CCmdUI* pCmdUI);
  afx_msg void OnUpdatePause(CCmdUI* pCmdUI);
  afx_msg void OnRewind();
  afx_msg void OnUpdateRewind(CCmdUI* pCmdUI);
  afx_msg void OnForward();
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
  LONGLONG RefreshFrameCount() override;
  LONGLONG LiveEnd() const { return m_llFrameCount - 1; }
  // Puts the graph on video frame v, stopping at the end of its section (never on that last frame itself,
  // which is passed in the direction of travel: 1 forwards, -1 backwards, 0 as the frame lies from the
  // current one, onto it counting as forwards).
  void GotoFramePos(LONGLONG frame, int direction = 0) override;
  // Stopped and run again from the next frame (MPEG-1/2), or just moved on (MPEG-4).
  void PlayOnAfter(LONGLONG frame) override;
  // Goes to the frame and shows it paused, the slider following.
  void JumpTo(LONGLONG target);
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
  BOOL InsertAudioRenderFlt() override;
  BOOL RemoveAudioRenderFlt() override;
  // The source over the video path with the media type of the video kind; FALSE after its message.
  BOOL CreateSource(const CString& path);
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
  int m_nTickCounter = 0;
  UINT m_nRefreshPeriod = 10000;
  CString m_strIndexPath;
  CString m_strIndexFolder;
  CString m_strVideoPath;
  LONGLONG m_llSizeThreshold = 0;
  BOOL m_bLengthRefreshPending = FALSE;
  double m_dFramesPerTick = 0.0;
  // The "MainFrame" placement of DVLB.INI, when one was read.
  std::optional<WINDOWPLACEMENT> m_placement;
  CString m_strSettingsPath;
  CWnd* m_pParent;
  CDocument* m_pDocument;
  CView* m_pAssociateView = nullptr;
  HWND m_hAssociateWnd = nullptr;
  BOOL m_bICUMode;
  BOOL m_bCanResync = TRUE;
  BOOL m_bComInitialized = FALSE;
};
