/*
 * Supplies what a minimum/maximum bar graph adds to the shared pair window: reading a stored pair,
 * drawing the axes and printing a normal page. The base's EvalEv2 calls ReadPair for each pair it
 * evaluates. RedrawCoordinates adjusts its own copy of the frame layout, where the label offset
 * depends on the shortened tick.
 */
#include "liveplot/graphs/lpmaxminwnd.h"

#include <algorithm>

#include "platform/ui/windowdc.h"
#include "workbench/plot/plotframe.h"

namespace {

const PairForm kMaxMinForm{2, "LPMaxMinWnd", true, 0, false};

}  // namespace

CLPMaxMinWnd::CLPMaxMinWnd(CString title, CString axisLabel)
    : CLPPairWnd(title, axisLabel, "000000.00", kMaxMinForm) {}

CLPMaxMinWnd::~CLPMaxMinWnd() = default;

void CLPMaxMinWnd::ReadPair(const tagMAXMIN& pair, double& low, double& high) {
  low = pair.dMin;
  high = pair.dMax;
}

void CLPMaxMinWnd::RedrawCoordinates(CDC* dc) {
  RedrawXAxis(dc);
  PlotFrameLayout layout = GetFrameLayout();
  {
    // Measured in client pixels, whatever the mapping of dc is.
    CClientDC client(this);
    // Measured in the title font because the frame below is given that font for its labels.
    CFont* previous = m_pTitleFont ? client.SelectObject(m_pTitleFont) : nullptr;
    layout.yTickLength = std::min(layout.yTickLength, static_cast<int>(client.GetTextExtent("0", 1).cx));
    if (previous) client.SelectObject(previous);
  }
  layout.yLabelOffset = layout.yTickLength + 2;
  CPlotFrame frame(dc, this, layout, m_pTitleFont, kMaxMinForm.unit);
  frame.DrawYTicks(m_uNumYTicks);
  frame.DrawYRangeLabels(m_uNumYTicks, m_dYMin, m_dYMax, [this](double y) { return CString(FormatYValue(y)); });
}

void CLPMaxMinWnd::PrDoDrawPlot(CDC* dc, double x0, UINT count) { PrDrawPairs(dc, x0, count, count); }
