/*
 * Plays a recording through a DirectShow graph, using the video index to translate between times,
 * video frames and the frames of single files. Initialize opens the index, builds the graph for
 * its video kind and leaves it paused on the first picture; from then on a timer keeps the slider
 * and buttons in step. Timer steps, rewind, forward and parking at a gap go through GotoFramePos,
 * which changes the file and passes section ends. Rates left to the timer are played by seeking a
 * paused graph, with m_lArtificialState holding the play state. m_bNoVideo marks a player parked
 * at a gap, and m_bDisplayed bars seeks and rate changes until a graph stands.
 */
#include "videolink/player/dvplayerreview.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "bedrock/worktools/worktools.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/filesystem.h"
#include "platform/base/privateprofile.h"
#include "platform/base/registry.h"
#include "platform/base/sync.h"
#include "platform/base/winprocess.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dc.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowclass.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"
#include "videolink/mpeg/dvidx.h"
#include "videolink/player/dvsrcfltlookback.h"
#include "videolink/player/videolinkmodule.h"
#include "videolink/record/dvcontrolscript.h"

IMPLEMENT_DYNAMIC(CDvPlayerReview, CDvPlayerRecorded)

namespace {

using namespace dvplayer;

const char kReviewSection[] = "DvPlayerReviewSettings";
const UINT kBrowseSliderTitle = 23602;

const char kReviewHelpTopic[] = "VIDEOLINK_IDD_DVRW";
constexpr const char* kReviewUnit = "DvPlayerReview";

// Playback.
const UINT_PTR kRefreshTimer = 1;
// About 15 ticks a second. The period also enters the step of SetArtificialRate, so a change here
// alters how far each tick jumps at a timer-played rate.
const UINT kRefreshPeriod = 66;  // ms
// Taken off the frame count in a remote session, so the slider's range and the tests for the last
// frame all end this many frames earlier.
const LONGLONG kReviewRemoteFramesLost = 15;
const UINT kAudioDeviceText = 23790, kDecoderText = 22105, kReviewVideoRenderText = 22103;

// The review player's own filters' names in the graph (the others are the players' shared ones).
const char16_t kReviewSplitterName[] = u"Korvanta MPEG Splitter";
const char16_t kReviewVideoDecoderName[] = u"Korvanta MPEG Video Decoder";
const char16_t kReviewVideoRendererName[] = u"Korvanta Video Renderer";

const char kVersionKey[] = "Software\\Korvanta Systems\\Version";
const char kVersionValue[] = "Version";
// The buffer read with this limit has one byte more and starts zeroed, so a text that fills the
// limit is still terminated.
const DWORD kVersionMax = 100;

}  // namespace

// Messages and commands without an entry here are looked up in the map of CDvPlayerRecorded next.
BEGIN_MESSAGE_MAP(CDvPlayerReview, CDvPlayerRecorded)
  ON_WM_CREATE()
  ON_WM_ERASEBKGND()
  ON_WM_CLOSE()
  ON_WM_KEYDOWN()
  ON_WM_SETFOCUS()
  ON_WM_TIMER()
  ON_WM_LBUTTONDOWN()
  ON_UPDATE_COMMAND_UI(ID_PLAY, OnUpdatePlay)
  ON_UPDATE_COMMAND_UI(ID_PAUSE, OnUpdatePause)
  ON_COMMAND(ID_REWIND, OnRewind)
  ON_UPDATE_COMMAND_UI(ID_REWIND, OnUpdateRewind)
  ON_COMMAND(ID_FORWARD, OnForward)
  ON_COMMAND(ID_SPEED_QUARTER, OnSpeedQuarter)
  ON_COMMAND(ID_SPEED_HALF, OnSpeedHalf)
  ON_COMMAND(ID_SPEED_ONE, OnSpeedOne)
  ON_COMMAND(ID_SPEED_TWO, OnSpeedTwo)
  ON_COMMAND(ID_SPEED_FIVE, OnSpeedFive)
  ON_COMMAND(ID_SPEED_TEN, OnSpeedTen)
  ON_UPDATE_COMMAND_UI(ID_SPEED_QUARTER, OnUpdateSpeed)
  ON_UPDATE_COMMAND_UI(ID_SPEED_HALF, OnUpdateSpeed)
  ON_UPDATE_COMMAND_UI(ID_SPEED_ONE, OnUpdateSpeed)
  ON_UPDATE_COMMAND_UI(ID_SPEED_TWO, OnUpdateSpeed)
  ON_UPDATE_COMMAND_UI(ID_SPEED_FIVE, OnUpdateSpeed)
  ON_UPDATE_COMMAND_UI(ID_SPEED_TEN, OnUpdateSpeed)
END_MESSAGE_MAP()

CDvPlayerReview::CDvPlayerReview(CWnd* pParent, CString title, CString patientName, BOOL browseMode)
    : CDvPlayerRecorded(kReviewHelpTopic, DVKIND_MPEG1), m_pOwnerWnd(pParent), m_bBrowseMode(browseMode) {
  // Set before Create, which sends WM_CREATE while it runs: OnCreate already reads the name and
  // the browse mode.
  m_strPatientName = patientName;
  // The browse-mode style has no WS_THICKFRAME, so that window cannot be resized by dragging its
  // border.
  const DWORD style = browseMode ? (WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX) : WS_OVERLAPPEDWINDOW;
  Create(nullptr, title, style, CRect(0, 0, 360, 300), pParent);
}

CDvPlayerReview::~CDvPlayerReview() {
  // The graph's interfaces have to go while COM is still initialised on this thread, so this comes
  // before CoUninitialize.
  ReleaseGraph();
  if (m_bComInitialized) CoUninitialize();
}

// Builds the window from the inside out: the video pane and rebar, the menu, the bars, and last
// the bands that place those bars in the rebar. A -1 from any step makes the creation of the
// window fail.
int CDvPlayerReview::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  // Remembered because CoUninitialize must balance a successful call and no other; S_FALSE, for a
  // thread already initialised, counts as success too.
  m_bComInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;

  if (!CreateVideoPane(*this, m_wndVideoPane) || !CreateReBar(*this, m_wndReBar)) return -1;

  if (m_menu.LoadMenu(kMenu)) {
    if (m_bBrowseMode) {
      // Browse mode creates no speed, frame or zoom bar, so their commands leave its menu as well.
      const UINT removed[] = {ID_SPEED_QUARTER, ID_SPEED_HALF, ID_SPEED_ONE, ID_SPEED_TWO, ID_SPEED_FIVE,
                              ID_SPEED_TEN,     ID_ZOOM_RESET, ID_FRAME_PREV, ID_FRAME_NEXT, ID_HELP_PLAYER};
      for (UINT id : removed) m_menu.DeleteMenu(id, MF_BYCOMMAND);
    }
    m_menu.DeleteMenu(ID_SPEAKER, MF_BYCOMMAND);
    SetMenu(&m_menu);
  }

  if (!CreateToolBar(*this, m_wndTransportBar, kTransportToolBar, kTransportButtons)) return -1;
  if (!m_bBrowseMode) {
    // The last number of an entry is the button's picture in the toolbar, counted from 0.
    const Button speeds[] = {{ID_SPEED_QUARTER, TBBS_CHECKBOX, 0}, {ID_SPEED_HALF, TBBS_CHECKBOX, 1},
                             {ID_SPEED_ONE, TBBS_CHECKBOX, 2},     {ID_SPEED_TWO, TBBS_CHECKBOX, 3},
                             {ID_SPEED_FIVE, TBBS_CHECKBOX, 4},    {ID_SPEED_TEN, TBBS_CHECKBOX, 5}};
    if (!CreateToolBar(*this, m_wndSpeedBar, kSpeedToolBar, speeds) ||
        !CreateToolBar(*this, m_wndFrameBar, kFrameToolBar, kFrameButtons) ||
        !CreateToolBar(*this, m_wndZoomBar, kZoomToolBar, kZoomButtons)) {
      return -1;
    }
  }

  CreateTimeSlider(*this, m_wndTimeSlider);

  if (!m_bBrowseMode) {
    m_wndNameBar.Create(this, kNameBarTemplate, 0, 0);
    m_wndTimeBar.Create(this, kTimeBarTemplate, 0, 0);
  }

  // Band ids are indices into these two arrays, and they differ by mode: the time slider is band 1
  // in browse mode but band 4 in the full layout.
  m_pBandWnd[0] = &m_wndTransportBar;
  m_strBandTitle[0] = BandTitle(0);
  if (m_bBrowseMode) {
    m_pBandWnd[1] = &m_wndTimeSlider;
    m_strBandTitle[1] = VideolinkLoadString(kBrowseSliderTitle);
  } else {
    CWnd* const windows[BAND_COUNT] = {&m_wndTransportBar, &m_wndSpeedBar, &m_wndFrameBar, &m_wndZoomBar,
                                       &m_wndTimeSlider,   &m_wndNameBar,  &m_wndTimeBar};
    for (int i = 0; i < BAND_COUNT; ++i) {
      m_pBandWnd[i] = windows[i];
      m_strBandTitle[i] = BandTitle(i);
    }
  }
  const int bands = m_bBrowseMode ? BROWSE_BAND_COUNT : BAND_COUNT;
  // The whole order is filled in whatever the mode, so no entry is left unset even when browse
  // mode uses just the first bands.
  for (int i = 0; i < BAND_COUNT; ++i) m_nBandOrder[i] = i;
  // Without a usable stored layout the bands go in by ascending id, which is the default order.
  if (!LoadState()) {
    for (int i = 0; i < bands; ++i) AddBand(i);
    SetInitialBandsID(m_wndReBar);
  }

  // Needs the name bar, so it follows the creation of the bars; in browse mode it does nothing.
  SetPatientName(m_strPatientName);
  return 0;
}

void CDvPlayerReview::AddBand(int id) { dvplayer::AddBand(m_wndReBar, m_pBandWnd[id], m_strBandTitle[id]); }

CString CDvPlayerReview::SettingsFile() const { return CString(KvtGetUserPath()) + KvtGetAppIniFileName(); }

BOOL CDvPlayerReview::LoadState() {
  const CString file = SettingsFile();
  const int count = static_cast<int>(GetPrivateProfileInt(kReviewSection, kBandCountKey, 0, file));
  // Read before the count is judged, so the stored size mode takes effect even when the band
  // layout is refused and the default bands are used.
  m_nSizeMode = static_cast<int>(GetPrivateProfileInt(kReviewSection, kSizeKey, SIZE_ORIGINAL, file));
  // Both modes read the same section. A layout stored by the full player with more bands than
  // browse mode has is refused there.
  const int bands = m_bBrowseMode ? BROWSE_BAND_COUNT : BAND_COUNT;
  // A count the layout cannot hold is damage, not a layout.
  if (count <= 0 || count == 3 || count > bands) return FALSE;

  AddStoredBands(file, kReviewSection, kBandKey, count, bands);
  return TRUE;
}

void CDvPlayerReview::SaveState() {
  SaveBarsAndModes(SettingsFile(), kReviewSection);
}

void CDvPlayerReview::PrepareVideoWindow() { dvplayer::PrepareVideoWindow(m_pVideoWindow, m_wndVideoPane, *this); }

// Applies the stored bars and placement and shows the frame. It needs a connected graph, because
// the picture size is read from it and AdjustWinSize works with that size when no placement is
// stored.
void CDvPlayerReview::ShowPlayer() {
  const CString file = SettingsFile();
  const int toolsMode = static_cast<int>(GetPrivateProfileInt(kReviewSection, kToolsKey, TOOLS_ALL, file));
  // Any other stored number is ignored and the mode stays as it is.
  if (toolsMode == TOOLS_ALL || toolsMode == TOOLS_MINIMAL || toolsMode == TOOLS_NONE) SetToolsMode(toolsMode);
  ReadVideoSize(m_pBasicVideo, m_video);

  WINDOWPLACEMENT placement{};
  if (ReadPlacement(file, kReviewSection, placement)) {
    KeepOnMonitor(placement);
    // Replaces the stored flags, so that none of them, such as the one for restoring to maximised,
    // is carried over.
    placement.flags = WPF_SETMINPOSITION;
    ::SetWindowPlacement(m_hWnd, &placement);
  } else {
    AdjustWinSize(m_nSizeMode);
  }
  ShowWindow(SW_SHOW);
}

int CDvPlayerReview::ReBarHeight() const { return WindowHeight(m_wndReBar); }

void CDvPlayerReview::AdjustWinSize(int sizeMode) {
  // With the bars hidden the rebar is passed as null, so that it takes no part in the size of the
  // frame.
  SizeFrameToPicture(*this, m_wndVideoPane, sizeMode, m_video, m_nToolsMode != TOOLS_NONE ? &m_wndReBar : nullptr,
                     TRUE);
  // Kept so that SetToolsMode can size the frame again in the same mode once the bars have
  // changed.
  m_nSizeMode = sizeMode;
}

void CDvPlayerReview::SetPatientName(CString name) {
  if (m_bBrowseMode) return;
  m_strPatientName = name;
  ShowPatientName();
}

BOOL CDvPlayerReview::IsRenderWinVisible() { return IsVideoVisible(m_pVideoWindow); }

void CDvPlayerReview::SetToolsMode(int toolsMode) {
  // A browse-mode player has none of the bars but the rebar.
  ShowToolsBars(toolsMode);
  // Set before AdjustWinSize, which reads it to decide whether the rebar counts.
  m_nToolsMode = toolsMode;
  AdjustWinSize(m_nSizeMode);
}

void CDvPlayerReview::ToolsCommand(int toolsMode) { SetToolsMode(toolsMode); }
void CDvPlayerReview::SizeCommand(int sizeMode) { AdjustWinSize(sizeMode); }

// Insert belongs to the owner window and is sent on to it; the frame class gets the other keys.
void CDvPlayerReview::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar != VK_INSERT) {
    // The player acts on no other key; F1 still asks for help.
    CFrameWnd::OnKeyDown(nChar, nRepCnt, nFlags);
    return;
  }
  if (m_pOwnerWnd && ::IsWindow(m_pOwnerWnd->m_hWnd)) {
    // Puts the lParam of WM_KEYDOWN together again: the repeat count in the low word, the key
    // flags in the high word.
    m_pOwnerWnd->SendMessage(WM_KEYDOWN, nChar, MAKELPARAM(nRepCnt, nFlags));
  }
}

// Left empty on purpose of the message map entry: the frame class's own handling of the focus does
// not run.
void CDvPlayerReview::OnSetFocus(CWnd*) {}

BOOL CDvPlayerReview::OnEraseBkgnd(CDC* pDC) {
  // Until a graph is displayed nothing is erased here, and FALSE tells Windows that the background
  // still needs it.
  if (!m_bDisplayed) return FALSE;
  // The middle of the area below the rebar, passed on just while the player is parked at a gap.
  const CPoint centre = InnerArea(*this, m_nToolsMode == TOOLS_NONE ? 0 : ReBarHeight()).CenterPoint();
  ErasePicture(*this, m_wndVideoPane, m_bZoomed, 0, m_bNoVideo ? &centre : nullptr);
  return CFrameWnd::OnEraseBkgnd(pDC);
}

void CDvPlayerReview::OnClose() {
  if (m_bDisplayed) {
    // Cleared before the graph is stopped, so that Seek, SetRate and RefreshTime refuse from here
    // on.
    m_bDisplayed = FALSE;
    if (m_nTimer) {
      // The timer goes before the graph stops; a tick in between would still seek and run it.
      KillTimer(m_nTimer);
      m_nTimer = 0;
    }
    m_bArtificialRate = FALSE;
    m_lArtificialState = 0;
    if (m_pMediaControl) {
      m_pMediaControl->StopWhenReady();
      OAFilterState state;
      // Waits up to 500 ms for the stop to finish, so that a graph that hangs cannot hold up the
      // closing for longer.
      m_pMediaControl->GetState(500, &state);
    }
  }
  // Has to come before the frame class's OnClose, which destroys the window whose bars and
  // placement are saved here.
  SaveState();
  CFrameWnd::OnClose();
}

// The frame class's version, which deletes the object, is not called. The object outlives its
// window, and whoever created it has to delete it.
void CDvPlayerReview::PostNcDestroy() {
  if (m_pOwnerWnd && ::IsWindow(m_pOwnerWnd->m_hWnd)) m_pOwnerWnd->SetFocus();
}

// ---- Playback -------------------------------------------------------------------------------------------

BOOL CDvPlayerReview::Initialize(const char* indexPath) {
  // May be called again with another index on the same window. FALSE means that there is no index,
  // no video file in it, or no graph for it.
  if (!indexPath || !*indexPath) return FALSE;
  // A graph of an earlier call goes with its index.
  ReleaseGraph();
  m_pIdx = CDvIdx::Create(indexPath);
  if (!m_pIdx) {
    m_strVideoFolder.Empty();
    return FALSE;
  }
  // On FALSE the index has already been released by TakeIndex, so nothing is left to undo here.
  if (!TakeIndex(indexPath, m_strVideoFolder)) return FALSE;
  m_llFrameCount = m_pIdx->GetFrameCount();
  if (IsRemoteSession()) m_llFrameCount -= kReviewRemoteFramesLost;
  const double rate = m_pIdx->GetFrameRate();
  // A rate of 0 leaves the period as it was, which is 0.04 s at first; a rate of 25 gives the same
  // 0.04 s.
  if (rate > 0) m_dFramePeriod = 1.0 / rate;

  const BOOL built = m_nVideoKind == DVKIND_MPEG4 ? BuildGraphMPEG4() : BuildFilterGraph() && RenderGraph();
  if (!built) return FALSE;

  StartTimer();
  // Set after the graph stands, since Seek, SetRate and RefreshTime do nothing without it.
  m_bDisplayed = TRUE;
  m_wndTimeSlider.SetRange(0, static_cast<int>(m_llFrameCount), FALSE);
  // A page of the slider is one second of video: 25 frames at a rate of 25, and 30 at 29.97.
  m_wndTimeSlider.SetPageSize(static_cast<int>(std::lround(rate)));
  m_wndTimeSlider.SetLineSize(1);
  return TRUE;
}

void CDvPlayerReview::StartTimer() {
  if (!m_nTimer) m_nTimer = SetTimer(kRefreshTimer, kRefreshPeriod, nullptr);
}

// Finds the file and file frame of a video frame, steps off a section's end, then sets the stop
// position and the position. A frame outside 0 to count - 1 is ignored, and a successful seek also
// ends the no-video state.
void CDvPlayerReview::GotoFramePos(LONGLONG frame, int direction) {
  m_llPlayedOnTo = -1;  // a seek: the next completion is a section's or a file's end again
  if (!m_pIdx || !m_pMediaSeeking || frame < 0 || frame >= m_llFrameCount) return;
  // Onto the frame itself (the end of the recording, or a step that did not move) counts as forwards.
  const bool forwards = direction != 0 ? direction > 0 : frame >= m_llCurrentFrame;
  LONGLONG fileFrame = 0, endFrame = -1;
  BOOL hasEnd = FALSE;
  // Runs again after each step off a section's end, because the neighbouring frame may lie in
  // another file and has to be looked up afresh.
  for (;;) {
    // Goes in as the current file and comes back as the file that holds the frame.
    int file = m_nCurrentFile;
    const LONGLONG found = m_pIdx->VideoFrameToFileFrame(frame, &file);
    if (found < 0) return;
    fileFrame = found;
    if (file != m_nCurrentFile) {
      m_nCurrentFile = file;
      SwitchVideoFile();
    }
    hasEnd = m_pIdx->GetSectionEndFrame(fileFrame, m_nCurrentFile, &endFrame);
    // The last frame of a section is never shown: it is passed in the direction of travel.
    if (!hasEnd || fileFrame != endFrame) break;
    // If a section ends on frame 99, travel forwards goes to 100 and travel backwards to 98.
    const LONGLONG moved = forwards ? frame + 1 : frame - 1;
    // No frame lies beyond, so the player pauses and the end frame itself is shown after all.
    if (moved >= m_llFrameCount || moved < 0) {
      OnPause();
      break;
    }
    frame = moved;
  }
  LONGLONG current = FileFrameToPosition(fileFrame);
  if (current < 0) return;
  // Set on each seek, because the SetPositions call below leaves the stop position alone and the
  // one from the former section would otherwise still hold.
  SetStopPosition(hasEnd, endFrame);
  // Back from a gap the picture shows again: the window is visible before the seek brings the frame's
  // picture, so that the picture it shows is that one.
  if (m_bNoVideo && m_pVideoWindow) m_pVideoWindow->put_Visible(OATRUE);
  m_pMediaSeeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
  // The frame reached, which differs from the one asked for when a section's end was passed.
  m_llCurrentFrame = frame;

  if (m_bNoVideo) {
    // Read before the graph is run below, so that a paused player can be paused again afterwards.
    const long state = GetPlayBackState();
    // Cleared before SetRate, which would otherwise put the rate off once more instead of applying
    // it.
    m_bNoVideo = FALSE;
    if (m_bRatePending) {
      m_bRatePending = FALSE;
      SetRate(m_dRate);
    }
    // While the timer plays the rate the graph itself stays paused.
    if (m_pMediaControl && !m_bArtificialRate) {
      // Run even for a paused player, so that the graph delivers the picture of the new position;
      // the pause follows at once if it was not running.
      m_pMediaControl->Run();
      if (state != State_Running) m_pMediaControl->Pause();
      GraphState();
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
}

long CDvPlayerReview::GraphState() { return dvplayer::GraphState(m_pMediaControl); }


// The recording's time at the current position, or at a gap the time that was asked for, as the
// parked frame has a different one.
CSDateTime CDvPlayerReview::GetTickCount() {
  if (!m_pIdx) return CSDateTime();
  // Called before the gap is tested, because it also brings m_llCurrentFrame up to date.
  const LONGLONG frame = GetFramePos();
  if (m_bNoVideo) return m_timeNoVideo;
  return m_pIdx->FrameToTime(frame);
}

BOOL CDvPlayerReview::Seek(CSDateTime time) {
  if (!m_bDisplayed) return FALSE;
  if (!m_pIdx) {
    KVT_ASSERT(FALSE, kReviewUnit);
    return FALSE;
  }
  if (SeekInVideo(time) || m_bNoVideo) return TRUE;

  // Parked on the boundary nearest in the direction of travel: going backwards the begin of the next
  // section, going forwards the end of the one before.
  const CSDateTime current = m_pIdx->FrameToTime(GetFramePos());
  CSDateTime park = time;
  // A section's end is its last frame, which is never shown: parked on an end, the player steps back into
  // the section that ends there; parked on a begin, it stays in the section that begins there.
  int direction = 0;
  // With sections 10:00 to 10:10 and 10:20 to 10:30, a seek to 10:15 from 10:25 parks on the begin
  // at 10:20, and from 10:05 on the end at 10:10. The other boundary serves when the preferred one
  // does not exist, as after the last section.
  if (time < current) {
    if (m_pIdx->GetNextSectionBegin(time, &park)) {
      direction = 1;
    } else if (m_pIdx->GetPrevSectionEnd(time, &park)) {
      direction = -1;
    }
  } else {
    if (m_pIdx->GetPrevSectionEnd(time, &park)) {
      direction = -1;
    } else if (m_pIdx->GetNextSectionBegin(time, &park)) {
      direction = 1;
    }
  }
  GotoFramePos(m_pIdx->TimeToFrame(park), direction);
  // Follows the seek, because GotoFramePos takes the no-video state back.
  ShowNoVideo(time);
  return TRUE;
}

void CDvPlayerReview::RefreshTime(CSDateTime time) {
  if (m_bBrowseMode || !m_bDisplayed) return;
  m_timeLastShown = time;
  if (m_wndTimeBar.m_hWnd) m_wndTimeBar.SetDlgItemText(kTimeText, time.AsString(kTimeForm));
}

void CDvPlayerReview::OnPlay() {
  if (GetPlayBackState() == State_Running) return;
  if (m_bNoVideo) {
    // Playing on from a gap starts at the parked frame. The flag goes first, so that SetRate
    // applies the pending rate instead of keeping it pending.
    m_bNoVideo = FALSE;
    if (m_bRatePending) {
      m_bRatePending = FALSE;
      SetRate(m_dRate);
    }
    if (m_pVideoWindow) m_pVideoWindow->put_Visible(OATRUE);
    if (m_pMediaControl) {
      m_pMediaControl->Run();
      GraphState();
      m_pMediaControl->Stop();
      GraphState();
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
  }
  // On the last frame there is nothing left to play, so the player stays as it is.
  if (GetFramePos() >= m_llFrameCount - 1) return;
  if (m_bArtificialRate) {
    // The graph stays paused at a timer-played rate; the changed state alone makes OnTimer start
    // stepping.
    m_lArtificialState = State_Running;
  } else if (m_pMediaControl) {
    m_pMediaControl->Run();
    GraphState();
  }
}

// Brings back a state read before the graph was stopped. For a stopped state nothing is done.
void CDvPlayerReview::RestorePlayState(long state) {
  if (state == State_Running) {
    OnPlay();
  } else if (state == State_Paused) {
    OnPause();
  }
}

void CDvPlayerReview::UpdateSlider() {
  // A current frame of -1 means none, and then the slider stays where it is.
  if (!m_wndTimeSlider.m_hWnd || m_llCurrentFrame < 0 || m_llCurrentFrame > m_llFrameCount - 1) return;
  const int frame = static_cast<int>(m_llCurrentFrame);
  // Compared first, so that a tick without movement does not set the slider again.
  if (m_wndTimeSlider.GetPos() != frame) m_wndTimeSlider.SetPos(frame);
}

// The first OnPlay takes the player out of a gap. The second seek brings back whatever the graph
// played on between OnPlay and OnPause.
void CDvPlayerReview::OnRewind() {
  OnPlay();
  GotoFramePos(0);
  OnPlay();
  OnPause();
  GotoFramePos(0);
  UpdateSlider();
}

// Same steps as OnRewind, towards the last frame. GotoFramePos can stop there although it ends a
// section, since no frame follows it.
void CDvPlayerReview::OnForward() {
  const LONGLONG last = m_llFrameCount - 1;
  OnPlay();
  GotoFramePos(last);
  OnPlay();
  OnPause();
  GotoFramePos(last);
  UpdateSlider();
}

void CDvPlayerReview::OnUpdatePlay(CCmdUI* pCmdUI) {
  // Matches OnPlay, which does not start on the last frame.
  if (m_llCurrentFrame >= m_llFrameCount - 1) {
    pCmdUI->Enable(FALSE);
    pCmdUI->SetCheck(FALSE);
    return;
  }
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(GetPlayBackState() == State_Running);
}

void CDvPlayerReview::OnUpdatePause(CCmdUI* pCmdUI) {
  if (GetPlayBackState() != State_Paused) {
    pCmdUI->SetCheck(FALSE);
    pCmdUI->Enable(TRUE);
    return;
  }
  // Paused at the end or without a frame, the button is neither checked nor enabled, so the end
  // does not look like a pause.
  const bool atEnd = m_llCurrentFrame >= m_llFrameCount - 1 || m_llCurrentFrame == -1;
  pCmdUI->SetCheck(!atEnd);
  pCmdUI->Enable(!atEnd);
}

void CDvPlayerReview::OnUpdateRewind(CCmdUI* pCmdUI) { pCmdUI->Enable(m_llCurrentFrame > 0); }

namespace {
struct ReviewRateCommand {
  UINT id;
  double rate;
};
// The ids for five and ten stand for the rates 4 and 8. The rates must equal those passed by the
// OnSpeed handlers, or the button of the chosen speed is not checked.
const ReviewRateCommand kReviewRates[] = {{ID_SPEED_QUARTER, 0.25}, {ID_SPEED_HALF, 0.5}, {ID_SPEED_ONE, 1.0},
                              {ID_SPEED_TWO, 2.0},      {ID_SPEED_FIVE, 4.0}, {ID_SPEED_TEN, 8.0}};
}  // namespace

// Choosing the current rate again returns to normal speed: 2.0 chosen twice gives 1.0.
void CDvPlayerReview::ChooseRate(double rate) { SetRate(m_dRate == rate ? 1.0 : rate); }
void CDvPlayerReview::OnSpeedQuarter() { ChooseRate(0.25); }
void CDvPlayerReview::OnSpeedHalf() { ChooseRate(0.5); }
void CDvPlayerReview::OnSpeedOne() { SetRate(1.0); }
void CDvPlayerReview::OnSpeedTwo() { ChooseRate(2.0); }
void CDvPlayerReview::OnSpeedFive() { ChooseRate(4.0); }
void CDvPlayerReview::OnSpeedTen() { ChooseRate(8.0); }

void CDvPlayerReview::OnUpdateSpeed(CCmdUI* pCmdUI) {
  for (const ReviewRateCommand& command : kReviewRates) {
    // Comparing doubles for equality works here, because these rates are exact in binary and reach
    // m_dRate without any arithmetic.
    if (command.id == pCmdUI->m_nID) pCmdUI->SetCheck(m_dRate == command.rate);
  }
  pCmdUI->Enable(TRUE);
}

// Decides who plays the rate. MPEG-1 leaves it to the graph except in a remote session, MPEG-2
// leaves it to the timer, and MPEG-4 leaves rates above 2.0 to the timer; normal speed stays with
// the graph. TRUE means that the graph plays the rate or will after a gap.
BOOL CDvPlayerReview::SetRate(double rate) {
  if (!m_bDisplayed) return FALSE;
  // Read before anything changes: SoundForRate may stop the graph, and after a timer-played rate
  // the graph itself is paused although the player runs.
  const long state = GetPlayBackState();
  const bool remote = IsRemoteSession() != 0;
  if ((m_nVideoKind != DVKIND_MPEG4 && remote && rate != 1.0) || (m_nVideoKind == DVKIND_MPEG4 && rate > 2.0)) {
    return SetArtificialRate(rate);
  }
  if (!remote) {
    if (m_nVideoKind == DVKIND_MPEG1) {
      SoundForRate(rate);
    } else if (m_nVideoKind == DVKIND_MPEG2 && rate != 1.0) {
      return SetArtificialRate(rate);
    }
  }
  m_bArtificialRate = FALSE;
  m_dRate = rate;
  if (m_bNoVideo) {
    // At a gap the rate is just noted; GotoFramePos or OnPlay applies it on leaving the gap.
    m_bRatePending = TRUE;
    return TRUE;
  }
  if (m_pMediaSeeking) m_pMediaSeeking->SetRate(rate);
  RestorePlayState(state);
  GraphState();
  return TRUE;
}

BOOL CDvPlayerReview::SetArtificialRate(double rate) {
  const double period = m_dFramePeriod;
  // Video frames per timer tick. For a period of 0.04 s and a rate of 4 the bracket gives about
  // 0.121 s, times 4 and divided by 0.04 makes about 12.1, which OnTimer rounds to 12.
  m_dArtificialStep = ((2 * period + (kRefreshPeriod - 1000 * period) / 1000 + 0.015151515151515152) * rate) / period;
  m_dRate = rate;
  // Between two timer-played rates only the step changes, and the play state is kept.
  if (!m_bArtificialRate) {
    const long state = GetPlayBackState();
    // Pauses while the flag is still unset, so that the pause reaches the graph. After the flag is
    // set, OnPlay changes just m_lArtificialState and the graph stays paused.
    OnPause();
    m_bArtificialRate = TRUE;
    m_lArtificialState = State_Paused;
    if (state == State_Running) OnPlay();
  }
  return FALSE;
}

void CDvPlayerReview::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kRefreshTimer) {
    CFrameWnd::OnTimer(nIDEvent);
    return;
  }
  const LONGLONG last = m_llFrameCount - 1;
  // Also renews m_llCurrentFrame, on which the slider and the button states below depend.
  const LONGLONG frame = GetFramePos();
  const long state = GetPlayBackState();
  if (state == State_Running && frame >= last) {
    OnPause();
    GotoFramePos(last);
  } else if (m_bArtificialRate && state == State_Running) {
    // From frame 100 with a step of 12.1 the next is 112. A step that reaches or passes the last
    // frame ends there with a pause.
    const LONGLONG next = frame + std::llround(m_dArtificialStep);
    if (next >= last) {
      OnPause();
      GotoFramePos(last);
    } else {
      GotoFramePos(next);
    }
  }
  // While the user drags the slider it is left alone, or each tick would pull it back to the
  // playing frame.
  if (!m_bTracking) UpdateSlider();
  m_wndTransportBar.OnUpdateCmdUI(this, FALSE);
  // Browse mode creates no frame bar, hence the test for its window.
  if (m_wndFrameBar.m_hWnd) m_wndFrameBar.OnUpdateCmdUI(this, FALSE);
}

void CDvPlayerReview::OnLButtonDown(UINT nFlags, CPoint point) {
  ToggleRunning();
  CFrameWnd::OnLButtonDown(nFlags, point);
}

void CDvPlayerReview::PlayOnAfter(LONGLONG frame) {
  // An MPEG-1/2 graph is stopped and run again, from the new position: run at the stop position, it would
  // complete once more.
  const bool restart = m_nVideoKind != DVKIND_MPEG4 && m_pMediaControl;
  if (restart) m_pMediaControl->Stop();
  // Steps from the section's end frame to the first frame of what follows; when the recording has
  // no further frame, GotoFramePos ignores the call.
  GotoFramePos(frame + 1);
  if (restart) {
    m_pMediaControl->Run();
    GraphState();
  }
}

// ---- Filter graphs --------------------------------------------------------------------------------------

void CDvPlayerReview::OwnerMessage(UINT textId) {
  const CString text = VideolinkLoadString(textId);
  // The owner may have been closed before the player, and then the message appears without it.
  if (m_pOwnerWnd && ::IsWindow(m_pOwnerWnd->m_hWnd)) {
    m_pOwnerWnd->MessageBox(text, nullptr, MB_OK);
  } else {
    AfxMessageBox(text, MB_OK);
  }
}

CString CDvPlayerReview::VideoFilePath() const {
  return m_strVideoFolder + (m_pIdx ? m_pIdx->GetVideoFileName(m_nCurrentFile) : CString());
}

BOOL CDvPlayerReview::CreateGraph() { return SUCCEEDED(dvplayer::CreateGraph(&m_pGraph)); }

BOOL CDvPlayerReview::QueryGraphInterfaces() {
  return dvplayer::QueryGraphInterfaces(
      m_pGraph, {&m_pMediaControl, &m_pVideoWindow, &m_pMediaSeeking, &m_pBasicVideo, &m_pMediaEvent}, *this);
}

// Creates the filters for MPEG-1 or MPEG-2 and fetches the graph's interfaces. Nothing is added or
// connected yet; RenderGraph does that next. The script has to succeed before any filter is
// created.
BOOL CDvPlayerReview::BuildFilterGraph() {
  if (!videolink::RunDvControlScript(kMpeg2ReviewScript)) {
    AfxMessageBox("Failed to CreateProcess MPEG2LoadRevDec.bat!", MB_OK);
    return FALSE;
  }
  if (!CreateGraph()) return FALSE;
  if (m_nVideoKind == DVKIND_MPEG2) {
    if (FAILED(CreateFilter(CLSID_MPEG2Splitter, &m_pSplitter)) ||
        FAILED(CreateFilter(CLSID_MPEG2VideoDecoder, &m_pVideoDecoder)) ||
        FAILED(CreateFilter(CLSID_MPEG2AudioNull, &m_pAudioNull))) {
      return FALSE;
    }
  } else if (FAILED(CreateFilter(CLSID_MPEG1Splitter, &m_pSplitter)) ||
             FAILED(CreateFilter(CLSID_CMpegVideoCodec, &m_pVideoDecoder))) {
    return FALSE;
  }
  if (FAILED(CreateFilter(CLSID_MPEGAudioDecoder, &m_pAudioDecoder)) ||
      FAILED(CreateFilter(CLSID_DSoundRender, &m_pAudioRenderer)) ||
      FAILED(CreateFilter(CLSID_VideoRenderer, &m_pVideoRenderer))) {
    return FALSE;
  }
  return QueryGraphInterfaces();
}

// Puts the filters into the graph before RenderFile, because the graph tries the filters it
// already holds when it connects a file and so uses these.
BOOL CDvPlayerReview::RenderGraph() {
  auto add = [this](IBaseFilter* filter, const char16_t* name, const char* failure) {
    if (SUCCEEDED(m_pGraph->AddFilter(filter, name))) return true;
    AfxMessageBox(failure, MB_OK);
    return false;
  };
  if (!add(m_pSplitter, kReviewSplitterName, "AddFilter MPEGSplitter failed!") ||
      !add(m_pVideoDecoder, kReviewVideoDecoderName, "AddFilter MPEGDecoder failed!")) {
    return FALSE;
  }
  if (m_nVideoKind == DVKIND_MPEG2 && !add(m_pAudioNull, kAudioNullName, "AddFilter AudioNull failed!")) return FALSE;
  if (!add(m_pAudioDecoder, kAudioDecoderName, "AddFilter MoonlightOdioDekoda failed!")) return FALSE;
  // Without the sound device the video still plays.
  if (!IsRemoteSession() && FAILED(m_pGraph->AddFilter(m_pAudioRenderer, kSoundRendererName))) {
    OwnerMessage(kAudioDeviceText);
  }
  if (!add(m_pVideoRenderer, kReviewVideoRendererName, "AddFilter VideoRenderer failed!")) return FALSE;
  if (FAILED(m_pGraph->RenderFile(VideoFilePath().ToUtf16().c_str(), nullptr))) {
    AfxMessageBox("RenderFile failed!", MB_OK);
    return FALSE;
  }
  AddGraphToRot(m_pGraph, &m_dwRotCookie);
  // MPEG-1/2 positions count in units of 100 ns; the MPEG-4 graph is started with frames instead.
  // FileFrameToPosition has to answer in the same unit.
  return StartPaused(TIME_FORMAT_MEDIA_TIME);
}

// Shared end of both graph builds: the video window is prepared, then the graph runs briefly and
// pauses so that a picture stands before the frame is shown.
BOOL CDvPlayerReview::StartPaused(const GUID& timeFormat) {
  PrepareVideoWindow();
  if (FAILED(m_pMediaSeeking->SetTimeFormat(&timeFormat))) return FALSE;
  m_pMediaControl->Run();
  GraphState();
  m_pMediaControl->Pause();
  GraphState();
  // Run for a moment, an MPEG-1/2 graph may have played on past the first picture (a busy machine is slow
  // to pause it): the first picture is the one that stands.
  if (m_nVideoKind != DVKIND_MPEG4) {
    LONGLONG first = 0;
    m_pMediaSeeking->SetPositions(&first, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    GraphState();
  }
  // Last, so that the window appears with its picture and ReadVideoSize finds a connected graph.
  ShowPlayer();
  return TRUE;
}

BOOL CDvPlayerReview::BuildGraphMPEG4() {
  if (m_bBrowseMode) {
    // Starts zeroed: if the key or value is missing the text is empty, the search below finds
    // nothing, and the script is run.
    char version[kVersionMax + 1] = {};
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kVersionKey, 0, KEY_READ, &key) == ERROR_SUCCESS) {
      DWORD size = kVersionMax;
      DWORD type = 0;
      RegQueryValueEx(key, kVersionValue, nullptr, &type, reinterpret_cast<BYTE*>(version), &size);
      RegCloseKey(key);
    }
    if (!std::strstr(version, "6.1") && !videolink::RunDvControlScript(kMpeg4Script)) return FALSE;
  }
  if (!CreateGraph()) return FALSE;
  // Unlike in RenderGraph, a sound renderer that cannot be created or added ends the build here.
  if (FAILED(CreateFilter(CLSID_DSoundRender, &m_pAudioRenderer))) {
    OwnerMessage(kAudioDeviceText);
    return FALSE;
  }
  if (FAILED(CreateFilter(CLSID_MPEG4VideoDecoder, &m_pVideoDecoder))) {
    OwnerMessage(kDecoderText);
    return FALSE;
  }
  if (FAILED(CreateFilter(CLSID_AviSplitter, &m_pAviSplitter))) return FALSE;
  // The result is not tested here, because add refuses a null filter below and reports it.
  CreateFilter(CLSID_VideoRenderer, &m_pVideoRenderer);
  if (!QueryGraphInterfaces()) return FALSE;

  const CString path = VideoFilePath();
  CMediaType type;
  type.SetType(&MEDIATYPE_Stream);
  type.SetSubtype(&MEDIASUBTYPE_Avi);
  HRESULT hr = E_FAIL;
  // Kept in m_pSource beyond the build, since SwitchVideoFile opens the next file in this same
  // filter.
  m_pSource = new CDvSrcFltLookback(path, &type, &hr);
  if (FAILED(hr)) {
    m_pSource->CloseFile();
    m_pSource->Release();
    m_pSource = nullptr;
    CString text;
    text.Format("Could not create File source filter HRESULT 0x%8.8X\n", static_cast<unsigned>(hr));
    AfxMessageBox(text, MB_OK);
    return FALSE;
  }
  m_pSource->SetSize(static_cast<LONGLONG>(KvtGetFileSize(path)));
  if (FAILED(m_pGraph->AddFilter(m_pSource, nullptr))) return FALSE;

  if (!IsRemoteSession() && FAILED(m_pGraph->AddFilter(m_pAudioRenderer, kSoundRendererName))) {
    OwnerMessage(kAudioDeviceText);
    return FALSE;
  }
  auto add = [this](IBaseFilter* filter, const char16_t* name, const char* failure) {
    if (filter && SUCCEEDED(m_pGraph->AddFilter(filter, name))) return true;
    AfxMessageBox(failure, MB_OK);
    return false;
  };
  if (!add(m_pVideoRenderer, kReviewVideoRendererName, "AddFilter VideoRenderer failed!") ||
      !add(m_pVideoDecoder, kReviewVideoDecoderName, "AddFilter MPEGDecoder failed!") ||
      !add(m_pAviSplitter, kAviSplitterName, "AddFilter AVI Splitter failed!") || !ConnectSourceToSplitter()) {
    return FALSE;
  }
  // Both outputs of the splitter have to render, so a file without a second stream fails here.
  for (int pin = 0; pin < 2; ++pin) {
    IPin* out = GetOutPin(m_pAviSplitter, pin);
    const HRESULT rendered = out ? m_pGraph->Render(out) : E_FAIL;
    // GetOutPin hands over a reference, which is given back whether or not the rendering worked.
    if (out) out->Release();
    if (FAILED(rendered)) {
      AfxMessageBox(pin == 0 ? "Render AviSplitter pin 0 failed!" : "Render AviSplitter pin 1 failed!", MB_OK);
      return FALSE;
    }
  }
  AddGraphToRot(m_pGraph, &m_dwRotCookie);
  return StartPaused(TIME_FORMAT_FRAME);
}

// Puts the file of m_nCurrentFile into the running MPEG-4 graph. The source is taken out, opened
// on the new file, added again and connected, and the splitter's outputs are rendered anew.
// Without a source filter it returns at once. The caller sets m_nCurrentFile first, because
// VideoFilePath depends on it.
BOOL CDvPlayerReview::SwitchVideoFile() {
  if (!m_pGraph || !m_pSource || !m_pMediaControl) return FALSE;
  const long state = GetPlayBackState();
  const double rate = m_dRate;
  m_pMediaControl->Pause();
  // Filters cannot be disconnected and connected while the graph is active, so it is stopped
  // before the source is removed.
  m_pMediaControl->Stop();
  GraphState();
  if (FAILED(m_pGraph->RemoveFilter(m_pSource))) return FALSE;
  const CString path = VideoFilePath();
  // The filter object survives its removal through the reference in m_pSource.
  m_pSource->CloseFile();
  m_pSource->OpenFile(path);
  m_pSource->SetSize(static_cast<LONGLONG>(KvtGetFileSize(path)));
  if (FAILED(m_pGraph->AddFilter(m_pSource, nullptr))) return FALSE;
  if (!ConnectSourceToSplitter()) return FALSE;
  const UINT failures[2] = {kReviewVideoRenderText, kAudioDeviceText};
  for (int pin = 0; pin < 2; ++pin) {
    IPin* out = GetOutPin(m_pAviSplitter, pin);
    const HRESULT rendered = out ? m_pGraph->Render(out) : E_FAIL;
    if (out) out->Release();
    if (FAILED(rendered)) {
      AfxMessageBox(VideolinkLoadString(failures[pin]), MB_OK);
      return FALSE;
    }
  }
  // Set again for the newly connected graph, as the positions that GotoFramePos passes for MPEG-4
  // are frames.
  if (FAILED(m_pMediaSeeking->SetTimeFormat(&TIME_FORMAT_FRAME))) return FALSE;
  RestorePlayState(state);
  if (rate != 1.0) {
    // Going through 1.0 ends a timer-played rate, so that the second call sets it up afresh from
    // the restored play state. The rate comes from the local copy, because this call overwrites
    // m_dRate.
    SetRate(1.0);
    SetRate(rate);
  }
  return TRUE;
}

// Leaves the graph stopped on TRUE; SetRate, having read the play state beforehand, starts it
// again.
BOOL CDvPlayerReview::RemoveAudioRenderFlt() {
  IBaseFilter* renderer = nullptr;
  if (FAILED(m_pGraph->FindFilterByName(kSoundRendererName, &renderer)) || !renderer) return FALSE;
  m_pMediaControl->StopWhenReady();
  m_pGraph->RemoveFilter(renderer);
  // Gives back the reference from FindFilterByName. The one in m_pAudioRenderer stays until
  // InsertAudioRenderFlt replaces it.
  renderer->Release();
  return TRUE;
}

BOOL CDvPlayerReview::InsertAudioRenderFlt() {
  IBaseFilter* present = nullptr;
  // The renderer is already in the graph, so nothing changes and the graph is not stopped.
  if (SUCCEEDED(m_pGraph->FindFilterByName(kSoundRendererName, &present)) && present) {
    present->Release();
    return FALSE;
  }
  m_pMediaControl->StopWhenReady();
  ReleaseInterface(m_pAudioRenderer);
  // From here on the answer is TRUE even when a step fails, because the graph has been stopped.
  if (FAILED(CreateFilter(CLSID_DSoundRender, &m_pAudioRenderer))) return TRUE;
  m_pGraph->AddFilter(m_pAudioRenderer, kSoundRendererName);
  IBaseFilter* decoder = nullptr;
  if (FAILED(m_pGraph->FindFilterByName(kAudioDecoderName, &decoder)) || !decoder) {
    AfxMessageBox("Cannot Find MoonLight Odio Dekoda Filter!", MB_OK);
    return TRUE;
  }
  IPin* out = GetOutPin(decoder, 0);
  IPin* in = GetInPin(m_pAudioRenderer, 0);
  // Releases both pins and copes with a missing one, so neither is tested or released here.
  ConnectPins(out, in);
  decoder->Release();
  return TRUE;
}

HRESULT CDvPlayerReview::GetPin(IBaseFilter* filter, PIN_DIRECTION direction, int n, IPin** pin) {
  const HRESULT hr = FindPin(filter, direction, n, pin);
  // E_FAIL is passed on without a message, so the caller decides whether a pin that was not found
  // matters.
  if (FAILED(hr) && hr != E_FAIL) AfxMessageBox("GetPin EnumPins failed!", MB_OK);
  return hr;
}

IPin* CDvPlayerReview::GetInPin(IBaseFilter* filter, int n) {
  IPin* pin = nullptr;
  GetPin(filter, PINDIR_INPUT, n, &pin);
  return pin;
}

// Reports a missing pin itself, unlike GetInPin, which just returns null. The caller has to
// release the pin it gets.
IPin* CDvPlayerReview::GetOutPin(IBaseFilter* filter, int n) {
  IPin* pin = nullptr;
  const HRESULT hr = GetPin(filter, PINDIR_OUTPUT, n, &pin);
  if (!pin) {
    CString text;
    text.Format("GetOutPin failed %x", static_cast<unsigned>(hr));
    AfxMessageBox(text, MB_OK);
  }
  return pin;
}

IPin* CDvPlayerReview::FilterPin(IBaseFilter* filter, PIN_DIRECTION direction, int n) {
  return direction == PINDIR_INPUT ? GetInPin(filter, n) : GetOutPin(filter, n);
}

HRESULT CDvPlayerReview::AddGraphToRot(IUnknown* graph, DWORD* cookie) { return dvplayer::AddGraphToRot(graph, cookie); }

void CDvPlayerReview::RemoveGraphFromRot(DWORD cookie) { dvplayer::RemoveGraphFromRot(cookie); }
