/*
 * Draws the axis lines, ticks and labels around a plot, in a window or on a printed page, from a
 * copied layout of pixel measures. The constructor puts the dc into device pixels, so y counts
 * down from the frame's top here, and on the screen the destructor undoes that. Axes have to be
 * drawn before ticks and labels, because clearing the bands on the screen would wipe them. Ticks
 * and their labels compute their positions separately from the same layout, so a change to one
 * spacing formula must be carried over to the other.
 */
#include "workbench/plot/plotframe.h"

#include <algorithm>
#include <cmath>

#include "bedrock/assertion.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/sysmetrics.h"
#include "workbench/plot/plotpaint.h"
#include "workbench/plot/rawbasewnd.h"
#include "workbench/plot/saturatingcast.h"

// The width is held at 0 or above because a negative one would turn huge in the unsigned division.
// 460 pixels for 100 items give 4; more items than pixels give 0.
int PlotFrameLayout::ItemWidth() const {
  const int plotWidth = std::max(width - yAxis, 0);
  return items == 0 ? 0 : static_cast<int>(static_cast<UINT>(plotWidth) / items);
}

CPlotFrame::CPlotFrame(CDC* dc, CRawBaseWnd* wnd, const PlotFrameLayout& layout, CFont* font, const char* unit)
    : m_dc(dc), m_wnd(wnd), m_layout(layout), m_font(font), m_unit(unit) {
  m_mapMode = dc->GetMapMode();
  m_windowExtent = dc->GetWindowExt();
  m_viewportExtent = dc->GetViewportExt();
  m_viewportOrigin = dc->GetViewportOrg();
  dc->SetMapMode(MM_TEXT);
  dc->SetViewportOrg(layout.origin);
}

CPlotFrame::~CPlotFrame() {
  if (m_layout.printer) return;
  // The mapping mode goes first because the fixed modes ignore extents, and the window extent
  // precedes the viewport extent, as MM_ISOTROPIC requires.
  m_dc->SetMapMode(m_mapMode);
  m_dc->SetWindowExt(m_windowExtent);
  m_dc->SetViewportExt(m_viewportExtent);
  m_dc->SetViewportOrg(m_viewportOrigin);
}

void CPlotFrame::DrawAxes(CPen* axisPen) {
  const PlotFrameLayout& l = m_layout;
  CBrush window;
  window.CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
  CBrush* previousBrush = m_dc->SelectObject(&window);
  CPen* previousPen = axisPen ? m_dc->SelectObject(axisPen) : nullptr;
  const int bottom = l.height - l.xAxis;
  if (l.style & CRawBaseWnd::XAxisBand) {
    if (!l.printer) m_dc->PatBlt(0, bottom, l.width, l.xAxis, PATCOPY);
    m_dc->MoveTo(l.yAxis, bottom);
    m_dc->LineTo(l.width, bottom);
  }
  if (l.style & CRawBaseWnd::YAxisBand) {
    // This clear also covers the corner beside the x-axis band; the x-axis line starts at yAxis,
    // so it stays whole.
    if (!l.printer) m_dc->PatBlt(0, l.title, l.yAxis, l.height - l.title, PATCOPY);
    // On the screen this is the band's last pixel column. LineTo leaves out its end point, so the
    // line stops just above the x axis.
    const int x = l.printer ? l.yAxis : l.yAxis - 1;
    m_dc->MoveTo(x, l.title);
    m_dc->LineTo(x, bottom);
  }
  if (axisPen) m_dc->SelectObject(previousPen);
  // The brush is local and must be out of the dc before it is destroyed.
  m_dc->SelectObject(previousBrush);
}

void CPlotFrame::DrawScale(CPen* axisPen, UINT count, const std::function<CString(UINT k)>& label) {
  DrawAxes(axisPen);
  DrawXTicks();
  DrawYTicks(count);
  DrawYLabels(count, label);
}

// The alignment stays set in the dc; the callers save the old one and put it back.
void CPlotFrame::Label(int x, int y, UINT align, const CString& text) {
  m_dc->SetTextAlign(align);
  m_dc->TextOut(x, y, text);
}

void CPlotFrame::DrawXTicks(bool tickLines) {
  const PlotFrameLayout& l = m_layout;
  const bool labels = (l.style & CRawBaseWnd::XAxisLabels) != 0;
  const int axis = l.height - l.xAxis;
  const int itemWidth = l.ItemWidth();
  CFont* previousFont = labels && m_font ? m_dc->SelectObject(m_font) : nullptr;
  const int previousMode = m_dc->SetBkMode(TRANSPARENT);
  const UINT previousAlign = m_dc->GetTextAlign();
  int labelTop = axis + l.xTickLength;
  // The descent is that of the font selected above; a descent of 3 raises the labels by 2 pixels.
  if (l.raiseXLabels) {
    TEXTMETRIC metrics{};
    m_dc->GetTextMetrics(&metrics);
    labelTop -= metrics.tmDescent - 1;
  }
  if (m_wnd->GetXTicksMode() == 1) {
    double x = l.first;
    do {
      if (!m_wnd->GetNextXTick(l.first, l.last, x)) break;
      KVT_ASSERT(x >= l.first, m_unit);
      if (x > l.last) break;
      // Each item owns a cell of the plot and the tick stands in its middle, hence the extra step
      // in the divisor. With first 0, last 9, step 1, 10 items, yAxis 40 and width 540, x = 3
      // gives 40 + 150 + 25 = 215.
      const int px = SaturatingCast<int>(l.yAxis + (l.width - l.yAxis) * (x - l.first) / (l.last - l.first + l.step)) +
                     itemWidth / 2;
      if (tickLines) {
        m_dc->MoveTo(px, axis);
        m_dc->LineTo(px, axis + l.xTickLength);
      }
      if (labels) {
        const CString text = m_wnd->FormatXValue(x);
        const int half = m_dc->GetTextExtent(text).cx / 2;
        // A centred label that would stick out of the frame is aligned to the frame's edge
        // instead: a text 60 wide at px 20 starts at 0.
        if (px < half)
          Label(0, labelTop, TA_LEFT, text);
        else if (px + half > l.width)
          Label(l.width, labelTop, TA_RIGHT, text);
        else
          Label(px, labelTop, TA_CENTER, text);
      }
      // Moves past the tick just drawn, so that the next search does not start on it again.
      x += l.step;
    } while (x <= l.last);
  } else if (l.style & CRawBaseWnd::XAxisBand) {
    const UINT count = std::min(m_wnd->GetNumXTicks(), l.items);
    // The ticks span the middles of the first and last items in count - 1 gaps. With yAxis 40,
    // width 540, 10 items and 5 ticks the spacing is 450 / 4 = 112: tick 0 at 65, ticks 2 to 4 at
    // 177, 289 and 401, and tick 1, the right end, at 514 on the screen. The right end is placed
    // from the width, so the last gap takes up the rounding.
    const int spacing =
        count <= 1 ? 1 : static_cast<int>(static_cast<UINT>(std::max(l.width - l.yAxis - itemWidth, 0)) / (count - 1));
    for (UINT i = 0; i < count; ++i) {
      int px = 0;
      if (i == 0)
        px = itemWidth / 2 + l.yAxis;
      else if (i == 1)
        px = l.printer ? l.width - itemWidth / 2 : l.width - itemWidth / 2 - 1;
      else
        px = itemWidth / 2 + l.yAxis + static_cast<int>(i - 1) * spacing;
      m_dc->MoveTo(px, axis);
      m_dc->LineTo(px, axis + l.xTickLength);
      if (!labels) continue;
      if (i == 0)
        Label(px, labelTop, TA_LEFT, m_wnd->FormatXValue(l.first));
      else if (i == 1)
        Label(l.printer ? px - 1 : px, labelTop, TA_RIGHT, m_wnd->FormatXValue(l.labelLast));
      else
        Label(px, labelTop, TA_CENTER, m_wnd->FormatXValue(l.first + (i - 1) * (l.labelLast - l.first) / (count - 1)));
    }
  }
  m_dc->SetTextAlign(previousAlign);
  m_dc->SetBkMode(previousMode);
  if (previousFont) m_dc->SelectObject(previousFont);
}

// Kept fractional so that rounding does not add up from tick to tick. The 1.0 only avoids a
// division by zero, as a count of 1 or less has no inner ticks.
double CPlotFrame::YSpacing(UINT count) const {
  return count <= 1 ? 1.0 : static_cast<double>(m_layout.PlotHeight()) / (count - 1);
}

// With title 10, a plot height of 200 and 5 ticks, tick 0 lies at 10, ticks 2 to 4 at 60, 110 and
// 160, and tick 1 at 210, or at 209 on the screen without the x-axis band, where 210 would be just
// below the frame.
int CPlotFrame::YTick(UINT k, UINT count) const {
  const PlotFrameLayout& l = m_layout;
  if (k == 0) return l.title;
  if (k == 1) return l.height - l.xAxis - ((l.printer || (l.style & CRawBaseWnd::XAxisBand)) ? 0 : 1);
  return SaturatingCast<int>(std::ceil((k - 1) * YSpacing(count)) + l.title);
}

void CPlotFrame::DrawYTicks(UINT count) {
  const PlotFrameLayout& l = m_layout;
  if (count == 0 || !(l.style & CRawBaseWnd::YAxisBand)) return;
  const int x = l.printer ? l.yAxis : l.yAxis - 1;
  for (UINT k = 0; k < count; ++k) {
    const int y = YTick(k, count);
    m_dc->MoveTo(x, y);
    m_dc->LineTo(l.yAxis - l.yTickLength, y);
  }
}

// The font is selected before the metrics are read, so draw measures and places text in the same
// font. Without a font of its own the frame uses the dc's.
void CPlotFrame::DrawLabels(const std::function<void(const TEXTMETRIC& metrics)>& draw) {
  CFont* previousFont = m_font ? m_dc->SelectObject(m_font) : nullptr;
  const int previousMode = m_dc->SetBkMode(TRANSPARENT);
  const UINT previousAlign = m_dc->GetTextAlign();
  TEXTMETRIC metrics{};
  m_dc->GetTextMetrics(&metrics);
  draw(metrics);
  m_dc->SetTextAlign(previousAlign);
  m_dc->SetBkMode(previousMode);
  if (previousFont) m_dc->SelectObject(previousFont);
}

void CPlotFrame::DrawYLabels(UINT count, const std::function<CString(UINT k)>& label) {
  const PlotFrameLayout& l = m_layout;
  if (count == 0 || !(l.style & CRawBaseWnd::YAxisBand) || !(l.style & CRawBaseWnd::YAxisLabels)) return;
  DrawLabels([&](const TEXTMETRIC& metrics) {
    const int x = l.yAxis - l.yLabelOffset;
    const double spacing = YSpacing(count);
    for (UINT k = 0; k < count; ++k) {
      if (k == 0)
        Label(x, l.title - metrics.tmDescent / 2, TA_RIGHT | TA_TOP, label(0));
      else if (k == 1)
        Label(x, l.height - l.xAxis + metrics.tmDescent / 2, TA_RIGHT | TA_BOTTOM, label(1));
      else
        // Centred on its tick: the text's bottom half a line below it.
        Label(x,
              SaturatingCast<int>((metrics.tmHeight + metrics.tmExternalLeading) / 2 + (k - 1) * spacing + l.title),
              TA_RIGHT | TA_BOTTOM, label(k));
    }
  });
}

// For a range of 0 to 100 and 5 ticks, ticks 0 and 1 read 100 and 0, and ticks 2 to 4 read 75, 50
// and 25.
void CPlotFrame::DrawYRangeLabels(UINT count, double min, double max,
                                  const std::function<CString(double y)>& format) {
  DrawYLabels(count, [&](UINT k) {
    if (k == 0) return format(max);
    if (k == 1) return format(min);
    return format(max - (k - 1) * (max - min) / (count - 1));
  });
}

void CPlotFrame::DrawRowLabels(UINT intervals, const std::vector<PlotRowLabel>& labels) {
  const PlotFrameLayout& l = m_layout;
  if (intervals == 0 || !(l.style & CRawBaseWnd::YAxisBand) || !(l.style & CRawBaseWnd::YAxisLabels)) return;
  DrawLabels([&](const TEXTMETRIC& metrics) {
    const int x = l.yAxis - l.yLabelOffset;
    const int f = (metrics.tmHeight + metrics.tmExternalLeading) / 2;
    const double spacing = static_cast<double>(l.PlotHeight()) / intervals;
    // A shorter vector ends the labels early, so the bottom label needs intervals + 1 entries.
    for (UINT line = 0; line <= intervals && line < labels.size(); ++line) {
      const PlotRowLabel& label = labels[line];
      if (label.text.IsEmpty()) continue;
      const CString text = label.widenTo ? PadToWidth(m_dc, label.text, label.widenTo, label.atFront) : label.text;
      if (line == 0) {
        Label(x, l.title - metrics.tmDescent, TA_RIGHT | TA_TOP, text);
      } else if (line == intervals) {
        const int bottom =
            (l.style & CRawBaseWnd::XAxisBand) ? l.height - l.xAxis + f : l.height + metrics.tmDescent / 2;
        Label(x, bottom, TA_RIGHT | TA_BOTTOM, text);
      } else if (line == 1 && 2 * metrics.tmHeight >= f + spacing) {
        // With title 10, spacing 20.7 and F 9 the whole-pixel form gives 10 + 20 + 13 = 43, the
        // other 44.
        const int lowered = l.wholeLoweredRowLabel
                                ? l.title + SaturatingCast<int>(spacing) + SaturatingCast<int>(1.5 * f)
                                : SaturatingCast<int>(l.title + spacing + 1.5 * f);
        Label(x, lowered, TA_RIGHT | TA_BOTTOM, text);
      } else {
        Label(x, SaturatingCast<int>(l.title + line * spacing + f), TA_RIGHT | TA_BOTTOM, text);
      }
    }
  });
}

// The callers rule out 0 rows before dividing here. Four rows over 200 pixels below a title of 10
// have their middles at 35, 85, 135 and 185.
int CPlotFrame::BandMiddle(UINT row, UINT rows) const {
  const double h = static_cast<double>(m_layout.PlotHeight()) / rows;
  return SaturatingCast<int>(m_layout.title + h / 2 + row * h);
}

void CPlotFrame::DrawBandTicks(UINT rows) {
  const PlotFrameLayout& l = m_layout;
  if (rows == 0 || !(l.style & CRawBaseWnd::YAxisBand)) return;
  const int x = l.printer ? l.yAxis : l.yAxis - 1;
  for (UINT k = 0; k < rows; ++k) {
    const int y = BandMiddle(k, rows);
    m_dc->MoveTo(x, y);
    m_dc->LineTo(l.yAxis - l.yTickLength, y);
  }
}

void CPlotFrame::DrawBandLabels(UINT rows, const std::function<CString(UINT row)>& label) {
  const PlotFrameLayout& l = m_layout;
  if (rows == 0 || !(l.style & CRawBaseWnd::YAxisBand) || !(l.style & CRawBaseWnd::YAxisLabels)) return;
  DrawLabels([&](const TEXTMETRIC& metrics) {
    const int x = l.yAxis - l.yLabelOffset;
    const double h = static_cast<double>(l.PlotHeight()) / rows;
    const int f = (metrics.tmHeight + metrics.tmExternalLeading) / 2;
    for (UINT k = 0; k < rows; ++k) {
      CString text = label(k);
      text.Trim();
      // The text ends at x, so anything wider than x would begin left of the frame.
      if (m_dc->GetTextExtent(text).cx > x) {
        // The first characters that fit before the dots.
        CString kept = text;
        while (!kept.IsEmpty() && m_dc->GetTextExtent(kept + "...").cx > x) kept = kept.Left(kept.GetLength() - 1);
        text = kept + "...";
      }
      // The text's bottom lies half a line below the value BandMiddle computes for the tick: 43
      // for a middle of 35 and a line height of 16.
      Label(x, SaturatingCast<int>(f + k * h + h / 2 + l.title), TA_RIGHT | TA_BOTTOM, text);
    }
  });
}
