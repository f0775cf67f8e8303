// The control classes over the system's controls: each member sends the control's message, so a control
// made from a dialog template and attached with DDX_Control or SubclassDlgItem behaves the same as one made
// with Create.
#pragma once

#include "platform/ui/icon.h"
#include "platform/ui/window.h"

// The controls' and the dialog's Create take their own arguments and hide CWnd's general Create on
// purpose, as the framework's do; clang's warning about hidden overloaded virtual functions is silenced for
// these declarations only.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

class CStatic : public CWnd {
  DECLARE_DYNAMIC(CStatic)
 public:
  BOOL Create(LPCSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID = 0xFFFF) {
    return CWnd::Create("STATIC", lpszText, dwStyle, rect, pParentWnd, nID);
  }
  // The picture of an SS_BITMAP or SS_ICON static (STM_SETIMAGE); the setters answer the previous one. The
  // static does not own it.
  HBITMAP SetBitmap(HBITMAP hBitmap) {
    return reinterpret_cast<HBITMAP>(::SendMessage(m_hWnd, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
  }
  HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(::SendMessage(m_hWnd, STM_GETIMAGE, IMAGE_BITMAP, 0)); }
  HICON SetIcon(HICON hIcon) {
    return reinterpret_cast<HICON>(::SendMessage(m_hWnd, STM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(hIcon)));
  }
  HICON GetIcon() const { return reinterpret_cast<HICON>(::SendMessage(m_hWnd, STM_GETIMAGE, IMAGE_ICON, 0)); }
};

class CButton : public CWnd {
  DECLARE_DYNAMIC(CButton)
 public:
  BOOL Create(LPCSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("BUTTON", lpszCaption, dwStyle, rect, pParentWnd, nID);
  }
  int GetCheck() const { return static_cast<int>(Send(BM_GETCHECK)); }
  void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
  UINT GetState() const { return static_cast<UINT>(Send(BM_GETSTATE)); }
  void SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(bHighlight)); }
  UINT GetButtonStyle() const { return GetStyle() & 0xFFFF; }
  void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) { SendMessage(BM_SETSTYLE, nStyle, bRedraw); }
  void Click() { SendMessage(BM_CLICK); }
  // The picture of a BS_BITMAP or BS_ICON button (BM_SETIMAGE), drawn by the button unless it is
  // owner-drawn; the setters answer the previous one. The button does not own it.
  HBITMAP SetBitmap(HBITMAP hBitmap) {
    return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(hBitmap)));
  }
  HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(Send(BM_GETIMAGE, IMAGE_BITMAP)); }
  HICON SetIcon(HICON hIcon) { return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(hIcon))); }
  HICON GetIcon() const { return reinterpret_cast<HICON>(Send(BM_GETIMAGE, IMAGE_ICON)); }

  // Owner-drawn buttons (BS_OWNERDRAW) draw themselves here; the parent's WM_DRAWITEM is passed on to it.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 protected:
  LRESULT Send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendMessage(m_hWnd, message, wParam, lParam);
  }
};

// The caret of an edit that has the focus. Hiding counts: each HideCaret needs a ShowCaret before the caret
// shows again, and the count ends when the edit loses the focus (the system's edit gives its caret up
// then). FALSE for a window that is not an edit, for an edit without the focus, and for ShowCaret on a
// caret that is not hidden.
BOOL HideCaret(HWND hWnd);
BOOL ShowCaret(HWND hWnd);

class CEdit : public CWnd {
  DECLARE_DYNAMIC(CEdit)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("EDIT", nullptr, dwStyle, rect, pParentWnd, nID);
  }
  // The selection runs from nStartChar (its anchor) to nEndChar, where the caret stands; the caret is
  // scrolled into view unless bNoScroll.
  void SetSel(int nStartChar, int nEndChar, BOOL bNoScroll = FALSE) {
    SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar);
    if (!bNoScroll) SendMessage(EM_SCROLLCARET);
  }
  void GetSel(int& nStartChar, int& nEndChar) const {
    DWORD start = 0, end = 0;
    ::SendMessage(m_hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    nStartChar = static_cast<int>(start);
    nEndChar = static_cast<int>(end);
  }
  void ReplaceSel(LPCSTR lpszNewText, BOOL bCanUndo = FALSE) {
    SendMessage(EM_REPLACESEL, static_cast<WPARAM>(bCanUndo), reinterpret_cast<LPARAM>(lpszNewText));
  }
  // The last change of the text, by the user or by ReplaceSel with bCanUndo, can be undone; setting the whole
  // text (SetWindowText) forgets it.
  BOOL CanUndo() const { return static_cast<BOOL>(::SendMessage(m_hWnd, EM_CANUNDO, 0, 0)); }
  BOOL Undo() { return static_cast<BOOL>(SendMessage(EM_UNDO)); }
  void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars)); }
  void SetLimitText(UINT nMax) { SendMessage(EM_LIMITTEXT, nMax); }
  UINT GetLimitText() const { return static_cast<UINT>(::SendMessage(m_hWnd, EM_GETLIMITTEXT, 0, 0)); }
  BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, bReadOnly)); }
  BOOL GetModify() const { return static_cast<BOOL>(::SendMessage(m_hWnd, EM_GETMODIFY, 0, 0)); }
  void SetModify(BOOL bModified = TRUE) { SendMessage(EM_SETMODIFY, bModified); }
  // Deletes the selection (WM_CLEAR), notifying EN_UPDATE and EN_CHANGE when there was one.
  void Clear() { SendMessage(WM_CLEAR); }
  // The client position of the character's top-left corner (a later line lies lower by the line height, a
  // character scrolled out of view lies outside the client rectangle); (-1, -1) for an index past the
  // last character.
  CPoint PosFromChar(UINT nChar) const {
    const LRESULT at = ::SendMessage(m_hWnd, EM_POSFROMCHAR, nChar, 0);
    if (at == -1) return CPoint(-1, -1);
    return CPoint(static_cast<SHORT>(LOWORD(at)), static_cast<SHORT>(HIWORD(at)));
  }
  // The edit's caret while it has the focus; see ::HideCaret.
  void HideCaret() { ::HideCaret(m_hWnd); }
  void ShowCaret() { ::ShowCaret(m_hWnd); }
};

class CListBox : public CWnd {
  DECLARE_DYNAMIC(CListBox)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("LISTBOX", nullptr, dwStyle, rect, pParentWnd, nID);
  }
  int AddString(LPCSTR lpszItem) { return Int(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszItem)); }
  int InsertString(int nIndex, LPCSTR lpszItem) {
    return Int(LB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszItem));
  }
  int DeleteString(UINT nIndex) { return Int(LB_DELETESTRING, nIndex); }
  void ResetContent() { SendMessage(LB_RESETCONTENT); }
  int GetCount() const { return Int(LB_GETCOUNT); }
  int GetCurSel() const { return Int(LB_GETCURSEL); }
  int SetCurSel(int nSelect) { return Int(LB_SETCURSEL, static_cast<WPARAM>(nSelect)); }
  int GetSel(int nIndex) const { return Int(LB_GETSEL, static_cast<WPARAM>(nIndex)); }
  int SetSel(int nIndex, BOOL bSelect = TRUE) { return Int(LB_SETSEL, static_cast<WPARAM>(bSelect), nIndex); }
  int GetSelCount() const { return Int(LB_GETSELCOUNT); }
  int GetTextLen(int nIndex) const { return Int(LB_GETTEXTLEN, static_cast<WPARAM>(nIndex)); }
  int GetText(int nIndex, LPSTR lpszBuffer) const {
    return Int(LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer));
  }
  void GetText(int nIndex, CString& rString) const {
    const int length = GetTextLen(nIndex);
    if (length < 0) {
      rString.Empty();
      return;
    }
    GetText(nIndex, rString.GetBuffer(length));
    rString.ReleaseBuffer(length);
  }
  int FindString(int nStartAfter, LPCSTR lpszItem) const {
    return Int(LB_FINDSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem));
  }
  int FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
    return Int(LB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), reinterpret_cast<LPARAM>(lpszFind));
  }
  int SelectString(int nStartAfter, LPCSTR lpszItem) {
    return Int(LB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem));
  }
  DWORD_PTR GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(::SendMessage(m_hWnd, LB_GETITEMDATA, static_cast<WPARAM>(nIndex), 0));
  }
  int SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return Int(LB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData));
  }
  void* GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
  int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData)); }
  // Boxes with several selected rows: the selected rows in row order (at most nMaxItems), and a range
  // (first and last included) selected or cleared.
  int GetSelItems(int nMaxItems, LPINT rgIndex) const {
    return Int(LB_GETSELITEMS, static_cast<WPARAM>(nMaxItems), reinterpret_cast<LPARAM>(rgIndex));
  }
  int SelItemRange(BOOL bSelect, int nFirstItem, int nLastItem) {
    return Int(LB_SELITEMRANGE, static_cast<WPARAM>(bSelect), MAKELPARAM(nFirstItem, nLastItem));
  }
  // Pixels: the width of each column of an LBS_MULTICOLUMN box, the width a single-column box scrolls over.
  void SetColumnWidth(int cxWidth) { SendMessage(LB_SETCOLUMNWIDTH, static_cast<WPARAM>(cxWidth)); }
  void SetHorizontalExtent(int cxExtent) { SendMessage(LB_SETHORIZONTALEXTENT, static_cast<WPARAM>(cxExtent)); }
  int GetHorizontalExtent() const { return Int(LB_GETHORIZONTALEXTENT); }
  // Tab stops of an LBS_USETABSTOPS box in dialog units: none gives every 32, one every that many.
  BOOL SetTabStops(int nTabStops, LPINT rgTabStops) {
    return Int(LB_SETTABSTOPS, static_cast<WPARAM>(nTabStops), reinterpret_cast<LPARAM>(rgTabStops));
  }
  void SetTabStops() { SetTabStops(0, nullptr); }
  BOOL SetTabStops(const int& cxEachStop) { return SetTabStops(1, const_cast<LPINT>(&cxEachStop)); }
  int GetTopIndex() const { return Int(LB_GETTOPINDEX); }
  int SetTopIndex(int nIndex) { return Int(LB_SETTOPINDEX, static_cast<WPARAM>(nIndex)); }
  int GetCaretIndex() const { return Int(LB_GETCARETINDEX); }
  int GetItemHeight(int nIndex) const { return Int(LB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex)); }
  // Pixels, 1 to 255 (else LB_ERR): every row of a box with fixed heights (the index is not used), or the
  // row of an LBS_OWNERDRAWVARIABLE box.
  int SetItemHeight(int nIndex, UINT cyItemHeight) {
    return Int(LB_SETITEMHEIGHT, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(cyItemHeight));
  }
  // The row's rectangle in client coordinates; LB_ERR for a row that does not exist.
  int GetItemRect(int nIndex, LPRECT lpRect) const {
    return Int(LB_GETITEMRECT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpRect));
  }
  // The row nearest to the client point; bOutside tells that the point is on no row.
  UINT ItemFromPoint(CPoint pt, BOOL& bOutside) const {
    const DWORD answer = static_cast<DWORD>(::SendMessage(m_hWnd, LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y)));
    bOutside = HIWORD(answer) != 0;
    return LOWORD(answer);
  }

  // Owner-drawn boxes (LBS_OWNERDRAWFIXED/VARIABLE) draw and measure their items here; the parent's
  // WM_DRAWITEM/WM_MEASUREITEM come on to them when the parent does not handle them itself. The DC in the
  // draw record is null: items are drawn by the toolkit's view, not on a device context of their own.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {}
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

 private:
  int Int(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return static_cast<int>(::SendMessage(m_hWnd, message, wParam, lParam));
  }
};

class CComboBox : public CWnd {
  DECLARE_DYNAMIC(CComboBox)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("COMBOBOX", nullptr, dwStyle, rect, pParentWnd, nID);
  }
  int AddString(LPCSTR lpszString) { return Int(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszString)); }
  int InsertString(int nIndex, LPCSTR lpszString) {
    return Int(CB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszString));
  }
  int DeleteString(UINT nIndex) { return Int(CB_DELETESTRING, nIndex); }
  void ResetContent() { SendMessage(CB_RESETCONTENT); }
  int GetCount() const { return Int(CB_GETCOUNT); }
  int GetCurSel() const { return Int(CB_GETCURSEL); }
  int SetCurSel(int nSelect) { return Int(CB_SETCURSEL, static_cast<WPARAM>(nSelect)); }
  int GetLBTextLen(int nIndex) const { return Int(CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex)); }
  int GetLBText(int nIndex, LPSTR lpszText) const {
    return Int(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszText));
  }
  void GetLBText(int nIndex, CString& rString) const {
    const int length = GetLBTextLen(nIndex);
    if (length < 0) {
      rString.Empty();
      return;
    }
    GetLBText(nIndex, rString.GetBuffer(length));
    rString.ReleaseBuffer(length);
  }
  int FindString(int nStartAfter, LPCSTR lpszString) const {
    return Int(CB_FINDSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszString));
  }
  int FindStringExact(int nIndexStart, LPCSTR lpszFind) const {
    return Int(CB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), reinterpret_cast<LPARAM>(lpszFind));
  }
  int SelectString(int nStartAfter, LPCSTR lpszString) {
    return Int(CB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszString));
  }
  DWORD_PTR GetItemData(int nIndex) const {
    return static_cast<DWORD_PTR>(::SendMessage(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(nIndex), 0));
  }
  int SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return Int(CB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData));
  }
  void* GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
  int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData)); }

  // Owner-drawn boxes (CBS_OWNERDRAWFIXED/VARIABLE) draw and measure their items here; the parent's
  // WM_DRAWITEM/WM_MEASUREITEM come on to them when the parent does not handle them itself. The closed
  // selection field of a drop-down list is drawn here too, with ODS_COMBOBOXEDIT in the item state.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {}
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  BOOL LimitText(int nMaxChars) { return static_cast<BOOL>(SendMessage(CB_LIMITTEXT, static_cast<WPARAM>(nMaxChars))); }
  // The selection in the edit field (a drop-down list has none: CB_ERR): start in the low word, end in the
  // high word. SetEditSel with start -1 removes the selection, with end -1 selects to the end.
  DWORD GetEditSel() const { return static_cast<DWORD>(::SendMessage(m_hWnd, CB_GETEDITSEL, 0, 0)); }
  BOOL SetEditSel(int nStartChar, int nEndChar) {
    return static_cast<BOOL>(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(nStartChar, nEndChar)));
  }
  // Item heights in pixels; index -1 is the selection field (the window is that high plus its frame of
  // 3 pixels above and below), other indexes all items of a box without CBS_OWNERDRAWVARIABLE.
  int SetItemHeight(int nIndex, UINT cyItemHeight) {
    return Int(CB_SETITEMHEIGHT, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(cyItemHeight));
  }
  int GetItemHeight(int nIndex) const { return Int(CB_GETITEMHEIGHT, static_cast<WPARAM>(nIndex)); }
  // The width the list's items can be scrolled over, in pixels.
  void SetHorizontalExtent(UINT nExtent) { SendMessage(CB_SETHORIZONTALEXTENT, nExtent); }
  UINT GetHorizontalExtent() const { return static_cast<UINT>(Int(CB_GETHORIZONTALEXTENT)); }
  // The dropped list's least width; it is never narrower than the box.
  int SetDroppedWidth(UINT nWidth) { return Int(CB_SETDROPPEDWIDTH, nWidth); }
  int GetDroppedWidth() const { return Int(CB_GETDROPPEDWIDTH); }
  void ShowDropDown(BOOL bShowIt = TRUE) { SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(bShowIt)); }
  BOOL GetDroppedState() const { return static_cast<BOOL>(Int(CB_GETDROPPEDSTATE)); }

 private:
  int Int(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return static_cast<int>(::SendMessage(m_hWnd, message, wParam, lParam));
  }
};

class CScrollBar : public CWnd {
  DECLARE_DYNAMIC(CScrollBar)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create("SCROLLBAR", nullptr, dwStyle, rect, pParentWnd, nID);
  }
  int GetScrollPos() const { return static_cast<int>(::SendMessage(m_hWnd, SBM_GETPOS, 0, 0)); }
  int SetScrollPos(int nPos, BOOL bRedraw = TRUE) {
    return static_cast<int>(SendMessage(SBM_SETPOS, static_cast<WPARAM>(nPos), bRedraw));
  }
  void GetScrollRange(LPINT lpMinPos, LPINT lpMaxPos) const {
    ::SendMessage(m_hWnd, SBM_GETRANGE, reinterpret_cast<WPARAM>(lpMinPos), reinterpret_cast<LPARAM>(lpMaxPos));
  }
  void SetScrollRange(int nMinPos, int nMaxPos, BOOL bRedraw = TRUE) {
    SendMessage(SBM_SETRANGE, static_cast<WPARAM>(nMinPos), nMaxPos);
  }
  BOOL SetScrollInfo(LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE) {
    if (!lpScrollInfo) return FALSE;
    ::SetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo, bRedraw);
    return ::IsWindow(m_hWnd);
  }
  BOOL GetScrollInfo(LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL) const {
    if (!lpScrollInfo) return FALSE;
    lpScrollInfo->fMask = nMask;
    return ::GetScrollInfo(m_hWnd, SB_CTL, lpScrollInfo);
  }
  int GetScrollLimit() const {
    SCROLLINFO info{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(&info, SIF_RANGE | SIF_PAGE)) return 0;
    return info.nMax - (info.nPage > 1 ? static_cast<int>(info.nPage) - 1 : 0);
  }
  void ShowScrollBar(BOOL bShow = TRUE) { ::ShowScrollBar(m_hWnd, SB_CTL, bShow); }
  BOOL EnableScrollBar(UINT nArrowFlags = ESB_ENABLE_BOTH) { return ::EnableScrollBar(m_hWnd, SB_CTL, nArrowFlags); }
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
