// CSpectraWnd: a child window that plots a quantity over frequency. The values are sampled by the pure Eval
// on a regular grid (first, last, step) and drawn as bars from the X axis (black, or coloured by frequency
// band) or as a staircase line, with optional X and Y axes ending in arrows, a cross-hair cursor, a label at
// the top right and printing. The same drawing serves the screen and the printer, and all geometry is a
// fixed fraction of the rectangle drawn into:
//   plot left 0.18 W, plot width 0.72 W, X-axis end 0.90 W, plot bottom 0.85 H, plot height 0.67 H (the Y
//   maximum at 0.18 H), clamp line 0.17 H, tick length 0.02 H (X) and 0.02 W (Y), arrow size 0.03 H.
// A value above the clamp line is clamped to it, marked in red above the plot and announced by
// "Abgeschnitten"; a value below the plot bottom is clamped silently.
//
// Style bits: 0x001 black bars, 0x002 bars coloured by band, 0x004 staircase line, 0x008 X axis, 0x010 Y
// axis, 0x080 values shown as their square root, 0x100 as 10 log10 of the value (0 shown as 0); other bits
// are kept and change nothing.
//
// The owner sets style, ranges, axes and data range before the window first paints; setters only store.
// A window whose X or Y range is empty, or whose step, X divisions or Y divisions are 0, draws its label
// alone. Everything runs on the window's thread.
#pragma once

#include <vector>

#include "platform/ui/dc.h"
#include "platform/ui/printing.h"
#include "platform/ui/window.h"

class CSpectraWnd : public CWnd {
 public:
  enum : DWORD {
    BlackBars = 0x001,
    BandBars = 0x002,
    StairLine = 0x004,
    XAxis = 0x008,
    YAxis = 0x010,
    SquareRoot = 0x080,
    Decibel = 0x100,
  };

  CSpectraWnd();
  ~CSpectraWnd() override;

  // Keeps the title (drawn on printouts only) and creates the child window with it as its text, of a class
  // with horizontal and vertical redraw, the arrow cursor, no background brush and no icon.
  virtual BOOL Create(LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT id);
  using CWnd::Create;

  void SetTitle(LPCSTR title) { m_title = title; }
  void SetStyle(DWORD style) { m_style = style; }
  DWORD GetStyle() const { return m_style; }
  void SetXRange(float minimum, float maximum) { m_xMin = minimum, m_xMax = maximum; }
  void GetXRange(float& minimum, float& maximum) const { minimum = m_xMin, maximum = m_xMax; }
  void SetYRange(float minimum, float maximum) { m_yMin = minimum, m_yMax = maximum; }
  void GetYRange(float& minimum, float& maximum) const { minimum = m_yMin, maximum = m_yMax; }
  // The frequency at which the Y axis stands, and the number of X divisions.
  void SetXAxis(float position, unsigned divisions) { m_xAxisPos = position, m_xDivisions = divisions; }
  void GetXAxis(float& position, unsigned& divisions) const { position = m_xAxisPos, divisions = m_xDivisions; }
  // The value at which the X axis (and the bars' base line) stands, and the number of Y divisions.
  void SetYAxis(float position, unsigned divisions) { m_yAxisPos = position, m_yDivisions = divisions; }
  void GetYAxis(float& position, unsigned& divisions) const { position = m_yAxisPos, divisions = m_yDivisions; }
  // The grid on which Eval is sampled: first + i * step, i = 0 .. trunc((last - first) / step + 1) - 1.
  void SetDataRange(float first, float last, float step) { m_first = first, m_last = last, m_step = step; }
  void GetDataRange(float& first, float& last, float& step) const { first = m_first, last = m_last, step = m_step; }
  void SetComment(LPCSTR comment) { m_comment = comment; }
  CString GetComment() const { return m_comment; }
  CString GetLabel() const { return m_label; }
  // Pixels between two X ticks and between two Y ticks in the last drawing.
  void GetIncrement(unsigned& x, unsigned& y) const { x = m_xIncrement, y = m_yIncrement; }
  // The 1-based position of the band that spans the whole spectrum (0: none).
  void SetTotalBandIndex(int index) { m_totalBand = index; }
  int GetTotalBandIndex() const { return m_totalBand; }
  // Copies the caller's bands; GetBandColors hands out the window's own arrays, which stay the window's.
  void SetBandColors(unsigned count, const float* lows, const float* highs, const COLORREF* colors);
  void GetBandColors(unsigned& count, float*& lows, float*& highs, COLORREF*& colors);

  // Keeps the label and invalidates (with erasing) the strip from the top of the client area down to half
  // the clamp line of the last drawing.
  void SetLabel(LPCSTR text);

  // The value at a frequency.
  virtual float Eval(float frequency) = 0;
  // Eval at grid point index, raw, truncated toward zero; index must lie on the grid.
  int GetAmplitude(int index);
  // Client coordinates of a frequency and a value, with the geometry of the last drawing.
  int XValueToClient(float frequency) const;
  int YValueToClient(float value) const;
  // The frequency at client x, snapped to the nearest grid point.
  float ClientToXValue(int x);
  // Shows or moves the cross-hair (drawn at once), or removes it.
  void ShowCursor(float frequency);
  void HideCursor();
  // "%3.2fHz, %3.2f": the frequency and the value shown at it.
  CString GetCursorLabel(float frequency);

  // Keeps the rectangle as the print rectangle and as the print information's drawing rectangle.
  void OnBeginPrinting(CDC* dc, CPrintInfo* info, const CRect& rect);
  void OnPrint(CDC* dc, CPrintInfo* info);
  void OnEndPrinting(CDC* dc, CPrintInfo* info);
  // Draws the whole picture into the rectangle (screen or printer).
  void DrawGraph(const CRect& rect, CDC* dc);

 protected:
  // The cross-hair at a frequency on the grid, in cyan two pixels wide: under XOR on the screen (drawing
  // it twice erases it), plainly on a printer. Nothing for a frequency off the grid's span.
  void DrawCursor(CDC* dc, float frequency);

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  DECLARE_MESSAGE_MAP()

 private:
  // The number of grid points (0 when the step is 0 or the grid is empty).
  int GridCount() const;
  float GridPoint(int i) const { return m_first + static_cast<float>(i) * m_step; }
  float GetActualPoint(float x) const;
  int GetBandIndex(float f) const;
  bool Overlap(float f) const;
  // The value as the bars show it, and as the cursor and its label show it.
  float ShownValue(float v) const;
  float CursorValue(float v) const;
  // The drawing font for a rectangle of that size (height 0.1 H, width 0.15 W / 7).
  static void MakeFont(CFont& font, int width, int height);

  DWORD m_style = 0;
  float m_xMin = 0, m_xMax = 0;
  float m_yMin = 0, m_yMax = 0;
  float m_xAxisPos = 0;
  unsigned m_xDivisions = 0;
  float m_yAxisPos = 0;
  unsigned m_yDivisions = 0;
  float m_first = 0, m_last = 0, m_step = 0;
  unsigned m_bandCount = 0;
  std::vector<float> m_bandLows;
  std::vector<float> m_bandHighs;
  std::vector<COLORREF> m_bandColors;
  CString m_comment;
  unsigned m_xIncrement = 0, m_yIncrement = 0;
  CRect m_printRect;
  CString m_title;
  CString m_label;
  int m_cursorShown = 0;
  float m_cursorFreq = 0;
  // Geometry of the last drawing, relative to its rectangle's top left corner.
  int m_plotWidth = 0, m_plotLeft = 0, m_xAxisEnd = 0, m_plotHeight = 0, m_plotBottom = 0, m_clampLine = 0;
  int m_totalBand = 0;
};
