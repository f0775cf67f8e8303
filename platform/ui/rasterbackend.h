// The raster back end: draws on the pixels of a Surface (a memory bitmap, a DIB section, a window's
// image) with GDI's pixel rules and all raster operations applied per pixel, so that drawing twice with
// R2_XORPEN or SRCINVERT restores the pixels exactly. Nothing is anti-aliased.
//
// Cosmetic pen patterns, in pixels along the line, starting afresh with every Polyline call:
//   PS_DASH 18 on, 6 off; PS_DOT 3 on, 3 off; PS_DASHDOT 9 on, 6 off, 3 on, 6 off;
//   PS_DASHDOTDOT 9 on, 3 off, 3 on, 3 off, 3 on, 3 off; PS_ALTERNATE every other pixel, the first on.
// The gaps take the background colour when the background mode is OPAQUE. Wide pens draw solid lines.
// Stretching picks the nearest source pixel; when shrinking, the stretch mode combines the source pixels
// that fall on one destination pixel (BLACKONWHITE: AND, WHITEONBLACK: OR, HALFTONE: average,
// COLORONCOLOR: the nearest one alone). Mirroring through negative sizes is not supported.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/drawbackend.h"

namespace platform::ui {

namespace fonts {
struct Metrics;
}

// The part of a surface that drawing changed, as a few rectangles (device coordinates, half-open) that
// cover every pixel written, possibly more. A rectangle that adds little to one already held joins it; past
// a handful of rectangles each new one joins the one it enlarges least, so that noting stays cheap for any
// number of primitives. A window's contexts note what they draw here, and the window shows only that.
class DrawnArea {
 public:
  static constexpr size_t kMaxRects = 8;
  void Add(const RECT& rect);
  bool IsEmpty() const { return m_rects.empty(); }
  // The rectangles noted so far, leaving none.
  std::vector<RECT> Take();

 private:
  std::vector<RECT> m_rects;
};

// The on and off run lengths of a cosmetic pen style; empty for solid lines.
std::vector<int> CosmeticPenPattern(int style);

// The smallest rectangle holding every point (corners inclusive); with no points an empty one whose left
// and top lie past its right and bottom, so that joining a point makes it that point.
RECT PointsBox(const POINT* points, int count);

class RasterBackend : public DrawingBackend {
 public:
  explicit RasterBackend(std::shared_ptr<Surface> surface);
  void SetSurface(std::shared_ptr<Surface> surface);
  // From now on every primitive notes the part of the surface it may have changed in `drawn` (null: none).
  void NoteDrawnIn(std::shared_ptr<DrawnArea> drawn) { m_drawn = std::move(drawn); }

  void SetClip(const Region* clip) override;
  void Polyline(const POINT* points, int count, const PenSpec& pen, const DrawState& state) override;
  // Solid lines copied onto a bitmap clipped to one rectangle are drawn in bands of rows on the work pool,
  // each band taking the lines in order; others one after the other.
  void Polylines(const PolylineItem* lines, int n, const DrawState& state) override;
  void FillRect(const RECT& rect, const BrushSpec& brush, const DrawState& state) override;
  void FillPolygon(const POINT* points, const int* counts, int polygons, const BrushSpec& brush,
                   const DrawState& state) override;
  void Text(int x, int y, const std::string& text, const std::vector<int>& advances, const FontSpec& font,
            const DrawState& state, const RECT* clip) override;
  void Blt(const RECT& dest, const BlitSource& source, DWORD rop, const BrushSpec& brush,
           const DrawState& state, const Surface* mask, POINT maskOrigin) override;
  void TransparentBlt(const RECT& dest, const BlitSource& source, COLORREF transparent,
                      const DrawState& state) override;
  COLORREF SetPixel(int x, int y, COLORREF color, const DrawState& state) override;
  COLORREF GetPixel(int x, int y) const override;
  Surface* GetSurface() override { return m_surface.get(); }

 private:
  void UpdateClip();
  bool Visible(int x, int y) const;
  RECT Bounds() const;
  // Notes `rect` (cut to the clip) as drawn on, when something listens.
  void Drew(const RECT& rect) {
    if (m_drawn) NoteDrawn(rect);
  }
  void NoteDrawn(const RECT& rect);
  // Text drawn from the thread's kept masks of its characters, as the whole run's mask would draw it; false
  // (nothing drawn) when a character's mask cannot stand for it.
  bool DrawKnownGlyphs(int x, int y, const std::string& text, const std::vector<int>& advances,
                       const FontSpec& font, const fonts::Metrics& metrics, uint32_t color, const RECT* clip);
  // Calls paint(x0, x1) for the visible parts of the pixels x0 <= x < x1 of row y.
  template <class Paint>
  void Span(int y, int x0, int x1, Paint&& paint);

  std::shared_ptr<Surface> m_surface;
  std::vector<RECT> m_clipRects;  // the clip region within the surface
  bool m_hasClip = false;
  Region m_clip;
  RECT m_clipBounds{0, 0, 0, 0};  // the bounding rectangle of m_clipRects
  std::shared_ptr<DrawnArea> m_drawn;
};

}  // namespace platform::ui
