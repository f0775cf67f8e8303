// Bitmap resources: device-independent bitmaps stored without their file header, made into 32-bit bitmaps.
#include <cstring>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/dibformat.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/resource.h"
#include "platform/ui/sysmetrics.h"

namespace {

// Pixels as 0x00RRGGBB, rows top-down; empty when the resource is not a BI_RGB DIB of a supported depth or
// is cut short.
std::vector<uint32_t> PixelsOf(const BYTE* dib, DWORD size, int& width, int& height) {
  platform::ui::DibLayout layout;
  // The pixel data must fit into what remains of the resource after the header part. On failure
  // width and height are left unset, so callers have to test for an empty result first.
  if (!platform::ui::ReadDibHeader(dib, size, layout) || layout.ImageBytes() > size - layout.infoBytes) return {};
  width = layout.width;
  height = layout.height;
  return platform::ui::DibToPixels(layout, dib + layout.infoBytes);
}

// COLORREF keeps red in the lowest byte, the pixels keep blue there, so the two ends are swapped:
// RGB(192, 128, 0) is 0x0080C0 and becomes 0xC08000.
uint32_t PixelOfColour(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

HBITMAP LoadMapped(HINSTANCE hInstance, LPCSTR name, const COLORMAP* map, int mapSize) {
  HRSRC found = FindResource(hInstance, name, RT_BITMAP);
  if (!found) return nullptr;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels = PixelsOf(static_cast<const BYTE*>(LockResource(LoadResource(hInstance, found))),
                                          SizeofResource(hInstance, found), width, height);
  if (pixels.empty()) return nullptr;
  // Only exact matches are replaced. The break matters: without it a pixel just changed could
  // match a later entry and be changed a second time.
  for (uint32_t& p : pixels) {
    for (int i = 0; i < mapSize; ++i) {
      if (p == PixelOfColour(map[i].from)) {
        p = PixelOfColour(map[i].to);
        break;
      }
    }
  }
  return CreateBitmap(width, height, 1, 32, pixels.data());
}

}  // namespace

HBITMAP LoadBitmap(HINSTANCE hInstance, LPCSTR lpBitmapName) { return LoadMapped(hInstance, lpBitmapName, nullptr, 0); }

HBITMAP CreateMappedBitmap(HINSTANCE hInstance, INT_PTR idBitmap, UINT, LPCOLORMAP lpColorMap, int iNumMaps) {
  // The system colours are read at the time of the call, so a bitmap made earlier keeps its old
  // colours after a change of scheme.
  const COLORMAP standard[] = {
      {RGB(0, 0, 0), GetSysColor(COLOR_BTNTEXT)},
      {RGB(128, 128, 128), GetSysColor(COLOR_BTNSHADOW)},
      {RGB(192, 192, 192), GetSysColor(COLOR_BTNFACE)},
      {RGB(255, 255, 255), GetSysColor(COLOR_BTNHIGHLIGHT)},
  };
  const bool own = lpColorMap && iNumMaps > 0;
  // The caller's map replaces the standard one entirely, and only when it has entries. The 4 must
  // match the number of entries in standard.
  return LoadMapped(hInstance, MAKEINTRESOURCE(idBitmap), own ? lpColorMap : standard, own ? iNumMaps : 4);
}

BOOL CBitmap::LoadBitmap(LPCSTR lpszResourceName) {
  // The module is looked up first, because the resource may be in a library instead of the program
  // itself.
  return Attach(::LoadBitmap(AfxFindResourceHandle(lpszResourceName, RT_BITMAP), lpszResourceName));
}

BOOL CBitmap::LoadMappedBitmap(UINT nIDBitmap, UINT nFlags, COLORMAP* lpColorMap, int nMapSize) {
  return Attach(::CreateMappedBitmap(AfxFindResourceHandle(MAKEINTRESOURCE(nIDBitmap), RT_BITMAP), nIDBitmap, nFlags,
                                     lpColorMap, nMapSize));
}
