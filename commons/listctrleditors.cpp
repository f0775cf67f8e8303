// The grid's in-place editors: edit box, drop-down list and colour dialog.
#include "commons/listctrleditors.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "platform/ui/controlcommon.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/windowdc.h"

namespace {

// The end of an edit, sent (not posted) to the grid's parent in the grid's name; a null text cancels.
void SendEndOfEdit(CWnd* grid, UINT senderId, int row, int column, const char* text) {
  CWnd* parent = grid ? grid->GetParent() : nullptr;
  if (!parent) return;
  NMLVDISPINFO info{};
  info.hdr = NMHDR{grid->m_hWnd, senderId, LVN_ENDLABELEDIT};
  info.item.mask = LVIF_TEXT;
  info.item.iItem = row;
  info.item.iSubItem = column;
  info.item.pszText = const_cast<char*>(text);
  info.item.cchTextMax = text ? static_cast<int>(std::char_traits<char>::length(text)) : 0;
  parent->SendMessage(WM_NOTIFY, static_cast<WPARAM>(grid->GetDlgCtrlID()), reinterpret_cast<LPARAM>(&info));
}

// Esc (cancelling) and Enter give the focus to the grid, which ends the edit; a typed tab is ignored, as the
// system's edit and drop-down list ignore it (the toolkit's would move the focus on). True when the
// character goes no further.
bool EditorKeepsChar(CWnd* editor, UINT nChar, BOOL& cancelled) {
  if (nChar == VK_ESCAPE) cancelled = TRUE;
  if (nChar == VK_ESCAPE || nChar == VK_RETURN) {
    if (CWnd* grid = editor->GetParent()) grid->SetFocus();
    return true;
  }
  return nChar == VK_TAB;
}

// The end of an edit box's or list's edit (it lost the focus): the notification with its own id, then it
// closes itself.
void CloseEditor(CWnd* editor, int row, int column, const char* text) {
  SendEndOfEdit(editor->GetParent(), static_cast<UINT>(editor->GetDlgCtrlID()), row, column, text);
  editor->PostMessage(WM_CLOSE);
}

// Translates the key and hands it straight to the window, past the dialog around it.
BOOL DispatchStraight(MSG* pMsg) {
  ::TranslateMessage(pMsg);
  ::DispatchMessage(pMsg);
  return TRUE;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Edit box

BEGIN_MESSAGE_MAP(CListCtrlEdit, CEdit)
  ON_WM_KILLFOCUS()
  ON_WM_NCDESTROY()
  ON_WM_CHAR()
  ON_WM_CREATE()
END_MESSAGE_MAP()

CListCtrlEdit::CListCtrlEdit(int row, int column, const char* text)
    : m_nRow(row), m_nColumn(column), m_strInitial(text ? text : "") {}

BOOL CListCtrlEdit::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN) {
    const WPARAM key = pMsg->wParam;
    if (key == VK_RETURN || key == VK_DELETE || key == VK_ESCAPE || key == VK_TAB || GetKeyState(VK_CONTROL) != 0) {
      return DispatchStraight(pMsg);
    }
  }
  return CEdit::PreTranslateMessage(pMsg);
}

int CListCtrlEdit::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CEdit::OnCreate(lpCreateStruct) == -1) return -1;
  CWnd* grid = GetParent();
  SendMessage(WM_SETFONT, grid ? grid->SendMessage(WM_GETFONT) : 0);
  ShowWindow(SW_SHOW);
  SetWindowText(m_strInitial.GetString());
  SetSel(0, -1);
  SendMessage(EM_SCROLLCARET);
  SetFocus();
  return 0;
}

void CListCtrlEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (EditorKeepsChar(this, nChar, m_bCancelled)) return;
  CEdit::OnChar(nChar, nRepCnt, nFlags);
  FitToText();
}

void CListCtrlEdit::FitToText() {
  CWnd* grid = GetParent();
  if (!m_hWnd || !grid) return;
  CString text;
  GetWindowText(text);
  CSize size;
  {
    CWindowDC dc(this);
    CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(grid->SendMessage(WM_GETFONT)));
    CFont* old = font && font->GetSafeHandle() ? dc.SelectObject(font) : nullptr;
    size = dc.GetTextExtent(text);
    if (old) dc.SelectObject(old);
  }
  size.cx += 5;
  CRect rect, limit;
  GetClientRect(&rect);
  grid->GetClientRect(&limit);
  ClientToScreen(&rect);
  grid->ScreenToClient(&rect);
  if (rect.Width() >= size.cx) return;
  rect.right = std::min(rect.left + size.cx, limit.right);
  MoveWindow(&rect, TRUE);
}

void CListCtrlEdit::OnKillFocus(CWnd* pNewWnd) {
  CEdit::OnKillFocus(pNewWnd);
  CString text;
  GetWindowText(text);
  CloseEditor(this, m_nRow, m_nColumn, m_bCancelled ? nullptr : text.GetString());
}

void CListCtrlEdit::OnNcDestroy() {
  CEdit::OnNcDestroy();
  if (m_pGone) *m_pGone = true;
  delete this;
}

// ---------------------------------------------------------------------------------------------------------
// Drop-down list

BEGIN_MESSAGE_MAP(CListCtrlList, CComboBox)
  ON_WM_CREATE()
  ON_WM_KILLFOCUS()
  ON_WM_CHAR()
  ON_WM_NCDESTROY()
  ON_CONTROL_REFLECT(CBN_CLOSEUP, OnCloseUp)
END_MESSAGE_MAP()

CListCtrlList::CListCtrlList(int row, int column, const CStringArray* choices, int selection)
    : m_nRow(row), m_nColumn(column), m_nInitialSelection(selection), m_pChoices(choices) {
  m_font.CreateFont(-9, 0, 0, 0, FW_LIGHT, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEVICE_PRECIS,
                    CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Shell Dlg 2");
}

BOOL CListCtrlList::PreTranslateMessage(MSG* pMsg) {
  if (pMsg->message == WM_KEYDOWN &&
      (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_TAB || pMsg->wParam == VK_ESCAPE)) {
    return DispatchStraight(pMsg);
  }
  return CComboBox::PreTranslateMessage(pMsg);
}

int CListCtrlList::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  if (CComboBox::OnCreate(lpCreateStruct) == -1) return -1;
  SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(m_font.GetSafeHandle()), TRUE);
  int widest = 0;
  {
    CClientDC dc(this);
    TEXTMETRIC metrics{};
    dc.GetTextMetrics(&metrics);
    CFont* old = dc.SelectObject(&m_font);
    if (m_pChoices) {
      for (INT_PTR i = 0; i < m_pChoices->GetSize(); ++i) {
        const CString& choice = m_pChoices->GetAt(i);
        AddString(choice.GetString());
        widest = std::max(widest, static_cast<int>(dc.GetTextExtent(choice).cx));
      }
    }
    widest += static_cast<int>(metrics.tmAveCharWidth);
    dc.SelectObject(old);
  }
  SetDroppedWidth(static_cast<UINT>(widest + ::GetSystemMetrics(SM_CXVSCROLL) + 2 * ::GetSystemMetrics(SM_CXEDGE)));
  SetCurSel(m_nInitialSelection);
  SetFocus();
  return 0;
}

void CListCtrlList::OnCloseUp() {
  // The toolkit's list tells of its closing before it sets the item chosen with the mouse: the grid takes
  // the focus (through Enter) once that is done.
  PostMessage(WM_CHAR, VK_RETURN, 0);
}

void CListCtrlList::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (EditorKeepsChar(this, nChar, m_bCancelled)) return;
  CComboBox::OnChar(nChar, nRepCnt, nFlags);
}

void CListCtrlList::OnKillFocus(CWnd* pNewWnd) {
  CComboBox::OnKillFocus(pNewWnd);
  CString text;
  const int chosen = GetCurSel();
  if (chosen >= 0) GetLBText(chosen, text);
  CloseEditor(this, m_nRow, m_nColumn, m_bCancelled ? nullptr : text.GetString());
}

void CListCtrlList::OnNcDestroy() {
  CComboBox::OnNcDestroy();
  if (m_pGone) *m_pGone = true;
  delete this;
}

// ---------------------------------------------------------------------------------------------------------
// Colour dialog

CListCtrlColorEdit::CListCtrlColorEdit(int row, int column, const char* text, CWnd* grid)
    : CColorDialog(0, 0, grid), m_nRow(row), m_nColumn(column), m_strInitial(text ? text : ""), m_pGrid(grid) {}

BOOL CListCtrlColorEdit::OnInitDialog() {
  CColorDialog::OnInitDialog();
  SetCurrentColor(static_cast<COLORREF>(std::atoi(m_strInitial.GetString())));
  return TRUE;
}

void CListCtrlColorEdit::OnOK() {
  CColorDialog::OnOK();
  const std::string text = std::to_string(static_cast<int>(GetColor()));
  SendEndOfEdit(m_pGrid, m_pGrid ? static_cast<UINT>(m_pGrid->GetDlgCtrlID()) : 0, m_nRow, m_nColumn, text.c_str());
}
