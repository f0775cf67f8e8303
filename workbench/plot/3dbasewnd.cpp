/*
 * Draws a grid of values, one row per Y step and one column per X step, as a density plot of
 * coloured cells or as stacked amplitude traces, on the screen and on printed pages. The data
 * ranges say which rows and columns have values, the view ranges which are shown. A paint counts
 * rows and columns from the view, sets a mapping over the plot area, fetches a row with
 * GetSpectrum, draws it, and puts the axes on afterwards in pixel units. Cursors and sections are
 * exclusive-or figures: drawing one again at the same place removes it, so the stored flags and
 * positions must match the screen.
 */
#include "workbench/plot/3dbasewnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/ui/preview.h"
#include "platform/ui/windowdc.h"
#include "workbench/plot/densityscale.h"
#include "workbench/plot/printscale.h"
#include "workbench/plot/saturatingcast.h"

namespace {

const char kBase3DUnit[] = "3dbase";

// The count of a grid axis: trunc(|max - min| / step + 1), 1 for equal ends, 0 without a usable step.
UINT AxisCount(double min, double max, double step) {
  if (min == max) return 1;
  if (!(step > 0)) return 0;
  // The + 1 counts both ends: 0 to 10 in steps of 2.5 gives 4 + 1 = 5 positions. A partial last
  // step is dropped: 0 to 10 in steps of 3 gives 4.33, cut to 4.
  const double n = std::fabs(max - min) / step + 1;
  // The bound lies under 2^32, so the cast stays defined. A larger count becomes 0, which the
  // drawing methods take as no grid at all.
  return n < 4e9 ? static_cast<UINT>(n) : 0;
}

constexpr int kTick = 6;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBase3DRed = RGB(255, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);
constexpr COLORREF kBase3DCyan = RGB(0, 255, 255);

// A Z limit with two decimals, cut before its first ".00" (a whole number shows without decimals).
CString ZLimitText(double z) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", z);
  // The cut acts on the rounded text, so 12 gives "12.00" and shows as "12", 12.5 stays "12.50",
  // and 12.004 also shows as "12".
  if (char* zeros = std::strstr(text, ".00")) *zeros = '\0';
  return CString(text);
}

void Tick(CDC* dc, int x0, int y0, int x1, int y1) {
  dc->MoveTo(x0, y0);
  dc->LineTo(x1, y1);
}

// The alignment set here stays in the context. Callers that write text by other means have to set
// their own, as DrawRowLabels does.
void TextAt(CDC* dc, int x, int y, UINT align, const char* text) {
  dc->SetTextAlign(align);
  dc->TextOut(x, y, text, static_cast<int>(std::strlen(text)));
}

}  // namespace

// The two density scales and their brushes are static, so one set serves all windows of the class.
// A scale set through one window is the one the others use at their next paint.
UINT C3dSpecBaseWnd::m_uWndCounter = 0;
UINT C3dSpecBaseWnd::m_uNumCDSAColScale = 0;
COLORREF* C3dSpecBaseWnd::m_pcrCDSAColScale = nullptr;
CBrush* C3dSpecBaseWnd::m_pCDSAColBrush = nullptr;
UINT C3dSpecBaseWnd::m_uNumCDSAGrayScale = 0;
COLORREF* C3dSpecBaseWnd::m_pcrCDSAGrayScale = nullptr;
CBrush* C3dSpecBaseWnd::m_pCDSAGrayBrush = nullptr;

BEGIN_MESSAGE_MAP(C3dSpecBaseWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_VSCROLL()
  ON_WM_KEYDOWN()
  ON_WM_SIZE()
END_MESSAGE_MAP()

DensityScales C3dSpecBaseWnd::Scales() {
  // A positional list: the window counter comes first, then count, colours and brushes of the
  // colour scale, then the same three of the grey scale. Swapping two entries of equal type would
  // compile and mix up the scales.
  return {m_uWndCounter,       m_uNumCDSAColScale,  m_pcrCDSAColScale, m_pCDSAColBrush,
          m_uNumCDSAGrayScale, m_pcrCDSAGrayScale, m_pCDSAGrayBrush};
}

C3dSpecBaseWnd::C3dSpecBaseWnd() {
  AddDensityScaleUser(Scales());
}

C3dSpecBaseWnd::~C3dSpecBaseWnd() {
  FreeBands();
  RemoveDensityScaleUser(Scales());
}

BOOL C3dSpecBaseWnd::Create(const char* windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  m_bVScroll = (style & WS_VSCROLL) != 0;
  if (!CWnd::Create(nullptr, windowName, style, rect, parent, id)) return FALSE;
  // Has to wait until the window exists, because UpdateScrollSettings returns at once without one.
  if (m_bVScroll) UpdateScrollSettings();
  return TRUE;
}

// As they stand here, these answers give a plain plot: no annotated rows, no edge mark, empty
// labels, and each row of the amplitude graph shown.
BOOL C3dSpecBaseWnd::IsAnnotation(double) { return FALSE; }
BOOL C3dSpecBaseWnd::GetSpecEdgeMarkForLastY(double&) { return FALSE; }
const char* C3dSpecBaseWnd::FormatXValue(double) { return ""; }
const char* C3dSpecBaseWnd::FormatYValue(double) { return ""; }
BOOL C3dSpecBaseWnd::AGIsYToShow(double) { return TRUE; }

// Lets ranges, scales and styles be set before the window is created; the values are then simply
// stored for the first paint.
void C3dSpecBaseWnd::Repaint(BOOL erase) {
  if (::IsWindow(m_hWnd)) Invalidate(erase);
}

CRect C3dSpecBaseWnd::Client() const {
  CRect client(0, 0, 0, 0);
  if (::IsWindow(m_hWnd)) GetClientRect(&client);
  return client;
}

// Can be zero or negative when the Y band is wider than the client area, or when there is no
// window and Client gives an empty rectangle. SetMapModes turns such sizes down, so drawing code
// should go through it.
int C3dSpecBaseWnd::PlotWidth() const {
  const CRect client = Client();
  return client.right - ((m_dwStyle & S3DS_YAXIS) ? static_cast<int>(m_uYAxisPlacement) : 0);
}

int C3dSpecBaseWnd::PlotHeight() const {
  const CRect client = Client();
  return client.bottom - ((m_dwStyle & S3DS_XAXIS) ? static_cast<int>(m_uXAxisPlacement) : 0);
}

CRect C3dSpecBaseWnd::PlotRect() const {
  CRect plot = Client();
  if (m_dwStyle & S3DS_YAXIS) plot.left = static_cast<int>(m_uYAxisPlacement);
  if (m_dwStyle & S3DS_XAXIS) plot.bottom -= static_cast<int>(m_uXAxisPlacement);
  return plot;
}

// FALSE means that there is no axis band and nothing was selected. After TRUE the caller has to
// select the null clip region again when it has finished, or the axes drawn later through the same
// context would be cut off.
BOOL C3dSpecBaseWnd::ClipToPlot(CDC* dc, CRgn& clip) {
  if (!(m_dwStyle & (S3DS_XAXIS | S3DS_YAXIS))) return FALSE;
  const CRect plot = PlotRect();
  clip.CreateRectRgnIndirect(&plot);
  dc->SelectClipRgn(&clip);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// Style and ranges

void C3dSpecBaseWnd::SetStyle(DWORD style) {
  // The X band is scaled only on a real change between the two graph kinds; setting the same style
  // again leaves it alone. A band of 20 pixels becomes 60 for the density plot and 20 again on the
  // way back.
  const bool toAmplitude = (m_dwStyle & S3DS_CDSA) && (style & S3DS_AG);
  const bool toDensity = (m_dwStyle & S3DS_AG) && (style & S3DS_CDSA);
  if (toAmplitude || toDensity) m_dCDSAScrollRest = m_dAGScrollRest = 0;
  // The density band holds three strips (labels, colour bar, Z limits), the amplitude band one.
  if (toAmplitude) m_uXAxisPlacement /= 3;
  if (toDensity) m_uXAxisPlacement *= 3;
  m_dwStyle = style;
  Repaint(TRUE);
}

void C3dSpecBaseWnd::SetXDataRange(double a, double b, double step) {
  // A step of 0 is accepted only for a single position, where both ends are equal. The ends may
  // come in either order and are sorted below.
  KVT_ASSERT(step >= 0 && (step != 0 || a == b), kBase3DUnit);
  m_dXDataStep = step;
  m_dXDataMin = std::min(a, b);
  m_dXDataMax = std::max(a, b);
  Repaint(TRUE);
}

void C3dSpecBaseWnd::GetXDataRange(double& min, double& max, double& step) const {
  min = m_dXDataMin;
  max = m_dXDataMax;
  step = m_dXDataStep;
}

void C3dSpecBaseWnd::SetYDataRange(double a, double b, double step, BOOL keepScrollBar, BOOL noDataYet) {
  m_bNoDataYet = noDataYet;
  KVT_ASSERT(step >= 0 && (step != 0 || a == b), kBase3DUnit);
  if (!m_bDataValid && !noDataYet) m_bDataValid = TRUE;
  const double s = m_dYDataStep;
  // Nothing visible changes when the data covered the whole view before and still does, with the
  // same step. With a view of 0 to 9, growing the data from 0..20 to 0..21 needs no paint, while
  // growing it from 0..4 to 0..5 does.
  const bool changed = !(m_dYDataMin <= m_dYMin && m_dYDataMax >= m_dYMax && step == s && a <= m_dYMin &&
                         b >= m_dYMax);
  // True when no marked section reaches into the view. The figure of a section lies over the rows,
  // so a row under it cannot be refreshed by itself.
  const bool sectionAside =
      !m_bSectionMarked || m_dYMax < m_dSectionStart || m_dYMin > m_dSectionEnd;
  // The cheap path for data that grows at its end inside the view: same start, same step, no
  // cursor or section figure on the rows. It has to be decided before the members below take the
  // new values, since it compares the old range with the arguments.
  const bool refreshRow = changed && m_dYDataMax >= m_dYMin && m_dYDataMax <= m_dYMax && a == m_dYDataMin &&
                          step == s && ::IsWindow(m_hWnd) && !m_bCursorShown && !m_bCursor2Shown &&
                          !m_bSectionOutline && sectionAside;
  m_dYDataStep = step;
  m_dYDataMin = std::min(a, b);
  m_dYDataMax = std::max(a, b);
  // Comes after the new range is stored, because the row numbers behind the scroll bar are
  // computed from the members.
  if (m_bVScroll && !keepScrollBar) UpdateScrollSettings();
  if (!::IsWindow(m_hWnd) || !changed) return;
  if (!refreshRow) {
    Invalidate(TRUE);
    return;
  }
  if (m_dwStyle & S3DS_AG)
    AGRefreshYDataRegion(m_dYDataMax);
  else
    CDSARefreshYDataRegion(m_dYDataMax);
  // The labels follow the new row.
  if (m_dwStyle & S3DS_YAXIS) {
    const CRect labels(0, 0, static_cast<int>(m_uYAxisPlacement), Client().bottom);
    InvalidateRect(&labels, FALSE);
  }
}

void C3dSpecBaseWnd::GetYDataRange(double& min, double& max, double& step) const {
  min = m_dYDataMin;
  max = m_dYDataMax;
  step = m_dYDataStep;
}

void C3dSpecBaseWnd::SetXRange(double min, double max) {
  m_dXMin = min;
  m_dXMax = max;
  Repaint(TRUE);
}

void C3dSpecBaseWnd::GetXRange(double& min, double& max) const {
  min = m_dXMin;
  max = m_dXMax;
}

UINT C3dSpecBaseWnd::GetXRangeSize() {
  KVT_ASSERT(m_dXMin <= m_dXMax && m_dXDataStep > 0, kBase3DUnit);
  // Stricter than Columns, which counts 1 for equal ends even with a step of 0; here a step of 0
  // or reversed ends give 0. The difference matters where both counts are used for the same view.
  if (!(m_dXMin <= m_dXMax && m_dXDataStep > 0)) return 0;
  const double n = (m_dXMax - m_dXMin) / m_dXDataStep + 1;
  return n < 4e9 ? static_cast<UINT>(n) : 0;
}

// Shows another range of rows, by scrolling the pixels where that is enough and by a full repaint
// otherwise. With a step of 30, going from 0..270 to 30..300 while the data ends at 300 scrolls;
// going to 60..330 repaints. The comparisons allow half a step, so rounding in the sums does not
// spoil the match.
void C3dSpecBaseWnd::SetYRange(double min, double max) {
  const double s = m_dYDataStep;
  // The exclusive-or figures would be moved along with the scrolled pixels and no longer lie where
  // their stored positions say, so the fast path is taken only when none is in view.
  const bool sectionAside = !m_bSectionMarked || m_dYMax < m_dSectionStart || m_dYMin > m_dSectionEnd;
  const UINT rows = Rows();
  // The view moves on by one row and its new last row is the last spectrum: the pixels scroll.
  const bool fast = ::IsWindow(m_hWnd) && s > 0 && rows > 0 && std::fabs(min - (m_dYMin + s)) < s / 2 &&
                    std::fabs(max - (m_dYMax + s)) < s / 2 && std::fabs(max - m_dYDataMax) < s / 2 &&
                    !m_bCursorShown && !m_bCursor2Shown && !m_bSectionOutline && sectionAside;
  if (fast) {
    FollowByScrolling(min, max, rows);
  } else {
    // The view is shown anew: the carried fractions of a pixel start over.
    m_dCDSAScrollRest = m_dAGScrollRest = 0;
    m_dYMin = min;
    m_dYMax = max;
  }
  if (m_bVScroll) UpdateScrollSettings();
  if (!::IsWindow(m_hWnd)) return;
  // With a sensitivity set, the Z limits depend on the height of a row, and the new range may hold
  // a different number of rows. So this follows the new range and precedes the paint.
  if (m_dAGSensPerMm > 0) AGGetNewZScale(m_dAGZMin, m_dAGZMax);
  if (!fast) Invalidate(FALSE);
}

// Moves the picture up by one row and fills in the new last row. The order matters: the pixels
// scroll first, then the view range is set, because DrawLastAmpSpectra and the axes read the new
// range from the members.
void C3dSpecBaseWnd::FollowByScrolling(double min, double max, UINT rows) {
  const CRect plot = PlotRect();
  // The plot starts at client row 0, so its bottom edge is also its height.
  const double h = static_cast<double>(plot.bottom) / rows;
  const bool density = (m_dwStyle & S3DS_CDSA) != 0;
  double& rest = density ? m_dCDSAScrollRest : m_dAGScrollRest;
  // The row height plus the fraction carried from the scrolls before, rounded half up: the pixels scrolled
  // stay within half a pixel of the rows' true places however many rows follow.
  const double wanted = h + rest;
  const int pixels = static_cast<int>(std::floor(wanted + 0.5));
  // With rows 10.4 pixels high the scrolls are 10, 11, 10, 11 and 10 pixels, with remainders 0.4,
  // -0.2, 0.2, -0.4 and 0. That makes 52 pixels, exactly five rows.
  rest = wanted - pixels;
  const int strip = pixels;
  CRect uncovered(0, 0, 0, 0);
  // With no flags given, the call does not invalidate the strip it uncovers but reports it in the
  // rectangle; the code below decides what is painted.
  ScrollWindowEx(0, -pixels, &plot, &plot, nullptr, &uncovered, 0);
  m_dYMin = min;
  m_dYMax = max;
  CClientDC dc(this);
  // Where another window covered part of the plot, the scroll uncovers more than the new strip,
  // and the reported rectangle is higher. Two pixels of slack are allowed for the rounding of the
  // row height.
  const bool onlyTheStrip = strip + 2 >= uncovered.Height();
  if (!onlyTheStrip) {
    // More than the new row was uncovered: the plot is painted again.
    InvalidateRect(&plot, FALSE);
  } else {
    InvalidateRect(&uncovered, TRUE);
    if (m_dwStyle & S3DS_AG) dc.FillSolidRect(&uncovered, kWhite);
  }
  if (m_dwStyle & S3DS_AG) {
    // The newest spectrum is drawn at once; its strip needs no paint.
    if (AGIsYToShow(max)) DrawLastAmpSpectra(&dc);
    if (onlyTheStrip) {
      const CRect drawn(plot.left, plot.bottom - strip - 2, plot.right, plot.bottom);
      ValidateRect(&drawn);
    }
  }
  // Comes last, because it puts the context back to pixel units with the origin at the client
  // corner.
  RedrawCoordinates(&dc, Columns(), rows);
}

void C3dSpecBaseWnd::GetYRange(double& min, double& max) const {
  min = m_dYMin;
  max = m_dYMax;
}

void C3dSpecBaseWnd::SetZScale(double min, double max) {
  KVT_ASSERT(max > min, kBase3DUnit);
  if (m_dwStyle & S3DS_CDSA) {
    m_dCDSAZMin = min;
    m_dCDSAZMax = max;
  } else {
    // Explicit limits end the sensitivity mode. If the sensitivity stayed set, the next resize or
    // change of the Y range would compute new limits over the ones given here.
    m_dAGSensPerMm = m_dAGBasePercent = 0;
    m_dAGZMin = min;
    m_dAGZMax = max;
  }
  Repaint(TRUE);
}

void C3dSpecBaseWnd::GetZScale(double& min, double& max) const {
  const bool density = (m_dwStyle & S3DS_CDSA) != 0;
  min = density ? m_dCDSAZMin : m_dAGZMin;
  max = density ? m_dCDSAZMax : m_dAGZMax;
}

void C3dSpecBaseWnd::AGSetSensitivityPerMm(double perMm, double basePercent) {
  KVT_ASSERT(::IsWindow(m_hWnd), kBase3DUnit);
  KVT_ASSERT(perMm > 0, kBase3DUnit);
  KVT_ASSERT(basePercent >= 0 && basePercent <= 100, kBase3DUnit);
  if (perMm == m_dAGSensPerMm && basePercent == m_dAGBasePercent) return;
  m_dAGSensPerMm = perMm;
  m_dAGBasePercent = basePercent;
  // Without a window only the two settings are kept. The limits are then computed in OnSize, as
  // soon as the window gets a size.
  if (!::IsWindow(m_hWnd)) return;
  AGGetNewZScale(m_dAGZMin, m_dAGZMax);
  if (m_dwStyle & S3DS_AG) Invalidate(TRUE);
}

void C3dSpecBaseWnd::AGGetSensitivityPerMm(double& perMm, double& basePercent) const {
  perMm = m_dAGSensPerMm;
  basePercent = m_dAGBasePercent;
}

// Derives the amplitude limits from a sensitivity in value units per millimetre and the height of
// one row on the screen. Without rows or a usable resolution the passed limits stay as they are.
void C3dSpecBaseWnd::AGGetNewZScale(double& zMin, double& zMax) {
  const double perInch = std::trunc(static_cast<double>(KvtGetLogPixelsY()) * 25.4);
  const UINT rows = Rows();
  if (rows == 0 || !(perInch > 0)) return;
  const double band = static_cast<double>(PlotHeight()) / rows;
  // The band height in millimetres times the sensitivity. At 96 pixels per inch a band of 48
  // pixels is 12.7 mm; a sensitivity of 10 makes the span 127, and a base of 20 percent splits it
  // into -25.4 to 101.6.
  const double span = band / perInch * 25.4 * m_dAGSensPerMm;
  zMin = -m_dAGBasePercent * 0.01 * span;
  zMax = (100 - m_dAGBasePercent) * 0.01 * span;
}

void C3dSpecBaseWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  // A new height changes the height of a row, so the limits must follow to keep the same number of
  // units per millimetre.
  if (m_dAGSensPerMm > 0) AGGetNewZScale(m_dAGZMin, m_dAGZMax);
}

// ---------------------------------------------------------------------------------------------------------
// The grid and the values under a pixel

void C3dSpecBaseWnd::GetLogicalNet(UINT& nx, UINT& ny) {
  KVT_ASSERT(m_dXMin == m_dXMax || m_dXDataStep > 0, kBase3DUnit);
  KVT_ASSERT(m_dYMin == m_dYMax || m_dYDataStep > 0, kBase3DUnit);
  // Two logical units per column and per row: 10 columns and 20 rows make a net of 20 by 40, and
  // row r starts at 2 * r. Callers get the counts back by halving.
  nx = 2 * AxisCount(m_dXMin, m_dXMax, m_dXDataStep);
  ny = 2 * AxisCount(m_dYMin, m_dYMax, m_dYDataStep);
}

UINT C3dSpecBaseWnd::Columns() { return AxisCount(m_dXMin, m_dXMax, m_dXDataStep); }

UINT C3dSpecBaseWnd::Rows() { return AxisCount(m_dYMin, m_dYMax, m_dYDataStep); }

BOOL C3dSpecBaseWnd::IsXYValid(double x, double y) const {
  // Tests the data range and not the view. Positions of the view before or after the data fail
  // here and are drawn without a value.
  return x >= m_dXDataMin && x <= m_dXDataMax && y >= m_dYDataMin && y <= m_dYDataMax;
}

double C3dSpecBaseWnd::GetPxlToXUnitRatio() {
  const UINT n = GetXRangeSize();
  return n > 0 ? static_cast<double>(PlotWidth()) / n : 0.0;
}

BOOL C3dSpecBaseWnd::IsMoreXDataThenPixels() {
  const UINT n = GetXRangeSize();
  // Compared as signed 64-bit numbers. In an unsigned comparison a negative plot width would turn
  // into a huge one and hide the shortage of pixels.
  return PlotWidth() < static_cast<long long>(n);
}

// Numbers the rows from the lower of the data start and the view start, so a view that begins
// before the data has no negative numbers. With data from 0, a view from -60 and a step of 30, y =
// 0 is row 2. Values outside both ranges give -1.
int C3dSpecBaseWnd::DYTonY(double y) {
  const double s = m_dYDataStep;
  const bool valid = m_dYMax >= m_dYMin && s > 0 && m_dYDataMax >= m_dYDataMin;
  KVT_ASSERT(valid, kBase3DUnit);
  if (!valid) return -1;
  const double base = std::min(m_dYDataMin, m_dYMin);
  const double top = std::max(m_dYDataMax, m_dYMax);
  if (!(y >= base && y <= top)) return -1;
  // The closed form, corrected to the greatest n with base + n s <= y as counting up finds it.
  double estimate = std::floor((y - base) / s);
  // Checked before the cast, since a quotient beyond the integer range could not be converted.
  if (estimate > 2e9) return -1;
  long long n = static_cast<long long>(std::max(estimate, 0.0));
  while (n > 0 && base + static_cast<double>(n) * s > y) --n;
  while (base + static_cast<double>(n + 1) * s <= y) ++n;
  return n <= 0x7FFFFFFF ? static_cast<int>(n) : -1;
}

// The inverse of DYTonY, with the same base. The base moves when the data or view start changes,
// so a row number holds only until the next change of a range.
double C3dSpecBaseWnd::NYTodY(int n) {
  const double s = m_dYDataStep;
  const bool valid = m_dYMax >= m_dYMin && s > 0 && m_dYDataMax >= m_dYDataMin;
  KVT_ASSERT(valid, kBase3DUnit);
  const double base = std::min(m_dYDataMin, m_dYMin);
  if (!valid) return base;
  const int last = DYTonY(std::max(m_dYDataMax, m_dYMax));
  KVT_ASSERT(n >= 0 && n <= last, kBase3DUnit);
  return base + n * s;
}

double C3dSpecBaseWnd::ClientToXValue(int x) {
  return XValueAt(x, (m_dwStyle & S3DS_YAXIS) ? static_cast<int>(m_uYAxisPlacement) : 0, Client().right);
}

// Finds the value of the column under a pixel, shared by screen and paper. With a plot from 40 to
// 440 and 10 columns a column is 40 pixels wide; pixel 130 gives 90 / 40 = 2.25, so column 2.
// Pixels beside the plot give the first or the last value of the view.
double C3dSpecBaseWnd::XValueAt(int x, int left, int right) {
  if (x <= left) return m_dXMin;
  if (x >= right) return m_dXMax;
  const UINT columns = Columns();
  if (columns == 0) return m_dXMin;
  const double w = static_cast<double>(right - left) / columns;
  const double i = std::trunc((x - left) / w);
  return std::min(m_dXMin + i * m_dXDataStep, m_dXMax);
}

double C3dSpecBaseWnd::ClientToYValue(int y) { return YValueAt(y, PlotHeight(), m_dYMin, m_dYMax, Rows()); }

double C3dSpecBaseWnd::YValueAt(int y, long long height, double first, double last, UINT rows) const {
  // Pixels below the plot, in the X band for instance, count as the last row. The comparison comes
  // before the division, so a plot height of zero or less divides nothing for them.
  if (y >= height) return last;
  if (y <= 0 || rows == 0) return first;
  const double i = std::trunc(y / (static_cast<double>(height) / rows));
  return std::min(first + i * m_dYDataStep, last);
}

// Gives the pixel column in which the right edge of an item falls; items with the same number
// share a pixel. With 0.4 pixels per item, items 0 to 4 end at 0.4, 0.8, 1.2, 1.6 and 2.0, so
// their columns are 0, 0, 1, 1 and 2.
long long C3dSpecBaseWnd::PixelColumn(double v, double ratio) const {
  return static_cast<long long>(std::floor((v - m_dXMin + m_dXDataStep) * ratio / m_dXDataStep));
}

// The value at which the cursor marker stands. Where several items share a pixel column the trace
// shows their maximum, so the marker must take it too. The walk starts at x and goes right; items
// of the column to the left of x take no part.
double C3dSpecBaseWnd::GetAmpForCursor(double x, double y) {
  KVT_ASSERT(IsXYValid(x, y), kBase3DUnit);
  const UINT n = GetXRangeSize();
  const int width = PlotWidth();
  if (n == 0 || width >= static_cast<long long>(n)) return GetZValue(x, y);
  const double ratio = static_cast<double>(width) / n;
  const long long column = PixelColumn(x, ratio);
  double best = GetZValue(x, y);
  for (UINT k = 1;; ++k) {
    const double v = x + k * m_dXDataStep;
    if (v > m_dXMax || v > m_dXDataMax || PixelColumn(v, ratio) != column) break;
    best = std::max(best, GetZValue(v, y));
  }
  return best;
}

double C3dSpecBaseWnd::GetCorrectedX(double x, double y) {
  const UINT n = GetXRangeSize();
  const int width = PlotWidth();
  if (n == 0 || width >= static_cast<long long>(n)) return x;
  const double ratio = static_cast<double>(width) / n;
  const long long column = PixelColumn(x, ratio);
  double best = GetZValue(x, y);
  double bestX = x;
  for (UINT k = 1;; ++k) {
    const double v = x + k * m_dXDataStep;
    if (v > m_dXMax || v > m_dXDataMax || PixelColumn(v, ratio) != column) break;
    const double value = GetZValue(v, y);
    // The strict comparison keeps the leftmost of equal maxima: with the values 3, 7, 7 the second
    // item is returned.
    if (value > best) {
      best = value;
      bestX = v;
    }
  }
  return bestX;
}

void C3dSpecBaseWnd::GetCells(double y, const float* values, std::vector<Cell>& cells) {
  GetCells(y, values, cells, IsMoreXDataThenPixels() ? GetPxlToXUnitRatio() : 0.0);
}

// Turns one spectrum into the cells to draw: one per item, or one per pixel column when merge, the
// pixels per item, is above 0. The cells keep the first and last item they cover, and the greatest
// value. Both the density rows and the amplitude traces are built from this list.
void C3dSpecBaseWnd::GetCells(double y, const float* values, std::vector<Cell>& cells, double merge) {
  cells.clear();
  const UINT columns = Columns();
  if (columns == 0 || !values) return;
  const bool merging = merge > 0;
  const double ratio = merge;
  // The array holds only the values of view positions inside the data, so it has an index of its
  // own. With a view from 0 and data from 5 in steps of 1, the first five positions read nothing
  // and position 5 reads element 0.
  size_t element = 0;
  double x = m_dXMin;
  UINT k = 0;
  while (k < columns) {
    Cell cell;
    cell.first = cell.last = k;
    cell.firstX = cell.lastX = x;
    ++k;
    const double first = x;
    x += m_dXDataStep;
    if (IsXYValid(first, y)) {
      cell.hasValue = true;
      cell.value = values[element++];
      if (merging) {
        const long long column = PixelColumn(first, ratio);
        // Takes in the following items as long as they are in the view and in the data and end in
        // the same pixel column. Each item taken moves the position and the array index together;
        // otherwise all later values would be shifted.
        while (k < columns && x <= m_dXMax && x <= m_dXDataMax && PixelColumn(x, ratio) == column) {
          cell.value = std::max(cell.value, static_cast<double>(values[element++]));
          cell.last = k++;
          cell.lastX = x;
          x += m_dXDataStep;
        }
      }
    }
    cells.push_back(cell);
  }
}

// ---------------------------------------------------------------------------------------------------------
// The scroll bar

void C3dSpecBaseWnd::UpdateScrollSettings() {
  KVT_ASSERT(m_bVScroll, kBase3DUnit);
  if (!m_bVScroll || !::IsWindow(m_hWnd)) return;
  const int first = DYTonY(m_dYMin);
  const int last = DYTonY(m_dYMax);
  const int dfirst = DYTonY(m_dYDataMin);
  const int dlast = DYTonY(m_dYDataMax);
  // The whole of the data is in view. An empty scroll range takes the bar away.
  if (dfirst >= first && last >= dlast) {
    SetScrollRange(SB_VERT, 0, 0, TRUE);
    return;
  }
  int min = dfirst;
  // The thumb position is the number of the first visible row, so the range must end one view
  // length before the last row. Data rows 0 to 99 with rows 20 to 29 in view give the range 0 to
  // 90 and position 20.
  int max = dlast - (last - first);
  // A view that sticks out before or after the data has a first row outside the range just
  // computed. The range is widened to it, so that the thumb can stand at the true position.
  if (first < dfirst)
    min = first;
  else if (dlast < last)
    max = first;
  // Set without drawing, so that the bar is drawn once, with the new position.
  SetScrollRange(SB_VERT, min, max, FALSE);
  SetScrollPos(SB_VERT, first, TRUE);
}

void C3dSpecBaseWnd::OnVScroll(UINT code, UINT position, CScrollBar*) {
  if (!m_bVScroll) return;
  const int p = GetScrollPos(SB_VERT);
  int min = 0;
  int max = 0;
  GetScrollRange(SB_VERT, &min, &max);
  const int span = DYTonY(m_dYMax) - DYTonY(m_dYMin);
  // A line step is a tenth of the visible rows and at least one: 30 rows in view give a span of 29
  // and a line step of 3. A page step is span + 1, here 30 rows, so two pages share no row.
  const int line = std::max((span + 1) / 10, 1);
  int next = p;
  switch (code) {
    case SB_LINEUP:
      if (p == min) return;
      next = std::max(p - line, min);
      break;
    case SB_LINEDOWN:
      if (p == max) return;
      next = std::min(p + line, max);
      break;
    case SB_PAGEUP:
      if (p == min) return;
      next = std::max(p - span - 1, min);
      break;
    case SB_PAGEDOWN:
      if (p == max) return;
      next = std::min(p + span + 1, max);
      break;
    case SB_THUMBPOSITION:
      next = static_cast<int>(position);
      break;
    case SB_TOP:
      if (p == min) return;
      next = min;
      break;
    case SB_BOTTOM:
      if (p == max) return;
      next = max;
      break;
    // Dragging the thumb ends up here until it is released; the view moves once, at
    // SB_THUMBPOSITION.
    default:
      return;
  }
  // Both ends move by the same number of rows, which keeps the length of the view. SetYRange also
  // sets the new thumb position, so it is not done here.
  SetYRange(NYTodY(next), NYTodY(next + span));
}

int C3dSpecBaseWnd::ScrollCodeOfKey(UINT key) {
  switch (key) {
    case VK_PRIOR:
      return SB_PAGEUP;
    case VK_NEXT:
      return SB_PAGEDOWN;
    case VK_END:
      return SB_BOTTOM;
    case VK_HOME:
      return SB_TOP;
    case VK_UP:
      return SB_LINEUP;
    case VK_DOWN:
      return SB_LINEDOWN;
    default:
      return -1;
  }
}

void C3dSpecBaseWnd::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  const int code = ScrollCodeOfKey(key);
  // The position 0 plays no part, because it is read only for the thumb and no key maps to the
  // thumb. The base class gets the key in any case.
  if (m_bVScroll && code >= 0) OnVScroll(static_cast<UINT>(code), 0, nullptr);
  CWnd::OnKeyDown(key, repeat, flags);
}

// ---------------------------------------------------------------------------------------------------------
// Scales and bands

void C3dSpecBaseWnd::CDSASetColorScale(UINT count, const COLORREF* colours) {
  KVT_ASSERT(count > 0 && colours, kBase3DUnit);
  if (SetDensityScale(m_uNumCDSAColScale, m_pcrCDSAColScale, m_pCDSAColBrush, count, colours)) Repaint(TRUE);
}

void C3dSpecBaseWnd::CDSASetGrayScale(UINT count, const COLORREF* colours) {
  KVT_ASSERT(count > 0 && colours, kBase3DUnit);
  if (SetDensityScale(m_uNumCDSAGrayScale, m_pcrCDSAGrayScale, m_pCDSAGrayBrush, count, colours)) Repaint(TRUE);
}

void C3dSpecBaseWnd::CDSAGetColorScale(COLORREF* colours) const {
  // The caller's array must hold as many entries as the current scale; the count is not passed and
  // cannot be checked here.
  std::copy_n(m_pcrCDSAColScale, m_uNumCDSAColScale, colours);
}

void C3dSpecBaseWnd::CDSAGetGrayScale(COLORREF* colours) const {
  std::copy_n(m_pcrCDSAGrayScale, m_uNumCDSAGrayScale, colours);
}

UINT C3dSpecBaseWnd::CDSAColorIndex(double v) const {
  const UINT n = (m_dwStyle & S3DS_COLOR) ? m_uNumCDSAColScale : m_uNumCDSAGrayScale;
  if (n == 0) return 0;
  // The two limit tests also keep equal limits away from the division below, since any value then
  // meets one of them.
  if (v >= m_dCDSAZMax) return n - 1;
  if (!(v > m_dCDSAZMin)) return 0;
  const double entry = std::trunc((v - m_dCDSAZMin) * n / (m_dCDSAZMax - m_dCDSAZMin));
  // Rounding just below the upper limit can produce n itself, which would be one past the last
  // brush.
  return entry < n ? static_cast<UINT>(entry) : n - 1;
}

void C3dSpecBaseWnd::FreeBands() {
  delete[] m_pdBandLimits;
  delete[] m_pcrBandColors;
  delete[] m_pBandPens;
  m_pdBandLimits = nullptr;
  m_pcrBandColors = nullptr;
  m_pBandPens = nullptr;
  // With the pointers null and the count 0, GetPenIndex gives -1 and traces keep the pen of the
  // context. A second call has nothing left to free.
  m_uNumBands = 0;
}

void C3dSpecBaseWnd::AGSetBandColors(UINT count, const double* limits, const COLORREF* colours) {
  FreeBands();
  if (count > 0 && colours) {
    m_uNumBands = count;
    // The limits separate neighbouring bands, so there is one fewer than there are colours.
    // Several colours without limits are accepted, and GetPenIndex then uses the first band
    // throughout.
    if (count >= 2 && limits) m_pdBandLimits = new double[count - 1];
    if (m_pdBandLimits) std::copy_n(limits, count - 1, m_pdBandLimits);
    m_pcrBandColors = new COLORREF[count];
    m_pBandPens = new CPen[count];
    for (UINT i = 0; i < count; ++i) {
      m_pcrBandColors[i] = colours[i];
      m_pBandPens[i].CreatePen(PS_SOLID, 1, colours[i]);
    }
  }
  Repaint(TRUE);
}

void C3dSpecBaseWnd::AGGetBandColors(double* limits, COLORREF* colours) const {
  if (m_pdBandLimits && limits) std::copy_n(m_pdBandLimits, m_uNumBands - 1, limits);
  if (m_pcrBandColors && colours) std::copy_n(m_pcrBandColors, m_uNumBands, colours);
}

// Finds the band pen for an X value; -1 means that the pen in the context is to stay. A limit
// belongs to the band above it: with limits 4 and 8, 3.9 is in band 0, 4 in band 1 and 8 in band
// 2.
int C3dSpecBaseWnd::GetPenIndex(double x) const {
  if ((m_dwStyle & S3DS_NOBANDPENS) || m_uNumBands == 0) return -1;
  if (m_uNumBands == 1 || !m_pdBandLimits) return 0;
  for (UINT i = 0; i + 1 < m_uNumBands; ++i)
    if (m_pdBandLimits[i] > x) return static_cast<int>(i);
  return static_cast<int>(m_uNumBands - 1);
}

// ---------------------------------------------------------------------------------------------------------
// Geometries and the refresh of one spectrum

BOOL C3dSpecBaseWnd::SetMapModes(CDC* dc, UINT nx, UINT ny) {
  const CRect client = Client();
  const bool xBand = (m_dwStyle & S3DS_XAXIS) != 0;
  const bool yBand = (m_dwStyle & S3DS_YAXIS) != 0;
  KVT_ASSERT(!(xBand && m_uXAxisPlacement == 0) && !(yBand && m_uYAxisPlacement == 0), kBase3DUnit);
  // All tests come before the first change to the context, so after FALSE its mapping is as it
  // was. The bands must leave at least one pixel of plot in both directions.
  if (client.Width() <= 0 || client.Height() <= 0) return FALSE;
  if (xBand && m_uXAxisPlacement >= static_cast<UINT>(client.Height())) return FALSE;
  if (yBand && m_uYAxisPlacement >= static_cast<UINT>(client.Width())) return FALSE;
  if (nx == 0 || ny == 0) return FALSE;
  // The mode has to be set first: window and viewport extents are ignored in MM_TEXT.
  dc->SetMapMode(MM_ANISOTROPIC);
  dc->SetWindowExt(static_cast<int>(nx), static_cast<int>(ny));
  dc->SetViewportExt(PlotWidth(), PlotHeight());
  dc->SetViewportOrg(yBand ? static_cast<int>(m_uYAxisPlacement) : 0, 0);
  return TRUE;
}

// A mapping of one logical unit per pixel with the origin at the corner of the plot. Besides the
// traces, the amplitude cursor and the sections of both graph kinds are drawn in it.
BOOL C3dSpecBaseWnd::SetAmpMapModes(CDC* dc) {
  const int width = std::max(PlotWidth(), 1);
  const int height = std::max(PlotHeight(), 1);
  return SetMapModes(dc, static_cast<UINT>(width), static_cast<UINT>(height));
}

void C3dSpecBaseWnd::EvalZ(double y, double yNext, double& zLow, double& zHigh) const {
  RowZWindow(y, yNext, m_dAGZMin, m_dAGZMax, m_dYMin, m_dYMax, zLow, zHigh);
}

// Finds the Z values at the bottom and top edge of the whole plot such that zMin to zMax just
// fills the band of row y. With 4 rows and a scale of 0 to 100, row 1 gets -200 to 200; in a plot
// 400 pixels high its values 0 and 100 then fall on 200 and 100, the edges of its band. A trace
// may thus rise beyond its band without being cut there.
void C3dSpecBaseWnd::RowZWindow(double y, double y2, double zMin, double zMax, double first, double last,
                                double& zLow, double& zHigh) const {
  const double span = zMax - zMin;
  const double d = y2 - y;
  // A step of 0 leaves one row, which takes the whole plot; the division below would not be
  // possible.
  if (d == 0) {
    zLow = zMin;
    zHigh = zMax;
    return;
  }
  zHigh = zMin + (y2 - first) * span / d;
  zLow = zMax - (last + m_dYDataStep - y) * span / d;
}

int C3dSpecBaseWnd::ConvertdXToX(CDC* dc, double x) { return XPixel(x, dc->GetWindowExt().cx); }

int C3dSpecBaseWnd::ConvertdZToY(CDC* dc, double z, double zLow, double zHigh) {
  return ZPixel(z, zLow, zHigh, dc->GetWindowExt().cy);
}

int C3dSpecBaseWnd::XPixel(double x, int width) {
  const UINT columns = Columns();
  if (columns == 0 || !(m_dXDataStep > 0)) return 0;
  const double w = static_cast<double>(width) / columns;
  // The added half puts the point in the middle of its column: with 10 columns over 400 pixels,
  // the item with index 2 lies at 2 * 40 + 20 = 100.
  return static_cast<int>(std::trunc((x - m_dXMin) / m_dXDataStep * w + w / 2));
}

int C3dSpecBaseWnd::ZPixel(double z, double zLow, double zHigh, int height) {
  const double h = height;
  const double d = zHigh - zLow;
  if (!(d > 0)) return 0;
  if (z > zHigh) return static_cast<int>(std::trunc(-h * (z - zHigh) / d));
  // The - 1 puts the lowest value on the last pixel row of the plot, at h - 1; at h it would be
  // outside. Smaller values lie further down, and those above zHigh get negative rows over the
  // plot.
  if (z <= zLow) return static_cast<int>(std::trunc(h + h * (zLow - z) / d - 1));
  return static_cast<int>(std::trunc(h - (z - zLow) * h / d));
}

void C3dSpecBaseWnd::CDSARefreshYDataRegion(double y) {
  if (!::IsWindow(m_hWnd) || !m_bDataValid || (m_dwStyle & S3DS_AG)) return;
  if (!(y >= m_dYDataMin && y <= m_dYDataMax && y >= m_dYMin && y <= m_dYMax) || !(m_dYDataStep > 0)) return;
  UINT nx = 0;
  UINT ny = 0;
  GetLogicalNet(nx, ny);
  CRect row;
  {
    CClientDC dc(this);
    if (!SetMapModes(&dc, nx, ny)) return;
    const int n = static_cast<int>((y - m_dYMin) / m_dYDataStep);
    // The row in the two-units-per-row net that DoDrawCDSAPlot uses. LPtoDP then rounds as the
    // drawing does.
    row = CRect(0, 2 * n, static_cast<int>(nx), 2 * n + 2);
    dc.LPtoDP(&row);
  }
  // One pixel more above and below covers the rounding at the borders with the neighbouring rows.
  row.top -= 1;
  row.bottom += 1;
  InvalidateRect(&row, TRUE);
}

// Invalidates the strip that the trace of one spectrum covers. A trace can reach over the bands of
// other rows, so the strip is found from its values and not from the height of the row.
void C3dSpecBaseWnd::AGRefreshYDataRegion(double y) {
  if (!::IsWindow(m_hWnd) || !m_bDataValid || (m_dwStyle & S3DS_CDSA)) return;
  if (!(y >= m_dYDataMin && y <= m_dYDataMax && y >= m_dYMin && y <= m_dYMax)) return;
  CRect strip;
  {
    CClientDC dc(this);
    if (!SetAmpMapModes(&dc)) return;
    double zLow = 0;
    double zHigh = 0;
    EvalZ(y, y + m_dYDataStep, zLow, zHigh);
    const float* values = GetSpectrum(y);
    KVT_ASSERT(values != nullptr, kBase3DUnit);
    if (!values) return;
    const UINT count = GetXRangeSize();
    int top = 0;
    // A bottom above the top stands for no value yet. The first value sets both, and from then on
    // the strip only grows.
    int bottom = -1;
    size_t element = 0;
    double x = m_dXMin;
    for (UINT k = 0; k < count; ++k, x += m_dXDataStep) {
      if (!IsXYValid(x, y)) continue;
      const int row = ConvertdZToY(&dc, values[element++], zLow, zHigh);
      if (bottom < top) {
        top = bottom = row;
      } else {
        top = std::min(top, row);
        bottom = std::max(bottom, row);
      }
    }
    // No displayed X value of the spectrum lies in the data: nothing of it is drawn.
    if (bottom < top) return;
    strip = CRect(0, top, dc.GetWindowExt().cx, bottom);
    dc.LPtoDP(&strip);
  }
  strip.top -= 1;
  strip.bottom += 1;
  InvalidateRect(&strip, TRUE);
}

// ---------------------------------------------------------------------------------------------------------
// The axes

void C3dSpecBaseWnd::RedrawCoordinates(CDC* dc, UINT columns, UINT rows) {
  // The axes are drawn in client pixels over the bands and the plot. The mapping of the caller is
  // not restored, so anything drawn in the plot afterwards has to set its mapping again.
  dc->SetMapMode(MM_TEXT);
  dc->SetViewportOrg(0, 0);
  const CRect client = Client();
  Axes axes;
  axes.width = client.right;
  axes.height = client.bottom;
  axes.xBand = static_cast<int>(m_uXAxisPlacement);
  axes.yBand = static_cast<int>(m_uYAxisPlacement);
  axes.tickDown = axes.tickLeft = kTick;
  axes.yFirst = m_dYMin;
  axes.gridRows = axes.rows = rows;
  DrawAxes(dc, axes, columns);
}

void C3dSpecBaseWnd::DrawAxes(CDC* dc, const Axes& axes, UINT columns) {
  const bool xBand = (m_dwStyle & S3DS_XAXIS) != 0;
  const bool yBand = (m_dwStyle & S3DS_YAXIS) != 0;
  if (!xBand && !yBand) return;
  const int W = axes.width;
  const int H = axes.height;
  const int xh = axes.xBand;
  const int yw = axes.yBand;
  const bool clear = !axes.paper;
  // The axes use the window's own font, on paper as well. When the window has none, the font in
  // the context stays.
  CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0)));
  CFont* previousFont = font ? dc->SelectObject(font) : nullptr;
  // Clearing the band also clears the pixel row of the axis line, so the band comes before the
  // lines and ticks.
  if (xBand) DrawXBand(dc, axes);
  if (xBand && yBand) {
    if (clear) {
      // Clears the four pixel columns between the row labels and the axis line at yw - 1, where
      // old ticks would otherwise remain. Paper starts blank and needs none of this.
      dc->PatBlt(yw - 5, 0, 4, H, PATCOPY);
      dc->PatBlt(0, H - xh - 1, yw, xh + 1, PATCOPY);
    }
    dc->MoveTo(yw - 1, 0);
    dc->LineTo(yw - 1, H - xh);
    dc->LineTo(W, H - xh);
  } else if (xBand) {
    Tick(dc, 0, H - xh, W, H - xh);
  } else {
    if (clear) dc->PatBlt(yw - 5, 0, 4, H, PATCOPY);
    Tick(dc, yw - 1, 0, yw - 1, H);
  }
  if (xBand) DrawXTicks(dc, axes, columns);
  if (yBand) {
    const int plotHeight = xBand ? H - xh : H;
    DrawYTicks(dc, axes, plotHeight);
    DrawRowLabels(dc, axes, plotHeight);
  }
  if (previousFont) dc->SelectObject(previousFont);
}

void C3dSpecBaseWnd::DrawXBand(CDC* dc, const Axes& axes) {
  const int W = axes.width;
  const int H = axes.height;
  const int xh = axes.xBand;
  const int left = (m_dwStyle & S3DS_YAXIS) ? axes.yBand : 0;
  const bool clear = !axes.paper;
  if (!(m_dwStyle & S3DS_CDSA)) {
    if (clear) dc->PatBlt(0, H - xh, W, xh, PATCOPY);
    return;
  }
  if (clear) dc->PatBlt(0, H - xh, W, xh / 3, PATCOPY);
  const bool colour = (m_dwStyle & S3DS_COLOR) != 0;
  const UINT m = colour ? m_uNumCDSAColScale : m_uNumCDSAGrayScale;
  CBrush* brushes = colour ? m_pCDSAColBrush : m_pCDSAGrayBrush;
  if (m > 0) {
    // An entry is at least one pixel wide. With more entries than pixels the last ones fall beyond
    // the right edge and are not seen.
    const double q = std::max(static_cast<double>(W - left) / m, 1.0);
    for (UINT i = 0; i < m; ++i) {
      // The left edge is cut to a whole pixel, so the entry is made one pixel wider to leave no
      // gap. Three entries over 100 pixels start at 0, 33 and 66 and are 34 wide; the next entry
      // paints over the extra pixel.
      const CRect entry(CPoint(static_cast<int>(i * q) + left, H - 2 * xh / 3),
                        CSize(static_cast<int>(q) + 1, xh / 3));
      dc->FillRect(&entry, &brushes[i]);
    }
  }
  if (clear)
    dc->PatBlt(0, H - xh / 3, W, xh / 3, PATCOPY);
  else
    Tick(dc, left, H - xh / 3, W - 1, H - xh / 3);
  if (!(m_dwStyle & S3DS_XLABELS)) return;
  const int t = axes.tickDown;
  Tick(dc, left, H - xh / 3, left, H - xh / 3 + t);
  Tick(dc, W - 1, H - xh / 3, W - 1, H - xh / 3 + t);
  // Equal limits describe no scale, so the end ticks stay without numbers.
  if (m_dCDSAZMax == m_dCDSAZMin) return;
  // The temporary string lives until TextAt returns, which is long enough for the pointer passed
  // on.
  TextAt(dc, left, H - xh / 3 + t, TA_LEFT | TA_TOP, ZLimitText(m_dCDSAZMin));
  TextAt(dc, W - 1, H - xh / 3 + t, TA_RIGHT | TA_TOP, ZLimitText(m_dCDSAZMax));
}

void C3dSpecBaseWnd::DrawXTicks(CDC* dc, const Axes& axes, UINT columns) {
  const UINT n = m_uNumXTicks;
  if (n == 0 || columns == 0) return;
  const int W = axes.width;
  const int y = axes.height - axes.xBand;
  const int t = axes.tickDown;
  const bool yBand = (m_dwStyle & S3DS_YAXIS) != 0;
  const int left = yBand ? axes.yBand : 0;
  // With the Y band the ticks stand a pixel left of the columns' centres; on the screen the last one too.
  const int shift = yBand ? -1 : 0;
  const int lastShift = axes.paper ? 0 : -1;
  // Integer width of a column; it becomes 0 when there are more columns than pixels, and the end
  // ticks then stand at the edges of the plot.
  const int N = (W - left) / static_cast<int>(columns);
  // One tick has no neighbour to measure a distance to; the fixed 1 avoids a division by zero.
  const int d = n == 1 ? 1 : (W - left - N) / static_cast<int>(n - 1);
  const bool labels = (m_dwStyle & S3DS_XLABELS) != 0;
  for (UINT k = 0; k < n; ++k) {
    // The first tick is the left end, the second the right end, and the rest are spread between
    // them from the left. With 5 ticks over 0 to 20 the labels come in the order 0, 20, 5, 10, 15,
    // which makes a count of 2 label just the two ends.
    int x = 0;
    if (k == 0)
      x = left + N / 2 + shift;
    else if (k == 1)
      x = W - N / 2 + lastShift;
    else
      x = left + N / 2 + static_cast<int>(k - 1) * d + shift;
    Tick(dc, x, y, x, y + t);
    if (!labels) continue;
    if (k == 0)
      TextAt(dc, x, y + t, TA_LEFT | TA_TOP, FormatXValue(m_dXMin));
    else if (k == 1)
      TextAt(dc, W - N / 2, y + t, TA_RIGHT | TA_TOP, FormatXValue(m_dXMax));
    else
      TextAt(dc, x, y + t, TA_CENTER | TA_TOP, FormatXValue(m_dXMin + (k - 1) * (m_dXMax - m_dXMin) / (n - 1)));
  }
}

void C3dSpecBaseWnd::DrawYTicks(CDC* dc, const Axes& axes, int plotHeight) {
  const UINT n = m_uNumYTicks;
  const UINT rows = axes.gridRows;
  if (n == 0 || rows == 0) return;
  const int x = axes.yBand - 1;
  const double p = static_cast<double>(plotHeight) / rows;
  // Distance between ticks when the first and last stand in the middle of their rows. With 10 rows
  // over 400 pixels and 4 ticks, p is 40 and e is 120, so the ticks are at 20, 380, 140 and 260,
  // in the same order of ends first as on the X axis.
  const double e = n == 1 ? 1.0 : (plotHeight - p) / (n - 1);
  for (UINT k = 0; k < n; ++k) {
    int y = 0;
    if (k == 0)
      y = static_cast<int>(p) / 2;
    else if (k == 1)
      y = static_cast<int>(plotHeight - p / 2);
    else
      y = static_cast<int>(p / 2 + (k - 1) * e);
    Tick(dc, x, y, x - axes.tickLeft, y);
  }
}

void C3dSpecBaseWnd::DrawRowLabels(CDC* dc, const Axes& axes, int plotHeight) {
  const int H = axes.height;
  const int width = axes.yBand - 5;
  const bool paper = axes.paper;
  if (!(m_dwStyle & S3DS_YLABELS)) {
    if (!paper) dc->PatBlt(0, 0, width, H, PATCOPY);
    return;
  }
  if (axes.gridRows == 0) return;
  // The narrowed clip region lasts for the labels only; RestoreDC gives the caller its own back.
  const int saved = dc->SaveDC();
  CRgn band;
  if (paper) {
    band.CreateRectRgnIndirect(&axes.labelClip);
    dc->SelectClipRgn(&band);
  } else {
    // Intersecting keeps the update region of a paint in force, where selecting a new region would
    // replace the limit set so far.
    dc->IntersectClipRect(0, 0, width, H);
  }
  const double p = static_cast<double>(plotHeight) / axes.gridRows;
  TEXTMETRIC metrics{};
  dc->GetTextMetrics(&metrics);
  const int offset = (metrics.tmHeight + metrics.tmExternalLeading) / 2;
  // On the screen the label stays within its row.
  const int o = paper ? offset : std::min(offset, static_cast<int>(p / 2));
  // The text hangs by its bottom edge, so half its height is added to the middle of the row to
  // centre it. With rows 20 pixels high and text of 16, row 2 has its middle at 50 and the text
  // ends at 58.
  dc->SetTextAlign(TA_LEFT | TA_BOTTOM);
  // Before data has arrived the labels are shown only if SetYDataRange was told that none is there
  // yet.
  const bool labelled = m_bDataValid || m_bNoDataYet;
  // Paper is blank: no clearing, and the annotated rows' labels are not widened.
  for (int pass = 0; pass < (paper ? 1 : 2); ++pass) {
    double y = axes.yFirst;
    for (UINT r = 0; r < axes.rows; ++r, y += m_dYDataStep) {
      const int top = static_cast<int>(p * r);
      // Rows after the end of the data have no label. One rectangle clears the rest of the band,
      // and the pass is over.
      if (y > m_dYDataMax || !labelled) {
        if (pass == 0 && !paper) dc->PatBlt(0, top - 1, width, H - top + 1, PATCOPY);
        break;
      }
      const int at = static_cast<int>(o + r * p + p / 2);
      if (pass == 0) {
        // The clearing of a row starts a pixel higher and could cut into a label drawn before.
        // Annotated labels are therefore written again in the second pass, after all clearing is
        // done.
        if (!paper) dc->PatBlt(0, top - 1, width, static_cast<int>(p) + 1, PATCOPY);
        const char* text = FormatYValue(y);
        dc->TextOut(0, at, text, static_cast<int>(std::strlen(text)));
        continue;
      }
      // An annotated row's label again, widened with blanks to the band.
      CString text = FormatYValue(y);
      if (!IsAnnotation(y) || text.IsEmpty()) continue;
      // The second condition ends the loop when one more blank no longer widens the text; without
      // it such a font would keep the loop running.
      for (int previous = -1, now = dc->GetTextExtent(text, text.GetLength()).cx;
           now < axes.yBand && now > previous; previous = now, now = dc->GetTextExtent(text, text.GetLength()).cx)
        text += ' ';
      dc->TextOut(0, at, text);
    }
  }
  if (paper) dc->SelectClipRgn(nullptr);
  dc->RestoreDC(saved);
}

// ---------------------------------------------------------------------------------------------------------
// Painting and the density plot

void C3dSpecBaseWnd::OnPaint() {
  CPaintDC dc(this);
  // The paint context has already validated the update region, so leaving here with a fresh
  // Invalidate brings one more paint message, this time for the whole window.
  if (CorrectPaintRect(&dc)) {
    // The next paint covers everything.
    Invalidate(FALSE);
    return;
  }
  if (IsIconic()) return;
  if (m_dwStyle & S3DS_CDSA)
    DrawCDSAGraph(&dc);
  else
    DrawAmpGraph(&dc);
  // The section comes last, over the finished plot, since exclusive-or needs its background in
  // place. An outline takes precedence over a marked section.
  if (m_bSectionOutline)
    DoPaintingSection(&dc, m_dSectionStart, m_dSectionEnd, 1);
  else if (m_bSectionMarked)
    DoPaintingSection(&dc, m_dSectionStart, m_dSectionEnd, 0);
}

// Decides whether a partial paint is to be replaced by a full one. That is so when the view ends
// at the newest row, the paint rectangle spans neither the full width nor the full height, a
// corner of the window is visible, and the rectangle is higher than one row.
BOOL C3dSpecBaseWnd::CorrectPaintRect(CPaintDC* dc) {
  const double s = m_dYDataStep;
  const UINT rows = Rows();
  // Applies only while the view ends at the last row of data, within half a step; this is the
  // state in which SetYRange scrolls the pixels.
  if (rows == 0 || !(std::fabs(m_dYDataMax - m_dYMax) <= s / 2)) return FALSE;
  const CRect paint(dc->m_ps.rcPaint);
  const CRect client = Client();
  if (paint.EqualRect(&client) || (paint.left == client.left && paint.right == client.right) ||
      (paint.top == client.top && paint.bottom == client.bottom))
    return FALSE;
  // The window is not covered at one of its corners (the client's corner pixels).
  bool uncovered = false;
  for (CPoint corner : {CPoint(client.right - 1, 0), CPoint(client.right - 1, client.bottom - 1),
                        CPoint(0, client.bottom - 1)}) {
    ClientToScreen(&corner);
    const CWnd* at = CWnd::WindowFromPoint(corner);
    uncovered = uncovered || (at && at->m_hWnd == m_hWnd);
  }
  if (!uncovered) return FALSE;
  const double h = static_cast<double>(PlotHeight()) / rows;
  // A rectangle no higher than a row and a pixel is the usual repaint of one new row and goes on
  // as it is.
  return static_cast<int>(h + 1) < paint.Height();
}

void C3dSpecBaseWnd::DrawCDSAGraph(CPaintDC* dc) {
  KVT_ASSERT(m_dCDSAZMax != m_dCDSAZMin, kBase3DUnit);
  UINT nx = 0;
  UINT ny = 0;
  GetLogicalNet(nx, ny);
  if (!SetMapModes(dc, nx, ny)) return;
  const CRect update(dc->m_ps.rcPaint);
  DoDrawCDSAPlot(dc, &update, nx, ny);
  RedrawCoordinates(dc, nx / 2, ny / 2);
}

void C3dSpecBaseWnd::PaintWithoutData(CDC* dc, const CRect* update) {
  // The update rectangle is in device units while PatBlt works in the mapping set by the caller,
  // hence the conversion.
  CRect logical(*update);
  dc->DPtoLP(&logical);
  dc->PatBlt(logical.left, logical.top, logical.Width(), logical.Height(), PATCOPY);
  const CRect plot = PlotRect();
  ValidateRect(&plot);
}

// Draws one density row for the screen or, with a null update rectangle, for paper. The brush
// selected in the context and lastEntry describe the same thing, with -1 for the former brush.
// They are handed from row to row, so a brush is selected only where the colour changes.
BOOL C3dSpecBaseWnd::DrawCDSARow(CDC* dc, double y, const float* values, int top, double merge,
                                 const CRect* update, CBrush* brushes, CBrush* former, int& lastEntry,
                                 int& edgeLeft) {
  // A merged cell has to cover a whole pixel. With 0.4 pixels per item a pixel takes 2.5 items;
  // the formula gives 3 items or 6 units, which is 1.2 pixels.
  const int runWidth = merge > 0 ? 2 * static_cast<int>(1 / merge + 1) : 2;
  double edge = 0;
  const bool edgeInRange = EdgeOfLastSpectrum(edge) != FALSE;
  bool edgePlaced = false;
  std::vector<Cell> cells;
  GetCells(y, values, cells, merge);
  for (const Cell& cell : cells) {
    const int entry = cell.hasValue ? static_cast<int>(CDSAColorIndex(cell.value)) : -1;
    const bool single = cell.first == cell.last;
    // Looked up before the update test, so the mark's place is found even when its own cell needs
    // no painting.
    if (edgeInRange && !edgePlaced && CellHoldsEdge(cell, edge)) {
      edgePlaced = true;
      edgeLeft = 2 * static_cast<int>(cell.first);
    }
    if (update) {
      CRect device(2 * static_cast<int>(cell.first), top, 2 * static_cast<int>(cell.last) + 2, top + 2);
      dc->LPtoDP(&device);
      // Leaves before the brush is changed, so lastEntry still names the selected brush.
      if (!CRect().IntersectRect(&device, update)) continue;
    }
    if (entry != lastEntry) dc->SelectObject(entry >= 0 ? &brushes[entry] : former);
    dc->PatBlt(2 * static_cast<int>(cell.first), top, single ? 2 : runWidth, 2, PATCOPY);
    lastEntry = entry;
  }
  return edgePlaced ? TRUE : FALSE;
}

// The query names no row. Both users call it after they have fetched the spectrum of the row being
// drawn, and that order is to be kept. An edge up to half a step outside the view still counts,
// because it falls on an end column.
BOOL C3dSpecBaseWnd::EdgeOfLastSpectrum(double& edge) {
  if (!GetSpecEdgeMarkForLastY(edge)) return FALSE;
  KVT_ASSERT(edge >= m_dXDataMin && edge <= m_dXDataMax, kBase3DUnit);
  const double step = m_dXDataStep;
  return edge >= m_dXMin - step / 2 && edge <= m_dXMax + step / 2;
}

// A cell reaches half a step to both sides: with a step of 1, the cell at 5 holds 4.5 to 5.5 and a
// merged cell from 5 to 7 holds 4.5 to 7.5. An edge right between two cells fits both, and the
// callers take the first.
BOOL C3dSpecBaseWnd::CellHoldsEdge(const Cell& cell, double edge) const {
  const double step = m_dXDataStep;
  if (cell.first == cell.last) return std::fabs(cell.firstX - edge) <= step / 2;
  return edge >= cell.firstX - step / 2 && edge <= cell.lastX + step / 2;
}

void C3dSpecBaseWnd::DoDrawCDSAPlot(CDC* dc, const CRect* update, UINT nx, UINT ny) {
  if (!m_bDataValid) {
    PaintWithoutData(dc, update);
    return;
  }
  // The cursors are drawn by exclusive-or: erased before the cells and drawn again after them.
  const BOOL cellCursor = m_bCursorShown;
  const BOOL rowCursor = m_bCursor2Shown;
  if (cellCursor) HideCDSACursor();
  if (rowCursor) DisplayCDSACursor(0, m_dCursor2Y, TRUE);
  // Hiding cleared the flag although the cursor is only away for the time of the drawing, so both
  // flags get their earlier state back.
  m_bCursorShown = cellCursor;
  m_bCursor2Shown = rowCursor;
  const bool colour = (m_dwStyle & S3DS_COLOR) != 0;
  CBrush* brushes = colour ? m_pCDSAColBrush : m_pCDSAGrayBrush;
  if (!brushes) return;
  // Entry 0 is selected to agree with the starting value of lastEntry. Without it, cells of entry
  // 0 at the beginning would be drawn with the former brush.
  CBrush* former = dc->SelectObject(&brushes[0]);
  int lastEntry = 0;
  CBrush white;
  white.CreateSolidBrush(kWhite);
  const double merge = IsMoreXDataThenPixels() ? GetPxlToXUnitRatio() : 0.0;
  double y = m_dYMin;
  for (UINT r = 0; r < ny / 2; ++r, y += m_dYDataStep) {
    const int top = 2 * static_cast<int>(r);
    if (y < m_dYDataMin || y > m_dYDataMax) {
      // The white brush is exchanged back right after the row, because lastEntry must go on
      // describing the brush in the context.
      CBrush* kept = dc->SelectObject(&white);
      dc->PatBlt(0, top, static_cast<int>(nx), 2, PATCOPY);
      dc->SelectObject(kept);
      continue;
    }
    // A row outside the update rectangle keeps its cells, frame and edge mark as they are on the screen.
    CRect row(0, top, static_cast<int>(nx), top + 2);
    dc->LPtoDP(&row);
    if (!CRect().IntersectRect(&row, update)) continue;
    const float* values = GetSpectrum(y);
    KVT_ASSERT(values != nullptr, kBase3DUnit);
    if (!values) continue;
    int edgeLeft = 0;
    const BOOL edgePlaced = DrawCDSARow(dc, y, values, top, merge, update, brushes, former, lastEntry, edgeLeft);
    // The frame lies over the cells of its row, so it follows them.
    if (IsAnnotation(y)) DrawCDSAAnnotation(y, update);
    if (edgePlaced) {
      // The mark goes through a context of its own, so that neither the update region nor the plot limits
      // it.
      CPoint corner(edgeLeft, top);
      dc->LPtoDP(&corner);
      CClientDC window(this);
      CBrush mark;
      mark.CreateSolidBrush(colour ? kGreen : kBase3DRed);
      const CRect bar(corner, CSize(2, row.Height()));
      window.FillRect(&bar, &mark);
    }
  }
  // Takes the shared scale brush out of the context, so that none stays selected after the plot.
  dc->SelectObject(former);
  if (cellCursor) DisplayCDSACursor(m_dCursorX, m_dCursorY, FALSE);
  if (rowCursor) DisplayCDSACursor(0, m_dCursor2Y, TRUE);
}

void C3dSpecBaseWnd::DrawCDSAAnnotation(double y, const CRect* update) {
  const double step = m_dYDataStep;
  const UINT rows = Rows();
  if (rows == 0 || !(step > 0)) return;
  const int plotHeight = PlotHeight();
  double h = static_cast<double>(plotHeight) / rows;
  // While only the newest row's strip is repainted, the frame of the row above it stays as it is.
  if (std::fabs(m_dYDataMax - m_dYMax) < step / 2 && std::fabs(y + step - m_dYMax) < step / 2 &&
      update->Height() <= static_cast<int>(h + 1) && update->top > plotHeight - static_cast<int>(h + 3))
    return;
  CClientDC dc(this);
  UINT nx = 0;
  UINT ny = 0;
  GetLogicalNet(nx, ny);
  if (!SetMapModes(&dc, nx, ny)) return;
  const CSize viewport = dc.GetViewportExt();
  // Making the window extent equal to the viewport extent turns the units into pixels, while the
  // origin stays at the corner of the plot.
  dc.SetWindowExt(viewport);
  const int P = viewport.cx;
  int top = 0;
  AnnotatedRow(y, m_dYMin, rows, plotHeight, top, h);
  const int bottom = top + static_cast<int>(h) - 1;
  CPen pen(PS_INSIDEFRAME, 2, kYellow);
  CPen* previous = dc.SelectObject(&pen);
  const POINT outline[] = {{1, top + 1}, {P - 2, top + 1}, {P - 2, bottom}, {1, bottom}, {1, top + 1}};
  dc.Polyline(outline, 5);
  dc.SelectObject(previous);
}

// Gives the top pixel and the height of a row for the frames of annotated rows, on the screen and
// on paper.
void C3dSpecBaseWnd::AnnotatedRow(double y, double yFirst, UINT rows, int height, int& top, double& h) const {
  h = rows > 0 ? static_cast<double>(height) / rows : 0.0;
  int n = m_dYDataStep > 0 ? SaturatingCast<int>((y - yFirst) * 2 / m_dYDataStep) : 0;
  // The row is counted in half steps, and an odd count is rounded up. If rounding makes the
  // distance 2.9999 steps, the count is 5.9998, cut to 5 and raised to 6, which is row 3; a plain
  // cut would give row 2.
  if (n % 2) ++n;
  top = SaturatingCast<int>(n * h / 2);
  // Raised to one pixel only after the top was computed with the true height, since the larger
  // height would move the row.
  h = std::max(h, 1.0);
}

// ---------------------------------------------------------------------------------------------------------
// The amplitude graph

void C3dSpecBaseWnd::DrawAmpGraph(CPaintDC* dc) {
  // An amplitude Z scale with equal ends shows neither plot nor axes.
  if (m_dAGZMax == m_dAGZMin) return;
  const UINT columns = Columns();
  const UINT rows = Rows();
  if (columns == 0 || rows == 0 || !SetAmpMapModes(dc)) return;
  const CRect update(dc->m_ps.rcPaint);
  DoDrawAmpPlot(dc, &update, columns, rows);
  RedrawCoordinates(dc, columns, rows);
}

void C3dSpecBaseWnd::DoDrawAmpPlot(CDC* dc, const CRect* update, UINT columns, UINT rows) {
  if (!m_bDataValid) {
    PaintWithoutData(dc, update);
    return;
  }
  if (columns == 0 || rows == 0) return;
  const BOOL cellCursor = m_bCursorShown;
  const BOOL rowCursor = m_bCursor2Shown;
  if (cellCursor) DisplayAmpCursor(m_dCursorX, m_dCursorY, TRUE, FALSE);
  if (rowCursor) DisplayAmpCursor(0, m_dCursor2Y, FALSE, FALSE);
  m_bCursorShown = cellCursor;
  m_bCursor2Shown = rowCursor;
  CRgn clip;
  const BOOL clipped = ClipToPlot(dc, clip);
  CPen edgePen(PS_SOLID, 2, kBase3DRed);
  const CSize extent = dc->GetWindowExt();
  const int W = extent.cx;
  const double e = static_cast<double>(extent.cy) / rows;
  // The band of row i is cleared from one pixel below its upper edge, so the first pixel row of
  // the plot needs clearing by itself.
  dc->PatBlt(0, 0, W, 1, PATCOPY);
  // Holds the pen that was in the context before the first band pen, and band the index of the pen
  // selected now. Both run through all rows, so the original pen can be put back once at the end.
  CPen* kept = nullptr;
  int band = -1;
  const Sheet sheet = ScreenSheet(dc);
  double y = m_dYMin;
  for (UINT i = 0; i < rows; ++i, y += m_dYDataStep) {
    // The rows go from top to bottom, and each clears its own band before its trace is drawn. What
    // an upper trace left there disappears, while a lower trace may rise over the band above. The
    // clearing also precedes the test for data, so rows without data are blank.
    dc->PatBlt(0, static_cast<int>(i * e) + 1, W, static_cast<int>(e + 1), PATCOPY);
    if (y < m_dYDataMin || y > m_dYDataMax || !AGIsYToShow(y)) continue;
    double zLow = 0;
    double zHigh = 0;
    EvalZ(y, y + m_dYDataStep, zLow, zHigh);
    // Fills the area under the trace first. FALSE means fewer than two points, no usable area, or
    // an area outside the update rectangle; the trace is then left out too.
    if (!PaintAmpAnnotation(dc, update, y, columns, IsAnnotation(y))) continue;
    // The edge mark of a row below the last spectrum's goes through a context of its own.
    DrawAmpTrace(dc, sheet, y, zLow, zHigh, edgePen, m_dYDataMax >= m_dYMax, kept, band);
  }
  // The band pens belong to the window and may be deleted by AGSetBandColors, so none is left
  // selected.
  if (kept) dc->SelectObject(kept);
  if (m_bCursorShown) DisplayAmpCursor(m_dCursorX, m_dCursorY, TRUE, FALSE);
  if (m_bCursor2Shown) DisplayAmpCursor(0, m_dCursor2Y, FALSE, FALSE);
  if (clipped) dc->SelectClipRgn(nullptr);
}

// Turns cells into the points of a trace, at the position of the last item in the cell. The
// optional list tells which cell a point came from: after three cells without a value, point 0
// belongs to cell 3.
void C3dSpecBaseWnd::AmpPoints(const Sheet& sheet, const std::vector<Cell>& cells, double zLow, double zHigh,
                               std::vector<POINT>& points, std::vector<size_t>* pointCells) {
  points.clear();
  if (pointCells) pointCells->clear();
  for (size_t c = 0; c < cells.size(); ++c) {
    const Cell& cell = cells[c];
    if (!cell.hasValue) {
      // Positions outside the X data lie only before and after the trace.
      if (points.empty()) continue;
      break;
    }
    // Values beyond the window of Z values are held at its limits, so the trace runs along the
    // edge of the plot and not out of it.
    const double v = std::clamp(cell.value, zLow, zHigh);
    points.push_back(POINT{XPixel(cell.lastX, sheet.width), ZPixel(v, zLow, zHigh, sheet.height)});
    if (pointCells) pointCells->push_back(c);
  }
}

// Fills the area between a trace and its zero line, yellow for an annotated row and white
// otherwise. The fill covers traces drawn earlier, which makes the nearer row hide the one behind
// it, so it has to precede the line of its own trace.
BOOL C3dSpecBaseWnd::FillUnderTrace(CDC* dc, const Sheet& sheet, const CRect* update, double y, double zLow,
                                    double zHigh, BOOL annotated) {
  UINT inData = 0;
  double x = m_dXMin;
  for (UINT k = 0; k < Columns(); ++k, x += m_dXDataStep) inData += IsXYValid(x, y) ? 1 : 0;
  // A single point encloses no area.
  if (inData < 2) return FALSE;
  const float* values = GetSpectrum(y);
  KVT_ASSERT(values != nullptr, kBase3DUnit);
  if (!values) return FALSE;
  std::vector<Cell> cells;
  GetCells(y, values, cells, sheet.merge);
  std::vector<POINT> outline;
  AmpPoints(sheet, cells, zLow, zHigh, outline, nullptr);
  if (outline.empty()) return FALSE;
  const int zero = ZPixel(0, zLow, zHigh, sheet.height);
  // Kept apart in logical units, because the outline gets two more points and is then converted to
  // device units in place; the flat case below still needs the logical positions.
  const LONG firstX = outline.front().x;
  const LONG lastX = outline.back().x;
  outline.insert(outline.begin(), POINT{firstX, zero});
  outline.push_back(POINT{lastX, zero});
  // Regions are in device units.
  dc->LPtoDP(outline.data(), static_cast<int>(outline.size()));
  CRgn area;
  if (!area.CreatePolygonRgn(outline.data(), static_cast<int>(outline.size()), ALTERNATE)) return FALSE;
  if (update) {
    CRect box;
    if (area.GetRgnBox(&box) == NULLREGION || box.IsRectEmpty()) {
      // A flat trace: the pixel row just above the zero line.
      box = CRect(firstX, zero - 1, lastX, zero);
      dc->LPtoDP(&box);
      box.NormalizeRect();
    }
    // Only the screen passes a rectangle. The FALSE tells DoDrawAmpPlot that this row needs no
    // painting.
    if (!CRect().IntersectRect(&box, update)) return FALSE;
  }
  CBrush fill;
  fill.CreateSolidBrush(annotated ? kYellow : kWhite);
  dc->FillRgn(&area, &fill);
  return TRUE;
}

BOOL C3dSpecBaseWnd::PaintAmpAnnotation(CDC* dc, const CRect* update, double y, UINT, BOOL annotated) {
  double zLow = 0;
  double zHigh = 0;
  EvalZ(y, y + m_dYDataStep, zLow, zHigh);
  return FillUnderTrace(dc, ScreenSheet(dc), update, y, zLow, zHigh, annotated);
}

void C3dSpecBaseWnd::DrawAmpAnnotation(CDC* dc, double y, UINT columns, BOOL annotated) {
  PaintAmpAnnotation(dc, nullptr, y, columns, annotated);
}

// Collects the sizes that the shared trace helpers need, here from the mapping of the context;
// PrintSheet does the same for a page.
C3dSpecBaseWnd::Sheet C3dSpecBaseWnd::ScreenSheet(CDC* dc) {
  Sheet sheet;
  sheet.merge = IsMoreXDataThenPixels() ? GetPxlToXUnitRatio() : 0.0;
  const CSize extent = dc->GetWindowExt();
  sheet.width = extent.cx;
  sheet.height = extent.cy;
  sheet.edgeLength = 10;
  return sheet;
}

void C3dSpecBaseWnd::DrawAmpTrace(CDC* dc, const Sheet& sheet, double y, double zLow, double zHigh,
                                  CPen& edgePen, BOOL edgeOnDc, CPen*& kept, int& band) {
  const float* values = GetSpectrum(y);
  KVT_ASSERT(values != nullptr, kBase3DUnit);
  if (!values) return;
  double edge = 0;
  const bool edgeInRange = EdgeOfLastSpectrum(edge) != FALSE;
  bool edgeMarked = false;
  std::vector<Cell> cells;
  GetCells(y, values, cells, sheet.merge);
  std::vector<POINT> points;
  std::vector<size_t> pointCells;
  AmpPoints(sheet, cells, zLow, zHigh, points, &pointCells);
  const bool colour = (m_dwStyle & S3DS_COLOR) != 0;
  // Selects the band pen for an X value when it differs from the current one. Only the first pen
  // replaced is remembered, since the later ones are band pens themselves.
  auto selectBand = [&](double x) {
    if (!colour) return;
    const int index = GetPenIndex(x);
    if (index == -1 || index == band) return;
    CPen* previous = dc->SelectObject(&m_pBandPens[index]);
    if (!kept) kept = previous;
    band = index;
  };
  POINT last{0, 0};
  for (size_t p = 0; p < points.size(); ++p) {
    const POINT& point = points[p];
    const Cell& cell = cells[pointCells[p]];
    if (p == 0) {
      dc->MoveTo(point);
      selectBand(cell.lastX);
    } else if (point.x >= last.x) {
      selectBand(cell.lastX);
      dc->LineTo(point);
    } else {
      continue;
    }
    last = point;
    if (!edgeInRange || edgeMarked || !CellHoldsEdge(cell, edge)) continue;
    edgeMarked = true;
    if (edgeOnDc) {
      CPen* previous = dc->SelectObject(&edgePen);
      dc->MoveTo(point.x, point.y - sheet.edgeLength);
      // Ending the mark on the trace point puts the current position back there, so the next
      // segment continues from the right place.
      dc->LineTo(point);
      dc->SelectObject(previous);
    } else {
      // Neither the update region nor the clip region limits the mark.
      POINT line[2] = {{point.x, point.y - sheet.edgeLength}, point};
      dc->LPtoDP(line, 2);
      CClientDC window(this);
      CPen* previous = window.SelectObject(&edgePen);
      window.MoveTo(line[0]);
      window.LineTo(line[1]);
      window.SelectObject(previous);
    }
  }
}

// Draws the spectrum of the last row of the view outside a paint, after FollowByScrolling has
// moved the view. It takes its row from m_dYMax, so the view must be set before the call.
void C3dSpecBaseWnd::DrawLastAmpSpectra(CDC* dc) {
  const UINT columns = Columns();
  if (columns == 0 || !SetAmpMapModes(dc)) return;
  if (!m_bDataValid) {
    const CRect plot = PlotRect();
    ValidateRect(&plot);
    return;
  }
  CRgn clip;
  const BOOL clipped = ClipToPlot(dc, clip);
  CPen edgePen(PS_SOLID, 2, kBase3DRed);
  const double y = m_dYMax;
  double zLow = 0;
  double zHigh = 0;
  EvalZ(y, y + m_dYDataStep, zLow, zHigh);
  // The fill goes first, because it would cover the line of the trace.
  DrawAmpAnnotation(dc, y, columns, IsAnnotation(y));
  CPen* kept = nullptr;
  int band = -1;
  DrawAmpTrace(dc, ScreenSheet(dc), y, zLow, zHigh, edgePen, TRUE, kept, band);
  if (kept) dc->SelectObject(kept);
  if (m_bCursorShown) DisplayAmpCursor(m_dCursorX, m_dCursorY, TRUE, FALSE);
  if (clipped) dc->SelectClipRgn(nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Cursors

void C3dSpecBaseWnd::DisplayCDSACursor(double x, double y, BOOL row) {
  UINT nx = 0;
  UINT ny = 0;
  GetLogicalNet(nx, ny);
  CClientDC dc(this);
  if (!SetMapModes(&dc, nx, ny)) return;
  const double xStep = m_dXDataStep;
  const double yStep = m_dYDataStep;
  if (!(yStep > 0) || (!row && !(xStep > 0))) return;
  long long c = 0;
  if (!row) {
    c = static_cast<long long>((x - m_dXMin) * 2 / xStep);
    // Counted in half steps with odd counts raised, as for annotated rows, so a value just short
    // of its column does not slip to the one before.
    if (c % 2) ++c;
  }
  long long n = static_cast<long long>((y - m_dYMin) * 2 / yStep);
  if (n % 2) ++n;
  // Pixels of the plot area for the drawing.
  const CSize window = dc.GetWindowExt();
  const CSize viewport = dc.GetViewportExt();
  dc.SetWindowExt(viewport);
  const int P = viewport.cx;
  const int Q = viewport.cy;
  double w = row ? P - 2 : static_cast<double>(P) / (nx / 2);
  double h = static_cast<double>(Q) / (ny / 2);
  int left = static_cast<int>(c * w / 2);
  const int top = static_cast<int>(n * h / 2);
  // The unsigned comparison catches a negative position as well. Either way the frame goes to the
  // right end, so that its left line can be seen: in a plot 400 pixels wide, 399 becomes 398.
  if (static_cast<UINT>(left) >= static_cast<UINT>(P - 1)) left = P - 2;
  w = std::max(w, 1.0);
  h = std::max(h, 1.0);
  const int right = left + static_cast<int>(w);
  const int bottom = top + static_cast<int>(h);
  const int mix = dc.SetROP2(R2_XORPEN);
  // White under exclusive-or inverts the colour below, and the second drawing restores it exactly.
  CPen pen(PS_SOLID, 1, kWhite);
  CPen* previous = dc.SelectObject(&pen);
  const POINT outline[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
  dc.Polyline(outline, 5);
  dc.SelectObject(previous);
  dc.SetROP2(mix);
  dc.SetWindowExt(window);
  if (row) {
    m_bCursor2Shown = TRUE;
    m_dCursor2Y = y;
  } else {
    m_bCursorShown = TRUE;
    m_dCursorX = x;
    m_dCursorY = y;
  }
}

void C3dSpecBaseWnd::HideCDSACursor() {
  DisplayCDSACursor(m_dCursorX, m_dCursorY, FALSE);
  // The drawing call that erases the cursor sets the flag again, so it can be cleared only
  // afterwards.
  m_bCursorShown = FALSE;
}

// Toggles the amplitude cursor: the whole trace of row y unless markerOnly is set, and with marker
// a block at x. With marker it is recorded as the first cursor, without it as the row cursor.
// Erasing needs the same arguments and unchanged ranges, or the two drawings do not cancel.
void C3dSpecBaseWnd::DisplayAmpCursor(double x, double y, BOOL marker, BOOL markerOnly) {
  KVT_ASSERT(y >= m_dYDataMin && y <= m_dYDataMax, kBase3DUnit);
  if (marker) KVT_ASSERT(x >= m_dXDataMin && x <= m_dXDataMax, kBase3DUnit);
  if (Columns() == 0 || Rows() == 0) return;
  CClientDC dc(this);
  if (!SetAmpMapModes(&dc)) return;
  CRgn clip;
  const BOOL clipped = ClipToPlot(&dc, clip);
  double zLow = 0;
  double zHigh = 0;
  EvalZ(y, y + m_dYDataStep, zLow, zHigh);
  if (!markerOnly) {
    UINT inData = 0;
    double v = m_dXMin;
    for (UINT k = 0; k < Columns(); ++k, v += m_dXDataStep) inData += IsXYValid(v, y) ? 1 : 0;
    KVT_ASSERT(inData >= 1, kBase3DUnit);
    const float* values = inData >= 1 ? GetSpectrum(y) : nullptr;
    KVT_ASSERT(inData < 1 || values != nullptr, kBase3DUnit);
    if (values) {
      std::vector<Cell> cells;
      // Merges the items in the same way as the plot, so the line falls on the trace already
      // drawn.
      GetCells(y, values, cells);
      std::vector<POINT> points;
      AmpPoints(ScreenSheet(&dc), cells, zLow, zHigh, points, nullptr);
      if (points.size() >= 2) {
        const int mix = dc.SetROP2(R2_XORPEN);
        CPen pen(PS_SOLID, 1, kBase3DRed);
        CPen* previous = dc.SelectObject(&pen);
        dc.Polyline(points.data(), static_cast<int>(points.size()));
        dc.SelectObject(previous);
        dc.SetROP2(mix);
      }
    }
  }
  if (marker) {
    // Takes the maximum of the pixel column and the same limits as the trace, which puts the block
    // on the visible line.
    const double v = std::clamp(GetAmpForCursor(x, y), zLow, zHigh);
    CBrush cyan;
    cyan.CreateSolidBrush(kBase3DCyan);
    CBrush* previous = dc.SelectObject(&cyan);
    // Cyan under exclusive-or shows red on the white background. The 8 by 8 block is centred by
    // the offset of 4.
    dc.PatBlt(ConvertdXToX(&dc, x) - 4, ConvertdZToY(&dc, v, zLow, zHigh) - 4, 8, 8, PATINVERT);
    dc.SelectObject(previous);
    m_bCursorShown = TRUE;
    m_dCursorX = x;
    m_dCursorY = y;
  } else {
    m_bCursor2Shown = TRUE;
    m_dCursor2Y = y;
  }
  if (clipped) dc.SelectClipRgn(nullptr);
}

void C3dSpecBaseWnd::HideAmpCursor(BOOL markerOnly) {
  DisplayAmpCursor(m_dCursorX, m_dCursorY, TRUE, markerOnly);
  m_bCursorShown = FALSE;
}

void C3dSpecBaseWnd::DisplayCursor(double x, double y) {
  if (!m_bDataValid || !IsXYValid(x, y)) return;
  // Showing a cursor where it already stands would erase it.
  if (m_bCursorShown && m_dCursorX == x && m_dCursorY == y) return;
  if (m_dwStyle & S3DS_CDSA) {
    if (m_bCursorShown) HideCDSACursor();
    DisplayCDSACursor(x, y, FALSE);
  } else if (m_dwStyle & S3DS_AG) {
    if (!m_bCursorShown) {
      DisplayAmpCursor(x, y, TRUE, FALSE);
    } else if (y != m_dCursorY) {
      HideAmpCursor(FALSE);
      DisplayAmpCursor(x, y, TRUE, FALSE);
    } else {
      // Within one spectrum only the marker moves.
      HideAmpCursor(TRUE);
      DisplayAmpCursor(x, y, TRUE, TRUE);
    }
  }
}

void C3dSpecBaseWnd::HideCursor() {
  if (!m_bDataValid || !m_bCursorShown) return;
  if (m_dwStyle & S3DS_CDSA)
    HideCDSACursor();
  else if (m_dwStyle & S3DS_AG)
    HideAmpCursor(FALSE);
}

void C3dSpecBaseWnd::DrawRowCursor(double y) {
  if (m_dwStyle & S3DS_AG)
    DisplayAmpCursor(0, y, FALSE, FALSE);
  else if (m_dwStyle & S3DS_CDSA)
    DisplayCDSACursor(0, y, TRUE);
}

void C3dSpecBaseWnd::DisplayCursor2(double y) {
  KVT_ASSERT(m_dwStyle & (S3DS_CDSA | S3DS_AG), kBase3DUnit);
  if (!m_bDataValid || !(y >= m_dYDataMin && y <= m_dYDataMax)) return;
  if (m_bCursor2Shown && m_dCursor2Y == y) return;
  // The old cursor is erased first, because drawing the new one overwrites the stored row that is
  // needed to find it.
  if (m_bCursor2Shown) DrawRowCursor(m_dCursor2Y);
  DrawRowCursor(y);
}

void C3dSpecBaseWnd::HideCursor2() {
  KVT_ASSERT(m_dwStyle & (S3DS_CDSA | S3DS_AG), kBase3DUnit);
  if (!m_bDataValid || !m_bCursor2Shown) return;
  DrawRowCursor(m_dCursor2Y);
  m_bCursor2Shown = FALSE;
}

// ---------------------------------------------------------------------------------------------------------
// Sections

void C3dSpecBaseWnd::MarkSection(double a, double b, int kind) {
  const double start = std::min(a, b);
  const double end = std::max(a, b);
  const bool same = start == m_dSectionStart && end == m_dSectionEnd;
  // The same section in the same form is already on the screen, and a second drawing would remove
  // it. The same limits in the other form go on and are drawn anew.
  if (same && ((kind != 0 && m_bSectionOutline) || (kind == 0 && m_bSectionMarked))) return;
  // Has to come before the members are changed, as it erases with the stored limits and form.
  if (m_bSectionOutline || m_bSectionMarked) HideSection();
  DoMarkingSection(start, end, kind);
  m_bSectionOutline = kind != 0;
  m_bSectionMarked = kind == 0;
  m_dSectionStart = start;
  m_dSectionEnd = end;
}

void C3dSpecBaseWnd::HideSection() {
  if (m_bSectionOutline) {
    DoMarkingSection(m_dSectionStart, m_dSectionEnd, 1);
    m_bSectionOutline = FALSE;
  } else if (m_bSectionMarked) {
    DoMarkingSection(m_dSectionStart, m_dSectionEnd, 0);
    m_bSectionMarked = FALSE;
  }
}

// Toggles the figure directly on the window, clipped to the plot so that the axis bands are not
// touched.
void C3dSpecBaseWnd::DoMarkingSection(double start, double end, int kind) {
  KVT_ASSERT(end >= start, kBase3DUnit);
  if (!::IsWindow(m_hWnd)) return;
  CClientDC dc(this);
  CRgn clip;
  const CRect plot = PlotRect();
  clip.CreateRectRgnIndirect(&plot);
  dc.SelectClipRgn(&clip);
  if (SetAmpMapModes(&dc)) DrawSectionFigure(&dc, start, end, kind);
}

// Draws the figure within the paint rectangle only. Pixels outside it still carry the figure, and
// a second exclusive-or would take it away there.
void C3dSpecBaseWnd::DoPaintingSection(CPaintDC* dc, double start, double end, int kind) {
  KVT_ASSERT(end >= start, kBase3DUnit);
  CRect area(dc->m_ps.rcPaint);
  if (m_dwStyle & S3DS_XAXIS) area.bottom = std::min(area.bottom, PlotRect().bottom);
  CRgn clip;
  clip.CreateRectRgnIndirect(&area);
  dc->SelectClipRgn(&clip);
  if (SetAmpMapModes(dc)) DrawSectionFigure(dc, start, end, kind);
  dc->SelectClipRgn(nullptr);
}

// Gives the upper edge of the row of y in pixels: with 10 rows over 400 pixels, the row three
// steps after the view start is at 120. Rows outside the view give a position 20 pixels beyond the
// plot, where the clip region hides that edge of the figure.
int C3dSpecBaseWnd::ConvertdYToY(CDC* dc, double y) {
  const UINT rows = Rows();
  const double V = dc->GetWindowExt().cy;
  if (rows == 0 || !(m_dYDataStep > 0)) return -20;
  const double h = V / rows;
  const double r = (y - m_dYMin) / m_dYDataStep;
  if (r < 0) return -20;
  if (r * h > V + 2) return static_cast<int>(V) + 20;
  return static_cast<int>(r * h);
}

void C3dSpecBaseWnd::DrawSectionFigure(CDC* dc, double start, double end, int kind) {
  const int w = dc->GetWindowExt().cx;
  const int l = 3;
  const int r = w - 4;
  const int t = ConvertdYToY(dc, start) + 2;
  // One step is added because the figure ends at the lower edge of the last row, which is the
  // upper edge of the next.
  const int u = ConvertdYToY(dc, end + m_dYDataStep) - 2;
  const bool density = (m_dwStyle & S3DS_CDSA) != 0;
  if (kind == 0 && !density) {
    // The marked rows are inverted: true colour contexts take a dark solid brush.
    CBrush solid;
    CGdiObject* previous = nullptr;
    // Devices with more than 8 bits per pixel report -1 colours; as an unsigned number that is far
    // above 257 and leads to the solid brush.
    if (static_cast<unsigned>(dc->GetDeviceCaps(NUMCOLORS)) < 257) {
      previous = dc->SelectStockObject(GRAY_BRUSH);
    } else {
      solid.CreateSolidBrush(RGB(0x28, 0x28, 0x28));
      previous = dc->SelectObject(&solid);
    }
    // Undoes the two pixels of margin. Rows from 100 to 160 give t = 102 and u = 158, so the
    // rectangle starts at 100 and is 61 high.
    dc->PatBlt(0, t - 2, w, u - t + 5, PATINVERT);
    // The solid brush must be out of the context before it is destroyed at the end of the block.
    dc->SelectObject(previous);
    return;
  }
  // Outlines by exclusive-or: density a white inside-frame pen (2 wide for the outline, 4 for the marked
  // section), amplitude a grey pen of 1.
  const int inset = density ? 2 : 0;
  const int corner = density ? (kind == 0 ? 6 : 4) : 1;
  CPen pen;
  if (density)
    pen.CreatePen(PS_INSIDEFRAME, kind == 0 ? 4 : 2, kWhite);
  else
    pen.CreatePen(PS_SOLID, 1, RGB(0x64, 0x64, 0x64));
  CPen* previous = dc->SelectObject(&pen);
  const int mix = dc->SetROP2(R2_XORPEN);
  const int L = l + inset;
  const int R = r - inset;
  const int T = t + inset;
  const int B = u - inset;
  const int corner2 = density ? corner - inset : corner;
  // The sides after the first begin a little off their corner. Pixels drawn by two sides would be
  // inverted twice and leave holes in the frame.
  Tick(dc, L, T, R, T);
  Tick(dc, R, T + corner2, R, B);
  Tick(dc, R - corner2, B, L, B);
  Tick(dc, L, B - corner2, L, T + corner2);
  dc->SetROP2(mix);
  dc->SelectObject(previous);
}

// ---------------------------------------------------------------------------------------------------------
// Printing: pages and the printed axes

void C3dSpecBaseWnd::PrintRange(double& yFirst, UINT& total) {
  // Only a marked section limits the print; with a mere outline all the data is printed.
  const double start = m_bSectionMarked ? m_dSectionStart : m_dYDataMin;
  const double end = m_bSectionMarked ? m_dSectionEnd : m_dYDataMax;
  yFirst = start;
  total = 0;
  if (!(m_dYDataStep > 0) || end < start) return;
  // Both ends count: a section from 60 to 150 in steps of 30 has 4 rows.
  total = SaturatingCast<UINT>((end - start) / m_dYDataStep + 1);
}

UINT C3dSpecBaseWnd::RowsPerPage(CDC* dc) {
  // Mode 0 puts as many rows on a page as the screen shows, mode 1 as many as fit at the size they
  // have on the screen. For other modes the result is 0.
  switch (m_uPrintMode) {
    case 0:
      return Rows();
    case 1:
      return PrMode1GetNumYDataItem(dc);
    default:
      return 0;
  }
}

void C3dSpecBaseWnd::OnBeginPrinting(CDC* dc, CPrintInfo* info, RECT printable, UINT mode) {
  KVT_ASSERT(mode <= 2, kBase3DUnit);
  m_uPrintMode = mode;
  // Mode and printable area are stored before the pages are counted, because RowsPerPage reads
  // both.
  m_rectPrint = printable;
  double yFirst = 0;
  UINT total = 0;
  PrintRange(yFirst, total);
  info->SetMinPage(1);
  // The page count keeps its full width: a long recording printed a row a page has more pages than 16 bits
  // hold. Another mode has no page.
  info->SetMaxPage(JobPages(total, mode == 2 ? 0 : RowsPerPage(dc), mode == 2));
}

void C3dSpecBaseWnd::OnPrint(CDC* dc, CPrintInfo* info) {
  double yFirst = 0;
  UINT total = 0;
  // The range is worked out again for each page. A section or data range changed during the job
  // would shift the pages against the count given at its start.
  PrintRange(yFirst, total);
  const bool onePage = m_uPrintMode == 2;
  PageSlice slice;
  if (SliceOfJob(yFirst, m_dYDataStep, total, onePage ? 0 : RowsPerPage(dc), onePage, info->m_nCurPage, slice))
    PrintPage(dc, slice.first, slice.perPage, slice.items);
}

void C3dSpecBaseWnd::PrintPage(CDC* dc, double yFirst, UINT rowsPerPage, UINT rows) {
  if (m_dwStyle & S3DS_CDSA)
    PrintCDSAGraph(dc, yFirst, rowsPerPage, rows);
  else
    PrintAmpGraph(dc, yFirst, rowsPerPage, rows);
}

UINT C3dSpecBaseWnd::GetNumSpectraToPrint(UINT rowsPerPage, UINT total, UINT page) {
  return ItemsOnPage(rowsPerPage, total, page);
}

int C3dSpecBaseWnd::ScreenPerInch(BOOL vertical) {
  const int index = vertical ? LOGPIXELSY : LOGPIXELSX;
  if (::IsWindow(m_hWnd)) {
    CClientDC dc(this);
    return dc.GetDeviceCaps(index);
  }
  // Without a window the whole screen's context stands in, so sizes can still be converted.
  CClientDC screen(nullptr);
  return screen.GetDeviceCaps(index);
}

UINT C3dSpecBaseWnd::PrMode1GetNumYDataItem(CDC* dc) {
  const UINT rows = Rows();
  const int screenPerInch = ScreenPerInch(TRUE);
  const int printerPerInch = PrinterCaps(dc, LOGPIXELSY);
  if (rows == 0 || screenPerInch <= 0 || printerPerInch <= 0) return 1;
  // The height of a row on the screen in inches. A plot of 480 pixels with 10 rows at 96 per inch
  // makes 0.5 inch a row; 4500 printable pixels at 600 per inch are 7.5 inches, so a page takes 15
  // rows.
  const double rowInches = static_cast<double>(PlotHeight()) / rows / screenPerInch;
  const double printableInches = static_cast<double>(PrPlotHeight(dc)) / printerPerInch;
  if (!(rowInches > 0)) return 1;
  // Where not even one row of the window's height fits, a page holds one row drawn at the printable height.
  return std::max<UINT>(SaturatingCast<UINT>(printableInches / rowInches), 1);
}

UINT C3dSpecBaseWnd::ScrToPr(CDC* dc, UINT pixels, int vertical) {
  KVT_ASSERT(dc->IsPrinting(), kBase3DUnit);
  // For a context that is not printing the size is handed back unconverted.
  if (!dc->IsPrinting()) return pixels;
  return ScreenToPrinter(dc, ScreenPerInch(vertical != 0), pixels, vertical != 0);
}

UINT C3dSpecBaseWnd::PrGetXAxisPlacement(CDC* dc) { return ScrToPr(dc, m_uXAxisPlacement, 1); }

UINT C3dSpecBaseWnd::PrGetYAxisPlacement(CDC* dc) {
  // The printed row labels get more room than the screen's.
  return SaturatingCast<UINT>(ScrToPr(dc, m_uYAxisPlacement, 0) * 1.4);
}

int C3dSpecBaseWnd::PrPlotWidth(CDC* dc) {
  // The band is subtracted in 64 bits, so a band wider than the page gives a negative width
  // instead of wrapping round. PrintCDSAGraph checks for that before it draws.
  const long long band = (m_dwStyle & S3DS_YAXIS) ? PrGetYAxisPlacement(dc) : 0;
  return SaturatingCast<int>(static_cast<double>(m_rectPrint.Width() - band));
}

int C3dSpecBaseWnd::PrPlotHeight(CDC* dc) {
  const long long band = (m_dwStyle & S3DS_XAXIS) ? PrGetXAxisPlacement(dc) : 0;
  return SaturatingCast<int>(static_cast<double>(m_rectPrint.Height() - band));
}

BOOL C3dSpecBaseWnd::PrIsMoreXDataThenPixels(CDC* dc) {
  const int width = PrPlotWidth(dc);
  return static_cast<UINT>(width) < GetXRangeSize();
}

double C3dSpecBaseWnd::PrGetPxlToXUnitRatio(CDC* dc) {
  const UINT n = GetXRangeSize();
  return n > 0 ? static_cast<double>(PrPlotWidth(dc)) / n : 0.0;
}

C3dSpecBaseWnd::Sheet C3dSpecBaseWnd::PrintSheet(CDC* dc) {
  Sheet sheet;
  sheet.merge = PrIsMoreXDataThenPixels(dc) ? PrGetPxlToXUnitRatio(dc) : 0.0;
  sheet.width = PrPlotWidth(dc);
  sheet.height = PrPlotHeight(dc);
  sheet.edgeLength = static_cast<int>(std::min<UINT>(ScrToPr(dc, 10, 1), 0x7FFFFFFF));
  return sheet;
}

// Converts a rectangle to the units in which a clip region is selected. In a print preview the
// context speaks in printer units while its output goes to the screen, so the corners are scaled
// to the screen and moved by the preview's origin. On a real printer LPtoDP is enough.
void C3dSpecBaseWnd::AdjustClipRect(CDC* dc, CRect& rect) {
  dc->LPtoDP(&rect);
  CPreviewDC* preview = dynamic_cast<CPreviewDC*>(dc);
  if (!preview) return;
  CPoint corners[2] = {rect.TopLeft(), rect.BottomRight()};
  const CPoint origin = preview->GetOutputViewportOrg();
  for (CPoint& corner : corners) {
    preview->PrinterDPtoScreenDP(&corner);
    corner += origin;
  }
  rect = CRect(corners[0], corners[1]);
}

void C3dSpecBaseWnd::PrRedrawCoordinates(CDC* dc, UINT columns, UINT rowsPerPage, double yFirst, UINT rows) {
  Axes axes;
  axes.paper = true;
  axes.width = m_rectPrint.Width();
  axes.height = m_rectPrint.Height();
  axes.xBand = (m_dwStyle & S3DS_XAXIS) ? static_cast<int>(std::min<UINT>(PrGetXAxisPlacement(dc), 0x7FFFFFFF)) : 0;
  axes.yBand = (m_dwStyle & S3DS_YAXIS) ? static_cast<int>(std::min<UINT>(PrGetYAxisPlacement(dc), 0x7FFFFFFF)) : 0;
  axes.tickDown = static_cast<int>(std::min<UINT>(ScrToPr(dc, kTick, 1), 0x7FFFFFFF));
  axes.tickLeft = static_cast<int>(std::min<UINT>(ScrToPr(dc, kTick, 0), 0x7FFFFFFF));
  axes.yFirst = yFirst;
  // The spacing follows a full page and the labels follow the rows really present, so a short last
  // page keeps the row height of the others.
  axes.gridRows = rowsPerPage;
  axes.rows = rows;
  dc->SetMapMode(MM_TEXT);
  if (m_dwStyle & S3DS_YLABELS) {
    // The label band in the page's own coordinates, as a clip region wants it.
    dc->SetViewportOrg(0, 0);
    axes.labelClip = CRect(m_rectPrint.left, m_rectPrint.top, m_rectPrint.left + axes.yBand - axes.tickLeft - 1,
                           m_rectPrint.bottom);
    AdjustClipRect(dc, axes.labelClip);
  }
  // The origin moves to the printable corner only now; the label clip above was computed from the
  // page's own origin.
  dc->SetViewportOrg(m_rectPrint.left, m_rectPrint.top);
  DrawAxes(dc, axes, columns);
}

double C3dSpecBaseWnd::PrClientToXValue(CDC* dc, RECT page, int x) {
  const int left = (m_dwStyle & S3DS_YAXIS) ? static_cast<int>(std::min<UINT>(PrGetYAxisPlacement(dc), 0x7FFFFFFF)) : 0;
  return XValueAt(x, left, page.right);
}

double C3dSpecBaseWnd::PrClientToYValue(CDC* dc, RECT page, int y, double yFirst, UINT rows) {
  const double s = m_dYDataStep;
  // The page has its own last row, counted from its first: from 600 with 15 rows and a step of 30
  // it is 1020. Pixels below the plot give this value.
  const double yLast = yFirst + (rows > 0 ? rows - 1 : 0) * s;
  const long long band = (m_dwStyle & S3DS_XAXIS) ? PrGetXAxisPlacement(dc) : 0;
  return YValueAt(y, page.bottom - band, yFirst, yLast, rows);
}

// ---------------------------------------------------------------------------------------------------------
// Printed plots

void C3dSpecBaseWnd::PrintCDSAGraph(CDC* dc, double yFirst, UINT rowsPerPage, UINT rows) {
  const UINT columns = Columns();
  const UINT nx = 2 * columns;
  // The bound keeps the doubled count within a signed integer: twice 0x3FFFFFFF is 0x7FFFFFFE.
  const UINT ny = 2 * std::min<UINT>(rowsPerPage, 0x3FFFFFFF);
  if (nx > 0 && ny > 0 && PrPlotWidth(dc) > 0 && PrPlotHeight(dc) > 0) {
    const int saved = dc->SaveDC();
    PrCDSASetMapModes(dc, nx, ny);
    DoPrintCDSAPlot(dc, yFirst, rows, nx, ny);
    // Puts the mapping back before the axes, which set up a page mapping of their own. The axes
    // are printed even when there is no room for the plot.
    dc->RestoreDC(saved);
  }
  PrRedrawCoordinates(dc, columns, rowsPerPage, yFirst, rows);
}

void C3dSpecBaseWnd::PrCDSASetMapModes(CDC* dc, UINT nx, UINT ny) {
  const int left = (m_dwStyle & S3DS_YAXIS) ? static_cast<int>(std::min<UINT>(PrGetYAxisPlacement(dc), 0x7FFFFFFF)) : 0;
  dc->SetMapMode(MM_ANISOTROPIC);
  // The height of the net comes from a full page of rows, so the rows of a short last page are not
  // stretched.
  dc->SetWindowExt(static_cast<int>(std::min<UINT>(nx, 0x7FFFFFFF)), static_cast<int>(std::min<UINT>(ny, 0x7FFFFFFF)));
  dc->SetViewportExt(PrPlotWidth(dc), PrPlotHeight(dc));
  dc->SetViewportOrg(m_rectPrint.left + left, m_rectPrint.top);
}

void C3dSpecBaseWnd::DoPrintCDSAPlot(CDC* dc, double yFirst, UINT rows, UINT, UINT ny) {
  if (!m_bDataValid) return;
  const bool colour = (m_dwStyle & S3DS_COLOR) != 0;
  CBrush* brushes = colour ? m_pCDSAColBrush : m_pCDSAGrayBrush;
  if (!brushes) return;
  // Cells without value keep the printer's own brush (paper stays as it is).
  CBrush* former = dc->SelectObject(&brushes[0]);
  int lastEntry = 0;
  const double merge = PrIsMoreXDataThenPixels(dc) ? PrGetPxlToXUnitRatio(dc) : 0.0;
  const int edgeWidth = static_cast<int>(std::min<UINT>(ScrToPr(dc, 2, 0), 0x7FFFFFFF));
  CBrush mark;
  mark.CreateSolidBrush(colour ? kGreen : kBase3DRed);
  const UINT rowsPerPage = ny / 2;
  double y = yFirst;
  for (UINT r = 0; r < rows; ++r, y += m_dYDataStep) {
    const float* values = GetSpectrum(y);
    KVT_ASSERT(values != nullptr, kBase3DUnit);
    if (!values) continue;
    const int top = 2 * static_cast<int>(r);
    int edgeLeft = 0;
    const BOOL edgePlaced = DrawCDSARow(dc, y, values, top, merge, nullptr, brushes, former, lastEntry, edgeLeft);
    if (IsAnnotation(y)) PrintCDSAAnnotation(dc, y, yFirst, rowsPerPage);
    if (!edgePlaced) continue;
    // The mark in printer pixels: from the cell's left edge over the row's height.
    CRect bar(edgeLeft, top, edgeLeft, top + 2);
    dc->LPtoDP(&bar);
    bar.right = bar.left + edgeWidth;
    // The bar is already in device units. With pixel mode and all origins at 0, logical and device
    // units agree, and the saved state brings back the cell net for the next row.
    const int saved = dc->SaveDC();
    dc->SetMapMode(MM_TEXT);
    dc->SetViewportOrg(0, 0);
    dc->SetWindowOrg(0, 0);
    dc->FillRect(&bar, &mark);
    dc->RestoreDC(saved);
  }
  dc->SelectObject(former);
}

void C3dSpecBaseWnd::PrintCDSAAnnotation(CDC* dc, double y, double yFirst, UINT rowsPerPage) {
  if (rowsPerPage == 0) return;
  const CSize window = dc->GetWindowExt();
  const CSize viewport = dc->GetViewportExt();
  dc->SetWindowExt(viewport);
  const int P = viewport.cx;
  int top = 0;
  double h = 0;
  AnnotatedRow(y, yFirst, rowsPerPage, viewport.cy, top, h);
  // A frame one millimetre wide, inside the row.
  const int pw = static_cast<int>(PrinterCaps(dc, LOGPIXELSY) / 25.4);
  const int g = pw / 2;
  const int bottom = top + static_cast<int>(h) - g;
  CPen pen(PS_INSIDEFRAME, pw, kYellow);
  CPen* previous = dc->SelectObject(&pen);
  const POINT outline[] = {{g, top + g}, {P - g, top + g}, {P - g, bottom}, {g, bottom}, {g, top + g}};
  dc->Polyline(outline, 5);
  dc->SelectObject(previous);
  // The caller goes on drawing cells in its net of two units per row, so the extent has to be put
  // back.
  dc->SetWindowExt(window);
}

void C3dSpecBaseWnd::PrintAmpGraph(CDC* dc, double yFirst, UINT rowsPerPage, UINT rows) {
  double zMin = 0;
  double zMax = 0;
  AGPrAdjustZScale(dc, zMin, zMax, rowsPerPage);
  // A Z scale with equal ends prints neither plot nor axes.
  if (zMin == zMax) return;
  const UINT columns = Columns();
  if (columns > 0 && rowsPerPage > 0) {
    const int saved = dc->SaveDC();
    PrAGSetMapModes(dc);
    // The counts are passed doubled, in the net of the density plot, and DoPrintAmpPlot halves
    // them again.
    DoPrintAmpPlot(dc, yFirst, rows, 2 * columns, 2 * std::min<UINT>(rowsPerPage, 0x3FFFFFFF), zMin, zMax);
    dc->RestoreDC(saved);
  }
  PrRedrawCoordinates(dc, columns, rowsPerPage, yFirst, rows);
}

void C3dSpecBaseWnd::PrAGSetMapModes(CDC* dc) {
  const int left = (m_dwStyle & S3DS_YAXIS) ? static_cast<int>(std::min<UINT>(PrGetYAxisPlacement(dc), 0x7FFFFFFF)) : 0;
  dc->SetMapMode(MM_TEXT);
  dc->SetViewportOrg(m_rectPrint.left + left, m_rectPrint.top);
}

// With a sensitivity set, the upper limit is taken from the printed height of a row, so that a
// millimetre on paper stands for the same value as on the screen. 4800 pixels at 600 per inch are
// 203.2 mm; 10 rows make 20.32 mm each, and a sensitivity of 5 gives 101.6. Without a sensitivity
// the limits of the screen are used.
void C3dSpecBaseWnd::AGPrAdjustZScale(CDC* dc, double& zMin, double& zMax, UINT rowsPerPage) {
  zMin = m_dAGZMin;
  zMax = m_dAGZMax;
  if (m_dAGSensPerMm == 0) return;
  const int perInch = PrinterCaps(dc, LOGPIXELSY);
  if (perInch <= 0 || rowsPerPage == 0) return;
  // One printed band's height in millimetres times the sensitivity; the screen's minimum stays.
  zMax = static_cast<double>(PrPlotHeight(dc)) / perInch * 25.4 / rowsPerPage * m_dAGSensPerMm;
}

void C3dSpecBaseWnd::PrEvalZ(double y, double y2, double& zLow, double& zHigh, double zMin, double zMax,
                             double yFirst, UINT rowsPerPage) const {
  // The last row of a full page, even when fewer rows are printed, which keeps the bands in line
  // with the printed axes.
  const double yLast = yFirst + (rowsPerPage > 0 ? rowsPerPage - 1 : 0) * m_dYDataStep;
  RowZWindow(y, y2, zMin, zMax, yFirst, yLast, zLow, zHigh);
}

int C3dSpecBaseWnd::PrConvertdXToX(CDC* dc, double x) { return XPixel(x, PrPlotWidth(dc)); }

int C3dSpecBaseWnd::PrConvertdZToY(CDC* dc, double z, double zLow, double zHigh) {
  return ZPixel(z, zLow, zHigh, PrPlotHeight(dc));
}

void C3dSpecBaseWnd::DoPrintAmpPlot(CDC* dc, double yFirst, UINT rows, UINT nx, UINT ny, double zMin,
                                    double zMax) {
  if (!m_bDataValid || nx == 0 || ny == 0) return;
  const UINT columns = nx / 2;
  const UINT rowsPerPage = ny / 2;
  const Sheet sheet = PrintSheet(dc);
  CPen edgePen(PS_SOLID, 2, kBase3DRed);
  CPen* kept = nullptr;
  int band = -1;
  double y = yFirst;
  for (UINT i = 0; i < rows; ++i, y += m_dYDataStep) {
    if (y < m_dYDataMin || y > m_dYDataMax || !AGIsYToShow(y)) continue;
    double zLow = 0;
    double zHigh = 0;
    PrEvalZ(y, y + m_dYDataStep, zLow, zHigh, zMin, zMax, yFirst, rowsPerPage);
    // The fill comes before the trace and hides earlier traces, as on the screen. Its result is
    // not used here: there is no update rectangle, and the trace is drawn in any case.
    PrintAmpAnnotation(dc, y, columns, IsAnnotation(y), zMin, zMax, yFirst, rowsPerPage);
    DrawAmpTrace(dc, sheet, y, zLow, zHigh, edgePen, TRUE, kept, band);
  }
  if (kept) dc->SelectObject(kept);
}

void C3dSpecBaseWnd::PrintAmpAnnotation(CDC* dc, double y, UINT, BOOL annotated, double zMin, double zMax,
                                        double yFirst, UINT rowsPerPage) {
  double zLow = 0;
  double zHigh = 0;
  PrEvalZ(y, y + m_dYDataStep, zLow, zHigh, zMin, zMax, yFirst, rowsPerPage);
  FillUnderTrace(dc, PrintSheet(dc), nullptr, y, zLow, zHigh, annotated);
}
