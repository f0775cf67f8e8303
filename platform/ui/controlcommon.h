// The common controls the suite uses: progress bar, slider (track bar), spin button (up-down), tab
// control and list view in report view, with their messages, notifications and control classes.
#pragma once

#include "platform/ui/control.h"
#include "platform/ui/imagelist.h"

// The controls' and the dialog's Create take their own arguments and hide CWnd's general Create on
// purpose, as the framework's do; clang's warning about hidden overloaded virtual functions is silenced for
// these declarations only.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Woverloaded-virtual"
#endif

#define PROGRESS_CLASS "msctls_progress32"
#define TRACKBAR_CLASS "msctls_trackbar32"
#define UPDOWN_CLASS "msctls_updown32"
#define WC_TABCONTROL "SysTabControl32"
#define WC_LISTVIEW "SysListView32"

// Progress bar.
#define PBM_SETRANGE (WM_USER + 1)
#define PBM_SETPOS (WM_USER + 2)
#define PBM_DELTAPOS (WM_USER + 3)
#define PBM_SETSTEP (WM_USER + 4)
#define PBM_STEPIT (WM_USER + 5)
#define PBM_SETRANGE32 (WM_USER + 6)
#define PBM_GETRANGE (WM_USER + 7)
#define PBM_GETPOS (WM_USER + 8)
struct PBRANGE {
  int iLow;
  int iHigh;
};

// Slider: the position changes with the user's actions and the parent hears WM_HSCROLL or WM_VSCROLL.
#define TBS_HORZ 0x0000
#define TBS_VERT 0x0002
#define TBS_AUTOTICKS 0x0001
#define TBS_NOTICKS 0x0010
#define TBM_GETPOS (WM_USER)
#define TBM_GETRANGEMIN (WM_USER + 1)
#define TBM_GETRANGEMAX (WM_USER + 2)
#define TBM_SETPOS (WM_USER + 5)
#define TBM_SETRANGE (WM_USER + 6)
#define TBM_SETRANGEMIN (WM_USER + 7)
#define TBM_SETRANGEMAX (WM_USER + 8)
#define TBM_SETTICFREQ (WM_USER + 20)
#define TBM_SETPAGESIZE (WM_USER + 21)
#define TBM_GETPAGESIZE (WM_USER + 22)
#define TBM_SETLINESIZE (WM_USER + 23)
#define TBM_GETLINESIZE (WM_USER + 24)
#define TB_LINEUP 0
#define TB_LINEDOWN 1
#define TB_PAGEUP 2
#define TB_PAGEDOWN 3
#define TB_THUMBPOSITION 4
#define TB_THUMBTRACK 5
#define TB_TOP 6
#define TB_BOTTOM 7
#define TB_ENDTRACK 8

// Spin button: UDN_DELTAPOS (WM_NOTIFY, may be refused with a nonzero result), then WM_VSCROLL or
// WM_HSCROLL with SB_THUMBPOSITION; with UDS_SETBUDDYINT the buddy window shows the position.
#define UDS_WRAP 0x0001
#define UDS_SETBUDDYINT 0x0002
#define UDS_ALIGNRIGHT 0x0004
#define UDS_ALIGNLEFT 0x0008
#define UDS_AUTOBUDDY 0x0010
#define UDS_ARROWKEYS 0x0020
#define UDS_HORZ 0x0040
#define UDS_NOTHOUSANDS 0x0080
#define UDM_SETRANGE (WM_USER + 101)
#define UDM_GETRANGE (WM_USER + 102)
#define UDM_SETPOS (WM_USER + 103)
#define UDM_GETPOS (WM_USER + 104)
#define UDM_SETBUDDY (WM_USER + 105)
#define UDM_GETBUDDY (WM_USER + 106)
#define UDM_SETRANGE32 (WM_USER + 111)
#define UDM_GETRANGE32 (WM_USER + 112)
#define UDM_SETPOS32 (WM_USER + 113)
#define UDM_GETPOS32 (WM_USER + 114)
#define UDM_SETACCEL (WM_USER + 107)
#define UDM_GETACCEL (WM_USER + 108)
// The step of an arrow held down: from nSec seconds on, each step is nInc.
struct UDACCEL {
  UINT nSec;
  UINT nInc;
};
#define UDN_DELTAPOS (0U - 722U)
struct NMUPDOWN {
  NMHDR hdr;
  int iPos;
  int iDelta;
};
typedef NMUPDOWN* LPNMUPDOWN;

// Tab control.
#define TCM_FIRST 0x1300
#define TCM_GETITEMCOUNT (TCM_FIRST + 4)
#define TCM_GETITEM (TCM_FIRST + 5)
#define TCM_SETITEM (TCM_FIRST + 6)
#define TCM_INSERTITEM (TCM_FIRST + 7)
#define TCM_DELETEITEM (TCM_FIRST + 8)
#define TCM_DELETEALLITEMS (TCM_FIRST + 9)
#define TCM_GETCURSEL (TCM_FIRST + 11)
#define TCM_SETCURSEL (TCM_FIRST + 12)
#define TCIF_TEXT 0x0001
#define TCIF_IMAGE 0x0002
#define TCIF_PARAM 0x0008
#define TCN_SELCHANGE (0U - 551U)
#define TCN_SELCHANGING (0U - 552U)
struct TCITEM {
  UINT mask;
  DWORD dwState;
  DWORD dwStateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
};
typedef TCITEM* LPTCITEM;

// List view, report view.
#define LVS_ICON 0x0000
#define LVS_REPORT 0x0001
#define LVS_SMALLICON 0x0002
#define LVS_LIST 0x0003
#define LVS_SINGLESEL 0x0004
#define LVS_SHOWSELALWAYS 0x0008
#define LVS_NOSORTHEADER 0x8000
// The owner draws each row (WM_DRAWITEM with ODT_LISTVIEW, passed on to the control's DrawItem).
#define LVS_OWNERDRAWFIXED 0x0400
// Virtual list: the control holds only a count and asks LVN_GETDISPINFO for every text it needs.
#define LVS_OWNERDATA 0x1000
#define ODT_LISTVIEW 102
// The list's image lists belong to the caller either way: the control never destroys them.
#define LVS_SHAREIMAGELISTS 0x0040
#define LVM_GETIMAGELIST (LVM_FIRST + 2)
#define LVM_SETIMAGELIST (LVM_FIRST + 3)
#define LVSIL_NORMAL 0  // icon view's images
#define LVSIL_SMALL 1   // images of the other views and of the header's columns
// The header's notifications, from the header window (hwndFrom, idFrom 0) to the list, which passes those it
// does not handle on to its parent: the user ended a divider drag (the column's new width in pitem->cxy)
// or double-clicked a divider (the column left of it).
#define HDN_FIRST (0U - 300U)
#define HDN_ENDTRACKA (HDN_FIRST - 1)
#define HDN_ENDTRACK HDN_ENDTRACKA
#define HDN_DIVIDERDBLCLICKA (HDN_FIRST - 5)
#define HDN_DIVIDERDBLCLICK HDN_DIVIDERDBLCLICKA
#define HDI_WIDTH 0x0001
struct HDITEM {
  UINT mask;
  int cxy;
  LPSTR pszText;
  HBITMAP hbm;
  int cchTextMax;
  int fmt;
  LPARAM lParam;
  int iImage;
  int iOrder;
};
struct NMHEADER {
  NMHDR hdr;
  int iItem;
  int iButton;
  HDITEM* pitem;
};
typedef NMHEADER* LPNMHEADER;
#define LVM_FIRST 0x1000
#define LVM_GETITEMCOUNT (LVM_FIRST + 4)
#define LVM_GETITEM (LVM_FIRST + 5)
#define LVM_SETITEM (LVM_FIRST + 6)
#define LVM_INSERTITEM (LVM_FIRST + 7)
#define LVM_DELETEITEM (LVM_FIRST + 8)
#define LVM_DELETEALLITEMS (LVM_FIRST + 9)
#define LVM_GETNEXTITEM (LVM_FIRST + 12)
#define LVM_INSERTCOLUMN (LVM_FIRST + 27)
#define LVM_DELETECOLUMN (LVM_FIRST + 28)
#define LVM_GETCOLUMNWIDTH (LVM_FIRST + 29)
#define LVM_SETCOLUMNWIDTH (LVM_FIRST + 30)
#define LVM_SETITEMSTATE (LVM_FIRST + 43)
#define LVM_GETITEMSTATE (LVM_FIRST + 44)
#define LVM_GETITEMTEXT (LVM_FIRST + 45)
#define LVM_SETITEMTEXT (LVM_FIRST + 46)
#define LVM_GETSELECTEDCOUNT (LVM_FIRST + 50)
#define LVM_SETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 54)
#define LVIF_TEXT 0x0001
#define LVIF_IMAGE 0x0002
#define LVIF_PARAM 0x0004
#define LVIF_STATE 0x0008
#define LVIS_FOCUSED 0x0001
#define LVIS_SELECTED 0x0002
#define LVNI_ALL 0x0000
#define LVNI_FOCUSED 0x0001
#define LVNI_SELECTED 0x0002
#define LVCF_FMT 0x0001
#define LVCF_WIDTH 0x0002
#define LVCF_TEXT 0x0004
#define LVCF_SUBITEM 0x0008
#define LVCFMT_LEFT 0x0000
#define LVCFMT_RIGHT 0x0001
#define LVCFMT_CENTER 0x0002
#define LVS_EX_GRIDLINES 0x00000001
#define LVS_EX_FULLROWSELECT 0x00000020
#define LVS_EX_CHECKBOXES 0x00000004
#define LVS_EX_HEADERDRAGDROP 0x00000010
#define LVS_EX_TWOCLICKACTIVATE 0x00000080
#define LVS_EX_REGIONAL 0x00000200
#define LVCF_IMAGE 0x0010
#define LVCF_ORDER 0x0020
#define LVCFMT_IMAGE 0x0800
#define LVCFMT_BITMAP_ON_RIGHT 0x1000
#define LVM_GETCOLUMN (LVM_FIRST + 25)
#define LVM_SETCOLUMN (LVM_FIRST + 26)
#define LVM_GETCOLUMNORDERARRAY (LVM_FIRST + 59)
#define LVM_SETCOLUMNORDERARRAY (LVM_FIRST + 58)
// Colours of the control (CLR_NONE for the text background: none drawn behind the texts).
#define LVM_GETBKCOLOR (LVM_FIRST + 0)
#define LVM_SETBKCOLOR (LVM_FIRST + 1)
#define LVM_GETTEXTCOLOR (LVM_FIRST + 35)
#define LVM_SETTEXTCOLOR (LVM_FIRST + 36)
#define LVM_GETTEXTBKCOLOR (LVM_FIRST + 37)
#define LVM_SETTEXTBKCOLOR (LVM_FIRST + 38)
// The width in pixels of a text in the control's font.
#define LVM_GETSTRINGWIDTH (LVM_FIRST + 17)
// Redraws an item.
#define LVM_UPDATE (LVM_FIRST + 42)
#define LVM_GETEXTENDEDLISTVIEWSTYLE (LVM_FIRST + 55)
// Scrolling and the visible page of a report view: rows scroll whole, so LVM_SCROLL's dy (pixels) moves by
// dy / row height rows, rounded towards zero.
#define LVM_ENSUREVISIBLE (LVM_FIRST + 19)
#define LVM_SCROLL (LVM_FIRST + 20)
#define LVM_REDRAWITEMS (LVM_FIRST + 21)
#define LVM_GETTOPINDEX (LVM_FIRST + 39)
// A row's rectangle in the list's client coordinates (below the header, moved by the horizontal scroll);
// the caller puts the part wanted into rect.left: LVIR_BOUNDS is the whole row across all columns, also for
// a row scrolled out of view.
#define LVM_GETITEMRECT (LVM_FIRST + 14)
#define LVIR_BOUNDS 0
#define LVM_GETCOUNTPERPAGE (LVM_FIRST + 40)
// The row count of a virtual list (LVS_OWNERDATA); lParam holds LVSICF_* flags.
#define LVM_SETITEMCOUNT (LVM_FIRST + 47)
#define LVSICF_NOINVALIDATEALL 0x00000001
#define LVSICF_NOSCROLL 0x00000002
#define LVM_SORTITEMS (LVM_FIRST + 48)
// The state image of an item: with LVS_EX_CHECKBOXES, 1 unchecked and 2 checked.
#define LVIS_STATEIMAGEMASK 0xF000
#define INDEXTOSTATEIMAGEMASK(i) ((UINT)(i) << 12)
#define LVN_ITEMCHANGED (0U - 101U)
#define LVN_COLUMNCLICK (0U - 108U)
#define LVN_KEYDOWN (0U - 155U)
// An item was activated: double-clicked, or with LVS_EX_TWOCLICKACTIVATE clicked while selected
// (NMITEMACTIVATE).
#define LVN_ITEMACTIVATE (0U - 114U)
// A virtual list's request for a text: item.iItem and item.iSubItem name the cell; the owner copies the
// text into item.pszText (room item.cchTextMax) or points item.pszText at its own text. An owner that
// leaves it empty is asked once more with LVN_GETDISPINFOW.
#define LVN_GETDISPINFOA (0U - 150U)
#define LVN_GETDISPINFOW (0U - 177U)
#define LVN_GETDISPINFO LVN_GETDISPINFOA
#define LVN_BEGINLABELEDIT (0U - 105U)
#define LVN_ENDLABELEDIT (0U - 106U)
#define LVS_EDITLABELS 0x0200
#define LVM_EDITLABEL (LVM_FIRST + 23)
// Custom draw (NM_CUSTOMDRAW): the stages the control asks about and the answers that steer it.
#define CDDS_PREPAINT 0x00000001
#define CDDS_POSTPAINT 0x00000002
#define CDDS_ITEM 0x00010000
#define CDDS_ITEMPREPAINT (CDDS_ITEM | CDDS_PREPAINT)
#define CDDS_ITEMPOSTPAINT (CDDS_ITEM | CDDS_POSTPAINT)
#define CDDS_SUBITEM 0x00020000
#define CDRF_DODEFAULT 0x00000000
#define CDRF_NEWFONT 0x00000002
#define CDRF_SKIPDEFAULT 0x00000004
#define CDRF_NOTIFYPOSTPAINT 0x00000010
#define CDRF_NOTIFYITEMDRAW 0x00000020
#define CDRF_NOTIFYSUBITEMDRAW 0x00000020
#define CDIS_SELECTED 0x0001
#define CDIS_FOCUS 0x0010
#define CLR_DEFAULT 0xFF000000u
#define CLR_NONE 0xFFFFFFFFu
struct NMCUSTOMDRAW {
  NMHDR hdr;
  DWORD dwDrawStage;
  HDC hdc;  // null: the toolkit's view draws the rows
  RECT rc;
  DWORD_PTR dwItemSpec;
  UINT uItemState;
  LPARAM lItemlParam;
};
typedef NMCUSTOMDRAW* LPNMCUSTOMDRAW;
struct NMLVCUSTOMDRAW {
  NMCUSTOMDRAW nmcd;
  COLORREF clrText;
  COLORREF clrTextBk;
  int iSubItem;
};
typedef NMLVCUSTOMDRAW* LPNMLVCUSTOMDRAW;
typedef int (*PFNLVCOMPARE)(LPARAM lParam1, LPARAM lParam2, LPARAM lParamSort);
struct LVITEM {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
};
typedef LVITEM* LPLVITEM;
struct LVITEMW {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  LPWSTR pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
};
struct LVCOLUMN {
  UINT mask;
  int fmt;
  int cx;
  LPSTR pszText;
  int cchTextMax;
  int iSubItem;
  int iImage;
  int iOrder;  // the column's place from the left, 0 first
};
typedef LVCOLUMN* LPLVCOLUMN;
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
typedef NMLISTVIEW* LPNMLISTVIEW;
// LVN_ITEMACTIVATE's record: the row, the column and the item data.
struct NMITEMACTIVATE : NMLISTVIEW {
  UINT uKeyFlags;
};
typedef NMITEMACTIVATE* LPNMITEMACTIVATE;
// Label editing: item.iItem, item.lParam and item.pszText (the text when editing begins; the new text when
// it ends, null when the user cancelled). A nonzero answer to LVN_BEGINLABELEDIT refuses the edit; to
// LVN_ENDLABELEDIT it accepts the new text.
struct NMLVDISPINFO {
  NMHDR hdr;
  LVITEM item;
};
struct NMLVDISPINFOW {
  NMHDR hdr;
  LVITEMW item;
};
// LVN_KEYDOWN: a key pressed in the list.
struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};
typedef NMLVKEYDOWN* LPNMLVKEYDOWN;

class CProgressCtrl : public CWnd {
  DECLARE_DYNAMIC(CProgressCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(PROGRESS_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  void SetRange(short nLower, short nUpper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(nLower, nUpper)); }
  void SetRange32(int nLower, int nUpper) { SendMessage(PBM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper); }
  void GetRange(int& nLower, int& nUpper) const {
    PBRANGE range{};
    ::SendMessage(m_hWnd, PBM_GETRANGE, 0, reinterpret_cast<LPARAM>(&range));
    nLower = range.iLow;
    nUpper = range.iHigh;
  }
  int GetPos() const { return static_cast<int>(::SendMessage(m_hWnd, PBM_GETPOS, 0, 0)); }
  int SetPos(int nPos) { return static_cast<int>(SendMessage(PBM_SETPOS, static_cast<WPARAM>(nPos))); }
  int OffsetPos(int nPos) { return static_cast<int>(SendMessage(PBM_DELTAPOS, static_cast<WPARAM>(nPos))); }
  int SetStep(int nStep) { return static_cast<int>(SendMessage(PBM_SETSTEP, static_cast<WPARAM>(nStep))); }
  int StepIt() { return static_cast<int>(SendMessage(PBM_STEPIT)); }
};

class CSliderCtrl : public CWnd {
  DECLARE_DYNAMIC(CSliderCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(TRACKBAR_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  int GetPos() const { return static_cast<int>(::SendMessage(m_hWnd, TBM_GETPOS, 0, 0)); }
  void SetPos(int nPos) { SendMessage(TBM_SETPOS, TRUE, nPos); }
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE) {
    SendMessage(TBM_SETRANGEMIN, FALSE, nMin);
    SendMessage(TBM_SETRANGEMAX, static_cast<WPARAM>(bRedraw), nMax);
  }
  int GetRangeMin() const { return static_cast<int>(::SendMessage(m_hWnd, TBM_GETRANGEMIN, 0, 0)); }
  int GetRangeMax() const { return static_cast<int>(::SendMessage(m_hWnd, TBM_GETRANGEMAX, 0, 0)); }
  void GetRange(int& nMin, int& nMax) const {
    nMin = GetRangeMin();
    nMax = GetRangeMax();
  }
  int SetPageSize(int nSize) { return static_cast<int>(SendMessage(TBM_SETPAGESIZE, 0, nSize)); }
  int GetPageSize() const { return static_cast<int>(::SendMessage(m_hWnd, TBM_GETPAGESIZE, 0, 0)); }
  int SetLineSize(int nSize) { return static_cast<int>(SendMessage(TBM_SETLINESIZE, 0, nSize)); }
  int GetLineSize() const { return static_cast<int>(::SendMessage(m_hWnd, TBM_GETLINESIZE, 0, 0)); }
  void SetTicFreq(int nFreq) { SendMessage(TBM_SETTICFREQ, static_cast<WPARAM>(nFreq)); }
};

class CSpinButtonCtrl : public CWnd {
  DECLARE_DYNAMIC(CSpinButtonCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(UPDOWN_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  void SetRange(short nLower, short nUpper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(nUpper, nLower)); }
  void SetRange32(int nLower, int nUpper) { SendMessage(UDM_SETRANGE32, static_cast<WPARAM>(nLower), nUpper); }
  void GetRange32(int& nLower, int& nUpper) const {
    ::SendMessage(m_hWnd, UDM_GETRANGE32, reinterpret_cast<WPARAM>(&nLower), reinterpret_cast<LPARAM>(&nUpper));
  }
  int SetPos(int nPos) { return static_cast<int>(SendMessage(UDM_SETPOS, 0, MAKELPARAM(nPos, 0))); }
  int GetPos() const { return static_cast<int>(::SendMessage(m_hWnd, UDM_GETPOS, 0, 0)); }
  int SetPos32(int nPos) { return static_cast<int>(SendMessage(UDM_SETPOS32, 0, nPos)); }
  int GetPos32(LPBOOL lpbError = nullptr) const {
    return static_cast<int>(::SendMessage(m_hWnd, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(lpbError)));
  }
  CWnd* SetBuddy(CWnd* pWndBuddy) {
    return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(pWndBuddy->GetSafeHwnd()))));
  }
  CWnd* GetBuddy() const { return CWnd::FromHandle(reinterpret_cast<HWND>(::SendMessage(m_hWnd, UDM_GETBUDDY, 0, 0))); }
  // The steps of a held arrow, in ascending seconds (the system's are 1, after 2 s 5, after 5 s 20).
  BOOL SetAccel(int nAccel, UDACCEL* pAccel) {
    return static_cast<BOOL>(SendMessage(UDM_SETACCEL, static_cast<WPARAM>(nAccel), reinterpret_cast<LPARAM>(pAccel)));
  }
  UINT GetAccel(int nAccel, UDACCEL* pAccel) const {
    return static_cast<UINT>(::SendMessage(m_hWnd, UDM_GETACCEL, static_cast<WPARAM>(nAccel), reinterpret_cast<LPARAM>(pAccel)));
  }
};

class CTabCtrl : public CWnd {
  DECLARE_DYNAMIC(CTabCtrl)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_TABCONTROL, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  LONG InsertItem(int nItem, LPCSTR lpszItem) {
    TCITEM item{TCIF_TEXT, 0, 0, const_cast<LPSTR>(lpszItem), 0, 0, 0};
    return static_cast<LONG>(SendMessage(TCM_INSERTITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item)));
  }
  LONG InsertItem(int nItem, TCITEM* pTabCtrlItem) {
    return static_cast<LONG>(SendMessage(TCM_INSERTITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
  }
  BOOL GetItem(int nItem, TCITEM* pTabCtrlItem) const {
    return static_cast<BOOL>(::SendMessage(m_hWnd, TCM_GETITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
  }
  BOOL SetItem(int nItem, TCITEM* pTabCtrlItem) {
    return static_cast<BOOL>(SendMessage(TCM_SETITEM, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(pTabCtrlItem)));
  }
  BOOL DeleteItem(int nItem) { return static_cast<BOOL>(SendMessage(TCM_DELETEITEM, static_cast<WPARAM>(nItem))); }
  BOOL DeleteAllItems() { return static_cast<BOOL>(SendMessage(TCM_DELETEALLITEMS)); }
  int GetItemCount() const { return static_cast<int>(::SendMessage(m_hWnd, TCM_GETITEMCOUNT, 0, 0)); }
  int GetCurSel() const { return static_cast<int>(::SendMessage(m_hWnd, TCM_GETCURSEL, 0, 0)); }
  int SetCurSel(int nItem) { return static_cast<int>(SendMessage(TCM_SETCURSEL, static_cast<WPARAM>(nItem))); }
};

// Combo box with items that carry an image index besides their text. There is no image list here: the
// indexes are kept and given back, nothing is drawn from them. The CB_* messages work as on a combo box.
#define WC_COMBOBOXEX "ComboBoxEx32"
#define CBEM_INSERTITEM (WM_USER + 1)
#define CBEM_GETITEM (WM_USER + 4)
#define CBEM_SETITEM (WM_USER + 5)
#define CBEIF_TEXT 0x00000001
#define CBEIF_IMAGE 0x00000002
#define CBEIF_SELECTEDIMAGE 0x00000004
#define CBEIF_OVERLAY 0x00000008
#define CBEIF_INDENT 0x00000010
#define CBEIF_LPARAM 0x00000020
struct COMBOBOXEXITEM {
  UINT mask;
  INT_PTR iItem;  // -1 appends
  LPSTR pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int iOverlay;
  int iIndent;
  LPARAM lParam;
};
typedef COMBOBOXEXITEM* PCOMBOBOXEXITEM;
typedef const COMBOBOXEXITEM* PCCOMBOBOXEXITEM;

class CComboBoxEx : public CComboBox {
  DECLARE_DYNAMIC(CComboBoxEx)
 public:
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_COMBOBOXEX, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  // The index the item got; -1 when it could not be inserted.
  int InsertItem(const COMBOBOXEXITEM* pCBItem) {
    return static_cast<int>(SendMessage(CBEM_INSERTITEM, 0, reinterpret_cast<LPARAM>(pCBItem)));
  }
  int DeleteItem(int iIndex) { return static_cast<int>(SendMessage(CB_DELETESTRING, static_cast<WPARAM>(iIndex))); }
  BOOL GetItem(COMBOBOXEXITEM* pCBItem) {
    return static_cast<BOOL>(SendMessage(CBEM_GETITEM, 0, reinterpret_cast<LPARAM>(pCBItem)));
  }
  BOOL SetItem(const COMBOBOXEXITEM* pCBItem) {
    return static_cast<BOOL>(SendMessage(CBEM_SETITEM, 0, reinterpret_cast<LPARAM>(pCBItem)));
  }
};

class CHeaderCtrl;
class CListCtrl : public CWnd {
  DECLARE_DYNAMIC(CListCtrl)
 public:
  // The header of a report view (headerctrl.h); null when the list has none.
  CHeaderCtrl* GetHeaderCtrl() const;
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
    return CWnd::Create(WC_LISTVIEW, nullptr, dwStyle, rect, pParentWnd, nID);
  }
  int InsertColumn(int nCol, LPCSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1) {
    LVCOLUMN column{LVCF_TEXT | LVCF_FMT, nFormat, nWidth, const_cast<LPSTR>(lpszColumnHeading), 0, nSubItem, 0, 0};
    if (nWidth != -1) column.mask |= LVCF_WIDTH;
    if (nSubItem != -1) column.mask |= LVCF_SUBITEM;
    return Int(LVM_INSERTCOLUMN, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(&column));
  }
  BOOL DeleteColumn(int nCol) { return Int(LVM_DELETECOLUMN, static_cast<WPARAM>(nCol)); }
  int GetColumnWidth(int nCol) const { return Int(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(nCol)); }
  BOOL SetColumnWidth(int nCol, int cx) { return Int(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(nCol), cx); }
  int InsertItem(int nItem, LPCSTR lpszItem) {
    LVITEM item{LVIF_TEXT, nItem, 0, 0, 0, const_cast<LPSTR>(lpszItem), 0, 0, 0, 0};
    return InsertItem(&item);
  }
  int InsertItem(const LVITEM* pItem) { return Int(LVM_INSERTITEM, 0, reinterpret_cast<LPARAM>(pItem)); }
  BOOL SetItemText(int nItem, int nSubItem, LPCSTR lpszText) {
    LVITEM item{0, nItem, nSubItem, 0, 0, const_cast<LPSTR>(lpszText), 0, 0, 0, 0};
    return Int(LVM_SETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item));
  }
  CString GetItemText(int nItem, int nSubItem) const {
    char buffer[1024] = "";
    LVITEM item{0, nItem, nSubItem, 0, 0, buffer, sizeof buffer, 0, 0, 0};
    const int n = Int(LVM_GETITEMTEXT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item));
    return CString(buffer, n);
  }
  BOOL SetItemData(int nItem, DWORD_PTR dwData) {
    LVITEM item{LVIF_PARAM, nItem, 0, 0, 0, nullptr, 0, 0, static_cast<LPARAM>(dwData), 0};
    return Int(LVM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
  }
  DWORD_PTR GetItemData(int nItem) const {
    LVITEM item{LVIF_PARAM, nItem, 0, 0, 0, nullptr, 0, 0, 0, 0};
    ::SendMessage(m_hWnd, LVM_GETITEM, 0, reinterpret_cast<LPARAM>(&item));
    return static_cast<DWORD_PTR>(item.lParam);
  }
  BOOL SetItemState(int nItem, UINT nState, UINT nMask) {
    LVITEM item{LVIF_STATE, nItem, 0, nState, nMask, nullptr, 0, 0, 0, 0};
    return Int(LVM_SETITEMSTATE, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(&item));
  }
  UINT GetItemState(int nItem, UINT nMask) const {
    return static_cast<UINT>(Int(LVM_GETITEMSTATE, static_cast<WPARAM>(nItem), static_cast<LPARAM>(nMask)));
  }
  int GetNextItem(int nItem, int nFlags) const { return Int(LVM_GETNEXTITEM, static_cast<WPARAM>(nItem), nFlags); }
  int GetItemCount() const { return Int(LVM_GETITEMCOUNT); }
  UINT GetSelectedCount() const { return static_cast<UINT>(Int(LVM_GETSELECTEDCOUNT)); }
  BOOL DeleteItem(int nItem) { return Int(LVM_DELETEITEM, static_cast<WPARAM>(nItem)); }
  BOOL DeleteAllItems() { return Int(LVM_DELETEALLITEMS); }
  DWORD SetExtendedStyle(DWORD dwNewStyle) {
    return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(dwNewStyle)));
  }
  DWORD GetExtendedStyle() const { return static_cast<DWORD>(Int(LVM_GETEXTENDEDLISTVIEWSTYLE)); }
  BOOL GetColumn(int nCol, LVCOLUMN* pColumn) const {
    return Int(LVM_GETCOLUMN, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(pColumn));
  }
  BOOL SetColumn(int nCol, const LVCOLUMN* pColumn) {
    return Int(LVM_SETCOLUMN, static_cast<WPARAM>(nCol), reinterpret_cast<LPARAM>(pColumn));
  }
  // The columns in the order they show from the left, as column indexes.
  BOOL GetColumnOrderArray(LPINT piArray, int iCount = -1) const {
    if (iCount < 0) iCount = Int(LVM_GETCOLUMNORDERARRAY, 0, 0);
    return Int(LVM_GETCOLUMNORDERARRAY, static_cast<WPARAM>(iCount), reinterpret_cast<LPARAM>(piArray));
  }
  BOOL SetColumnOrderArray(int iCount, LPINT piArray) {
    return Int(LVM_SETCOLUMNORDERARRAY, static_cast<WPARAM>(iCount), reinterpret_cast<LPARAM>(piArray));
  }
  COLORREF GetBkColor() const { return static_cast<COLORREF>(::SendMessage(m_hWnd, LVM_GETBKCOLOR, 0, 0)); }
  BOOL SetBkColor(COLORREF cr) { return Int(LVM_SETBKCOLOR, 0, static_cast<LPARAM>(cr)); }
  COLORREF GetTextColor() const { return static_cast<COLORREF>(::SendMessage(m_hWnd, LVM_GETTEXTCOLOR, 0, 0)); }
  BOOL SetTextColor(COLORREF cr) { return Int(LVM_SETTEXTCOLOR, 0, static_cast<LPARAM>(cr)); }
  COLORREF GetTextBkColor() const { return static_cast<COLORREF>(::SendMessage(m_hWnd, LVM_GETTEXTBKCOLOR, 0, 0)); }
  BOOL SetTextBkColor(COLORREF cr) { return Int(LVM_SETTEXTBKCOLOR, 0, static_cast<LPARAM>(cr)); }
  int GetStringWidth(LPCSTR lpsz) const { return Int(LVM_GETSTRINGWIDTH, 0, reinterpret_cast<LPARAM>(lpsz)); }
  BOOL Update(int nItem) { return Int(LVM_UPDATE, static_cast<WPARAM>(nItem)); }
  BOOL EnsureVisible(int nItem, BOOL bPartialOK) {
    return Int(LVM_ENSUREVISIBLE, static_cast<WPARAM>(nItem), static_cast<LPARAM>(bPartialOK));
  }
  BOOL Scroll(CSize size) { return Int(LVM_SCROLL, static_cast<WPARAM>(size.cx), static_cast<LPARAM>(size.cy)); }
  // Redraws the rows nFirst to nLast where they are shown; rows outside the visible page cost nothing.
  BOOL RedrawItems(int nFirst, int nLast) {
    return Int(LVM_REDRAWITEMS, static_cast<WPARAM>(nFirst), static_cast<LPARAM>(nLast));
  }
  int GetTopIndex() const { return Int(LVM_GETTOPINDEX); }
  BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const {
    if (!lpRect) return FALSE;
    lpRect->left = static_cast<LONG>(nCode);
    return Int(LVM_GETITEMRECT, static_cast<WPARAM>(nItem), reinterpret_cast<LPARAM>(lpRect));
  }
  // The number of whole rows the view shows.
  int GetCountPerPage() const { return Int(LVM_GETCOUNTPERPAGE); }
  // The previous list of that kind (null when there was none).
  CImageList* SetImageList(CImageList* pImageList, int nImageListType) {
    if (nImageListType != LVSIL_NORMAL && nImageListType != LVSIL_SMALL) return nullptr;
    SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(nImageListType),
                reinterpret_cast<LPARAM>(pImageList ? pImageList->GetSafeHandle() : nullptr));
    CImageList* previous = m_imageLists[nImageListType];
    m_imageLists[nImageListType] = pImageList;
    return previous;
  }
  CImageList* GetImageList(int nImageListType) const {
    return nImageListType == LVSIL_NORMAL || nImageListType == LVSIL_SMALL ? m_imageLists[nImageListType] : nullptr;
  }
  // Virtual lists: the number of rows, with LVSICF_NOINVALIDATEALL and LVSICF_NOSCROLL.
  void SetItemCount(int nItems) { SendMessage(LVM_SETITEMCOUNT, static_cast<WPARAM>(nItems)); }
  BOOL SetItemCountEx(int iCount, DWORD dwFlags = LVSICF_NOINVALIDATEALL) {
    return Int(LVM_SETITEMCOUNT, static_cast<WPARAM>(iCount), static_cast<LPARAM>(dwFlags));
  }
  // Owner-drawn rows (LVS_OWNERDRAWFIXED) are drawn here when the parent passes WM_DRAWITEM on: the record
  // holds the row (itemID), its state (ODS_SELECTED, ODS_FOCUS), its rectangle across all columns and its
  // item data, and a DC that draws on the row.
  virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) {}
  // The rows' height: the list asks its parent with WM_MEASUREITEM (ODT_LISTVIEW, itemHeight preset to the
  // font's row height) when it is created and when its font changes; a parent without an answer of its own
  // passes the question on to here.
  virtual void MeasureItem(LPMEASUREITEMSTRUCT lpMeasureItemStruct) {}
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
  // The check box of an item (LVS_EX_CHECKBOXES): its state image 2 is checked, 1 unchecked.
  BOOL GetCheck(int nItem) const { return ((GetItemState(nItem, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1; }
  BOOL SetCheck(int nItem, BOOL fCheck = TRUE) {
    return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2 : 1), LVIS_STATEIMAGEMASK);
  }
  // Starts editing the item's label (LVN_BEGINLABELEDIT first). The edit field is the toolkit's own and has
  // no window handle, so the result is always null.
  CEdit* EditLabel(int nItem) {
    ::SendMessage(m_hWnd, LVM_EDITLABEL, static_cast<WPARAM>(nItem), 0);
    return nullptr;
  }
  // Orders the items by the compare function over their item data (negative: the first goes before);
  // items that compare equal keep their order.
  BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) {
    return Int(LVM_SORTITEMS, static_cast<WPARAM>(dwData), reinterpret_cast<LPARAM>(pfnCompare));
  }

 private:
  CImageList* m_imageLists[2] = {nullptr, nullptr};
  int Int(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return static_cast<int>(::SendMessage(m_hWnd, message, wParam, lParam));
  }
};

#if defined(__clang__)
#pragma clang diagnostic pop
#endif
