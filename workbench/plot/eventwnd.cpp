/*
 * Draws and prints event counts as bars rising from the plot's bottom and reads out the count
 * under the cursor. Counts come from EvalEv, with -1 marking a gap. Painting and printing each
 * build a Plot for one drawing and pass it to the shared column drawing; Plot adds up a column's
 * counts in m_sum and turns the sum into a height. The title block takes the single count, or the
 * sum from GetCursorOverflowAmp when pixel columns hold several items. The y range and tick count
 * set on the window serve screen and paper alike.
 */
#include "workbench/plot/eventwnd.h"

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

// Names the source in assertions and is handed to the shared drawing helpers.
const char kEventWndUnit[] = "eventwnd";
// The title block's strings.
constexpr UINT kEventWndEpochString = 22189;
constexpr UINT kEventWndOfString = 22190;
constexpr UINT kEventWndGapString = 22191;
constexpr UINT kLabelString = 22192;
// Marks an item without a count. Zero cannot serve, since it is a real count: it draws an empty
// column, not a gap.
constexpr int kNoCount = -1;

}  // namespace

// Run-time type information only: an abstract class cannot be created through its runtime class.
IMPLEMENT_DYNAMIC(CEventWnd, CRawBaseWnd)

BEGIN_MESSAGE_MAP(CEventWnd, CRawBaseWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------------------------------------
// One drawing of a plot, on the screen or on a page. A column is a black bar from the plot's bottom, under
// the window colour on the screen; on paper only the bar is drawn and gap runs stay blank.

class CEventWnd::Plot : public CPlotColumns {
 public:
  // m_valid is taken once per drawing and guards the division by max - min in EventHeight. Paper
  // gets no window brush, so its use below depends on m_printer being false.
  Plot(CEventWnd* wnd, CDC* dc, bool printer)
      : CPlotColumns(wnd, dc, printer, RGB(0, 0, 0)), m_wnd(wnd), m_valid(wnd->m_uYMax > wnd->m_uYMin) {
    m_black.CreateSolidBrush(RGB(0, 0, 0));
    if (!printer) m_window.CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
  }

  // The base line: a pixel above the plot's bottom on the screen, at its bottom on paper.
  void EndPlot() override {
    if (m_valid) BaseLine(m_printer ? 0 : 1);
  }

 protected:
  bool HasValue(double x) override { return m_wnd->EvalEv(x) != kNoCount; }
  // The sum has to return to 0 between columns, or a column would include the counts to its left.
  void Clear() override { m_sum = 0; }
  bool Take(double x) override {
    const int count = m_wnd->EvalEv(x);
    if (count == kNoCount) return false;
    // The sum is 64 bits wide because a column can hold many items: two counts of 2000000000
    // already exceed an int.
    m_sum += count;
    return true;
  }
  // The normal plot clamps the count to the y range; the overflow plot does not, and on the screen the clip
  // region stops the bar at the plot's top (its height is kept within a pixel beyond the plot, so that any
  // sum draws as the clip would leave it). On paper, without a clip region, the bar stops at the top.
  void DrawColumn(int x, bool overflow) override {
    if (!m_valid) return;
    const UINT min = m_wnd->m_uYMin, max = m_wnd->m_uYMax;
    long long y = 0;
    if (overflow) {
      if (!Meets(x - 2, h, x + 2, 0, 0)) return;
      // With h = 200 and a range of 0 to 100, a sum of 150 gives height 300, which is limited to
      // 201 on the screen and 200 on paper. Below the range, a sum of 5 with a range of 10 to 110
      // gives -10, limited to -1 on the screen and 0 on paper.
      y = std::clamp(EventHeight(m_sum, min, max, h), m_printer ? 0LL : -1LL, m_printer ? h : h + 1LL);
    } else {
      if (!Meets(x, h, x + 1, 0, 1)) return;
      // Here the count is clamped before scaling, so the height stays within 0 to h: with the same
      // range of 0 to 100, a count of 150 becomes 100 and fills the column.
      y = EventHeight(std::clamp<long long>(m_sum, min, max), min, max, h);
    }
    // The limits above make the height fit an int, whatever the sum was.
    const int top = static_cast<int>(y);
    // The two fills meet at top: with h = 200 and a count of 33 in 0 to 100, the window colour
    // covers the upper 134 pixels and the bar the lower 66. Together they repaint the whole
    // column, so a shorter bar leaves nothing of an earlier, taller one.
    if (!m_printer) Fill(x, top, 1, h - top, &m_window);
    Fill(x, 0, 1, top, &m_black);
  }
  void DrawGap(int x, int width, bool overflow) override {
    if (overflow ? Meets(x - 1, h, x + width + 1, 0, 0) : Meets(x, h, x + width, 0, 1)) Gap(x, width);
  }
  // Marks are one unit wide, but two pixel columns on an overflow page.
  void DrawMark(int x, bool overflow) override {
    if (m_valid) Mark(x, m_printer && overflow ? 2 : 1);
  }

 private:
  CEventWnd* m_wnd;
  bool m_valid;
  long long m_sum = 0;
  CBrush m_black, m_window;
};

// ---------------------------------------------------------------------------------------------------------

CEventWnd::CEventWnd() = default;

CEventWnd::~CEventWnd() = default;

void CEventWnd::SetYRange(UINT min, UINT max) {
  // The check reports and does not stop the call: an empty or reversed range is stored, and Plot
  // then draws no bars.
  KVT_ASSERT(min < max, kEventWndUnit);
  m_uYMin = min;
  m_uYMax = max;
  InvalidateYScale();
}

void CEventWnd::GetYRange(UINT& min, UINT& max) const {
  min = m_uYMin;
  max = m_uYMax;
}

void CEventWnd::SetNumYTicks(UINT ticks) {
  m_uNumYTicks = ticks;
  // Without a window there is nothing to repaint; the value waits for the first paint.
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

// ---------------------------------------------------------------------------------------------------------
// Values and texts

int CEventWnd::EvalEv(double x) {
  // The bounds are exclusive, so items 100, 150, 300 and 500 have counts.
  if ((100 < x && x < 150) || (300 < x && x < 500)) return kNoCount;
  const int i = SaturatingCast<int>(x);
  // Odd items count 0 and even items their last two digits: 98 gives 98, 100 gives 0, 151 gives 0,
  // 152 gives 52. An even item cannot leave an odd remainder, so no real count is mistaken for
  // kNoCount.
  return i % 2 != 0 ? 0 : i % 100;
}

// Outside the data range the answer is the gap mark, and EvalEv is not called.
int CEventWnd::CountAt(double x) { return IsXValid(x) ? EvalEv(x) : kNoCount; }

BOOL CEventWnd::IsAnnotationAt(double x) { return IsSampleAnnotation(x, CountAt(x) != kNoCount); }

const char* CEventWnd::GetAnnotationTextAt(double x) { return SampleAnnotationText(m_strText, x, kEventWndUnit); }

const char* CEventWnd::FormatXValue(double x) { return FormatWholeX(m_strText, x); }

const char* CEventWnd::FormatYValue(UINT y) {
  // The text stays valid only until m_strText is formatted again, so the scale lambdas copy it
  // into a CString at once.
  m_strText.Format("%u", y);
  return m_strText;
}

BOOL CEventWnd::GetNextXTick(double, double, double&) { return FALSE; }

// ---------------------------------------------------------------------------------------------------------
// Title block

void CEventWnd::DisplayWindowTitle(BOOL) {
  if (!(m_dwStyle & TitleBand) || !::IsWindow(m_hWnd)) return;
  const CString label = KvtLoadString(kLabelString), epoch = KvtLoadString(kEventWndEpochString);
  const CString of = KvtLoadString(kEventWndOfString), gap = KvtLoadString(kEventWndGapString);
  CPlotTitle title(this, GetBaseFont(), m_uTitlePlacement);
  // Data from 0 to 5977 counts as 5978 epochs, both ends included. The fields come first because
  // the x they return is passed on to the read-out.
  const int x = title.DrawEventFields(m_bCursorVisible != FALSE, m_dCursorX,
                                      SaturatingCast<int>(m_dXDataMax - m_dXDataMin + 1), label, epoch, of);
  if (!m_bCursorVisible) return;
  const bool normal = CanShowCursorVal() != FALSE;
  // These defaults give the column text a defined range when the cursor lies beyond the data and
  // no column is looked up.
  double from = m_dCursorX, to = m_dCursorX;
  // A cursor beyond the data (which DisplayCursor allows up to x max) stands on a gap, as the plot shows.
  int count = kNoCount;
  if (IsXValid(m_dCursorX)) count = normal ? EvalEv(m_dCursorX) : GetCursorOverflowAmp(from, to);
  CString columns;
  // Only the overflow read-out names its column, with at least four digits for each end, as in
  // (0120-0123).
  if (!normal) columns.Format(" (%04d-%04d)", SaturatingCast<int>(from), SaturatingCast<int>(to));
  CString text = "    " + gap + columns;
  if (count != kNoCount) text.Format("    %d%s", count, static_cast<LPCSTR>(columns));
  int annotationX = -1;
  CString annotation;
  if (m_bShowAnnotationsOn) {
    // Measuring a sample text in place of the current count keeps the annotation at one position
    // while the read-out changes.
    annotationX =
        title.Width(label + "    " + epoch + " 5978 " + of + (normal ? " 5978    57" : " 5978    57 (5978-5978)"));
    if (IsAnnotationAt(m_dCursorX)) annotation = "    " + CString(GetAnnotationTextAt(m_dCursorX));
  }
  title.DrawEventReadOut(x, count != kNoCount, text, "    " + gap + " ", annotationX, annotation);
}

int CEventWnd::GetCursorOverflowAmp(double& from, double& to) {
  KVT_ASSERT(!CanShowCursorVal(), kEventWndUnit);
  KVT_ASSERT(m_bCursorVisible, kEventWndUnit);
  KVT_ASSERT(IsXValid(m_dCursorX), kEventWndUnit);
  long long sum = 0;
  // A sum of 0 does not tell whether there was a count at all. A column of zero counts returns 0,
  // a column without counts returns kNoCount and is shown as a gap.
  bool counted = false;
  GetItemRange().TakeCursorColumn(
      m_dCursorX,
      [&](double x) {
        const int count = EvalEv(x);
        if (count == kNoCount) return;
        sum += count;
        counted = true;
      },
      from, to);
  // The 64-bit sum goes through SaturatingCast because the return type is only an int.
  return counted ? SaturatingCast<int>(static_cast<double>(sum)) : kNoCount;
}

// ---------------------------------------------------------------------------------------------------------
// Painting

void CEventWnd::OnPaint() {
  // The frame and the plot paint every pixel of their bands: only the title band is cleared first.
  PaintPlotWindow(
      true, [this](CDC* dc) { RedrawCoordinates(dc); }, [this](CDC* dc) { DoDrawPlot(dc); },
      [this](CDC* dc) { DoDrawOverflowPlot(dc); });
}

void CEventWnd::RedrawCoordinates(CDC* dc) {
  CPlotFrame frame(dc, this, GetFrameLayout(), GetBaseFont(), kEventWndUnit);
  // Labels run from the maximum at tick 0 and the minimum at tick 1 to the values between: 0 to
  // 100 with 5 ticks gives 100, 0, 75, 50, 25.
  frame.DrawScale(nullptr, m_uNumYTicks,
                  [this](UINT k) { return CString(FormatYValue(EventTickValue(k, m_uYMin, m_uYMax, m_uNumYTicks))); });
}

void CEventWnd::DoDrawPlot(CDC* dc) {
  Plot plot(this, dc, false);
  DrawColumnPlot(
      plot, dc, false, [this](double x) { return EvalEv(x) != kNoCount; }, kEventWndUnit);
}

void CEventWnd::DoDrawOverflowPlot(CDC* dc) {
  Plot plot(this, dc, false);
  DrawColumnPlot(
      plot, dc, true, [this](double x) { return EvalEv(x) != kNoCount; }, kEventWndUnit);
}

BOOL CEventWnd::IsGroupDiscontinues(double x) {
  return ScreenGapColumn(
      x, [this](double item) { return EvalEv(item) != kNoCount; }, kEventWndUnit);
}

BOOL CEventWnd::PrIsGroupDiscontinues(CDC* dc, double x, double xStart, UINT itemsPerPage) {
  return PageGapColumn(
      dc, x, xStart, itemsPerPage, [this](double item) { return EvalEv(item) != kNoCount; }, kEventWndUnit);
}

// ---------------------------------------------------------------------------------------------------------
// Printing

void CEventWnd::PrintPage(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) {
  // The lambdas refer to this call's parameters and must not be kept beyond it.
  PrintPlotPage(
      dc, itemsPerPage, [&] { PrDoDrawPlot(dc, xStart, itemsOnPage); },
      [&] { PrDoDrawOverflowPlot(dc, xStart, itemsPerPage, itemsOnPage); },
      [&] { PrRedrawCoordinates(dc, xStart, itemsPerPage); }, [&] { PrDisplayWindowTitle(dc); });
}

void CEventWnd::PrDoDrawPlot(CDC* dc, double xStart, UINT itemsOnPage) {
  Plot plot(this, dc, true);
  // Uses the same range test as Plot's m_valid, so both sides agree on whether there is a scale to
  // draw against.
  PrDrawColumnPlot(
      plot, dc, xStart, itemsOnPage, itemsOnPage, false, m_uYMax > m_uYMin,
      [this](double x) { return EvalEv(x) != kNoCount; }, kEventWndUnit);
}

void CEventWnd::PrDoDrawOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) {
  Plot plot(this, dc, true);
  PrDrawColumnPlot(
      plot, dc, xStart, itemsPerPage, itemsOnPage, true, m_uYMax > m_uYMin,
      [this](double x) { return EvalEv(x) != kNoCount; }, kEventWndUnit);
}

void CEventWnd::PrRedrawCoordinates(CDC* dc, double xStart, UINT itemsPerPage) {
  // Layout and font are those of the printer DC, while the tick values are computed as on the
  // screen, so both show the same labels.
  CPlotFrame frame(dc, this, PrGetFrameLayout(dc, xStart, itemsPerPage), GetPrBaseFont(dc), kEventWndUnit);
  frame.DrawScale(nullptr, m_uNumYTicks,
                  [this](UINT k) { return CString(FormatYValue(EventTickValue(k, m_uYMin, m_uYMax, m_uNumYTicks))); });
}

// The printed title is fixed text, whereas the title block on the screen loads its label from the
// string table.
void CEventWnd::PrDisplayWindowTitle(CDC* dc) { PrintPlotTitle(dc, m_rcPrint, GetPrBaseFont(dc), "DESAT Count"); }

// ---------------------------------------------------------------------------------------------------------
// Mouse

void CEventWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  // m_bDragging is shared by the three mouse handlers, so press, move and release must all pass
  // the same flag. The plot's handling runs before the base class sees the message.
  PlotButtonDown(m_bDragging, point);
  CRawBaseWnd::OnLButtonDown(nFlags, point);
}

void CEventWnd::OnMouseMove(UINT nFlags, CPoint point) {
  PlotMouseMove(m_bDragging, point);
  CRawBaseWnd::OnMouseMove(nFlags, point);
}

void CEventWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  PlotButtonUp(m_bDragging, point);
  CRawBaseWnd::OnLButtonUp(nFlags, point);
}
