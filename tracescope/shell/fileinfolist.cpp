/*
 * Shows recordings as rows of a virtual list: the control holds a row count and asks for cell
 * texts when it needs them. Records enter through AddItem from any thread, PublishCount tells the
 * control the new count on the window's thread, and RowText finds a cell's text under the mutex.
 * Columns have a fixed data index from 0 to 7 and a control column, which counts the shown columns
 * alone; the display order made by dragging is kept by the control. CreateColumns must run before
 * cells can show text. Sorting reorders the record pointers, not the records.
 */
#include "tracescope/shell/fileinfolist.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "commons/commonsutil.h"
#include "platform/base/encoding.h"
#include "platform/base/exceptions.h"
#include "platform/base/sync.h"
#include "platform/base/thread.h"
#include "platform/ui/app.h"
#include "platform/ui/headerctrl.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdefs.h"
#include "wavestore/files/sigfile.h"

namespace {

constexpr const char* kUnit = "FileInfoList";
// Titles of the catalogue library: "Nachname", "Vorname", "ID1", "ID2", "Dateiname", "Aufzeichnungsdatum",
// "Größe", "DV Größe".
constexpr UINT kTitleIds[CFileInfoList::kColumns] = {23712, 23713, 23714, 23715, 23227, 23717, 23711, 23716};
// Entries stand at the data index, the number that CellText and CompareRecords also go by, so the
// order here and there must agree.
constexpr WORD kDefaultWidths[CFileInfoList::kColumns] = {100, 100, 80, 80, 160, 120, 80, 80};
// DrawItem compares the stored formats with these values exactly, so the arrow flags are added in
// Descriptor to a copy and not to m_formats.
constexpr DWORD kDefaultFormats[CFileInfoList::kColumns] = {LVCFMT_LEFT, LVCFMT_LEFT,   LVCFMT_LEFT,  LVCFMT_LEFT,
                                                            LVCFMT_LEFT, LVCFMT_CENTER, LVCFMT_RIGHT, LVCFMT_RIGHT};
// The date column's text form: year-month-day hours:minutes:seconds.
constexpr UINT kDateForm = 0x12;

int CompareTexts(const CString& a, const CString& b) {
  return platform::CompareNoCase1252(std::string_view(a.GetString(), static_cast<size_t>(a.GetLength())),
                                     std::string_view(b.GetString(), static_cast<size_t>(b.GetLength())));
}

template <class T>
int CompareValues(const T& a, const T& b) {
  // Two tests and no subtraction, because the difference of two sizes may not fit an int and could
  // come out with the wrong sign. For 3 and 5 the result is -1.
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Zero bytes give an empty cell and not a formatted zero.
CString SizeText(ULONGLONG bytes) { return bytes == 0 ? CString() : KvtFormatFileSize(bytes); }

}  // namespace

// The control may ask for texts in ANSI or in UTF-16 form; both requests are answered from
// RowText. Such notifications go to the parent, and reflection hands them back to the list.
BEGIN_MESSAGE_MAP(CFileInfoList, CListCtrl)
  ON_NOTIFY_REFLECT(LVN_GETDISPINFOA, OnGetDispInfo)
  ON_NOTIFY_REFLECT(LVN_GETDISPINFOW, OnGetDispInfoWide)
  ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
  ON_MESSAGE(CFileInfoList::kSortMessage, OnSortItems)
  ON_MESSAGE(CFileInfoList::kCountMessage, OnCountChanged)
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSEWHEEL()
  ON_WM_VSCROLL()
  ON_WM_KEYUP()
END_MESSAGE_MAP()

CFileInfoList::Lock::Lock(const CFileInfoList& list) : m_hMutex(list.m_hMutex) {
  WaitForSingleObject(m_hMutex, INFINITE);
}

CFileInfoList::Lock::~Lock() { ReleaseMutex(m_hMutex); }

// The mutex starts without an owner. The thread that holds it may take it again, which lets a
// method holding a Lock call another one that locks.
CFileInfoList::CFileInfoList() : m_hMutex(CreateMutex(nullptr, FALSE, nullptr)) {
  std::copy(std::begin(kDefaultWidths), std::end(kDefaultWidths), m_widths);
  std::copy(std::begin(kDefaultFormats), std::end(kDefaultFormats), m_formats);
  std::fill(std::begin(m_visible), std::end(m_visible), TRUE);
}

CFileInfoList::~CFileInfoList() {
  {
    // The inner block releases the mutex before CloseHandle, since Lock's destructor still needs
    // the handle.
    Lock lock(*this);
    for (CSigQuickInfo* info : m_records) delete info;
    m_records.clear();
  }
  CloseHandle(m_hMutex);
}

void CFileInfoList::Report(int line) {
  KvtDumpStack();
  KvtAssert(nullptr, kUnit, line);
}

// ---- Columns ----

LVCOLUMN CFileInfoList::Descriptor(int d, bool arrow) const {
  // Works on a copy, so the arrow flags do not reach the stored descriptor. SortBy takes the mark
  // off a column by writing the form without the arrow.
  LVCOLUMN column = m_columns[d];
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM | LVCF_IMAGE;
  column.fmt = static_cast<int>(m_formats[d]);
  column.iImage = 0;
  if (arrow) {
    column.fmt |= LVCFMT_IMAGE | LVCFMT_BITMAP_ON_RIGHT;
    column.iImage = m_nSortDirection ? 1 : 2;
  }
  return column;
}

void CFileInfoList::CreateColumns() {
  if (m_bColumnsCreated) return;
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_TWOCLICKACTIVATE | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP |
                   LVS_EX_GRIDLINES);
  if (!m_images.GetSafeHandle() && m_images.Create(kSortArrowsBitmap, 16, 1, RGB(255, 255, 255)))
    SetImageList(&m_images, LVSIL_SMALL);
  for (int d = 0; d < kColumns; ++d) {
    // At most 256 characters go into a 257-byte array that starts zeroed, so the last byte stays
    // the terminator even when a title is cut.
    std::strncpy(m_titles[d], ArchivistLoadString(kTitleIds[d]).GetString(), kTextLimit);
    LVCOLUMN& column = m_columns[d];
    column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    column.fmt = static_cast<int>(m_formats[d]);
    column.cx = m_widths[d];
    column.pszText = m_titles[d];
    column.cchTextMax = kTextLimit + 1;
    column.iSubItem = d;
    // SortBy may have stored a sort column before the columns existed; its arrow is drawn here.
    const LVCOLUMN inserted = Descriptor(d, d == m_nSortColumn);
    if (InsertItemColumn(d, inserted) < 0) Report(__LINE__);
    m_visible[d] = TRUE;
  }
  SetItemCountEx(0, LVSICF_NOINVALIDATEALL);
  m_nPublished = 0;
  SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  m_bColumnsCreated = TRUE;
}

int CFileInfoList::InsertItemColumn(int at, const LVCOLUMN& column) {
  return static_cast<int>(SendMessage(LVM_INSERTCOLUMN, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(&column)));
}

int CFileInfoList::ShownCount() const {
  return static_cast<int>(std::count(std::begin(m_visible), std::end(m_visible), TRUE));
}

int CFileInfoList::ControlColumn(int d) const {
  // With data index 2 hidden, index 4 has 0, 1 and 3 shown before it and so is control column 3.
  // DataIndexOfColumn(3) counts the same way and returns 4.
  if (d < 0 || d >= kColumns || !m_visible[d]) return -1;
  int column = 0;
  for (int i = 0; i < d; ++i) column += m_visible[i] ? 1 : 0;
  return column;
}

int CFileInfoList::DataIndexOfColumn(int controlColumn) const {
  for (int d = 0, column = 0; d < kColumns; ++d) {
    if (!m_visible[d]) continue;
    if (column == controlColumn) return d;
    ++column;
  }
  return -1;
}

int CFileInfoList::GetDisplayPosition(int d) const {
  const int column = ControlColumn(d);
  if (column < 0 || !m_hWnd) return -1;
  const int shown = ShownCount();
  std::vector<int> order(static_cast<size_t>(shown));
  GetColumnOrderArray(order.data(), shown);
  // The array lists control columns from left to right, so the place where the column is found is
  // its display position.
  const auto at = std::find(order.begin(), order.end(), column);
  return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}

int CFileInfoList::GetDataIndexAt(int displayPosition) const {
  const int shown = ShownCount();
  if (displayPosition < 0 || displayPosition >= shown || !m_hWnd) return -1;
  std::vector<int> order(static_cast<size_t>(shown));
  GetColumnOrderArray(order.data(), shown);
  return DataIndexOfColumn(order[static_cast<size_t>(displayPosition)]);
}

BOOL CFileInfoList::ShowColumn(int d, BOOL show, int reference) {
  if (d < 0 || d >= kColumns) return FALSE;
  if (d == 0 || (m_visible[d] != FALSE) == (show != FALSE)) return TRUE;
  const int shown = ShownCount();
  // The widths the user gave the shown columns, which the change keeps.
  for (int i = 0; i < kColumns; ++i) {
    // Called for its side effect: it reads the current width from the control into m_columns.
    if (m_visible[i]) GetColumnDescriptor(i);
  }
  // The display order of the shown columns as data indexes, which the change keeps for the others.
  std::vector<int> order(static_cast<size_t>(shown));
  GetColumnOrderArray(order.data(), shown);
  std::vector<int> byData;
  for (int column : order) byData.push_back(DataIndexOfColumn(column));
  if (show) {
    // Taken before m_visible changes, because control columns are counted from those flags.
    const int referencePosition = GetDisplayPosition(reference);
    const int position = referencePosition >= 0 ? referencePosition : std::min(shown, kColumns - 1);
    m_visible[d] = TRUE;
    const int column = ControlColumn(d);
    if (InsertItemColumn(column, Descriptor(d, d == m_nSortColumn)) < 0) {
      m_visible[d] = FALSE;
      Report(__LINE__);
      return FALSE;
    }
    // If 0, 1 and 3 are displayed as 3, 0, 1, showing 2 with reference 0 gives position 1 and the
    // sequence 3, 2, 0, 1.
    byData.insert(byData.begin() + std::min(position, static_cast<int>(byData.size())), d);
  } else {
    if (d == m_nSortColumn && !SortBy(0, m_nSortDirection)) return FALSE;
    // ControlColumn needs the column still marked visible, so the flag is cleared after the
    // deletion.
    if (!DeleteColumn(ControlColumn(d))) {
      Report(__LINE__);
      return FALSE;
    }
    m_visible[d] = FALSE;
    byData.erase(std::find(byData.begin(), byData.end(), d));
  }
  // The control columns follow the data indexes; the display order keeps the other columns' places.
  std::vector<int> newOrder;
  // Data indexes become control columns only now, when m_visible has its final state. Hiding 1
  // from the display 3, 0, 1 leaves 3, 0, which are then control columns 1, 0.
  for (int data : byData) newOrder.push_back(ControlColumn(data));
  if (!SetColumnOrderArray(static_cast<int>(newOrder.size()), newOrder.data())) Report(__LINE__);
  // Inserting and deleting columns shifts the control's widths: every shown column gets its own back.
  for (int i = 0; i < kColumns; ++i) {
    if (m_visible[i]) CListCtrl::SetColumnWidth(ControlColumn(i), m_columns[i].cx);
  }
  Invalidate();
  return TRUE;
}

// Changes the mark and the stored settings but not the order of the rows; OnSortItems calls it and
// then sorts. The settings are stored even before the columns exist.
BOOL CFileInfoList::SortBy(int d, BOOL ascending) {
  CWaitCursor wait;
  if (d < 0 || d >= kColumns) d = m_nSortColumn;
  const int previous = m_nSortColumn;
  m_nSortColumn = d;
  m_nSortDirection = ascending ? 1 : 0;
  if (!m_hWnd || !m_bColumnsCreated) return TRUE;
  if (previous != d && m_visible[previous]) {
    const LVCOLUMN plain = Descriptor(previous, false);
    if (!SetColumn(ControlColumn(previous), &plain)) {
      Report(__LINE__);
      return FALSE;
    }
  }
  if (m_visible[d]) {
    const LVCOLUMN marked = Descriptor(d, true);
    if (!SetColumn(ControlColumn(d), &marked)) {
      Report(__LINE__);
      return FALSE;
    }
  }
  return TRUE;
}

BOOL CFileInfoList::IsColumnVisible(int d) const { return d >= 0 && d < kColumns && m_visible[d]; }

int CFileInfoList::GetColumnWidth(int d) const { return d >= 0 && d < kColumns ? kDefaultWidths[d] : 0; }

// Reads just the width from the control and puts the stored alignment back. The result points into
// m_columns: a caller may change cx there, and SetColumnDescriptor then passes it to the control.
LVCOLUMN* CFileInfoList::GetColumnDescriptor(int d) {
  if (d < 0 || d >= kColumns) return nullptr;
  LVCOLUMN& column = m_columns[d];
  if (m_visible[d] && m_hWnd) {
    const int storedFormat = column.fmt;
    column.mask = LVCF_WIDTH;
    GetColumn(ControlColumn(d), &column);
    column.fmt = storedFormat;
  }
  column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
  column.pszText = m_titles[d];
  column.cchTextMax = kTextLimit + 1;
  column.iSubItem = d;
  return &column;
}

BOOL CFileInfoList::SetColumnDescriptor(int d) {
  // A hidden column gets FALSE, yet a width set in its stored descriptor is not lost: ShowColumn
  // inserts the column with it.
  if (d < 0 || d >= kColumns || !m_visible[d]) return FALSE;
  const LVCOLUMN column = Descriptor(d, d == m_nSortColumn);
  return SetColumn(ControlColumn(d), &column);
}

// ---- Records ----

void CFileInfoList::AddItem(CSigQuickInfo* info) {
  if (!info) return;
  {
    // The lock covers the insertion alone and is released before the window is told. The record
    // goes to the end and takes its sorted place at the next sort.
    Lock lock(*this);
    m_records.push_back(info);
  }
  if (!m_hWnd) return;
  // The control belongs to the user-interface thread: another thread has it told.
  if (platform::IsMainThread()) {
    PublishCount();
  } else {
    // Posting does not wait for the window's thread, which may itself be waiting for the worker to
    // stop.
    PostMessage(kCountMessage, 0, 0);
  }
}

void CFileInfoList::PublishCount() {
  const int count = GetRecordCount();
  // Posts can outnumber changes: if three records were added, the first post publishes 3 and the
  // other two end here. Row 0 is selected only when the count rises from zero, so later additions
  // leave the user's selection alone.
  if (count == m_nPublished) return;
  const bool first = m_nPublished == 0;
  m_nPublished = count;
  SetItemCountEx(count, LVSICF_NOSCROLL | LVSICF_NOINVALIDATEALL);
  if (first && count > 0) SelectItem(0, TRUE);
}

LRESULT CFileInfoList::OnCountChanged(WPARAM, LPARAM) {
  PublishCount();
  return 0;
}

void CFileInfoList::GetItemAt(int index, CSigQuickInfo* info) {
  // The copy is made under the lock, so the record cannot be deleted halfway through.
  Lock lock(*this);
  if (index < 0 || static_cast<size_t>(index) >= m_records.size() || !info) AfxThrowInvalidArgException();
  *info = *m_records[static_cast<size_t>(index)];
}

void CFileInfoList::RemoveAllItems() {
  Lock lock(*this);
  // The control drops its rows before the records go, so it does not ask for the text of a deleted
  // one. Resetting m_nPublished lets the first record added afterwards be selected again.
  if (m_hWnd) DeleteAllItems();
  m_nPublished = 0;
  for (CSigQuickInfo* info : m_records) delete info;
  m_records.clear();
}

int CFileInfoList::GetRecordCount() {
  Lock lock(*this);
  return static_cast<int>(m_records.size());
}

// ---- Rows ----

int CFileInfoList::GetSelectedItem() const { return GetNextItem(-1, LVNI_SELECTED); }

void CFileInfoList::SelectItem(int index, BOOL clearOthers) {
  SetFocus();
  // Index -1 addresses all rows at once.
  if (clearOthers) SetItemState(-1, 0, LVIS_SELECTED);
  SetItemState(index, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// ---- Texts ----

CString CFileInfoList::CellText(const CSigQuickInfo& info, int d) {
  CString text;
  switch (d) {
    case 0:
      text = info.m_strLastName;
      break;
    case 1:
      text = info.m_strFirstName;
      break;
    case 2:
      text = info.m_strPatientId1;
      break;
    case 3:
      text = info.m_strPatientId2;
      break;
    case 4:
      text = info.m_strDisplayName;
      break;
    case 5:
      // A date equal to a default-built CSDateTime counts as missing and leaves the cell empty.
      if (info.m_dtCreation.GetValue() != CSDateTime().GetValue()) text = info.m_dtCreation.AsString(kDateForm);
      break;
    case 6:
      text = SizeText(info.m_ullTotalSize);
      break;
    case 7:
      text = SizeText(info.m_ullVideoSize);
      break;
    default:
      break;
  }
  // A text of 300 characters becomes 253 plus three dots, 256 in all, which fits the 257-byte
  // buffer in DrawItem.
  if (text.GetLength() > kTextLimit) text = text.Left(kTextLimit - 3) + "...";
  return text;
}

bool CFileInfoList::RowText(int row, int controlColumn, CString& text) {
  if (!m_bColumnsCreated) {
    Report(__LINE__);
    return false;
  }
  Lock lock(*this);
  if (row < 0 || static_cast<size_t>(row) >= m_records.size()) return false;
  // A control column beyond the shown ones gives data index -1, for which CellText returns an
  // empty text.
  text = CellText(*m_records[static_cast<size_t>(row)], DataIndexOfColumn(controlColumn));
  return true;
}

void CFileInfoList::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  LVITEM& item = reinterpret_cast<NMLVDISPINFO*>(pNMHDR)->item;
  if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
  // Cleared first, so a row that has gone meanwhile leaves an empty cell and not old buffer
  // contents.
  item.pszText[0] = '\0';
  CString text;
  if (!RowText(item.iItem, item.iSubItem, text)) return;
  // One place is kept for the terminator: a buffer of 10 takes 9 characters of a longer text.
  const int n = std::min(item.cchTextMax - 1, text.GetLength());
  std::memcpy(item.pszText, text.GetString(), static_cast<size_t>(n));
  item.pszText[n] = '\0';
}

void CFileInfoList::OnGetDispInfoWide(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(pNMHDR)->item;
  if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
  item.pszText[0] = u'\0';
  CString text;
  if (!RowText(item.iItem, item.iSubItem, text)) return;
  const std::u16string wide =
      platform::Cp1252ToUtf16(std::string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
  // cchTextMax counts UTF-16 units here, not bytes, so the text is converted before it is cut.
  const size_t n = std::min(static_cast<size_t>(item.cchTextMax - 1), wide.size());
  std::copy_n(wide.begin(), n, item.pszText);
  item.pszText[n] = u'\0';
}

void CFileInfoList::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (!m_bColumnsCreated || !lpDrawItemStruct) return;
  CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  if (!dc) return;
  SetRedraw(FALSE);
  const int row = static_cast<int>(lpDrawItemStruct->itemID);
  const UINT state = GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED);
  const bool highlight = (state & (LVIS_SELECTED | LVIS_FOCUSED)) != 0;
  const COLORREF oldText = dc->SetTextColor(GetSysColor(highlight ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  const COLORREF oldBack = dc->SetBkColor(GetSysColor(highlight ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  const auto font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
  const HGDIOBJ oldFont = font ? ::SelectObject(dc->GetSafeHdc(), font) : nullptr;

  const RECT& whole = lpDrawItemStruct->rcItem;
  const int shown = ShownCount();
  std::vector<int> order(static_cast<size_t>(shown));
  GetColumnOrderArray(order.data(), shown);
  int left = whole.left;
  // The order array holds control columns as displayed, so the cells follow the headers after a
  // drag.
  for (int column : order) {
    const int d = DataIndexOfColumn(column);
    // The base class is named because this class's own GetColumnWidth takes a data index and
    // returns the default width.
    const int width = CListCtrl::GetColumnWidth(column);
    CRect cell(left, whole.top, left + width, whole.bottom);
    left += width;
    if (d < 0) continue;
    char text[kTextLimit + 1] = "";
    LVITEM item{LVIF_TEXT, row, column, 0, 0, text, kTextLimit + 1, 0, 0, 0};
    // The control stores no texts for a virtual list, so this request comes back to the list as a
    // display notification.
    SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    const CString shownText =
        FitText(CString(text), width - 4, [dc](const CString& candidate) { return dc->GetTextExtent(candidate).cx; });
    const int textWidth = dc->GetTextExtent(shownText).cx;
    int x = cell.left + 2;
    if (m_formats[d] == LVCFMT_CENTER) x = cell.left + (cell.Width() - textWidth) / 2;
    // In a cell from 100 to 180, a text 50 wide starts at 180 - 2 - 50 = 128. The 2 is the margin,
    // which the room of width - 4 given to FitText allows for on both sides.
    if (m_formats[d] == LVCFMT_RIGHT) x = cell.right - 2 - textWidth;
    // The opaque rectangle fills the whole cell with the background colour, which draws the
    // highlight and covers the previous text.
    dc->ExtTextOut(x, cell.top + 1, ETO_CLIPPED | ETO_OPAQUE, &cell, shownText, nullptr);
  }
  if ((state & LVIS_FOCUSED) && ::GetFocus() == m_hWnd) dc->DrawFocusRect(&whole);

  if (oldFont) ::SelectObject(dc->GetSafeHdc(), oldFont);
  dc->SetBkColor(oldBack);
  dc->SetTextColor(oldText);
  SetRedraw(TRUE);
}

// ---- Sorting ----

int CFileInfoList::CompareRecords(const CSigQuickInfo& a, const CSigQuickInfo& b, int d) {
  switch (d) {
    case 0:
      return CompareTexts(a.m_strLastName, b.m_strLastName);
    case 1:
      return CompareTexts(a.m_strFirstName, b.m_strFirstName);
    case 2:
      return CompareTexts(a.m_strPatientId1, b.m_strPatientId1);
    case 3:
      return CompareTexts(a.m_strPatientId2, b.m_strPatientId2);
    case 4:
      return CompareTexts(a.m_strDisplayName, b.m_strDisplayName);
    case 5:
      return CompareValues(a.m_dtCreation.GetValue(), b.m_dtCreation.GetValue());
    case 6:
      return CompareValues(a.m_ullTotalSize, b.m_ullTotalSize);
    default:
      return CompareValues(a.m_ullVideoSize, b.m_ullVideoSize);
  }
}

void CFileInfoList::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  CWaitCursor wait;
  const int d = DataIndexOfColumn(reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem);
  if (d < 0) return;
  // A click on the sort column reverses the direction; another column takes over the current one.
  // From column 0 ascending, clicking 0 gives descending, and clicking 5 next sorts by 5
  // descending.
  const int direction = d == m_nSortColumn ? !m_nSortDirection : m_nSortDirection;
  // Posted, so the sort runs after the click notification has returned.
  PostMessage(kSortMessage, static_cast<WPARAM>(d), direction);
}

LRESULT CFileInfoList::OnSortItems(WPARAM wParam, LPARAM lParam) {
  CWaitCursor wait;
  Lock lock(*this);
  if (!SortBy(static_cast<int>(wParam), lParam != 0)) return 0;
  const int d = m_nSortColumn;
  // A stable sort with the comparison of the bubble sort it replaces gives the same order (equal rows keep
  // theirs) in n log n steps, so the scan waits on the lock no longer than that.
  if (m_nSortDirection) {
    std::stable_sort(m_records.begin(), m_records.end(),
                     [d](const CSigQuickInfo* a, const CSigQuickInfo* b) { return CompareRecords(*a, *b, d) < 0; });
  } else {
    // A comparison of its own and not the ascending result reversed, so equal rows keep their
    // order here too. It must stay strict, as stable_sort requires; >= 0 would break that.
    std::stable_sort(m_records.begin(), m_records.end(),
                     [d](const CSigQuickInfo* a, const CSigQuickInfo* b) { return CompareRecords(*a, *b, d) > 0; });
  }
  Invalidate();
  return 0;
}

// ---- Mouse and keys ----

void CFileInfoList::OnMouseMove(UINT nFlags, CPoint point) {
  // The row under the mouse: the rows are as high as the first shown one's rectangle.
  int hot = -1;
  CRect first;
  const int top = GetTopIndex();
  // Points above the first row are excluded because the division rounds toward zero: 5 pixels
  // above it, -5 / 18 is 0 and would name the first row.
  if (GetItemCount() > 0 && GetItemRect(top, &first, LVIR_BOUNDS) && first.Height() > 0 && point.y >= first.top &&
      point.x >= first.left && point.x < first.right) {
    // With top row 10 starting at y 20 and rows 18 high, y 60 gives 10 + 40 / 18 = 12.
    const int row = top + (point.y - first.top) / first.Height();
    if (row < GetItemCount()) hot = row;
  }
  if (hot != m_nHotItem) {
    if (m_nHotItem >= 0) RedrawItems(m_nHotItem, m_nHotItem);
    m_nHotItem = -1;
    if (hot >= 0) {
      m_nHotItem = hot;
      m_ptMouse = point;
      RedrawItems(hot, hot);
    }
  }
  CListCtrl::OnMouseMove(nFlags, point);
}

BOOL CFileInfoList::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
  m_ptMouse = CPoint(-1, -1);
  return CListCtrl::OnMouseWheel(nFlags, zDelta, pt);
}

void CFileInfoList::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  m_ptMouse = CPoint(-1, -1);
  CListCtrl::OnVScroll(nSBCode, nPos, pScrollBar);
}

void CFileInfoList::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Key messages go to the window with the focus, so the parent is told from here. The repeat
  // count and the flags are packed again as the low and high word of lParam.
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_KEYUP, nChar, MAKELPARAM(nRepCnt, nFlags));
  CListCtrl::OnKeyUp(nChar, nRepCnt, nFlags);
}
