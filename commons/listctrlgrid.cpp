// The list-control grid: columns, rows and their cell records, values, the active cell and the commit of
// edited values.
#include "commons/listctrlgrid.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bedrock/assertion.h"
#include "commons/listctrleditors.h"
#include "platform/ui/dialog.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"

IMPLEMENT_DYNAMIC(CListCtrlGrid, CListCtrl)

namespace {
const char kListCtrlGridUnit[] = "ListCtrlGrid";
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

// Emptying first makes a null argument mean no choices for this cell, in which case a click falls
// back to the column's list.
void CListCtrlCell::SetChoices(const CStringArray* choices) {
  m_arrChoices.RemoveAll();
  if (choices) m_arrChoices.Copy(*choices);
}

// SetSize fills the slots with null, so SetCell and the destructor can delete a slot whether it
// was set or not.
CListCtrlRow::CListCtrlRow(int columns) { m_arrCells.SetSize(columns); }

CListCtrlRow::~CListCtrlRow() {
  for (INT_PTR i = 0; i < m_arrCells.GetSize(); ++i) delete static_cast<CListCtrlCell*>(m_arrCells[i]);
}

// Takes ownership of the cell and deletes the one it replaces; passing the cell already in the
// slot would leave a dangling pointer.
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
  ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
  ON_WM_VSCROLL()
  ON_WM_HSCROLL()
  ON_WM_LBUTTONDOWN()
  ON_WM_RBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_KEYDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_DESTROY()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CListCtrlGrid::CListCtrlGrid()
    : m_hArrow(::LoadCursor(nullptr, IDC_ARROW)), m_hHand(::LoadCursor(nullptr, IDC_HAND)) {}

// Columns are deleted here, while the row records hang on the list's items and go earlier, with
// the window, in OnDestroy.
CListCtrlGrid::~CListCtrlGrid() {
  for (INT_PTR i = 0; i < m_arrColumns.GetSize(); ++i) delete static_cast<CListCtrlColumn*>(m_arrColumns[i]);
  m_arrColumns.RemoveAll();
}

// Takes ownership of the column. Columns must be complete before Initialize, which inserts them
// into the control once, and before the first AddRow, which sizes each record by their number.
void CListCtrlGrid::AddColumn(CListCtrlColumn* column) {
  KVT_ASSERT(!m_bInitialized, kListCtrlGridUnit);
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
  KVT_ASSERT(!choices || choices->GetSize() > 0, kListCtrlGridUnit);
  AddColumn(new CListCtrlComboColumn(title, width, choices));
}

BOOL CListCtrlGrid::Initialize() {
  if (m_bInitialized) return TRUE;
  KVT_ASSERT(m_arrColumns.GetSize() > 0, kListCtrlGridUnit);
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_REGIONAL);
  for (INT_PTR i = 0; i < m_arrColumns.GetSize(); ++i) {
    const CListCtrlColumn* column = Column(static_cast<int>(i));
    InsertColumn(static_cast<int>(i), column->m_strTitle.Left(255).GetString(), column->m_nFormat,
                 static_cast<int>(column->m_nWidth), static_cast<int>(i));
    // One column that is not read-only makes the grid editable: the active selection is then a
    // single cell instead of a whole row.
    if (!column->m_bReadOnly) m_bEditable = TRUE;
  }
  m_bInitialized = TRUE;
  return TRUE;
}

CListCtrlColumn* CListCtrlGrid::Column(int column) const {
  if (column < 0 || column >= m_arrColumns.GetSize()) AfxThrowInvalidArgException();
  return static_cast<CListCtrlColumn*>(m_arrColumns[column]);
}

// The record is stored as the item's data. A bad row, a row without a record, a bad column and an
// empty slot all end in an exception, so callers get a valid pointer.
CListCtrlCell* CListCtrlGrid::Cell(int row, int column) const {
  auto* record = row >= 0 && row < GetItemCount() ? reinterpret_cast<CListCtrlRow*>(GetItemData(row)) : nullptr;
  if (!record) AfxThrowInvalidArgException();
  CListCtrlCell* cell = record->GetCell(column);
  if (!cell) AfxThrowInvalidArgException();
  return cell;
}

void CListCtrlGrid::CheckCell(int row, int column, unsigned kinds) const {
  KVT_ASSERT(m_bInitialized, kListCtrlGridUnit);
  const bool inRange = row >= 0 && row < GetItemCount() && column >= 0 && column < m_arrColumns.GetSize();
  KVT_ASSERT(inRange, kListCtrlGridUnit);
  if (inRange) KVT_ASSERT((kinds & Kind(Column(column)->m_nKind)) != 0, kListCtrlGridUnit);
}

int CListCtrlGrid::AddRow() {
  KVT_ASSERT(m_bInitialized, kListCtrlGridUnit);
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
  KVT_ASSERT(m_bInitialized, kListCtrlGridUnit);
  KVT_ASSERT(row >= 0 && row < GetItemCount(), kListCtrlGridUnit);
  // Done before the deletion, on the old count: with 5 rows and row 4 active, 5 == 4 + 1 moves the
  // active row to 3. When the sole row goes, 0 becomes -1, meaning no active row.
  if (m_nActiveRow >= 0 && GetItemCount() == m_nActiveRow + 1) --m_nActiveRow;
  DeleteItem(row);
}

int CListCtrlGrid::GetNumRows() const {
  KVT_ASSERT(m_bInitialized, kListCtrlGridUnit);
  return GetItemCount();
}

int CListCtrlGrid::GetActiveRow() const {
  KVT_ASSERT(m_bInitialized, kListCtrlGridUnit);
  return m_nActiveRow;
}

int CListCtrlGrid::GetActiveCell(int& column) const {
  KVT_ASSERT(m_bInitialized, kListCtrlGridUnit);
  column = m_nActiveColumn;
  return m_nActiveRow;
}

void CListCtrlGrid::SetActiveCell(int row, int column) {
  KVT_ASSERT(m_bInitialized, kListCtrlGridUnit);
  KVT_ASSERT(row >= 0 && row < GetItemCount(), kListCtrlGridUnit);
  if (m_bEditable) KVT_ASSERT(column >= 0 && column < m_arrColumns.GetSize(), kListCtrlGridUnit);
  m_nActiveRow = row;
  m_nActiveColumn = column;
  Invalidate(FALSE);
}

void CListCtrlGrid::SetCellTextValue(int row, int column, const char* text) {
  CheckCell(row, column, kTextKinds);
  KVT_ASSERT(text != nullptr, kListCtrlGridUnit);
  SetItemText(row, column, text ? text : "");
}

CString CListCtrlGrid::GetCellTextValue(int row, int column) const {
  CheckCell(row, column, kTextKinds);
  return GetItemText(row, column);
}

// The colour is kept as the cell's decimal text, which DrawItem and the colour dialog read back:
// RGB(255, 0, 0) is stored as "255", RGB(0, 0, 255) as "16711680".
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
  // The first letter is the state and the rest the label. A null label keeps the present one, so
  // unchecking "Cready" gives "Fready"; an empty label removes it.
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
  // A read-only column wins: its cells cannot be unlocked one by one, and the call then changes
  // nothing.
  if (!Column(column)->m_bReadOnly) Cell(row, column)->m_bReadOnly = readOnly;
}

void CListCtrlGrid::SetCellComboItems(int row, int column, const CStringArray* choices) {
  CheckCell(row, column, kAnyKind);
  KVT_ASSERT(!choices || choices->GetSize() > 0, kListCtrlGridUnit);
  Cell(row, column)->SetChoices(choices);
}

// Hook for derived grids, asked before an edited value is stored; FALSE leaves the cell as it was.
// OnValueChange follows once the value is stored.
BOOL CListCtrlGrid::OnValueValidate(int, int, const char*) { return TRUE; }

void CListCtrlGrid::OnValueChange(int, int, const char*) {}

bool CListCtrlGrid::Editable(int row, int column) const {
  return !Column(column)->m_bReadOnly && !Cell(row, column)->m_bReadOnly;
}

BOOL CListCtrlGrid::GetNextEditableCell(int row, int column, int& foundRow, int& foundColumn) const {
  if (!m_bEditable) return FALSE;
  const int columns = static_cast<int>(m_arrColumns.GetSize());
  // The search starts one cell to the right and goes on row by row: from (2, 1) with 4 columns it
  // tries (2, 2), (2, 3), (3, 0). It does not wrap at the last row, and without a hit the output
  // arguments stay untouched.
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
  // Mirror of the forward search: from (2, 0) the column starts at -1, the inner loop is skipped
  // and the search goes on at the last column of row 1.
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
  // The row is named by a number taken when the editor opened, and rows may have been deleted
  // since.
  if (row < 0 || row >= GetItemCount() || column < 0 || column >= m_arrColumns.GetSize()) return;
  CString value = info->item.pszText;
  // For a check box the hooks see the state letter alone, while the whole text with its label is
  // stored.
  if (Column(column)->m_nKind == kGridCheckbox) value = value.Left(1);
  if (!OnValueValidate(row, column, value.GetString())) return;
  SetItemText(row, column, info->item.pszText);
  OnValueChange(row, column, value.GetString());
}

// The item data is zeroed so that a later pass over the same item deletes null instead of the
// freed record.
void CListCtrlGrid::FreeRow(int item) {
  delete reinterpret_cast<CListCtrlRow*>(GetItemData(item));
  SetItemData(item, 0);
}

// Catches the message itself, so rows deleted through the base class's methods are covered too.
// The record must go first: Default removes the item and with it the pointer to the record.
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
  // The items still exist at this point; the records have to be freed before the control drops
  // them.
  for (int i = 0; i < GetItemCount(); ++i) FreeRow(i);
  CListCtrl::OnDestroy();
}

// Turns the cell's rectangle, passed in, into that of its box; drawing and hit testing share it,
// so they agree. Example: a cell from 0 to 60 and 0 to 17 gets top 1 and bottom 16, made odd as
// 15, hence a side of 14. Without a label the box is centred at left 23; with one it starts at 4.
void CListCtrlGrid::GetCheckboxRect(int row, int column, CRect& rect) const {
  const CRect cell = rect;
  rect.top += 1;
  rect.bottom -= 1;
  if (rect.bottom % 2 == 0) rect.bottom -= 1;
  const int side = rect.bottom - rect.top;
  rect.left = GetItemText(row, column).GetLength() > 1 ? cell.left + 4 : cell.left + (cell.Width() - side) / 2;
  rect.right = rect.left + side;
}

// Shortens the text in place until it fits the width in the control's font, ending it in up to
// three dots. The first character is kept even when it does not fit. A width of 0 or less leaves
// the text as it is, to be clipped when drawn.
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
      // For "Report", i runs from 1 to 3: if "Rep..." fits and "Repo..." does not, the test at i =
      // 3 finds the longer one too wide and the result is "Rep...". If no candidate is too wide,
      // "Repo..." stands.
      for (int i = 1; i <= length - 3; ++i) {
        if (wide(whole.Left(i + 1) + "...")) {
          result = whole.Left(i) + "...";
          break;
        }
      }
    }
  }
  // The result can be longer than the original, as when "ab" becomes "a..", so it is cut to the
  // buffer.
  const int n = std::min(result.GetLength(), size - 1);
  std::memcpy(text, result.GetString(), static_cast<size_t>(n));
  text[n] = '\0';
}

void CListCtrlGrid::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (!m_bInitialized || !lpDrawItemStruct) return;
  CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  const int row = static_cast<int>(lpDrawItemStruct->itemID);
  const CRect item(lpDrawItemStruct->rcItem);
  // Redraw stays off until the last statement turns it on; a return in between would leave the
  // control not repainting.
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
    // 255 characters plus the terminating zero fill the 256-byte buffers below; the copies rely on
    // this cut.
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
        // The old pen goes back before the local pen is destroyed, since a selected GDI object
        // cannot be deleted.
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
      // Restored because the next cell uses the same device context, and a check box label counts
      // on the alignment it had before.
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

// Counts the row cut off at the bottom as visible: with top row 10 and 8 full rows per page it is
// 18, or 14 if there are 15 rows. An empty list gives -1, so loops up to it do not run.
int CListCtrlGrid::LastVisibleRow() const {
  return std::min(GetTopIndex() + GetCountPerPage(), GetItemCount() - 1);
}

int CListCtrlGrid::PresentWidth(int column) const {
  LVCOLUMN info{};
  info.mask = LVCF_WIDTH;
  return GetColumn(column, &info) ? info.cx : 0;
}

int CListCtrlGrid::ColumnOffset(int column) const {
  int offset = 0;
  for (int c = 0; c < column; ++c) offset += PresentWidth(c);
  return offset;
}

BOOL CListCtrlGrid::GetCellRect(int row, int column, CRect& rect) const {
  if (row < GetTopIndex() || row > LastVisibleRow()) return FALSE;
  if (!GetItemRect(row, &rect, LVIR_BOUNDS)) return FALSE;
  // Without editable columns the whole row stands for each of its cells, so HitTestEx reports
  // column 0 there.
  if (!m_bEditable) return TRUE;
  rect.left += ColumnOffset(column);
  rect.right = rect.left + PresentWidth(column);
  return TRUE;
}

int CListCtrlGrid::HitTestEx(CPoint& point, int& column) const {
  const int columns = static_cast<int>(m_arrColumns.GetSize());
  for (int row = GetTopIndex(); row <= LastVisibleRow(); ++row) {
    for (int c = 0; c < columns; ++c) {
      CRect rect;
      if (GetCellRect(row, c, rect) && rect.PtInRect(point)) {
        column = c;
        return row;
      }
    }
  }
  return -1;
}

bool CListCtrlGrid::InCheckbox(int row, int column, CPoint point) const {
  CRect rect;
  if (!GetCellRect(row, column, rect)) return false;
  GetCheckboxRect(row, column, rect);
  return rect.PtInRect(point) != FALSE;
}

void CListCtrlGrid::OnLButtonDown(UINT nFlags, CPoint point) {
  CListCtrl::OnLButtonDown(nFlags, point);
  ClickAt(point);
}

// A first click makes the cell active and a second click on it starts the edit. The keyboard uses
// this too, with a point inside the active cell, which then counts as a repeated click.
void CListCtrlGrid::ClickAt(CPoint point) {
  int column = -1;
  const int row = HitTestEx(point, column);
  if (row < 0) return;
  const int previousRow = m_nActiveRow, previousColumn = m_nActiveColumn;
  const bool repeat = row == previousRow && (!m_bEditable || column == previousColumn);
  m_nActiveRow = row;
  m_nActiveColumn = column;
  if (repeat) {
    const CListCtrlColumn* record = Column(column);
    if (record->m_bReadOnly || Cell(row, column)->m_bReadOnly) {
      // Only a cell locked in an editable column answers, and a check box only on its box.
      CRect cell;
      const bool beside = record->m_nKind == kGridCheckbox && GetCellRect(row, column, cell) &&
                          !InCheckbox(row, column, point);
      if (!record->m_bReadOnly && !beside) ::Beep(200, 100);
    } else {
      switch (record->m_nKind) {
        case kGridEdit:
          ShowInPlaceEdit(row, column);
          break;
        case kGridCombo: {
          const CStringArray& own = Cell(row, column)->m_arrChoices;
          const CStringArray* choices =
              own.GetSize() > 0 ? &own : &static_cast<const CListCtrlComboColumn*>(record)->m_arrChoices;
          const CString text = GetItemText(row, column);
          int selection = -1;
          for (INT_PTR i = 0; i < choices->GetSize() && selection < 0; ++i) {
            if (choices->GetAt(i) == text) selection = static_cast<int>(i);
          }
          ShowInPlaceList(row, column, choices, selection);
          break;
        }
        case kGridColor:
          ShowInPlaceColorEdit(row, column);
          break;
        case kGridCheckbox:
          if (InCheckbox(row, column, point)) {
            const char* value = GetCellCheckValue(row, column) ? "F" : "C";
            if (OnValueValidate(row, column, value)) {
              SetCellCheckValue(row, column, value[0] == 'C', nullptr);
              OnValueChange(row, column, value);
            }
          }
          break;
        default:
          break;
      }
    }
  }
  RepaintCell(previousRow, previousColumn);
}

void CListCtrlGrid::OnLButtonDblClk(UINT nFlags, CPoint point) {
  int column = -1;
  const int row = HitTestEx(point, column);
  if (row < 0) return;
  // Made active first, so that the click that follows counts as a repeated one and starts the edit
  // at once.
  SetActiveCell(row, column);
  OnLButtonDown(nFlags, point);
}

void CListCtrlGrid::OnRButtonDown(UINT, CPoint) {}

void CListCtrlGrid::OnMouseMove(UINT, CPoint point) {
  HCURSOR cursor = m_hArrow;
  int column = -1;
  const int row = HitTestEx(point, column);
  if (row >= 0 && !Column(column)->m_bReadOnly) {
    CRect rect;
    const bool beside = Column(column)->m_nKind == kGridCheckbox && GetCellRect(row, column, rect) &&
                        !InCheckbox(row, column, point);
    if (!beside) cursor = m_hHand;
  }
  ::SetCursor(cursor);
}

void CListCtrlGrid::OnKeyDown(UINT nChar, UINT, UINT) {
  const int count = GetItemCount();
  if (!m_bInitialized || count == 0) return;  // no row to make active
  const int previousRow = m_nActiveRow, previousColumn = m_nActiveColumn;
  if (m_nActiveRow < 0) m_nActiveRow = GetTopIndex();
  if (m_bEditable && m_nActiveColumn < 0) m_nActiveColumn = 0;
  const int lastColumn = static_cast<int>(m_arrColumns.GetSize()) - 1;
  const bool ctrl = ::GetAsyncKeyState(VK_CONTROL) < 0;
  switch (nChar) {
    case VK_SPACE:
    case VK_F2: {
      CRect rect;
      if (!m_bEditable || !GetCellRect(m_nActiveRow, m_nActiveColumn, rect)) break;
      if (Column(m_nActiveColumn)->m_nKind == kGridCheckbox) GetCheckboxRect(m_nActiveRow, m_nActiveColumn, rect);
      // One pixel inside the cell, or inside the box for a check box, so that ClickAt hits the
      // active cell and, if needed, InCheckbox accepts the point.
      ClickAt(CPoint(rect.left + 1, rect.top + 1));
      return;  // the click repainted
    }
    case VK_UP:
      // The old row is brought back into view first, in case the list was scrolled away from it;
      // RepaintCell does the same for the new row.
      EnsureVisible(m_nActiveRow, FALSE);
      if (m_nActiveRow > 0) --m_nActiveRow;
      break;
    case VK_DOWN:
      EnsureVisible(m_nActiveRow, FALSE);
      if (m_nActiveRow < count - 1) ++m_nActiveRow;
      break;
    case VK_LEFT:
      EnsureVisible(m_nActiveRow, FALSE);
      if (!m_bEditable) break;
      if (m_nActiveColumn > 0) {
        --m_nActiveColumn;
      } else if (m_nActiveRow > 0) {
        --m_nActiveRow;
        m_nActiveColumn = lastColumn;
      }
      break;
    case VK_RIGHT:
      EnsureVisible(m_nActiveRow, FALSE);
      if (!m_bEditable) break;
      if (m_nActiveColumn < lastColumn) {
        ++m_nActiveColumn;
      } else if (m_nActiveRow < count - 1) {
        ++m_nActiveRow;
        m_nActiveColumn = 0;
      }
      break;
    case VK_HOME:
    case VK_END: {
      EnsureVisible(m_nActiveRow, FALSE);
      const bool home = nChar == VK_HOME;
      if (ctrl) m_nActiveRow = home ? 0 : count - 1;
      if (m_bEditable) m_nActiveColumn = home ? 0 : lastColumn;
      break;
    }
    case VK_PRIOR: {
      EnsureVisible(m_nActiveRow, FALSE);
      const int top = GetTopIndex();
      if (top == 0) break;
      const int page = GetCountPerPage();
      CRect rect;
      GetItemRect(m_nActiveRow, &rect, LVIR_BOUNDS);
      // The active row keeps its place on the page: top 25, page 10 and row 28 give offset 3, and
      // after scrolling to top 15 row 18 is active. With less than a page above, the offset is 0
      // and the top row becomes active.
      const int offset = top - page < 0 ? 0 : m_nActiveRow - top;
      Scroll(CSize(0, -page * rect.Height()));
      m_nActiveRow = GetTopIndex() + offset;
      break;
    }
    case VK_NEXT: {
      const int page = GetCountPerPage();
      const int bottom = GetTopIndex() + page;
      if (bottom >= count - 1) break;
      CRect rect;
      GetItemRect(m_nActiveRow, &rect, LVIR_BOUNDS);
      // Distance from the row just below the page: with 100 rows, top 20, page 10 and row 23 it is
      // 7, and after scrolling to top 30 the active row is 30 + 10 - 7 = 33. With less than a page
      // left it is 0, and min caps the result at the last row.
      const int offset = bottom + page >= count ? 0 : bottom - m_nActiveRow;
      Scroll(CSize(0, page * rect.Height()));
      m_nActiveRow = std::min(GetTopIndex() + page - offset, count - 1);
      break;
    }
    default:
      break;
  }
  RepaintCell(previousRow, previousColumn);
}

BOOL CListCtrlGrid::PreTranslateMessage(MSG* pMsg) {
  // Tab moves between editable cells while the grid itself has the focus and has rows; otherwise
  // it keeps its usual meaning. When no further editable cell exists, the active cell stays and
  // Tab is still used up here.
  if (m_bEditable && pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_TAB && GetFocus() == this &&
      GetItemCount() > 0) {
    int row = -1, column = -1;
    const BOOL found = ::GetAsyncKeyState(VK_SHIFT) < 0
                           ? GetPrevEditableCell(m_nActiveRow, m_nActiveColumn, row, column)
                           : GetNextEditableCell(m_nActiveRow, m_nActiveColumn, row, column);
    if (found) SetActiveCell(row, column);
    // Straight to the grid, untranslated: the toolkit's list would take a typed tab as a move to the next
    // control.
    ::DispatchMessage(pMsg);
    return TRUE;
  }
  return CListCtrl::PreTranslateMessage(pMsg);
}

// Repaints whole rows, the new active one and the old one if different. Scrolling comes first
// because it changes the rectangles that are then read.
void CListCtrlGrid::RepaintCell(int previousRow, int previousColumn) {
  if (m_nActiveRow == previousRow && m_nActiveColumn == previousColumn) return;
  CRect rect;
  if (m_nActiveRow >= 0) {
    EnsureVisible(m_nActiveRow, FALSE);
    if (GetItemRect(m_nActiveRow, &rect, LVIR_BOUNDS)) InvalidateRect(&rect, FALSE);
  }
  if (previousRow != m_nActiveRow && previousRow >= 0 && GetItemRect(previousRow, &rect, LVIR_BOUNDS)) {
    InvalidateRect(&rect, FALSE);
  }
}

LRESULT CListCtrlGrid::OnMouseWheel(WPARAM, LPARAM) {
  // Taking the focus ends an open in-place editor, which commits and closes when it loses it, so
  // it does not stay behind while the rows move. The two scroll handlers do the same.
  if (GetFocus() != this) SetFocus();
  return Default();
}

void CListCtrlGrid::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  if (GetFocus() != this) SetFocus();
  CListCtrl::OnVScroll(nSBCode, nPos, pScrollBar);
}

void CListCtrlGrid::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  if (GetFocus() != this) SetFocus();
  CListCtrl::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CListCtrlGrid::OnKillFocus(CWnd* pNewWnd) {
  CListCtrl::OnKillFocus(pNewWnd);
  // Redraws the active row, because DrawItem picks its colours by whether the grid has the focus.
  if (m_nActiveRow >= 0) Update(m_nActiveRow);
}

// On success rect holds the whole row's bounds and offset the column's distance from its left
// edge, which the callers add. A column no wider than narrowest gets no editor.
BOOL CListCtrlGrid::PlaceEditor(int row, int column, int narrowest, CRect& rect, int& offset) {
  if (!EnsureVisible(row, TRUE) || column < 0 || column >= m_arrColumns.GetSize()) return FALSE;
  if (PresentWidth(column) <= narrowest) return FALSE;
  offset = ColumnOffset(column);
  if (!GetItemRect(row, &rect, LVIR_BOUNDS)) return FALSE;
  CRect client;
  GetClientRect(&client);
  // A cell that starts outside the client area is scrolled to its left edge: offset 300 with the
  // row at -350 gives -50, so the list scrolls back by 50 and the row's left becomes -300.
  if (offset + rect.left < 0 || offset + rect.left > client.right) {
    const CSize size(offset + rect.left, 0);
    Scroll(size);
    rect.left -= size.cx;
  }
  return TRUE;
}

CEdit* CListCtrlGrid::ShowInPlaceEdit(int row, int column) {
  CRect rect;
  int offset = 0;
  if (!PlaceEditor(row, column, 4, rect, offset)) return nullptr;
  LVCOLUMN info{};
  info.mask = LVCF_FMT;
  GetColumn(column, &info);
  const int justify = info.fmt & (LVCFMT_RIGHT | LVCFMT_CENTER);
  const DWORD align = justify == LVCFMT_LEFT ? ES_LEFT : justify == LVCFMT_RIGHT ? ES_RIGHT : ES_CENTER;
  CRect client;
  GetClientRect(&client);
  rect.top -= 2;
  rect.bottom -= 1;
  rect.left += offset;
  rect.right = std::min(rect.left + PresentWidth(column), client.right);
  auto* edit = new CListCtrlEdit(row, column, GetItemText(row, column).GetString());
  bool gone = false;
  // The editor deletes itself when its window goes, even during Create; the local flag tells that
  // case apart from a creation that failed without a window, where the object is still to be
  // deleted here.
  edit->m_pGone = &gone;
  const BOOL created = edit->Create(align | WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, rect, this, 0);
  if (gone) return nullptr;  // destroyed while being created: it deleted itself
  // Cleared before returning: the editor outlives this function, and its pointer would refer to a
  // dead local variable.
  edit->m_pGone = nullptr;
  if (!created) {
    delete edit;
    return nullptr;
  }
  return edit;
}

CComboBox* CListCtrlGrid::ShowInPlaceList(int row, int column, const CStringArray* choices, int selection) {
  CRect rect;
  int offset = 0;
  if (!choices || !PlaceEditor(row, column, 9, rect, offset)) return nullptr;
  CRect client;
  GetClientRect(&client);
  rect.top -= 2;
  rect.left += offset;
  rect.right = std::min(rect.left + PresentWidth(column), client.right);
  const int height = rect.Height();
  // A combo box's height includes its dropped list: a row 17 high gives 19 after the top moved up
  // by 2, and the list reaches 6 * 19 = 114 below the top.
  rect.bottom = rect.top + 6 * height;
  auto* list = new CListCtrlList(row, column, choices, selection);
  bool gone = false;
  list->m_pGone = &gone;
  const BOOL created = list->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | CBS_DROPDOWNLIST, rect, this, 0);
  if (gone) return nullptr;
  list->m_pGone = nullptr;
  if (!created) {
    delete list;
    return nullptr;
  }
  list->SetItemHeight(-1, static_cast<UINT>(height - 2));
  list->SetHorizontalExtent(static_cast<UINT>(PresentWidth(column)));
  // Opened at once, so that the choices show without another click; closing it ends the edit
  // through the list's OnCloseUp.
  list->ShowDropDown(TRUE);
  return list;
}

void CListCtrlGrid::ShowInPlaceColorEdit(int row, int column) {
  if (!EnsureVisible(row, TRUE) || column < 0 || column >= m_arrColumns.GetSize() || PresentWidth(column) <= 9) return;
  // The dialog can live on the stack since DoModal returns after it has closed; OK has by then
  // sent the new colour to the grid's parent as an end-of-edit notification.
  CListCtrlColorEdit dialog(row, column, GetItemText(row, column).GetString(), this);
  dialog.DoModal();
}
