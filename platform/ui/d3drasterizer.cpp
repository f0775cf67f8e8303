#include "platform/ui/d3drasterizer.h"

#include <algorithm>
#include <cmath>

#include "platform/base/workpool.h"

namespace platform::ui::d3d {
namespace {

// Screen positions are snapped to 1/256 pixel so that the edge tests are exact integer arithmetic.
constexpr int kSubBits = 8;
constexpr int64_t kOne = int64_t{1} << kSubBits;
// Clipping keeps x/w and y/w within this many half-viewports of the centre, so snapped coordinates fit
// comfortably into the 64-bit edge products.
constexpr float kGuardBand = 8.0f;
constexpr float kSnapLimit = 2 * kGuardBand;
constexpr int kBandRows = 16;

struct ScreenTriangle {
  int64_t x[3], y[3];
  int64_t area;     // twice the signed area in 1/65536 pixel units, made positive
  int64_t bias[3];  // 0 for top and left edges, -1 for the others (top-left fill rule)
  int minX, maxX, minY, maxY;
  float z[3];
  float invW[3];
  float colourOverW[3][4];
  bool flat;
  Vec4 flatColour;
};

float Plane(const ClipVertex& v, int plane) {
  const Vec4& p = v.position;
  switch (plane) {
    case 0: return p[2];                     // near: z >= 0
    case 1: return p[3] - p[2];              // far: z <= w
    case 2: return kGuardBand * p[3] - p[0];
    case 3: return kGuardBand * p[3] + p[0];
    case 4: return kGuardBand * p[3] - p[1];
    case 5: return kGuardBand * p[3] + p[1];
    default: return p[3] - 1e-6f;            // w > 0
  }
}
constexpr int kPlanes = 7;

ClipVertex Lerp(const ClipVertex& a, const ClipVertex& b, float t) {
  ClipVertex r;
  for (int i = 0; i < 4; ++i) {
    r.position[i] = a.position[i] + (b.position[i] - a.position[i]) * t;
    r.colour[i] = a.colour[i] + (b.colour[i] - a.colour[i]) * t;
  }
  return r;
}

// Sutherland-Hodgman against every plane in homogeneous space; the polygon keeps its winding.
void Clip(std::vector<ClipVertex>& polygon, std::vector<ClipVertex>& scratch) {
  for (int plane = 0; plane < kPlanes && !polygon.empty(); ++plane) {
    bool allInside = true;
    for (const ClipVertex& v : polygon) allInside = allInside && Plane(v, plane) >= 0;
    if (allInside) continue;
    scratch.clear();
    for (size_t i = 0; i < polygon.size(); ++i) {
      const ClipVertex& a = polygon[i];
      const ClipVertex& b = polygon[(i + 1) % polygon.size()];
      float da = Plane(a, plane);
      float db = Plane(b, plane);
      if (da >= 0) scratch.push_back(a);
      if ((da >= 0) != (db >= 0)) scratch.push_back(Lerp(a, b, da / (da - db)));
    }
    polygon.swap(scratch);
  }
  if (polygon.size() < 3) polygon.clear();
}

bool Compare(uint32_t func, float incoming, float stored) {
  switch (func) {
    case 1: return false;
    case 2: return incoming < stored;
    case 3: return incoming == stored;
    case 4: return incoming <= stored;
    case 5: return incoming > stored;
    case 6: return incoming != stored;
    case 7: return incoming >= stored;
    default: return true;
  }
}

// A blend factor for one component c of the four (r, g, b, a), from the source and destination colours.
float Factor(uint32_t blend, const float* src, const float* dst, int c) {
  switch (blend) {
    case 1: return 0;
    case 2: return 1;
    case 3: return src[c];
    case 4: return 1 - src[c];
    case 5: return src[3];
    case 6: return 1 - src[3];
    case 7: return dst[3];
    case 8: return 1 - dst[3];
    case 9: return dst[c];
    case 10: return 1 - dst[c];
    default: return 0;
  }
}

uint32_t ToByte(float v) {
  // A vertex program may compute a colour that is not a number (from a normal of length 0): it counts as 0.
  if (!(v > 0.0f)) return 0;
  v = std::min(v, 1.0f);
  return static_cast<uint32_t>(v * 255.0f + 0.5f);
}

bool Setup(const ClipVertex* v, bool flat, const Vec4& flatColour, const RasterState& state, const RenderTarget& target,
           ScreenTriangle& t) {
  const float halfW = target.width * 0.5f;
  const float halfH = target.height * 0.5f;
  for (int i = 0; i < 3; ++i) {
    const Vec4& p = v[i].position;
    float invW = 1.0f / p[3];
    float sx = (p[0] * invW + 1.0f) * halfW;
    float sy = (1.0f - p[1] * invW) * halfH;
    // Clipping leaves every corner inside the guard band; a corner that is not a number or lies far outside it
    // came from coordinates too large for single precision and cannot be snapped.
    if (!(std::fabs(sx - halfW) <= kSnapLimit * halfW && std::fabs(sy - halfH) <= kSnapLimit * halfH)) return false;
    t.x[i] = std::llround(static_cast<double>(sx) * kOne);
    t.y[i] = std::llround(static_cast<double>(sy) * kOne);
    t.z[i] = p[2] * invW;
    t.invW[i] = invW;
    for (int c = 0; c < 4; ++c) t.colourOverW[i][c] = v[i].colour[c] * invW;
  }
  int64_t area = (t.x[1] - t.x[0]) * (t.y[2] - t.y[0]) - (t.y[1] - t.y[0]) * (t.x[2] - t.x[0]);
  if (area == 0) return false;
  // Positive area: clockwise on the screen (y down), the front face.
  if ((state.cull == 2 && area > 0) || (state.cull == 3 && area < 0)) return false;
  if (area < 0) {
    std::swap(t.x[1], t.x[2]);
    std::swap(t.y[1], t.y[2]);
    std::swap(t.z[1], t.z[2]);
    std::swap(t.invW[1], t.invW[2]);
    std::swap(t.colourOverW[1], t.colourOverW[2]);
    area = -area;
  }
  t.area = area;
  for (int e = 0; e < 3; ++e) {
    // Edge e runs from vertex e+1 to vertex e+2 (opposite vertex e). With this winding a top edge runs
    // right along a row and a left edge runs up.
    int a = (e + 1) % 3, b = (e + 2) % 3;
    int64_t dx = t.x[b] - t.x[a], dy = t.y[b] - t.y[a];
    bool topLeft = (dy == 0 && dx > 0) || dy < 0;
    t.bias[e] = topLeft ? 0 : -1;
  }
  auto ceilPixel = [](int64_t v) { return static_cast<int>((v + kOne - 1) >> kSubBits); };
  auto floorPixel = [](int64_t v) { return static_cast<int>(v >> kSubBits); };
  t.minX = std::max(0, ceilPixel(std::min({t.x[0], t.x[1], t.x[2]})));
  t.maxX = std::min(target.width - 1, floorPixel(std::max({t.x[0], t.x[1], t.x[2]})));
  t.minY = std::max(0, ceilPixel(std::min({t.y[0], t.y[1], t.y[2]})));
  t.maxY = std::min(target.height - 1, floorPixel(std::max({t.y[0], t.y[1], t.y[2]})));
  if (t.minX > t.maxX || t.minY > t.maxY) return false;
  t.flat = flat;
  t.flatColour = flatColour;
  return true;
}

void Fill(const ScreenTriangle& t, const RasterState& state, const RenderTarget& target, int rowBegin, int rowEnd) {
  const int y0 = std::max(t.minY, rowBegin);
  const int y1 = std::min(t.maxY, rowEnd - 1);
  const float invArea = 1.0f / static_cast<float>(t.area);
  for (int py = y0; py <= y1; ++py) {
    const int64_t sy = int64_t{py} << kSubBits;
    const int64_t sx0 = int64_t{t.minX} << kSubBits;
    int64_t e[3], step[3];
    for (int k = 0; k < 3; ++k) {
      int a = (k + 1) % 3, b = (k + 2) % 3;
      int64_t dx = t.x[b] - t.x[a], dy = t.y[b] - t.y[a];
      e[k] = dx * (sy - t.y[a]) - dy * (sx0 - t.x[a]);
      step[k] = -dy * kOne;
    }
    uint32_t* row = target.colour + static_cast<size_t>(py) * target.width;
    float* depthRow = target.depth ? target.depth + static_cast<size_t>(py) * target.width : nullptr;
    for (int px = t.minX; px <= t.maxX; ++px, e[0] += step[0], e[1] += step[1], e[2] += step[2]) {
      if (e[0] + t.bias[0] < 0 || e[1] + t.bias[1] < 0 || e[2] + t.bias[2] < 0) continue;
      const float b0 = static_cast<float>(e[0]) * invArea;
      const float b1 = static_cast<float>(e[1]) * invArea;
      const float b2 = static_cast<float>(e[2]) * invArea;
      const float z = b0 * t.z[0] + b1 * t.z[1] + b2 * t.z[2];
      if (depthRow && state.depthTest) {
        if (!Compare(state.depthFunc, z, depthRow[px])) continue;
        if (state.depthWrite) depthRow[px] = z;
      }
      float src[4];
      if (t.flat) {
        for (int c = 0; c < 4; ++c) src[c] = t.flatColour[c];
      } else {
        const float w = 1.0f / (b0 * t.invW[0] + b1 * t.invW[1] + b2 * t.invW[2]);
        for (int c = 0; c < 4; ++c)
          src[c] = (b0 * t.colourOverW[0][c] + b1 * t.colourOverW[1][c] + b2 * t.colourOverW[2][c]) * w;
      }
      for (float& c : src) c = std::clamp(c, 0.0f, 1.0f);
      if (state.blend) {
        const uint32_t old = row[px];
        const float dst[4] = {((old >> 16) & 0xFF) / 255.0f, ((old >> 8) & 0xFF) / 255.0f, (old & 0xFF) / 255.0f,
                              1.0f};  // X8R8G8B8: the target has no alpha of its own
        float out[3];
        for (int c = 0; c < 3; ++c)
          out[c] = src[c] * Factor(state.srcBlend, src, dst, c) + dst[c] * Factor(state.destBlend, src, dst, c);
        row[px] = 0xFF000000u | (ToByte(out[0]) << 16) | (ToByte(out[1]) << 8) | ToByte(out[2]);
      } else {
        row[px] = 0xFF000000u | (ToByte(src[0]) << 16) | (ToByte(src[1]) << 8) | ToByte(src[2]);
      }
    }
  }
}

}  // namespace

void DrawTriangles(const RenderTarget& target, const RasterState& state, const std::vector<ClipVertex>& vertices,
                   const std::vector<uint32_t>& triangles, unsigned threads) {
  if (target.width <= 0 || target.height <= 0) return;
  std::vector<ScreenTriangle> screen;
  screen.reserve(triangles.size() / 3);
  std::vector<ClipVertex> polygon, scratch;
  for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
    const ClipVertex* corner[3] = {&vertices[triangles[i]], &vertices[triangles[i + 1]], &vertices[triangles[i + 2]]};
    const Vec4 flatColour = corner[0]->colour;
    // A corner at an infinite or undefined position (a transform that overflowed) leaves no triangle to draw.
    bool finite = true;
    for (const ClipVertex* c : corner)
      for (float coordinate : c->position) finite = finite && std::isfinite(coordinate);
    if (!finite) continue;
    polygon.assign({*corner[0], *corner[1], *corner[2]});
    Clip(polygon, scratch);
    for (size_t k = 1; k + 1 < polygon.size(); ++k) {
      const ClipVertex fan[3] = {polygon[0], polygon[k], polygon[k + 1]};
      ScreenTriangle t;
      if (Setup(fan, state.flat, flatColour, state, target, t)) screen.push_back(t);
    }
  }
  if (screen.empty()) return;
  const int bands = (target.height + kBandRows - 1) / kBandRows;
  std::vector<std::vector<uint32_t>> binned(static_cast<size_t>(bands));
  for (uint32_t i = 0; i < screen.size(); ++i)
    for (int b = screen[i].minY / kBandRows; b <= screen[i].maxY / kBandRows; ++b) binned[b].push_back(i);
  WorkPool::Shared().For(
      static_cast<size_t>(bands),
      [&](size_t band) {
        const int rowBegin = static_cast<int>(band) * kBandRows;
        const int rowEnd = std::min(target.height, rowBegin + kBandRows);
        for (uint32_t i : binned[band]) Fill(screen[i], state, target, rowBegin, rowEnd);
      },
      threads);
}

}  // namespace platform::ui::d3d
