#include "tracescope/shell/listcolor.h"

#include <algorithm>

#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdefs.h"

namespace {
const COLORREF kDisabledText = RGB(128, 128, 128);
// The colour square: from 2 to 10 pixels right of the row's left edge, 2 pixels inside its top and bottom.
const int kSquareLeft = 2;
const int kSquareRight = 10;
const int kSquareInset = 2;
}  // namespace

void CListColor::SetItemColor(int nIndex, COLORREF color) {
  if (nIndex < 0) return;
  if (nIndex >= m_colors.GetSize()) m_colors.SetSize(nIndex + 1);
  m_colors[nIndex] = color;
}

COLORREF CListColor::GetItemColor(int nIndex) const {
  return nIndex >= 0 && nIndex < m_colors.GetSize() ? m_colors[nIndex] : CLR_INVALID;
}

void CListColor::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  CDC* dc = lpDrawItemStruct->hDC != nullptr ? CDC::FromHandle(lpDrawItemStruct->hDC) : nullptr;
  if (dc == nullptr) return;
  const int row = static_cast<int>(lpDrawItemStruct->itemID);
  const CRect rect(lpDrawItemStruct->rcItem);
  if (row >= 0 && row < GetCount() && (lpDrawItemStruct->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0) {
    const BOOL disabled = !IsWindowEnabled() || !IsEnabled(row);
    const BOOL selected = !disabled && (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
    const COLORREF text = disabled ? kDisabledText : GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const COLORREF oldText = dc->SetTextColor(text);
    const COLORREF oldBack = dc->SetBkColor(back);
    dc->FillSolidRect(&rect, back);
    CString label;
    GetText(row, label);
    CFont* font = GetFont();
    CFont* oldFont = font != nullptr ? dc->SelectObject(font) : nullptr;
    const int textHeight = dc->GetTextExtent("Ag", 2).cy;
    const int top = rect.top + std::max(0, (rect.Height() - textHeight) / 2);
    dc->ExtTextOut(rect.left, top, ETO_CLIPPED, &rect, label, label.GetLength(), nullptr);
    if (oldFont != nullptr) dc->SelectObject(oldFont);
    dc->SetBkColor(oldBack);
    dc->SetTextColor(oldText);
  }
  if ((lpDrawItemStruct->itemAction & ODA_FOCUS) != 0 && (lpDrawItemStruct->itemState & ODS_FOCUS) != 0)
    dc->DrawFocusRect(&rect);
  // A row without a colour (an empty list's focus frame) gets no square.
  const COLORREF color = GetItemColor(row);
  if (color == CLR_INVALID) return;
  const CRect square(rect.left + kSquareLeft, rect.top + kSquareInset, rect.left + kSquareRight,
                     rect.bottom - kSquareInset);
  dc->FillSolidRect(&square, color);
}
