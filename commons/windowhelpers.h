// Helpers of Commons' dialogs: painting a window in one step (on an off-screen picture of the client's
// size, copied to the window) and a control's place in its dialog.
#pragma once

#include "platform/ui/dc.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/windowdc.h"

namespace commons {

// Handles WM_PAINT: paint(picture, clientRect) draws the picture, which then replaces the client area.
template <class Paint>
void PaintOffScreen(CWnd* window, Paint paint) {
  CPaintDC screen(window);
  CRect client;
  window->GetClientRect(&client);
  if (client.Width() <= 0 || client.Height() <= 0) return;
  CDC picture;
  picture.CreateCompatibleDC(&screen);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&screen, client.Width(), client.Height());
  CBitmap* old = picture.SelectObject(&bitmap);
  paint(picture, client);
  screen.BitBlt(0, 0, client.Width(), client.Height(), &picture, 0, 0, SRCCOPY);
  picture.SelectObject(old);
}

// The control's rectangle in the dialog's client coordinates.
inline CRect PlaceOf(CWnd& dialog, CWnd& control) {
  CRect rect;
  control.GetWindowRect(&rect);
  dialog.ScreenToClient(&rect);
  return rect;
}

}  // namespace commons
