// A plot drawn column by column: a column per item in the normal plot, a column per pixel in the overflow
// plot (the values of the items that fall into it gathered into one), runs of items without values as gaps,
// and, when the window shows annotations, a mark over each annotated item. The event-count, two-value event
// and two-value float windows draw their plots so, on the screen and on paper alike; what a column shows
// and how its values are gathered is each window's own (the hooks below).
#pragma once

#include <functional>

#include "workbench/plot/plotcanvas.h"
#include "workbench/plot/plotitems.h"

class CPlotColumns : public CPlotCanvas {
 public:
  using CPlotCanvas::CPlotCanvas;
  virtual ~CPlotColumns() = default;

  // The normal plot: count items from range.first, item i in logical column i. An item with values is
  // drawn as a column; the items without values that follow one another (up to the end of the walk) are
  // one gap run. Then, with `marks`, the annotated items with values.
  void WalkItems(const PlotItemRange& range, UINT count, bool marks);
  // The overflow plot: the items of the range up to walkLast. Where gapColumn(x) says that an item and the
  // rest of its pixel column have no values, a gap run starts: it takes the items without values that
  // follow, up to the column of the item after it. Otherwise the item's column group is gathered and drawn at
  // its column when at least one of its items had values. With `marks`, the annotated items with values
  // are marked at their column (the last column for items beyond it). On the screen only the columns of
  // the paint rectangle are walked (from the first column before them whose walk starts afresh).
  void WalkColumns(const PlotItemRange& range, double walkLast, const std::function<bool(double)>& gapColumn,
                   bool marks);
  // What the plot draws over the rest when a walk is done (a base line); nothing by default.
  virtual void EndPlot() {}

 protected:
  // Whether the item at x, within the data range, has values.
  virtual bool HasValue(double x) = 0;
  // Starts a column: forgets what was taken.
  virtual void Clear() = 0;
  // Adds the values of the item at x, within the data range, to the column; false when it has none.
  virtual bool Take(double x) = 0;
  // Draws the values taken as the column at logical x (an item, or a pixel column of the overflow plot).
  virtual void DrawColumn(int x, bool overflow) = 0;
  // A gap run of `width` logical columns from x.
  virtual void DrawGap(int x, int width, bool overflow) = 0;
  // An annotation mark at logical column x.
  virtual void DrawMark(int x, bool overflow) = 0;

 private:
  bool HasValueIn(const PlotItemRange& range, double x) { return range.InData(x) && HasValue(x); }
};
