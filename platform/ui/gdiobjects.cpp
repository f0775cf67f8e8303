// GDI objects behind their handles: creation, inspection, deletion and the stock objects.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

#include "platform/ui/bitmaplimit.h"
#include "platform/ui/dibformat.h"
#include "platform/ui/gdiobjectdata.h"
#include "platform/ui/internal/livehandles.h"
#include "platform/ui/rasterops.h"

namespace platform::ui::detail {

namespace {
// Allocated on first use and never destroyed, so that wrappers with static lifetime can still
// delete their handles while the process exits.
LiveHandles<GdiObjectData>& Live() {
  static auto* live = new LiveHandles<GdiObjectData>;
  return *live;
}
}  // namespace

GdiObjectData* Lookup(HGDIOBJ handle) { return Live().Find(handle); }

// The handle is the address of the data itself. Ownership passes from the unique_ptr to the live
// set, and the object then stays allocated until DeleteObject removes it.
HGDIOBJ Register(std::unique_ptr<GdiObjectData> data) {
  GdiObjectData* raw = data.release();
  Live().Add(raw);
  return raw;
}

}  // namespace platform::ui::detail

using platform::ui::Region;
using platform::ui::Surface;
using platform::ui::detail::GdiObjectData;
using platform::ui::detail::Lookup;
using platform::ui::detail::Register;

namespace {

// Builds and registers a new object on each call; GetStockObject calls it once per index so that
// the handles stay constant. An index without a case returns null before Register, and the
// unique_ptr frees the data.
HGDIOBJ MakeStock(int index) {
  auto data = std::make_unique<GdiObjectData>();
  data->stock = true;
  auto pen = [&](UINT style, COLORREF color) {
    data->type = OBJ_PEN;
    data->pen = LOGPEN{style, POINT{0, 0}, color};
  };
  auto brush = [&](UINT style, COLORREF color) {
    data->type = OBJ_BRUSH;
    data->brush = LOGBRUSH{style, color, 0};
  };
  auto font = [&](int height, int weight, const char* face, BYTE pitch) {
    data->type = OBJ_FONT;
    data->font.lfHeight = height;
    data->font.lfWeight = weight;
    data->font.lfCharSet = ANSI_CHARSET;
    data->font.lfPitchAndFamily = pitch;
    // The data starts zeroed and at most LF_FACESIZE - 1 characters are copied, so the name always
    // ends in a null.
    std::strncpy(data->font.lfFaceName, face, LF_FACESIZE - 1);
  };
  switch (index) {
    case WHITE_BRUSH: brush(BS_SOLID, RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: brush(BS_SOLID, RGB(192, 192, 192)); break;
    case GRAY_BRUSH: brush(BS_SOLID, RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: brush(BS_SOLID, RGB(64, 64, 64)); break;
    case BLACK_BRUSH: brush(BS_SOLID, RGB(0, 0, 0)); break;
    case NULL_BRUSH: brush(BS_NULL, 0); break;
    case DC_BRUSH: brush(BS_SOLID, RGB(255, 255, 255)); break;
    case WHITE_PEN: pen(PS_SOLID, RGB(255, 255, 255)); break;
    case BLACK_PEN: pen(PS_SOLID, RGB(0, 0, 0)); break;
    case NULL_PEN: pen(PS_NULL, 0); break;
    case DC_PEN: pen(PS_SOLID, RGB(0, 0, 0)); break;
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT: font(12, FW_NORMAL, "Courier New", FIXED_PITCH | FF_MODERN); break;
    case ANSI_VAR_FONT: font(13, FW_NORMAL, "MS Sans Serif", VARIABLE_PITCH | FF_SWISS); break;
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT: font(16, FW_BOLD, "System", VARIABLE_PITCH | FF_SWISS); break;
    // A negative height asks for a character height, while the positive ones above are cell
    // heights.
    case DEFAULT_GUI_FONT: font(-11, FW_NORMAL, "MS Shell Dlg", DEFAULT_PITCH | FF_SWISS); break;
    default: return nullptr;
  }
  return Register(std::move(data));
}

}  // namespace

// All stock objects are made together on the first call, and call_once holds back other threads
// until the table is full. Later calls only read it, so an index gives the same handle each time.
// Indices outside 0 to DC_PEN, and those MakeStock does not know, give null.
HGDIOBJ GetStockObject(int index) {
  static HGDIOBJ stock[DC_PEN + 1] = {};
  static std::once_flag once;
  std::call_once(once, [] {
    for (int i = 0; i <= DC_PEN; ++i) stock[i] = MakeStock(i);
  });
  return index >= 0 && index <= DC_PEN ? stock[index] : nullptr;
}

BOOL DeleteObject(HGDIOBJ object) {
  GdiObjectData* data = Lookup(object);
  if (!data) return FALSE;
  // Stock objects are shared by the whole process, so the request succeeds but the handle stays
  // live.
  if (data->stock) return TRUE;
  // Taken out of the live set before it is freed, so that Lookup no longer finds the address.
  platform::ui::detail::Live().Remove(data);
  delete data;
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ object) {
  GdiObjectData* data = Lookup(object);
  return data ? data->type : 0;
}

// Gives the description of an object in the structure for its type. Regions and dead handles give
// 0.
int GetObject(HGDIOBJ object, int size, LPVOID buffer) {
  GdiObjectData* data = Lookup(object);
  if (!data) return 0;
  // With no buffer the result is the size needed. Otherwise the structure is cut to the caller's
  // size and the number of bytes copied is returned, 0 for a size of zero or less.
  auto copy = [&](const void* source, int bytes) {
    if (!buffer) return bytes;
    const int n = std::min(size, bytes);
    if (n <= 0) return 0;
    std::memcpy(buffer, source, static_cast<size_t>(n));
    return n;
  };
  switch (data->type) {
    case OBJ_PEN: return copy(&data->pen, sizeof(LOGPEN));
    // An extended pen is kept as a LOGPEN plus a LOGBRUSH, and the EXTLOGPEN is put together from
    // both here. Its style entry count stays 0, as ExtCreatePen refuses PS_USERSTYLE.
    case OBJ_EXTPEN: {
      EXTLOGPEN ext{};
      ext.elpPenStyle = data->pen.lopnStyle;
      ext.elpWidth = static_cast<DWORD>(data->pen.lopnWidth.x);
      ext.elpBrushStyle = data->brush.lbStyle;
      ext.elpColor = data->pen.lopnColor;
      ext.elpHatch = data->brush.lbHatch;
      return copy(&ext, sizeof(EXTLOGPEN));
    }
    case OBJ_BRUSH: return copy(&data->brush, sizeof(LOGBRUSH));
    case OBJ_FONT: return copy(&data->font, sizeof(LOGFONT));
    case OBJ_BITMAP: {
      const Surface& s = *data->bitmap;
      // A section reports the depth its creator asked for, not that of the working pixels, which
      // are 32-bit for all sections.
      const int depth = s.dibBitCount ? s.dibBitCount : s.bitsPixel;
      DIBSECTION dib{};
      dib.dsBm.bmWidth = s.width;
      dib.dsBm.bmHeight = s.height;
      dib.dsBm.bmPlanes = 1;
      dib.dsBm.bmBitsPixel = static_cast<WORD>(depth);
      // Sections use the DIB row size. Monochrome rows are padded to 16 bits, so a width of 17
      // gives ((17 + 15) / 16) * 2 = 4 bytes; other bitmaps take 4 bytes a pixel.
      dib.dsBm.bmWidthBytes = s.dibBitCount ? static_cast<LONG>(platform::ui::DibRowBytes(s.width, depth))
                              : s.bitsPixel == 1 ? ((s.width + 15) / 16) * 2 : s.width * 4;
      dib.dsBm.bmBits = s.dibBits;
      // The longer DIBSECTION is given only for a section and only when the caller's size has room
      // for all of it; otherwise just the BITMAP part is returned.
      if (s.dibBits && size >= static_cast<int>(sizeof(DIBSECTION))) {
        dib.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
        dib.dsBmih.biWidth = s.width;
        // The sign of the height carries the row order: positive for bottom-up, negative for
        // top-down.
        dib.dsBmih.biHeight = s.bottomUp ? s.height : -s.height;
        dib.dsBmih.biPlanes = 1;
        dib.dsBmih.biBitCount = static_cast<WORD>(depth);
        dib.dsBmih.biSizeImage = static_cast<DWORD>(dib.dsBm.bmWidthBytes * s.height);
        dib.dsBmih.biClrUsed = static_cast<DWORD>(s.dibColours.size());
        return copy(&dib, sizeof(DIBSECTION));
      }
      return copy(&dib.dsBm, sizeof(BITMAP));
    }
    default: return 0;
  }
}

HPEN CreatePen(int style, int width, COLORREF color) {
  // User-defined dash styles are refused because there is no dash array to go with them.
  if ((style & PS_STYLE_MASK) > PS_ALTERNATE || (style & PS_STYLE_MASK) == PS_USERSTYLE) return nullptr;
  auto data = std::make_unique<GdiObjectData>();
  data->type = OBJ_PEN;
  // Only the style bits are kept, a negative width becomes 0, and the colour loses its top byte.
  data->pen = LOGPEN{static_cast<UINT>(style & PS_STYLE_MASK), POINT{std::max(width, 0), 0}, color & 0xFFFFFF};
  return static_cast<HPEN>(Register(std::move(data)));
}

HPEN CreatePenIndirect(const LOGPEN* logPen) {
  return logPen ? CreatePen(static_cast<int>(logPen->lopnStyle), logPen->lopnWidth.x, logPen->lopnColor) : nullptr;
}

namespace {
// The brush part of a brush or a geometric pen: the LOGBRUSH and a pattern's own copy of its bitmap.
// False for a style, hatch or bitmap that is not one.
bool SetBrushOf(GdiObjectData* data, const LOGBRUSH* logBrush) {
  data->brush = *logBrush;
  data->brush.lbColor &= 0xFFFFFF;
  if (logBrush->lbStyle == BS_PATTERN) {
    // For a pattern, lbHatch carries the bitmap's handle. Lookup checks that it is live before
    // anything is read through it.
    GdiObjectData* bitmap = Lookup(reinterpret_cast<HGDIOBJ>(logBrush->lbHatch));
    if (!bitmap || bitmap->type != OBJ_BITMAP) return false;
    // The brush keeps its own copy: the bitmap may be changed or deleted afterwards.
    bitmap->bitmap->PullDib();
    data->pattern = std::make_shared<Surface>(*bitmap->bitmap);
    Surface& p = *data->pattern;
    // The copied Surface still describes the source's section, so these fields are reset to make
    // the pattern a plain top-down bitmap with no tie to the source's bytes.
    p.dibBits = nullptr;
    p.dibBitCount = 0;
    p.dibStorage.clear();
    p.bottomUp = false;
    // The extra element keeps the storage non-empty even for a bitmap with no pixels. Rows are
    // read through Row(y), so a bottom-up source comes out top-down.
    platform::ui::PixelStorage rows(static_cast<size_t>(p.width) * p.height + 1);
    for (int y = 0; y < p.height; ++y)
      std::memcpy(&rows[static_cast<size_t>(y) * p.width], bitmap->bitmap->Row(y), static_cast<size_t>(p.width) * 4);
    p.storage = std::move(rows);
    // top has to be set after the move, since it must point into the storage the pattern now owns.
    p.top = reinterpret_cast<uint8_t*>(p.storage.data());
    p.stride = static_cast<ptrdiff_t>(p.width) * 4;
  } else if (logBrush->lbStyle == BS_HATCHED) {
    // lbHatch is unsigned, so a negative style passed to CreateHatchBrush arrives as a huge value
    // and is refused here too.
    if (logBrush->lbHatch > HS_DIAGCROSS) return false;
  } else if (logBrush->lbStyle != BS_SOLID && logBrush->lbStyle != BS_NULL) {
    return false;
  }
  return true;
}
}  // namespace

// Makes a cosmetic or geometric pen. Combinations that cannot be drawn are refused before anything
// is allocated, and a brush that SetBrushOf rejects gives null with the data freed.
HPEN ExtCreatePen(DWORD penStyle, DWORD width, const LOGBRUSH* brush, DWORD styleCount, const DWORD* style) {
  if (!brush || (penStyle & PS_STYLE_MASK) == PS_USERSTYLE || (penStyle & PS_STYLE_MASK) > PS_ALTERNATE) return nullptr;
  const bool geometric = (penStyle & PS_TYPE_MASK) == PS_GEOMETRIC;
  // Cosmetic pens are one pixel wide; PS_ALTERNATE exists only for them.
  if (!geometric && width != 1) return nullptr;
  if (geometric && (penStyle & PS_STYLE_MASK) == PS_ALTERNATE) return nullptr;
  auto data = std::make_unique<GdiObjectData>();
  data->type = OBJ_EXTPEN;
  // The whole style word is kept, unlike in CreatePen, because the type, cap and join bits matter
  // for these pens.
  data->pen = LOGPEN{penStyle, POINT{static_cast<LONG>(width), 0}, brush->lbColor & 0xFFFFFF};
  // A geometric pen draws its width with its brush (hatched or a pattern as well as solid); a cosmetic
  // one only takes its colour.
  const LOGBRUSH solid{BS_SOLID, brush->lbColor, 0};
  if (!SetBrushOf(data.get(), geometric ? brush : &solid)) return nullptr;
  return static_cast<HPEN>(Register(std::move(data)));
}

// Solid, hatched and pattern brushes are all made through here, so SetBrushOf is the one place
// where their styles are checked.
HBRUSH CreateBrushIndirect(const LOGBRUSH* logBrush) {
  if (!logBrush) return nullptr;
  auto data = std::make_unique<GdiObjectData>();
  data->type = OBJ_BRUSH;
  if (!SetBrushOf(data.get(), logBrush)) return nullptr;
  return static_cast<HBRUSH>(Register(std::move(data)));
}

HBRUSH CreateSolidBrush(COLORREF color) {
  LOGBRUSH lb{BS_SOLID, color, 0};
  return CreateBrushIndirect(&lb);
}

HBRUSH CreateHatchBrush(int hatchStyle, COLORREF color) {
  LOGBRUSH lb{BS_HATCHED, color, static_cast<ULONG_PTR>(hatchStyle)};
  return CreateBrushIndirect(&lb);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  LOGBRUSH lb{BS_PATTERN, 0, reinterpret_cast<ULONG_PTR>(bitmap)};
  return CreateBrushIndirect(&lb);
}

HFONT CreateFontIndirect(const LOGFONT* logFont) {
  if (!logFont) return nullptr;
  auto data = std::make_unique<GdiObjectData>();
  data->type = OBJ_FONT;
  data->font = *logFont;
  // The caller's structure may hold a name that fills the array, so the last character is forced
  // to null.
  data->font.lfFaceName[LF_FACESIZE - 1] = 0;
  return static_cast<HFONT>(Register(std::move(data)));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCSTR faceName) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  // Any nonzero flag becomes 1. A plain cast to BYTE would turn a value such as 256 into 0.
  lf.lfItalic = static_cast<BYTE>(italic != 0);
  lf.lfUnderline = static_cast<BYTE>(underline != 0);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  if (faceName) std::strncpy(lf.lfFaceName, faceName, LF_FACESIZE - 1);
  return CreateFontIndirect(&lf);
}

namespace {

// The largest number of pixels a new bitmap may have; 0 means no limit. Atomic because it may be
// set while other threads create bitmaps, and relaxed because no other data depends on it.
std::atomic<size_t> g_bitmapPixelLimit{0};

// The pixel store of a new bitmap; null when it is over the test limit or cannot be allocated.
std::shared_ptr<Surface> BitmapStore(int width, int height, int bitsPixel, bool bottomUp) {
  const size_t limit = g_bitmapPixelLimit.load(std::memory_order_relaxed);
  // Both sides are clamped at 0 and widened before multiplying: 70000 by 70000 is 4900000000,
  // which does not fit an int.
  if (limit != 0 && static_cast<size_t>(std::max(width, 0)) * static_cast<size_t>(std::max(height, 0)) > limit)
    return nullptr;
  return Surface::Create(width, height, bitsPixel, bottomUp);
}

}  // namespace

void platform::ui::SetBitmapPixelLimit(size_t maxPixels) { g_bitmapPixelLimit.store(maxPixels, std::memory_order_relaxed); }

// Makes a bitmap with one plane and 1 or 32 bits a pixel; other formats give null. With bits null,
// the pixels stay as Surface::Create left them.
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
  if (width < 0 || height < 0 || planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 32)) return nullptr;
  auto data = std::make_unique<GdiObjectData>();
  data->type = OBJ_BITMAP;
  data->bitmap = BitmapStore(width, height, static_cast<int>(bitsPerPixel), false);
  if (!data->bitmap) return nullptr;
  Surface& s = *data->bitmap;
  if (bits) {
    const auto* in = static_cast<const uint8_t*>(bits);
    if (bitsPerPixel == 1) {
      // Source rows are padded to 16 bits, so a width of 17 takes 4 bytes a row.
      const int rowBytes = ((width + 15) / 16) * 2;
      // The highest bit of a byte is the leftmost pixel: x = 10 reads byte 1 with mask 0x80 >> 2 =
      // 0x20. A set bit becomes white and a clear one black, since monochrome pixels are also held
      // as 32-bit values.
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          s.Row(y)[x] = (in[y * rowBytes + x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0;
    } else {
      for (int y = 0; y < height; ++y)
        std::memcpy(s.Row(y), in + static_cast<size_t>(y) * width * 4, static_cast<size_t>(width) * 4);
    }
  }
  return static_cast<HBITMAP>(Register(std::move(data)));
}

// Makes a bitmap whose bytes the caller can reach directly through *bits. That memory belongs to
// the bitmap, so the pointer is good only until the bitmap is deleted.
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section, DWORD offset) {
  // Cleared first, so that each failure below leaves the caller with a null pointer.
  if (bits) *bits = nullptr;
  platform::ui::DibLayout layout;
  if (section || !platform::ui::ReadCallerDibHeader(info, usage, layout)) return nullptr;
  auto data = std::make_unique<GdiObjectData>();
  data->type = OBJ_BITMAP;
  data->bitmap = BitmapStore(layout.width, layout.height, 32, layout.bottomUp);
  if (!data->bitmap) return nullptr;
  Surface& s = *data->bitmap;
  s.dibBitCount = layout.bitCount;
  // At 32 bits the caller writes straight into the pixel storage. Other depths get a separate
  // buffer in their own layout, which PullDib and PushDib keep in step with the 32-bit rows.
  if (layout.bitCount == 32) {
    s.dibBits = reinterpret_cast<uint8_t*>(s.storage.data());
  } else {
    try {
      s.dibStorage.assign(layout.ImageBytes(), 0);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    s.dibColours = layout.colours;
    // Taken after assign, which allocates the buffer.
    s.dibBits = s.dibStorage.data();
    // Needs the depth, colours and buffer set above. It gives the rows the colours that the zeroed
    // bytes stand for, and index 0 need not be black.
    s.PullDib();
  }
  if (bits) *bits = s.dibBits;
  return static_cast<HBITMAP>(Register(std::move(data)));
}

// Copies scan lines between a bitmap and a caller's buffer (out for GetDIBits, in for SetDIBits). GetDIBits
// of 1, 4 or 8 bits also writes the colour table the indices refer to.
static int CopyDIBits(HBITMAP bitmap, UINT start, UINT lines, uint8_t* out, const uint8_t* in, BITMAPINFO* info,
                      UINT usage) {
  using platform::ui::DibLayout;
  GdiObjectData* data = Lookup(bitmap);
  DibLayout layout;
  if (!data || data->type != OBJ_BITMAP || !platform::ui::ReadCallerDibHeader(info, usage, layout)) return 0;
  Surface& s = *data->bitmap;
  // The program may have written to the section's bytes since the last call, so the rows are
  // refreshed before they are read or partly overwritten.
  s.PullDib();
  // Rows can be copied byte for byte only when both depth and width agree, as the row sizes then
  // match.
  const bool sameFormat = s.Converted() && s.dibBitCount == layout.bitCount && s.width == layout.width;
  if (out && layout.bitCount <= 8) {
    // Indices keep their meaning only with the section's own table; a bitmap of another depth is
    // matched to the default colours instead.
    layout.colours = s.dibBitCount == layout.bitCount ? s.dibColours : platform::ui::DefaultDibColours(layout.bitCount);
    // Counts the table entries that fit after the header, so that no more is written than the
    // caller's structure holds: 104 bytes with a 40-byte header leave room for 16.
    const size_t room = (layout.infoBytes - info->bmiHeader.biSize) / 4;
    for (size_t i = 0; i < std::min(room, layout.colours.size()); ++i) {
      const uint32_t c = layout.colours[i];
      // The low byte is blue: 0x112233 gives blue 0x33, green 0x22 and red 0x11.
      info->bmiColors[i] = RGBQUAD{static_cast<BYTE>(c), static_cast<BYTE>(c >> 8), static_cast<BYTE>(c >> 16), 0};
    }
  }
  const int bufferHeight = layout.height;
  // A buffer wider or narrower than the bitmap shares only its left part; pixels beyond that are
  // left alone.
  const int width = std::min(layout.width, s.width);
  const size_t sectionRowBytes = platform::ui::DibRowBytes(s.width, s.dibBitCount);
  int done = 0;
  for (UINT line = start; line < start + lines && static_cast<int>(line) < bufferHeight; ++line) {
    // Buffer row `line - start` holds image row `line`, counted from the bottom for bottom-up buffers.
    const int y = layout.bottomUp ? bufferHeight - 1 - static_cast<int>(line) : static_cast<int>(line);
    if (y < 0 || y >= s.height) continue;
    const size_t offset = (line - start) * layout.rowBytes;
    uint32_t* row = s.Row(y);
    if (out && sameFormat) {
      // The section's own bytes, so that indices come back as they were stored.
      const size_t own = sectionRowBytes * static_cast<size_t>(s.bottomUp ? s.height - 1 - y : y);
      std::memcpy(out + offset, s.dibStorage.data() + own, layout.rowBytes);
    } else {
      for (int x = 0; x < width; ++x) {
        if (out) {
          platform::ui::WriteDibPixel(layout, out + offset, x, row[x]);
        } else {
          uint32_t v = platform::ui::ReadDibPixel(layout, in + offset, x);
          // A monochrome bitmap can hold only black and white, so incoming colours are split at
          // half brightness.
          if (s.bitsPixel == 1) v = platform::ui::Luminance(v) >= 128 ? 0xFFFFFF : 0;
          row[x] = v;
        }
      }
    }
    ++done;
  }
  // Carries the changed rows back to the section's own bytes, which the caller may read through
  // its pointer.
  if (in) s.PushDib();
  return done;
}

// With bits null this is a query: it returns the bitmap's height, and fills in the header only
// when biBitCount is 0. A caller can then size its buffer from biSizeImage and call again.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT usage) {
  GdiObjectData* data = Lookup(bitmap);
  if (!data || data->type != OBJ_BITMAP || !info) return 0;
  if (!bits) {
    BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biBitCount == 0) {
      const Surface& s = *data->bitmap;
      h.biWidth = s.width;
      // A positive height describes a bottom-up image, whichever way the bitmap itself is stored.
      h.biHeight = s.height;
      h.biPlanes = 1;
      h.biBitCount = static_cast<WORD>(s.dibBitCount ? s.dibBitCount : 32);
      h.biCompression = BI_RGB;
      h.biSizeImage = static_cast<DWORD>(platform::ui::DibRowBytes(s.width, h.biBitCount) * s.height);
    }
    return data->bitmap->height;
  }
  return CopyDIBits(bitmap, start, lines, static_cast<uint8_t*>(bits), nullptr, info, usage);
}

int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* info, UINT usage) {
  if (!bits) return 0;
  // Only GetDIBits writes into the header.
  return CopyDIBits(bitmap, start, lines, nullptr, static_cast<const uint8_t*>(bits), const_cast<BITMAPINFO*>(info), usage);
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto data = std::make_unique<GdiObjectData>();
  data->type = OBJ_REGION;
  // Corners may come in any order: left 30 and right 10 give a region from 10 to 30.
  data->region = Region(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
  return static_cast<HRGN>(Register(std::move(data)));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : nullptr;
}

// Needs at least three points and a known fill mode. WINDING and ALTERNATE differ in how areas
// enclosed more than once are filled.
HRGN CreatePolygonRgn(const POINT* points, int count, int mode) {
  if (!points || count < 3 || (mode != ALTERNATE && mode != WINDING)) return nullptr;
  auto data = std::make_unique<GdiObjectData>();
  data->type = OBJ_REGION;
  data->region = Region::FromPolygon(points, count, mode == WINDING);
  return static_cast<HRGN>(Register(std::move(data)));
}

// Gives null for a live handle of another type too, so the region functions never read the region
// of a pen or bitmap.
static GdiObjectData* RegionData(HRGN region) {
  GdiObjectData* data = Lookup(region);
  return data && data->type == OBJ_REGION ? data : nullptr;
}

// Stores the result in dest, which must already be a region; its former content is replaced. src2
// is looked up only for modes other than RGN_COPY, which is why CopyRgn can pass null. The return
// value is the complexity of the result, or ERROR with dest unchanged when a handle or the mode is
// not valid.
int CombineRgn(HRGN dest, HRGN src1, HRGN src2, int mode) {
  GdiObjectData* d = RegionData(dest);
  GdiObjectData* a = RegionData(src1);
  if (!d || !a || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  if (mode == RGN_COPY) {
    d->region = a->region;
  } else {
    GdiObjectData* b = RegionData(src2);
    if (!b) return ERROR;
    d->region = a->region.Combine(b->region, mode);
  }
  return d->region.Complexity();
}

BOOL PtInRegion(HRGN region, int x, int y) {
  GdiObjectData* d = RegionData(region);
  return d && d->region.Contains(x, y);
}

int GetRgnBox(HRGN region, LPRECT rect) {
  GdiObjectData* d = RegionData(region);
  if (!d || !rect) return ERROR;
  *rect = d->region.Bounds();
  return d->region.Complexity();
}

// Compares the areas, not the handles. Two dead handles are not equal.
BOOL EqualRgn(HRGN a, HRGN b) {
  GdiObjectData* x = RegionData(a);
  GdiObjectData* y = RegionData(b);
  return x && y && x->region == y->region;
}

int OffsetRgn(HRGN region, int x, int y) {
  GdiObjectData* d = RegionData(region);
  if (!d) return ERROR;
  d->region.Offset(x, y);
  return d->region.Complexity();
}

// Replaces the area behind the existing handle, so code that holds the handle sees the new
// rectangle.
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  GdiObjectData* d = RegionData(region);
  if (!d) return FALSE;
  d->region = Region(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)});
  return TRUE;
}

// Computes number * numerator / denominator with a 64-bit product, so that only the final result
// has to fit an int. For 7 * 3 / 2 it takes (21 + 1) / 2 = 11, and for -7 it gives -11.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  const int64_t product = static_cast<int64_t>(number) * numerator;
  // Rounds half away from zero, as the system function does.
  int64_t result = (std::abs(product) + std::abs(static_cast<int64_t>(denominator)) / 2) / std::abs(static_cast<int64_t>(denominator));
  // The division works on absolute values, so the sign is put back here when exactly one of
  // product and denominator is negative.
  if ((product < 0) != (denominator < 0)) result = -result;
  // A result too large for an int gives -1, as a zero denominator does. A true result of -1 looks
  // the same to the caller.
  if (result > INT32_MAX || result < INT32_MIN) return -1;
  return static_cast<int>(result);
}
