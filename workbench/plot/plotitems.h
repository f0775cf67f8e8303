// The x data items a plot window walks when it paints a plot or a printed page, and the pixel columns of
// the overflow plot, where more items than pixel columns fall into one column each.
//
// Item k of a walk lies at first + k * step. A screen plot walks the view (first = x min, last = x max); a
// printed page walks its items from the page's first x, and its column groups reach at most the page's last
// item position. Every plot window of the suite shares these walks: its own value source decides, through
// the callables passed in, which item has a value; the walks decide which items belong together.
#pragma once

#include <cmath>

#include "workbench/plot/saturatingcast.h"

struct PlotItemRange {
  double first = 0;    // x of the walk's first item: x min, or the page's first x
  double last = 0;     // the end of the view: x max, or the page's last item position
  double step = 1;     // the x step, above 0
  double dataMin = 0;  // the data range: items outside it have no value
  double dataMax = 0;
  double ratio = 1;    // pixel columns per item of the overflow plot (below 1 there)
  int width = 0;       // the plot's pixel columns, W

  double ItemX(long long k) const { return first + static_cast<double>(k) * step; }
  bool InData(double x) const { return dataMin <= x && x <= dataMax; }
  bool InView(double x) const { return x <= last; }
  // The pixel column of x, floor((x - first + step) * ratio / step); the plot width and beyond for items
  // past the right edge, which the plots and the cursor treat as the last column.
  int Column(double x) const { return SaturatingCast<int>(std::floor((x - first + step) * ratio / step)); }
  int LastColumnLimited(double x) const {
    const int column = Column(x);
    return column < width ? column : width - 1;
  }

  // The first item whose column is at least `column` (0 for columns at or before the first item's).
  long long FirstItemOfColumn(int column) const {
    if (column <= Column(ItemX(0))) return 0;
    long long k = SaturatingCast<long long>(std::ceil(column / ratio)) - 1;
    if (k < 0) k = 0;
    while (k > 0 && Column(ItemX(k - 1)) >= column) --k;
    while (Column(ItemX(k)) < column) ++k;
    return k;
  }

  // Where a walk of the overflow plot may begin instead of at the first item, and be in the state the whole
  // walk has there, for the columns from `column` on: the first item of a column at or before it whose
  // previous item has a value (hasValue(x)). A column group ends with that item, and the walk decides anew
  // at the next column, whatever came before. 0 when there is no such column.
  template <class HasValue>
  long long ResumeItem(int column, HasValue hasValue) const {
    long long k = FirstItemOfColumn(column);
    while (k > 0) {
      const double previous = ItemX(k - 1);
      if (InData(previous) && hasValue(previous)) return k;
      // Back to the first item of the previous column.
      const int previousColumn = Column(previous);
      for (--k; k > 0 && Column(ItemX(k - 1)) == previousColumn; --k) {
      }
    }
    return 0;
  }

  // The number of items of a gap run beginning at item k, which is a gap: it goes on, item by item, while
  // the items are gaps (isGap(x)), up to the end of the view.
  template <class IsGap>
  long long GapRunLength(long long k, IsGap isGap) const {
    long long m = 1;
    while (InView(ItemX(k + m)) && isGap(ItemX(k + m))) ++m;
    return m;
  }

  // The gap test of the overflow plot: true when every item from x to the end of its pixel column (or of
  // the view, or of the data) lacks a value; false as soon as one has a value (hasValue(x)).
  template <class HasValue>
  bool IsGapColumn(double x, HasValue hasValue) const {
    const int column = Column(x);
    for (long long k = 1; !hasValue(x + static_cast<double>(k - 1) * step); ++k) {
      const double next = x + static_cast<double>(k) * step;
      if (next > last || next > dataMax || Column(next) != column) return true;
    }
    return false;
  }

  // Takes the items of the column group that begins at item k: the item itself and the following items
  // while they lie in the view and the data and their column is the first one's or at least W (items
  // whose column reaches the plot width join the group being drawn). take(x) for each; returns the number
  // of items taken.
  template <class Take>
  long long TakeColumnGroup(long long k, Take take) const {
    const int column = Column(ItemX(k));
    long long m = 0;
    for (;;) {
      take(ItemX(k + m));
      const double next = ItemX(k + ++m);
      if (next > last || next > dataMax) return m;
      const int nextColumn = Column(next);
      if (nextColumn != column && nextColumn < width) return m;
    }
  }

  // The items of the cursor's pixel column for a read-out: forward from the cursor while in the view and
  // the data and in its column or past the right edge, then backward from the item before it while in the
  // view and the data and in its column or at least the last column. take(x) for each; from and to become
  // the first and the last x taken (the cursor's when none is taken backward).
  template <class Take>
  void TakeCursorColumn(double cursor, Take take, double& from, double& to) const {
    const int column = Column(cursor);
    long long k = 0;
    for (;;) {
      const double x = cursor + static_cast<double>(k) * step;
      take(x);
      to = x;
      const double next = cursor + static_cast<double>(++k) * step;
      if (next > last || next > dataMax) break;
      const int nextColumn = Column(next);
      if (nextColumn != column && nextColumn < width) break;
    }
    from = cursor;
    for (k = 1;; ++k) {
      const double x = cursor - static_cast<double>(k) * step;
      if (x < first || x < dataMin) break;
      const int previousColumn = Column(x);
      if (previousColumn != column && previousColumn < width - 1) break;
      take(x);
      from = x;
    }
  }
};
