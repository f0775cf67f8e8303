// What the plot windows of the suite share when they paint and print: the gap brush, the number format of
// value labels and read-outs, the units of averaged values and the annotation texts written down a printed
// page. The coordinate frame (plotframe.h), the title block (plottitle.h) and the walks over the items
// (plotitems.h) are beside it; the mouse's cursor and section tools are CRawBaseWnd's.
#pragma once

#include <functional>

#include "platform/base/cstring.h"
#include "platform/ui/gdiobject.h"
#include "workbench/plot/plotitems.h"

class CDC;
class CFont;
class CRawBaseWnd;

// Workbench's bitmap of the gap brush: 8 x 8 pixels, white with grey (0x808080) dots at columns 0 and 4 of
// rows 0 and 4 and at columns 2 and 6 of rows 2 and 6.
constexpr UINT kGapBrushBitmap = 16413;

// The gap brush that paints runs of items without values: a pattern brush of bitmap 16413, found through
// the framework's resource search, or a solid brush of `fallback` (each window names its own) when the
// bitmap cannot be loaded.
void CreateGapBrush(CBrush& brush, COLORREF fallback);

// The number format of the windows' y labels and read-outs: "%.2g" for |y| >= 10000 and for |y| < 0.0001
// (0 included), "%.4f" for 0.0001 <= |y| < 1, "%.2f" otherwise. An exponent is written with its sign and
// at least two digits (1.2e+04, 1e+100), in the "C" locale whatever the process's locale is.
void FormatPlotNumber(CString& text, double y);
// y with that many significant digits ("%.<digits>g"), an exponent written as FormatPlotNumber writes it.
void FormatSignificantDigits(CString& text, double y, int digits);

// The display value of a mean m of raw values by the window's unit: 0 the square root, 1 m itself, 2 the
// decibels 10 * log10(m) when m > 0, else negInf; any other unit leaves m as it is.
double ConvertPlotUnit(double m, int unit, double negInf);

// The text widened with blanks to at least the width of the template in dc's font: blanks appended, at
// least one; or, with atFront, blanks put before it, none when it is as wide already (a right-aligned label
// so keeps its letters at the right). The widths of a text's characters add up (the fonts are not kerned),
// so the number of blanks follows from three measures instead of a measure after each blank.
CString PadToWidth(CDC* dc, const CString& text, const CString& templateText, bool atFront = false);

// A printed plot's title: text at the top-left of the print rectangle in the font, left-aligned, in device
// pixels (MM_TEXT with the rectangle's corner as the origin, which dc keeps); dc's font is given back.
void PrintPlotTitle(CDC* dc, const RECT& printRect, CFont* font, const char* text);
// The same set-up for a title block of the window's own, which draw writes on dc.
void PrintPlotTitle(CDC* dc, const RECT& printRect, CFont* font, const std::function<void()>& draw);

// Writes annotation texts down a printed page, one character per line from the top of the plot, each line
// a text height lower, in a font "System" half as high as the font selected in dc when it is made (all
// other font fields 0). dc is in the printer's base mapping; it is switched to device pixels for each text
// and given back its mapping after it.
class CPrintedAnnotations {
 public:
  explicit CPrintedAnnotations(CDC* dc);
  CPrintedAnnotations(const CPrintedAnnotations&) = delete;
  CPrintedAnnotations& operator=(const CPrintedAnnotations&) = delete;

  // The text of the logical columns left to right (an item, or a pixel column of an overflow page) from
  // the logical top `top`: centred on the columns' middle, or beginning there for the page's first item.
  void Write(const char* text, int left, int right, int top, bool pageStart);
  // The texts of the window's annotated items of a page, those of range up to walkLast that have a value
  // (hasValue(x)) and a text that is not empty, each from the top of the plot at its item or, on an overflow
  // page, at its pixel column.
  void WriteItems(CRawBaseWnd* wnd, const PlotItemRange& range, double walkLast, bool overflow,
                  const std::function<bool(double)>& hasValue);

 private:
  CDC* m_dc;
  CFont m_font;
};
