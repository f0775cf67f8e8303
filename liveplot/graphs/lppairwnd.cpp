#include "liveplot/graphs/lppairwnd.h"

#include <utility>

#include "liveplot/modules/modulesteps.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// The base draws its bars in its own colour: for the time of a plot that colour is the window's.
class PlotColour {
 public:
  PlotColour(COLORREF& band, COLORREF plot) : m_band(band), m_own(band) { band = plot; }
  ~PlotColour() { m_band = m_own; }
  PlotColour(const PlotColour&) = delete;
  PlotColour& operator=(const PlotColour&) = delete;

 private:
  COLORREF& m_band;
  COLORREF m_own;
};

}  // namespace

BEGIN_MESSAGE_MAP(CLPPairWnd, CEvent2FWnd)
  LP_GRAPH_WINDOW_MESSAGES()
END_MESSAGE_MAP()

CLPPairWnd::CLPPairWnd(CString title, CString axisLabel, const char* sampleText, int kind)
    : CLPGraphWnd(title, axisLabel, sampleText, GraphForm{kind}) {}

CLPPairWnd::~CLPPairWnd() = default;

void CLPPairWnd::SetValueBuffer(CStepArray<tagMAXMIN>* pairs) { LendToWindow(pairs, m_pairs); }

void CLPPairWnd::SetColor(COLORREF color) { m_crPlot = color; }

BOOL CLPPairWnd::EvalEv2(double x, double& low, double& high) {
  if (!m_pairs.Get() || (m_dXDataMin == 0 && m_dXDataMax == 0)) {
    low = high = 0;
    return TRUE;
  }
  const tagMAXMIN pair = StepValueAt(m_pairs, x);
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
    const bool values = normal ? EvalEv2(m_dCursorX, low, high) != FALSE
                               : IsXValid(m_dCursorX) && GetCursorOverflowAmp(from, to, low, high);
    if (values) {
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

void CLPPairWnd::DoDrawPlot(CDC* dc) {
  PlotColour colour(m_crBand, m_crPlot);
  CEvent2FWnd::DoDrawPlot(dc);
}

void CLPPairWnd::DoDrawOverflowPlot(CDC* dc) {
  PlotColour colour(m_crBand, m_crPlot);
  CEvent2FWnd::DoDrawOverflowPlot(dc);
}
