/*
 * Provides drawing helpers for plots on screen and paper: a brush for runs without values, numbers
 * as text, units as display values, blank-padded labels, and printed titles and annotations.
 * FormatPlotNumber picks a notation by magnitude and hands very large, very small and zero values
 * to FormatSignificantDigits. CPrintedAnnotations derives its font from the one selected in the
 * context at construction. WriteItems then walks a page's items and calls Write, which leaves the
 * logical mapping for device pixels and puts it back afterwards.
 */
#include "workbench/plot/plotpaint.h"

#include <climits>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "platform/ui/dc.h"
#include "workbench/plot/rawbasewnd.h"

void CreateGapBrush(CBrush& brush, COLORREF fallback) {
  CBitmap pattern;
  // The brush keeps its own copy of the pattern, so the bitmap may be destroyed when the function
  // returns.
  if (pattern.LoadBitmap(kGapBrushBitmap) && brush.CreatePatternBrush(&pattern)) return;
  brush.CreateSolidBrush(fallback);
}

void FormatPlotNumber(CString& text, double y) {
  const double magnitude = std::fabs(y);
  if (magnitude >= 1 && magnitude < 10000) {
    text.Format("%.2f", y);
    return;
  }
  if (magnitude >= 0.0001 && magnitude < 1) {
    text.Format("%.4f", y);
    return;
  }
  FormatSignificantDigits(text, y, 2);
}

void FormatSignificantDigits(CString& text, double y, int digits) {
  text.Format("%.*g", digits, y);
  // The exponent is written again from its value, with its sign and at least two digits, whatever number of
  // digits the C library gives it: 1.2e+04, 5e-05, 1e+100.
  const int e = text.Find('e');
  if (e < 0) return;
  const long exponent = std::strtol(static_cast<LPCSTR>(text) + e + 1, nullptr, 10);
  CString written;
  written.Format("%c%02ld", exponent < 0 ? '-' : '+', std::labs(exponent));
  text = text.Left(e + 1) + written;
}

double ConvertPlotUnit(double m, int unit, double negInf) {
  switch (unit) {
    case 0:
      return std::sqrt(m);
    case 2:
      return m > 0 ? 10 * std::log10(m) : negInf;
    default:
      return m;
  }
}

CString PadToWidth(CDC* dc, const CString& text, const CString& templateText, bool atFront) {
  const int missing = dc->GetTextExtent(templateText).cx - dc->GetTextExtent(text).cx;
  const int blank = dc->GetTextExtent(" ", 1).cx;
  int blanks = atFront ? 0 : 1;
  // Rounding up covers the whole gap: with 10 pixels missing and blanks 4 pixels wide, (10 + 3) /
  // 4 gives 3 blanks. A blank width of zero skips the division.
  if (blank > 0 && missing > (atFront ? 0 : blank)) blanks = (missing + blank - 1) / blank;
  CString padding;
  for (int i = 0; i < blanks; ++i) padding += ' ';
  return atFront ? padding + text : text + padding;
}

void PrintPlotTitle(CDC* dc, const RECT& printRect, CFont* font, const char* text) {
  PrintPlotTitle(dc, printRect, font, [&] { dc->TextOut(0, 0, text); });
}

void PrintPlotTitle(CDC* dc, const RECT& printRect, CFont* font, const std::function<void()>& draw) {
  dc->SetMapMode(MM_TEXT);
  dc->SetViewportOrg(printRect.left, printRect.top);
  CFont* previousFont = dc->SelectObject(font);
  const UINT previousAlign = dc->SetTextAlign(TA_LEFT);
  draw();
  dc->SetTextAlign(previousAlign);
  dc->SelectObject(previousFont);
}

CPrintedAnnotations::CPrintedAnnotations(CDC* dc) : m_dc(dc) {
  TEXTMETRIC metrics{};
  dc->GetTextMetrics(&metrics);
  LOGFONT font{};
  font.lfHeight = metrics.tmHeight / 2;
  std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", "System");
  m_font.CreateFontIndirect(&font);
}

void CPrintedAnnotations::Write(const char* text, int left, int right, int top, bool pageStart) {
  // The columns are converted while the caller's mapping still holds; after the switch to MM_TEXT
  // the same numbers would mean pixels.
  POINT edges[2] = {{left, top}, {right, top}};
  m_dc->LPtoDP(edges, 2);
  const int x = (edges[0].x + edges[1].x) / 2;
  const int mapMode = m_dc->GetMapMode();
  const CSize windowExtent = m_dc->GetWindowExt(), viewportExtent = m_dc->GetViewportExt();
  const CPoint windowOrigin = m_dc->GetWindowOrg(), viewportOrigin = m_dc->GetViewportOrg();
  m_dc->SetMapMode(MM_TEXT);
  m_dc->SetWindowOrg(0, 0);
  m_dc->SetViewportOrg(0, 0);
  CFont* previousFont = m_dc->SelectObject(&m_font);
  const UINT previousAlign = m_dc->SetTextAlign((pageStart ? TA_LEFT : TA_CENTER) | TA_TOP);
  TEXTMETRIC metrics{};
  m_dc->GetTextMetrics(&metrics);
  const int length = static_cast<int>(std::strlen(text));
  for (int i = 0; i < length; ++i) m_dc->TextOut(x, edges[0].y + i * metrics.tmHeight, text + i, 1);
  m_dc->SetTextAlign(previousAlign);
  m_dc->SelectObject(previousFont);
  // The mapping mode has to come back before the extents, because extents set while MM_TEXT is
  // active are ignored.
  m_dc->SetMapMode(mapMode);
  m_dc->SetWindowExt(windowExtent);
  m_dc->SetViewportExt(viewportExtent);
  m_dc->SetWindowOrg(windowOrigin);
  m_dc->SetViewportOrg(viewportOrigin);
}

void CPrintedAnnotations::WriteItems(CRawBaseWnd* wnd, const PlotItemRange& range, double walkLast, bool overflow,
                                     const std::function<bool(double)>& hasValue) {
  // The window extent's height is negative because logical y grows upwards, so its magnitude is
  // the plot's top.
  const int top = -m_dc->GetWindowExt().cy;
  for (long long k = 0; range.ItemX(k) <= walkLast; ++k) {
    const double x = range.ItemX(k);
    if (!range.InData(x) || !hasValue(x) || !wnd->IsAnnotationAt(x)) continue;
    const CString text = wnd->GetAnnotationTextAt(x);
    if (text.IsEmpty()) continue;
    // On a normal page the item's index is its column; the limit one below INT_MAX keeps left + 1
    // from overflowing.
    const int left = overflow ? range.LastColumnLimited(x) : static_cast<int>(std::min<long long>(k, INT_MAX - 1));
    Write(text, left, left + 1, top, k == 0);
  }
}
