#include "workbench/plot/event2fwnd.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>

#include "bedrock/assertion.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/plot/plotframe.h"
#include "workbench/plot/plotcolumns.h"
#include "workbench/plot/plotitems.h"
#include "workbench/plot/plotpaint.h"
#include "workbench/plot/plottitle.h"
#include "workbench/plot/saturatingcast.h"

namespace {

const char kUnit[] = "event2wdf";
constexpr COLORREF kOutOfRangeColor = RGB(255, 0, 0);
// The title block's strings and the sample annotation.
constexpr UINT kEpochString = 22205;
constexpr UINT kOfString = 22206;
constexpr UINT kGapString = 22207;
constexpr UINT kAnnotationString = 22208;
// The red mark of a pair outside the y range: its height, from 0.99 of the plot height upward.
constexpr int kOutOfRangeHeight = 5;

// The extremes of a column's pairs; FLT_MAX on either side means "not yet set".
struct Extremes {
  double low = -FLT_MAX;
  double high = FLT_MAX;
  bool set = false;
  void Take(double lo, double hi) {
    if (!set || lo < low) low = lo;
    if (!set || hi > high) high = hi;
    set = true;
  }
};

}  // namespace

IMPLEMENT_DYNAMIC(CEvent2FWnd, CRawBaseWnd)

BEGIN_MESSAGE_MAP(CEvent2FWnd, CRawBaseWnd)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------------------------------------
// One drawing of a plot, on the screen or on a page: the heights of values, the brushes, and which columns
// meet the paint rectangle. Logical x is an item (normal plot) or a pixel column (overflow plot), logical y
// counts pixels (printer pixels on a page) up from the plot's bottom.

class CEvent2FWnd::Plot : public CPlotColumns {
 public:
  // Gap runs take the band colour when the gap bitmap cannot be loaded.
  Plot(CEvent2FWnd* wnd, CDC* dc, bool printer) : CPlotColumns(wnd, dc, printer, wnd->m_crBand), m_wnd(wnd) {
    valid = wnd->m_dYMax > wnd->m_dYMin;
    m_band.CreateSolidBrush(wnd->m_crBand);
    if (printer) {
      m_equalHeight = static_cast<int>(wnd->ScrToPr(dc, 1, TRUE));
      return;
    }
    m_window.CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
    m_outOfRange.CreateSolidBrush(kOutOfRangeColor);
  }

  // The height of a value clamped to the y range, rounded half away from zero.
  int Y(double v) const {
    const double lo = m_wnd->m_dYMin, hi = m_wnd->m_dYMax;
    v = std::clamp(v, lo, hi);
    return SaturatingCast<int>(std::round(h * (v - lo) / (hi - lo)));
  }
  bool OutOfRange(double low, double high) const { return high < m_wnd->m_dYMin || low > m_wnd->m_dYMax; }

  // The band of a pair (low <= high) in the column x, one unit wide. On the screen the column is cleared
  // with the window colour below and above it, and a pair wholly outside the y range shows the red mark
  // on a cleared column; on paper only the band is drawn.
  void Band(int x, double low, double high) {
    if (!valid) return;
    if (OutOfRange(low, high)) {
      if (m_printer) return;
      // The column is cleared first, so that nothing painted there before stays beside the mark.
      Fill(x, 0, 1, h, &m_window);
      Fill(x, static_cast<int>(0.99 * h), 1, kOutOfRangeHeight, &m_outOfRange);
      outOfRange = true;
      return;
    }
    const int y1 = Y(low), y2 = Y(high);
    if (!m_printer) {
      if (y1 > 0) Fill(x, 0, 1, y1, &m_window);
      if (y2 < h) Fill(x, y2, 1, h - y2, &m_window);
    }
    Fill(x, y1, 1, y1 == y2 ? (m_printer ? m_equalHeight : 1) : y2 - y1, &m_band);
  }
  // The base line across the plot in dc's pen: a pixel above the plot's bottom on the screen, at its
  // bottom on paper; only without the x-axis band and with the base line on.
  void EndPlot() override {
    if (valid) BaseLine(m_printer ? 0 : 1);
  }

  bool valid = false;
  // Set when a red mark was painted on the screen.
  bool outOfRange = false;

 protected:
  bool HasValue(double x) override { return m_wnd->HasPair(x); }
  void Clear() override { m_pair = Extremes(); }
  bool Take(double x) override {
    double low = 0, high = 0;
    if (!m_wnd->PairAt(x, low, high)) return false;
    m_pair.Take(low, high);
    return true;
  }
  void DrawColumn(int x, bool) override {
    KVT_ASSERT(m_pair.low <= m_pair.high, kUnit);
    Band(x, m_pair.low, m_pair.high);
  }
  // A run of items without values; on paper it stays blank.
  void DrawGap(int x, int width, bool) override { Gap(x, width); }
  // An annotation mark over the whole plot height, only over a valid y range: two pixel columns wide on
  // an overflow page, else one unit.
  void DrawMark(int x, bool overflow) override {
    if (valid) Mark(x, m_printer && overflow ? 2 : 1);
  }

 private:
  CEvent2FWnd* m_wnd;
  Extremes m_pair;
  int m_equalHeight = 1;
  CBrush m_band, m_window, m_outOfRange;
};

// ---------------------------------------------------------------------------------------------------------

CEvent2FWnd::CEvent2FWnd() = default;

CEvent2FWnd::~CEvent2FWnd() = default;

void CEvent2FWnd::SetYRange(double min, double max) {
  KVT_ASSERT(min < max, kUnit);
  m_dYMin = min;
  m_dYMax = max;
  InvalidateYScale();
}

void CEvent2FWnd::GetYRange(double& min, double& max) const {
  min = m_dYMin;
  max = m_dYMax;
}

void CEvent2FWnd::SetNumYTicks(UINT ticks) {
  m_uNumYTicks = ticks;
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

void CEvent2FWnd::SetColor(COLORREF color) { m_crBand = color; }

// ---------------------------------------------------------------------------------------------------------
// Values and texts

BOOL CEvent2FWnd::EvalEv2(double x, double& low, double& high) {
  if ((100 < x && x < 150) || (300 < x && x < 500)) return FALSE;
  const int m = SaturatingCast<int>(x);
  const int r = m % 50;
  if (m % 2 != 0) {
    low = high = 0;
  } else {
    low = 49 - r;
    high = r + 51;
  }
  return TRUE;
}

bool CEvent2FWnd::PairAt(double x, double& low, double& high) {
  if (!IsXValid(x) || !EvalEv2(x, low, high)) return false;
  return !std::isnan(low) && !std::isnan(high);
}

bool CEvent2FWnd::HasPair(double x) {
  double low = 0, high = 0;
  return PairAt(x, low, high);
}

BOOL CEvent2FWnd::IsAnnotationAt(double x) { return HasPair(x) && SaturatingCast<int>(x) % 20 == 0; }

const char* CEvent2FWnd::GetAnnotationTextAt(double x) {
  KVT_ASSERT(IsAnnotationAt(x), kUnit);
  m_strText = KvtLoadString(kAnnotationString);
  return m_strText;
}

const char* CEvent2FWnd::FormatXValue(double x) { return FormatWholeX(m_strText, x); }

BOOL CEvent2FWnd::GetNextXTick(double, double, double&) { return FALSE; }

const char* CEvent2FWnd::FormatYValue(double y) {
  SwitchToScientificFmt(m_strText, y);
  return m_strText;
}

void CEvent2FWnd::SwitchToScientificFmt(CString& text, double y) { FormatPlotNumber(text, y); }

// ---------------------------------------------------------------------------------------------------------
// Title block

void CEvent2FWnd::DisplayWindowTitle(BOOL) {
  if (!(m_dwStyle & TitleBand) || !::IsWindow(m_hWnd)) return;
  const CString epoch = KvtLoadString(kEpochString), of = KvtLoadString(kOfString), gap = KvtLoadString(kGapString);
  CPlotTitle title(this, GetBaseFont(), m_uTitlePlacement);
  const int k = title.DrawEventFields(m_bCursorVisible != FALSE, m_dCursorX,
                                      SaturatingCast<int>(m_dXDataMax - m_dXDataMin + 1), "SAO", epoch, of);
  if (!m_bCursorVisible) return;
  const bool normal = CanShowCursorVal() != FALSE;
  double low = 0, high = 0, from = m_dCursorX, to = m_dCursorX;
  bool values = false;
  // A cursor beyond the data (which DisplayCursor allows up to x max) stands on a gap, as the plot shows.
  if (IsXValid(m_dCursorX))
    values = normal ? PairAt(m_dCursorX, low, high) : GetCursorOverflowAmp(from, to, low, high) != FALSE;
  CString text = "    " + gap;
  if (!values && !normal) text.AppendFormat(" (%04d-%04d)", SaturatingCast<int>(from), SaturatingCast<int>(to));
  if (values && normal) text.Format("    %.1f  %.1f", low, high);
  if (values && !normal)
    text.Format("    %.1f  %.1f (%04d\\%04d)", low, high, SaturatingCast<int>(from), SaturatingCast<int>(to));
  int k2 = -1;
  CString annotation;
  if (m_bShowAnnotationsOn) {
    k2 = title.Width("SAO    " + epoch + " 5978 " + of + (normal ? " 5978    57  57" : " 5978    57  57 (5978-5978) "));
    if (IsAnnotationAt(m_dCursorX)) annotation = "    " + CString(GetAnnotationTextAt(m_dCursorX));
  }
  title.DrawEventReadOut(k, values, text, "    " + gap + " (5697-5697)  ", k2, annotation);
}

BOOL CEvent2FWnd::GetCursorOverflowAmp(double& from, double& to, double& low, double& high) {
  KVT_ASSERT(!CanShowCursorVal(), kUnit);
  KVT_ASSERT(m_bCursorVisible, kUnit);
  KVT_ASSERT(IsXValid(m_dCursorX), kUnit);
  Extremes column;
  GetItemRange().TakeCursorColumn(
      m_dCursorX,
      [&](double x) {
        double lo = 0, hi = 0;
        if (PairAt(x, lo, hi)) column.Take(lo, hi);
      },
      from, to);
  low = column.low;
  high = column.high;
  return column.set ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------------------------
// Painting

void CEvent2FWnd::OnPaint() {
  PaintPlotWindow(
      true, [this](CDC* dc) { RedrawCoordinates(dc); }, [this](CDC* dc) { DoDrawPlot(dc); },
      [this](CDC* dc) { DoDrawOverflowPlot(dc); });
}

void CEvent2FWnd::RedrawCoordinates(CDC* dc) {
  CPlotFrame frame(dc, this, GetFrameLayout(), GetBaseFont(), kUnit);
  frame.DrawAxes(nullptr);
  frame.DrawXTicks();
  frame.DrawYTicks(m_uNumYTicks);
  frame.DrawYRangeLabels(m_uNumYTicks, m_dYMin, m_dYMax, [this](double y) { return CString(FormatYValue(y)); });
}

void CEvent2FWnd::DoDrawPlot(CDC* dc) {
  Plot plot(this, dc, false);
  DrawColumnPlot(plot, dc, false, [this](double x) { return HasPair(x); }, kUnit);
}

void CEvent2FWnd::DoDrawOverflowPlot(CDC* dc) {
  bool outOfRange = false;
  {
    Plot plot(this, dc, false);
    DrawColumnPlot(plot, dc, true, [this](double x) { return HasPair(x); }, kUnit);
    outOfRange = plot.outOfRange;
  }
  // The title block shows the same whatever the number of columns outside the range: drawn once.
  if (outOfRange) DisplayWindowTitle(FALSE);
}

BOOL CEvent2FWnd::IsGroupDiscontinues(double x) {
  return ScreenGapColumn(x, [this](double item) { return HasPair(item); }, kUnit);
}

BOOL CEvent2FWnd::PrIsGroupDiscontinues(CDC* dc, double x, double xStart, UINT itemsPerPage) {
  return PageGapColumn(dc, x, xStart, itemsPerPage, [this](double item) { return HasPair(item); }, kUnit);
}

void CEvent2FWnd::PrintPage(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) {
  PrintPlotPage(
      dc, itemsPerPage, [&] { PrDoDrawPlot(dc, xStart, itemsOnPage); },
      [&] { PrDoDrawOverflowPlot(dc, xStart, itemsPerPage, itemsOnPage); },
      [&] { PrRedrawCoordinates(dc, xStart, itemsPerPage); }, [&] { PrDisplayWindowTitle(dc); });
}

void CEvent2FWnd::PrDoDrawPlot(CDC* dc, double xStart, UINT itemsOnPage) {
  Plot plot(this, dc, true);
  PrDrawColumnPlot(plot, dc, xStart, itemsOnPage, itemsOnPage, false, m_dYMax > m_dYMin,
                   [this](double x) { return HasPair(x); }, kUnit);
}

void CEvent2FWnd::PrDoDrawOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) {
  Plot plot(this, dc, true);
  PrDrawColumnPlot(plot, dc, xStart, itemsPerPage, itemsOnPage, true, m_dYMax > m_dYMin,
                   [this](double x) { return HasPair(x); }, kUnit);
}

void CEvent2FWnd::PrRedrawCoordinates(CDC* dc, double xStart, UINT itemsPerPage) {
  CPen black(PS_SOLID, 1, RGB(0, 0, 0));
  CPlotFrame frame(dc, this, PrGetFrameLayout(dc, xStart, itemsPerPage), GetPrBaseFont(dc), kUnit);
  frame.DrawAxes(&black);
  frame.DrawXTicks();
  frame.DrawYTicks(m_uNumYTicks);
  frame.DrawYRangeLabels(m_uNumYTicks, m_dYMin, m_dYMax, [this](double y) { return CString(FormatYValue(y)); });
}

void CEvent2FWnd::PrDisplayWindowTitle(CDC* dc) { PrintPlotTitle(dc, m_rcPrint, GetPrBaseFont(dc), "SAO"); }

// ---------------------------------------------------------------------------------------------------------
// Mouse

void CEvent2FWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  PlotButtonDown(m_bDragging, point);
  CRawBaseWnd::OnLButtonDown(nFlags, point);
}

void CEvent2FWnd::OnMouseMove(UINT nFlags, CPoint point) {
  PlotMouseMove(m_bDragging, point);
  CRawBaseWnd::OnMouseMove(nFlags, point);
}

void CEvent2FWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  PlotButtonUp(m_bDragging, point);
  CRawBaseWnd::OnLButtonUp(nFlags, point);
}
