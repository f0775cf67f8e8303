/*
 * Wraps a device context for one drawing of a plot. The constructor takes the plot height from the
 * mapping and, on the screen, sets the clipping and notes the paint rectangle that Meets and
 * ColumnsShown test against; the destructor undoes the brush and the clipping. On paper nothing is
 * skipped, and gaps stay blank until FillGapsOnPaper is called.
 */
#include "workbench/plot/plotcanvas.h"

#include <algorithm>
#include <cstdlib>

#include "workbench/plot/plotpaint.h"
#include "workbench/plot/rawbasewnd.h"

namespace {

constexpr COLORREF kAnnotationColor = RGB(255, 255, 0);

}  // namespace

CPlotCanvas::CPlotCanvas(CRawBaseWnd* wnd, CDC* dc, bool printer, COLORREF gapFallback)
    : m_wnd(wnd), m_dc(dc), m_printer(printer) {
  // Logical y runs upward, so the window extent is negative; the mapping must be set before a
  // canvas is built.
  h = -dc->GetWindowExt().cy;
  m_annotation.CreateSolidBrush(kAnnotationColor);
  if (printer) return;
  CreateGapBrush(m_gap, gapFallback);
  wnd->ClipToPlot(dc, nullptr);
  if (const CPaintDC* paint = dynamic_cast<const CPaintDC*>(dc)) {
    m_paint = paint->m_ps.rcPaint;
  } else {
    wnd->GetClientRect(&m_paint);
  }
}

CPlotCanvas::~CPlotCanvas() {
  if (m_previousBrush) m_dc->SelectObject(m_previousBrush);
  if (!m_printer) m_dc->SelectClipRgn(nullptr);
}

bool CPlotCanvas::Meets(int x1, int y1, int x2, int y2, int widen) const {
  if (m_printer) return true;
  // A horizontal line would give an empty rectangle, which meets nothing.
  if (y1 == y2) ++y2;
  CRect rect(x1, y1, x2, y2);
  m_dc->LPtoDP(&rect);
  rect.NormalizeRect();
  rect.InflateRect(widen, 0);
  return !(rect & m_paint).IsRectEmpty();
}

int CPlotCanvas::DeviceWidth(int x) const {
  POINT edges[2] = {{x, 0}, {x + 1, 0}};
  m_dc->LPtoDP(edges, 2);
  return std::abs(edges[1].x - edges[0].x);
}

bool CPlotCanvas::ColumnsShown(int& left, int& right) const {
  if (m_printer) return false;
  POINT edges[2] = {{m_paint.left, 0}, {m_paint.right, 0}};
  m_dc->DPtoLP(edges, 2);
  left = std::min(edges[0].x, edges[1].x);
  right = std::max(edges[0].x, edges[1].x);
  return true;
}

void CPlotCanvas::Fill(int x, int y, int width, int height, CBrush* brush) {
  if (brush != m_selected) {
    CBrush* previous = m_dc->SelectObject(brush);
    // Only the first brush replaced is the caller's; later ones came from Fill itself.
    if (!m_selected) m_previousBrush = previous;
    m_selected = brush;
  }
  m_dc->PatBlt(x, y, width, height, PATCOPY);
}

void CPlotCanvas::Mark(int x, int width) {
  if (Meets(x, 0, x + width, h, 1)) Fill(x, 0, width, h, &m_annotation);
}

void CPlotCanvas::Gap(int x, int width) { Gap(x, 0, width, h); }

void CPlotCanvas::Gap(int x, int y, int width, int height) {
  if (!m_printer || m_paperGaps) Fill(x, y, width, height, &m_gap);
}

void CPlotCanvas::FillGapsOnPaper(COLORREF fallback) {
  if (!m_printer || m_paperGaps) return;
  CreateGapBrush(m_gap, fallback);
  m_paperGaps = true;
}

void CPlotCanvas::LineTo(int x, int y) {
  // A skipped segment still moves the position, so the next one starts at the right point.
  const CPoint from = m_dc->GetCurrentPosition();
  if (Meets(std::min<int>(from.x, x), from.y, std::max<int>(from.x, x), y, 1))
    m_dc->LineTo(x, y);
  else
    m_dc->MoveTo(x, y);
}

void CPlotCanvas::BaseLine(int y) {
  if ((m_wnd->GetStyle() & CRawBaseWnd::XAxisBand) || !m_wnd->IsBaseLineOn()) return;
  const CSize extent = m_dc->GetWindowExt();
  const int width = m_dc->GetViewportExt().cx;
  // Makes one logical x unit one pixel, so that the line spans the full width; the old extent is
  // restored below.
  m_dc->SetWindowExt(width, extent.cy);
  m_dc->MoveTo(0, y);
  m_dc->LineTo(width, y);
  m_dc->SetWindowExt(extent);
}
