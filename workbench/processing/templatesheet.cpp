/*
 * Draws a sheet of text laid out in rows and columns, and scrolls it by whole rows. InitDrawing
 * has to come first, because it sets the row height, the rectangle and the fonts that the other
 * drawing methods use. Each drawing method takes a row and returns the next free one, so calls
 * chain; rows outside the view are counted but not drawn, which keeps the total independent of the
 * scroll position. The dialog attaches the sheet to a placeholder control and forwards its own
 * scroll and key messages to it.
 */
#include "workbench/processing/templatesheet.h"

#include <algorithm>

#include "platform/ui/dc.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"
#include "workbench/processing/prockeyfilter.h"

namespace {

// Fixed pitch, modern family.
constexpr BYTE kPitchAndFamily = 0x34;

}  // namespace

IMPLEMENT_DYNAMIC(CTemplateSheetControl, CWnd)

BEGIN_MESSAGE_MAP(CTemplateSheetControl, CWnd)
  ON_WM_PAINT()
  ON_WM_VSCROLL()
  ON_WM_KEYDOWN()
  ON_WM_GETDLGCODE()
END_MESSAGE_MAP()

BOOL CTemplateSheetControl::PreCreateWindow(CREATESTRUCT& cs) {
  cs.style |= WS_CHILD | WS_CLIPCHILDREN | WS_CAPTION | WS_VSCROLL;
  return CWnd::PreCreateWindow(cs);
}

// With MM_TEXT one unit is one device dot, so row heights and rectangles need no conversion. The
// transparent mode keeps text from filling the background behind it.
void CTemplateSheetControl::InitDrawing(CDC* dc, int large, const CRect& rect) {
  dc->SetMapMode(MM_TEXT);
  dc->SetBkMode(TRANSPARENT);
  m_nLineHeight = large ? kPrintRowHeight : kScreenRowHeight;
  m_nHalf = m_nLineHeight / 2;
  m_rect = rect;
  for (CFont* font : {&m_boldFont, &m_normalFont}) {
    // A font object has to be empty before CreateFont attaches a new handle, and InitDrawing may
    // run many times. Neither font may still be selected into a device context at this point.
    font->DeleteObject();
    // A positive height asks for the character cell height, so one line of text takes about one
    // row.
    font->CreateFont(m_nLineHeight, 0, 0, 0, font == &m_boldFont ? FW_BOLD : FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET,
                     OUT_TT_PRECIS, CLIP_DEFAULT_PRECIS, PROOF_QUALITY, kPitchAndFamily, "Courier New");
  }
}

void CTemplateSheetControl::InitScreenDrawing(CDC* dc) {
  CRect client;
  GetClientRect(&client);
  InitDrawing(dc, 0, client);
}

// Counts whole rows only: a height of 105 with rows of 20 gives 5. The test guards the division
// while no row height is set.
int CTemplateSheetControl::VisibleRows() const {
  return m_nLineHeight > 0 ? (m_rect.bottom - m_rect.top) / m_nLineHeight : 0;
}

COLORREF CTemplateSheetControl::TextColor(int enabled) const {
  return ::GetSysColor(enabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
}

int CTemplateSheetControl::DrawHeader(CDC* dc, const CString& label, const CString& value, int column, int row,
                                      int ticked) {
  if (!IsRowVisible(row)) return row + 1;
  const int left = GetColX(column);
  const int top = GetRowY(row);
  const COLORREF color = TextColor(ticked);
  // The tick box is a square two thirds of a row wide. With a row height of 18 it runs from left +
  // 12 to left + 24 and from top + 3 to top + 15.
  CRect box(left + m_nHalf + m_nLineHeight / 6, top + m_nLineHeight / 6, left + m_nHalf + 5 * m_nLineHeight / 6,
            top + 5 * m_nLineHeight / 6);
  dc->DrawEdge(&box, EDGE_BUMP, BF_RECT);
  if (ticked) {
    CPen pen(PS_SOLID, 1, color);
    CPen* oldPen = dc->SelectObject(&pen);
    dc->MoveTo(box.left, box.top);
    dc->LineTo(box.right, box.bottom);
    dc->MoveTo(box.right, box.top);
    dc->LineTo(box.left, box.bottom);
    // The old pen goes back before the local pen is destroyed, because a selected pen must not be
    // deleted.
    dc->SelectObject(oldPen);
  }
  const COLORREF oldColor = dc->SetTextColor(color);
  CFont* oldFont = dc->SelectObject(&m_boldFont);
  CRect text(left + m_nHalf + m_nLineHeight, top, GetColX(column + 1) - m_nHalf, top + m_nLineHeight);
  dc->DrawText(label, &text, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  // The label was drawn in bold at the left; the value follows in the normal font at the right of
  // the same rectangle. oldFont still holds the font from before both selections.
  dc->SelectObject(&m_normalFont);
  dc->DrawText(value, &text, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
  dc->SelectObject(oldFont);
  dc->SetTextColor(oldColor);
  return row + 1;
}

// Measures the text first, then draws it if at least one of its rows is in view. Without word
// wrapping only line breaks in the text start new rows. The rounding matters for the count: three
// lines of 49 dots with a row height of 50 give (147 + 25) / 50 = 3 rows, where plain division
// would give 2.
int CTemplateSheetControl::DrawBlock(CDC* dc, const CString& text, int row, CFont& font, COLORREF color) {
  if (text.IsEmpty()) return row;
  CFont* oldFont = dc->SelectObject(&font);
  const int left = m_nHalf + m_nLineHeight;
  const int top = GetRowY(row);
  CRect block(left, top, std::max(left, m_rect.right - m_rect.left - m_nHalf), top);
  dc->DrawText(text, &block, DT_LEFT | DT_NOPREFIX | DT_CALCRECT);
  // A line of the font measures the row height, give or take the rounding of the font's size on the device
  // (a printer's font of 50 dots may measure 49).
  const int rows = m_nLineHeight > 0 ? (block.Height() + m_nLineHeight / 2) / m_nLineHeight : 0;
  // Intersects the block's rows with the visible ones. A block of 4 rows at row 8, with row 10
  // first in view and 20 visible, gives 10 to 12 and is drawn; an empty range skips the drawing.
  const int first = std::max(row, m_nFirstRow);
  const int last = std::min(row + rows, m_nFirstRow + VisibleRows());
  if (first < last) {
    const COLORREF oldColor = dc->SetTextColor(color);
    // The measuring call set the right edge to the widest line; this puts back the sheet's width
    // as the limit.
    block.right = std::max(left, m_rect.right - m_rect.left - m_nHalf);
    dc->DrawText(text, &block, DT_LEFT | DT_NOPREFIX);
    dc->SetTextColor(oldColor);
  }
  dc->SelectObject(oldFont);
  return row + rows;
}

int CTemplateSheetControl::DrawTemplateName(CDC* dc, const CString& text, int row) {
  return DrawBlock(dc, text, row, m_boldFont, TextColor(1));
}

int CTemplateSheetControl::DrawTextBloc(CDC* dc, const CString& text, int row, int enabled) {
  return DrawBlock(dc, text, row, m_normalFont, TextColor(enabled));
}

// Draws through the middle of the row with whatever pen is selected, half a row in from both
// edges.
int CTemplateSheetControl::DrawFullLine(CDC* dc, int row) {
  if (IsRowVisible(row)) {
    const int y = GetRowY(row) + m_nHalf;
    dc->MoveTo(m_nHalf, y);
    dc->LineTo(m_rect.right - m_nHalf, y);
  }
  return row + 1;
}

int CTemplateSheetControl::DrawLine(CDC* dc, int column, int row) {
  if (IsRowVisible(row)) {
    const int y = GetRowY(row) + m_nHalf;
    dc->MoveTo(GetColX(column) + m_nHalf, y);
    dc->LineTo(GetColX(column + 1) - m_nHalf, y);
  }
  return row + 1;
}

// Puts label and value on one row, shortening the label's space to suit the value. With a column
// 400 wide and rows of 20, available is 360 and the value gets at most 170. The label then runs
// from 30 to 210 and the value from 220 to 390, leaving a gap of half a row.
int CTemplateSheetControl::DrawTextRow(CDC* dc, const CString& label, const CString& value, int column, int row,
                                       int enabled) {
  if (!IsRowVisible(row)) return row + 1;
  const int start = GetColX(column);
  const int end = GetColX(column + 1) - m_nHalf;
  const int top = GetRowY(row);
  const COLORREF oldColor = dc->SetTextColor(TextColor(enabled));
  // Has to be selected before GetTextExtent, which measures with the current font.
  CFont* oldFont = dc->SelectObject(&m_normalFont);
  const int available = GetColX(column + 1) - start - m_nLineHeight - 2 * m_nHalf;
  const int valueWidth = std::max(0, std::min(static_cast<int>(dc->GetTextExtent(value).cx), available / 2 - m_nHalf));
  const int labelLeft = start + m_nLineHeight + m_nHalf;
  CRect labelRect(labelLeft, top, labelLeft + std::max(0, available - valueWidth - m_nHalf), top + m_nLineHeight);
  dc->DrawText(label, &labelRect, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
  CRect valueRect(end - valueWidth, top, end, top + m_nLineHeight);
  dc->DrawText(value, &valueRect, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
  dc->SelectObject(oldFont);
  dc->SetTextColor(oldColor);
  return row + 1;
}

// Adds no rows, so DrawProcessors puts the closing line directly below the description.
int CTemplateSheetControl::DrawProcessorDetails(CDC*, CProcessorManagerKeyFilteringAdapter*, UINT, int row, int) {
  return row;
}

// Uses two indexes: i runs over all processors, while k counts those drawn and is the index for
// the PGet calls in processing mode. With active states 1, 0, 1 the third processor has i = 2 but
// k = 1. Outside processing mode inactive processors are drawn too, in grey.
int CTemplateSheetControl::DrawProcessors(CDC* dc, CProcessorManagerKeyFilteringAdapter* adapter, int row) {
  if (!adapter) return row;
  const bool processing = adapter->IsInProcessingMode() != 0;
  UINT k = 0;
  for (UINT i = 0; i < adapter->GetNumProcessors(); ++i) {
    const int active = adapter->GetActiveAt(i);
    if (processing && active != 1) continue;
    CString first;
    if (processing)
      adapter->PGetIDAt(k, &first, nullptr, nullptr, nullptr);
    else
      adapter->GetIDAt(i, &first, nullptr, nullptr, nullptr);
    const int enabled = processing ? 1 : active;
    row = DrawHeader(dc, first, CString(), 0, row, enabled);
    row = DrawTextBloc(dc, processing ? adapter->PGetDescriptionAt(k) : adapter->GetDescriptionAt(i), row, enabled);
    row = DrawProcessorDetails(dc, adapter, i, row, enabled);
    row = DrawFullLine(dc, row);
    ++k;
  }
  return row;
}

void CTemplateSheetControl::SetRowCount(int rows) {
  m_nRowCount = rows;
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
  info.nMin = 0;
  // The range includes its last value, and the page size shortens the reachable part: 100 rows
  // with 30 visible let the bar go to 70, the same limit as OnVScroll uses.
  info.nMax = std::max(m_nRowCount - 1, 0);
  info.nPage = static_cast<UINT>(std::max(VisibleRows(), 0));
  info.nPos = m_nFirstRow;
  SetScrollInfo(SB_VERT, &info, TRUE);
  // SIF_DISABLENOSCROLL alone would leave a disabled bar standing; this hides it when every row
  // fits.
  ShowScrollBar(SB_VERT, VisibleRows() < m_nRowCount);
}

// Without this answer the dialog would use the arrow keys to move the focus, and OnKeyDown would
// not get them.
UINT CTemplateSheetControl::OnGetDlgCode() { return DLGC_WANTARROWS; }

void CTemplateSheetControl::OnPaint() {
  CPaintDC dc(this);
  DumpToADC(&dc, 0);
  // Takes the keyboard focus so that the scrolling keys reach OnKeyDown without a click first.
  SetFocus();
}

// Works out the new first row from the scroll code. The line steps return early at either end,
// which saves a repaint; the other codes rely on the clamp below.
void CTemplateSheetControl::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar*) {
  const int visible = VisibleRows();
  const int last = std::max(m_nRowCount - visible, 0);
  int first = m_nFirstRow;
  switch (nSBCode) {
    case SB_LINEUP:
      if (m_nFirstRow <= 0) return;
      --first;
      break;
    case SB_LINEDOWN:
      if (m_nFirstRow >= last) return;
      ++first;
      break;
    case SB_PAGEUP:
      first -= visible;
      break;
    case SB_PAGEDOWN:
      first += visible;
      break;
    case SB_TOP:
      first = 0;
      break;
    case SB_BOTTOM:
      first = last;
      break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
      first = static_cast<int>(nPos);
      break;
    default:
      return;
  }
  // With 100 rows and 30 visible, a page down from row 60 gives 90 and is held at 70. When
  // everything fits, last is 0 and the sheet stays at the top.
  m_nFirstRow = std::clamp(first, 0, last);
  Invalidate();
}

// Turns keys into scroll codes so that keyboard and scroll bar share the same limits. The position
// of 0 is not read for these codes.
void CTemplateSheetControl::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  switch (nChar) {
    case VK_PRIOR:
      OnVScroll(SB_PAGEUP, 0, nullptr);
      return;
    case VK_NEXT:
      OnVScroll(SB_PAGEDOWN, 0, nullptr);
      return;
    case VK_END:
      OnVScroll(SB_BOTTOM, 0, nullptr);
      return;
    case VK_HOME:
      OnVScroll(SB_TOP, 0, nullptr);
      return;
    case VK_UP:
      OnVScroll(SB_LINEUP, 0, nullptr);
      return;
    case VK_DOWN:
      OnVScroll(SB_LINEDOWN, 0, nullptr);
      return;
    default:
      CWnd::OnKeyDown(nChar, nRepCnt, nFlags);
  }
}

// ---------------------------------------------------------------------------------------------------------
// CTemplateSheetDialog

BEGIN_MESSAGE_MAP(CTemplateSheetDialog, CDialog)
  ON_WM_VSCROLL()
  ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CTemplateSheetDialog::CTemplateSheetDialog(UINT templateId, CWnd* parent, const CString& title,
                                           CTemplateSheetControl& sheet, int placeholder)
    : CDialog(templateId, parent), m_strTitle(title), m_sheet(sheet), m_nPlaceholder(placeholder) {}

BOOL CTemplateSheetDialog::Create(UINT nIDTemplate, CWnd* pParentWnd) { return CDialog::Create(nIDTemplate, pParentWnd); }

void CTemplateSheetDialog::DoDataExchange(CDataExchange* pDX) { CDialog::DoDataExchange(pDX); }

BOOL CTemplateSheetDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CString caption;
  GetWindowText(caption);
  // Adds the title to the caption from the dialog template: "Sheet" with the title "A" becomes
  // "Sheet [A]".
  SetWindowText(caption + " [" + m_strTitle + "]");
  // The placeholder exists only once the dialog's controls have been created, so this cannot move
  // to the constructor. From here on the window's messages go to m_sheet.
  m_sheet.SubclassDlgItem(static_cast<UINT>(m_nPlaceholder), this);
  return TRUE;
}

// Passes on scroll messages that reach the dialog, so they move the sheet too.
void CTemplateSheetDialog::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  m_sheet.OnVScroll(nSBCode, nPos, pScrollBar);
}

// Keys that arrive at the dialog scroll the sheet by the same rules as keys pressed in it.
void CTemplateSheetDialog::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) { m_sheet.OnKeyDown(nChar, nRepCnt, nFlags); }
