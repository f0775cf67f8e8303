// CLPBposWnd: the graph window of the body-position module: per second the patient's position as a step
// line over one row per position, the lowest code at the bottom of the plot and the highest at its top,
// and the gap pattern where no position is known.
//
// The window is lent the module's array of codes (valuearray.h), one int per second: 0 to the position
// count - 1 a position, -1 a gap, -2 an item that is not drawn and does not break the line. The positions'
// names are the module's array of position count texts, which the window keeps a pointer to and never
// copies. The plot and the axes are CHypWnd's, drawn through EvalHyp, the step line in the graph colour.
//
// Built by the module in this order: construct with the graph name, "Bpos", the position count (at least
// 2) and the names; SetStyle (31 or 30); SetXDataRange (0, n - 1, 1), or (0, 0, 1) before the first
// second; SetStartTime; SetAutoModeOn (0); SetValueBuffer; SetNumYDataItem (the position count); SetColor;
// Create (control id 20); SetHScrollOn; SetLargeFont; SetAlarmStatus (0). Failed preconditions are reported
// with the source name "LPBposWnd".
#pragma once

#include "liveplot/graphs/lpgraphwnd.h"
#include "workbench/hypno/hypwnd.h"
#include "workbench/plot/plotsteps.h"

class CLPBposWnd : public CLPGraphWnd<CHypWnd> {
  DECLARE_DYNAMIC(CLPBposWnd)

 public:
  CLPBposWnd(CString title, CString axisLabel, int positions, const CString* names);
  ~CLPBposWnd() override;

  // Lends the window the module's codes (null: none); later storage reaches it through the loan.
  void SetValueBuffer(CStepArray<int>* codes);
  // 0 without an array or with the data range 0 to 0; else the code at x truncated toward zero.
  int GetCodeAt(double x);
  // The code CHypWnd draws at x: GetCodeAt's.
  int EvalHyp(double x) override;
  // -1: "UNTERBRECHUNG" (string 41385); a position's code: its name; any other code (reported): an empty
  // text. In the window's text buffer.
  const char* FormatYValue(UINT code) override;
  // The title row: axis label, name and, with the cursor shown, the name of the position there (in the
  // overflow plot the first known position of the cursor's pixel column, without the two leading blanks).
  void DisplayWindowTitle(BOOL fromPaint) override;
  // Nothing: the title row and the plot are drawn anew where they change.
  void RedrawXYCoordinates(CDC* dc) override;
  // The first code other than -1 among the items of the cursor's pixel column, -1 when all are gaps. The
  // cursor is shown, lies in the data range and the plot is an overflow plot (each reported otherwise).
  int GetCursorOverflowCode();

  int GetPositionCount() const { return m_nPositions; }

 protected:
  // The printed title row; nothing without positions.
  void PrDisplayWindowTitle(CDC* dc) override;
  // The X axis, then the position rows: a tick at the plot's top (the highest code's name), one at its
  // bottom (code 0's) and one for each code between, the names in the title font. Without two positions
  // there are no rows.
  void RedrawCoordinates(CDC* dc) override;
  // The step line in the graph colour, 1 unit wide: per item a segment at its code's row and a riser at the
  // boundary to the next item's position; an undrawn item (-2) leaves the line open, a gap (-1, or beyond
  // the data) breaks it and takes the gap brush over the plot's height (without the bitmap a solid brush of
  // the graph colour on the screen, black in the overflow plot and on paper). The overflow plot draws per
  // pixel column a stroke from the highest to the lowest row met there. Without the X axis the base line
  // is drawn one pixel above the plot's bottom (on paper on it, in black).
  void DoDrawPlot(CDC* dc) override;
  void DoDrawOverflowPlot(CDC* dc) override;
  void PrDoDrawPlot(CDC* dc, double xStart, UINT itemsOnPage) override;
  void PrDoDrawOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) override;
  DECLARE_MESSAGE_MAP()

 private:
  // The steps of the codes within the data range, drawn on canvas with the base's rows.
  CPlotSteps Steps(CPlotCanvas& canvas);

  int m_nPositions;
  const CString* m_pNames;
  CLentArray<int> m_codes;
};
