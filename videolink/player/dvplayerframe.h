// CDvPlayerFrame: the frame window that Videolink's players build on. It holds the video pane with the
// graph's video window in it, the tools and size modes, the zoom and the native video size, and answers the
// commands and messages every player answers alike: the tools and size items (what they do is the player's),
// zoom reset, video properties and help, painting the letterbox, the right-click zoom, the cursor over the
// video and the layout that gives the pane's client area the place left by the bars.
#pragma once

#include <functional>
#include <optional>

#include "platform/base/cstring.h"
#include "platform/media/dshow.h"
#include "platform/ui/controlcommon.h"
#include "platform/ui/frame.h"
#include "platform/ui/rebar.h"
#include "videolink/player/dvplayerwindow.h"
#include "videolink/player/videolinkbars.h"

class CDvIdx;
class CDvSrcFltLookback;
struct HELPINFO;

class CDvPlayerFrame : public CFrameWnd {
  DECLARE_DYNAMIC(CDvPlayerFrame)
 public:
  // 0 stopped, 1 paused, 2 running (the emulated state while the timer plays an artificial rate).
  long GetPlayBackState();
  // The Play command, then the slider's tracking ends. Always TRUE.
  BOOL Play();
  // The Pause command. Always TRUE.
  BOOL Pause();
  // TRUE while the user drags the time slider.
  void SetTrackingState(BOOL tracking) { m_bTracking = tracking; }
  BOOL GetTrackingState() const { return m_bTracking; }

 protected:
  // The help topic the help command and F1 open.
  explicit CDvPlayerFrame(const char* helpTopic) : m_pszHelpTopic(helpTopic) {}

  // The frame's own preparation, then no client edge and a window class without cursor, brush or icon.
  BOOL PreCreateWindow(CREATESTRUCT& cs) override;
  // The bars, then the video pane between them with its client area filling the rest.
  void RecalcLayout(BOOL bNotify = TRUE) override;

  // What a tools-mode or size command does in the player.
  virtual void ToolsCommand(int toolsMode) = 0;
  virtual void SizeCommand(int sizeMode) = 0;
  // Whether the right button zooms now.
  virtual BOOL CanZoom() const { return TRUE; }
  // Releases the index and the graph: the video window hidden and given up, the interfaces, the player's own
  // filters (ReleaseFilters), the source with its file closed, the graph builder.
  void ReleaseGraph();
  // The same without the index: the graph alone, for a rebuild over the same recording.
  void TearDownGraph();
  virtual void ReleaseFilters() {}

  // The bars of a tools mode. All tools: the rebar, the speed, frame, time and zoom bars, and the name bar
  // when a patient name is set; minimal tools: the rebar and the zoom bar, the others hidden; no tools: the
  // rebar hidden, its bars keeping their state for the next mode. The transport bar and the slider always
  // stay. Bars a player never made are left alone.
  void ShowToolsBars(int toolsMode);
  // The patient name into the name bar: an empty one hides the bar, another is set there and shown in "all
  // tools"; then the frame is laid out again.
  void ShowPatientName();
  // The settings, in that order: the band records of the rebar ("ReBarBand0" onwards, 80 bytes with the
  // mask 0xB41), "ReBarNbBands", "MainFrame" (the frame's placement), "SizeToView", "ToolsToView".
  void SaveBarsAndModes(const CString& file, const char* section);
  // "MainFrame", "SizeToView", "ToolsToView" alone.
  void SaveModesAndPlacement(const CString& file, const char* section);
  // The live frames (the monitor, the real-time player): the video pane and the rebar, menu 8 without its
  // "Abspielen" popup and the speaker, the playback bar (play and pause), the name bar, the zoom bar and the
  // given time bar, as the bands' windows in that order with their titles. FALSE when one cannot be made.
  BOOL CreateLiveWindow(CVideolinkDialogBar& clockBar);
  // Menu 8 without its "Abspielen" popup and the speaker, set as the frame's menu; FALSE when it cannot be
  // loaded.
  BOOL LoadLiveMenu();
  // The ICU presentation's frame: no minimize, maximize and close buttons, no sizing border, no menu, and
  // the native size as the size mode.
  void TakeICUFrame();
  // The buttons and the sizing border back.
  void LeaveICUFrame();
  // A live frame into the ICU presentation: the ICU frame and no tools. Out of it: the buttons, the sizing
  // border and the live menu back, then `restore` (the stored state read again) and the bars of the tools
  // mode; a menu that cannot be loaded ends it after "NO MENU!!!".
  void SwitchLiveICUFrame(BOOL on, const std::function<void()>& restore);
  // A live frame sized so that the pane shows the video at the size mode, with the rebar unless no tools
  // (the menu bar counted when asked); the size mode becomes that one.
  void SizeLiveFrame(int sizeMode, BOOL countMenu);
  // A live frame's background: the letterbox, and "KEIN VIDEO" over the area left by the bars while there is
  // no video.
  void EraseLiveBackground(BOOL noVideo);
  // The live frames' four bands in their default order, each with its position as id.
  static constexpr int kLiveBandCount = 4;
  void AddLiveBands();
  // Adds to the empty rebar, in their order, the bands that the `count` records stored under `keyPrefix` and
  // the position name (of the `bands` the frame has, each once; damaged records skipped), then the bands no
  // record named, in the default order, so that every bar has its place.
  void AddStoredBands(const CString& file, const char* section, const char* keyPrefix, int count, int bands);
  // The size and tools modes of the section (a mode that names none gives the default) and its placement
  // (none when there is no whole, sensible record).
  void ReadModesAndPlacement(const CString& file, const char* section, std::optional<WINDOWPLACEMENT>& placement);
  // A stored placement applied, shown normal and moved onto a monitor when it lies on none; FALSE without one.
  BOOL RestorePlacement(const std::optional<WINDOWPLACEMENT>& placement);
  // Paused: the play command; running: the pause command; stopped: nothing.
  void ToggleRunning();

  // Paused already: nothing; under an artificial rate its state becomes paused; otherwise the graph pauses.
  afx_msg void OnPause();
  // The play command of the player.
  afx_msg virtual void OnPlay() = 0;
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  afx_msg void OnHelp();
  afx_msg void OnViewAllTools();
  afx_msg void OnUpdateViewAllTools(CCmdUI* pCmdUI);
  afx_msg void OnViewMinimalTools();
  afx_msg void OnUpdateViewMinimalTools(CCmdUI* pCmdUI);
  afx_msg void OnViewNoTools();
  afx_msg void OnUpdateViewNoTools(CCmdUI* pCmdUI);
  afx_msg void OnViewHalfSize();
  afx_msg void OnUpdateViewHalfSize(CCmdUI* pCmdUI);
  afx_msg void OnViewOriginalSize();
  afx_msg void OnUpdateViewOriginalSize(CCmdUI* pCmdUI);
  afx_msg void OnViewDoubleSize();
  afx_msg void OnUpdateViewDoubleSize(CCmdUI* pCmdUI);
  afx_msg void OnZoomReset();
  afx_msg void OnUpdateZoomReset(CCmdUI* pCmdUI);
  afx_msg void OnVideoProperties();
  afx_msg void OnUpdateViewProperties(CCmdUI* pCmdUI);

  DECLARE_MESSAGE_MAP()

 protected:
  // The window: the video pane, the menu, the bars and the bands of the rebar with their titles and order.
  CWnd m_wndVideoPane;
  CVideolinkMenu m_menu;
  CVideolinkToolBar m_wndTransportBar;
  CVideolinkToolBar m_wndSpeedBar;
  CVideolinkToolBar m_wndFrameBar;
  CVideolinkToolBar m_wndZoomBar;
  CReBar m_wndReBar;
  CSliderCtrl m_wndTimeSlider;
  CVideolinkDialogBar m_wndNameBar;
  CVideolinkDialogBar m_wndTimeBar;
  CWnd* m_pBandWnd[dvplayer::BAND_COUNT] = {};
  CString m_strBandTitle[dvplayer::BAND_COUNT];
  int m_nBandOrder[dvplayer::BAND_COUNT] = {};
  CString m_strPatientName;
  int m_nToolsMode = dvplayer::TOOLS_ALL;
  int m_nSizeMode = dvplayer::SIZE_ORIGINAL;
  // TRUE after a right-click zoom until the next resize or zoom reset.
  BOOL m_bZoomed = FALSE;
  dvplayer::VideoSize m_video;
  // The index with the file it shows, and the graph with the interfaces the window uses (one reference each).
  CDvIdx* m_pIdx = nullptr;
  int m_nCurrentFile = 0;
  IGraphBuilder* m_pGraph = nullptr;
  IMediaControl* m_pMediaControl = nullptr;
  IVideoWindow* m_pVideoWindow = nullptr;
  IMediaSeeking* m_pMediaSeeking = nullptr;
  IBasicVideo* m_pBasicVideo = nullptr;
  IMediaEventEx* m_pMediaEvent = nullptr;
  CDvSrcFltLookback* m_pSource = nullptr;
  // Playback state the window consults: an emulated rate and its state, the slider's tracking.
  BOOL m_bArtificialRate = FALSE;
  LONG m_lArtificialState = 0;
  BOOL m_bTracking = FALSE;

 private:
  const char* m_pszHelpTopic;
};
