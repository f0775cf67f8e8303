// Run-time class information of the control classes; their members are in control.h.
#include "platform/ui/control.h"

// Turns the owner-draw messages a parent hands back to a control into calls of that control's
// virtual DrawItem and MeasureItem, which derived classes override. Buttons take only WM_DRAWITEM,
// while list and combo boxes share one template for both messages. Other messages go on to
// CWnd::OnChildNotify.
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message != WM_DRAWITEM) return CWnd::OnChildNotify(message, wParam, lParam, pResult);
  DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  if (pResult) *pResult = TRUE;
  return TRUE;
}

namespace {
// The owner-draw messages a list or combo box receives back from its parent.
template <class Box>
BOOL OwnerDrawNotify(Box* box, UINT message, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_DRAWITEM) {
    box->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
  } else if (message == WM_MEASUREITEM) {
    box->MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
  } else {
    // pResult stays untouched here, so the caller can still let the base class answer.
    return FALSE;
  }
  if (pResult) *pResult = TRUE;
  return TRUE;
}
}  // namespace

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return OwnerDrawNotify(this, message, lParam, pResult) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// The || stops at a handled message, so CWnd sees only what OwnerDrawNotify declined.
BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  return OwnerDrawNotify(this, message, lParam, pResult) || CWnd::OnChildNotify(message, wParam, lParam, pResult);
}
