// CLPPairWnd: what the minimum/maximum window (lpmaxminwnd.h) and the cerebral function monitor window
// (lpcfmwnd.h) share, the two trend windows on CEvent2FWnd that show a pair of values per second as a bar
// from the lower to the upper value.
//
// The window is lent the module's array of pairs (valuearray.h, tagMAXMIN: dMax the first double, dMin the
// second), one per second; a pair whose second double is the gap marker (the largest single-precision
// value) has no values, whatever its first double holds. A value equal to the no-value marker (1e-7 in
// single precision) is no signal: "Keine". Each window reads a stored pair as its own lower and upper
// value (ReadPair) and shows them in its title row as its own scale has them (ShownValue).
//
// The plots are the windows' own, drawn through EvalEv2 in the window's plot colour (the base's own colour,
// its GetColor, stays as it was), on the screen and on paper from one walk (plotcolumns.h) in the base
// mapping, x an item (a pixel column in the overflow plot), y up from the plot's bottom (0) to its top (h):
//   - a pair (lower <= upper, a failed precondition otherwise, reported under the window's source name) is
//     a bar from the height of lower to that of upper, both cut to the Y range and rounded half away from
//     zero, one unit wide; a bar from 0 starts at 1, a bar of equal ends is one screen pixel high (on
//     paper in printer pixels); a lower value that is the no-value marker draws no bar;
//   - a pair above the Y range is a red line 3 pixels wide along the top edge, one below it a red line
//     along the bottom edge (one pixel up on the screen), and no bar;
//   - a run of seconds without values is filled with Workbench's gap brush (bitmap 16413; a solid brush of
//     the plot colour when it cannot be loaded), so the shown range beyond the newest pair is pattern too;
//   - without the X axis band, or with 0 inside the Y range, a black base line across the plot at the
//     height of 0 (without the X axis band only, on paper).
// The overflow plot gathers a pixel column's pairs into one bar from their lowest lower to their highest
// upper value; it leaves the bar out when the last pair it gathered has no signal. The two windows differ
// as their PairForm says.
#pragma once

#include "liveplot/graphs/lpgraphwnd.h"
#include "workbench/plot/event2fwnd.h"

// How the two windows' plots differ.
struct PairForm {
  // The window kind passed with the context menu request.
  int kind = 0;
  // The source name of the failed preconditions.
  const char* unit = "";
  // On the screen a bar clears its column below and above itself with the window colour first, and a
  // mark beyond the Y range clears the whole column.
  bool clearsColumns = false;
  // What a gap's fill on the screen leaves free at the top of the plot, in pixels.
  int gapTopMargin = 0;
  // On paper a gap starts no further left than one screen pixel (in printer pixels) right of the plot's
  // left edge, in whole columns, and leaves one screen pixel free at the top; else it fills its columns
  // over the whole plot height.
  bool printedGapInset = false;
};

class CLPPairWnd : public CLPGraphWnd<CEvent2FWnd> {
 public:
  ~CLPPairWnd() override;

  // Lends the window the module's array of pairs (null: none); later storage reaches it through the loan.
  void SetValueBuffer(CStepArray<tagMAXMIN>* pairs);
  // The colour of the bars; the base's own colour is not changed. No repaint.
  void SetColor(COLORREF color) override;
  COLORREF GetPlotColor() const { return m_crPlot; }

  // Without an array, or with the data range 0 to 0: lower = upper = 0 and TRUE. Else the pair at x
  // truncated toward zero: FALSE when it has no values (lower and upper untouched), else TRUE with the
  // window's lower and upper value of it.
  BOOL EvalEv2(double x, double& low, double& high) override;
  // "Keine" (string 41378) for the no-value marker, else the number format of CEvent2FWnd; in the window's
  // text buffer.
  const char* FormatYValue(double y) override;
  // The title row: axis label, name, the pair at the cursor ("  lower \ upper"; in the overflow plot the
  // lowest and highest of the cursor's column, "lower \ upper"; "UNTERBRECHUNG", string 41473, without
  // values) and the alarm mark.
  void DisplayWindowTitle(BOOL fromPaint) override;
  // Nothing: the title row and the plot are drawn anew where they change.
  void RedrawXYCoordinates(CDC* dc) override;

 protected:
  CLPPairWnd(CString title, CString axisLabel, const char* sampleText, const PairForm& form);

  // The window's lower and upper value of a stored pair with values.
  virtual void ReadPair(const tagMAXMIN& pair, double& low, double& high) = 0;
  // A plotted value as the title row shows it.
  virtual double ShownValue(double v) { return v; }

  // The plots on the screen: an item a column, or (more items than pixel columns, a failed precondition
  // otherwise) a pixel column a column.
  void DoDrawPlot(CDC* dc) override;
  void DoDrawOverflowPlot(CDC* dc) override;
  // A printed page's plot of count items from x0 in the page's base mapping, span items a page: an item a
  // printer column, or the overflow plot when the page has fewer printer columns than span (a failed
  // precondition otherwise).
  void PrDrawPairs(CDC* dc, double x0, UINT span, UINT count);
  void PrDoDrawOverflowPlot(CDC* dc, double x0, UINT span, UINT count) override;

  DECLARE_MESSAGE_MAP()

 protected:
  CLentArray<tagMAXMIN> m_pairs;
  COLORREF m_crPlot = RGB(0, 0, 0);
  PairForm m_pairForm;

 private:
  class Plot;
  bool HasPair(double x);
};
