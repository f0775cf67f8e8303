/*
 * Draws a value that takes one of a few levels per item as a step plot, on screen and on printed
 * pages, with frame, title block and annotations. OnPaint and PrintPage hand the drawing methods
 * as callbacks to shared plot helpers; both ways meet in Steps, which joins an item's level code
 * (LevelAt, through the virtual EvalHyp) to a height (TransformStageToY). Heights depend on the
 * window extent set in the device context, so the mapping must stand before a plot is walked. The
 * text functions share the buffer m_strText, so a result must be copied before the next of them
 * runs.
 */
#include "workbench/hypno/hypwnd.h"

#include "bedrock/assertion.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/windowdc.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/plot/plotcanvas.h"
#include "workbench/plot/plotframe.h"
#include "workbench/plot/plotpaint.h"
#include "workbench/plot/plotsteps.h"
#include "workbench/plot/plottitle.h"
#include "workbench/plot/saturatingcast.h"

namespace {

const char kHypWndUnit[] = "hypwnd";

// The title block's strings.
constexpr UINT kHypWndEpochString = 22189;
constexpr UINT kOfString = 22190;
constexpr UINT kGapString = 22191;
constexpr UINT kLevelString = 22193;
constexpr UINT kUndeterminedString = 23673;

constexpr int kNoLevel = CPlotSteps::kNoLevel;
// Negative, so it cannot be taken for a level index, and different from kNoLevel, so the gap
// tests, which compare with kNoLevel alone, do not count an undetermined item as a gap.
constexpr int kUndetermined = -2;
constexpr COLORREF kHypWndBlack = RGB(0, 0, 0);

}  // namespace

IMPLEMENT_DYNAMIC(CHypWnd, CRawBaseWnd)

BEGIN_MESSAGE_MAP(CHypWnd, CRawBaseWnd)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CHypWnd::CHypWnd() = default;

CHypWnd::~CHypWnd() = default;

// A count below 2 is reported but still stored, so the methods that divide by the count, or by the
// count less one, guard against 0 and 1 themselves. The window test lets the count be set before
// the window is created.
void CHypWnd::SetNumYDataItem(UINT levels) {
  KVT_ASSERT(levels >= 2, kHypWndUnit);
  m_uNumYDataItem = levels;
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

int CHypWnd::TransformStageToY(CDC* dc, int level) {
  const int n = static_cast<int>(m_uNumYDataItem);
  const bool known = level >= 0 && level < n;
  KVT_ASSERT(known, kHypWndUnit);
  // Fewer than two levels have no spacing: every level lies on the lowest row.
  if (!known || n < 2) return 1;
  // The logical y axis points upward: the extent is negative and its negation is the plot height.
  const double h = -static_cast<double>(dc->GetWindowExt().cy);
  // Measured down from the top: with 5 levels and a height of 200, level 4 gives 200, level 3
  // gives 200 - 1 * 200 / 4 = 150, and level 0 gives 0, which the next line raises to 1.
  const double y = h - (n - 1 - level) * h / (n - 1);
  return y < 1 ? 1 : SaturatingCast<int>(y);
}

// ---------------------------------------------------------------------------------------------------------
// Levels and texts

int CHypWnd::EvalHyp(double x) {
  if (!IsXValid(x)) return kNoLevel;
  // The bounds are exclusive: with 5 levels x = 100 still gives level 0 and x = 101 is a gap.
  if ((100 < x && x < 150) || (300 < x && x < 500)) return kNoLevel;
  if (200 < x && x < 250) return kUndetermined;
  // No levels at all (after a reported SetNumYDataItem): level 0.
  if (m_uNumYDataItem == 0) return 0;
  // With 5 levels x = 7 gives level 2. Converting to unsigned before the modulo keeps a negative x
  // at a level index too; a signed modulo could give -1 or -2, which are codes.
  return static_cast<int>(static_cast<UINT>(SaturatingCast<int>(x)) % m_uNumYDataItem);
}

// An item outside the data range is a gap here, whatever an override of EvalHyp would answer for
// it.
int CHypWnd::LevelAt(double x) { return IsXValid(x) ? EvalHyp(x) : kNoLevel; }

const char* CHypWnd::FormatYValue(UINT level) {
  KVT_ASSERT(level < m_uNumYDataItem, kHypWndUnit);
  m_strText.Format("#%d", static_cast<int>(level));
  return m_strText;
}

BOOL CHypWnd::IsAnnotationAt(double x) { return IsSampleAnnotation(x, LevelAt(x) != kNoLevel); }

const char* CHypWnd::GetAnnotationTextAt(double x) { return SampleAnnotationText(m_strText, x, kHypWndUnit); }

const char* CHypWnd::FormatXValue(double x) { return FormatWholeX(m_strText, x); }

BOOL CHypWnd::GetNextXTick(double, double, double&) { return FALSE; }

// ---------------------------------------------------------------------------------------------------------
// Title block

void CHypWnd::DisplayWindowTitle(BOOL) {
  if (!(m_dwStyle & TitleBand) || !::IsWindow(m_hWnd)) return;
  const CString epoch = KvtLoadString(kHypWndEpochString), of = KvtLoadString(kOfString);
  const CString gap = KvtLoadString(kGapString), level = KvtLoadString(kLevelString);
  const bool cursor = m_bCursorVisible != FALSE;
  const double c = m_dCursorX;
  CPlotTitle title(this, GetBaseFont(), m_uTitlePlacement);

  // The count takes items to lie 1 apart: data from 0 to 959 gives 960 epochs.
  const int levelX = title.DrawEpochFields(cursor, c, SaturatingCast<int>(m_dXDataMax - m_dXDataMin + 1), epoch, of, "  ");
  if (cursor) {
    const int code = EvalHyp(c);
    // Both negative codes are sorted out before the cast to UINT, where -1 would become 4294967295
    // and fail the check in FormatYValue. The CString keeps its own text when m_strText is reused
    // for the annotation below.
    CString name;
    if (code == kNoLevel)
      name = gap;
    else if (code == kUndetermined)
      name = KvtLoadString(kUndeterminedString);
    else
      name = FormatYValue(static_cast<UINT>(code));
    title.DrawPadded(levelX, "  " + level + " " + name, " " + level + "  " + gap);
  } else {
    title.DrawPadded(levelX, "  " + level, level + " " + gap);
  }

  if (!m_bShowAnnotationsOn) return;
  // The annotation starts after the width of a fixed specimen text, not after what was drawn, so
  // it keeps its place while the cursor moves over shorter and longer texts.
  int x = title.Width("E22:59:59  " + epoch + " 2595 " + of + " 2595  " + level + " " + gap);
  if (cursor && IsAnnotationAt(c)) x += title.Draw(x, CString("  ") + GetAnnotationTextAt(c));
  // Runs without an annotation too, so the text of the epoch the cursor has left does not stay
  // behind.
  title.ClearFrom(x);
}

void CHypWnd::PrDisplayWindowTitle(CDC* dc) { PrintPlotTitle(dc, m_rcPrint, GetPrBaseFont(dc), "Hypnogram"); }

// ---------------------------------------------------------------------------------------------------------
// Coordinate frames

CString CHypWnd::YLabel(UINT k) {
  // With 5 levels, ticks 0 to 4 are labelled #4, #0, #3, #2, #1. With no levels n - 1 would wrap;
  // both frame methods ask for labels only from 2 levels on.
  const UINT n = m_uNumYDataItem;
  if (k == 0) return FormatYValue(n - 1);
  if (k == 1) return FormatYValue(0);
  return FormatYValue(n - k);
}

void CHypWnd::RedrawCoordinates(CDC* dc) {
  CPlotFrame frame(dc, this, GetFrameLayout(), GetBaseFont(), kHypWndUnit);
  frame.DrawAxes(nullptr);
  frame.DrawXTicks();
  if (m_uNumYDataItem < 2) return;
  frame.DrawYTicks(m_uNumYDataItem);
  frame.DrawYLabels(m_uNumYDataItem, [this](UINT k) { return YLabel(k); });
}

void CHypWnd::PrRedrawCoordinates(CDC* dc, double xStart, UINT itemsPerPage) {
  // The whole printed frame, ticks included, in black.
  CPen black(PS_SOLID, 1, kHypWndBlack);
  CPen* previous = dc->SelectObject(&black);
  {
    CPlotFrame frame(dc, this, PrGetFrameLayout(dc, xStart, itemsPerPage), GetPrBaseFont(dc), kHypWndUnit);
    frame.DrawAxes(nullptr);
    frame.DrawXTicks();
    if (m_uNumYDataItem >= 2) {
      frame.DrawYTicks(m_uNumYDataItem);
      frame.DrawYLabels(m_uNumYDataItem, [this](UINT k) { return YLabel(k); });
    }
  }
  // The pen must leave the context before it is destroyed at the end of the method: GDI does not
  // delete an object that is still selected.
  dc->SelectObject(previous);
}

// ---------------------------------------------------------------------------------------------------------
// Painting

void CHypWnd::OnPaint() {
  PaintPlotWindow(
      false, [this](CDC* dc) { RedrawCoordinates(dc); }, [this](CDC* dc) { DoDrawPlot(dc); },
      [this](CDC* dc) { DoDrawOverflowPlot(dc); });
}

// The callbacks hold dc itself, not a copy of its mapping: the window extent is read at each
// height, so the result must not be used after dc is gone.
CPlotSteps CHypWnd::Steps(CPlotCanvas& canvas) {
  CDC* dc = canvas.DC();
  return CPlotSteps(this, canvas, [this](double x) { return LevelAt(x); }, kUndetermined,
                    [this, dc](int level) { return TransformStageToY(dc, level); });
}

void CHypWnd::DoDrawPlot(CDC* dc) {
  CPlotCanvas canvas(this, dc, false, kHypWndBlack);
  canvas.BaseLine(1);
  Steps(canvas).WalkItems(m_dXMin, GetNumXDataItem(), m_dXMax);
  canvas.BaseLine(1);
}

void CHypWnd::DoDrawOverflowPlot(CDC* dc) {
  KVT_ASSERT(!CanShowCursorVal(), kHypWndUnit);
  CPlotCanvas canvas(this, dc, false, kHypWndBlack);
  canvas.BaseLine(1);
  // One logical unit per pixel column.
  dc->SetWindowExt(dc->GetViewportExt().cx, dc->GetWindowExt().cy);
  const PlotItemRange range = GetItemRange();
  CPlotSteps steps = Steps(canvas);
  // The gap test goes through the virtual method, so an override in a deriving window takes effect
  // here.
  steps.WalkColumns(range, range.last, [this](double x) { return IsGroupDiscontinues(x) != FALSE; });
  steps.MarkColumns(range, range.last);
  canvas.BaseLine(1);
}

BOOL CHypWnd::IsGroupDiscontinues(double x) {
  return ScreenGapColumn(x, [this](double item) { return EvalHyp(item) != kNoLevel; }, kHypWndUnit);
}

BOOL CHypWnd::PrIsGroupDiscontinues(CDC* dc, double x, double xStart, UINT itemsPerPage) {
  return PageGapColumn(
      dc, x, xStart, itemsPerPage, [this](double item) { return EvalHyp(item) != kNoLevel; }, kHypWndUnit);
}

// ---------------------------------------------------------------------------------------------------------
// Printing

void CHypWnd::PrintPage(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) {
  // itemsPerPage sets the frame's layout and itemsOnPage how far the data goes, so a last page
  // with fewer items keeps the scale of a full one.
  PrintPlotPage(
      dc, itemsPerPage, [&] { PrDoDrawPlot(dc, xStart, itemsOnPage); },
      [&] { PrDoDrawOverflowPlot(dc, xStart, itemsPerPage, itemsOnPage); },
      [&] { PrRedrawCoordinates(dc, xStart, itemsPerPage); }, [&] { PrDisplayWindowTitle(dc); });
}

void CHypWnd::PrDoDrawPlot(CDC* dc, double xStart, UINT itemsOnPage) {
  // The page's items as a range of their own: one per logical unit.
  PlotItemRange range = GetItemRange();
  range.first = xStart;
  // xStart 1200 with 300 items and a step of 1 ends at 1499. The count becomes a double before 1
  // is subtracted, so 0 items end one step before the start instead of wrapping.
  range.last = xStart + (static_cast<double>(itemsOnPage) - 1) * m_dXStep;
  {
    CPlotCanvas canvas(this, dc, true, kHypWndBlack);
    Steps(canvas).WalkItems(xStart, itemsOnPage, range.last);
    canvas.BaseLine(0);
  }
  if (m_bShowAnnotationsOn)
    CPrintedAnnotations(dc).WriteItems(this, range, range.last, false, [this](double x) { return LevelAt(x) != kNoLevel; });
}

void CHypWnd::PrDoDrawOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) {
  KVT_ASSERT(PrIsMoreXDataThenPixels(dc, itemsPerPage), kHypWndUnit);
  const PlotItemRange range = PrGetItemRange(dc, xStart, itemsPerPage);
  // range is laid out for a full page; steps, marks and annotations stop at pageLast, the last
  // item present.
  const double pageLast = xStart + (static_cast<double>(itemsOnPage) - 1) * m_dXStep;
  // The y extent is passed back unchanged because TransformStageToY derives the heights from it;
  // only the x scale changes.
  dc->SetWindowExt(dc->GetViewportExt().cx, dc->GetWindowExt().cy);
  {
    CPlotCanvas canvas(this, dc, true, kHypWndBlack);
    CPlotSteps steps = Steps(canvas);
    steps.WalkColumns(range, pageLast,
                      [&](double x) { return PrIsGroupDiscontinues(dc, x, xStart, itemsPerPage) != FALSE; });
    steps.MarkColumns(range, pageLast);
    canvas.BaseLine(0);
  }
  if (m_bShowAnnotationsOn)
    CPrintedAnnotations(dc).WriteItems(this, range, pageLast, true, [this](double x) { return LevelAt(x) != kNoLevel; });
}

// ---------------------------------------------------------------------------------------------------------
// Mouse

void CHypWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  // m_bCapture is shared by the three mouse handlers; in each, the plot helper runs before the
  // base class gets the message.
  PlotButtonDown(m_bCapture, point);
  CRawBaseWnd::OnLButtonDown(nFlags, point);
}

void CHypWnd::OnMouseMove(UINT nFlags, CPoint point) {
  PlotMouseMove(m_bCapture, point);
  CRawBaseWnd::OnMouseMove(nFlags, point);
}

void CHypWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  PlotButtonUp(m_bCapture, point);
  CRawBaseWnd::OnLButtonUp(nFlags, point);
}
