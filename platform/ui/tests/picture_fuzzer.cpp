// Fuzz target of the readers of pictures from outside the program: bitmap, icon and cursor resources.
// The first byte of the input says where the rest is split (as a share of its length): the first part
// serves as a bitmap resource and as the icon and cursor directories, the second as the icon and cursor
// images of ordinal 1 that a directory may name. Each part is copied to a buffer of its exact length, so
// that a read past a resource's end shows up under the address sanitizer. What loads is drawn.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/ui/icon.h"
#include "platform/ui/imagelist.h"
#include "platform/ui/resource.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const size_t split = 2 + (size - 3) * data[0] / 255;
  const std::vector<uint8_t> head(data + 1, data + split), tail(data + split, data + size);
  const DWORD headSize = static_cast<DWORD>(head.size()), tailSize = static_cast<DWORD>(tail.size());
  const QmResourceEntry entries[] = {
      {RT_BITMAP, MAKEINTRESOURCE(1), head.data(), headSize},
      {RT_GROUP_ICON, MAKEINTRESOURCE(1), head.data(), headSize},
      {RT_GROUP_CURSOR, MAKEINTRESOURCE(1), head.data(), headSize},
      {RT_ICON, MAKEINTRESOURCE(1), tail.data(), tailSize},
      {RT_CURSOR, MAKEINTRESOURCE(1), tail.data(), tailSize},
      {nullptr, nullptr, nullptr, 0},
  };
  const QmResourceString noStrings[] = {{0, nullptr, 0}};
  const QmResourceTables tables = {entries, noStrings};
  const HINSTANCE module = reinterpret_cast<HINSTANCE>(0xF022);
  QmResourceRegistrar registered(&tables, module);

  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap canvas;
  canvas.CreateBitmap(40, 40, 1, 32, nullptr);
  CBitmap* old = dc.SelectObject(&canvas);
  if (HBITMAP bitmap = LoadBitmap(module, MAKEINTRESOURCE(1))) {
    CBitmap loaded;
    loaded.Attach(bitmap);
    CImageList list;
    if (list.Create(8, 8, ILC_MASK, 1, 1) && list.Add(&loaded, RGB(255, 255, 255)) >= 0) {
      list.Draw(&dc, 0, CPoint(1, 1), ILD_TRANSPARENT);
    }
  }
  for (const int side : {0, 16}) {
    const auto icon = static_cast<HICON>(LoadImage(module, MAKEINTRESOURCE(1), IMAGE_ICON, side, side, 0));
    if (!icon) continue;
    dc.DrawIcon(2, 2, icon);
    DestroyIcon(icon);
  }
  if (const auto cursor = static_cast<HCURSOR>(LoadImage(module, MAKEINTRESOURCE(1), IMAGE_CURSOR, 0, 0, 0))) {
    ICONINFO info{};
    if (GetIconInfo(cursor, &info)) {
      DeleteObject(info.hbmColor);
      DeleteObject(info.hbmMask);
    }
    DestroyCursor(cursor);
  }
  dc.SelectObject(old);
  return 0;
}
