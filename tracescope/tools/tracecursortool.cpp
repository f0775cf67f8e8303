/*
 * Draws the pressed row's trace a second time on the offscreen page, moved by the vertical drag.
 * All of it happens in Show, which CTraceTool calls at the steps of the drag: it restores the
 * page, sets a scale from display points to pixels, then copies, shifts and draws the row's
 * points. Nothing in the recording changes.
 */
#include "tracescope/tools/tracecursortool.h"

#include <algorithm>

#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/traceview/tracevw.h"

IMPLEMENT_DYNCREATE(CTraceCursorTool, CTraceTool)

namespace {
constexpr UINT kTraceCursorStatusText = 5123;
}

void CTraceCursorTool::Show(BOOL bShow) {
  if (!IsDragging() || !m_pView) return;
  CRect page;
  m_pView->GetPageRect(&page);
  if (page.right == 0) return;
  const CDspFile* file = m_pView->GetDspFile();
  RestoreOffscreen();
  {
    // 1. Display points across, pixels down, as the page was drawn.
    CMarkContext dc(m_pView);
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* old = dc->SelectObject(&pen);
    int across = page.Width();
    if (!m_pView->IsShowAllData())
      across = GetRunningAppCfg().GetTimeScaleTypeMMs() ? m_pView->GetPagePointsForSpeed()
                                                         : m_pView->GetPagePointsForSeconds();
    // The mode must be set before the extents, which GDI ignores in MM_TEXT.
    dc->SetMapMode(MM_ANISOTROPIC);
    // With 2000 points across a page 1000 pixels wide, point 1000 lands on pixel 500. The lower
    // limit of 1 avoids an extent of 0, which gives no scale.
    dc->SetWindowExt(std::max(across, 1), page.Height());
    dc->SetViewportExt(page.Width(), page.Height());
    // 2.-3. The row's trace as last drawn, kept in its band when traces are clipped, then shifted.
    int count = 0;
    // A press outside the rows leaves a negative row and draws no trace.
    const CPoint* points = m_nAnchorRow >= 0 ? m_pView->GetRowPoints(m_nAnchorRow, &count) : nullptr;
    if (points && count > 0) {
      m_pPoints = new CPoint[static_cast<size_t>(count) + 1];
      CRect band;
      m_pView->GetChannelBand(&band, m_nAnchorRow);
      const bool clip = file && file->GetClipTraces();
      // A press at y 300 with the pointer now at 260 gives -40, which lifts the copy.
      const int shift = m_ptCurrent.y - m_ptAnchor.y;
      for (int i = 0; i < count; ++i) {
        m_pPoints[i] = points[i];
        // Clamped before the shift; the other way round the copy would be cut off at the row's own
        // band.
        if (clip) m_pPoints[i].y = std::clamp(static_cast<int>(m_pPoints[i].y), static_cast<int>(band.top),
                                              static_cast<int>(band.bottom));
        m_pPoints[i].y += shift;
      }
      dc->Polyline(m_pPoints, count);
      delete[] m_pPoints;
      m_pPoints = nullptr;
    }
    // The pen is destroyed before the context restores itself, so it must be deselected here.
    dc->SelectObject(old);
  }
  // 4. No read-out: its window stays hidden.
  if (!bShow) return;
  CString status;
  status.Format(LoadText(kTraceCursorStatusText), RowLabel(m_nAnchorRow).GetString());
  SetStatusText(status);
}
