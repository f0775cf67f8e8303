#include "liveplot/graphs/liveplotwnd.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/gdiobject.h"
#include "workbench/plot/plotcanvas.h"
#include "workbench/plot/plotframe.h"
#include "workbench/plot/plotitems.h"

namespace {

const char kLivePlotUnit[] = "LivePlotWnd";

// The line and bar window: kind 0 to the context menu, the mouse stopped by Ctrl, an unmapped paint left
// alone.
GraphForm LivePlotForm() {
  GraphForm form;
  form.kind = 0;
  form.stopsWithCtrl = true;
  form.blanksUnmapped = false;
  return form;
}

}  // namespace

// The tools and the mapping of one plot: the values' heights, the out-of-range rule and the lines, which
// are drawn in device pixels whatever the mapping is.
class CLivePlotWnd::Plot : public CPlotCanvas {
 public:
  Plot(CLivePlotWnd* wnd, CDC* dc, bool printer) : CPlotCanvas(wnd, dc, printer, RGB(0, 0, 0)), m_wnd(wnd) {
    FillGapsOnPaper(RGB(0, 0, 0));
    lo = wnd->m_dYMin;
    hi = wnd->m_dYMax;
    line = wnd->m_bOutlineStyleOn != FALSE;
    xAxis = (wnd->m_dwStyle & XAxisBand) != 0;
    const bool colour = wnd->m_bColorStyleOn != FALSE;
    m_bar.CreateSolidBrush(colour ? wnd->m_crBand : RGB(0, 0, 0));
    m_pen.CreatePen(PS_SOLID, 1, colour ? wnd->m_crBand : RGB(0, 0, 0));
    m_black.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    m_outOfRange.CreatePen(PS_SOLID, 3, RGB(255, 0, 0));
    m_baseUnclamped = Map(0);
    b = printer ? std::clamp(m_baseUnclamped, 0, h) : m_baseUnclamped;
  }

  // The height of a value without clamping, rounded half away from zero.
  int Map(double v) const {
    if (!(hi > lo)) return 0;
    const double y = h * (v - lo) / (hi - lo);
    return SaturatingCast<int>(y > 0 ? y + 0.5 : y - 0.5);
  }
  int Y(double v) const { return Map(std::clamp(v, lo, hi)); }
  // Below and above the range with the value before it: drawn in the red pen.
  bool OutOfRange(double v, double previous) const {
    return (v < lo && previous < lo) || (v > hi && previous > hi);
  }
  // The out-of-range state of a value against the previous one, which it then becomes.
  bool Next(double v) {
    const bool out = OutOfRange(v, previous);
    previous = v;
    return out;
  }

  ~Plot() { Flush(); }

  void Bar(int x, int y) {
    if (y == b) return;
    Flush();
    Fill(x, b, 1, y - b, &m_bar);
  }
  void Gap(int x, int width) {
    Flush();
    CPlotCanvas::Gap(x, width);
  }
  // The base line, when it is on and either the X axis band is off or 0 lies in the Y range: on the screen
  // before the plot at b (at 1 when 0 lies outside the range or b is 0), on paper after it at b when b lay
  // in the plot, else at 0; across `width` logical units.
  void BaseLine(int width) {
    if (!m_wnd->IsBaseLineOn() || (xAxis && !(lo < 0 && 0 <= hi))) return;
    int y = b;
    if (m_printer)
      y = m_baseUnclamped >= 0 && m_baseUnclamped <= h ? b : 0;
    else if (lo > 0 || hi < 0 || b == 0)
      y = 1;
    Lines(CPoint(0, y), {{CPoint(width, y), &m_black}});
  }

  // A line from `from` through the points, each in its pen, in device pixels. The lines are kept until the
  // next fill or the plot's end and then drawn together, in their order, in one switch to device pixels.
  struct Part {
    CPoint to;
    CPen* pen;
  };
  void Lines(CPoint from, std::initializer_list<Part> parts) {
    Stroke line{m_points.size(), parts.size() + 1, {}};
    m_points.push_back(from);
    size_t k = 0;
    for (const Part& part : parts) {
      m_points.push_back(part.to);
      line.pens[k++] = part.pen;
    }
    m_lines.push_back(line);
  }
  CPen* PenFor(bool out) { return out ? &m_outOfRange : &m_pen; }

  double lo = 0, hi = 1;
  bool line = true;
  bool xAxis = false;
  int b = 0;
  double previous = 0;

 private:
  struct Stroke {
    size_t first, count;  // its points in m_points
    CPen* pens[2];        // the pen of each part
  };
  // Each part a line of its own, in device pixels (the pens' widths too), in one batch.
  void Flush() {
    if (m_lines.empty()) return;
    m_dc->LPtoDP(m_points.data(), static_cast<int>(m_points.size()));
    m_parts.clear();
    m_counts.clear();
    m_partPens.clear();
    for (const Stroke& line : m_lines) {
      for (size_t k = 1; k < line.count; ++k) {
        m_parts.push_back(&m_points[line.first + k - 1]);
        m_counts.push_back(2);
        m_partPens.push_back(line.pens[k - 1]);
      }
    }
    const int saved = m_dc->SaveDC();
    m_dc->SetMapMode(MM_TEXT);
    m_dc->SetWindowOrg(0, 0);
    m_dc->SetViewportOrg(0, 0);
    m_dc->Polylines(m_parts.data(), m_counts.data(), m_partPens.data(), static_cast<int>(m_parts.size()));
    m_dc->RestoreDC(saved);
    m_points.clear();
    m_lines.clear();
  }

  CLivePlotWnd* m_wnd;
  int m_baseUnclamped = 0;
  CBrush m_bar;
  CPen m_pen, m_black, m_outOfRange;
  std::vector<CPoint> m_points;
  std::vector<Stroke> m_lines;
  std::vector<const POINT*> m_parts;
  std::vector<int> m_counts;
  std::vector<CPen*> m_partPens;
};


IMPLEMENT_DYNAMIC(CLivePlotWnd, CBandWnd)

BEGIN_MESSAGE_MAP(CLivePlotWnd, CBandWnd)
  LP_GRAPH_WINDOW_MESSAGES()
END_MESSAGE_MAP()

CLivePlotWnd::CLivePlotWnd(CString title, CString unit, int outline)
    : CLPGraphWnd(title, unit, "00000.00", LivePlotForm()), m_bLineStyle(outline) {
  m_bCursorVisible = TRUE;
}

CLivePlotWnd::~CLivePlotWnd() = default;

void CLivePlotWnd::SetValueBuffer(CStepArray<double>* values) { LendToWindow(values, m_values); }

void CLivePlotWnd::SetTimeMode(int mode) {
  CLPGraphWnd::SetTimeMode(mode);
  if (!::IsWindow(m_hWnd)) return;
  Invalidate(TRUE);
  CRect client;
  GetClientRect(&client);
  SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
}

void CLivePlotWnd::InitializeXYTitlePlacement() {
  CLPGraphWnd::InitializeXYTitlePlacement();
  if (m_dwStyle & XAxisBand) m_uXAxisPlacement = m_bLargeFont ? 40 : 20;
}

int CLivePlotWnd::OnCreate(LPCREATESTRUCT create) {
  if (CLPGraphWnd::OnCreate(create) == -1) return -1;
  SetOutlineStyleOn(m_bLineStyle != 0);
  SetUnit(1);
  return 0;
}

double CLivePlotWnd::Eval(double x, int) {
  if (!m_values.Get() || (m_dXDataMin == 0 && m_dXDataMax == 0)) return 0;
  return StepValueAt(m_values, x);
}

const char* CLivePlotWnd::FormatYValue(double y) {
  if (!FormatMarker(m_strFormatted, y)) SwitchToScientificFmt(m_strFormatted, y);
  return m_strFormatted;
}

void CLivePlotWnd::DisplayWindowTitle(BOOL) {
  CString value;
  if (m_bCursorVisible) {
    double shown = DISCONT;
    if (CanShowCursorVal()) {
      shown = Eval(m_dCursorX, 0);
    } else if (IsXValid(m_dCursorX)) {
      double from = 0, to = 0;
      shown = GetCursorOverflowAmp(from, to);
    }
    value = FormatYValue(shown);
    value += CString(' ', 152);
  }
  TitleRowForm form;
  form.alarmMark = true;
  DrawTitleRow(m_bCursorVisible ? &value : nullptr, form);
}

void CLivePlotWnd::RedrawXYCoordinates(CDC*) {}

void CLivePlotWnd::RedrawCoordinates(CDC* dc) {
  RedrawXAxis(dc);
  CPlotFrame frame(dc, this, RowFrameLayout(dc), m_pTitleFont, kLivePlotUnit);
  frame.DrawYTicks(m_uNumYTicks);
  frame.DrawYRangeLabels(m_uNumYTicks, m_dYMin, m_dYMax, [this](double y) { return CString(FormatYValue(y)); });
}

void CLivePlotWnd::DoDrawPlot(CDC* dc) {
  DrawSteps(dc, false, m_dXMin, GetNumXDataItem(), GetNumXDataItem(), 0);
}

void CLivePlotWnd::PrDoDrawPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) {
  DrawSteps(dc, true, xStart, itemsOnPage, itemsPerPage, xStart + itemsOnPage * m_dXStep);
}

void CLivePlotWnd::DrawSteps(CDC* dc, bool printer, double first, UINT count, UINT plotSteps, double pageEnd) {
  const double step = m_dXStep;
  if (!(step > 0)) return;
  Plot plot(this, dc, printer);
  if (!printer) plot.BaseLine(SaturatingCast<int>(plotSteps));
  const auto x = [&](UINT i) { return first + i * step; };
  const auto gap = [&](double at) {
    if (printer ? !IsXValid(at) : at > m_dXDataMax) return true;
    return IsGapMarker(Eval(at, 0));
  };
  const auto nextCounts = [&](double next) {
    if (printer) {
      if (!(next < pageEnd) || !IsXValid(next)) return false;
    } else if (next > m_dXMax || next > m_dXDataMax) {
      return false;
    }
    const double v = Eval(next, 0);
    return !IsGapMarker(v) && !IsNoValueMarker(v);
  };
  for (UINT i = 0; i < count; ++i) {
    const double at = x(i);
    if (gap(at)) {
      UINT last = i;
      while (last + 1 < count && gap(x(last + 1))) ++last;
      plot.Gap(static_cast<int>(i), static_cast<int>(last - i + 1));
      i = last;
      continue;
    }
    const double v = Eval(at, 0);
    const bool out = plot.Next(v);
    int y = plot.Y(v);
    const int column = static_cast<int>(i);
    if (!plot.line) {
      plot.Bar(column, y);
      continue;
    }
    if (printer) {
      if (y == 0 && plot.xAxis) y = 1;
    } else {
      if (y == 0) y = 1;
      if (plot.xAxis && m_dYMin == 0 && plot.b == 0 && y == 1) y = 2;
    }
    const double next = at + step;
    const bool counts = nextCounts(next);
    bool horizontal = plot.DeviceWidth(column) > 1;
    if (!printer && horizontal && next <= m_dXMax && next <= m_dXDataMax && IsNoValueMarker(Eval(next, 0)))
      horizontal = false;
    const CPoint p1(column, y), p2(column + 1, y);
    if (counts) {
      const double nv = Eval(next, 0);
      const bool nextOut = plot.OutOfRange(nv, v);
      const CPoint p3(column + 1, plot.Y(nv));
      if (horizontal)
        plot.Lines(p1, {{p2, plot.PenFor(out)}, {p3, plot.PenFor(nextOut)}});
      else
        plot.Lines(p1, {{p3, plot.PenFor(nextOut)}});
    } else if (horizontal) {
      plot.Lines(p1, {{p2, plot.PenFor(out)}});
    }
  }
  // Across the page's steps, not the screen's.
  if (printer) plot.BaseLine(SaturatingCast<int>(plotSteps));
}

long long CLivePlotWnd::ColumnOf(double x, double first, double ratio) const {
  PlotItemRange columns;
  columns.first = first;
  columns.step = m_dXStep;
  columns.ratio = ratio;
  return columns.Column(x);
}

void CLivePlotWnd::DoDrawOverflowPlot(CDC* dc) {
  KVT_ASSERT(!CanShowCursorVal(), kLivePlotUnit);
  // The plot's item range stays the same through the paint.
  const PlotItemRange range = GetItemRange();
  DrawColumns(dc, false, m_dXMin, GetPxlToXUnitRatio(), m_dXMax, m_dXMax,
              [this, &range](double x) { return IsGroupDiscontinues(range, x) != FALSE; });
}

void CLivePlotWnd::PrDoDrawOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) {
  KVT_ASSERT(PrIsMoreXDataThenPixels(dc, itemsPerPage), kLivePlotUnit);
  const double step = m_dXStep;
  DrawColumns(dc, true, xStart, PrGetPxlToXUnitRatio(dc, itemsPerPage), xStart + (itemsPerPage - 1.0) * step,
              xStart + (itemsOnPage - 1.0) * step, [this, dc, xStart, itemsPerPage](double x) {
                return PrIsGroupDiscontinues(dc, x, xStart, itemsPerPage) != FALSE;
              });
}

void CLivePlotWnd::DrawColumns(CDC* dc, bool printer, double first, double ratio, double scanLast,
                               double drawLast, const std::function<bool(double)>& gapColumn) {
  const double step = m_dXStep;
  if (!(step > 0) || !(ratio > 0)) return;
  // One logical unit a device column across the plot.
  const CSize extent = dc->GetWindowExt();
  const int width = dc->GetViewportExt().cx;
  dc->SetWindowExt(width, extent.cy);
  {
    Plot plot(this, dc, printer);
    if (!printer) plot.BaseLine(width);
    const long long columns = width;
    const auto gap = [&](double at) {
      if (printer ? !IsXValid(at) : (at > m_dXDataMax || at < m_dXDataMin)) return true;
      return gapColumn(at);
    };
    PlotItemRange walk;
    walk.first = first;
    walk.step = step;
    walk.ratio = ratio;
    bool started = false;
    CPoint last;
    const long long steps = SaturatingCast<long long>(std::floor((drawLast - first) / step + 1e-9)) + 1;
    // The last step a column's scan may reach: neither beyond the scan's end nor beyond the data.
    const double limit = std::min(scanLast, m_dXDataMax);
    long long scanEnd = std::clamp<long long>(SaturatingCast<long long>(std::floor((limit - first) / step)), -1, steps - 1);
    while (scanEnd + 1 < steps && first + (scanEnd + 1) * step <= limit) ++scanEnd;
    while (scanEnd >= 0 && first + scanEnd * step > limit) --scanEnd;
    // The last step of the column of step i that its scan takes: the column's own steps, and from the plot's
    // last column on every step after it.
    const auto columnScanEnd = [&](long long i, long long column) {
      long long end = steps - 1;
      if (column < columns - 1) {
        end = std::min(end, walk.FirstItemOfColumn(SaturatingCast<int>(column + 1)) - 1);
        if (end + 1 < steps && walk.Column(first + (end + 1) * step) >= columns) end = steps - 1;
      }
      return std::max(i, std::min(end, scanEnd));
    };
    for (long long i = 0; i < steps; ++i) {
      const double at = first + i * step;
      if (gap(at)) {
        // A gap step in or beyond the data leaves the rest of its column gaps too: the run goes on from the
        // column's last step, so that a long gap is tested once a column.
        const auto columnEnd = [&](long long k) {
          if (first + k * step < m_dXDataMin) return k;
          const long long next = walk.FirstItemOfColumn(walk.Column(first + k * step) + 1) - 1;
          return std::min(std::max(next, k), steps - 1);
        };
        long long end = columnEnd(i);
        while (end + 1 < steps && gap(first + (end + 1) * step)) end = columnEnd(end + 1);
        const long long run = end - i + 1;
        plot.Gap(walk.Column(at), SaturatingCast<int>(std::ceil(run * ratio)));
        started = false;
        i = end;
        continue;
      }
      const long long column = walk.Column(at);
      const long long end = columnScanEnd(i, column);
      bool found = false;
      double value = 0;
      for (long long j = i; j <= end && !found; ++j) {
        const double v = Eval(first + j * step, 0);
        if (!IsGapMarker(v) && !IsNoValueMarker(v) && (plot.line || v != 0)) {
          found = true;
          value = v;
        }
      }
      i = end;
      if (!found) continue;
      const bool out = plot.Next(value);
      int y = plot.Y(value);
      const int c = SaturatingCast<int>(column);
      if (!plot.line) {
        plot.Bar(c, y);
        continue;
      }
      if (printer) {
        if (y == 0 && plot.xAxis) y = 1;
      } else {
        if (y == 0) y = 1;
        if ((!plot.xAxis || m_dYMin != 0) && plot.b == 0 && y == 1) y = 2;
      }
      const CPoint point(c, y);
      if (started) plot.Lines(last, {{point, plot.PenFor(out)}});
      started = true;
      last = point;
    }
    if (printer) plot.BaseLine(width);
  }
  dc->SetWindowExt(extent);
}

double CLivePlotWnd::GetCursorOverflowAmp(double& from, double& to) {
  KVT_ASSERT(!CanShowCursorVal() && m_bCursorVisible, kLivePlotUnit);
  const double step = m_dXStep;
  from = to = m_dCursorX;
  if (!(step > 0)) return DISCONT;
  const double ratio = GetPxlToXUnitRatio();
  const double first = m_dXMin;
  const long long column = ColumnOf(m_dCursorX, first, ratio);
  CRect client;
  GetClientRect(&client);
  const long long width = client.Width() - ((m_dwStyle & YAxisBand) ? static_cast<int>(m_uYAxisPlacement) : 0);
  double x = m_dCursorX;
  while (x >= m_dXMin && x >= m_dXDataMin) {
    const long long c = ColumnOf(x, first, ratio);
    if (c != column && c < width - 1) break;
    x -= step;
  }
  from = x + step;
  bool counted = false, taken = false;
  double value = 0;
  for (x = from;; x += step) {
    const double v = Eval(x, 0);
    if (!IsGapMarker(v)) {
      counted = true;
      if (!taken && (m_bLineStyle || v != 0)) {
        taken = true;
        value = v;
      }
    }
    const double next = x + step;
    if (next > m_dXMax || next > m_dXDataMax) break;
    const long long c = ColumnOf(next, first, ratio);
    if (c != column && c < width) break;
  }
  to = x;
  if (!counted) return DISCONT;
  return taken ? value : 0;
}
