/*
 * Paints a grid of values as coloured cells, on the screen and on printed pages, from whatever
 * Eval returns. Both routes build a Plot on a device context whose mapping is already set and pass
 * it to WalkColumns, which fills runs of gap columns and hands the other columns to DrawColumn or,
 * when there are fewer pixel rows than data rows, to DrawOverflowColumn. ColorIndex turns a value
 * into an index of the current shared scale, and the brush at that index fills the cell. The
 * setters only store values and invalidate the window; the painting code works everything out
 * afresh from the members.
 */
#include "workbench/plot/mapwnd.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "bedrock/assertion.h"
#include "platform/ui/app.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/plot/densityscale.h"
#include "workbench/plot/plotcanvas.h"
#include "workbench/plot/plotframe.h"
#include "workbench/plot/plotpaint.h"
#include "workbench/plot/plottitle.h"
#include "workbench/plot/saturatingcast.h"
#include "workbench/reviewbars/colrscal.h"

namespace {

const char kMapWndUnit[] = "mapwnd";
// The title block's text, "Spektrogramm".
constexpr UINT kTitleString = 23435;
// Gap runs are grey when the gap bitmap cannot be loaded.
constexpr COLORREF kGapFallback = RGB(128, 128, 128);
// The cursor's brush without the colour style.
constexpr COLORREF kMapWndCursorColor = RGB(255, 50, 50);
// The cursor is an outline around its item from this many pixels an item on.
constexpr UINT kOutlineWidth = 6;


}  // namespace

// The tests against this marker are exact comparisons, so an Eval must return this very constant.
// A value merely close to it would be coloured as data.
const double CMapWnd::DISCONT = 3.4028234663852886e38;
// A finite number far below DISCONT, so neither it nor its negative can be taken for the no-value
// marker.
const double CMapWnd::POSINF = 3.4028232737618185e32;
double CMapWnd::NEGINF = -CMapWnd::POSINF;

UINT CMapWnd::m_uWndCounter = 0;
UINT CMapWnd::m_uNumCDSAColScale = 0;
COLORREF* CMapWnd::m_pcrCDSAColScale = nullptr;
CBrush* CMapWnd::m_pCDSAColBrush = nullptr;
UINT CMapWnd::m_uNumCDSAGrayScale = 0;
COLORREF* CMapWnd::m_pcrCDSAGrayScale = nullptr;
CBrush* CMapWnd::m_pCDSAGrayBrush = nullptr;

IMPLEMENT_DYNAMIC(CMapWnd, CRawBaseWnd)

BEGIN_MESSAGE_MAP(CMapWnd, CRawBaseWnd)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------------------------------------
// One drawing of a plot, on the screen or on a page: the rows' places and the cells' brushes. Logical x is
// the item, logical y counts pixels (printer pixels on a page) up from the plot's bottom.

class CMapWnd::Plot : public CPlotCanvas {
 public:
  // The base class sets h from the mapping of dc before this body runs, and ry depends on it. The
  // brushes are picked once, so one drawing keeps to one colour style.
  Plot(CMapWnd* wnd, CDC* dc, bool printer)
      : CPlotCanvas(wnd, dc, printer, kGapFallback), m_brushes(wnd->ScaleBrushes()) {
    ny = wnd->GetNumYDataItem();
    // Guards the column painters, which divide h by ny: without rows WalkColumns clears the column
    // instead of calling them.
    cells = wnd->CellsDrawable() && ny > 0;
    ry = ny > 0 ? static_cast<double>(h) / ny : 0;
    if (!printer) m_window.CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
  }

  // The bottom of row j's cell: floor(h * j / ny).
  int RowBottom(UINT j) const { return static_cast<int>(static_cast<long long>(h) * j / ny); }
  // A cell from y upward, height units high, with the brush of the index; the window colour for -1 (on
  // paper such a cell stays blank).
  void Cell(int x, int y, int height, int index) {
    if (index >= 0)
      Fill(x, y, 1, height, &m_brushes[index]);
    else if (!m_printer)
      Fill(x, y, 1, height, &m_window);
  }

  UINT ny = 0;
  double ry = 0;  // pixel rows per row of the y view
  bool cells = false;

 private:
  // Borrowed from the shared scale and not freed here; only m_window belongs to the drawing.
  CBrush* m_brushes;
  CBrush m_window;
};

// ---------------------------------------------------------------------------------------------------------
// The shared scales

DensityScales CMapWnd::Scales() {
  // The initialiser is positional: the counter first, then size, entries and brushes of the colour
  // scale, then the same three of the grey scale.
  return {m_uWndCounter,       m_uNumCDSAColScale,  m_pcrCDSAColScale, m_pCDSAColBrush,
          m_uNumCDSAGrayScale, m_pcrCDSAGrayScale, m_pCDSAGrayBrush};
}

CMapWnd::CMapWnd() {
  AddDensityScaleUser(Scales());
}

CMapWnd::~CMapWnd() {
  RemoveDensityScaleUser(Scales());
}

// The assertion only reports, so a bad call still reaches SetDensityScale; its result tells the
// callers whether there is a new scale to repaint with.
bool CMapWnd::SetScale(UINT& size, COLORREF*& colours, CBrush*& brushes, UINT n, const COLORREF* source) {
  KVT_ASSERT(n > 0 && source, kMapWndUnit);
  return SetDensityScale(size, colours, brushes, n, source);
}

void CMapWnd::CDSASetColorScale(UINT n, const COLORREF* colours) {
  if (SetScale(m_uNumCDSAColScale, m_pcrCDSAColScale, m_pCDSAColBrush, n, colours)) Repaint();
}

void CMapWnd::CDSAGetColorScale(COLORREF* out) const { std::copy_n(m_pcrCDSAColScale, m_uNumCDSAColScale, out); }

void CMapWnd::CDSASetGrayScale(UINT n, const COLORREF* greys) {
  if (SetScale(m_uNumCDSAGrayScale, m_pcrCDSAGrayScale, m_pCDSAGrayBrush, n, greys)) Repaint();
}

void CMapWnd::CDSAGetGrayScale(COLORREF* out) const { std::copy_n(m_pcrCDSAGrayScale, m_uNumCDSAGrayScale, out); }

UINT CMapWnd::ScaleSize() const { return m_bColorStyleOn ? m_uNumCDSAColScale : m_uNumCDSAGrayScale; }

CBrush* CMapWnd::ScaleBrushes() const { return m_bColorStyleOn ? m_pCDSAColBrush : m_pCDSAGrayBrush; }

// The order of the tests matters. NaN fails every comparison and would fall through to the
// division, so it leaves first. When both ends of the z scale are equal, one of the two end tests
// catches each remaining value and the division by zero is not reached. With a scale from 0 to 10
// and 30 entries, z = 2.5 gives 2.5 * 30 / 10 = 7.5, which is entry 7.
int CMapWnd::ColorIndex(double z) const {
  const UINT n = ScaleSize();
  if (std::isnan(z) || n == 0) return -1;
  if (z >= m_dZMax) return static_cast<int>(n - 1);
  if (z <= m_dZMin) return 0;
  return static_cast<int>(ColorIndexWithin((z - m_dZMin) * n / (m_dZMax - m_dZMin), n));
}

// ---------------------------------------------------------------------------------------------------------
// Settings

void CMapWnd::Repaint() {
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

void CMapWnd::SetYDataRange(double min, double max, double step) {
  KVT_ASSERT(min < max, kMapWndUnit);
  KVT_ASSERT(step > 0, kMapWndUnit);
  m_dYDataMin = min;
  m_dYDataMax = max;
  m_dYStep = step;
  Repaint();
}

void CMapWnd::GetYDataRange(double& min, double& max, double& step) const {
  min = m_dYDataMin;
  max = m_dYDataMax;
  step = m_dYStep;
}

void CMapWnd::SetYRange(double min, double max) {
  KVT_ASSERT(min < max, kMapWndUnit);
  // Setting the view it already has causes no repaint.
  if (min == m_dYMin && max == m_dYMax) return;
  m_dYMin = min;
  m_dYMax = max;
  Repaint();
}

void CMapWnd::GetYRange(double& min, double& max) const {
  min = m_dYMin;
  max = m_dYMax;
}

void CMapWnd::SetNumYTicks(UINT ticks) {
  if (ticks == m_uNumYTicks) return;
  m_uNumYTicks = ticks;
  Repaint();
}

void CMapWnd::SetUnit(int unit) {
  KVT_ASSERT(unit >= 0 && unit <= 2, kMapWndUnit);
  if (unit == m_nUnit) return;
  m_nUnit = unit;
  Repaint();
}

void CMapWnd::SetColorStyleOn(BOOL on) {
  if (on == m_bColorStyleOn) return;
  m_bColorStyleOn = on;
  Repaint();
}

void CMapWnd::SetZScale(double min, double max) {
  KVT_ASSERT(max > min, kMapWndUnit);
  m_dZMin = min;
  m_dZMax = max;
  // Written as a negated comparison so that a NaN end counts as invalid too; max <= min would be
  // false for it.
  m_bZScaleInvalid = !(max > min);
  Repaint();
}

void CMapWnd::GetZScale(double& min, double& max) const {
  min = m_dZMin;
  max = m_dZMax;
}

// ---------------------------------------------------------------------------------------------------------
// Values, rows and texts

double CMapWnd::Eval(double x, double y, int) {
  // Both bounds are exclusive: x = 100 and x = 150 still have values.
  if ((100 < x && x < 150) || (300 < x && x < 500)) return DISCONT;
  // Half a step is added before the cut to a whole number, so that with a step of 1 an x just
  // below a whole number through rounding is not taken for the one before. At step 1, x = 10 gives
  // d = 10 and r = 2, a phase shift of 90 degrees.
  const int d = SaturatingCast<int>(x + m_dXStep / 2);
  const int r = d % 8;
  return std::sin(y - r * 45 * 3.1415926536 / 180);
}

// NaN is unequal to everything, itself included, so the tests against DISCONT would miss it and a
// single one would spoil the sum of a whole pixel row. The painting code therefore asks here and
// not Eval directly.
double CMapWnd::ValueAt(double x, double y, int raw) {
  const double value = Eval(x, y, raw);
  return std::isnan(value) ? DISCONT : value;
}

// One probe at the y data min decides for the whole column, so values higher up do not show when
// that one is missing. The range test stands first because Eval may only be asked about an x
// within the data.
bool CMapWnd::IsGapColumn(double x) { return !IsXValid(x) || ValueAt(x, m_dYDataMin, 0) == DISCONT; }

// The half step on either side keeps the first and last rows valid when min + j * step is slightly
// off through rounding.
BOOL CMapWnd::IsYValid(double y) const {
  return m_dYDataMin - m_dYStep / 2 <= y && y <= m_dYDataMax + m_dYStep / 2;
}

UINT CMapWnd::GetNumYDataItem() {
  // Both ends of the view are rows, hence the + 1, and the half step keeps a rounding error from
  // losing the last one. A view from 0 to 1 with step 0.1 gives 1.05 / 0.1 + 1 = 11.5, so 11 rows.
  // A reversed view can give a negative count, which the clamp turns into 0 rows.
  const long long n = SaturatingCast<long long>((m_dYMax - m_dYMin + m_dYStep / 2) / m_dYStep + 1);
  return static_cast<UINT>(std::clamp<long long>(n, 0, UINT_MAX));
}

BOOL CMapWnd::IsYDataOverflow() { return GetPlotHeight() < static_cast<long long>(GetNumYDataItem()); }

double CMapWnd::GetPxlToYUnitRatio() { return static_cast<double>(GetPlotHeight()) / GetNumYDataItem(); }

int CMapWnd::PrPlotHeight(CDC* dc) {
  return m_rcPrint.bottom - m_rcPrint.top - ((m_dwStyle & TitleBand) ? static_cast<int>(PrGetTitlePlacement(dc)) : 0) -
         ((m_dwStyle & XAxisBand) ? static_cast<int>(PrGetXAxisPlacement(dc)) : 0);
}

// The cast keeps the comparison signed: the height can be negative when the bands are taller than
// the print rectangle, and compared with a UINT it would turn into a huge number.
BOOL CMapWnd::PrIsYDataOverflow(CDC* dc) { return PrPlotHeight(dc) < static_cast<long long>(GetNumYDataItem()); }

double CMapWnd::PrGetPxlToYUnitRatio(CDC* dc) { return static_cast<double>(PrPlotHeight(dc)) / GetNumYDataItem(); }

// Each comparison is false for NaN, so a step or view end that is not a number also stops the
// cells.
bool CMapWnd::CellsDrawable() { return m_dXStep > 0 && m_dYStep > 0 && m_dYMin < m_dYMax && !m_bZScaleInvalid; }

const char* CMapWnd::FormatXValue(double x) { return FormatWholeX(m_strText, x); }

// The result points into m_strText, so the next formatting call overwrites it. That is why the
// frame callbacks wrap it in a CString at once.
const char* CMapWnd::FormatYValue(double y) {
  m_strText.Format("%.0f", y * 180 / 3.1415926536);
  return m_strText;
}

void CMapWnd::SwitchToScientificFmt(CString& text, double z) { FormatPlotNumber(text, z); }

// An x that already lies on a tick comes back unchanged, so the caller has to step past it before
// asking again. The fraction is kept: 101.5 moves on to 150.5, whose whole part is 150. The range
// arguments are not used, so x may come back beyond the end of the axis.
BOOL CMapWnd::GetNextXTick(double, double, double& x) {
  // Beyond 2^53 adding 1 no longer moves x: no further tick can be found there.
  if (!std::isfinite(x) || x + 1 == x) return FALSE;
  while (std::fmod(std::trunc(x), 50.0) != 0) x += 1;
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// Title block

void CMapWnd::DisplayWindowTitle(BOOL) {
  if (!(m_dwStyle & TitleBand) || !::IsWindow(m_hWnd)) return;
  CPlotTitle title(this, GetBaseFont(), m_uTitlePlacement);
  CDC* dc = title.DC();
  // Leaves two pixels free above and below the legend: a band 20 high gets bars from 2 to 18.
  DrawTitleBlock(dc, dc->GetDeviceCaps(LOGPIXELSX), 2, static_cast<int>(m_uTitlePlacement) - 4);
}

void CMapWnd::PrDisplayWindowTitle(CDC* dc) {
  const int margin = static_cast<int>(ScrToPr(dc, 2, TRUE));
  // A band no taller than its two margins gives a height of 0 or less, for which DrawTitleBlock
  // leaves out the bars and still writes the texts.
  const int height = static_cast<int>(PrGetTitlePlacement(dc)) - 2 * margin;
  PrintPlotTitle(dc, m_rcPrint, GetPrBaseFont(dc),
                 [&] { DrawTitleBlock(dc, dc->GetDeviceCaps(LOGPIXELSX), margin, height); });
}

void CMapWnd::DrawTitleBlock(CDC* dc, int inch, int top, int height) {
  const CString name = KvtLoadString(kTitleString);
  dc->TextOut(0, 0, name);
  // From here on s is the x where the next piece starts; the four blanks are measured only, to
  // separate the name from the z min.
  int s = dc->GetTextExtent(name + "    ").cx;
  CString text;
  SwitchToScientificFmt(text, m_dZMin);
  text += ' ';
  dc->TextOut(s, 0, text);
  s += dc->GetTextExtent(text).cx;
  const UINT n = ScaleSize();
  CBrush* brushes = ScaleBrushes();
  if (n > 0 && height > 0) {
    // A fractional width spreads the bars evenly over the inch. With 96 pixels and 30 entries w is
    // 3.2: bar 4 starts at 12 and bar 5 at 16, so bar 4 needs the extra pixel below (3 + 1) to
    // leave no slit. Any excess is covered by the next bar.
    const double w = std::max(static_cast<double>(inch) / n, 1.0);
    CBrush* previous = dc->SelectObject(&brushes[0]);
    for (UINT i = 0; i < n; ++i) {
      dc->SelectObject(&brushes[i]);
      dc->PatBlt(s + static_cast<int>(i * w), top, static_cast<int>(w) + 1, height, PATCOPY);
    }
    // The brushes belong to the shared scale and may be deleted when it is replaced, so none may
    // stay selected in dc.
    dc->SelectObject(previous);
  }
  // Moves on by the full inch even when no bar was drawn, so the z max keeps its place.
  s += inch + dc->GetTextExtent(" ", 1).cx;
  SwitchToScientificFmt(text, m_dZMax);
  dc->TextOut(s, 0, text);
}

// ---------------------------------------------------------------------------------------------------------
// Painting

void CMapWnd::OnPaint() {
  // The plot covers the plot area, whichever of the two it is: only the title band is cleared first.
  auto plot = [this](CDC* dc) {
    // Asked anew at each paint, as the answer changes with the height of the window and with the y
    // view.
    if (IsYDataOverflow())
      DoDrawOverflowPlot(dc);
    else
      DoDrawPlot(dc);
  };
  PaintPlotWindow(true, [this](CDC* dc) { RedrawCoordinates(dc); }, plot, plot);
}

void CMapWnd::RedrawCoordinates(CDC* dc) {
  CPlotFrame frame(dc, this, GetFrameLayout(), GetBaseFont(), kMapWndUnit);
  frame.DrawAxes(nullptr);
  frame.DrawXTicks();
  frame.DrawYTicks(m_uNumYTicks);
  frame.DrawYRangeLabels(m_uNumYTicks, m_dYMin, m_dYMax, [this](double y) { return CString(FormatYValue(y)); });
}

void CMapWnd::DoDrawPlot(CDC* dc) {
  KVT_ASSERT(m_dXStep != 0 && m_dYStep != 0, kMapWndUnit);
  // The destructor of plot puts back the brush and the clipping of dc at the end of the function,
  // before the caller draws anything else on it.
  Plot plot(this, dc, false);
  WalkColumns(plot, m_dXMin, GetNumXDataItem(), false);
}

void CMapWnd::DoDrawOverflowPlot(CDC* dc) {
  KVT_ASSERT(IsYDataOverflow(), kMapWndUnit);
  // Many rows may have to be evaluated for each pixel row; the wait cursor stays until the
  // function returns.
  CWaitCursor wait;
  Plot plot(this, dc, false);
  WalkColumns(plot, m_dXMin, GetNumXDataItem(), true);
}

// Columns are numbered from first, so a printed page starts at logical x 0 whatever data item it
// begins with.
void CMapWnd::WalkColumns(Plot& plot, double first, UINT count, bool overflow) {
  UINT begin = 0, end = count;
  int left = 0, right = 0;
  // A repaint of a strip walks the items that can reach it, with two on either side for the rounding of the
  // mapping; every cell is tested against the paint rectangle as well.
  if (plot.ColumnsShown(left, right)) {
    // The arithmetic is signed 64-bit because left - 2 can be negative and must be clamped before
    // it becomes a UINT. With 30 items and a strip from 10 to 14, items 8 to 15 are walked.
    begin = static_cast<UINT>(std::clamp<long long>(static_cast<long long>(left) - 2, 0, count));
    end = static_cast<UINT>(std::clamp<long long>(static_cast<long long>(right) + 2, 0, count));
  }
  // Computed from the index and not by adding up steps, so rounding errors do not pile up and a
  // strip repaint gets the same x as a full one.
  auto xOf = [&](UINT i) { return first + static_cast<double>(i) * m_dXStep; };
  // Stops one short of INT_MAX because the column painters compute column + 1.
  auto column = [](UINT i) { return static_cast<int>(std::min<UINT>(i, INT_MAX - 1)); };
  for (UINT i = begin; i < end;) {
    // Tested before plot.cells, so that gap columns appear even when no cells can be placed.
    // Neighbouring gaps are joined and filled in one call.
    if (IsGapColumn(xOf(i))) {
      UINT j = i + 1;
      while (j < end && IsGapColumn(xOf(j))) ++j;
      // On paper this leaves the run blank, as Gap fills there only after FillGapsOnPaper.
      plot.Gap(column(i), static_cast<int>(std::min<UINT>(j - i, INT_MAX)));
      i = j;
      continue;
    }
    if (!plot.cells)
      // Nothing places cells: the column is cleared.
      plot.Cell(column(i), 0, plot.h, -1);
    else if (overflow)
      DrawOverflowColumn(plot, column(i), xOf(i));
    else
      DrawColumn(plot, column(i), xOf(i));
    ++i;
  }
}

void CMapWnd::DrawColumn(Plot& plot, int column, double x) {
  // Rounded up so that cells overlap rather than leave slits. With h = 400 and 7 rows, c is 58
  // while the bottoms lie at 0, 57 and 114; each row paints over the spare pixels of the row below
  // it.
  const int c = SaturatingCast<int>(std::ceil(plot.h / static_cast<double>(plot.ny)));
  for (UINT j = 0; j < plot.ny; ++j) {
    const int bottom = plot.RowBottom(j);
    // Comes before the value is fetched, so rows outside the paint rectangle cost no Eval call.
    if (!plot.Meets(column, bottom, column + 1, bottom + c, 0)) continue;
    const double y = m_dYMin + j * m_dYStep;
    // Stays -1 for a row outside the data or without a value. On the screen such a cell must still
    // be painted, as the old picture is not erased beneath it.
    int index = -1;
    if (IsYValid(y)) {
      const double z = ValueAt(x, y, 0);
      if (z != DISCONT) index = ColorIndex(z);
    }
    plot.Cell(column, bottom, c, index);
  }
}

void CMapWnd::DrawOverflowColumn(Plot& plot, int column, double x) {
  // There are fewer pixel rows than data rows here, so the quotient is below 1 and c comes to 2:
  // one pixel row and one spare that the next group paints over.
  const int c = SaturatingCast<int>(std::ceil(plot.h / static_cast<double>(plot.ny))) + 1;
  auto yOf = [&](UINT j) { return m_dYMin + j * m_dYStep; };
  // The pixel row of y, from the bottom.
  auto row = [&](double y) { return SaturatingCast<int>(std::floor((y - m_dYMin + m_dYStep) * plot.ry / m_dYStep)); };
  CDC* dc = plot.DC();
  for (UINT j = 0; j < plot.ny;) {
    const int bottom = plot.RowBottom(j);
    if (!plot.Meets(column, bottom, column + 1, bottom + c, 0)) {
      ++j;
      continue;
    }
    const double y = yOf(j);
    // The validity test must come first, since the group tests assert a valid y. Screen and paper
    // have separate tests because their pixel ratios differ.
    if (!IsYValid(y) || (plot.Printer() ? PrIsYGroupDiscontinues(dc, x, y) : IsYGroupDiscontinues(x, y))) {
      // A run of rows without a value, up to the next row with one.
      UINT k = 1;
      while (j + k < plot.ny && !(IsYValid(yOf(j + k)) && ValueAt(x, yOf(j + k), 0) != DISCONT)) ++k;
      // The whole run becomes one cell. With ry = 0.3, 12 empty rows are 3.6 pixels, rounded up to
      // 4.
      plot.Cell(column, row(y), SaturatingCast<int>(std::ceil(k * plot.ry)), -1);
      j += k;
      continue;
    }
    // The rows of pixel row R, and those whose pixel row reaches the plot height.
    const int r = row(y);
    double sum = 0;
    long long count = 0;
    UINT last = j;
    for (UINT m = j;;) {
      // Asks for the raw value, since the unit is applied to the mean and not to the single
      // values.
      const double value = ValueAt(x, yOf(m), 1);
      if (value != DISCONT) {
        sum += value;
        ++count;
      }
      // Set on each pass, the first included, so last is at least j and the outer loop moves on.
      last = m;
      if (++m >= plot.ny) break;
      const double next = yOf(m);
      if (next > m_dYMax || next > m_dYDataMax) break;
      const int nextRow = row(next);
      // The topmost row maps to h itself, one above the highest pixel row: in the example row 999
      // gives 300. It joins the group below instead of forming one outside the plot.
      if (nextRow != r && nextRow < plot.h) break;
    }
    // A group can have display values and yet no raw ones; the mean would then divide by zero.
    if (count > 0) {
      // Averaging comes before conversion because the order changes the result: raw values 1 and 9
      // under unit 0 give the root of 5, about 2.24, while the mean of their roots would be 2.
      const double mean = ConvertPlotUnit(sum / static_cast<double>(count), m_nUnit, NEGINF);
      plot.Cell(column, plot.RowBottom(last), c, ColorIndex(mean));
    }
    j = last + 1;
  }
}

BOOL CMapWnd::IsYGroupDiscontinues(double x, double y) {
  KVT_ASSERT(IsYDataOverflow(), kMapWndUnit);
  KVT_ASSERT(IsXValid(x), kMapWndUnit);
  KVT_ASSERT(IsYValid(y), kMapWndUnit);
  return RowGroupEmpty(x, y, GetPxlToYUnitRatio());
}

BOOL CMapWnd::PrIsYGroupDiscontinues(CDC* dc, double x, double y) {
  KVT_ASSERT(PrIsYDataOverflow(dc), kMapWndUnit);
  KVT_ASSERT(IsXValid(x), kMapWndUnit);
  KVT_ASSERT(IsYValid(y), kMapWndUnit);
  return RowGroupEmpty(x, y, PrGetPxlToYUnitRatio(dc));
}

bool CMapWnd::RowGroupEmpty(double x, double y, double ratio) {
  // Must stay the same formula as the row lambda in DrawOverflowColumn, or the test would cover
  // other rows than those averaged there.
  auto row = [&](double v) { return SaturatingCast<int>(std::floor((v - m_dYMin + m_dYStep) * ratio / m_dYStep)); };
  const int p = row(y);
  while (ValueAt(x, y, 0) == DISCONT) {
    y += m_dYStep;
    // The limits are checked before the next value is fetched, so Eval is not asked for rows past
    // the view or the data.
    if (y > m_dYMax || y > m_dYDataMax || row(y) != p) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------------------
// Cursor

void CMapWnd::DoPaintingCursor(CPaintDC* dc) {
  KVT_ASSERT(m_bCursorVisible, kMapWndUnit);
  if (!SetBaseMapMode(dc)) return;
  // The mark is drawn by inversion, so it may only be redrawn where the cells were just repainted.
  // Outside the paint rectangle the old mark still stands, and a second inversion would wipe it
  // out.
  ClipToPlot(dc, &dc->m_ps.rcPaint);
  DrawCursorMark(dc, m_dCursorX);
  dc->SelectClipRgn(nullptr);
}

void CMapWnd::DoDisplayCursor(double x, double) {
  CClientDC dc(this);
  if (!SetBaseMapMode(&dc)) return;
  DrawCursorMark(&dc, x);
}

// Drawing and removing are the same operation, so a mark vanishes only if x, the window size, the
// x range and the colour style are the same in both calls.
void CMapWnd::DrawCursorMark(CDC* dc, double x) {
  const CSize windowExtent = dc->GetWindowExt();
  const CSize viewport = dc->GetViewportExt();
  // Logical units are pixels, y upward from the plot's bottom.
  dc->SetWindowExt(viewport.cx, -viewport.cy);
  const int width = viewport.cx, h = std::abs(viewport.cy);
  CBrush red;
  CBrush* previousBrush = nullptr;
  // PATINVERT combines the pixels with the selected brush. In the colour style that is the one dc
  // already holds, on a fresh dc the stock white brush, which inverts fully.
  if (!m_bColorStyleOn) {
    red.CreateSolidBrush(kMapWndCursorColor);
    previousBrush = dc->SelectObject(&red);
  }
  if (!CanShowCursorVal()) {
    dc->PatBlt(GetItemRange().LastColumnLimited(x), 0, 1, h, PATINVERT);
  } else {
    const UINT w = static_cast<UINT>(width) / GetNumXDataItem();
    // One step wider than the distance between the ends, because the last item fills a column too.
    // With items 0 to 29 at step 1 and 600 pixels, span is 30 and x = 3 starts at pixel 60.
    const double span = m_dXMax - m_dXMin + m_dXStep;
    const int x0 = SaturatingCast<int>((x - m_dXMin) * width / span);
    if (w >= kOutlineWidth) {
      int x1 = SaturatingCast<int>(w + (x - m_dXMin) * width / span);
      if (x + m_dXStep == m_dXMax) x1 -= 1;
      // A white pen in XOR mode inverts what it crosses. The four strokes below start and stop
      // short of each other, since a pixel crossed twice would flip back and leave a hole in the
      // outline.
      const int previousMode = dc->SetROP2(R2_XORPEN);
      CPen pen(PS_INSIDEFRAME, 2, RGB(255, 255, 255));
      CPen* previousPen = dc->SelectObject(&pen);
      dc->MoveTo(x0 + 1, h - 2);
      dc->LineTo(x1, h - 2);
      dc->MoveTo(x1, h - 4);
      dc->LineTo(x1, 1);
      dc->MoveTo(x1 - 2, 1);
      dc->LineTo(x0 + 1, 1);
      dc->MoveTo(x0 + 1, 3);
      dc->LineTo(x0 + 1, h - 4);
      dc->SelectObject(previousPen);
      dc->SetROP2(previousMode);
    } else {
      dc->PatBlt(x0, 0, static_cast<int>(w), h, PATINVERT);
    }
  }
  // red is destroyed on return and must not be selected in dc by then.
  if (previousBrush) dc->SelectObject(previousBrush);
  dc->SetWindowExt(windowExtent);
}

// ---------------------------------------------------------------------------------------------------------
// Printing

void CMapWnd::PrintPage(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) {
  auto plot = [&] {
    // Decided separately from the screen: a page usually has many more pixel rows, so a view that
    // overflows the window may fit on paper.
    if (PrIsYDataOverflow(dc))
      PrDoDrawOverflowPlot(dc, xStart, itemsPerPage, itemsOnPage);
    else
      PrDoDrawPlot(dc, xStart, itemsPerPage, itemsOnPage);
  };
  // The frame gets the items a full page holds, the plot only those present, so a partly filled
  // last page keeps full-length axes.
  PrintPlotPage(
      dc, itemsPerPage, plot, plot, [&] { PrRedrawCoordinates(dc, xStart, itemsPerPage); },
      [&] { PrDisplayWindowTitle(dc); });
}

// The page's capacity is not needed here, as the mapping of dc already places the columns.
void CMapWnd::PrDoDrawPlot(CDC* dc, double xStart, UINT, UINT itemsOnPage) {
  KVT_ASSERT(m_dXStep != 0 && m_dYStep != 0, kMapWndUnit);
  Plot plot(this, dc, true);
  WalkColumns(plot, xStart, itemsOnPage, false);
}

void CMapWnd::PrDoDrawOverflowPlot(CDC* dc, double xStart, UINT, UINT itemsOnPage) {
  KVT_ASSERT(PrIsYDataOverflow(dc), kMapWndUnit);
  Plot plot(this, dc, true);
  WalkColumns(plot, xStart, itemsOnPage, true);
}

void CMapWnd::PrRedrawCoordinates(CDC* dc, double xStart, UINT itemsPerPage) {
  CPlotFrame frame(dc, this, PrGetFrameLayout(dc, xStart, itemsPerPage), GetPrBaseFont(dc), kMapWndUnit);
  frame.DrawAxes(nullptr);
  frame.DrawXTicks();
  frame.DrawYTicks(m_uNumYTicks);
  frame.DrawYRangeLabels(m_uNumYTicks, m_dYMin, m_dYMax, [this](double y) { return CString(FormatYValue(y)); });
}

// ---------------------------------------------------------------------------------------------------------
// Mouse

void CMapWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  // The three handlers share m_bDragging, which carries the state of a drag from the press to the
  // release. Each passes the message on to the base class afterwards.
  PlotButtonDown(m_bDragging, point);
  CRawBaseWnd::OnLButtonDown(nFlags, point);
}

void CMapWnd::OnMouseMove(UINT nFlags, CPoint point) {
  PlotMouseMove(m_bDragging, point);
  CRawBaseWnd::OnMouseMove(nFlags, point);
}

void CMapWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  PlotButtonUp(m_bDragging, point);
  CRawBaseWnd::OnLButtonUp(nFlags, point);
}
