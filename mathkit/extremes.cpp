// The lowest and the highest value of a run of samples (LowestAndHighest), with the processor's vectors.
// Each lane keeps its running extremes by the one-by-one loop's rule (a value replaces the lowest only when
// it compares below it, the highest only when it compares above it), the lanes are combined by that rule,
// and where the extremes first occur is then found by comparing for equality.
#include "mathkit/kernels.h"
#include "mathkit/simd.h"

namespace mathkit_simd {
namespace {

// Values that compare equal to the loop's extremes (of 0 and -0 either), B samples at a time, the rest one
// by one.
template <int B>
__attribute__((always_inline)) inline void Extremes(const float* x, size_t n, float& low, float& high) {
  typedef typename Lanes<B>::Type Vec;
  typedef typename Lanes<B>::Loose Loose;
  Vec lows = Vec{} + x[0], highs = lows;
  size_t i = 0;
  for (; i + B <= n; i += B) {
    const Vec v = *reinterpret_cast<const Loose*>(x + i);
    lows = v < lows ? v : lows;
    highs = v > highs ? v : highs;
  }
  low = x[0];
  high = x[0];
  for (int k = 0; k < B; ++k) {
    if (lows[k] < low) low = lows[k];
    if (highs[k] > high) high = highs[k];
  }
  for (; i < n; ++i) {
    if (x[i] < low) low = x[i];
    if (x[i] > high) high = x[i];
  }
}

__attribute__((target("avx2"))) void ExtremesAvx2(const float* x, size_t n, float& low, float& high) {
  Extremes<8>(x, n, low, high);
}

void ExtremesSse2(const float* x, size_t n, float& low, float& high) { Extremes<4>(x, n, low, high); }

// The first index whose value compares equal to v (v occurs).
size_t FirstEqual(const float* x, float v) {
  size_t i = 0;
  while (!(x[i] == v)) ++i;
  return i;
}

}  // namespace
}  // namespace mathkit_simd

void LowestAndHighest(const float* x, size_t n, float& low, size_t& lowAt, float& high, size_t& highAt) {
  // A NaN first: nothing compares below or above it.
  if (!(x[0] == x[0])) {
    low = high = x[0];
    lowAt = highAt = 0;
    return;
  }
  float lowest = 0.0f, highest = 0.0f;
  if (mathkit_simd::UseAvx2())
    mathkit_simd::ExtremesAvx2(x, n, lowest, highest);
  else
    mathkit_simd::ExtremesSse2(x, n, lowest, highest);
  // The loop's extremes are the first samples that compare equal to these (of 0 and -0, the first).
  lowAt = mathkit_simd::FirstEqual(x, lowest);
  highAt = mathkit_simd::FirstEqual(x, highest);
  low = x[lowAt];
  high = x[highAt];
}
