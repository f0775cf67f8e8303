// Splitter windows: panes in rows and columns, shared scroll bars, split boxes and bars tracked with the
// mouse or the keyboard.
#include "platform/ui/splitter.h"

#include <algorithm>

#include "platform/ui/control.h"
#include "platform/ui/dc.h"
#include "platform/ui/frame.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/windowplace.h"

// Arranges child windows in a grid of rows and columns and lets the user move, add or remove the
// divisions. Wanted sizes are kept as ideal sizes in the row and column arrays; RecalcLayout turns
// them into current sizes and moves panes and scroll bars. A drag runs from StartTracking through
// OnMouseMove to StopTracking, which on acceptance splits or resizes; the arrow keys drive the
// same path by moving the pointer. Panes and scroll bars are found by child window id, so deleting
// a row means renumbering those after it.
IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BEGIN_MESSAGE_MAP(CSplitterWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_KEYDOWN()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_MESSAGE(WM_CANCELMODE, OnCancelMode)
  ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
END_MESSAGE_MAP()

namespace {

// The splitter's scroll bars go with their windows.
class SharedScrollBar : public CScrollBar {
 public:
  // Deletes the object, so it must come from new, as in CreateScrollBarCtrl. The splitter stores
  // no pointer to a bar; SetScrollStyle and DeleteAlong just destroy its window.
  void PostNcDestroy() override { delete this; }
};

// True for bothSplitterBox and the intersections here and in TracksColumns alike; those are the
// hits that move two trackers at once. The range tests rely on each family of hit codes being
// consecutive.
bool TracksRows(int ht) {
  return ht == CSplitterWnd::vSplitterBox || ht == CSplitterWnd::bothSplitterBox ||
         (ht >= CSplitterWnd::vSplitterBar1 && ht <= CSplitterWnd::vSplitterBar15) ||
         (ht >= CSplitterWnd::splitterIntersection1 && ht <= CSplitterWnd::splitterIntersection225);
}

bool TracksColumns(int ht) {
  return ht == CSplitterWnd::hSplitterBox || ht == CSplitterWnd::bothSplitterBox ||
         (ht >= CSplitterWnd::hSplitterBar1 && ht <= CSplitterWnd::hSplitterBar15) ||
         (ht >= CSplitterWnd::splitterIntersection1 && ht <= CSplitterWnd::splitterIntersection225);
}

// Every row (column) but the last takes its ideal size as far as there is room; the last takes the rest.
template <typename Info>
void LaySizes(Info* info, int count, int total, int gap) {
  int remaining = total;
  for (int i = 0; i < count - 1; ++i) {
    // Room for the gap is held back before the size is clamped, and the inner max keeps the upper
    // bound from going below zero, which std::clamp does not allow. With total 200, gap 7 and
    // ideals 60 and 500, the first row gets 60, the second 126 of the 133 left, and the third 0.
    info[i].nCurSize = std::clamp(info[i].nIdealSize, 0, std::max(remaining - gap, 0));
    remaining -= info[i].nCurSize + gap;
  }
  if (count > 0) info[count - 1].nCurSize = std::max(remaining, 0);
}

// The start of row (column) i inside the panes' area.
template <typename Info>
int StartOf(const Info* info, int i, int origin, int gap) {
  int at = origin;
  for (int k = 0; k < i; ++k) at += info[k].nCurSize + gap;
  return at;
}

// The view of a pane: the pane itself, or (for a pane window that holds its view) its child with the
// pane's own id.
CView* ViewOfPane(CWnd* pane) {
  if (!pane) return nullptr;
  if (auto* view = dynamic_cast<CView*>(pane)) return view;
  return dynamic_cast<CView*>(pane->GetDlgItem(pane->GetDlgCtrlID()));
}

}  // namespace

CSplitterWnd::CSplitterWnd() = default;

CSplitterWnd::~CSplitterWnd() {
  delete[] m_pRowInfo;
  delete[] m_pColInfo;
}

// The caller sets the counts and maxima first: the arrays are sized by the maxima, so a later
// split needs no reallocation, and scroll bars are made for the present counts. Fails for a
// splitter that already has a window.
BOOL CSplitterWnd::CreateCommon(CWnd* pParentWnd, SIZE sizeMin, DWORD dwStyle, UINT nID) {
  if (!pParentWnd || m_hWnd) return FALSE;
  m_sizeMin = sizeMin;
  m_bHasHScroll = (dwStyle & WS_HSCROLL) != 0;
  m_bHasVScroll = (dwStyle & WS_VSCROLL) != 0;
  delete[] m_pRowInfo;
  delete[] m_pColInfo;
  // Allocated before the window is created, so a size message that arrives during creation finds
  // them.
  m_pRowInfo = new CRowColInfo[static_cast<size_t>(m_nMaxRows)];
  m_pColInfo = new CRowColInfo[static_cast<size_t>(m_nMaxCols)];
  for (int i = 0; i < m_nMaxRows; ++i) m_pRowInfo[i] = CRowColInfo{sizeMin.cy, 0, 0};
  for (int i = 0; i < m_nMaxCols; ++i) m_pColInfo[i] = CRowColInfo{sizeMin.cx, 0, 0};
  // The scroll bars are windows of their own, not the splitter's.
  if (!CWnd::Create(nullptr, nullptr, dwStyle & ~(WS_HSCROLL | WS_VSCROLL), CRect(0, 0, 0, 0), pParentWnd, nID)) {
    return FALSE;
  }
  for (int row = 0; row < m_nRows && m_bHasVScroll; ++row) CreateScrollBarCtrl(SBS_VERT, AFX_IDW_VSCROLL_FIRST + row);
  for (int col = 0; col < m_nCols && m_bHasHScroll; ++col) CreateScrollBarCtrl(SBS_HORZ, AFX_IDW_HSCROLL_FIRST + col);
  return TRUE;
}

BOOL CSplitterWnd::Create(CWnd* pParentWnd, int nMaxRows, int nMaxCols, SIZE sizeMin, CCreateContext* pContext,
                          DWORD dwStyle, UINT nID) {
  if (nMaxRows < 1 || nMaxRows > 2 || nMaxCols < 1 || nMaxCols > 2 || !pContext || !pContext->m_pNewViewClass) {
    return FALSE;
  }
  m_nMaxRows = nMaxRows;
  m_nMaxCols = nMaxCols;
  m_nRows = m_nCols = 1;
  m_pDynamicViewClass = pContext->m_pNewViewClass;
  if (!CreateCommon(pParentWnd, sizeMin, dwStyle | SPLS_DYNAMIC_SPLIT, nID)) return FALSE;
  if (!CreateView(0, 0, m_pDynamicViewClass, CSize(0, 0), pContext)) {
    DestroyWindow();
    return FALSE;
  }
  RecalcLayout();
  return TRUE;
}

// Makes the grid but no panes; the caller fills each cell with CreateView. The limit of 16 fits
// the pane ids, which hold the column in id % 16, and the 15 bar codes that lie between 16 rows or
// columns. Minimum sizes are 0.
BOOL CSplitterWnd::CreateStatic(CWnd* pParentWnd, int nRows, int nCols, DWORD dwStyle, UINT nID) {
  if (nRows < 1 || nRows > 16 || nCols < 1 || nCols > 16) return FALSE;
  m_nMaxRows = m_nRows = nRows;
  m_nMaxCols = m_nCols = nCols;
  m_pDynamicViewClass = nullptr;
  return CreateCommon(pParentWnd, CSize(0, 0), dwStyle & ~SPLS_DYNAMIC_SPLIT, nID);
}

// Describes the pane a new one is modelled on: the active pane, or the top left one when none is
// active. The document comes from that pane's view, so a split hands the new view the same
// document.
CCreateContext CSplitterWnd::PaneContext() {
  CCreateContext context;
  CWnd* pane = GetActivePane();
  if (!pane) pane = GetPane(0, 0);
  CView* view = ViewOfPane(pane);
  context.m_pNewViewClass = m_pDynamicViewClass;
  context.m_pLastView = view;
  context.m_pCurrentDoc = view ? view->GetDocument() : nullptr;
  context.m_pNewDocTemplate = context.m_pCurrentDoc ? context.m_pCurrentDoc->GetDocTemplate() : nullptr;
  context.m_pCurrentFrame = GetParentFrame();
  return context;
}

BOOL CSplitterWnd::CreateView(int row, int col, CRuntimeClass* pViewClass, SIZE sizeInit, CCreateContext* pContext) {
  // The cell must lie inside the current counts and be empty, so a caller that adds a row raises
  // the count first.
  if (!m_hWnd || row < 0 || row >= m_nRows || col < 0 || col >= m_nCols || !pViewClass || GetPane(row, col)) {
    return FALSE;
  }
  CObject* object = pViewClass->CreateObject();
  auto* pane = dynamic_cast<CWnd*>(object);
  if (!pane) {
    delete object;
    return FALSE;
  }
  CCreateContext own;
  if (!pContext) {
    own = PaneContext();
    pContext = &own;
  }
  m_pColInfo[col].nIdealSize = sizeInit.cx;
  m_pRowInfo[row].nIdealSize = sizeInit.cy;
  // A view that fails deletes itself once its window is gone.
  if (!pane->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this,
                    static_cast<UINT>(IdFromRowCol(row, col)), pContext)) {
    return FALSE;
  }
  // The first pane's view is the one the frame starts with.
  CFrameWnd* frame = GetParentFrame();
  // An active view that the frame already has is left alone, so a pane created later does not take
  // over the activation.
  if (frame && !frame->GetActiveView() && row == 0 && col == 0) {
    if (CView* view = ViewOfPane(pane)) frame->SetActiveView(view, FALSE);
  }
  return TRUE;
}

BOOL CSplitterWnd::CreateScrollBarCtrl(DWORD dwStyle, UINT nID) {
  auto* bar = new SharedScrollBar;
  return bar->Create(dwStyle | WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, nID);
}

void CSplitterWnd::GetRowInfo(int row, int& cyCur, int& cyMin) const {
  if (row < 0 || row >= m_nMaxRows) return;
  cyCur = m_pRowInfo[row].nCurSize;
  cyMin = m_pRowInfo[row].nMinSize;
}

// Records the sizes and nothing more: the panes move at the next RecalcLayout. An index outside
// the maximum is ignored.
void CSplitterWnd::SetRowInfo(int row, int cyIdeal, int cyMin) {
  if (row < 0 || row >= m_nMaxRows) return;
  m_pRowInfo[row].nIdealSize = cyIdeal;
  m_pRowInfo[row].nMinSize = cyMin;
}

void CSplitterWnd::GetColumnInfo(int col, int& cxCur, int& cxMin) const {
  if (col < 0 || col >= m_nMaxCols) return;
  cxCur = m_pColInfo[col].nCurSize;
  cxMin = m_pColInfo[col].nMinSize;
}

void CSplitterWnd::SetColumnInfo(int col, int cxIdeal, int cxMin) {
  if (col < 0 || col >= m_nMaxCols) return;
  m_pColInfo[col].nIdealSize = cxIdeal;
  m_pColInfo[col].nMinSize = cxMin;
}

DWORD CSplitterWnd::GetScrollStyle() const {
  return (m_bHasHScroll ? WS_HSCROLL : 0) | (m_bHasVScroll ? WS_VSCROLL : 0);
}

// Creates or destroys bars for just the direction whose setting changes, as the loop conditions
// compare new with old. New bars have an empty rectangle until RecalcLayout places them, and this
// method does not call it.
void CSplitterWnd::SetScrollStyle(DWORD dwStyle) {
  const BOOL h = (dwStyle & WS_HSCROLL) != 0, v = (dwStyle & WS_VSCROLL) != 0;
  for (int col = 0; col < m_nCols && h != m_bHasHScroll; ++col) {
    if (h) {
      CreateScrollBarCtrl(SBS_HORZ, AFX_IDW_HSCROLL_FIRST + col);
    } else if (CWnd* bar = GetDlgItem(AFX_IDW_HSCROLL_FIRST + col)) {
      bar->DestroyWindow();
    }
  }
  for (int row = 0; row < m_nRows && v != m_bHasVScroll; ++row) {
    if (v) {
      CreateScrollBarCtrl(SBS_VERT, AFX_IDW_VSCROLL_FIRST + row);
    } else if (CWnd* bar = GetDlgItem(AFX_IDW_VSCROLL_FIRST + row)) {
      bar->DestroyWindow();
    }
  }
  m_bHasHScroll = h;
  m_bHasVScroll = v;
}

CWnd* CSplitterWnd::GetPane(int row, int col) const {
  if (!m_hWnd || row < 0 || row >= m_nRows || col < 0 || col >= m_nCols) return nullptr;
  return GetDlgItem(IdFromRowCol(row, col));
}

BOOL CSplitterWnd::IsChildPane(CWnd* pWnd, int* pRow, int* pCol) {
  if (!pWnd || pWnd->GetParent() != this) return FALSE;
  // Reverses the pane id, which has 16 values per row: offset 18 is row 1, column 2. A child whose
  // id falls outside the current grid is refused with the outputs untouched.
  const int id = pWnd->GetDlgCtrlID() - AFX_IDW_PANE_FIRST;
  if (id < 0 || id / 16 >= m_nRows || id % 16 >= m_nCols) return FALSE;
  if (pRow) *pRow = id / 16;
  if (pCol) *pCol = id % 16;
  return TRUE;
}

// Climbs from the frame's active view, or from the focus window when there is none, to the direct
// child of this splitter, so a view inside a pane window gives the pane window. Null when that
// child is no pane or the climb never meets the splitter.
CWnd* CSplitterWnd::GetActivePane(int* pRow, int* pCol) {
  CFrameWnd* frame = GetParentFrame();
  CWnd* active = frame ? frame->GetActiveView() : nullptr;
  if (!active) active = CWnd::GetFocus();
  for (CWnd* w = active; w; w = w->GetParent()) {
    if (w->GetParent() == this) return IsChildPane(w, pRow, pCol) ? w : nullptr;
  }
  return nullptr;
}

void CSplitterWnd::SetActivePane(int row, int col, CWnd* pWnd) {
  CWnd* pane = pWnd ? pWnd : GetPane(row, col);
  if (!pane) return;
  CFrameWnd* frame = GetParentFrame();
  if (CView* view = ViewOfPane(pane); view && frame) {
    frame->SetActiveView(view);
  } else {
    pane->SetFocus();
  }
}

// One direction of the grid: rows (their panes stacked, vertical scroll bars) or columns (side by side,
// horizontal scroll bars). The row and column operations are the same work along either.
struct CSplitterWnd::Axis {
  CSplitterWnd& s;
  bool rows;
  CRowColInfo* Info() const { return rows ? s.m_pRowInfo : s.m_pColInfo; }
  CRowColInfo* Across() const { return rows ? s.m_pColInfo : s.m_pRowInfo; }
  int& Count() const { return rows ? s.m_nRows : s.m_nCols; }
  int MaxCount() const { return rows ? s.m_nMaxRows : s.m_nMaxCols; }
  int AcrossCount() const { return rows ? s.m_nCols : s.m_nRows; }
  int Gap() const { return rows ? s.m_cySplitterGap : s.m_cxSplitterGap; }
  BOOL HasBars() const { return rows ? s.m_bHasVScroll : s.m_bHasHScroll; }
  int BarId(int i) const { return (rows ? AFX_IDW_VSCROLL_FIRST : AFX_IDW_HSCROLL_FIRST) + i; }
  DWORD BarStyle() const { return rows ? SBS_VERT : SBS_HORZ; }
  int Origin(const CRect& inside) const { return rows ? inside.top : inside.left; }
  // Pane i along this direction, j across it.
  int PaneId(int i, int j) const { return rows ? s.IdFromRowCol(i, j) : s.IdFromRowCol(j, i); }
  CWnd* Pane(int i, int j) const { return rows ? s.GetPane(i, j) : s.GetPane(j, i); }
  // Repeats the present ideal size across the split, because CreateView overwrites both ideal
  // sizes and would otherwise change that of the crossing row or column.
  CSize PaneSize(int size, int j) const {
    return rows ? CSize(Across()[j].nIdealSize, size) : CSize(size, Across()[j].nIdealSize);
  }
};

BOOL CSplitterWnd::SplitRow(int cyBefore) { return SplitAlong(Axis{*this, true}, cyBefore); }
BOOL CSplitterWnd::SplitColumn(int cxBefore) { return SplitAlong(Axis{*this, false}, cxBefore); }
void CSplitterWnd::DeleteRow(int rowDelete) { DeleteAlong(Axis{*this, true}, rowDelete); }
void CSplitterWnd::DeleteColumn(int colDelete) { DeleteAlong(Axis{*this, false}, colDelete); }

// The last row (column) keeps `before` pixels; the rest beyond a gap becomes the new one.
BOOL CSplitterWnd::SplitAlong(const Axis& a, int before) {
  if (!(GetStyle() & SPLS_DYNAMIC_SPLIT) || a.Count() >= a.MaxCount()) return FALSE;
  const int last = a.Count() - 1, added = a.Count();
  CRowColInfo* info = a.Info();
  // The new part gets what is left after the kept part and the gap: 300 split at 100 with a gap of
  // 7 gives 193. If either part falls below its minimum, the split is refused before anything has
  // changed.
  const int size = info[last].nCurSize - before - a.Gap();
  if (before < info[last].nMinSize || size < info[added].nMinSize) return FALSE;
  CCreateContext context = PaneContext();
  // Raised first because CreateView and GetPane reject a row or column beyond the count.
  ++a.Count();
  for (int j = 0; j < a.AcrossCount(); ++j) {
    const int row = a.rows ? added : j, col = a.rows ? j : added;
    if (!CreateView(row, col, m_pDynamicViewClass, a.PaneSize(size, j), &context)) {
      // Undoes a partial split. The panes made so far go while the count still includes them,
      // since Pane would return null once it is lowered.
      for (int made = 0; made < j; ++made) a.Pane(added, made)->DestroyWindow();
      --a.Count();
      return FALSE;
    }
  }
  info[last].nIdealSize = before;
  if (a.HasBars()) CreateScrollBarCtrl(a.BarStyle(), a.BarId(added));
  RecalcLayout();
  // Sent after the layout, so the views have their real size when they get their first update.
  for (int j = 0; j < a.AcrossCount(); ++j) a.Pane(added, j)->SendMessage(WM_INITIALUPDATE);
  return TRUE;
}

// The row's (column's) panes go; those after it move up one, their panes and scroll bars renumbered.
void CSplitterWnd::DeleteAlong(const Axis& a, int index) {
  if (!(GetStyle() & SPLS_DYNAMIC_SPLIT) || a.Count() <= 1 || index < 0 || index >= a.Count()) return;
  int row = 0, col = 0;
  // Moves the activation to the next row or column first, wrapping from the last to the first, so
  // that no pane about to be destroyed is the active one.
  if (GetActivePane(&row, &col) && (a.rows ? row : col) == index) {
    if (a.rows) {
      SetActivePane((row + 1) % m_nRows, col);
    } else {
      SetActivePane(row, (col + 1) % m_nCols);
    }
  }
  for (int j = 0; j < a.AcrossCount(); ++j) {
    if (a.rows) {
      DeleteView(index, j);
    } else {
      DeleteView(j, index);
    }
  }
  if (CWnd* bar = a.HasBars() ? GetDlgItem(a.BarId(index)) : nullptr) bar->DestroyWindow();
  // Ascending order matters: each row takes the number that the one before it has just given up.
  // Deleting row 0 of 2 gives row 1's panes, scroll bar and sizes the index 0.
  for (int i = index + 1; i < a.Count(); ++i) {
    for (int j = 0; j < a.AcrossCount(); ++j) {
      if (CWnd* pane = GetDlgItem(a.PaneId(i, j))) {
        // Found while the pane still has its old id, because ViewOfPane looks the inner view up by
        // it; both then get the same new id so that later lookups work.
        if (CView* view = ViewOfPane(pane); view && view != pane) view->SetDlgCtrlID(a.PaneId(i - 1, j));
        pane->SetDlgCtrlID(a.PaneId(i - 1, j));
      }
    }
    if (CWnd* bar = a.HasBars() ? GetDlgItem(a.BarId(i)) : nullptr) bar->SetDlgCtrlID(a.BarId(i - 1));
    a.Info()[i - 1] = a.Info()[i];
  }
  --a.Count();
  RecalcLayout();
}
void CSplitterWnd::DeleteView(int row, int col) {
  CWnd* pane = GetPane(row, col);
  if (!pane) return;
  CFrameWnd* frame = GetParentFrame();
  CView* view = ViewOfPane(pane);
  // The frame must not keep a view that is about to be destroyed. If stepping on leads back to the
  // same view, as with a single pane, the frame is left with none.
  if (frame && view && frame->GetActiveView() == view) {
    ActivateNext(FALSE);
    if (frame->GetActiveView() == view) frame->SetActiveView(nullptr, FALSE);
  }
  pane->DestroyWindow();
}

void CSplitterWnd::ActivateNext(BOOL bPrev) {
  int row = 0, col = 0;
  if (!GetActivePane(&row, &col)) return;
  StepPane(bPrev, row, col);
  SetActivePane(row, col);
}

// Walks row by row and wraps at the ends: in a 2 by 2 grid, forward from (0,1) goes to (1,0) and
// from (1,1) to (0,0), backward from (0,0) to (1,1).
void CSplitterWnd::StepPane(BOOL bPrev, int& row, int& col) const {
  if (bPrev) {
    if (--col < 0) {
      col = m_nCols - 1;
      if (--row < 0) row = m_nRows - 1;
    }
  } else if (++col >= m_nCols) {
    col = 0;
    if (++row >= m_nRows) row = 0;
  }
}

BOOL CSplitterWnd::CanActivateNext(BOOL) { return m_nRows * m_nCols > 1; }

BOOL CSplitterWnd::DoKeyboardSplit() { return KeyboardSplit(m_nRows, m_nCols, m_nMaxRows, m_nMaxCols); }

// Picks what the keyboard is to drag: existing bars come before split boxes, and a crossing or the
// double box before a single direction. The arguments decide this, not the members; FALSE if there
// is nothing to split or move.
BOOL CSplitterWnd::KeyboardSplit(int nRows, int nCols, int nMaxRows, int nMaxCols) {
  int ht = noHit;
  if (nRows > 1 && nCols > 1) {
    ht = splitterIntersection1;
  } else if (nRows > 1) {
    ht = vSplitterBar1;
  } else if (nCols > 1) {
    ht = hSplitterBar1;
  } else if (nMaxRows > 1 && nMaxCols > 1) {
    ht = bothSplitterBox;
  } else if (nMaxRows > 1) {
    ht = vSplitterBox;
  } else if (nMaxCols > 1) {
    ht = hSplitterBox;
  } else {
    return FALSE;
  }
  StartTracking(ht);
  // The pointer goes where a mouse would hold the tracker.
  CPoint point = m_rectTracker.CenterPoint();
  // OnKeyDown works from the pointer's position, so a pointer left elsewhere would make the
  // tracker jump at the first arrow key.
  if (TracksRows(ht)) point.y = m_rectTracker.top + m_ptTrackOffset.y;
  if (TracksColumns(ht)) point.x = (m_bTracking2 ? m_rectTracker2 : m_rectTracker).left + m_ptTrackOffset.x;
  ClientToScreen(&point);
  ::SetCursorPos(point.x, point.y);
  return TRUE;
}

// The panes' area: the client area without the strips for the shared scroll bars. A window smaller
// than a scroll bar gives an empty area rather than a negative one.
void CSplitterWnd::GetInsideRect(CRect& rect) const {
  GetClientRect(&rect);
  if (m_bHasVScroll) rect.right -= GetSystemMetrics(SM_CXVSCROLL);
  if (m_bHasHScroll) rect.bottom -= GetSystemMetrics(SM_CYHSCROLL);
  rect.right = std::max(rect.right, rect.left);
  rect.bottom = std::max(rect.bottom, rect.top);
}

// Gives client coordinates, or an empty rectangle for a box or bar that does not exist at present;
// PtInRect never matches that and OnDrawSplitter skips it. bothSplitterBox has no rectangle of its
// own, so the mouse cannot hit it.
void CSplitterWnd::GetHitRect(int ht, CRect& rect) const {
  CRect inside;
  GetInsideRect(inside);
  rect.SetRectEmpty();
  const bool dynamic = (GetStyle() & SPLS_DYNAMIC_SPLIT) != 0;
  if (ht == vSplitterBox) {
    if (dynamic && m_bHasVScroll && m_nRows < m_nMaxRows) {
      rect = CRect(inside.right, inside.top, inside.right + GetSystemMetrics(SM_CXVSCROLL), inside.top + m_cySplitter);
    }
  } else if (ht == hSplitterBox) {
    if (dynamic && m_bHasHScroll && m_nCols < m_nMaxCols) {
      rect =
          CRect(inside.left, inside.bottom, inside.left + m_cxSplitter, inside.bottom + GetSystemMetrics(SM_CYHSCROLL));
    }
  } else if (ht >= vSplitterBar1 && ht <= vSplitterBar15) {
    const int row = ht - vSplitterBar1;
    if (row < m_nRows - 1) {
      const int top = StartOf(m_pRowInfo, row, inside.top, m_cySplitterGap) + m_pRowInfo[row].nCurSize;
      rect = CRect(inside.left, top, inside.right, top + m_cySplitterGap);
    }
  } else if (ht >= hSplitterBar1 && ht <= hSplitterBar15) {
    const int col = ht - hSplitterBar1;
    if (col < m_nCols - 1) {
      const int left = StartOf(m_pColInfo, col, inside.left, m_cxSplitterGap) + m_pColInfo[col].nCurSize;
      rect = CRect(left, inside.top, left + m_cxSplitterGap, inside.bottom);
    }
  } else if (ht >= splitterIntersection1 && ht <= splitterIntersection225) {
    // Crossings are numbered 15 to a row, the same layout as in HitTest: offset 17 is row 1,
    // column 2. The rectangle is where the two bars overlap.
    const int row = (ht - splitterIntersection1) / 15, col = (ht - splitterIntersection1) % 15;
    CRect across, down;
    GetHitRect(vSplitterBar1 + row, across);
    GetHitRect(hSplitterBar1 + col, down);
    if (!across.IsRectEmpty() && !down.IsRectEmpty()) rect = CRect(down.left, across.top, down.right, across.bottom);
  }
}

int CSplitterWnd::HitTest(CPoint pt) const {
  CRect rect;
  for (int ht : {static_cast<int>(vSplitterBox), static_cast<int>(hSplitterBox)}) {
    GetHitRect(ht, rect);
    if (rect.PtInRect(pt)) return ht;
  }
  // Crossings are tested before bars: a crossing lies on both bars, and a bar found first would
  // move just one direction.
  for (int row = 0; row < m_nRows - 1; ++row) {
    for (int col = 0; col < m_nCols - 1; ++col) {
      GetHitRect(splitterIntersection1 + row * 15 + col, rect);
      if (rect.PtInRect(pt)) return splitterIntersection1 + row * 15 + col;
    }
  }
  for (int row = 0; row < m_nRows - 1; ++row) {
    GetHitRect(vSplitterBar1 + row, rect);
    if (rect.PtInRect(pt)) return vSplitterBar1 + row;
  }
  for (int col = 0; col < m_nCols - 1; ++col) {
    GetHitRect(hSplitterBar1 + col, rect);
    if (rect.PtInRect(pt)) return hSplitterBar1 + col;
  }
  return noHit;
}

void CSplitterWnd::StartTracking(int ht) {
  if (ht == noHit || m_bTracking) return;
  CRect inside;
  GetInsideRect(inside);
  m_rectLimit = inside;
  m_bTracking2 = FALSE;
  // The trackers: a bar across the panes for rows, one down the panes for columns.
  CRect across(inside.left, inside.top, inside.right, inside.top + m_cySplitter);
  CRect down(inside.left, inside.top, inside.left + m_cxSplitter, inside.bottom);
  CRect hit;
  if (ht >= vSplitterBar1 && ht <= vSplitterBar15) {
    GetHitRect(ht, hit);
    across.OffsetRect(0, hit.top - across.top);
    const int row = ht - vSplitterBar1;
    // The bar may move within the two rows it divides, so the others keep their sizes. Rows of 100
    // and 200 starting at 0 with a gap of 7 allow 0 to 307.
    m_rectLimit.top = StartOf(m_pRowInfo, row, inside.top, m_cySplitterGap);
    m_rectLimit.bottom = std::min<int>(inside.bottom, m_rectLimit.top + m_pRowInfo[row].nCurSize + m_cySplitterGap +
                                                          m_pRowInfo[row + 1].nCurSize);
  } else if (ht >= hSplitterBar1 && ht <= hSplitterBar15) {
    GetHitRect(ht, hit);
    down.OffsetRect(hit.left - down.left, 0);
    const int col = ht - hSplitterBar1;
    m_rectLimit.left = StartOf(m_pColInfo, col, inside.left, m_cxSplitterGap);
    m_rectLimit.right = std::min<int>(inside.right, m_rectLimit.left + m_pColInfo[col].nCurSize + m_cxSplitterGap +
                                                         m_pColInfo[col + 1].nCurSize);
  } else if (ht >= splitterIntersection1 && ht <= splitterIntersection225) {
    GetHitRect(ht, hit);
    if (hit.IsRectEmpty()) return;
    across.OffsetRect(0, hit.top - across.top);
    down.OffsetRect(hit.left - down.left, 0);
  } else if (ht != vSplitterBox && ht != hSplitterBox && ht != bothSplitterBox) {
    return;
  }
  if (TracksRows(ht)) {
    // With two trackers, m_rectTracker is the one for rows and m_rectTracker2 the one for columns;
    // a drag of columns alone uses m_rectTracker. Hence the choice by m_bTracking2 where the
    // column tracker is read.
    m_rectTracker = across;
    if (TracksColumns(ht)) {
      m_rectTracker2 = down;
      m_bTracking2 = TRUE;
    }
  } else {
    m_rectTracker = down;
  }
  // Held in the middle of the bar until a press says where.
  m_ptTrackOffset = CPoint(TracksColumns(ht) ? m_cxSplitter / 2 : 0, TracksRows(ht) ? m_cySplitter / 2 : 0);
  m_htTrack = ht;
  m_bTracking = TRUE;
  // Capture keeps mouse messages coming when the pointer leaves the window, and the focus brings
  // the arrow, Enter and Escape keys to OnKeyDown.
  SetCapture();
  SetFocus();
  OnInvertTracker(m_rectTracker);
  if (m_bTracking2) OnInvertTracker(m_rectTracker2);
}

void CSplitterWnd::StopTracking(BOOL bAccept) {
  if (!m_bTracking) return;
  // Cleared before the capture is released: the release brings WM_CAPTURECHANGED, whose handler
  // calls StopTracking(FALSE) and must find nothing left to stop, or the trackers would be
  // inverted once too often.
  m_bTracking = FALSE;
  if (CWnd::GetCapture() == this) ::ReleaseCapture();
  OnInvertTracker(m_rectTracker);
  if (m_bTracking2) OnInvertTracker(m_rectTracker2);
  if (!bAccept) return;
  CRect inside;
  GetInsideRect(inside);
  const CRect& columns = m_bTracking2 ? m_rectTracker2 : m_rectTracker;
  const int ht = m_htTrack;
  if (ht == vSplitterBox) {
    SplitRow(m_rectTracker.top - inside.top);
  } else if (ht == hSplitterBox) {
    SplitColumn(m_rectTracker.left - inside.left);
  } else if (ht == bothSplitterBox) {
    // The column offset is read before the first split creates windows and sends messages. With
    // one row and one column, SplitRow makes pane (1,0) and SplitColumn then makes (0,1) and
    // (1,1).
    const int x = columns.left - inside.left;
    SplitRow(m_rectTracker.top - inside.top);
    SplitColumn(x);
  } else if (ht >= vSplitterBar1 && ht <= vSplitterBar15) {
    TrackRowSize(m_rectTracker.top, ht - vSplitterBar1);
  } else if (ht >= hSplitterBar1 && ht <= hSplitterBar15) {
    TrackColumnSize(m_rectTracker.left, ht - hSplitterBar1);
  } else if (ht >= splitterIntersection1 && ht <= splitterIntersection225) {
    const int x = columns.left;
    TrackRowSize(m_rectTracker.top, (ht - splitterIntersection1) / 15);
    TrackColumnSize(x, (ht - splitterIntersection1) % 15);
  }
}

void CSplitterWnd::TrackRowSize(int y, int row) { TrackAlong(Axis{*this, true}, y, row); }
void CSplitterWnd::TrackColumnSize(int x, int col) { TrackAlong(Axis{*this, false}, x, col); }

// The bar after row (column) i starts at pos (client coordinates): the row takes the room up to it and
// the next one the rest; a row left below its minimum goes (in a dynamic splitter).
void CSplitterWnd::TrackAlong(const Axis& a, int pos, int i) {
  if (i < 0 || i >= a.Count() - 1) return;
  CRect inside;
  GetInsideRect(inside);
  CRowColInfo* info = a.Info();
  const int start = StartOf(info, i, a.Origin(inside), a.Gap());
  const int end = StartOf(info, i + 1, a.Origin(inside), a.Gap()) + info[i + 1].nCurSize;
  const int size = pos - start, rest = end - (pos + a.Gap());
  if (GetStyle() & SPLS_DYNAMIC_SPLIT) {
    // In that pair, with a minimum of 20, a bar at 10 removes row i, and one at 290 leaves 10 for
    // the next row and removes that instead. A static splitter skips this and lets a pane shrink
    // to 0.
    if (size < info[i].nMinSize) {
      DeleteAlong(a, i);
      return;
    }
    if (rest < info[i + 1].nMinSize) {
      DeleteAlong(a, i + 1);
      return;
    }
  }
  info[i].nIdealSize = std::max(size, 0);
  info[i + 1].nIdealSize = std::max(rest, 0);
  RecalcLayout();
}
void CSplitterWnd::OnInvertTracker(const CRect& rect) {
  if (rect.IsRectEmpty()) return;
  CDC* dc = GetDC();
  if (!dc) return;
  // DSTINVERT is its own inverse, so the same call draws and erases. Over a drag, each place must
  // therefore be inverted an even number of times.
  dc->PatBlt(rect.left, rect.top, rect.Width(), rect.Height(), DSTINVERT);
  ReleaseDC(dc);
}

void CSplitterWnd::RecalcLayout() {
  if (!m_hWnd || !m_pRowInfo || !m_pColInfo) return;
  CRect inside;
  GetInsideRect(inside);
  LaySizes(m_pRowInfo, m_nRows, inside.Height(), m_cySplitterGap);
  LaySizes(m_pColInfo, m_nCols, inside.Width(), m_cxSplitterGap);
  for (int row = 0; row < m_nRows; ++row) {
    const int top = StartOf(m_pRowInfo, row, inside.top, m_cySplitterGap);
    for (int col = 0; col < m_nCols; ++col) {
      // A cell of a static splitter that has not been filled yet has no pane and is passed over.
      if (CWnd* pane = GetPane(row, col)) {
        pane->MoveWindow(StartOf(m_pColInfo, col, inside.left, m_cxSplitterGap), top, m_pColInfo[col].nCurSize,
                         m_pRowInfo[row].nCurSize);
      }
    }
  }
  // The split boxes take the start of the first scroll bars.
  CRect box;
  GetHitRect(vSplitterBox, box);
  const int rowBox = box.Height();
  GetHitRect(hSplitterBox, box);
  const int colBox = box.Width();
  for (int row = 0; row < m_nRows && m_bHasVScroll; ++row) {
    if (CWnd* bar = GetDlgItem(AFX_IDW_VSCROLL_FIRST + row)) {
      // The first bar alone gives way to the box: a row of 200 with a box 7 high has its bar start
      // 7 lower and measure 193. Without a box the hit rectangle is empty and nothing is skipped.
      const int skip = row == 0 ? rowBox : 0;
      bar->MoveWindow(inside.right, StartOf(m_pRowInfo, row, inside.top, m_cySplitterGap) + skip,
                      GetSystemMetrics(SM_CXVSCROLL), std::max(m_pRowInfo[row].nCurSize - skip, 0));
    }
  }
  for (int col = 0; col < m_nCols && m_bHasHScroll; ++col) {
    if (CWnd* bar = GetDlgItem(AFX_IDW_HSCROLL_FIRST + col)) {
      const int skip = col == 0 ? colBox : 0;
      bar->MoveWindow(StartOf(m_pColInfo, col, inside.left, m_cxSplitterGap) + skip, inside.bottom,
                      std::max(m_pColInfo[col].nCurSize - skip, 0), GetSystemMetrics(SM_CYHSCROLL));
    }
  }
  Invalidate();
}

// Boxes and bars in the button face colour with raised edges; the corner between the scroll bars plain.
void CSplitterWnd::OnDrawSplitter(CDC* pDC, int nType, const CRect& rect) {
  if (!pDC || rect.IsRectEmpty()) return;
  pDC->FillSolidRect(&rect, GetSysColor(COLOR_3DFACE));
  if (nType != noHit) pDC->Draw3dRect(&rect, GetSysColor(COLOR_3DHIGHLIGHT), GetSysColor(COLOR_3DSHADOW));
}

void CSplitterWnd::OnPaint() {
  CPaintDC dc(this);
  CRect inside, client, rect;
  GetInsideRect(inside);
  GetClientRect(&client);
  // This corner has no area unless both kinds of scroll bar are on; otherwise OnDrawSplitter
  // returns at once.
  OnDrawSplitter(&dc, noHit, CRect(inside.right, inside.bottom, client.right, client.bottom));
  for (int ht : {static_cast<int>(vSplitterBox), static_cast<int>(hSplitterBox)}) {
    GetHitRect(ht, rect);
    OnDrawSplitter(&dc, ht, rect);
  }
  for (int row = 0; row < m_nRows - 1; ++row) {
    GetHitRect(vSplitterBar1 + row, rect);
    OnDrawSplitter(&dc, vSplitterBar1 + row, rect);
  }
  for (int col = 0; col < m_nCols - 1; ++col) {
    GetHitRect(hSplitterBar1 + col, rect);
    OnDrawSplitter(&dc, hSplitterBar1 + col, rect);
  }
}

void CSplitterWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  RecalcLayout();
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint point) {
  if (m_bTracking) return;
  const int ht = HitTest(point);
  if (ht == noHit) return;
  StartTracking(ht);
  if (!m_bTracking) return;
  // The tracker keeps the place where the mouse took hold of it.
  if (TracksRows(ht)) m_ptTrackOffset.y = point.y - m_rectTracker.top;
  if (TracksColumns(ht)) m_ptTrackOffset.x = point.x - (m_bTracking2 ? m_rectTracker2 : m_rectTracker).left;
}

void CSplitterWnd::OnMouseMove(UINT, CPoint point) {
  if (!m_bTracking) return;
  const CRect old = m_rectTracker, old2 = m_rectTracker2;
  if (TracksRows(m_htTrack)) {
    // The upper limit leaves room for the tracker's own height and never falls below the lower
    // one, as std::clamp requires, even when the area is smaller than the tracker.
    const int top = std::clamp<int>(point.y - m_ptTrackOffset.y, m_rectLimit.top,
                                    std::max<int>(m_rectLimit.top, m_rectLimit.bottom - m_rectTracker.Height()));
    m_rectTracker.OffsetRect(0, top - m_rectTracker.top);
  }
  if (TracksColumns(m_htTrack)) {
    CRect& columns = m_bTracking2 ? m_rectTracker2 : m_rectTracker;
    const int left = std::clamp<int>(point.x - m_ptTrackOffset.x, m_rectLimit.left,
                                     std::max<int>(m_rectLimit.left, m_rectLimit.right - columns.Width()));
    columns.OffsetRect(left - columns.left, 0);
  }
  if (!old.EqualRect(&m_rectTracker)) {  // EqualRect: clang finds != between two CRects ambiguous
    OnInvertTracker(old);
    OnInvertTracker(m_rectTracker);
  }
  if (m_bTracking2 && !old2.EqualRect(&m_rectTracker2)) {
    OnInvertTracker(old2);
    OnInvertTracker(m_rectTracker2);
  }
}

void CSplitterWnd::OnLButtonUp(UINT, CPoint point) {
  if (!m_bTracking) return;
  // Brings the tracker to the release point, which may differ from the last move.
  OnMouseMove(0, point);
  StopTracking(TRUE);
}

// While tracking: the arrows move the tracker (Ctrl: one pixel at a time), Enter ends it, Escape cancels.
void CSplitterWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (!m_bTracking) {
    CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
    return;
  }
  const int step = GetKeyState(VK_CONTROL) < 0 ? 1 : 8;
  CPoint point;
  ::GetCursorPos(&point);
  ScreenToClient(&point);
  switch (nChar) {
    case VK_RETURN:
      StopTracking(TRUE);
      return;
    case VK_ESCAPE:
      StopTracking(FALSE);
      return;
    case VK_LEFT: point.x -= step; break;
    case VK_RIGHT: point.x += step; break;
    case VK_UP: point.y -= step; break;
    case VK_DOWN: point.y += step; break;
    default: return;
  }
  // Going through OnMouseMove gives the arrow keys the same limits as the mouse. The pointer is
  // then moved along because the next key press starts from its position.
  OnMouseMove(0, point);
  ClientToScreen(&point);
  ::SetCursorPos(point.x, point.y);
}

// The shared scroll bars speak for every pane of their column (horizontal) or row (vertical).
void CSplitterWnd::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  ScrollAlong(Axis{*this, false}, WM_HSCROLL, MAKEWPARAM(nSBCode, nPos), pScrollBar);
}

void CSplitterWnd::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  ScrollAlong(Axis{*this, true}, WM_VSCROLL, MAKEWPARAM(nSBCode, nPos), pScrollBar);
}

void CSplitterWnd::ScrollAlong(const Axis& a, UINT message, WPARAM wParam, CScrollBar* bar) {
  if (!bar) return;
  // The bar's id gives its row or column. In a 2 by 2 grid the second vertical bar has index 1 and
  // its message goes to panes (1,0) and (1,1); an index outside the grid finds no pane.
  const int i = bar->GetDlgCtrlID() - a.BarId(0);
  for (int j = 0; j < a.AcrossCount(); ++j) {
    if (CWnd* pane = a.Pane(i, j)) pane->SendMessage(message, wParam, reinterpret_cast<LPARAM>(bar->m_hWnd));
  }
}
LRESULT CSplitterWnd::OnCancelMode(WPARAM, LPARAM) {
  StopTracking(FALSE);
  return 0;
}

// Once another window has the capture, the mouse messages of the drag no longer arrive here, so it
// is cancelled. The release in StopTracking also leads here and finds tracking already off.
LRESULT CSplitterWnd::OnCaptureChanged(WPARAM, LPARAM) {
  StopTracking(FALSE);
  return 0;
}
