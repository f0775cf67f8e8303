/*
 * Puts a pause-length slider in front of a tool bar's buttons and links it to a view. Slider
 * positions are indexes into a fixed table of milliseconds, and two functions translate between
 * them. The bar must be created before the slider, which is its child window. Bar and slider are
 * enabled only while a view is attached.
 */
#include "tracescope/shell/sliderbar.h"

#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/frame.h"
#include "tracescope/traceview/tracevw.h"

IMPLEMENT_DYNAMIC(CSliderBar, CToolBar)

BEGIN_MESSAGE_MAP(CSliderBar, CToolBar)
  ON_WM_HSCROLL()
END_MESSAGE_MAP()

namespace {

const int kPauseLengths[] = {0, 100, 500, 1000, 1500, 2000, 2500, 3000};
constexpr int kNumPauseLengths = 8;
// The track bar's ticks above the channel (TBS_TOP).
constexpr DWORD kTicksOnTop = 0x0004;

}  // namespace

int PauseLengthToSliderPos(int milliseconds) {
  // Only exact lengths match: 1500 gives position 4, while 700 is not in the table and gives 0, as
  // a length of 0 does.
  for (int i = 0; i < kNumPauseLengths; ++i) {
    if (kPauseLengths[i] == milliseconds) return i;
  }
  return 0;
}

int SliderPosToPauseLength(int index) {
  if (index < 0 || index >= kNumPauseLengths) {
    KvtDumpStack();
    KvtAssert(nullptr, "optiondg", 154);
    return 0;
  }
  return kPauseLengths[index];
}

int GetNumPauseLengths() { return kNumPauseLengths; }

BOOL CSliderBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID) {
  if (!CToolBar::Create(pParentWnd, dwStyle, nID)) return FALSE;
  m_pParentFrame = pParentWnd;
  SetWindowPos(nullptr, 0, 0, 324, 25, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (auto* frame = dynamic_cast<CFrameWnd*>(pParentWnd)) frame->RecalcLayout();
  return TRUE;
}

BOOL CSliderBar::InitSlider() {
  // SetButtons replaces the whole set, so the present IDs are collected first, behind two
  // separators; the old button 0 becomes button 2.
  std::vector<UINT> ids{ID_SEPARATOR, ID_SEPARATOR};
  for (int i = 0; i < GetCount(); ++i) ids.push_back(GetItemID(i));
  SetButtons(ids.data(), static_cast<int>(ids.size()));
  UINT id = 0, style = 0;
  int width = 0;
  GetButtonInfo(0, id, style, width);
  if (id != ID_SEPARATOR) {
    KvtDumpStack();
    KvtAssert(nullptr, "sliderbar", 75);
  }
  if (!(style & TBBS_SEPARATOR)) {
    KvtDumpStack();
    KvtAssert(nullptr, "sliderbar", 76);
  }
  // For a separator the last argument is its width in pixels: a width of 8 becomes 108, and the
  // slider covers the first 100.
  SetButtonInfo(0, ID_SEPARATOR, TBBS_SEPARATOR, width + 100);
  CRect rect;
  GetItemRect(0, &rect);
  rect.right = rect.left + 100;
  rect.bottom = rect.top + 22;
  if (!m_slider.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TBS_AUTOTICKS | kTicksOnTop, rect, this, 0)) return FALSE;
  m_bSliderCreated = TRUE;
  m_slider.SetPos(0);
  m_slider.SetRange(0, kNumPauseLengths - 1);
  // A view attached before the slider existed keeps both windows enabled.
  if (!m_pView) {
    EnableWindow(FALSE);
    m_slider.EnableWindow(FALSE);
  }
  return TRUE;
}

void CSliderBar::SetRange(int minimum, int maximum) {
  // A range set before the slider exists is dropped; InitSlider then sets 0 to 7.
  if (m_bSliderCreated) m_slider.SetRange(minimum, maximum, FALSE);
}

void CSliderBar::AttachView(CWnd* view) {
  m_pView = view;
  EnableWindow(TRUE);
  if (m_bSliderCreated) m_slider.EnableWindow(TRUE);
}

void CSliderBar::DetachView() {
  m_pView = nullptr;
  EnableWindow(FALSE);
  if (m_bSliderCreated) m_slider.EnableWindow(FALSE);
}

void CSliderBar::OnHScroll(UINT, UINT, CScrollBar*) {
  // The view reads the slider itself, then it gets the keyboard back.
  if (!m_pView || !m_pView->GetSafeHwnd()) return;
  if (auto* view = dynamic_cast<CTraceView*>(m_pView)) view->OnPauseLengthChanged();
  m_pView->SetFocus();
}
