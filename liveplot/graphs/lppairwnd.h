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
// The plot is CEvent2FWnd's, drawn through EvalEv2 in the window's plot colour; the base's own colour (its
// GetColor) stays as it was.
#pragma once

#include "liveplot/graphs/lpgraphwnd.h"
#include "workbench/plot/event2fwnd.h"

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
  // kind: the window kind of the context menu.
  CLPPairWnd(CString title, CString axisLabel, const char* sampleText, int kind);

  // The window's lower and upper value of a stored pair with values.
  virtual void ReadPair(const tagMAXMIN& pair, double& low, double& high) = 0;
  // A plotted value as the title row shows it.
  virtual double ShownValue(double v) { return v; }

  // The base's plots, in the plot colour.
  void DoDrawPlot(CDC* dc) override;
  void DoDrawOverflowPlot(CDC* dc) override;

  DECLARE_MESSAGE_MAP()

 protected:
  CLentArray<tagMAXMIN> m_pairs;
  COLORREF m_crPlot = RGB(0, 0, 0);
};
