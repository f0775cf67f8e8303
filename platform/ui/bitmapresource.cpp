// Bitmap resources: device-independent bitmaps stored without their file header, made into 32-bit bitmaps.
#include <cstring>
#include <vector>

#include "platform/ui/app.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/resource.h"
#include "platform/ui/sysmetrics.h"

namespace {

DWORD Dword(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }

// Pixels as 0x00RRGGBB, rows top-down; empty when the resource is not a BI_RGB DIB of a supported depth or
// is cut short.
std::vector<uint32_t> PixelsOf(const BYTE* dib, DWORD size, int& width, int& height) {
  if (!dib || size < 40) return {};
  const DWORD headerSize = Dword(dib);
  const int w = static_cast<int>(Dword(dib + 4));
  const int h = static_cast<int>(Dword(dib + 8));
  const int bits = dib[14] | (dib[15] << 8);
  const DWORD compression = Dword(dib + 16);
  DWORD colours = Dword(dib + 32);
  if (headerSize < 40 || headerSize > size || w <= 0 || h == 0 || w > 0x4000 || h > 0x4000 || h < -0x4000 ||
      compression != 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32))
    return {};
  if (bits <= 8 && colours == 0) colours = 1u << bits;
  if (bits > 8) colours = 0;
  if (colours > 256) return {};
  const BYTE* table = dib + headerSize;
  const BYTE* rows = table + colours * 4;
  const int rowsHigh = h > 0 ? h : -h;
  const size_t rowBytes = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
  if (static_cast<size_t>(rows - dib) + rowBytes * rowsHigh > size) return {};
  std::vector<uint32_t> out(static_cast<size_t>(w) * rowsHigh);
  for (int y = 0; y < rowsHigh; ++y) {
    const BYTE* row = rows + rowBytes * (h > 0 ? rowsHigh - 1 - y : y);
    for (int x = 0; x < w; ++x) {
      const BYTE* bgr;
      if (bits <= 8) {
        const int perByte = 8 / bits;
        const DWORD index = (row[x / perByte] >> ((perByte - 1 - x % perByte) * bits)) & ((1u << bits) - 1);
        if (index >= colours) return {};
        bgr = table + index * 4;
      } else {
        bgr = row + static_cast<size_t>(x) * (bits / 8);
      }
      out[static_cast<size_t>(y) * w + x] = bgr[0] | (bgr[1] << 8) | (bgr[2] << 16);
    }
  }
  width = w;
  height = rowsHigh;
  return out;
}

uint32_t PixelOfColour(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

HBITMAP LoadMapped(HINSTANCE hInstance, LPCSTR name, const COLORMAP* map, int mapSize) {
  HRSRC found = FindResource(hInstance, name, RT_BITMAP);
  if (!found) return nullptr;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels = PixelsOf(static_cast<const BYTE*>(LockResource(LoadResource(hInstance, found))),
                                          SizeofResource(hInstance, found), width, height);
  if (pixels.empty()) return nullptr;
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
  const COLORMAP standard[] = {
      {RGB(0, 0, 0), GetSysColor(COLOR_BTNTEXT)},
      {RGB(128, 128, 128), GetSysColor(COLOR_BTNSHADOW)},
      {RGB(192, 192, 192), GetSysColor(COLOR_BTNFACE)},
      {RGB(255, 255, 255), GetSysColor(COLOR_BTNHIGHLIGHT)},
  };
  const bool own = lpColorMap && iNumMaps > 0;
  return LoadMapped(hInstance, MAKEINTRESOURCE(idBitmap), own ? lpColorMap : standard, own ? iNumMaps : 4);
}

BOOL CBitmap::LoadBitmap(LPCSTR lpszResourceName) {
  return Attach(::LoadBitmap(AfxGetResourceHandle(), lpszResourceName));
}

BOOL CBitmap::LoadMappedBitmap(UINT nIDBitmap, UINT nFlags, COLORMAP* lpColorMap, int nMapSize) {
  return Attach(::CreateMappedBitmap(AfxGetResourceHandle(), nIDBitmap, nFlags, lpColorMap, nMapSize));
}
