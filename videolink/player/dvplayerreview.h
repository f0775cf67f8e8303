// CDvPlayerReview: the video window the review program opens from its video tool, showing the patient video
// in step with the traces. A top-level frame owned by the review program's view: the video pane above, and at
// the bottom a rebar holding the transport, speed, frame-step and zoom tool bars, the time slider and the
// patient-name and time bars; three tools modes, three window sizes, the letterbox and the right-click zoom,
// "KEIN VIDEO" while no video exists for the time asked, and its layout kept in the running program's ini file.
//
// The frame is made at construction and stays hidden until a filter graph is built; the graph's builder
// then calls the showing step (ShowPlayer), which applies the stored tools mode, size and placement. The
// owner deletes the player; closing the window never does. Everything runs on the owner's window thread.
#pragma once

#include <string>

#include "videolink/player/dvplayerrecorded.h"

class CDvIdx;
class CDvSrcFltLookback;

class CDvPlayerReview : public CDvPlayerRecorded {
  DECLARE_DYNAMIC(CDvPlayerReview)
 public:
  // Tools modes and size modes; kept in the settings as these numbers.
  enum { TOOLS_ALL = dvplayer::TOOLS_ALL, TOOLS_MINIMAL = dvplayer::TOOLS_MINIMAL, TOOLS_NONE = dvplayer::TOOLS_NONE };
  enum {
    SIZE_FREE = dvplayer::SIZE_FREE,
    SIZE_HALF = dvplayer::SIZE_HALF,
    SIZE_ORIGINAL = dvplayer::SIZE_ORIGINAL,
    SIZE_DOUBLE = dvplayer::SIZE_DOUBLE
  };
  // The bands of a normal player (ids 0 to 6) and of a browse-mode player (ids 0 and 1).
  enum { BAND_COUNT = dvplayer::BAND_COUNT, BROWSE_BAND_COUNT = 2 };

  // Makes the frame at once, hidden: title as window text, the parent as owner, (0, 0, 360, 300); a
  // browse-mode frame has no sizing border, no speed, frame-step and zoom tools and no name and time bars.
  CDvPlayerReview(CWnd* pParent, CString title, CString patientName, BOOL browseMode);
  // Releases the graph and the index and leaves COM for the thread.
  ~CDvPlayerReview() override;

  // Opens the recording's video index (.MPX) and builds the graph of its kind over the video files beside
  // it; TRUE when the player is shown, paused on the first frame, and its refresh timer runs.
  BOOL Initialize(const char* indexPath);
  // TRUE from a successful start of playback until the window is closed.
  BOOL IsWindowDisplayed() const { return m_bDisplayed; }
  // The recording time of the picture on screen; while parked between sections, the time last asked for.
  CSDateTime GetTickCount();
  // Shows the picture of that time; at a time without video, parks on the nearest section boundary in the
  // direction of travel, hides the picture and shows "KEIN VIDEO". FALSE before Initialize or after closing.
  BOOL Seek(CSDateTime time);
  // Not in browse mode, while displayed: the time shown in the time bar.
  void RefreshTime(CSDateTime time);
  // Not in browse mode: an empty name hides the name bar, another is shown there (the bar shows in tools
  // mode "all tools").
  void SetPatientName(CString name);
  void SetTitle(CString title) { SetWindowText(title); }
  // The graph's video window is visible.
  BOOL IsRenderWinVisible();

 protected:
  // Gives the focus to the owner; the object stays (its owner deletes it).
  void PostNcDestroy() override;
  // Tools commands show the mode's bars, size commands size the window.
  void ToolsCommand(int toolsMode) override;
  void SizeCommand(int sizeMode) override;
  // A browse-mode player does not zoom.
  BOOL CanZoom() const override { return !m_bBrowseMode; }

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnClose();
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSetFocus(CWnd* pOldWnd);

  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnPlay() override;
  afx_msg void OnUpdatePlay(CCmdUI* pCmdUI);
  afx_msg void OnUpdatePause(CCmdUI* pCmdUI);
  afx_msg void OnRewind();
  afx_msg void OnUpdateRewind(CCmdUI* pCmdUI);
  afx_msg void OnForward();
  afx_msg void OnSpeedQuarter();
  afx_msg void OnSpeedHalf();
  afx_msg void OnSpeedOne();
  afx_msg void OnSpeedTwo();
  afx_msg void OnSpeedFive();
  afx_msg void OnSpeedTen();
  afx_msg void OnUpdateSpeed(CCmdUI* pCmdUI);

  DECLARE_MESSAGE_MAP()

 private:
  // The tests' view of the window state that the graph's builder and playback set.
  friend struct DvPlayerReviewProbe;
  friend struct DvPlayerPlaybackProbe;

  // The graph's video window: a child of the video pane, its mouse and key messages drained to the frame.
  void PrepareVideoWindow();
  // After a graph is built: the stored tools mode, the native video size, the stored placement (on a
  // monitor) or the size mode, then the window is shown.
  void ShowPlayer();
  // Shows the bars of the tools mode (all tools, minimal tools: zoom, transport and slider, no tools: no
  // rebar), then sizes the frame to the size mode.
  void SetToolsMode(int toolsMode);
  // The frame sized so that the pane shows the video halved, at its size or doubled (SIZE_FREE keeps the
  // pane as it is); the size mode becomes the one asked for.
  void AdjustWinSize(int sizeMode);
  int ReBarHeight() const;
  // Settings in section "DvPlayerReviewSettings" of the running program's ini file in the user's folder.
  CString SettingsFile() const;
  // The stored bands put into the rebar (and the stored size mode taken); FALSE when the default bands are
  // to be used.
  BOOL LoadState();
  void SaveState();
  // The band of that id (its window and title) appended to the rebar.
  void AddBand(int id);

  // Playback (frames count the recorded sections only, from 0; -1 is none).
  // Goes to video frame n (switching AVI files when needed), never onto the last frame of a section, which
  // is passed in the direction of travel (1 forwards, -1 backwards, 0: as n lies from the current frame,
  // onto it counting as forwards); the graph stops at that section's end. Leaves the no-video state.
  void GotoFramePos(LONGLONG frame, int direction = 0) override;
  // Stopped, moved on to the next frame and run again (MPEG-1/2), or just moved on (MPEG-4).
  void PlayOnAfter(LONGLONG frame) override;
  // The graph's state, asked again while it still changes.
  long GraphState();
  // The rate command: the active rate again gives 1.0.
  void ChooseRate(double rate);
  BOOL SetRate(double rate);
  BOOL SetArtificialRate(double rate);
  void RestorePlayState(long state);
  void StartTimer();
  // The slider shows the current frame when it is a valid one.
  void UpdateSlider();

  // The filter graphs.
  BOOL BuildFilterGraph();
  BOOL RenderGraph();
  BOOL BuildGraphMPEG4();
  BOOL SwitchVideoFile();
  BOOL RemoveAudioRenderFlt() override;
  BOOL InsertAudioRenderFlt() override;
  // Creates the graph and asks it for the interfaces the player uses, with the notification set.
  BOOL CreateGraph();
  BOOL QueryGraphInterfaces();
  // Video window, media time or frames, run then pause, and the window shown.
  BOOL StartPaused(const GUID& timeFormat);
  // The video file of the current file, as the graph takes it.
  CString VideoFilePath() const;
  HRESULT GetPin(IBaseFilter* filter, PIN_DIRECTION direction, int n, IPin** pin);
  IPin* GetInPin(IBaseFilter* filter, int n);
  IPin* GetOutPin(IBaseFilter* filter, int n);
  // The pins of the player's own connections, with the messages of GetInPin and GetOutPin.
  IPin* FilterPin(IBaseFilter* filter, PIN_DIRECTION direction, int n) override;
  HRESULT AddGraphToRot(IUnknown* graph, DWORD* cookie);
  void RemoveGraphFromRot(DWORD cookie);
  // A message box owned by the owner window with a text of the library's table.
  void OwnerMessage(UINT textId);

  CWnd* m_pOwnerWnd;
  BOOL m_bBrowseMode;
  BOOL m_bComInitialized = FALSE;

  // Playback state of the review player alone.
  CString m_strVideoFolder;
  BOOL m_bRatePending = FALSE;
  double m_dArtificialStep = 0.0;
  CSDateTime m_timeLastShown;
};

