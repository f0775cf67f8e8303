// CBtnComboBox: a drop-down list combo box that can turn into a split button. In button mode it paints
// itself as a push button showing the selected item, with a 22-pixel drop-down arrow part on the right:
// a click on the item part goes to the parent window as its own WM_LBUTTONDOWN (same flags, same
// control-relative point), where the parent runs the command of the selection; a click on the arrow part
// opens the list as usual. Without button mode it is an ordinary drop-down list.
//
// The review program's combo tool bar places these boxes on its tool bar, turns button mode on, shows the
// active state with SetBtnActivated and keeps the selections in step with SetBtnSelection.
// User-interface thread only.
#pragma once

#include "platform/ui/control.h"

class CBtnComboBox : public CComboBox {
 public:
  CBtnComboBox();
  ~CBtnComboBox() override;

  // Button mode.
  void SetButtonOnTop(int on) { m_bButtonOnTop = on; }
  int GetButtonOnTop() const { return m_bButtonOnTop; }
  // The pressed look (sunken, window-coloured item part); the whole control is invalidated with erasing.
  void SetBtnActivated(int activated);
  int GetBtnActivated() const { return m_bActivated; }
  // Keeps the index and selects that item.
  void SetBtnSelection(int index);
  // Nothing to do: the box repaints by itself.
  void Repaint() {}

  // The first and last command identifier of the range the box stands for. Its owner (the combo tool bar)
  // writes and reads them; the box itself never uses them.
  int m_nFirstID = 0;
  int m_nLastID = 0;

 protected:
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  BOOL m_bButtonOnTop = FALSE;
  BOOL m_bActivated = FALSE;
  int m_nBtnSelection = 0;
};
