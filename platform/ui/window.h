// CWnd and the window functions of the system: creation, parent and child, styles, visibility, focus,
// capture, text, geometry, painting requests, destruction, sending and posting messages, timers,
// registered messages, keyboard state and cursors.
//
// Threading: windows are created, used and destroyed on the UI thread (the thread that started the
// toolkit). PostMessage and SendMessage may be called from any thread: a posted message is queued to the
// UI thread; a message sent from another thread waits until a loop of the UI thread has handled it.
//
// The queue. The toolkit's input, paint requests and timer ticks become messages in the UI thread's queue
// (platform/base/msgqueue.h, which gives their order); a window procedure receives them only through the
// DispatchMessage of whichever loop takes them: CWinThread::Run, a modal loop, or a loop of the suite's
// own (GetMessage or PeekMessage, TranslateMessage, DispatchMessage).
//
// Text crosses this interface as Windows-1252 bytes; the conversion to the toolkit's UTF-16 happens inside.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/geometry.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/windowclass.h"
#include "platform/ui/windowdefs.h"

class CDataExchange;
class CFont;
class CMenu;
class CRgn;
struct PAINTSTRUCT;
struct WINDOWPLACEMENT;
struct WINDOWPOS;
struct MINMAXINFO;
struct NCCALCSIZE_PARAMS;

class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
 public:
  CWnd() = default;
  // Destroys the window if it still exists (the derived part of the object is already gone then, so
  // WM_DESTROY reaches only CWnd's handling).
  virtual ~CWnd();
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND m_hWnd = nullptr;
  operator HWND() const { return m_hWnd; }
  // Null when called through a null pointer, as the framework allowed.
  HWND GetSafeHwnd() const;

  // The CWnd attached to a handle; null for a handle that names no live window.
  static CWnd* FromHandle(HWND hWnd);
  static CWnd* FromHandlePermanent(HWND hWnd) { return FromHandle(hWnd); }
  BOOL Attach(HWND hWndNew);
  HWND Detach();

  // Creation. The class name picks the kind of window: "BUTTON", "EDIT", "STATIC", "LISTBOX", "COMBOBOX",
  // "SCROLLBAR" make the system's controls; a registered class (windowclass.h) a window of that class;
  // any other name (or null) makes a plain window that gets painting, mouse and keyboard as messages. Child windows (WS_CHILD) need a parent and take nID as
  // their control id; rect is in the parent's client coordinates, or on the screen for top-level windows.
  // FALSE when PreCreateWindow refuses, the parent is missing, or OnCreate returns -1.
  virtual BOOL Create(LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                      CWnd* pParentWnd, UINT nID, void* pContext = nullptr);
  virtual BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle,
                        const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam = nullptr);
  BOOL CreateEx(DWORD dwExStyle, LPCSTR lpszClassName, LPCSTR lpszWindowName, DWORD dwStyle, int x, int y,
                int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu, LPVOID lpParam = nullptr);
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  // Sends WM_DESTROY to the window and then its children, destroys them, and ends with WM_NCDESTROY, whose
  // default handling detaches the object and calls PostNcDestroy.
  virtual BOOL DestroyWindow();

  // Family.
  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* pWndNewParent);
  CWnd* GetOwner() const;
  void SetOwner(CWnd* pOwnerWnd);
  CWnd* GetTopLevelParent() const;
  CWnd* GetWindow(UINT nCmd) const;
  CWnd* GetDlgItem(int nID) const;
  BOOL IsChild(const CWnd* pWnd) const;
  int GetDlgCtrlID() const;
  int SetDlgCtrlID(int nID);

  // Styles.
  DWORD GetStyle() const;
  DWORD GetExStyle() const;
  // With nFlags, SetWindowPos follows with those flags (SWP_FRAMECHANGED recalculates the frame).
  BOOL ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  BOOL ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags = 0);
  CString GetClassName() const;

  // State.
  BOOL ShowWindow(int nCmdShow);
  BOOL IsWindowVisible() const;
  BOOL EnableWindow(BOOL bEnable = TRUE);
  BOOL IsWindowEnabled() const;
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetCapture();
  static CWnd* GetCapture();
  BOOL IsIconic() const;
  BOOL IsZoomed() const;

  // The font the window draws its text with (WM_SETFONT, WM_GETFONT); GetFont gives a temporary object,
  // null when the window has no font of its own.
  void SetFont(CFont* pFont, BOOL bRedraw = TRUE);
  CFont* GetFont() const;

  // Text.
  void SetWindowText(LPCSTR lpszString);
  int GetWindowText(LPSTR lpszStringBuf, int nMaxCount) const;
  void GetWindowText(CString& rString) const;
  int GetWindowTextLength() const;

  // Geometry. Client coordinates start at the client area's top-left corner; window rectangles are in
  // screen coordinates.
  void GetClientRect(LPRECT lpRect) const;
  void GetWindowRect(LPRECT lpRect) const;
  void MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint = TRUE);
  void MoveWindow(LPCRECT lpRect, BOOL bRepaint = TRUE);
  BOOL SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags);
  void ClientToScreen(LPPOINT lpPoint) const;
  void ClientToScreen(LPRECT lpRect) const;
  void ScreenToClient(LPPOINT lpPoint) const;
  void ScreenToClient(LPRECT lpRect) const;
  void CenterWindow(CWnd* pAlternateOwner = nullptr);
  // Placement, stacking, activation, menu bar and opacity (windowplace.h).
  BOOL GetWindowPlacement(WINDOWPLACEMENT* lpwndpl) const;
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* lpwndpl);
  void BringWindowToTop();
  BOOL SetForegroundWindow();
  static CWnd* GetForegroundWindow();
  static CWnd* GetActiveWindow();
  CWnd* SetActiveWindow();
  static CWnd* WindowFromPoint(POINT point);
  CWnd* ChildWindowFromPoint(POINT point) const;
  // Tips over the window's child controls (controlextra.h): a tip window of the window's own shows them,
  // asking the window for each text with TTN_NEEDTEXT (idFrom the control's handle, TTF_IDISHWND).
  BOOL EnableToolTips(BOOL bEnable = TRUE);
  CMenu* GetMenu() const;
  BOOL SetMenu(CMenu* pMenu);
  void DrawMenuBar();
  CMenu* GetSystemMenu(BOOL bRevert) const;
  BOOL SetLayeredWindowAttributes(COLORREF crKey, BYTE bAlpha, DWORD dwFlags);
  BOOL GetLayeredWindowAttributes(COLORREF* pcrKey, BYTE* pbAlpha, DWORD* pdwFlags) const;

  // Painting requests: WM_PAINT follows from the event loop, or at once with UpdateWindow (windowdc.h).
  void Invalidate(BOOL bErase = TRUE);
  void InvalidateRect(LPCRECT lpRect, BOOL bErase = TRUE);
  void ValidateRect(LPCRECT lpRect);
  void UpdateWindow();
  BOOL GetUpdateRect(LPRECT lpRect, BOOL bErase = FALSE);
  BOOL RedrawWindow(LPCRECT lpRectUpdate = nullptr, CRgn* prgnUpdate = nullptr,
                    UINT flags = 0x0001 | 0x0100 | 0x0004);  // RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE
  void InvalidateRgn(CRgn* pRgn, BOOL bErase = TRUE);
  void ValidateRgn(CRgn* pRgn);
  int GetUpdateRgn(CRgn* pRgn, BOOL bErase = FALSE);
  void ScrollWindow(int xAmount, int yAmount, LPCRECT lpRect = nullptr, LPCRECT lpClipRect = nullptr);
  int ScrollWindowEx(int dx, int dy, LPCRECT lpRectScroll, LPCRECT lpRectClip, CRgn* prgnUpdate, LPRECT lpRectUpdate,
                     UINT flags);
  void SetRedraw(BOOL bRedraw = TRUE);
  // Device contexts on the window's client area (windowdc.h); temporary objects, as CDC::FromHandle's.
  CDC* GetDC();
  CDC* GetWindowDC();
  int ReleaseDC(CDC* pDC);
  CDC* BeginPaint(PAINTSTRUCT* lpPaint);
  void EndPaint(const PAINTSTRUCT* lpPaint);

  // Messages.
  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  LRESULT SendDlgItemMessage(int nID, UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  void SendMessageToDescendants(UINT message, WPARAM wParam = 0, LPARAM lParam = 0, BOOL bDeep = TRUE);
  UINT_PTR SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer = nullptr);
  BOOL KillTimer(UINT_PTR nIDEvent);

  // Dialog item helpers, on any window with children.
  void SetDlgItemText(int nID, LPCSTR lpszString);
  int GetDlgItemText(int nID, LPSTR lpStr, int nMaxCount) const;
  int GetDlgItemText(int nID, CString& rString) const;
  void SetDlgItemInt(int nID, UINT nValue, BOOL bSigned = TRUE);
  UINT GetDlgItemInt(int nID, BOOL* lpTrans = nullptr, BOOL bSigned = TRUE) const;
  void CheckDlgButton(int nIDButton, UINT nCheck);
  UINT IsDlgButtonChecked(int nIDButton) const;
  void CheckRadioButton(int nIDFirstButton, int nIDLastButton, int nIDCheckButton);
  // The control with WS_TABSTOP (visible and enabled) after pWndCtl in tab order, or before it, wrapping
  // round; without pWndCtl the first (the last) one. Null when the window has none.
  CWnd* GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious = FALSE) const;

  // The window's own scroll bars (nBar SB_HORZ or SB_VERT; SB_BOTH where both may be meant). A bar shows
  // while its range lets the page scroll (or, with SIF_DISABLENOSCROLL, stays disabled) and the style bit
  // WS_HSCROLL/WS_VSCROLL follows it; a window created with the style starts with the range 0 to 100.
  // Positions are kept within nMin .. nMax - max(nPage - 1, 0). The user's actions arrive as WM_HSCROLL/
  // WM_VSCROLL (SB_* code, position for SB_THUMBTRACK/SB_THUMBPOSITION, no scroll bar window); the position
  // changes only when the window sets it.
  int SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL bRedraw = TRUE);
  BOOL GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask = SIF_ALL) const;
  int SetScrollPos(int nBar, int nPos, BOOL bRedraw = TRUE);
  int GetScrollPos(int nBar) const;
  void SetScrollRange(int nBar, int nMinPos, int nMaxPos, BOOL bRedraw = TRUE);
  void GetScrollRange(int nBar, LPINT lpMinPos, LPINT lpMaxPos) const;
  int GetScrollLimit(int nBar) const;
  void ShowScrollBar(UINT nBar, BOOL bShow = TRUE);
  // Arrows cannot be disabled one at a time here: any ESB_DISABLE_* flag disables the whole bar.
  BOOL EnableScrollBar(int nSBFlags, UINT nArrowFlags = ESB_ENABLE_BOTH);

  // Data exchange: UpdateData(FALSE) fills the controls, UpdateData(TRUE) reads and validates them; FALSE
  // when a value failed (the user has been told and the control has the focus).
  BOOL UpdateData(BOOL bSaveAndValidate = TRUE);
  virtual void DoDataExchange(CDataExchange* pDX) {}

  // Makes this object the window's CWnd, so that its message map handles the window's messages; then
  // PreSubclassWindow runs.
  BOOL SubclassWindow(HWND hWnd);
  BOOL SubclassDlgItem(UINT nID, CWnd* pParent);
  // Called once the object has been attached by SubclassWindow or SubclassDlgItem: the window and its
  // children exist (a class attaches its own objects to them here). Nothing by default.
  virtual void PreSubclassWindow() {}
  HWND UnsubclassWindow() { return Detach(); }

  // A message box owned by this window; the caption is the application's name when none is given.
  int MessageBox(LPCSTR lpszText, LPCSTR lpszCaption = nullptr, UINT nType = 0);

  // A modeless dialog window for this object from a template in memory (the dialog bars' way); FALSE
  // when the template cannot be used.
  //
  // ExecuteDlgInit fills the children from the DLGINIT resource of that name (the resource handle's module)
  // or from such data in memory: list and combo box strings are added in order. TRUE when there is no data
  // or every string went in; FALSE when a control is missing or refused one.
  BOOL CreateDlgIndirect(const void* lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst = nullptr);
  BOOL ExecuteDlgInit(LPCSTR lpszResourceName);
  BOOL ExecuteDlgInit(LPVOID lpResource);

  // Lays out control bars: the children with ids nIDFirst..nIDLast take their part of the client area
  // (WM_SIZEPARENT, frame.h) and the child nIDLeftOver gets the rest. reposQuery only computes the rest
  // into lpRectParam; reposExtra lays out inside lpRectParam's borders.
  enum RepositionFlags { reposDefault = 0, reposQuery = 1, reposExtra = 2 };
  void RepositionBars(UINT nIDFirst, UINT nIDLast, UINT nIDLeftOver, UINT nFlag = reposDefault,
                      LPRECT lpRectParam = nullptr, LPCRECT lpRectClient = nullptr, BOOL bStretch = TRUE);
  // The nearest frame window above this one (frame.h), or null.
  class CFrameWnd* GetParentFrame() const;

  // Asks each child control for its command state through CCmdUI, with pTarget answering.
  void UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler);

  // The modal loop used by dialogs: takes and dispatches the thread's messages until EndModalLoop, and
  // returns its result. While the queue is empty it sends WM_ENTERIDLE to the owner (unless
  // MLF_NOIDLEMSG) and WM_KICKIDLE to the window until that returns FALSE (unless MLF_NOKICKIDLE); with
  // MLF_SHOWONIDLE the window is shown then. A WM_QUIT taken here ends the loop with -1 and is posted
  // again for the loops outside.
  virtual int RunModalLoop(DWORD dwFlags = 0);
  virtual void EndModalLoop(int nResult);
  BOOL ContinueModal() const { return m_bContinueModal; }

  // Message processing. OnCmdMsg tries the window's own map; commands (ids 0x8000 to 0xEFFF, and their
  // update requests) that it does not handle go on to the parent windows and then to the application.
  BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, void* pHandlerInfo) override;
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  virtual BOOL PreTranslateMessage(MSG* pMsg);
  virtual void PostNcDestroy() {}
  // Hands the message being handled to DefWindowProc and returns its result.
  LRESULT Default();
  static const MSG* GetCurrentMessage();

  // Default handlers of the messages, for derived classes to call.
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  afx_msg void OnNcDestroy();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
  afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  // The wheel: pt in screen coordinates; answers the default handling's result.
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnClose();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  // Which keys the window handles itself inside a dialog (DLGC_*); the class's answer by default.
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  // Colours of a child control (or of a dialog, nCtlColor CTLCOLOR_DLG) before it is drawn: set the text
  // and background colours on pDC and return the brush for the rest of the background; null for the
  // defaults.
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
  afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
  afx_msg void OnMeasureItem(int nIDCtl, LPMEASUREITEMSTRUCT lpMeasureItemStruct);
  // Placement and non-client messages (windowplace.h).
  afx_msg void OnMove(int x, int y);
  afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
  afx_msg void OnWindowPosChanged(WINDOWPOS* lpwndpos);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* lpMMI);
  afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
  afx_msg void OnActivateApp(BOOL bActive, DWORD dwThreadID);
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnSizing(UINT fwSide, LPRECT pRect);
  afx_msg void OnMoving(UINT fwSide, LPRECT pRect);
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  afx_msg void OnNcPaint();
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
  afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point);

 protected:
  // The climb of OnCmdMsg: the parents (each with its own OnCmdMsg) and then the application, for commands
  // and their update requests; not while a climb or a frame's routing is already under way.
  BOOL RouteCmdToParents(UINT nID, int nCode, void* pExtra, void* pHandlerInfo);
  // Reflected notifications reach the control's own map with the reflected message in the code's high word.
  BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult);
  static BOOL ReflectLastMsg(HWND hWndChild, LRESULT* pResult = nullptr);
  // The first QmSig_message entry of the maps for the message; null when there is none.
  const AFX_MSGMAP_ENTRY* FindMessageHandler(UINT message) const;

  BOOL m_bContinueModal = FALSE;
  int m_nModalResult = -1;

  DECLARE_MESSAGE_MAP()
};

// The system's window functions over handles.
LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
// Queues the message to the window's thread; FALSE (last error ERROR_INVALID_WINDOW_HANDLE) when the
// handle names no window.
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL IsWindow(HWND hWnd);
// Scroll bars of a window (SB_HORZ, SB_VERT) or of a scroll bar control (SB_CTL), as the CWnd members.
int SetScrollInfo(HWND hWnd, int nBar, LPCSCROLLINFO lpsi, BOOL bRedraw);
BOOL GetScrollInfo(HWND hWnd, int nBar, LPSCROLLINFO lpsi);
int SetScrollPos(HWND hWnd, int nBar, int nPos, BOOL bRedraw);
int GetScrollPos(HWND hWnd, int nBar);
BOOL SetScrollRange(HWND hWnd, int nBar, int nMinPos, int nMaxPos, BOOL bRedraw);
BOOL GetScrollRange(HWND hWnd, int nBar, LPINT lpMinPos, LPINT lpMaxPos);
// ShowScrollBar also shows and hides a multi-line edit's vertical bar (SB_VERT), as WS_VSCROLL would.
BOOL ShowScrollBar(HWND hWnd, int wBar, BOOL bShow);
BOOL EnableScrollBar(HWND hWnd, UINT wSBflags, UINT wArrows);
HWND GetParent(HWND hWnd);
HWND GetDlgItem(HWND hDlg, int nID);
int GetDlgCtrlID(HWND hWnd);
BOOL DestroyWindow(HWND hWnd);
HWND GetFocus();
HWND SetFocus(HWND hWnd);
// Mouse messages go to the capturing window, in its client coordinates, wherever the pointer is. The
// window losing the capture gets WM_CAPTURECHANGED (lParam the window gaining it); it gets WM_CANCELMODE
// first when a menu or a modal dialog opens or the application is deactivated.
HWND SetCapture(HWND hWnd);
HWND GetCapture();
BOOL ReleaseCapture();
BOOL EnableWindow(HWND hWnd, BOOL bEnable);
BOOL IsWindowEnabled(HWND hWnd);
BOOL IsWindowVisible(HWND hWnd);
BOOL ShowWindow(HWND hWnd, int nCmdShow);
BOOL SetWindowText(HWND hWnd, LPCSTR lpString);
int GetWindowText(HWND hWnd, LPSTR lpString, int nMaxCount);
int GetWindowTextLength(HWND hWnd);
LONG GetWindowLong(HWND hWnd, int nIndex);
LONG SetWindowLong(HWND hWnd, int nIndex, LONG dwNewLong);
// A window's timer (hWnd not null, the id given) or a thread timer (hWnd null: a new id is returned). The
// ticks are WM_TIMER messages of the calling thread's queue; with a TIMERPROC, DispatchMessage calls it
// instead of the window's procedure. Periods run on the platform's clock (platform/base/systime.h).
UINT_PTR SetTimer(HWND hWnd, UINT_PTR nIDEvent, UINT uElapse, TIMERPROC lpTimerFunc);
BOOL KillTimer(HWND hWnd, UINT_PTR uIDEvent);
// Makes WM_CHAR (WM_SYSCHAR for system keys) of a key-down message, as Windows-1252 characters, and posts
// them to its window, so that they are taken next. TRUE for key messages.
BOOL TranslateMessage(const MSG* lpMsg);
// Hands a message to its window's procedure (or a WM_TIMER to its TIMERPROC); the result of the procedure.
LRESULT DispatchMessage(const MSG* lpMsg);
#define TranslateMessageA TranslateMessage
#define DispatchMessageA DispatchMessage
// Ids from 0xC000 up, one per name (compared without regard to case) for the life of the process; 0 for
// an empty or null name.
UINT RegisterWindowMessage(LPCSTR lpString);
// Handles the messages that wait for the calling thread, without waiting for more (the loop of
// PeekMessage, PreTranslateMessage, TranslateMessage and DispatchMessage that kept windows alive during
// long work). A WM_QUIT it meets is posted again and ends it.
void PumpWaitingMessages();

// Keyboard state: the high bit (the value is negative) while the key is down. GetKeyState answers as of
// the last input message the thread took from its queue (so inside nested loops too); GetAsyncKeyState
// as of the last input that arrived.
SHORT GetKeyState(int nVirtKey);
SHORT GetAsyncKeyState(int vKey);

// A key pressed (or released, KEYEVENTF_KEYUP) as if typed: queued for the window with the focus like a
// key of the keyboard. The extended-key flag of the message's lParam follows the key itself.
#define KEYEVENTF_EXTENDEDKEY 0x0001
#define KEYEVENTF_KEYUP 0x0002
void keybd_event(BYTE bVk, BYTE bScan, DWORD dwFlags, ULONG_PTR dwExtraInfo);

// Mouse tracking: with TME_LEAVE the window gets one WM_MOUSELEAVE when the pointer leaves it, with
// TME_HOVER one WM_MOUSEHOVER (client position in lParam) when the pointer rests on it for dwHoverTime
// milliseconds (HOVER_DEFAULT: 400); each request gives one message. TME_CANCEL ends the requests named.
#define TME_HOVER 0x00000001
#define TME_LEAVE 0x00000002
#define TME_CANCEL 0x80000000
#define HOVER_DEFAULT 0xFFFFFFFF
struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;
};
typedef TRACKMOUSEEVENT* LPTRACKMOUSEEVENT;
BOOL TrackMouseEvent(LPTRACKMOUSEEVENT lpEventTrack);
#define _TrackMouseEvent TrackMouseEvent

// Cursors. LoadCursor with a null instance gives the system's IDC_* cursors, with a module its CURSOR
// resources (icon.h). SetCursor applies to the window under capture, else to the window that last
// received mouse input; it returns the previous cursor.
HCURSOR LoadCursor(HINSTANCE hInstance, LPCSTR lpCursorName);
HCURSOR SetCursor(HCURSOR hCursor);
HCURSOR GetCursor();
BOOL GetCursorPos(LPPOINT lpPoint);

// Icons. LoadIcon with a null instance gives the system's IDI_* icons, with a module its ICON resources at
// the system size (icon.h); both shared and never destroyed.
HICON LoadIcon(HINSTANCE hInstance, LPCSTR lpIconName);

// Module handles: the module (executable or shared library) that contains an address. Each module gets
// its own handle from QmThisModule(), which is compiled into every module that includes this header.
HINSTANCE QmModuleOfAddress(const void* address);
static inline HINSTANCE QmThisModule() { return QmModuleOfAddress(reinterpret_cast<const void*>(&QmThisModule)); }

#define ERROR_INVALID_WINDOW_HANDLE 1400
#define ERROR_RESOURCE_DATA_NOT_FOUND 1812
#define ERROR_RESOURCE_TYPE_NOT_FOUND 1813
#define ERROR_RESOURCE_NAME_NOT_FOUND 1814
