/*
 * Shows one value as digits by pulling it at paint time: the setters store state, and each paint
 * reads the lent array at the cursor, decides the alarm, builds the text and fits its font.
 * Painting therefore also starts and stops the flash timer, whose ticks swap the digits' colour
 * and cause the next paint. Create must come before SetLargeFont, which measures in the window's
 * context and replaces the value line height that Create stored. The mouse handlers change no
 * layout themselves but pass the caption, which identifies the graph, to the workspace or the
 * view.
 */
#include "liveplot/graphs/digitalbasewnd.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "liveplot/graphs/graphfonts.h"
#include "liveplot/graphs/graphlinks.h"
#include "liveplot/graphs/graphvalues.h"
#include "liveplot/modules/modulesteps.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/plot/plotpaint.h"

namespace {

// The large digits' height over the large font's: 1.2 in single precision.
constexpr float kLargeDigits = 1.2f;
// The window kind of the read-out's context menu, and its resizing zone above the bottom edge.
constexpr int kReadoutKind = 3;
constexpr int kResizeZone = 10;

// A limit beside the value: whole for 10 and more, one decimal from 1, else two.
CString FormatLimit(double limit) {
  // The precision is picked before rounding, so 9.96 takes one decimal and shows "10.0", while
  // -0.5 shows "-0.50".
  const double magnitude = std::fabs(limit);
  CString text;
  text.Format(magnitude >= 10 ? "%.0f" : magnitude >= 1 ? "%.1f" : "%.2f", limit);
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDigitalBaseWnd, CWnd)
  ON_WM_SIZE()
  ON_WM_PAINT()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONDOWN()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_TIMER()
END_MESSAGE_MAP()

CDigitalBaseWnd::CDigitalBaseWnd(CString caption, CString unit) : m_strCaption(caption), m_strUnit(unit) {}

CDigitalBaseWnd::~CDigitalBaseWnd() {
  delete m_pCaptionFont;
  delete m_pValueFont;
}

BOOL CDigitalBaseWnd::Create(LPCSTR caption, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  if (!CWnd::Create(nullptr, caption, style, rect, parent, id)) return FALSE;
  CClientDC dc(this);
  if (!m_pCaptionFont) m_pCaptionFont = MakeGraphFont(GraphFontHeight(dc, false));
  // The caption font just made is not selected here, so these are the metrics of the context's
  // default font.
  TEXTMETRIC metrics{};
  dc.GetTextMetrics(&metrics);
  m_nValueLineHeight = m_nCaptionLineHeight = metrics.tmHeight + 1;
  return TRUE;
}

// Each call settles both loans: a null array ends its loan, so passing just one array drops the
// other.
void CDigitalBaseWnd::SetValueBuffers(CStepArray<double>* values, CStepArray<tagMAXMIN>* pairs) {
  LendToWindow(values, m_values);
  LendToWindow(pairs, m_pairs);
}

void CDigitalBaseWnd::SetXDataRange(double a, double b) {
  m_dDataFirst = std::min(a, b);
  m_dDataLast = std::max(a, b);
}

void CDigitalBaseWnd::GetXDataRange(double& first, double& last) const {
  first = m_dDataFirst;
  last = m_dDataLast;
}

// The cursor is stored even without a window, so the first paint already shows it.
void CDigitalBaseWnd::DisplayCursor(double index) {
  m_dCursor = index;
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

void CDigitalBaseWnd::MarkSection(double, double, int) { m_strShown = "-------"; }

void CDigitalBaseWnd::SetColor(COLORREF color) {
  m_crText = color;
  m_crFlash[0] = color;
  m_crFlash[1] = RGB(255, 255, 255);
}

void CDigitalBaseWnd::SetAlarmLimits(double upper, double lower) {
  m_dUpperLimit = upper;
  m_dLowerLimit = lower;
}

void CDigitalBaseWnd::SetFlashAlarm(BOOL on) {
  m_bFlash = on;
  if (!on) StopFlash();
}

void CDigitalBaseWnd::SetLargeFont(BOOL on) {
  m_bLargeFont = on;
  CClientDC dc(this);
  std::unique_ptr<CFont> measure(MakeGraphFont(GraphFontHeight(dc, on != FALSE)));
  CFont* previous = dc.SelectObject(measure.get());
  m_nValueLineHeight = dc.GetTextExtent("000000.00", 9).cy;
  // The measuring font is destroyed before the context when the scope ends, so it must be
  // deselected first.
  dc.SelectObject(previous);
  if (::IsWindow(m_hWnd)) Invalidate(TRUE);
}

// Runs at each paint that finds an alarm while flashing is on. Setting the same timer id again
// replaces the running timer, so no second one arises and the period counts anew.
void CDigitalBaseWnd::StartFlash(UINT period) {
  if (::IsWindow(m_hWnd)) m_nFlashTimer = SetTimer(kFlashTimer, period, nullptr);
}

void CDigitalBaseWnd::StopFlash() {
  if (::IsWindow(m_hWnd) && m_nFlashTimer) KillTimer(m_nFlashTimer);
  m_nFlashTimer = 0;
  m_crText = m_crFlash[0];
}

// ---- Texts -------------------------------------------------------------------------------------------------

CString CDigitalBaseWnd::FormatNumber(double v, int decimals) {
  CString text;
  const double scale = std::pow(10.0, decimals);
  const double magnitude = std::fabs(v);
  // Tested before rounding: with two decimals 9999.999 passes on and becomes "10000.00", while
  // 0.005 and 0 get significant digits.
  if (magnitude >= 10000 || magnitude < 1 / scale) {
    FormatSignificantDigits(text, v, 3);
    return text;
  }
  // Halves go towards plus infinity: -1.25 with one decimal gives floor(-12.5 + 0.5) / 10 = -1.2.
  text.Format("%.*f", decimals, std::floor(v * scale + 0.5) / scale);
  return text;
}

bool CDigitalBaseWnd::GetReading(double& value, tagMAXMIN& pair) const {
  // Only what the module gave: a cursor outside the data range (or before the first step) reads nothing.
  if (!(m_dCursor >= 0) || m_dCursor < m_dDataFirst || m_dCursor > m_dDataLast) return false;
  // Fills just the output of the current mode and leaves the other as the caller set it. A cursor
  // of 3.7 reads step 3.
  if (m_bPairMode)
    pair = StepValueAt(m_pairs, m_dCursor);
  else
    value = StepValueAt(m_values, m_dCursor);
  return true;
}

CString CDigitalBaseWnd::FormatReading(double value, const tagMAXMIN& pair) const {
  CString marker;
  if (FormatMarker(marker, m_bPairMode ? pair.dMin : value)) return marker;
  if (!m_bPairMode) return FormatNumber(value, m_nDecimals);
  return FormatNumber(pair.dMin, m_nDecimals) + " \\ " + FormatNumber(pair.dMax, m_nDecimals);
}

bool CDigitalBaseWnd::IsAlarm(double value, const tagMAXMIN& pair) const {
  const double tested = m_bPairMode ? pair.dMin : value;
  // Markers must go first: the gap marker is so large a number that it would count as beyond the
  // upper limit.
  if (IsGapMarker(tested) || IsNoValueMarker(tested)) return false;
  if (m_bPairMode) return pair.dMax >= m_dUpperLimit || pair.dMin <= m_dLowerLimit;
  return value >= m_dUpperLimit || value <= m_dLowerLimit;
}

// ---- Mouse -------------------------------------------------------------------------------------------------

bool CDigitalBaseWnd::InResizeZone(int y) const {
  CRect client;
  GetClientRect(&client);
  return y >= client.Height() - kResizeZone;
}

void CDigitalBaseWnd::OnLButtonDblClk(UINT flags, CPoint point) {
  if (IGraphWorkspace* workspace = FindActiveWorkspace(this)) workspace->SelectGraphByName(m_strCaption);
  CWnd::OnLButtonDblClk(flags, point);
}

void CDigitalBaseWnd::OnRButtonDown(UINT flags, CPoint point) {
  CWnd::OnRButtonDown(flags, point);
  if (IGraphView* view = FindGraphView(this)) view->ShowContextMenu(m_strCaption, point, kReadoutKind);
}

void CDigitalBaseWnd::OnLButtonDown(UINT flags, CPoint point) {
  // A press on any row starts the drag; the zone decides only the pointer. The capture brings the
  // release here even when it happens outside the window.
  if (m_nCurrentTool == 3 && FindActiveWorkspace(this)) {
    SetCapture();
    m_bDrag = TRUE;
    if (InResizeZone(point.y)) ::SetCursor(::LoadCursor(nullptr, IDC_SIZENS));
    m_nDragStartY = point.y;
  }
  CWnd::OnLButtonDown(flags, point);
}

void CDigitalBaseWnd::OnMouseMove(UINT flags, CPoint point) {
  // During a drag the pointer chosen at the press stays.
  if (!m_bDrag && m_nCurrentTool == 3 && FindActiveWorkspace(this))
    ::SetCursor(::LoadCursor(nullptr, InResizeZone(point.y) ? IDC_SIZENS : IDC_ARROW));
  CWnd::OnMouseMove(flags, point);
}

void CDigitalBaseWnd::OnLButtonUp(UINT flags, CPoint point) {
  // A release without a drag ends here, without the default processing.
  if (!m_bDrag) return;
  // The capture ends with the button, whatever the tool is by then.
  ::ReleaseCapture();
  m_bDrag = FALSE;
  m_nDragEndY = point.y;
  IGraphWorkspace* workspace = FindActiveWorkspace(this);
  // Tool and workspace are looked up again because either may have changed since the press; the
  // drag is then dropped.
  if (m_nCurrentTool == 3 && workspace) workspace->ResizeGraphByDrag(m_strCaption, FALSE, m_nDragStartY, m_nDragEndY);
  CWnd::OnLButtonUp(flags, point);
}

// ---- Painting ----------------------------------------------------------------------------------------------

void CDigitalBaseWnd::OnSize(UINT type, int cx, int cy) { CWnd::OnSize(type, cx, cy); }

void CDigitalBaseWnd::OnPaint() {
  // Constructing the paint context validates the update region, so it comes before the test for a
  // minimised window; otherwise WM_PAINT would keep coming.
  CPaintDC dc(this);
  if (IsIconic()) return;
  CBrush window(::GetSysColor(COLOR_WINDOW));
  dc.FillRect(&dc.m_ps.rcPaint, &window);
  DrawReadout();
}

void CDigitalBaseWnd::OnTimer(UINT_PTR) {
  // The phase flips between 0 and 1 and indexes the two flash colours; the repaint then draws the
  // digits in the new one.
  m_nFlashPhase ^= 1;
  m_crText = m_crFlash[m_nFlashPhase];
  Invalidate(TRUE);
}

void CDigitalBaseWnd::MakeValueFont(CDC& dc, const CString& text, int width, int height) {
  // Each new font is selected before the one it replaces is deleted.
  const auto take = [&](CFont* font) {
    dc.SelectObject(font);
    delete m_pValueFont;
    m_pValueFont = font;
  };
  // Large mode takes a fixed size without a fitting test: at 96 pixels per inch the height 30
  // becomes 36.
  if (m_bLargeFont) {
    take(MakeGraphBoldFont(static_cast<int>(GraphFontHeight(dc, true) * kLargeDigits)));
    return;
  }
  // The largest size from twice the room left by the caption and two value lines on, down to half the
  // base height, at which the text fits the width and the height less a value line.
  const int smallest = GetBaseHeight() / 2;
  const int room = height - 2 * m_nValueLineHeight - m_nCaptionLineHeight;
  for (int k = 0;; ++k) {
    // Sizes fall by a tenth of a point per round. A height of 100 with both line heights 17 gives
    // room 49 and a first size of 278; the bound of 40 ends the loop even for text that never
    // fits.
    const int size = std::max(2 * room - k + 180, smallest);
    auto* font = new CFont;
    font->CreatePointFont(size, "Arial", &dc);
    take(font);
    const CSize extent = dc.GetTextExtent(text);
    if ((extent.cx < width && extent.cy < height - m_nValueLineHeight) || size == smallest) return;
  }
}

void CDigitalBaseWnd::DrawReadout() {
  CClientDC dc(this);
  CRect client;
  GetClientRect(&client);
  const int w = client.Width(), h = client.Height();
  // The caption's size follows the window's height, within two thirds of the base height and the base
  // height.
  const int size = std::max(std::min(static_cast<int>(h * 1.2), GetBaseHeight()), GetBaseHeight() * 2 / 3);
  auto* caption = new CFont;
  caption->CreatePointFont(size, "Arial", &dc);
  CFont* previousFont = dc.SelectObject(caption);
  delete m_pCaptionFont;
  m_pCaptionFont = caption;
  std::unique_ptr<CFont> bold;
  if (m_bLargeFont) {
    bold.reset(MakeGraphBoldFont(GraphFontHeight(dc, true)));
    dc.SelectObject(bold.get());
  }
  dc.TextOut(0, 0, m_strCaption);
  const int captionWidth = dc.GetTextExtent(m_strCaption).cx;
  // Measured and drawn in the font the caption was drawn in, so this precedes the switch back from
  // the bold font.
  if (captionWidth > w) dc.TextOut(w - dc.GetTextExtent("......", 6).cx, 0, "......", 6);
  const int captionHeight = dc.GetTextExtent(m_strCaption).cy;
  if (m_bLargeFont) dc.SelectObject(m_pCaptionFont);
  if (!m_strUnit.IsEmpty()) dc.TextOut(0, captionHeight, m_strUnit);

  double value = 0;
  tagMAXMIN pair{0, 0};
  const bool read = GetReading(value, pair);
  // Decided before the digits are drawn, since StopFlash resets the colour they take below.
  if (m_bFlash) {
    if (read && IsAlarm(value, pair))
      StartFlash(kFlashPeriod);
    else
      StopFlash();
  }
  if (m_bFlash || m_nAlarmStatus == 2) {
    const UINT align = dc.SetTextAlign(TA_RIGHT | TA_TOP);
    dc.TextOut(w, 0, FormatLimit(m_dUpperLimit));
    dc.SetTextAlign(TA_RIGHT | TA_BOTTOM);
    dc.TextOut(w, h, FormatLimit(m_dLowerLimit));
    dc.SetTextAlign(align);
  }
  m_strShown = read ? FormatReading(value, pair) : CString();
  MakeValueFont(dc, m_strShown, w, h);
  const int mode = dc.SetBkMode(TRANSPARENT);
  const COLORREF colour = dc.SetTextColor(m_crText);
  const CSize extent = dc.GetTextExtent(m_strShown);
  // Centred, then lowered by a third of a value line: text 40 high in a window 100 high with line
  // height 17 starts at row 30 + 5 = 35.
  dc.TextOut((w - extent.cx) / 2, (h - extent.cy) / 2 + m_nValueLineHeight / 3, m_strShown);
  dc.SetTextColor(colour);
  dc.SetBkMode(mode);
  // Deselects the value font, which the window keeps until a later paint or the destructor deletes
  // it.
  dc.SelectObject(previousFont);
}
