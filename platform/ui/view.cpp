// Views: windows that show a document inside a frame.
#include "platform/ui/control.h"
#include "platform/ui/docview.h"
#include "platform/ui/frame.h"
#include "platform/ui/printing.h"
#include "platform/ui/splitter.h"
#include "platform/ui/windowdc.h"

// Ties a window to its document and its frame from creation to destruction. A creation context
// adds the view to a document, whose later changes reach OnUpdate and end in a repaint; painting
// and printing both draw through OnDraw. Mouse clicks make the view the frame's active one, and
// commands go from the view to its document and then to its parents. The object deletes itself
// after its window is gone, so views must be allocated with new.
IMPLEMENT_DYNAMIC(CView, CWnd)

BEGIN_MESSAGE_MAP(CView, CWnd)
  ON_WM_CREATE()
  ON_WM_PAINT()
  ON_WM_MOUSEACTIVATE()
  ON_WM_DESTROY()
  ON_MESSAGE(WM_INITIALUPDATE, OnInitialUpdateMessage)
  ON_COMMAND_EX_RANGE(ID_NEXT_PANE, ID_PREV_PANE, OnNextPaneCmd)
  ON_UPDATE_COMMAND_UI_RANGE(ID_NEXT_PANE, ID_PREV_PANE, OnUpdateNextPaneMenu)
END_MESSAGE_MAP()

CView::~CView() {
  if (m_pDocument) m_pDocument->RemoveView(this);
}

BOOL CView::PreCreateWindow(CREATESTRUCT& cs) {
  // Views are drawn over their whole area; siblings (splitter bars, other panes) keep theirs.
  cs.style |= WS_CLIPSIBLINGS;
  return CWnd::PreCreateWindow(cs);
}

int CView::OnCreate(LPCREATESTRUCT lpcs) {
  if (CWnd::OnCreate(lpcs) == -1) return -1;
  // The cast is unchecked, so whoever creates a view must pass a CCreateContext or null as the
  // creation parameter.
  auto* context = static_cast<CCreateContext*>(lpcs->lpCreateParams);
  if (context && context->m_pCurrentDoc) context->m_pCurrentDoc->AddView(this);
  return 0;
}

void CView::OnDestroy() {
  CFrameWnd* frame = GetParentFrame();
  // Done before the base handler, so that the frame does not keep a pointer to a view about to
  // delete itself.
  if (frame && frame->GetActiveView() == this) frame->SetActiveView(nullptr, FALSE);
  CWnd::OnDestroy();
}

void CView::PostNcDestroy() { delete this; }

LRESULT CView::OnInitialUpdateMessage(WPARAM, LPARAM) {
  OnInitialUpdate();
  return 0;
}

void CView::OnInitialUpdate() { OnUpdate(nullptr, 0, nullptr); }

void CView::OnUpdate(CView* pSender, LPARAM, CObject*) {
  // The sender is taken to have drawn its own change already; a null sender, as from
  // OnInitialUpdate, repaints the view.
  if (pSender != this) Invalidate(TRUE);
}

void CView::OnPaint() {
  CPaintDC dc(this);
  OnPrepareDC(&dc);
  OnDraw(&dc);
}

void CView::OnPrepareDC(CDC*, CPrintInfo* pInfo) {
  // With a maximum of 0xFFFF only page 1 prints: at page 2 the flag is cleared and OnFilePrint
  // leaves its loop before StartPage. Longer documents need a set maximum or an override.
  if (pInfo && pInfo->GetMaxPage() == 0xFFFF && pInfo->m_nCurPage != 1) pInfo->m_bContinuePrinting = FALSE;
}

void CView::OnPrint(CDC* pDC, CPrintInfo*) { OnDraw(pDC); }

void CView::OnActivateView(BOOL bActivate, CView* pActivateView, CView*) {
  if (!bActivate || pActivateView != this) return;
  // The view takes the focus when its window is the active one of the program.
  CWnd* top = GetTopLevelParent();
  if (top && top == CWnd::GetActiveWindow()) SetFocus();
}

int CView::OnMouseActivate(CWnd*, UINT, UINT) {
  const int result = static_cast<int>(Default());
  if (result == MA_NOACTIVATE || result == MA_NOACTIVATEANDEAT) return result;
  if (CFrameWnd* frame = GetParentFrame()) {
    CWnd* focus = CWnd::GetFocus();
    // Focus in a child of the view counts as the view's own, so clicking there does not pull it
    // away.
    if (frame->GetActiveView() == this && focus != this && !(focus && IsChild(focus))) {
      // Already active but without the focus: take it back.
      OnActivateView(TRUE, this, this);
    } else {
      frame->SetActiveView(this);
    }
  }
  return result;
}

CScrollBar* CView::GetScrollBarCtrl(int nBar) const {
  if (GetStyle() & (nBar == SB_HORZ ? WS_HSCROLL : WS_VSCROLL)) return nullptr;
  CWnd* parent = GetParent();
  const UINT id = static_cast<UINT>(GetDlgCtrlID());
  if (!parent || id < AFX_IDW_PANE_FIRST || id > AFX_IDW_PANE_LAST) return nullptr;
  const UINT pane = id - AFX_IDW_PANE_FIRST;
  // Pane ids run in rows of 16: offset 18 gives column 2 (18 % 16) and row 1 (18 / 16), so panes
  // in a column share a horizontal bar and those in a row a vertical one.
  const UINT scrollId = nBar == SB_HORZ ? AFX_IDW_HSCROLL_FIRST + pane % 16 : AFX_IDW_VSCROLL_FIRST + pane / 16;
  return dynamic_cast<CScrollBar*>(parent->GetDlgItem(static_cast<int>(scrollId)));
}

BOOL CView::OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) {
  if (CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  if (m_pDocument && m_pDocument->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo)) return TRUE;
  return RouteCmdToParents(nID, nCode, pExtra, pHandlerInfo);
}

CSplitterWnd* CView::GetParentSplitter(const CWnd* pWnd, BOOL bAnyState) {
  for (CWnd* parent = pWnd ? pWnd->GetParent() : nullptr; parent; parent = parent->GetParent()) {
    if (auto* splitter = dynamic_cast<CSplitterWnd*>(parent)) {
      // Only a splitter that is not minimised counts, unless any state will do.
      if (!bAnyState && splitter->GetParentFrame() && splitter->GetParentFrame()->IsIconic()) return nullptr;
      return splitter;
    }
    // The search ends at the nearest frame, so a splitter beyond it is not found.
    if (dynamic_cast<CFrameWnd*>(parent)) return nullptr;
  }
  return nullptr;
}

BOOL CView::OnNextPaneCmd(UINT nID) {
  CSplitterWnd* splitter = GetParentSplitter(this, FALSE);
  // FALSE leaves the command unhandled, so routing goes on to the document and the parents.
  if (!splitter) return FALSE;
  splitter->ActivateNext(nID == ID_PREV_PANE);
  return TRUE;
}

void CView::OnUpdateNextPaneMenu(CCmdUI* pCmdUI) {
  CSplitterWnd* splitter = GetParentSplitter(this, FALSE);
  pCmdUI->Enable(splitter && splitter->CanActivateNext(pCmdUI->m_nID == ID_PREV_PANE));
}
