/*
 * Draws one integer code per second as a step line over labelled rows, on screen and on paper.
 * Everything reads the lent array through GetCodeAt: the drawing by way of Steps, which adds the
 * test for the data range, and the title row directly or through GetCursorOverflowCode. Four
 * drawing methods share one pattern: set up a canvas and two pens, walk the items or pixel columns
 * in the graph colour, then put the black base line on top. The array and the names stay the
 * lender's and must outlive their use here.
 */
#include "liveplot/graphs/lpbposwnd.h"

#include "bedrock/assertion.h"
#include "platform/ui/gdiobject.h"
#include "workbench/plot/plotcanvas.h"
#include "workbench/plot/plotframe.h"
#include "workbench/plot/plotitems.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

const char kBposUnit[] = "LPBposWnd";

// The codes of a gap and of an item that is not drawn.
constexpr int kBposGap = CPlotSteps::kNoLevel;
constexpr int kBposUndrawn = -2;
constexpr COLORREF kBposBlack = RGB(0, 0, 0);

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

// The gap code -1 arrives as the largest UINT and becomes -1 again through the cast, so callers
// may pass it with a plain static_cast. The returned pointer refers to m_strFormatted, which the
// next call overwrites; the callers here copy it into a CString at once.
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
  // With items 10 to 13 holding 2, -1, 1, 3 and the cursor at 12, item 12 sets code 1, item 13 is
  // passed over as later, 11 is a gap and 10 replaces the result with 2. The bounds from and to
  // are required by the call but not used.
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
      // Adding 0.499 before the truncation picks the nearest second, with a half going down: 7.5
      // reads second 7, 7.6 reads second 8.
      const int code = GetCodeAt(SaturatingCast<int>(m_dCursorX + 0.499));
      KVT_ASSERT(code < m_nPositions, kBposUnit);
      value = CString("  ") + FormatYValue(static_cast<UINT>(code));
    } else {
      // A cursor outside the data reads as a gap without calling GetCursorOverflowCode, whose
      // precondition is a valid X.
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

void CLPBposWnd::RedrawCoordinates(CDC* dc) {
  RedrawXAxis(dc);
  // The row pitch divides by the position count - 1.
  if (m_nPositions < 2) return;
  CPlotFrame frame(dc, this, RowFrameLayout(dc), m_pTitleFont, kBposUnit);
  const UINT n = static_cast<UINT>(m_nPositions);
  frame.DrawYTicks(n);
  // Tick 0 names the highest code, tick 1 code 0 and tick k the code n - k.
  frame.DrawYLabels(n, [this, n](UINT k) { return CString(FormatYValue(k == 0 ? n - 1 : k == 1 ? 0 : n - k)); });
}

// The range test comes before the array is read, so a step beyond the last second counts as a gap
// instead of reaching GetCodeAt.
CPlotSteps CLPBposWnd::Steps(CPlotCanvas& canvas) {
  CDC* dc = canvas.DC();
  CPlotSteps steps(
      this, canvas, [this](double x) { return IsXValid(x) ? GetCodeAt(x) : kBposGap; }, kBposUndrawn,
      [this, dc](int code) { return TransformStageToY(dc, code); });
  steps.holeJoins = true;
  return steps;
}

void CLPBposWnd::DoDrawPlot(CDC* dc) {
  CPlotCanvas canvas(this, dc, false, GetColor());
  CPen line(PS_SOLID, 1, GetColor()), black(PS_SOLID, 1, kBposBlack);
  canvas.BaseLine(1);
  CPen* previous = dc->SelectObject(&line);
  Steps(canvas).WalkItems(m_dXMin, GetNumXDataItem(), m_dXMax);
  // The base line is drawn again in black because the steps may have painted over it.
  dc->SelectObject(&black);
  canvas.BaseLine(1);
  // The earlier pen must be back in the device context before the local pens are destroyed, since
  // GDI does not delete a selected pen.
  dc->SelectObject(previous);
}

void CLPBposWnd::DoDrawOverflowPlot(CDC* dc) {
  KVT_ASSERT(!CanShowCursorVal(), kBposUnit);
  CPlotCanvas canvas(this, dc, false, kBposBlack);
  CPen line(PS_SOLID, 1, GetColor()), black(PS_SOLID, 1, kBposBlack);
  canvas.BaseLine(1);
  // One logical unit per pixel column.
  dc->SetWindowExt(dc->GetViewportExt().cx, dc->GetWindowExt().cy);
  const PlotItemRange range = GetItemRange();
  CPen* previous = dc->SelectObject(&line);
  Steps(canvas).WalkColumns(range, range.last, [this](double x) { return IsGroupDiscontinues(x) != FALSE; });
  dc->SelectObject(&black);
  canvas.BaseLine(1);
  dc->SelectObject(previous);
}

// A page from 0 with 600 items of step 1 passes 600 as its end, one item past its own last, 599.
void CLPBposWnd::PrDoDrawPlot(CDC* dc, double xStart, UINT itemsOnPage) {
  CPlotCanvas canvas(this, dc, true, kBposBlack);
  canvas.FillGapsOnPaper(kBposBlack);
  CPen line(PS_SOLID, 1, GetColor()), black(PS_SOLID, 1, kBposBlack);
  CPen* previous = dc->SelectObject(&line);
  // The riser at the page's right edge goes to the first item of the next page.
  Steps(canvas).WalkItems(xStart, itemsOnPage, xStart + static_cast<double>(itemsOnPage) * m_dXStep);
  dc->SelectObject(&black);
  canvas.BaseLine(0);
  dc->SelectObject(previous);
}

void CLPBposWnd::PrDoDrawOverflowPlot(CDC* dc, double xStart, UINT itemsPerPage, UINT itemsOnPage) {
  KVT_ASSERT(PrIsMoreXDataThenPixels(dc, itemsPerPage), kBposUnit);
  const PlotItemRange range = PrGetItemRange(dc, xStart, itemsPerPage);
  // The column scale comes from itemsPerPage but the drawing stops at the items really on the
  // page, so a short last page keeps the scale of the others: from 3600 with 600 items of step 1
  // it ends at 4199.
  const double pageLast = xStart + (static_cast<double>(itemsOnPage) - 1) * m_dXStep;
  dc->SetWindowExt(dc->GetViewportExt().cx, dc->GetWindowExt().cy);
  CPlotCanvas canvas(this, dc, true, kBposBlack);
  canvas.FillGapsOnPaper(kBposBlack);
  CPen line(PS_SOLID, 1, GetColor()), black(PS_SOLID, 1, kBposBlack);
  CPen* previous = dc->SelectObject(&line);
  Steps(canvas).WalkColumns(range, pageLast, [&](double x) {
    return PrIsGroupDiscontinues(dc, x, xStart, itemsPerPage) != FALSE;
  });
  dc->SelectObject(&black);
  canvas.BaseLine(0);
  dc->SelectObject(previous);
}
