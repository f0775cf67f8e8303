// The lowest and the highest value of a run of samples (LowestAndHighest), and of each of consecutive runs
// (ExtremesOfRuns), with the processor's vectors.
// Each lane keeps its running extremes by the one-by-one loop's rule (a value replaces the lowest only when
// it compares below it, the highest only when it compares above it), the lanes are combined by that rule,
// and where the extremes first occur is then found by comparing for equality, a vector at a time. The
// display reduces its records in runs of a few dozen samples, so that the combining and the search, not
// the run, take most of the time: neither branches on a value. With AVX-512 a run of up to sixteen samples
// is a single masked read and its equal samples a mask register, with no blend nor move of the vector.
#include <immintrin.h>

#include <cstdint>

#include "mathkit/kernels.h"
#include "mathkit/simd.h"

namespace mathkit_simd {
namespace {

// The lanes' running extremes over x[0 .. n-1] (n >= B), B samples at a time, by the one-by-one loop's
// rule; the run ends with the vector of its last B samples, which may read some samples twice: that
// changes no extreme.
template <int B>
__attribute__((always_inline)) inline void LaneExtremes(const float* x, size_t n, typename Lanes<B>::Type& lows,
                                                        typename Lanes<B>::Type& highs) {
  typedef typename Lanes<B>::Type Vec;
  typedef typename Lanes<B>::Loose Loose;
  for (size_t i = 0; i < n; i += B) {
    const Vec v = *reinterpret_cast<const Loose*>(i + B <= n ? x + i : x + n - B);
    lows = v < lows ? v : lows;
    highs = v > highs ? v : highs;
  }
}

// The lanes against each other by the same rule, halves against halves, so that every lane holds the
// extremes; no NaN is among them (the lanes start from the run's first sample, which is none, and none
// replaces a value).
template <int B>
__attribute__((always_inline)) inline void CombineLanes(typename Lanes<B>::Type& lows, typename Lanes<B>::Type& highs) {
  typedef typename Lanes<B>::Type Vec;
  const auto combine = [&](const Vec& l, const Vec& h) {
    lows = l < lows ? l : lows;
    highs = h > highs ? h : highs;
  };
  if constexpr (B == 16) {
    combine(__builtin_shufflevector(lows, lows, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7),
            __builtin_shufflevector(highs, highs, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1, 2, 3, 4, 5, 6, 7));
    combine(__builtin_shufflevector(lows, lows, 4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11),
            __builtin_shufflevector(highs, highs, 4, 5, 6, 7, 0, 1, 2, 3, 12, 13, 14, 15, 8, 9, 10, 11));
    combine(__builtin_shufflevector(lows, lows, 2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13),
            __builtin_shufflevector(highs, highs, 2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13));
    combine(__builtin_shufflevector(lows, lows, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14),
            __builtin_shufflevector(highs, highs, 1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14));
  } else if constexpr (B == 8) {
    combine(__builtin_shufflevector(lows, lows, 4, 5, 6, 7, 0, 1, 2, 3),
            __builtin_shufflevector(highs, highs, 4, 5, 6, 7, 0, 1, 2, 3));
    combine(__builtin_shufflevector(lows, lows, 2, 3, 0, 1, 6, 7, 4, 5),
            __builtin_shufflevector(highs, highs, 2, 3, 0, 1, 6, 7, 4, 5));
    combine(__builtin_shufflevector(lows, lows, 1, 0, 3, 2, 5, 4, 7, 6),
            __builtin_shufflevector(highs, highs, 1, 0, 3, 2, 5, 4, 7, 6));
  } else {
    combine(__builtin_shufflevector(lows, lows, 2, 3, 0, 1), __builtin_shufflevector(highs, highs, 2, 3, 0, 1));
    combine(__builtin_shufflevector(lows, lows, 1, 0, 3, 2), __builtin_shufflevector(highs, highs, 1, 0, 3, 2));
  }
}

// Values that compare equal to the loop's extremes (of 0 and -0 either), B samples at a time; a run of
// fewer than B one by one.
template <int B>
__attribute__((always_inline)) inline void Extremes(const float* x, size_t n, float& low, float& high) {
  typedef typename Lanes<B>::Type Vec;
  if (n < static_cast<size_t>(B)) {
    low = high = x[0];
    for (size_t i = 1; i < n; ++i) {
      low = x[i] < low ? x[i] : low;
      high = x[i] > high ? x[i] : high;
    }
    return;
  }
  Vec lows = Vec{} + x[0], highs = lows;
  LaneExtremes<B>(x, n, lows, highs);
  CombineLanes<B>(lows, highs);
  low = lows[0];
  high = highs[0];
}

__attribute__((target("avx2"))) void ExtremesAvx2(const float* x, size_t n, float& low, float& high) {
  Extremes<8>(x, n, low, high);
}

void ExtremesSse2(const float* x, size_t n, float& low, float& high) { Extremes<4>(x, n, low, high); }

// The first index whose value compares equal to v (v occurs), eight at a time while eight are left.
__attribute__((target("avx2"))) size_t FirstEqualAvx2(const float* x, size_t n, float v) {
  const __m256 value = _mm256_set1_ps(v);
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    if (const int equal = _mm256_movemask_ps(_mm256_cmp_ps(_mm256_loadu_ps(x + i), value, _CMP_EQ_OQ)))
      return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(equal)));
  }
  while (!(x[i] == v)) ++i;
  return i;
}

size_t FirstEqualSse2(const float* x, size_t n, float v) {
  const __m128 value = _mm_set1_ps(v);
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    if (const int equal = _mm_movemask_ps(_mm_cmpeq_ps(_mm_loadu_ps(x + i), value)))
      return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(equal)));
  }
  while (!(x[i] == v)) ++i;
  return i;
}

// A bit for each lane of v equal to value's, lane 0 the lowest.
__attribute__((always_inline, target("avx2"))) inline uint64_t EqualBits(__m256 v, __m256 value) {
  return static_cast<unsigned>(_mm256_movemask_ps(_mm256_cmp_ps(v, value, _CMP_EQ_OQ)));
}

// One run of ExtremesOfRuns, n >= 1, eight samples at a time: the extremes by Extremes' rule (a run of fewer
// than eight read with a mask, its other lanes the first sample, which changes no extreme), then where each
// first occurs from a bit mask of the samples equal to it, built a vector at a time, 64 samples to a mask.
// The first of the two in the run is written first; of a NaN first sample, which equals nothing, both are
// that sample.
__attribute__((always_inline, target("avx2"))) inline void RunPairAvx2(const float* x, size_t n, float* out) {
  typedef Lanes<8>::Type Vec;
  const Vec first = Vec{} + x[0];
  Vec lows = first, highs = first;
  Vec shortRun{};
  if (n < 8) {
    static constexpr int kLanes[16] = {-1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0, 0, 0, 0, 0, 0};
    const __m256i lanes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kLanes + 8 - n));
    shortRun = reinterpret_cast<Vec>(
        _mm256_blendv_ps(reinterpret_cast<__m256>(first), _mm256_maskload_ps(x, lanes), _mm256_castsi256_ps(lanes)));
    lows = shortRun < lows ? shortRun : lows;
    highs = shortRun > highs ? shortRun : highs;
  } else {
    LaneExtremes<8>(x, n, lows, highs);
  }
  CombineLanes<8>(lows, highs);
  const __m256 low = reinterpret_cast<__m256>(lows), high = reinterpret_cast<__m256>(highs);
  size_t lowAt = 0, highAt = 0;
  if (n < 8) {
    // The lanes beyond the run hold the first sample, so they match only where the first sample does.
    const __m256 v = reinterpret_cast<__m256>(shortRun);
    const uint64_t l = EqualBits(v, low), h = EqualBits(v, high);
    lowAt = static_cast<size_t>(__builtin_ctzll(l | (l == 0)));
    highAt = static_cast<size_t>(__builtin_ctzll(h | (h == 0)));
  } else {
    // Chunks of up to 64 samples, searched only while an extreme is still missing.
    bool lowFound = false, highFound = false;
    for (size_t at = 0; at < n && !(lowFound && highFound); at += 64) {
      const size_t end = at + 64 < n ? at + 64 : n;
      uint64_t l = 0, h = 0;
      for (size_t i = at; i < end; i += 8) {
        // The run's last vector ends with it, so it may start before its chunk.
        const size_t from = i + 8 <= n ? i : n - 8;
        const __m256 v = _mm256_loadu_ps(x + from);
        const uint64_t lv = EqualBits(v, low), hv = EqualBits(v, high);
        l |= from >= at ? lv << (from - at) : lv >> (at - from);
        h |= from >= at ? hv << (from - at) : hv >> (at - from);
      }
      if (!lowFound && l != 0) lowAt = at + static_cast<size_t>(__builtin_ctzll(l)), lowFound = true;
      if (!highFound && h != 0) highAt = at + static_cast<size_t>(__builtin_ctzll(h)), highFound = true;
    }
  }
  const size_t before = lowAt < highAt ? lowAt : highAt, after = lowAt < highAt ? highAt : lowAt;
  out[0] = x[before];
  out[1] = x[after];
}

__attribute__((target("avx2"))) void RunsAvx2(const float* x, const unsigned* bounds, size_t runs, float* out) {
  for (size_t r = 0; r < runs; ++r) RunPairAvx2(x + bounds[r], bounds[r + 1] - bounds[r], out + 2 * r);
}

// RunPairAvx2 sixteen samples at a time: a run of up to sixteen is one masked read (its other lanes the
// first sample), and the equal samples come as mask bits without a move from the vectors.
__attribute__((always_inline, target("avx512f,avx2"))) inline void RunPairAvx512(const float* x, size_t n,
                                                                                 float* out) {
  typedef Lanes<16>::Type Vec;
  const __m512 first = _mm512_set1_ps(x[0]);
  Vec lows = reinterpret_cast<Vec>(first), highs = lows;
  __m512 shortRun = first;
  if (n <= 16) {
    shortRun = _mm512_mask_loadu_ps(first, static_cast<__mmask16>((1u << n) - 1u), x);
    const Vec v = reinterpret_cast<Vec>(shortRun);
    lows = v < lows ? v : lows;
    highs = v > highs ? v : highs;
  } else {
    LaneExtremes<16>(x, n, lows, highs);
  }
  CombineLanes<16>(lows, highs);
  const __m512 low = reinterpret_cast<__m512>(lows), high = reinterpret_cast<__m512>(highs);
  size_t lowAt = 0, highAt = 0;
  if (n <= 16) {
    // The lanes beyond the run hold the first sample, so they match only where the first sample does.
    const unsigned l = _mm512_cmp_ps_mask(shortRun, low, _CMP_EQ_OQ), h = _mm512_cmp_ps_mask(shortRun, high, _CMP_EQ_OQ);
    lowAt = static_cast<size_t>(__builtin_ctz(l | (l == 0)));
    highAt = static_cast<size_t>(__builtin_ctz(h | (h == 0)));
  } else {
    // Chunks of up to 64 samples, searched only while an extreme is still missing.
    bool lowFound = false, highFound = false;
    for (size_t at = 0; at < n && !(lowFound && highFound); at += 64) {
      const size_t end = at + 64 < n ? at + 64 : n;
      uint64_t l = 0, h = 0;
      for (size_t i = at; i < end; i += 16) {
        // The run's last vector ends with it, so it may start before its chunk.
        const size_t from = i + 16 <= n ? i : n - 16;
        const __m512 v = _mm512_loadu_ps(x + from);
        const uint64_t lv = _mm512_cmp_ps_mask(v, low, _CMP_EQ_OQ), hv = _mm512_cmp_ps_mask(v, high, _CMP_EQ_OQ);
        l |= from >= at ? lv << (from - at) : lv >> (at - from);
        h |= from >= at ? hv << (from - at) : hv >> (at - from);
      }
      if (!lowFound && l != 0) lowAt = at + static_cast<size_t>(__builtin_ctzll(l)), lowFound = true;
      if (!highFound && h != 0) highAt = at + static_cast<size_t>(__builtin_ctzll(h)), highFound = true;
    }
  }
  const size_t before = lowAt < highAt ? lowAt : highAt, after = lowAt < highAt ? highAt : lowAt;
  out[0] = x[before];
  out[1] = x[after];
}

__attribute__((target("avx512f,avx2"))) void RunsAvx512(const float* x, const unsigned* bounds, size_t runs,
                                                        float* out) {
  for (size_t r = 0; r < runs; ++r) RunPairAvx512(x + bounds[r], bounds[r + 1] - bounds[r], out + 2 * r);
}

}  // namespace
}  // namespace mathkit_simd

void ExtremesOfRuns(const float* x, const unsigned* bounds, size_t runs, float* out) {
  if (mathkit_simd::UseAvx512()) return mathkit_simd::RunsAvx512(x, bounds, runs, out);
  if (mathkit_simd::UseAvx2()) return mathkit_simd::RunsAvx2(x, bounds, runs, out);
  // Without AVX2 run by run.
  for (size_t r = 0; r < runs; ++r) {
    float low = 0.0f, high = 0.0f;
    size_t lowAt = 0, highAt = 0;
    LowestAndHighest(x + bounds[r], bounds[r + 1] - bounds[r], low, lowAt, high, highAt);
    out[2 * r] = lowAt < highAt ? low : high;
    out[2 * r + 1] = lowAt < highAt ? high : low;
  }
}

void LowestAndHighest(const float* x, size_t n, float& low, size_t& lowAt, float& high, size_t& highAt) {
  // A NaN first: nothing compares below or above it.
  if (!(x[0] == x[0])) {
    low = high = x[0];
    lowAt = highAt = 0;
    return;
  }
  float lowest = 0.0f, highest = 0.0f;
  // The loop's extremes are the first samples that compare equal to these (of 0 and -0, the first).
  if (mathkit_simd::UseAvx2()) {
    mathkit_simd::ExtremesAvx2(x, n, lowest, highest);
    lowAt = mathkit_simd::FirstEqualAvx2(x, n, lowest);
    highAt = mathkit_simd::FirstEqualAvx2(x, n, highest);
  } else {
    mathkit_simd::ExtremesSse2(x, n, lowest, highest);
    lowAt = mathkit_simd::FirstEqualSse2(x, n, lowest);
    highAt = mathkit_simd::FirstEqualSse2(x, n, highest);
  }
  low = x[lowAt];
  high = x[highAt];
}
