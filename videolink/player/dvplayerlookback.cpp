/*
 * Plays a recording that may still be growing, through a DirectShow graph shown in a frame window
 * with bars. Initialize opens the index, builds the graph for the kind of video and starts a
 * timer; each tick stops playback at the live end, steps an emulated rate, moves the slider and
 * from time to time has the index reopened. Jumps go through GotoFramePos, which maps a frame of
 * the whole recording to a file and a place in it and passes over section ends. For MPEG-1 and
 * MPEG-2, RefreshIndex marks a size refresh as pending, and ActualizeFilterSize carries it out at
 * once, at the next play or at a seek past the old end. Whatever rebuilds or reconnects the graph
 * has to save state, frame and rate first and put the rate back last.
 */
#include "videolink/player/dvplayerlookback.h"

#include <cmath>

#include "bedrock/assertion.h"
#include "bedrock/userroot.h"
#include "bedrock/versiontext.h"
#include "bedrock/worktools/worktools.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "commons/kvtmsgbox.h"
#include "platform/base/systime.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/dialog.h"
#include "platform/ui/docview.h"
#include "platform/ui/windowclass.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"
#include "videolink/mpeg/dvidx.h"
#include "videolink/player/dvsrcfltlookback.h"
#include "videolink/player/videolinkmodule.h"
#include "videolink/record/dvcontrolscript.h"

IMPLEMENT_DYNAMIC(CDvPlayerLookBack, CDvPlayerRecorded)

using namespace dvplayer;

namespace {

const char kLookBackSettingsFile[] = "DVLB.INI";
const char kLookBackSection[] = "DvPlayerLookBackSettings";
const char kLookBackHelpTopic[] = "VIDEOLINK_IDD_DVLB";

// The bar has no buttons for the rates above 1x; those exist as menu items, and
// LoadMenuWithoutExtras takes them out of the first menu.
const Button kSpeedButtons[] = {
    {ID_SPEED_QUARTER, TBBS_CHECKBOX, 0}, {ID_SPEED_HALF, TBBS_CHECKBOX, 1}, {ID_SPEED_ONE, TBBS_CHECKBOX, 2}};

// Playback.
constexpr const char* kLookBackUnit = "DvPlayerLookBack";
const UINT_PTR kTimerId = 44444;
// SetArtificialRate works out its frames per tick from this period and OnTimer its refresh
// interval, so a change here reaches both.
const UINT kTimerPeriod = 250;  // ms
// OnTimer turns these into ticks: 60000 / 250 = 240 for MPEG-2 and 10000 / 250 = 40 for the other
// kinds. A refresh during MPEG-2 playback rebuilds the whole graph, which makes it the costly one.
const UINT kRefreshMpeg2 = 60000, kRefreshOther = 10000;  // ms
const LONGLONG kRemoteFramesLost = 15;
// With the pause of 50 ms between attempts, opening waits at most 150 ms and reopening at most 100
// ms, on the window thread.
const int kOpenAttempts = 4, kReopenAttempts = 3;
const DWORD kOpenRetryMs = 50;
const UINT kTooLittleVideoText = 23546, kNoSoundText = 23790, kVideoRenderText = 22103;
const UINT kAppTitleText = 57344;
// The assertions' lines, as the recorder's support knows them.
const LONG kReopenAssertLine = 1910, kSeekAssertLine = 498;
const DWORD kFilterContext = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;

struct RateCommand {
  UINT id;
  double rate;
};
// OnSpeedCommand and OnUpdateSpeed both look their command up here; an id that is not in the table
// is ignored by both.
const RateCommand kRates[] = {{ID_SPEED_QUARTER, 0.25}, {ID_SPEED_HALF, 0.5}, {ID_SPEED_ONE, 1.0},
                              {ID_SPEED_TWO, 2.0},      {ID_SPEED_FIVE, 5.0}, {ID_SPEED_TEN, 10.0}};

void AssertAt(LONG line) {
  KvtDumpStack();
  KvtAssert(nullptr, kLookBackUnit, line);
}

// Shared by all look-back players of the process and touched only on the window thread: set when the parent
// was told of a focus event, so that it hears of every other one.
bool g_focusToldParent = false;

}  // namespace

// ID_SPEED_ONE has entries of its own beside the range, so the 1x command arrives wherever its id
// lies.
BEGIN_MESSAGE_MAP(CDvPlayerLookBack, CDvPlayerRecorded)
  ON_WM_CREATE()
  ON_WM_SETFOCUS()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_CLOSE()
  ON_WM_KEYDOWN()
  ON_WM_TIMER()
  ON_UPDATE_COMMAND_UI(ID_PLAY, OnUpdatePlay)
  ON_UPDATE_COMMAND_UI(ID_PAUSE, OnUpdatePause)
  ON_COMMAND(ID_REWIND, OnRewind)
  ON_UPDATE_COMMAND_UI(ID_REWIND, OnUpdateRewind)
  ON_COMMAND(ID_FORWARD, OnForward)
  ON_COMMAND_RANGE(ID_SPEED_QUARTER, ID_SPEED_TEN, OnSpeedCommand)
  ON_COMMAND_RANGE(ID_SPEED_ONE, ID_SPEED_ONE, OnSpeedCommand)
  ON_UPDATE_COMMAND_UI_RANGE(ID_SPEED_QUARTER, ID_SPEED_TEN, OnUpdateSpeed)
  ON_UPDATE_COMMAND_UI(ID_SPEED_ONE, OnUpdateSpeed)
  ON_COMMAND(ID_SPEAKER, OnSpeaker)
  ON_UPDATE_COMMAND_UI(ID_SPEAKER, OnUpdateSpeaker)
END_MESSAGE_MAP()

CDvPlayerLookBack::CDvPlayerLookBack(CDocument* document, CWnd* parent, const char* title, int icuMode)
    : CDvPlayerRecorded(kLookBackHelpTopic, -1), m_pParent(parent), m_pDocument(document), m_bICUMode(icuMode) {
  // The path has to stand before Create is called, because Create runs OnCreate, which reads the
  // settings through LoadState.
  m_strSettingsPath = CString(KvtGetUserPath()) + kLookBackSettingsFile;
  VerifyIniFileVersion(m_strSettingsPath, 1, 0, 0);
  // The style has no WS_VISIBLE: the frame stays hidden until a graph is built and RenderGraph or
  // BuildGraphMPEG4 shows it.
  Create(nullptr, title ? title : "", WS_OVERLAPPEDWINDOW, CRect(0, 0, 360, 300), parent);
}

// The graph's interfaces must be given up before CoUninitialize, as a COM object may not be
// released once its apartment has ended. The window may still exist here, since PostNcDestroy does
// not tie the object's life to it.
CDvPlayerLookBack::~CDvPlayerLookBack() {
  ReleaseGraph();
  if (m_bComInitialized) CoUninitialize();
  if (m_hWnd) DestroyWindow();
}

BOOL CDvPlayerLookBack::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CDvPlayerFrame::PreCreateWindow(cs)) return FALSE;
  cs.dwExStyle |= WS_EX_TOPMOST;
  return TRUE;
}

int CDvPlayerLookBack::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  // The result is kept so that the destructor balances just a call that succeeded. S_FALSE, when
  // the thread had COM already, succeeds too and needs its CoUninitialize; a thread in another
  // apartment mode fails and must not get one.
  m_bComInitialized = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  if (CFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (!CreateVideoPane(*this, m_wndVideoPane) || !CreateReBar(*this, m_wndReBar)) return -1;
  LoadMenuWithoutExtras();
  // Commands nobody handles (the "about" item) show disabled.
  m_bAutoMenuEnable = TRUE;

  if (!CreateToolBar(*this, m_wndTransportBar, kTransportToolBar, kTransportButtons) ||
      !CreateToolBar(*this, m_wndLargeTransportBar, kLargeTransportToolBar, kTransportButtons)) {
    return -1;
  }
  // The large bar belongs to the ICU presentation and stays hidden until SetICUMode shows it.
  ShowBar(*this, m_wndLargeTransportBar, FALSE);
  if (!CreateToolBar(*this, m_wndSpeedBar, kSpeedToolBar, kSpeedButtons) ||
      !CreateToolBar(*this, m_wndFrameBar, kFrameToolBar, kFrameButtons) ||
      !CreateToolBar(*this, m_wndZoomBar, kZoomToolBar, kZoomButtons) || !CreateTimeSlider(*this, m_wndTimeSlider) ||
      !m_wndNameBar.Create(this, kNameBarTemplate, 0, 0) || !m_wndTimeBar.Create(this, kTimeBarTemplate, 0, 0)) {
    return -1;
  }

  // The order is that of the band numbers: BandTitle(i) below has to name the window at place i,
  // so a new bar must take the same place in both.
  CWnd* const windows[BAND_COUNT] = {&m_wndTransportBar, &m_wndSpeedBar, &m_wndFrameBar, &m_wndZoomBar,
                                     &m_wndTimeSlider,   &m_wndNameBar,  &m_wndTimeBar};
  for (int i = 0; i < BAND_COUNT; ++i) {
    m_pBandWnd[i] = windows[i];
    m_strBandTitle[i] = BandTitle(i);
    m_nBandOrder[i] = i;
  }
  // The band records of DVLB.INI are not read back: the bands always start from their defaults.
  if (!LoadState()) {
    for (int i = 0; i < BAND_COUNT; ++i) {
      AddBand(m_wndReBar, m_pBandWnd[m_nBandOrder[i]], m_strBandTitle[m_nBandOrder[i]]);
    }
    SetInitialBandsID(m_wndReBar);
  }
  // Comes last because it shows or hides the name bar and lays the frame out, for which the bars
  // and bands must exist. An empty name hides the bar.
  SetPatientName(m_strPatientName);
  return 0;
}

// A failed load leaves the frame without a menu; OnCreate goes on regardless. The items are
// deleted before SetMenu, so the menu bar appears in its final form.
BOOL CDvPlayerLookBack::LoadMenuWithoutExtras() {
  if (!m_menu.LoadMenu(kMenu)) return FALSE;
  for (UINT id : {ID_SPEED_TWO, ID_SPEED_FIVE, ID_SPEED_TEN, ID_SPEAKER}) m_menu.DeleteMenu(id, MF_BYCOMMAND);
  SetMenu(&m_menu);
  return TRUE;
}

// The menu is taken off the window before it is destroyed, or the window would keep a dead handle.
// Afterwards m_menu is empty and LoadMenu can fill it again.
void CDvPlayerLookBack::DropMenu() {
  SetMenu(nullptr);
  if (m_menu.m_hMenu) m_menu.DestroyMenu();
}

// Reads the modes and the placement into the members without applying them; ApplyWindowState or
// SetToolsMode does that later. The result is FALSE in every case, which tells OnCreate that no
// bands were restored and the default ones have to be added.
BOOL CDvPlayerLookBack::LoadState() {
  ReadModesAndPlacement(m_strSettingsPath, kLookBackSection, m_placement);
  return FALSE;
}

void CDvPlayerLookBack::SaveState() {
  // In the ICU presentation the modes are the forced ones (no tools, native size); saving them
  // would overwrite the user's own choice, which SetICUMode reads back on leaving.
  if (m_bICUMode || !m_hWnd) return;
  SaveBarsAndModes(m_strSettingsPath, kLookBackSection);
}

// SetToolsMode already sizes the window for the size mode; a stored placement then replaces that
// size and position. Without one the window is sized to the picture.
void CDvPlayerLookBack::ApplyWindowState() {
  SetToolsMode(m_nToolsMode);
  if (!RestorePlacement(m_placement)) AdjustWinSize(m_nSizeMode);
}

void CDvPlayerLookBack::SetToolsMode(int toolsMode) {
  ShowToolsBars(toolsMode);
  // Set before AdjustWinSize, which reads it to decide whether the rebar's height counts.
  m_nToolsMode = toolsMode;
  AdjustWinSize(m_nSizeMode);
}

// Unlike SetToolsMode, which the program itself uses, a user's command is also stored at once.
void CDvPlayerLookBack::ToolsCommand(int toolsMode) {
  SetToolsMode(toolsMode);
  SaveState();
}

void CDvPlayerLookBack::SizeCommand(int sizeMode) {
  AdjustWinSize(sizeMode);
  SaveState();
}

void CDvPlayerLookBack::AdjustWinSize(int sizeMode) {
  // The bars are laid out first, so that the size worked out below rests on their current heights
  // and not on those from before a bar was shown or hidden.
  RecalcLayout();
  const CWnd* bar = m_bICUMode ? static_cast<const CWnd*>(&m_wndLargeTransportBar)
                               : m_nToolsMode != TOOLS_NONE ? &m_wndReBar : nullptr;
  SizeFrameToPicture(*this, m_wndVideoPane, sizeMode, m_video, bar, !m_bICUMode);
  m_nSizeMode = sizeMode;
}

// The size is kept as well as passed on, because an MPEG-2 refresh creates a new source that takes
// it from m_llValidSize. An MPEG-4 source gets the size of its file on disk instead, when the file
// is opened.
void CDvPlayerLookBack::SetDvSize(LONGLONG bytes) {
  m_llValidSize = bytes;
  if (m_nVideoKind != DVKIND_MPEG4 && m_pSource) m_pSource->SetSize(bytes);
}

void CDvPlayerLookBack::SetPatientName(CString name) {
  m_strPatientName = name;
  if (m_hWnd) ShowPatientName();
}

void CDvPlayerLookBack::RefreshTime(CSDateTime time) {
  if (m_bDisplayed && m_wndTimeBar.m_hWnd) m_wndTimeBar.SetDlgItemText(kTimeText, time.AsString(kTimeForm));
}

void CDvPlayerLookBack::SetICUMode(int on) {
  // Set ahead of everything else: AdjustWinSize picks the bar to count by it, and SaveState
  // refuses to write while it is set.
  m_bICUMode = on;
  if (!m_hWnd) return;
  if (on) {
    TakeICUFrame();
    ShowBar(*this, m_wndLargeTransportBar, TRUE);
    // SetToolsMode and not ToolsCommand, so that "no tools" does not reach the settings file.
    SetToolsMode(TOOLS_NONE);
    return;
  }
  LeaveICUFrame();
  ShowBar(*this, m_wndLargeTransportBar, FALSE);
  DropMenu();
  if (!m_menu.LoadMenu(kMenu)) {
    AfxMessageBox("NO MENU!!!", MB_OK);
    return;
  }
  // Whole: the rates above 1x and the speaker are offered again.
  SetMenu(&m_menu);
  // The ICU presentation replaced the tools and size modes in memory, while DVLB.INI still holds
  // the user's. The placement is read too but not applied: the window is sized to the picture.
  LoadState();
  SetToolsMode(m_nToolsMode);
}

void CDvPlayerLookBack::ShowVideoMon(int show) {
  if (!m_hWnd) return;
  if (show) {
    ShowWindow(SW_SHOW);
  } else {
    // Paused before it is hidden, so that neither picture nor sound runs on behind a hidden
    // window.
    Pause();
    ShowWindow(SW_HIDE);
  }
}

void CDvPlayerLookBack::SetAssociateView(CView* view) {
  m_pAssociateView = view;
  // The handle is kept beside the pointer because it can be checked with IsWindow after the view
  // is gone; OnKeyDown uses the handle for that reason.
  m_hAssociateWnd = view ? view->m_hWnd : nullptr;
}

void CDvPlayerLookBack::GetDVSettings(CStringArray&, CString&, CString&, CString&) {}
void CDvPlayerLookBack::SetDVSettings(CStringArray&, CString&, CString&, CString&) {}

BOOL CDvPlayerLookBack::IsPlayerTaxing() const { return m_nVideoKind == DVKIND_MPEG2; }

BOOL CDvPlayerLookBack::Stop() {
  if (GetPlayBackState() == State_Stopped) return TRUE;
  if (m_bArtificialRate) {
    // Under an emulated rate the graph itself is merely paused, so it still has to be stopped
    // below. The emulation ends here, but m_dRate keeps its value; a caller that wants the rate
    // back calls SetRate with it.
    m_lArtificialState = State_Stopped;
    m_bArtificialRate = FALSE;
  }
  if (m_pMediaControl) {
    m_pMediaControl->StopWhenReady();
    GraphState(m_pMediaControl);
  }
  return TRUE;
}

void CDvPlayerLookBack::OnSetFocus(CWnd* pOldWnd) {
  if (g_focusToldParent) {
    CFrameWnd::OnSetFocus(pOldWnd);
    g_focusToldParent = false;
    return;
  }
  if (m_pParent && ::IsWindow(m_pParent->m_hWnd)) {
    // Sent and not posted: the parent has dealt with the message before the flag changes and the
    // default handling runs. The document tells it which player got the focus.
    m_pParent->SendMessage(WM_DVLB_FOCUS, 0, reinterpret_cast<LPARAM>(m_pDocument));
  }
  g_focusToldParent = true;
  CFrameWnd::OnSetFocus(pOldWnd);
}

BOOL CDvPlayerLookBack::OnEraseBkgnd(CDC* pDC) {
  // Until Initialize has succeeded there is no picture to paint around, and FALSE leaves the
  // background unerased.
  if (!m_bDisplayed) return FALSE;
  CPoint at;
  if (m_bNoVideo) {
    CRect area;
    if (m_bICUMode) {
      GetClientRect(&area);
    } else {
      area = InnerArea(*this, m_nToolsMode == TOOLS_NONE ? 0 : WindowHeight(m_wndReBar));
    }
    // The middle of the area that the bars leave, for the text shown without video: an area of 640
    // by 480 gives 320, 240.
    at = CPoint(area.Width() / 2, area.Height() / 2);
  }
  ErasePicture(*this, m_wndVideoPane, m_bZoomed, m_bICUMode ? WindowHeight(m_wndLargeTransportBar) : 0,
               m_bNoVideo ? &at : nullptr);
  return CFrameWnd::OnEraseBkgnd(pDC);
}

void CDvPlayerLookBack::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_bICUMode) {
    // The ICU window has no frame to take hold of: it is dragged by its client area.
    CPoint screen = point;
    // Non-client mouse messages carry screen coordinates, while this one came with client
    // coordinates.
    ClientToScreen(&screen);
    SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
  } else {
    ToggleRunning();
  }
  CFrameWnd::OnLButtonDown(nFlags, point);
}

// The timer goes first, so that no tick works on a player being stopped. Clearing m_bDisplayed
// makes Seek and SetRate refuse from now on and lets a second close skip this part. SaveState has
// to come before the base class, which destroys the window whose placement is saved.
void CDvPlayerLookBack::OnClose() {
  if (m_nTimer) {
    KillTimer(m_nTimer);
    m_nTimer = 0;
  }
  if (m_bDisplayed) {
    m_bDisplayed = FALSE;
    Stop();
    SaveState();
  }
  CFrameWnd::OnClose();
}

// The base class is left out on purpose: CFrameWnd::PostNcDestroy would delete the object. This
// player outlives its window and is deleted by its owner, so calling the base here would lead to a
// double delete.
void CDvPlayerLookBack::PostNcDestroy() {
  if (m_pParent && ::IsWindow(m_pParent->m_hWnd)) m_pParent->SetFocus();
}

void CDvPlayerLookBack::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (m_hAssociateWnd && ::IsWindow(m_hAssociateWnd)) ::SendMessage(m_hAssociateWnd, WM_KEYDOWN, nChar, nRepCnt);
  // F1 still asks for help.
  CFrameWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

// The player holds no sound volume: the item is offered and does nothing.
void CDvPlayerLookBack::OnSpeaker() {}

void CDvPlayerLookBack::OnUpdateSpeaker(CCmdUI* pCmdUI) {
  pCmdUI->Enable(TRUE);
  pCmdUI->SetCheck(FALSE);
}

// ---- Playback -------------------------------------------------------------------------------------------

CDvIdx* CDvPlayerLookBack::OpenIndex(int attempts) const {
  // A recorder may be writing the index at this moment, so a failed open is tried again after a
  // short sleep; nothing is slept before the first attempt or after the last. The caller owns the
  // index returned and releases it.
  for (int attempt = 0; attempt < attempts; ++attempt) {
    if (attempt > 0) Sleep(kOpenRetryMs);
    if (CDvIdx* index = CDvIdx::Create(m_strIndexPath)) return index;
  }
  return nullptr;
}

void CDvPlayerLookBack::ShowTooLittleVideo() {
  const CString text = VideolinkLoadString(kTooLittleVideoText);
  CString title;
  CWinApp* app = AfxGetApp();
  // The title falls back to the application's name when the string resource is missing.
  if (!title.LoadString(kAppTitleText) && app && app->m_pszAppName) title = app->m_pszAppName;
  if (m_bICUMode) {
    CKvtMessageBox box(title, text, 0);
    box.DoModal();
  } else {
    ::MessageBox(m_hWnd, text, title, MB_OK | MB_TOPMOST);
  }
}

BOOL CDvPlayerLookBack::Initialize(const char* indexPath) {
  if (!indexPath || !*indexPath) return FALSE;
  // An index and graph of an earlier call go first.
  ReleaseGraph();
  m_strIndexPath = indexPath;
  m_pIdx = OpenIndex(kOpenAttempts);
  if (!m_pIdx) {
    ShowTooLittleVideo();
    return FALSE;
  }
  if (!TakeIndex(indexPath, m_strIndexFolder)) return FALSE;
  // File 0 is what the MPEG-1/2 graph opens; the MPEG-4 graph builds its own path from
  // m_nCurrentFile.
  m_strVideoPath = m_strIndexFolder + m_pIdx->GetVideoFileName(0);
  RefreshFrameCount();
  const double rate = m_pIdx->GetFrameRate();
  // An index without a usable rate leaves the frame period as it was, which keeps
  // SetArtificialRate from dividing by zero.
  if (rate > 0) m_dFramePeriod = 1.0 / rate;
  // One slider unit is one frame, and a page is about one second: 25 units at 25 frames per
  // second.
  m_wndTimeSlider.SetRange(0, static_cast<int>(LiveEnd()), FALSE);
  m_wndTimeSlider.SetPageSize(static_cast<int>(std::lround(rate)));
  m_wndTimeSlider.SetLineSize(1);

  const BOOL built = m_nVideoKind == DVKIND_MPEG4 ? BuildGraphMPEG4() : BuildFilterGraph() && RenderGraph();
  if (!built) {
    // The MPEG-4 graph is built in the shown frame: a player that could not build one shows nothing.
    ShowWindow(SW_HIDE);
    return FALSE;
  }
  m_nRefreshPeriod = m_nVideoKind == DVKIND_MPEG2 ? kRefreshMpeg2 : kRefreshOther;
  // A timer of an earlier call keeps running, and its tick count with it.
  if (!m_nTimer) StartTimer();
  m_bDisplayed = TRUE;
  return TRUE;
}

void CDvPlayerLookBack::StartTimer() {
  m_nTickCounter = 0;
  m_nTimer = SetTimer(kTimerId, kTimerPeriod, nullptr);
}

// Callers refresh right before they compare with the count, since the recording grows between
// calls. Without an index the last count stands. In a remote session the last 15 frames are held
// back: 1000 frames count as 985.
LONGLONG CDvPlayerLookBack::RefreshFrameCount() {
  if (!m_pIdx) return m_llFrameCount;
  m_llFrameCount = m_pIdx->GetFrameCount();
  if (IsRemoteSession()) m_llFrameCount -= kRemoteFramesLost;
  return m_llFrameCount;
}

// Shows `frame`, counted over the whole recording; a frame outside it is ignored. `direction` says
// which way to pass a section end, above 0 forwards and below 0 backwards, while 0 decides by
// comparing with the current frame.
void CDvPlayerLookBack::GotoFramePos(LONGLONG frame, int direction) {
  m_llPlayedOnTo = -1;  // a seek: the next completion is a section's or a file's end again
  RefreshFrameCount();
  if (!m_pIdx || frame >= m_llFrameCount || frame < 0) return;
  GetPlayBackState();
  if (m_bLengthRefreshPending && frame >= m_llSizeThreshold) {
    // Cleared before the call, because ActualizeFilterSize comes back into GotoFramePos and Play,
    // which both test it and would start the refresh again. If the rebuild fails, it sets the flag
    // anew.
    m_bLengthRefreshPending = FALSE;
    ActualizeFilterSize();
  }
  // Tested after the refresh, since a rebuild that failed can leave the player without this
  // interface.
  if (!m_pMediaSeeking) return;
  LONGLONG fileFrame = 0, endFrame = -1;
  BOOL hasEnd = FALSE;
  for (int attempt = 0;; ++attempt) {
    RefreshFrameCount();
    int file = m_nCurrentFile;
    fileFrame = m_pIdx->VideoFrameToFileFrame(frame, &file);
    if (fileFrame < 0) return;
    // The file is switched before the section end is looked up, as that question is put for
    // m_nCurrentFile.
    if (file != m_nCurrentFile) {
      m_nCurrentFile = file;
      SwitchVideoFile();
    }
    hasEnd = m_pIdx->GetSectionEndFrame(fileFrame, m_nCurrentFile, &endFrame);
    if (!hasEnd) {
      // No section end after the frame (an index that does not close its last section): the file's last
      // frame, when the recording's last frame lies in this file.
      int lastFile = m_nCurrentFile;
      const LONGLONG last = m_pIdx->VideoFrameToFileFrame(m_pIdx->GetFrameCount() - 1, &lastFile);
      hasEnd = last >= 0 && lastFile == m_nCurrentFile;
      endFrame = last;
    }
    if (!hasEnd || fileFrame != endFrame) break;
    // The last frame of a section is never shown: it is passed in the direction of travel (onto the
    // frame already shown counts as forwards, so that the live end, the live section's last frame, stays).
    const bool forwards = direction != 0 ? direction > 0 : frame >= m_llCurrentFrame;
    // With a section ending at frame 100, a seek to 100 from frame 90 goes on to 101, and one with
    // direction -1 to 99. The loop then maps the new frame afresh, as it may lie in another file.
    const LONGLONG moved = forwards ? frame + 1 : frame - 1;
    if (moved >= m_llFrameCount || moved < 0) {
      // Nothing lies beyond in that direction, so the player pauses and the seek below goes onto
      // the section's end itself: with 1000 frames, a forward seek to 999 stays at 999.
      OnPause();
      break;
    }
    frame = moved;
    // A third section end in a row, as very short sections give, ends the search: the player
    // pauses and no seek is made.
    if (attempt + 1 >= 3) {
      OnPause();
      return;
    }
  }
  LONGLONG current = FileFrameToPosition(fileFrame);
  if (current < 0) return;
  SetStopPosition(hasEnd, endFrame);
  // Moves the current position and leaves the stop position, set just above, untouched. Going to a
  // key frame is quicker but may land a little beside the frame asked for.
  m_pMediaSeeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning | AM_SEEKING_SeekToKeyFrame, nullptr,
                                AM_SEEKING_NoPositioning);
  // Counts over the whole recording, unlike fileFrame, which counts within the file.
  m_llCurrentFrame = std::min(frame, m_llFrameCount - 1);

  if (m_bNoVideo) {
    const long state = GetPlayBackState();
    m_bNoVideo = FALSE;
    GraphState(m_pMediaControl);
    if (m_pVideoWindow) m_pVideoWindow->put_Visible(OATRUE);
    // While the timer plays an emulated rate the graph itself stays paused.
    if (m_pMediaControl && !m_bArtificialRate) {
      m_pMediaControl->Run();
      GraphState(m_pMediaControl);
      // The state was read before Run changed it, so a player that was paused is paused again on
      // the new picture.
      if (state == State_Paused) OnPause();
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_ALLCHILDREN);
  }
}

CSDateTime CDvPlayerLookBack::GetTickCount() {
  // While no video is shown, the time asked for is the answer and not that of the frame the graph
  // stands on; RefreshIndex seeks to that time again.
  if (m_bNoVideo) return m_timeNoVideo;
  if (!m_pIdx) return CSDateTime();
  return m_pIdx->FrameToTime(GetFramePos());
}

BOOL CDvPlayerLookBack::Seek(CSDateTime time) {
  if (!m_bDisplayed) return FALSE;
  if (!m_pIdx) {
    AssertAt(kSeekAssertLine);
    return FALSE;
  }
  if (SeekInVideo(time) || m_bNoVideo) return TRUE;

  // No video at this time: the graph is put on the section edge nearest to where it came from.
  // With sections 8:00 to 9:00 and 10:00 to 11:00, a seek to 9:30 from 10:30 lands at 10:00, from
  // 8:30 at 9:00. If there is no section on that side, the other one serves.
  CSDateTime boundary = time;
  if (m_pIdx->FrameToTime(GetFramePos()) > time) {
    if (!m_pIdx->GetNextSectionBegin(time, &boundary)) m_pIdx->GetPrevSectionEnd(time, &boundary);
  } else if (!m_pIdx->GetPrevSectionEnd(time, &boundary)) {
    m_pIdx->GetNextSectionBegin(time, &boundary);
  }
  GotoFramePos(m_pIdx->TimeToFrame(boundary));
  ShowNoVideo(time);
  return TRUE;
}

void CDvPlayerLookBack::OnPlay() {
  RefreshFrameCount();
  if (GetPlayBackState() == State_Running) return;
  if (m_bLengthRefreshPending) {
    // Cleared first, as in GotoFramePos: ActualizeFilterSize may call Play, which comes back here.
    m_bLengthRefreshPending = FALSE;
    ActualizeFilterSize();
  }
  if (m_bNoVideo) {
    m_bNoVideo = FALSE;
    if (m_pVideoWindow) m_pVideoWindow->put_Visible(OATRUE);
    if (m_pMediaControl) {
      m_pMediaControl->Run();
      GraphState(m_pMediaControl);
      m_pMediaControl->Stop();
      GraphState(m_pMediaControl);
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_ALLCHILDREN);
  }
  // At the live end nothing is started; a player that came out of "no video" there stays stopped
  // by the lines above.
  if (m_llCurrentFrame >= LiveEnd()) return;
  if (m_bArtificialRate) {
    // The graph stays paused under an emulated rate; this state alone makes OnTimer step the
    // frames.
    m_lArtificialState = State_Running;
  } else if (m_pMediaControl) {
    m_pMediaControl->Run();
    GraphState(m_pMediaControl);
  }
}

// A stopped state is left alone, so callers find the graph as their own steps left it.
void CDvPlayerLookBack::RestorePlayState(long state) {
  if (state == State_Running) {
    Play();
  } else if (state == State_Paused) {
    Pause();
  }
}

void CDvPlayerLookBack::UpdateTimeLine() {
  const LONGLONG frame = GetFramePos();
  if (!m_wndTimeSlider.m_hWnd || frame < 0 || frame > LiveEnd()) return;
  if (m_wndTimeSlider.GetPos() != frame) m_wndTimeSlider.SetPos(static_cast<int>(frame));
}

// Ends paused on `target`. From the live end the first Play does nothing, as OnPlay refuses there;
// the first seek moves away from it, so that the second Play can start the graph after a rewind.
// The second seek corrects what the short run played past the target.
void CDvPlayerLookBack::JumpTo(LONGLONG target) {
  m_bTracking = FALSE;
  m_bCanResync = FALSE;
  Play();
  GotoFramePos(target);
  Play();
  Pause();
  GotoFramePos(target);
  if (!m_bTracking) UpdateTimeLine();
}

void CDvPlayerLookBack::OnRewind() {
  RefreshFrameCount();
  // Frame 15, not 0; a recording of 15 frames or fewer ignores the jump, because GotoFramePos
  // rejects a frame at or past the count.
  JumpTo(15);
}

void CDvPlayerLookBack::OnForward() { JumpTo(RefreshFrameCount() - 1); }

void CDvPlayerLookBack::OnUpdatePlay(CCmdUI* pCmdUI) {
  RefreshFrameCount();
  pCmdUI->Enable(m_llCurrentFrame < m_llFrameCount);
  const BOOL running = GetPlayBackState() == State_Running;
  // A running player ends a drag that is still marked as open, or the timer would no longer move
  // the slider.
  if (running) m_bTracking = FALSE;
  pCmdUI->SetCheck(running);
}

void CDvPlayerLookBack::OnUpdatePause(CCmdUI* pCmdUI) {
  RefreshFrameCount();
  if (GetPlayBackState() != State_Paused) {
    pCmdUI->SetCheck(FALSE);
    return;
  }
  // Paused at the live end, or before any frame is known (-1), the button is neither offered nor
  // shown as pressed.
  const BOOL enabled = m_llCurrentFrame < LiveEnd() && m_llCurrentFrame != -1;
  pCmdUI->Enable(enabled);
  pCmdUI->SetCheck(enabled);
}

// Matches the target of OnRewind: at frame 15 there is nothing left to rewind.
void CDvPlayerLookBack::OnUpdateRewind(CCmdUI* pCmdUI) { pCmdUI->Enable(m_llCurrentFrame >= 16); }

void CDvPlayerLookBack::OnSpeedCommand(UINT id) {
  for (const RateCommand& command : kRates) {
    if (command.id != id) continue;
    // Choosing the current rate again returns to 1x: at 0.5 the half-speed command gives 1.0, at
    // 1.0 it gives 0.5. The exact comparison works because the rate is stored just as the table
    // gave it.
    SetRate(id == ID_SPEED_ONE || m_dRate != command.rate ? command.rate : 1.0);
    return;
  }
}

void CDvPlayerLookBack::OnUpdateSpeed(CCmdUI* pCmdUI) {
  for (const RateCommand& command : kRates) {
    if (command.id != pCmdUI->m_nID) continue;
    pCmdUI->SetCheck(m_dRate == command.rate);
    // Slow rates stay available for MPEG-2, where the timer emulates them; fast ones do not.
    pCmdUI->Enable(command.rate <= 1.0 || m_nVideoKind != DVKIND_MPEG2);
  }
}

// TRUE when the graph plays the rate itself, FALSE when nothing is displayed or the timer emulates
// it. Emulated are any rate but 1x for MPEG-2, the same for MPEG-1 in a remote session, and rates
// above 2x for MPEG-4. So 1x goes to the graph for every kind, which is also how an emulated rate
// is ended.
BOOL CDvPlayerLookBack::SetRate(double rate) {
  if (!m_bDisplayed) return FALSE;
  const long state = GetPlayBackState();
  const bool remote = IsRemoteSession() != 0;
  if ((rate != 1.0 && m_nVideoKind == DVKIND_MPEG2) || (rate != 1.0 && m_nVideoKind == DVKIND_MPEG1 && remote) ||
      (rate > 2.0 && m_nVideoKind == DVKIND_MPEG4)) {
    SetArtificialRate(rate);
    return FALSE;
  }
  if (!remote && m_nVideoKind != DVKIND_MPEG4) {
    SoundForRate(rate);
  }
  if (m_pMediaSeeking) m_pMediaSeeking->SetRate(rate);
  // Cleared before the state is restored: while it is set, Play would change just the emulated
  // state and the graph would stay paused.
  m_bArtificialRate = FALSE;
  m_dRate = rate;
  RestorePlayState(state);
  GraphState(m_pMediaControl);
  return TRUE;
}

void CDvPlayerLookBack::SetArtificialRate(double rate) {
  const double period = m_dFramePeriod;
  // Comes down to (period + 0.254 s) * rate. At 25 frames per second the period is 0.04 s, so 2x
  // gives 0.588 s, or 14.7 frames per tick, and 0.5x gives 3.675.
  const double seconds = (period + period + (kTimerPeriod - 1000 * period) / 1000 + 0.004) * rate;
  m_dFramesPerTick = seconds / period;
  m_dRate = rate;
  // Already emulating: the new step is enough, and the emulated state goes on as it is.
  if (m_bArtificialRate) return;
  const bool running = GraphState(m_pMediaControl) == State_Running;
  if (m_pMediaControl) {
    m_pMediaControl->Pause();
    GraphState(m_pMediaControl);
  }
  m_bArtificialRate = TRUE;
  // Starts as paused so that Play below does not take the player for running already and return at
  // once.
  m_lArtificialState = State_Paused;
  if (running) {
    Play();
  } else {
    Pause();
  }
}

void CDvPlayerLookBack::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent != kTimerId) {
    CFrameWnd::OnTimer(nIDEvent);
    return;
  }
  RefreshFrameCount();
  // Playback that has caught up with the recording is paused on its last frame, where it waits for
  // more.
  if (GetPlayBackState() == State_Running && GetFramePos() >= LiveEnd()) {
    Pause();
    GotoFramePos(LiveEnd());
  }
  if (m_bArtificialRate && m_lArtificialState == State_Running) {
    // Whole frames only: 14.7 becomes 15 and 3.675 becomes 4.
    const LONGLONG step = static_cast<LONGLONG>(std::floor(m_dFramesPerTick + 0.5));
    const LONGLONG frame = GetFramePos();
    // The next step would leave the recording, so the player goes to the live end and pauses
    // there.
    if (frame + step >= m_llFrameCount) {
      GotoFramePos(LiveEnd());
      Pause();
    } else {
      GotoFramePos(frame + step);
    }
  }
  if (!m_bTracking) UpdateTimeLine();
  for (CVideolinkToolBar* bar : {&m_wndTransportBar, &m_wndLargeTransportBar, &m_wndFrameBar}) {
    // Updated on the tick as well, so that the buttons follow playback without any user input.
    if (bar->m_hWnd) bar->OnUpdateCmdUI(this, TRUE);
  }
  const int ticksPerRefresh = static_cast<int>(m_nRefreshPeriod / kTimerPeriod);
  // Tick 0 is left out, as 0 is a multiple of everything and the index was opened just before.
  if (m_nTickCounter > 0 && ticksPerRefresh > 0 && m_nTickCounter % ticksPerRefresh == 0) RefreshIndex();
  ++m_nTickCounter;
}

void CDvPlayerLookBack::RefreshIndex() {
  // Remembers the frames that the source's present size covers, and holds that value while a
  // refresh is pending. With 1000 frames at first, then 1500 and 2000 while paused, the threshold
  // stays 1000, so a seek to 1200 still brings the larger size in.
  if (!m_bLengthRefreshPending && m_pIdx) m_llSizeThreshold = m_pIdx->GetFrameCount();
  // The new index is opened before the old one goes: a recording whose index cannot be read just now
  // keeps being shown from the previous one.
  if (CDvIdx* fresh = OpenIndex(kReopenAttempts)) {
    if (m_pIdx) m_pIdx->Release();
    m_pIdx = fresh;
  } else {
    AssertAt(kReopenAssertLine);
  }
  RefreshFrameCount();
  if (m_wndTimeSlider.m_hWnd) {
    const int position = m_wndTimeSlider.GetPos();
    m_wndTimeSlider.SetRange(0, static_cast<int>(LiveEnd()), FALSE);
    // SetRange does not redraw here; moving to the new end and back makes the slider draw itself
    // for the new range, with its position kept.
    m_wndTimeSlider.SetPos(static_cast<int>(LiveEnd()));
    m_wndTimeSlider.SetPos(position);
  }
  if (m_nVideoKind != DVKIND_MPEG4) {
    m_bLengthRefreshPending = TRUE;
    // A running player would soon reach the old end, so its source is renewed now. A paused one
    // waits for the next play or a seek past the threshold, which spares the rebuild.
    if (GetPlayBackState() == State_Running) {
      m_bLengthRefreshPending = FALSE;
      ActualizeFilterSize();
    }
  }
  // The new index may hold video for the time that had none.
  if (m_bNoVideo) Seek(m_timeNoVideo);
}

void CDvPlayerLookBack::PlayOnAfter(LONGLONG frame) {
  // An MPEG-1/2 graph is stopped and run again from the new position (run at the old stop position first,
  // it would complete once more).
  const bool restart = m_nVideoKind != DVKIND_MPEG4 && m_pMediaControl;
  if (restart) {
    m_pMediaControl->Stop();
    GraphState(m_pMediaControl);
  }
  GotoFramePos(frame + 1);
  if (restart) Play();
}

// ---- Filter graphs --------------------------------------------------------------------------------------

void CDvPlayerLookBack::ParentMessage(UINT textId) {
  const CString text = VideolinkLoadString(textId);
  // The parent may be gone while the player still lives, so its window is checked before it is
  // used as the box's owner.
  if (m_pParent && ::IsWindow(m_pParent->m_hWnd)) {
    m_pParent->MessageBox(text, nullptr, MB_OK);
  } else {
    AfxMessageBox(text, MB_OK);
  }
}

void CDvPlayerLookBack::AttachVideoWindow() { PrepareVideoWindow(m_pVideoWindow, m_wndVideoPane, *this); }

void CDvPlayerLookBack::TakeVideoSize() {
  ReadVideoSize(m_pBasicVideo, m_video);
  const double rate = m_pIdx ? m_pIdx->GetFrameRate() : 0.0;
  if (rate > 0) m_dFramePeriod = 1.0 / rate;
  // Runs once the video size is known, since the window is sized from it.
  ApplyWindowState();
}

BOOL CDvPlayerLookBack::BuildFilterGraph() { return RegisterFilters() && CreateFilterGraph(); }

BOOL CDvPlayerLookBack::RegisterFilters() {
  // Whatever is not MPEG-2 counts as MPEG-1 here; BuildGraphMPEG4 runs its own script.
  return videolink::RunDvControlScript(m_nVideoKind == DVKIND_MPEG2 ? kMpeg2ReviewScript : kMpeg1Script);
}

BOOL CDvPlayerLookBack::CreateSource(const CString& path) {
  CMediaType type;
  type.SetType(&MEDIATYPE_Stream);
  type.SetSubtype(m_nVideoKind == DVKIND_MPEG4   ? &MEDIASUBTYPE_Avi
                  : m_nVideoKind == DVKIND_MPEG2 ? &MEDIASUBTYPE_MPEG2_PROGRAM
                                                 : &MEDIASUBTYPE_MPEG1System);
  // The constructor reports through hr; starting from a failure means that a source which reports
  // nothing is not taken for a good one.
  HRESULT hr = E_FAIL;
  auto* source = new CDvSrcFltLookback(path, &type, &hr);
  if (SUCCEEDED(hr)) {
    // The creator's reference is the player's.
    m_pSource = source;
    return TRUE;
  }
  source->Release();
  CString text;
  text.Format("Could not create LookBack source filter HRESULT 0x%8.8X\n", static_cast<unsigned>(hr));
  AfxMessageBox(text, MB_OK);
  return FALSE;
}

// Creates the objects without connecting them. What was made before a failure stays in the members
// until ReleaseGraph or TearDownGraph gives it up.
BOOL CDvPlayerLookBack::CreateFilterGraph() {
  if (FAILED(CreateGraph(&m_pGraph, kFilterContext))) return FALSE;
  if (m_nVideoKind == DVKIND_MPEG2) {
    if (FAILED(CreateFilter(CLSID_MPEG2Splitter, &m_pSplitter, kFilterContext)) ||
        FAILED(CreateFilter(CLSID_MPEG2VideoDecoder, &m_pVideoDecoder, kFilterContext)) ||
        FAILED(CreateFilter(CLSID_MPEG2AudioNull, &m_pAudioNull, kFilterContext))) {
      return FALSE;
    }
  } else if (FAILED(CreateFilter(CLSID_MPEG1Splitter, &m_pSplitter, kFilterContext)) ||
             FAILED(CreateFilter(CLSID_CMpegVideoCodec, &m_pVideoDecoder, kFilterContext))) {
    return FALSE;
  }
  if (FAILED(CreateFilter(CLSID_MPEGAudioDecoder, &m_pAudioDecoder, kFilterContext))) return FALSE;
  if (FAILED(CreateFilter(CLSID_DSoundRender, &m_pAudioRenderer, kFilterContext))) {
    ParentMessage(kNoSoundText);
    return FALSE;
  }
  if (FAILED(CreateFilter(CLSID_VideoRenderer, &m_pVideoRenderer, kFilterContext))) return FALSE;
  if (!QueryGraphInterfaces(m_pGraph, {&m_pMediaControl, &m_pVideoWindow, &m_pMediaSeeking, &m_pBasicVideo,
                                       &m_pMediaEvent},
                            *this)) {
    return FALSE;
  }
  if (!CreateSource(m_strVideoPath)) return FALSE;
  // The source must know how much of the growing file is valid before ConnectAndRenderGraph lets
  // the splitter read from it.
  m_pSource->SetSize(m_llValidSize);
  return TRUE;
}

BOOL CDvPlayerLookBack::ConnectAndRenderGraph() {
  if (!m_pGraph || !m_pSource || FAILED(m_pGraph->AddFilter(m_pSource, nullptr)) ||
      FAILED(m_pGraph->AddFilter(m_pSplitter, kMpegSplitterName)) ||
      FAILED(m_pGraph->AddFilter(m_pVideoDecoder, kMpegVideoDecoderName)) ||
      (m_nVideoKind == DVKIND_MPEG2 && FAILED(m_pGraph->AddFilter(m_pAudioNull, kAudioNullName))) ||
      FAILED(m_pGraph->AddFilter(m_pAudioDecoder, kAudioDecoderName))) {
    return FALSE;
  }
  // In a remote session the sound stays on the remote side: no sound renderer.
  if (!IsRemoteSession() && FAILED(m_pGraph->AddFilter(m_pAudioRenderer, kSoundRendererName))) {
    ParentMessage(kNoSoundText);
    return FALSE;
  }
  if (FAILED(m_pGraph->AddFilter(m_pVideoRenderer, kVideoRendererName))) return FALSE;
  IPin* out = nullptr;
  FindPin(m_pSource, PINDIR_OUTPUT, 0, &out);
  // Render tries the filters already in the graph before others registered on the system, which is
  // why all of them were added above.
  const HRESULT rendered = out ? m_pGraph->Render(out) : E_FAIL;
  if (out) out->Release();
  if (FAILED(rendered)) return FALSE;
  dvplayer::AddGraphToRot(m_pGraph, &m_dwRotCookie);
  AttachVideoWindow();
  // This graph is positioned in media time, units of 100 ns, whereas the MPEG-4 graph counts
  // frames; positions handed to SetPositions must fit the format.
  return SUCCEEDED(m_pMediaSeeking->SetTimeFormat(&TIME_FORMAT_MEDIA_TIME));
}

// For the first opening: shows the frame, leaves the graph paused on a picture and sizes the
// window. A later rebuild calls ConnectAndRenderGraph directly, so that the user's window size is
// left alone.
BOOL CDvPlayerLookBack::RenderGraph() {
  if (!ConnectAndRenderGraph()) return FALSE;
  ShowWindow(SW_SHOW);
  Play();
  Pause();
  TakeVideoSize();
  return TRUE;
}

// Both outputs have to be rendered, and a missing pin counts as a failure. The message is the
// literal one for the pin if given, otherwise the string resource of the same place.
BOOL CDvPlayerLookBack::RenderAviSplitter(const UINT (&failureTexts)[2], const char* const (&failureMessages)[2]) {
  for (int pin = 0; pin < 2; ++pin) {
    IPin* out = nullptr;
    FindPin(m_pAviSplitter, PINDIR_OUTPUT, pin, &out);
    const HRESULT rendered = out ? m_pGraph->Render(out) : E_FAIL;
    if (out) out->Release();
    if (SUCCEEDED(rendered)) continue;
    AfxMessageBox(failureMessages[pin] ? CString(failureMessages[pin]) : VideolinkLoadString(failureTexts[pin]), MB_OK);
    return FALSE;
  }
  return TRUE;
}

BOOL CDvPlayerLookBack::BuildGraphMPEG4() {
  ShowWindow(SW_SHOW);
  if (!videolink::RunDvControlScript(kMpeg4Script)) return FALSE;
  const CString path = m_strIndexFolder + m_pIdx->GetVideoFileName(m_nCurrentFile);
  if (FAILED(CreateGraph(&m_pGraph, kFilterContext))) return FALSE;
  if (FAILED(CreateFilter(CLSID_DSoundRender, &m_pAudioRenderer, kFilterContext))) {
    ParentMessage(kNoSoundText);
    return FALSE;
  }
  if (FAILED(CreateFilter(CLSID_MPEG4VideoDecoder, &m_pVideoDecoder, kFilterContext)) ||
      FAILED(CreateFilter(CLSID_AviSplitter, &m_pAviSplitter, kFilterContext))) {
    return FALSE;
  }
  // A missing video renderer shows when it is added.
  CreateFilter(CLSID_VideoRenderer, &m_pVideoRenderer, kFilterContext);
  if (!QueryGraphInterfaces(m_pGraph, {&m_pMediaControl, &m_pVideoWindow, &m_pMediaSeeking, &m_pBasicVideo,
                                       &m_pMediaEvent},
                            *this) ||
      !CreateSource(path)) {
    return FALSE;
  }
  // The whole file on disk, not the size from SetDvSize, which MPEG-4 does not use.
  m_pSource->SetSize(static_cast<LONGLONG>(KvtGetFileSize(path)));
  if (FAILED(m_pGraph->AddFilter(m_pSource, nullptr))) return FALSE;
  if (!IsRemoteSession() && FAILED(m_pGraph->AddFilter(m_pAudioRenderer, kSoundRendererName))) {
    ParentMessage(kNoSoundText);
    return FALSE;
  }
  if (!m_pVideoRenderer || FAILED(m_pGraph->AddFilter(m_pVideoRenderer, kVideoRendererName))) return FALSE;
  if (FAILED(m_pGraph->AddFilter(m_pVideoDecoder, kMpeg4DecoderName))) {
    AfxMessageBox("AddFilter MPEGDecoder failed!", MB_OK);
    return FALSE;
  }
  if (FAILED(m_pGraph->AddFilter(m_pAviSplitter, kAviSplitterName))) {
    AfxMessageBox("AddFilter AVI Splitter failed!", MB_OK);
    return FALSE;
  }
  IPin* out = nullptr;
  FindPin(m_pSource, PINDIR_OUTPUT, 0, &out);
  if (!out) return FALSE;
  // The lookup just makes sure that the source has an output; its reference is returned at once,
  // and ConnectSourceToSplitter does the connecting.
  out->Release();
  if (!ConnectSourceToSplitter() ||
      !RenderAviSplitter({kVideoRenderText, kNoSoundText}, {nullptr, nullptr})) {
    return FALSE;
  }
  dvplayer::AddGraphToRot(m_pGraph, &m_dwRotCookie);
  AttachVideoWindow();
  if (FAILED(m_pMediaSeeking->SetTimeFormat(&TIME_FORMAT_FRAME))) return FALSE;
  m_pMediaControl->Run();
  GraphState(m_pMediaControl);
  m_pMediaControl->Pause();
  GraphState(m_pMediaControl);
  TakeVideoSize();
  return TRUE;
}

// Puts the file m_nCurrentFile into the existing graph, so the caller sets that member first. The
// same source object is taken out, opened on the new file and added again; its connections are
// lost with the removal and are made anew.
BOOL CDvPlayerLookBack::SwitchVideoFile() {
  if (!m_pGraph || !m_pSource || !m_pMediaControl || !m_pIdx) return FALSE;
  const CString path = m_strIndexFolder + m_pIdx->GetVideoFileName(m_nCurrentFile);
  // State and rate are read before Pause and the steps below change them.
  const long state = GetPlayBackState();
  const double rate = m_dRate;
  Pause();
  m_pMediaControl->Stop();
  GraphState(m_pMediaControl);
  // Events of the old file (its completion above all) mean nothing for the new one.
  LONG code = 0;
  LONG_PTR param1 = 0, param2 = 0;
  // A timeout of 0 takes what is queued and does not wait. Each event's parameters have to be
  // freed by the one who fetched it.
  while (m_pMediaEvent && m_pMediaEvent->GetEvent(&code, &param1, &param2, 0) == S_OK) {
    m_pMediaEvent->FreeEventParams(code, param1, param2);
  }
  if (FAILED(m_pGraph->RemoveFilter(m_pSource))) {
    AfxMessageBox("Failed to RemoveFilter File Source (Async.)!\n", MB_OK);
    return FALSE;
  }
  m_pSource->CloseFile();
  m_pSource->OpenFile(path);
  m_pSource->SetSize(static_cast<LONGLONG>(KvtGetFileSize(path)));
  if (FAILED(m_pGraph->AddFilter(m_pSource, nullptr)) || !ConnectSourceToSplitter() ||
      !RenderAviSplitter({0, 0}, {"Render AviSplitter pin 0 failed!", "Render AviSplitter pin 1 failed!"}) ||
      FAILED(m_pMediaSeeking->SetTimeFormat(&TIME_FORMAT_FRAME))) {
    return FALSE;
  }
  RestorePlayState(state);
  // Going through 1x ends an emulation and runs the newly connected graph normally; the second
  // call then sets the old rate from a clean start. At 5x it pauses the graph again and restarts
  // the emulation.
  SetRate(1.0);
  SetRate(rate);
  return TRUE;
}

// Makes the graph take up the data added since it was built, then returns to the same frame, state
// and rate. MPEG-2 gets a new graph, the others reconnect the source they have.
void CDvPlayerLookBack::ActualizeFilterSize() {
  if (!m_pIdx) return;
  const long state = GetPlayBackState();
  Pause();
  const LONGLONG frame = GetFramePos();
  const double rate = m_dRate;
  // State, frame and rate are saved by now: stopping ends an emulated rate, and a teardown takes
  // away the interface the position is read through.
  Stop();
  GraphState(m_pMediaControl);

  if (m_nVideoKind == DVKIND_MPEG2) {
    // Rebuilt whole: the new source takes the latest valid size. The decoder script is not run again.
    if (m_pVideoWindow) m_pVideoWindow->put_MessageDrain(0);
    TearDownGraph();
    if (!CreateFilterGraph() || !ConnectAndRenderGraph()) {
      // No working graph: "KEIN VIDEO" until a later refresh builds one (any seek or play tries again).
      m_bNoVideo = TRUE;
      m_timeNoVideo = m_pIdx->FrameToTime(frame);
      m_bLengthRefreshPending = TRUE;
      m_llSizeThreshold = 0;
      if (m_pVideoWindow) m_pVideoWindow->put_Visible(OAFALSE);
      RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
      return;
    }
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_NOERASE | RDW_ALLCHILDREN);
    GotoFramePos(frame);
    RestorePlayState(state);
    if (m_pVideoWindow) m_pVideoWindow->put_Visible(OATRUE);
    // Last, since Stop ended any emulation: at 0.5x this pauses the new graph and lets the timer
    // step it again.
    SetRate(rate);
    return;
  }

  // Removing the filter breaks its connections, so its output has to be rendered again below. The
  // source itself keeps the size that SetDvSize gave it.
  if (FAILED(m_pGraph->RemoveFilter(m_pSource))) AfxMessageBox("Failed to Remove source filter from the graph!", MB_OK);
  if (FAILED(m_pGraph->AddFilter(m_pSource, nullptr))) {
    AfxMessageBox("Failed to add LookBack source filter to the graph!", MB_OK);
  }
  IPin* out = nullptr;
  FindPin(m_pSource, PINDIR_OUTPUT, 0, &out);
  const HRESULT rendered = out ? m_pGraph->Render(out) : E_FAIL;
  if (out) out->Release();
  if (FAILED(rendered)) AfxMessageBox("DV LB Player: Render source filter pin failed!", MB_OK);
  GotoFramePos(frame);
  RestorePlayState(state);
  SetRate(1.0);
  SetRate(rate);
}

// Takes the sound renderer out and leaves the graph stopped; the caller sets it going again. FALSE
// when the graph has none, as in a remote session. The player's own reference stays in
// m_pAudioRenderer until InsertAudioRenderFlt replaces it.
BOOL CDvPlayerLookBack::RemoveAudioRenderFlt() {
  if (!m_pGraph) return FALSE;
  IBaseFilter* renderer = nullptr;
  if (FAILED(m_pGraph->FindFilterByName(kSoundRendererName, &renderer)) || !renderer) return FALSE;
  if (m_pMediaControl) m_pMediaControl->StopWhenReady();
  m_pGraph->RemoveFilter(renderer);
  renderer->Release();
  return TRUE;
}

BOOL CDvPlayerLookBack::InsertAudioRenderFlt() {
  if (!m_pGraph) return FALSE;
  IBaseFilter* present = nullptr;
  if (SUCCEEDED(m_pGraph->FindFilterByName(kSoundRendererName, &present)) && present) {
    // FindFilterByName hands out a reference that must be returned; a renderer already in place
    // means there is nothing to insert.
    present->Release();
    return FALSE;
  }
  if (m_pMediaControl) m_pMediaControl->StopWhenReady();
  // The old renderer is released before CreateFilter writes over the pointer, or its reference
  // would be lost.
  ReleaseInterface(m_pAudioRenderer);
  if (FAILED(CreateFilter(CLSID_DSoundRender, &m_pAudioRenderer)) ||
      FAILED(m_pGraph->AddFilter(m_pAudioRenderer, kSoundRendererName))) {
    return FALSE;
  }
  IBaseFilter* decoder = nullptr;
  if (FAILED(m_pGraph->FindFilterByName(kAudioDecoderName, &decoder)) || !decoder) {
    AfxMessageBox("Cannot Find MoonLight Odio Dekoda Filter!", MB_OK);
    // Nothing could feed it: the renderer goes again.
    m_pGraph->RemoveFilter(m_pAudioRenderer);
    return FALSE;
  }
  // The decoder's pins are its input and then its output.
  IPin* out = nullptr;
  IPin* in = nullptr;
  FindPin(decoder, PINDIR_OUTPUT, 0, &out);
  FindPin(m_pAudioRenderer, PINDIR_INPUT, 0, &in);
  ConnectPins(out, in);
  decoder->Release();
  return TRUE;
}
