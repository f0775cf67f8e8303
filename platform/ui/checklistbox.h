// A list box with a check box in front of each row. The box must be owner-drawn with fixed rows and strings
// (LBS_OWNERDRAWFIXED | LBS_HASSTRINGS); the check list draws each row's box itself and hands the rest of
// the row, to the right of the box, to DrawItem. A click on an enabled row's box or Space changes its check
// (as the check style says) and the parent hears CLBN_CHKCHANGE through WM_COMMAND.
#pragma once

#include "platform/ui/control.h"

#define CLBN_CHKCHANGE 40

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CCheckListBox : public CListBox {
  DECLARE_DYNAMIC(CCheckListBox)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
  // BS_AUTOCHECKBOX (the default: a click toggles checked and unchecked), BS_AUTO3STATE (through
  // indeterminate as well), BS_CHECKBOX or BS_3STATE (the owner changes the check when it hears of the click).
  void SetCheckStyle(UINT nStyle);
  UINT GetCheckStyle();
  // 0 unchecked, 1 checked, 2 indeterminate.
  void SetCheck(int nIndex, int nCheck);
  int GetCheck(int nIndex);
  // A disabled row's box is drawn inactive and does not change by the user's hand.
  void Enable(int nIndex, BOOL bEnabled = TRUE);
  BOOL IsEnabled(int nIndex);
  // The least height of a row: the height of its box.
  static int GetMinItemHeight();

  // Draws the row's box, then calls DrawItem with the rectangle right of it; rows are at least as high as
  // the box.
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  void EnsureCheckStyle();
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
