#include "workbench/plot/plotcolumns.h"

#include <algorithm>
#include <climits>

#include "workbench/plot/rawbasewnd.h"
#include "workbench/plot/saturatingcast.h"

namespace {

// The logical column of item i of a normal plot; the items of a view fit an int, the cap only keeps a
// column and its right edge representable.
int ItemColumn(UINT i) { return static_cast<int>(std::min<UINT>(i, INT_MAX - 1)); }

}  // namespace

void CPlotColumns::WalkItems(const PlotItemRange& range, UINT count, bool marks) {
  for (UINT i = 0; i < count;) {
    const double x = range.ItemX(i);
    Clear();
    if (range.InData(x) && Take(x)) {
      DrawColumn(ItemColumn(i), false);
      ++i;
      continue;
    }
    UINT j = i + 1;
    while (j < count && !HasValueIn(range, range.ItemX(j))) ++j;
    DrawGap(ItemColumn(i), static_cast<int>(std::min<UINT>(j - i, INT_MAX)), false);
    i = j;
  }
  if (!marks) return;
  for (UINT i = 0; i < count; ++i) {
    const double x = range.ItemX(i);
    if (HasValueIn(range, x) && m_wnd->IsAnnotationAt(x)) DrawMark(ItemColumn(i), false);
  }
}

void CPlotColumns::WalkColumns(const PlotItemRange& range, double walkLast,
                               const std::function<bool(double)>& gapColumn, bool marks) {
  auto hasValue = [&](double x) { return HasValueIn(range, x); };
  // A repaint of a few columns (the newest item of a trend) walks from shortly before them to their end:
  // what lies further away cannot reach their pixels.
  int left = 0, right = 0;
  const bool limited = ColumnsShown(left, right);
  long long k = limited ? range.ResumeItem(left - 1, hasValue) : 0;
  while (range.ItemX(k) <= walkLast) {
    const double x = range.ItemX(k);
    const int column = range.Column(x);
    if (limited && column > right) break;
    if (!range.InData(x) || gapColumn(x)) {
      const long long m = range.GapRunLength(k, [&](double item) { return !hasValue(item); });
      // The run covers the columns up to the next item's, which holds a value (or lies beyond the walk).
      const int width = std::min(range.Column(range.ItemX(k + m)), range.width) - column;
      if (width > 0) DrawGap(column, width, true);
      k += m;
      continue;
    }
    Clear();
    bool taken = false;
    k += range.TakeColumnGroup(k, [&](double item) {
      if (range.InData(item) && Take(item)) taken = true;
    });
    if (taken) DrawColumn(column, true);
  }
  if (!marks) return;
  for (long long i = limited ? range.FirstItemOfColumn(left - 1) : 0; range.ItemX(i) <= walkLast; ++i) {
    const double x = range.ItemX(i);
    const int column = range.LastColumnLimited(x);
    if (limited && column > right) break;
    if (hasValue(x) && m_wnd->IsAnnotationAt(x)) DrawMark(column, true);
  }
}
