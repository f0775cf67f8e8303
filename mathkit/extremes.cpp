// The lowest and the highest value of a run of samples (LowestAndHighest), with the processor's vectors.
// Minimum and maximum instructions keep their second operand unless the first compares below (above) it,
// which is the one-by-one loop's rule, so the running extremes of each lane follow that rule; where they
// first occur is then found by comparing for equality.
#include <immintrin.h>

#include "mathkit/kernels.h"
#include "mathkit/simd.h"

namespace mathkit_simd {
namespace {

// The first index of [0, n) whose value compares equal to v (v found there).
__attribute__((target("avx2"))) size_t FirstEqualAvx2(const float* x, size_t n, float v) {
  const __m256 wanted = _mm256_set1_ps(v);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const int mask = _mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(x + i), wanted, _CMP_EQ_OQ));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
  while (!(x[i] == v)) ++i;
  return i;
}

size_t FirstEqualSse2(const float* x, size_t n, float v) {
  const __m128 wanted = _mm_set1_ps(v);
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const int mask = _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(x + i), wanted));
    if (mask != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
  }
  while (!(x[i] == v)) ++i;
  return i;
}

// The lanes' extremes (each lane starting from x[0]), combined by the same rule, then the rest one by one.
__attribute__((target("avx2"))) void ExtremesAvx2(const float* x, size_t n, float& low, float& high) {
  __m256 lows = _mm256_set1_ps(x[0]), highs = lows;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256 v = _mm256_loadu_ps(x + i);
    lows = _mm256_min_ps(v, lows);
    highs = _mm256_max_ps(v, highs);
  }
  alignas(32) float l[8], h[8];
  _mm256_store_ps(l, lows);
  _mm256_store_ps(h, highs);
  low = x[0];
  high = x[0];
  for (int k = 0; k < 8; ++k) {
    if (l[k] < low) low = l[k];
    if (h[k] > high) high = h[k];
  }
  for (; i < n; ++i) {
    if (x[i] < low) low = x[i];
    if (x[i] > high) high = x[i];
  }
}

void ExtremesSse2(const float* x, size_t n, float& low, float& high) {
  __m128 lows = _mm_set1_ps(x[0]), highs = lows;
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128 v = _mm_loadu_ps(x + i);
    lows = _mm_min_ps(v, lows);
    highs = _mm_max_ps(v, highs);
  }
  alignas(16) float l[4], h[4];
  _mm_store_ps(l, lows);
  _mm_store_ps(h, highs);
  low = x[0];
  high = x[0];
  for (int k = 0; k < 4; ++k) {
    if (l[k] < low) low = l[k];
    if (h[k] > high) high = h[k];
  }
  for (; i < n; ++i) {
    if (x[i] < low) low = x[i];
    if (x[i] > high) high = x[i];
  }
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
  const bool avx2 = mathkit_simd::UseAvx2();
  float lowest = 0.0f, highest = 0.0f;
  if (avx2)
    mathkit_simd::ExtremesAvx2(x, n, lowest, highest);
  else
    mathkit_simd::ExtremesSse2(x, n, lowest, highest);
  // The extremes compare equal to the loop's, which are the first samples that do (of 0 and -0, the first).
  lowAt = avx2 ? mathkit_simd::FirstEqualAvx2(x, n, lowest) : mathkit_simd::FirstEqualSse2(x, n, lowest);
  highAt = avx2 ? mathkit_simd::FirstEqualAvx2(x, n, highest) : mathkit_simd::FirstEqualSse2(x, n, highest);
  low = x[lowAt];
  high = x[highAt];
}
