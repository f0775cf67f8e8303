/*
 * Keeps the x view, cursor, marked section, scroll bar and print job of a plot window, and leaves
 * drawing the data to callbacks and derived windows. The view, the data range and m_dXStep tie
 * pixels, item indexes and x values together. Scrolling and auto mode change the view through
 * SetXRange, which carries cursor and section along, updates the scroll bar and invalidates.
 * Painting clears the background, sets the mapping, plots, and inverts cursor and section over the
 * result last. Printing starts with OnBeginPrinting, which stores mode and rectangle and sets the
 * page count; OnPrint then prints single pages.
 */
#include "workbench/plot/rawbasewnd.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bedrock/assertion.h"
#include "platform/ui/control.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "workbench/plot/plotcolumns.h"
#include "workbench/plot/plotpaint.h"
#include "workbench/plot/printscale.h"
#include "workbench/plot/saturatingcast.h"

namespace {

const char kRawBaseUnit[] = "rawbaswd";

// A value of the screen's device context (the window's contexts are the screen's).
int ScreenCaps(int index) {
  const HDC screen = ::GetDC(nullptr);
  const int value = ::GetDeviceCaps(screen, index);
  ::ReleaseDC(nullptr, screen);
  return value;
}

// Palette devices answer NUMCOLORS from 0 to 256; true-colour devices -1 or more than 256.
bool IsPaletteDevice(CDC* dc) {
  const int colours = dc->GetDeviceCaps(NUMCOLORS);
  return colours >= 0 && colours <= 256;
}

}  // namespace

IMPLEMENT_DYNAMIC(CRawBaseWnd, CWnd)

BEGIN_MESSAGE_MAP(CRawBaseWnd, CWnd)
  ON_WM_KEYDOWN()
  ON_WM_HSCROLL()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CRawBaseWnd::CRawBaseWnd() = default;

CRawBaseWnd::~CRawBaseWnd() {
  delete m_pBaseFont;
  delete m_pPrBaseFont;
}

int CRawBaseWnd::GetBaseHeight() { return 80; }

BOOL CRawBaseWnd::Create(LPCSTR name, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  KVT_ASSERT(m_dXStep > 0, kRawBaseUnit);
  // Only a window created with WS_HSCROLL may have a scroll bar later: SetHScrollOn does nothing
  // while m_bScrollBarAllowed is FALSE.
  m_bScrollBarAllowed = m_bHScrollOn = (style & WS_HSCROLL) ? TRUE : FALSE;
  if (!CWnd::CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS), name, style, rect, parent, id)) return FALSE;
  // A font given through SetBaseFont before the window existed is kept; the default is made only
  // when there is none.
  if (!m_pBaseFont) {
    CClientDC dc(this);
    LOGFONT font{};
    // The height follows the screen's resolution: 96 pixels per inch give 96 * 0.15625 = 15. Being
    // positive, it is a cell height, not a character height.
    font.lfHeight = static_cast<LONG>(dc.GetDeviceCaps(LOGPIXELSY) * 0.15625);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = ANSI_CHARSET;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = DEFAULT_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_SWISS;
    std::snprintf(font.lfFaceName, sizeof font.lfFaceName, "%s", "Arial");
    MakeFonts(font);
  }
  // The order matters. The band sizes are measured from the font, auto mode needs the y-axis band
  // to know the plot's width, and the scroll bar needs the final view. The last call is not
  // redundant, because AutoModeSetXRange may return without touching the scroll bar.
  InitializeXYTitlePlacement();
  if (m_bAutoModeOn) AutoModeSetXRange();
  if (m_bHScrollOn) UpdateScrollSettings();
  return TRUE;
}

// Makes two fonts from one description, both owned by the window. The second starts as a copy and
// is replaced by GetPrBaseFont once a printer needs another height, so a new base font also
// discards the height scaled for the old one.
void CRawBaseWnd::MakeFonts(const LOGFONT& font) {
  delete m_pBaseFont;
  delete m_pPrBaseFont;
  m_pBaseFont = new CFont;
  m_pBaseFont->CreateFontIndirect(&font);
  m_pPrBaseFont = new CFont;
  m_pPrBaseFont->CreateFontIndirect(&font);
}

void CRawBaseWnd::InitializeXYTitlePlacement() {
  KVT_ASSERT(::IsWindow(m_hWnd), kRawBaseUnit);
  CClientDC dc(this);
  CFont* previous = m_pBaseFont ? dc.SelectObject(m_pBaseFont) : nullptr;
  // The y-axis band is as wide as this sample label. The heights follow from the font: a text
  // height of 16 gives a title band of 17, ticks of 16 / 3 + 1 = 6 and an x-axis band of 16 + 1.5
  // * 6 = 25 pixels. Placements set by hand before are overwritten.
  m_uYAxisPlacement = static_cast<UINT>(dc.GetTextExtent("000000.00", 9).cx);
  TEXTMETRIC metrics{};
  dc.GetTextMetrics(&metrics);
  m_uTitlePlacement = static_cast<UINT>(metrics.tmHeight + 1);
  m_uTickLength = static_cast<UINT>(metrics.tmHeight / 3 + 1);
  m_uXAxisPlacement = static_cast<UINT>(SaturatingCast<int>(metrics.tmHeight + 1.5 * m_uTickLength));
  if (previous) dc.SelectObject(previous);
}

BOOL CRawBaseWnd::IsAnnotationAt(double) { return FALSE; }

const char* CRawBaseWnd::GetAnnotationTextAt(double) { return ""; }

const char* CRawBaseWnd::FormatXValue(double) { return ""; }

// This default knows no tick positions of its own and answers that there is no next tick; it
// expects to be asked only in ticks mode 1.
BOOL CRawBaseWnd::GetNextXTick(double, double, double&) {
  KVT_ASSERT(m_nXTicksMode == 1, kRawBaseUnit);
  return FALSE;
}

void CRawBaseWnd::PrintPage(CDC*, double, UINT, UINT) {}

// ---------------------------------------------------------------------------------------------------------
// Ranges and geometry

void CRawBaseWnd::Repaint() {
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

// The result can be zero or negative when the window is narrower than its y-axis band, so callers
// that divide by it or count with it have to allow for that.
int CRawBaseWnd::GetPlotWidth() {
  CRect client;
  GetClientRect(&client);
  return client.Width() - ((m_dwStyle & YAxisBand) ? static_cast<int>(m_uYAxisPlacement) : 0);
}

int CRawBaseWnd::GetPlotHeight() {
  CRect client;
  GetClientRect(&client);
  return client.Height() - ((m_dwStyle & XAxisBand) ? static_cast<int>(m_uXAxisPlacement) : 0) -
         ((m_dwStyle & TitleBand) ? static_cast<int>(m_uTitlePlacement) : 0);
}

// Both ends of the view count as items: with a step of 1 a view from 0 to 99 holds 100.
UINT CRawBaseWnd::GetNumXDataItem() {
  return static_cast<UINT>(SaturatingCast<long long>((m_dXMax - m_dXMin + 1) / m_dXStep));
}

// This decides between the two ways of plotting. With a plot 300 pixels wide, 300 items still get
// a pixel column or more each, while 301 items need the overflow plot, where a column stands for
// several items.
BOOL CRawBaseWnd::CanShowCursorVal() { return GetPlotWidth() >= static_cast<long long>(GetNumXDataItem()); }

double CRawBaseWnd::GetPxlToXUnitRatio() { return static_cast<double>(GetPlotWidth()) / GetNumXDataItem(); }

// The ends may come in either order. A step of 0 is accepted only for a range of a single value,
// and UpdateScrollSettings then leaves the bar alone. Before the window exists the values are
// merely stored, and Create takes them up.
void CRawBaseWnd::SetXDataRange(double a, double b, double step) {
  KVT_ASSERT(step >= 0, kRawBaseUnit);
  KVT_ASSERT(step != 0 || a == b, kRawBaseUnit);
  m_dXStep = step;
  m_dXDataMin = std::min(a, b);
  m_dXDataMax = std::max(a, b);
  if (!::IsWindow(m_hWnd)) return;
  if (m_bHScrollOn) UpdateScrollSettings();
  Repaint();
}

void CRawBaseWnd::GetXDataRange(double& min, double& max, double& step) const {
  min = m_dXDataMin;
  max = m_dXDataMax;
  step = m_dXStep;
}

void CRawBaseWnd::SetXRange(double min, double max) {
  KVT_ASSERT(min <= max, kRawBaseUnit);
  if (min == m_dXMin && max == m_dXMax) return;
  const bool exists = ::IsWindow(m_hWnd) != FALSE;
  if (exists) {
    // Moving a view of 0 to 99 to 10 to 109 takes a cursor at 50 to 60, which is the same pixel
    // column. When the width of the view changes as well, the cursor keeps its x value instead.
    const double shift = min - m_dXMin;
    // A cursor on the screen stays in its place when the view scrolls by whole shifts.
    if (m_bCursorVisible && m_dXMin <= m_dCursorX && m_dCursorX <= m_dXMax && m_dXMax - max == m_dXMin - min)
      m_dCursorX += shift;
    if (m_bFrameSectionActive) {
      // One end of a frame section is always where the drag began. With the start at 20 and a
      // section of 20 to 40, a shift of 10 gives 20 to 50. A shift of -30 gives 20 and 10, which
      // are swapped to 10 and 20; the start is then the upper end, and the next shift moves the
      // lower one.
      KVT_ASSERT(m_dSectionMin == m_dSectionStart || m_dSectionMax == m_dSectionStart, kRawBaseUnit);
      // The end the drag did not start from follows the view.
      if (m_dSectionMin == m_dSectionStart)
        m_dSectionMax += shift;
      else
        m_dSectionMin += shift;
      if (m_dSectionMin > m_dSectionMax) std::swap(m_dSectionMin, m_dSectionMax);
    }
  }
  m_dXMin = min;
  m_dXMax = max;
  if (!exists) return;
  // The scroll bar is computed from m_dXMin and m_dXMax, so it can be updated only after both are
  // stored.
  if (m_bHScrollOn) UpdateScrollSettings();
  CRect client;
  GetClientRect(&client);
  const int title = static_cast<int>(m_uTitlePlacement), xAxis = static_cast<int>(m_uXAxisPlacement);
  if ((m_dwStyle & TitleBand) && m_bCursorVisible) InvalidateRect(CRect(0, 0, client.right, title), TRUE);
  // The y-axis band keeps its pixels.
  InvalidateRect(CRect((m_dwStyle & YAxisBand) ? static_cast<int>(m_uYAxisPlacement) : 0,
                       (m_dwStyle & TitleBand) ? title - 1 : 0, client.right,
                       (m_dwStyle & XAxisBand) ? client.bottom - xAxis : client.bottom),
                 TRUE);
  if (m_dwStyle & XAxisBand) InvalidateRect(CRect(0, client.bottom - xAxis, client.right, client.bottom), TRUE);
}

void CRawBaseWnd::GetXRange(double& min, double& max) const {
  min = m_dXMin;
  max = m_dXMax;
}

void CRawBaseWnd::RefreshXDataRegion(double a, double b) {
  KVT_ASSERT(a <= b, kRawBaseUnit);
  // A region wholly outside the view changes nothing on the screen.
  if (!::IsWindow(m_hWnd) || b < m_dXMin || a > m_dXMax) return;
  a = std::max(a, m_dXMin);
  b = std::min(b, m_dXMax);
  CRect columns;
  {
    CClientDC dc(this);
    if (!SetBaseMapMode(&dc)) return;
    // The columns are taken one item wider on each side, as lines to the neighbouring items may
    // change too. With a view from 0 and a step of 1, a = b = 5 gives 4 and 7, which covers items
    // 4 to 6. The pixel added on each side further down allows for rounding in the mapping.
    const long long first = std::max(SaturatingCast<long long>((a - m_dXMin) / m_dXStep) - 1, 0LL);
    const long long last =
        std::min(SaturatingCast<long long>((b - m_dXMin) / m_dXStep) + 2, static_cast<long long>(GetNumXDataItem()));
    columns = CRect(static_cast<int>(first), GetPlotHeight(), static_cast<int>(last), 0);
    dc.LPtoDP(&columns);
  }
  columns.left -= 1;
  columns.right += 1;
  InvalidateRect(&columns, TRUE);
  // The title is repainted as well when the cursor stands on a refreshed item, since its read-out
  // may depend on that item's value.
  if (m_bCursorVisible && (m_dwStyle & TitleBand) && a <= m_dCursorX && m_dCursorX <= b) {
    CRect client;
    GetClientRect(&client);
    InvalidateRect(CRect(0, 0, client.right, static_cast<int>(m_uTitlePlacement)), TRUE);
  }
}

void CRawBaseWnd::SetAutoModeOn(BOOL on) {
  if (on == m_bAutoModeOn) return;
  m_bAutoModeOn = on;
  if (on && ::IsWindow(m_hWnd)) AutoModeSetXRange();
}

// Fits the view to one item per pixel column. It is called whenever the plot's width may have
// changed, and does nothing when the view already holds as many items as there are columns.
void CRawBaseWnd::AutoModeSetXRange() {
  KVT_ASSERT(::IsWindow(m_hWnd), kRawBaseUnit);
  KVT_ASSERT(m_dXStep > 0, kRawBaseUnit);
  if (!m_bAutoModeOn || !(m_dXStep > 0)) return;
  const int width = GetPlotWidth();
  // A plot without a pixel column (a window squeezed to nothing) keeps its view until it has one again.
  if (width < 1) return;
  if (SaturatingCast<int>((m_dXMax - m_dXMin + m_dXStep) / m_dXStep) == width) return;
  // The view's start is kept if the data reach far enough, else the view is moved back to end with
  // the data, else it starts with them. With 100 columns, a step of 1 and data from 0 to 500, a
  // start of 50 gives 50 to 149 and a start of 450 gives 401 to 500. Data from 0 to 60 give 0 to
  // 99, with room left behind them.
  if (m_dXMin + width * m_dXStep <= m_dXDataMax)
    SetXRange(m_dXMin, m_dXMin + (width - 1) * m_dXStep);
  else if (m_dXDataMax - width * m_dXStep >= m_dXDataMin)
    SetXRange(m_dXDataMax - (width - 1) * m_dXStep, m_dXDataMax);
  else
    SetXRange(m_dXDataMin, m_dXDataMin + (width - 1) * m_dXStep);
}

double CRawBaseWnd::ClientToXValue(int px) {
  CRect client;
  GetClientRect(&client);
  const int left = (m_dwStyle & YAxisBand) ? static_cast<int>(m_uYAxisPlacement) : 0;
  if (px <= left) return m_dXMin;
  if (px >= client.right) return m_dXMax;
  // The value is not rounded to an item. With the plot from pixel 50 to 250 and a view of 0 to 99
  // in steps of 1, an item is 2 pixels wide, so pixel 60 gives 5 and pixel 61 gives 5.5. The limit
  // keeps the right half of the last item from exceeding the view.
  const double pixelsPerItem = static_cast<double>(client.right - left) / GetNumXDataItem();
  return std::min(m_dXMin + m_dXStep * (px - left) / pixelsPerItem, m_dXMax);
}

// The Part's definitions count up from 0: DXTonX is the first n with x < lo + n * step, less one; NXTodX's
// count the first e with lo + e * step > hi. Both predicates grow with n, so the closed-form estimate is
// moved to the first n for which the same comparison holds, which gives exactly the counting's answer
// without its quarter of a million steps on a three-day trend.
int CRawBaseWnd::DXTonX(double x) {
  KVT_ASSERT(m_dXMax >= m_dXMin, kRawBaseUnit);
  KVT_ASSERT(m_dXStep > 0, kRawBaseUnit);
  KVT_ASSERT(m_dXDataMax >= m_dXDataMin, kRawBaseUnit);
  // Indexes are counted from the lower of the data's and the view's start, so both have indexes of
  // 0 or more even when the view reaches beyond the data. NXTodX uses the same origin. An index
  // therefore holds only as long as neither range changes.
  const double lo = std::min(m_dXDataMin, m_dXMin), hi = std::max(m_dXDataMax, m_dXMax);
  if (x < lo || x > hi || !(m_dXStep > 0)) return -1;
  const double step = m_dXStep;
  auto past = [&](long long n) { return x < lo + static_cast<double>(n) * step; };
  // Indexes are ints; one past the largest stops the search.
  const long long limit = static_cast<long long>(INT_MAX) + 1;
  // With lo = 0, a step of 1 and x = 5.5 the estimate is 6, the first n whose position lies past
  // x, and the result is 5. The two loops correct the estimate where rounding in the division puts
  // it on the wrong side.
  long long n = std::min(SaturatingCast<long long>(std::floor((x - lo) / step)), limit - 1) + 1;
  while (n < limit && !past(n)) ++n;
  while (n > 0 && past(n - 1)) --n;
  return static_cast<int>(n - 1);
}

double CRawBaseWnd::NXTodX(int n) {
  KVT_ASSERT(m_dXMax >= m_dXMin, kRawBaseUnit);
  KVT_ASSERT(m_dXStep > 0, kRawBaseUnit);
  KVT_ASSERT(m_dXDataMax >= m_dXDataMin, kRawBaseUnit);
  const double lo = std::min(m_dXDataMin, m_dXMin), hi = std::max(m_dXDataMax, m_dXMax);
  if (!(m_dXStep > 0)) return lo;
  const double step = m_dXStep;
  auto beyond = [&](long long e) { return lo + static_cast<double>(e) * step > hi; };
  const long long limit = static_cast<long long>(INT_MAX) + 1;
  // With lo = 0, hi = 10 and a step of 1 the count is 11, so the indexes 0 to 10 are accepted.
  long long count = std::min(SaturatingCast<long long>(std::floor((hi - lo) / step)), limit - 1) + 1;
  while (count < limit && !beyond(count)) ++count;
  while (count > 0 && beyond(count - 1)) --count;
  KVT_ASSERT(0 <= n && n <= count - 1, kRawBaseUnit);
  return lo + n * step;
}

// Maps the plot to one logical unit per item across and one per pixel upwards, with the origin at
// the plot's bottom left. FALSE means that there is no room or no item to plot; the context is
// then unchanged and must not be drawn on as if it were mapped.
BOOL CRawBaseWnd::SetBaseMapMode(CDC* dc) {
  KVT_ASSERT(m_dXMin <= m_dXMax, kRawBaseUnit);
  KVT_ASSERT(m_dXStep > 0, kRawBaseUnit);
  if (!(m_dXStep > 0)) return FALSE;
  CRect client;
  GetClientRect(&client);
  const int width = client.Width(), height = client.Height();
  if (width == 0 || height == 0) return FALSE;
  const int xAxis = static_cast<int>(m_uXAxisPlacement), yAxis = static_cast<int>(m_uYAxisPlacement);
  const int title = static_cast<int>(m_uTitlePlacement);
  if (m_dwStyle & XAxisBand) {
    KVT_ASSERT(m_uXAxisPlacement != 0, kRawBaseUnit);
    // A band as large as the whole client area is refused too, because the plot needs at least one
    // pixel.
    if (m_uXAxisPlacement >= static_cast<UINT>(height)) return FALSE;
  }
  if (m_dwStyle & YAxisBand) {
    KVT_ASSERT(m_uYAxisPlacement != 0, kRawBaseUnit);
    if (m_uYAxisPlacement >= static_cast<UINT>(width)) return FALSE;
  }
  if (m_dwStyle & TitleBand) {
    KVT_ASSERT(m_uTitlePlacement != 0, kRawBaseUnit);
    if (m_uTitlePlacement >= static_cast<UINT>(height)) return FALSE;
  }
  if ((m_dwStyle & XAxisBand) && (m_dwStyle & TitleBand) &&
      static_cast<long long>(m_uTitlePlacement) + m_uXAxisPlacement >= static_cast<UINT>(height))
    return FALSE;
  const UINT items = GetNumXDataItem();
  if (items == 0) return FALSE;
  const int plotWidth = width - ((m_dwStyle & YAxisBand) ? yAxis : 0);
  const int plotHeight = height - ((m_dwStyle & XAxisBand) ? xAxis : 0) - ((m_dwStyle & TitleBand) ? title : 0);
  // The extents count only in an anisotropic mapping, so the mode is set first. For a client area
  // of 450 x 225 with a y-axis band of 50, an x-axis band of 25, no title and 200 items, the
  // viewport is 400 x 200 with its origin at (50, 200). Item 10 then begins at pixel 50 + 10 * 2 =
  // 70.
  dc->SetMapMode(MM_ANISOTROPIC);
  dc->SetViewportExt(plotWidth, plotHeight);
  dc->SetViewportOrg((m_dwStyle & YAxisBand) ? yAxis : 0, height - ((m_dwStyle & XAxisBand) ? xAxis : 0));
  dc->SetWindowExt(static_cast<int>(std::min<UINT>(items, INT_MAX)), -plotHeight);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// Layout, appearance and state

void CRawBaseWnd::SetStyle(DWORD style) {
  const DWORD changed = m_dwStyle ^ style;
  m_dwStyle = style;
  if (!::IsWindow(m_hWnd)) return;
  // Of the styles, only the y-axis band changes the plot's width, and with it the view that auto
  // mode wants.
  if (changed & YAxisBand) AutoModeSetXRange();
  Repaint();
}

void CRawBaseWnd::SetBaseLineOn(BOOL on) {
  if (on == m_bBaseLineOn) return;
  m_bBaseLineOn = on;
  Repaint();
}

void CRawBaseWnd::SetNumXTicks(UINT ticks) {
  m_uNumXTicks = ticks;
  Repaint();
}

void CRawBaseWnd::SetXTicksMode(int mode) {
  KVT_ASSERT(mode == 0 || mode == 1, kRawBaseUnit);
  if (mode == m_nXTicksMode) return;
  m_nXTicksMode = mode;
  if (m_dwStyle & XAxisBand) Repaint();
}

void CRawBaseWnd::SetXAxisPlacement(UINT pixels) {
  m_uXAxisPlacement = pixels;
  Repaint();
}

void CRawBaseWnd::SetYAxisPlacement(UINT pixels) {
  m_uYAxisPlacement = pixels;
  Repaint();
}

void CRawBaseWnd::SetTitlePlacement(UINT pixels) {
  m_uTitlePlacement = pixels;
  Repaint();
}

int CRawBaseWnd::GetXAxisHeight() { return (m_dwStyle & XAxisBand) ? static_cast<int>(m_uXAxisPlacement) : 0; }

// Takes three tenths of the height above the x-axis band for the title, within 1 to 20 pixels: a
// height of 40 gives 12, and a height of 200 is capped at 20. Unlike SetTitlePlacement it asks for
// no repaint.
void CRawBaseWnd::SetNumPixelsFromTop() {
  CRect client;
  GetClientRect(&client);
  // Unsigned, as the placement is: a negative product comes out large and is capped like a large one.
  const UINT placement =
      static_cast<UINT>(SaturatingCast<long long>((client.Height() - GetXAxisHeight()) * 0.3));
  m_uTitlePlacement = std::clamp<UINT>(placement, 1, 20);
}

void CRawBaseWnd::SetShowAnnotationsOn(BOOL on) {
  if (on == m_bShowAnnotationsOn) return;
  m_bShowAnnotationsOn = on;
  Repaint();
}

void CRawBaseWnd::SetBaseFont(CFont* font) {
  KVT_ASSERT(font != nullptr, kRawBaseUnit);
  // The description is copied out before MakeFonts deletes the old fonts, so the font passed in
  // may be the window's own base font.
  LOGFONT description{};
  if (!font || font->GetLogFont(&description) == 0) return;
  MakeFonts(description);
  if (!::IsWindow(m_hWnd)) return;
  InitializeXYTitlePlacement();
  if (m_bAutoModeOn) AutoModeSetXRange();
  Repaint();
}

void CRawBaseWnd::SetCurrentTool(int tool) {
  KVT_ASSERT(tool >= 0 && tool <= 3, kRawBaseUnit);
  m_nCurrentTool = tool;
}

void CRawBaseWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  if (m_bAutoModeOn) AutoModeSetXRange();
}

// ---------------------------------------------------------------------------------------------------------
// Cursor

void CRawBaseWnd::ClipToPlot(CDC* dc, const RECT* clip) {
  // The plot's logical height is the mapping's, which a window of its own mapping (rows, not pixels) sets.
  CRect plot(0, -dc->GetWindowExt().cy, dc->GetWindowExt().cx, 0);
  // Clip regions are in device units, whatever the mapping is. The context keeps a copy of the
  // region, so the local one may go; callers remove the clipping with SelectClipRgn(nullptr).
  dc->LPtoDP(&plot);
  plot.NormalizeRect();
  if (clip) plot.IntersectRect(&plot, clip);
  CRgn region;
  region.CreateRectRgnIndirect(&plot);
  dc->SelectClipRgn(&region);
}

// Inverts the cursor's column, so a second call with the same x, view and colour removes what the
// first one drew. A cursor on the screen must therefore be taken away before any of these change,
// or the area repainted.
void CRawBaseWnd::InvertCursorBand(CDC* dc, double x) {
  const CSize windowExtent = dc->GetWindowExt();
  long long position = 0;
  if (!CanShowCursorVal()) {
    // Overflow plot: one logical unit per pixel column.
    dc->SetWindowExt(dc->GetViewportExt().cx, windowExtent.cy);
    position = GetItemRange().Column(x);
  } else {
    // With a view from 100 and a step of 2, x = 107 lies 3.5 steps in and falls on column 3.
    position = SaturatingCast<long long>((x - m_dXMin) / m_dXStep);
  }
  // A position at or beyond the right edge is drawn in the last column instead of outside the
  // plot.
  position = std::min<long long>(position, dc->GetWindowExt().cx - 1);
  CBrush brush;
  brush.CreateSolidBrush(m_crAmpCursor);
  CBrush* previous = dc->SelectObject(&brush);
  dc->PatBlt(static_cast<int>(std::max<long long>(position, INT_MIN)), 0, 1, GetPlotHeight(), PATINVERT);
  dc->SelectObject(previous);
  dc->SetWindowExt(windowExtent);
}

void CRawBaseWnd::DoDisplayCursor(double x, double) {
  CClientDC dc(this);
  if (!SetBaseMapMode(&dc)) return;
  InvertCursorBand(&dc, x);
}

void CRawBaseWnd::DoPaintingCursor(CPaintDC* dc) {
  KVT_ASSERT(m_bCursorVisible, kRawBaseUnit);
  if (!SetBaseMapMode(dc)) return;
  // The clipping limits the inversion to the pixels being painted now; a cursor part outside them
  // is already on the screen and would be erased.
  ClipToPlot(dc, &dc->m_ps.rcPaint);
  InvertCursorBand(dc, m_dCursorX);
  dc->SelectClipRgn(nullptr);
}

void CRawBaseWnd::DisplayCursor(double x, double) {
  if (x < m_dXDataMin || x < m_dXMin || x > m_dXMax || (m_bCursorVisible && x == m_dCursorX)) return;
  // The old column is inverted back while m_dCursorX still names it. The new state is stored
  // before the title and coordinates are redrawn, so these calls already run with the new
  // position.
  if (m_bCursorVisible) HideCursor();
  DoDisplayCursor(x, kNoValue);
  m_bCursorVisible = TRUE;
  m_dCursorX = x;
  DisplayWindowTitle(FALSE);
  CClientDC dc(this);
  RedrawXYCoordinates(&dc);
}

void CRawBaseWnd::HideCursor() {
  if (!m_bCursorVisible) return;
  DoDisplayCursor(m_dCursorX, kNoValue);
  m_bCursorVisible = FALSE;
  DisplayWindowTitle(FALSE);
}

// Sets the cursor without drawing it: the repaint shows it through PaintCursorAndSection. This
// also works before the window exists, unlike DisplayCursor, which inverts pixels at once.
void CRawBaseWnd::SetCursor(double x) {
  if (x < m_dXDataMin || x < m_dXMin || x > m_dXMax || (m_bCursorVisible && x == m_dCursorX)) return;
  m_bCursorVisible = TRUE;
  m_dCursorX = x;
  Repaint();
}

double CRawBaseWnd::GetCursor() const {
  KVT_ASSERT(m_bCursorVisible, kRawBaseUnit);
  return m_dCursorX;
}

void CRawBaseWnd::SetAmpCursorColor(COLORREF color) {
  m_crAmpCursor = color;
  // A cursor drawn in the old colour cannot be removed by inverting with the new one, so the whole
  // window is painted again.
  if (m_bCursorVisible) Repaint();
}

// ---------------------------------------------------------------------------------------------------------
// Sections

void CRawBaseWnd::MarkSection(double a, double b, BOOL frame) {
  // A call with equal ends begins a drag and fixes its start. After MarkSection(30, 30, TRUE), a
  // call with 30 and 20 stores a section of 20 to 30, while m_dSectionStart stays 30.
  if (a == b) m_dSectionStart = a;
  const double lo = std::min(a, b), hi = std::max(a, b);
  const BOOL shownOfKind = frame ? m_bFrameSectionActive : m_bRectSectionMarked;
  if (lo == m_dSectionMin && hi == m_dSectionMax && shownOfKind) return;
  // The old section has to be inverted away with its own ends and kind before the new ones are
  // stored. At most one of the two kinds is shown at a time.
  if (m_bFrameSectionActive || m_bRectSectionMarked) HideSection();
  DoMarkingSection(lo, hi, frame);
  m_bFrameSectionActive = frame ? TRUE : FALSE;
  m_bRectSectionMarked = frame ? FALSE : TRUE;
  m_dSectionMin = lo;
  m_dSectionMax = hi;
}

// Draws the section a second time, which removes it. The ends and m_dSectionStart keep their
// values, and PlotButtonUp relies on that when it turns the frame into a marked section.
void CRawBaseWnd::HideSection() {
  if (!m_bFrameSectionActive && !m_bRectSectionMarked) return;
  DoMarkingSection(m_dSectionMin, m_dSectionMax, m_bFrameSectionActive);
  m_bFrameSectionActive = FALSE;
  m_bRectSectionMarked = FALSE;
}

void CRawBaseWnd::GetRectSection(double& min, double& max) {
  KVT_ASSERT(m_bRectSectionMarked, kRawBaseUnit);
  min = m_dSectionMin;
  max = m_dSectionMax;
}

// Stores the section without drawing it, so it appears with the next painting.
void CRawBaseWnd::SetRectSection(double min, double max) {
  m_bRectSectionMarked = TRUE;
  m_bFrameSectionActive = FALSE;
  m_dSectionMin = min;
  m_dSectionMax = max;
}

void CRawBaseWnd::GetFrameSection(double& min, double& max) {
  KVT_ASSERT(m_bFrameSectionActive, kRawBaseUnit);
  min = m_dSectionMin;
  max = m_dSectionMax;
}

double CRawBaseWnd::GetSectionStartXValue() {
  KVT_ASSERT(m_bFrameSectionActive, kRawBaseUnit);
  return m_dSectionStart;
}

void CRawBaseWnd::DoMarkingSection(double lo, double hi, BOOL frame) {
  CClientDC dc(this);
  DrawSection(&dc, lo, hi, frame, nullptr);
}

void CRawBaseWnd::DoPaintingSection(CDC* dc, double a, double b, BOOL frame) {
  // Only a paint context has a rectangle to be painted; on any other context the section is
  // clipped to the plot alone.
  const CPaintDC* paint = dynamic_cast<const CPaintDC*>(dc);
  DrawSection(dc, a, b, frame, paint ? &paint->m_ps.rcPaint : nullptr);
}

void CRawBaseWnd::DrawSection(CDC* dc, double lo, double hi, BOOL frame, const RECT* clip) {
  KVT_ASSERT(hi >= lo, kRawBaseUnit);
  // An end outside the view is cut off at the edge, and a frame then gets no vertical line there,
  // which shows that the section goes on.
  const bool leftEdge = lo >= m_dXMin, rightEdge = hi <= m_dXMax;
  if (!leftEdge) lo = m_dXMin;
  if (!rightEdge) hi = m_dXMax;
  if (!SetBaseMapMode(dc)) return;
  ClipToPlot(dc, clip);
  const int plotHeight = GetPlotHeight();
  const UINT items = GetNumXDataItem();
  if (frame) {
    // Logical units are pixels here.
    const CSize windowExtent = dc->GetWindowExt();
    const CSize viewportExtent = dc->GetViewportExt();
    dc->SetWindowExt(viewportExtent.cx, -viewportExtent.cy);
    const int width = viewportExtent.cx;
    const double span = m_dXMax - m_dXMin + m_dXStep;
    // For a view of 0 to 99 in steps of 1 on 200 pixels, a section of 10 to 20 gives x1 = 20 and
    // x2 = 2 + 40 = 42, the 2 being the width of the last item. At the end of the view x2 comes to
    // 200 and is moved back to 199, the last column.
    const int x1 = SaturatingCast<int>((lo - m_dXMin) * width / span);
    int x2 = SaturatingCast<int>(static_cast<int>(static_cast<UINT>(width) / items) + (hi - m_dXMin) * width / span);
    if (hi == m_dXMax) x2 -= 1;
    // Drawing the same frame again restores the pixels. LineTo leaves out its end point, so when
    // x1 and x2 differ each corner is inverted once; a corner drawn twice would vanish.
    const int previousMode = dc->SetROP2(R2_XORPEN);
    CPen pen(PS_SOLID, 1, IsPaletteDevice(dc) ? RGB(0, 0, 255) : RGB(255, 128, 64));
    CPen* previousPen = dc->SelectObject(&pen);
    dc->MoveTo(x1, plotHeight);
    dc->LineTo(x2, plotHeight);
    if (rightEdge) dc->LineTo(x2, 1);
    dc->MoveTo(x2, 1);
    dc->LineTo(x1, 1);
    if (leftEdge) dc->LineTo(x1, plotHeight);
    dc->SelectObject(previousPen);
    dc->SetROP2(previousMode);
    dc->SetWindowExt(windowExtent);
  } else {
    // Both ends are included: items 3 to 5 are 3 items wide, and equal ends mark one item.
    const long long first = SaturatingCast<long long>((lo - m_dXMin) / m_dXStep);
    const long long last = SaturatingCast<long long>((hi - m_dXMin) / m_dXStep);
    long long width = last - first + 1;
    const double pixelsPerItem = static_cast<double>(GetPlotWidth()) / items;
    // At least one pixel changes, however many items a pixel holds.
    if (width * pixelsPerItem < 1) width = SaturatingCast<int>(1 / (width * pixelsPerItem) + 1);
    CBrush solid;
    CGdiObject* previous = nullptr;
    if (IsPaletteDevice(dc)) {
      previous = dc->SelectStockObject(GRAY_BRUSH);
    } else {
      solid.CreateSolidBrush(RGB(40, 40, 40));
      previous = dc->SelectObject(&solid);
    }
    dc->PatBlt(SaturatingCast<int>(static_cast<double>(first)), 0, SaturatingCast<int>(static_cast<double>(width)),
               -dc->GetWindowExt().cy, PATINVERT);
    // The brush must be out of the context before its destructor deletes it.
    dc->SelectObject(previous);
  }
  dc->SelectClipRgn(nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// What the derived windows' painting shares

void CRawBaseWnd::DropCursorOutsideView() {
  // The flag is cleared without inverting anything, because this runs at the start of painting and
  // not to erase a cursor in place.
  if (m_bCursorVisible && (m_dCursorX < m_dXMin || m_dCursorX > m_dXMax)) m_bCursorVisible = FALSE;
}

// The cursor is dropped before the title is written, so that the title does not run with a cursor
// outside the view, and the background is cleared before both title and plot. With titleOnly just
// the title band is cleared, and what lies below is left to the drawing that follows. FALSE tells
// the caller that nothing can be plotted.
bool CRawBaseWnd::BeginPlotPaint(CPaintDC* dc, bool titleOnly) {
  DropCursorOutsideView();
  CRect cleared(dc->m_ps.rcPaint);
  if (titleOnly) {
    CRect client;
    GetClientRect(&client);
    const int band = (m_dwStyle & TitleBand) ? static_cast<int>(m_uTitlePlacement) : 0;
    cleared &= CRect(0, 0, client.right, band);
  }
  if (!cleared.IsRectEmpty()) {
    CBrush window;
    window.CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
    dc->FillRect(&cleared, &window);
  }
  DisplayWindowTitle(TRUE);
  return SetBaseMapMode(dc) != FALSE;
}

BOOL CRawBaseWnd::IsSampleAnnotation(double x, bool hasValue) {
  // The fraction is cut off first: 40.7 counts as 40 and is annotated, 41 is not.
  return hasValue && SaturatingCast<int>(x) % 20 == 0;
}

const char* CRawBaseWnd::SampleAnnotationText(CString& text, double x, const char* unit) {
  KVT_ASSERT(IsAnnotationAt(x), unit);
  text = "cough";
  return text;
}

// The returned pointer belongs to text and holds only while text exists unchanged.
const char* CRawBaseWnd::FormatWholeX(CString& text, double x) {
  text.Format("%.0f", x);
  return text;
}

void CRawBaseWnd::PaintPlotWindow(bool titleOnly, const std::function<void(CDC*)>& frame,
                                  const std::function<void(CDC*)>& plot,
                                  const std::function<void(CDC*)>& overflowPlot) {
  // The paint context is made even for a minimised window, since its construction validates the
  // update region; without it the paint message would keep coming.
  CPaintDC dc(this);
  if (IsIconic() || !BeginPlotPaint(&dc, titleOnly)) return;
  frame(&dc);
  if (CanShowCursorVal())
    plot(&dc);
  else
    overflowPlot(&dc);
  // Cursor and section are inverted over the finished plot; anything drawn after them would spoil
  // the second inversion that removes them.
  PaintCursorAndSection(&dc);
}

void CRawBaseWnd::PrintPlotPage(CDC* dc, UINT itemsPerPage, const std::function<void()>& plot,
                                const std::function<void()>& overflowPlot, const std::function<void()>& frame,
                                const std::function<void()>& title) {
  // The mapping comes first because the plot callbacks draw in it. On paper the frame is drawn
  // after the plot, while on the screen it is drawn before.
  PrSetBaseMapMode(dc, itemsPerPage);
  if (PrIsMoreXDataThenPixels(dc, itemsPerPage))
    overflowPlot();
  else
    plot();
  frame();
  if (m_dwStyle & TitleBand) title();
}

void CRawBaseWnd::PaintCursorAndSection(CPaintDC* dc) {
  if (m_bCursorVisible) DoPaintingCursor(dc);
  if (m_bFrameSectionActive)
    DoPaintingSection(dc, m_dSectionMin, m_dSectionMax, TRUE);
  else if (m_bRectSectionMarked)
    DoPaintingSection(dc, m_dSectionMin, m_dSectionMax, FALSE);
}

// A band whose style is off gets size 0, so the layout's sizes can be used without testing the
// style again.
PlotFrameLayout CRawBaseWnd::GetFrameLayout() {
  CRect client;
  GetClientRect(&client);
  PlotFrameLayout layout;
  layout.width = client.Width();
  layout.height = client.Height();
  layout.title = (m_dwStyle & TitleBand) ? static_cast<int>(m_uTitlePlacement) : 0;
  layout.xAxis = (m_dwStyle & XAxisBand) ? static_cast<int>(m_uXAxisPlacement) : 0;
  layout.yAxis = (m_dwStyle & YAxisBand) ? static_cast<int>(m_uYAxisPlacement) : 0;
  layout.xTickLength = layout.yTickLength = static_cast<int>(m_uTickLength);
  layout.yLabelOffset = static_cast<int>(m_uTickLength) + 2;
  layout.items = GetNumXDataItem();
  layout.first = m_dXMin;
  layout.last = layout.labelLast = m_dXMax;
  layout.step = m_dXStep;
  layout.style = m_dwStyle;
  return layout;
}

PlotFrameLayout CRawBaseWnd::PrGetFrameLayout(CDC* dc, double xStart, UINT itemsPerPage) {
  PlotFrameLayout layout;
  layout.printer = true;
  layout.origin = CPoint(m_rcPrint.left, m_rcPrint.top);
  layout.width = m_rcPrint.right - m_rcPrint.left;
  layout.height = m_rcPrint.bottom - m_rcPrint.top;
  layout.title = (m_dwStyle & TitleBand) ? static_cast<int>(PrGetTitlePlacement(dc)) : 0;
  layout.xAxis = (m_dwStyle & XAxisBand) ? static_cast<int>(PrGetXAxisPlacement(dc)) : 0;
  layout.yAxis = (m_dwStyle & YAxisBand) ? static_cast<int>(PrGetYAxisPlacement(dc)) : 0;
  layout.xTickLength = static_cast<int>(ScrToPr(dc, m_uTickLength, TRUE));
  layout.yTickLength = static_cast<int>(ScrToPr(dc, m_uTickLength, FALSE));
  layout.yLabelOffset = static_cast<int>(ScrToPr(dc, m_uTickLength + 2, FALSE));
  layout.items = itemsPerPage;
  layout.first = xStart;
  // Labels run to the end of a full page, but the items stop with the data. A page of 100 items
  // from 400 in steps of 1 with data up to 450 has labelLast = 499 and last = 450.
  layout.labelLast = xStart + (static_cast<double>(itemsPerPage) - 1) * m_dXStep;
  layout.last = std::min(layout.labelLast, m_dXDataMax);
  layout.step = m_dXStep;
  layout.style = m_dwStyle;
  return layout;
}

PlotItemRange CRawBaseWnd::ItemRange(double first, double last, double ratio, int width) {
  PlotItemRange range;
  range.first = first;
  range.last = last;
  range.step = m_dXStep;
  range.dataMin = m_dXDataMin;
  range.dataMax = m_dXDataMax;
  range.ratio = ratio;
  range.width = width;
  return range;
}

PlotItemRange CRawBaseWnd::GetItemRange() { return ItemRange(m_dXMin, m_dXMax, GetPxlToXUnitRatio(), GetPlotWidth()); }

PlotItemRange CRawBaseWnd::PrGetItemRange(CDC* dc, double xStart, UINT itemsPerPage) {
  // The range ends with the page, or with the last item of the job if that comes first. Outside
  // OnPrint m_dPrintedLast is infinite and limits nothing.
  return ItemRange(xStart, std::min(xStart + (static_cast<double>(itemsPerPage) - 1) * m_dXStep, m_dPrintedLast),
                   PrGetPxlToXUnitRatio(dc, itemsPerPage), PrPlotWidth(dc));
}

BOOL CRawBaseWnd::ScreenGapColumn(double x, const std::function<bool(double)>& hasValue, const char* unit) {
  KVT_ASSERT(!CanShowCursorVal(), unit);
  KVT_ASSERT(IsXValid(x), unit);
  return GetItemRange().IsGapColumn(x, hasValue);
}

BOOL CRawBaseWnd::PageGapColumn(CDC* dc, double x, double xStart, UINT itemsPerPage,
                                const std::function<bool(double)>& hasValue, const char* unit) {
  KVT_ASSERT(PrIsMoreXDataThenPixels(dc, itemsPerPage), unit);
  KVT_ASSERT(IsXValid(x), unit);
  return PrGetItemRange(dc, xStart, itemsPerPage).IsGapColumn(x, hasValue);
}

void CRawBaseWnd::DrawColumnPlot(CPlotColumns& plot, CDC* dc, bool overflow,
                                 const std::function<bool(double)>& hasValue, const char* unit) {
  const bool marks = m_bShowAnnotationsOn != FALSE;
  if (!overflow) {
    plot.WalkItems(GetItemRange(), GetNumXDataItem(), marks);
  } else {
    KVT_ASSERT(!CanShowCursorVal(), unit);
    // In the overflow plot a logical unit is one pixel column instead of one item. The extent is
    // not put back here; whoever draws items or the cursor afterwards has to set the mapping
    // again.
    dc->SetWindowExt(dc->GetViewportExt().cx, dc->GetWindowExt().cy);
    const PlotItemRange range = GetItemRange();
    plot.WalkColumns(range, range.last, [&](double x) { return ScreenGapColumn(x, hasValue, unit) != FALSE; }, marks);
  }
  plot.EndPlot();
}

void CRawBaseWnd::PrDrawColumnPlot(CPlotColumns& plot, CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage,
                                   bool overflow, bool annotationTexts, const std::function<bool(double)>& hasValue,
                                   const char* unit) {
  if (overflow) {
    KVT_ASSERT(PrIsMoreXDataThenPixels(dc, itemsPerPage), unit);
    dc->SetWindowExt(dc->GetViewportExt().cx, dc->GetWindowExt().cy);
  }
  const PlotItemRange range = PrGetItemRange(dc, xStart, itemsPerPage);
  // The scale comes from itemsPerPage, the end of the walk from itemsOnPage. A last page from 200
  // with 30 of 100 items ends at 229 and fills only part of the width, so its items are as wide as
  // on the pages before.
  const double pageLast = xStart + (static_cast<double>(itemsOnPage) - 1) * m_dXStep;
  const bool marks = m_bShowAnnotationsOn != FALSE;
  if (overflow) {
    plot.WalkColumns(
        range, pageLast,
        [&](double x) { return PageGapColumn(dc, x, xStart, itemsPerPage, hasValue, unit) != FALSE; }, marks);
  } else {
    plot.WalkItems(range, itemsOnPage, marks);
  }
  plot.EndPlot();
  // The texts use the mapping that the plot has left behind, which on an overflow page counts
  // pixel columns, and they go over the finished plot.
  if (marks && annotationTexts) CPrintedAnnotations(dc).WriteItems(this, range, pageLast, overflow, hasValue);
}

void CRawBaseWnd::InvalidateYScale() {
  if (!::IsWindow(m_hWnd)) return;
  CRect client;
  GetClientRect(&client);
  const int title = (m_dwStyle & TitleBand) ? static_cast<int>(m_uTitlePlacement) : 0;
  const int yAxis = static_cast<int>(m_uYAxisPlacement);
  const int bottom = (m_dwStyle & XAxisBand) ? client.bottom - static_cast<int>(m_uXAxisPlacement) : client.bottom;
  InvalidateRect(CRect((m_dwStyle & YAxisBand) ? yAxis : 0, title, client.right, bottom), TRUE);
  // Of the y-axis band only the label strip is invalidated; the tick marks beside the plot do not
  // depend on the scale's values.
  if ((m_dwStyle & YAxisBand) && (m_dwStyle & YAxisLabels))
    InvalidateRect(CRect(0, title, yAxis - static_cast<int>(m_uTickLength), bottom), TRUE);
}

// ---------------------------------------------------------------------------------------------------------
// The left mouse button of the derived windows

double CRawBaseWnd::MouseX(CPoint point) { return std::min(ClientToXValue(point.x), m_dXDataMax); }

void CRawBaseWnd::PlotButtonDown(BOOL& dragging, CPoint point, double y) {
  if (m_nCurrentTool != 1 && m_nCurrentTool != 2) return;
  // The capture keeps moves and the release coming while the pointer is outside the window.
  // Without it a drag could miss its end and leave dragging set.
  SetCapture();
  dragging = TRUE;
  const double x = MouseX(point);
  if (m_nCurrentTool == 1)
    DisplayCursor(x, y);
  else
    MarkSection(x, x, TRUE);
}

void CRawBaseWnd::PlotMouseMove(BOOL dragging, CPoint point, double y) {
  if (!dragging) return;
  // The tool is looked at again for each move, so a drag goes on with whatever tool is current
  // now. The section is always marked from the fixed start to the pointer, in either direction.
  if (m_nCurrentTool == 1)
    DisplayCursor(MouseX(point), y);
  else if (m_nCurrentTool == 2)
    MarkSection(m_dSectionStart, MouseX(point), TRUE);
}

void CRawBaseWnd::PlotButtonUp(BOOL& dragging, CPoint point) {
  if (!dragging) return;
  if (m_nCurrentTool == 2) {
    // The frame of the drag is taken away and the same span is marked as a filled section, from
    // the start that HideSection left in place.
    HideSection();
    MarkSection(m_dSectionStart, MouseX(point), FALSE);
  }
  // Whatever the tool is now (an owner may switch it during a drag), the capture ends with the button.
  ReleaseCapture();
  dragging = FALSE;
}

// ---------------------------------------------------------------------------------------------------------
// Keys and scrolling

void CRawBaseWnd::CursorStep(double dx) {
  if (!m_bCursorVisible) return;
  // These tests stop a cursor that already stands at an edge. A step that would end beyond it is
  // refused by DisplayCursor: in a view up to 99, a cursor at 98.5 with a step of 1 stays where it
  // is.
  if (dx < 0 && m_dXDataMin < m_dCursorX && m_dXMin < m_dCursorX) DisplayCursor(m_dCursorX + dx, kNoValue);
  if (dx > 0 && m_dCursorX < m_dXDataMax && m_dCursorX < m_dXMax) DisplayCursor(m_dCursorX + dx, kNoValue);
}

void CRawBaseWnd::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // A negative result means that the key is down at this moment.
  const bool shift = GetAsyncKeyState(VK_SHIFT) < 0;
  switch (nChar) {
    case VK_PRIOR:
      if (m_bHScrollOn) OnHScroll(SB_PAGELEFT, 0, nullptr);
      break;
    case VK_NEXT:
      if (m_bHScrollOn) OnHScroll(SB_PAGERIGHT, 0, nullptr);
      break;
    case VK_HOME:
      if (m_bHScrollOn) OnHScroll(SB_LEFT, 0, nullptr);
      break;
    case VK_END:
      if (m_bHScrollOn) OnHScroll(SB_RIGHT, 0, nullptr);
      break;
    case VK_LEFT:
      if (shift)
        CursorStep(-m_dXStep);
      else if (m_bHScrollOn)
        OnHScroll(SB_LINELEFT, 0, nullptr);
      break;
    case VK_RIGHT:
      if (shift)
        CursorStep(m_dXStep);
      else if (m_bHScrollOn)
        OnHScroll(SB_LINERIGHT, 0, nullptr);
      break;
    default:
      break;
  }
  CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CRawBaseWnd::SetHScrollOn(BOOL on) {
  KVT_ASSERT(::IsWindow(m_hWnd), kRawBaseUnit);
  if (!m_bScrollBarAllowed || on == m_bHScrollOn) return;
  if (on) {
    // The flag is set first because UpdateScrollSettings expects it to be on.
    m_bHScrollOn = TRUE;
    UpdateScrollSettings();
  } else {
    // An empty range hides the bar.
    SetScrollRange(SB_HORZ, 0, 0, TRUE);
    m_bHScrollOn = FALSE;
  }
  if (m_dXDataMin < m_dXMin || m_dXDataMax > m_dXMax) Repaint();
}

void CRawBaseWnd::UpdateScrollSettings() {
  KVT_ASSERT(m_bScrollBarAllowed, kRawBaseUnit);
  KVT_ASSERT(m_bHScrollOn, kRawBaseUnit);
  KVT_ASSERT(m_dXMax >= m_dXMin, kRawBaseUnit);
  KVT_ASSERT(m_dXDataMax >= m_dXDataMin, kRawBaseUnit);
  KVT_ASSERT(m_dXStep > 0, kRawBaseUnit);
  if (!(m_dXStep > 0)) return;
  const int viewStart = DXTonX(m_dXMin), viewEnd = DXTonX(m_dXMax);
  const int dataStart = DXTonX(m_dXDataMin), dataEnd = DXTonX(m_dXDataMax);
  if (dataStart >= viewStart && viewEnd >= dataEnd) {
    // The data lie inside the view: no bar.
    SetScrollRange(SB_HORZ, 0, 0, TRUE);
    return;
  }
  // The bar's positions are starts of the view, so the largest is the one at which the view ends
  // with the data. Data at 0 to 999 and a view at 200 to 299 give a range of 0 to 900 and the
  // position 200. A view that sticks out at one end widens the range to its own start: at 950 to
  // 1049 the largest position is 950.
  int min = dataStart, max = dataEnd + viewStart - viewEnd;
  if (viewStart < dataStart)
    min = viewStart;
  else if (dataEnd < viewEnd)
    max = viewStart;
  // The range is set without redrawing, since setting the position just after it redraws the bar
  // once for both.
  SetScrollRange(SB_HORZ, min, max, FALSE);
  SetScrollPos(SB_HORZ, viewStart, TRUE);
}

BOOL CRawBaseWnd::ScrollTarget(UINT code, int thumb, int& position, int& page) {
  const int current = GetScrollPos(SB_HORZ);
  int min = 0, max = 0;
  GetScrollRange(SB_HORZ, &min, &max);
  // page is the distance from the view's first to its last index, one less than its items. A view
  // of 100 items has page = 99, scrolls by lines of 10 and by pages of 100, held within the bar's
  // range. FALSE means that the view stays, either because it is at the end already or because the
  // code moves nothing.
  page = DXTonX(m_dXMax) - DXTonX(m_dXMin);
  const int line = std::max((page + 1) / 10, 1);
  switch (code) {
    case SB_LINELEFT:
      if (current == min) return FALSE;
      position = std::max(current - line, min);
      return TRUE;
    case SB_LINERIGHT:
      if (current == max) return FALSE;
      position = std::min(current + line, max);
      return TRUE;
    case SB_PAGELEFT:
      if (current == min) return FALSE;
      position = std::max(current - (page + 1), min);
      return TRUE;
    case SB_PAGERIGHT:
      if (current == max) return FALSE;
      position = std::min(current + (page + 1), max);
      return TRUE;
    case SB_THUMBPOSITION:
      position = thumb;
      return TRUE;
    case SB_LEFT:
      if (current == min) return FALSE;
      position = min;
      return TRUE;
    case SB_RIGHT:
      if (current == max) return FALSE;
      position = max;
      return TRUE;
    default:
      // The thumb moves the view only when it is released.
      return FALSE;
  }
}

void CRawBaseWnd::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
  if (!m_bHScrollOn) return;
  int position = 0, page = 0;
  if (!ScrollTarget(nSBCode, static_cast<int>(nPos), position, page)) return;
  // Both ends are converted before SetXRange changes the view, which matters because the indexes
  // are counted from the ranges as they are now. Adding page keeps the number of items in the
  // view.
  SetXRange(NXTodX(position), NXTodX(position + page));
}

// ---------------------------------------------------------------------------------------------------------
// Printing

void CRawBaseWnd::PrintRange(double& lo, int& total) {
  double hi = m_dXDataMax;
  lo = m_dXDataMin;
  if (m_bRectSectionMarked) {
    // SetRectSection keeps the ends as given; the items between them print either way round.
    lo = std::min(m_dSectionMin, m_dSectionMax);
    hi = std::max(m_dSectionMin, m_dSectionMax);
  }
  // Both ends are printed, so a section from 0 to 99 in steps of 1 has 100 items.
  total = SaturatingCast<int>((hi - lo) / m_dXStep + 1);
}

UINT CRawBaseWnd::ItemsPerPage(CDC* dc) {
  switch (m_uPrintMode) {
    case 0:
      return GetNumXDataItem();
    case 1:
      return PrMode1GetNumXDataItem(dc);
    case 3:
      return PrMode3GetNumXDataItem(dc);
    default:
      // An unlisted mode, including mode 2, holds no items per page here; the callers treat mode 2
      // as a single page with everything on it.
      return 0;
  }
}

void CRawBaseWnd::OnBeginPrinting(CDC* dc, CPrintInfo* info, RECT printRect, UINT mode) {
  KVT_ASSERT(mode <= 3, kRawBaseUnit);
  // Mode and rectangle have to be stored before the pages are counted, because ItemsPerPage works
  // from both.
  m_uPrintMode = mode;
  m_rcPrint = printRect;
  double lo = 0;
  int total = 0;
  PrintRange(lo, total);
  info->SetMinPage(1);
  // A mode whose pages hold no item prints no page.
  info->SetMaxPage(JobPages(static_cast<UINT>(total), mode == 2 ? 0 : ItemsPerPage(dc), mode == 2));
}

void CRawBaseWnd::OnPrint(CDC* dc, CPrintInfo* info) {
  double lo = 0;
  int total = 0;
  PrintRange(lo, total);
  const bool onePage = m_uPrintMode == 2;
  PageSlice slice;
  // The page is worked out afresh from the current section, data and view, so these must not
  // change between OnBeginPrinting and the last page.
  if (!SliceOfJob(lo, m_dXStep, static_cast<UINT>(total), onePage ? 0 : ItemsPerPage(dc), onePage, info->m_nCurPage,
                  slice))
    return;
  // The end of the job is known only during this call. With 250 items from 0 and 100 a page, page
  // 3 starts at 200 with 50 items, and the limit of 249 stops its item range at the end of the job
  // even where the data go on. Afterwards the limit is lifted again.
  m_dPrintedLast = lo + (static_cast<double>(total) - 1) * m_dXStep;
  PrintPage(dc, slice.first, slice.perPage, slice.items);
  m_dPrintedLast = HUGE_VAL;
}

UINT CRawBaseWnd::GetNumBinToPrint(UINT itemsPerPage, UINT total, UINT page) {
  return ItemsOnPage(itemsPerPage, total, page);
}

int CRawBaseWnd::PrPlotWidth(CDC* dc) {
  return m_rcPrint.right - m_rcPrint.left -
         ((m_dwStyle & YAxisBand) ? static_cast<int>(PrGetYAxisPlacement(dc)) : 0);
}

UINT CRawBaseWnd::PrMode1GetNumXDataItem(CDC* dc) {
  // Inches per item on the screen, and inches of the printed plot.
  const double screenInches = GetPxlToXUnitRatio() / ScreenCaps(LOGPIXELSX);
  const double printedInches = static_cast<double>(PrPlotWidth(dc)) / dc->GetDeviceCaps(LOGPIXELSX);
  const UINT count = static_cast<UINT>(SaturatingCast<long long>(printedInches / screenInches));
  return count == 0 ? 1 : count;
}

// One item per printer pixel across the plot, and none when the bands leave no width, in which
// case no page is printed.
UINT CRawBaseWnd::PrMode3GetNumXDataItem(CDC* dc) { return static_cast<UINT>(std::max(PrPlotWidth(dc), 0)); }

// The paper's counterpart of SetBaseMapMode, with the same origin and upward y but without its
// checks for room. The window's height is the viewport's with the sign reversed, so a vertical
// unit is one printer pixel.
void CRawBaseWnd::PrSetBaseMapMode(CDC* dc, UINT itemsPerPage) {
  const int title = (m_dwStyle & TitleBand) ? static_cast<int>(PrGetTitlePlacement(dc)) : 0;
  const int xAxis = (m_dwStyle & XAxisBand) ? static_cast<int>(PrGetXAxisPlacement(dc)) : 0;
  const int yAxis = (m_dwStyle & YAxisBand) ? static_cast<int>(PrGetYAxisPlacement(dc)) : 0;
  const int height = m_rcPrint.bottom - m_rcPrint.top;
  dc->SetMapMode(MM_ANISOTROPIC);
  dc->SetViewportExt(m_rcPrint.right - m_rcPrint.left - yAxis, height - xAxis - title);
  dc->SetViewportOrg(m_rcPrint.left + yAxis, m_rcPrint.top + height - xAxis);
  dc->SetWindowExt(static_cast<int>(std::min<UINT>(itemsPerPage, INT_MAX)), xAxis + title - height);
}

BOOL CRawBaseWnd::PrIsMoreXDataThenPixels(CDC* dc, UINT itemsPerPage) {
  // The comparison is made in a signed wide type because the plot width can be negative; as an
  // unsigned number it would look huge.
  return static_cast<long long>(PrPlotWidth(dc)) < static_cast<long long>(itemsPerPage);
}

double CRawBaseWnd::PrGetPxlToXUnitRatio(CDC* dc, UINT itemsPerPage) {
  return static_cast<double>(PrPlotWidth(dc)) / itemsPerPage;
}

UINT CRawBaseWnd::ScrToPr(CDC* dc, UINT pixels, BOOL vertical) {
  KVT_ASSERT(dc->IsPrinting(), kRawBaseUnit);
  // Lengths keep their size in inches: 6 pixels at 96 per inch become 37 at 600 per inch, cut down
  // from 37.5.
  return ScreenToPrinter(dc, ScreenCaps(vertical ? LOGPIXELSY : LOGPIXELSX), pixels, vertical);
}

UINT CRawBaseWnd::PrGetXAxisPlacement(CDC* dc) { return ScrToPr(dc, m_uXAxisPlacement, TRUE); }

UINT CRawBaseWnd::PrGetYAxisPlacement(CDC* dc) { return ScrToPr(dc, m_uYAxisPlacement, FALSE); }

UINT CRawBaseWnd::PrGetTitlePlacement(CDC* dc) {
  KVT_ASSERT(m_dwStyle & TitleBand, kRawBaseUnit);
  // On paper the title band shrinks to four fifths of its scaled height: 17 screen pixels at 96
  // per inch become 106 at 600 per inch, and then 84.
  return static_cast<UINT>(SaturatingCast<long long>(ScrToPr(dc, m_uTitlePlacement, TRUE) * 0.8));
}

// The window owns the returned font and keeps it until another height is needed. A call for a
// printer of another resolution may delete it, so a font from an earlier call must not be in use
// by then.
CFont* CRawBaseWnd::GetPrBaseFont(CDC* dc) {
  KVT_ASSERT(dc->IsPrinting(), kRawBaseUnit);
  KVT_ASSERT(m_pBaseFont && m_pPrBaseFont, kRawBaseUnit);
  if (!m_pBaseFont || !m_pPrBaseFont) return m_pPrBaseFont;
  LOGFONT base{}, printer{};
  m_pBaseFont->GetLogFont(&base);
  m_pPrBaseFont->GetLogFont(&printer);
  // A character height (negative) scales by its magnitude and stays a character height.
  const UINT magnitude = static_cast<UINT>(std::abs(static_cast<long long>(base.lfHeight)));
  int height = static_cast<int>(ScrToPr(dc, magnitude, TRUE));
  // A device with a resolution other than the screen's gets letters at three quarters of their
  // size. A base height of 15 at 96 per inch scales to 93 at 600 per inch and ends as 69; at equal
  // resolutions it stays 15.
  if (dc->GetDeviceCaps(LOGPIXELSX) != ScreenCaps(LOGPIXELSX) || dc->GetDeviceCaps(LOGPIXELSY) != ScreenCaps(LOGPIXELSY))
    height = SaturatingCast<int>(height * 0.75);
  if (base.lfHeight < 0) height = -height;
  if (printer.lfHeight != height) {
    printer.lfHeight = height;
    // A width of 0 lets the system choose the one that fits the new height; an old width would
    // distort the letters.
    printer.lfWidth = 0;
    printer.lfEscapement = 0;
    printer.lfOrientation = 0;
    printer.lfWeight = base.lfWeight;
    auto* font = new CFont;
    font->CreateFontIndirect(&printer);
    delete m_pPrBaseFont;
    m_pPrBaseFont = font;
  }
  return m_pPrBaseFont;
}
