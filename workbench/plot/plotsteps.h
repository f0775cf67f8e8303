// The step line of a plot of levels (a hypnogram, a body position): per item a horizontal segment at the
// height of its level and a riser to the next item's level, or, in the overflow plot, per pixel column a
// vertical span from its highest to its lowest level and one pixel of step at the lowest. Items without a
// level are gap runs (the gap brush on the screen, blank on paper); an item with the window's "hole" code has
// no step and breaks the line. The yellow annotation marks stand over the annotated items. Every window that
// draws levels as steps walks its items with it; the codes, their heights and what a window fills under its
// steps are its own.
#pragma once

#include <functional>
#include <vector>

#include "platform/base/types.h"
#include "workbench/plot/plotitems.h"

class CPlotCanvas;
class CRawBaseWnd;

class CPlotSteps {
 public:
  static constexpr int kNoLevel = -1;

  // code(x): the level code of the item at x, kNoLevel outside the data range and for an item without a
  // level; hole: the code of an item without a step; y(code): the logical height of a level.
  CPlotSteps(CRawBaseWnd* wnd, CPlotCanvas& canvas, std::function<int(double)> code, int hole,
             std::function<int(int)> y);

  // Called for each item with a step before its segment is drawn, with the item's logical column, its code
  // and its height (a fill under the step).
  std::function<void(int column, int code, int y)> beforeStep;
  // An item with the hole code leaves the line open: the next step joins the pen's point instead of
  // starting afresh (the body position's undrawn items); else the line breaks there.
  bool holeJoins = false;
  // Codes 0 to 63 that are holes too, as bits (bit c: code c): a window's codes without a level of their
  // own, drawn as the hole code is. In the overflow plot they join no span, but a column's last item still
  // hands its own code to beforeColumn.
  unsigned long long extraHoles = 0;
  // Called for each pixel column with steps before its lines are drawn, with the column, the code of the
  // column's last item, the highest height of its steps and whether its line joins the column before
  // (no gap run and no column without a step between them).
  std::function<void(int column, int lastCode, int highest, bool joined)> beforeColumn;

  // The normal plot: count items from first, one logical unit each. The item after one counts for the
  // riser and the annotation marks while it lies at most at nextLast. A gap run reaching the last item ends
  // the drawing.
  void WalkItems(double first, UINT count, double nextLast);
  // The overflow plot, one logical unit per pixel column: the items of the range up to walkLast, the gap
  // columns found by gapColumn(x) (at an item in the data range).
  void WalkColumns(const PlotItemRange& range, double walkLast, const std::function<bool(double)>& gapColumn);
  // The annotation marks of the overflow plot, one pixel column wide (two on paper), over everything drawn.
  void MarkColumns(const PlotItemRange& range, double walkLast);

 private:
  CRawBaseWnd* m_wnd;
  CPlotCanvas& m_canvas;
  std::function<int(double)> m_code;
  int m_hole;
  std::function<int(int)> m_y;
  bool IsHole(int code) const {
    return code == m_hole || (code >= 0 && code < 64 && ((extraHoles >> code) & 1ULL) != 0);
  }
  // The heights of the codes 0 to 63 once asked for (the mapping does not change during a walk); INT_MIN
  // for those not asked for yet.
  int Y(int code);
  std::vector<int> m_heights;
};
