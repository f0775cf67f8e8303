/*
 * Draws the rows of a check list as tab-separated columns and keeps the selected row's editing
 * controls in step with scrolling and the Tab key. Drawing does more than paint: it records the
 * text metrics, column positions and row extents that other methods use, and notices when the top
 * row has changed under the controls. It then posts a message to the list, whose handler has the
 * derived class place the controls again. The derived class supplies the controls and their order;
 * this code decides when they move and which gets the focus.
 */
#include "workbench/processing/proccolumnlist.h"

#include <algorithm>

#include "commons/extdirw.h"
#include "platform/ui/dc.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/sysmetrics.h"

namespace {

// Posted to the list itself when it scrolled under its row controls.
constexpr UINT kReplaceControls = WM_APP + 0x144;
constexpr int kMontageFontHeight = 13;
constexpr int kMontageFontWidth = 11;

}  // namespace

IMPLEMENT_DYNAMIC(CProcColumnList, CCheckListBox)

BEGIN_MESSAGE_MAP(CProcColumnList, CCheckListBox)
  ON_WM_GETDLGCODE()
  ON_WM_KEYDOWN()
  ON_WM_LBUTTONDOWN()
  ON_WM_VSCROLL()
  ON_MESSAGE(kReplaceControls, OnReplaceControls)
END_MESSAGE_MAP()

void CProcColumnList::RemoveAll() {
  // The texts live beside the list box's own items, so both have to be emptied. The window check
  // allows a call before the list has been created.
  m_columnWidths.RemoveAll();
  m_rowTexts.RemoveAll();
  if (GetSafeHwnd()) ResetContent();
}

void CProcColumnList::SetTextAt(int row, LPCSTR text) {
  // Rows may be set in any order, as the array grows to reach the index; a negative row is
  // ignored.
  if (row >= 0) m_rowTexts.SetAtGrow(row, text);
}

CString CProcColumnList::GetTextAt(int row) const {
  return row >= 0 && row < m_rowTexts.GetSize() ? m_rowTexts[row] : CString();
}

void CProcColumnList::DrawRow(LPDRAWITEMSTRUCT item, const RowStyle& style) {
  const int row = static_cast<int>(item->itemID);
  // Windows sends item -1 when an empty list box needs only its focus drawn; there is no row to
  // lay out then.
  if (row < 0 || !item->hDC) return;
  CDC* dc = CDC::FromHandle(item->hDC);
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  const CRect rect(item->rcItem);
  // The font has to be selected before the metrics are taken, because the column unit and the
  // selectors made later depend on them.
  CFont* oldFont = GetFont() ? dc->SelectObject(GetFont()) : nullptr;
  dc->GetTextMetrics(&m_metrics);
  const int unit = m_metrics.tmAveCharWidth;
  const COLORREF oldText = dc->SetTextColor(::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  CBrush brush(::GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  CBrush* oldBrush = dc->SelectObject(&brush);

  std::vector<int> lefts;
  // With an average character width of 8, columns of 11 and 41 put the left edges at 0, (11 + 2) *
  // 8 = 104 and 104 + (41 + 2) * 8 = 448 from the row's left.
  for (int i = 0, x = 0; i < m_columnWidths.GetSize(); ++i) {
    lefts.push_back(rect.left + x);
    x += (static_cast<int>(m_columnWidths[i]) + 2) * unit;
  }
  if (style.fill) {
    CRect fill = rect;
    if (selected && style.selectedFillEnd >= 0 && style.selectedFillEnd < static_cast<int>(lefts.size()))
      fill.right = lefts[static_cast<size_t>(style.selectedFillEnd)];
    dc->FillRect(&fill, &brush);
  }

  const CString text = GetTextAt(row);
  int start = 0;
  bool last = false;  // no tab left
  CString field;
  DWORD extent = 0;
  // For "a", tab, "b" and three columns the fields are a, b and then either b again or nothing, as
  // the style asks. Once no tab is left, the start position is not used again.
  for (int i = 0; i < static_cast<int>(lefts.size()); ++i) {
    if (!last) {
      const int tab = text.Find('\t', start);
      last = tab < 0;
      field = last ? text.Mid(start) : text.Mid(start, tab - start);
      start = tab + 1;
    } else if (!style.repeatLastField) {
      field.Empty();
    }
    const int left = lefts[static_cast<size_t>(i)];
    // Measured before hidden columns are skipped, so selecting a row does not change its extent.
    if (!field.IsEmpty()) extent = static_cast<DWORD>(left + dc->GetTextExtent(field).cx + unit);
    if (selected && i != style.selectedShown[0] && i != style.selectedShown[1]) continue;
    // The box leaves out the two units between columns, so a long text is clipped before the next
    // column begins.
    CRect box(left, rect.top, left + static_cast<int>(m_columnWidths[i]) * unit, rect.bottom);
    dc->DrawText(field, &box, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
  }
  // Adds only the positions still missing; those recorded earlier are not touched by later
  // drawings.
  while (m_columnPositions.GetSize() < m_columnWidths.GetSize())
    m_columnPositions.Add(static_cast<DWORD>(lefts[static_cast<size_t>(m_columnPositions.GetSize())]));
  m_rowExtents.SetAtGrow(row, extent);
  // The maximum is taken afresh over all rows, so the scroll range can also shrink when a row's
  // text gets shorter.
  DWORD widest = 0;
  for (INT_PTR i = 0; i < m_rowExtents.GetSize(); ++i) widest = std::max(widest, m_rowExtents[i]);
  if (static_cast<int>(widest) != GetHorizontalExtent()) SetHorizontalExtent(static_cast<int>(widest));

  // The local brush must leave the device context before its destructor deletes it at the end of
  // this method.
  dc->SelectObject(oldBrush);
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldText);
  if (oldFont) dc->SelectObject(oldFont);
  // The scroll bar or the wheel moved the rows under the controls: they follow their row once the drawing is
  // done.
  if (HasControls() && GetTopIndex() != m_nControlsTop && !m_bReplacePosted)
    m_bReplacePosted = PostMessage(kReplaceControls) != FALSE;
}

LRESULT CProcColumnList::OnReplaceControls(WPARAM, LPARAM) {
  // Cleared first, so that a drawing caused by the move can post again. The derived class has to
  // call ControlsPlaced when placing, or the remembered top row stays old and the next drawing
  // posts once more.
  m_bReplacePosted = false;
  if (HasControls()) PrepareControlsAt(GetCurSel());
  return 0;
}

bool CProcColumnList::HasControls() const {
  const std::vector<CWnd*> controls = ControlsInTabOrder();
  return std::any_of(controls.begin(), controls.end(), [](CWnd* control) { return control != nullptr; });
}

std::unique_ptr<CRecComboBox> CProcColumnList::MakeSelector(UINT id, const CRect& place) {
  // The metrics come from the last drawing and are all zero before the first one.
  auto selector = std::make_unique<CRecComboBox>(this, m_metrics);
  if (!selector->Create(WS_CHILD | WS_VSCROLL | WS_TABSTOP | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                        place, this, id))
    return nullptr;
  return selector;
}

void CProcColumnList::MakeMontageFont(CFont& font) {
  LOGFONT logFont{};
  if (CFont* listFont = GetFont()) listFont->GetLogFont(&logFont);
  logFont.lfHeight = kMontageFontHeight;
  logFont.lfWidth = kMontageFontWidth;
  // Frees the font made by an earlier call, so the same object can be filled again.
  font.DeleteObject();
  font.CreateFontIndirect(&logFont);
}

CString CProcColumnList::BaseName(LPCSTR path) {
  char name[MAX_PATH] = {};
  ExtractFName(path, name, sizeof name);
  return name;
}

// Without this answer the dialog would use up the Tab key for its own navigation and OnKeyDown
// would not see it.
UINT CProcColumnList::OnGetDlgCode() { return DLGC_WANTTAB; }

void CProcColumnList::FocusFirst(const std::vector<CWnd*>& controls) {
  for (CWnd* control : controls) {
    if (control && control->GetSafeHwnd() && control->IsWindowEnabled()) {
      control->SetFocus();
      return;
    }
  }
  if (CWnd* parent = GetParent())
    if (CWnd* next = parent->GetNextDlgTabItem(this)) next->SetFocus();
}

void CProcColumnList::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar != VK_TAB) {
    CCheckListBox::OnKeyDown(nChar, nRepCnt, nFlags);
    return;
  }
  // The controls after the one with the focus; all of them from the list itself.
  const std::vector<CWnd*> controls = ControlsInTabOrder();
  CWnd* focus = CWnd::GetFocus();
  // With the focus on the second of three controls only the third is tried; on the third nothing
  // is left and the focus leaves the list. If no control has the focus, the search starts at the
  // first.
  auto after = controls.begin();
  for (auto it = controls.begin(); it != controls.end(); ++it) {
    CWnd* control = *it;
    // The focus may sit in a window inside the control, so its children count as the control
    // itself.
    if (focus && control && control->GetSafeHwnd() &&
        (control->m_hWnd == focus->m_hWnd || control->IsChild(focus))) {
      after = it + 1;
      break;
    }
  }
  FocusFirst(std::vector<CWnd*>(after, controls.end()));
}

void CProcColumnList::OnLButtonDown(UINT nFlags, CPoint point) {
  // The base class may scroll a partly visible row into view on a click; the old top row is put
  // back afterwards.
  const int top = GetTopIndex();
  CCheckListBox::OnLButtonDown(nFlags, point);
  SetTopIndex(top);
}

void CProcColumnList::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  // The list scrolls first, so that the controls are placed by the new row positions.
  CCheckListBox::OnVScroll(nSBCode, nPos, pScrollBar);
  PrepareControlsAt(GetCurSel());
}
