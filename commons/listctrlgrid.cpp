// The list-control grid: columns, rows and their cell records, values, the active cell and the commit of
// edited values.
#include "commons/listctrlgrid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bedrock/assertion.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"

IMPLEMENT_DYNAMIC(CListCtrlGrid, CListCtrl)

namespace {
const char kUnit[] = "ListCtrlGrid";
constexpr unsigned Kind(int kind) { return 1u << kind; }
constexpr unsigned kTextKinds = Kind(kGridText) | Kind(kGridEdit) | Kind(kGridCombo);
constexpr unsigned kAnyKind = 0x1F;

// The list-view format of an alignment argument: left 0, centre 1, right 2.
int FormatOf(UINT alignment) { return alignment == 1 ? LVCFMT_CENTER : alignment == 2 ? LVCFMT_RIGHT : LVCFMT_LEFT; }
}  // namespace

CListCtrlComboColumn::CListCtrlComboColumn(const char* title, UINT width, const CStringArray* choices)
    : CListCtrlColumn(kGridCombo, width, LVCFMT_LEFT, FALSE, title) {
  if (choices) m_arrChoices.Copy(*choices);
}

void CListCtrlCell::SetChoices(const CStringArray* choices) {
  m_arrChoices.RemoveAll();
  if (choices) m_arrChoices.Copy(*choices);
}

CListCtrlRow::CListCtrlRow(int columns) { m_arrCells.SetSize(columns); }

CListCtrlRow::~CListCtrlRow() {
  for (INT_PTR i = 0; i < m_arrCells.GetSize(); ++i) delete static_cast<CListCtrlCell*>(m_arrCells[i]);
}

void CListCtrlRow::SetCell(int column, CListCtrlCell* cell) {
  if (column < 0 || column >= m_arrCells.GetSize()) AfxThrowInvalidArgException();
  delete static_cast<CListCtrlCell*>(m_arrCells[column]);
  m_arrCells[column] = cell;
}

CListCtrlCell* CListCtrlRow::GetCell(int column) const {
  if (column < 0 || column >= m_arrCells.GetSize()) AfxThrowInvalidArgException();
  return static_cast<CListCtrlCell*>(m_arrCells[column]);
}

BEGIN_MESSAGE_MAP(CListCtrlGrid, CListCtrl)
  ON_NOTIFY_REFLECT(LVN_ENDLABELEDIT, OnEndLabelEdit)
  ON_MESSAGE(LVM_DELETEITEM, OnDeleteItem)
  ON_MESSAGE(LVM_DELETEALLITEMS, OnDeleteAllItems)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CListCtrlGrid::~CListCtrlGrid() {
  for (INT_PTR i = 0; i < m_arrColumns.GetSize(); ++i) delete static_cast<CListCtrlColumn*>(m_arrColumns[i]);
  m_arrColumns.RemoveAll();
}

void CListCtrlGrid::AddColumn(CListCtrlColumn* column) {
  KVT_ASSERT(!m_bInitialized, kUnit);
  m_arrColumns.Add(column);
}

void CListCtrlGrid::AddTextColumn(const char* title, UINT width, UINT alignment) {
  AddColumn(new CListCtrlColumn(kGridText, width, FormatOf(alignment), TRUE, title));
}

void CListCtrlGrid::AddEditColumn(const char* title, UINT width, UINT alignment) {
  AddColumn(new CListCtrlColumn(kGridEdit, width, FormatOf(alignment), FALSE, title));
}

void CListCtrlGrid::AddCheckboxColumn(const char* title, UINT width, BOOL readOnly) {
  AddColumn(new CListCtrlColumn(kGridCheckbox, width, LVCFMT_LEFT, readOnly, title));
}

void CListCtrlGrid::AddColorColumn(const char* title, UINT width, BOOL readOnly) {
  AddColumn(new CListCtrlColumn(kGridColor, width, LVCFMT_CENTER, readOnly, title));
}

void CListCtrlGrid::AddComboColumn(const char* title, UINT width, const CStringArray* choices) {
  KVT_ASSERT(!choices || choices->GetSize() > 0, kUnit);
  AddColumn(new CListCtrlComboColumn(title, width, choices));
}

BOOL CListCtrlGrid::Initialize() {
  if (m_bInitialized) return TRUE;
  KVT_ASSERT(m_arrColumns.GetSize() > 0, kUnit);
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_REGIONAL);
  for (INT_PTR i = 0; i < m_arrColumns.GetSize(); ++i) {
    const CListCtrlColumn* column = Column(static_cast<int>(i));
    InsertColumn(static_cast<int>(i), column->m_strTitle.Left(255).GetString(), column->m_nFormat,
                 static_cast<int>(column->m_nWidth), static_cast<int>(i));
    if (!column->m_bReadOnly) m_bEditable = TRUE;
  }
  m_bInitialized = TRUE;
  return TRUE;
}

CListCtrlColumn* CListCtrlGrid::Column(int column) const {
  if (column < 0 || column >= m_arrColumns.GetSize()) AfxThrowInvalidArgException();
  return static_cast<CListCtrlColumn*>(m_arrColumns[column]);
}

CListCtrlCell* CListCtrlGrid::Cell(int row, int column) const {
  auto* record = row >= 0 && row < GetItemCount() ? reinterpret_cast<CListCtrlRow*>(GetItemData(row)) : nullptr;
  if (!record) AfxThrowInvalidArgException();
  CListCtrlCell* cell = record->GetCell(column);
  if (!cell) AfxThrowInvalidArgException();
  return cell;
}

void CListCtrlGrid::CheckCell(int row, int column, unsigned kinds) const {
  KVT_ASSERT(m_bInitialized, kUnit);
  const bool inRange = row >= 0 && row < GetItemCount() && column >= 0 && column < m_arrColumns.GetSize();
  KVT_ASSERT(inRange, kUnit);
  if (inRange) KVT_ASSERT((kinds & Kind(Column(column)->m_nKind)) != 0, kUnit);
}

int CListCtrlGrid::AddRow() {
  KVT_ASSERT(m_bInitialized, kUnit);
  const int columns = static_cast<int>(m_arrColumns.GetSize());
  auto* record = new CListCtrlRow(columns);
  const int index = InsertItem(GetItemCount(), "");
  if (index < 0) {
    delete record;
    return -1;
  }
  for (int i = 0; i < columns; ++i) record->SetCell(i, new CListCtrlCell(Column(i)->m_bReadOnly));
  SetItemData(index, reinterpret_cast<DWORD_PTR>(record));
  return index;
}

void CListCtrlGrid::DeleteRow(int row) {
  KVT_ASSERT(m_bInitialized, kUnit);
  KVT_ASSERT(row >= 0 && row < GetItemCount(), kUnit);
  if (m_nActiveRow >= 0 && GetItemCount() == m_nActiveRow + 1) --m_nActiveRow;
  DeleteItem(row);
}

int CListCtrlGrid::GetNumRows() const {
  KVT_ASSERT(m_bInitialized, kUnit);
  return GetItemCount();
}

int CListCtrlGrid::GetActiveRow() const {
  KVT_ASSERT(m_bInitialized, kUnit);
  return m_nActiveRow;
}

int CListCtrlGrid::GetActiveCell(int& column) const {
  KVT_ASSERT(m_bInitialized, kUnit);
  column = m_nActiveColumn;
  return m_nActiveRow;
}

void CListCtrlGrid::SetActiveCell(int row, int column) {
  KVT_ASSERT(m_bInitialized, kUnit);
  KVT_ASSERT(row >= 0 && row < GetItemCount(), kUnit);
  if (m_bEditable) KVT_ASSERT(column >= 0 && column < m_arrColumns.GetSize(), kUnit);
  m_nActiveRow = row;
  m_nActiveColumn = column;
  Invalidate(FALSE);
}

void CListCtrlGrid::SetCellTextValue(int row, int column, const char* text) {
  CheckCell(row, column, kTextKinds);
  KVT_ASSERT(text != nullptr, kUnit);
  SetItemText(row, column, text ? text : "");
}

CString CListCtrlGrid::GetCellTextValue(int row, int column) const {
  CheckCell(row, column, kTextKinds);
  return GetItemText(row, column);
}

void CListCtrlGrid::SetCellColorValue(int row, int column, COLORREF colour) {
  CheckCell(row, column, Kind(kGridColor));
  SetItemText(row, column, std::to_string(static_cast<int>(colour)).c_str());
}

COLORREF CListCtrlGrid::GetCellColorValue(int row, int column) const {
  CheckCell(row, column, Kind(kGridColor));
  return static_cast<COLORREF>(std::atoi(GetItemText(row, column).GetString()));
}

void CListCtrlGrid::SetCellCheckValue(int row, int column, BOOL checked, const char* label) {
  CheckCell(row, column, Kind(kGridCheckbox));
  const CString present = GetItemText(row, column);
  CString text = checked ? "C" : "F";
  text += label ? CString(label) : present.IsEmpty() ? CString() : present.Mid(1);
  SetItemText(row, column, text.GetString());
}

BOOL CListCtrlGrid::GetCellCheckValue(int row, int column) const {
  CheckCell(row, column, Kind(kGridCheckbox));
  const CString text = GetItemText(row, column);
  return !text.IsEmpty() && text[0] == 'C';
}

void CListCtrlGrid::SetCellReadOnly(int row, int column, BOOL readOnly) {
  CheckCell(row, column, kAnyKind);
  if (!Column(column)->m_bReadOnly) Cell(row, column)->m_bReadOnly = readOnly;
}

void CListCtrlGrid::SetCellComboItems(int row, int column, const CStringArray* choices) {
  CheckCell(row, column, kAnyKind);
  KVT_ASSERT(!choices || choices->GetSize() > 0, kUnit);
  Cell(row, column)->SetChoices(choices);
}

BOOL CListCtrlGrid::OnValueValidate(int, int, const char*) { return TRUE; }

void CListCtrlGrid::OnValueChange(int, int, const char*) {}

bool CListCtrlGrid::Editable(int row, int column) const {
  return !Column(column)->m_bReadOnly && !Cell(row, column)->m_bReadOnly;
}

BOOL CListCtrlGrid::GetNextEditableCell(int row, int column, int& foundRow, int& foundColumn) const {
  if (!m_bEditable) return FALSE;
  const int columns = static_cast<int>(m_arrColumns.GetSize());
  int r = std::max(row, 0), c = std::max(column, 0) + 1;
  for (; r < GetItemCount(); ++r, c = 0) {
    for (; c < columns; ++c) {
      if (Editable(r, c)) {
        foundRow = r;
        foundColumn = c;
        return TRUE;
      }
    }
  }
  return FALSE;
}

BOOL CListCtrlGrid::GetPrevEditableCell(int row, int column, int& foundRow, int& foundColumn) const {
  if (!m_bEditable) return FALSE;
  const int columns = static_cast<int>(m_arrColumns.GetSize());
  int r = std::max(row, 0), c = std::max(column, 0) - 1;
  for (; r >= 0; --r, c = columns - 1) {
    for (; c >= 0; --c) {
      if (r < GetItemCount() && Editable(r, c)) {
        foundRow = r;
        foundColumn = c;
        return TRUE;
      }
    }
  }
  return FALSE;
}

void CListCtrlGrid::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  const auto* info = reinterpret_cast<const NMLVDISPINFO*>(pNMHDR);
  if (!info->item.pszText) return;
  const int row = info->item.iItem, column = info->item.iSubItem;
  if (row < 0 || row >= GetItemCount() || column < 0 || column >= m_arrColumns.GetSize()) return;
  CString value = info->item.pszText;
  if (Column(column)->m_nKind == kGridCheckbox) value = value.Left(1);
  if (!OnValueValidate(row, column, value.GetString())) return;
  SetItemText(row, column, info->item.pszText);
  OnValueChange(row, column, value.GetString());
}

void CListCtrlGrid::FreeRow(int item) {
  delete reinterpret_cast<CListCtrlRow*>(GetItemData(item));
  SetItemData(item, 0);
}

LRESULT CListCtrlGrid::OnDeleteItem(WPARAM wParam, LPARAM) {
  const int item = static_cast<int>(wParam);
  if (item >= 0 && item < GetItemCount()) FreeRow(item);
  return Default();
}

LRESULT CListCtrlGrid::OnDeleteAllItems(WPARAM, LPARAM) {
  for (int i = 0; i < GetItemCount(); ++i) FreeRow(i);
  return Default();
}

void CListCtrlGrid::OnDestroy() {
  for (int i = 0; i < GetItemCount(); ++i) FreeRow(i);
  CListCtrl::OnDestroy();
}

void CListCtrlGrid::GetCheckboxRect(int row, int column, CRect& rect) const {
  const CRect cell = rect;
  rect.top += 1;
  rect.bottom -= 1;
  if (rect.bottom % 2 == 0) rect.bottom -= 1;
  const int side = rect.bottom - rect.top;
  rect.left = GetItemText(row, column).GetLength() > 1 ? cell.left + 4 : cell.left + (cell.Width() - side) / 2;
  rect.right = rect.left + side;
}

void CListCtrlGrid::ReformatCellText(char* text, int size, int width) const {
  if (!text || size < 1 || width <= 0) return;
  CString whole(text);
  whole = whole.Left(size - 1);
  auto wide = [&](const CString& candidate) { return GetStringWidth(candidate.GetString()) > width; };
  CString result = whole;
  if (wide(whole)) {
    const int length = whole.GetLength();
    const CString first = whole.Left(1);
    if (wide(first + ".")) {
      result = first;
    } else if (wide(first + "..")) {
      result = first + ".";
    } else if (wide(first + "...")) {
      result = first + "..";
    } else {
      // The longest lead that fits before "..."; the text's last candidate when every one fits.
      result = length <= 3 ? first + ".." : whole.Left(length - 2) + "...";
      for (int i = 1; i <= length - 3; ++i) {
        if (wide(whole.Left(i + 1) + "...")) {
          result = whole.Left(i) + "...";
          break;
        }
      }
    }
  }
  const int n = std::min(result.GetLength(), size - 1);
  std::memcpy(text, result.GetString(), static_cast<size_t>(n));
  text[n] = '\0';
}

void CListCtrlGrid::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (!m_bInitialized || !lpDrawItemStruct) return;
  CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  const int row = static_cast<int>(lpDrawItemStruct->itemID);
  const CRect item(lpDrawItemStruct->rcItem);
  SendMessage(WM_SETREDRAW, FALSE);
  const bool focus = GetFocus() == this;
  CRect focusRect = item;
  bool drawFocus = false;
  int x = item.left;
  for (int column = 0; column < m_arrColumns.GetSize(); ++column) {
    LVCOLUMN info{};
    info.mask = LVCF_WIDTH;
    if (!GetColumn(column, &info)) continue;
    const int width = info.cx;
    const bool selected = m_bEditable ? (row == m_nActiveRow && column == m_nActiveColumn) : row == m_nActiveRow;
    COLORREF back = GetSysColor(COLOR_WINDOW), fore = GetSysColor(COLOR_WINDOWTEXT);
    if (selected && focus) {
      back = GetSysColor(COLOR_HIGHLIGHT);
      fore = GetSysColor(COLOR_HIGHLIGHTTEXT);
      drawFocus = true;
    } else if (selected) {
      back = GetSysColor(COLOR_INACTIVECAPTIONTEXT);
    }
    const CString text = GetItemText(row, column).Left(255);
    CRect cell(x, item.top, x + width, item.bottom);
    if (selected && focus && m_bEditable) focusRect = cell;
    dc->FillSolidRect(&cell, back);
    dc->SetTextColor(fore);
    dc->SetBkColor(back);
    const CListCtrlColumn* record = Column(column);
    if (record->m_nKind == kGridColor) {
      CRect swatch = cell;
      swatch.DeflateRect(4, 2);
      if (swatch.Width() > 0) {
        if (swatch.bottom % 2 != 0) --swatch.bottom;
        dc->FillSolidRect(&swatch, static_cast<COLORREF>(std::atoi(text.GetString())));
      }
    } else if (record->m_nKind == kGridCheckbox) {
      CRect box = cell;
      GetCheckboxRect(row, column, box);
      dc->FillSolidRect(&box, GetSysColor(COLOR_WINDOW));
      dc->Draw3dRect(&box, RGB(0, 0, 0), RGB(0, 0, 0));
      box.DeflateRect(2, 2);
      if (!text.IsEmpty() && text[0] == 'C') {
        CPen pen(PS_SOLID, 2, RGB(0, 0, 0));
        CPen* old = dc->SelectObject(&pen);
        dc->MoveTo(box.left, box.top + static_cast<int>(0.6 * box.Height()));
        dc->LineTo(box.left + static_cast<int>(0.3 * box.Width()) + 1, box.bottom - 1);
        dc->LineTo(box.right - 1, box.top);
        dc->SelectObject(old);
      }
      if (text.GetLength() > 1) {
        CRect label = cell;
        label.left = box.right + 2;
        char buffer[256] = "";
        std::memcpy(buffer, text.GetString() + 1, static_cast<size_t>(text.GetLength() - 1));
        ReformatCellText(buffer, sizeof buffer, cell.right - box.right - 10);
        dc->ExtTextOut(label.left + 4, cell.top, ETO_CLIPPED | ETO_OPAQUE, &label, buffer,
                       static_cast<UINT>(std::strlen(buffer)), nullptr);
      }
    } else {
      CRect area = cell;
      area.DeflateRect(4, 0);
      char buffer[256] = "";
      std::memcpy(buffer, text.GetString(), static_cast<size_t>(text.GetLength()));
      ReformatCellText(buffer, sizeof buffer, area.Width());
      const UINT align = record->m_nFormat == LVCFMT_CENTER ? TA_CENTER : record->m_nFormat == LVCFMT_RIGHT ? TA_RIGHT : TA_LEFT;
      const int at = align == TA_CENTER ? area.CenterPoint().x : align == TA_RIGHT ? area.right : area.left;
      const UINT previous = dc->SetTextAlign(align | TA_TOP);
      dc->ExtTextOut(at, cell.top, ETO_CLIPPED | ETO_OPAQUE, &area, buffer, static_cast<UINT>(std::strlen(buffer)), nullptr);
      dc->SetTextAlign(previous);
    }
    x += width;
  }
  if (drawFocus) {
    focusRect.left += 1;
    focusRect.bottom -= 1;
    dc->DrawFocusRect(&focusRect);
  }
  SendMessage(WM_SETREDRAW, TRUE);
}
