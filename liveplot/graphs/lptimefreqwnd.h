// CLPTimeFreqWnd: the graph window of the colour density spectral array module: a sequence of power
// spectra as a colour map, time along X (seconds from the recording start), frequency along Y (Hz), each
// cell coloured by the colour scale from its spectral value. Seconds without a spectrum stay blank and
// seconds in a break of the recording show the gap pattern. In normal size a frequency range bar at the
// left edge shows the shown part of the frequency grid.
//
// The window is lent the module's two arrays (valuearray.h): the spectra, R floats each (R the rows of the
// Y grid, which starts at 0 Hz), spectrum k (k = 1, 2, ...) at (k - 1) x R; and one column entry (a 16-bit
// int) per second: k shows spectrum k at that second, 0 none yet, a negative entry a break. Values are shown
// as they are (linear scale) or as their base-10 logarithm, a value at or below 0 counting as -100.
//
// Built by the module in this order: construct with its name and a single blank; SetStyle (31 or 30);
// SetXDataRange (0, n - 1, 1), or (0, 0, 1) before the first second; SetStartTime; SetAutoModeOn (0);
// SetSpectraBuffer and SetColumnBuffer; SetYGrid (0, the highest frequency, the row step); SetYRange;
// SetNumColors (32); SetColorTable; SetValueRange; Create (control id 10); SetHScrollOn; SetLinearScale;
// SetLargeFont; SetAlarmStatus (0).
//
// The mouse tools, the keys and the scroll bar act through the workspace (lpgraphwnd.h); the cursor tool
// hands it the frequency under the pointer with the time. In normal size the frequency range bar is used
// first: hovering over the thumb (drag mode 1, the arrow) or within 2 pixels above its top or below its
// bottom edge (modes 2 and 3, the north-south sizing pointer) sets a mode; a press then only anchors the
// drag, and moves with the button held shift the shown frequency range (mode 1, its width kept, stopped
// at the grid's ends) or its top or bottom end (modes 2 and 3, stopped 2 pixels short of the other edge or
// at the grid's end), each step marking the workspace modified.
#pragma once

#include "liveplot/graphs/lpcolormapwnd.h"
#include "liveplot/graphs/lpgraphwnd.h"

// The map paints itself; the common paint's plot step only draws its axes (lpgraphwnd.cpp).
template <>
void CLPGraphWnd<CLPColormapWnd>::DrawAxesAndPlot(CDC* dc);

class CLPTimeFreqWnd : public CLPGraphWnd<CLPColormapWnd> {
 public:
  CLPTimeFreqWnd(CString title, CString axisLabel);
  ~CLPTimeFreqWnd() override;

  // Lend the window the module's arrays (null: none); later storage reaches it through the loans.
  void SetSpectraBuffer(CStepArray<float>* spectra);
  void SetColumnBuffer(CStepArray<short>* columns);
  // The low byte of the flag: non-zero shows the values as they are, 0 their logarithm. No repaint.
  void SetLinearScale(int linear);
  BYTE IsLinearScale() const { return m_bLinear; }

  // The value at time x and frequency y: 0 without spectra, or when the second shows no spectrum; else the
  // spectrum's value of row floor(y / row step), scaled.
  double EvalXY(double x, double y) override;
  // The column entry at x (0 without a column array).
  short GetColumnAt(double x) override;
  // "UNTERBRECHUNG" (string 41385) for the gap marker, "Keine" (string 41378) for the no-value marker,
  // else the colour map's number text; in the text buffer.
  const char* FormatValue(double y) override;
  // The read-out at time t and frequency f: "UNTERBRECHUNG" in a break, "Keine" without a spectrum, else
  // the number text of the value.
  CString GetCursorValueText(double t, double f);

  // The title row: label, name and, with the cursor shown, the cursor's frequency ("%6.2fHz   ") and the
  // value there.
  void DisplayWindowTitle(BOOL fromPaint) override;
  // The printed title row (CLPTrendWnd::PrintTitleRow): the label and the name, with the title and Y axis
  // bands.
  void PrDisplayWindowTitle(CDC* dc) override;
  // Nothing: the map's paint draws the axes.
  void RedrawXYCoordinates(CDC* dc) override;
  // The X axis with the times of its ticks, the frequency axis with its labels and, in normal size, the
  // frequency range bar.
  void RedrawCoordinates(CDC* dc) override;

  // The frequency range bar as last drawn: its outer rectangle and its thumb (client pixels).
  const CRect& GetBarRect() const { return m_rcBar; }
  const CRect& GetBarThumb() const { return m_rcThumb; }
  // The drag mode the pointer's last hover set: 0 none, 1 the thumb, 2 its top edge, 3 its bottom edge.
  int GetBarDragMode() const { return m_nBarDragMode; }
  // Shifts the shown frequency range (or one of its ends, by the drag mode) by the rows from the anchor to
  // y, in the grid's Hz per bar pixel; (x, y) becomes the anchor.
  void DragFrequencyBar(int x, int y);

 protected:
  // The frequency under the pointer, for the cursor tool.
  double CursorValueAt(CPoint point) override;
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  void DrawFrequencyBar(CDC* dc, int top, int bottom);
  // The drag mode and pointer of a move over the window that is no drag.
  void Hover(CPoint point);

  CLentArray<float> m_spectra;
  CLentArray<short> m_columns;
  BYTE m_bLinear = 1;
  CRect m_rcBar;
  CRect m_rcThumb;
  int m_nBarDragMode = 0;
  CPoint m_ptBarAnchor;
};
