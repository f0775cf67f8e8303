// CLivePlotWnd: the graph window of a trend drawn as a line or as filled bars over time (the standard
// module's line and bar graphs, the heart-rate and spectral modules' graphs): a title row with the graph's
// name, its unit, the value at the cursor and, while the module's alarm is raised, the alarm mark; the plot
// over a Y axis with labelled ticks; the X axis with the times of the recording.
//
// The window draws its own axes and plot in a memory bitmap (Y ticks and labels over the common X axis);
// with one or more pixel columns a second the plot runs as steps, flat across each second, with several
// seconds a column one value a column (its first that counts: not a marker, and for bars not 0); the
// read-out of the title row then shows that value of the cursor's column. Gaps, and the seconds beyond the
// data, are hatched over the full plot height (the gap brush, solid black without its bitmap); a line
// part between two values out of the Y range on the same side is drawn in a red pen 3 pixels wide. The
// mouse tools, the keys and the scroll bar act through the workspace (lpgraphwnd.h); while Ctrl is held the
// mouse does nothing.
//
// The window is lent the module's array of one double per second (valuearray.h) and reads it as the data
// range says: step x holds the element at x truncated toward zero. Two markers stand instead of a value and
// are compared exactly: the gap marker CBandWnd::DISCONT (a second between recording sections, shown as
// "UNTERBRECHUNG" and hatched) and the no-value marker (1e-7 in single precision, shown as "Keine"). The
// plot is CBandWnd's, drawn through Eval; it draws a no-value second as its value.
//
// Built by the module (liveplot/modules/module.h) in this order: construct; SetStyle (31 for the graph that
// carries the X axis and the scroll bar, else 30); SetXDataRange (0, n - 1, 1), or (0, 0, 1) before the
// first value; SetStartTime; SetAutoModeOn (0); SetValueBuffer; SetYRange; SetColor; Create; SetHScrollOn;
// SetNumYTicks (5); SetLargeFont; SetAlarmStatus; then the workspace sets time scale, time mode and tool.
#pragma once

#include <functional>

#include "liveplot/graphs/lpgraphwnd.h"
#include "workbench/plot/bandwnd.h"

class CLivePlotWnd : public CLPGraphWnd<CBandWnd> {
  DECLARE_DYNAMIC(CLivePlotWnd)

 public:
  // outline: non-zero draws the values as a line, 0 as bars.
  CLivePlotWnd(CString title, CString unit, int outline);
  ~CLivePlotWnd() override;

  // Lends the window the module's array (null: none). The storage that later growth gives the array
  // reaches the window through the loan; the window never frees it.
  void SetValueBuffer(CStepArray<double>* values);
  // Stores the mode, invalidates the whole window and sends it a size message, so that its fonts are laid
  // out again.
  void SetTimeMode(int mode);

  // The common layout; with style bit 1 the X axis band becomes 20 pixels high, 40 in large mode.
  void InitializeXYTitlePlacement() override;
  // 0 without an array or with the data range 0 to 0; else the element at x truncated toward zero. The
  // flag is not used. Final: the plot reads its values through it call after call.
  double Eval(double x, int raw) final;
  // "UNTERBRECHUNG" (string 41385) for the gap marker, "Keine" (string 41378) for the no-value marker, else
  // the number format of CBandWnd; in the window's text buffer.
  const char* FormatYValue(double y) override;
  // The title row: unit, name, the value at the cursor (the column's in the overflow plot) and the alarm
  // mark.
  void DisplayWindowTitle(BOOL fromPaint) override;
  // Nothing: the title row and the plot are drawn anew where they change.
  void RedrawXYCoordinates(CDC* dc) override;

  int IsLineStyle() const { return m_bLineStyle; }

  // The read-out with several seconds a pixel column: the cursor column's first value that is not the gap
  // marker (bars: nor 0); 0 for a bar column of zeros, the gap marker for a column of gaps. from and to
  // become the column's first and last X. Only with the cursor visible and several seconds a column.
  double GetCursorOverflowAmp(double& from, double& to) override;

 protected:
  // The axes in client pixels: the common X axis, then the Y ticks (as long as the smaller of the tick
  // length and the width of "0" in the title font) and their labels right-aligned 2 pixels left of them.
  void RedrawCoordinates(CDC* dc) override;
  void DoDrawPlot(CDC* dc) override;
  void DoDrawOverflowPlot(CDC* dc) override;
  void PrDoDrawPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) override;
  void PrDoDrawOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) override;

  // WM_CREATE: the common creation, then the outline style of the construction and the plain unit.
  afx_msg int OnCreate(LPCREATESTRUCT create);
  DECLARE_MESSAGE_MAP()

 private:
  class Plot;
  // The plot of count steps from first, one logical unit a step, on a plot plotSteps wide (the base line's
  // length: the steps shown, or those a page holds); on paper the next step of a line lies before pageEnd.
  void DrawSteps(CDC* dc, bool printer, double first, UINT count, UINT plotSteps, double pageEnd);
  // The plot of the steps from first, one logical unit a pixel column of ratio pixels a step: the column
  // scan ends at scanLast, the drawing at drawLast; gapColumn(x) is the gap test of a step in the data.
  void DrawColumns(CDC* dc, bool printer, double first, double ratio, double scanLast, double drawLast,
                   const std::function<bool(double)>& gapColumn);
  // The column of the step at x in a plot from first with ratio pixels a step.
  long long ColumnOf(double x, double first, double ratio) const;
  int m_bLineStyle;
  CLentArray<double> m_values;
};
