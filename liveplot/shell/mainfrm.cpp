#include "liveplot/shell/mainfrm.h"

#include <algorithm>

#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/ui/app.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/dialog.h"
#include "platform/ui/dockbar.h"
#include "platform/ui/docview.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "prompter/kvmsgbox.h"
#include "workbench/framework/kvtappwndstate.h"
#include "workbench/framework/workbenchmodule.h"

IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_MESSAGE(kCalculationDone, OnCalculationDone)
END_MESSAGE_MAP()

namespace {

constexpr UINT kFrameCaption = 61473;
constexpr UINT kFrameSaveWorkspaces = 61469;
constexpr UINT kFrameDefaultWorkspace = 61491;
// "Aufgezeichnete Zeit %s  Verstrichene Zeit %s ", the widest text of pane 1.
constexpr UINT kFrameCursorTimes = 41386;

BOOL g_frameIcuView = FALSE;

}  // namespace

CMainFrame::CMainFrame() = default;

CMainFrame::~CMainFrame() = default;

BOOL CMainFrame::IsICUView() { return g_frameIcuView; }

void CMainFrame::SetICUViewForTesting(BOOL shown) { g_frameIcuView = shown; }

CMainFrame* CMainFrame::Get() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }

int CMainFrame::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CMDIFrameWnd::OnCreate(lpCreateStruct) == -1) return -1;
  if (!m_wndStatusBar.Create(this, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM | CBRS_BORDER_TOP, kStatusBarId)) return -1;
  const UINT panes[] = {ID_SEPARATOR, ID_SEPARATOR};
  if (!m_wndStatusBar.SetIndicators(panes, 2)) return -1;
  // Pane 1, the times of the cursor and the section, is twice as wide as the framework makes it; the
  // framework gives a pane of no text no width, so it is at least as wide as the cursor's times.
  UINT id = 0, style = 0;
  int width = 0;
  m_wndStatusBar.GetPaneInfo(1, id, style, width);
  CString sample;
  sample.Format(KvtLoadString(kFrameCursorTimes), "00:00:00", "00:00:00");
  CClientDC dc(&m_wndStatusBar);
  CFont* font = m_wndStatusBar.GetFont();
  CFont* old = font ? dc.SelectObject(font) : nullptr;
  const int textWidth = dc.GetTextExtent(sample).cx + 2 * ::GetSystemMetrics(SM_CXEDGE);
  if (old) dc.SelectObject(old);
  m_wndStatusBar.SetPaneInfo(1, id, style, std::max(2 * width, textWidth));
  EnableDocking(CBRS_ALIGN_ANY);
  return 0;
}

void CMainFrame::SetStatusText(int pane, const CString& text) {
  if (!m_wndStatusBar.GetSafeHwnd()) return;
  m_wndStatusBar.SetPaneText(pane, text.IsEmpty() ? " " : text.GetString(), TRUE);
  UpdateWindow();
}

CString CMainFrame::GetStatusText(int pane) const {
  return m_wndStatusBar.GetSafeHwnd() ? m_wndStatusBar.GetPaneText(pane) : CString();
}

void CMainFrame::ShowControlBars(BOOL show) {
  if (m_wndStatusBar.GetSafeHwnd()) ShowControlBar(&m_wndStatusBar, show, FALSE);
}

void CMainFrame::UpdateDocumentCount(BOOL add) { m_nDocumentCount += add ? 1 : -1; }

void CMainFrame::SendCloseCommand() {
  if (GetSafeHwnd()) KillTimer(kActivationTimer);
}

LRESULT CMainFrame::OnCalculationDone(WPARAM, LPARAM lParam) {
  // A pass of a document that closed meanwhile is dropped: the tracker keeps the closed address.
  auto* document = reinterpret_cast<CLivePlotDoc*>(lParam);
  if (document && CLivePlotApp::IsDocumentAlive(document, FALSE)) document->OnCalculationDone();
  return 1;
}

void CMainFrame::OnClose() {
  CWinApp* app = AfxGetApp();
  if (app) app->WriteProfileString("Graph Alarms", nullptr, nullptr);
  const BOOL independent = !CLivePlotApp::IsObserverMode() && !CLivePlotApp::IsReviewerMode();
  if (independent) {
    CKvtAppWndState::SaveState(m_hWnd);
    // The modified workspaces with a name of their own are saved together, or none.
    const CString standard = KvtLoadString(kFrameDefaultWorkspace);
    CArray<CLPWorkspace*, CLPWorkspace*> modified;
    for (POSITION tpos = app ? app->GetFirstDocTemplatePosition() : nullptr; tpos;) {
      CDocTemplate* docTemplate = app->GetNextDocTemplate(tpos);
      for (POSITION dpos = docTemplate->GetFirstDocPosition(); dpos;) {
        auto* document = dynamic_cast<CLivePlotDoc*>(docTemplate->GetNextDoc(dpos));
        for (int w = 0; document && w < document->GetNumWorkspaces(); ++w) {
          CLPWorkspace* workspace = document->GetWorkspace(w);
          if (workspace && workspace->IsModified() && workspace->GetName() != standard) modified.Add(workspace);
        }
      }
    }
    if (modified.GetSize() > 0) {
      const int answer = KvMsgBox(m_hWnd, KvtLoadString(kFrameSaveWorkspaces), KvtLoadString(kFrameCaption),
                                  MB_YESNOCANCEL | MB_ICONERROR) & KVID_BUTTONMASK;
      if (answer != KVID_YES && answer != KVID_NO) return;
      for (INT_PTR i = 0; i < modified.GetSize(); ++i) {
        if (answer == KVID_YES) {
          try {
            modified[i]->Save();
          } catch (CException* e) {
            e->Delete();
          }
        }
        modified[i]->SetModified(FALSE);
      }
    }
    // The framework asks the application only when no document is active; the last workspace is kept.
    if (app && MDIGetActive()) app->SaveAllModified();
  }
  CMDIFrameWnd::OnClose();
}

void CMainFrame::ShowCDSBar(BOOL show) {
  const BOOL peer = CLivePlotApp::IsObserverMode() || CLivePlotApp::IsReviewerMode();
  if (peer && !IsICUView() && m_wndCDSBar.GetSafeHwnd()) {
    if (show) {
      const bool left = m_bStripped && m_nLayout == 1;
      const DWORD side = left ? CBRS_ALIGN_LEFT : CBRS_ALIGN_TOP;
      const UINT dockBar = left ? AFX_IDW_DOCKBAR_LEFT : AFX_IDW_DOCKBAR_TOP;
      m_wndCDSBar.SetBarStyle((m_wndCDSBar.GetBarStyle() & ~(CBRS_ALIGN_ANY | CBRS_BORDER_ANY)) | CBRS_GRIPPER |
                              (left ? CBRS_LEFT : CBRS_TOP));
      m_wndCDSBar.EnableDocking(side);
      if (!GetControlBar(dockBar)) EnableDocking(side);
      if (!m_wndCDSBar.m_pDockBar || static_cast<UINT>(m_wndCDSBar.m_pDockBar->GetDlgCtrlID()) != dockBar) {
        DockControlBar(&m_wndCDSBar, dockBar);
      }
      ShowControlBar(&m_wndCDSBar, TRUE, FALSE);
      m_wndCDSBar.SetBarStyle(m_wndCDSBar.GetBarStyle() | CBRS_TOOLTIPS);
    } else {
      ShowControlBar(&m_wndCDSBar, FALSE, FALSE);
    }
  }
  RecalcLayout();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}
