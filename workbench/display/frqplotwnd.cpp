/*
 * Plots the values of Eval over a stepped grid as a stair line or bars, with axes, band colours
 * and a cursor cross. Painting and printing both go through DrawGraph, which works out the plot
 * geometry from its rectangle and leaves it in members. The conversions between values and pixels,
 * the cursor and SetLabel read those members, so they depend on the last drawing. On screen the
 * cursor inverts pixels, and drawing it again at the same place removes it.
 */
#include "workbench/display/frqplotwnd.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/gdiobject.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowclass.h"
#include "platform/ui/windowdc.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/plot/saturatingcast.h"

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGrey = RGB(127, 127, 127);
constexpr COLORREF kCyan = RGB(0, 255, 255);
// "Abgeschnitten", written when a value was clamped at the top of the plot.
constexpr UINT kCutOffText = 22400;

// A fraction of a size, truncated toward zero.
int Part(double fraction, int size) { return SaturatingCast<int>(fraction * size); }

}  // namespace

BEGIN_MESSAGE_MAP(CSpectraWnd, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CSpectraWnd::CSpectraWnd() = default;

CSpectraWnd::~CSpectraWnd() = default;

BOOL CSpectraWnd::Create(LPCSTR title, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  m_title = title ? title : "";
  LPCSTR windowClass = AfxRegisterWndClass(CS_HREDRAW | CS_VREDRAW, LoadCursor(nullptr, IDC_ARROW), nullptr, nullptr);
  return CWnd::CreateEx(0, windowClass, m_title, style, rect, parent, id);
}

void CSpectraWnd::SetBandColors(unsigned count, const float* lows, const float* highs, const COLORREF* colors) {
  m_bandCount = count;
  m_bandLows.assign(lows, lows + count);
  m_bandHighs.assign(highs, highs + count);
  m_bandColors.assign(colors, colors + count);
}

// Hands out pointers into the window's own vectors, not copies: writing through them changes the
// bands, and the next SetBandColors can make them invalid.
void CSpectraWnd::GetBandColors(unsigned& count, float*& lows, float*& highs, COLORREF*& colors) {
  count = m_bandCount;
  lows = m_bandLows.data();
  highs = m_bandHighs.data();
  colors = m_bandColors.data();
}

void CSpectraWnd::SetLabel(LPCSTR text) {
  m_label = text ? text : "";
  if (!::IsWindow(m_hWnd)) return;
  CRect client;
  GetClientRect(&client);
  CRect strip(0, 0, client.right, m_clampLine / 2);
  InvalidateRect(&strip, TRUE);
}

// Counts both ends: 0 to 100 in steps of 10 gives 11 points. A remainder is cut off, so 0 to 95
// gives 10, and a range running against the step gives 0 instead of a negative count.
int CSpectraWnd::GridCount() const {
  if (m_step == 0.0f) return 0;
  return std::max(0, SaturatingCast<int>((m_last - m_first) / m_step + 1.0f));
}

int CSpectraWnd::GetAmplitude(int index) { return SaturatingCast<int>(Eval(GridPoint(index))); }

// The result counts from the left edge of the drawing rectangle. In a width of 1000 the plot
// starts at 180 and is 720 wide; on an axis from 0 to 100 the value 50 lands on 540. An empty
// range would divide by zero, so DrawGraph tests for it before it maps anything.
int CSpectraWnd::XValueToClient(float frequency) const {
  return SaturatingCast<int>(m_plotLeft + m_plotWidth * (frequency - m_xMin) / (m_xMax - m_xMin));
}

// Pixels grow downward, so the value's share is subtracted from the bottom: at height 400 the
// minimum lies at 340 and the maximum at 72.
int CSpectraWnd::YValueToClient(float value) const {
  return SaturatingCast<int>(m_plotBottom - m_plotHeight * (value - m_yMin) / (m_yMax - m_yMin));
}

float CSpectraWnd::ClientToXValue(int x) {
  const float f = m_xMin + (m_xMax - m_xMin) * static_cast<float>(x - m_plotLeft) / static_cast<float>(m_plotWidth);
  return GetActualPoint(f);
}

// Midpoints go up: between 10 and 20, 15 becomes 20 and 14.9 becomes 10. A value outside the grid
// comes back unchanged.
float CSpectraWnd::GetActualPoint(float x) const {
  const int n = GridCount();
  for (int i = 0; i + 1 < n; ++i) {
    const float low = GridPoint(i);
    const float high = GridPoint(i + 1);
    if (low <= x && x <= high) return x >= low + (high - low) / 2 ? high : low;
  }
  return x;
}

// The upper edge is excluded, so a frequency on the border of two adjoining bands belongs to the
// upper one. Where bands overlap, the first in the list wins.
int CSpectraWnd::GetBandIndex(float f) const {
  for (unsigned i = 0; i < m_bandCount; ++i) {
    if (m_bandLows[i] <= f && f < m_bandHighs[i]) return static_cast<int>(i);
  }
  return -1;
}

// m_totalBand counts from 1. That band is not treated as an overlap, and the search ends on
// reaching it, so bands listed after it are not compared.
bool CSpectraWnd::Overlap(float f) const {
  const int band = GetBandIndex(f);
  if (band < 0) return false;
  const int total = m_totalBand - 1;
  for (int j = 0; j < static_cast<int>(m_bandCount); ++j) {
    if (band == total || j == total) return false;
    if (j != band && m_bandLows[j] <= f && f < m_bandHighs[j]) return true;
  }
  return false;
}

// Decibel takes precedence when both flags are set, so 100 is plotted as 20. Zero stays 0, because
// its logarithm would be minus infinity.
float CSpectraWnd::ShownValue(float v) const {
  if (m_style & Decibel) return v == 0.0f ? 0.0f : 10.0f * std::log10(v);
  if (m_style & SquareRoot) return std::sqrt(v);
  return v;
}

// Here both flags act in turn, the root before the decibels: 100 becomes 10 and then 10 dB.
float CSpectraWnd::CursorValue(float v) const {
  if (m_style & SquareRoot) v = std::sqrt(v);
  if (m_style & Decibel) v = v == 0.0f ? 0.0f : 10.0f * std::log10(v);
  return v;
}

CString CSpectraWnd::GetCursorLabel(float frequency) {
  CString text;
  text.Format("%3.2fHz, %3.2f", static_cast<double>(frequency), static_cast<double>(CursorValue(Eval(frequency))));
  return text;
}

// The font scales with the drawing area. Seven characters of average width take about 15 percent
// of the width, which fits the 18 percent that DrawGraph leaves to the left of the plot.
void CSpectraWnd::MakeFont(CFont& font, int width, int height) {
  LOGFONT description{};
  description.lfHeight = Part(0.1, height);
  description.lfWidth = SaturatingCast<int>(0.15 * width / 7);
  description.lfWeight = FW_NORMAL;
  description.lfCharSet = DEFAULT_CHARSET;
  description.lfOutPrecision = OUT_TT_PRECIS;
  description.lfClipPrecision = CLIP_DEFAULT_PRECIS;
  description.lfQuality = PROOF_QUALITY;
  description.lfPitchAndFamily = 6;
  std::snprintf(description.lfFaceName, sizeof description.lfFaceName, "%s", "Arial");
  font.CreateFontIndirect(&description);
}

void CSpectraWnd::OnPaint() {
  CPaintDC dc(this);
  dc.SetTextAlign(TA_BASELINE | TA_CENTER);
  dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
  dc.SetBkMode(TRANSPARENT);
  dc.SetMapMode(MM_TEXT);
  CRect client;
  GetClientRect(&client);
  CFont font;
  MakeFont(font, client.Width(), client.Height());
  CFont* previous = dc.SelectObject(&font);
  DrawGraph(client, &dc);
  dc.SelectObject(previous);
  // Drawn last, over fresh pixels: the paint DC clips to the update region, so the cross is
  // inverted only where the old one was just painted over.
  if (m_cursorShown) DrawCursor(&dc, m_cursorFreq);
}

BOOL CSpectraWnd::OnEraseBkgnd(CDC* dc) {
  CRect clip;
  dc->GetClipBox(&clip);
  CBrush brush(dc->GetBkColor());
  CBrush* previous = dc->SelectObject(&brush);
  dc->PatBlt(clip.left, clip.top, clip.Width(), clip.Height(), PATCOPY);
  dc->SelectObject(previous);
  return TRUE;
}

// Sets the geometry first, because both value conversions read it, then draws the axes, the points
// and the texts. The geometry is relative to rect, so L and T are added when drawing. Text colour
// and alignment are put back on each of the three exits, and a new early return has to do the
// same.
void CSpectraWnd::DrawGraph(const CRect& rect, CDC* dc) {
  const int L = rect.left;
  const int T = rect.top;
  const int W = rect.Width();
  const int H = rect.Height();
  const int n = GridCount();

  m_plotLeft = Part(0.18, W);
  m_plotWidth = Part(0.72, W);
  m_xAxisEnd = Part(0.90, W);
  m_plotBottom = Part(0.85, H);
  m_plotHeight = Part(0.67, H);
  m_clampLine = Part(0.17, H);
  const int xTick = Part(0.02, H);
  const int yTick = Part(0.02, W);
  const int a = Part(0.03, H);

  const COLORREF oldColor = dc->GetTextColor();
  const UINT oldAlign = dc->GetTextAlign();

  // The owners never set an empty range or a zero step or division count, which the mappings and the
  // ticks divide by: such a window shows its label alone.
  const bool drawable =
      m_xMax != m_xMin && m_yMax != m_yMin && m_step != 0.0f && m_xDivisions != 0 && m_yDivisions != 0;
  if (!drawable) {
    m_xIncrement = m_yIncrement = 0;
    dc->SetTextColor(kBlue);
    dc->SetTextAlign(TA_RIGHT | TA_TOP);
    dc->TextOut(rect.right, T, m_label + " ");
    dc->SetTextColor(oldColor);
    dc->SetTextAlign(oldAlign);
    return;
  }

  std::vector<float> values(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) values[i] = Eval(GridPoint(i));

  m_xIncrement = static_cast<unsigned>(m_plotWidth) / m_xDivisions;
  m_yIncrement = static_cast<unsigned>(m_plotHeight) / m_yDivisions;
  const float dX = (m_xMax - m_xMin) / static_cast<float>(m_xDivisions);
  const float dY = (m_yMax - m_yMin) / static_cast<float>(m_yDivisions);

  if (m_style & XAxis) {
    const int yA = T + YValueToClient(m_yAxisPos);
    const int tip = L + m_xAxisEnd + 3 * a;
    dc->MoveTo(L + m_plotLeft, yA);
    dc->LineTo(L + m_xAxisEnd, yA);
    dc->LineTo(tip, yA);
    dc->MoveTo(tip - a, yA - a);
    dc->LineTo(tip, yA);
    dc->LineTo(tip - a, yA + a);
    dc->SetTextAlign(TA_CENTER | TA_TOP);
    for (unsigned j = 0; j <= m_xDivisions; ++j) {
      const float f = m_xMin + static_cast<float>(j) * dX;
      const int x = L + XValueToClient(f);
      dc->MoveTo(x, yA);
      dc->LineTo(x, yA + xTick);
      if (j % 2 == 0) {
        CString text;
        text.Format("%3.0f", static_cast<double>(f));
        dc->TextOut(x, T + m_plotBottom + xTick, text);
      }
    }
  }

  if (m_style & YAxis) {
    const int xA = L + XValueToClient(m_xAxisPos);
    const int tip = T + m_clampLine - 3 * a;
    dc->MoveTo(xA, T + m_plotBottom);
    dc->LineTo(xA, T + m_clampLine);
    dc->LineTo(xA, tip);
    dc->MoveTo(xA - a, tip + a);
    dc->LineTo(xA, tip);
    dc->LineTo(xA + a, tip + a);
    TEXTMETRIC metrics{};
    dc->GetTextMetrics(&metrics);
    dc->SetTextAlign(TA_RIGHT | TA_BOTTOM);
    for (unsigned k = 0; k <= m_yDivisions; ++k) {
      const float yk = static_cast<float>(T + m_plotBottom) -
                       static_cast<float>(m_plotHeight) * static_cast<float>(k) * dY / (m_yMax - m_yMin);
      const int y = SaturatingCast<int>(yk);
      dc->MoveTo(xA, y);
      dc->LineTo(xA - yTick, y);
      CString text;
      text.Format("%3.2f", static_cast<double>(m_yMin + static_cast<float>(k) * dY));
      // The text is aligned by its bottom edge, so half its height is added to centre it on the
      // tick.
      dc->TextOut(xA - yTick, SaturatingCast<int>(yk + static_cast<float>(metrics.tmHeight) / 2), text);
    }
  }

  // When the grid lies wholly outside the X range the axes stand alone, without the label. The
  // count is tested first, since GridPoint(n - 1) needs a point.
  if (n == 0 || m_xMax < GridPoint(0) || m_xMin > GridPoint(n - 1)) {
    dc->SetTextColor(oldColor);
    dc->SetTextAlign(oldAlign);
    return;
  }

  // The points, clamped to the plot; a value above the clamp line gets the red marker at the height of
  // the Y arrow's tip, one grid step wide.
  std::vector<POINT> points(static_cast<size_t>(n));
  bool cutOff = false;
  {
    CPen red(PS_SOLID, 1, kRed);
    CPen* previous = nullptr;
    const int markerY = T + m_clampLine - 3 * a;
    // Rounded up so that the markers of neighbouring points join: a step of 1 on 0 to 100 over 720
    // pixels is 7.2, drawn as 8.
    const int markerWidth = SaturatingCast<int>(std::ceil(m_step * m_plotWidth / (m_xMax - m_xMin)));
    for (int i = 0; i < n; ++i) {
      int px = XValueToClient(GridPoint(i));
      int py = YValueToClient(ShownValue(values[i]));
      if (py > m_plotBottom) py = m_plotBottom;
      // The clamp line lies a little above the pixel of m_yMax (68 against 72 at height 400), so a
      // value just over the maximum is still drawn at its own height.
      if (py < m_clampLine) {
        py = m_clampLine;
        cutOff = true;
        if (!previous) previous = dc->SelectObject(&red);
        dc->MoveTo(L + px, markerY);
        dc->LineTo(L + px + markerWidth, markerY);
      }
      points[i] = POINT{px, py};
    }
    if (previous) dc->SelectObject(previous);
  }

  if (m_style & StairLine) {
    CPen black(PS_SOLID, 1, kBlack);
    CPen* previous = dc->SelectObject(&black);
    for (int i = 0; i + 1 < n; ++i) {
      dc->MoveTo(L + points[i].x, T + points[i].y);
      dc->LineTo(L + points[i + 1].x, T + points[i].y);
      dc->LineTo(L + points[i + 1].x, T + points[i + 1].y);
    }
    dc->SelectObject(previous);
  }

  if (m_style & (BlackBars | BandBars)) {
    // Bars outside the area being painted are skipped: a label or cursor repaint touches a strip only.
    CRect clip;
    const bool clipped = dc->GetClipBox(&clip) != ERROR;
    const int base = T + YValueToClient(m_yAxisPos);
    auto barOf = [&](int i) {
      CRect bar(L + points[i].x, T + points[i].y, L + points[i + 1].x, base);
      // On a dense grid two neighbouring points can share a pixel column; the bar is widened to
      // one pixel, or it would count as empty and vanish.
      if (bar.left == bar.right) ++bar.right;
      // A value below the axis position puts the top edge under the base; the edges have to be
      // swapped before the emptiness and clip tests.
      bar.NormalizeRect();
      return bar;
    };
    auto visible = [&](const CRect& bar) {
      if (bar.IsRectEmpty()) return false;
      CRect common;
      return !clipped || common.IntersectRect(&bar, &clip) != FALSE;
    };
    if (m_style & BlackBars) {
      CBrush black(kBlack);
      for (int i = 0; i + 1 < n; ++i) {
        const CRect bar = barOf(i);
        if (visible(bar)) dc->FillRect(&bar, &black);
      }
    }
    if (m_style & BandBars) {
      CBrush grey(kGrey);
      CBrush black(kBlack);
      std::vector<CBrush> bands(m_bandCount);
      for (unsigned b = 0; b < m_bandCount; ++b) bands[b].CreateSolidBrush(m_bandColors[b]);
      for (int i = 0; i + 1 < n; ++i) {
        const CRect bar = barOf(i);
        if (!visible(bar)) continue;
        // Bands are matched by whole hertz: a point at 12.5 counts as 12 and is outside a band
        // that starts at 12.5.
        const float f = std::trunc(GridPoint(i));
        CBrush* brush = &black;
        if (Overlap(f)) {
          brush = &grey;
        } else if (const int band = GetBandIndex(f); band >= 0) {
          brush = &bands[static_cast<size_t>(band)];
        }
        dc->FillRect(&bar, brush);
      }
    }
  }

  if (cutOff) {
    dc->SetTextColor(kRed);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->TextOut(L, T, KvtLoadString(kCutOffText));
  }
  dc->SetTextColor(kBlue);
  dc->SetTextAlign(TA_RIGHT | TA_TOP);
  dc->TextOut(rect.right, T, m_label + " ");
  if (dc->IsPrinting() && !m_title.IsEmpty()) {
    dc->SetTextColor(kBlack);
    dc->SetTextAlign(TA_LEFT | TA_TOP);
    dc->TextOut(rect.right - (rect.right - L) / 2, T, m_title);
  }
  dc->SetTextColor(oldColor);
  dc->SetTextAlign(oldAlign);
}

// On screen a second call with the same frequency and geometry restores the pixels. A frequency
// outside the grid draws nothing. The mapped pixels are used without an offset, as a client area
// starts at 0, 0.
void CSpectraWnd::DrawCursor(CDC* dc, float frequency) {
  const int n = GridCount();
  if (n == 0 || frequency < GridPoint(0) || frequency > GridPoint(n - 1)) return;
  const int cx = XValueToClient(frequency);
  // std::clamp needs a lower bound that is not above the upper one; the inner max ensures that
  // whatever the geometry holds.
  const int cy = std::clamp(YValueToClient(CursorValue(Eval(frequency))), m_clampLine, std::max(m_clampLine, m_plotBottom));
  const int saved = dc->SaveDC();
  CPen cyan(PS_SOLID, 2, kCyan);
  dc->SelectObject(&cyan);
  if (!dc->IsPrinting()) dc->SetROP2(R2_XORPEN);
  dc->MoveTo(cx - 7, cy);
  dc->LineTo(cx + 7, cy);
  dc->MoveTo(cx, cy - 7);
  dc->LineTo(cx, cy + 7);
  dc->RestoreDC(saved);
}

// The old cross is inverted away before the new one is drawn, so m_cursorFreq has to keep the old
// frequency until then. Without a window the frequency is just stored, and OnPaint draws it later.
void CSpectraWnd::ShowCursor(float frequency) {
  if (::IsWindow(m_hWnd)) {
    CClientDC dc(this);
    if (m_cursorShown) DrawCursor(&dc, m_cursorFreq);
    DrawCursor(&dc, frequency);
  }
  m_cursorFreq = frequency;
  m_cursorShown = 1;
}

void CSpectraWnd::HideCursor() {
  if (m_cursorShown && ::IsWindow(m_hWnd)) {
    CClientDC dc(this);
    DrawCursor(&dc, m_cursorFreq);
  }
  m_cursorShown = 0;
}

// Has to run before OnPrint, which takes its font size and layout from m_printRect.
void CSpectraWnd::OnBeginPrinting(CDC*, CPrintInfo* info, const CRect& rect) {
  m_printRect = rect;
  if (info) info->m_rectDraw = rect;
}

void CSpectraWnd::OnPrint(CDC* dc, CPrintInfo*) {
  CFont font;
  MakeFont(font, m_printRect.Width(), m_printRect.Height());
  CFont* previous = dc->SelectObject(&font);
  DrawGraph(m_printRect, dc);
  dc->SelectObject(previous);
}

void CSpectraWnd::OnEndPrinting(CDC*, CPrintInfo*) {}
