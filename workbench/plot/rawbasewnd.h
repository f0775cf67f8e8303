// CRawBaseWnd: the base of every time-axis plot window of the suite (the band, event-count, two-value,
// colour-map, step-plot, presence and hypnogram windows and the trend program's graph windows).
//
// The window knows nothing of the values it shows. It keeps the range of x values with data (x data min to
// x data max), the width of one x data item (the x step) and the range shown (x min to x max), lays out a
// title band (top), an x-axis band (bottom) and a y-axis band (left) around the plot area, owns the fonts,
// and sets up the mapping by which a derived window draws one x data item per logical unit. It shows a
// cursor and a marked section by inverting pixels, scrolls through the data with the keys and the
// horizontal scroll bar, and splits a print job into pages; the derived window draws the values, the axes,
// the title block and each printed page.
//
// The view holds (unsigned)((x max - x min + 1) / x step) x data items, the "+ 1" being one unit of x, not
// one step. A view with at least one pixel column per item is drawn as a normal plot; otherwise as an
// overflow plot, where logical x is the pixel column and value x lands in column
// floor((x - x min + x step) * r / x step), r = plot width / items (the last column for anything beyond).
//
// Style bits (SetStyle): 0x01 x-axis band and line with ticks, 0x02 x-axis labels, 0x04 y-axis band and
// line with ticks, 0x08 y-axis labels, 0x10 title band with the title block.
//
// A failed precondition is reported with the source name "rawbaswd" (KVT_ASSERT) and the operation goes on.
// Setters may be called before Create and then only store. Changes never draw at once: they invalidate, and
// SetXRange and RefreshXDataRegion only the parts concerned. Everything runs on the window's thread.
#pragma once

#include <cmath>
#include <functional>

#include "platform/ui/gdi.h"
#include "platform/ui/printing.h"
#include "platform/ui/window.h"
#include "workbench/plot/plotframe.h"
#include "workbench/plot/plotitems.h"

class CFont;
class CPaintDC;
class CPlotColumns;
class CScrollBar;

class CRawBaseWnd : public CWnd {
  DECLARE_DYNAMIC(CRawBaseWnd)
 public:
  // The style bits.
  enum : DWORD {
    XAxisBand = 0x01,
    XAxisLabels = 0x02,
    YAxisBand = 0x04,
    YAxisLabels = 0x08,
    TitleBand = 0x10,
  };
  // The no-value marker of double values, passed as DoDisplayCursor's unused y.
  static constexpr double kNoValue = 3.4028234663852886e38;

  CRawBaseWnd();
  // Deletes the base font and the printer font.
  ~CRawBaseWnd() override;

  // The window's base height in pixels: 80.
  virtual int GetBaseHeight();
  // Creates the child window (call SetXDataRange with a positive step first): its class has CS_DBLCLKS and
  // no cursor, background brush or icon, so a background erase paints nothing. WS_HSCROLL in the style
  // allows the horizontal scroll bar and switches it on. Without a base font yet, makes the base and printer
  // fonts: "Arial", cell height 15/96 of the screen's vertical resolution. Then sets the placements from the
  // base font, applies auto mode and updates the scroll bar. FALSE when the window cannot be made.
  virtual BOOL Create(LPCSTR name, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  using CWnd::Create;
  // The placements from the base font: y axis the width of "000000.00", title tmHeight + 1, tick length
  // tmHeight / 3 + 1, x axis tmHeight + 1.5 tick lengths.
  virtual void InitializeXYTitlePlacement();
  virtual BOOL IsAnnotationAt(double x);
  virtual const char* GetAnnotationTextAt(double x);
  // Shows the cursor at x, drawing it at once: nothing when x < x data min, x < x min, x > x max, or the
  // cursor is shown at x already; a shown cursor is removed first. Then the title block and the coordinates
  // are redrawn. y is not used.
  virtual void DisplayCursor(double x, double y);
  // Removes a shown cursor at once and redraws the title block.
  virtual void HideCursor();
  virtual const char* FormatXValue(double x);
  // Moves x to the next tick position at or after it (x ticks mode 1); the base has none.
  virtual BOOL GetNextXTick(double from, double to, double& x);
  // Prints the current page of info (m_nCurPage, from 1) through PrintPage; OnBeginPrinting first.
  virtual void OnPrint(CDC* dc, CPrintInfo* info);

 protected:
  // Inverts the cursor's pixels during painting, clipped to the plot area and the paint rectangle; the
  // derived window's WM_PAINT handler calls it after drawing the plot.
  virtual void DoPaintingCursor(CPaintDC* dc);

 public:
  // The title block in the title band, drawn on a context of the window's own.
  virtual void DisplayWindowTitle(BOOL fromPaint) = 0;
  // Called by DisplayCursor with a context of the window after each cursor move.
  virtual void RedrawXYCoordinates(CDC* dc) = 0;

 protected:
  // Prepares dc so that logical x runs from 0 at the plot's left edge to the number of items at its right
  // edge and logical y from 0 at its bottom to the plot height at its top. FALSE, with nothing to draw into
  // the plot, when the client area is empty, a band does not fit, the view holds no item or the x step is
  // not above 0.
  virtual BOOL SetBaseMapMode(CDC* dc);
  // Draws one printed page from xStart; the base draws nothing.
  virtual void PrintPage(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage);
  // The printer twin of the base mapping: the screen's layout scaled into the print rectangle, with
  // itemsPerPage logical units across the plot.
  virtual void PrSetBaseMapMode(CDC* dc, UINT itemsPerPage);
  // Inverts the cursor's band at x on a context of the window; y is not used.
  virtual void DoDisplayCursor(double x, double y);

 public:
  // Ranges and geometry.
  // The data range (the ends in either order) and the x step (>= 0; > 0 when the ends differ).
  void SetXDataRange(double a, double b, double step);
  void GetXDataRange(double& min, double& max, double& step) const;
  // The view (min <= max). A visible cursor in the old view keeps its place on the screen when the view
  // moves without changing its width; an active frame section's free end moves along with the view.
  // Invalidates the plot columns, the x-axis band and (with a visible cursor) the title band.
  void SetXRange(double min, double max);
  void GetXRange(double& min, double& max) const;
  // Invalidates the plot columns of the x values a to b (a pixel more on each side), and the title band when
  // the cursor lies among them; owners call it when values for a to b have changed.
  void RefreshXDataRegion(double a, double b);
  // In auto mode the view follows the plot width, one item per pixel column.
  void SetAutoModeOn(BOOL on);
  BOOL IsAutoModeOn() const { return m_bAutoModeOn; }
  UINT GetNumXDataItem();
  // The x value at a client column: x min at and left of the plot's left edge, x max from the client's
  // right edge on, in between not snapped to an item.
  double ClientToXValue(int px);

  // Layout, appearance and state. To repaint is to invalidate the whole client area with erasing.
  void SetStyle(DWORD style);
  DWORD GetStyle() const { return m_dwStyle; }
  void SetBaseLineOn(BOOL on);
  BOOL IsBaseLineOn() const { return m_bBaseLineOn; }
  void SetNumXTicks(UINT ticks);
  UINT GetNumXTicks() const { return m_uNumXTicks; }
  // 0: evenly spaced ticks; 1: ticks by GetNextXTick.
  void SetXTicksMode(int mode);
  int GetXTicksMode() const { return m_nXTicksMode; }
  void SetXAxisPlacement(UINT pixels);
  UINT GetXAxisPlacement() const { return m_uXAxisPlacement; }
  void SetYAxisPlacement(UINT pixels);
  UINT GetYAxisPlacement() const { return m_uYAxisPlacement; }
  void SetTitlePlacement(UINT pixels);
  UINT GetTitlePlacement() const { return m_uTitlePlacement; }
  // The x-axis placement when the x-axis band is on, else 0.
  int GetXAxisHeight();
  // The title placement from the window height: 30 % of the client height above the x-axis band, 1 to 20.
  void SetNumPixelsFromTop();
  void SetShowAnnotationsOn(BOOL on);
  BOOL IsShowAnnotationsOn() const { return m_bShowAnnotationsOn; }
  // Copies of the font become the base and printer fonts (the caller keeps its font); a font whose
  // description cannot be read leaves the window's fonts as they are.
  void SetBaseFont(CFont* font);
  CFont* GetWndFont() { return m_pBaseFont; }
  // What the left mouse button does in derived windows, 0 to 3.
  void SetCurrentTool(int tool);
  int GetCurrentTool() const { return m_nCurrentTool; }
  void SetAlarmStatus(int status) { m_nAlarmStatus = status; }
  int GetAlarmStatus() { return m_nAlarmStatus; }

  // Cursor.
  // Stores x as the shown cursor (with DisplayCursor's rules) and repaints the whole window.
  void SetCursor(double x);
  double GetCursor() const;
  BOOL IsCursorVisible() const { return m_bCursorVisible; }
  void SetAmpCursorColor(COLORREF color);
  COLORREF GetAmpCursorColor() const { return m_crAmpCursor; }
  COLORREF getAmpCursorColor() { return m_crAmpCursor; }

  // Sections: a frame section (an outline, open on a side outside the view) or a rect section (an inverted
  // band over whole items), never both.
  // Shows the section a to b of the kind at once; a == b records the start of a drag.
  void MarkSection(double a, double b, BOOL frame);
  void HideSection();
  BOOL IsSectionMarked() const { return m_bRectSectionMarked; }
  void GetRectSection(double& min, double& max);
  // A rect section with the ends as given; nothing is drawn (the owner repaints).
  void SetRectSection(double min, double max);
  BOOL IsFrameSectionActive() { return m_bFrameSectionActive; }
  void GetFrameSection(double& min, double& max);
  double GetSectionStartXValue();
  double GetXSectionMin() { return m_dSectionMin; }
  double GetXSectionMax() { return m_dSectionMax; }

  // Scrolling: the horizontal scroll bar in item indexes over the joined range of data and view.
  void SetHScrollOn(BOOL on);
  BOOL IsHScrollOn() const { return m_bHScrollOn; }

  // Printing. The owner calls OnBeginPrinting (print rectangle in printer pixels; mode 0: the view's items
  // per page, 1: the screen's physical scale, 2: everything on one page, 3: one item per printer pixel)
  // before the first page and OnPrint for each page. The items printed are the rect section's when one is
  // marked, else the data range's.
  void OnBeginPrinting(CDC* dc, CPrintInfo* info, RECT printRect, UINT mode);
  // The printer font for dc, the base font's height scaled from the screen to the printer.
  CFont* GetPrBaseFont(CDC* dc);

 protected:
  BOOL IsXValid(double x) const { return m_dXDataMin <= x && x <= m_dXDataMax; }
  // Index of the x data item of x over the joined range (min(x data min, x min) to max(x data max, x max));
  // -1 outside it.
  int DXTonX(double x);
  // The x value of item n over the joined range.
  double NXTodX(int n);
  // TRUE when the plot width holds every item of the view: a normal plot; FALSE: an overflow plot.
  BOOL CanShowCursorVal();
  // Plot width / items of the view.
  double GetPxlToXUnitRatio();
  CFont* GetBaseFont() { return m_pBaseFont; }
  // Inverts a section's pixels during painting; dc is the WM_PAINT handler's CPaintDC.
  void DoPaintingSection(CDC* dc, double a, double b, BOOL frame);
  // TRUE when the printed plot is narrower in printer pixels than itemsPerPage: an overflow page.
  BOOL PrIsMoreXDataThenPixels(CDC* dc, UINT itemsPerPage);
  double PrGetPxlToXUnitRatio(CDC* dc, UINT itemsPerPage);
  UINT PrGetXAxisPlacement(CDC* dc);
  UINT PrGetYAxisPlacement(CDC* dc);
  UINT PrGetTitlePlacement(CDC* dc);
  // Screen pixels to printer pixels, vertically or horizontally.
  UINT ScrToPr(CDC* dc, UINT pixels, BOOL vertical);

  // The plot area's size in client pixels.
  int GetPlotWidth();
  int GetPlotHeight();
  // Clips dc (in the window's base mapping, SetBaseMapMode's) to the plot area, and to clip (device pixels)
  // when given.
  void ClipToPlot(CDC* dc, const RECT* clip);
  friend class CPlotCanvas;

  // What the derived windows' painting shares. A visible cursor that lies outside the view is dropped
  // before a paint (it is not shown again when the view returns to it).
  void DropCursorOutsideView();
  // The start of a derived window's paint on its CPaintDC: drops a cursor outside the view, clears the
  // update rectangle (with titleOnly only its part in the title band, for a window whose plot covers the
  // plot area) with the window colour, draws the title block and sets the base mapping. false when the base
  // mapping cannot be set: nothing more is to be drawn.
  bool BeginPlotPaint(CPaintDC* dc, bool titleOnly);
  // Inverts the cursor and the marked section over the painted plot, as the last step of a paint.
  void PaintCursorAndSection(CPaintDC* dc);
  // What the windows' own sample series share: an item with a value (hasValue) is annotated when the
  // integer part of x is a multiple of 20, with the text "cough" (kept in text; IsAnnotationAt(x) is a
  // precondition, reported under unit); the x labels are x as "%.0f" (kept in text).
  static BOOL IsSampleAnnotation(double x, bool hasValue);
  const char* SampleAnnotationText(CString& text, double x, const char* unit);
  static const char* FormatWholeX(CString& text, double x);
  // The paint of a derived window's WM_PAINT (nothing while it is iconic): BeginPlotPaint, then the frame,
  // the normal or the overflow plot (the plot width holds every item of the view, or not), the cursor and
  // the section.
  void PaintPlotWindow(bool titleOnly, const std::function<void(CDC*)>& frame, const std::function<void(CDC*)>& plot,
                       const std::function<void(CDC*)>& overflowPlot);
  // A printed page of itemsPerPage items as the derived windows print it: the page's base mapping, the
  // overflow plot when the page has fewer pixel columns than items or else the normal plot, the frame and,
  // with the title band, the printed title.
  void PrintPlotPage(CDC* dc, UINT itemsPerPage, const std::function<void()>& plot,
                     const std::function<void()>& overflowPlot, const std::function<void()>& frame,
                     const std::function<void()>& title);
  // The measures of the coordinate frame on the screen, and on a printed page of itemsPerPage items from
  // xStart.
  PlotFrameLayout GetFrameLayout();
  PlotFrameLayout PrGetFrameLayout(CDC* dc, double xStart, UINT itemsPerPage);
  // The items of the view and their pixel columns, and those of a printed page (its last item position
  // xStart + (itemsPerPage - 1) * x step, but no item beyond what the job prints; its columns those of the
  // printed plot).
  PlotItemRange GetItemRange();
  PlotItemRange PrGetItemRange(CDC* dc, double xStart, UINT itemsPerPage);
  // The gap tests of the overflow plot and of an overflow page of itemsPerPage items from xStart: TRUE when
  // the item at x (in the data range) and the items after it to the end of its pixel column have no value
  // (hasValue). An overflow plot, and x in the data range, are preconditions reported under unit.
  BOOL ScreenGapColumn(double x, const std::function<bool(double)>& hasValue, const char* unit);
  BOOL PageGapColumn(CDC* dc, double x, double xStart, UINT itemsPerPage, const std::function<bool(double)>& hasValue,
                     const char* unit);
  // The plots of a window drawn column by column (plotcolumns.h), with the plot made for dc: on the screen
  // the normal plot over the view or the overflow plot (a precondition reported under unit; dc has one
  // logical unit per pixel column from then on); on paper those of a page of itemsPerPage items from
  // xStart, itemsOnPage of them printed, and, with annotationTexts, the annotation texts written down the
  // page. hasValue(x) tells the items with values (within the data range); the annotated ones are marked
  // while annotations are shown. Then the plot's EndPlot.
  void DrawColumnPlot(CPlotColumns& plot, CDC* dc, bool overflow, const std::function<bool(double)>& hasValue,
                      const char* unit);
  void PrDrawColumnPlot(CPlotColumns& plot, CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage,
                        bool overflow, bool annotationTexts, const std::function<bool(double)>& hasValue,
                        const char* unit);
  // What a change of a derived window's y range redraws (when the window exists): the plot area (from the
  // y-axis placement with the y-axis band, below the title band, above the x-axis band) and, with the y-axis
  // band and its labels, the labels' column left of the ticks.
  void InvalidateYScale();
  // The left mouse button of the derived windows (their WM_LBUTTONDOWN, WM_MOUSEMOVE and WM_LBUTTONUP).
  // With the cursor tool (1) a press shows the cursor where it is pressed and the cursor follows the mouse
  // while the button is held; with the section tool (2) a press starts a frame section, which follows the
  // mouse and becomes a rect section from its start to where the button is let go. The x of a point is
  // ClientToXValue's, limited to x data max. Tools 0 and 3 do nothing. `dragging` is the window's flag,
  // TRUE while the button holds the mouse capture. y is handed to DisplayCursor with the x (a window with a
  // second cursor line passes the value of the point's row; the others none).
  void PlotButtonDown(BOOL& dragging, CPoint point, double y = kNoValue);
  void PlotMouseMove(BOOL dragging, CPoint point, double y = kNoValue);
  void PlotButtonUp(BOOL& dragging, CPoint point);
  // Where a scroll bar code moves the view: the scroll position of its first item, a line being a tenth
  // of the items shown (at least 1) and a page the items shown, within the bar's range, or to one end of
  // it; the thumb's release to `thumb`. FALSE when the code moves nothing: the end it goes to is reached
  // already, the thumb is being tracked, or any other code. `page` becomes the items shown less one.
  BOOL ScrollTarget(UINT code, int thumb, int& position, int& page);

  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  DECLARE_MESSAGE_MAP()

 protected:
  DWORD m_dwStyle = 0;
  BOOL m_bBaseLineOn = TRUE;
  double m_dXDataMin = 0;
  double m_dXDataMax = 0;
  double m_dXStep = 0;
  double m_dXMin = 0;
  double m_dXMax = 0;
  UINT m_uXAxisPlacement = 0;
  UINT m_uYAxisPlacement = 0;
  UINT m_uTitlePlacement = 0;
  UINT m_uNumXTicks = 2;
  UINT m_uTickLength = 0;
  double m_dCursorX = 0;
  BOOL m_bCursorVisible = FALSE;
  double m_dSectionMin = 0;
  double m_dSectionMax = 0;
  double m_dSectionStart = 0;
  BOOL m_bFrameSectionActive = FALSE;
  BOOL m_bRectSectionMarked = FALSE;
  UINT m_uPrintMode = 0;
  RECT m_rcPrint{0, 0, 0, 0};
  // The last x the printing job prints while it prints a page (a marked section ends before the data):
  // a page's column groups and gap tests stop there.
  double m_dPrintedLast = HUGE_VAL;
  int m_nAlarmStatus = 0;
  BOOL m_bScrollBarAllowed = FALSE;
  BOOL m_bHScrollOn = FALSE;
  BOOL m_bAutoModeOn = TRUE;
  CFont* m_pBaseFont = nullptr;
  CFont* m_pPrBaseFont = nullptr;
  int m_nCurrentTool = 1;
  BOOL m_bShowAnnotationsOn = FALSE;
  COLORREF m_crAmpCursor = RGB(255, 50, 50);
  int m_nXTicksMode = 0;

 private:
  void Repaint();
  void AutoModeSetXRange();
  void UpdateScrollSettings();
  void CursorStep(double dx);
  void DoMarkingSection(double lo, double hi, BOOL frame);
  // Inverts the cursor's band at x on dc in the base mapping.
  void InvertCursorBand(CDC* dc, double x);
  // Draws a section on dc (inverting), clipped to the plot area and, when given, to clip (device pixels).
  void DrawSection(CDC* dc, double lo, double hi, BOOL frame, const RECT* clip);
  double MouseX(CPoint point);
  PlotItemRange ItemRange(double first, double last, double ratio, int width);
  // The ends of what is printed and their number of items.
  void PrintRange(double& lo, int& total);
  UINT ItemsPerPage(CDC* dc);
  UINT PrMode1GetNumXDataItem(CDC* dc);
  UINT PrMode3GetNumXDataItem(CDC* dc);
  UINT GetNumBinToPrint(UINT itemsPerPage, UINT total, UINT page);
  int PrPlotWidth(CDC* dc);
  void MakeFonts(const LOGFONT& font);
};
