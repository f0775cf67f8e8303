// The interface between CDC and the devices it draws on.
//
// CDC computes everything GDI defines (mapping modes, pen widths in device pixels, which pixels a
// rectangle or a line covers, text positions) and hands the back end primitives in device coordinates
// only: polylines whose last point is not drawn, half-open rectangles, polygons, text runs at the top-left
// of their cell with the advance of every character, and blits. Back ends: the raster back end (memory
// bitmaps, windows), the printer back end and the recording back end that tests read.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>
#include <string>
#include <vector>

#include "platform/ui/gdi.h"

namespace platform::ui {

// Memory for pixels that comes zeroed without being written: the system hands large blocks out as fresh
// pages, so a surface made and replaced before anything draws on it (a window's image while its frame is
// laid out) costs neither the writing nor the pages. Elements made without a value are left as the memory
// holds them: zero in a new block (resize a vector only from empty).
template <class T>
struct ZeroedAllocator {
  using value_type = T;
  ZeroedAllocator() = default;
  template <class U>
  ZeroedAllocator(const ZeroedAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (void* block = std::calloc(n, sizeof(T))) return static_cast<T*>(block);
    throw std::bad_alloc();
  }
  void deallocate(T* block, size_t) noexcept { std::free(block); }
  template <class U>
  void construct(U*) noexcept {}
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }
  template <class U>
  bool operator==(const ZeroedAllocator<U>&) const noexcept { return true; }
  template <class U>
  bool operator!=(const ZeroedAllocator<U>&) const noexcept { return false; }
};
using PixelStorage = std::vector<uint32_t, ZeroedAllocator<uint32_t>>;

// Pixels of a bitmap: 32 bits per pixel, 0x00RRGGBB in memory order B, G, R, unused (a DIB's BGRX).
// Row y starts at top + y * stride; stride is negative for bottom-up DIB sections, whose caller-visible
// bits start at the bottom row. Monochrome bitmaps hold black (0) and white (0xFFFFFF) pixels.
struct Surface {
  int width = 0;
  int height = 0;
  int bitsPixel = 32;  // what the bitmap reports: 32, or 1 for monochrome
  PixelStorage storage;
  uint8_t* top = nullptr;
  ptrdiff_t stride = 0;
  uint8_t* dibBits = nullptr;  // what CreateDIBSection handed out, null for other bitmaps
  bool bottomUp = false;
  // A DIB section of 1, 4, 8, 16 or 24 bits per pixel keeps the caller's bytes in their own layout in
  // dibStorage (dibBits points there) and the same image as 32-bit pixels in storage for drawing: PullDib
  // refreshes the pixels from the bytes before anything reads or draws on them, PushDib writes drawn pixels
  // back (nearest colour-table entry). Both do nothing for other bitmaps and for 32-bit sections, whose
  // bytes are the pixels themselves.
  int dibBitCount = 0;  // the section's depth; 0 for bitmaps that are not DIB sections
  std::vector<uint8_t> dibStorage;
  std::vector<uint32_t> dibColours;  // 0x00RRGGBB, the colour table of 1, 4 and 8 bits
  void PullDib();
  void PushDib();
  bool Converted() const { return dibBitCount != 0 && dibBitCount != 32; }

  static std::shared_ptr<Surface> Create(int width, int height, int bitsPixel, bool bottomUp);
  uint32_t* Row(int y) { return reinterpret_cast<uint32_t*>(top + y * stride); }
  const uint32_t* Row(int y) const { return reinterpret_cast<const uint32_t*>(top + y * stride); }
};

// A set of pixels as disjoint rectangles in device coordinates (half-open).
class Region {
 public:
  Region() = default;
  explicit Region(const RECT& rect);
  // The pixels of a closed polygon as GDI fills them, with the alternate or the winding rule.
  static Region FromPolygon(const POINT* points, int count, bool winding);
  const std::vector<RECT>& Rects() const { return m_rects; }
  bool IsEmpty() const { return m_rects.empty(); }
  bool Contains(int x, int y) const;
  RECT Bounds() const;
  int Complexity() const;  // NULLREGION, SIMPLEREGION or COMPLEXREGION
  Region Combine(const Region& other, int mode) const;  // RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF
  void Offset(int dx, int dy);
  bool operator==(const Region& other) const;

 private:
  std::vector<RECT> m_rects;
};

struct BrushSpec {
  UINT style = BS_SOLID;  // BS_SOLID, BS_NULL, BS_HATCHED, BS_PATTERN
  COLORREF color = 0;
  int hatch = 0;
  std::shared_ptr<const Surface> pattern;  // BS_PATTERN; aligned to the device origin
};

// A pen as the device sees it: the style in PS_STYLE_MASK terms, its width in device pixels.
struct PenSpec {
  int style = PS_SOLID;
  int width = 1;          // device pixels, at least 1
  COLORREF color = 0;
  bool geometric = false;  // wide pens: round, square or flat ends
  DWORD endCap = PS_ENDCAP_ROUND;
  DWORD join = PS_JOIN_ROUND;
  // What a geometric pen draws its width with: solid (in color), hatched or a pattern, the hatch gaps
  // taking the background in OPAQUE mode as a brush's do.
  BrushSpec brush;
};

// A font resolved for the device: the family actually used, the em height and the cell in pixels.
struct FontSpec {
  std::string family;     // Liberation Sans, Liberation Serif or Liberation Mono
  std::string faceName;   // as the caller asked
  int emPixels = 0;       // character height (the LOGFONT's height less internal leading)
  int weight = FW_NORMAL;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  int escapement = 0;     // tenths of degrees
  int widthPixels = 0;    // average width asked for, 0 for the natural width
};

// The context state a primitive is drawn with.
struct DrawState {
  const char* op = "";  // the CDC call that produced the primitive, for recordings and messages
  int rop2 = R2_COPYPEN;
  int bkMode = OPAQUE;
  COLORREF bkColor = 0xFFFFFF;
  COLORREF textColor = 0;
  int polyFillMode = ALTERNATE;
  int stretchMode = BLACKONWHITE;
};

// How a blit treats its source: the pixels, and the colours that monochrome conversions use.
struct BlitSource {
  const Surface* surface = nullptr;  // null for raster operations without a source
  RECT rect{};                       // in the source's device coordinates
  COLORREF bkColor = 0xFFFFFF;       // the source context's background colour
};

// What a device reports through GetDeviceCaps. Printers have a printable area (HORZRES x VERTRES) inside
// the paper (PHYSICALWIDTH x PHYSICALHEIGHT), PHYSICALOFFSETX/Y from its corner; device coordinate (0, 0)
// is the printable area's corner.
struct DeviceCaps {
  int technology = DT_RASDISPLAY;
  int width = 0;   // HORZRES, pixels
  int height = 0;  // VERTRES, pixels
  int dpiX = 96;
  int dpiY = 96;
  int bitsPixel = 32;
  int physicalWidth = 0;
  int physicalHeight = 0;
  int offsetX = 0;
  int offsetY = 0;
};

class DrawingBackend {
 public:
  virtual ~DrawingBackend() = default;

  // The clip region in device coordinates; null means the whole device.
  virtual void SetClip(const Region* clip) = 0;
  // Draws from points[0] through points[count-1]; the last point is not drawn. The pen's dash pattern
  // starts afresh with each call.
  virtual void Polyline(const POINT* points, int count, const PenSpec& pen, const DrawState& state) = 0;
  // One polyline of a batch.
  struct PolylineItem {
    const POINT* points;
    int count;
    PenSpec pen;
  };
  // Draws the polylines one after the other, each as Polyline draws it; back ends may draw them at once
  // where the pixels come out the same.
  virtual void Polylines(const PolylineItem* lines, int n, const DrawState& state) {
    for (int i = 0; i < n; ++i) Polyline(lines[i].points, lines[i].count, lines[i].pen, state);
  }
  // Fills the pixels (x, y) with left <= x < right and top <= y < bottom.
  virtual void FillRect(const RECT& rect, const BrushSpec& brush, const DrawState& state) = 0;
  // Fills one or more closed polygons with the state's fill mode; pixels whose centre's top-left corner
  // lies on a left or top edge are inside, those on a right or bottom edge are outside.
  virtual void FillPolygon(const POINT* points, const int* counts, int polygons, const BrushSpec& brush,
                           const DrawState& state) = 0;
  // Text of Windows-1252 bytes with its cell's top-left corner at (x, y); advances[i] is the distance in
  // pixels from character i to the next. Only the glyphs are drawn, in the text colour (CDC fills the
  // background itself); clip, when given, limits them.
  virtual void Text(int x, int y, const std::string& text, const std::vector<int>& advances,
                    const FontSpec& font, const DrawState& state, const RECT* clip) = 0;
  // A ternary raster operation from source and brush onto dest; stretches when the sizes differ. A mask,
  // when given (MaskBlt), chooses the foreground operation where its pixel is white and the background
  // operation (rop's high byte) where it is black.
  virtual void Blt(const RECT& dest, const BlitSource& source, DWORD rop, const BrushSpec& brush,
                   const DrawState& state, const Surface* mask, POINT maskOrigin) = 0;
  // Copies source to dest leaving out the pixels of the transparent colour.
  virtual void TransparentBlt(const RECT& dest, const BlitSource& source, COLORREF transparent,
                              const DrawState& state) = 0;
  virtual COLORREF SetPixel(int x, int y, COLORREF color, const DrawState& state) = 0;
  virtual COLORREF GetPixel(int x, int y) const = 0;
  // The bitmap drawn on, for back ends that draw on pixels; null otherwise.
  virtual Surface* GetSurface() { return nullptr; }
};

}  // namespace platform::ui
