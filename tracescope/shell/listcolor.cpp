/*
 * Draws the rows of a check list box, text first and then a small colour square over the left
 * edge, and keeps the columns fitted to the box. The row operations let the base class act first
 * and recompute the column width only after success; a resize recomputes it too. The colours stand
 * in an array indexed by row position, separate from the list box's own rows. Drawing joins the
 * two: the text comes from the list box, the colour from the array.
 */
#include "tracescope/shell/listcolor.h"

#include <algorithm>

#include "bedrock/assertion.h"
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
const int kMinColumnWidth = 120;
constexpr char kListColorUnit[] = "ListColor";
constexpr char kEllipsis[] = "...";
// The list box's answer when it has no room for another row.
constexpr int kOutOfSpace = -2;
}  // namespace

BEGIN_MESSAGE_MAP(CListColor, CCheckListBox)
  ON_WM_SIZE()
END_MESSAGE_MAP()

int CListColor::AddString(LPCSTR lpszItem) {
  const int result = CCheckListBox::AddString(lpszItem);
  if (result != LB_ERR && result != kOutOfSpace) RecalcColumnWidth();
  return result;
}

int CListColor::InsertString(int nIndex, LPCSTR lpszItem) {
  const int result = CCheckListBox::InsertString(nIndex, lpszItem);
  if (result != LB_ERR && result != kOutOfSpace) RecalcColumnWidth();
  return result;
}

int CListColor::DeleteString(UINT nIndex) {
  const int result = CCheckListBox::DeleteString(nIndex);
  if (result != LB_ERR) RecalcColumnWidth();
  return result;
}

void CListColor::OnSize(UINT nType, int cx, int cy) {
  CCheckListBox::OnSize(nType, cx, cy);
  RecalcColumnWidth();
}

// Counts whole rows per column, then the columns those rows fill. In a client area of 400 by 100
// with rows 20 high, 5 rows fit; 12 rows fill 2 whole columns, so the width is 400 / 3 = 133. With
// 20 rows it would be 400 / 5 = 80, which is raised to 120.
void CListColor::RecalcColumnWidth() {
  const int count = GetCount();
  if (count <= 0) return;
  CRect client;
  GetClientRect(&client);
  // A box lower than one row still shows one row per column.
  const int itemHeight = GetItemHeight(0);
  const int rows = itemHeight > 0 ? std::max(1, client.Height() / itemHeight) : 1;
  const int columns = count / rows;
  SetColumnWidth(std::max(kMinColumnWidth, client.Width() / (columns + 1)));
}

// Drops one character at a time from the end and measures again with the dots added. The font must
// already be selected into the device context. The last resort "..." is not measured and may still
// be wider than the width.
void CListColor::ShortenText(CDC* pDC, CString& text, int width) {
  if (width < 1 || pDC->GetTextExtent(text, text.GetLength()).cx <= width) return;
  for (int keep = text.GetLength() - 1; keep > 0; --keep) {
    const CString candidate = text.Left(keep) + kEllipsis;
    if (pDC->GetTextExtent(candidate, candidate.GetLength()).cx <= width) {
      text = candidate;
      return;
    }
  }
  text = kEllipsis;
}

// Setting row 4 in an empty array makes it five entries long. Nothing is repainted here; the
// colour shows at the row's next drawing.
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
  // An empty list is drawn with item -1, which fails the range test. A pure focus change also
  // skips the text.
  if (row >= 0 && row < GetCount() && (lpDrawItemStruct->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) != 0) {
    const BOOL disabled = !IsWindowEnabled() || !IsEnabled(row);
    const BOOL selected = !disabled && (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
    const COLORREF text = disabled ? kDisabledText : GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    const COLORREF oldText = dc->SetTextColor(text);
    const COLORREF oldBack = dc->SetBkColor(back);
    dc->FillSolidRect(&rect, back);
    const DWORD style = GetStyle();
    KVT_ASSERT((style & LBS_OWNERDRAWFIXED) != 0 && (style & LBS_HASSTRINGS) != 0, kListColorUnit);
    KVT_ASSERT(GetItemHeight(row) >= GetMinItemHeight(), kListColorUnit);
    CString label;
    GetText(row, label);
    CFont* font = GetFont();
    // The font goes in before the label is shortened and the height measured, as both depend on
    // it.
    CFont* oldFont = font != nullptr ? dc->SelectObject(font) : nullptr;
    ShortenText(dc, label, rect.Width());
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
