#include "tracescope/traceview/tracepoints.h"

#include <emmintrin.h>

// The vectors round each operation as the scalar expression does (SSE2 has no fused multiply-add), clamp as it
// clamps (MAXPS gives its second operand for a NaN, so a NaN lands on the lower limit) and truncate as the
// conversion truncates.
void ValuesToPoints(const float* values, int count, int x, float baseline, float scale, int centre, int clipTop,
                    int clipBottom, POINT* out) {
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

