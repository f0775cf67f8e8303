#include "liveplot/graphs/lpbposwnd.h"

#include "bedrock/assertion.h"
#include "platform/ui/gdiobject.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

const char kBposUnit[] = "LPBposWnd";

// The cursor tool leaves the shown range to the workspace, and its release shows no cursor of its own.
GraphForm BposForm() {
  GraphForm form;
  form.kind = 5;
  form.storesXRange = false;
  form.cursorAtRelease = false;
  return form;
}

}  // namespace

IMPLEMENT_DYNAMIC(CLPBposWnd, CHypWnd)

BEGIN_MESSAGE_MAP(CLPBposWnd, CHypWnd)
  LP_GRAPH_WINDOW_MESSAGES()
END_MESSAGE_MAP()

CLPBposWnd::CLPBposWnd(CString title, CString axisLabel, int positions, const CString* names)
    : CLPGraphWnd(title, axisLabel, "00000.00", BposForm()), m_nPositions(positions), m_pNames(names) {}

CLPBposWnd::~CLPBposWnd() = default;

void CLPBposWnd::SetValueBuffer(CStepArray<int>* codes) { LendToWindow(codes, m_codes); }

int CLPBposWnd::GetCodeAt(double x) {
  if (!m_codes.Get() || (m_dXDataMin == 0 && m_dXDataMax == 0)) return 0;
  return StepValueAt(m_codes, x);
}

int CLPBposWnd::EvalHyp(double x) { return GetCodeAt(x); }

const char* CLPBposWnd::FormatYValue(UINT code) {
  const int position = static_cast<int>(code);
  if (position == -1) {
    m_strFormatted = KvtLoadString(kGraphGapString);
  } else {
    KVT_ASSERT(position >= 0 && position < m_nPositions && m_pNames, kBposUnit);
    m_strFormatted = position >= 0 && position < m_nPositions && m_pNames ? m_pNames[position] : CString();
  }
  return m_strFormatted;
}

int CLPBposWnd::GetCursorOverflowCode() {
  KVT_ASSERT(!CanShowCursorVal(), kBposUnit);
  KVT_ASSERT(m_bCursorVisible, kBposUnit);
  KVT_ASSERT(IsXValid(m_dCursorX), kBposUnit);
  // The column's items come forward from the cursor, then back from it: the first known position is the
  // one at the smallest x.
  int code = -1;
  double first = 0, from = 0, to = 0;
  GetItemRange().TakeCursorColumn(
      m_dCursorX,
      [&](double x) {
        const int at = GetCodeAt(x);
        if (at == -1 || (code != -1 && x > first)) return;
        code = at;
        first = x;
      },
      from, to);
  return code;
}

void CLPBposWnd::DisplayWindowTitle(BOOL) {
  CString value;
  if (m_bCursorVisible) {
    if (CanShowCursorVal()) {
      const int code = GetCodeAt(SaturatingCast<int>(m_dCursorX + 0.499));
      KVT_ASSERT(code < m_nPositions, kBposUnit);
      value = CString("  ") + FormatYValue(static_cast<UINT>(code));
    } else {
      value = FormatYValue(static_cast<UINT>(IsXValid(m_dCursorX) ? GetCursorOverflowCode() : -1));
    }
    value += CString(' ', 140);
  }
  TitleRowForm form;
  form.wholeLabelLift = true;
  DrawTitleRow(m_bCursorVisible ? &value : nullptr, form);
}

void CLPBposWnd::RedrawXYCoordinates(CDC*) {}

void CLPBposWnd::PrDisplayWindowTitle(CDC* dc) {
  if (m_nPositions != 0) CLPGraphWnd::PrDisplayWindowTitle(dc);
}

void CLPBposWnd::DoDrawPlot(CDC* dc) {
  CPen line(PS_SOLID, 1, GetColor());
  CPen* previous = dc->SelectObject(&line);
  CHypWnd::DoDrawPlot(dc);
  dc->SelectObject(previous);
}

void CLPBposWnd::DoDrawOverflowPlot(CDC* dc) {
  CPen line(PS_SOLID, 1, GetColor());
  CPen* previous = dc->SelectObject(&line);
  CHypWnd::DoDrawOverflowPlot(dc);
  dc->SelectObject(previous);
}
