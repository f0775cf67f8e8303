// Icons and cursors: the module's ICON and CURSOR resources (each image a device-independent bitmap with
// its AND mask, chosen from the group by size), icons made from bitmaps, and drawing them through their
// masks. Each module loads its own resources; one it lacks gives null with ERROR_RESOURCE_NAME_NOT_FOUND,
// one whose bytes do not hold what their counts say gives null with ERROR_INVALID_DATA.
//
// LoadIcon and LoadCursor (window.h) give the system's icons and cursors for a null instance and these
// resources for a module; both are shared and stay valid while the program runs (DestroyIcon leaves them).
#pragma once

#include "platform/ui/dc.h"
#include "platform/ui/window.h"

struct ICONINFO {
  BOOL fIcon;
  DWORD xHotspot;
  DWORD yHotspot;
  HBITMAP hbmMask;   // monochrome; white where the screen shows through
  HBITMAP hbmColor;  // the colours drawn over the masked screen (XOR)
};
typedef ICONINFO* PICONINFO;

#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#define IMAGE_CURSOR 2
#define LR_DEFAULTCOLOR 0x0000
#define LR_MONOCHROME 0x0001
#define LR_LOADFROMFILE 0x0010
#define LR_DEFAULTSIZE 0x0040
#define LR_SHARED 0x8000
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_DEFAULTSIZE 0x0008

// A bitmap (as LoadBitmap), icon or cursor resource of the module. Icons and cursors come at cx x cy pixels
// (0 for the system size, 32): the group's image nearest that size (the deeper one of two as near),
// stretched to it when none has it. LR_SHARED gives one handle per resource and size that lives as long as
// the program; without it the caller destroys the image. LR_LOADFROMFILE is not supported and gives null.
HANDLE LoadImage(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad);

// An icon or cursor from a mask and a colour bitmap (copied; the caller keeps both). Without a colour
// bitmap the mask is twice as high: the AND mask on top, the XOR image below.
HICON CreateIconIndirect(PICONINFO piconinfo);
// Fills in the icon's hot spot (the centre for icons) and new mask and colour bitmaps the caller deletes.
BOOL GetIconInfo(HICON hIcon, PICONINFO piconinfo);
BOOL GetIconInfo(HCURSOR hCursor, PICONINFO piconinfo);
BOOL DestroyIcon(HICON hIcon);
BOOL DestroyCursor(HCURSOR hCursor);
// Draws the icon at its own size (DrawIcon) or at cx x cy (0: its own size; DI_DEFAULTSIZE: the system
// size): the screen is ANDed with the mask and XORed with the colours. DI_MASK or DI_IMAGE alone draws
// only that part (the image then copied). Positions are logical coordinates of the context; the step and
// the flicker-free brush are not supported (0 and null only).
BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon);
BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                HBRUSH hbrFlickerFreeDraw, UINT diFlags);

// The handle of a cursor as an icon and back (the system uses one type for both).
inline HICON QmIconOfCursor(HCURSOR cursor) { return reinterpret_cast<HICON>(cursor); }
inline HCURSOR QmCursorOfIcon(HICON icon) { return reinterpret_cast<HCURSOR>(icon); }
