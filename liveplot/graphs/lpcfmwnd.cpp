/*
 * Puts the semi-logarithmic uV scale around bars whose values are stored as positions on that
 * scale. RedrawCoordinates on screen and PrRedrawCoordinates on paper measure the plot, fill a
 * ScaleFrame and pass it to DrawScale, which draws for both. DrawScale counts in device pixels, so
 * it relies on the CPlotFrame its callers keep alive around it. PrintPage therefore sets the base
 * mapping again before the bars.
 */
#include "liveplot/graphs/lpcfmwnd.h"

#include <cmath>
#include <utility>

#include "liveplot/modules/cfmmargins.h"
#include "platform/ui/gdiobject.h"
#include "workbench/plot/plotframe.h"
#include "workbench/plot/saturatingcast.h"

namespace {

const PairForm kCfmForm{7, "LPCFMWnd", false, 1, true};
constexpr COLORREF kScaleLineColor = RGB(220, 220, 220);
// The grid lines below the first scale line, in uV.
constexpr int kGridLines = 4;

}  // namespace

// Paired by index with kScalePositions: 25 uV stands at 10 x log10(25) = 13.98, while 5 and 10
// stand at themselves. DrawScale loops over exactly six entries, so both tables and that loop
// change together.
const int CLPCFMWnd::kScaleLabels[6] = {5, 10, 25, 50, 100, 200};
const float CLPCFMWnd::kScalePositions[6] = {5.0f, 10.0f, 13.98f, 16.99f, 20.0f, 23.01f};

CLPCFMWnd::CLPCFMWnd(CString title, CString axisLabel) : CLPPairWnd(title, axisLabel, "0000", kCfmForm) {}

CLPCFMWnd::~CLPCFMWnd() = default;

void CLPCFMWnd::ReadPair(const tagMAXMIN& pair, double& low, double& high) {
  // Either field may hold the smaller value: dMax 7 with dMin 12 passes as it is, dMax 12 with
  // dMin 7 is swapped to 7 and 12.
  low = pair.dMax;
  high = pair.dMin;
  if (high < low) std::swap(low, high);
}

double CLPCFMWnd::ShownValue(double v) { return CfmFromDisplay(v); }

void CLPCFMWnd::DrawScale(CDC* dc, CFont* font, const ScaleFrame& f) {
  dc->MoveTo(f.left, f.top);
  dc->LineTo(f.right, f.top);
  CFont* previousFont = font ? dc->SelectObject(font) : nullptr;
  const int mode = dc->SetBkMode(TRANSPARENT);
  const UINT align = dc->SetTextAlign(TA_BOTTOM | TA_RIGHT);
  TEXTMETRIC metrics{};
  dc->GetTextMetrics(&metrics);
  // Text is aligned by its bottom, so lowering it by half a line centres the number on its scale
  // line: a line height of 16 puts 8 pixels below and 8 above.
  const int half = (metrics.tmHeight + metrics.tmExternalLeading) / 2;
  CPen scalePen(PS_SOLID, 1, kScaleLineColor);
  CPen* previousPen = dc->SelectObject(&scalePen);
  const double height = f.bottom - f.top;
  const auto lineAt = [&](double position) {
    // Rounded up, away from the X axis: in a plot 200 pixels high with a Y maximum of 25, position
    // 13.98 gives 111.84, so the line stands 112 pixels above the bottom.
    const int y = f.bottom - SaturatingCast<int>(std::ceil(height * position / m_dYMax));
    dc->MoveTo(f.lineStart, y);
    dc->LineTo(f.right, y);
    return y;
  };
  for (int k = 1; k <= kGridLines; ++k) lineAt(k);
  for (int i = 0; i < 6; ++i) {
    const int y = lineAt(kScalePositions[i]) + half;
    CString label;
    label.Format("%d", kScaleLabels[i]);
    dc->TextOut(f.labelX, y, label);
    if (f.repeat) dc->TextOut((f.left + f.right) / 2, y, label + " uV");
  }
  // The pen is local and must leave the context before it is destroyed on return.
  dc->SelectObject(previousPen);
  dc->SetTextAlign(align);
  dc->SetBkMode(mode);
  if (previousFont) dc->SelectObject(previousFont);
}

void CLPCFMWnd::RedrawCoordinates(CDC* dc) {
  RedrawXAxis(dc);
  if (!(m_dwStyle & YAxisBand)) return;
  const PlotFrameLayout layout = GetFrameLayout();
  // In client pixels while the frame lives; the base mapping comes back with its end.
  CPlotFrame frame(dc, this, layout, m_pTitleFont, kCfmForm.unit);
  ScaleFrame f;
  f.left = layout.yAxis;
  f.top = layout.title;
  f.bottom = layout.height - layout.xAxis;
  f.right = layout.width;
  f.lineStart = f.left + 1;
  f.labelX = f.left - 4;
  CFont* previous = m_pTitleFont ? dc->SelectObject(m_pTitleFont) : nullptr;
  const double labelWidth = dc->GetTextExtent("200uV").cx;
  if (previous) dc->SelectObject(previous);
  // With 0 to 600 shown and a label 40 wide, the middle labels appear once the data end lies
  // beyond 340.
  f.repeat = (m_dXMax - m_dXMin) / 2 + labelWidth < m_dXDataMax - m_dXMin;
  DrawScale(dc, m_pTitleFont, f);
}

void CLPCFMWnd::PrintPage(CDC* dc, double x0, UINT span, UINT count) {
  PrSetBaseMapMode(dc, span);
  // Taken while the base mapping stands, because PrRedrawCoordinates changes it before the result
  // is used.
  const bool overflow = PrIsMoreXDataThenPixels(dc, span) != FALSE;
  PrRedrawCoordinates(dc, x0, span);
  // The scale leaves the page in device pixels: the bars go on in the page's base mapping.
  PrSetBaseMapMode(dc, span);
  if (overflow)
    PrDoDrawOverflowPlot(dc, x0, span, count);
  else
    PrDoDrawPlotEx(dc, x0, span, count);
  if (m_dwStyle & TitleBand) PrDisplayWindowTitle(dc);
}

void CLPCFMWnd::PrDoDrawPlotEx(CDC* dc, double x0, UINT span, UINT count) { PrDrawPairs(dc, x0, span, count); }

void CLPCFMWnd::PrRedrawCoordinates(CDC* dc, double x0, UINT span) {
  CPen black(PS_SOLID, 1, RGB(0, 0, 0));
  const PlotFrameLayout layout = PrGetFrameLayout(dc, x0, span);
  CFont* font = GetPrBaseFont(dc);
  CPlotFrame frame(dc, this, layout, font, kCfmForm.unit);
  frame.DrawAxes(&black);
  frame.DrawXTicks();
  if (!(m_dwStyle & YAxisBand)) return;
  ScaleFrame f;
  f.left = layout.yAxis;
  f.top = layout.title;
  f.bottom = layout.height - layout.xAxis;
  f.right = layout.width;
  f.lineStart = f.left + static_cast<int>(ScrToPr(dc, 1, FALSE));
  f.labelX = f.left - static_cast<int>(ScrToPr(dc, 2, FALSE));
  f.repeat = true;
  DrawScale(dc, font, f);
}

void CLPCFMWnd::PrDisplayWindowTitle(CDC* dc) {
  dc->SetMapMode(MM_TEXT);
  dc->SetWindowOrg(0, 0);
  dc->SetViewportOrg(m_rcPrint.left, m_rcPrint.top);
  PrintTitleRow(dc);
}
