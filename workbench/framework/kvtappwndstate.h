// The main window's placement, kept in the program's own profile in the user's folder
// (KvtGetUserPath() + KvtGetAppIniFileName(), section "Application Window": Top, Left, Bottom, Right in
// screen pixels, State 3 maximised or 1 normal).
#pragma once

#include "platform/ui/window.h"

class CKvtAppWndState {
 public:
  // Moves the window to the saved rectangle and shows it in the saved state. Without a saved rectangle
  // (no file, no section, an edge of -1) the window covers the primary screen, maximised; a negative
  // height or width takes the screen's; a window whose top lies below 90 % of the screen's height, or
  // whose left edge lies beyond 90 % of its width, goes to (0, 0) with its size. FALSE for a handle that
  // names no window.
  static BOOL RestoreState(HWND hWnd);
  // Writes the state, and the rectangle unless the window is maximised (so the file keeps the rectangle
  // of the last save made while it was normal). A minimised window writes nothing and gives TRUE. FALSE
  // for a handle that names no window and when the file cannot be opened or written back (nothing is
  // saved then).
  static BOOL SaveState(HWND hWnd);
};
