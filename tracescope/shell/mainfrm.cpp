#include "tracescope/shell/mainfrm.h"

#include <iterator>

#include "archivist/catalog/database/quilmaramodes.h"
#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/profile.h"
#include "platform/base/exceptions.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/sysmetrics.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/workspace.h"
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
END_MESSAGE_MAP()

namespace {

CMainFrame* g_mainFrame = nullptr;

// Every bar but the filter bar: visible, at the top with a bottom border, tips and fly-by prompts.
constexpr DWORD kBarStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY;

CString LoadText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}


}  // namespace

CMainFrame* GetMainFrameWnd() { return g_mainFrame; }

int& CMainFrame::CloseAllowance() {
  static int allowance = 1;
  return allowance;
}

BOOL& CMainFrame::PrintPreviewFlag() {
  static BOOL raised = FALSE;
  return raised;
}

CMainFrame::CMainFrame() {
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
  if (m_nAutoSaveInterval == 0 || m_nAutoSaveInterval > 120) m_nAutoSaveInterval = 20;
  g_mainFrame = this;
}

CMainFrame::~CMainFrame() {
  delete m_pWorkspace;
  m_workspaceNames.RemoveAll();
  if (g_mainFrame == this) g_mainFrame = nullptr;
}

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
  // 8. The hypnogram bar serves the sleep and full modes only.
  if (!CQuilmaraModes::IsSleep() && !CQuilmaraModes::IsFull()) ShowControlBar(&m_wndHypBar, FALSE, FALSE);
  return 0;
}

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
  const UINT panes[] = {ID_SEPARATOR, ID_SEPARATOR};
  return m_wndStatusBar.SetIndicators(panes, 2);
}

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

BOOL CMainFrame::ApplyStartLayout() {
  delete m_pWorkspace;
  m_pWorkspace = new CWorkspace;
  if (IsBrowseEditionRunning()) {
    // The browse edition's layout is its workspace "glancer".
    m_strDefaultWorkspace = "glancer";
    return TRUE;
  }
  if (!m_strDefaultWorkspace.IsEmpty()) return TRUE;
  m_pWorkspace->Reset();
  m_strCurrentWorkspace.Empty();
  // The layout saved at the last close, else the default bar layout of the user folder.
  CWinApp* app = AfxGetApp();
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

void CMainFrame::RecalcLayout(BOOL bNotify) { CMDIFrameWnd::RecalcLayout(bNotify); }

void CMainFrame::ShowStatusText(LPCSTR text) {
  if (!m_wndStatusBar.GetSafeHwnd()) return;
  m_wndStatusBar.SetPaneText(1, text, TRUE);
}

int CMainFrame::PushStatusMessage() {
  m_statusMessages.Add(CString());
  ShowStatusText("");
  return static_cast<int>(m_statusMessages.GetSize()) - 1;
}

void CMainFrame::SetStatusMessage(int level, LPCSTR text) {
  const INT_PTR count = m_statusMessages.GetSize();
  if (count == 0) return;
  const INT_PTR top = count - 1;
  const INT_PTR at = static_cast<UINT>(level) < static_cast<UINT>(count) ? level : top;
  m_statusMessages[at] = text;
  if (at == top) ShowStatusText(text);
}

void CMainFrame::PopStatusMessage() {
  if (m_statusMessages.GetSize() <= 1) AfxThrowInvalidArgException();
  m_statusMessages.RemoveAt(m_statusMessages.GetSize() - 1);
  ShowStatusText(m_statusMessages[m_statusMessages.GetSize() - 1]);
}

void CMainFrame::SetPendingCursorCommand(LPCSTR text) {
  m_strPendingCursor = text;
  SetTimer(kCursorTimer, 100);
}

void CMainFrame::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == kTrendQueueTimer) {
    // The queue is pumped every second for the rest of the run, also when it is empty.
    KillTimer(nIDEvent);
    if (CSigApp* app = GetSigApp()) app->SendQueuedTrendCommands();
    SetTimer(kTrendQueueTimer, 1000);
    return;
  }
  if (nIDEvent != kCursorTimer) {
    CMDIFrameWnd::OnTimer(nIDEvent);
    return;
  }
  KillTimer(nIDEvent);
  CSigApp* app = GetSigApp();
  if (m_strPendingCursor.IsEmpty() || !app || !app->GetTrendConversation()) return;
  // A direct send: a failure is not queued.
  KvtDdeCommand(app->GetDdeInstance(), app->GetTrendConversation(), m_strPendingCursor, FALSE);
  m_strPendingCursor.Empty();
}

void CMainFrame::SetActiveSigDoc(CDocument* document) {
  if (document == m_pActiveDoc) return;
  m_pActiveDoc = document;
}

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

void CMainFrame::SetFullScreen(BOOL on) {
  const CString prefix = CAppCfg::ProgramIniPath();
  const DWORD overlapped = WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  if (on) {
    if (m_bFullScreen) return;
    m_bFullScreen = TRUE;
    m_savedPlacement.length = sizeof m_savedPlacement;
    GetWindowPlacement(&m_savedPlacement);
    ModifyStyle(overlapped, 0);
    CMenu* menu = GetMenu();
    m_hSavedMenu = menu ? menu->GetSafeHmenu() : nullptr;
    SetMenu(nullptr);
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
    LoadBarState(prefix);
    SetWindowPlacement(&m_savedPlacement);
  }
  RecalcLayout();
  RedrawWindow();
}

void CMainFrame::OnClose() {
  int& allowance = CloseAllowance();
  if (allowance <= 0) return;
  --allowance;
  if (!PrintPreviewFlag()) {
    if (CSigApp* app = GetSigApp()) app->SetClosing(TRUE);
    CKvtAppWndState::SaveState(m_hWnd);
    // The bar layout for the next start ("General-Summary" and one section per bar).
    SaveBarState("General");
  }
  CMDIFrameWnd::OnClose();
}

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

BOOL CMainFrame::OnHelpInfo(HELPINFO*) {
  if (!IsBrowseEditionRunning()) HelpFunction(nullptr, "IDD_MAINVIEW");
  return TRUE;
}
