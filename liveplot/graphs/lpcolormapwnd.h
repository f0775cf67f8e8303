// CLPColormapWnd: the plot window that shows a field of values over two axes as coloured cells: time along X
// as in every trend window, a second quantity (for the colour density spectral array: frequency) along Y in
// grid rows, each cell coloured from a colour table by where its value lies in a value range. The
// time-frequency window (lptimefreqwnd.h) derives from it and supplies the values (EvalXY), the data
// column shown at each time (GetColumnAt), the value texts, the title row and the axes.
//
// The screen image is an 8-bit palette bitmap, one byte per pixel of the plot area, bottom row first,
// filled in a buffer of the window's own and stretched into the plot area in one transfer. Palette entries
// 0 to colour count - 1 are the colour table; entry 254 is grey (100, 100, 100), the dots of a gap; entry
// 255 is the window background colour (read at construction), a time without a data column.
//
// Data columns: a positive index names the column (spectrum) shown at a time, and every time showing the
// same index shows the same cells (drawn as one run); 0 means no column (background); a negative index a
// gap (grey dots every 4 pixels on every second row, offset by 2 on alternate dotted rows). Times outside
// the data range keep the dots too.
//
// The cursor is a cross: a vertical line at the cursor's time and a horizontal one at its Y value, both
// inverted, so that drawing them again gives back the image. The window's own mouse tools (1: the cursor
// cross follows the pressed button; 2: a section is dragged) serve a colour map used as it is; a deriving
// window may map the mouse messages itself.
//
// Printing draws the map cell by cell with brushes into the printer's context: a run of items that show
// the same data column is one query of the column, and a run of device rows of equal value one rectangle;
// times without a column print white, gaps the gap brush of the plot windows (solid black without its
// bitmap). The brush drawings DoDrawPlot and PrDoDrawPlot render the screen's map in the same way, cell by
// cell; neither the paint nor the printed page uses them.
//
// The module sets the grid, the shown Y range, the colour count and table and the value range before
// Create; the grid and the value range have no defaults. A value range of equal ends gives the first
// colour at and below it and the last above it; a grid of equal ends (step 0) is one row wherever rows
// are counted. Setters may be called before the window exists. A failed precondition is reported with the
// source name "LPColormapWnd" and the operation goes on. Everything runs on the window's thread.
#pragma once

#include <vector>

#include "platform/base/cstring.h"
#include "platform/ui/gdi.h"
#include "workbench/plot/rawbasewnd.h"

class CLPColormapWnd : public CRawBaseWnd {
 public:
  // The palette entry of the gap dots, and that of a time without a data column.
  static constexpr BYTE kGapIndex = 254;
  static constexpr BYTE kBackgroundIndex = 255;
  // The most colours the palette holds beside those two.
  static constexpr UINT kMaxColors = 254;

  CLPColormapWnd();
  ~CLPColormapWnd() override;

  // The data rows: lowest and highest the smaller and the larger of a and b, one row every step (step >= 0,
  // and above 0 unless a equals b; reported otherwise), trunc((highest - lowest) / step + 1) rows (1 for a
  // single value). Repaints the window when it exists.
  void SetYGrid(double a, double b, double step);
  void GetYGrid(double& lowest, double& highest, double& step) const;
  int GetGridRowCount() const { return m_nGridRows; }
  // The shown Y range (low < high, reported otherwise). Nothing happens when it is the current one; else
  // the cursor's Y is moved into it and the plot and the Y labels are invalidated.
  void SetYRange(double low, double high);
  void GetYRange(double& low, double& high) const;
  // Ticks on the Y axis, the two ends included (2 at first); repaints.
  void SetNumYTicks(UINT ticks);
  UINT GetNumYTicks() const { return m_uNumYTicks; }
  // The colour count, then the table of that many colours (copied; a count of 0 is reported), whose
  // first kMaxColors (254) become the palette. No repaint.
  void SetNumColors(UINT colors) { m_uNumColors = colors; }
  UINT GetNumColors() const { return m_uNumColors; }
  void SetColorTable(const COLORREF* colors);
  const COLORREF* GetColorTable() const { return m_colors.empty() ? nullptr : m_colors.data(); }
  // Values at or below low take the first colour, at or above high the last. No repaint.
  void SetValueRange(double low, double high);
  void GetValueRange(double& low, double& high) const;
  // The Y value of the horizontal cursor line.
  double GetCursorY() const { return m_dCursorY; }

  // The colour level of a value: 0 at or below value low (and for a value that is not a number), the
  // last level at or above value high, else floor(n x (v - low) / (high - low)) of the n colours the
  // palette holds. The palette index of a cell; -1 without colours.
  int ColorLevel(double v) const;
  // The table's colour of that level (black without colours): the colour of a value drawn with a brush.
  COLORREF ValueToColor(double v) const;
  // The Y value at a client row: Y high at and above the title band, Y low from the bottom of the plot on,
  // linear between (the stored placements).
  double ClientToYValue(int y);
  // The class's number text: "%.1g" (the exponent with its sign and at least two digits) for |v| >= 10000
  // and |v| < 0.0001, 0 included; else "%.1f".
  static void FormatNumber(CString& text, double v);
  // Whether every row of the shown Y range gets at least one pixel row, and the pixel rows per grid row.
  BOOL CanShowCursorYVal();
  double GetPxlToYUnitRatio();

  // The cursor: a vertical line at x across the plot and a horizontal one at y, inverted (PATINVERT with a
  // brush of RGB(255, 50, 50)). y is raised to the grid's lowest and to Y low and lowered to Y high; the
  // call is ignored for an x below the data range or outside the view, and when the cursor is shown there
  // already.
  void DisplayCursor(double x, double y) override;
  void HideCursor() override;
  // x as "%.0f", in the text buffer.
  const char* FormatXValue(double x) override;
  // The colour map offers no tick positions of its own.
  BOOL GetNextXTick(double from, double to, double& x) override;

  // What the deriving window supplies. The value of the cell at time x and Y value y; called once per pixel
  // row of every run of columns when painting. FLT_MAX (as a double) stands for no value.
  virtual double EvalXY(double x, double y) = 0;
  // The data column at time x; called for every pixel column in the data range.
  virtual short GetColumnAt(double x) = 0;
  // The text of a Y value, in the text buffer: FormatNumber's.
  virtual const char* FormatValue(double y);
  // The printed title row, last on a page and only with the title band; dc is then in MM_TEXT with its
  // origin at the print rectangle's top left corner.
  virtual void PrDisplayWindowTitle(CDC* dc) = 0;
  // The value under the cursor cross when cells are smaller than pixels. On a map with more items than
  // pixel columns the items of the cursor's pixel column are scanned, forward from the cursor and then
  // backward from the item before it: the value is that at the cursor's Y of the first item scanned that
  // has a value (at Y low), first and last become the first and the last X scanned, and without an item
  // of value the answer is kNoValue. Otherwise the value at the cursor. A cursor is needed, shown in the
  // data and within the grid, on a map whose items or rows do not all get a pixel (reported otherwise).
  virtual double GetCursorValue(double& first, double& last);
  // The map drawn cell by cell with solid brushes of ValueToColor into dc in the mapping of
  // SetBaseMapMode, clipped to the plot. DoDrawPlot for more items than pixel columns (reported
  // otherwise): each pixel column shows the first of its items that has a value. PrDoDrawPlot one cell per
  // item. Rows are the grid rows when each gets a pixel row (CanShowCursorYVal), else the pixel rows, each
  // with the value of the first grid row it covers. Runs of items without a value (outside the data, or
  // no value at Y low) are filled with the gap brush over the whole height; with the base line on, the
  // zero row is drawn in dc's pen when the X axis band is off or zero lies in the shown Y range.
  virtual void DoDrawPlot(CDC* dc);
  virtual void PrDoDrawPlot(CDC* dc);
  // Hooks with PrintPage's arguments; nothing calls them, and they do nothing.
  virtual void PrDrawHookA(CDC* dc, double firstX, UINT itemsPerPage, UINT itemsOnPage);
  virtual void PrDrawHookB(CDC* dc, double firstX, UINT itemsPerPage, UINT itemsOnPage);
  // The axes, ticks and labels around the plot, on the paint's context in the mapping of SetBaseMapMode,
  // which it leaves as it found it (the cursor is drawn after it).
  virtual void RedrawCoordinates(CDC* dc) = 0;
  // The printed axes, ticks and labels of a page of itemsPerPage items from firstX, in printer pixels: the
  // X axis line always and the Y axis line with its band, in black; the X ticks of the X ticks mode (the
  // colour map offers no tick positions of its own) with FormatXValue's labels; the Y ticks with
  // FormatValue's labels of the shown Y range. dc is left in MM_TEXT with its origin at the print
  // rectangle's top left corner.
  virtual void PrRedrawCoordinates(CDC* dc, double firstX, UINT itemsPerPage);
  // The cells of a page into dc in the mapping of PrSetBaseMapMode (one logical X unit an item, one Y unit
  // a printer pixel): the page's itemsOnPage items from firstX, those outside the data range left blank.
  void PrFillMap(CDC* dc, double firstX, UINT itemsPerPage, UINT itemsOnPage);

 protected:
  // One logical X unit per data item and one logical Y unit per grid row of the shown Y range, Y upward
  // from the X axis. FALSE when the client area is empty or a band shown does not fit.
  BOOL SetBaseMapMode(CDC* dc) override;
  // The cursor drawn during a paint, clipped to the plot and the paint rectangle.
  void DoPaintingCursor(CPaintDC* dc) override;
  // The cursor lines at (x, y) inverted on a context of the window.
  void DoDisplayCursor(double x, double y) override;
  // One printed page: the base's printer mapping, the cells, the axes and, with the title band, the title.
  void PrintPage(CDC* dc, double firstX, UINT itemsPerPage, UINT itemsOnPage) override;

  // The palette indexes of a plot of width x height pixels (width a multiple of 4) into the pixel buffer,
  // the header set to that size: background, the gap dots, then each run of columns showing one data
  // column.
  void FillMapBits(int width, int height);
  // The pixel buffer (one byte per pixel, bottom row first) and the bitmap header with its palette.
  const BYTE* GetMapBits() const { return m_bits.empty() ? nullptr : m_bits.data(); }
  size_t GetMapBitsSize() const { return m_bits.size(); }
  const BITMAPINFO* GetMapInfo() const { return reinterpret_cast<const BITMAPINFO*>(&m_info); }

  afx_msg void OnPaint();
  // The left button's tools (CRawBaseWnd::PlotButtonDown and the rest) with the Y value of the point's
  // row, lowered to the grid's highest.
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 protected:
  double m_dGridLowest = 0;
  double m_dGridHighest = 0;
  double m_dGridStep = 0;
  int m_nGridRows = 0;
  double m_dCursorY = 0;
  double m_dYLow = 0;
  double m_dYHigh = 100;
  UINT m_uNumYTicks = 2;
  UINT m_uNumColors = 0;
  std::vector<COLORREF> m_colors;
  double m_dValueLow = 0;
  double m_dValueHigh = 0;
  // Set while the left button drags the cursor or a section (the mouse is captured).
  BOOL m_bDragging = FALSE;
  CString m_strText;

 private:
  // The colour levels of the value range and the colours the palette holds, for many values at a time.
  struct Levels {
    int count = 0;
    double low = 0, high = 0, scale = 0;
    int Of(double v) const;
  };
  Levels GetLevels() const;
  // The header and palette of the screen bitmap: 40 bytes and 256 entries.
  struct MapBitmapInfo {
    BITMAPINFOHEADER header;
    RGBQUAD palette[256];
  };
  // The rows of the shown Y range: trunc((Y high - Y low) / grid step + 1), 1 with a step of 0.
  int ShownRows() const;
  // The plot's pixel height from the stored placements.
  int StoredPlotHeight();
  // The pixels a plot can hold on this screen, from the system metrics and the placements now.
  size_t ScreenPlotPixels();
  void InvertCursorLines(CDC* dc, double x, double y);
  // Whether the item at x (in the data range) has a value: EvalXY at Y low is not kNoValue.
  bool HasCell(double x);
  // The brush drawings on dc in the base mapping, overflow for a pixel column of several items.
  void DrawCells(CDC* dc, bool overflow);
  double MouseY(CPoint point);
  class CellPlot;

  MapBitmapInfo m_info{};
  std::vector<BYTE> m_bits;
};
