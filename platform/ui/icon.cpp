// Icons and cursors: loading from the module's resources, making them from bitmaps, drawing through their
// masks, and their toolkit images for controls and the pointer.
#include "platform/ui/icon.h"

#include <QCursor>
#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_set>

#include "platform/base/lasterror.h"
#include "platform/ui/dibformat.h"
#include "platform/ui/gdiobjectdata.h"
#include "platform/ui/internal/iconinternal.h"
#include "platform/ui/internal/windowinternal.h"
#include "platform/ui/resource.h"
#include "platform/ui/sysmetrics.h"

namespace platform::ui {

namespace {

// What an icon or cursor handle points at.
struct IconObject {
  // False for a cursor. MakeIcon keeps the caller's hot spot only in that case, and Info reports
  // the value back as fIcon.
  bool icon = true;
  bool shared = false;  // loaded with LR_SHARED: kept for the program's life
  IconPixels pixels;
};

// Guards the set of live handles, not the pixels behind them. LookupIcon gives the lock back
// before its caller reads the object, so a handle must not be destroyed while another call is
// still using it.
std::mutex g_iconMutex;
// A handle is the object's address, and being in this set is what makes it valid. The set is
// allocated once and never deleted, so it can still be used while other statics are being
// destroyed at exit.
std::unordered_set<IconObject*>& LiveIcons() {
  static auto* live = new std::unordered_set<IconObject*>;
  return *live;
}

// Takes ownership away from the unique_ptr. From here on the object is freed by Destroy, or stays
// for the life of the process when it is shared.
IconObject* RegisterIcon(std::unique_ptr<IconObject> object) {
  std::lock_guard<std::mutex> lock(g_iconMutex);
  IconObject* raw = object.release();
  LiveIcons().insert(raw);
  return raw;
}

// The object behind a handle; system icons get one made from their picture, once.
const IconObject* LookupIcon(const void* handle) {
  if (!handle) return nullptr;
  {
    std::lock_guard<std::mutex> lock(g_iconMutex);
    auto* object = static_cast<IconObject*>(const_cast<void*>(handle));
    // The pointer is compared by address before anything reads through it, so a stale or foreign
    // handle is turned away without being dereferenced.
    if (LiveIcons().count(object)) return object;
  }
  const int ordinal = SystemIconOrdinal(static_cast<HICON>(const_cast<void*>(handle)));
  if (!ordinal) return nullptr;
  // The system icons live as long as the process; the map owns them, so they go with it at exit.
  static std::map<int, std::unique_ptr<IconObject>> system;
  static std::mutex systemMutex;
  std::lock_guard<std::mutex> lock(systemMutex);
  // The lookup adds an empty entry the first time. The lock is held until that entry is filled, so
  // two threads asking for the same system icon get one object, and later calls return the same
  // pointer.
  std::unique_ptr<IconObject>& entry = system[ordinal];
  if (!entry) {
    const QImage image = SystemIconImage(ordinal).convertToFormat(QImage::Format_ARGB32);
    auto object = std::make_unique<IconObject>();
    object->shared = true;
    IconPixels& p = object->pixels;
    p.width = image.width();
    p.height = image.height();
    p.hotSpot = POINT{p.width / 2, p.height / 2};
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        const QRgb c = image.pixel(x, y);
        // The mask has one bit of meaning per pixel, so alpha is cut at the middle: 127 becomes
        // transparent, 128 becomes opaque. A transparent pixel gets colour 0, because any other
        // value would change the screen when it is XORed in.
        const bool clear = qAlpha(c) < 128;
        p.colour.push_back(clear ? 0 : (c & 0xFFFFFF));
        p.transparent.push_back(clear ? 1 : 0);
      }
    }
    entry = std::move(object);
  }
  return entry.get();
}

// Nearest-neighbour scaling of both masks.
IconPixels ScaledIcon(const IconPixels& in, int width, int height) {
  // The source must be at least one pixel in each direction, since its width and height are the
  // divisors below.
  if (in.width == width && in.height == height) return in;
  IconPixels out;
  out.width = width;
  out.height = height;
  // The hot spot moves with the picture, rounded down: x = 10 in a 32 pixel wide cursor becomes 10
  // * 48 / 32 = 15 at a width of 48.
  out.hotSpot = POINT{in.hotSpot.x * width / in.width, in.hotSpot.y * height / in.height};
  out.colour.resize(static_cast<size_t>(width) * height);
  out.transparent.resize(out.colour.size());
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Multiplying before dividing keeps the index inside the source: going from 32 to 48 pixels,
      // the last column 47 reads 47 * 32 / 48 = 31. Colour and mask use the same source index, so
      // they stay aligned.
      const size_t from = static_cast<size_t>(y * in.height / height) * in.width + static_cast<size_t>(x * in.width / width);
      out.colour[static_cast<size_t>(y) * width + x] = in.colour[from];
      out.transparent[static_cast<size_t>(y) * width + x] = in.transparent[from];
    }
  }
  return out;
}

// Gives a pointer into the module's own resource data, which is not to be freed. When nothing is
// found the size is left untouched, so callers must test the pointer first.
const uint8_t* ResourceBytes(HINSTANCE module, LPCSTR name, LPCSTR type, DWORD* size) {
  HRSRC found = FindResource(module, name, type);
  if (!found) return nullptr;
  *size = SizeofResource(module, found);
  return static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
}

// Works in two steps: the group resource lists the available sizes, and the id of the best entry
// then names the resource holding the picture itself.
HANDLE LoadIconResource(HINSTANCE module, LPCSTR name, bool cursor, int cx, int cy, bool shared) {
  DWORD groupSize = 0;
  const uint8_t* group = ResourceBytes(module, name, cursor ? RT_GROUP_CURSOR : RT_GROUP_ICON, &groupSize);
  if (!group) return nullptr;
  std::vector<IconGroupEntry> entries;
  if (!ReadIconGroup(group, groupSize, cursor, entries)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  const int width = cx > 0 ? cx : GetSystemMetrics(cursor ? SM_CXCURSOR : SM_CXICON);
  const int height = cy > 0 ? cy : GetSystemMetrics(cursor ? SM_CYCURSOR : SM_CYICON);
  // Needs ReadIconGroup to deliver at least one entry whenever it reports success.
  const IconGroupEntry* best = &entries[0];
  auto distance = [&](const IconGroupEntry& e) { return std::abs(e.width - width) + std::abs(e.height - height); };
  for (const IconGroupEntry& e : entries) {
    // When 32 x 32 is wanted, a 16 x 16 and a 48 x 48 image are both at distance 32, so the
    // greater bit count wins. If that is equal too, the earlier entry stays.
    if (distance(e) < distance(*best) || (distance(e) == distance(*best) && e.bitCount > best->bitCount)) best = &e;
  }
  // Shared handles are kept per image and size: the same resource loaded again gives the same handle.
  using Key = std::tuple<const uint8_t*, int, int>;
  static std::map<Key, IconObject*> sharedHandles;
  static std::mutex sharedMutex;
  DWORD imageSize = 0;
  // The picture is located before the shared handles are searched, because its address is part of
  // their key.
  const uint8_t* image = ResourceBytes(module, MAKEINTRESOURCE(best->id), cursor ? RT_CURSOR : RT_ICON, &imageSize);
  if (!image) return nullptr;
  // Held from the search to the insertion for shared loads, so two threads cannot each make a
  // handle for the same key. RegisterIcon takes g_iconMutex while this lock is held, so code
  // holding g_iconMutex must not come here.
  std::unique_lock<std::mutex> lock(sharedMutex, std::defer_lock);
  if (shared) {
    lock.lock();
    // The key uses the resolved size, so a request for 0 x 0 and one naming the system size
    // explicitly find the same handle.
    auto it = sharedHandles.find(Key{image, width, height});
    if (it != sharedHandles.end()) return it->second;
  }
  auto object = std::make_unique<IconObject>();
  object->icon = !cursor;
  object->shared = shared;
  // On failure the unique_ptr frees the object. Nothing has been registered or remembered yet, so
  // a later load starts afresh.
  if (!ReadIconImage(image, imageSize, cursor, object->pixels)) {
    SetLastError(ERROR_INVALID_DATA);
    return nullptr;
  }
  object->pixels = ScaledIcon(object->pixels, width, height);
  IconObject* handle = RegisterIcon(std::move(object));
  if (shared) sharedHandles[Key{image, width, height}] = handle;
  return handle;
}

// The pixels of a bitmap handle, top row first; empty for an unknown handle.
std::vector<uint32_t> PixelsOfBitmap(HBITMAP bitmap, int* width, int* height) {
  // An unknown handle leaves width and height unwritten, which is why callers set them to 0 and
  // test the returned vector.
  detail::GdiObjectData* data = detail::Lookup(bitmap);
  if (!data || data->type != OBJ_BITMAP) return {};
  Surface& s = *data->bitmap;
  s.PullDib();
  std::vector<uint32_t> pixels;
  pixels.reserve(static_cast<size_t>(s.width) * s.height);
  for (int y = 0; y < s.height; ++y) pixels.insert(pixels.end(), s.Row(y), s.Row(y) + s.width);
  *width = s.width;
  *height = s.height;
  return pixels;
}

// Builds an icon from copies of the bitmaps' pixels. The mask is required even when there is a
// colour bitmap, because it supplies the size and the transparency.
HICON MakeIcon(PICONINFO info) {
  if (!info) return nullptr;
  int maskWidth = 0, maskHeight = 0;
  const std::vector<uint32_t> mask = PixelsOfBitmap(info->hbmMask, &maskWidth, &maskHeight);
  if (mask.empty()) return nullptr;
  auto object = std::make_unique<IconObject>();
  object->icon = info->fIcon != FALSE;
  IconPixels& p = object->pixels;
  p.width = maskWidth;
  if (info->hbmColor) {
    int width = 0, height = 0;
    p.colour = PixelsOfBitmap(info->hbmColor, &width, &height);
    // The mask and the colours are walked with one index below, so their dimensions have to match
    // exactly.
    if (p.colour.empty() || width != maskWidth || height != maskHeight) return nullptr;
    p.height = height;
  } else {
    // The mask's upper half is the AND mask, its lower half the XOR image.
    if (maskHeight < 2 || maskHeight % 2) return nullptr;
    p.height = maskHeight / 2;
    // For a 32 x 64 mask there are 2048 pixels, and the XOR image starts at index 1024. The loop
    // below stops after width * height = 1024 and so reads just the AND half for transparency.
    p.colour.assign(mask.begin() + static_cast<ptrdiff_t>(mask.size() / 2), mask.end());
  }
  for (size_t i = 0; i < static_cast<size_t>(p.width) * p.height; ++i) {
    p.transparent.push_back((mask[i] & 0xFFFFFF) ? 1 : 0);
    // Clearing the top byte lets IconImage recognise "no colour" by comparing with zero.
    p.colour[i] &= 0xFFFFFF;
  }
  // For an icon the caller's hot spot is ignored and the centre used, (16, 16) at 32 x 32.
  p.hotSpot = object->icon ? POINT{p.width / 2, p.height / 2}
                           : POINT{static_cast<LONG>(info->xHotspot), static_cast<LONG>(info->yHotspot)};
  return reinterpret_cast<HICON>(RegisterIcon(std::move(object)));
}

BOOL Destroy(const void* handle) {
  std::lock_guard<std::mutex> lock(g_iconMutex);
  auto* object = static_cast<IconObject*>(const_cast<void*>(handle));
  // A system icon is not in the set but still counts as success, with nothing freed. Other
  // unregistered handles, including ones already destroyed, give FALSE.
  if (!LiveIcons().count(object)) return SystemIconOrdinal(static_cast<HICON>(const_cast<void*>(handle))) != 0;
  // A shared object must survive this call, since sharedHandles goes on handing out its address.
  if (object->shared) return TRUE;
  LiveIcons().erase(object);
  delete object;
  return TRUE;
}

// Serves icons and cursors alike. Each successful call creates two new bitmaps, and their
// white-for-transparent mask is the form MakeIcon reads back.
BOOL Info(const void* handle, PICONINFO info) {
  const IconObject* object = LookupIcon(handle);
  if (!object || !info) return FALSE;
  const IconPixels& p = object->pixels;
  std::vector<uint32_t> mask(p.transparent.size());
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = p.transparent[i] ? 0xFFFFFF : 0;
  info->fIcon = object->icon;
  info->xHotspot = static_cast<DWORD>(p.hotSpot.x);
  info->yHotspot = static_cast<DWORD>(p.hotSpot.y);
  info->hbmMask = CreateBitmap(p.width, p.height, 1, 32, mask.data());
  info->hbmColor = CreateBitmap(p.width, p.height, 1, 32, p.colour.data());
  return TRUE;
}

}  // namespace

// Alpha in the result is either 0 or 255, as the mask knows no steps between. An unknown handle
// gives a null image.
QImage IconImage(HICON icon) {
  const IconObject* object = LookupIcon(icon);
  if (!object) return QImage();
  const IconPixels& p = object->pixels;
  QImage image(p.width, p.height, QImage::Format_ARGB32);
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      const size_t i = static_cast<size_t>(y) * p.width + x;
      // A transparent pixel with colours would invert the screen; the toolkit cannot, so it shows them.
      const bool clear = p.transparent[i] && !p.colour[i];
      image.setPixel(x, y, clear ? 0 : (0xFF000000u | p.colour[i]));
    }
  }
  return image;
}

bool ResourceCursor(HCURSOR cursor, QCursor* out) {
  {
    std::lock_guard<std::mutex> lock(g_iconMutex);
    // Asks the set directly instead of LookupIcon, which would also accept a system icon's handle.
    // On false the output cursor is left as it was.
    if (!LiveIcons().count(reinterpret_cast<IconObject*>(cursor))) return false;
  }
  const IconObject* object = LookupIcon(cursor);
  *out = QCursor(QPixmap::fromImage(IconImage(QmIconOfCursor(cursor))), object->pixels.hotSpot.x, object->pixels.hotSpot.y);
  return true;
}

// Bitmaps carry no transparency here: the top byte is forced to 0xFF whatever the surface holds in
// it.
QImage BitmapImage(HBITMAP bitmap) {
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = PixelsOfBitmap(bitmap, &width, &height);
  if (pixels.empty()) return QImage();
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) image.setPixel(x, y, 0xFF000000u | pixels[static_cast<size_t>(y) * width + x]);
  return image;
}

}  // namespace platform::ui

using platform::ui::IconPixels;

HANDLE LoadImage(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  // Tested before the type, so loading from a file fails in the same way for bitmaps, icons and
  // cursors.
  if (fuLoad & LR_LOADFROMFILE) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return nullptr;
  }
  switch (type) {
    // Bitmaps ignore cx, cy and the remaining flags and come at their own size.
    case IMAGE_BITMAP: return LoadBitmap(hInst, name);
    case IMAGE_ICON:
    case IMAGE_CURSOR:
      return platform::ui::LoadIconResource(hInst, name, type == IMAGE_CURSOR, cx, cy, (fuLoad & LR_SHARED) != 0);
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HICON CreateIconIndirect(PICONINFO piconinfo) { return platform::ui::MakeIcon(piconinfo); }
BOOL GetIconInfo(HICON hIcon, PICONINFO piconinfo) { return platform::ui::Info(hIcon, piconinfo); }
BOOL GetIconInfo(HCURSOR hCursor, PICONINFO piconinfo) { return platform::ui::Info(hCursor, piconinfo); }
BOOL DestroyIcon(HICON hIcon) { return platform::ui::Destroy(hIcon); }
BOOL DestroyCursor(HCURSOR hCursor) { return platform::ui::Destroy(hCursor); }

BOOL DrawIconEx(HDC hdc, int xLeft, int yTop, HICON hIcon, int cxWidth, int cyWidth, UINT istepIfAniCur,
                HBRUSH hbrFlickerFreeDraw, UINT diFlags) {
  const platform::ui::IconObject* object = platform::ui::LookupIcon(hIcon);
  CDC* dc = CDC::FromHandle(hdc);
  // The animation step and the flicker-free brush are refused rather than ignored, before anything
  // is drawn.
  if (!object || !dc || istepIfAniCur != 0 || hbrFlickerFreeDraw) return FALSE;
  const IconPixels& p = object->pixels;
  // Each dimension is settled separately, so a caller may give a width and leave the height 0.
  if (cxWidth == 0) cxWidth = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CXICON) : p.width;
  if (cyWidth == 0) cyWidth = (diFlags & DI_DEFAULTSIZE) ? GetSystemMetrics(SM_CYICON) : p.height;
  // With neither part requested both are drawn: DI_DEFAULTSIZE alone, 0x0008, becomes 0x000B.
  if (!(diFlags & DI_NORMAL)) diFlags |= DI_NORMAL;
  std::vector<uint32_t> mask(p.transparent.size());
  for (size_t i = 0; i < mask.size(); ++i) mask[i] = p.transparent[i] ? 0xFFFFFF : 0;
  CBitmap maskBitmap, colourBitmap;
  maskBitmap.Attach(CreateBitmap(p.width, p.height, 1, 32, mask.data()));
  colourBitmap.Attach(CreateBitmap(p.width, p.height, 1, 32, p.colour.data()));
  CDC source;
  source.CreateCompatibleDC(dc);
  CBitmap* old = source.SelectObject(&maskBitmap);
  // This mode drops or repeats whole pixels when stretching. Blended mask pixels would be neither
  // black nor white, and the AND would then leave part of the screen under the icon's edges.
  const int oldMode = dc->SetStretchBltMode(COLORONCOLOR);
  const bool both = (diFlags & DI_NORMAL) == DI_NORMAL;
  // The mask has to go first: AND keeps the screen under white and blacks it out under black, so
  // the XOR below puts the plain colour there. Drawn the other way round, the AND would wipe out
  // the colours or leave them mixed with the screen.
  if (diFlags & DI_MASK) dc->StretchBlt(xLeft, yTop, cxWidth, cyWidth, &source, 0, 0, p.width, p.height, both ? SRCAND : SRCCOPY);
  source.SelectObject(&colourBitmap);
  if (diFlags & DI_IMAGE) dc->StretchBlt(xLeft, yTop, cxWidth, cyWidth, &source, 0, 0, p.width, p.height, both ? SRCINVERT : SRCCOPY);
  dc->SetStretchBltMode(oldMode);
  // Puts the original bitmap back so that neither temporary bitmap is still selected when the
  // destructors run.
  source.SelectObject(old);
  return TRUE;
}

BOOL DrawIcon(HDC hDC, int x, int y, HICON hIcon) { return DrawIconEx(hDC, x, y, hIcon, 0, 0, 0, nullptr, DI_NORMAL); }

BOOL CDC::DrawIcon(int x, int y, HICON icon) { return ::DrawIconEx(m_hDC, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }
