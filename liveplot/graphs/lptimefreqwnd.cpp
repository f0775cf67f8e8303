/*
 * Serves a time-frequency map from two lent arrays: one gives a spectrum number for each time
 * step, the other holds the spectra one after another. EvalXY joins them into the value at a time
 * and frequency, and the title row formats the same result. At normal size a bar beside the Y axis
 * shows which part of the frequency grid is visible. Drawing the bar stores its rectangles, Hover
 * picks a drag mode from them, and DragFrequencyBar turns mouse movement into a new Y range.
 */
#include "liveplot/graphs/lptimefreqwnd.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/gdiobject.h"
#include "platform/ui/sysmetrics.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/plot/plotframe.h"

namespace {

const char kTimeFreqUnit[] = "LPTimeFreqWnd";

// What normal size keeps beside the Y labels for the frequency range bar.
constexpr int kFrequencyBarRoom = 14;

// Kind 6 to the context menu.
GraphForm TimeFreqForm() {
  GraphForm form;
  form.kind = 6;
  return form;
}

}  // namespace

// The common handlers but the paint: the map paints itself.
BEGIN_MESSAGE_MAP(CLPTimeFreqWnd, CLPColormapWnd)
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
  ON_WM_CREATE()
  ON_WM_HSCROLL()
  ON_WM_KEYDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_RBUTTONDOWN()
  ON_WM_SIZE()
END_MESSAGE_MAP()

CLPTimeFreqWnd::CLPTimeFreqWnd(CString title, CString axisLabel)
    : CLPGraphWnd(title, axisLabel, "0000.0", TimeFreqForm()) {
  m_nValueTextMargin = kFrequencyBarRoom;
}

CLPTimeFreqWnd::~CLPTimeFreqWnd() = default;

void CLPTimeFreqWnd::SetSpectraBuffer(CStepArray<float>* spectra) { LendToWindow(spectra, m_spectra); }

void CLPTimeFreqWnd::SetColumnBuffer(CStepArray<short>* columns) { LendToWindow(columns, m_columns); }

// Only the low byte is kept, so 256 counts as 0 and selects the logarithmic values.
void CLPTimeFreqWnd::SetLinearScale(int linear) { m_bLinear = static_cast<BYTE>(linear & 0xFF); }

short CLPTimeFreqWnd::GetColumnAt(double x) {
  if (!m_columns.Get() || !(m_dXStep > 0)) return 0;
  // Dividing by the step turns a time into an array position: x = 10 with a step of 0.5 reads step
  // 20.
  return StepValueAt(m_columns, x / m_dXStep);
}

double CLPTimeFreqWnd::EvalXY(double x, double y) {
  if (!m_spectra.Get()) return 0;
  const short k = CLPTimeFreqWnd::GetColumnAt(x);  // not through the table: this runs for every pixel
  // Spectrum numbers start at 1; zero and negative numbers have no spectrum to read, and
  // GetCursorValueText tells those two apart.
  if (k <= 0) return 0;
  // The row of the frequency, whole, and the value as the spectrum holds it.
  const double row = m_dGridStep > 0 ? std::floor(y / m_dGridStep) : 0;
  if (!(row >= 0)) return 0;
  // With a grid step of 0.5 Hz, 3.2 Hz is row 6; in spectrum 3 with 60 rows each that is element 6
  // + 2 * 60 = 126. The 1.0 keeps the product in double.
  const double v = StepValueAt(m_spectra, row + (k - 1.0) * m_nGridRows);
  if (m_bLinear) return v;
  // The logarithm of 0.01 is -2; zero and negative values have none and get -100 instead.
  return v > 0 ? std::log10(v) : -100;
}

const char* CLPTimeFreqWnd::FormatValue(double y) {
  if (!FormatMarker(m_strText, y)) FormatNumber(m_strText, y);
  return m_strText;
}

CString CLPTimeFreqWnd::GetCursorValueText(double t, double f) {
  const short column = GetColumnAt(t);
  if (column < 0) return KvtLoadString(kGraphGapString);
  if (column == 0) return KvtLoadString(kGraphNoValueString);
  CString text;
  // Uses a local text rather than m_strText, so a text returned earlier by FormatValue stays
  // intact.
  FormatNumber(text, EvalXY(t, f));
  return text;
}

void CLPTimeFreqWnd::DisplayWindowTitle(BOOL) {
  CString value;
  if (m_bCursorVisible) {
    value.Format("%6.2fHz   ", m_dCursorY);
    value += GetCursorValueText(m_dCursorX, m_dCursorY) + CString(' ', 4 * 38);
  }
  TitleRowForm form;
  form.clearBand = true;
  form.opaqueLargeTitle = true;
  DrawTitleRow(m_bCursorVisible ? &value : nullptr, form);
}

void CLPTimeFreqWnd::PrDisplayWindowTitle(CDC* dc) { PrintTitleRow(dc); }

void CLPTimeFreqWnd::RedrawXYCoordinates(CDC*) {}

void CLPTimeFreqWnd::RedrawCoordinates(CDC* dc) {
  PlotFrameLayout layout = GetFrameLayout();
  {
    // The X axis, its ticks and their times in the label font.
    CPlotFrame frame(dc, this, layout, GetWndFont(), kTimeFreqUnit);
    frame.DrawAxes(nullptr);
    // Without the X axis band its line stands one pixel above the client's bottom.
    if (!(m_dwStyle & XAxisBand)) {
      dc->MoveTo(layout.yAxis, layout.height - 1);
      dc->LineTo(layout.width, layout.height - 1);
    }
    if (GetXTicksMode() == 0) frame.DrawXTicks();
  }
  {
    // The frequency axis in the title font, its ticks no longer than a "0" of it.
    CFont* previous = m_pTitleFont ? dc->SelectObject(m_pTitleFont) : nullptr;
    // The title font is selected only for this measurement; the label offset is then taken from
    // the shortened tick, so the order matters.
    layout.yTickLength = std::min(layout.yTickLength, static_cast<int>(dc->GetTextExtent("0", 1).cx));
    if (previous) dc->SelectObject(previous);
    layout.yLabelOffset = layout.yTickLength + 2;
    CPlotFrame frame(dc, this, layout, m_pTitleFont, kTimeFreqUnit);
    frame.DrawYTicks(m_uNumYTicks);
    frame.DrawYRangeLabels(m_uNumYTicks, m_dYLow, m_dYHigh, [this](double y) { return CString(FormatValue(y)); });
    if (!m_bLargeFont) DrawFrequencyBar(dc, layout.title, layout.height - layout.xAxis - 2);
  }
}

// Draws the bar and its thumb and records both rectangles. Hover and DragFrequencyBar work from
// these, so they see the state of the last drawing.
void CLPTimeFreqWnd::DrawFrequencyBar(CDC* dc, int top, int bottom) {
  m_rcBar.SetRect(0, top, 12, bottom);
  CPen frame(PS_SOLID, 1, RGB(80, 80, 80));
  CBrush window(::GetSysColor(COLOR_WINDOW));
  CPen* previousPen = dc->SelectObject(&frame);
  CBrush* previousBrush = dc->SelectObject(&window);
  dc->Rectangle(&m_rcBar);
  // The old brush and pen go back before the local ones are destroyed, since GDI does not delete
  // an object that is still selected.
  dc->SelectObject(previousBrush);
  dc->SelectObject(previousPen);
  const double span = m_dGridHighest - m_dGridLowest;
  if (!(span > 0)) {
    // An empty thumb also keeps Hover from offering a drag.
    m_rcThumb.SetRectEmpty();
    return;
  }
  const double height = m_rcBar.Height();
  // Higher frequencies lie further up. For a bar from 20 to 220, a grid of 0 to 30 Hz and a shown
  // range of 0 to 15 Hz, the thumb runs from 220 - 200 * 15 / 30 = 120 down to 220.
  const int thumbTop = SaturatingCast<int>(m_rcBar.bottom - height * (m_dYHigh - m_dGridLowest) / span);
  const int thumbBottom = SaturatingCast<int>(m_rcBar.bottom - height * (m_dYLow - m_dGridLowest) / span);
  m_rcThumb.SetRect(1, thumbTop, 11, thumbBottom);
  dc->FillSolidRect(&m_rcThumb, RGB(60, 60, 60));
  dc->Draw3dRect(&m_rcThumb, RGB(100, 100, 100), RGB(120, 120, 120));
}

double CLPTimeFreqWnd::CursorValueAt(CPoint point) { return ClientToYValue(point.y); }

void CLPTimeFreqWnd::OnLButtonDown(UINT flags, CPoint point) {
  // The mode comes from the last Hover. A press on the thumb only sets the anchor and never
  // reaches the common handler.
  if (!m_bLargeFont && m_nBarDragMode != 0) {
    m_ptBarAnchor = point;
    return;
  }
  CLPGraphWnd::OnLButtonDown(flags, point);
}

void CLPTimeFreqWnd::OnMouseMove(UINT flags, CPoint point) {
  if (!m_bLargeFont && m_nBarDragMode != 0 && (flags & MK_LBUTTON)) {
    DragFrequencyBar(point.x, point.y);
    if (IGraphWorkspace* workspace = FindActiveWorkspace(this)) workspace->SetModified(TRUE);
    return;
  }
  // While this window does not hold the capture, the pointer is only tracked, and the common graph
  // handler is passed over.
  if (::GetCapture() != m_hWnd) {
    Hover(point);
    CWnd::OnMouseMove(flags, point);
    return;
  }
  CLPGraphWnd::OnMouseMove(flags, point);
}

void CLPTimeFreqWnd::Hover(CPoint point) {
  // Cleared on each hover, so leaving the thumb also ends its drag mode.
  m_nBarDragMode = 0;
  const HCURSOR arrow = ::LoadCursor(nullptr, IDC_ARROW);
  if (!m_bLargeFont && !m_rcThumb.IsRectEmpty() && point.x >= m_rcThumb.left && point.x < m_rcThumb.right) {
    if (m_rcThumb.PtInRect(point)) {
      m_nBarDragMode = 1;
    } else if (point.y < m_rcThumb.top && m_rcThumb.top - point.y <= 2) {
      m_nBarDragMode = 2;
    } else if (point.y >= m_rcThumb.bottom && point.y - m_rcThumb.bottom <= 2) {
      m_nBarDragMode = 3;
    }
    ::SetCursor(m_nBarDragMode >= 2 ? ::LoadCursor(nullptr, IDC_SIZENS) : arrow);
    return;
  }
  if (GetCurrentTool() == 3)
    ShowMoveResizePointer(point.y);
  else
    ::SetCursor(arrow);
}

void CLPTimeFreqWnd::DragFrequencyBar(int x, int y) {
  if (y == m_ptBarAnchor.y || m_rcBar.Height() <= 0) return;
  const double gl = m_dGridLowest, gh = m_dGridHighest;
  const int d = y - m_ptBarAnchor.y;
  // Pixels become hertz, positive downwards: 10 pixels on a 200 pixel bar over 0 to 30 Hz are 1.5
  // Hz, which is subtracted because down means lower.
  const double df = d * (gh - gl) / m_rcBar.Height();
  double lo = m_dYLow, hi = m_dYHigh;
  switch (m_nBarDragMode) {
    case 1:
      if (d < 0) {
        // Returning here leaves the anchor in place, so the range starts back down only once the
        // pointer has passed the anchor again.
        if (hi == gh) return;
        double shift = df;
        // The shift is cut, not the end alone, so the range keeps its width: with hi = 29, gh = 30
        // and df = -1.5, both ends rise by 1.
        if (hi - df > gh) shift = hi - gh;
        hi -= shift;
        lo -= shift;
      } else {
        if (lo == gl) return;
        double shift = df;
        if (lo - df < gl) shift = lo - gl;
        lo -= shift;
        hi -= shift;
      }
      break;
    case 2:
      if (d < 0) {
        if (hi == gh) return;
        hi = std::min(hi - df, gh);
      } else {
        // Refuses to bring the upper edge within 2 pixels of the thumb's bottom as last drawn;
        // mode 3 does the same towards the top.
        if (y + 2 >= m_rcThumb.bottom) return;
        hi -= df;
      }
      break;
    case 3:
      if (d <= 0) {
        if (m_rcThumb.top >= y - 2) return;
        lo -= df;
      } else {
        if (lo == gl) return;
        lo = std::max(lo - df, gl);
      }
      break;
    default:
      return;
  }
  SetYRange(lo, hi);
  // The anchor follows each applied step, so the next movement is measured from here and not from
  // the first press.
  m_ptBarAnchor = CPoint(x, y);
}
