/*
 * Shows which events occur in each second, one row per event, from an array of doubles whose
 * whole-number bits are the rows. EvalPr decodes a value to present, absent or gap, and the texts
 * build on its three answers. The title row asks through CursorAnswer, which switches to the
 * cursor's pixel column in the overflow plot. The row count is set on creation, and
 * RedrawCoordinates relies on it.
 */
#include "liveplot/graphs/lppresencewnd.h"

#include "bedrock/assertion.h"
#include "workbench/plot/plotframe.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

const char kPresenceUnit[] = "LPPresenceWnd";

// The bits of a value that carry rows.
constexpr UINT kPresenceRows = 31;

// An exception of the release's default processing passes on.
GraphForm PresenceForm() {
  GraphForm form;
  form.kind = 1;
  form.guardsRelease = false;
  return form;
}

}  // namespace

BEGIN_MESSAGE_MAP(CLPPresenceWnd, CPresenceWnd)
  LP_GRAPH_WINDOW_MESSAGES()
END_MESSAGE_MAP()

CLPPresenceWnd::CLPPresenceWnd(CString title, CString axisLabel, int events, CString groupName,
                               const CString* eventNames)
    : CLPGraphWnd(title, axisLabel, "00000.00", PresenceForm()),
      m_nEvents(events),
      m_strGroupName(groupName),
      m_pEventNames(eventNames) {
  // Printed pages show the gaps, marks 2 units wide and the base line in black; the overflow plot clears
  // its rows a whole band height apart.
  m_bPrintGapsAndBlackBase = true;
  m_nPrintedMarkWidth = 2;
  m_bOverflowBandsByWholeRows = true;
}

CLPPresenceWnd::~CLPPresenceWnd() = default;

void CLPPresenceWnd::SetValueBuffer(CStepArray<double>* values) { LendToWindow(values, m_values); }

int CLPPresenceWnd::OnCreate(LPCREATESTRUCT create) {
  // The rows are set only after the base creation succeeds; returning -1 makes Windows destroy the
  // new window.
  if (CLPGraphWnd::OnCreate(create) == -1) return -1;
  SetNumYDataItem(Rows());
  return 0;
}

int CLPPresenceWnd::EvalPr(double x, UINT row) {
  if (!m_values.Get()) return 0;
  const double v = StepValueAt(m_values, x);
  // Must precede the bit test: -1 as an int has all its bits set, so each row would read as
  // present.
  if (v == -1.0) return -1;
  // Row 31 would test the sign bit, which fails the > 0 comparison, and a shift by 32 or more is
  // undefined.
  if (row >= kPresenceRows) return 0;
  const int bits = SaturatingCast<int>(v);
  // A value of 5 has bits 0 and 2 set: rows 0 and 2 answer 1, row 1 answers 0.
  return (bits & (1 << row)) > 0 ? 1 : 0;
}

const char* CLPPresenceWnd::FormatYValue(UINT row) {
  if (m_nEvents <= 0) {
    m_strFormatted = m_strGroupName;
  } else {
    const bool named = row < static_cast<UINT>(m_nEvents) && m_pEventNames;
    KVT_ASSERT(named, kPresenceUnit);
    m_strFormatted = named ? m_pEventNames[row] : CString();
  }
  return m_strFormatted;
}

CString CLPPresenceWnd::GetPresenceText(UINT step) {
  CString text;
  for (UINT row = 0; row < Rows(); ++row) {
    const int answer = EvalPr(step, row);
    if (answer == 1) return FormatYValue(row);
    text = answer == 0 ? CString("Null") : CString(KvtLoadString(kGraphNoDataString));
  }
  return text;
}

int CLPPresenceWnd::CursorAnswer(UINT row) {
  if (CanShowCursorVal()) return EvalPr(m_dCursorX, row);
  if (!IsXValid(m_dCursorX)) return -1;
  double from = 0, to = 0;
  return GetCursorOverflowAmp(from, to, row);
}

void CLPPresenceWnd::DisplayWindowTitle(BOOL) {
  CString value;
  if (m_bCursorVisible) {
    // EvalPr gives the gap answer whatever the row, so asking row 0 is enough.
    if (CursorAnswer(0) == -1) value = KvtLoadString(kGraphGapString);
    int present = 0, first = -1;
    // Runs over m_nEvents, not Rows(), so an event count of 0 skips it and is handled by the group
    // name below.
    for (int row = 0; row < m_nEvents; ++row) {
      if (CursorAnswer(static_cast<UINT>(row)) != 1) continue;
      if (first < 0) first = row;
      ++present;
    }
    const CString blanks(' ', 27);
    if (present < 2) {
      if (first >= 0) value += FormatYValue(static_cast<UINT>(first)) + blanks;
    } else {
      // Several events leave only blanks, which still keep value from being empty and so keep the
      // no-value text away.
      value += blanks;
    }
    if (m_nEvents == 0 && CursorAnswer(0) == 1) value += m_strGroupName + blanks;
    if (value.IsEmpty()) value = CString(KvtLoadString(kGraphNoValueString)) + CString(' ', 26);
  }
  DrawTitleRow(m_bCursorVisible ? &value : nullptr, TitleRowForm{});
}

void CLPPresenceWnd::RedrawXYCoordinates(CDC*) {}

void CLPPresenceWnd::RedrawCoordinates(CDC* dc) {
  RedrawXAxis(dc);
  const UINT rows = m_uNumYDataItem;
  KVT_ASSERT(rows > 0, kPresenceUnit);
  if (rows == 0) return;
  CPlotFrame frame(dc, this, RowFrameLayout(dc), m_pTitleFont, kPresenceUnit);
  frame.DrawBandTicks(rows);
  frame.DrawBandLabels(rows, [this](UINT row) { return CString(FormatYValue(row)); });
}
