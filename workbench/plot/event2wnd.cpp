/*
 * Draws and prints a low-to-high bar for items along the x axis and reads out the pair under the
 * cursor. EvalEv2 is the one source of values: the paint and print paths build a short-lived Plot
 * on the target DC and hand it to the shared column drawing, whose overrides in Plot collect items
 * into a MergedPair and draw it. The title block asks EvalEv2 too, or GetCursorOverflowAmp when
 * pixel columns hold several items, so read-out and bar merge alike. The range stored by SetYRange
 * feeds both the bar heights and the tick labels.
 */
#include "workbench/plot/event2wnd.h"

#include <algorithm>

#include "bedrock/assertion.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/sysmetrics.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/plot/eventscale.h"
#include "workbench/plot/plotcolumns.h"
#include "workbench/plot/plotframe.h"
#include "workbench/plot/plotpaint.h"
#include "workbench/plot/plottitle.h"
#include "workbench/plot/saturatingcast.h"

namespace {

const char kUnit[] = "event2wd";
// The title block's strings.
constexpr UINT kEpochString = 22189;
constexpr UINT kOfString = 22190;
constexpr UINT kGapString = 22191;

// The values of a pixel column: low ends as the smallest nonzero low value (0 when all are 0), high as the
// largest high value. A single item's values stay as they are.
struct MergedPair {
  UINT low = 0;
  UINT high = 0;
  void Take(UINT itemLow, UINT itemHigh) {
    // A zero low counts as not yet set, so it gives way to a later nonzero one but never replaces
    // one. Taking (49, 51), (0, 0) and (45, 55) in turn leaves low at 49, 49, 45 and high at 51,
    // 51, 55.
    if (low == 0 || (itemLow != 0 && itemLow < low)) low = itemLow;
    if (high == 0 || itemHigh > high) high = itemHigh;
  }
};

}  // namespace

// The class is abstract, so it gets run-time type information only, not creation through its
// runtime class.
IMPLEMENT_DYNAMIC(CEvent2Wnd, CRawBaseWnd)

BEGIN_MESSAGE_MAP(CEvent2Wnd, CRawBaseWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------------------------------------
// One drawing of a plot, on the screen or on a page. A column is a black bar from its low to its high value,
// with the window colour below and above it on the screen; on paper only the bar is drawn and gap runs stay
// blank.

class CEvent2Wnd::Plot : public CPlotColumns {
 public:
  // Whether the y range is usable is settled once for the whole drawing. With m_valid false no
  // column reaches EventHeight, which divides by max - min. The window brush is created for the
  // screen only, so a fill with it must stay behind a test of m_printer.
  Plot(CEvent2Wnd* wnd, CDC* dc, bool printer)
      : CPlotColumns(wnd, dc, printer, RGB(0, 0, 0)), m_wnd(wnd), m_valid(wnd->m_uYMax > wnd->m_uYMin) {
    m_black.CreateSolidBrush(RGB(0, 0, 0));
    if (!printer) m_window.CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
  }

  // The base line: a pixel above the plot's bottom on the screen, at its bottom on paper.
  void EndPlot() override {
    if (m_valid) BaseLine(m_printer ? 0 : 1);
  }

 protected:
  bool HasValue(double x) override {
    UINT low = 0, high = 0;
    return m_wnd->EvalEv2(x, low, high) != FALSE;
  }
  // Without this reset the ends of the previous column would stay in the merge.
  void Clear() override { m_pair = MergedPair(); }
  // An item without values reports false and leaves the pair untouched, which is different from an
  // item whose values are both 0.
  bool Take(double x) override {
    UINT low = 0, high = 0;
    if (!m_wnd->EvalEv2(x, low, high)) return false;
    m_pair.Take(low, high);
    return true;
  }
  // The pair, clamped to the y range when it reaches into it.
  void DrawColumn(int x, bool overflow) override {
    if (!overflow) KVT_ASSERT(m_pair.low <= m_pair.high, kUnit);
    if (!m_valid) return;
    if (overflow ? !Meets(x - 2, h, x + 2, 0, 0) : !Meets(x, h, x + 1, 0, 1)) return;
    const UINT min = m_wnd->m_uYMin, max = m_wnd->m_uYMax;
    // This test must come before the clamping below, which only raises low to min and only lowers
    // high to max. In a range of 0 to 100 the pair (120, 150) would otherwise become low 120 and
    // high 100, an inverted bar.
    if (m_pair.low > max || m_pair.high < min) {
      if (!m_printer) Fill(x, 0, 1, h, &m_window);
      return;
    }
    // Heights count upward from the plot's bottom. With h = 200 and a range of 0 to 100, the pair
    // (49, 51) gives low = 98 and high = 102: window colour from 0 to 98 and from 102 to 200, and
    // a bar 4 pixels high between them.
    const int low = static_cast<int>(EventHeight(std::max(m_pair.low, min), min, max, h));
    const int high = static_cast<int>(EventHeight(std::min(m_pair.high, max), min, max, h));
    if (!m_printer) {
      Fill(x, 0, 1, low, &m_window);
      Fill(x, high, 1, h - high, &m_window);
    }
    // The bar comes after the window fills because equal heights still draw one pixel at low,
    // which the upper fill, starting at the same height, would otherwise cover.
    Fill(x, low, 1, high == low ? 1 : high - low, &m_black);
  }
  void DrawGap(int x, int width, bool overflow) override {
    if (overflow ? Meets(x - 1, h, x + width + 1, 0, 0) : Meets(x, h, x + width, 0, 1)) Gap(x, width);
  }
  // Marks are one unit wide, but two pixel columns on an overflow page.
  void DrawMark(int x, bool overflow) override {
    if (m_valid) Mark(x, m_printer && overflow ? 2 : 1);
  }

 private:
  CEvent2Wnd* m_wnd;
  bool m_valid;
  MergedPair m_pair;
  CBrush m_black, m_window;
};

// ---------------------------------------------------------------------------------------------------------

CEvent2Wnd::CEvent2Wnd() = default;

CEvent2Wnd::~CEvent2Wnd() = default;

void CEvent2Wnd::SetYRange(UINT min, UINT max) {
  // A failed check is only reported; the range is stored all the same, and Plot then treats it as
  // not valid.
  KVT_ASSERT(min < max, kUnit);
  m_uYMin = min;
  m_uYMax = max;
  InvalidateYScale();
}

void CEvent2Wnd::GetYRange(UINT& min, UINT& max) const {
  min = m_uYMin;
  max = m_uYMax;
}

void CEvent2Wnd::SetNumYTicks(UINT ticks) {
  m_uNumYTicks = ticks;
  // The tick count can be set before the window exists; it is then just stored for the first
  // paint.
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

// ---------------------------------------------------------------------------------------------------------
// Values and texts

BOOL CEvent2Wnd::EvalEv2(double x, UINT& low, UINT& high) {
  // Both bounds are exclusive: 100, 150, 300 and 500 themselves have values.
  if ((100 < x && x < 150) || (300 < x && x < 500)) return FALSE;
  const int i = SaturatingCast<int>(x);
  if (i % 2 != 0) {
    low = high = 0;
    return TRUE;
  }
  // The pair opens symmetrically around 50 and starts again every 50 items: item 0 gives (49, 51),
  // item 48 gives (1, 99), item 50 gives (49, 51) again.
  const int r = i % 50;
  low = static_cast<UINT>(49 - r);
  high = static_cast<UINT>(r + 51);
  return TRUE;
}

bool CEvent2Wnd::HasValues(double x) {
  UINT low = 0, high = 0;
  // The range test comes first, so EvalEv2 is not asked about an x outside the data.
  return IsXValid(x) && EvalEv2(x, low, high);
}

BOOL CEvent2Wnd::IsAnnotationAt(double x) { return IsSampleAnnotation(x, HasValues(x)); }

const char* CEvent2Wnd::GetAnnotationTextAt(double x) { return SampleAnnotationText(m_strText, x, kUnit); }

const char* CEvent2Wnd::FormatXValue(double x) { return FormatWholeX(m_strText, x); }

const char* CEvent2Wnd::FormatYValue(UINT y) {
  // The returned pointer refers to m_strText, which the annotation and x texts use as well. A
  // caller that keeps the text must copy it before the next formatting call, as the tick label
  // lambdas do with CString.
  m_strText.Format("%u", y);
  return m_strText;
}

BOOL CEvent2Wnd::GetNextXTick(double, double, double&) { return FALSE; }

// ---------------------------------------------------------------------------------------------------------
// Title block

void CEvent2Wnd::DisplayWindowTitle(BOOL) {
  if (!(m_dwStyle & TitleBand) || !::IsWindow(m_hWnd)) return;
  const CString epoch = KvtLoadString(kEpochString), of = KvtLoadString(kOfString), gap = KvtLoadString(kGapString);
  CPlotTitle title(this, GetBaseFont(), m_uTitlePlacement);
  // The number of epochs counts both ends: data from 0 to 5977 gives 5978. The returned x is
  // handed on to DrawEventReadOut, so the fields have to be drawn before the read-out.
  const int x = title.DrawEventFields(m_bCursorVisible != FALSE, m_dCursorX,
                                      SaturatingCast<int>(m_dXDataMax - m_dXDataMin + 1), "SAO", epoch, of);
  if (!m_bCursorVisible) return;
  const bool normal = CanShowCursorVal() != FALSE;
  // Both start at the cursor so that the column text below is defined even when
  // GetCursorOverflowAmp is not called for a cursor beyond the data.
  double from = m_dCursorX, to = m_dCursorX;
  UINT low = 0, high = 0;
  // A cursor beyond the data (which DisplayCursor allows up to x max) stands on a gap, as the plot shows.
  BOOL values = FALSE;
  if (IsXValid(m_dCursorX))
    values = normal ? EvalEv2(m_dCursorX, low, high) : GetCursorOverflowAmp(from, to, low, high);
  CString columns;
  if (!normal) columns.Format(" (%04d-%04d)", SaturatingCast<int>(from), SaturatingCast<int>(to));
  CString text = "    " + gap + columns;
  if (values) text.Format("    %2u  %2u%s", low, high, static_cast<LPCSTR>(columns));
  int annotationX = -1;
  CString annotation;
  if (m_bShowAnnotationsOn) {
    // The position is measured from a sample text, not from the current values, so the annotation
    // does not shift as the cursor moves over numbers of different length.
    annotationX =
        title.Width("SAO    " + epoch + " 5978 " + of + (normal ? " 5978    57  57" : " 5978    57  57 (5978-5978) "));
    if (IsAnnotationAt(m_dCursorX)) annotation = "    " + CString(GetAnnotationTextAt(m_dCursorX));
  }
  title.DrawEventReadOut(x, values != FALSE, text, "    " + gap + " (5697-5697)  ", annotationX, annotation);
}

BOOL CEvent2Wnd::GetCursorOverflowAmp(double& from, double& to, UINT& low, UINT& high) {
  KVT_ASSERT(!CanShowCursorVal(), kUnit);
  KVT_ASSERT(m_bCursorVisible, kUnit);
  KVT_ASSERT(IsXValid(m_dCursorX), kUnit);
  MergedPair column;
  // Kept apart from the pair because a column of items that are all (0, 0) has values and must
  // return TRUE, while an empty column returns FALSE with both outputs 0.
  bool taken = false;
  GetItemRange().TakeCursorColumn(
      m_dCursorX,
      [&](double x) {
        UINT itemLow = 0, itemHigh = 0;
        if (!EvalEv2(x, itemLow, itemHigh)) return;
        column.Take(itemLow, itemHigh);
        taken = true;
      },
      from, to);
  low = column.low;
  high = column.high;
  return taken ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------------------------
// Painting

void CEvent2Wnd::OnPaint() {
  // The frame and the plot paint every pixel of their bands: only the title band is cleared first.
  PaintPlotWindow(
      true, [this](CDC* dc) { RedrawCoordinates(dc); }, [this](CDC* dc) { DoDrawPlot(dc); },
      [this](CDC* dc) { DoDrawOverflowPlot(dc); });
}

void CEvent2Wnd::RedrawCoordinates(CDC* dc) {
  CPlotFrame frame(dc, this, GetFrameLayout(), GetBaseFont(), kUnit);
  // Tick 0 is the top and tick 1 the bottom; the rest step down between them. A range of 0 to 100
  // with 5 ticks gives 100, 0, 75, 50, 25.
  frame.DrawScale(nullptr, m_uNumYTicks,
                  [this](UINT k) { return CString(FormatYValue(EventTickValue(k, m_uYMin, m_uYMax, m_uNumYTicks))); });
}

void CEvent2Wnd::DoDrawPlot(CDC* dc) {
  Plot plot(this, dc, false);
  DrawColumnPlot(
      plot, dc, false, [this](double x) { return HasValues(x); }, kUnit);
}

void CEvent2Wnd::DoDrawOverflowPlot(CDC* dc) {
  Plot plot(this, dc, false);
  DrawColumnPlot(
      plot, dc, true, [this](double x) { return HasValues(x); }, kUnit);
}

BOOL CEvent2Wnd::IsGroupDiscontinues(double x) {
  return ScreenGapColumn(
      x, [this](double item) { return HasValues(item); }, kUnit);
}

BOOL CEvent2Wnd::PrIsGroupDiscontinues(CDC* dc, double x, double xStart, UINT itemsPerPage) {
  return PageGapColumn(
      dc, x, xStart, itemsPerPage, [this](double item) { return HasValues(item); }, kUnit);
}

// ---------------------------------------------------------------------------------------------------------
// Printing

void CEvent2Wnd::PrintPage(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) {
  // The steps capture the parameters by reference, so they may run only while this call is active.
  PrintPlotPage(
      dc, itemsPerPage, [&] { PrDoDrawPlot(dc, xStart, itemsOnPage); },
      [&] { PrDoDrawOverflowPlot(dc, xStart, itemsPerPage, itemsOnPage); },
      [&] { PrRedrawCoordinates(dc, xStart, itemsPerPage); }, [&] { PrDisplayWindowTitle(dc); });
}

void CEvent2Wnd::PrDoDrawPlot(CDC* dc, double xStart, UINT itemsOnPage) {
  Plot plot(this, dc, true);
  // The range condition passed here is the same one that Plot keeps in m_valid; the two must
  // agree.
  PrDrawColumnPlot(
      plot, dc, xStart, itemsOnPage, itemsOnPage, false, m_uYMax > m_uYMin, [this](double x) { return HasValues(x); },
      kUnit);
}

void CEvent2Wnd::PrDoDrawOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) {
  Plot plot(this, dc, true);
  PrDrawColumnPlot(
      plot, dc, xStart, itemsPerPage, itemsOnPage, true, m_uYMax > m_uYMin, [this](double x) { return HasValues(x); },
      kUnit);
}

void CEvent2Wnd::PrRedrawCoordinates(CDC* dc, double xStart, UINT itemsPerPage) {
  CPlotFrame frame(dc, this, PrGetFrameLayout(dc, xStart, itemsPerPage), GetPrBaseFont(dc), kUnit);
  frame.DrawScale(nullptr, m_uNumYTicks,
                  [this](UINT k) { return CString(FormatYValue(EventTickValue(k, m_uYMin, m_uYMax, m_uNumYTicks))); });
}

void CEvent2Wnd::PrDisplayWindowTitle(CDC* dc) { PrintPlotTitle(dc, m_rcPrint, GetPrBaseFont(dc), "SAO"); }

// ---------------------------------------------------------------------------------------------------------
// Mouse

void CEvent2Wnd::OnLButtonDown(UINT nFlags, CPoint point) {
  // The same m_bDragging goes to the press, move and release handling, which ties the three
  // messages into one gesture. The base class gets each message afterwards.
  PlotButtonDown(m_bDragging, point);
  CRawBaseWnd::OnLButtonDown(nFlags, point);
}

void CEvent2Wnd::OnMouseMove(UINT nFlags, CPoint point) {
  PlotMouseMove(m_bDragging, point);
  CRawBaseWnd::OnMouseMove(nFlags, point);
}

void CEvent2Wnd::OnLButtonUp(UINT nFlags, CPoint point) {
  PlotButtonUp(m_bDragging, point);
  CRawBaseWnd::OnLButtonUp(nFlags, point);
}
