// CPresenceWnd: the time-axis plot window that shows, for several rows at once, whether something is
// present or absent in each x data item (a scoring epoch, x the epoch number): every row is a horizontal
// band, row 0 at the top, filled with the window's colour where the row's value is present and with the
// window colour where it is absent. Runs of items without values (found through row 0) take the gap brush.
// The title block shows the cursor's epoch and every row's yes/no there; the left mouse button moves the
// cursor (tool 1) or marks a section (tool 2); the window prints itself page by page.
//
// Values (EvalPr): 1 present, 0 absent, -1 no value; a value other than these counts as absent.
//
// The class is abstract (RedrawXYCoordinates stays pure) and is made to be derived from: the trend
// program's event presence view sets the number of rows and the colour and draws with GetNumYDataItem,
// GetColor, GetCursorOverflowAmp, IsGroupDiscontinues and PrIsGroupDiscontinues. A deriving window supplies
// the values through EvalPr, which every operation of the class reads, and names the rows through
// FormatYValue. The class's own EvalPr, IsAnnotationAt and GetAnnotationTextAt give a fixed sample series.
// EvalPr is called several times per item, row and paint: it must be cheap and free of side effects.
//
// With 0 rows no rows, ticks or labels are drawn. Failed preconditions are reported with the source name
// "preswnd" and the operation goes on. Everything runs on the window's thread.
#pragma once

#include "platform/base/cstring.h"
#include "workbench/plot/rawbasewnd.h"

class CPlotCanvas;

class CPresenceWnd : public CRawBaseWnd {
  DECLARE_DYNAMIC(CPresenceWnd)
 public:
  CPresenceWnd();
  ~CPresenceWnd() override;

  // The number of rows (at least 1); a change repaints the window when it exists.
  void SetNumYDataItem(UINT rows);
  UINT GetNumYDataItem() const { return m_uNumYDataItem; }
  // The fill of present items, and of gap runs when the gap bitmap cannot be loaded. No repaint.
  void SetColor(COLORREF color) { m_crColor = color; }
  COLORREF GetColor() const { return m_crColor; }

  // The gap test of the overflow plot: TRUE when x (in the data range) and the items after it to the end of
  // its pixel column have no value in row 0.
  BOOL IsGroupDiscontinues(double x);
  // Its twin on an overflow page of itemsPerPage items from xStart.
  BOOL PrIsGroupDiscontinues(CDC* dc, double x, double xStart, UINT itemsPerPage);
  // The printed frame of a page.
  void PrRedrawCoordinates(CDC* dc, double xStart, UINT itemsPerPage);

  BOOL IsAnnotationAt(double x) override;
  // "cough" for the sample annotations, in the window's text buffer.
  const char* GetAnnotationTextAt(double x) override;
  // x as "%.0f", in the text buffer.
  const char* FormatXValue(double x) override;
  // The window has no tick positions of its own (x ticks mode 1 draws no x ticks).
  BOOL GetNextXTick(double from, double to, double& x) override;
  // The title block: the cursor's epoch, the number of epochs and every row's value there. The argument is
  // not used.
  void DisplayWindowTitle(BOOL fromPaint) override;

  // The value of a row at x: the sample series -1 for 100 < x < 150 and 300 < x < 500, else 1 when the
  // integer part of x is a multiple of 2 * row + 2, else 0. It does not test the data range.
  virtual int EvalPr(double x, UINT row);
  // The row as "raw #%d", in the text buffer.
  virtual const char* FormatYValue(UINT row);
  // The screen frame, and the plots in the base mapping: the normal plot (an item per logical unit) and
  // the overflow plot (more items than pixel columns). dc is a paint context: they draw only what meets its
  // update rectangle.
  virtual void RedrawCoordinates(CDC* dc);
  virtual void DoDrawPlot(CDC* dc);
  virtual void DoDrawOverflowPlot(CDC* dc);
  // Their twins on a printed page of itemsPerPage items from xStart: only present items are filled.
  virtual void PrDoDrawPlot(CDC* dc, double xStart, UINT itemsOnPage);
  virtual void PrDoDrawOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage);

 protected:
  // One printed page: its plot, its frame and, with the title band, the printed title "Anwesend".
  void PrintPage(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) override;
  virtual void PrDisplayWindowTitle(CDC* dc);
  // The overflow read-out of a row: 1 when an item of the cursor's pixel column is present, else 0 when one
  // is absent, else -1; from and to become the first and the last x of the column.
  int GetCursorOverflowAmp(double& from, double& to, UINT row);

  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 protected:
  // How a deriving window prints its rows: gap runs in the gap brush (a solid brush of the colour without
  // the bitmap) instead of blank, the overflow plot's marks `m_nPrintedMarkWidth` units wide and the base
  // line in black.
  bool m_bPrintGapsAndBlackBase = false;
  int m_nPrintedMarkWidth = 1;
  // How a deriving window's overflow plot clears its rows' bands: each at the bottom of a whole band height
  // per row (ceil(H / n) * (k + 1) below the top) instead of at the row's own band.
  bool m_bOverflowBandsByWholeRows = false;

  UINT m_uNumYDataItem = 1;
  COLORREF m_crColor = RGB(0, 0, 0);
  BOOL m_bCapture = FALSE;
  CString m_strText;

 private:
  class Rows;
  // The value of row at x, -1 outside the data range.
  int ValueAt(double x, UINT row);
  // The walks of the normal plot over count items from first, and of the overflow plot over the range's
  // items up to walkLast, whose gap columns gapColumn finds; on the screen and on paper alike.
  void WalkItems(Rows& rows, double first, UINT count);
  void WalkColumns(Rows& rows, const PlotItemRange& range, double walkLast,
                   const std::function<bool(double)>& gapColumn);
  // The annotation texts of a page, written down from the top of its plot.
  void PrWriteAnnotations(CDC* dc, const PlotItemRange& range, double walkLast, bool overflow);
};
