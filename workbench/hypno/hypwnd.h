// CHypWnd: the time-axis plot window of a quantity that takes one of a few levels per x data item (a
// scoring epoch of 30 seconds, x the epoch number), drawn as a step plot: a horizontal segment per item at
// its level's height and a riser where the level changes. Level 0 lies at the bottom of the plot, the
// highest level at its top, the others evenly between. The title block shows the cursor's epoch as elapsed
// time and number, the number of epochs and the level there; the left mouse button moves the cursor (tool 1)
// or marks a section (tool 2); the window prints itself page by page.
//
// Level codes (EvalHyp): 0 to the number of levels - 1 a level, -1 no value (a gap run, as is every item
// outside the data range), -2 undetermined (no step: the line is interrupted, no gap brush).
//
// The class is abstract (RedrawXYCoordinates stays pure) and is made to be derived from: the trend
// program's body-position view sets the number of levels and the colour and draws with GetColor,
// GetNumYDataItem and TransformStageToY. A deriving window supplies the levels through EvalHyp, which every
// operation of the class reads, and names them through FormatYValue. The class's own EvalHyp,
// IsAnnotationAt and GetAnnotationTextAt give a fixed sample series. EvalHyp is called several times per
// item and paint: it must be cheap and free of side effects.
//
// Fewer than 2 levels put every level at y 1 and draw no y ticks or labels. Failed preconditions are
// reported with the source name "hypwnd" and the operation goes on. Everything runs on the window's thread.
#pragma once

#include "platform/base/cstring.h"
#include "workbench/plot/rawbasewnd.h"

class CPlotCanvas;
class CPlotSteps;

class CHypWnd : public CRawBaseWnd {
  DECLARE_DYNAMIC(CHypWnd)
 public:
  CHypWnd();
  ~CHypWnd() override;

  // The number of levels (at least 2); a change repaints the window when it exists.
  void SetNumYDataItem(UINT levels);
  UINT GetNumYDataItem() const { return m_uNumYDataItem; }
  // The colour of a deriving window's drawing; the class's own drawing does not use it. No repaint.
  void SetColor(COLORREF color) { m_crColor = color; }
  COLORREF GetColor() const { return m_crColor; }
  // The logical y of a level in the mapping set in dc (the screen's or a page's base mapping): level 0 at
  // y 1, the highest level at the plot height (minus dc's window extent y), at least 1. A level outside 0
  // to the number of levels - 1 is reported and gives 1.
  int TransformStageToY(CDC* dc, int level);

  BOOL IsAnnotationAt(double x) override;
  // "cough" for the sample annotations, in the window's text buffer.
  const char* GetAnnotationTextAt(double x) override;
  // x as "%.0f", in the text buffer.
  const char* FormatXValue(double x) override;
  // The window has no tick positions of its own (x ticks mode 1 draws no x ticks).
  BOOL GetNextXTick(double from, double to, double& x) override;
  // The title block: elapsed time and number of the cursor's epoch, the number of epochs, the level and
  // the annotation there. The argument is not used.
  void DisplayWindowTitle(BOOL fromPaint) override;

  // The level code of the item at x: the sample series -1 outside the data range and for 100 < x < 150 and
  // 300 < x < 500, -2 for 200 < x < 250, else the integer part of x modulo the number of levels.
  virtual int EvalHyp(double x);
  // The level as "#%d", in the text buffer.
  virtual const char* FormatYValue(UINT level);

 protected:
  // One printed page: its plot, its frame and, with the title band, the printed title "Hypnogram".
  void PrintPage(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) override;
  virtual void PrDisplayWindowTitle(CDC* dc);

  // The screen frame, and the plots in the base mapping: the normal plot (an item per logical unit) and the
  // overflow plot (more items than pixel columns). dc is a paint context: they draw only what meets its
  // update rectangle.
  virtual void RedrawCoordinates(CDC* dc);
  virtual void DoDrawPlot(CDC* dc);
  virtual void DoDrawOverflowPlot(CDC* dc);
  // The gap test of the overflow plot: TRUE when x (in the data range) and the items after it to the end of
  // its pixel column have no level; an undetermined item is not a gap.
  virtual BOOL IsGroupDiscontinues(double x);
  // The twins on a printed page of itemsPerPage items from xStart.
  virtual void PrDoDrawPlot(CDC* dc, double xStart, UINT itemsOnPage);
  virtual void PrDoDrawOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage);
  virtual void PrRedrawCoordinates(CDC* dc, double xStart, UINT itemsPerPage);
  virtual BOOL PrIsGroupDiscontinues(CDC* dc, double x, double xStart, UINT itemsPerPage);

  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 protected:
  BOOL m_bCapture = FALSE;
  CString m_strText;
  UINT m_uNumYDataItem = 2;
  COLORREF m_crColor = RGB(0, 0, 0);

 private:
  // The level at x, -1 outside the data range.
  int LevelAt(double x);
  CPlotSteps Steps(CPlotCanvas& canvas);
  // The y label of tick k of the frame: the top level, level 0, then the levels downward.
  CString YLabel(UINT k);
};
