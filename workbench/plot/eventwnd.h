// CEventWnd: the time-axis plot window that shows one event count per x data item (epoch), the number of
// desaturation events, as a black bar rising from the bottom of the plot over a whole-number y range with
// ticks and labels. Items without a count are gaps, painted as runs of the gap brush. When the view holds
// more items than the plot has pixel columns, each pixel column shows the sum of its items' counts (the
// overflow plot). The title block (its label is string 22192) reads out the epoch under the cursor, the number of
// epochs and the count there; the left mouse button moves the cursor (tool 1) or marks a section (tool 2);
// the window prints itself page by page ("DESAT Count").
//
// The class is abstract (RedrawXYCoordinates stays pure) and is made to be derived from: a deriving window
// supplies the counts through EvalEv and normally its own annotations. The class's own EvalEv,
// IsAnnotationAt and GetAnnotationTextAt give a fixed sample pattern with sample annotations; every
// mechanism works on whatever EvalEv returns. EvalEv is called several times per item and paint: it must
// be cheap and free of side effects.
//
// Heights are plot height x (count - y min) / (y max - y min), truncated toward zero, in 64-bit arithmetic.
// A y range whose maximum is not above its minimum draws no bars, window-colour fills, annotation marks or
// base line, only the gap runs and the frame. Failed preconditions are reported with the source name
// "eventwnd" and the operation goes on. Everything runs on the window's thread.
#pragma once

#include "platform/base/cstring.h"
#include "workbench/plot/rawbasewnd.h"

class CEventWnd : public CRawBaseWnd {
  DECLARE_DYNAMIC(CEventWnd)
 public:
  CEventWnd();
  ~CEventWnd() override;

  // The y range (min < max): the counts at the bottom and the top of the plot. The plot columns and, with
  // the y-axis band and its labels, the labels' column are invalidated.
  void SetYRange(UINT min, UINT max);
  void GetYRange(UINT& min, UINT& max) const;
  void SetNumYTicks(UINT ticks);
  UINT GetNumYTicks() const { return m_uNumYTicks; }

  // The count of the item at x, or -1 for an item without a count.
  virtual int EvalEv(double x);
  // x as "%.0f" and y as a whole number, in the text buffer.
  const char* FormatXValue(double x) override;
  virtual const char* FormatYValue(UINT y);
  BOOL IsAnnotationAt(double x) override;
  // "cough" for the sample annotations; the text lives in the window's text buffer.
  const char* GetAnnotationTextAt(double x) override;
  // The window has no ticks of its own in x ticks mode 1.
  BOOL GetNextXTick(double from, double to, double& x) override;
  // The title block: the label, the cursor's epoch, the number of epochs and the count under the cursor.
  void DisplayWindowTitle(BOOL fromPaint) override;

 protected:
  // One printed page: the title "DESAT Count" (with the title band), the plot of the page and its frame.
  void PrintPage(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) override;
  virtual void PrDisplayWindowTitle(CDC* dc);
  // The overflow read-out: the sum of the counts of the cursor's pixel column, or -1 when none of its
  // items has a count; from and to become the column's first and last x.
  int GetCursorOverflowAmp(double& from, double& to);

  // The screen's frame and plots and their printer twins, and the gap tests of the overflow plots: TRUE
  // when the items from x (in the data range) to the end of its pixel column have no count.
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
  // EvalEv within the data range; -1 outside it.
  int CountAt(double x);
};
