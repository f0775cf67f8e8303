/*
 * Draws the range of a drag over one row while it lasts and opens the statistics dialog on it when
 * it ends. Show works during the drag and OnEndDrag at its end; both take the anchor point, the
 * current point and the row from the base class, and neither changes them.
 */
#include "tracescope/tools/freqcursortool.h"

#include <algorithm>
#include <utility>

#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdiobject.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/tools/freqcursordlg.h"
#include "tracescope/traceview/tracevw.h"

IMPLEMENT_DYNCREATE(CFreqCursorTool, CTraceTool)

namespace {
constexpr UINT kFreqCursorStatusText = 5124;
}

void CFreqCursorTool::Show(BOOL bShow) {
  if (!IsDragging() || !m_pView) return;
  const CDspFile* file = m_pView->GetDspFile();
  if (!file) return;
  RestoreOffscreen();
  // 1. The frame over the row under the pointer.
  int x1 = static_cast<int>(m_pView->PointToX(m_nAnchorPoint));
  // The added pixel keeps the two sides apart before the pointer has moved: both at 40 give 40 to
  // 41.
  int x2 = static_cast<int>(m_pView->PointToX(m_nPoint)) + 1;
  if (x1 > x2) std::swap(x1, x2);
  CRect band;
  m_pView->GetChannelBand(&band, m_nRow);
  const int y1 = std::min(band.top, band.bottom);
  const int y2 = std::max(band.top, band.bottom);
  {
    // 2.
    CMarkContext dc(m_pView);
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* oldPen = dc->SelectObject(&pen);
    CGdiObject* oldBrush = dc->SelectStockObject(NULL_BRUSH);
    const int y = m_pView->GetRowPosition(m_nRow);
    dc->MoveTo(x1, y);
    dc->LineTo(x2, y);
    dc->Rectangle(x1, y1, x2, y2);
    // The pen is a local object and must be out of the context before it is destroyed.
    dc->SelectObject(oldPen);
    if (oldBrush) dc->SelectObject(oldBrush);
  }
  // 3. The status text only: no read-out.
  if (!bShow) return;
  const CSDateTime begin = file->GetTimeAtPoint(m_nAnchorPoint);
  const CSDateTime end = file->GetTimeAtPoint(m_nPoint);
  // Dragging to the left makes the anchor the later time, so the difference is taken the other way
  // round to stay positive.
  const CSTimeSpan length = end > begin ? end - begin : begin - end;
  CString status;
  status.Format(LoadText(kFreqCursorStatusText), RowLabel(m_nRow).GetString(), CString(begin.AsString(1)).GetString(),
                CString(end.AsString(1)).GetString(), CString(length.AsString(5)).GetString());
  SetStatusText(status);
}

void CFreqCursorTool::OnEndDrag(BOOL bCompleted) {
  if (!bCompleted || !m_pView) return;
  // 1. A click without movement.
  if (m_nAnchorPoint == m_nPoint) {
    MessageBeep(MB_ICONWARNING);
    m_pView->Invalidate(TRUE);
    return;
  }
  // 2. The range, when it may be marked.
  CDspFile* file = m_pView->GetDspFile();
  const LONG first = std::min(m_nAnchorPoint, m_nPoint);
  const LONG last = std::max(m_nAnchorPoint, m_nPoint);
  if (!file || !file->CanMarkRange(first, last)) {
    MessageBeep(MB_ICONWARNING);
    return;
  }
  // Equal points were turned away above, so first lies below last, as the dialog demands.
  CFreqCursorDlg dialog(file, RowChannel(m_nRow), first, last, m_pView);
  dialog.DoModal();
  // 3. The marks go with the next paint.
  m_pView->Invalidate(TRUE);
}
