/*
 * Turns a function of time and Y value into coloured cells, through a palette bitmap on screen and
 * through brushes on paper. OnPaint has FillMapBits write palette indexes, stretches them into the
 * plot, then sets the base mapping and adds axes, cursor and section. Levels is the one place
 * where a value becomes a colour index, for the bitmap directly and for the brushes by way of
 * ValueToColor. The colour count has to be set before the table, whose length is read from it. The
 * cursor is drawn by inversion, so its stored position must stay unchanged until the same lines
 * have been inverted back.
 */
#include "liveplot/graphs/lpcolormapwnd.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include <map>
#include <memory>

#include "bedrock/assertion.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "workbench/plot/plotcolumns.h"
#include "workbench/plot/plotframe.h"
#include "workbench/plot/plotpaint.h"
#include "workbench/plot/saturatingcast.h"

namespace {

const char kColormapUnit[] = "LPColormapWnd";

// How near a whole number a value's product with the levels per unit lies when its level is taken from the
// quotient instead: far above the rounding of either (some 1e-13 for 254 levels).
constexpr double kBoundaryNearness = 1e-9;

// The cursor's colour: red 255, green 50, blue 50.
constexpr COLORREF kCursorColor = RGB(255, 50, 50);

// RGBQUAD holds blue first while COLORREF holds red in its lowest byte, so the channels are
// reordered: RGB(255, 50, 50) becomes {50, 50, 255, 0}.
RGBQUAD Quad(COLORREF color) { return RGBQUAD{GetBValue(color), GetGValue(color), GetRValue(color), 0}; }

}  // namespace

BEGIN_MESSAGE_MAP(CLPColormapWnd, CRawBaseWnd)
  ON_WM_PAINT()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CLPColormapWnd::CLPColormapWnd() {
  BITMAPINFOHEADER& h = m_info.header;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = 1;
  // A positive height makes the bitmap bottom-up, which is why row 0 in FillMapBits is the lowest
  // Y value. The size of 1 x 1 only stands until the first paint.
  h.biHeight = 1;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biCompression = BI_RGB;
  h.biSizeImage = 1;
  h.biClrUsed = 256;
  m_info.palette[kGapIndex] = RGBQUAD{100, 100, 100, 0};
  m_info.palette[kBackgroundIndex] = Quad(::GetSysColor(COLOR_WINDOW));
}

CLPColormapWnd::~CLPColormapWnd() = default;

// ---- Grid, ranges and colours -----------------------------------------------------------------------------

void CLPColormapWnd::SetYGrid(double a, double b, double step) {
  KVT_ASSERT(step >= 0, kColormapUnit);
  KVT_ASSERT(step != 0 || a == b, kColormapUnit);
  m_dGridLowest = std::min(a, b);
  m_dGridHighest = std::max(a, b);
  m_dGridStep = step;
  // Both ends count as rows: 0 to 30 in steps of 0.5 gives 30 / 0.5 + 1 = 61. The test on step
  // also keeps a step of 0 out of the division.
  m_nGridRows = step > 0 ? SaturatingCast<int>((m_dGridHighest - m_dGridLowest) / step + 1) : 1;
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

void CLPColormapWnd::GetYGrid(double& lowest, double& highest, double& step) const {
  lowest = m_dGridLowest;
  highest = m_dGridHighest;
  step = m_dGridStep;
}

void CLPColormapWnd::SetYRange(double low, double high) {
  KVT_ASSERT(low < high, kColormapUnit);
  if (low == m_dYLow && high == m_dYHigh) return;
  m_dYLow = low;
  m_dYHigh = high;
  // InvertCursorLines derives its pixel row from this value, so it has to lie in the shown range:
  // a cursor at 25 moves to 20 when the range becomes 0 to 20.
  m_dCursorY = std::min(std::max(m_dCursorY, low), high);
  InvalidateYScale();
}

void CLPColormapWnd::GetYRange(double& low, double& high) const {
  low = m_dYLow;
  high = m_dYHigh;
}

void CLPColormapWnd::SetNumYTicks(UINT ticks) {
  m_uNumYTicks = ticks;
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

void CLPColormapWnd::SetColorTable(const COLORREF* colors) {
  KVT_ASSERT(m_uNumColors != 0, kColormapUnit);
  if (!colors) {
    // Without a table GetLevels counts no colours, so cells take the background on the bitmap and
    // black with a brush. The palette entries keep their old colours.
    m_colors.clear();
    return;
  }
  // The caller's array must hold at least m_uNumColors entries. The whole table is kept, even
  // where the palette takes only its first 254.
  m_colors.assign(colors, colors + m_uNumColors);
  // Entries 254 and 255 stay the gap's and the background's.
  const UINT entries = std::min<UINT>(static_cast<UINT>(m_colors.size()), kMaxColors);
  for (UINT i = 0; i < entries; ++i) m_info.palette[i] = Quad(m_colors[i]);
}

void CLPColormapWnd::SetValueRange(double low, double high) {
  m_dValueLow = low;
  m_dValueHigh = high;
}

void CLPColormapWnd::GetValueRange(double& low, double& high) const {
  low = m_dValueLow;
  high = m_dValueHigh;
}

CLPColormapWnd::Levels CLPColormapWnd::GetLevels() const {
  Levels levels;
  // The count can be changed without a new table, so the smaller of the two sizes wins; a level
  // from Of is then a valid index into both m_colors and the palette.
  levels.count = static_cast<int>(std::min<size_t>(std::min<size_t>(m_uNumColors, m_colors.size()), kMaxColors));
  levels.low = m_dValueLow;
  levels.high = m_dValueHigh;
  // With an empty range the scale of 0 is not used: in Of a value is either not above low, or it
  // is at or above high.
  levels.scale = m_dValueHigh > m_dValueLow ? levels.count / (m_dValueHigh - m_dValueLow) : 0;
  return levels;
}

int CLPColormapWnd::Levels::Of(double v) const {
  if (count == 0) return -1;
  // Written as a negation so that a NaN, which fails every comparison, also ends here and never
  // reaches the cast.
  if (!(v > low)) return 0;
  if (v >= high) return count - 1;
  // v lies above low: the floor of the positive product is its whole part. The product with the levels per
  // unit may round to just below (or above) a level's boundary that the quotient meets exactly, so a product
  // within a rounding of a whole number takes the quotient's level.
  const double product = (v - low) * scale;
  // With 4 colours over 0 to 100 the scale is 0.04: a value of 60 gives 2.4 and level 2. A value
  // of 75 lies on a boundary, where floor(4 x 75 / 100) = 3 decides.
  int level = static_cast<int>(product);
  const double fraction = product - level;
  if (fraction < kBoundaryNearness || fraction > 1 - kBoundaryNearness)
    level = static_cast<int>(std::floor(count * (v - low) / (high - low)));
  // For a value just below high the quotient can round up to count itself, one past the last
  // colour.
  return std::min(level, count - 1);
}

int CLPColormapWnd::ColorLevel(double v) const { return GetLevels().Of(v); }

COLORREF CLPColormapWnd::ValueToColor(double v) const {
  const int level = ColorLevel(v);
  return level < 0 ? RGB(0, 0, 0) : m_colors[static_cast<size_t>(level)];
}

// ---- Texts and conversions --------------------------------------------------------------------------------

void CLPColormapWnd::FormatNumber(CString& text, double v) {
  const double magnitude = std::fabs(v);
  if (magnitude >= 10000 || magnitude < 0.0001)
    FormatSignificantDigits(text, v, 1);
  else
    text.Format("%.1f", v);
}

const char* CLPColormapWnd::FormatValue(double y) {
  // FormatValue and FormatXValue share this buffer, so a returned pointer holds its text only
  // until the next call of either; keep a copy to use two texts together.
  FormatNumber(m_strText, y);
  return m_strText;
}

const char* CLPColormapWnd::FormatXValue(double x) {
  m_strText.Format("%.0f", x);
  return m_strText;
}

BOOL CLPColormapWnd::GetNextXTick(double, double, double&) { return FALSE; }

int CLPColormapWnd::StoredPlotHeight() {
  CRect client;
  GetClientRect(&client);
  // Both placements are subtracted whatever the style bits say, and the result can be zero or
  // negative in a small window; OnPaint and ClientToYValue test for that.
  return client.Height() - static_cast<int>(m_uXAxisPlacement) - static_cast<int>(m_uTitlePlacement);
}

double CLPColormapWnd::ClientToYValue(int y) {
  CRect client;
  GetClientRect(&client);
  const int bottom = client.Height() - static_cast<int>(m_uXAxisPlacement);
  if (y <= static_cast<int>(m_uTitlePlacement)) return m_dYHigh;
  const int plot = StoredPlotHeight();
  if (y >= bottom || plot <= 1) return m_dYLow;
  // Dividing by plot - 1 lets the pixel rows span the range from end to end. With a client height
  // of 140, an X axis band of 30 and a title of 10, bottom is 110 and plot 100; for a range of 0
  // to 99, client row 60 gives 50.
  const double value = m_dYLow + (bottom - y) * (m_dYHigh - m_dYLow) / (plot - 1);
  return std::min(std::max(value, m_dYLow), m_dYHigh);
}

int CLPColormapWnd::ShownRows() const {
  if (!(m_dGridStep > 0)) return 1;
  // Counted over the shown range, not the whole grid: 0 to 100 in steps of 2 gives 51 rows.
  return SaturatingCast<int>((m_dYHigh - m_dYLow) / m_dGridStep + 1);
}

BOOL CLPColormapWnd::CanShowCursorYVal() { return StoredPlotHeight() >= ShownRows(); }

double CLPColormapWnd::GetPxlToYUnitRatio() {
  const int rows = ShownRows();
  return rows > 0 ? static_cast<double>(StoredPlotHeight()) / rows : 0;
}

// ---- Mapping and cursor ------------------------------------------------------------------------------------

BOOL CLPColormapWnd::SetBaseMapMode(CDC* dc) {
  KVT_ASSERT(m_dXMin <= m_dXMax, kColormapUnit);
  KVT_ASSERT(m_dXStep > 0, kColormapUnit);
  // The assertions above only report, so the conditions that would spoil the mapping are tested
  // again here. Each FALSE is returned before dc is touched.
  if (!(m_dXStep > 0)) return FALSE;
  CRect client;
  GetClientRect(&client);
  const int w = client.Width(), h = client.Height();
  if (w == 0 || h == 0) return FALSE;
  const int xAxis = static_cast<int>(m_uXAxisPlacement), yAxis = static_cast<int>(m_uYAxisPlacement),
            title = static_cast<int>(m_uTitlePlacement);
  if (m_dwStyle & XAxisBand) {
    KVT_ASSERT(xAxis != 0, kColormapUnit);
    if (xAxis >= h) return FALSE;
  }
  if (m_dwStyle & YAxisBand) {
    KVT_ASSERT(yAxis != 0, kColormapUnit);
    if (yAxis >= w) return FALSE;
  }
  if (m_dwStyle & TitleBand) {
    KVT_ASSERT(title != 0, kColormapUnit);
    if (title >= h) return FALSE;
  }
  if ((m_dwStyle & XAxisBand) && (m_dwStyle & TitleBand) && xAxis + title >= h) return FALSE;
  const UINT items = GetNumXDataItem();
  if (items == 0) return FALSE;
  const int plotWidth = w - ((m_dwStyle & YAxisBand) ? yAxis : 0);
  const int plotHeight = h - ((m_dwStyle & XAxisBand) ? xAxis : 0) - ((m_dwStyle & TitleBand) ? title : 0);
  // The mode comes first, since GDI ignores extents set in a fixed mode such as MM_TEXT.
  dc->SetMapMode(MM_ANISOTROPIC);
  dc->SetViewportExt(plotWidth, plotHeight);
  dc->SetViewportOrg((m_dwStyle & YAxisBand) ? yAxis : 0, h - ((m_dwStyle & XAxisBand) ? xAxis : 0));
  // The origin is the plot's bottom left corner and the negative height turns Y upward. 600 items
  // and 61 rows give an extent of 600 by -61, so a cell is one unit by one unit.
  dc->SetWindowExt(static_cast<int>(std::min<UINT>(items, 0x7FFFFFFF)), -std::max(ShownRows(), 1));
  return TRUE;
}

// Expects the mapping of SetBaseMapMode and leaves the window extent changed, so a caller that
// goes on drawing must set the mapping again. PATINVERT is an exclusive or: a second call with the
// same position and mapping restores the image, and where the two lines cross the pixels are
// inverted twice and look untouched.
void CLPColormapWnd::InvertCursorLines(CDC* dc, double x, double y) {
  const CSize window = dc->GetWindowExt();
  const CSize viewport = dc->GetViewportExt();
  const int rows = -window.cy;
  CBrush brush(kCursorColor);
  CBrush* previous = dc->SelectObject(&brush);
  // The vertical line: with more items than pixel columns one unit becomes one pixel column.
  int extent = window.cx;
  if (!CanShowCursorVal()) {
    extent = viewport.cx;
    dc->SetWindowExt(extent, window.cy);
    // The step added to x picks the end of the item. With a ratio of 0.5, a step of 1 and x 101
    // above the minimum, floor(102 x 0.5) = 51.
    const double column = std::floor((x - m_dXMin + m_dXStep) * GetPxlToXUnitRatio() / m_dXStep);
    // The last of 1200 items at that ratio comes out at column 600 of 600, hence the limit of
    // extent - 1.
    dc->PatBlt(std::min(SaturatingCast<int>(column), extent - 1), 0, 1, rows, PATINVERT);
  } else {
    const int item = SaturatingCast<int>((x - m_dXMin) / m_dXStep);
    dc->PatBlt(std::min(item, extent - 1), 0, 1, rows, PATINVERT);
  }
  // The horizontal line: one unit per pixel row, upward.
  const int pixels = viewport.cy;
  dc->SetWindowExt(extent, -pixels);
  // The same scale as in ClientToYValue, read the other way: with 100 pixel rows and 0 to 99
  // shown, a Y of 50 falls in row 50 and the highest value in row 99.
  const int row = m_dYHigh > m_dYLow
                      ? SaturatingCast<int>(std::floor((y - m_dYLow) * (pixels - 1) / (m_dYHigh - m_dYLow)))
                      : 0;
  dc->PatBlt(0, std::min(row, pixels - 1), extent, 1, PATINVERT);
  dc->SelectObject(previous);
}

void CLPColormapWnd::DoDisplayCursor(double x, double y) {
  if (!::IsWindow(m_hWnd)) return;
  CClientDC dc(this);
  if (!SetBaseMapMode(&dc)) return;
  InvertCursorLines(&dc, x, y);
}

void CLPColormapWnd::DoPaintingCursor(CPaintDC* dc) {
  KVT_ASSERT(m_bCursorVisible, kColormapUnit);
  if (!SetBaseMapMode(dc)) return;
  ClipToPlot(dc, &dc->m_ps.rcPaint);
  InvertCursorLines(dc, m_dCursorX, m_dCursorY);
  dc->SelectClipRgn(nullptr);
  // InvertCursorLines has changed the window extent, and OnPaint may still draw a section on this
  // context.
  SetBaseMapMode(dc);
}

void CLPColormapWnd::DisplayCursor(double x, double y) {
  // y is limited before it is compared with the stored position, so a mouse held beyond the plot
  // does not redraw the cursor over and over.
  if (y < m_dGridLowest) y = m_dGridLowest;
  if (y < m_dYLow) y = m_dYLow;
  if (y > m_dYHigh) y = m_dYHigh;
  // An x that is refused leaves a cursor already shown where it is.
  if (x < m_dXDataMin || x < m_dXMin || x > m_dXMax) return;
  if (m_bCursorVisible && x == m_dCursorX && y == m_dCursorY) return;
  // The old cross must go before m_dCursorX and m_dCursorY change, because HideCursor inverts at
  // the stored position.
  if (m_bCursorVisible) HideCursor();
  DoDisplayCursor(x, y);
  m_bCursorVisible = TRUE;
  m_dCursorY = y;
  m_dCursorX = x;
  DisplayWindowTitle(FALSE);
}

void CLPColormapWnd::HideCursor() {
  if (!m_bCursorVisible) return;
  DoDisplayCursor(m_dCursorX, m_dCursorY);
  m_bCursorVisible = FALSE;
  DisplayWindowTitle(FALSE);
}

// ---- Painting ---------------------------------------------------------------------------------------------

size_t CLPColormapWnd::ScreenPlotPixels() {
  // Computed in signed 64-bit numbers, so that placements larger than the screen give a negative
  // size, and thus 0 pixels, instead of wrapping round.
  const long long width = static_cast<long long>(::GetSystemMetrics(SM_CXSCREEN)) -
                          2LL * ::GetSystemMetrics(SM_CXBORDER) - m_uYAxisPlacement;
  const long long height = static_cast<long long>(::GetSystemMetrics(SM_CYSCREEN)) - m_uXAxisPlacement -
                           m_uTitlePlacement - 2LL * ::GetSystemMetrics(SM_CYBORDER) -
                           ::GetSystemMetrics(SM_CYMENU);
  return width > 0 && height > 0 ? static_cast<size_t>(width * height) : 0;
}

void CLPColormapWnd::FillMapBits(int width, int height) {
  BITMAPINFOHEADER& header = m_info.header;
  header.biWidth = width;
  header.biHeight = height;
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  header.biSizeImage = static_cast<DWORD>(pixels);
  // Made once for the largest plot the screen holds; a window larger than the screen it was first painted
  // on (another screen, a changed resolution) gets the room it needs.
  if (m_bits.size() < pixels) m_bits.resize(std::max(pixels, m_bits.empty() ? ScreenPlotPixels() : 0));
  BYTE* bits = m_bits.data();
  // The three layers depend on their order: background everywhere, dots over it, then the data. A
  // gap or a time outside the data is simply left alone, so its dots remain, while a column of 0
  // has to wipe them.
  std::memset(bits, kBackgroundIndex, pixels);
  for (int row = 0; row < height; row += 2) {
    BYTE* line = bits + static_cast<size_t>(row) * width;
    // Row 0 has dots at columns 1, 5, 9 and row 2 at 3, 7, 11; row 4 starts at 1 again.
    for (int column = row % 4 == 0 ? 1 : 3; column < width; column += 4) line[column] = kGapIndex;
  }
  // The first and last pixel columns fall on the two ends of the X range. OnPaint turns away plots
  // of one pixel or less, which keeps this divisor and the next above zero.
  const double dx = (m_dXMax - m_dXMin) / (width - 1);
  const double dy = (m_dYHigh - m_dYLow) / (height - 1);
  const Levels levels = GetLevels();
  for (int l = 0; l < width;) {
    const double x = m_dXMin + l * dx;
    if (!IsXValid(x)) {
      ++l;
      continue;
    }
    // Neighbouring pixels with the same index form one run, so EvalXY is asked once per row for
    // the whole run, at the run's first x.
    const short column = GetColumnAt(x);
    int end = l + 1;
    while (end < width && IsXValid(m_dXMin + end * dx) && GetColumnAt(m_dXMin + end * dx) == column) ++end;
    if (column == 0) {
      for (int row = 0; row < height; ++row)
        std::memset(bits + static_cast<size_t>(row) * width + l, kBackgroundIndex, static_cast<size_t>(end - l));
    } else if (column > 0) {
      for (int row = 0; row < height; ++row) {
        const int level = levels.Of(EvalXY(x, m_dYLow + row * dy));
        // GetLevels allows at most 254 colours, so a level is at most 253; it fits a byte and
        // cannot be mistaken for the gap or background entry.
        std::memset(bits + static_cast<size_t>(row) * width + l, level < 0 ? kBackgroundIndex : level,
                    static_cast<size_t>(end - l));
      }
    }
    l = end;
  }
}

void CLPColormapWnd::OnPaint() {
  // Constructed ahead of every early return, since BeginPaint is what validates the window;
  // otherwise WM_PAINT would keep coming.
  CPaintDC dc(this);
  if (IsIconic()) return;
  DropCursorOutsideView();
  CRect client;
  GetClientRect(&client);
  const int yAxis = static_cast<int>(m_uYAxisPlacement), title = static_cast<int>(m_uTitlePlacement);
  const int w = client.Width() - yAxis;
  const int h = StoredPlotHeight();
  if (w <= 1 || h <= 1) return;
  // Rows of an 8-bit bitmap are 4-byte aligned: the padded image is stretched into the plot.
  const int a = (w + 3) / 4 * 4;
  // A plot 601 pixels wide is filled as 604 columns, which StretchDIBits then squeezes back to
  // 601.
  FillMapBits(a, h);
  dc.SetMapMode(MM_TEXT);
  dc.SetViewportOrg(0, 0);
  // COLORONCOLOR drops surplus columns without mixing their colours, so the stretched image shows
  // only palette colours.
  dc.SetStretchBltMode(COLORONCOLOR);
  dc.StretchDIBits(yAxis, title, w, h, 0, 0, a, h, m_bits.data(), GetMapInfo(), DIB_RGB_COLORS, SRCCOPY);
  if (!SetBaseMapMode(&dc)) return;
  RedrawCoordinates(&dc);
  // The cursor follows the image and the axes because inversion works on the pixels already there;
  // a cross drawn earlier would be painted over and its next inversion would leave marks.
  if (m_bCursorVisible) DoPaintingCursor(&dc);
  DisplayWindowTitle(TRUE);
  double from = 0, to = 0;
  if (m_bFrameSectionActive) {
    GetFrameSection(from, to);
    DoPaintingSection(&dc, from, to, TRUE);
  } else if (m_bRectSectionMarked) {
    GetRectSection(from, to);
    DoPaintingSection(&dc, from, to, FALSE);
  }
}

// ---- Cursor read-out ---------------------------------------------------------------------------------------

bool CLPColormapWnd::HasCell(double x) { return EvalXY(x, m_dYLow) != kNoValue; }

// first and last are written only on the path that scans a pixel column; where items have their
// own pixels the caller's values stay as they were.
double CLPColormapWnd::GetCursorValue(double& first, double& last) {
  KVT_ASSERT(!(CanShowCursorVal() && CanShowCursorYVal()), kColormapUnit);
  KVT_ASSERT(m_bCursorVisible, kColormapUnit);
  KVT_ASSERT(IsXValid(m_dCursorX), kColormapUnit);
  KVT_ASSERT(m_dGridLowest <= m_dCursorY && m_dCursorY <= m_dGridHighest, kColormapUnit);
  double at = m_dCursorX;
  if (!CanShowCursorVal()) {
    // Without a positive step no scan could leave the cursor's item.
    if (!(m_dXStep > 0)) return kNoValue;
    bool found = false;
    GetItemRange().TakeCursorColumn(
        m_dCursorX,
        [&](double x) {
          // The first item with a value is kept and later ones are passed over. HasCell looks at Y
          // low, whereas the value returned is read at the cursor's Y.
          if (found || !HasCell(x)) return;
          at = x;
          found = true;
        },
        first, last);
    if (!found) return kNoValue;
  }
  return EvalXY(at, m_dCursorY);
}

// ---- Mouse ------------------------------------------------------------------------------------------------

double CLPColormapWnd::MouseY(CPoint point) { return std::min(ClientToYValue(point.y), m_dGridHighest); }

void CLPColormapWnd::OnLButtonDown(UINT nFlags, CPoint point) {
  PlotButtonDown(m_bDragging, point, MouseY(point));
  CRawBaseWnd::OnLButtonDown(nFlags, point);
}

void CLPColormapWnd::OnMouseMove(UINT nFlags, CPoint point) {
  PlotMouseMove(m_bDragging, point, MouseY(point));
  CRawBaseWnd::OnMouseMove(nFlags, point);
}

void CLPColormapWnd::OnLButtonUp(UINT nFlags, CPoint point) {
  PlotButtonUp(m_bDragging, point);
  CRawBaseWnd::OnLButtonUp(nFlags, point);
}

// ---- Brush drawings ---------------------------------------------------------------------------------------

// The cells of one column (an item, or a pixel column of several items) from the first of its items that
// has a value, a solid brush per colour; the rows are dc's logical rows, grid rows or pixel rows.
class CLPColormapWnd::CellPlot : public CPlotColumns {
 public:
  CellPlot(CLPColormapWnd* wnd, CDC* dc, bool gridRows)
      : CPlotColumns(wnd, dc, false, RGB(0, 0, 0)), m_wnd(wnd), m_gridRows(gridRows) {
    m_rows = wnd->ShownRows();
  }

  // The zero row across the plot in dc's pen, with the base line on, when the X axis band is off or zero
  // lies in the shown Y range.
  void EndPlot() override {
    if (!m_wnd->IsBaseLineOn()) return;
    const bool zeroShown = m_wnd->m_dYLow <= 0 && 0 <= m_wnd->m_dYHigh;
    if ((m_wnd->GetStyle() & CRawBaseWnd::XAxisBand) && !zeroShown) return;
    // Zero's distance from the lowest shown value, in grid rows: for -20 to 20 in steps of 2 it is
    // row 10. With 21 grid rows on 14 pixel rows that becomes floor(10 x 14 / 21) = 6.
    const double row = m_wnd->m_dGridStep > 0 ? -m_wnd->m_dYLow / m_wnd->m_dGridStep : 0;
    const int y = SaturatingCast<int>(std::floor(m_gridRows ? row : row * h / m_rows));
    // Drawn whole: the plot's clip keeps a row beyond the view off the screen.
    m_dc->MoveTo(0, y);
    m_dc->LineTo(m_dc->GetWindowExt().cx, y);
  }

 protected:
  bool HasValue(double x) override { return m_wnd->HasCell(x); }
  void Clear() override { m_taken = false; }
  bool Take(double x) override {
    if (!m_wnd->HasCell(x)) return false;
    // Only the first item accepted since Clear is remembered; DrawColumn evaluates the whole
    // column at that x.
    if (!m_taken) m_x = x;
    m_taken = true;
    return true;
  }
  void DrawColumn(int x, bool) override {
    for (int i = 0; i < h; ++i) {
      // A pixel row shows the first grid row it covers.
      const long long row = m_gridRows ? i : static_cast<long long>(i) * m_rows / h;
      const double v = m_wnd->EvalXY(m_x, m_wnd->m_dYLow + static_cast<double>(row) * m_wnd->m_dGridStep);
      Fill(x, i, 1, 1, Brush(m_wnd->ValueToColor(v)));
    }
  }
  void DrawGap(int x, int width, bool) override { Gap(x, width); }
  void DrawMark(int x, bool) override { Mark(x, 1); }

 private:
  CBrush* Brush(COLORREF color) {
    // Looking up a new colour inserts an empty pointer, which is filled below. The map owns the
    // brushes until the plot ends, so each colour is created once per drawing.
    std::unique_ptr<CBrush>& brush = m_brushes[color];
    if (!brush) {
      brush = std::make_unique<CBrush>();
      brush->CreateSolidBrush(color);
    }
    return brush.get();
  }

  CLPColormapWnd* m_wnd;
  bool m_gridRows;
  int m_rows = 1;
  bool m_taken = false;
  double m_x = 0;
  std::map<COLORREF, std::unique_ptr<CBrush>> m_brushes;
};

void CLPColormapWnd::DrawCells(CDC* dc, bool overflow) {
  const CSize window = dc->GetWindowExt();
  const bool gridRows = CanShowCursorYVal() != FALSE;
  // Rows that do not all get a pixel row are drawn pixel row by pixel row.
  if (!gridRows) dc->SetWindowExt(window.cx, -dc->GetViewportExt().cy);
  {
    // The inner scope ends the plot, and with it its brushes, before the window extent is put
    // back.
    CellPlot plot(this, dc, gridRows);
    DrawColumnPlot(plot, dc, overflow, [this](double x) { return HasCell(x); }, kColormapUnit);
  }
  dc->SetWindowExt(window);
}

void CLPColormapWnd::DoDrawPlot(CDC* dc) {
  KVT_ASSERT(!CanShowCursorVal(), kColormapUnit);
  DrawCells(dc, true);
}

void CLPColormapWnd::PrDoDrawPlot(CDC* dc) { DrawCells(dc, false); }

void CLPColormapWnd::PrDrawHookA(CDC*, double, UINT, UINT) {}

void CLPColormapWnd::PrDrawHookB(CDC*, double, UINT, UINT) {}

// ---- Printing ---------------------------------------------------------------------------------------------

void CLPColormapWnd::PrintPage(CDC* dc, double firstX, UINT itemsPerPage, UINT itemsOnPage) {
  // Handed over for both drawing arguments of PrintPlotPage, so the map is the same whichever one
  // is called.
  const auto fill = [&] { PrFillMap(dc, firstX, itemsPerPage, itemsOnPage); };
  PrintPlotPage(
      dc, itemsPerPage, fill, fill, [&] { PrRedrawCoordinates(dc, firstX, itemsPerPage); },
      [&] { PrDisplayWindowTitle(dc); });
}

void CLPColormapWnd::PrFillMap(CDC* dc, double firstX, UINT, UINT itemsOnPage) {
  const int height = dc->GetViewportExt().cy;
  if (height <= 0) return;
  // Divided by the full height, so row r stands for the value at its lower edge: 0 to 30 over 1000
  // rows gives steps of 0.03, and the top row is evaluated at 29.97.
  const double dy = (m_dYHigh - m_dYLow) / height;
  CBrush white, gap;
  white.CreateSolidBrush(RGB(255, 255, 255));
  CreateGapBrush(gap, RGB(0, 0, 0));
  CBrush* previous = dc->SelectObject(&white);
  const auto itemX = [&](UINT p) { return firstX + static_cast<double>(p) * m_dXStep; };
  // Item numbers are unsigned while GDI coordinates are int, so large ones stop at INT_MAX instead
  // of turning negative.
  const auto logical = [](UINT p) { return static_cast<int>(std::min<UINT>(p, INT_MAX)); };
  for (UINT p = 0; p < itemsOnPage;) {
    const double x = itemX(p);
    if (!IsXValid(x)) {
      ++p;
      continue;
    }
    // The items that show the same column are one run.
    const short column = GetColumnAt(x);
    UINT end = p + 1;
    while (end < itemsOnPage && GetColumnAt(itemX(end)) == column) ++end;
    const int left = logical(p), width = logical(end) - left;
    if (column <= 0) {
      dc->SelectObject(column == 0 ? &white : &gap);
      dc->PatBlt(left, 0, width, height, PATCOPY);
    } else {
      // The rows of equal value are one rectangle.
      double v = EvalXY(x, m_dYLow);
      // The value that ends one rectangle is carried over as the start of the next, so each row is
      // evaluated once. Values 5, 5, 5, 8 give a rectangle of 3 rows, then one beginning at row 3
      // with 8.
      for (int r = 0; r < height;) {
        int next = r + 1;
        double following = 0;
        while (next < height && (following = EvalXY(x, m_dYLow + next * dy)) == v) ++next;
        CBrush brush;
        brush.CreateSolidBrush(ValueToColor(v));
        dc->SelectObject(&brush);
        dc->PatBlt(left, r, width, next - r, PATCOPY);
        // The coloured brush dies at the end of this pass and must not still be selected then.
        dc->SelectObject(&white);
        r = next;
        v = following;
      }
    }
    p = end;
  }
  dc->SelectObject(previous);
}

void CLPColormapWnd::PrRedrawCoordinates(CDC* dc, double firstX, UINT itemsPerPage) {
  const PlotFrameLayout layout = PrGetFrameLayout(dc, firstX, itemsPerPage);
  CPen black(PS_SOLID, 1, RGB(0, 0, 0));
  CPlotFrame frame(dc, this, layout, GetPrBaseFont(dc), kColormapUnit);
  if (!(m_dwStyle & XAxisBand)) {
    // The X axis line stands at the bottom of the print rectangle without its band.
    CPen* previous = dc->SelectObject(&black);
    dc->MoveTo(layout.yAxis, layout.height);
    dc->LineTo(layout.width, layout.height);
    dc->SelectObject(previous);
  }
  frame.DrawAxes(&black);
  frame.DrawXTicks();
  frame.DrawYTicks(m_uNumYTicks);
  // FormatValue returns the shared text buffer, so each label is copied into a CString of its own
  // before the next one overwrites it.
  frame.DrawYRangeLabels(m_uNumYTicks, m_dYLow, m_dYHigh, [this](double y) { return CString(FormatValue(y)); });
}
