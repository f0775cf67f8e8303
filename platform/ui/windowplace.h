// Placement of windows: show states and the stored placement record, moving and sizing with their
// messages, stacking order and activation, window and client rectangles, screens and work areas, the
// pointer's position and confinement, layered windows' opacity, and the window menu's handle.
//
// Coordinates. A top-level window's rectangle is on the screen, a child window's in its parent's client
// coordinates. The window rectangle holds the non-client frame (border, caption, menu bar) around the
// client area; for top-level windows that frame is what AdjustWindowRectEx gives for the styles (the
// window manager draws its own decorations in that place), for child windows it is what their
// WM_NCCALCSIZE takes.
//
// Screens come from the system-metrics source (sysmetrics.h): one screen of its size, with its work area.
//
// Stacking. Top-level windows stand in one order: topmost windows (WS_EX_TOPMOST) above the others.
// Child windows stand in their parent's order. Activation concerns top-level windows: the active one gets
// WM_ACTIVATE (WA_ACTIVE), the one before it WM_ACTIVATE (WA_INACTIVE), and WM_ACTIVATEAPP marks the
// process gaining or losing its first or last active window.
//
// UI thread only.
#pragma once

#include "platform/ui/window.h"

// The stored placement (44 bytes: the length, flags, show command and three positions).
#define WPF_SETMINPOSITION 0x0001
#define WPF_RESTORETOMAXIMIZED 0x0002
#define SW_FORCEMINIMIZE 11
struct WINDOWPLACEMENT {
  UINT length;
  UINT flags;
  UINT showCmd;
  POINT ptMinPosition;
  POINT ptMaxPosition;
  RECT rcNormalPosition;
};
static_assert(sizeof(WINDOWPLACEMENT) == 44, "the stored placement is 44 bytes");
typedef WINDOWPLACEMENT* LPWINDOWPLACEMENT;
typedef const WINDOWPLACEMENT* LPCWINDOWPLACEMENT;

// The record that WM_WINDOWPOSCHANGING (changes apply) and WM_WINDOWPOSCHANGED carry in lParam.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};
typedef WINDOWPOS* LPWINDOWPOS;
#define WM_NCCALCSIZE 0x0083
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
#define WM_ACTIVATEAPP 0x001C
#define WM_GETMINMAXINFO 0x0024
#define WM_SIZING 0x0214
#define WM_MOVING 0x0216
#define WM_ENTERSIZEMOVE 0x0231
#define WM_EXITSIZEMOVE 0x0232
#define SWP_NOOWNERZORDER 0x0200
#define SWP_NOSENDCHANGING 0x0400
#define SWP_DRAWFRAME SWP_FRAMECHANGED
#define SWP_NOREPOSITION SWP_NOOWNERZORDER
// Set by the system in WM_WINDOWPOSCHANGED: the client area kept its size, its place.
#define SWP_NOCLIENTSIZE 0x0800
#define SWP_NOCLIENTMOVE 0x1000
// WM_SYSCOMMAND's codes (the low four bits belong to the system: SC_MAXIMIZE | 2 is the caption's
// double-click).
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_CLOSE 0xF060
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define WA_INACTIVE 0
#define WA_ACTIVE 1
#define WA_CLICKACTIVE 2
#define SIZE_MAXSHOW 3
#define SIZE_MAXHIDE 4
// WM_SHOWWINDOW's lParam: 0 when ShowWindow (or SetWindowPos) asked.
#define SW_PARENTCLOSING 1
#define SW_PARENTOPENING 3
// WM_SIZING's wParam: the edge being dragged.
#define WMSZ_LEFT 1
#define WMSZ_RIGHT 2
#define WMSZ_TOP 3
#define WMSZ_TOPLEFT 4
#define WMSZ_TOPRIGHT 5
#define WMSZ_BOTTOM 6
#define WMSZ_BOTTOMLEFT 7
#define WMSZ_BOTTOMRIGHT 8

// WM_GETMINMAXINFO: the sizes a window may take; the handler changes what it wants. ptMaxSize and
// ptMaxPosition are the maximised window's, relative to the monitor's work area.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};
typedef MINMAXINFO* LPMINMAXINFO;

#define WS_EX_LAYERED 0x00080000
#define WS_EX_APPWINDOW 0x00040000
#define LWA_COLORKEY 0x00000001
#define LWA_ALPHA 0x00000002

// Non-client areas. WM_NCCALCSIZE (wParam FALSE) gives the window rectangle in lParam, as a RECT that is
// the first of NCCALCSIZE_PARAMS's rectangles; the handler moves it in to the client area. It is asked at
// creation and again on SWP_FRAMECHANGED. Child windows with a frame (border, caption, client edge, or
// what their handler takes) show it around the client area; WM_NCPAINT paints it through GetWindowDC after
// the default painting (border, caption with title, system-menu button and close box). WM_NCHITTEST tells
// what part of the window lies under a screen point: a window that answers HTCAPTION for client points is
// dragged by them. A press on the caption (WM_NCLBUTTONDOWN with HTCAPTION, also when the window sends it
// to itself) starts the move loop, on a sizing border the size loop.
#define WM_NCHITTEST 0x0084
#define WM_NCPAINT 0x0085
#define WM_NCMOUSEMOVE 0x00A0
#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCLBUTTONDBLCLK 0x00A3
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_NCMBUTTONDOWN 0x00A7
#define WM_NCMBUTTONUP 0x00A8
#define WM_NCMBUTTONDBLCLK 0x00A9
#define HTERROR (-2)
#define HTTRANSPARENT (-1)
#define HTNOWHERE 0
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTMENU 5
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTMINBUTTON 8
#define HTMAXBUTTON 9
#define HTLEFT 10
#define HTRIGHT 11
#define HTTOP 12
#define HTTOPLEFT 13
#define HTTOPRIGHT 14
#define HTBOTTOM 15
#define HTBOTTOMLEFT 16
#define HTBOTTOMRIGHT 17
#define HTBORDER 18
#define HTCLOSE 20
struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS* lppos;
};
typedef NCCALCSIZE_PARAMS* LPNCCALCSIZE_PARAMS;
// The window's system menu (windows with WS_SYSMENU): the system's items, to which the program may add
// its own; a choice arrives as WM_SYSCOMMAND with the item's id. bRevert drops the window's copy.
HMENU GetSystemMenu(HWND hWnd, BOOL bRevert);

// Screens.
QM_DECLARE_HANDLE(HMONITOR);
#define MONITOR_DEFAULTTONULL 0x00000000
#define MONITOR_DEFAULTTOPRIMARY 0x00000001
#define MONITOR_DEFAULTTONEAREST 0x00000002
#define MONITORINFOF_PRIMARY 0x00000001
struct MONITORINFO {
  DWORD cbSize;
  RECT rcMonitor;
  RECT rcWork;
  DWORD dwFlags;
};
typedef MONITORINFO* LPMONITORINFO;
#define SPI_GETWORKAREA 0x0030

// Deferred placement: the moves collected are carried out together by EndDeferWindowPos.
QM_DECLARE_HANDLE(HDWP);

// The placement record of a window; FALSE for a handle that names no window or a length other than 44.
// The normal rectangle stays the restored window's while the window is maximised or minimised.
BOOL GetWindowPlacement(HWND hWnd, WINDOWPLACEMENT* lpwndpl);
// Applies a record: the normal rectangle, the minimised position when WPF_SETMINPOSITION, the maximised
// position, then the show command. A maximised or minimised window does not move when only its normal
// rectangle changes: that rectangle is where SW_RESTORE puts it.
BOOL SetWindowPlacement(HWND hWnd, const WINDOWPLACEMENT* lpwndpl);
// x, y, cx, cy describe the window rectangle. The handler of WM_WINDOWPOSCHANGING may change the record;
// a window that can be sized by the user is kept within WM_GETMINMAXINFO's tracking sizes. The default
// handling of WM_WINDOWPOSCHANGED sends WM_MOVE and WM_SIZE when the client area moved or changed size.
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int X, int Y, int cx, int cy, UINT uFlags);
BOOL MoveWindow(HWND hWnd, int X, int Y, int nWidth, int nHeight, BOOL bRepaint);
HDWP BeginDeferWindowPos(int nNumWindows);
// Returns the handle to go on with; null (and the whole set dropped) when the window does not exist.
HDWP DeferWindowPos(HDWP hWinPosInfo, HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy, UINT uFlags);
BOOL EndDeferWindowPos(HDWP hWinPosInfo);
BOOL BringWindowToTop(HWND hWnd);
// The window of the process that is active; SetForegroundWindow activates the top-level window.
BOOL SetForegroundWindow(HWND hWnd);
HWND GetForegroundWindow();
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hWnd);
BOOL IsIconic(HWND hWnd);
BOOL IsZoomed(HWND hWnd);
// The window rectangle on the screen; the client rectangle from (0, 0).
BOOL GetWindowRect(HWND hWnd, LPRECT lpRect);
BOOL GetClientRect(HWND hWnd, LPRECT lpRect);
// Relations (GW_*): for top-level windows GW_HWNDFIRST, GW_HWNDNEXT (the next one down) and the others
// follow the stacking order, for child windows their parent's list of children.
HWND GetWindow(HWND hWnd, UINT uCmd);
#define GetNextWindow(hWnd, wCmd) GetWindow(hWnd, wCmd)

// The window rectangle a client rectangle needs for the styles (a menu bar when bMenu); from the metrics.
BOOL AdjustWindowRect(LPRECT lpRect, DWORD dwStyle, BOOL bMenu);
BOOL AdjustWindowRectEx(LPRECT lpRect, DWORD dwStyle, BOOL bMenu, DWORD dwExStyle);

// The opacity (bAlpha, with LWA_ALPHA) of a WS_EX_LAYERED window; it shows where a compositing manager
// runs. The colour key is kept and given back, but not shown.
BOOL SetLayeredWindowAttributes(HWND hwnd, COLORREF crKey, BYTE bAlpha, DWORD dwFlags);
BOOL GetLayeredWindowAttributes(HWND hwnd, COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags);

// The window's menu bar (top-level windows): its height belongs to the non-client frame. A window keeps
// the handle only; the caller owns the menu.
HMENU GetMenu(HWND hWnd);
BOOL SetMenu(HWND hWnd, HMENU hMenu);
BOOL DrawMenuBar(HWND hWnd);

// Screens. A rectangle lies on no monitor when it meets none of the screens' rectangles; DEFAULTTONEAREST
// and DEFAULTTOPRIMARY then answer the nearest or the primary screen.
HMONITOR MonitorFromRect(LPCRECT lprc, DWORD dwFlags);
HMONITOR MonitorFromPoint(POINT pt, DWORD dwFlags);
HMONITOR MonitorFromWindow(HWND hwnd, DWORD dwFlags);
BOOL GetMonitorInfo(HMONITOR hMonitor, LPMONITORINFO lpmi);
// SPI_GETWORKAREA: the primary screen's work area into the RECT at pvParam. FALSE for other actions.
BOOL SystemParametersInfo(UINT uiAction, UINT uiParam, void* pvParam, UINT fWinIni);
// The desktop: a window whose client rectangle is the primary screen. It cannot be moved or destroyed.
HWND GetDesktopWindow();
// The visible window of the process under a screen point (the deepest child, not a disabled one's
// children); null when none is there.
HWND WindowFromPoint(POINT Point);
// The child of hWndParent under a point of its client area (hidden and disabled ones included), the
// parent itself when no child is there, null when the point is outside the parent.
HWND ChildWindowFromPoint(HWND hWndParent, POINT Point);

// The pointer. SetCursorPos moves it (and the windows under it see the move). ClipCursor confines it to a
// screen rectangle only while the calling thread's capture lasts or a move or size loop runs: confining
// takes the pointer from every other program, so the confinement ends with the capture or the loop (null
// lifts it at once). GetClipCursor answers the confinement, or the virtual screen when there is none.
BOOL SetCursorPos(int X, int Y);
BOOL ClipCursor(const RECT* lpRect);
BOOL GetClipCursor(LPRECT lpRect);

// Message-map entries of the placement messages, with the framework's handler signatures.
namespace qm_sig {
template <auto F, class = QmClassOf<F>>
LRESULT move(CCmdTarget* t, const QmMsgCall& c) {
  (QmTargetOf<F>(t)->*F)(static_cast<SHORT>(LOWORD(c.lParam)), static_cast<SHORT>(HIWORD(c.lParam)));
  return 0;
}
template <auto F, class = QmClassOf<F>>
LRESULT windowPos(CCmdTarget* t, const QmMsgCall& c) {
  (QmTargetOf<F>(t)->*F)(reinterpret_cast<WINDOWPOS*>(c.lParam));
  return 0;
}
template <auto F, class = QmClassOf<F>>
LRESULT minMax(CCmdTarget* t, const QmMsgCall& c) {
  (QmTargetOf<F>(t)->*F)(reinterpret_cast<MINMAXINFO*>(c.lParam));
  return 0;
}
template <auto F, class = QmClassOf<F>>
LRESULT showWindow(CCmdTarget* t, const QmMsgCall& c) {
  (QmTargetOf<F>(t)->*F)(static_cast<BOOL>(c.wParam), static_cast<UINT>(c.lParam));
  return 0;
}
template <auto F, class = QmClassOf<F>>
LRESULT activate(CCmdTarget* t, const QmMsgCall& c) {
  (QmTargetOf<F>(t)->*F)(static_cast<UINT>(LOWORD(c.wParam)), WndFromHandle(reinterpret_cast<HWND>(c.lParam)),
                         static_cast<BOOL>(HIWORD(c.wParam) != 0));
  return 0;
}
template <auto F, class = QmClassOf<F>>
LRESULT activateApp(CCmdTarget* t, const QmMsgCall& c) {
  (QmTargetOf<F>(t)->*F)(static_cast<BOOL>(c.wParam), static_cast<DWORD>(c.lParam));
  return 0;
}
template <auto F, class = QmClassOf<F>>
LRESULT sysCommand(CCmdTarget* t, const QmMsgCall& c) {
  (QmTargetOf<F>(t)->*F)(static_cast<UINT>(c.wParam), c.lParam);
  return 0;
}
template <auto F, class = QmClassOf<F>>
LRESULT ncCalcSize(CCmdTarget* t, const QmMsgCall& c) {
  (QmTargetOf<F>(t)->*F)(static_cast<BOOL>(c.wParam), reinterpret_cast<NCCALCSIZE_PARAMS*>(c.lParam));
  return 0;
}
template <auto F, class = QmClassOf<F>>
LRESULT ncHitTest(CCmdTarget* t, const QmMsgCall& c) {
  return (QmTargetOf<F>(t)->*F)(CPoint(c.lParam));
}
template <auto F, class = QmClassOf<F>>
LRESULT ncMouse(CCmdTarget* t, const QmMsgCall& c) {
  (QmTargetOf<F>(t)->*F)(static_cast<UINT>(c.wParam), CPoint(c.lParam));
  return 0;
}
template <auto F, class = QmClassOf<F>>
LRESULT sizing(CCmdTarget* t, const QmMsgCall& c) {
  (QmTargetOf<F>(t)->*F)(static_cast<UINT>(c.wParam), reinterpret_cast<LPRECT>(c.lParam));
  return TRUE;
}
}  // namespace qm_sig
#define ON_WM_MOVE() QM_ON_MSG(WM_MOVE, move, OnMove)
#define ON_WM_WINDOWPOSCHANGING() QM_ON_MSG(WM_WINDOWPOSCHANGING, windowPos, OnWindowPosChanging)
#define ON_WM_WINDOWPOSCHANGED() QM_ON_MSG(WM_WINDOWPOSCHANGED, windowPos, OnWindowPosChanged)
#define ON_WM_GETMINMAXINFO() QM_ON_MSG(WM_GETMINMAXINFO, minMax, OnGetMinMaxInfo)
#define ON_WM_SHOWWINDOW() QM_ON_MSG(WM_SHOWWINDOW, showWindow, OnShowWindow)
#define ON_WM_ACTIVATE() QM_ON_MSG(WM_ACTIVATE, activate, OnActivate)
#define ON_WM_ACTIVATEAPP() QM_ON_MSG(WM_ACTIVATEAPP, activateApp, OnActivateApp)
#define ON_WM_SYSCOMMAND() QM_ON_MSG(WM_SYSCOMMAND, sysCommand, OnSysCommand)
#define ON_WM_SIZING() QM_ON_MSG(WM_SIZING, sizing, OnSizing)
#define ON_WM_MOVING() QM_ON_MSG(WM_MOVING, sizing, OnMoving)
#define ON_WM_NCCALCSIZE() QM_ON_MSG(WM_NCCALCSIZE, ncCalcSize, OnNcCalcSize)
#define ON_WM_NCPAINT() QM_ON_MSG(WM_NCPAINT, v, OnNcPaint)
#define ON_WM_NCHITTEST() QM_ON_MSG(WM_NCHITTEST, ncHitTest, OnNcHitTest)
#define ON_WM_NCLBUTTONDOWN() QM_ON_MSG(WM_NCLBUTTONDOWN, ncMouse, OnNcLButtonDown)
#define ON_WM_NCLBUTTONDBLCLK() QM_ON_MSG(WM_NCLBUTTONDBLCLK, ncMouse, OnNcLButtonDblClk)
#define ON_WM_ENTERSIZEMOVE() QM_ON_MSG(WM_ENTERSIZEMOVE, v, OnEnterSizeMove)
#define ON_WM_EXITSIZEMOVE() QM_ON_MSG(WM_EXITSIZEMOVE, v, OnExitSizeMove)
