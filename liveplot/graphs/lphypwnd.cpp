#include "liveplot/graphs/lphypwnd.h"

#include "commons/commonsmodule.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// Commons' adult stage names of codes 0 to 6, and 20 that of code 9.
constexpr UINT kAdultStageNames = 13;
constexpr UINT kAdultUnscoredName = 20;
// LivePlot's neonate stage names of codes 0 to 9 (0: none).
constexpr UINT kNeonateStageNames[10] = {61458, 61456, 61454, 61457, 0, 61455, 61459, 0, 0, 61453};
// Workbench's text of a code without a name.
constexpr UINT kStageGapString = 22191;
// LivePlot's "Epoche Nr.".
constexpr UINT kEpochNumberString = 61485;

}  // namespace

BEGIN_MESSAGE_MAP(CLPHypWnd, CSleepHypWnd)
  LP_GRAPH_WINDOW_MESSAGES()
END_MESSAGE_MAP()

CLPHypWnd::CLPHypWnd(CString title, CString axisLabel, int colorMode, int hypType)
    : CLPGraphWnd(title, axisLabel, "0000.00", GraphForm{4}), m_nHypType(hypType) {
  SetStageType(hypType);
  SetColorMode(colorMode);
}

CLPHypWnd::~CLPHypWnd() = default;

void CLPHypWnd::SetValueBuffers(CStepArray<int>* stages, CStepArray<int>* epochs, CStepArray<int>* remPeriods) {
  LendToWindow(stages, m_stages);
  LendToWindow(epochs, m_epochs);
  LendToWindow(remPeriods, m_remPeriods);
}

int CLPHypWnd::EvalHyp(double x) {
  if (!m_stages.Get()) return 9;
  const int code = StepValueAt(m_stages, x);
  return code < -1 || code > 9 ? -1 : code;
}

int CLPHypWnd::EvalRemp(double x) { return m_remPeriods.Get() ? StepValueAt(m_remPeriods, x) : 0; }

int CLPHypWnd::EvalEpoch(double x) { return m_epochs.Get() ? StepValueAt(m_epochs, x) : 0; }

CString CLPHypWnd::GetStageName(UINT code, int hypType) {
  if (hypType == 2) {
    if (code <= 6) return CommonsLoadString(kAdultStageNames + code);
    if (code == 9) return CommonsLoadString(kAdultUnscoredName);
  } else if (hypType == 1) {
    if (code <= 9 && kNeonateStageNames[code] != 0) return KvtLoadString(kNeonateStageNames[code]);
  } else {
    return CString();
  }
  return KvtLoadString(kStageGapString);
}

void CLPHypWnd::DisplayWindowTitle(BOOL) {
  CString value;
  if (m_bCursorVisible) {
    const int code = EvalHyp(m_dCursorX);
    CString epoch;
    epoch.Format(" %d", EvalEpoch(m_dCursorX));
    value = "  " + (code == -1 ? CString(KvtLoadString(kGraphGapString)) : GetStageName(code, m_nHypType)) +
            "    " + KvtLoadString(kEpochNumberString) + epoch + CString(' ', 4 * 38);
  }
  DrawTitleRow(m_bCursorVisible ? &value : nullptr, TitleRowForm{});
}
