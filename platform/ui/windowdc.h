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
