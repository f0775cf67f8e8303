// Bitmaps that cannot be allocated. CreateBitmap, CreateCompatibleBitmap (CBitmap::CreateCompatibleBitmap:
// FALSE) and CreateDIBSection answer null when the pixels of the bitmap cannot be allocated, and the
// caller goes on without it. The limit below makes such a failure on purpose, for tests.
#pragma once

#include <cstddef>

namespace platform::ui {

// The largest number of pixels one bitmap may hold; larger ones fail as an allocation failure would. 0
// lifts the limit (the default). Thread-safe.
void SetBitmapPixelLimit(size_t maxPixels);

}  // namespace platform::ui
