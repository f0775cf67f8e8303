#include "workbench/reviewbars/evtctrllist.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "bedrock/assertion.h"
#include "platform/base/encoding.h"
#include "platform/ui/app.h"
#include "platform/ui/sysmetrics.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr const char* kEvtCtrlListUnit = "EvtListCtrl";
// The rows array grows by this many records at a time.
constexpr INT_PTR kRowsGrowth = 2048;
// Titles of columns 1 to 4 ("Name:", "Typ", "Zeit", "Dauer"); column 0 has none.
constexpr UINT kTitleIds[CEvtCtrlList::kColumns] = {0, 23619, 23620, 23621, 23622};
// A duration of a day or more shows as this.
constexpr double kSecondsPerDay = 86400.0;

int CompareTexts(const CString& a, const CString& b) {
  const std::string_view left(a.GetString(), static_cast<size_t>(a.GetLength()));
  const std::string_view right(b.GetString(), static_cast<size_t>(b.GetLength()));
  // Most comparisons of a sort by name meet equal names (a night has a few dozen names for thousands of
  // events): those are found without folding case.
  if (left == right) return 0;
  return platform::CompareNoCase1252(left, right);
}

int CompareTimes(const CSDateTime& a, const CSDateTime& b) { return a < b ? -1 : (b < a ? 1 : 0); }

}  // namespace

BEGIN_MESSAGE_MAP(CEvtCtrlList, CListCtrl)
  ON_NOTIFY_REFLECT(LVN_GETDISPINFOA, OnGetDispInfo)
  ON_NOTIFY_REFLECT(LVN_GETDISPINFOW, OnGetDispInfoWide)
  ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, OnColumnClick)
  ON_MESSAGE(CEvtCtrlList::kSortMessage, OnSortEvents)
  ON_WM_KEYUP()
END_MESSAGE_MAP()

CEvtCtrlList::CEvtCtrlList() { m_rows.SetSize(0, kRowsGrowth); }

CEvtCtrlList::~CEvtCtrlList() { m_rows.RemoveAll(); }

void CEvtCtrlList::Prepare() {
  if (m_bPrepared) return;
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_TWOCLICKACTIVATE);
  static constexpr WORD kDefaultWidths[kColumns] = {15, 40, 40, 40, 60};
  std::copy(std::begin(kDefaultWidths), std::end(kDefaultWidths), m_widths);
  m_nSortColumn = kTimeColumn;
  m_nSortDirection = 1;
  for (int column = 0; column < kColumns; ++column) {
    const char* title = kTitleIds[column] ? KvtLoadString(kTitleIds[column]) : "";
    std::strncpy(m_titles[column], title, kTextLimit - 1);
    LVCOLUMN& description = m_columns[column];
    description.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    description.fmt = LVCFMT_LEFT;
    description.cx = m_widths[column];
    description.pszText = m_titles[column];
    description.cchTextMax = kTextLimit;
    description.iSubItem = column;
    InsertColumn(column, m_titles[column], LVCFMT_LEFT, m_widths[column], column);
  }
  SetItemCountEx(0, LVSICF_NOINVALIDATEALL);
  m_bPrepared = 1;
}

// ---- Rows ----

bool CEvtCtrlList::IsRowInPage(int row) const {
  if (!m_hWnd) return false;
  const int top = GetTopIndex();
  // The last row of the page may show in part.
  return row >= top && row <= top + GetCountPerPage();
}

int CEvtCtrlList::AddEvent(UINT row, const SEVENTDATA* event, int update) {
  int at = static_cast<int>(row);
  if (row >= static_cast<UINT>(m_rows.GetSize())) {
    at = static_cast<int>(m_rows.Add(const_cast<SEVENTDATA*>(event)));
  } else {
    m_rows.InsertAt(at, const_cast<SEVENTDATA*>(event));
  }
  if (update) {
    UpdateEventCount();
    if (IsRowInPage(at)) RedrawItems(at, at);
  }
  return at;
}

void CEvtCtrlList::ReplaceEvent(int row, const SEVENTDATA* event) {
  m_rows.SetAt(row, const_cast<SEVENTDATA*>(event));
  if (IsRowInPage(row)) RedrawItems(row, row);
}

int CEvtCtrlList::DeleteEvent(const SEVENTDATA* event) {
  for (INT_PTR row = 0; row < m_rows.GetSize(); ++row) {
    if (m_rows[row] == event) {
      DeleteEventAt(static_cast<int>(row));
      return static_cast<int>(row);
    }
  }
  return -1;
}

void CEvtCtrlList::DeleteEventAt(int row) {
  if (row < 0 || row >= GetEventCount()) return;
  m_rows.RemoveAt(row);
  UpdateEventCount();
  // The rows below moved up: the page changes when the removed row was on it, or, when it was the last
  // row, when the new last row is.
  const int count = GetEventCount();
  if (IsRowInPage(row) || (row == count && IsRowInPage(count - 1))) Invalidate();
}

void CEvtCtrlList::DeleteAllEvents() {
  m_rows.RemoveAll();
  if (!m_hWnd) return;
  SetItemCountEx(0, LVSICF_NOINVALIDATEALL);
  Invalidate();
}

void CEvtCtrlList::UpdateEventCount() {
  if (m_hWnd) SetItemCountEx(GetEventCount(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
}

const SEVENTDATA* CEvtCtrlList::GetEvent(int row) const {
  if (row < 0 || row >= GetEventCount()) return nullptr;
  return static_cast<const SEVENTDATA*>(m_rows[row]);
}

// ---- Columns ----

LVCOLUMN* CEvtCtrlList::GetColumnDescription(int column) {
  if (column < 0 || column >= kColumns) return nullptr;
  LVCOLUMN& description = m_columns[column];
  const int storedFormat = description.fmt;
  description.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM | LVCF_ORDER;
  description.pszText = m_titles[column];
  description.cchTextMax = kTextLimit;
  GetColumn(column, &description);
  description.fmt = storedFormat;
  return &description;
}

BOOL CEvtCtrlList::SetColumnDescription(int column) {
  if (column < 0 || column >= kColumns) return FALSE;
  return SetColumn(column, &m_columns[column]);
}

// ---- Texts ----

CString CEvtCtrlList::CellText(const SEVENTDATA& event, int column) {
  CString text;
  switch (column) {
    case kCommentColumn:
      text = event.m_strComment;
      break;
    case kNameColumn:
      text = event.m_strName;
      break;
    case kTypeColumn:
      text = event.m_strType;
      break;
    case kTimeColumn:
      text = event.m_time.AsString(2);
      break;
    case kDurationColumn: {
      const double seconds = event.m_duration;
      if (seconds == -1.0) {
        text = "N/A";
      } else if (seconds >= kSecondsPerDay) {
        text = "24:00:00";
      } else {
        text = event.m_duration.AsString(6);
      }
      break;
    }
    default:
      break;
  }
  if (text.GetLength() > kTextLimit) text = text.Left(kTextLimit - 3) + "...";
  return text;
}

bool CEvtCtrlList::RowText(int row, int column, CString& text) const {
  if (!m_bPrepared) {
    KvtDumpStack();
    KvtAssert(nullptr, kEvtCtrlListUnit, __LINE__);
    return false;
  }
  const SEVENTDATA* event = GetEvent(row);
  if (!event) return false;
  text = CellText(*event, column);
  return true;
}

void CEvtCtrlList::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  LVITEM& item = reinterpret_cast<NMLVDISPINFO*>(pNMHDR)->item;
  CString text;
  if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
  if (!RowText(item.iItem, item.iSubItem, text)) return;
  const int n = std::min(item.cchTextMax - 1, text.GetLength());
  std::memcpy(item.pszText, text.GetString(), static_cast<size_t>(n));
  item.pszText[n] = '\0';
}

void CEvtCtrlList::OnGetDispInfoWide(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(pNMHDR)->item;
  CString text;
  if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
  if (!RowText(item.iItem, item.iSubItem, text)) return;
  // One UTF-16 unit for each Windows-1252 character.
  const std::u16string wide =
      platform::Cp1252ToUtf16(std::string_view(text.GetString(), static_cast<size_t>(text.GetLength())));
  const size_t n = std::min(static_cast<size_t>(item.cchTextMax - 1), wide.size());
  std::copy_n(wide.begin(), n, item.pszText);
  item.pszText[n] = u'\0';
}

CString CEvtCtrlList::FitCellText(const CString& text, int width) const {
  const CString whole = text.Left(kTextLimit - 1);
  const int room = width - 4;
  if (room <= 0 || GetStringWidth(whole) <= room) return whole;
  // The candidates grow one step at a time; the one shown is the last before the first that does not fit.
  const int length = whole.GetLength();
  const CString first = whole.Left(1);
  const CString shortForms[3] = {first, first + ".", first + ".."};
  const int longForms = length > 3 ? length - 2 : 0;  // "first k characters..." for k = 1 .. length - 2
  auto fits = [&](int candidate) {
    const CString form = candidate < 3 ? shortForms[candidate] : whole.Left(candidate - 2) + "...";
    return GetStringWidth(form) <= room;
  };
  const int candidates = 3 + longForms;
  // The widths grow with the candidates, so the first that does not fit is found by halving.
  int low = 1, high = candidates;  // the first candidate from 1 on that does not fit lies in [low, high]
  while (low < high) {
    const int middle = (low + high) / 2;
    if (fits(middle)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  const int shown = low - 1;
  return shown < 3 ? shortForms[shown] : whole.Left(shown - 2) + "...";
}

void CEvtCtrlList::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  if (!m_bPrepared || !lpDrawItemStruct) return;
  CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  if (!dc) return;
  const int row = static_cast<int>(lpDrawItemStruct->itemID);
  const UINT state = GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED);
  const bool highlight = (state & (LVIS_SELECTED | LVIS_FOCUSED)) != 0;
  const COLORREF background = GetSysColor(highlight ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  const COLORREF foreground = GetSysColor(highlight ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  const auto font = reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT));
  const HGDIOBJ oldFont = font ? ::SelectObject(dc->GetSafeHdc(), font) : nullptr;
  const COLORREF oldText = dc->SetTextColor(foreground);
  const COLORREF oldBack = dc->SetBkColor(background);

  const RECT& whole = lpDrawItemStruct->rcItem;
  int left = whole.left;
  for (int column = 0; column < kColumns; ++column) {
    const int width = GetColumnWidth(column);
    CRect cell(left, whole.top, left + width, whole.bottom);
    // The cell's text through the list view's own request, as any reader of the list gets it.
    char text[kTextLimit] = "";
    LVITEM item{LVIF_TEXT, row, column, 0, 0, text, kTextLimit, 0, 0, 0};
    SendMessage(LVM_GETITEMTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    const CString shown = FitCellText(text, width);
    dc->ExtTextOut(cell.left + 2, cell.top + 1, ETO_CLIPPED | ETO_OPAQUE, &cell, shown, nullptr);
    left += width;
  }
  if ((state & LVIS_FOCUSED) && ::GetFocus() == m_hWnd) dc->DrawFocusRect(&whole);

  dc->SetBkColor(oldBack);
  dc->SetTextColor(oldText);
  if (oldFont) ::SelectObject(dc->GetSafeHdc(), oldFont);
}

// ---- Sorting ----

int CEvtCtrlList::CompareEvents(const SEVENTDATA& a, const SEVENTDATA& b, int column) {
  switch (column) {
    case kCommentColumn:
    case kNameColumn:
    case kTypeColumn: {
      const CString& ta = column == kCommentColumn ? a.m_strComment : column == kNameColumn ? a.m_strName : a.m_strType;
      const CString& tb = column == kCommentColumn ? b.m_strComment : column == kNameColumn ? b.m_strName : b.m_strType;
      const int byText = CompareTexts(ta, tb);
      return byText != 0 ? byText : CompareTimes(a.m_time, b.m_time);
    }
    case kTimeColumn:
      return CompareTimes(a.m_time, b.m_time);
    default: {
      const double da = a.m_duration, db = b.m_duration;
      return da < db ? -1 : (db < da ? 1 : 0);
    }
  }
}

void CEvtCtrlList::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
  *pResult = 0;
  CWaitCursor wait;
  const int column = reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem;
  const int direction = column == m_nSortColumn ? !m_nSortDirection : m_nSortDirection;
  PostMessage(kSortMessage, static_cast<WPARAM>(column), direction);
}

LRESULT CEvtCtrlList::OnSortEvents(WPARAM wParam, LPARAM lParam) {
  const int askedColumn = static_cast<int>(wParam);
  const int askedDirection = static_cast<int>(lParam);
  const bool again = askedColumn == -1 && askedDirection == -1;
  int column = again ? m_nSortColumn : askedColumn;
  const int direction = again ? m_nSortDirection : (askedDirection ? 1 : 0);
  const INT_PTR count = m_rows.GetSize();
  if (count == 0) return 0;
  if (column < 0 || column >= kColumns) column = m_nSortColumn;
  const bool directionChanged = direction != m_nSortDirection;
  if (!again && column == m_nSortColumn && !directionChanged) return 0;
  m_nSortColumn = column;
  m_nSortDirection = direction;

  CWaitCursor wait;
  // The rows hold const records; the array's elements are untyped pointers.
  auto** rows = reinterpret_cast<SEVENTDATA**>(m_rows.GetData());
  // Turning the direction round reverses the rows first, so that records that compare equal (events of
  // the same duration) come out reversed as well.
  if (directionChanged) std::reverse(rows, rows + count);
  // A stable sort in n log n steps whatever order the rows come in; equal records keep their order.
  if (direction) {
    std::stable_sort(rows, rows + count, [column](const SEVENTDATA* a, const SEVENTDATA* b) {
      return CompareEvents(*a, *b, column) < 0;
    });
  } else {
    std::stable_sort(rows, rows + count, [column](const SEVENTDATA* a, const SEVENTDATA* b) {
      return CompareEvents(*a, *b, column) > 0;
    });
  }
  Invalidate();
  return 0;
}

void CEvtCtrlList::OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (CWnd* parent = GetParent()) {
    parent->SendMessage(WM_KEYUP, nChar, MAKELPARAM(nRepCnt, nFlags));
  }
  CListCtrl::OnKeyUp(nChar, nRepCnt, nFlags);
}
