// The rasteriser of the software device (d3d9.h): clip-space triangles to pixels of an X8R8G8B8 target with a
// float depth buffer. Internal to platform/ui.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/d3dvertexprogram.h"

namespace platform::ui::d3d {

// A vertex after the transform: clip-space position and colour components 0 to 1 (r, g, b, a).
struct ClipVertex {
  Vec4 position;
  Vec4 colour;
};

struct RasterState {
  bool depthTest = true;
  bool depthWrite = true;
  uint32_t depthFunc = 4;  // D3DCMP_LESSEQUAL
  uint32_t cull = 3;       // D3DCULL_CCW
  bool flat = false;
  bool blend = false;
  uint32_t srcBlend = 2;   // D3DBLEND_ONE
  uint32_t destBlend = 1;  // D3DBLEND_ZERO
};

struct RenderTarget {
  int width = 0;
  int height = 0;
  uint32_t* colour = nullptr;  // width * height pixels, top row first
  float* depth = nullptr;      // width * height, or null without a depth buffer
};

// Draws triangles of three vertices each (`triangles` holds indices into `vertices`, already in drawing
// order with strips unwound). Clips against the near (z = 0) and far (z = w) planes, maps to the target with
// pixel centres at whole coordinates, fills by the top-left rule and interpolates colours perspective-
// correctly. Rows are split into bands over up to `threads` threads; each pixel sees the triangles in order,
// so the result does not depend on the split.
void DrawTriangles(const RenderTarget& target, const RasterState& state, const std::vector<ClipVertex>& vertices,
                   const std::vector<uint32_t>& triangles, unsigned threads);

}  // namespace platform::ui::d3d
