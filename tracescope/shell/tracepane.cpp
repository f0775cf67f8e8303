/*
 * Keeps one trace pane's window working: it creates the channel bar with the window, refits bar
 * and view on WM_SIZE, and relays messages to the view through m_pView. SetView therefore has to
 * come before a scroll or bar command arrives; both of those assert without a view, while the
 * initial update and tool tip requests just return zero.
 */
#include "tracescope/shell/tracepane.h"

#include "bedrock/assertion.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/traceview/tracevw.h"

BEGIN_MESSAGE_MAP(CTracePane, CWnd)
  ON_WM_CREATE()
  ON_WM_SIZE()
  ON_WM_HSCROLL()
  ON_COMMAND_RANGE(CTracePane::kChannelBarId, CTracePane::kLastChannelBarCommand, OnChannelBarCommand)
  ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdate)
  ON_NOTIFY_EX(TTN_NEEDTEXTA, 0, OnToolTipText)
  ON_NOTIFY_EX(TTN_NEEDTEXTW, 0, OnToolTipText)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CTracePane::~CTracePane() {
  if (m_wndChannelBar.GetSafeHwnd()) m_wndChannelBar.DestroyWindow();
}

BOOL CTracePane::Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                        CWnd* pParentWnd, UINT nID, void*) {
  // The flag stays off during creation: if OnCreate returns -1, the window is destroyed inside
  // this call, and PostNcDestroy would otherwise delete an object the caller still holds.
  m_bDeleteWithWindow = FALSE;
  const BOOL made = CWnd::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, nullptr);
  m_bDeleteWithWindow = made;
  return made;
}

void CTracePane::PostNcDestroy() {
  if (m_bDeleteWithWindow) delete this;
}

int CTracePane::OnCreate(LPCREATESTRUCT lpcs) {
  if (CWnd::OnCreate(lpcs) == -1) return -1;
  // The channel bar's menu is offered in the full edition only.
  m_wndChannelBar.Create(this, kChannelBarId, IsBrowseEditionRunning() ? FALSE : TRUE);
  return 0;
}

void CTracePane::RecalcLayout() {
  if (!GetSafeHwnd()) return;
  // 0 to 0xFFFF takes in every child id; the child with the pane's own id gets the space the bars
  // leave.
  RepositionBars(0, 0xFFFF, static_cast<UINT>(GetDlgCtrlID()));
}

void CTracePane::OnSize(UINT nType, int cx, int cy) {
  RecalcLayout();
  CWnd::OnSize(nType, cx, cy);
}

void CTracePane::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  if (!m_pView) {
    KvtDumpStack();
    KvtAssert(nullptr, "TRACEPN", 78);
    return;
  }
  m_pView->SendMessage(WM_HSCROLL, MAKEWPARAM(nSBCode, nPos),
                       reinterpret_cast<LPARAM>(pScrollBar ? pScrollBar->GetSafeHwnd() : nullptr));
}

void CTracePane::OnChannelBarCommand(UINT nID) {
  if (!m_pView) {
    KvtDumpStack();
    KvtAssert(nullptr, "TRACEPN", 98);
    return;
  }
  m_pView->SendMessage(WM_COMMAND, nID);
}

LRESULT CTracePane::OnInitialUpdate(WPARAM wParam, LPARAM lParam) {
  return m_pView ? m_pView->SendMessage(WM_INITIALUPDATE, wParam, lParam) : 0;
}

BOOL CTracePane::OnToolTipText(UINT id, NMHDR* pNMHDR, LRESULT* pResult) {
  return m_pView && m_pView->GetSafeHwnd() ? m_pView->GetAnnotationTipText(id, pNMHDR, pResult) : FALSE;
}

void CTracePane::OnDestroy() {
  // WM_DESTROY reaches a parent before its children, so the view's window still exists here.
  if (m_pView) m_pView->StopTimersAndTools();
  CWnd::OnDestroy();
}
