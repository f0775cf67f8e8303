// Pixel arithmetic shared by the back ends: colour conversions, raster operations, hatch patterns.
// Internal to platform/ui.
#pragma once

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/ui/gdi.h"

namespace platform::ui {

// COLORREF is 0x00BBGGRR; pixels are 0x00RRGGBB (B, G, R bytes in memory).
inline uint32_t ToPixel(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF ToColorRef(uint32_t p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }
// Runs of pixels at memory speed: count pixels of d set to value; d[i] = (s[i] & keep) | set for count
// pixels, d and s not overlapping (keep 0xFFFFFF drops the byte above the colour, set 0xFF000000 makes the
// toolkit's opaque pixels).
void FillPixels(uint32_t* d, int64_t count, uint32_t value);
void CopyPixels(uint32_t* d, const uint32_t* s, int64_t count, uint32_t keep, uint32_t set);

inline int Luminance(uint32_t p) { return (((p >> 16) & 0xFF) * 30 + ((p >> 8) & 0xFF) * 59 + (p & 0xFF) * 11) / 100; }

// Binary raster operation: pen (or brush) P onto destination D; rop is R2_BLACK .. R2_WHITE.
inline uint32_t Rop2(int rop, uint32_t p, uint32_t d) {
  uint32_t r;
  switch (rop) {
    case R2_BLACK: r = 0; break;
    case R2_NOTMERGEPEN: r = ~(p | d); break;
    case R2_MASKNOTPEN: r = ~p & d; break;
    case R2_NOTCOPYPEN: r = ~p; break;
    case R2_MASKPENNOT: r = p & ~d; break;
    case R2_NOT: r = ~d; break;
    case R2_XORPEN: r = p ^ d; break;
    case R2_NOTMASKPEN: r = ~(p & d); break;
    case R2_MASKPEN: r = p & d; break;
    case R2_NOTXORPEN: r = ~(p ^ d); break;
    case R2_NOP: r = d; break;
    case R2_MERGENOTPEN: r = ~p | d; break;
    case R2_MERGEPEN: r = p | d; break;
    case R2_MERGEPENNOT: r = p | ~d; break;
    case R2_WHITE: r = 0xFFFFFF; break;
    default: r = p; break;
  }
  return r & 0xFFFFFF;
}

// Ternary raster operation: code is the truth table indexed by (P << 2) | (S << 1) | D per bit.
inline uint32_t Rop3(uint8_t code, uint32_t p, uint32_t s, uint32_t d) {
  switch (code) {
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    case 0xCC: return s;
    case 0xAA: return d;
    case 0xF0: return p;
    case 0x55: return ~d & 0xFFFFFF;
    case 0x33: return ~s & 0xFFFFFF;
    case 0x66: return s ^ d;
    case 0x88: return s & d;
    case 0xEE: return s | d;
    case 0x5A: return p ^ d;
    default: break;
  }
  uint32_t r = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(code & (1 << i))) continue;
    r |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  return r & 0xFFFFFF;
}

// Whether a hatch brush draws its colour at device pixel (x, y); the pattern repeats every 8 pixels.
inline bool HatchBit(int hatch, int x, int y) {
  const int hx = x & 7, hy = y & 7;
  switch (hatch) {
    case HS_HORIZONTAL: return hy == 0;
    case HS_VERTICAL: return hx == 0;
    case HS_FDIAGONAL: return hx == hy;
    case HS_BDIAGONAL: return hx == 7 - hy;
    case HS_CROSS: return hx == 0 || hy == 0;
    case HS_DIAGCROSS: return hx == hy || hx == 7 - hy;
    default: return false;
  }
}

// Sample points of the scan conversion: pixel (x, y) is inside when the point (x, y) is, counting left
// and top edges in and right and bottom edges out (so a polygon over a rectangle fills what FillRect does).
template <class Emit>
inline void ScanPolygons(const POINT* points, const int* counts, int polygons, bool winding, const RECT& limit, Emit&& span) {
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  LONG top = INT32_MAX, bottom = INT32_MIN;
  int start = 0;
  for (int p = 0; p < polygons; ++p) {
    const int n = counts[p];
    for (int i = 0; i < n; ++i) {
      const POINT& a = points[start + i];
      const POINT& b = points[start + (i + 1) % n];
      top = std::min(top, a.y);
      bottom = std::max(bottom, a.y);
      if (a.y == b.y) continue;
      edges.push_back(Edge{double(a.x), double(a.y), double(b.x), double(b.y), a.y < b.y ? 1 : -1});
    }
    start += n;
  }
  if (edges.empty()) return;
  struct Crossing {
    double x;
    int dir;
  };
  std::vector<Crossing> crossings;
  // Only the rows and columns within limit are produced, so far-away coordinates cost nothing.
  top = std::max(top, limit.top);
  bottom = std::min(bottom, limit.bottom);
  for (LONG y = top; y < bottom; ++y) {
    crossings.clear();
    for (const Edge& e : edges) {
      const double lo = std::min(e.y0, e.y1), hi = std::max(e.y0, e.y1);
      if (y < lo || y >= hi) continue;
      crossings.push_back(Crossing{e.x0 + (y - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir});
    }
    std::sort(crossings.begin(), crossings.end(), [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
    int inside = 0;
    for (size_t i = 0; i + 1 < crossings.size(); ++i) {
      inside = winding ? inside + crossings[i].dir : (inside ^ 1);
      if (inside == 0) continue;
      const double a = std::clamp(std::ceil(crossings[i].x), double(limit.left), double(limit.right));
      const double b = std::clamp(std::ceil(crossings[i + 1].x), double(limit.left), double(limit.right));
      if (b > a) span(static_cast<int>(y), static_cast<int>(a), static_cast<int>(b));
    }
  }
}

}  // namespace platform::ui
