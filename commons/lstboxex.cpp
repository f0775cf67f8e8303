/*
 * Draws a multi-column list whose rows are single strings cut at tabs, and turns clicks on check
 * boxes into edits of those strings. The three column arrays grow and empty together and drive
 * both header and rows. The frame calculation reserves the header band, the non-client paint fills
 * it, and DrawItem splits each row while painting, so the item's text is where a check state
 * lives. A changed state goes through ReplaceItem, which carries the bold flag over. FieldByTabs
 * reports a missing field, while WalkedField falls back to the last one.
 */
#include "commons/lstboxex.h"

#include <cstdlib>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/dc.h"
#include "platform/ui/gdi.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"

namespace {

// A mark counts only as the first character of a field; anywhere else it is ordinary text.
constexpr char kColourMark = '\x01';
constexpr char kCheckBoxMark = '\x02';
// These are bits of m_nStyle, combined with OR and tested with AND, so a further flag needs the
// next free power of two.
constexpr int kStyleHeaderLines = 1;
constexpr int kStyleGrid = 2;
// A click at most this far right of a check-box field's left edge toggles its box.
constexpr int kBoxClickWidth = 14;
// The label starts right of the box (12 pixels) and a gap of 7.
constexpr int kLabelIndent = 19;

// Field `column` counted by tabs: it starts after the column-th tab and runs to the next tab or the end.
// False when the text has fewer tabs.
bool FieldByTabs(const CString& text, int column, int* start, int* length) {
  // Refusing a negative column here is why the callers of this helper check only the upper bound
  // themselves.
  if (column < 0) return false;
  int at = 0;
  for (int tabs = 0; tabs < column; ++tabs) {
    const int tab = text.Find('\t', at);
    if (tab < 0) return false;
    at = tab + 1;
  }
  // For the text a, tab, bc, tab, d and column 1, the first tab at 1 puts the start at 2, and the
  // next tab at 4 gives length 2. An empty field is found with length 0, so callers must test the
  // length before they read text[start].
  const int end = text.Find('\t', at);
  *start = at;
  *length = (end < 0 ? text.GetLength() : end) - at;
  return true;
}

// Field `column` as the drawing walks the text: one field further per column, staying on the last field
// once no tab follows, so that an item with fewer fields than columns repeats its last one.
CString WalkedField(const CString& text, int column) {
  int at = 0;
  for (int step = 0; step < column; ++step) {
    const int tab = text.Find('\t', at);
    // With the text a, tab, b and column 3, the first step reaches b, the second finds no tab, and
    // b is returned.
    if (tab < 0) break;
    at = tab + 1;
  }
  const int end = text.Find('\t', at);
  return text.Mid(at, (end < 0 ? text.GetLength() : end) - at);
}

}  // namespace

BEGIN_MESSAGE_MAP(CListBoxEx, CListBox)
  ON_WM_NCCALCSIZE()
  ON_WM_NCPAINT()
  ON_WM_NCDESTROY()
  ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CListBoxEx::CListBoxEx() : m_nStyle(kStyleHeaderLines | kStyleGrid), m_nHeaderHeight(0) {}

CListBoxEx::~CListBoxEx() = default;

void CListBoxEx::AddColumn(const char* title, UINT widthPercent, UINT format) {
  // The three arrays share one index, so each call appends to all of them; a null title is stored
  // as an empty text rather than left out.
  m_arrColumnFormats.Add(format);
  m_arrColumnTitles.Add(title ? title : "");
  m_arrColumnWidths.Add(widthPercent);
  if (GetSafeHwnd()) {
    // SWP_FRAMECHANGED makes Windows send WM_NCCALCSIZE although nothing moves or changes size, so
    // the frame is worked out again with the new column. Without a window the column is only
    // stored.
    SetWindowPos(nullptr, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOMOVE | SWP_NOSIZE);
  }
}

void CListBoxEx::RemoveColumn() {
  m_arrColumnFormats.RemoveAll();
  m_arrColumnTitles.RemoveAll();
  m_arrColumnWidths.RemoveAll();
}

BOOL CListBoxEx::BoldItem(int item, int bold) {
  if (item < 0 || item >= GetCount()) return FALSE;
  // The flag shows when the item is next drawn, where DrawItem tests the data against zero.
  return SetItemData(item, static_cast<DWORD_PTR>(bold)) != LB_ERR;
}

BOOL CListBoxEx::GetCheckBoxVal(int item, int column) {
  if (column >= m_arrColumnWidths.GetSize()) return FALSE;
  CString text;
  GetText(item, text);
  int start = 0, length = 0;
  if (!FieldByTabs(text, column, &start, &length)) return FALSE;
  // A field holding only the marker has no letter, and the next character would belong to the
  // following field or lie past the end. The length test makes such a field read as not checked.
  return length >= 2 && text[start] == kCheckBoxMark && text[start + 1] == 'T';
}

void CListBoxEx::SetCheckBoxVal(int item, int column, BOOL check) {
  if (column >= m_arrColumnWidths.GetSize()) return;
  CString text;
  GetText(item, text);
  int start = 0, length = 0;
  if (!FieldByTabs(text, column, &start, &length) || length < 1 || text[start] != kCheckBoxMark) return;
  const bool checked = length >= 2 && text[start + 1] == 'T';
  if (check && !checked) {
    // A field that is only the marker gets its letter.
    if (length >= 2) {
      text.SetAt(start + 1, 'T');
    } else {
      text.Insert(start + 1, 'T');
    }
  } else if (!check && checked) {
    text.SetAt(start + 1, 'F');
  }
  // The item is replaced even when its letter already matched, so its selection is lost in that
  // case too.
  ReplaceItem(item, text);
}

CString CListBoxEx::GetCheckBoxText(int item, int column) {
  if (column < 0 || column >= m_arrColumnWidths.GetSize()) return CString();
  CString text;
  GetText(item, text);
  const CString field = WalkedField(text, column);
  const bool checkBox = !field.IsEmpty() && field[0] == kCheckBoxMark;
  KVT_ASSERT(checkBox, "lstboxex");
  // The mark is tested again for the result, so a field of another kind yields an empty text if
  // the assertion lets the call continue.
  return checkBox ? field.Mid(1) : CString();
}

CString CListBoxEx::GetFieldString(int item, int column) {
  if (column < 0 || column >= m_arrColumnWidths.GetSize()) return CString();
  CString text;
  GetText(item, text);
  const CString field = WalkedField(text, column);
  if (!field.IsEmpty() && (field[0] == kCheckBoxMark || field[0] == kColourMark)) return field.Mid(1);
  return field;
}

UINT CListBoxEx::GetFieldType(int item, int column) {
  if (column >= m_arrColumnWidths.GetSize()) return 0;
  CString text;
  GetText(item, text);
  int start = 0, length = 0;
  // Unlike GetFieldString, this does not fall back to the last field: in a row of two fields,
  // column 2 has type 0 even when the last field is a check box.
  if (!FieldByTabs(text, column, &start, &length) || length < 1) return 0;
  if (text[start] == kCheckBoxMark) return 2;
  if (text[start] == kColourMark) return 1;
  return 0;
}

int CListBoxEx::GetCurrentItem() const {
  const int selected = GetSelCount();
  // A single-selection list answers GetSelCount with LB_ERR, which is negative, so it ends here as
  // well.
  if (selected <= 0) return -1;
  const int caret = GetCaretIndex();
  if (GetSel(caret) > 0) return caret;
  std::vector<int> items(static_cast<size_t>(selected));
  GetSelItems(selected, items.data());
  return items.front();
}

int CListBoxEx::ColumnEnd(int column, int width) const {
  int percent = 0;
  // Rounding the running sum instead of each width keeps rounding errors from adding up: 33, 33
  // and 34 percent of 150 pixels end at 50, 99 and 150.
  for (int i = 0; i <= column; ++i) percent += static_cast<int>(m_arrColumnWidths[i]);
  return MulDiv(percent, width, 100);
}

void CListBoxEx::ReplaceItem(int item, const CString& text) {
  // The data goes with the deleted item, so it must be read first. InsertString, unlike AddString,
  // does not sort, so the new text keeps the index.
  const DWORD_PTR data = GetItemData(item);
  DeleteString(static_cast<UINT>(item));
  InsertString(item, text);
  SetItemData(item, data);
  CRect rect;
  if (GetItemRect(item, &rect) != LB_ERR) InvalidateRect(&rect, TRUE);
}

void CListBoxEx::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {
  CDC* dc = CDC::FromHandle(lpDrawItemStruct->hDC);
  if (!dc) return;
  const CRect item(lpDrawItemStruct->rcItem);
  const UINT state = lpDrawItemStruct->itemState;

  // A pure focus change skips this whole block, and only the test at the end runs for it.
  if (lpDrawItemStruct->itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) {
    const bool selected = (state & ODS_SELECTED) != 0;
    const COLORREF textColour = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
    const COLORREF backColour = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
    CBrush background;
    background.CreateSolidBrush(backColour);
    dc->FillRect(&item, &background);
    const COLORREF oldText = dc->SetTextColor(textColour);
    const COLORREF oldBack = dc->SetBkColor(backColour);

    CString text;
    // The itemID is -1 when an empty list is drawn for the focus; the text then stays empty.
    if (static_cast<int>(lpDrawItemStruct->itemID) >= 0) GetText(static_cast<int>(lpDrawItemStruct->itemID), text);
    CPen grid;
    grid.CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
    // The rows are written in the list's own font, as its header is; bold items in its bold variant.
    const auto listFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    CFont* previousFont = listFont ? dc->SelectObject(CFont::FromHandle(listFont)) : nullptr;
    CFont bold;
    const bool isBold = lpDrawItemStruct->itemData != 0;
    if (isBold) {
      LOGFONT font{};
      // The bold font copies whatever font is selected now, so the list's font has to be selected
      // before this step; only the weight differs.
      if (CFont* present = dc->GetCurrentFont()) present->GetLogFont(&font);
      font.lfWeight = FW_BOLD;
      bold.CreateFontIndirect(&font);
    }

    const int columns = static_cast<int>(m_arrColumnWidths.GetSize());
    const int width = item.Width();
    for (int column = 0; column < columns; ++column) {
      CRect cell(column == 0 ? 0 : ColumnEnd(column - 1, width), item.top, ColumnEnd(column, width), item.bottom);
      cell.DeflateRect(2, 0);
      const CString field = WalkedField(text, column);
      const char mark = field.IsEmpty() ? '\0' : field[0];
      if (mark == kColourMark) {
        CRect swatch = cell;
        swatch.DeflateRect(3, 3);
        CBrush colour;
        // A COLORREF keeps red in its low byte, so 255 is pure red and 65280 pure green. Text that
        // is not a number converts to 0, which is black.
        colour.CreateSolidBrush(static_cast<COLORREF>(std::strtol(field.Mid(1), nullptr, 10)));
        dc->FillRect(&swatch, &colour);
      } else if (mark == kCheckBoxMark) {
        const CRect box(cell.left + 2, item.top + 2, cell.left + 14, item.bottom - 2);
        CBrush black;
        black.CreateSolidBrush(RGB(0, 0, 0));
        dc->FrameRect(&box, &black);
        CFont* oldFont = isBold ? dc->SelectObject(&bold) : nullptr;
        if (field.GetLength() >= 2 && field[1] == 'T') {
          CPen tick;
          tick.CreatePen(PS_SOLID, 2, textColour);
          // The tick pen is destroyed at the end of this block, so the old pen must be back in the
          // device context before then.
          CPen* oldPen = dc->SelectObject(&tick);
          dc->MoveTo(box.left + 2, box.top + 6);
          dc->LineTo(box.left + 5, box.bottom - 3);
          dc->LineTo(box.right - 2, box.top + 2);
          dc->SelectObject(oldPen);
        }
        CRect label = cell;
        label.left += kLabelIndent;
        dc->DrawText(field.Mid(2), &label, 0);
        if (oldFont) dc->SelectObject(oldFont);
      } else {
        CFont* oldFont = isBold ? dc->SelectObject(&bold) : nullptr;
        dc->DrawText(field, &cell, 0);
        if (oldFont) dc->SelectObject(oldFont);
      }
      // Takes back the text margin, so that the separator falls on the column's last pixel and not
      // two pixels inside it.
      cell.InflateRect(2, 0);
      if ((m_nStyle & kStyleGrid) && column < columns - 1) {
        CPen* oldPen = dc->SelectObject(&grid);
        dc->MoveTo(cell.right - 1, item.top);
        dc->LineTo(cell.right - 1, item.bottom);
        dc->SelectObject(oldPen);
      }
    }
    if (m_nStyle & kStyleGrid) {
      CPen* oldPen = dc->SelectObject(&grid);
      dc->MoveTo(item.left, item.bottom - 1);
      dc->LineTo(item.right - 1, item.bottom - 1);
      dc->SelectObject(oldPen);
    }
    // The device context belongs to the sender of the draw request and must go back with the
    // colours and font it came with.
    dc->SetTextColor(oldText);
    dc->SetBkColor(oldBack);
    if (previousFont) dc->SelectObject(previousFont);
  }

  if ((state & ODS_SELECTED) && !(state & ODS_FOCUS)) dc->DrawFocusRect(&item);
}

void CListBoxEx::OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp) {
  if (m_nHeaderHeight == 0) {
    CClientDC dc(this);
    auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    // A fresh device context holds the system font, so without this selection the band would get
    // the height of the wrong font.
    CFont* oldFont = font ? dc.SelectObject(CFont::FromHandle(font)) : nullptr;
    TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    if (oldFont) dc.SelectObject(oldFont);
    m_nHeaderHeight = metrics.tmHeight;
  }
  // On entry rgrc[0] is the proposed window rectangle, whatever bCalcValidRects says. Cutting the
  // band off first lets the default handling take the border from the rest: with the window's top
  // at 100, a band of 16 and a border of 2, the client area starts at 118 and the band covers 102
  // to 118.
  lpncsp->rgrc[0].top += m_nHeaderHeight;
  CListBox::OnNcCalcSize(bCalcValidRects, lpncsp);
}

void CListBoxEx::OnNcPaint() {
  // The system paints its borders and scroll bars first, and the header is drawn over the frame
  // afterwards.
  Default();

  // The band: the client area's width, directly above it, in window coordinates.
  CRect client;
  GetClientRect(&client);
  ClientToScreen(&client);
  CRect window;
  GetWindowRect(&window);
  CRect band(client.left, client.top - m_nHeaderHeight, client.right, client.top);
  // A window device context has its origin at the window's top left corner, hence the shift from
  // screen coordinates.
  band.OffsetRect(-window.left, -window.top);

  CWindowDC dc(this);
  dc.FillSolidRect(&band, GetSysColor(COLOR_BTNFACE));
  auto font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  if (!font) {
    KvtDumpStack();
    KvtAssert(nullptr, "lstboxex", __LINE__);
  }
  CFont* oldFont = font ? dc.SelectObject(CFont::FromHandle(font)) : nullptr;
  const int oldMode = dc.SetBkMode(TRANSPARENT);

  CPen frame;
  frame.CreatePen(PS_SOLID, 1, GetSysColor(COLOR_WINDOWFRAME));
  CPen* oldPen = dc.SelectObject(&frame);
  const int columns = static_cast<int>(m_arrColumnTitles.GetSize());
  const int width = band.Width();
  for (int column = 0; column < columns; ++column) {
    CRect cell(band.left + (column == 0 ? 0 : ColumnEnd(column - 1, width)), band.top,
               band.left + ColumnEnd(column, width), band.bottom);
    cell.DeflateRect(2, 0);
    dc.DrawText(m_arrColumnTitles[column], &cell, 0);
    cell.InflateRect(2, 0);
    if ((m_nStyle & kStyleHeaderLines) && column < columns - 1) {
      dc.MoveTo(cell.right - 1, band.top);
      dc.LineTo(cell.right - 1, band.bottom);
    }
  }
  if (m_nStyle & kStyleHeaderLines) {
    dc.MoveTo(0, band.bottom - 1);
    dc.LineTo(width, band.bottom - 1);
  }
  dc.SelectObject(oldPen);
  dc.SetBkMode(oldMode);
  if (oldFont) dc.SelectObject(oldFont);
}

void CListBoxEx::OnNcDestroy() {
  while (GetCount() > 0) DeleteString(0);
  // The base class comes last because it detaches the window handle, which GetCount and
  // DeleteString still need.
  CListBox::OnNcDestroy();
}

void CListBoxEx::OnLButtonDown(UINT nFlags, CPoint point) {
  const int itemHeight = GetItemHeight(0);
  // GetItemHeight reports failure as a negative value, and a zero would break the division below.
  if (itemHeight <= 0) return;
  // The point counts from the client area, which excludes the header: y 50 with items 16 high and
  // top index 10 gives row 13.
  const int row = point.y / itemHeight + GetTopIndex();
  // No such item: the click is ignored altogether, not even the focus moves.
  if (GetTextLen(row) == LB_ERR) return;

  // The column under the point, by the rounded widths; none right of every column.
  CRect client;
  GetClientRect(&client);
  int column = -1;
  int offset = 0;
  int left = 0;
  for (int i = 0; i < static_cast<int>(m_arrColumnWidths.GetSize()); ++i) {
    const int columnWidth = MulDiv(static_cast<int>(m_arrColumnWidths[i]), client.Width(), 100);
    if (point.x < left + columnWidth) {
      column = i;
      offset = point.x - left;
      break;
    }
    left += columnWidth;
  }

  if (column >= 0) {
    CString text;
    GetText(row, text);
    int start = 0, length = 0;
    if (FieldByTabs(text, column, &start, &length)) {
      if (length >= 1 && text[start] == kCheckBoxMark && offset <= kBoxClickWidth) {
        // A lone marker counts as not checked, so the first click on it inserts the letter T.
        const bool checked = length >= 2 && text[start + 1] == 'T';
        if (length >= 2) {
          text.SetAt(start + 1, checked ? 'F' : 'T');
        } else {
          text.Insert(start + 1, 'T');
        }
        ReplaceItem(row, text);
      } else if (length == 0 && start > 0 && start == text.GetLength()) {
        // The empty field after a final tab takes no selection.
        CListBox::OnLButtonDown(nFlags, point);
        return;
      }
    }
  }
  // ReplaceItem drops the selection of a toggled row, so in a single-selection list the row is
  // selected again before the base class handles the click.
  SetCurSel(row);
  CListBox::OnLButtonDown(nFlags, point);
}
