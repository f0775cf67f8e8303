/*
 * Looks up stage, epoch and REM-period values in the lent arrays, turns stage codes into names for
 * the title row, and draws the hypnogram through the stage plots of CSleepHypWnd. Hypnogram type
 * and colour mode are kept here and handed to the base at construction and again before each
 * paint, because the base chooses its frame and colours by them.
 */
#include "liveplot/graphs/lphypwnd.h"

#include "commons/commonsmodule.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/plot/plotframe.h"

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

const char kHypUnit[] = "LPHypWnd";

}  // namespace

// The map chains straight to CSleepHypWnd, past the template layers between, so their handlers are
// reached only through the entries listed here.
BEGIN_MESSAGE_MAP(CLPHypWnd, CSleepHypWnd)
  LP_GRAPH_WINDOW_MESSAGES()
END_MESSAGE_MAP()

CLPHypWnd::CLPHypWnd(CString title, CString axisLabel, int colorMode, int hypType)
    : CLPGraphWnd(title, axisLabel, "0000.00", GraphForm{4}), m_nHypType(hypType), m_nHypColorMode(colorMode) {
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
  // A missing array reads as unscored, not as a gap.
  if (!m_stages.Get()) return 9;
  const int code = StepValueAt(m_stages, x);
  // A stored 12 becomes -1, while 7 and 8 pass unchanged although they have no row.
  return code < -1 || code > 9 ? -1 : code;
}

int CLPHypWnd::EvalRemp(double x) { return m_remPeriods.Get() ? StepValueAt(m_remPeriods, x) : 0; }

int CLPHypWnd::EvalEpoch(double x) { return m_epochs.Get() ? StepValueAt(m_epochs, x) : 0; }

// The code is unsigned, so a gap's -1 arrives as a huge number, fails the range tests and ends at
// the gap text. For type 2, code 5 loads string 13 + 5 = 18.
CString CLPHypWnd::GetStageName(UINT code, int hypType) {
  if (hypType == 2) {
    if (code <= 6) return CommonsLoadString(kAdultStageNames + code);
    if (code == 9) return CommonsLoadString(kAdultUnscoredName);
  } else if (hypType == 1) {
    // The range test must come before the table access. A zero entry, as for code 4, falls through
    // to the gap text.
    if (code <= 9 && kNeonateStageNames[code] != 0) return KvtLoadString(kNeonateStageNames[code]);
  } else {
    return CString();
  }
  return KvtLoadString(kStageGapString);
}

void CLPHypWnd::DisplayWindowTitle(BOOL) {
  CString value;
  if (m_bCursorVisible) {
    // Codes out of range are already -1 here, so they show as a gap; the epoch number is shown
    // even then.
    const int code = EvalHyp(m_dCursorX);
    CString epoch;
    epoch.Format("%d", EvalEpoch(m_dCursorX));
    value = "  " + (code == -1 ? CString(KvtLoadString(kGraphGapString)) : GetStageName(code, m_nHypType)) +
            "    " + KvtLoadString(kEpochNumberString) + epoch + CString(' ', 4 * 38);
  }
  DrawTitleRow(m_bCursorVisible ? &value : nullptr, TitleRowForm{});
}

// The screen and print plots share this one form, so a flag changed here affects all four.
CSleepHypWnd::StagePlotForm CLPHypWnd::PlotForm() {
  StagePlotForm form;
  form.unit = kHypUnit;
  form.rowlessUnscored = true;
  form.joinedColumnFills = true;
  form.paperGaps = true;
  return form;
}

void CLPHypWnd::DrawAxesAndPlot(CDC* dc) {
  // Both must be set before the call below, which reads the colour mode back from the base and
  // then calls this window's virtual plots.
  SetStageType(m_nHypType);
  SetColorMode(m_nHypColorMode);
  CLPGraphWnd::DrawAxesAndPlot(dc);
}

void CLPHypWnd::DrawStageAxes(CDC* dc, bool neonate) {
  RedrawXAxis(dc);
  PlotFrameLayout layout = neonate ? GetFrameLayout() : RowFrameLayout(dc);
  layout.wholeLoweredRowLabel = true;
  CPlotFrame frame(dc, this, layout, m_pTitleFont, kHypUnit);
  const UINT intervals = RowIntervals(neonate);
  // Intervals need one more tick than their number to close both ends: 7 intervals would take 8
  // ticks.
  frame.DrawYTicks(intervals + 1);
  frame.DrawRowLabels(intervals, RowLabels(neonate));
}

void CLPHypWnd::RedrawCoordinates(CDC* dc) { DrawStageAxes(dc, false); }

void CLPHypWnd::RedrawNeonateCoordinates(CDC* dc) { DrawStageAxes(dc, true); }

void CLPHypWnd::DoDrawPlot(CDC* dc, int colorMode) { DrawStagePlot(dc, colorMode, PlotForm()); }

void CLPHypWnd::DoDrawOverflowPlot(CDC* dc, int colorMode) { DrawStageOverflowPlot(dc, colorMode, PlotForm()); }

// Printing uses the colour mode passed in, not m_nHypColorMode.
void CLPHypWnd::PrDoDrawPlot(CDC* dc, double xStart, UINT itemsOnPage, int colorMode) {
  PrDrawStagePlot(dc, xStart, itemsOnPage, colorMode, PlotForm());
}

void CLPHypWnd::PrDoDrawOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage, int colorMode) {
  PrDrawStageOverflowPlot(dc, xStart, itemsPerPage, itemsOnPage, colorMode, PlotForm());
}
