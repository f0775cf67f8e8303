// The UI test driver: lets a test run windows and dialogs without a user. It handles queued messages,
// injects mouse and keyboard input into a window as the toolkit would deliver it, and saves a picture of a
// window. Plain C++; usable from every library's tests.
#pragma once

#include <functional>

#include "platform/ui/window.h"

namespace uitest {

// Starts the toolkit for a test program (offscreen when no platform is chosen); later calls do nothing.
void StartToolkit();

// Handles every message and event that is queued now, then returns.
void PumpMessages();
// Handles messages until `done` answers true or the time-out (milliseconds) passes; returns done().
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 2000);

// Mouse input at a point in the window's client coordinates. `button` is MK_LBUTTON, MK_RBUTTON or
// MK_MBUTTON; `keys` adds MK_SHIFT and MK_CONTROL.
void MouseDown(HWND hWnd, POINT point, UINT button = MK_LBUTTON, UINT keys = 0);
void MouseUp(HWND hWnd, POINT point, UINT button = MK_LBUTTON, UINT keys = 0);
void MouseMove(HWND hWnd, POINT point, UINT buttonsHeld = 0, UINT keys = 0);
void DoubleClick(HWND hWnd, POINT point, UINT button = MK_LBUTTON);
void Click(HWND hWnd, POINT point, UINT button = MK_LBUTTON, UINT keys = 0);

// Keyboard input to the window: a virtual key (VK_*, 'A'..'Z', '0'..'9') with its text in Windows-1252
// (null for none), and MK_SHIFT/MK_CONTROL held.
void KeyDown(HWND hWnd, UINT vk, LPCSTR text = nullptr, UINT keys = 0);
void KeyUp(HWND hWnd, UINT vk, UINT keys = 0);
void TypeKey(HWND hWnd, UINT vk, LPCSTR text = nullptr, UINT keys = 0);

// Saves what the window shows (with its children) as a PNG file; FALSE when the window does not exist or
// the file cannot be written.
BOOL SaveWindowImage(HWND hWnd, LPCSTR utf8Path);

}  // namespace uitest
