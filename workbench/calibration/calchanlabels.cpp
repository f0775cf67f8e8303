/*
 * Paints the channel rows of the bar beside the traces. AddChannel and UpdateValues fill a table
 * of labels, SetIsVisibleAt marks the entries to show, and OnPaint walks the marks and spreads the
 * marked rows evenly over the height. It divides that height by the count from
 * SetNumChannelsVisible, so the count has to match the number of marks. Create sizes both tables
 * and has to run before them.
 */
#include "workbench/calibration/calchanlabels.h"

#include <algorithm>

#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/ui/dc.h"
#include "platform/ui/windowdc.h"
#include "platform/ui/sysmetrics.h"

namespace {

constexpr char kCalLabelsSourceUnit[] = "CalChanLabels";
constexpr COLORREF kActiveRow = RGB(0, 255, 255);
// The output voltages shown never leave the converter's range.
constexpr float kMostVolts = 10.0f;

}  // namespace

IMPLEMENT_DYNAMIC(CCalChannelLabels, CControlBar)

BEGIN_MESSAGE_MAP(CCalChannelLabels, CControlBar)
  ON_WM_PAINT()
  ON_WM_SIZE()
  ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

CCalChannelLabels::CCalChannelLabels() = default;

CCalChannelLabels::~CCalChannelLabels() = default;

// Tables and font are made before the window, because creating it already sends messages to the
// handlers below. A rectangle without height leaves m_nHeight at 0, on which SetFont asserts.
BOOL CCalChannelLabels::Create(const RECT& rect, UINT channels, int labelPercent, CWnd* parent, UINT id) {
  m_nHeight = static_cast<UINT>(std::max<LONG>(rect.bottom - rect.top, 0));
  m_nChannels = channels;
  m_nLabelPercent = labelPercent;
  m_arrLabels.SetSize(channels);
  m_arrVisible.assign(channels, 0);
  SetFont();
  if (!CWnd::Create(nullptr, "", WS_CHILD | WS_VISIBLE | WS_DLGFRAME, rect, parent, id)) return FALSE;
  GetClientRect(&m_rcClient);
  return TRUE;
}

void CCalChannelLabels::AddChannel(UINT index, LPCSTR name, UINT type, float inLow, float inHigh, float outLow,
                                   float outHigh) {
  LABEL& label = m_arrLabels.GetAt(static_cast<INT_PTR>(index));
  label.strName = name ? name : "";
  label.nType = type;
  label.fInLow = inLow;
  label.fInHigh = inHigh;
  label.fOutLow = outLow;
  label.fOutHigh = outHigh;
}

void CCalChannelLabels::UpdateValues(UINT index, float inLow, float inHigh, float outLow, float outHigh) {
  LABEL& label = m_arrLabels.GetAt(static_cast<INT_PTR>(index));
  const bool changed = label.fOutLow != outLow || label.fOutHigh != outHigh;
  label.fInLow = inLow;
  label.fInHigh = inHigh;
  label.fOutLow = outLow;
  label.fOutHigh = outHigh;
  if (changed && GetSafeHwnd()) Invalidate(TRUE);
}

const CCalChannelLabels::LABEL& CCalChannelLabels::GetLabelAt(UINT index) const {
  return m_arrLabels.GetAt(static_cast<INT_PTR>(index));
}

void CCalChannelLabels::SetIsVisibleAt(UINT index, int visible) {
  if (index >= m_arrVisible.size()) AfxThrowInvalidArgException();
  // OnPaint shows an entry for the exact value 1; another non-zero value hides it like 0.
  m_arrVisible[index] = visible;
}

void CCalChannelLabels::SetNumChannelsVisible(UINT count) {
  m_nVisible = count;
  SetFont();
}

void CCalChannelLabels::EraseAll() {
  // The marks stay as they are; a count of 0 is enough to make OnPaint return before its division.
  m_nVisible = 0;
  if (GetSafeHwnd()) Invalidate(TRUE);
}

CSize CCalChannelLabels::CalcFixedLayout(BOOL, BOOL) { return m_rcClient.Size(); }

void CCalChannelLabels::SetFont() {
  if (m_nHeight == 0) {
    KvtDumpStack();
    KvtAssert(nullptr, kCalLabelsSourceUnit, __LINE__);
  }
  const int menu = static_cast<int>(GetSystemMetrics(SM_CYMENUSIZE) * 0.75);
  // With a menu size of 20 the limit is 15: a bar 960 high would want 20 and gets 15, one 480 high
  // gets 10.
  const int height = std::min(static_cast<int>(m_nHeight / 48), menu);
  m_Font.DeleteObject();
  m_Font.CreateFont(-height, 0, 0, 0, 600, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS,
                    PROOF_QUALITY, 6, "Arial");
}

void CCalChannelLabels::OnPaint() {
  CPaintDC dc(this);
  if (m_nVisible == 0) return;
  dc.SetBkMode(OPAQUE);
  dc.SetBkColor(GetSysColor(COLOR_ACTIVECAPTION));
  CFont* previous = dc.SelectObject(&m_Font);
  TEXTMETRIC metrics{};
  dc.GetTextMetrics(&metrics);
  const int a = metrics.tmAveCharWidth;
  // The percent becomes a shift in average character widths: 50 gives k = 27, so the three columns
  // start at widths 38, 45 and 62.
  const int k = m_nLabelPercent * 54 / 100;
  const int left = m_rcClient.left;
  int row = -1;
  CString text;
  for (UINT j = 0; j < m_arrVisible.size(); ++j) {
    if (m_arrVisible[j] != 1) continue;
    ++row;
    dc.SetTextColor(row == m_nActiveRow ? kActiveRow : GetSysColor(COLOR_CAPTIONTEXT));
    // Centre of the row's share: 400 high with 4 rows gives 50, 150, 250 and 350. The cast comes
    // before the subtraction because the division is unsigned and the result may be negative.
    const int y = static_cast<int>((2 * row + 1) * m_nHeight / (2 * m_nVisible)) - metrics.tmHeight / 2;
    LABEL& label = m_arrLabels.GetAt(static_cast<INT_PTR>(j));
    dc.TextOut(left + 5, y, label.strName);
    text.Format("[%s]", KvtGetTraceTypeName(label.nType));
    dc.TextOut((k + 11) * a + left, y, text);
    text.Format("[%3.2f;%3.2f]", label.fInLow, label.fInHigh);
    dc.TextOut((k + 18) * a + left, y, text);
    // The limited values are written back, so GetLabelAt returns them too after a paint.
    label.fOutLow = std::max(label.fOutLow, -kMostVolts);
    label.fOutHigh = std::min(label.fOutHigh, kMostVolts);
    text.Format("[%3.2f;%3.2f]", label.fOutLow, label.fOutHigh);
    dc.TextOut((k + 35) * a + left, y, text);
  }
  dc.SelectObject(previous);
}

void CCalChannelLabels::OnSize(UINT type, int cx, int cy) {
  CControlBar::OnSize(type, cx, cy);
  // An empty size keeps the last rectangle and font; a height of 0 would trip the assertion in
  // SetFont.
  if (cx == 0 || cy == 0) return;
  GetClientRect(&m_rcClient);
  m_nHeight = static_cast<UINT>(m_rcClient.Height());
  SetFont();
  Invalidate(TRUE);
}

BOOL CCalChannelLabels::OnEraseBkgnd(CDC* dc) {
  CRect clip;
  dc->GetClipBox(&clip);
  dc->FillSolidRect(&clip, GetSysColor(COLOR_ACTIVECAPTION));
  return TRUE;
}
