#include "tracescope/shell/mainfrm.h"

#include "archivist/catalog/database/quilmaramodes.h"
#include "bedrock/versiontext.h"
#include "commons/profile.h"
#include "platform/base/exceptions.h"
#include "platform/ui/app.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/sysmetrics.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/sigapp.h"
#include "workbench/framework/ddeexec.h"
#include "workbench/framework/kvtappwndstate.h"

IMPLEMENT_DYNAMIC(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_WM_TIMER()
  ON_WM_HELPINFO()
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
  if (g_mainFrame == this) g_mainFrame = nullptr;
}

int CMainFrame::OnCreate(LPCREATESTRUCT lpcs) {
  CKvtAppWndState::RestoreState(m_hWnd);
  if (CMDIFrameWnd::OnCreate(lpcs) == -1) return -1;
  if (!CreateBars()) return -1;
  return 0;
}

BOOL CMainFrame::CreateBars() {
  const BOOL browse = IsBrowseEditionRunning();
  if (!m_wndEventBar.Create(this, kBarStyle, kEventBarId) || !m_wndEventBar.LoadToolBar(browse ? 179 : 129)) {
    return FALSE;
  }
  // The event groups to mark, in front of button 0, drawn as a button.
  if (!m_wndEventBar.AddComboBox(kFirstEventCommand, kLastEventCommand, LoadText(5027), 0,
                                 GetSystemMetrics(SM_CXSCREEN) / 6, GetSystemMetrics(SM_CYSCREEN) / 3, TRUE)) {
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
  m_wndStatusBar.SetIndicators(panes, 2);

  struct Bar {
    CControlBar* bar;
    UINT title;
    DWORD docking;
  } bars[] = {{&m_wndEventBar, 5034, CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM},
              {&m_wndSensitivityBar, 5035, CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM},
              {&m_wndFilterBar, 5036, CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM},
              {&m_wndSliderBar, 61405, CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM},
              {&m_wndHypBar, 5037, CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM}};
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
  // The hypnogram bar serves the sleep and full modes only.
  if (!CQuilmaraModes::IsSleep() && !CQuilmaraModes::IsFull()) ShowControlBar(&m_wndHypBar, FALSE, FALSE);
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
