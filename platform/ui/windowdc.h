// Painting windows: the device contexts of a window and the update region.
//
// Every window draws on an image of its client area that it keeps between paints; the screen shows that
// image. WM_PAINT handlers draw into it through CPaintDC (BeginPaint/EndPaint), other code at any time
// through CClientDC (GetDC/ReleaseDC), and what was drawn stays until it is drawn over. When the window's
// size changes the image keeps its pixels where they still fit and the whole client area becomes invalid.
//
// The update region collects what InvalidateRect asks for. WM_PAINT comes when the toolkit next paints
// the window, or at once with UpdateWindow; BeginPaint takes the region (rcPaint is its bounding
// rectangle, drawing is clipped to it), empties it, and, when an invalidation asked for erasing, first
// sends WM_ERASEBKGND with the paint context in wParam. The default erase fills the client area with the
// window's background (COLOR_3DFACE for dialogs, COLOR_WINDOW for other windows). The default WM_PAINT
// handling validates the region.
//
// Contexts of the system's controls that draw themselves draw on that image too, which the control's
// own drawing hides; owner-drawn buttons show it (their DRAWITEMSTRUCT carries a context on it).
//
// UI thread only.
#pragma once

#include "platform/ui/dc.h"
#include "platform/ui/window.h"

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;  // TRUE when the background still has to be erased (WM_ERASEBKGND answered 0)
  RECT rcPaint;
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};
typedef PAINTSTRUCT* LPPAINTSTRUCT;

// Null (and no painting) for a handle that names no window.
HDC BeginPaint(HWND hWnd, LPPAINTSTRUCT lpPaint);
BOOL EndPaint(HWND hWnd, const PAINTSTRUCT* lpPaint);
// A context on the client area; GetWindowDC one whose origin is the window's top-left corner (for a
// top-level window the frame around the client area belongs to the window manager). Give it back with
// ReleaseDC, which shows what was drawn.
HDC GetDC(HWND hWnd);
HDC GetWindowDC(HWND hWnd);
int ReleaseDC(HWND hWnd, HDC hDC);
// Rectangles in client coordinates; null means the whole client area.
BOOL InvalidateRect(HWND hWnd, const RECT* lpRect, BOOL bErase);
BOOL ValidateRect(HWND hWnd, const RECT* lpRect);
// Sends WM_PAINT at once when the window is visible and its update region is not empty.
BOOL UpdateWindow(HWND hWnd);
// The update region's bounding rectangle (empty when there is nothing to paint); TRUE when it is not
// empty. With bErase the background is erased first, as BeginPaint would.
BOOL GetUpdateRect(HWND hWnd, LPRECT lpRect, BOOL bErase);

// Update regions as regions (client coordinates). GetUpdateRgn copies the window's into hRgn and answers
// its kind (NULLREGION, SIMPLEREGION, COMPLEXREGION; ERROR for a bad handle).
BOOL InvalidateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);
BOOL ValidateRgn(HWND hWnd, HRGN hRgn);
int GetUpdateRgn(HWND hWnd, HRGN hRgn, BOOL bErase);

// RedrawWindow: the update rectangle or region (null both: the client area) is invalidated or validated;
// RDW_FRAME has the non-client area painted (WM_NCPAINT) with the next paint; RDW_ALLCHILDREN takes the
// child windows along (RDW_NOCHILDREN none); RDW_UPDATENOW paints at once, RDW_ERASENOW erases at once.
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800
BOOL RedrawWindow(HWND hWnd, const RECT* lprcUpdate, HRGN hrgnUpdate, UINT flags);

// Scrolling the client area's pixels by (dx, dy): the part lpRect (null: the whole client area, and the
// child windows move along) moves, only pixels inside the clip rectangle change, the update region moves
// with them, and the strip the move uncovers becomes invalid (erased first). ScrollWindowEx returns the
// uncovered region's kind and gives it in hrgnUpdate and prcUpdate; it invalidates only with SW_INVALIDATE
// and moves children only with SW_SCROLLCHILDREN.
#define SW_SCROLLCHILDREN 0x0001
#define SW_INVALIDATE 0x0002
#define SW_ERASE 0x0004
BOOL ScrollWindow(HWND hWnd, int XAmount, int YAmount, const RECT* lpRect, const RECT* lpClipRect);
int ScrollWindowEx(HWND hWnd, int dx, int dy, const RECT* prcScroll, const RECT* prcClip, HRGN hrgnUpdate,
                   LPRECT prcUpdate, UINT flags);

// WM_SETREDRAW with FALSE stops a window's painting (its invalid parts are kept), with TRUE lets it paint
// again.
#define WM_SETREDRAW 0x000B

class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* pWnd);
  ~CPaintDC() override;
  PAINTSTRUCT m_ps{};

 protected:
  HWND m_hWnd;
};

class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* pWnd);
  ~CClientDC() override;

 protected:
  HWND m_hWnd;
};

class CWindowDC : public CDC {
 public:
  explicit CWindowDC(CWnd* pWnd);
  ~CWindowDC() override;

 protected:
  HWND m_hWnd;
};
