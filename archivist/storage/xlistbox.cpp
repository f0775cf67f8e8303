/*
 * Draws a list box with percentage-wide columns and a header painted in the window frame above the
 * rows. In bound mode Load attaches a record set and Refresh adds one blank item per record,
 * holding the record's position; DrawItem fetches the text at paint time. Unbound rows carry their
 * own tab-separated text. A dummy "new entry" row may follow as the last item, and the counting
 * and selection methods work around it. Rows and header share ColumnRight and the scroll position,
 * which keeps them aligned.
 */
#include "archivist/storage/xlistbox.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "archivist/catalog/records/infoset.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "platform/ui/app.h"
#include "platform/ui/dc.h"
#include "platform/ui/dialog.h"
#include "platform/ui/gdi.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"

namespace {

constexpr char kXListBoxUnit[] = "XListBox";
constexpr UINT IDS_NEW_ENTRY = 23230;
constexpr UINT IDS_DB_ACCESS_FAILED = 23092;
constexpr UINT IDS_ACCESS = 23585;
constexpr UINT IDS_THE = 23588;
constexpr UINT kHeaderLines = 1;
// A separate bit from kHeaderLines, so m_nDrawFlags can hold either or both; 3 draws both kinds of
// line.
constexpr UINT kGridLines = 2;
// The limits of the texts the drawing builds.
constexpr int kRowLimit = 511;
constexpr int kFieldNameLimit = 63;
constexpr int kLengthDigits = 15;

// One field of a bound row; length is the number of characters shown at most.
struct ColumnItem {
  CString field;
  int length;
};

// The items of a column list, "Field:length" separated by commas; an item without a colon is
// left out, and the length is read from at most 15 digits.
std::vector<ColumnItem> ParseColumnList(const CString& columnList) {
  std::vector<ColumnItem> items;
  int start = 0;
  // "Name:20,Date:10" gives Name with 20 and Date with 10. The comparison includes the end
  // position, so an empty last piece is visited too; having no colon, it is dropped.
  while (start <= columnList.GetLength()) {
    int end = columnList.Find(',', start);
    if (end < 0) end = columnList.GetLength();
    const CString item = columnList.Mid(start, end - start);
    start = end + 1;
    const int colon = item.Find(':');
    if (colon < 0) continue;
    const CString digits = item.Mid(colon + 1, kLengthDigits);
    items.push_back(ColumnItem{item.Left(colon).Left(kFieldNameLimit), std::atoi(digits)});
  }
  return items;
}

// The cell `column` of a row text: up to the next tab after `column` tabs; empty past the last tab.
CString Cell(const CString& row, int column) {
  // For "A\tB\tC" and column 1, the first tab moves at to 2, the next tab stands at 3, and the one
  // character between is "B".
  int at = 0;
  for (int tabs = 0; tabs < column; ++tabs) {
    const int tab = row.Find('\t', at);
    if (tab < 0) return CString();
    at = tab + 1;
  }
  const int end = row.Find('\t', at);
  return row.Mid(at, (end < 0 ? row.GetLength() : end) - at);
}

}  // namespace

BEGIN_MESSAGE_MAP(CXListBox, CListBox)
  ON_WM_NCCALCSIZE()
  ON_WM_NCPAINT()
  ON_WM_HSCROLL()
END_MESSAGE_MAP()

CXListBox::CXListBox() : CXListBox(1, 0) {}

// bound selects rows read from a record set over rows with their own text; dummyEnabled permits
// the extra last row. Much of the class branches on these two.
CXListBox::CXListBox(int bound, int dummyEnabled) : m_bBound(bound), m_bDummyEnabled(dummyEnabled) {}

CXListBox::~CXListBox() = default;

BOOL CXListBox::SubclassDlgItem(UINT controlId, CWnd* parent) {
  if (!CListBox::SubclassDlgItem(controlId, parent)) return FALSE;
  CClientDC dc(parent);
  // A null font means the dialog uses the system font; the device context's own font is then
  // measured.
  auto font = reinterpret_cast<HFONT>(parent->SendMessage(WM_GETFONT));
  CFont* old = font ? dc.SelectObject(CFont::FromHandle(font)) : nullptr;
  TEXTMETRIC metrics{};
  dc.GetTextMetrics(&metrics);
  if (old) dc.SelectObject(old);
  // The rows of a fixed-height box take the height its owner gives when the first item is added.
  m_nItemHeight = metrics.tmHeight;
  return TRUE;
}

void CXListBox::MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {
  // With no measured height, the value already in the structure stands.
  if (m_nItemHeight > 0) lpMeasureItemStruct->itemHeight = static_cast<UINT>(m_nItemHeight);
}

// Titles, widths and formats are parallel arrays, so a column is added to all three at once.
// Widths are percentages of the row width; a locked column set ignores the call.
void CXListBox::AddColumn(LPCSTR title, UINT widthPercent, UINT format) {
  if (m_bColumnSetLocked) return;
  m_arrColumnTitles.Add(title ? title : "");
  m_arrColumnWidths.Add(widthPercent);
  m_arrColumnFormats.Add(format);
  if (GetSafeHwnd()) {
    // SWP_FRAMECHANGED makes Windows recalculate and repaint the frame, where the header lives;
    // position, size and order stay as they are.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  }
}

void CXListBox::UpdateColumnTitleAt(int index, LPCSTR title) {
  if (index < 0 || index >= m_arrColumnTitles.GetSize()) return;
  // Changes the stored text without repainting; the header shows it at its next paint.
  m_arrColumnTitles[index] = title ? title : "";
}

// Drops all columns, not just one, and empties the three arrays together so their indexes keep
// matching.
void CXListBox::RemoveColumn() {
  m_arrColumnTitles.RemoveAll();
  m_arrColumnWidths.RemoveAll();
  m_arrColumnFormats.RemoveAll();
}

int CXListBox::Load(CInfoSet* recordSet, LPCSTR columnList) {
  if (!m_bBound) return 1;
  // The set is read again at each row paint, so it must stay alive while the box shows its rows.
  // An unbound box ignores the call and reports success.
  m_pRecordSet = recordSet;
  if (recordSet && recordSet->IsOpen(0)) {
    m_strColumnList = columnList ? columnList : "";
    Refresh();
    return 1;
  }
  CString text;
  text.Format(ArchivistLoadString(IDS_DB_ACCESS_FAILED), ArchivistLoadString(IDS_ACCESS).GetString(),
              ArchivistLoadString(IDS_THE).GetString());
  AfxMessageBox(text, MB_OK | MB_ICONERROR);
  return 0;
}

// Rebuilds the bound rows from the record set. An unusable set is asserted and leaves no record
// rows, yet the result is still 1; 0 means the box is unbound.
int CXListBox::Refresh() {
  if (!m_bBound) return 0;
  ResetContent();
  const bool usable = m_pRecordSet && m_pRecordSet->IsOpen(0);
  if (!usable) {
    KvtDumpStack();
    KvtDbAssert(nullptr, kXListBoxUnit, __LINE__);
  }
  int count = 0;
  if (usable && !m_pRecordSet->IsEmpty(0)) {
    // The walk below moves the set's current record, so its position is saved first.
    const int remembered = m_pRecordSet->GetCurSel(0);
    // A record the set cannot reach ends the walk; the items added so far stay.
    for (int more = m_pRecordSet->DbGotoFirst(); more; more = m_pRecordSet->DbGotoNext()) {
      const int item = CListBox::AddString("");
      if (item < 0) break;
      // The record's position is all a bound item stores; DrawItem passes it to BoundRowText.
      CListBox::SetItemData(item, static_cast<DWORD_PTR>(count));
      ++count;
    }
    // Must run before the dummy is added, while every item is a record. If the old position no
    // longer exists, the first row is selected and the set moved to it.
    const int selected = SetCurSel(remembered);
    if (selected >= 0) m_pRecordSet->DbSetCurSel(selected, 0);
  }
  // Added last because other methods recognise the dummy by its being the final item.
  if (m_bDummyEnabled) {
    const int item = CListBox::AddString("");
    if (item >= 0) CListBox::SetItemData(item, static_cast<DWORD_PTR>(count));
    m_bDummyItemPresent = 1;
  }
  return 1;
}

// For unbound boxes, since Refresh adds the dummy to bound ones. Call it after the last real row;
// a row appended later would take the final place.
int CXListBox::AddDummyItem() {
  if (m_bBound || !m_bDummyEnabled || m_bDummyItemPresent) return 0;
  CListBox::AddString("");
  m_bDummyItemPresent = 1;
  return 1;
}

int CXListBox::IsCurSelDummyItem() {
  // The base class count includes the dummy, which this class's GetCount leaves out.
  const int items = CListBox::GetCount();
  const int selected = CListBox::GetCurSel();
  return items > 0 && selected >= 0 && m_bDummyEnabled && selected == items - 1 ? 1 : 0;
}

// Counts real rows: with five records and the dummy the control holds 6 items and this returns 5,
// so index 5 is the dummy and fails IsTheSelValid.
int CXListBox::GetCount() const {
  const int items = CListBox::GetCount();
  return m_bDummyEnabled && m_bDummyItemPresent && items > 0 ? items - 1 : items;
}

int CXListBox::IsTheSelValid(int index) { return index >= 0 && index < GetCount() ? 1 : 0; }

int CXListBox::IsCurSelValid() { return IsTheSelValid(CListBox::GetCurSel()); }

// Unlike IsCurSelValid, this also accepts a selected dummy.
int CXListBox::IsCurSelInside() { return CListBox::GetCurSel() >= 0 ? 1 : 0; }

int CXListBox::SetCurSel(int index) {
  // An index out of range, the dummy's included, falls back to the first row; with no real rows,
  // -1 clears the selection.
  if (!IsTheSelValid(index)) index = GetCount() > 0 ? 0 : -1;
  const int result = CListBox::SetCurSel(index);
  return result == LB_ERR ? -1 : result;
}

void CXListBox::ResetContent() {
  CListBox::ResetContent();
  // The dummy goes with the other items; a stale flag would make GetCount one short and block
  // AddDummyItem.
  m_bDummyItemPresent = 0;
}

int CXListBox::SetHScrollWidth(float factor) {
  if (factor <= 0) return 0;
  CRect client;
  GetClientRect(&client);
  // The factor multiplies the visible width: 200 pixels and 1.5 give an extent of 300. It is
  // worked out once, so a resized box keeps the old extent until the next call.
  SetHorizontalExtent(static_cast<int>(static_cast<float>(client.Width()) * factor));
  m_bHScroll = 1;
  return 1;
}

// Sums the percentages before scaling, so rounding does not build up from column to column. Widths
// 30, 50 and 20 on 200 pixels put the right edge of column 1 at 80 percent, or 160.
int CXListBox::ColumnRight(int column, int width) const {
  int sum = 0;
  for (int i = 0; i <= column; ++i) sum += static_cast<int>(m_arrColumnWidths[i]);
  return MulDiv(sum, width, 100);
}

CString CXListBox::BoundRowText(int record) {
  CString row;
  // Moves the set's current record and leaves it there; DrawItem saves and restores the position
  // around this call.
  if (!m_pRecordSet->DbSetCurSel(record, 0)) return row;
  const std::vector<ColumnItem> items = ParseColumnList(m_strColumnList);
  for (size_t i = 0; i < items.size(); ++i) {
    // A negative length is raised to 0, which gives an empty cell but keeps the later ones in
    // their columns.
    row += m_pRecordSet->GetFieldAt(items[i].field).Left(std::max(items[i].length, 0));
    if (i + 1 < items.size()) row += '\t';
  }
  return row.Left(kRowLimit);
}

void CXListBox::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  // A bound box whose set is empty still draws when the dummy is present, as that row needs no
  // record.
  if (m_bBound && (!m_pRecordSet || !m_pRecordSet->IsOpen(0) || (m_pRecordSet->IsEmpty(0) && !m_bDummyItemPresent))) {
    return;
  }
  CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  if (!dc) return;
  CRect item(lpDrawItemStruct->rcItem);
  // Columns are laid out over the full scrollable width, as in the header, not just the visible
  // part.
  if (m_bHScroll) item.right = item.left + GetHorizontalExtent();
  const int itemId = static_cast<int>(lpDrawItemStruct->itemID);
  const bool dummy = m_bDummyEnabled && itemId >= 0 && itemId == CListBox::GetCount() - 1;

  CString row;
  int remembered = -1;
  if (dummy) {
    // The dummy shows no cells.
  } else if (!m_bBound) {
    if (itemId >= 0 && CListBox::GetTextLen(itemId) != LB_ERR) CListBox::GetText(itemId, row);
    row = row.Left(kRowLimit);
  } else {
    remembered = m_pRecordSet->GetCurSel(0);
    row = BoundRowText(static_cast<int>(lpDrawItemStruct->itemData));
  }

  // Focus decides the highlight colours; a row that is selected without focus gets a frame at the
  // end instead.
  const bool focused = (lpDrawItemStruct->itemState & ODS_FOCUS) != 0;
  const COLORREF textColour = GetSysColor(focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  const COLORREF backColour = GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  const COLORREF oldText = dc->SetTextColor(textColour);
  const COLORREF oldBack = dc->SetBkColor(backColour);
  dc->FillSolidRect(&item, backColour);

  CPen grid;
  grid.CreatePen(PS_SOLID, 0, GetSysColor(COLOR_WINDOWFRAME));
  CPen* oldPen = dc->SelectObject(&grid);
  const int columns = static_cast<int>(m_arrColumnWidths.GetSize());
  if (dummy && columns > 0) {
    // One band over the whole row, whatever the columns.
    dc->FillSolidRect(&item, GetSysColor(COLOR_BTNFACE));
    dc->SetBkColor(GetSysColor(COLOR_BTNFACE));
    CRect band = item;
    dc->DrawText(ArchivistLoadString(IDS_NEW_ENTRY), &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  int left = item.left;
  for (int column = 0; column < columns; ++column) {
    const int right = item.left + ColumnRight(column, item.Width());
    if (!dummy) {
      CRect cell(left + 2, item.top, right - 2, item.bottom);
      dc->DrawText(Cell(row, column), &cell, DT_LEFT | DT_TOP);
    }
    // The last column has no separator, and the dummy's band stays unbroken.
    if ((m_nDrawFlags & kGridLines) && column < columns - 1 && !dummy) {
      dc->MoveTo(right - 1, item.top);
      dc->LineTo(right - 1, item.bottom);
    }
    left = right;
  }
  if (m_nDrawFlags & kGridLines) {
    dc->MoveTo(item.left, item.bottom - 1);
    dc->LineTo(item.right, item.bottom - 1);
  }
  // The pen must leave the device context before it is destroyed at the end of this method.
  dc->SelectObject(oldPen);
  dc->SetTextColor(oldText);
  dc->SetBkColor(oldBack);
  // Puts the set back on the record it was on, so painting does not change the caller's current
  // record.
  if (m_bBound && !dummy && remembered >= 0) m_pRecordSet->DbSetCurSel(remembered, 0);

  if ((lpDrawItemStruct->itemState & ODS_SELECTED) && !focused) {
    CBrush frame;
    frame.CreateSolidBrush(GetSysColor(COLOR_HIGHLIGHT));
    dc->FrameRect(&item, &frame);
  }
  // The header follows the rows' sideways scrolling. Painting it redraws the frame, which redraws the rows:
  // only a header that shows another scroll position than the rows is painted again.
  if (m_bHScroll && GetSafeHwnd() && GetScrollPos(SB_HORZ) != m_nHeaderScroll) SendMessage(WM_NCPAINT, 1);
}

// Reserves the strip for the header. The font height is measured on the first call and kept while
// it is not zero.
void CXListBox::OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp) {
  if (m_nHeaderHeight == 0) {
    CClientDC dc(this);
    auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    CFont* old = font ? dc.SelectObject(CFont::FromHandle(font)) : nullptr;
    TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    if (old) dc.SelectObject(old);
    m_nHeaderHeight = metrics.tmHeight;
  }
  // Lowering the top before the base class runs places its border and client area beneath the
  // header. The first rectangle is valid for both values of bCalcValidRects.
  lpncsp->rgrc[0].top += m_nHeaderHeight;
  CListBox::OnNcCalcSize(bCalcValidRects, lpncsp);
}

void CXListBox::OnNcPaint() {
  // Borders and scroll bars are drawn first, and the header then goes into the strip left free
  // above them.
  Default();
  CWindowDC dc(this);
  PaintHeader(dc);
}

void CXListBox::PaintHeader(CDC& dc) {
  CRect client;
  GetClientRect(&client);
  ClientToScreen(&client);
  CRect window;
  GetWindowRect(&window);
  // A window device context counts from the window's corner. With the window top at 100, the
  // client top at 120 and a header height of 16, the client starts at 20 and the header covers 4
  // to 20.
  client.OffsetRect(-window.left, -window.top);
  CRect header(client.left, client.top - m_nHeaderHeight, client.right, client.top);
  if (m_bHScroll) header.right = header.left + GetHorizontalExtent();
  dc.FillSolidRect(&header, GetSysColor(COLOR_BTNFACE));

  auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  if (!font) {
    KvtDumpStack();
    KvtAssert(nullptr, kXListBoxUnit, __LINE__);
  }
  CFont* oldFont = font ? dc.SelectObject(CFont::FromHandle(font)) : nullptr;
  const int oldMode = dc.SetBkMode(TRANSPARENT);
  CPen frame;
  frame.CreatePen(PS_SOLID, 0, GetSysColor(COLOR_WINDOWFRAME));
  CPen* oldPen = dc.SelectObject(&frame);

  const int scrolled = m_bHScroll ? GetScrollPos(SB_HORZ) : 0;
  // Recorded for DrawItem, which requests a header paint while this differs from the scroll
  // position; without it the two would keep triggering each other.
  m_nHeaderScroll = scrolled;
  const int columns = static_cast<int>(m_arrColumnWidths.GetSize());
  int left = header.left - scrolled;
  for (int column = 0; column < columns; ++column) {
    // Same edges as the rows, shifted by hand because the frame does not scroll with the client
    // area.
    const int right = header.left + ColumnRight(column, header.Width()) - scrolled;
    CRect title(left + 2, header.top, right - 2, header.bottom);
    if (column < m_arrColumnTitles.GetSize()) dc.DrawText(m_arrColumnTitles[column], &title, DT_LEFT | DT_TOP);
    if ((m_nDrawFlags & kHeaderLines) && column < columns - 1) {
      dc.MoveTo(right - 1, header.top);
      dc.LineTo(right - 1, header.bottom);
    }
    left = right;
  }
  if (m_nDrawFlags & kHeaderLines) {
    dc.MoveTo(0, header.bottom - 1);
    dc.LineTo(header.Width(), header.bottom - 1);
  }
  dc.SelectObject(oldPen);
  dc.SetBkMode(oldMode);
  if (oldFont) dc.SelectObject(oldFont);
}

void CXListBox::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  // The base class has to move the scroll position first, since the header paint that follows
  // reads it.
  CListBox::OnHScroll(nSBCode, nPos, pScrollBar);
  SendMessage(WM_NCPAINT, 1);
}
