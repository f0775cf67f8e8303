/*
 * Draws pairs of values as vertical bars and writes the pair at the cursor into the title row.
 * Each screen or print method builds a short-lived Plot and hands it to the base's column walk,
 * which has it collect values and draw columns and gaps. Plot::Take and HasPair both go through
 * EvalEv2, so the gap test and the derived window's ReadPair apply on the screen and on paper
 * alike.
 */
#include "liveplot/graphs/lppairwnd.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

#include "bedrock/assertion.h"
#include "liveplot/modules/modulesteps.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/sysmetrics.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/plot/plotcolumns.h"
#include "workbench/plot/plotpaint.h"
#include "workbench/plot/saturatingcast.h"

namespace {

constexpr COLORREF kBeyondRangeColor = RGB(255, 0, 0);

}  // namespace

// One drawing of the pairs, on the screen or on a page (CPlotColumns: the walks; CPlotCanvas: the fills).
class CLPPairWnd::Plot : public CPlotColumns {
 public:
  Plot(CLPPairWnd* wnd, CDC* dc, bool printer)
      : CPlotColumns(wnd, dc, printer, wnd->m_crPlot), m_wnd(wnd), m_form(wnd->m_pairForm) {
    CreateGapBrush(m_gap, wnd->m_crPlot);
    m_bar.CreateSolidBrush(wnd->m_crPlot);
    m_window.CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
    m_beyond.CreatePen(PS_SOLID, 3, kBeyondRangeColor);
    // The red pen stays selected for the whole drawing, so the marks in DrawColumn select nothing
    // themselves; EndPlot puts it back after its black line.
    m_previousPen = dc->SelectObject(&m_beyond);
    if (printer) {
      // One screen pixel in printer units, so that a bar of equal ends does not shrink to a single
      // printer dot.
      m_equalHeight = static_cast<int>(wnd->ScrToPr(dc, 1, TRUE));
      if (m_form.printedGapInset) {
        m_gapInset = static_cast<int>(wnd->ScrToPr(dc, 1, FALSE));
        m_gapTop = m_equalHeight;
      }
    } else {
      m_gapTop = m_form.gapTopMargin;
    }
  }
  // This body runs before the members are destroyed, so m_beyond is out of the DC by the time its
  // pen is deleted.
  ~Plot() override { m_dc->SelectObject(m_previousPen); }

  void EndPlot() override {
    const double yMin = m_wnd->m_dYMin, yMax = m_wnd->m_dYMax;
    const bool noXAxis = !(m_wnd->GetStyle() & CRawBaseWnd::XAxisBand);
    // An empty or reversed Y range ends here, before Height would divide by yMax - yMin.
    if (!m_wnd->IsBaseLineOn() || !(yMax > yMin)) return;
    CPen black(PS_SOLID, 1, RGB(0, 0, 0));
    CPen* previous = m_dc->SelectObject(&black);
    const int right = m_dc->GetWindowExt().cx;
    if (m_printer) {
      if (noXAxis) {
        // On paper the line lies at the height of 0 only if 0 is strictly inside the range: -50 to
        // 50 with h = 200 gives 100. Otherwise it runs along the bottom.
        const int y = yMin < 0 && 0 < yMax ? Height(0) : 0;
        m_dc->MoveTo(0, y);
        m_dc->LineTo(right, y);
      }
    } else if (noXAxis || (yMin < 0 && 0 <= yMax)) {
      int y = yMin <= 0 && 0 <= yMax ? Height(0) : 0;
      if (y == 0) y = 1;
      // Pixel for pixel, whatever an item's width is.
      POINT ends[2] = {{0, y}, {right, y}};
      // The end points become device pixels while the plot's mapping is still in force; after the
      // switch to MM_TEXT they could no longer be converted.
      m_dc->LPtoDP(ends, 2);
      const CSize windowExtent = m_dc->GetWindowExt(), viewportExtent = m_dc->GetViewportExt();
      const CPoint viewportOrigin = m_dc->GetViewportOrg();
      const int mode = m_dc->SetMapMode(MM_TEXT);
      m_dc->SetViewportOrg(0, 0);
      m_dc->MoveTo(ends[0]);
      m_dc->LineTo(ends[1]);
      // The mapping mode is restored before the extents, because GDI ignores extent calls while
      // the mode is MM_TEXT.
      m_dc->SetMapMode(mode);
      m_dc->SetWindowExt(windowExtent);
      m_dc->SetViewportExt(viewportExtent);
      m_dc->SetViewportOrg(viewportOrigin);
    }
    m_dc->SelectObject(previous);
  }

 protected:
  bool HasValue(double x) override { return m_wnd->HasPair(x); }
  void Clear() override { m_taken = false; }
  // Widens the gathered bar by the pair at x: (2, 5) followed by (1, 4) leaves 1 to 5. A gap
  // returns false and leaves the gathered values alone. m_lastLow follows the newest pair, not the
  // lowest, because DrawColumn tests that one for the no-value marker.
  bool Take(double x) override {
    double low = 0, high = 0;
    if (!m_wnd->EvalEv2(x, low, high)) return false;
    if (!m_taken || low < m_low) m_low = low;
    if (!m_taken || high > m_high) m_high = high;
    m_lastLow = low;
    m_taken = true;
    return true;
  }
  void DrawColumn(int x, bool) override {
    KVT_ASSERT(m_low <= m_high, m_form.unit);
    const double yMin = m_wnd->m_dYMin, yMax = m_wnd->m_dYMax;
    // Only a pair wholly outside the range counts as beyond it. With a range of 0 to 10, the pair
    // 12 to 15 becomes a mark at h, while 8 to 12 is a bar cut at 10.
    if (yMax < m_low || yMin > m_high) {
      if (m_form.clearsColumns && !m_printer) Fill(x, 0, 1, h, &m_window);
      const int y = yMax < m_low ? h : m_printer ? 0 : 1;
      MoveTo(x, y);
      LineTo(x + 1, y);
      return;
    }
    // Tested after the range, so a column wholly outside it gets its red mark even when the last
    // lower value is the marker.
    if (IsNoValueMarker(m_lastLow)) return;
    const int y1 = Height(m_low), y2 = Height(m_high);
    if (m_form.clearsColumns && !m_printer) {
      if (y1 > 0) Fill(x, 0, 1, y1, &m_window);
      if (h > y2) Fill(x, y2, 1, h - y2, &m_window);
    }
    // Moving the start from 0 to 1 keeps the length: heights 0 and 10 fill 10 units from 1.
    Fill(x, y1 == 0 ? 1 : y1, 1, y1 == y2 ? m_equalHeight : y2 - y1, &m_bar);
  }
  void DrawGap(int x, int width, bool) override {
    // The inset is printer pixels: as many columns as it covers whole (the overflow page's columns are
    // printer pixels, a normal page's are items).
    const int left = m_gapInset == 0 ? INT_MIN
                                     : SaturatingCast<int>(static_cast<double>(m_gapInset) *
                                                           std::abs(m_dc->GetWindowExt().cx) /
                                                           std::max(std::abs(m_dc->GetViewportExt().cx), 1));
    if (x < left) {
      // The width is reduced first, while x still holds the old start. A gap lying wholly within
      // the inset ends with no width and is not drawn.
      width -= left - x;
      x = left;
    }
    if (width > 0) Fill(x, 0, width, h - m_gapTop, &m_gap);
  }
  // The windows show no annotations.
  void DrawMark(int, bool) override {}

 private:
  // The height of a value cut to the Y range, rounded half away from zero.
  int Height(double v) const {
    const double yMin = m_wnd->m_dYMin, yMax = m_wnd->m_dYMax;
    // With h = 200 and a range of 0 to 50, 12.6 gives 50.4 and so 50, and 80 is cut to 50 and
    // gives 200. Needs yMax > yMin.
    return SaturatingCast<int>(std::round(h * (std::clamp(v, yMin, yMax) - yMin) / (yMax - yMin)));
  }

  CLPPairWnd* m_wnd;
  // Refers to the window's own form, so a Plot must not outlive its window; the drawing methods
  // keep it as a local.
  const PairForm& m_form;
  bool m_taken = false;
  double m_low = 0, m_high = 0, m_lastLow = 0;
  int m_equalHeight = 1;
  int m_gapInset = 0;
  int m_gapTop = 0;
  CBrush m_gap, m_bar, m_window;
  CPen m_beyond;
  CPen* m_previousPen = nullptr;
};

BEGIN_MESSAGE_MAP(CLPPairWnd, CEvent2FWnd)
  LP_GRAPH_WINDOW_MESSAGES()
END_MESSAGE_MAP()

CLPPairWnd::CLPPairWnd(CString title, CString axisLabel, const char* sampleText, const PairForm& form)
    : CLPGraphWnd(title, axisLabel, sampleText, GraphForm{form.kind}), m_pairForm(form) {}

CLPPairWnd::~CLPPairWnd() = default;

void CLPPairWnd::SetValueBuffer(CStepArray<tagMAXMIN>* pairs) { LendToWindow(pairs, m_pairs); }

void CLPPairWnd::SetColor(COLORREF color) { m_crPlot = color; }

BOOL CLPPairWnd::EvalEv2(double x, double& low, double& high) {
  if (!m_pairs.Get() || (m_dXDataMin == 0 && m_dXDataMax == 0)) {
    low = high = 0;
    return TRUE;
  }
  const tagMAXMIN pair = StepValueAt(m_pairs, x);
  // The gap is recognised on the stored value, before ReadPair, which a derived window may use to
  // convert it.
  if (IsGapMarker(pair.dMin)) return FALSE;
  ReadPair(pair, low, high);
  return TRUE;
}

const char* CLPPairWnd::FormatYValue(double y) {
  if (IsNoValueMarker(y))
    m_strFormatted = KvtLoadString(kGraphNoValueString);
  else
    SwitchToScientificFmt(m_strFormatted, y);
  return m_strFormatted;
}

void CLPPairWnd::DisplayWindowTitle(BOOL) {
  CString value;
  if (m_bCursorVisible) {
    double low = 0, high = 0, from = 0, to = 0;
    const bool normal = CanShowCursorVal() != FALSE;
    // The overflow branch checks the cursor position first and takes the column's lowest and
    // highest value; the column's bounds in from and to are not used.
    const bool values = normal ? EvalEv2(m_dCursorX, low, high) != FALSE
                               : IsXValid(m_dCursorX) && GetCursorOverflowAmp(from, to, low, high);
    if (values) {
      // FormatYValue returns the window's one text buffer, so the lower text is copied into a
      // CString before the second call overwrites it.
      const CString lower = FormatYValue(ShownValue(low));
      const CString upper = FormatYValue(ShownValue(high));
      value = (normal ? "  " : "") + lower + " \\ " + upper;
    } else {
      value = KvtLoadString(kGraphNoDataString);
    }
    value += CString(' ', 4 * 38);
  }
  TitleRowForm form;
  form.alarmMark = true;
  DrawTitleRow(m_bCursorVisible ? &value : nullptr, form);
}

void CLPPairWnd::RedrawXYCoordinates(CDC*) {}

// Without a lent array this is true as well, since EvalEv2 then reports the pair 0, 0 rather than
// a gap.
bool CLPPairWnd::HasPair(double x) {
  double low = 0, high = 0;
  return EvalEv2(x, low, high) != FALSE;
}

void CLPPairWnd::DoDrawPlot(CDC* dc) {
  Plot plot(this, dc, false);
  DrawColumnPlot(plot, dc, false, [this](double x) { return HasPair(x); }, m_pairForm.unit);
}

void CLPPairWnd::DoDrawOverflowPlot(CDC* dc) {
  Plot plot(this, dc, false);
  DrawColumnPlot(plot, dc, true, [this](double x) { return HasPair(x); }, m_pairForm.unit);
}

void CLPPairWnd::PrDrawPairs(CDC* dc, double x0, UINT span, UINT count) {
  Plot plot(this, dc, true);
  PrDrawColumnPlot(plot, dc, x0, span, count, false, false, [this](double x) { return HasPair(x); },
                   m_pairForm.unit);
}

void CLPPairWnd::PrDoDrawOverflowPlot(CDC* dc, double x0, UINT span, UINT count) {
  Plot plot(this, dc, true);
  PrDrawColumnPlot(plot, dc, x0, span, count, true, false, [this](double x) { return HasPair(x); },
                   m_pairForm.unit);
}
