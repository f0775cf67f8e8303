// Icons, cursors and bitmaps as the toolkit shows them in controls and as the pointer (icon.cpp).
#pragma once

#include "platform/ui/icon.h"
#include "platform/ui/imagelist.h"

class QCursor;
class QImage;

namespace platform::ui {

// The icon's colours with alpha 0 where its mask lets the screen through (pixels the mask keeps and the
// colours would invert are shown in their colour); system icons too. A null image for an unknown handle.
QImage IconImage(HICON icon);
// The toolkit cursor of a resource cursor or an icon made with CreateIconIndirect, with its hot spot; false
// for other handles (the system's cursors).
bool ResourceCursor(HCURSOR cursor, QCursor* out);
// The bitmap's pixels (RGB32); a null image for an unknown handle.
QImage BitmapImage(HBITMAP bitmap);
// One image of an image list, transparent (alpha 0) where its mask lets the background through; a null
// image for an unknown list or index (imagelist.cpp).
QImage ImageListImage(HIMAGELIST list, int index);

}  // namespace platform::ui
