// CEvent2Wnd: the time-axis plot window that shows two whole numbers per x data item (epoch), a low and a
// high value, as a black bar from the low to the high value over a whole-number y range with ticks and
// labels ("SAO"). Items without values are gaps, painted as runs of the gap brush. When the view holds more
// items than the plot has pixel columns, each pixel column shows one bar from the smallest nonzero low value
// to the largest high value of its items (the overflow plot). The title block reads out the epoch under the
// cursor, the number of epochs and the two values there; the left mouse button moves the cursor (tool 1) or
// marks a section (tool 2); the window prints itself page by page ("SAO"). It is the twin of the event-count
// window, CEvent2Wnd.
//
// The class is abstract (RedrawXYCoordinates stays pure) and is made to be derived from: a deriving window
// supplies the values through EvalEv2 and normally its own annotations. The class's own EvalEv2,
// IsAnnotationAt and GetAnnotationTextAt give a fixed sample pattern with sample annotations; every
// mechanism works on whatever EvalEv2 returns. EvalEv2 is called several times per item and paint: it must
// be cheap and free of side effects.
//
// A pair is drawn when it reaches into the y range, clamped to it: heights are plot height x (v - y min) /
// (y max - y min), truncated, in 64-bit arithmetic; equal heights give a bar one pixel high. A pair wholly
// outside the range leaves its column in the window colour on the screen and blank on paper. A y range
// whose maximum is not above its minimum draws no bars, window-colour fills, annotation marks or base line,
// only the gap runs and the frame. Failed preconditions are reported with the source name "event2wd" and
// the operation goes on. Everything runs on the window's thread.
#pragma once

#include "platform/base/cstring.h"
#include "workbench/plot/rawbasewnd.h"

class CEvent2Wnd : public CRawBaseWnd {
  DECLARE_DYNAMIC(CEvent2Wnd)
 public:
  CEvent2Wnd();
  ~CEvent2Wnd() override;

  // The y range (min < max): the values at the bottom and the top of the plot. The plot columns and, with
  // the y-axis band and its labels, the labels' column are invalidated.
  void SetYRange(UINT min, UINT max);
  void GetYRange(UINT& min, UINT& max) const;
  void SetNumYTicks(UINT ticks);
  UINT GetNumYTicks() const { return m_uNumYTicks; }

  // The values of the item at x (low <= high) and TRUE, or FALSE for an item without values.
  virtual BOOL EvalEv2(double x, UINT& low, UINT& high);
  // x as "%.0f" and y as a whole number, in the text buffer.
  const char* FormatXValue(double x) override;
  virtual const char* FormatYValue(UINT y);
  BOOL IsAnnotationAt(double x) override;
  // "cough" for the sample annotations; the text lives in the window's text buffer.
  const char* GetAnnotationTextAt(double x) override;
  // The window has no ticks of its own in x ticks mode 1.
  BOOL GetNextXTick(double from, double to, double& x) override;
  // The title block: "SAO", the cursor's epoch, the number of epochs and the values under the cursor.
  void DisplayWindowTitle(BOOL fromPaint) override;

 protected:
  // One printed page: the title "SAO" (with the title band), the plot of the page and its frame.
  void PrintPage(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) override;
  virtual void PrDisplayWindowTitle(CDC* dc);
  // The overflow read-out: the merged values of the cursor's pixel column (the smallest nonzero low value,
  // the largest high value) and TRUE, or FALSE when none of its items has values; from and to become the
  // column's first and last x.
  BOOL GetCursorOverflowAmp(double& from, double& to, UINT& low, UINT& high);

  // The screen's frame and plots and their printer twins, and the gap tests of the overflow plots: TRUE
  // when the items from x (in the data range) to the end of its pixel column have no values.
  void RedrawCoordinates(CDC* dc);
  void PrRedrawCoordinates(CDC* dc, double xStart, UINT itemsPerPage);
  void DoDrawPlot(CDC* dc);
  void PrDoDrawPlot(CDC* dc, double xStart, UINT itemsOnPage);
  void DoDrawOverflowPlot(CDC* dc);
  void PrDoDrawOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage);
  BOOL IsGroupDiscontinues(double x);
  BOOL PrIsGroupDiscontinues(CDC* dc, double x, double xStart, UINT itemsPerPage);

  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

  UINT m_uYMin = 0;
  UINT m_uYMax = 1;
  UINT m_uNumYTicks = 2;
  BOOL m_bDragging = FALSE;
  CString m_strText;

 private:
  class Plot;
  // Whether the item at x lies within the data range and has values.
  bool HasValues(double x);
};
