// Window classes registered by the program: a window procedure, class styles, cursor, background brush and
// icon under a name, and windows created from them (CreateWindow, CreateWindowEx, or CWnd::Create with
// the class name).
//
// A window of a registered class hands what its CWnd does not handle to the class's procedure (the
// procedure's own unhandled messages go to DefWindowProc). CS_HREDRAW and CS_VREDRAW make a change of
// width or height invalidate the whole window (without them only the uncovered part becomes invalid);
// the class cursor is set over the window when WM_SETCURSOR reaches the default handling; the class
// brush erases the background in WM_ERASEBKGND's default (none: nothing is erased). Names are compared
// without regard to case and are the process's, whatever module registers them; the system's own
// classes ("BUTTON", "EDIT", ...) count as registered. Only a class with CS_DBLCLKS gets double clicks.
//
// Windows made on a thread other than the main one have no widget: they are hidden, belong to that thread
// (only it destroys them; they go when it ends) and get their posted and sent messages and their timers
// through its loop. A visible one, or a child of a main-thread window, cannot be made there (null with
// ERROR_NOT_SUPPORTED, reported through platform::ReportFault), nor can such a window be shown later;
// except a dialog of a user-interface thread started with AfxBeginThread from a run-time class: the
// thread's note program (quilmara-note, beside the programs) shows it from its template, title and control
// texts, disabled, without owner, centred on the screen, until it is destroyed or the thread ends.
#pragma once

#include "platform/ui/windowdefs.h"

#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define CS_CLASSDC 0x0040
#define CS_SAVEBITS 0x0800

#define ERROR_CLASS_ALREADY_EXISTS 1410
#define ERROR_CLASS_DOES_NOT_EXIST 1411
#define ERROR_CLASS_HAS_WINDOWS 1412

struct WNDCLASS {
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;  // a brush, or a system colour index plus one (COLOR_WINDOW + 1), or null
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
};
typedef WNDCLASS* LPWNDCLASS;
struct WNDCLASSEX {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCSTR lpszMenuName;
  LPCSTR lpszClassName;
  HICON hIconSm;
};
typedef WNDCLASS WNDCLASSA;
typedef WNDCLASSEX WNDCLASSEXA;

// A new class: its atom, or 0 with ERROR_CLASS_ALREADY_EXISTS when the name is taken (87 for a missing
// name or procedure).
ATOM RegisterClass(const WNDCLASS* lpWndClass);
ATOM RegisterClassEx(const WNDCLASSEX* lpWndClass);
#define RegisterClassA RegisterClass
#define RegisterClassExA RegisterClassEx
// FALSE with ERROR_CLASS_DOES_NOT_EXIST, or ERROR_CLASS_HAS_WINDOWS while windows of the class live.
BOOL UnregisterClass(LPCSTR lpClassName, HINSTANCE hInstance);
#define UnregisterClassA UnregisterClass
// The framework's class of these styles, cursor, brush and icon (procedure DefWindowProc), registered on
// first use; the same name for the same arguments. The text lives as long as the process.
LPCSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor = nullptr, HBRUSH hbrBackground = nullptr,
                           HICON hIcon = nullptr);

// A window of a registered (or system) class; hMenu is a child's control id. Null when the class does
// not exist, the parent is missing or WM_CREATE refuses.
HWND CreateWindowEx(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x, int y,
                    int nWidth, int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam);
inline HWND CreateWindow(LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle, int x, int y, int nWidth,
                         int nHeight, HWND hWndParent, HMENU hMenu, HINSTANCE hInstance, LPVOID lpParam) {
  return CreateWindowEx(0, lpClassName, lpWindowName, dwStyle, x, y, nWidth, nHeight, hWndParent, hMenu,
                        hInstance, lpParam);
}
#define CreateWindowExA CreateWindowEx
#define CreateWindowA CreateWindow

LRESULT CallWindowProc(WNDPROC lpPrevWndFunc, HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
// The system's default handling of a message (what a class procedure calls for the rest).
LRESULT DefWindowProc(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam);
#define DefWindowProcA DefWindowProc
#define CallWindowProcA CallWindowProc
