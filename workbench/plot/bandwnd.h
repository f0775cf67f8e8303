// CBandWnd: the time-axis plot window that draws one value per x data item as a band, a bar from the zero
// line to the value or a step outline through the values, over a y range with ticks and labels. Items
// without a value are gaps, painted as runs of the gap brush. When the view holds more items than the plot
// has pixel columns, each pixel column shows the mean of its items (the overflow plot), converted by the
// unit. The title block reads out the epoch under the cursor, the number of epochs and the value there; the
// left mouse button moves the cursor (tool 1) or marks a section (tool 2); the window prints itself page by
// page.
//
// The class is abstract (RedrawXYCoordinates stays pure) and is made to be derived from: the trend
// program's line and bar trend view supplies the values through Eval and replaces the plots, the title, the
// frame and the mouse handling, and keeps the y range, the number format, the printed frame and the page
// printing. The class's own Eval, IsAnnotationAt and GetAnnotationTextAt give a fixed sample curve with
// sample annotations; every mechanism works on whatever Eval returns. Eval is called many times per paint:
// it must be cheap and free of side effects.
//
// A y range whose maximum is not above its minimum draws no bars, outline or zero line; a value that is not
// a number counts as no value. Failed preconditions are reported with the source name "bandwnd" and the
// operation goes on. Everything runs on the window's thread.
#pragma once

#include <functional>

#include "platform/base/cstring.h"
#include "workbench/plot/rawbasewnd.h"

class CBandWnd : public CRawBaseWnd {
  DECLARE_DYNAMIC(CBandWnd)
 public:
  // The no-value marker: Eval returns it for an x without value (the largest float, held as a double).
  static const double DISCONT;
  // Stands for plus infinity.
  static const double POSINF;
  // -POSINF, set when the library loads: the decibels of a mean that is 0 or negative.
  static double NEGINF;

  CBandWnd();
  ~CBandWnd() override;

  // The y range (min < max): the values at the bottom and the top of the plot. A change invalidates the
  // plot columns and, with the y-axis band and its labels, the labels' column.
  void SetYRange(double min, double max);
  void GetYRange(double& min, double& max) const;
  void SetNumYTicks(UINT ticks);
  UINT GetNumYTicks() const { return m_uNumYTicks; }
  // How the overflow plot and its read-out turn a mean m of raw values into a display value: 0 the square
  // root, 1 m itself, 2 the decibels (NEGINF for m <= 0).
  void SetUnit(int unit);
  int GetUnit() const { return m_nUnit; }
  // A step outline through the values instead of bars from the zero line.
  void SetOutlineStyleOn(BOOL on);
  BOOL IsOutlineStyleOn() const { return m_bOutlineStyleOn; }
  // Bars and outline in the band colour instead of black.
  void SetColorStyleOn(BOOL on);
  BOOL IsColorStyleOn() const { return m_bColorStyleOn; }
  void SetColor(COLORREF color);
  COLORREF GetColor() const { return m_crBand; }

  BOOL IsAnnotationAt(double x) override;
  // "cough" for the sample annotations; the text lives in the window's text buffer.
  const char* GetAnnotationTextAt(double x) override;
  // x as "%.0f", in the text buffer.
  const char* FormatXValue(double x) override;
  // The band window has no ticks of its own in x ticks mode 1.
  BOOL GetNextXTick(double from, double to, double& x) override;
  // The title block: "AL", the cursor's epoch, the number of epochs and the value under the cursor.
  void DisplayWindowTitle(BOOL fromPaint) override;

  // The gap test of the overflow plot: TRUE when the items from x to the end of its pixel column all lack
  // a value. x lies in the data range.
  BOOL IsGroupDiscontinues(double x);
  // The same within a walk over the plot's columns that took the plot's item range once (GetItemRange).
  BOOL IsGroupDiscontinues(const PlotItemRange& range, double x);
  // Its twin on an overflow page of itemsPerPage items from xStart.
  BOOL PrIsGroupDiscontinues(CDC* dc, double x, double xStart, UINT itemsPerPage);

  // The value at x, or DISCONT; raw = 1 asks for the value before the unit's conversion (the value that is
  // averaged), raw = 0 for the display value.
  virtual double Eval(double x, int raw);
  // y in the number format of SwitchToScientificFmt, in the text buffer.
  virtual const char* FormatYValue(double y);

 protected:
  // The printed title: "Band" at the print rectangle's top-left.
  virtual void PrDisplayWindowTitle(CDC* dc);
  // The overflow read-out: the mean of the values of the cursor's pixel column, converted by the unit (not
  // clamped), or DISCONT; from and to become the column's first and last x.
  virtual double GetCursorOverflowAmp(double& from, double& to);
  virtual void DoDrawOverflowPlot(CDC* dc);
  virtual void DoDrawPlot(CDC* dc);
  virtual void PrDoDrawOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage);
  virtual void PrDoDrawPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage);
  virtual void RedrawCoordinates(CDC* dc);
  virtual void PrRedrawCoordinates(CDC* dc, double xStart, UINT itemsPerPage);

  // The number format of the y labels and the read-out (FormatPlotNumber).
  void SwitchToScientificFmt(CString& text, double y);
  // One printed page: the plot of the page, its frame and, with the title band, the printed title.
  void PrintPage(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) override;

  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 protected:
  double m_dYMin = 0.0;
  double m_dYMax = 1.0;
  UINT m_uNumYTicks = 2;
  int m_nUnit = 1;
  BOOL m_bOutlineStyleOn = TRUE;
  BOOL m_bColorStyleOn = TRUE;
  COLORREF m_crBand = 0;
  BOOL m_bDragging = FALSE;
  CString m_strText;

 private:
  class Plot;
  // Eval's display value at x, or DISCONT outside the data range and for a value that is not a number.
  double ValueAt(double x);
  void Repaint();
  // The screen's plot of either kind.
  void DrawPlot(CDC* dc, bool overflow);
  // The walks of the normal plot over count items from first, and of the overflow plot over the items of
  // the range up to walkLast, whose gap columns gapColumn finds; on the screen and on paper alike.
  void WalkItems(Plot& plot, double first, UINT count);
  void WalkColumns(Plot& plot, const PlotItemRange& range, double walkLast,
                   const std::function<bool(double)>& gapColumn);
  // The annotation texts of a page, written down from the top of its plot.
  void PrWriteAnnotations(CDC* dc, const PlotItemRange& range, double walkLast, bool overflow);
  // The mean of a column's raw values as the plots show it (DISCONT when no value counts).
  double ColumnValue(double sum, long long count);
};
