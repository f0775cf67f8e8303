/*
 * Draws and prints present or absent bands for several rows over a time axis, with a title block
 * that reads the values at the cursor. Each paint or page picks the normal or the overflow plot,
 * builds a Rows canvas for the device context and hands it to WalkItems or WalkColumns, which
 * serve screen and paper alike. Both walks read values through ValueAt, and row 0 decides where
 * the whole plot has a gap. A Rows object takes the row count, band height and brushes once, when
 * it is built. The text methods share m_strText, so a returned text must be copied before the next
 * one is asked for.
 */
#include "workbench/hypno/presencewnd.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "bedrock/assertion.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/plot/plotcanvas.h"
#include "workbench/plot/plotframe.h"
#include "workbench/plot/plotitems.h"
#include "workbench/plot/plotpaint.h"
#include "workbench/plot/plottitle.h"
#include "workbench/plot/saturatingcast.h"

namespace {

const char kPresenceUnit[] = "preswnd";

// The title block's strings and the printed title.
constexpr UINT kPresenceEpochString = 22189;
constexpr UINT kPresenceOfString = 22190;
constexpr UINT kYesString = 22194;
constexpr UINT kNoString = 22195;
constexpr UINT kPrintedTitleString = 23439;

// Absent has no constant of its own: a value that is neither of these two is treated as absent
// wherever a band is filled or a yes/no is written.
constexpr int kNone = -1;
constexpr int kPresent = 1;

}  // namespace

IMPLEMENT_DYNAMIC(CPresenceWnd, CRawBaseWnd)

BEGIN_MESSAGE_MAP(CPresenceWnd, CRawBaseWnd)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------------------------------------
// One drawing of the rows, on the screen or on a page: the bands and their brushes. Logical x is an item
// (normal plot) or a pixel column (overflow plot), logical y counts pixels (printer pixels on a page) up
// from the plot's bottom.

class CPresenceWnd::Rows : public CPlotCanvas {
 public:
  // Gap runs take the colour when the gap bitmap cannot be loaded.
  Rows(CPresenceWnd* wnd, CDC* dc, bool printer) : CPlotCanvas(wnd, dc, printer, wnd->m_crColor) {
    count = wnd->m_uNumYDataItem;
    // Bands keep their fractional height so that rounding does not add up over the rows, and are
    // at least 1 unit high. With h = 100 and 8 rows the band is 12.5 and the fill height 13;
    // rounding the height up leaves no uncovered line between neighbours. No rows would mean a
    // division by zero, hence the fixed 1.0.
    m_band = count == 0 ? 1.0 : std::max(static_cast<double>(h) / count, 1.0);
    height = SaturatingCast<int>(std::ceil(m_band));
    m_present.CreateSolidBrush(wnd->m_crColor);
    // m_absent exists on the screen only, so whatever uses it (ClearBand, and Run for absent
    // items) must stay off the printer path.
    if (!printer) m_absent.CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
    if (printer && wnd->m_bPrintGapsAndBlackBase) FillGapsOnPaper(wnd->m_crColor);
  }
  // The base line (CPlotCanvas::BaseLine) of the rows, on paper on the plot's bottom edge, there in black
  // when the window asks for it.
  void RowsBaseLine(bool blackOnPaper) {
    if (!m_printer) {
      BaseLine(1);
      return;
    }
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    // The old pen goes back before `black` leaves its scope, because a GDI object must not be
    // deleted while a context has it selected. Without blackOnPaper nothing is selected and
    // nothing is restored.
    CPen* previous = blackOnPaper ? m_dc->SelectObject(&black) : nullptr;
    BaseLine(0);
    if (previous) m_dc->SelectObject(previous);
  }

  // Clears row k's band over the first `width` columns in the window colour: from the band's own bottom,
  // or, when byWholeRows, from h - height * (k + 1), the rows then a whole band height apart.
  void ClearBand(UINT k, int width, bool byWholeRows) {
    // With h = 100 and 8 rows, row 7 starts at 100 - 12.5 * 8 = 0 by its own band, but at 100 - 13
    // * 8 = -4 by whole rows.
    const int bottom = byWholeRows ? SaturatingCast<int>(h - height * (k + 1.0)) : Bottom(k);
    Fill(0, bottom, width, height, &m_absent);
  }
  // The bottom of row k's band; the band is `height` units high.
  int Bottom(UINT k) const { return SaturatingCast<int>(h - (k + 1.0) * m_band); }
  bool Meets(int x1, UINT k, int x2, int widen) const {
    return CPlotCanvas::Meets(x1, Bottom(k), x2, Bottom(k) + height, widen);
  }
  // Items of row k from x, width units wide, with the value: present items in the colour; absent ones
  // in the window colour on the screen and blank on paper.
  void Run(int x, UINT k, int width, int value) {
    if (value == kPresent)
      Fill(x, Bottom(k), width, height, &m_present);
    else if (!m_printer)
      Fill(x, Bottom(k), width, height, &m_absent);
  }

  UINT count = 0;
  int height = 1;

 private:
  double m_band = 1;
  CBrush m_present, m_absent;
};

// ---------------------------------------------------------------------------------------------------------

CPresenceWnd::CPresenceWnd() = default;

CPresenceWnd::~CPresenceWnd() = default;

void CPresenceWnd::SetNumYDataItem(UINT rows) {
  // A failed check is only reported, so 0 is still stored; the drawing loops then run no times.
  // The window test lets the count be set before the window is created.
  KVT_ASSERT(rows >= 1, kPresenceUnit);
  m_uNumYDataItem = rows;
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

// ---------------------------------------------------------------------------------------------------------
// Values and texts

int CPresenceWnd::EvalPr(double x, UINT row) {
  if ((100 < x && x < 150) || (300 < x && x < 500)) return kNone;
  // The divisor grows by 2 with each row: 2 for row 0, 4 for row 1, 6 for row 2. At x = 10 row 0
  // is present, while 10 % 4 = 2 and 10 % 6 = 4 make rows 1 and 2 absent.
  const UINT m = static_cast<UINT>(SaturatingCast<int>(x));
  return m % (2 * row + 2) == 0 ? 1 : 0;
}

// Use this rather than EvalPr wherever x may lie outside the data; view items beyond the data then
// count as gaps.
int CPresenceWnd::ValueAt(double x, UINT row) { return IsXValid(x) ? EvalPr(x, row) : kNone; }

const char* CPresenceWnd::FormatYValue(UINT row) {
  m_strText.Format("raw #%d", static_cast<int>(row));
  return m_strText;
}

BOOL CPresenceWnd::IsAnnotationAt(double x) { return IsSampleAnnotation(x, ValueAt(x, 0) != kNone); }

const char* CPresenceWnd::GetAnnotationTextAt(double x) { return SampleAnnotationText(m_strText, x, kPresenceUnit); }

const char* CPresenceWnd::FormatXValue(double x) { return FormatWholeX(m_strText, x); }

BOOL CPresenceWnd::GetNextXTick(double, double, double&) { return FALSE; }

// ---------------------------------------------------------------------------------------------------------
// Title block

void CPresenceWnd::DisplayWindowTitle(BOOL) {
  if (!(m_dwStyle & TitleBand) || !::IsWindow(m_hWnd)) return;
  const CString epoch = KvtLoadString(kPresenceEpochString), of = KvtLoadString(kPresenceOfString);
  const CString rowTemplate = "  #0=" + CString(KvtLoadString(kYesString));
  // The row values in the framework's own strings.
  CString yes, no;
  yes.LoadString(kYesString);
  no.LoadString(kNoString);
  CPlotTitle title(this, GetBaseFont(), m_uTitlePlacement);
  // The sample numbers only reserve width. Fields start at positions measured from these
  // templates, not from the current text, so they stay in place while the cursor moves.
  const int x0 = title.Width(epoch + " 5978 " + of + " 5978");
  const int wr = title.Width(rowTemplate);
  const bool cursor = m_bCursorVisible != FALSE;
  const double c = m_dCursorX;

  CString text;
  if (cursor) {
    text.Format(" %04d", SaturatingCast<int>(c));
    title.DrawPadded(0, epoch + text, epoch + " 5978 ");
  } else {
    title.DrawPadded(0, epoch + " ", epoch + " 5978");
  }
  const int countX = title.Width(epoch + " 5978");
  // Both ends count: data from 1 to 960 gives 960 - 1 + 1 = 960, and 42 epochs would read 0042.
  text.Format(" %04d", SaturatingCast<int>(m_dXDataMax - m_dXDataMin + 1));
  int end = countX + title.DrawPadded(countX, " " + of + text, " " + of + " 5978 ");

  // A cursor beyond the data (which DisplayCursor allows up to x max) stands on a gap, as the plot shows.
  const bool normal = CanShowCursorVal() != FALSE;
  const bool values = cursor && IsXValid(c);
  // The range starts as the cursor itself and is widened only by GetCursorOverflowAmp. With no
  // rows or a cursor beyond the data it therefore stays c to c.
  double from = c, to = c;
  for (UINT i = 0; i < m_uNumYDataItem; ++i) {
    int value = kNone;
    if (values) value = normal ? EvalPr(c, i) : GetCursorOverflowAmp(from, to, i);
    text.Format("  #%d=", static_cast<int>(i));
    // A row without a value keeps the bare "#n=" with neither yes nor no after it.
    if (value == kPresent)
      text += yes;
    else if (value != kNone)
      text += no;
    const int x = x0 + static_cast<int>(i) * wr;
    end = x + title.DrawPadded(x, text, rowTemplate);
  }
  if (cursor && !normal) {
    text.Format("  (%04d-%04d)", SaturatingCast<int>(from), SaturatingCast<int>(to));
    end += title.Draw(end, text);
  }
  if (cursor && m_bShowAnnotationsOn && IsAnnotationAt(c)) end += title.Draw(end, CString("  ") + GetAnnotationTextAt(c));
  // Erases what a longer earlier title left to the right, such as an annotation text the cursor
  // has moved away from.
  title.ClearFrom(end);
}

int CPresenceWnd::GetCursorOverflowAmp(double& from, double& to, UINT row) {
  KVT_ASSERT(!CanShowCursorVal(), kPresenceUnit);
  KVT_ASSERT(m_bCursorVisible, kPresenceUnit);
  KVT_ASSERT(IsXValid(m_dCursorX), kPresenceUnit);
  int result = kNone;
  // Folds the column's items into one value: present beats absent, and absent beats none. Items
  // -1, 0, 1 take the result from -1 to 0 to 1, after which the remaining items are no longer
  // evaluated.
  GetItemRange().TakeCursorColumn(
      m_dCursorX,
      [&](double x) {
        if (result == kPresent) return;
        const int value = ValueAt(x, row);
        if (value != kNone) result = value == kPresent ? kPresent : 0;
      },
      from, to);
  return result;
}

void CPresenceWnd::PrDisplayWindowTitle(CDC* dc) {
  PrintPlotTitle(dc, m_rcPrint, GetPrBaseFont(dc), KvtLoadString(kPrintedTitleString));
}

// ---------------------------------------------------------------------------------------------------------
// Coordinate frames

void CPresenceWnd::RedrawCoordinates(CDC* dc) {
  KVT_ASSERT(m_uNumYDataItem > 0, kPresenceUnit);
  CPlotFrame frame(dc, this, GetFrameLayout(), GetBaseFont(), kPresenceUnit);
  frame.DrawAxes(nullptr);
  frame.DrawXTicks();
  frame.DrawBandTicks(m_uNumYDataItem);
  // The label is copied into a CString because FormatYValue returns m_strText's own buffer, which
  // the next row overwrites.
  frame.DrawBandLabels(m_uNumYDataItem, [this](UINT row) { return CString(FormatYValue(row)); });
}

void CPresenceWnd::PrRedrawCoordinates(CDC* dc, double xStart, UINT itemsPerPage) {
  KVT_ASSERT(m_uNumYDataItem > 0, kPresenceUnit);
  // The axis lines in black, the ticks in the context's pen.
  CPen black(PS_SOLID, 1, RGB(0, 0, 0));
  CPlotFrame frame(dc, this, PrGetFrameLayout(dc, xStart, itemsPerPage), GetPrBaseFont(dc), kPresenceUnit);
  frame.DrawAxes(&black);
  frame.DrawXTicks();
  frame.DrawBandTicks(m_uNumYDataItem);
  frame.DrawBandLabels(m_uNumYDataItem, [this](UINT row) { return CString(FormatYValue(row)); });
}

// ---------------------------------------------------------------------------------------------------------
// Painting

void CPresenceWnd::OnPaint() {
  // The plot needs no clearing: the row bands cover it.
  PaintPlotWindow(
      true, [this](CDC* dc) { RedrawCoordinates(dc); }, [this](CDC* dc) { DoDrawPlot(dc); },
      [this](CDC* dc) { DoDrawOverflowPlot(dc); });
}

void CPresenceWnd::DoDrawPlot(CDC* dc) {
  Rows rows(this, dc, false);
  WalkItems(rows, m_dXMin, GetNumXDataItem());
}

void CPresenceWnd::DoDrawOverflowPlot(CDC* dc) {
  KVT_ASSERT(!CanShowCursorVal(), kPresenceUnit);
  // The extent change below touches only x. The y extent is passed back as it was, so the band
  // heights worked out here still hold.
  Rows rows(this, dc, false);
  // One logical unit per pixel column.
  dc->SetWindowExt(dc->GetViewportExt().cx, dc->GetWindowExt().cy);
  const PlotItemRange range = GetItemRange();
  WalkColumns(rows, range, range.last, [this](double x) { return IsGroupDiscontinues(x) != FALSE; });
}

BOOL CPresenceWnd::IsGroupDiscontinues(double x) {
  // Row 0 alone is asked, through EvalPr and so without a data range test; WalkColumns checks
  // InData(x) before it calls this.
  return ScreenGapColumn(x, [this](double item) { return EvalPr(item, 0) != kNone; }, kPresenceUnit);
}

BOOL CPresenceWnd::PrIsGroupDiscontinues(CDC* dc, double x, double xStart, UINT itemsPerPage) {
  return PageGapColumn(dc, x, xStart, itemsPerPage, [this](double item) { return EvalPr(item, 0) != kNone; },
                       kPresenceUnit);
}

// Joins equal neighbouring items of a row into one fill instead of filling item by item. Row 0
// values 1, 1, 0, -1, -1 become a present run at 0 of width 2, an absent run at 2 of width 1 and a
// gap at 3 of width 2. Row 0 must come first, because its gaps span the full plot height and later
// rows paint their own values over them.
void CPresenceWnd::WalkItems(Rows& rows, double first, UINT count) {
  auto xOf = [&](UINT i) { return first + static_cast<double>(i) * m_dXStep; };
  // Indices are unsigned while logical coordinates are int; the caps keep very long views from
  // turning into negative positions or widths.
  auto column = [](UINT i) { return static_cast<int>(std::min<UINT>(i, INT_MAX - 1)); };
  auto width = [](UINT i, UINT j) { return static_cast<int>(std::min<UINT>(j - i, INT_MAX)); };
  for (UINT k = 0; k < rows.count; ++k) {
    for (UINT i = 0; i < count;) {
      const int value = ValueAt(xOf(i), k);
      UINT j = i + 1;
      if (value != kNone) {
        while (j < count && ValueAt(xOf(j), k) == value) ++j;
        if (rows.Meets(column(i), k, column(j), 1)) rows.Run(column(i), k, width(i, j), value);
        i = j;
        continue;
      }
      while (j < count && ValueAt(xOf(j), k) == kNone) ++j;
      if (k == 0) {
        // Row 0's gaps are the plot's: over every row.
        if (rows.CPlotCanvas::Meets(column(i), 0, column(j), rows.h, 0)) rows.Gap(column(i), width(i, j));
        if (j >= count) break;
      } else if (!rows.Printer()) {
        // A row without a value where row 0 has one shows the window colour.
        for (UINT a = i; a < j;) {
          // Items where row 0 has no value either are skipped, so the gap brush painted in row 0's
          // pass stays visible there.
          if (ValueAt(xOf(a), 0) == kNone) {
            ++a;
            continue;
          }
          UINT b = a + 1;
          while (b < j && ValueAt(xOf(b), 0) != kNone) ++b;
          if (rows.Meets(column(a), k, column(b), 1)) rows.Run(column(a), k, width(a, b), 0);
          a = b;
        }
      }
      i = j;
    }
  }
  // Marks follow in a pass of their own, after all rows, so that no band covers them.
  if (m_bShowAnnotationsOn) {
    for (UINT i = 0; i < count; ++i) {
      const double x = xOf(i);
      if (ValueAt(x, 0) != kNone && IsAnnotationAt(x)) rows.Mark(column(i), 1);
    }
  }
  rows.RowsBaseLine(m_bPrintGapsAndBlackBase);
}

void CPresenceWnd::WalkColumns(Rows& rows, const PlotItemRange& range, double walkLast,
                               const std::function<bool(double)>& gapColumn) {
  // Absent items are never drawn here: on the screen they are the cleared band, on paper the blank
  // page. Only gap runs and columns holding a present item are painted on top, so the clearing has
  // to come first in each row.
  for (UINT k = 0; k < rows.count; ++k) {
    if (!rows.Printer()) {
      // A row whose band lies outside the paint rectangle is skipped whole.
      if (!rows.Meets(0, k, range.width, 0)) continue;
      rows.ClearBand(k, range.width, m_bOverflowBandsByWholeRows);
    }
    auto isGap = [this, k](double item) { return ValueAt(item, k) == kNone; };
    for (long long i = 0; range.ItemX(i) <= walkLast;) {
      const double x = range.ItemX(i);
      const int column = range.Column(x);
      // The order matters: gapColumn reads values without a range test and may only be asked about
      // x inside the data.
      if (!range.InData(x) || gapColumn(x)) {
        const long long m = range.GapRunLength(i, isGap);
        // The run is counted in items and scaled to columns: 120 items at a ratio of 0.25 are 30
        // columns wide.
        const int width = SaturatingCast<int>(static_cast<double>(m) * range.ratio);
        if (rows.Meets(column, k, column + width, 0)) rows.Gap(column, rows.Bottom(k), width, rows.height);
        i += m;
        continue;
      }
      bool present = false;
      // One present item is enough to mark the column. The test stops evaluating after the first
      // hit, yet the whole group is still consumed, and its size moves i on to the next column.
      i += range.TakeColumnGroup(i, [&](double item) {
        if (!present && ValueAt(item, k) == kPresent) present = true;
      });
      // The test reaches a little to both sides of the column, so a mark at the edge of the update
      // rectangle is not dropped.
      if (present && rows.Meets(column - 2, k, column + 3, 0))
        rows.Run(column, k, rows.Printer() ? m_nPrintedMarkWidth : 1, kPresent);
    }
  }
  if (m_bShowAnnotationsOn) {
    for (long long i = 0; range.ItemX(i) <= walkLast; ++i) {
      const double x = range.ItemX(i);
      if (range.InData(x) && EvalPr(x, 0) != kNone && IsAnnotationAt(x))
        rows.Mark(range.LastColumnLimited(x), rows.Printer() ? 2 : 1);
    }
  }
  rows.RowsBaseLine(m_bPrintGapsAndBlackBase);
}

// ---------------------------------------------------------------------------------------------------------
// Printing

void CPresenceWnd::PrintPage(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) {
  // The callbacks capture this method's parameters by reference, so they may run only while this
  // call lasts.
  PrintPlotPage(
      dc, itemsPerPage, [&] { PrDoDrawPlot(dc, xStart, itemsOnPage); },
      [&] { PrDoDrawOverflowPlot(dc, xStart, itemsPerPage, itemsOnPage); },
      [&] { PrRedrawCoordinates(dc, xStart, itemsPerPage); }, [&] { PrDisplayWindowTitle(dc); });
}

void CPresenceWnd::PrWriteAnnotations(CDC* dc, const PlotItemRange& range, double walkLast, bool overflow) {
  if (!m_bShowAnnotationsOn) return;
  CPrintedAnnotations(dc).WriteItems(this, range, walkLast, overflow,
                                     [this](double x) { return EvalPr(x, 0) != kNone; });
}

void CPresenceWnd::PrDoDrawPlot(CDC* dc, double xStart, UINT itemsOnPage) {
  {
    // The inner scope releases the canvas and its brushes before the annotation texts are written.
    Rows rows(this, dc, true);
    WalkItems(rows, xStart, itemsOnPage);
  }
  PlotItemRange range = GetItemRange();
  range.first = xStart;
  // The count becomes a double before 1 is taken off, so 0 items give an end one step before
  // xStart, an empty range, instead of an unsigned wrap. 120 items from 1 with step 1 end at 120.
  range.last = xStart + (static_cast<double>(itemsOnPage) - 1) * m_dXStep;
  PrWriteAnnotations(dc, range, range.last, false);
}

void CPresenceWnd::PrDoDrawOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) {
  KVT_ASSERT(PrIsMoreXDataThenPixels(dc, itemsPerPage), kPresenceUnit);
  const PlotItemRange range = PrGetItemRange(dc, xStart, itemsPerPage);
  // The column scale comes from itemsPerPage, the end of the walk from itemsOnPage. A short last
  // page thus keeps the scale of full pages and simply stops earlier.
  const double pageLast = xStart + (static_cast<double>(itemsOnPage) - 1) * m_dXStep;
  dc->SetWindowExt(dc->GetViewportExt().cx, dc->GetWindowExt().cy);
  {
    Rows rows(this, dc, true);
    WalkColumns(rows, range, pageLast,
                [&](double x) { return PrIsGroupDiscontinues(dc, x, xStart, itemsPerPage) != FALSE; });
  }
  PrWriteAnnotations(dc, range, pageLast, true);
}

// ---------------------------------------------------------------------------------------------------------
// Mouse

void CPresenceWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  // The three mouse handlers share m_bCapture and differ only in the plot step they run; each then
  // passes the message on to the base class.
  PlotButtonDown(m_bCapture, point);
  CRawBaseWnd::OnLButtonDown(nFlags, point);
}

void CPresenceWnd::OnMouseMove(UINT nFlags, CPoint point) {
  PlotMouseMove(m_bCapture, point);
  CRawBaseWnd::OnMouseMove(nFlags, point);
}

void CPresenceWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  PlotButtonUp(m_bCapture, point);
  CRawBaseWnd::OnLButtonUp(nFlags, point);
}
