// Regions as disjoint rectangles, and the pixel store of bitmaps.
//
// Combining works on the grid that the edges of both operands make: each grid cell is wholly inside or
// outside each operand, so the result is exact. Cells are merged into horizontal runs per band and equal
// runs of adjacent bands are merged vertically, which keeps rectangles and their unions small.
#include <algorithm>
#include <new>
#include <stdexcept>

#include "platform/ui/drawbackend.h"
#include "platform/ui/rasterops.h"

namespace platform::ui {

// Null when the pixel store cannot be allocated: the bitmap functions then answer null.
std::shared_ptr<Surface> Surface::Create(int width, int height, int bitsPixel, bool bottomUp) {
  auto surface = std::make_shared<Surface>();
  surface->width = std::max(width, 0);
  surface->height = std::max(height, 0);
  surface->bitsPixel = bitsPixel;
  surface->bottomUp = bottomUp;
  try {
    surface->storage.resize(static_cast<size_t>(surface->width) * surface->height + 1);
  } catch (const std::bad_alloc&) {
    return nullptr;
  } catch (const std::length_error&) {
    return nullptr;
  }
  uint8_t* base = reinterpret_cast<uint8_t*>(surface->storage.data());
  const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(surface->width) * 4;
  if (bottomUp && surface->height > 0) {
    surface->top = base + rowBytes * (surface->height - 1);
    surface->stride = -rowBytes;
  } else {
    surface->top = base;
    surface->stride = rowBytes;
  }
  return surface;
}

static bool Empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// Adds a band of runs (rectangles of one top and bottom, left to right) to rects; when the band added before
// has exactly the same runs and ends where this one begins, its rectangles grow down instead.
static void AddBand(std::vector<RECT>& rects, const std::vector<RECT>& band, std::vector<RECT>& previousBand) {
  bool same = !band.empty() && band.size() == previousBand.size();
  for (size_t k = 0; same && k < band.size(); ++k)
    same = band[k].left == previousBand[k].left && band[k].right == previousBand[k].right &&
           previousBand[k].bottom == band[k].top;
  if (same) {
    for (size_t k = 0; k < band.size(); ++k) {
      rects[rects.size() - band.size() + k].bottom = band[k].bottom;
      previousBand[k].bottom = band[k].bottom;
    }
  } else {
    rects.insert(rects.end(), band.begin(), band.end());
    previousBand = band;
  }
}

Region::Region(const RECT& rect) {
  if (!Empty(rect)) m_rects.push_back(rect);
}

Region Region::FromPolygon(const POINT* points, int count, bool winding) {
  Region result;
  if (!points || count < 3) return result;
  // GDI's coordinate space is 27 bits; nothing outside it is scanned.
  constexpr LONG kLimit = 1 << 27;
  RECT box{kLimit, kLimit, -kLimit, -kLimit};
  for (int i = 0; i < count; ++i) {
    box.left = std::min(box.left, points[i].x);
    box.top = std::min(box.top, points[i].y);
    box.right = std::max(box.right, points[i].x);
    box.bottom = std::max(box.bottom, points[i].y);
  }
  box.left = std::max(box.left, -kLimit);
  box.top = std::max(box.top, -kLimit);
  box.right = std::min(box.right, kLimit);
  box.bottom = std::min(box.bottom, kLimit);
  // One band of runs per pixel row; a row with the same runs as the row above extends its rectangles.
  std::vector<RECT> band, previousBand;
  LONG bandRow = box.top - 1;
  auto flush = [&]() {
    AddBand(result.m_rects, band, previousBand);
    band.clear();
  };
  const int counts[] = {count};
  ScanPolygons(points, counts, 1, winding, box, [&](int y, int x0, int x1) {
    if (y != bandRow) {
      if (!band.empty()) flush();
      if (y != bandRow + 1) previousBand.clear();
      bandRow = y;
    }
    // Runs of one row arrive left to right; touching or overlapping runs (winding rule) join.
    if (!band.empty() && band.back().right >= x0)
      band.back().right = std::max<LONG>(band.back().right, x1);
    else
      band.push_back(RECT{x0, y, x1, y + 1});
  });
  if (!band.empty()) flush();
  return result;
}

bool Region::Contains(int x, int y) const {
  for (const RECT& r : m_rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

RECT Region::Bounds() const {
  if (m_rects.empty()) return RECT{0, 0, 0, 0};
  RECT b = m_rects.front();
  for (const RECT& r : m_rects) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

int Region::Complexity() const {
  if (m_rects.empty()) return NULLREGION;
  return m_rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

void Region::Offset(int dx, int dy) {
  for (RECT& r : m_rects) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

Region Region::Combine(const Region& other, int mode) const {
  std::vector<LONG> xs, ys;
  for (const auto* set : {&m_rects, &other.m_rects})
    for (const RECT& r : *set) {
      xs.push_back(r.left);
      xs.push_back(r.right);
      ys.push_back(r.top);
      ys.push_back(r.bottom);
    }
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

  Region result;
  std::vector<RECT> previousBand;
  for (size_t j = 0; j + 1 < ys.size(); ++j) {
    std::vector<RECT> band;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
      const bool a = Contains(xs[i], ys[j]);
      const bool b = other.Contains(xs[i], ys[j]);
      bool in = false;
      switch (mode) {
        case RGN_AND: in = a && b; break;
        case RGN_OR: in = a || b; break;
        case RGN_XOR: in = a != b; break;
        case RGN_DIFF: in = a && !b; break;
        default: in = a; break;
      }
      if (!in) continue;
      if (!band.empty() && band.back().right == xs[i])
        band.back().right = xs[i + 1];
      else
        band.push_back(RECT{xs[i], ys[j], xs[i + 1], ys[j + 1]});
    }
    // Extend the rectangles of the band above when this band has exactly the same runs.
    AddBand(result.m_rects, band, previousBand);
  }
  return result;
}

bool Region::operator==(const Region& other) const {
  return Combine(other, RGN_XOR).IsEmpty();
}

}  // namespace platform::ui
