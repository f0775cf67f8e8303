// CEvent2FWnd: the time-axis plot window that shows, for every x data item, a pair of values (a low and a
// high value) as a vertical band between the two, over a y range with ticks and labels. Items without values
// are gaps, painted as runs of the gap brush. When the view holds more items than the plot has pixel
// columns, each pixel column shows one band from the lowest low to the highest high of its items (the
// overflow plot). A pair wholly outside the y range shows a red mark at the top of the plot instead. The
// title block reads out the epoch under the cursor, the number of epochs and the two values there; the left
// mouse button moves the cursor (tool 1) or marks a section (tool 2); the window prints itself page by page.
//
// The class is abstract (RedrawXYCoordinates stays pure) and is made to be derived from: the trend
// program's cerebral-function view and its minimum/maximum view supply the pairs through EvalEv2 and draw
// their own title blocks, x labels and most of the plot, and keep the y range, the gap tests, the overflow
// read-out, the number format, the annotation test, the page printing, the printed frame and PrDoDrawPlot.
// The class's own EvalEv2, IsAnnotationAt and GetAnnotationTextAt give a fixed sample pattern with sample
// annotations; every mechanism works on whatever EvalEv2 returns. EvalEv2 is called many times per paint:
// it must be cheap and free of side effects.
//
// A y range whose maximum is not above its minimum draws no bands, red marks, annotation marks or base
// line, only the gap runs and the frame; a pair holding a value that is not a number counts as no values.
// Failed preconditions are reported with the source name "event2wdf" and the operation goes on. Everything
// runs on the window's thread.
#pragma once

#include <functional>

#include "platform/base/cstring.h"
#include "workbench/plot/rawbasewnd.h"

class CEvent2FWnd : public CRawBaseWnd {
  DECLARE_DYNAMIC(CEvent2FWnd)
 public:
  CEvent2FWnd();
  ~CEvent2FWnd() override;

  // The y range (min < max): the values at the bottom and the top of the plot. Stored and repainted even
  // when unchanged or reversed: the plot columns and, with the y-axis band and its labels, the labels'
  // column are invalidated.
  void SetYRange(double min, double max);
  void GetYRange(double& min, double& max) const;
  void SetNumYTicks(UINT ticks);
  UINT GetNumYTicks() const { return m_uNumYTicks; }
  COLORREF GetColor() const { return m_crBand; }

  BOOL IsAnnotationAt(double x) override;
  // "husten" for the sample annotations; the text lives in the window's text buffer.
  const char* GetAnnotationTextAt(double x) override;
  // x as "%.0f", in the text buffer.
  const char* FormatXValue(double x) override;
  // The window has no ticks of its own in x ticks mode 1.
  BOOL GetNextXTick(double from, double to, double& x) override;
  // The title block: "SAO", the cursor's epoch, the number of epochs and the pair under the cursor.
  void DisplayWindowTitle(BOOL fromPaint) override;

  // The gap test of the overflow plot: TRUE when the items from x to the end of its pixel column all lack
  // values. x lies in the data range.
  BOOL IsGroupDiscontinues(double x);
  // Its twin on an overflow page of itemsPerPage items from xStart.
  BOOL PrIsGroupDiscontinues(CDC* dc, double x, double xStart, UINT itemsPerPage);

  // Stores the band colour; the window is not repainted.
  virtual void SetColor(COLORREF color);
  // The pair at x (low <= high) and TRUE, or FALSE for an item without values. Called only for x in the
  // data range.
  virtual BOOL EvalEv2(double x, double& low, double& high);
  // y in the number format of SwitchToScientificFmt, in the text buffer.
  virtual const char* FormatYValue(double y);

 protected:
  virtual void DoDrawPlot(CDC* dc);
  virtual void DoDrawOverflowPlot(CDC* dc);
  virtual void PrDoDrawPlot(CDC* dc, double xStart, UINT itemsOnPage);
  virtual void PrDoDrawOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage);
  virtual void RedrawCoordinates(CDC* dc);
  // The printed title: "SAO" at the print rectangle's top-left.
  virtual void PrDisplayWindowTitle(CDC* dc);
  virtual void PrRedrawCoordinates(CDC* dc, double xStart, UINT itemsPerPage);

  // The overflow read-out: the lowest low and the highest high of the items of the cursor's pixel column
  // and TRUE, or FALSE when none of them has values; from and to become the column's first and last x.
  BOOL GetCursorOverflowAmp(double& from, double& to, double& low, double& high);
  // The number format of the y labels (FormatPlotNumber).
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
  COLORREF m_crBand = RGB(0, 0, 255);
  BOOL m_bDragging = FALSE;
  CString m_strText;

 private:
  class Plot;
  // EvalEv2 inside the data range, with a pair holding a value that is not a number taken as no values.
  bool PairAt(double x, double& low, double& high);
  bool HasPair(double x);
};
