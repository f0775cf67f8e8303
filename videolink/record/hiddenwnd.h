// The hidden windows of the recording chain (the device controller's receiver, the recorder's status
// window): a class of the library (style CS_CLASSDC) and a window of it on the calling thread (no title,
// WS_POPUP, size 0, no parent), whose messages that thread's loop hands to the procedure.
#pragma once

#include "platform/ui/window.h"

// Registers the class (one that exists from an earlier recording of the process is used as it is) and makes
// the window; null when either fails.
HWND CreateHiddenWindow(const char* className, WNDPROC procedure);
