// The trace points of a row: each display value's pixel row within the row's clip band, and a run of
// values as consecutive page points.
#pragma once

#include "platform/base/types.h"

// The pixel row of a value: the row's centre plus the integer part of the scaled value, limited to the
// clip band (top .. bottom - 1). Values far outside, and values that are not numbers, land on an edge.
inline int ValueToY(float value, float baseline, float scale, int centre, int clipTop, int clipBottom) {
  float f = (value - baseline) * scale + 0.5f;
  if (!(f >= -1.0e8f)) f = -1.0e8f;
  if (f > 1.0e8f) f = 1.0e8f;
  const int y = centre + static_cast<int>(f);
  if (y < clipTop) return clipTop;
  if (y >= clipBottom) return clipBottom - 1;
  return y;
}

// out[k] = (x + k, ValueToY(values[k], ...)) for k = 0 .. count-1, bit for bit: four values a step in
// vectors, the values left over one by one.
void ValuesToPoints(const float* values, int count, int x, float baseline, float scale, int centre, int clipTop,
                    int clipBottom, POINT* out);
