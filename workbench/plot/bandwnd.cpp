#include "workbench/plot/bandwnd.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "bedrock/assertion.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/plot/plotcanvas.h"
#include "workbench/plot/plotpaint.h"
#include "workbench/plot/plottitle.h"
#include "workbench/plot/saturatingcast.h"

namespace {

const char kBandWndUnit[] = "bandwnd";
// The title block's strings.
constexpr UINT kBandWndEpochString = 22189;
constexpr UINT kBandWndOfString = 22190;
constexpr UINT kBandWndGapString = 22191;

bool IsGap(double value) { return value == CBandWnd::DISCONT; }

}  // namespace

const double CBandWnd::DISCONT = 3.4028234663852886e38;
const double CBandWnd::POSINF = 3.4028232737618185e32;
double CBandWnd::NEGINF = -CBandWnd::POSINF;

IMPLEMENT_DYNAMIC(CBandWnd, CRawBaseWnd)

BEGIN_MESSAGE_MAP(CBandWnd, CRawBaseWnd)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------------------------------------
// One drawing of a plot, on the screen or on a page: the heights of values, the brushes and pens, and which
// parts meet the paint rectangle. Logical x is an item (normal plot) or a pixel column (overflow plot),
// logical y counts pixels (printer pixels on a page) up from the plot's bottom.

class CBandWnd::Plot : public CPlotCanvas {
 public:
  Plot(CBandWnd* wnd, CDC* dc, bool printer, bool overflow)
      : CPlotCanvas(wnd, dc, printer, overflow ? RGB(0, 0, 0) : wnd->m_crBand), m_wnd(wnd), m_overflow(overflow) {
    valid = wnd->m_dYMax > wnd->m_dYMin;
    y0 = ZeroY();
    outline = wnd->m_bOutlineStyleOn != FALSE;
    const COLORREF band = wnd->m_bColorStyleOn ? wnd->m_crBand : RGB(0, 0, 0);
    m_bar.CreateSolidBrush(band);
    // On the screen the lines are one device pixel wide in any mapping; on paper a pen is as wide as a
    // logical unit of the page's mapping.
    const int lineWidth = printer ? 1 : 0;
    m_outline.CreatePen(PS_SOLID, lineWidth, band);
    m_zero.CreatePen(PS_SOLID, lineWidth, RGB(0, 0, 0));
    m_previousPen = dc->SelectObject(&m_outline);
  }
  ~Plot() { m_dc->SelectObject(m_previousPen); }

  // The height of a value, clamped to the y range: rounded on the screen, truncated on paper.
  int Y(double v) const {
    const double lo = m_wnd->m_dYMin, hi = m_wnd->m_dYMax;
    v = std::clamp(v, lo, hi);
    const double y = h * (v - lo) / (hi - lo);
    return SaturatingCast<int>(m_printer ? y : y + 0.5);
  }
  // The height of an outline step at height y.
  int OutlineY(int y) const {
    const bool xAxis = (m_wnd->m_dwStyle & XAxisBand) != 0;
    if (m_printer) return y == 0 && xAxis ? 1 : y;
    int step = y == 0 ? 1 : y;
    // Over a zero line at the bottom the step stays visible.
    if (step == 1 && y0 == 0 && (!xAxis || m_wnd->m_dYMin != 0)) step = 2;
    return step;
  }
  // Whether an outline step of the item x at height y has its horizontal part: on the screen when the item
  // is at least 2 device pixels wide or the step lies at 0, on paper when the item is wider than a pixel.
  bool Horizontal(int x, int y) const {
    const int width = DeviceWidth(x);
    return m_printer ? width > 1 : width >= 2 || y == 0;
  }
  // The width of an annotation mark at x: one unit, but on paper two pixel columns of an overflow page and
  // two items where an item is at most 2 printer pixels wide.
  int MarkWidth(int x) const {
    if (!m_printer) return 1;
    return m_overflow || DeviceWidth(x) <= 2 ? 2 : 1;
  }

  // A bar from the zero line to y, one unit wide.
  void Bar(int x, int y) {
    if (Meets(x, y0, x + 1, y, 0)) Fill(x, y0, 1, y - y0, &m_bar);
  }
  // The zero line across the plot, drawn when the base line is on and either the x axis is off or
  // zero lies in the y range.
  void ZeroLine() {
    const CRawBaseWnd& w = *m_wnd;
    const double lo = m_wnd->m_dYMin, hi = m_wnd->m_dYMax;
    if (!valid || !w.IsBaseLineOn() || ((w.GetStyle() & XAxisBand) && !(lo < 0 && 0 <= hi))) return;
    int y = y0;
    if (m_printer) {
      if (y < 0 || y > h) y = 0;
    } else if (0 < lo || hi < 0 || y0 == 0) {
      y = 1;
    }
    CPen* previous = m_dc->SelectObject(&m_zero);
    m_dc->MoveTo(0, y);
    m_dc->LineTo(m_dc->GetWindowExt().cx, y);
    m_dc->SelectObject(previous);
  }

  int y0 = 0;
  bool valid = false;
  bool outline = true;

 private:
  int ZeroY() const {
    if (!valid) return 0;
    const double lo = m_wnd->m_dYMin, hi = m_wnd->m_dYMax;
    const double y = h * (0 - lo) / (hi - lo);
    if (m_printer) return SaturatingCast<int>(y);
    // Rounded half away from zero; it may lie outside the plot.
    return SaturatingCast<int>(y > 0 ? y + 0.5 : y - 0.5);
  }

  CBandWnd* m_wnd;
  bool m_overflow;
  CBrush m_bar;
  CPen m_outline, m_zero;
  CPen* m_previousPen = nullptr;
};

// ---------------------------------------------------------------------------------------------------------

CBandWnd::CBandWnd() = default;

CBandWnd::~CBandWnd() = default;

void CBandWnd::Repaint() {
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

void CBandWnd::SetYRange(double min, double max) {
  KVT_ASSERT(min < max, kBandWndUnit);
  if (min == m_dYMin && max == m_dYMax) return;
  m_dYMin = min;
  m_dYMax = max;
  if (!::IsWindow(m_hWnd)) return;
  CRect client;
  GetClientRect(&client);
  const int title = static_cast<int>(m_uTitlePlacement), yAxis = static_cast<int>(m_uYAxisPlacement);
  const int bottom = (m_dwStyle & XAxisBand) ? client.bottom - static_cast<int>(m_uXAxisPlacement) : client.bottom;
  InvalidateRect(CRect((m_dwStyle & YAxisBand) ? yAxis : 0, (m_dwStyle & TitleBand) ? title - 1 : 0, client.right,
                       bottom),
                 TRUE);
  if ((m_dwStyle & YAxisBand) && (m_dwStyle & YAxisLabels))
    InvalidateRect(CRect(0, (m_dwStyle & TitleBand) ? title : 0, yAxis - static_cast<int>(m_uTickLength), bottom),
                   TRUE);
}

void CBandWnd::GetYRange(double& min, double& max) const {
  min = m_dYMin;
  max = m_dYMax;
}

void CBandWnd::SetNumYTicks(UINT ticks) {
  m_uNumYTicks = ticks;
  Repaint();
}

void CBandWnd::SetUnit(int unit) {
  KVT_ASSERT(unit >= 0 && unit <= 2, kBandWndUnit);
  if (unit == m_nUnit) return;
  m_nUnit = unit;
  Repaint();
}

void CBandWnd::SetOutlineStyleOn(BOOL on) {
  if (on == m_bOutlineStyleOn) return;
  m_bOutlineStyleOn = on;
  Repaint();
}

void CBandWnd::SetColorStyleOn(BOOL on) {
  if (on == m_bColorStyleOn) return;
  m_bColorStyleOn = on;
  Repaint();
}

void CBandWnd::SetColor(COLORREF color) {
  if (color == m_crBand) return;
  m_crBand = color;
  if (m_bColorStyleOn) Repaint();
}

// ---------------------------------------------------------------------------------------------------------
// Values and texts

double CBandWnd::Eval(double x, int) {
  if ((100 < x && x < 150) || (300 < x && x < 500)) return DISCONT;
  return std::sin(x * 3.1415926536 / 180);
}

double CBandWnd::ValueAt(double x) {
  if (!IsXValid(x)) return DISCONT;
  const double value = Eval(x, 0);
  return std::isnan(value) ? DISCONT : value;
}

BOOL CBandWnd::IsAnnotationAt(double x) { return IsSampleAnnotation(x, !IsGap(ValueAt(x))); }

const char* CBandWnd::GetAnnotationTextAt(double x) { return SampleAnnotationText(m_strText, x, kBandWndUnit); }

const char* CBandWnd::FormatXValue(double x) { return FormatWholeX(m_strText, x); }

BOOL CBandWnd::GetNextXTick(double, double, double&) { return FALSE; }

const char* CBandWnd::FormatYValue(double y) {
  SwitchToScientificFmt(m_strText, y);
  return m_strText;
}

void CBandWnd::SwitchToScientificFmt(CString& text, double y) { FormatPlotNumber(text, y); }

double CBandWnd::ColumnValue(double sum, long long count) {
  if (count == 0) return DISCONT;
  const double value = ConvertPlotUnit(sum / static_cast<double>(count), m_nUnit, NEGINF);
  return std::isnan(value) ? DISCONT : value;
}

// ---------------------------------------------------------------------------------------------------------
// Title block

void CBandWnd::DisplayWindowTitle(BOOL) {
  if (!(m_dwStyle & TitleBand) || !::IsWindow(m_hWnd)) return;
  const CString epoch = KvtLoadString(kBandWndEpochString), of = KvtLoadString(kBandWndOfString),
                gap = KvtLoadString(kBandWndGapString);
  CPlotTitle title(this, GetBaseFont(), m_uTitlePlacement);
  title.Draw(0, "AL");
  CString text = "    " + epoch;
  CString number;
  if (m_bCursorVisible) {
    number.Format(" %04d", SaturatingCast<int>(m_dCursorX));
    text += number;
  }
  title.DrawPadded(title.Width("AL"), text, "    " + epoch + " 5978 ");
  number.Format(" %04d", SaturatingCast<int>(m_dXDataMax - m_dXDataMin + 1));
  title.DrawPadded(title.Width("AL    " + epoch + " 5978"), " " + of + number, " " + of + " 5978 ");
  int x = title.Width("AL    " + epoch + " 5978 " + of + " 5978");
  if (!m_bCursorVisible) {
    title.ClearFrom(x);
    return;
  }
  const bool normal = CanShowCursorVal() != FALSE;
  double value = DISCONT, from = m_dCursorX, to = m_dCursorX;
  // A cursor beyond the data (which DisplayCursor allows up to x max) stands on a gap, as the plot shows.
  if (IsXValid(m_dCursorX)) value = normal ? ValueAt(m_dCursorX) : GetCursorOverflowAmp(from, to);
  CString columns;
  if (!normal) columns.Format(" (%04d-%04d)", SaturatingCast<int>(from), SaturatingCast<int>(to));
  if (IsGap(value)) {
    x += title.Draw(x, "    " + gap + columns);
  } else {
    CString formatted;
    SwitchToScientificFmt(formatted, value);
    x += title.Draw(x, "    " + formatted + columns);
    if (m_bShowAnnotationsOn && IsAnnotationAt(m_dCursorX))
      x += title.Draw(x, CString("    ") + GetAnnotationTextAt(m_dCursorX));
  }
  title.ClearFrom(x);
}

double CBandWnd::GetCursorOverflowAmp(double& from, double& to) {
  KVT_ASSERT(!CanShowCursorVal(), kBandWndUnit);
  KVT_ASSERT(m_bCursorVisible, kBandWndUnit);
  KVT_ASSERT(IsXValid(m_dCursorX), kBandWndUnit);
  double sum = 0;
  long long count = 0;
  GetItemRange().TakeCursorColumn(
      m_dCursorX,
      [&](double x) {
        const double raw = Eval(x, 1);
        if (IsGap(raw) || std::isnan(raw)) return;
        sum += raw;
        ++count;
      },
      from, to);
  return ColumnValue(sum, count);
}

// ---------------------------------------------------------------------------------------------------------
// Painting

void CBandWnd::OnPaint() {
  PaintPlotWindow(
      false, [this](CDC* dc) { RedrawCoordinates(dc); }, [this](CDC* dc) { DoDrawPlot(dc); },
      [this](CDC* dc) { DoDrawOverflowPlot(dc); });
}

void CBandWnd::RedrawCoordinates(CDC* dc) {
  CPlotFrame frame(dc, this, GetFrameLayout(), GetBaseFont(), kBandWndUnit);
  frame.DrawAxes(nullptr);
  frame.DrawXTicks();
  frame.DrawYTicks(m_uNumYTicks);
  frame.DrawYRangeLabels(m_uNumYTicks, m_dYMin, m_dYMax, [this](double y) { return CString(FormatYValue(y)); });
}

void CBandWnd::DoDrawPlot(CDC* dc) { DrawPlot(dc, false); }

void CBandWnd::DoDrawOverflowPlot(CDC* dc) {
  KVT_ASSERT(!CanShowCursorVal(), kBandWndUnit);
  DrawPlot(dc, true);
}

BOOL CBandWnd::IsGroupDiscontinues(double x) {
  return ScreenGapColumn(x, [this](double item) { return !IsGap(ValueAt(item)); }, kBandWndUnit);
}

BOOL CBandWnd::IsGroupDiscontinues(const PlotItemRange& range, double x) {
  return range.IsGapColumn(x, [this](double item) { return !IsGap(ValueAt(item)); });
}

BOOL CBandWnd::PrIsGroupDiscontinues(CDC* dc, double x, double xStart, UINT itemsPerPage) {
  return PageGapColumn(
      dc, x, xStart, itemsPerPage, [this](double item) { return !IsGap(ValueAt(item)); }, kBandWndUnit);
}

// The plots of the screen and of a page walk the items alike; the Plot object holds what differs.
void CBandWnd::DrawPlot(CDC* dc, bool overflow) {
  if (!overflow) {
    Plot plot(this, dc, false, false);
    WalkItems(plot, m_dXMin, GetNumXDataItem());
    return;
  }
  Plot plot(this, dc, false, true);
  // One logical unit per pixel column.
  dc->SetWindowExt(dc->GetViewportExt().cx, dc->GetWindowExt().cy);
  const PlotItemRange range = GetItemRange();
  WalkColumns(plot, range, range.last, [this, &range](double x) { return IsGroupDiscontinues(range, x); });
}

void CBandWnd::WalkItems(Plot& plot, double first, UINT count) {
  const bool annotations = m_bShowAnnotationsOn != FALSE;
  // Each item's value is asked for once: the walk looks one item ahead, and the next step starts there.
  UINT cached = UINT_MAX;
  double cachedValue = DISCONT;
  auto xOf = [&](UINT i) { return first + static_cast<double>(i) * m_dXStep; };
  auto valueOf = [&](UINT i) {
    if (i != cached) {
      cached = i;
      cachedValue = ValueAt(xOf(i));
    }
    return cachedValue;
  };
  bool afterGap = true;
  for (UINT i = 0; i < count;) {
    const double x = xOf(i);
    const double v = valueOf(i);
    const int column = static_cast<int>(std::min<UINT>(i, INT_MAX - 1));
    if (IsGap(v)) {
      UINT j = i + 1;
      while (j < count && IsGap(valueOf(j))) ++j;
      plot.Gap(column, static_cast<int>(std::min<UINT>(j - i, INT_MAX)));
      i = j;
      afterGap = true;
      continue;
    }
    if (plot.valid) {
      const int y = plot.Y(v);
      if (plot.outline) {
        const double w = i + 1 < count ? valueOf(i + 1) : DISCONT;
        if (annotations) {
          if (afterGap && IsAnnotationAt(x)) plot.Mark(column, plot.MarkWidth(column));
          // The next item's mark goes first, so that the outline is drawn over it.
          if (!IsGap(w) && IsAnnotationAt(xOf(i + 1))) plot.Mark(column + 1, plot.MarkWidth(column + 1));
        }
        const int step = plot.OutlineY(y);
        plot.MoveTo(column, step);
        if (plot.Horizontal(column, y)) plot.LineTo(column + 1, step);
        if (!IsGap(w)) plot.LineTo(column + 1, plot.Y(w));
      } else {
        plot.Bar(column, y);
        if (annotations && IsAnnotationAt(x)) plot.Mark(column, plot.MarkWidth(column));
      }
    }
    afterGap = false;
    ++i;
  }
  plot.ZeroLine();
}

void CBandWnd::WalkColumns(Plot& plot, const PlotItemRange& range, double walkLast,
                           const std::function<bool(double)>& gapColumn) {
  auto hasValue = [this](double item) { return !IsGap(ValueAt(item)); };
  // A repaint of a few columns (the newest item of a trend) walks from shortly before them to shortly after
  // them: what lies further away cannot reach their pixels.
  int left = 0, right = 0;
  const bool limited = plot.ColumnsShown(left, right);
  long long k = limited ? range.ResumeItem(left - 3, hasValue) : 0;
  const long long firstMark = limited ? range.FirstItemOfColumn(left - 1) : 0;
  // The outline starts afresh at the first column and after a column without a value.
  bool restart = true;
  while (range.ItemX(k) <= walkLast) {
    const double x = range.ItemX(k);
    const int column = range.Column(x);
    // The first column beyond the paint rectangle is still drawn: the outline's line into it crosses it.
    const bool last = limited && column > right + 1;
    if (!range.InData(x) || gapColumn(x)) {
      const long long m = range.GapRunLength(k, [&](double item) { return !hasValue(item); });
      plot.Gap(column, SaturatingCast<int>(std::ceil(static_cast<double>(m) * range.ratio)));
      k += m;
      restart = true;
    } else {
      double sum = 0;
      long long count = 0;
      k += range.TakeColumnGroup(k, [&](double item) {
        const double raw = Eval(item, 1);
        if (IsGap(raw) || std::isnan(raw)) return;
        sum += raw;
        ++count;
      });
      const double value = ColumnValue(sum, count);
      if (IsGap(value) || !plot.valid) {
        restart = true;
      } else if (plot.outline) {
        const int y = plot.OutlineY(plot.Y(value));
        if (restart)
          plot.MoveTo(column, y);
        else
          plot.LineTo(column, y);
        restart = false;
      } else {
        plot.Bar(column, plot.Y(value));
      }
    }
    if (last) break;
  }
  if (m_bShowAnnotationsOn) {
    for (long long i = firstMark; range.ItemX(i) <= walkLast; ++i) {
      const double x = range.ItemX(i);
      const int column = range.LastColumnLimited(x);
      if (limited && column > right + 1) break;
      if (!hasValue(x) || !IsAnnotationAt(x)) continue;
      plot.Mark(column, plot.MarkWidth(column));
    }
  }
  plot.ZeroLine();
}

void CBandWnd::PrWriteAnnotations(CDC* dc, const PlotItemRange& range, double walkLast, bool overflow) {
  if (!m_bShowAnnotationsOn) return;
  CPrintedAnnotations(dc).WriteItems(this, range, walkLast, overflow, [this](double x) { return !IsGap(ValueAt(x)); });
}

void CBandWnd::PrintPage(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) {
  PrintPlotPage(
      dc, itemsPerPage, [&] { PrDoDrawPlot(dc, xStart, itemsPerPage, itemsOnPage); },
      [&] { PrDoDrawOverflowPlot(dc, xStart, itemsPerPage, itemsOnPage); },
      [&] { PrRedrawCoordinates(dc, xStart, itemsPerPage); }, [&] { PrDisplayWindowTitle(dc); });
}

void CBandWnd::PrDoDrawPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) {
  const double pageLast = xStart + (static_cast<double>(itemsOnPage) - 1) * m_dXStep;
  {
    Plot plot(this, dc, true, false);
    WalkItems(plot, xStart, itemsOnPage);
  }
  PrWriteAnnotations(dc, PrGetItemRange(dc, xStart, itemsPerPage), pageLast, false);
}

void CBandWnd::PrDoDrawOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) {
  KVT_ASSERT(PrIsMoreXDataThenPixels(dc, itemsPerPage), kBandWndUnit);
  const PlotItemRange range = PrGetItemRange(dc, xStart, itemsPerPage);
  const double pageLast = xStart + (static_cast<double>(itemsOnPage) - 1) * m_dXStep;
  dc->SetWindowExt(dc->GetViewportExt().cx, dc->GetWindowExt().cy);
  {
    Plot plot(this, dc, true, true);
    WalkColumns(plot, range, pageLast, [&](double x) { return PrIsGroupDiscontinues(dc, x, xStart, itemsPerPage); });
  }
  PrWriteAnnotations(dc, range, pageLast, true);
}

void CBandWnd::PrRedrawCoordinates(CDC* dc, double xStart, UINT itemsPerPage) {
  CPen black(PS_SOLID, 1, RGB(0, 0, 0));
  CPlotFrame frame(dc, this, PrGetFrameLayout(dc, xStart, itemsPerPage), GetPrBaseFont(dc), kBandWndUnit);
  frame.DrawAxes(&black);
  frame.DrawXTicks();
  frame.DrawYTicks(m_uNumYTicks);
  frame.DrawYRangeLabels(m_uNumYTicks, m_dYMin, m_dYMax, [this](double y) { return CString(FormatYValue(y)); });
}

void CBandWnd::PrDisplayWindowTitle(CDC* dc) { PrintPlotTitle(dc, m_rcPrint, GetPrBaseFont(dc), "Band"); }

// ---------------------------------------------------------------------------------------------------------
// Mouse

void CBandWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  PlotButtonDown(m_bDragging, point);
  CRawBaseWnd::OnLButtonDown(nFlags, point);
}

void CBandWnd::OnMouseMove(UINT nFlags, CPoint point) {
  PlotMouseMove(m_bDragging, point);
  CRawBaseWnd::OnMouseMove(nFlags, point);
}

void CBandWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  PlotButtonUp(m_bDragging, point);
  CRawBaseWnd::OnLButtonUp(nFlags, point);
}
