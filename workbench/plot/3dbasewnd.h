// The 3D window of a growing sequence of spectra: rows of coloured cells (the density spectral array) or
// stacked traces coloured by frequency band (the amplitude graph). A deriving class supplies the values;
// this class keeps the data and display ranges, the logical grid of the cells, the mapping between pixels
// and values, the vertical scroll bar, the amplitude Z scale from a sensitivity, the bands and the
// class-wide colour and grey scales.
#pragma once

#include <vector>

#include "platform/ui/gdiobject.h"
#include "workbench/plot/densityscale.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/printing.h"
#include "platform/ui/window.h"
#include "platform/ui/windowdc.h"

// Style bits (SetStyle replaces the whole value).
constexpr DWORD S3DS_NOBANDPENS = 0x001;
constexpr DWORD S3DS_COLOR = 0x002;
constexpr DWORD S3DS_XAXIS = 0x004;
constexpr DWORD S3DS_YAXIS = 0x008;
constexpr DWORD S3DS_XLABELS = 0x010;
constexpr DWORD S3DS_YLABELS = 0x020;
constexpr DWORD S3DS_CDSA = 0x040;
constexpr DWORD S3DS_AG = 0x100;

class C3dSpecBaseWnd : public CWnd {
 public:
  C3dSpecBaseWnd();
  ~C3dSpecBaseWnd() override;
  C3dSpecBaseWnd(const C3dSpecBaseWnd&) = delete;
  C3dSpecBaseWnd& operator=(const C3dSpecBaseWnd&) = delete;

  // Creates the window with the default window class; with WS_VSCROLL the scroll bar shows the rows.
  using CWnd::Create;
  virtual BOOL Create(const char* windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  // TRUE marks row y as annotated.
  virtual BOOL IsAnnotation(double y);
  // The value of the cell at X value x of the spectrum at Y value y.
  virtual double GetZValue(double x, double y) = 0;
  // The values of the spectrum at y, one for every displayed X value inside the X data range, in the order
  // of the displayed X values; valid until the next call.
  virtual const float* GetSpectrum(double y) = 0;
  // TRUE with an X value: the spectrum just fetched has a spectral edge there.
  virtual BOOL GetSpecEdgeMarkForLastY(double& x);
  virtual const char* FormatXValue(double x);
  virtual const char* FormatYValue(double y);
  // FALSE keeps the row of y blank in the amplitude graph.
  virtual BOOL AGIsYToShow(double y);

  void SetStyle(DWORD style);
  // The style bits (the window's own style is CWnd::GetStyle).
  DWORD GetStyle() const { return m_dwStyle; }

  void SetXDataRange(double a, double b, double step);
  void GetXDataRange(double& min, double& max, double& step) const;
  void SetYDataRange(double a, double b, double step, BOOL keepScrollBar, BOOL noDataYet);
  void GetYDataRange(double& min, double& max, double& step) const;
  void SetXRange(double min, double max);
  void GetXRange(double& min, double& max) const;
  UINT GetXRangeSize();
  void SetYRange(double min, double max);
  void GetYRange(double& min, double& max) const;
  void SetZScale(double min, double max);
  void GetZScale(double& min, double& max) const;
  void AGSetSensitivityPerMm(double perMm, double basePercent);
  void AGGetSensitivityPerMm(double& perMm, double& basePercent) const;
  void SetNumXTicks(UINT n) { m_uNumXTicks = n; }
  void SetNumYTicks(UINT n) { m_uNumYTicks = n; }
  UINT GetNumXTicks() const { return m_uNumXTicks; }
  UINT GetNumYTicks() const { return m_uNumYTicks; }
  void SetXAxisPlacement(UINT pixels) { m_uXAxisPlacement = pixels; }
  void SetYAxisPlacement(UINT pixels) { m_uYAxisPlacement = pixels; }
  UINT GetXAxisPlacement() const { return m_uXAxisPlacement; }
  UINT GetYAxisPlacement() const { return m_uYAxisPlacement; }

  // The cell cursor at (x, y) and the row cursor at y, drawn by exclusive-or; shown only inside the data.
  void DisplayCursor(double x, double y);
  void HideCursor();
  void DisplayCursor2(double y);
  void HideCursor2();
  // The section of the rows a to b: kind 1 an outline, kind 0 marked; one section is shown at a time.
  void MarkSection(double a, double b, int kind);
  void HideSection();

  // The X (Y) value under a client coordinate.
  double ClientToXValue(int x);
  double ClientToYValue(int y);
  // The value shown in the pixel column of x: the greatest of x and the X values after it in its column.
  double GetAmpForCursor(double x, double y);
  // The X value, from x on, whose value the pixel column of x shows.
  double GetCorrectedX(double x, double y);
  // The plot is narrower, in pixels, than the displayed X values.
  BOOL IsMoreXDataThenPixels();

  // The bands of the amplitude graph: count - 1 ascending limits and count colours.
  void AGSetBandColors(UINT count, const double* limits, const COLORREF* colours);
  void AGGetBandColors(double* limits, COLORREF* colours) const;
  UINT AGGetNumBands() const { return m_uNumBands; }

  // The class-wide scales of the density plot, lowest value first: replacing one recolours every window.
  void CDSASetColorScale(UINT count, const COLORREF* colours);
  void CDSASetGrayScale(UINT count, const COLORREF* colours);
  UINT CDSAGetNumColScale() const { return m_uNumCDSAColScale; }
  UINT CDSAGetNumGrayScale() const { return m_uNumCDSAGrayScale; }
  void CDSAGetColorScale(COLORREF* colours) const;
  void CDSAGetGrayScale(COLORREF* colours) const;

  // Invalidate the region of the newly arrived spectrum at y.
  void CDSARefreshYDataRegion(double y);
  void AGRefreshYDataRegion(double y);

  // Printing, called from the owner's print handlers. OnBeginPrinting fixes the printable rectangle (printer
  // pixels) and the pagination (0: the rows the window shows a page, 1: the rows that fit at the window's
  // row height in inches, 2: all rows on one page) and sets the print information's page range; OnPrint
  // prints its current page. The rows are the marked section's, else the Y data's.
  void OnBeginPrinting(CDC* dc, CPrintInfo* info, RECT printable, UINT mode);
  void OnPrint(CDC* dc, CPrintInfo* info);
  // The X (Y) value under a printed point of the page rectangle given.
  double PrClientToXValue(CDC* dc, RECT page, int x);
  double PrClientToYValue(CDC* dc, RECT page, int y, double yFirst, UINT rows);

 protected:
  afx_msg void OnPaint();
  afx_msg void OnVScroll(UINT code, UINT position, CScrollBar* bar);
  afx_msg void OnKeyDown(UINT key, UINT repeat, UINT flags);
  afx_msg void OnSize(UINT type, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 protected:
  // The row index of y (the scroll bar's position), -1 outside the data and the view; the Y value of a row.
  int DYTonY(double y);
  double NYTodY(int n);
  // The logical grid: 2 units a column and a row.
  void GetLogicalNet(UINT& nx, UINT& ny);
  BOOL IsXYValid(double x, double y) const;
  // Plot width in pixels per displayed X value.
  double GetPxlToXUnitRatio();
  void UpdateScrollSettings();
  // One cell of a spectrum's row: displayed X positions first to last (more than one where several fall
  // on one pixel column), their X values, and the greatest of their values; a position outside the X data
  // has no value and is a cell of its own.
  struct Cell {
    UINT first = 0;
    UINT last = 0;
    double firstX = 0.0;
    double lastX = 0.0;
    bool hasValue = false;
    double value = 0.0;
  };
  // The cells of the spectrum at y, whose values (one for every displayed X value inside the X data) are
  // given, left to right.
  void GetCells(double y, const float* values, std::vector<Cell>& cells);
  // The same with merge pixels per displayed X value when several share a pixel column (0: none merge).
  void GetCells(double y, const float* values, std::vector<Cell>& cells, double merge);
  // The axes: the X band (density: colour bar and Z limits), the axis lines, the ticks and their labels, and
  // the row labels, for a grid of the columns and rows given.
  void RedrawCoordinates(CDC* dc, UINT columns, UINT rows);
  // The density plot: the cells of the displayed rows, annotation frames and spectral-edge marks, then the
  // axes. DoDrawCDSAPlot fills only the cells that meet the update rectangle (device units).
  void DrawCDSAGraph(CPaintDC* dc);
  void DoDrawCDSAPlot(CDC* dc, const CRect* update, UINT nx, UINT ny);
  void DrawCDSAAnnotation(double y, const CRect* update);
  // The amplitude graph: for every displayed spectrum its band cleared, the area under its trace filled
  // (yellow when annotated) and the trace drawn in the band colours, then the axes.
  void DrawAmpGraph(CPaintDC* dc);
  void DoDrawAmpPlot(CDC* dc, const CRect* update, UINT columns, UINT rows);
  // Fills under the trace of y; PaintAmpAnnotation only where the fill meets the update rectangle (FALSE:
  // the spectrum is skipped).
  BOOL PaintAmpAnnotation(CDC* dc, const CRect* update, double y, UINT columns, BOOL annotated);
  void DrawAmpAnnotation(CDC* dc, double y, UINT columns, BOOL annotated);
  // Draws the spectrum of the last displayed row at once (after a fast scroll).
  void DrawLastAmpSpectra(CDC* dc);
  // The cursors by exclusive-or: the density cell (or with row the row) cursor, the amplitude highlight of
  // a spectrum and its marker. The Hide operations draw the cell cursor once more.
  void DisplayCDSACursor(double x, double y, BOOL row);
  void HideCDSACursor();
  void DisplayAmpCursor(double x, double y, BOOL marker, BOOL markerOnly);
  void HideAmpCursor(BOOL markerOnly);
  // Sections: on a context of the window, or again on the paint context.
  void DoMarkingSection(double start, double end, int kind);
  void DoPaintingSection(CPaintDC* dc, double start, double end, int kind);
  // The pixel row of the Y value y in the amplitude geometry; 20 pixels beyond an edge outside the rows.
  int ConvertdYToY(CDC* dc, double y);
  // TRUE while following the end when a partial repaint is taller than one row: repaint everything.
  BOOL CorrectPaintRect(CPaintDC* dc);
  // The entry of the active density scale for the value v.
  UINT CDSAColorIndex(double v) const;
  // The band of an X value, -1 for none.
  int GetPenIndex(double x) const;
  // The amplitude Z scale from the sensitivity and the row height.
  void AGGetNewZScale(double& zMin, double& zMax);
  // The Z window of the amplitude row y (the next row at yNext).
  void EvalZ(double y, double yNext, double& zLow, double& zHigh) const;
  // The density (logical grid onto the plot) and amplitude (plot pixels) geometries; FALSE, with nothing
  // set, when the plot area is empty.
  BOOL SetMapModes(CDC* dc, UINT nx, UINT ny);
  BOOL SetAmpMapModes(CDC* dc);
  int ConvertdXToX(CDC* dc, double x);
  int ConvertdZToY(CDC* dc, double z, double zLow, double zHigh);

  // Printing frame: one page of rows, the rows on a page, screen pixels on the printer, the printed bands and
  // axes, and the clip rectangle of a printing or preview context (device units it takes).
  void PrintPage(CDC* dc, double yFirst, UINT rowsPerPage, UINT rows);
  UINT GetNumSpectraToPrint(UINT rowsPerPage, UINT total, UINT page);
  UINT PrMode1GetNumYDataItem(CDC* dc);
  UINT ScrToPr(CDC* dc, UINT pixels, int vertical);
  UINT PrGetXAxisPlacement(CDC* dc);
  UINT PrGetYAxisPlacement(CDC* dc);
  void PrRedrawCoordinates(CDC* dc, UINT columns, UINT rowsPerPage, double yFirst, UINT rows);
  void AdjustClipRect(CDC* dc, CRect& rect);
  BOOL PrIsMoreXDataThenPixels(CDC* dc);
  double PrGetPxlToXUnitRatio(CDC* dc);
  // Printed plots: the density cells (a logical grid of 2 units a column and a row over the printed plot)
  // and the amplitude traces (printer pixels) of a page's rows, then the page's axes.
  void PrintCDSAGraph(CDC* dc, double yFirst, UINT rowsPerPage, UINT rows);
  void PrCDSASetMapModes(CDC* dc, UINT nx, UINT ny);
  void DoPrintCDSAPlot(CDC* dc, double yFirst, UINT rows, UINT nx, UINT ny);
  void PrintCDSAAnnotation(CDC* dc, double y, double yFirst, UINT rowsPerPage);
  void PrintAmpGraph(CDC* dc, double yFirst, UINT rowsPerPage, UINT rows);
  void PrAGSetMapModes(CDC* dc);
  void AGPrAdjustZScale(CDC* dc, double& zMin, double& zMax, UINT rowsPerPage);
  void DoPrintAmpPlot(CDC* dc, double yFirst, UINT rows, UINT nx, UINT ny, double zMin, double zMax);
  void PrEvalZ(double y, double y2, double& zLow, double& zHigh, double zMin, double zMax, double yFirst,
               UINT rowsPerPage) const;
  int PrConvertdXToX(CDC* dc, double x);
  int PrConvertdZToY(CDC* dc, double z, double zLow, double zHigh);
  void PrintAmpAnnotation(CDC* dc, double y, UINT columns, BOOL annotated, double zMin, double zMax, double yFirst,
                          UINT rowsPerPage);

  BOOL m_bDataValid = FALSE;
  BOOL m_bNoDataYet = FALSE;
  DWORD m_dwStyle = S3DS_CDSA | S3DS_NOBANDPENS;
  UINT m_uNumBands = 0;
  double* m_pdBandLimits = nullptr;
  COLORREF* m_pcrBandColors = nullptr;
  CPen* m_pBandPens = nullptr;
  double m_dXDataMin = 0.0;
  double m_dXDataMax = 0.0;
  double m_dXDataStep = 0.0;
  double m_dYDataMin = 0.0;
  double m_dYDataMax = 0.0;
  double m_dYDataStep = 1.0;
  double m_dCDSAZMin = 0.0;
  double m_dCDSAZMax = 0.0;
  double m_dAGZMin = 0.0;
  double m_dAGZMax = 0.0;
  double m_dAGSensPerMm = 0.0;
  double m_dAGBasePercent = 0.0;
  double m_dXMin = 0.0;
  double m_dXMax = 0.0;
  double m_dYMin = 0.0;
  double m_dYMax = 0.0;
  UINT m_uNumXTicks = 2;
  UINT m_uNumYTicks = 2;
  UINT m_uXAxisPlacement = 20;
  UINT m_uYAxisPlacement = 40;
  double m_dCursorX = 0.0;
  double m_dCursorY = 0.0;
  BOOL m_bCursorShown = FALSE;
  double m_dCursor2Y = 0.0;
  BOOL m_bCursor2Shown = FALSE;
  double m_dSectionStart = 0.0;
  double m_dSectionEnd = 0.0;
  BOOL m_bSectionOutline = FALSE;
  BOOL m_bSectionMarked = FALSE;
  BOOL m_bVScroll = FALSE;
  double m_dCDSAScrollRest = 0.0;
  double m_dAGScrollRest = 0.0;
  UINT m_uPrintMode = 0;
  CRect m_rectPrint;

  static UINT m_uWndCounter;
  static UINT m_uNumCDSAColScale;
  static COLORREF* m_pcrCDSAColScale;
  static CBrush* m_pCDSAColBrush;
  static UINT m_uNumCDSAGrayScale;
  static COLORREF* m_pcrCDSAGrayScale;
  static CBrush* m_pCDSAGrayBrush;
  // The shared scales as one.
  static DensityScales Scales();

 private:
  // Where the rows of a spectrum are drawn (the screen's plot or a printed page): pixels per displayed X value
  // when several share a pixel column (else 0), the amplitude geometry's width and height in pixels, and the
  // amplitude spectral-edge mark's length.
  struct Sheet {
    double merge = 0.0;
    int width = 0;
    int height = 0;
    int edgeLength = 10;
  };
  // The screen's sheet, with the amplitude geometry as the context's window extent holds it.
  Sheet ScreenSheet(CDC* dc);
  // The printed plot's sheet.
  Sheet PrintSheet(CDC* dc);
  // The measures of the axes: the client area, or a printed page (paper: nothing is cleared, the last X tick
  // stands at W - N/2, and the row labels of the rows on the page are clipped to labelClip, device units).
  struct Axes {
    bool paper = false;
    int width = 0;
    int height = 0;
    int xBand = 0;
    int yBand = 0;
    int tickDown = 6;
    int tickLeft = 6;
    double yFirst = 0.0;
    UINT gridRows = 0;
    UINT rows = 0;
    CRect labelClip;
  };
  void DrawAxes(CDC* dc, const Axes& axes, UINT columns);
  // The X value under x on a plot from left to right.
  double XValueAt(int x, int left, int right);
  // The Y value under y on a plot `height` pixels high of the rows first to last.
  double YValueAt(int y, long long height, double first, double last, UINT rows) const;
  // The rows to print: the first Y value and the count.
  void PrintRange(double& yFirst, UINT& total);
  // The rows a page holds in the current mode (0 for a mode that prints nothing).
  UINT RowsPerPage(CDC* dc);
  // The printed plot's width and height (the page less the printed bands).
  int PrPlotWidth(CDC* dc);
  int PrPlotHeight(CDC* dc);
  // The screen's pixels per inch (of a context of the window).
  int ScreenPerInch(BOOL vertical);
  // The cells of one density row at the logical top given, with the plot's brush cache; only cells meeting
  // the update rectangle (device units) when one is given. TRUE with the logical left of the cell holding
  // the spectral edge.
  BOOL DrawCDSARow(CDC* dc, double y, const float* values, int top, double merge, const CRect* update,
                   CBrush* brushes, CBrush* former, int& lastEntry, int& edgeLeft);
  // The top and height of an annotated row y of a plot `height` pixels high holding `rows` rows from yFirst.
  void AnnotatedRow(double y, double yFirst, UINT rows, int height, int& top, double& h) const;
  // The Z window of row y (the next at y2) on a plot of the rows first to last with the Z scale given.
  void RowZWindow(double y, double y2, double zMin, double zMax, double first, double last, double& zLow,
                  double& zHigh) const;
  // The pixel column of an X value on a plot `width` pixels wide; the pixel row of a Z value in a row
  // window on a plot `height` pixels high.
  int XPixel(double x, int width);
  static int ZPixel(double z, double zLow, double zHigh, int height);
  void FreeBands();
  // Invalidates the client area (with erasing or not) when the window exists.
  void Repaint(BOOL erase);
  // The client rectangle, the plot's width and height in pixels.
  CRect Client() const;
  int PlotWidth() const;
  int PlotHeight() const;
  // Columns and rows of the grid (half of GetLogicalNet).
  UINT Columns();
  UINT Rows();
  // The pixel column of an X value when more X values than pixels are shown.
  long long PixelColumn(double v, double ratio) const;
  // The parts of the axes.
  void DrawXBand(CDC* dc, const Axes& axes);
  void DrawXTicks(CDC* dc, const Axes& axes, UINT columns);
  void DrawYTicks(CDC* dc, const Axes& axes, int plotHeight);
  void DrawRowLabels(CDC* dc, const Axes& axes, int plotHeight);
  // The fast scroll of SetYRange: the plot's pixels move up by one row of the rows given.
  void FollowByScrolling(double min, double max, UINT rows);
  // The plot area in client pixels.
  CRect PlotRect() const;
  // Limits drawing of a context to the plot area when an axis band is shown; FALSE when none was set.
  BOOL ClipToPlot(CDC* dc, CRgn& clip);
  // What a paint without data does: the update rectangle filled with the current brush, the plot validated.
  void PaintWithoutData(CDC* dc, const CRect* update);
  // The spectral edge of the spectrum just fetched: TRUE with its X value when it lies within half a step
  // of the displayed X range.
  BOOL EdgeOfLastSpectrum(double& edge);
  // Whether a cell holds the spectral edge.
  BOOL CellHoldsEdge(const Cell& cell, double edge) const;
  // The points of the amplitude trace of a spectrum's cells in the Z window: the cells from the first with
  // a value up to the next without; pointCells gives each point's cell.
  void AmpPoints(const Sheet& sheet, const std::vector<Cell>& cells, double zLow, double zHigh, std::vector<POINT>& points,
                 std::vector<size_t>* pointCells);
  // Fills under the trace of y in its Z window; the update rectangle, when given, must meet the fill.
  BOOL FillUnderTrace(CDC* dc, const Sheet& sheet, const CRect* update, double y, double zLow, double zHigh,
                      BOOL annotated);
  // Draws the trace of the spectrum y with its band pens and spectral-edge mark (through dc itself with
  // edgeOnDc, else through a context of its own). kept receives the pen before the first band pen.
  void DrawAmpTrace(CDC* dc, const Sheet& sheet, double y, double zLow, double zHigh, CPen& edgePen,
                    BOOL edgeOnDc, CPen*& kept, int& band);
  // The section's figure on a context with the amplitude geometry set.
  void DrawSectionFigure(CDC* dc, double start, double end, int kind);
  // The row cursor of the current mode at y.
  void DrawRowCursor(double y);
  // Scroll-bar code for a key, -1 for none.
  static int ScrollCodeOfKey(UINT key);
};
