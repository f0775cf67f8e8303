// One drawing of a plot, on the screen or on a printed page: which parts meet the paint rectangle, the
// fills with the brushes every plot window uses (the gap brush, the yellow annotation brush, a window's
// own), and the lines of a plot, which only move the pen where they do not meet the paint rectangle.
// Logical x is an item (normal plot) or a pixel column (overflow plot); logical y counts pixels (printer
// pixels on a page) up from the plot's bottom, in the window's base mapping. Every plot window of the
// suite draws its plots through it; what it draws is its own.
#pragma once

#include "platform/ui/gdiobject.h"
#include "platform/ui/windowdc.h"

class CRawBaseWnd;

class CPlotCanvas {
 public:
  // On the screen dc is clipped to the plot area for the drawing's life and the gap brush is made (a solid
  // brush of gapFallback when bitmap 16413 cannot be loaded); the paint rectangle is dc's update rectangle
  // when dc is a CPaintDC, else the client area. On paper nothing is clipped and everything is drawn.
  CPlotCanvas(CRawBaseWnd* wnd, CDC* dc, bool printer, COLORREF gapFallback);
  ~CPlotCanvas();
  CPlotCanvas(const CPlotCanvas&) = delete;
  CPlotCanvas& operator=(const CPlotCanvas&) = delete;

  // Whether the logical rectangle (x1, y1)-(x2, y2), at least one unit tall and widened by `widen` device
  // pixels on the left and the right, meets the paint rectangle; on paper always.
  bool Meets(int x1, int y1, int x2, int y2, int widen) const;
  // An item's or a column's width in device pixels.
  int DeviceWidth(int x) const;
  // The logical columns the paint rectangle spans, on the screen; on paper every column is drawn (false).
  bool ColumnsShown(int& left, int& right) const;

  // A PATCOPY of the brush over the logical rectangle from (x, y), width x height units.
  void Fill(int x, int y, int width, int height, CBrush* brush);
  // An annotation mark over the whole plot height, width units wide, where it meets the paint rectangle.
  void Mark(int x, int width);
  // A run of items without values over the whole plot height, or over the band from y, height units high;
  // on paper it stays blank unless the drawing fills its gaps there (FillGapsOnPaper).
  void Gap(int x, int width);
  void Gap(int x, int y, int width, int height);
  // On paper the gap runs take the gap brush too, a solid brush of fallback without the bitmap.
  void FillGapsOnPaper(COLORREF fallback);
  void MoveTo(int x, int y) { m_dc->MoveTo(x, y); }
  // A line from the pen's position; a line that does not meet the paint rectangle (with a pixel on each
  // side) only moves the pen, so that what follows goes on from the right point.
  void LineTo(int x, int y);
  // The base line along y across the plot width in dc's pen, pixel for pixel whatever the items are; only
  // without the x-axis band and with the window's base line on.
  void BaseLine(int y);

  CDC* DC() const { return m_dc; }
  bool Printer() const { return m_printer; }

  int h = 0;  // the plot height in logical units

 protected:
  CRawBaseWnd* m_wnd;
  CDC* m_dc;
  bool m_printer;
  bool m_paperGaps = false;

 private:
  CRect m_paint;
  CBrush m_gap, m_annotation;
  CBrush* m_selected = nullptr;
  CBrush* m_previousBrush = nullptr;
};
