// System metrics, system colours and the screen's size and resolution, from one source.
//
// Programs see the values of a classic desktop at 96 DPI on a 1920 x 1080 screen until they are changed:
// the window layer may take the real screen's size (UseToolkitScreen), tests set what they need and put
// the defaults back with ResetSystemMetrics. Values that follow from the screen size (SM_CXSCREEN,
// SM_CXFULLSCREEN, ...) follow it unless they were set one by one. Thread-safe.
#pragma once

#include "platform/ui/gdi.h"

#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYCAPTION 4
#define SM_CXBORDER 5
#define SM_CYBORDER 6
#define SM_CXDLGFRAME 7
#define SM_CYDLGFRAME 8
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CXICON 11
#define SM_CYICON 12
#define SM_CXCURSOR 13
#define SM_CYCURSOR 14
#define SM_CYMENU 15
#define SM_CXFULLSCREEN 16
#define SM_CYFULLSCREEN 17
#define SM_CYKANJIWINDOW 18
#define SM_MOUSEPRESENT 19
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
#define SM_DEBUG 22
#define SM_SWAPBUTTON 23
#define SM_CXMIN 28
#define SM_CYMIN 29
#define SM_CXSIZE 30
#define SM_CYSIZE 31
#define SM_CXFRAME 32
#define SM_CYFRAME 33
#define SM_CXMINTRACK 34
#define SM_CYMINTRACK 35
#define SM_CXDOUBLECLK 36
#define SM_CYDOUBLECLK 37
#define SM_CXICONSPACING 38
#define SM_CYICONSPACING 39
#define SM_MENUDROPALIGNMENT 40
#define SM_CMOUSEBUTTONS 43
#define SM_CXFIXEDFRAME SM_CXDLGFRAME
#define SM_CYFIXEDFRAME SM_CYDLGFRAME
#define SM_CXSIZEFRAME SM_CXFRAME
#define SM_CYSIZEFRAME SM_CYFRAME
#define SM_CXEDGE 45
#define SM_CYEDGE 46
#define SM_CXSMICON 49
#define SM_CYSMICON 50
#define SM_CYSMCAPTION 51
#define SM_CXSMSIZE 52
#define SM_CYSMSIZE 53
#define SM_CXMENUSIZE 54
#define SM_CYMENUSIZE 55
#define SM_CXMINIMIZED 57
#define SM_CYMINIMIZED 58
#define SM_CXMAXTRACK 59
#define SM_CYMAXTRACK 60
#define SM_CXMAXIMIZED 61
#define SM_CYMAXIMIZED 62
#define SM_CXDRAG 68
#define SM_CYDRAG 69
#define SM_CXMENUCHECK 71
#define SM_CYMENUCHECK 72
#define SM_XVIRTUALSCREEN 76
#define SM_YVIRTUALSCREEN 77
#define SM_CXVIRTUALSCREEN 78
#define SM_CYVIRTUALSCREEN 79
#define SM_CMONITORS 80
#define SM_CMETRICS 97

#define COLOR_SCROLLBAR 0
#define COLOR_BACKGROUND 1
#define COLOR_DESKTOP COLOR_BACKGROUND
#define COLOR_ACTIVECAPTION 2
#define COLOR_INACTIVECAPTION 3
#define COLOR_MENU 4
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6
#define COLOR_MENUTEXT 7
#define COLOR_WINDOWTEXT 8
#define COLOR_CAPTIONTEXT 9
#define COLOR_ACTIVEBORDER 10
#define COLOR_INACTIVEBORDER 11
#define COLOR_APPWORKSPACE 12
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_BTNSHADOW 16
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_INACTIVECAPTIONTEXT 19
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DDKSHADOW 21
#define COLOR_3DLIGHT 22
#define COLOR_INFOTEXT 23
#define COLOR_INFOBK 24
#define COLOR_HOTLIGHT 26
#define COLOR_GRADIENTACTIVECAPTION 27
#define COLOR_GRADIENTINACTIVECAPTION 28
#define COLOR_MENUHILIGHT 29
#define COLOR_MENUBAR 30
#define COLOR_COUNT 31

int GetSystemMetrics(int index);
DWORD GetSysColor(int index);
// A brush of the system colour, owned by the system: never delete it. It follows SetSysColors.
HBRUSH GetSysColorBrush(int index);
BOOL SetSysColors(int count, const int* elements, const COLORREF* values);

// An OLE colour: an RGB value (high byte 0), or 0x80000000 plus a system colour index.
typedef DWORD OLE_COLOR;
// The RGB value of an OLE colour: an RGB value passes unchanged, a system colour gives that colour's
// current value. Any other form (another high byte, an index past the system colours) is E_INVALIDARG
// with *rgb untouched. The palette is not used (only null is accepted, as no palettes are kept).
HRESULT OleTranslateColor(OLE_COLOR color, HPALETTE palette, COLORREF* rgb);

namespace platform::ui {

// The screen's size in pixels and its resolution in dots per inch (both axes).
void SetScreen(int width, int height, int dpi);
int GetScreenWidth();
int GetScreenHeight();
int GetScreenDpi();
// Fixes one metric to a value until the next ResetSystemMetrics.
void SetSystemMetric(int index, int value);
// Takes size and resolution from the toolkit's primary screen (needs the GUI application).
void UseToolkitScreen();
// The work area of the screen (default: the screen less a task bar of 30 pixels at 96 DPI at the
// bottom); an empty rectangle puts the default back.
void SetWorkArea(const RECT& area);
RECT GetWorkArea();
// Back to the defaults, metrics and colours.
void ResetSystemMetrics();

}  // namespace platform::ui
