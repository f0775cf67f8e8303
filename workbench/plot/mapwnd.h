// CMapWnd: the time-axis plot window that shows a value z over a grid of cells, as a spectrogram: the columns
// are the x data items (the time axis), the rows the y data items of a second axis with its own data range,
// view and step, row 0 at the bottom. Each cell is filled with the colour that the z scale gives its value,
// from a colour scale (30 colours by default) or a grey scale (32 greys by default) that all windows of the
// class share. Columns without a value at the y data min are gaps, painted as runs of the gap brush; cells
// without a value take the window colour. When the plot has fewer pixel rows than the y view has rows, the
// rows of each pixel row are averaged and the mean converted by the unit (the overflow plot); along x the
// items are never averaged, the device mapping decides which reach a pixel column. The title block shows
// "Spektrogramm" and a legend of the scale between the ends of the z scale; the cursor is an inverted mark
// over the cells; the left mouse button moves the cursor (tool 1) or marks a section (tool 2); the window
// prints itself page by page.
//
// The class is abstract (RedrawXYCoordinates stays pure) and is made to be derived from; no program of the
// suite uses it as it stands. Its own Eval gives a fixed sample pattern; every mechanism works on whatever
// Eval returns. Eval is called up to once per cell and paint: it must be cheap and free of side effects.
//
// A value that is not a number counts as no value, and colour indexes stay within the scale. An x step or
// y step that is not above 0, a y view with min >= max, or a z scale set with min >= max draws the gap
// columns and the frame only. Failed preconditions are reported with the source name "mapwnd" and the
// operation goes on; setters store their values all the same and may be called before the window exists.
//
// The shared scales, their brushes and the window counter are class statics without a lock: every window
// of the class lives on the one user-interface thread. The first window's constructor builds the default
// scales, the last window's destructor frees them; a scale set through one window lasts while any exists.
#pragma once

#include "platform/base/cstring.h"
#include "workbench/plot/rawbasewnd.h"

class CMapWnd : public CRawBaseWnd {
  DECLARE_DYNAMIC(CMapWnd)
 public:
  // The no-value marker that Eval returns (the largest float, held as a double).
  static const double DISCONT;
  // Stands for plus infinity.
  static const double POSINF;
  // -POSINF, set when the library loads: the decibels of a mean that is 0 or negative.
  static double NEGINF;

  CMapWnd();
  ~CMapWnd() override;

  // The y data range (min < max) and the y step (> 0): row i of the data lies at min + i * step.
  void SetYDataRange(double min, double max, double step);
  void GetYDataRange(double& min, double& max, double& step) const;
  // The y view (min < max): y at the bottom and at the top of the plot.
  void SetYRange(double min, double max);
  void GetYRange(double& min, double& max) const;
  void SetNumYTicks(UINT ticks);
  UINT GetNumYTicks() const { return m_uNumYTicks; }
  // How the overflow plot turns a mean m of raw values into a display value: 0 the square root, 1 m
  // itself, 2 the decibels (NEGINF for m <= 0); any other unit (reported) leaves m as it is.
  void SetUnit(int unit);
  int GetUnit() const { return m_nUnit; }
  // The colour scale, or the grey scale.
  void SetColorStyleOn(BOOL on);
  BOOL IsColorStyleOn() const { return m_bColorStyleOn; }
  // The z scale (min < max): values at or below min take the first entry of the scale, values at or above
  // max the last.
  void SetZScale(double min, double max);
  void GetZScale(double& min, double& max) const;

  // The shared scales. A set copies the n entries (n > 0; an empty scale is reported and the scale stays as
  // it was) and repaints this window; the other windows show the new scale at their next repaint. A get
  // copies the entries into out, which has room for the number of entries.
  void CDSASetColorScale(UINT n, const COLORREF* colours);
  UINT CDSAGetNumColScale() const { return m_uNumCDSAColScale; }
  void CDSAGetColorScale(COLORREF* out) const;
  void CDSASetGrayScale(UINT n, const COLORREF* greys);
  UINT CDSAGetNumGrayScale() const { return m_uNumCDSAGrayScale; }
  void CDSAGetGrayScale(COLORREF* out) const;

  // x as "%.0f", in the text buffer.
  const char* FormatXValue(double x) override;
  // Moves x on by 1 until x truncated to a whole number is a multiple of 50; FALSE only for an x so large
  // (or not a number) that adding 1 does not move it.
  BOOL GetNextXTick(double from, double to, double& x) override;
  // "Spektrogramm", the z min, the legend one inch of the screen wide and the z max, in the title band.
  void DisplayWindowTitle(BOOL fromPaint) override;

  // The value of the cell at x and y, or DISCONT; raw = 1 asks for the value before the unit's conversion
  // (the value that is averaged), raw = 0 for the display value. Called only for x in the x data range.
  virtual double Eval(double x, double y, int raw);
  // y read as radians, written as whole degrees ("%.0f"), in the text buffer.
  virtual const char* FormatYValue(double y);

 protected:
  // The printed title block: as on the screen, with the printer font and a legend one printer inch wide.
  virtual void PrDisplayWindowTitle(CDC* dc);

  // ny, the rows of the y view: (y max - y min + y step / 2) / y step + 1, truncated.
  UINT GetNumYDataItem();
  // The plot has fewer pixel rows than the y view has rows: the overflow plot.
  BOOL IsYDataOverflow();
  // The number format of the legend's ends (FormatPlotNumber).
  void SwitchToScientificFmt(CString& text, double z);
  // One printed page: the plot of the page (overflow when the printed plot has fewer rows than ny), its
  // frame and, with the title band, the printed title.
  void PrintPage(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) override;
  // The cursor mark, drawn by inverting pixels so that drawing it again removes it.
  void DoPaintingCursor(CPaintDC* dc) override;
  void DoDisplayCursor(double x, double y) override;

  // The index of z in the current scale by the z scale: the last entry at or above z max, else the first at
  // or below z min, else (z - z min) * n / (z max - z min) truncated and limited to the scale; -1 for a value
  // that is not a number.
  int ColorIndex(double z) const;
  // The drawing operations of the screen and of a printed page.
  void RedrawCoordinates(CDC* dc);
  void DoDrawPlot(CDC* dc);
  void DoDrawOverflowPlot(CDC* dc);
  void PrRedrawCoordinates(CDC* dc, double xStart, UINT itemsPerPage);
  void PrDoDrawPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage);
  void PrDoDrawOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage);
  // The row gap test of the overflow plot: TRUE when the rows from y to the end of its pixel row (or of the
  // view, or of the data) all lack a value at x. An overflow plot, x in the x data range and a valid y are
  // preconditions.
  BOOL IsYGroupDiscontinues(double x, double y);
  BOOL PrIsYGroupDiscontinues(CDC* dc, double x, double y);
  // Pixel rows per row of the y view, h / ny, on the screen and on a page.
  double GetPxlToYUnitRatio();
  double PrGetPxlToYUnitRatio(CDC* dc);
  BOOL PrIsYDataOverflow(CDC* dc);
  // y data min - y step / 2 <= y <= y data max + y step / 2.
  BOOL IsYValid(double y) const;

  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 protected:
  double m_dZMin = 0.0;
  double m_dZMax = 0.0;
  double m_dYDataMin = 0.0;
  double m_dYDataMax = 0.0;
  double m_dYStep = 0.0;
  double m_dYMin = 0.0;
  double m_dYMax = 0.0;
  UINT m_uNumYTicks = 2;
  BOOL m_bColorStyleOn = TRUE;
  BOOL m_bDragging = FALSE;
  int m_nUnit = 1;
  CString m_strText;

  static UINT m_uWndCounter;
  static UINT m_uNumCDSAColScale;
  static COLORREF* m_pcrCDSAColScale;
  static CBrush* m_pCDSAColBrush;
  static UINT m_uNumCDSAGrayScale;
  static COLORREF* m_pcrCDSAGrayScale;
  static CBrush* m_pCDSAGrayBrush;

 private:
  class Plot;
  // Whether SetZScale stored ends whose precondition failed (min >= max): the plots then draw no cells.
  // The ends a window starts with, both 0, are no such ends: they map values >= 0 onto the last entry and
  // values below 0 onto the first.
  bool m_bZScaleInvalid = false;

  void Repaint();
  // Eval, with a value that is not a number taken as DISCONT.
  double ValueAt(double x, double y, int raw);
  bool IsGapColumn(double x);
  // Whether the plots can place cells: steps above 0 and a y view with min < max.
  bool CellsDrawable();
  // The plot height of a page.
  int PrPlotHeight(CDC* dc);
  // The walks of the normal plot and of the overflow plot over count items from first, on the screen and
  // on paper alike, and the cells of one column of each.
  void WalkColumns(Plot& plot, double first, UINT count, bool overflow);
  void DrawColumn(Plot& plot, int column, double x);
  void DrawOverflowColumn(Plot& plot, int column, double x);
  bool RowGroupEmpty(double x, double y, double ratio);
  // The title block on dc, in dc's font: legend entries inch / n wide from y top, height high.
  void DrawTitleBlock(CDC* dc, int inch, int top, int height);
  // The cursor mark on dc in the base mapping.
  void DrawCursorMark(CDC* dc, double x);
  // The shared scale of the style, and its brushes.
  UINT ScaleSize() const;
  CBrush* ScaleBrushes() const;
  // Replaces a shared scale by a copy of the n entries with a brush each; an empty scale is reported and
  // refused (false).
  static bool SetScale(UINT& size, COLORREF*& colours, CBrush*& brushes, UINT n, const COLORREF* source);
  static void FreeScale(UINT& size, COLORREF*& colours, CBrush*& brushes);
};
