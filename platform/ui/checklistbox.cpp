// The check list box: the box of each row drawn through the row's device context, the checks kept by the
// LISTBOX class (listboxmore.cpp).
#include "platform/ui/checklistbox.h"

#include <algorithm>

#include "platform/ui/dc.h"
#include "platform/ui/internal/listboxinternal.h"

IMPLEMENT_DYNAMIC(CCheckListBox, CListBox)

using platform::ui::kCheckBoxWidth;

BOOL CCheckListBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  if (!CListBox::Create(dwStyle, rect, pParentWnd, nID)) return FALSE;
  // The style is set after the window exists, because it is stored by the window itself and
  // reached by message.
  EnsureCheckStyle();
  return TRUE;
}

// A box attached from a dialog template gets the default style before its first row is drawn, which is
// before the user can click on one.
void CCheckListBox::EnsureCheckStyle() {
  // Zero is read as no style chosen yet, so a style the caller has set is kept however often this
  // runs.
  if (GetCheckStyle() == 0) SetCheckStyle(BS_AUTOCHECKBOX);
}

void CCheckListBox::SetCheckStyle(UINT nStyle) { SendMessage(platform::ui::kLbSetCheckStyle, nStyle); }

UINT CCheckListBox::GetCheckStyle() {
  return static_cast<UINT>(SendMessage(platform::ui::kLbGetCheckStyle));
}

void CCheckListBox::SetCheck(int nIndex, int nCheck) {
  EnsureCheckStyle();
  SendMessage(platform::ui::kLbSetCheck, static_cast<WPARAM>(nIndex), nCheck);
}

int CCheckListBox::GetCheck(int nIndex) {
  return static_cast<int>(SendMessage(platform::ui::kLbGetCheck, static_cast<WPARAM>(nIndex)));
}

void CCheckListBox::Enable(int nIndex, BOOL bEnabled) {
  EnsureCheckStyle();
  SendMessage(platform::ui::kLbEnableRow, static_cast<WPARAM>(nIndex), bEnabled);
}

BOOL CCheckListBox::IsEnabled(int nIndex) {
  return static_cast<BOOL>(SendMessage(platform::ui::kLbIsRowEnabled, static_cast<WPARAM>(nIndex)));
}

int CCheckListBox::GetMinItemHeight() { return kCheckBoxWidth; }

// Measuring and drawing are answered here, and other messages go on to CListBox. DrawItem is
// called for both valid and invalid row numbers.
BOOL CCheckListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) {
  if (message == WM_MEASUREITEM) {
    auto* measure = reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam);
    MeasureItem(measure);
    // The derived class measures first, so it can ask for a higher row but not for one lower than
    // the box.
    measure->itemHeight = std::max<UINT>(measure->itemHeight, kCheckBoxWidth);
    if (pResult) *pResult = TRUE;
    return TRUE;
  }
  if (message != WM_DRAWITEM) return CListBox::OnChildNotify(message, wParam, lParam, pResult);
  EnsureCheckStyle();
  // A copy is changed, so moving the left edge below does not reach the sender's structure.
  DRAWITEMSTRUCT item = *reinterpret_cast<LPDRAWITEMSTRUCT>(lParam);
  const int row = static_cast<int>(item.itemID);
  // An itemID of -1, as an empty list sends, gets no box, and DrawItem then receives the whole
  // rectangle.
  if (row >= 0 && row < GetCount()) {
    if (CDC* dc = item.hDC ? CDC::FromHandle(item.hDC) : nullptr) {
      // Centres the 13-pixel box: a row 20 high gives (20 - 13) / 2 = 3 pixels above it. A lower
      // row counts as 0, so the box starts at the row's top.
      const int top = item.rcItem.top + std::max(0, static_cast<int>(item.rcItem.bottom - item.rcItem.top) - 13) / 2;
      RECT box{item.rcItem.left + 1, top, item.rcItem.left + 14, top + 13};
      const int check = GetCheck(row);
      UINT state = DFCS_BUTTONCHECK;
      if (check == 1) state |= DFCS_CHECKED;
      if (check == 2) state |= DFCS_BUTTON3STATE | DFCS_CHECKED;
      if (!IsEnabled(row)) state |= DFCS_INACTIVE;
      dc->DrawFrameControl(&box, DFC_BUTTON, state);
    }
    item.rcItem.left += kCheckBoxWidth;
  }
  DrawItem(&item);
  if (pResult) *pResult = TRUE;
  return TRUE;
}
