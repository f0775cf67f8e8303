/*
 * Turns filter descriptions into amplitude values for the plotting base class. Describe reduces
 * the texts to numbers; Eval multiplies the values Eval2 gives for each filter in use, and Eval2
 * turns the cut-offs into band edges and reads one point of the response that Designed supplies.
 * The kept designs are shared by all filters of the window and are never dropped while it lives.
 * The mouse handlers reach the same values through Track.
 */
#include "workbench/display/frqrspwnd.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "commons/commonsutil.h"
#include "mathkit/biquad.h"
#include "workbench/display/fircloseform.h"

namespace {

// Kept designs are looked up by their arguments bit for bit.
bool Same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

}  // namespace

BEGIN_MESSAGE_MAP(CFrqRspWnd, CSpectraWnd)
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CFrqRspWnd::CFrqRspWnd(CString filterClass, CString type, unsigned order, unsigned samplingFrequency,
                       float cutOff1, float cutOff2)
    : m_fs(static_cast<float>(samplingFrequency)) {
  m_filters[0] = Describe(filterClass, type, order, cutOff1, cutOff2);
}

CFrqRspWnd::~CFrqRspWnd() = default;

CFrqRspWnd::Filter CFrqRspWnd::Describe(const CString& filterClass, const CString& type, unsigned order,
                                        float cutOff1, float cutOff2) {
  Filter filter;
  filter.filterClass = filterClass == "IIR" ? 1 : 2;
  // The loop ends at the first matching name; without a match type stays 0, which Eval2 answers
  // with 1.
  for (unsigned t = 1; t <= 4 && filter.type == 0; ++t) {
    if (type.CompareNoCase(KvtGetFilterTypeName(t)) == 0) filter.type = t;
  }
  filter.order = static_cast<int>(order);
  filter.cutOff1 = cutOff1;
  filter.cutOff2 = cutOff2;
  return filter;
}

void CFrqRspWnd::SetFilters2(CString filterClass, CString type, unsigned order, float cutOff1, float cutOff2) {
  m_filters[1] = Describe(filterClass, type, order, cutOff1, cutOff2);
  m_second = 1;
}

void CFrqRspWnd::SetFilters3(CString filterClass, CString type, unsigned order, float cutOff1, float cutOff2) {
  m_filters[2] = Describe(filterClass, type, order, cutOff1, cutOff2);
  m_third = 1;
}

float CFrqRspWnd::Eval(float frequency) {
  double value = Eval2(frequency, m_filters[0]);
  if (m_second) value *= Eval2(frequency, m_filters[1]);
  if (m_third) value *= Eval2(frequency, m_filters[2]);
  return static_cast<float>(value);
}

float CFrqRspWnd::Eval2(float frequency, unsigned filterClass, unsigned type, int order, float cutOff1,
                        float cutOff2) {
  // A type that none of the names gave has no design: the filter passes everything.
  if (type < 1 || type > 4) return 1.0f;
  // Both designs take a lower and an upper edge. At 256 Hz, a low pass with cut-off 30 gets 0 and
  // 30, a high pass 30 and 128; the other types use both cut-offs as given. The unused cut-off of
  // a low or high pass thus never reaches the key of the kept designs.
  float f1 = cutOff1;
  float f2 = cutOff2;
  if (type == CBiquad::LowPass) {
    f1 = 0;
    f2 = cutOff1;
  } else if (type == CBiquad::HighPass) {
    f2 = m_fs * 0.5f;
  }
  const std::vector<float>& response = Designed(filterClass, type, order, f1, f2);
  // One point per hertz: the point floor(frequency); below 0 or beyond the last point, 0.
  if (!(frequency >= 0.0f) || !(frequency < static_cast<float>(response.size()))) return 0.0f;
  return response[static_cast<size_t>(std::floor(frequency))];
}

// The reference points into an element of m_designs, so it holds only until the next design is
// added, which may move the elements. Eval2 copies one value out before it returns, and callers
// should keep to that.
const std::vector<float>& CFrqRspWnd::Designed(unsigned filterClass, unsigned type, int order, float f1, float f2) {
  for (const Design& d : m_designs) {
    if (d.filterClass == filterClass && d.type == type && d.order == order && Same(d.fs, m_fs) && Same(d.f1, f1) &&
        Same(d.f2, f2))
      return d.response;
  }
  Design d{filterClass, type, order, m_fs, f1, f2, {}};
  if (filterClass == 1) {
    const CBiquad design(static_cast<int>(type), order, m_fs, f1, f2);
    for (unsigned i = 0; i < design.GetNumFreqs(); ++i) d.response.push_back(design.GetFreqResponseAt(i));
  } else {
    const CFirCloseForm design(static_cast<int>(type), order, m_fs, f1, f2);
    for (unsigned i = 0; i < design.GetNumFreqs(); ++i) d.response.push_back(design.GetFreqResponseAt(i));
  }
  m_designs.push_back(std::move(d));
  return m_designs.back().response;
}

BOOL CFrqRspWnd::CreateInGroupBox(CWnd* dialog, CWnd* groupBox) {
  CRect frame;
  groupBox->GetWindowRect(&frame);
  dialog->ScreenToClient(&frame);
  frame.DeflateRect(4, 4);
  // The settings can follow Create because painting waits for the message loop, which runs only
  // after this method returns.
  if (!Create(nullptr, WS_CHILD | WS_VISIBLE, frame, dialog, 0)) return FALSE;
  const float half = m_fs * 0.5f;
  SetStyle(kStyle);
  SetXRange(0, half);
  SetYRange(0, 1);
  SetXAxis(0, 8);
  SetYAxis(0, 2);
  // With a step of 1 each bar reads its own point of the response: at 256 Hz the grid has 129
  // points, 0 to 128.
  SetDataRange(0, half, 1);
  ShowWindow(SW_SHOW);
  return TRUE;
}

void CFrqRspWnd::Track(int x) {
  const float frequency = ClientToXValue(x);
  float first, last, step;
  GetDataRange(first, last, step);
  // Outside the data range the last cross-hair and label stay as they are until the mouse comes
  // back or the button is released.
  if (frequency >= first && frequency <= last) {
    ShowCursor(frequency);
    SetLabel(GetCursorLabel(frequency));
  }
}

void CFrqRspWnd::OnLButtonDown(UINT, CPoint point) {
  // Capture keeps the moves and the release coming to this window even when the mouse is dragged
  // out of it.
  SetCapture();
  Track(point.x);
}

void CFrqRspWnd::OnMouseMove(UINT flags, CPoint point) {
  // The capture test leaves out drags that began in another window and entered this one with the
  // button down.
  if (GetCapture() == this && (flags & MK_LBUTTON)) Track(point.x);
}

void CFrqRspWnd::OnLButtonUp(UINT, CPoint) {
  HideCursor();
  ReleaseCapture();
  SetLabel("");
}
