// CSleepHypWnd: the time-axis plot window that draws a sleep hypnogram, one sleep-stage code per x data item
// (a scoring epoch of 30 seconds, x the epoch number). The stages are a step line over fixed rows, one row
// per stage; with the colour mode on, the column under each step is filled with the stage's colour; black
// REM-period bars run along the bottom of the plot and yellow marks stand over annotated epochs. Two
// layouts, chosen by the stage type: the standard one (2: movement, wake, REM, stages 1 to 4) and the
// neonate one (1: movement, active wake, quiet wake, quiet sleep, indeterminate sleep, active sleep); any
// other stage type draws the standard rows without a coordinate frame.
//
// Stage codes (EvalHyp): 0 to 6 the stages, 9 an unscored epoch (no step is drawn for it), -1 no stage (a
// gap, as is every item outside the data range). Rows, top to bottom, standard layout: 6 movement, 0 wake,
// 5 REM, 1, 2, 3, 4, then the REM-period row when REM periods are shown; neonate: 6, 0, 1, 2, 3, 5, then
// the REM-period row always.
//
// The class is made to be derived from: the review program's hypnogram bar and the trend program's
// hypnogram view supply the codes by overriding EvalHyp and paint through Draw (the class handles no
// WM_PAINT). Its own EvalHyp, IsAnnotationAt and GetAnnotationTextAt give a fixed sample pattern. EvalHyp
// is called several times per item and paint: it must be cheap and free of side effects.
//
// Failed preconditions are reported with the source name "sleephypwnd" and the operation goes on.
// Everything runs on the window's thread.
#pragma once

#include <functional>
#include <vector>

#include "platform/base/cstring.h"
#include "workbench/plot/rawbasewnd.h"

class CPlotCanvas;
class CPlotSteps;

class CSleepHypWnd : public CRawBaseWnd {
  DECLARE_DYNAMIC(CSleepHypWnd)
 public:
  CSleepHypWnd();
  ~CSleepHypWnd() override;

  // The REM-period row, its bars and the title block's REM field; a change repaints the window.
  void SetShowRempOn(BOOL on);
  BOOL IsShowRempOn() const { return m_bShowRempOn; }
  // The tool bar's small fixed font ("Arial", 14 pixels) with compact axis bands; off gives back the
  // base's default font and placements. The window must exist.
  void SetToolbarModeOn(BOOL on);
  BOOL IsToolbarModeOn() const { return m_bToolbarModeOn; }
  // 2 standard, 1 neonate, anything else no frame; Draw sets it too. No repaint.
  void SetStageType(int type) { m_nStageType = type; }
  int GetStageType() const { return m_nStageType; }
  // Non-zero: the plots fill the column under each step with the stage colour. No repaint.
  void SetColorMode(int mode) { m_nColorMode = mode; }
  int GetColorMode() const { return m_nColorMode; }
  // Sets the colour mode and draws the plot, the cursor and the section again into the window's pending
  // update region only (which it validates), without title and frame.
  void ColorHypBarWnd(int mode);

  // The logical y of a stage code's row in the mapping set in dc (the screen's or a page's base mapping):
  // from the plot height H (minus dc's window extent y) and the row spacing of the layout, at least 1.
  // A code outside 0 to 6, and 4 in the neonate layout, is reported and gives 1.
  int TransformStageToY(CDC* dc, int code);
  // The gap test of the overflow plot: TRUE when x (in the data range) and the items after it to the end of
  // its pixel column have no stage (-1); an unscored epoch is not a gap.
  BOOL IsGroupDiscontinues(double x);
  // Its twin on an overflow page of itemsPerPage items from xStart.
  BOOL PrIsGroupDiscontinues(CDC* dc, double x, double xStart, UINT itemsPerPage);

  // The printed frames of the two layouts (the page's items from xStart).
  void PrRedrawCoordinates(CDC* dc, double xStart, UINT itemsPerPage);
  void PrRedrawNeonateCoordinates(CDC* dc, double xStart, UINT itemsPerPage);

  // Overrides of the base.
  BOOL IsAnnotationAt(double x) override;
  // "cough" for the sample annotations, in the window's text buffer.
  const char* GetAnnotationTextAt(double x) override;
  // x as "%.0f", in the text buffer.
  const char* FormatXValue(double x) override;
  // The hypnogram has no tick positions of its own (x ticks mode 1 draws none).
  BOOL GetNextXTick(double from, double to, double& x) override;
  // The title block: time of day and number of the cursor's epoch, the number of epochs, the stage, the
  // REM period and the annotation there. The argument is not used.
  void DisplayWindowTitle(BOOL fromPaint) override;
  // The frame of the stage type's layout; none for other stage types.
  void RedrawXYCoordinates(CDC* dc) override;

 protected:
  // One printed page: its plot, the frame of the stage type's layout and, with the title band, the printed
  // title "Hypnogramm".
  void PrintPage(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) override;

 public:
  // The stage code of the item at x: the sample pattern -1 outside the data range and for 100 < x < 150
  // and 300 < x < 500, 9 for 200 < x < 250, else by (int)x % 7 the codes 6, 0, 5, 1, 2, 3, 4.
  virtual int EvalHyp(double x);
  // 1 when the item belongs to a REM period (EvalHyp gives 5), -1 for a gap or an unscored epoch, else 0.
  virtual int EvalRemp(double x);

 protected:
  // The printed title, with the title band.
  virtual void PrDisplayWindowTitle(CDC* dc);

 public:
  // The screen frames of the standard and the neonate layout.
  virtual void RedrawCoordinates(CDC* dc);
  virtual void RedrawNeonateCoordinates(CDC* dc);
  // The screen plots in the base mapping: the normal plot (an item per logical unit) and the overflow plot
  // (more items than pixel columns). dc is a paint context: they draw only what meets its update
  // rectangle.
  virtual void DoDrawPlot(CDC* dc, int colorMode);
  virtual void DoDrawOverflowPlot(CDC* dc, int colorMode);
  // Their twins on a printed page, in the page's base mapping.
  virtual void PrDoDrawPlot(CDC* dc, double xStart, UINT itemsOnPage, int colorMode);
  virtual void PrDoDrawOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage, int colorMode);

 protected:
  // How a deriving window's plots differ from this window's own (the default form).
  struct StagePlotForm {
    // The source name of the overflow plots' failed precondition.
    const char* unit = "sleephypwnd";
    // Codes without a row of the layout (above 6, and 4 in the neonate layout) are drawn as unscored epochs
    // are, with no step, fill or riser, and never asked for a row; an overflow column whose last item
    // carries one still takes that code's colour. Else they stand on the bottom line, reported.
    bool rowlessUnscored = false;
    // The overflow plot's fill stands 2 units below the column's highest step, and on the screen a column
    // whose line joins the one before fills that one as well, to 1 unit below its own highest step, in its
    // colour. Else the fill stands 1 unit below (2 on paper) and only under the column itself.
    bool joinedColumnFills = false;
    // On paper the gap runs take the gap brush too (solid yellow without the bitmap) and the base line is
    // drawn with a black pen 1 unit wide; else they are left blank and the context's pen draws it.
    bool paperGaps = false;
  };
  // The four plots above drawn in a form (they themselves draw in the default form).
  void DrawStagePlot(CDC* dc, int colorMode, const StagePlotForm& form);
  void DrawStageOverflowPlot(CDC* dc, int colorMode, const StagePlotForm& form);
  void PrDrawStagePlot(CDC* dc, double xStart, UINT itemsOnPage, int colorMode, const StagePlotForm& form);
  void PrDrawStageOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage, int colorMode,
                               const StagePlotForm& form);
  // The row intervals of the layout: 7 for the standard layout with REM periods, else 6; and the labels of
  // its row lines, top to bottom.
  UINT RowIntervals(bool neonate) const;
  std::vector<PlotRowLabel> RowLabels(bool neonate) const;

  // The painting of a deriving window's WM_PAINT: background, title block, frame of the stage type's
  // layout, plot, cursor and section. A visible cursor outside the view is switched off first.
  void Draw(int stageType, int colorMode);

  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  // Passes the message on; not in the message map.
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 protected:
  BOOL m_bCapture = FALSE;
  BOOL m_bShowRempOn = TRUE;
  BOOL m_bToolbarModeOn = FALSE;
  CString m_strText;
  int m_nStageType = 0;
  int m_nColorMode = 1;

 private:
  // The fill colour of a stage code.
  COLORREF StageColor(int code) const;
  // The stage at x, -1 outside the data range.
  int StageAt(double x);
  // The plot, the cursor and the section of a paint, the base mapping set.
  void PaintPlot(CPaintDC* dc);
  // The frames: the screen's, and a page's.
  void DrawFrame(CDC* dc, bool neonate);
  void PrDrawFrame(CDC* dc, double xStart, UINT itemsPerPage, bool neonate);
  // The x ticks of x ticks mode 1 on the screen, as blocks one logical unit wide hanging from the plot
  // bottom; false when the base mapping cannot be set.
  bool DrawTickBlocks(CDC* dc);
  CPlotSteps Steps(CPlotCanvas& canvas, const StagePlotForm& form);
  // The walks of the normal plot over count items from first (the next item counts up to nextLast) and
  // of the overflow plot over the range's items up to walkLast.
  void WalkItems(CPlotCanvas& canvas, double first, UINT count, double nextLast, int colorMode,
                 const StagePlotForm& form);
  void WalkColumns(CPlotCanvas& canvas, const PlotItemRange& range, double walkLast,
                   const std::function<bool(double)>& gapColumn, int colorMode, const StagePlotForm& form);
  // The base line of a printed plot, on its bottom edge.
  void PrBaseLine(CPlotCanvas& canvas, const StagePlotForm& form);
};
