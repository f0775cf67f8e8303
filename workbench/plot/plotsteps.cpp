#include "workbench/plot/plotsteps.h"

#include <algorithm>
#include <climits>
#include <utility>

#include "workbench/plot/plotcanvas.h"
#include "workbench/plot/rawbasewnd.h"
#include "workbench/plot/saturatingcast.h"

CPlotSteps::CPlotSteps(CRawBaseWnd* wnd, CPlotCanvas& canvas, std::function<int(double)> code, int hole,
                       std::function<int(int)> y)
    : m_wnd(wnd), m_canvas(canvas), m_code(std::move(code)), m_hole(hole), m_y(std::move(y)), m_heights(64, INT_MIN) {}

int CPlotSteps::Y(int code) {
  if (code < 0 || code >= static_cast<int>(m_heights.size())) return m_y(code);
  int& height = m_heights[static_cast<size_t>(code)];
  if (height == INT_MIN) height = m_y(code);
  return height;
}

void CPlotSteps::WalkItems(double first, UINT count, double nextLast) {
  CDC* dc = m_canvas.DC();
  const bool printer = m_canvas.Printer();
  const bool annotations = m_wnd->IsShowAnnotationsOn() != FALSE;
  double step = 0, dataMin = 0, dataMax = 0;
  m_wnd->GetXDataRange(dataMin, dataMax, step);
  // Each item's code is asked for once: the walk looks one item ahead, and the next step starts there.
  UINT cached = UINT_MAX;
  int cachedCode = kNoLevel;
  auto xOf = [&](UINT i) { return first + static_cast<double>(i) * step; };
  auto codeOf = [&](UINT i) {
    if (i != cached) {
      cached = i;
      cachedCode = m_code(xOf(i));
    }
    return cachedCode;
  };
  // On paper an item at most two device pixels wide gets a mark two items wide.
  auto markWidth = [&](int column) { return printer && m_canvas.DeviceWidth(column) <= 2 ? 2 : 1; };
  bool afterGap = true;
  // Whether the pen's point ends a line, and whether holes lie between it and the item.
  bool open = false, afterHole = false;
  for (UINT i = 0; i < count;) {
    const double x = xOf(i);
    const int code = codeOf(i);
    const int column = static_cast<int>(std::min<UINT>(i, INT_MAX - 2));
    if (code == kNoLevel) {
      UINT j = i + 1;
      while (j < count && codeOf(j) == kNoLevel) ++j;
      const int width = static_cast<int>(std::min<UINT>(j - i, INT_MAX));
      if (m_canvas.Meets(column, 0, column + width, m_canvas.h, 0)) m_canvas.Gap(column, width);
      i = j;
      afterGap = true;
      open = afterHole = false;
      continue;
    }
    const bool nextCounts = xOf(i + 1) <= nextLast;
    const int next = nextCounts ? codeOf(i + 1) : kNoLevel;
    // The marks go first: what is drawn under the steps covers their lower parts. Each annotated item is
    // marked once: the first after a gap by itself, every other by the item before it.
    if (annotations) {
      if (afterGap && m_wnd->IsAnnotationAt(x)) m_canvas.Mark(column, markWidth(column));
      if (next != kNoLevel && m_wnd->IsAnnotationAt(xOf(i + 1))) m_canvas.Mark(column + 1, markWidth(column + 1));
    }
    afterGap = false;
    ++i;
    if (IsHole(code)) {
      afterHole = true;
      open = open && holeJoins;
      continue;
    }
    const int y = Y(code);
    const bool shown = m_canvas.Meets(column, 0, column + 1, m_canvas.h, 1);
    if (beforeStep && shown) beforeStep(column, code, y);
    if (open && afterHole)
      m_canvas.LineTo(column, y);
    else
      dc->MoveTo(column, y);
    open = true;
    afterHole = false;
    if (shown)
      dc->LineTo(column + 1, y);
    else
      dc->MoveTo(column + 1, y);
    if (next != kNoLevel && !IsHole(next)) dc->LineTo(column + 1, Y(next));
  }
}

void CPlotSteps::WalkColumns(const PlotItemRange& range, double walkLast,
                             const std::function<bool(double)>& gapColumn) {
  CDC* dc = m_canvas.DC();
  auto isGap = [this](double item) { return m_code(item) == kNoLevel; };
  // The line starts afresh at the first column, after a gap run and after a column without a step.
  bool restart = true;
  for (long long k = 0; range.ItemX(k) <= walkLast;) {
    const double x = range.ItemX(k);
    const int column = range.Column(x);
    if (!range.InData(x) || gapColumn(x)) {
      const long long m = range.GapRunLength(k, isGap);
      const int width = SaturatingCast<int>(static_cast<double>(m) * range.ratio);
      if (m_canvas.Meets(column - 1, 0, column + width + 1, m_canvas.h, 0)) m_canvas.Gap(column, width);
      k += m;
      restart = true;
      continue;
    }
    int highest = INT_MIN, lowest = INT_MAX, last = kNoLevel;
    k += range.TakeColumnGroup(k, [&](double item) {
      last = m_code(item);
      if (last == kNoLevel || IsHole(last)) return;
      const int y = Y(last);
      highest = std::max(highest, y);
      lowest = std::min(lowest, y);
    });
    if (highest == INT_MIN) {
      restart = true;
      continue;
    }
    if (beforeColumn && m_canvas.Meets(column, 0, column + 1, m_canvas.h, 0)) beforeColumn(column, last, highest, !restart);
    if (m_canvas.Meets(column - 2, 0, column + 3, m_canvas.h, 0)) {
      if (restart)
        dc->MoveTo(column, highest);
      else
        dc->LineTo(column, highest);
      dc->LineTo(column, lowest);
      dc->LineTo(column + 1, lowest);
    } else {
      dc->MoveTo(column + 1, lowest);
    }
    restart = false;
  }
}

void CPlotSteps::MarkColumns(const PlotItemRange& range, double walkLast) {
  if (!m_wnd->IsShowAnnotationsOn()) return;
  for (long long k = 0; range.ItemX(k) <= walkLast; ++k) {
    const double x = range.ItemX(k);
    if (!range.InData(x) || m_code(x) == kNoLevel || !m_wnd->IsAnnotationAt(x)) continue;
    m_canvas.Mark(range.LastColumnLimited(x), m_canvas.Printer() ? 2 : 1);
  }
}
