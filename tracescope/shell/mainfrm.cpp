/*
 * Runs the main MDI window: makes and docks its bars, restores a layout at start and keeps the
 * separate trend program placed beside it through DDE text commands. Choosing, saving or leaving a
 * workspace updates the workspace object, the current name and the default name in the program
 * ini, then rebuilds the menu from the files found on disk. Moving and sizing do not send at once:
 * they store a pending text and start a short timer, whose tick sends it. Commands to the trend
 * program need an open conversation, and position reports also need its window not to be marked
 * hidden.
 */
#include "tracescope/shell/mainfrm.h"

#include <iterator>

#include <algorithm>
#include <vector>

#include "archivist/catalog/database/quilmaramodes.h"
#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "commons/profile.h"
#include "commons/profilefile.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/exceptions.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/sysmetrics.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/workspace.h"
#include "tracescope/shell/workspacenamedlg.h"
#include "tracescope/traceview/tracevw.h"
#include "workbench/framework/ddeexec.h"
#include "workbench/framework/kvtappwndstate.h"

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_WM_TIMER()
  ON_WM_HELPINFO()
  ON_COMMAND(ID_HELP_FINDER, OnHelpFinder)
  // The View menu: each bar shown or hidden by its id, with its check mark (59392 and the status bar
  // 59393 are the framework's own).
  ON_COMMAND_EX(kEventBarId, OnBarCheck)
  ON_COMMAND_EX(kMainToolBarId, OnBarCheck)
  ON_COMMAND_EX(kGoToBarId, OnBarCheck)
  ON_COMMAND_EX(kSensitivityBarId, OnBarCheck)
  ON_COMMAND_EX(kFilterBarId, OnBarCheck)
  ON_COMMAND_EX(kSliderBarId, OnBarCheck)
  ON_COMMAND_EX(kHypnogramBarId, OnBarCheck)
  ON_COMMAND_EX(kBookmarkBarId, OnBarCheck)
  ON_UPDATE_COMMAND_UI(kEventBarId, OnUpdateControlBarMenu)
  ON_UPDATE_COMMAND_UI(kMainToolBarId, OnUpdateControlBarMenu)
  ON_UPDATE_COMMAND_UI(kGoToBarId, OnUpdateControlBarMenu)
  ON_UPDATE_COMMAND_UI(kSensitivityBarId, OnUpdateControlBarMenu)
  ON_UPDATE_COMMAND_UI(kFilterBarId, OnUpdateControlBarMenu)
  ON_UPDATE_COMMAND_UI(kSliderBarId, OnUpdateControlBarMenu)
  ON_UPDATE_COMMAND_UI(kHypnogramBarId, OnUpdateControlBarMenu)
  ON_UPDATE_COMMAND_UI(kBookmarkBarId, OnUpdateControlBarMenu)
  ON_WM_SIZING()
  ON_WM_MOVING()
  ON_WM_SYSCOMMAND()
  ON_WM_ACTIVATEAPP()
  ON_COMMAND(kTrendsCommand, OnTrends)
  ON_UPDATE_COMMAND_UI(kTrendsCommand, OnUpdateTrends)
  ON_COMMAND(kTileTrendHorzCommand, OnTileTrendHorz)
  ON_COMMAND(kTileTrendVertCommand, OnTileTrendVert)
  ON_UPDATE_COMMAND_UI(kTileTrendHorzCommand, OnUpdateTileTrend)
  ON_UPDATE_COMMAND_UI(kTileTrendVertCommand, OnUpdateTileTrend)
  ON_COMMAND_RANGE(kFirstWorkspaceCommand, kLastWorkspaceCommand, OnChooseWorkspace)
  ON_UPDATE_COMMAND_UI_RANGE(kFirstWorkspaceCommand, kLastWorkspaceCommand, OnUpdateChooseWorkspace)
  ON_COMMAND(kStandardWorkspaceCommand, OnStandardWorkspace)
  ON_UPDATE_COMMAND_UI(kStandardWorkspaceCommand, OnUpdateStandardWorkspace)
  ON_COMMAND(kSaveWorkspaceCommand, OnSaveWorkspace)
  ON_COMMAND(kSaveWorkspaceAsCommand, OnSaveWorkspaceAs)
  ON_UPDATE_COMMAND_UI(kSaveWorkspaceCommand, OnUpdateSaveWorkspace)
  ON_UPDATE_COMMAND_UI(kSaveWorkspaceAsCommand, OnUpdateSaveWorkspace)
  ON_COMMAND(kDeleteWorkspaceCommand, OnDeleteWorkspace)
  ON_COMMAND(kRenameWorkspaceCommand, OnRenameWorkspace)
  ON_UPDATE_COMMAND_UI(kDeleteWorkspaceCommand, OnUpdateCurrentWorkspace)
  ON_UPDATE_COMMAND_UI(kRenameWorkspaceCommand, OnUpdateCurrentWorkspace)
END_MESSAGE_MAP()

namespace {

// Set at the end of the frame's constructor and cleared by its destructor, there only if it still
// points to that frame. It does not own the frame and is null before and after its life.
CMainFrame* g_mainFrame = nullptr;

// The most workspaces the menu lists and the user may keep.
constexpr int kMaxWorkspaces = 20;
// The room of a workspace written in memory before it replaces its file.
constexpr UINT kWorkspaceCapacity = 2u * 1024u * 1024u;

// Every bar but the filter bar: visible, at the top with a bottom border, tips and fly-by prompts.
constexpr DWORD kBarStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY;

CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}


}  // namespace

CMainFrame* GetMainFrameWnd() { return g_mainFrame; }

// How many more close requests OnClose lets through. It starts at 1: the first request takes it to
// 0 and goes on, a second one finds 0 and is ignored. The result is a reference, so a caller can
// raise the count again.
int& CMainFrame::CloseAllowance() {
  static int allowance = 1;
  return allowance;
}

// While this is raised, OnClose passes the request to the framework but saves no window state or
// bar layout and sends no "<REVCLOSE>".
BOOL& CMainFrame::PrintPreviewFlag() {
  static BOOL raised = FALSE;
  return raised;
}

CMainFrame::CMainFrame() {
  // The first entry is the base level of the status message stack. PopStatusMessage refuses to
  // remove it, so the stack always has a text to show.
  m_statusMessages.Add(CString());
  CFileProfile ini;
  if (ini.Open(CAppCfg::ProgramIniPath(), TRUE)) {
    UINT interval = 20;
    ini.Read("Auto Save", "Is Checked", m_bAutoSaveOn, 0);
    ini.Read("Auto Save", "Interval Time", interval, 20);
    m_nAutoSaveInterval = interval;
    ini.Read("Workspaces", "Default", m_strDefaultWorkspace, "");
    ini.Close();
  }
  // This also covers an ini that could not be opened or holds a bad value: 0 and 121 both become
  // 20, while 120 stays.
  if (m_nAutoSaveInterval == 0 || m_nAutoSaveInterval > 120) m_nAutoSaveInterval = 20;
  g_mainFrame = this;
}

// The workspace object is the frame's own. The bars listed in m_bars are members of the frame, so
// the array's pointers are not deleted.
CMainFrame::~CMainFrame() {
  delete m_pWorkspace;
  m_workspaceNames.RemoveAll();
  if (g_mainFrame == this) g_mainFrame = nullptr;
}

// The order matters: the bars must exist before they are docked, and be docked before a layout is
// applied, since a layout places existing bars by their ids. The edition and mode rules come last
// so that they override whatever the layout showed. Returning -1 makes the window's creation fail.
int CMainFrame::OnCreate(LPCREATESTRUCT lpcs) {
  CKvtAppWndState::RestoreState(m_hWnd);
  if (CMDIFrameWnd::OnCreate(lpcs) == -1) return -1;
  if (!CreateBars()) return -1;
  DockBars();
  if (!ApplyStartLayout()) return -1;
  // 5.
  if (!::IsWindow(m_hWnd)) {
    KvtDumpStack();
    KvtAssert(nullptr, "MAINFRM", 636);
  }
  // 6. The browse edition offers neither the main, the go-to nor the bookmark bar, whatever the layout.
  if (IsBrowseEditionRunning()) {
    for (CControlBar* bar : {static_cast<CControlBar*>(&m_wndMainBar), static_cast<CControlBar*>(&m_wndGoToBar),
                             static_cast<CControlBar*>(&m_wndBookmarkBar)}) {
      ShowControlBar(bar, FALSE, FALSE);
    }
  }
  // 7.
  UpdateWorkspaceMenu();
  // 8. The hypnogram bar serves the sleep and full modes only.
  if (!CQuilmaraModes::IsSleep() && !CQuilmaraModes::IsFull()) ShowControlBar(&m_wndHypBar, FALSE, FALSE);
  return 0;
}

BOOL CMainFrame::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext) {
  if (!CMDIFrameWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext)) return FALSE;
  // The frame's menu is in place only once its window is made: the workspace entries of creation (steps 4
  // and 7) go into it now.
  UpdateWorkspaceMenu();
  return TRUE;
}

// Makes the bars as children of the frame and stops at the first failure, which OnCreate turns
// into a failed creation. Docking is left to DockBars. The browse edition gets its own button sets
// on the trace bar (176 for 172) and on the event bar (179 for 129).
BOOL CMainFrame::CreateBars() {
  const BOOL browse = IsBrowseEditionRunning();
  if (!m_wndMainBar.Create(this, kBarStyle, kMainToolBarId) || !m_wndMainBar.LoadToolBar(2)) return FALSE;
  if (!m_wndTraceBar.Create(this, kBarStyle, kTraceToolBarId) || !m_wndTraceBar.LoadToolBar(browse ? 176 : 172)) {
    return FALSE;
  }
  if (!m_wndGoToBar.Create(this, kBarStyle, kGoToBarId) || !m_wndGoToBar.LoadToolBar(121)) return FALSE;
  if (!m_wndEventBar.Create(this, kBarStyle, kEventBarId) || !m_wndEventBar.LoadToolBar(browse ? 179 : 129)) {
    return FALSE;
  }
  // The combo boxes scale with the screen. At 1920 by 1080 the event box gets 1920 / 6 = 320, the
  // bookmark box 1920 / 8 = 240, and both get 1080 / 3 = 360 for the dropped list.
  const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
  const int droppedHeight = GetSystemMetrics(SM_CYSCREEN) / 3;
  // The event groups to mark, in front of button 0, drawn as a button.
  if (!m_wndEventBar.AddComboBox(kFirstEventCommand, kLastEventCommand, LoadText(5027), 0, screenWidth / 6,
                                 droppedHeight, TRUE)) {
    return FALSE;
  }
  // The bookmarks to go to, in front of button 3, a plain combo box without a fixed first entry.
  if (!m_wndBookmarkBar.Create(this, kBarStyle, kBookmarkBarId) || !m_wndBookmarkBar.LoadToolBar(182) ||
      !m_wndBookmarkBar.AddComboBox(kFirstBookmarkCommand, kLastBookmarkCommand, nullptr, 3, screenWidth / 8,
                                    droppedHeight, FALSE)) {
    return FALSE;
  }
  if (!m_wndSensitivityBar.Create(this, kBarStyle, kSensitivityBarId)) return FALSE;
  // The filter bar is made hidden; the sleep filter is offered in the sleep mode.
  if (!m_wndFilterBar.Create(this, IDD_FILTER_BAR, kBarStyle & ~WS_VISIBLE, kFilterBarId)) return FALSE;
  m_wndFilterBar.SetSleepMode(CQuilmaraModes::IsSleep());
  // The slider bar's three steps are all made even when one fails.
  BOOL slider = m_wndSliderBar.Create(this, kBarStyle, kSliderBarId);
  // The call stands left of the && so that an earlier failure cannot skip it; the old result is
  // only combined afterwards.
  slider = m_wndSliderBar.LoadToolBar(194) && slider;
  slider = m_wndSliderBar.InitSlider() && slider;
  if (!slider) return FALSE;
  // The hypnogram bar keeps its options in the program ini's section "HypnogramBar".
  if (!m_wndHypBar.Create(this, kBarStyle, kHypnogramBarId, 32960, 61293, 32976, CAppCfg::ProgramIniPath(),
                          "HypnogramBar")) {
    return FALSE;
  }
  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM | CBRS_BORDER_TOP, kStatusBarId)) {
    return FALSE;
  }
  // Both panes start as separators, without a text resource of their own. DockBars gives them
  // their style and width.
  const UINT panes[] = {ID_SEPARATOR, ID_SEPARATOR};
  return m_wndStatusBar.SetIndicators(panes, 2);
}

// Docks the bars at the top in the order of the table and records them in m_bars, which
// SetFullScreen later walks to hide them. The bars with kTopBottom cannot be docked at the left or
// right side. A bar added here also needs an entry in kBarDockOrder, or the length check stops the
// build.
void CMainFrame::DockBars() {
  constexpr DWORD kAny = CBRS_ALIGN_ANY;
  constexpr DWORD kTopBottom = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM;
  struct Bar {
    CControlBar* bar;
    UINT title;
    DWORD docking;
  } const bars[] = {{&m_wndMainBar, 5031, kAny},          {&m_wndTraceBar, 5032, kAny},
                    {&m_wndGoToBar, 5033, kAny},          {&m_wndEventBar, 5034, kTopBottom},
                    {&m_wndSensitivityBar, 5035, kTopBottom}, {&m_wndFilterBar, 5036, kTopBottom},
                    {&m_wndSliderBar, 61405, kTopBottom}, {&m_wndHypBar, 5037, kTopBottom},
                    {&m_wndBookmarkBar, 61217, kTopBottom}};
  static_assert(std::size(bars) == std::size(kBarDockOrder));
  // The frame's own docking comes first because it creates the dock bars that DockControlBar then
  // puts the bars into.
  EnableDocking(CBRS_ALIGN_ANY);
  for (const Bar& b : bars) {
    b.bar->SetWindowText(LoadText(b.title));
    b.bar->EnableDocking(b.docking);
    DockControlBar(b.bar, AFX_IDW_DOCKBAR_TOP);
    m_bars.Add(b.bar);
  }
  // Pane 0 stretches without a border; pane 1 holds the status messages, half the screen wide.
  m_wndStatusBar.SetPaneInfo(0, ID_SEPARATOR, SBPS_STRETCH | SBPS_NOBORDERS, 0);
  m_wndStatusBar.SetPaneInfo(1, ID_SEPARATOR, SBPS_NORMAL, GetSystemMetrics(SM_CXSCREEN) / 2);
}

// Looks for a layout in a fixed order: the browse edition's workspace, the default workspace named
// in the ini, the layout of the last close, the default bar layout. FALSE comes back only when the
// last of these is needed and cannot be loaded, and creation then fails. An ini default is
// overridden in the browse edition.
BOOL CMainFrame::ApplyStartLayout() {
  if (IsBrowseEditionRunning()) {
    // The browse edition's layout is its workspace "glancer"; before the first one is saved (a first start,
    // or a fresh temporary root), the default bar layout when there is one.
    m_strDefaultWorkspace = "glancer";
    if (!ApplyStartWorkspace(m_strDefaultWorkspace)) {
      CDockState state;
      if (LoadDefaultDockState(state)) SetDockState(state);
    }
    return TRUE;
  }
  if (!m_strDefaultWorkspace.IsEmpty()) {
    ApplyStartWorkspace(m_strDefaultWorkspace);
    // m_pWorkspace can be read here even after a failed load, because ApplyStartWorkspace puts a
    // new object there before it tries the file.
    m_wndFilterBar.SetSleepMode(m_pWorkspace->m_nMode == 3 ? TRUE : FALSE);
    UpdateWorkspaceMenu();
    return TRUE;
  }
  delete m_pWorkspace;
  m_pWorkspace = new CWorkspace;
  m_pWorkspace->Reset();
  // An empty current name stands for the standard workspace throughout this code.
  m_strCurrentWorkspace.Empty();
  // The layout saved at the last close, else the default bar layout of the user folder.
  CWinApp* app = AfxGetApp();
  // SaveBarState("General") writes the number of bars to this section, so a value of at least 1
  // shows that a layout was saved.
  if (app && static_cast<int>(app->GetProfileInt("General-Summary", "Bars", 0)) >= 1) {
    LoadBarState("General");
    return TRUE;
  }
  CDockState state;
  if (!LoadDefaultDockState(state)) {
    AfxMessageBox(LoadText(61349), MB_OK | MB_ICONERROR);
    return FALSE;
  }
  SetDockState(state);
  return TRUE;
}

// Replaces the workspace object before loading, but sets the current name only after the load
// succeeded. No recording is open yet, so the trend program is started with an empty recording
// name. The bars are set last and only if the workspace holds any, as a workspace without bar data
// leaves them where they are.
BOOL CMainFrame::ApplyStartWorkspace(LPCSTR name) {
  const CString workspaceName = name;
  delete m_pWorkspace;
  m_pWorkspace = new CWorkspace;
  if (!LoadWorkspace(workspaceName, *m_pWorkspace)) return FALSE;
  m_strCurrentWorkspace = workspaceName;
  CWorkspace& ws = *m_pWorkspace;
  if (ws.m_bLivePlotting) {
    if (CSigApp* app = GetSigApp()) app->SetTrendLayout(ws.m_bLivePlHoriz ? TRUE : FALSE);
    const int cx = GetSystemMetrics(SM_CXSCREEN);
    const int cy = GetSystemMetrics(SM_CYSCREEN);
    if (ws.m_bLivePlHoriz) {
      // The edge is the frame's share of the screen and also where the trend window begins. With a
      // ratio of 0.5 on a screen 1080 high it is 540: the frame takes 0 to 540 and the trend
      // window 540 to 1050.
      const int edge = static_cast<int>(static_cast<float>(cy) * ws.m_fSizeRatio);
      PlaceFrame(0, 0, cx, edge);
      StartTrendProgramBeside(TRUE, edge, SW_SHOWNORMAL, "", workspaceName);
    } else {
      const int edge = static_cast<int>(static_cast<float>(cx) * ws.m_fSizeRatio);
      PlaceFrame(0, 0, edge, cy - 30);
      StartTrendProgramBeside(FALSE, edge, SW_SHOWNORMAL, "", workspaceName);
    }
  }
  if (ws.m_dockState.m_arrBarInfo.GetSize() > 0) SetDockState(ws.m_dockState);
  return TRUE;
}

void CMainFrame::RecalcLayout(BOOL bNotify) { CMDIFrameWnd::RecalcLayout(bNotify); }

void CMainFrame::ShowStatusText(LPCSTR text) {
  // Messages can be set before the status bar has a window. They then stay in the message stack
  // only.
  if (!m_wndStatusBar.GetSafeHwnd()) return;
  m_wndStatusBar.SetPaneText(1, text, TRUE);
}

// Opens a new, blank level on the message stack and returns its index for SetStatusMessage. As the
// base level is 0, the first call returns 1. Each call needs a matching PopStatusMessage, which
// brings the text below back into the pane.
int CMainFrame::PushStatusMessage() {
  m_statusMessages.Add(CString());
  ShowStatusText("");
  return static_cast<int>(m_statusMessages.GetSize()) - 1;
}

void CMainFrame::SetStatusMessage(int level, LPCSTR text) {
  const INT_PTR count = m_statusMessages.GetSize();
  if (count == 0) return;
  const INT_PTR top = count - 1;
  // The unsigned comparison also catches negative levels: -1 becomes a huge number and falls to
  // the top level. With three levels, level 1 is stored without being shown and appears once level
  // 2 is popped; level 5 changes level 2 and is shown at once.
  const INT_PTR at = static_cast<UINT>(level) < static_cast<UINT>(count) ? level : top;
  m_statusMessages[at] = text;
  if (at == top) ShowStatusText(text);
}

void CMainFrame::PopStatusMessage() {
  // Taking the base level away is an error of the caller and throws, which keeps the index of the
  // next line valid.
  if (m_statusMessages.GetSize() <= 1) AfxThrowInvalidArgException();
  m_statusMessages.RemoveAt(m_statusMessages.GetSize() - 1);
  ShowStatusText(m_statusMessages[m_statusMessages.GetSize() - 1]);
}

// Setting a timer that already runs starts it anew, and the text is overwritten. A quick run of
// cursor changes therefore ends in one command, the last, sent 100 ms after the changes stop.
void CMainFrame::SetPendingCursorCommand(LPCSTR text) {
  m_strPendingCursor = text;
  SetTimer(kCursorTimer, 100);
}

// The frame's own timers are stopped at their first tick, which makes them one-shot. The queue
// timer alone is set again, after the sending, so the next second counts from the end of that
// work.
void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
  switch (nIDEvent) {
    case kTrendQueueTimer:
      // The queue is pumped every second for the rest of the run, also when it is empty.
      KillTimer(nIDEvent);
      if (CSigApp* app = GetSigApp()) app->SendQueuedTrendCommands();
      SetTimer(kTrendQueueTimer, 1000);
      return;
    case kMoveTimer:
      KillTimer(nIDEvent);
      SendPending(m_strPendingMove);
      return;
    case kPlacementTimer:
      KillTimer(nIDEvent);
      SendPending(m_strPendingPlacement);
      return;
    case kActivationTimer:
      KillTimer(nIDEvent);
      // The state is tested at the tick, not when the timer was set. If the user left the program
      // again within the 200 ms, or ApplyTrendActivation cleared the flag, nothing is sent.
      if (IsTrendLinked() && !m_bTrendHidden && m_bAppActive) {
        CSigApp* app = GetSigApp();
        KvtDdeCommand(app->GetDdeInstance(), app->GetTrendConversation(), "<REVACTIVATE>", FALSE);
      }
      return;
    case kCursorTimer:
      KillTimer(nIDEvent);
      SendPending(m_strPendingCursor);
      return;
    default:
      CMDIFrameWnd::OnTimer(nIDEvent);
  }
}

// Sends a stored text once and then empties it. Without a conversation the text is kept, so a
// later tick of the same timer could still send it unless a newer text has replaced it.
void CMainFrame::SendPending(CString& pending) {
  if (pending.IsEmpty() || !IsTrendLinked()) return;
  // A direct send: a failure is not queued.
  CSigApp* app = GetSigApp();
  KvtDdeCommand(app->GetDdeInstance(), app->GetTrendConversation(), pending, FALSE);
  pending.Empty();
}

BOOL CMainFrame::IsTrendLinked() const {
  CSigApp* app = GetSigApp();
  return app && app->GetTrendConversation() ? TRUE : FALSE;
}

// The count says how many quoted values the command is meant to carry: 2 for "<REVDOCCHANGE>" with
// its workspace and recording, 1 for "<REVSAVEWKSP>". A command that fails the check, or that
// comes while no conversation is open, is dropped without a message.
void CMainFrame::SendOrQueueTrendCommand(LPCSTR text, int quotedValues) {
  CSigApp* app = GetSigApp();
  if (!app || !app->GetTrendConversation() || !HasSoundQuotedValues(text, quotedValues)) return;
  app->SendTrendCommand(text);
}

// Repeated activation of the same document sends nothing. The pointer is stored even when no
// command follows, because menu states, saving and the recording's name all depend on it. The
// frame does not own the document.
void CMainFrame::SetActiveSigDoc(CDocument* document) {
  if (document == m_pActiveDoc) return;
  m_pActiveDoc = document;
  if (!document || !IsTrendLinked() || m_bTrendHidden) return;
  // "EMPTY" takes the place of a path when no named workspace is in use.
  const CString workspace = m_strCurrentWorkspace.IsEmpty() ? CString("EMPTY") : TrendWorkspacePath(m_strCurrentWorkspace);
  CString command;
  command.Format("<REVDOCCHANGE> \"%s\" \"%s\"", workspace.GetString(), ActiveRecordingName().GetString());
  SendOrQueueTrendCommand(command, 2);
}

// Takes over a placement reported by the trend program. The three fields depend on the layout and
// match the order that OnSizing sends: bottom, left, right when the windows lie one above the
// other, and top, right, bottom when they stand side by side. Fields 700, 0, 1920 in the
// horizontal layout set the bottom to 700. The side not named keeps its value.
void CMainFrame::ApplyTrendPlacement(LPCSTR text) {
  int v[3];
  if (!ParseTrendFields(text, 3, v)) return;
  CSigApp* app = GetSigApp();
  const BOOL horizontal = app ? app->GetTrendLayout() : TRUE;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(&placement);
  RECT& normal = placement.rcNormalPosition;
  if (horizontal) {
    // A shared edge at 200 or less is ignored, so the trend window cannot squeeze this frame down
    // to a strip.
    if (v[0] <= 200) return;
    normal.bottom = v[0];
    normal.left = v[1];
    normal.right = v[2];
  } else {
    if (v[1] <= 200) return;
    normal.top = v[0];
    normal.right = v[1];
    normal.bottom = v[2];
  }
  SetWindowPlacement(&placement);
}

// The two fields are the new bottom and right edges. The child windows are tiled again afterwards
// because the frame's inner area has changed.
void CMainFrame::ApplyTrendClose(LPCSTR text) {
  int v[2];
  if (!ParseTrendFields(text, 2, v)) return;
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  GetWindowPlacement(&placement);
  // The trend program gives back the space it used.
  placement.rcNormalPosition.bottom = v[0];
  placement.rcNormalPosition.right = v[1];
  SetWindowPlacement(&placement);
  MDITile(MDITILE_VERTICAL);
}

// Raises the frame beside the trend window without taking the focus from it. A maximized frame is
// left alone.
void CMainFrame::ApplyTrendActivation() {
  if (IsZoomed()) return;
  ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // A pending activation timer then does not send "<REVACTIVATE>" back.
  SetAppActive(FALSE);
}

void CMainFrame::SetNotch60Hz(BOOL on) {
  m_bNotch60Hz = on ? TRUE : FALSE;
  if (CSigApp* app = GetSigApp()) app->GetAppCfg().SetNotchType(on ? 1 : 0);
}

// Each direction returns at once when it is already in effect. Without that, a second switch on
// would save the full-screen placement and the missing menu over the real ones, and the way back
// would be lost.
void CMainFrame::SetFullScreen(BOOL on) {
  const CString prefix = CAppCfg::ProgramIniPath();
  const DWORD overlapped = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  if (on) {
    if (m_bFullScreen) return;
    m_bFullScreen = TRUE;
    // Placement, menu and bar states are saved before anything is hidden. Saving the bars after
    // the loop would record them as hidden. SetMenu(nullptr) only detaches the menu, so the stored
    // handle stays usable for the way back.
    m_savedPlacement.length = sizeof m_savedPlacement;
    GetWindowPlacement(&m_savedPlacement);
    ModifyStyle(overlapped, 0);
    CMenu* menu = GetMenu();
    m_hSavedMenu = menu ? menu->GetSafeHmenu() : nullptr;
    SetMenu(nullptr);
    // The section prefix here differs from the "General" that OnClose uses, so going full screen
    // does not overwrite the layout for the next start.
    SaveBarState(prefix);
    for (INT_PTR i = 0; i < m_bars.GetSize(); ++i) {
      ShowControlBar(static_cast<CControlBar*>(m_bars[i]), FALSE, FALSE);
    }
    ShowControlBar(&m_wndStatusBar, FALSE, FALSE);
    ShowWindow(SW_SHOWMAXIMIZED);
  } else {
    if (!m_bFullScreen) return;
    m_bFullScreen = FALSE;
    ModifyStyle(0, overlapped);
    if (m_hSavedMenu) SetMenu(CMenu::FromHandle(m_hSavedMenu));
    m_hSavedMenu = nullptr;
    OnUpdateFrameMenu(m_hMenuDefault);
    // The bars come back under the prefix they were saved with, and the placement is set last,
    // after the caption, borders and menu are in place again.
    LoadBarState(prefix);
    SetWindowPlacement(&m_savedPlacement);
  }
  RecalcLayout();
  RedrawWindow();
}

// The saving and the "<REVCLOSE>" come before the base class call because that call can destroy
// the window together with its bars.
void CMainFrame::OnClose() {
  int& allowance = CloseAllowance();
  if (allowance <= 0) return;
  --allowance;
  if (!PrintPreviewFlag()) {
    if (CSigApp* app = GetSigApp()) app->SetClosing(TRUE);
    CKvtAppWndState::SaveState(m_hWnd);
    // The bar layout for the next start ("General-Summary" and one section per bar).
    SaveBarState("General");
    // The trend program closes with the review program, also while it is hidden.
    SendOrQueueTrendCommand("<REVCLOSE>");
  }
  CMDIFrameWnd::OnClose();
}

// Searches depth first and returns the menu that holds the command directly, not the top menu. For
// the bar's File or View entry it would thus return the popup or nested popup in which the item
// stands. This finds the workspace menu without relying on its position.
HMENU CMainFrame::FindMenuWithCommand(HMENU menu, UINT command) {
  if (!menu || !::IsMenu(menu)) return nullptr;
  const int count = ::GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    if (HMENU sub = ::GetSubMenu(menu, i)) {
      if (HMENU found = FindMenuWithCommand(sub, command)) return found;
    } else if (::GetMenuItemID(menu, i) == command) {
      return menu;
    }
  }
  return nullptr;
}

// Returns TRUE in both editions, which marks the key as handled; in the browse edition it simply
// opens nothing.
BOOL CMainFrame::OnHelpInfo(HELPINFO*) {
  if (!IsBrowseEditionRunning()) HelpFunction(nullptr, "IDD_MAINVIEW");
  return TRUE;
}

// ---- The trend program beside the frame ------------------------------------------------------------------

namespace {

int ScreenWidth() { return GetSystemMetrics(SM_CXSCREEN); }
int ScreenHeight() { return GetSystemMetrics(SM_CYSCREEN); }

WINDOWPLACEMENT PlacementOf(const CWnd& wnd) {
  WINDOWPLACEMENT placement{};
  // Windows requires the length to be filled in before the structure is passed.
  placement.length = sizeof placement;
  wnd.GetWindowPlacement(&placement);
  return placement;
}

// "/H:h /S:s /L:l /T:t /R:r /B:b#": the trend window below (horizontal) or right of the review window.
CString TrendPlacementSwitches(BOOL horizontal, UINT showCmd, int edge) {
  const int cx = ScreenWidth();
  const int cy = ScreenHeight();
  CString text;
  if (horizontal) {
    // On a 1920 by 1080 screen with the edge at 648 and the normal show state this gives "/H:1
    // /S:1 /L:0 /T:648 /R:1920 /B:1050#".
    text.Format("/H:1 /S:%u /L:0 /T:%d /R:%d /B:%d#", showCmd, edge, cx, cy - 30);
  } else {
    text.Format("/H:0 /S:%u /L:%d /T:0 /R:%d /B:%d#", showCmd, edge, cx, cy - 30);
  }
  return text;
}

}  // namespace

CString CMainFrame::TrendWorkspacePath(LPCSTR name) {
  return CString(KvtGetModuleDir()) + "TEMPLATE\\LivePlot\\Workspace\\Reviewer\\" + name;
}

// Gives an empty text when there is no active document, when it is of another class or when it has
// no file. The commands then carry an empty pair of quotes, so the number of their fields stays
// the same.
CString CMainFrame::ActiveRecordingName() const {
  const auto* doc = dynamic_cast<const CSigDoc*>(m_pActiveDoc);
  const CVSigFile* file = doc ? doc->GetVSigFile() : nullptr;
  return file ? CString(file->GetFileName()) : CString();
}

// Takes four edges, not a width and height, and sets them together with the show state. When the
// state is maximized, the rectangle is only the place the window returns to on restore.
void CMainFrame::PlaceFrame(int left, int top, int right, int bottom, UINT showCmd) {
  WINDOWPLACEMENT placement = PlacementOf(*this);
  placement.showCmd = showCmd;
  placement.rcNormalPosition = CRect(left, top, right, bottom);
  SetWindowPlacement(&placement);
}

// Builds the command line from the recording, the workspace path and the placement. The edge is
// where the trend window begins; moving this frame out of that area is up to the caller.
void CMainFrame::StartTrendProgramBeside(BOOL horizontal, int edge, UINT showCmd, LPCSTR recording,
                                         LPCSTR workspaceName) {
  CString arguments;
  arguments.Format("/V /F:\"%s\" /W:\"%s\" %s", recording, TrendWorkspacePath(workspaceName).GetString(),
                   TrendPlacementSwitches(horizontal, showCmd, edge).GetString());
  StartTrendProgram(arguments);
}

void CMainFrame::OnMoving(UINT fwSide, LPRECT pRect) {
  CMDIFrameWnd::OnMoving(fwSide, pRect);
  if (!IsTrendLinked() || m_bTrendHidden) return;
  const RECT normal = PlacementOf(*this).rcNormalPosition;
  // No null test is needed: IsTrendLinked returned TRUE, which requires the application object.
  CSigApp* app = GetSigApp();
  if (app->GetTrendLayout()) {
    // With the trend window below, its place follows from this frame's bottom and left edges; with
    // it at the right, from the top and right edges. For a frame from 0,0 to 1920,648 the
    // horizontal text is "<REVMOVE> 648,0#".
    m_strPendingMove.Format("<REVMOVE> %ld,%ld#", static_cast<long>(normal.bottom), static_cast<long>(normal.left));
  } else {
    m_strPendingMove.Format("<REVMOVE> %ld,%ld#", static_cast<long>(normal.top), static_cast<long>(normal.right));
  }
  SetTimer(kMoveTimer, 100);
}

void CMainFrame::OnSizing(UINT fwSide, LPRECT pRect) {
  CMDIFrameWnd::OnSizing(fwSide, pRect);
  // The views of the active recording keep their zoom through the resize, linked or not.
  if (m_pActiveDoc) {
    for (POSITION pos = m_pActiveDoc->GetFirstViewPosition(); pos;) {
      if (auto* view = dynamic_cast<CTraceView*>(m_pActiveDoc->GetNextView(pos))) view->OnSizingZoom(fwSide, pRect);
    }
  }
  if (!IsTrendLinked() || m_bTrendHidden) return;
  const RECT normal = PlacementOf(*this).rcNormalPosition;
  if (GetSigApp()->GetTrendLayout()) {
    // Sizing can also change the length of the shared edge, so a third field is added to the two
    // that a move sends. The example frame of 1920 by 648 gives "<REVPLACEMENT> 648,0,1920#".
    m_strPendingPlacement.Format("<REVPLACEMENT> %ld,%ld,%ld#", static_cast<long>(normal.bottom),
                                 static_cast<long>(normal.left), static_cast<long>(normal.right));
  } else {
    m_strPendingPlacement.Format("<REVPLACEMENT> %ld,%ld,%ld#", static_cast<long>(normal.top),
                                 static_cast<long>(normal.right), static_cast<long>(normal.bottom));
  }
  SetTimer(kPlacementTimer, 100);
}

void CMainFrame::OnSysCommand(UINT nID, LPARAM lParam) {
  // A double click on the caption arrives with 2 in the low bits, such as 0xF032 for SC_MAXIMIZE,
  // 0xF030. These two values are treated as a toggle and compared whole, before the mask removes
  // the low four bits that Windows uses for itself.
  constexpr UINT kCaptionMaximize = SC_MAXIMIZE | 2, kCaptionRestore = SC_RESTORE | 2;
  if (IsTrendLinked() && !m_bTrendHidden) {
    LPCSTR command = nullptr;
    if (nID == kCaptionMaximize || nID == kCaptionRestore) {
      // IsZoomed still tells the state before the command, because the base class carries it out
      // only at the end of the function.
      command = IsZoomed() ? "<REVRESTORE>" : "<REVMAXIMIZE>";
    } else {
      switch (nID & 0xFFF0) {
        case SC_MAXIMIZE: command = "<REVMAXIMIZE>"; break;
        case SC_RESTORE: command = "<REVRESTORE>"; break;
        case SC_MINIMIZE: command = "<REVMINIMIZE>"; break;
        default: break;
      }
    }
    if (command) {
      // A direct send: a failure is not queued.
      CSigApp* app = GetSigApp();
      KvtDdeCommand(app->GetDdeInstance(), app->GetTrendConversation(), command, FALSE);
    }
  }
  CMDIFrameWnd::OnSysCommand(nID, lParam);
}

// Runs for both gaining and losing activation. The 200 ms delay lets the state settle before the
// timer's tick decides whether to call the trend program to the front.
void CMainFrame::OnActivateApp(BOOL bActive, DWORD dwThreadID) {
  CMDIFrameWnd::OnActivateApp(bActive, dwThreadID);
  m_bAppActive = bActive ? TRUE : FALSE;
  SetTimer(kActivationTimer, 200);
}

// One command with three outcomes: it starts the trend program when no conversation is open, shows
// it when it is hidden, and hides it otherwise. Starting and showing need an active recording,
// hiding does not. The frame takes three fifths of the screen: 648 of 1080 in height, or 1152 of
// 1920 in width.
void CMainFrame::OnTrends() {
  CSigApp* app = GetSigApp();
  if (!app) return;
  const int cx = ScreenWidth();
  const int cy = ScreenHeight();
  const BOOL browse = IsBrowseEditionRunning();
  if (!IsTrendLinked()) {
    if (!m_pActiveDoc) return;
    if (app->GetTrendLayout()) {
      PlaceFrame(0, 0, cx, cy * 3 / 5);
      StartTrendProgramBeside(TRUE, cy * 3 / 5, SW_SHOWNORMAL, ActiveRecordingName(), browse ? "glancer" : "EMPTY");
      MDITile(MDITILE_HORIZONTAL);
    } else {
      // Beside the frame the trend program shows the current workspace, else the edition's own.
      const CString workspace = !m_strCurrentWorkspace.IsEmpty() ? m_strCurrentWorkspace
                                : browse                         ? CString("glancer")
                                                                 : CString("EMPTY");
      PlaceFrame(0, 0, cx * 3 / 5, cy - 30);
      StartTrendProgramBeside(FALSE, cx * 3 / 5, SW_SHOWNORMAL, ActiveRecordingName(), workspace);
      MDITile(MDITILE_VERTICAL);
    }
    m_bTrendHidden = FALSE;
    return;
  }
  if (m_bTrendHidden) {
    if (!m_pActiveDoc) return;
    CString command;
    if (browse) {
      command.Format("<REVAPPLYWKSP> \"%s\" \"%s\" %s", TrendWorkspacePath("glancer").GetString(),
                     ActiveRecordingName().GetString(), TrendPlacementSwitches(TRUE, SW_SHOWNORMAL, cy * 3 / 5).GetString());
    } else {
      // The trend program's own form of the path: a backslash after the program folder.
      command.Format("<REVSHOW> \"%s\" \"%s\\TEMPLATE\\LivePlot\\Workspace\\Reviewer\\EMPTY\" 0,%d,%d,%d",
                     ActiveRecordingName().GetString(), KvtGetModuleDir(), cy * 3 / 5, cx, cy - 30);
    }
    // Showing uses the horizontal layout whatever was set before, and the stored layout has to
    // agree because moves, sizes and the menu's check mark are derived from it.
    app->SetTrendLayout(TRUE);
    SendOrQueueTrendCommand(command, 2);
    PlaceFrame(0, 0, cx, cy * 3 / 5);
    MDITile(MDITILE_HORIZONTAL);
    m_bTrendHidden = FALSE;
    return;
  }
  // Hiding keeps the conversation open, so IsTrendLinked stays TRUE and only the flag stops the
  // move, size and activation reports. The next show again places the window below.
  app->SetTrendLayout(TRUE);
  SendOrQueueTrendCommand("<REVHIDE>");
  m_bTrendHidden = TRUE;
}

void CMainFrame::OnUpdateTrends(CCmdUI* pCmdUI) {
  pCmdUI->Enable(m_pActiveDoc != nullptr);
  pCmdUI->SetCheck(IsTrendLinked() && !m_bTrendHidden ? 1 : 0);
}

// Stores the layout, gives the frame the upper three fifths and tells the trend program to take
// the rest down to 30 pixels above the screen's bottom.
void CMainFrame::OnTileTrendHorz() {
  if (!IsTrendLinked()) return;
  const int cx = ScreenWidth();
  const int cy = ScreenHeight();
  GetSigApp()->SetTrendLayout(TRUE);
  PlaceFrame(0, 0, cx, cy * 3 / 5);
  MDITile(MDITILE_HORIZONTAL);
  CString command;
  command.Format("<REVTILEHORZ> /L:0 /T:%d /R:%d /B:%d#", cy * 3 / 5, cx, cy - 30);
  SendOrQueueTrendCommand(command);
}

// The side-by-side counterpart. At 1920 by 1080 the frame ends at 1152 and the command reads
// "<REVTILEVERT> /L:1152 /T:0 /R:1920 /B:1050#".
void CMainFrame::OnTileTrendVert() {
  if (!IsTrendLinked()) return;
  const int cx = ScreenWidth();
  const int cy = ScreenHeight();
  GetSigApp()->SetTrendLayout(FALSE);
  PlaceFrame(0, 0, cx * 3 / 5, cy - 30);
  MDITile(MDITILE_VERTICAL);
  CString command;
  command.Format("<REVTILEVERT> /L:%d /T:0 /R:%d /B:%d#", cx * 3 / 5, cx, cy - 30);
  SendOrQueueTrendCommand(command);
}

// Serves both tile commands and tells them apart by id. The check mark shows the stored layout
// even while the trend window is hidden, but the commands are enabled only while it is shown.
void CMainFrame::OnUpdateTileTrend(CCmdUI* pCmdUI) {
  const BOOL linked = IsTrendLinked();
  pCmdUI->Enable(linked && !m_bTrendHidden);
  const BOOL horizontal = GetSigApp() ? GetSigApp()->GetTrendLayout() : TRUE;
  const BOOL wanted = pCmdUI->m_nID == kTileTrendHorzCommand ? horizontal : !horizontal;
  pCmdUI->SetCheck(linked && wanted ? 1 : 0);
}

// ---- Workspaces ----------------------------------------------------------------------------------------

int CMainFrame::GetWorkspaceMode() const {
  // The name is tested as well as the object because the standard workspace also has an object but
  // no name; the application's mode then counts.
  if (m_pWorkspace && !m_strCurrentWorkspace.IsEmpty()) return static_cast<int>(m_pWorkspace->m_nMode);
  CSigApp* app = GetSigApp();
  return app ? app->GetAppMode() : 0;
}

CString CMainFrame::WorkspaceFilePath(LPCSTR name) { return CString(KvtGetUserPath()) + name + ".rwk"; }

// Reads the names from the workspace files, sorts them without regard to case and keeps the first
// 20. When no file is found it returns FALSE and changes nothing, leaving the clearing to
// UpdateWorkspaceMenu.
BOOL CMainFrame::RefreshWorkspaceList() {
  std::vector<CString> names;
  CFileFind finder;
  for (BOOL more = finder.FindFile(CString(KvtGetUserPath()) + "*.rwk"); more;) {
    // FindNextFile has to come before the file's properties are read. Its result says whether
    // another file follows, so the last file is still handled in the round that ends the loop.
    more = finder.FindNextFile();
    if (finder.IsDirectory()) continue;
    char name[MAX_PATH] = "";
    if (ExtractFName(finder.GetFilePath(), name, sizeof name)) names.emplace_back(name);
  }
  finder.Close();
  if (names.empty()) return FALSE;
  std::sort(names.begin(), names.end(), [](const CString& a, const CString& b) { return a.CompareNoCase(b) < 0; });
  m_workspaceNames.RemoveAll();
  for (size_t i = 0; i < names.size() && i < kMaxWorkspaces; ++i) m_workspaceNames.Add(names[i]);
  const auto listed = [this](const CString& name) {
    for (INT_PTR i = 0; i < m_workspaceNames.GetSize(); ++i) {
      if (m_workspaceNames[i] == name) return true;
    }
    return false;
  };
  // A current or default name without a listed file is forgotten, be it that the file is gone or
  // that it sorts behind the 20th. This comparison respects case, and only the members change, not
  // the ini.
  if (!listed(m_strCurrentWorkspace)) m_strCurrentWorkspace.Empty();
  if (!listed(m_strDefaultWorkspace)) m_strDefaultWorkspace.Empty();
  return TRUE;
}

// The workspace entries stand above the standard workspace command, which serves as the mark:
// everything before it is deleted and the list is inserted again from position 0. Entry i gets the
// id kFirstWorkspaceCommand + i, and OnChooseWorkspace turns the id back into an index of the same
// list. The two must therefore change together, as they do here.
void CMainFrame::UpdateWorkspaceMenu() {
  CMenu* bar = GetMenu();
  const HMENU menu = FindMenuWithCommand(bar ? bar->GetSafeHmenu() : nullptr, kStandardWorkspaceCommand);
  if (!menu) return;
  while (::GetMenuItemCount(menu) > 0 && ::GetMenuItemID(menu, 0) != kStandardWorkspaceCommand) {
    ::DeleteMenu(menu, 0, MF_BYPOSITION);
  }
  if (!RefreshWorkspaceList()) {
    m_workspaceNames.RemoveAll();
    m_strCurrentWorkspace.Empty();
    m_strDefaultWorkspace.Empty();
  }
  for (INT_PTR i = 0; i < m_workspaceNames.GetSize(); ++i) {
    const UINT checked = m_workspaceNames[i] == m_strCurrentWorkspace ? MF_CHECKED : MF_UNCHECKED;
    ::InsertMenu(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING | checked,
                 kFirstWorkspaceCommand + static_cast<UINT>(i), m_workspaceNames[i]);
  }
}

// The member is set first, so the choice holds for this run even when the ini cannot be opened. An
// empty name makes the next start use the standard workspace.
void CMainFrame::StoreDefaultWorkspace(LPCSTR name) {
  m_strDefaultWorkspace = name;
  CFileProfile ini;
  if (ini.Open(CAppCfg::ProgramIniPath(), FALSE)) {
    ini.Write("Workspaces", "Default", m_strDefaultWorkspace);
    ini.Close();
  }
}

BOOL CMainFrame::LoadWorkspace(LPCSTR name, CWorkspace& workspace) {
  const CString path = WorkspaceFilePath(name);
  CFileStatus status;
  // A missing file is a quiet failure, as it can happen on a first start of the browse edition.
  // Only a file that exists but cannot be opened brings a message.
  if (!CFile::GetStatus(path, status)) return FALSE;
  CFileProfile profile;
  if (!profile.Open(path, TRUE)) {
    AfxMessageBox(LoadText(61334), MB_OK);
    return FALSE;
  }
  CString error;
  const BOOL loaded = workspace.Load(profile, error);
  profile.Close();
  return loaded;
}

// Applies the settings to the recording, then arranges the frame and the trend program. The caller
// sets m_strCurrentWorkspace first, since the trend commands take the path from it. Bars are not
// touched here; callers set the dock state afterwards. Without live plotting the trend program
// gets the "EMPTY" workspace and the frame stays where it is.
void CMainFrame::ApplyWorkspace(CWorkspace& workspace) {
  CSigApp* app = GetSigApp();
  auto* doc = dynamic_cast<CSigDoc*>(m_pActiveDoc);
  // 1.
  if (doc) doc->ApplyWorkspace(workspace);
  const CString recording = ActiveRecordingName();
  // 2.
  if (!workspace.m_bLivePlotting) {
    CString command;
    command.Format("<REVAPPLYWKSP> \"EMPTY\" \"%s\"", recording.GetString());
    SendOrQueueTrendCommand(command, 2);
    return;
  }
  const int cx = ScreenWidth();
  const int cy = ScreenHeight();
  const float ratio = workspace.m_fSizeRatio;
  // 3.
  if (workspace.m_nShowCmd == SW_SHOWNORMAL) {
    if (workspace.m_bLivePlHoriz) {
      PlaceFrame(0, 0, cx, static_cast<int>(static_cast<float>(cy) * ratio), workspace.m_nShowCmd);
    } else {
      PlaceFrame(0, 0, static_cast<int>(static_cast<float>(cx) * ratio), cy, workspace.m_nShowCmd);
    }
  } else {
    // Any show state but the normal one is forced to the horizontal layout, and the workspace
    // object itself is changed. The 0.6 matches the ratio that SaveWorkspaceAs stores for such
    // states.
    workspace.m_bLivePlHoriz = 1;
    PlaceFrame(0, 0, cx, static_cast<int>(static_cast<float>(cy) * 0.6f), workspace.m_nShowCmd);
  }
  // 4.
  const BOOL horizontal = workspace.m_bLivePlHoriz ? TRUE : FALSE;
  if (app) app->SetTrendLayout(horizontal);
  // Height counts for the horizontal layout, width for the vertical one. A ratio of 0.5 at 1920 by
  // 1080 gives 540 or 960.
  const int edge = horizontal ? static_cast<int>(static_cast<float>(cy) * ratio)
                              : static_cast<int>(static_cast<float>(cx) * ratio);
  // 5.
  if (IsTrendLinked()) {
    if (!horizontal) PlaceFrame(0, 0, edge, cy - 30, workspace.m_nShowCmd);
    const CString switches = TrendPlacementSwitches(horizontal, workspace.m_nShowCmd, edge);
    CString command;
    if (doc) {
      command.Format("<REVAPPLYWKSP> \"%s\" \"%s\" %s", TrendWorkspacePath(m_strCurrentWorkspace).GetString(),
                     recording.GetString(), switches.GetString());
      SendOrQueueTrendCommand(command, 2);
    } else {
      // Without a recording only the placement is sent, so there are no quoted values to check.
      command.Format("<REVAPPLYWKSP> %s", switches.GetString());
      SendOrQueueTrendCommand(command);
    }
    return;
  }
  // 6.
  if (!horizontal) PlaceFrame(0, 0, edge, cy, workspace.m_nShowCmd);
  StartTrendProgramBeside(horizontal, edge, workspace.m_nShowCmd, recording, m_strCurrentWorkspace);
}

// Mode and bar layout are always taken; the rest needs an open recording and is otherwise left as
// the object had it. GetWorkspaceMode may read m_pWorkspace, so that object must still be alive
// during the call.
void CMainFrame::FillWorkspace(CWorkspace& workspace) {
  workspace.m_nMode = static_cast<UINT>(GetWorkspaceMode());
  workspace.m_dockState.Clear();
  GetDockState(workspace.m_dockState);
  CleanDockState(workspace.m_dockState);
  workspace.m_dockState.SetScreenSize(CSize(ScreenWidth(), ScreenHeight()));
  auto* doc = dynamic_cast<CSigDoc*>(m_pActiveDoc);
  if (!doc) return;
  doc->SaveWorkspace(workspace);
  // The scale lists are emptied first because plain Save fills the same object again, and the
  // entries would otherwise pile up.
  workspace.m_arrMMSecScales.RemoveAll();
  for (int i = 0; i < doc->GetNumMMSecScales(); ++i) workspace.m_arrMMSecScales.Add(doc->GetMMSecScaleAt(i));
  workspace.m_arrSecPgScales.RemoveAll();
  for (int i = 0; i < doc->GetNumSecPgScales(); ++i) workspace.m_arrSecPgScales.Add(doc->GetSecPgScaleAt(i));
}

// Tidies the bar lists of a captured layout before it is saved. In these lists a 0 separates rows
// of bars, and a bar's id plus 0x10000 is the remembered place of a hidden bar, so bar 100 appears
// as 65636. The first pass writes 0 instead of removing entries, which keeps the positions of the
// others.
void CMainFrame::CleanDockState(CDockState& state) {
  constexpr DWORD kHiddenPlace = 0x10000;
  const INT_PTR count = state.m_arrBarInfo.GetSize();
  const auto info = [&state](INT_PTR i) { return static_cast<CControlBarInfo*>(state.m_arrBarInfo[i]); };
  // 1. A hidden bar's remembered place stays only in its own most recent dock bar (and at a list's end).
  for (INT_PTR a = 0; a < count; ++a) {
    for (INT_PTR b = 0; b < count; ++b) {
      if (b == a || info(b)->m_nBarID == info(a)->m_uMRUDockID) continue;
      CDWordArray& list = info(b)->m_arrBarID;
      for (INT_PTR k = 0; k + 1 < list.GetSize(); ++k) {
        if (list[k] == info(a)->m_nBarID + kHiddenPlace) list[k] = 0;
      }
    }
  }
  // 2.
  for (INT_PTR r = 0; r < count; ++r) {
    // Keeps the first of equal entries, then reduces the zeros at the end to one. The list 0, 5,
    // 7, 0, 5, 0, 0 becomes 0, 5, 7, 0, 0, 0, 0 and then 0, 5, 7, 0. A list of nothing but zeros
    // becomes empty.
    CDWordArray& list = info(r)->m_arrBarID;
    for (INT_PTR k = 0; k + 1 < list.GetSize(); ++k) {
      if (list[k] == 0) continue;
      for (INT_PTR j = k + 1; j < list.GetSize(); ++j) {
        if (list[j] == list[k]) list[j] = 0;
      }
    }
    while (list.GetSize() > 0 && list[list.GetSize() - 1] == 0) list.RemoveAt(list.GetSize() - 1);
    if (list.GetSize() > 0) list.Add(0);
  }
}

// The name is cleared before the load and set again only on success, so a failed load leaves no
// named workspace in use. It must be set before ApplyWorkspace, which puts it into the trend
// commands. The bars follow after the frame has its new size.
void CMainFrame::OnChooseWorkspace(UINT nID) {
  const INT_PTR index = static_cast<INT_PTR>(nID - kFirstWorkspaceCommand);
  if (index >= m_workspaceNames.GetSize()) AfxThrowInvalidArgException();
  const CString name = m_workspaceNames[index];
  if (m_pWorkspace) {
    m_strCurrentWorkspace.Empty();
    delete m_pWorkspace;
  }
  m_pWorkspace = new CWorkspace;
  if (LoadWorkspace(name, *m_pWorkspace)) {
    m_strCurrentWorkspace = name;
    StoreDefaultWorkspace(name);
    ApplyWorkspace(*m_pWorkspace);
    if (m_pWorkspace->m_dockState.m_arrBarInfo.GetSize() > 0) SetDockState(m_pWorkspace->m_dockState);
  }
  // A workspace without live plotting counts as hidden, which stops the position reports.
  m_bTrendHidden = m_pWorkspace->m_bLivePlotting ? FALSE : TRUE;
  UpdateWorkspaceMenu();
  DrawMenuBar();
  RedrawWindow();
}

void CMainFrame::OnUpdateChooseWorkspace(CCmdUI* pCmdUI) {
  pCmdUI->Enable(pCmdUI->m_nID != kFirstWorkspaceCommand || m_workspaceNames.GetSize() > 0);
  // The check mark of the menu's build stays.
  const INT_PTR index = static_cast<INT_PTR>(pCmdUI->m_nID - kFirstWorkspaceCommand);
  pCmdUI->SetCheck(index < m_workspaceNames.GetSize() && m_workspaceNames[index] == m_strCurrentWorkspace ? 1 : 0);
}

// Compares without regard to case, since Windows file names do not differ by case alone: "Night"
// and "night" would be one file. Returns -1 when the name is not listed.
int CMainFrame::FindListedWorkspace(LPCSTR name) const {
  for (INT_PTR i = 0; i < m_workspaceNames.GetSize(); ++i) {
    if (m_workspaceNames[i].CompareNoCase(name) == 0) return static_cast<int>(i);
  }
  return -1;
}

// FALSE means the dialog was cancelled. A name of blanks is trimmed to an empty one and still
// returns TRUE, so the callers test for that themselves and show their own message.
BOOL CMainFrame::AskWorkspaceName(CString& name) {
  CWorkspaceNameDlg dialog(m_strCurrentWorkspace, this);
  if (dialog.DoModal() != IDOK) return FALSE;
  name = dialog.m_strName;
  name.Trim();
  return TRUE;
}

void CMainFrame::OnSaveWorkspace() { SaveWorkspaceAs(FALSE); }

void CMainFrame::OnSaveWorkspaceAs() { SaveWorkspaceAs(TRUE); }

// Gathers the current state, settles the name, adds the trend program's part, and writes the file.
// The ini and the menu are updated only once the file is in place.
void CMainFrame::SaveWorkspaceAs(BOOL saveAs) {
  auto* doc = dynamic_cast<CSigDoc*>(m_pActiveDoc);
  if (!doc) return;
  // 1.
  BOOL observed = FALSE;
  for (POSITION pos = doc->GetFirstViewPosition(); pos;) {
    if (auto* view = dynamic_cast<CTraceView*>(doc->GetNextView(pos)); view && view->IsTracesAsObserved()) observed = TRUE;
  }
  if (observed && AfxMessageBox(LoadText(10), MB_YESNO) == IDNO) return;
  // 2.
  if (saveAs) {
    // The new object is filled before the old one is deleted, because FillWorkspace asks
    // GetWorkspaceMode, which may read the old one.
    auto* workspace = new CWorkspace;
    FillWorkspace(*workspace);
    delete m_pWorkspace;
    m_pWorkspace = workspace;
  } else {
    if (!m_pWorkspace) m_pWorkspace = new CWorkspace;
    FillWorkspace(*m_pWorkspace);
  }
  CWorkspace& ws = *m_pWorkspace;
  ws.m_bNoToolbarSummary = 0;
  // 3.
  if (saveAs || m_strCurrentWorkspace.IsEmpty()) {
    CString name;
    if (!AskWorkspaceName(name)) return;
    if (name.IsEmpty()) {
      AfxMessageBox(LoadText(61335), MB_OK);
      return;
    }
    BOOL asked = FALSE;
    const int listed = FindListedWorkspace(name);
    // An existing name needs the user's consent. "asked" then also means that no file is added, so
    // the limit below does not apply: with 20 workspaces listed, overwriting is still possible
    // while a new name is refused.
    if (listed >= 0 && (saveAs || m_workspaceNames[listed] != m_strCurrentWorkspace)) {
      if (AfxMessageBox(LoadText(61341), MB_YESNO) == IDNO) return;
      asked = TRUE;
      // The workspace of that name is overwritten under its own spelling.
      name = m_workspaceNames[listed];
    }
    if (!asked && m_workspaceNames.GetSize() >= kMaxWorkspaces) {
      AfxMessageBox(LoadText(61346), MB_OK | MB_ICONERROR);
      return;
    }
    m_strCurrentWorkspace = name;
  }
  const CString name = m_strCurrentWorkspace;
  // 5. The trend values.
  if (IsTrendLinked() && !m_bTrendHidden) {
    const WINDOWPLACEMENT placement = PlacementOf(*this);
    const CRect normal(placement.rcNormalPosition);
    const BOOL horizontal = GetSigApp()->GetTrendLayout();
    ws.m_bLivePlotting = 1;
    ws.m_nShowCmd = placement.showCmd;
    if (placement.showCmd == SW_SHOWNORMAL) {
      ws.m_bLivePlHoriz = horizontal ? 1 : 0;
      // The share of the screen that the frame takes along the split. A frame 540 high on a screen
      // of 1080 gives 0.5, from which ApplyWorkspace computes 540 again.
      ws.m_fSizeRatio = horizontal ? static_cast<float>(normal.Height()) / static_cast<float>(ScreenHeight())
                                   : static_cast<float>(normal.Width()) / static_cast<float>(ScreenWidth());
    } else {
      ws.m_bLivePlHoriz = 1;
      ws.m_fSizeRatio = 0.6f;
    }
    CString command;
    // The trend program stores its own part under the same name in its own folder.
    command.Format("<REVSAVEWKSP> \"%s\"", TrendWorkspacePath(name).GetString());
    SendOrQueueTrendCommand(command, 1);
  } else {
    // These values are set even though nothing is plotted live, so that no older ones stay in the
    // object.
    ws.m_bLivePlotting = 0;
    ws.m_fSizeRatio = 0.6f;
    ws.m_bLivePlHoriz = 1;
    ws.m_nShowCmd = SW_SHOWNORMAL;
  }
  // 4 and 6. The new file is made whole beside the old one and replaces it only then.
  CProfile profile(kWorkspaceCapacity);
  CString error;
  // The workspace is written to memory first. If that fails, the file on disk has not been touched
  // and no named workspace stays current.
  if (!ws.Save(profile, error)) {
    m_strCurrentWorkspace.Empty();
    return;
  }
  if (!ReplaceFileWithProfile(WorkspaceFilePath(name), profile)) {
    AfxMessageBox(LoadText(61333), MB_OK);
    return;
  }
  // This has to follow the file's replacement: the menu's rebuild searches the folder and would
  // clear the current and default names if their file were not there yet.
  StoreDefaultWorkspace(name);
  UpdateWorkspaceMenu();
  DrawMenuBar();
}

void CMainFrame::OnUpdateSaveWorkspace(CCmdUI* pCmdUI) { pCmdUI->Enable(m_pActiveDoc != nullptr); }

void CMainFrame::OnUpdateCurrentWorkspace(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_strCurrentWorkspace.IsEmpty()); }

namespace {

// The framework's report of a failed file operation.
void ReportFileError(CFileException* e) {
  char text[512] = "";
  e->GetErrorMessage(text, sizeof text);
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  // The exception is caught by pointer and belongs to the handler, which must delete it this way.
  e->Delete();
}

}  // namespace

void CMainFrame::OnRenameWorkspace() {
  CString name;
  if (!AskWorkspaceName(name)) return;
  if (name.IsEmpty()) {
    AfxMessageBox(LoadText(61335), MB_OK);
    return;
  }
  // Renaming never overwrites. The current name is also refused when only its case differs.
  if (name.CompareNoCase(m_strCurrentWorkspace) == 0 || FindListedWorkspace(name) >= 0) {
    AfxMessageBox(LoadText(61339), MB_OK);
    return;
  }
  // A copy is passed because RenameWorkspace assigns to m_strCurrentWorkspace, and a pointer into
  // that string would not survive it.
  RenameWorkspace(CString(m_strCurrentWorkspace), name);
}

// Renames on the trend program's side, in the ini and in memory, then the file itself. The menu
// comes last since its rebuild looks for the new file name on disk.
BOOL CMainFrame::RenameWorkspace(LPCSTR oldName, LPCSTR newName) {
  const CString from = oldName;
  const CString to = newName;
  CString command;
  command.Format("<REVRENAMEWKSP> \"%s\" \"%s\"", TrendWorkspacePath(from).GetString(),
                 TrendWorkspacePath(to).GetString());
  SendOrQueueTrendCommand(command, 2);
  StoreDefaultWorkspace(to);
  m_strCurrentWorkspace = to;
  try {
    CFile::Rename(WorkspaceFilePath(from), WorkspaceFilePath(to));
  } catch (CFileException* e) {
    ReportFileError(e);
    return FALSE;
  }
  UpdateWorkspaceMenu();
  DrawMenuBar();
  return TRUE;
}

void CMainFrame::OnDeleteWorkspace() {
  if (AfxMessageBox(LoadText(61340), MB_YESNO | MB_ICONWARNING) != IDYES) return;
  DeleteWorkspace();
}

// The name is needed for both the trend command and the file, so it is cleared only afterwards, by
// OnStandardWorkspace. If the file cannot be removed, the error is shown and the workspace stays
// current.
void CMainFrame::DeleteWorkspace() {
  CString command;
  command.Format("<REVDELETEWKSP> \"%s\"", TrendWorkspacePath(m_strCurrentWorkspace).GetString());
  SendOrQueueTrendCommand(command, 1);
  try {
    CFile::Remove(WorkspaceFilePath(m_strCurrentWorkspace));
  } catch (CFileException* e) {
    ReportFileError(e);
    return;
  }
  OnStandardWorkspace();
}

// Gives the frame the screen's full width and resets the settings, then clears the default and the
// current name. The menu is rebuilt after that so that no workspace keeps a check mark. The trend
// window counts as hidden from here on.
void CMainFrame::OnStandardWorkspace() {
  PlaceFrame(0, 0, ScreenWidth(), ScreenHeight() - 30);
  ResetToStandardWorkspace();
  StoreDefaultWorkspace("");
  m_strCurrentWorkspace.Empty();
  UpdateWorkspaceMenu();
  DrawMenuBar();
  m_bTrendHidden = TRUE;
}

void CMainFrame::OnUpdateStandardWorkspace(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_strCurrentWorkspace.IsEmpty() ? 1 : 0); }

// Reuses the workspace object or makes one, so later code finds it set. The sensitivities and base
// lines are written to the application's settings before the reset workspace is applied. If the
// default bar layout cannot be loaded, a message appears and the bars stay as they are.
void CMainFrame::ResetToStandardWorkspace() {
  if (!m_pWorkspace) m_pWorkspace = new CWorkspace;
  m_pWorkspace->Reset();
  if (CSigApp* app = GetSigApp()) {
    // EEG, SEEG, EMG, EOG, EKG and ECoG at 7.5, the other types upside down; type 32 keeps its value.
    CAppCfg& cfg = app->GetAppCfg();
    for (int type = 1; type <= 31; ++type) {
      const bool upright = type == 1 || type == 2 || type == 3 || type == 7 || type == 8 || type == 30;
      cfg.SetSensitivity(type, upright ? 7.5f : -7.5f);
    }
    for (int type = 1; type <= 32; ++type) cfg.SetBaseLine(type, 0.0f);
  }
  ApplyWorkspace(*m_pWorkspace);
  CDockState state;
  if (LoadDefaultDockState(state)) {
    SetDockState(state);
  } else {
    AfxMessageBox(LoadText(61349), MB_OK | MB_ICONERROR);
  }
}
