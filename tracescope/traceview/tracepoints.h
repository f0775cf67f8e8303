// The trace points of a row: each display value's pixel row within the row's clip band, and a run of
// values as consecutive page points.
#pragma once

#include <emmintrin.h>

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
// vectors, the values left over one by one (inline: a record holds as few as two points a row). The vectors
// round each operation as the scalar expression does (SSE2 has no fused multiply-add), clamp as it clamps
// (MAXPS gives its second operand for a NaN, so a NaN lands on the lower limit) and truncate as the
// conversion truncates.
inline void ValuesToPoints(const float* values, int count, int x, float baseline, float scale, int centre,
                           int clipTop, int clipBottom, POINT* out) {
  const __m128 base = _mm_set1_ps(baseline), factor = _mm_set1_ps(scale), half = _mm_set1_ps(0.5f);
  const __m128 lowest = _mm_set1_ps(-1.0e8f), highest = _mm_set1_ps(1.0e8f);
  const __m128i middle = _mm_set1_epi32(centre), top = _mm_set1_epi32(clipTop);
  const __m128i last = _mm_set1_epi32(clipBottom - 1);
  __m128i xs = _mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3));
  const __m128i four = _mm_set1_epi32(4);
  int k = 0;
  for (; k + 4 <= count; k += 4) {
    __m128 f = _mm_add_ps(_mm_mul_ps(_mm_sub_ps(_mm_loadu_ps(values + k), base), factor), half);
    f = _mm_min_ps(_mm_max_ps(f, lowest), highest);
    __m128i y = _mm_add_epi32(middle, _mm_cvttps_epi32(f));
    // Below the band: its top; else at or beyond its bottom: the last row (the top wins where the two cross).
    const __m128i above = _mm_cmplt_epi32(y, top), below = _mm_cmpgt_epi32(y, last);
    y = _mm_or_si128(_mm_andnot_si128(below, y), _mm_and_si128(below, last));
    y = _mm_or_si128(_mm_andnot_si128(above, y), _mm_and_si128(above, top));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi32(xs, y));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 2), _mm_unpackhi_epi32(xs, y));
    xs = _mm_add_epi32(xs, four);
  }
  for (; k < count; ++k) out[k] = POINT{x + k, ValueToY(values[k], baseline, scale, centre, clipTop, clipBottom)};
}

