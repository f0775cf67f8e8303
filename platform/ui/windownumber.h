// Windows as 32-bit numbers, for records that keep a window in 32 bits (the device drivers' records), in
// the manner of the system's HandleToULong and ULongToHandle.
#pragma once

#include "platform/ui/windowdefs.h"

// The window's number: it stays the window's for its life and no other window ever gets it; 0 for null and
// for a handle that is not a live window of this process. ULongToHwnd gives the window back, and null once
// the window is destroyed (or for a number no window had). Any thread.
ULONG HandleToULong(HWND hWnd);
HWND ULongToHwnd(ULONG number);
