/*
 * Shared behaviour of the video frames: it releases the playback graph, shows the bars of a tools
 * mode, stores and restores the layout in an INI file, and keeps the picture fitted to its pane.
 * Menu commands for tools and sizes go through the virtual ToolsCommand and SizeCommand, so a
 * derived frame decides how they are applied, while the check marks are read from m_nToolsMode and
 * m_nSizeMode. For live frames, CreateLiveWindow must run first, because it fills the band tables
 * that AddLiveBands and AddStoredBands work from. Those tables are indexed by band id, and
 * m_nBandOrder maps a position in the rebar to such an id.
 */
#include "videolink/player/dvplayerframe.h"

#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/windowclass.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"
#include "videolink/mpeg/dvidx.h"
#include "videolink/player/dvsrcfltlookback.h"
#include "videolink/player/videolinkmodule.h"

IMPLEMENT_DYNAMIC(CDvPlayerFrame, CFrameWnd)

using namespace dvplayer;

BEGIN_MESSAGE_MAP(CDvPlayerFrame, CFrameWnd)
  ON_COMMAND(ID_PAUSE, OnPause)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_MOVE()
  ON_WM_RBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_HELPINFO()
  ON_COMMAND(ID_HELP_PLAYER, OnHelp)
  ON_COMMAND(ID_VIEW_ALLTOOLS, OnViewAllTools)
  ON_UPDATE_COMMAND_UI(ID_VIEW_ALLTOOLS, OnUpdateViewAllTools)
  ON_COMMAND(ID_VIEW_MINIMALTOOLS, OnViewMinimalTools)
  ON_UPDATE_COMMAND_UI(ID_VIEW_MINIMALTOOLS, OnUpdateViewMinimalTools)
  ON_COMMAND(ID_VIEW_NOTOOLS, OnViewNoTools)
  ON_UPDATE_COMMAND_UI(ID_VIEW_NOTOOLS, OnUpdateViewNoTools)
  ON_COMMAND(ID_VIEW_HALFSIZE, OnViewHalfSize)
  ON_UPDATE_COMMAND_UI(ID_VIEW_HALFSIZE, OnUpdateViewHalfSize)
  ON_COMMAND(ID_VIEW_ORIGINALSIZE, OnViewOriginalSize)
  ON_UPDATE_COMMAND_UI(ID_VIEW_ORIGINALSIZE, OnUpdateViewOriginalSize)
  ON_COMMAND(ID_VIEW_DOUBLESIZE, OnViewDoubleSize)
  ON_UPDATE_COMMAND_UI(ID_VIEW_DOUBLESIZE, OnUpdateViewDoubleSize)
  ON_COMMAND(ID_ZOOM_RESET, OnZoomReset)
  ON_UPDATE_COMMAND_UI(ID_ZOOM_RESET, OnUpdateZoomReset)
  ON_COMMAND(ID_VIDEO_PROPERTIES, OnVideoProperties)
  ON_UPDATE_COMMAND_UI(ID_VIDEO_PROPERTIES, OnUpdateViewProperties)
END_MESSAGE_MAP()

BOOL CDvPlayerFrame::PreCreateWindow(CREATESTRUCT& cs) {
  if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
  cs.dwExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
  // A class registered without a background brush is not erased by Windows itself, so painting
  // behind the picture is left to the frame's own handlers.
  cs.lpszClass = AfxRegisterWndClass(0);
  return TRUE;
}

void CDvPlayerFrame::RecalcLayout(BOOL bNotify) {
  // The base call has to settle the bars first, since the pane is placed in the room they leave.
  CFrameWnd::RecalcLayout(bNotify);
  // The picture's area is the pane's client area: its border lies outside the place the layout gives it.
  PlacePane(*this, m_wndVideoPane);
}

// Drops the index as well as the graph. TearDownGraph alone keeps m_pIdx, so OnVideoProperties
// still has its data after it.
void CDvPlayerFrame::ReleaseGraph() {
  if (m_pIdx) {
    m_pIdx->Release();
    m_pIdx = nullptr;
  }
  TearDownGraph();
}

void CDvPlayerFrame::TearDownGraph() {
  // Notification ends first, so that the graph posts no further events to this window while it is
  // taken apart.
  if (m_pMediaEvent) m_pMediaEvent->SetNotifyWindow(0, 0, 0);
  if (m_pVideoWindow) {
    // DirectShow wants the video window hidden and its owner cleared before release; otherwise it
    // could flash up on the desktop or go on sending messages to its former owner.
    m_pVideoWindow->put_Visible(OAFALSE);
    m_pVideoWindow->put_Owner(0);
  }
  ReleaseInterface(m_pVideoWindow);
  ReleaseInterface(m_pMediaSeeking);
  ReleaseInterface(m_pBasicVideo);
  ReleaseInterface(m_pMediaControl);
  ReleaseInterface(m_pMediaEvent);
  ReleaseFilters();
  // The source's file is closed before our reference to it goes, and the graph itself is released
  // last.
  if (m_pSource) {
    m_pSource->CloseFile();
    m_pSource->Release();
    m_pSource = nullptr;
  }
  ReleaseInterface(m_pGraph);
}

// Only switches bars; storing the mode in m_nToolsMode is up to the caller. Without tools the
// whole rebar is hidden and the single bars keep their state. The transport bar is not touched, so
// a frame that hid it keeps it hidden.
void CDvPlayerFrame::ShowToolsBars(int toolsMode) {
  ShowBar(*this, m_wndReBar, toolsMode != TOOLS_NONE);
  if (toolsMode == TOOLS_NONE) return;
  const BOOL all = toolsMode == TOOLS_ALL;
  ShowBar(*this, m_wndSpeedBar, all);
  ShowBar(*this, m_wndFrameBar, all);
  ShowBar(*this, m_wndNameBar, all && !m_strPatientName.IsEmpty());
  ShowBar(*this, m_wndTimeBar, all);
  ShowBar(*this, m_wndZoomBar, TRUE);
}

void CDvPlayerFrame::ShowPatientName() {
  if (m_strPatientName.IsEmpty()) {
    ShowBar(*this, m_wndNameBar, FALSE);
  } else {
    // The text is set in every tools mode, so the name is already right when ShowToolsBars shows
    // the bar later.
    if (m_wndNameBar.m_hWnd) m_wndNameBar.SetDlgItemText(kNameText, m_strPatientName);
    if (m_nToolsMode == TOOLS_ALL) ShowBar(*this, m_wndNameBar, TRUE);
  }
  RecalcLayout();
}

// Writes one record per band, keyed by its present position. The record's wID tells which bar
// stands there, which is how AddStoredBands recovers the order.
void CDvPlayerFrame::SaveBarsAndModes(const CString& file, const char* section) {
  CReBarCtrl& bands = m_wndReBar.GetReBarCtrl();
  const UINT count = bands.GetBandCount();
  for (UINT i = 0; i < count; ++i) {
    REBARBANDINFO info{};
    info.cbSize = sizeof info;
    info.fMask = kStoredBandMask;
    bands.GetBandInfo(i, &info);
    char key[32];
    BandKey(key, static_cast<int>(i));
    // The structure is written whole, and AddStoredBands accepts only records of exactly its own
    // size. REBARBANDINFO holds pointers and handles, so records do not carry over between 32-bit
    // and 64-bit builds.
    WritePrivateProfileBinary(section, key, reinterpret_cast<const BYTE*>(&info), sizeof info, file);
  }
  WritePrivateProfileInt(section, kBandCountKey, static_cast<int>(count), file);
  SaveModesAndPlacement(file, section);
}

void CDvPlayerFrame::SaveModesAndPlacement(const CString& file, const char* section) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  ::GetWindowPlacement(m_hWnd, &placement);
  WritePrivateProfileBinary(section, kPlacementKey, reinterpret_cast<const BYTE*>(&placement), sizeof placement,
                            file);
  WritePrivateProfileInt(section, kSizeKey, m_nSizeMode, file);
  WritePrivateProfileInt(section, kToolsKey, m_nToolsMode, file);
}

void CDvPlayerFrame::ReadModesAndPlacement(const CString& file, const char* section,
                                           std::optional<WINDOWPLACEMENT>& placement) {
  m_nSizeMode = static_cast<int>(GetPrivateProfileInt(section, kSizeKey, SIZE_ORIGINAL, file));
  m_nToolsMode = static_cast<int>(GetPrivateProfileInt(section, kToolsKey, TOOLS_ALL, file));
  // A mode that names none is damage: the default stands for it.
  if (m_nSizeMode < SIZE_FREE || m_nSizeMode > SIZE_DOUBLE) m_nSizeMode = SIZE_ORIGINAL;
  // The range test relies on TOOLS_ALL being the lowest and TOOLS_NONE the highest of the modes.
  if (m_nToolsMode < TOOLS_ALL || m_nToolsMode > TOOLS_NONE) m_nToolsMode = TOOLS_ALL;
  WINDOWPLACEMENT stored{};
  if (ReadPlacement(file, section, stored)) {
    placement = stored;
  } else {
    // Clears what an earlier read left, so that the caller does not apply an outdated placement.
    placement.reset();
  }
}

// FALSE means that nothing was stored and the caller has to size the frame itself, as
// CDvMonitor::OnCreate does.
BOOL CDvPlayerFrame::RestorePlacement(const std::optional<WINDOWPLACEMENT>& placement) {
  if (!placement) return FALSE;
  WINDOWPLACEMENT restored = *placement;
  // A window saved minimized, maximized or hidden comes back in its normal state. The change is
  // made on a copy, so the caller's placement stays as read.
  restored.showCmd = SW_SHOWNORMAL;
  KeepOnMonitor(restored);
  ::SetWindowPlacement(m_hWnd, &restored);
  return TRUE;
}

// With the artificial rate on, the state is the one kept in m_lArtificialState, not the graph's;
// OnPause then changes only that member.
long CDvPlayerFrame::GetPlayBackState() {
  return m_bArtificialRate ? m_lArtificialState : GraphState(m_pMediaControl);
}

BOOL CDvPlayerFrame::Play() {
  OnPlay();
  m_bTracking = FALSE;
  return TRUE;
}

// A stopped graph is neither paused nor running, so nothing happens then.
void CDvPlayerFrame::ToggleRunning() {
  const long state = GetPlayBackState();
  if (state == State_Paused) {
    Play();
  } else if (state == State_Running) {
    Pause();
  }
}

BOOL CDvPlayerFrame::Pause() {
  OnPause();
  return TRUE;
}

void CDvPlayerFrame::OnPause() {
  if (GetPlayBackState() == State_Paused) return;
  if (m_bArtificialRate) {
    m_lArtificialState = State_Paused;
  } else if (m_pMediaControl) {
    m_pMediaControl->Pause();
    GraphState(m_pMediaControl);
  }
}

void CDvPlayerFrame::OnPaint() {
  // Each paint of the frame refits the picture from the current zoom flag and size mode, so
  // changing either takes effect with the next paint.
  FitPicture(m_wndVideoPane, m_pVideoWindow, m_video, m_bZoomed, m_nSizeMode);
  CFrameWnd::OnPaint();
}

void CDvPlayerFrame::OnSize(UINT nType, int cx, int cy) {
  m_bZoomed = FALSE;
  // WM_SIZE can arrive while the frame is being created, before the pane has a window.
  if (m_wndVideoPane.m_hWnd) m_wndVideoPane.Invalidate();
  CFrameWnd::OnSize(nType, cx, cy);
}

void CDvPlayerFrame::OnMove(int x, int y) {
  if (m_wndVideoPane.m_hWnd) m_wndVideoPane.Invalidate();
  CFrameWnd::OnMove(x, y);
}

void CDvPlayerFrame::OnRButtonDown(UINT, CPoint point) {
  // The flag is set only when ZoomAt reports success, so a click that zooms nothing leaves "zoom
  // reset" as it was.
  if (CanZoom() && ZoomAt(m_wndVideoPane, m_pVideoWindow, point)) m_bZoomed = TRUE;
}

void CDvPlayerFrame::OnMouseMove(UINT nFlags, CPoint point) {
  SizeAllCursorOver(m_pVideoWindow, point);
  CFrameWnd::OnMouseMove(nFlags, point);
}

void CDvPlayerFrame::OnHelp() { HelpFunction(nullptr, m_pszHelpTopic); }

BOOL CDvPlayerFrame::OnHelpInfo(HELPINFO*) {
  HelpFunction(nullptr, m_pszHelpTopic);
  return TRUE;
}

void CDvPlayerFrame::OnViewAllTools() { ToolsCommand(TOOLS_ALL); }
void CDvPlayerFrame::OnViewMinimalTools() { ToolsCommand(TOOLS_MINIMAL); }
void CDvPlayerFrame::OnViewNoTools() { ToolsCommand(TOOLS_NONE); }
void CDvPlayerFrame::OnUpdateViewAllTools(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nToolsMode == TOOLS_ALL); }
void CDvPlayerFrame::OnUpdateViewMinimalTools(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nToolsMode == TOOLS_MINIMAL); }
void CDvPlayerFrame::OnUpdateViewNoTools(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nToolsMode == TOOLS_NONE); }

void CDvPlayerFrame::OnViewHalfSize() { SizeCommand(SIZE_HALF); }
void CDvPlayerFrame::OnViewOriginalSize() { SizeCommand(SIZE_ORIGINAL); }
void CDvPlayerFrame::OnViewDoubleSize() { SizeCommand(SIZE_DOUBLE); }
// SIZE_FREE matches none of the three size items, so no size is checked then.
void CDvPlayerFrame::OnUpdateViewHalfSize(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nSizeMode == SIZE_HALF); }
void CDvPlayerFrame::OnUpdateViewOriginalSize(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nSizeMode == SIZE_ORIGINAL); }
void CDvPlayerFrame::OnUpdateViewDoubleSize(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_nSizeMode == SIZE_DOUBLE); }

void CDvPlayerFrame::OnZoomReset() {
  m_bZoomed = FALSE;
  m_wndVideoPane.Invalidate();
  // RDW_UPDATENOW paints before the call returns, and OnPaint fits the unzoomed picture because
  // the flag is already cleared.
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
}

void CDvPlayerFrame::OnUpdateZoomReset(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bZoomed); }

void CDvPlayerFrame::OnVideoProperties() {
  // Without an index the command does nothing here. CDvMonitor maps the same command to its own
  // handler, which is found first because a derived class's map is searched before its base's.
  if (m_pIdx) ShowProperties(this, *m_pIdx, m_nCurrentFile, m_video);
}

void CDvPlayerFrame::OnUpdateViewProperties(CCmdUI* pCmdUI) { pCmdUI->Enable(TRUE); }

namespace {
// The live frames' bands: playback, patient name, zoom, time; the first and the third with a title.
enum { kPlaybackBand, kNameBand, kZoomBand, kTimeBand, kLiveBands };

const UINT kPlaybackTitle = 23598, kZoomTitle = 23601;
// The playback bar's buttons: play and pause.
const Button kPlaybackButtons[] = {{ID_PLAY, TBBS_GROUP, 0}, {ID_PAUSE, TBBS_GROUP, 1}};
// The frame styles the ICU presentation takes away.
const DWORD kICUStyles = WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_SYSMENU | WS_THICKFRAME;
}  // namespace

void CDvPlayerFrame::TakeICUFrame() {
  // SWP_FRAMECHANGED makes Windows recalculate the frame; a changed style alone would leave the
  // old border and buttons on screen.
  ModifyStyle(kICUStyles, 0, SWP_FRAMECHANGED);
  SetMenu(nullptr);
  m_nSizeMode = SIZE_ORIGINAL;
}

// Gives back the styles only; the menu and the modes are restored by SwitchLiveICUFrame.
void CDvPlayerFrame::LeaveICUFrame() { ModifyStyle(0, kICUStyles, SWP_FRAMECHANGED); }

void CDvPlayerFrame::SwitchLiveICUFrame(BOOL on, const std::function<void()>& restore) {
  if (on) {
    TakeICUFrame();
    ToolsCommand(TOOLS_NONE);
    return;
  }
  LeaveICUFrame();
  SetMenu(nullptr);
  // The menu is detached from the window before it is destroyed, and destroyed before m_menu loads
  // a new one.
  if (m_menu.m_hMenu) m_menu.DestroyMenu();
  if (!LoadLiveMenu()) {
    AfxMessageBox("NO MENU!!!", MB_OK);
    return;
  }
  // Must come before ToolsCommand: entering the ICU presentation went through TOOLS_NONE, and the
  // callback puts the stored mode back into m_nToolsMode. If the menu fails to load, neither step
  // runs.
  restore();
  ToolsCommand(m_nToolsMode);
}

void CDvPlayerFrame::SizeLiveFrame(int sizeMode, BOOL countMenu) {
  // The layout is brought up to date before the pane and the rebar are measured. A null rebar
  // keeps its height out of the sum when no tools are shown.
  RecalcLayout();
  SizeFrameToPicture(*this, m_wndVideoPane, sizeMode, m_video, m_nToolsMode != TOOLS_NONE ? &m_wndReBar : nullptr,
                     countMenu);
  m_nSizeMode = sizeMode;
}

void CDvPlayerFrame::EraseLiveBackground(BOOL noVideo) {
  const CRect area = InnerArea(*this, m_nToolsMode == TOOLS_NONE ? 0 : WindowHeight(m_wndReBar));
  // Half the width and height of the area left above the rebar: 360 by 270 gives (180, 135).
  const CPoint at(area.Width() / 2, area.Height() / 2);
  ErasePicture(*this, m_wndVideoPane, m_bZoomed, 0, noVideo ? &at : nullptr, noVideo ? &area : nullptr);
}

BOOL CDvPlayerFrame::LoadLiveMenu() {
  if (!m_menu.LoadMenu(kMenu)) return FALSE;
  // Positions count from zero, so this removes the second popup. Each load brings the full menu
  // back, so the removals are repeated here for both callers.
  m_menu.DeleteMenu(1, MF_BYPOSITION);
  m_menu.DeleteMenu(ID_SPEAKER, MF_BYCOMMAND);
  SetMenu(&m_menu);
  return TRUE;
}

BOOL CDvPlayerFrame::CreateLiveWindow(CVideolinkDialogBar& clockBar) {
  if (!CreateVideoPane(*this, m_wndVideoPane) || !CreateReBar(*this, m_wndReBar)) return FALSE;
  LoadLiveMenu();
  // Commands nobody handles (the "about" item) show disabled.
  m_bAutoMenuEnable = TRUE;
  if (!CreateToolBar(*this, m_wndTransportBar, kTransportToolBar, kPlaybackButtons) ||
      !m_wndNameBar.Create(this, kNameBarTemplate, 0, 0) || !clockBar.Create(this, kTimeBarTemplate, 0, 0) ||
      !CreateToolBar(*this, m_wndZoomBar, kZoomToolBar, kZoomButtons)) {
    return FALSE;
  }
  // The order must match the band enumeration, because the index serves as band id here and in the
  // titles.
  CWnd* const windows[kLiveBands] = {&m_wndTransportBar, &m_wndNameBar, &m_wndZoomBar, &clockBar};
  for (int i = 0; i < kLiveBands; ++i) {
    m_pBandWnd[i] = windows[i];
    m_nBandOrder[i] = i;
  }
  m_strBandTitle[kPlaybackBand] = VideolinkLoadString(kPlaybackTitle);
  m_strBandTitle[kZoomBand] = VideolinkLoadString(kZoomTitle);
  return TRUE;
}

void CDvPlayerFrame::AddLiveBands() {
  static_assert(kLiveBands == kLiveBandCount);
  for (int i = 0; i < kLiveBands; ++i) {
    AddBand(m_wndReBar, m_pBandWnd[m_nBandOrder[i]], m_strBandTitle[m_nBandOrder[i]]);
  }
  SetInitialBandsID(m_wndReBar);
}

// Rebuilds the bands from stored records, then appends the missing ones. With four bands and
// records whose ids are 2, 0, 2, the repeated 2 is skipped and bars 1 and 3 follow, so the order
// becomes 2, 0, 1, 3. A count of zero adds them all in id order. `bands` must not exceed
// BAND_COUNT, the size of `placed`.
void CDvPlayerFrame::AddStoredBands(const CString& file, const char* section, const char* keyPrefix, int count,
                                    int bands) {
  bool placed[BAND_COUNT] = {};
  CReBarCtrl& rebar = m_wndReBar.GetReBarCtrl();
  for (int i = 0; i < count; ++i) {
    char key[32];
    BandKey(key, i, keyPrefix);
    BYTE* bytes = nullptr;
    UINT length = 0;
    if (!GetPrivateProfileBinary(section, key, &bytes, &length, file)) continue;
    REBARBANDINFO info{};
    const bool whole = length == sizeof info;
    if (whole) std::memcpy(&info, bytes, sizeof info);
    // The buffer is ours to free, and this happens before the size test can skip the record.
    delete[] bytes;
    if (!whole) continue;
    // Only the fields the settings keep are applied: a record's own mask could name the band's window.
    info.cbSize = sizeof info;
    info.fMask = kStoredBandMask;
    const int id = static_cast<int>(info.wID);
    // The unsigned comparison also rejects ids that would turn negative as int, and it comes first
    // so that `placed` is never read out of range.
    if (info.wID >= static_cast<UINT>(bands) || placed[id]) continue;
    placed[id] = true;
    // The count before adding is the index of the new band, needed for both the order table and
    // SetBandInfo.
    const UINT position = rebar.GetBandCount();
    m_nBandOrder[position] = id;
    AddBand(m_wndReBar, m_pBandWnd[id], m_strBandTitle[id]);
    rebar.SetBandInfo(position, &info);
  }
  // Bands the settings lost are put after the others, so that every bar has its place.
  for (int id = 0; id < bands; ++id) {
    if (placed[id]) continue;
    const UINT position = rebar.GetBandCount();
    m_nBandOrder[position] = id;
    AddBand(m_wndReBar, m_pBandWnd[id], m_strBandTitle[id]);
    REBARBANDINFO info{};
    info.cbSize = sizeof info;
    // Only the id is set, so the other properties AddBand gave the band stay; a later save needs
    // the id to tell which bar this is.
    info.fMask = RBBIM_ID;
    info.wID = static_cast<UINT>(id);
    rebar.SetBandInfo(position, &info);
  }
}
