// CSliderBar: the main frame's tool bar 33156 with the review speed slider. The slider's eight positions
// stand for a table of pause lengths between two steps of the trace view's automatic scrolling; the active
// view attaches itself, sets the slider from the configured pause and reads it back when it moves.
#pragma once

#include "platform/ui/controlcommon.h"
#include "platform/ui/toolbar.h"

// The index (0..7) of the pause in the table 0, 100, 500, 1000, 1500, 2000, 2500, 3000 ms; 0 when the value
// is not in it.
int PauseLengthToSliderPos(int milliseconds);
// The table's entry at an index 0..7; another index is reported ("optiondg") and answers 0.
int SliderPosToPauseLength(int index);
int GetNumPauseLengths();

class CSliderBar : public CToolBar {
  DECLARE_DYNAMIC(CSliderBar)
 public:
  CSliderBar() = default;
  ~CSliderBar() override = default;

  // The tool bar, 324 x 25 pixels; the parent frame lays out again.
  BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID);
  // Once, after the bar's buttons are loaded: two separators in front of them, the first widened by 100
  // pixels, and the slider (0..7, at 0) over it.
  BOOL InitSlider();
  void SetRange(int minimum, int maximum);
  // The bar and the slider are enabled while a view is attached.
  void AttachView(CWnd* view);
  void DetachView();
  CWnd* GetAttachedView() const { return m_pView; }
  CSliderCtrl& GetSlider() { return m_slider; }

 protected:
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  DECLARE_MESSAGE_MAP()

 private:
  CWnd* m_pParentFrame = nullptr;
  CSliderCtrl m_slider;
  BOOL m_bSliderCreated = FALSE;
  CWnd* m_pView = nullptr;
};
