#include "workbench/plot/3dbasewnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/ui/windowdc.h"
#include "workbench/plot/densityscale.h"

namespace {

const char kUnit[] = "3dbase";

// The count of a grid axis: trunc(|max - min| / step + 1), 1 for equal ends, 0 without a usable step.
UINT AxisCount(double min, double max, double step) {
  if (min == max) return 1;
  if (!(step > 0)) return 0;
  const double n = std::fabs(max - min) / step + 1;
  return n < 4e9 ? static_cast<UINT>(n) : 0;
}

constexpr int kTick = 6;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kYellow = RGB(255, 255, 0);

// A Z limit with two decimals, cut before its first ".00" (a whole number shows without decimals).
CString ZLimitText(double z) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", z);
  if (char* zeros = std::strstr(text, ".00")) *zeros = '\0';
  return CString(text);
}

void Tick(CDC* dc, int x0, int y0, int x1, int y1) {
  dc->MoveTo(x0, y0);
  dc->LineTo(x1, y1);
}

void TextAt(CDC* dc, int x, int y, UINT align, const char* text) {
  dc->SetTextAlign(align);
  dc->TextOut(x, y, text, static_cast<int>(std::strlen(text)));
}

}  // namespace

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
  if (m_bVScroll) UpdateScrollSettings();
  return TRUE;
}

BOOL C3dSpecBaseWnd::IsAnnotation(double) { return FALSE; }
BOOL C3dSpecBaseWnd::GetSpecEdgeMarkForLastY(double&) { return FALSE; }
const char* C3dSpecBaseWnd::FormatXValue(double) { return ""; }
const char* C3dSpecBaseWnd::FormatYValue(double) { return ""; }
BOOL C3dSpecBaseWnd::AGIsYToShow(double) { return TRUE; }

void C3dSpecBaseWnd::Repaint(BOOL erase) {
  if (::IsWindow(m_hWnd)) Invalidate(erase);
}

CRect C3dSpecBaseWnd::Client() const {
  CRect client(0, 0, 0, 0);
  if (::IsWindow(m_hWnd)) GetClientRect(&client);
  return client;
}

int C3dSpecBaseWnd::PlotWidth() const {
  const CRect client = Client();
  return client.right - ((m_dwStyle & S3DS_YAXIS) ? static_cast<int>(m_uYAxisPlacement) : 0);
}

int C3dSpecBaseWnd::PlotHeight() const {
  const CRect client = Client();
  return client.bottom - ((m_dwStyle & S3DS_XAXIS) ? static_cast<int>(m_uXAxisPlacement) : 0);
}

// ---------------------------------------------------------------------------------------------------------
// Style and ranges

void C3dSpecBaseWnd::SetStyle(DWORD style) {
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
  KVT_ASSERT(step >= 0 && (step != 0 || a == b), kUnit);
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
  KVT_ASSERT(step >= 0 && (step != 0 || a == b), kUnit);
  if (!m_bDataValid && !noDataYet) m_bDataValid = TRUE;
  const double s = m_dYDataStep;
  const bool changed = !(m_dYDataMin <= m_dYMin && m_dYDataMax >= m_dYMax && step == s && a <= m_dYMin &&
                         b >= m_dYMax);
  const bool sectionAside =
      !m_bSectionMarked || m_dYMax < m_dSectionStart || m_dYMin > m_dSectionEnd;
  const bool refreshRow = changed && m_dYDataMax >= m_dYMin && m_dYDataMax <= m_dYMax && a == m_dYDataMin &&
                          step == s && ::IsWindow(m_hWnd) && !m_bCursorShown && !m_bCursor2Shown &&
                          !m_bSectionOutline && sectionAside;
  m_dYDataStep = step;
  m_dYDataMin = std::min(a, b);
  m_dYDataMax = std::max(a, b);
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
  KVT_ASSERT(m_dXMin <= m_dXMax && m_dXDataStep > 0, kUnit);
  if (!(m_dXMin <= m_dXMax && m_dXDataStep > 0)) return 0;
  const double n = (m_dXMax - m_dXMin) / m_dXDataStep + 1;
  return n < 4e9 ? static_cast<UINT>(n) : 0;
}

void C3dSpecBaseWnd::SetYRange(double min, double max) {
  // The view is shown anew: the carried fractions of a pixel start over.
  m_dCDSAScrollRest = m_dAGScrollRest = 0;
  m_dYMin = min;
  m_dYMax = max;
  if (m_bVScroll) UpdateScrollSettings();
  if (!::IsWindow(m_hWnd)) return;
  if (m_dAGSensPerMm > 0) AGGetNewZScale(m_dAGZMin, m_dAGZMax);
  Invalidate(FALSE);
}

void C3dSpecBaseWnd::GetYRange(double& min, double& max) const {
  min = m_dYMin;
  max = m_dYMax;
}

void C3dSpecBaseWnd::SetZScale(double min, double max) {
  KVT_ASSERT(max > min, kUnit);
  if (m_dwStyle & S3DS_CDSA) {
    m_dCDSAZMin = min;
    m_dCDSAZMax = max;
  } else {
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
  KVT_ASSERT(::IsWindow(m_hWnd), kUnit);
  KVT_ASSERT(perMm > 0, kUnit);
  KVT_ASSERT(basePercent >= 0 && basePercent <= 100, kUnit);
  if (perMm == m_dAGSensPerMm && basePercent == m_dAGBasePercent) return;
  m_dAGSensPerMm = perMm;
  m_dAGBasePercent = basePercent;
  if (!::IsWindow(m_hWnd)) return;
  AGGetNewZScale(m_dAGZMin, m_dAGZMax);
  if (m_dwStyle & S3DS_AG) Invalidate(TRUE);
}

void C3dSpecBaseWnd::AGGetSensitivityPerMm(double& perMm, double& basePercent) const {
  perMm = m_dAGSensPerMm;
  basePercent = m_dAGBasePercent;
}

void C3dSpecBaseWnd::AGGetNewZScale(double& zMin, double& zMax) {
  const double perInch = std::trunc(static_cast<double>(KvtGetLogPixelsY()) * 25.4);
  const UINT rows = Rows();
  if (rows == 0 || !(perInch > 0)) return;
  const double band = static_cast<double>(PlotHeight()) / rows;
  const double span = band / perInch * 25.4 * m_dAGSensPerMm;
  zMin = -m_dAGBasePercent * 0.01 * span;
  zMax = (100 - m_dAGBasePercent) * 0.01 * span;
}

void C3dSpecBaseWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  if (m_dAGSensPerMm > 0) AGGetNewZScale(m_dAGZMin, m_dAGZMax);
}

// ---------------------------------------------------------------------------------------------------------
// The grid and the values under a pixel

void C3dSpecBaseWnd::GetLogicalNet(UINT& nx, UINT& ny) {
  KVT_ASSERT(m_dXMin == m_dXMax || m_dXDataStep > 0, kUnit);
  KVT_ASSERT(m_dYMin == m_dYMax || m_dYDataStep > 0, kUnit);
  nx = 2 * AxisCount(m_dXMin, m_dXMax, m_dXDataStep);
  ny = 2 * AxisCount(m_dYMin, m_dYMax, m_dYDataStep);
}

UINT C3dSpecBaseWnd::Columns() { return AxisCount(m_dXMin, m_dXMax, m_dXDataStep); }

UINT C3dSpecBaseWnd::Rows() { return AxisCount(m_dYMin, m_dYMax, m_dYDataStep); }

BOOL C3dSpecBaseWnd::IsXYValid(double x, double y) const {
  return x >= m_dXDataMin && x <= m_dXDataMax && y >= m_dYDataMin && y <= m_dYDataMax;
}

double C3dSpecBaseWnd::GetPxlToXUnitRatio() {
  const UINT n = GetXRangeSize();
  return n > 0 ? static_cast<double>(PlotWidth()) / n : 0.0;
}

BOOL C3dSpecBaseWnd::IsMoreXDataThenPixels() {
  const UINT n = GetXRangeSize();
  return PlotWidth() < static_cast<long long>(n);
}

int C3dSpecBaseWnd::DYTonY(double y) {
  const double s = m_dYDataStep;
  const bool valid = m_dYMax >= m_dYMin && s > 0 && m_dYDataMax >= m_dYDataMin;
  KVT_ASSERT(valid, kUnit);
  if (!valid) return -1;
  const double base = std::min(m_dYDataMin, m_dYMin);
  const double top = std::max(m_dYDataMax, m_dYMax);
  if (!(y >= base && y <= top)) return -1;
  // The closed form, corrected to the greatest n with base + n s <= y as counting up finds it.
  double estimate = std::floor((y - base) / s);
  if (estimate > 2e9) return -1;
  long long n = static_cast<long long>(std::max(estimate, 0.0));
  while (n > 0 && base + static_cast<double>(n) * s > y) --n;
  while (base + static_cast<double>(n + 1) * s <= y) ++n;
  return n <= 0x7FFFFFFF ? static_cast<int>(n) : -1;
}

double C3dSpecBaseWnd::NYTodY(int n) {
  const double s = m_dYDataStep;
  const bool valid = m_dYMax >= m_dYMin && s > 0 && m_dYDataMax >= m_dYDataMin;
  KVT_ASSERT(valid, kUnit);
  const double base = std::min(m_dYDataMin, m_dYMin);
  if (!valid) return base;
  const int last = DYTonY(std::max(m_dYDataMax, m_dYMax));
  KVT_ASSERT(n >= 0 && n <= last, kUnit);
  return base + n * s;
}

double C3dSpecBaseWnd::ClientToXValue(int x) {
  const int left = (m_dwStyle & S3DS_YAXIS) ? static_cast<int>(m_uYAxisPlacement) : 0;
  const int right = Client().right;
  if (x <= left) return m_dXMin;
  if (x >= right) return m_dXMax;
  const UINT columns = Columns();
  if (columns == 0) return m_dXMin;
  const double w = static_cast<double>(right - left) / columns;
  const double i = std::trunc((x - left) / w);
  return std::min(m_dXMin + i * m_dXDataStep, m_dXMax);
}

double C3dSpecBaseWnd::ClientToYValue(int y) {
  const int height = PlotHeight();
  if (y >= height) return m_dYMax;
  if (y <= 0) return m_dYMin;
  const UINT rows = Rows();
  if (rows == 0) return m_dYMin;
  const double i = std::trunc(y / (static_cast<double>(height) / rows));
  return std::min(m_dYMin + i * m_dYDataStep, m_dYMax);
}

long long C3dSpecBaseWnd::PixelColumn(double v, double ratio) const {
  return static_cast<long long>(std::floor((v - m_dXMin + m_dXDataStep) * ratio / m_dXDataStep));
}

double C3dSpecBaseWnd::GetAmpForCursor(double x, double y) {
  KVT_ASSERT(IsXYValid(x, y), kUnit);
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
    if (value > best) {
      best = value;
      bestX = v;
    }
  }
  return bestX;
}

void C3dSpecBaseWnd::GetCells(double y, const float* values, std::vector<Cell>& cells) {
  cells.clear();
  const UINT columns = Columns();
  if (columns == 0 || !values) return;
  const bool merging = IsMoreXDataThenPixels() != FALSE;
  const double ratio = merging ? GetPxlToXUnitRatio() : 0.0;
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
  KVT_ASSERT(m_bVScroll, kUnit);
  if (!m_bVScroll || !::IsWindow(m_hWnd)) return;
  const int first = DYTonY(m_dYMin);
  const int last = DYTonY(m_dYMax);
  const int dfirst = DYTonY(m_dYDataMin);
  const int dlast = DYTonY(m_dYDataMax);
  if (dfirst >= first && last >= dlast) {
    SetScrollRange(SB_VERT, 0, 0, TRUE);
    return;
  }
  int min = dfirst;
  int max = dlast - (last - first);
  if (first < dfirst)
    min = first;
  else if (dlast < last)
    max = first;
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
    default:
      return;
  }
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
  if (m_bVScroll && code >= 0) OnVScroll(static_cast<UINT>(code), 0, nullptr);
  CWnd::OnKeyDown(key, repeat, flags);
}

// ---------------------------------------------------------------------------------------------------------
// Scales and bands

void C3dSpecBaseWnd::CDSASetColorScale(UINT count, const COLORREF* colours) {
  KVT_ASSERT(count > 0 && colours, kUnit);
  if (SetDensityScale(m_uNumCDSAColScale, m_pcrCDSAColScale, m_pCDSAColBrush, count, colours)) Repaint(TRUE);
}

void C3dSpecBaseWnd::CDSASetGrayScale(UINT count, const COLORREF* colours) {
  KVT_ASSERT(count > 0 && colours, kUnit);
  if (SetDensityScale(m_uNumCDSAGrayScale, m_pcrCDSAGrayScale, m_pCDSAGrayBrush, count, colours)) Repaint(TRUE);
}

void C3dSpecBaseWnd::CDSAGetColorScale(COLORREF* colours) const {
  std::copy_n(m_pcrCDSAColScale, m_uNumCDSAColScale, colours);
}

void C3dSpecBaseWnd::CDSAGetGrayScale(COLORREF* colours) const {
  std::copy_n(m_pcrCDSAGrayScale, m_uNumCDSAGrayScale, colours);
}

UINT C3dSpecBaseWnd::CDSAColorIndex(double v) const {
  const UINT n = (m_dwStyle & S3DS_COLOR) ? m_uNumCDSAColScale : m_uNumCDSAGrayScale;
  if (n == 0) return 0;
  if (v >= m_dCDSAZMax) return n - 1;
  if (!(v > m_dCDSAZMin)) return 0;
  const double entry = std::trunc((v - m_dCDSAZMin) * n / (m_dCDSAZMax - m_dCDSAZMin));
  return entry < n ? static_cast<UINT>(entry) : n - 1;
}

void C3dSpecBaseWnd::FreeBands() {
  delete[] m_pdBandLimits;
  delete[] m_pcrBandColors;
  delete[] m_pBandPens;
  m_pdBandLimits = nullptr;
  m_pcrBandColors = nullptr;
  m_pBandPens = nullptr;
  m_uNumBands = 0;
}

void C3dSpecBaseWnd::AGSetBandColors(UINT count, const double* limits, const COLORREF* colours) {
  FreeBands();
  if (count > 0 && colours) {
    m_uNumBands = count;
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
  KVT_ASSERT(!(xBand && m_uXAxisPlacement == 0) && !(yBand && m_uYAxisPlacement == 0), kUnit);
  if (client.Width() <= 0 || client.Height() <= 0) return FALSE;
  if (xBand && m_uXAxisPlacement >= static_cast<UINT>(client.Height())) return FALSE;
  if (yBand && m_uYAxisPlacement >= static_cast<UINT>(client.Width())) return FALSE;
  if (nx == 0 || ny == 0) return FALSE;
  dc->SetMapMode(MM_ANISOTROPIC);
  dc->SetWindowExt(static_cast<int>(nx), static_cast<int>(ny));
  dc->SetViewportExt(PlotWidth(), PlotHeight());
  dc->SetViewportOrg(yBand ? static_cast<int>(m_uYAxisPlacement) : 0, 0);
  return TRUE;
}

BOOL C3dSpecBaseWnd::SetAmpMapModes(CDC* dc) {
  const int width = std::max(PlotWidth(), 1);
  const int height = std::max(PlotHeight(), 1);
  return SetMapModes(dc, static_cast<UINT>(width), static_cast<UINT>(height));
}

void C3dSpecBaseWnd::EvalZ(double y, double yNext, double& zLow, double& zHigh) const {
  const double span = m_dAGZMax - m_dAGZMin;
  const double d = yNext - y;
  if (d == 0) {
    zLow = m_dAGZMin;
    zHigh = m_dAGZMax;
    return;
  }
  zHigh = m_dAGZMin + (yNext - m_dYMin) * span / d;
  zLow = m_dAGZMax - (m_dYMax + m_dYDataStep - y) * span / d;
}

int C3dSpecBaseWnd::ConvertdXToX(CDC* dc, double x) {
  const UINT columns = Columns();
  if (columns == 0 || !(m_dXDataStep > 0)) return 0;
  const double w = static_cast<double>(dc->GetWindowExt().cx) / columns;
  return static_cast<int>(std::trunc((x - m_dXMin) / m_dXDataStep * w + w / 2));
}

int C3dSpecBaseWnd::ConvertdZToY(CDC* dc, double z, double zLow, double zHigh) {
  const double h = dc->GetWindowExt().cy;
  const double d = zHigh - zLow;
  if (!(d > 0)) return 0;
  if (z > zHigh) return static_cast<int>(std::trunc(-h * (z - zHigh) / d));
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
    row = CRect(0, 2 * n, static_cast<int>(nx), 2 * n + 2);
    dc.LPtoDP(&row);
  }
  row.top -= 1;
  row.bottom += 1;
  InvalidateRect(&row, TRUE);
}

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
    KVT_ASSERT(values != nullptr, kUnit);
    if (!values) return;
    const UINT count = GetXRangeSize();
    int top = 0;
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
  const bool xBand = (m_dwStyle & S3DS_XAXIS) != 0;
  const bool yBand = (m_dwStyle & S3DS_YAXIS) != 0;
  if (!xBand && !yBand) return;
  dc->SetMapMode(MM_TEXT);
  dc->SetViewportOrg(0, 0);
  const CRect client = Client();
  const int W = client.right;
  const int H = client.bottom;
  const int xh = static_cast<int>(m_uXAxisPlacement);
  const int yw = static_cast<int>(m_uYAxisPlacement);
  CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(SendMessage(WM_GETFONT, 0, 0)));
  CFont* previousFont = font ? dc->SelectObject(font) : nullptr;
  if (xBand) DrawXBand(dc, yBand ? yw : 0);
  if (xBand && yBand) {
    dc->PatBlt(yw - 5, 0, 4, H, PATCOPY);
    dc->PatBlt(0, H - xh - 1, yw, xh + 1, PATCOPY);
    dc->MoveTo(yw - 1, 0);
    dc->LineTo(yw - 1, H - xh);
    dc->LineTo(W, H - xh);
  } else if (xBand) {
    Tick(dc, 0, H - xh, W, H - xh);
  } else {
    dc->PatBlt(yw - 5, 0, 4, H, PATCOPY);
    Tick(dc, yw - 1, 0, yw - 1, H);
  }
  if (xBand) DrawXTicks(dc, columns);
  if (yBand) {
    const int plotHeight = xBand ? H - xh : H;
    DrawYTicks(dc, rows, plotHeight);
    DrawRowLabels(dc, rows, plotHeight);
  }
  if (previousFont) dc->SelectObject(previousFont);
}

void C3dSpecBaseWnd::DrawXBand(CDC* dc, int left) {
  const CRect client = Client();
  const int W = client.right;
  const int H = client.bottom;
  const int xh = static_cast<int>(m_uXAxisPlacement);
  if (!(m_dwStyle & S3DS_CDSA)) {
    dc->PatBlt(0, H - xh, W, xh, PATCOPY);
    return;
  }
  dc->PatBlt(0, H - xh, W, xh / 3, PATCOPY);
  const bool colour = (m_dwStyle & S3DS_COLOR) != 0;
  const UINT m = colour ? m_uNumCDSAColScale : m_uNumCDSAGrayScale;
  CBrush* brushes = colour ? m_pCDSAColBrush : m_pCDSAGrayBrush;
  if (m > 0) {
    const double q = std::max(static_cast<double>(W - left) / m, 1.0);
    for (UINT i = 0; i < m; ++i) {
      const CRect entry(CPoint(static_cast<int>(i * q) + left, H - 2 * xh / 3),
                        CSize(static_cast<int>(q) + 1, xh / 3));
      dc->FillRect(&entry, &brushes[i]);
    }
  }
  dc->PatBlt(0, H - xh / 3, W, xh / 3, PATCOPY);
  if (!(m_dwStyle & S3DS_XLABELS)) return;
  Tick(dc, left, H - xh / 3, left, H - xh / 3 + kTick);
  Tick(dc, W - 1, H - xh / 3, W - 1, H - xh / 3 + kTick);
  if (m_dCDSAZMax == m_dCDSAZMin) return;
  TextAt(dc, left, H - xh / 3 + kTick, TA_LEFT | TA_TOP, ZLimitText(m_dCDSAZMin));
  TextAt(dc, W - 1, H - xh / 3 + kTick, TA_RIGHT | TA_TOP, ZLimitText(m_dCDSAZMax));
}

void C3dSpecBaseWnd::DrawXTicks(CDC* dc, UINT columns) {
  const UINT n = m_uNumXTicks;
  if (n == 0 || columns == 0) return;
  const CRect client = Client();
  const int W = client.right;
  const int y = client.bottom - static_cast<int>(m_uXAxisPlacement);
  const bool yBand = (m_dwStyle & S3DS_YAXIS) != 0;
  const int left = yBand ? static_cast<int>(m_uYAxisPlacement) : 0;
  // With the Y band the ticks stand a pixel left of the columns' centres.
  const int shift = yBand ? -1 : 0;
  const int N = (W - left) / static_cast<int>(columns);
  const int d = n == 1 ? 1 : (W - left - N) / static_cast<int>(n - 1);
  const bool labels = (m_dwStyle & S3DS_XLABELS) != 0;
  for (UINT k = 0; k < n; ++k) {
    int x = 0;
    if (k == 0)
      x = left + N / 2 + shift;
    else if (k == 1)
      x = W - N / 2 - 1;
    else
      x = left + N / 2 + static_cast<int>(k - 1) * d + shift;
    Tick(dc, x, y, x, y + kTick);
    if (!labels) continue;
    if (k == 0)
      TextAt(dc, x, y + kTick, TA_LEFT | TA_TOP, FormatXValue(m_dXMin));
    else if (k == 1)
      TextAt(dc, W - N / 2, y + kTick, TA_RIGHT | TA_TOP, FormatXValue(m_dXMax));
    else
      TextAt(dc, x, y + kTick, TA_CENTER | TA_TOP,
             FormatXValue(m_dXMin + (k - 1) * (m_dXMax - m_dXMin) / (n - 1)));
  }
}

void C3dSpecBaseWnd::DrawYTicks(CDC* dc, UINT rows, int plotHeight) {
  const UINT n = m_uNumYTicks;
  if (n == 0 || rows == 0) return;
  const int x = static_cast<int>(m_uYAxisPlacement) - 1;
  const double p = static_cast<double>(plotHeight) / rows;
  const double e = n == 1 ? 1.0 : (plotHeight - p) / (n - 1);
  for (UINT k = 0; k < n; ++k) {
    int y = 0;
    if (k == 0)
      y = static_cast<int>(p) / 2;
    else if (k == 1)
      y = static_cast<int>(plotHeight - p / 2);
    else
      y = static_cast<int>(p / 2 + (k - 1) * e);
    Tick(dc, x, y, x - kTick, y);
  }
}

void C3dSpecBaseWnd::DrawRowLabels(CDC* dc, UINT rows, int plotHeight) {
  const int H = Client().bottom;
  const int width = static_cast<int>(m_uYAxisPlacement) - 5;
  if (!(m_dwStyle & S3DS_YLABELS)) {
    dc->PatBlt(0, 0, width, H, PATCOPY);
    return;
  }
  if (rows == 0) return;
  const int saved = dc->SaveDC();
  dc->IntersectClipRect(0, 0, width, H);
  const double p = static_cast<double>(plotHeight) / rows;
  TEXTMETRIC metrics{};
  dc->GetTextMetrics(&metrics);
  const int o = std::min((metrics.tmHeight + metrics.tmExternalLeading) / 2, static_cast<int>(p / 2));
  dc->SetTextAlign(TA_LEFT | TA_BOTTOM);
  const bool labelled = m_bDataValid || m_bNoDataYet;
  for (int pass = 0; pass < 2; ++pass) {
    double y = m_dYMin;
    for (UINT r = 0; r < rows; ++r, y += m_dYDataStep) {
      const int top = static_cast<int>(p * r);
      if (y > m_dYDataMax || !labelled) {
        if (pass == 0) dc->PatBlt(0, top - 1, width, H - top + 1, PATCOPY);
        break;
      }
      const int at = static_cast<int>(o + r * p + p / 2);
      if (pass == 0) {
        dc->PatBlt(0, top - 1, width, static_cast<int>(p) + 1, PATCOPY);
        const char* text = FormatYValue(y);
        dc->TextOut(0, at, text, static_cast<int>(std::strlen(text)));
        continue;
      }
      // An annotated row's label again, widened with blanks to the band.
      CString text = FormatYValue(y);
      if (!IsAnnotation(y) || text.IsEmpty()) continue;
      for (int previous = -1, now = dc->GetTextExtent(text, text.GetLength()).cx;
           now < static_cast<int>(m_uYAxisPlacement) && now > previous;
           previous = now, now = dc->GetTextExtent(text, text.GetLength()).cx)
        text += ' ';
      dc->TextOut(0, at, text);
    }
  }
  dc->RestoreDC(saved);
}

// ---------------------------------------------------------------------------------------------------------
// Painting and the density plot

void C3dSpecBaseWnd::OnPaint() {
  CPaintDC dc(this);
  if (IsIconic()) return;
  if (m_dwStyle & S3DS_CDSA) DrawCDSAGraph(&dc);
}

void C3dSpecBaseWnd::DrawCDSAGraph(CPaintDC* dc) {
  KVT_ASSERT(m_dCDSAZMax != m_dCDSAZMin, kUnit);
  UINT nx = 0;
  UINT ny = 0;
  GetLogicalNet(nx, ny);
  if (!SetMapModes(dc, nx, ny)) return;
  const CRect update(dc->m_ps.rcPaint);
  DoDrawCDSAPlot(dc, &update, nx, ny);
  RedrawCoordinates(dc, nx / 2, ny / 2);
}

void C3dSpecBaseWnd::DoDrawCDSAPlot(CDC* dc, const CRect* update, UINT nx, UINT ny) {
  const int left = (m_dwStyle & S3DS_YAXIS) ? static_cast<int>(m_uYAxisPlacement) : 0;
  if (!m_bDataValid) {
    CRect logical(*update);
    dc->DPtoLP(&logical);
    dc->PatBlt(logical.left, logical.top, logical.Width(), logical.Height(), PATCOPY);
    const CRect plot(left, 0, Client().right, PlotHeight());
    ValidateRect(&plot);
    return;
  }
  const bool colour = (m_dwStyle & S3DS_COLOR) != 0;
  CBrush* brushes = colour ? m_pCDSAColBrush : m_pCDSAGrayBrush;
  if (!brushes) return;
  CBrush* former = dc->SelectObject(&brushes[0]);
  int lastEntry = 0;
  CBrush white;
  white.CreateSolidBrush(kWhite);
  const double step = m_dXDataStep;
  const double ratio = IsMoreXDataThenPixels() ? GetPxlToXUnitRatio() : 0.0;
  const int runWidth = ratio > 0 ? 2 * static_cast<int>(1 / ratio + 1) : 2;
  std::vector<Cell> cells;
  double y = m_dYMin;
  for (UINT r = 0; r < ny / 2; ++r, y += m_dYDataStep) {
    const int top = 2 * static_cast<int>(r);
    if (y < m_dYDataMin || y > m_dYDataMax) {
      CBrush* kept = dc->SelectObject(&white);
      dc->PatBlt(0, top, static_cast<int>(nx), 2, PATCOPY);
      dc->SelectObject(kept);
      continue;
    }
    const float* values = GetSpectrum(y);
    KVT_ASSERT(values != nullptr, kUnit);
    if (!values) continue;
    double edge = 0;
    bool edgeInRange = false;
    if (GetSpecEdgeMarkForLastY(edge)) {
      KVT_ASSERT(edge >= m_dXDataMin && edge <= m_dXDataMax, kUnit);
      edgeInRange = edge >= m_dXMin - step / 2 && edge <= m_dXMax + step / 2;
    }
    bool edgePlaced = false;
    int edgeLeft = 0;
    GetCells(y, values, cells);
    for (const Cell& cell : cells) {
      const int entry = cell.hasValue ? static_cast<int>(CDSAColorIndex(cell.value)) : -1;
      const bool single = cell.first == cell.last;
      if (edgeInRange && !edgePlaced &&
          (single ? std::fabs(cell.firstX - edge) <= step / 2
                  : edge >= cell.firstX - step / 2 && edge <= cell.lastX + step / 2)) {
        edgePlaced = true;
        edgeLeft = 2 * static_cast<int>(cell.first);
      }
      CRect device(2 * static_cast<int>(cell.first), top, 2 * static_cast<int>(cell.last) + 2, top + 2);
      dc->LPtoDP(&device);
      if (!CRect().IntersectRect(&device, update)) continue;
      if (entry != lastEntry) dc->SelectObject(entry >= 0 ? &brushes[entry] : former);
      dc->PatBlt(2 * static_cast<int>(cell.first), top, single ? 2 : runWidth, 2, PATCOPY);
      lastEntry = entry;
    }
    CRect row(0, top, static_cast<int>(nx), top + 2);
    dc->LPtoDP(&row);
    if (IsAnnotation(y) && CRect().IntersectRect(&row, update)) DrawCDSAAnnotation(y, update);
    if (edgePlaced) {
      // The mark goes through a context of its own, so that neither the update region nor the plot limits
      // it.
      CPoint corner(edgeLeft, top);
      dc->LPtoDP(&corner);
      CClientDC window(this);
      CBrush mark;
      mark.CreateSolidBrush(colour ? kGreen : kRed);
      const CRect bar(corner, CSize(2, row.Height()));
      window.FillRect(&bar, &mark);
    }
  }
  dc->SelectObject(former);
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
  int n = static_cast<int>((y - m_dYMin) * 2 / step);
  if (n % 2) ++n;
  const CSize viewport = dc.GetViewportExt();
  dc.SetWindowExt(viewport);
  const int P = viewport.cx;
  const int top = static_cast<int>(n * h / 2);
  h = std::max(h, 1.0);
  const int bottom = top + static_cast<int>(h) - 1;
  CPen pen(PS_INSIDEFRAME, 2, kYellow);
  CPen* previous = dc.SelectObject(&pen);
  const POINT outline[] = {{1, top + 1}, {P - 2, top + 1}, {P - 2, bottom}, {1, bottom}, {1, top + 1}};
  dc.Polyline(outline, 5);
  dc.SelectObject(previous);
}
