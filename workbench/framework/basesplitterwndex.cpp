// The splitter base with one split at a time, its orientation and the process-wide split flag.
#include "workbench/framework/basesplitterwndex.h"

#include "bedrock/assertion.h"
#include "platform/ui/frame.h"

namespace {

constexpr const char* kSplitterUnit = "splitterex";

}  // namespace

BOOL CBaseSplitterWndEx::s_bSplitted = FALSE;

BEGIN_MESSAGE_MAP(CBaseSplitterWndEx, CSplitterWnd)
  ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

CBaseSplitterWndEx::CBaseSplitterWndEx() = default;
CBaseSplitterWndEx::~CBaseSplitterWndEx() = default;

// Only stores the wanted orientation and changes no pane; DoKeyboardSplit and RemoveSplit read the
// two flags later.
void CBaseSplitterWndEx::SetSplitterOrientation(int rows, int columns) {
  m_bRowSplit = rows;
  m_bColSplit = columns;
}

void CBaseSplitterWndEx::GetSplitterOrientation(int& rows, int& columns) const {
  rows = m_bRowSplit;
  columns = m_bColSplit;
}

BOOL CBaseSplitterWndEx::IsSplitted() { return s_bSplitted; }
void CBaseSplitterWndEx::SetSplitted(int split) { s_bSplitted = split; }

// The deletion runs through this class's own DeleteRow or DeleteColumn, so their checks apply. The
// flags are cleared even when there was nothing to delete, so an orientation set beforehand for
// the next keyboard split is lost too.
void CBaseSplitterWndEx::RemoveSplit() {
  if (m_bRowSplit && m_nRows > 1) {
    DeleteRow(1);
  } else if (m_bColSplit && m_nCols > 1) {
    DeleteColumn(1);
  }
  s_bSplitted = FALSE;
  m_bRowSplit = FALSE;
  m_bColSplit = FALSE;
}

BOOL CBaseSplitterWndEx::SplitRow(int cyBefore) {
  // The old split has to go before the flags are set, because DeleteRow and DeleteColumn clear the
  // split flag and, once one row or column is left, its orientation. Going from two columns to two
  // rows thus ends with m_bColSplit FALSE and m_bRowSplit TRUE.
  if (m_nRows > 1) DeleteRow(1);
  if (m_nCols > 1) DeleteColumn(1);
  s_bSplitted = TRUE;
  m_bRowSplit = TRUE;
  return CSplitterWnd::SplitRow(cyBefore);
}

BOOL CBaseSplitterWndEx::SplitColumn(int cxBefore) {
  if (m_nRows > 1) DeleteRow(1);
  if (m_nCols > 1) DeleteColumn(1);
  s_bSplitted = TRUE;
  m_bColSplit = TRUE;
  return CSplitterWnd::SplitColumn(cxBefore);
}

void CBaseSplitterWndEx::DeleteRow(int rowDelete) {
  s_bSplitted = FALSE;
  // The last row can never be deleted. With two rows, 0 and 1 pass, while -1 and 2 return before
  // the framework is called.
  const bool valid = (GetStyle() & SPLS_DYNAMIC_SPLIT) && m_nRows > 1 && rowDelete >= 0 && rowDelete < m_nRows;
  KVT_ASSERT(valid, kSplitterUnit);
  if (!valid) return;
  CSplitterWnd::DeleteRow(rowDelete);
  // Reads the count after the framework's deletion has lowered it.
  if (m_nRows == 1) m_bRowSplit = FALSE;
}

void CBaseSplitterWndEx::DeleteColumn(int colDelete) {
  s_bSplitted = FALSE;
  const bool valid = (GetStyle() & SPLS_DYNAMIC_SPLIT) && m_nCols > 1 && colDelete >= 0 && colDelete < m_nCols;
  KVT_ASSERT(valid, kSplitterUnit);
  if (!valid) return;
  CSplitterWnd::DeleteColumn(colDelete);
  if (m_nCols == 1) m_bColSplit = FALSE;
}

CView* CBaseSplitterWndEx::PaneView(int row, int col) const {
  CWnd* pane = GetDlgItem(IdFromRowCol(row, col));
  return pane ? dynamic_cast<CView*>(pane->GetDlgItem(IdFromRowCol(row, col))) : nullptr;
}

void CBaseSplitterWndEx::DeleteView(int row, int col) {
  // The pane is looked up apart from its view, so a pane without a CView is still destroyed below.
  CWnd* pane = GetDlgItem(IdFromRowCol(row, col));
  CView* view = PaneView(row, col);
  KVT_ASSERT(view != nullptr, kSplitterUnit);
  CFrameWnd* frame = GetParentFrame();
  KVT_ASSERT(frame != nullptr, kSplitterUnit);
  if (frame && view && frame->GetActiveView() == view) {
    // This must come before DestroyWindow: ActivateNext finds its starting position from the pane
    // that holds the active view.
    ActivateNext(TRUE);
    // With no other pane to take over, the frame must not keep a view that is about to go.
    if (frame->GetActiveView() == view) frame->SetActiveView(nullptr, FALSE);
  }
  if (pane) pane->DestroyWindow();
}

void CBaseSplitterWndEx::ActivateNext(BOOL bPrev) {
  CFrameWnd* frame = GetParentFrame();
  KVT_ASSERT(frame != nullptr, kSplitterUnit);
  if (!frame) return;
  CView* active = frame->GetActiveView();
  int row = 0, col = 0;
  // The splitter's direct child is the pane window, not the view, hence the view's parent is
  // tested. An active view outside this splitter leaves everything as it is.
  if (!active || !IsChildPane(active->GetParent(), &row, &col)) return;
  StepPane(bPrev, row, col);
  CWnd* pane = GetPane(row, col);
  CWnd* next = pane ? pane->GetDlgItem(IdFromRowCol(row, col)) : nullptr;
  KVT_ASSERT(next != nullptr, kSplitterUnit);
  if (auto* view = dynamic_cast<CView*>(next)) frame->SetActiveView(view);
}

BOOL CBaseSplitterWndEx::DoKeyboardSplit() {
  int rows = m_nRows, cols = m_nCols, maxRows = m_nMaxRows, maxCols = m_nMaxCols;
  // The unwanted direction is reported as having one pane of at most one, which leaves no room to
  // split there. A single pane with maxima of 2 and 2 and only m_bRowSplit set gives
  // KeyboardSplit(1, 1, 2, 1). With both flags or neither, the real counts go through.
  if (m_bRowSplit && !m_bColSplit) {
    cols = 1;
    maxCols = 1;
  } else if (m_bColSplit && !m_bRowSplit) {
    rows = 1;
    maxRows = 1;
  }
  return KeyboardSplit(rows, cols, maxRows, maxCols);
}

BOOL CBaseSplitterWndEx::OnMouseWheel(UINT, short, CPoint) { return FALSE; }
