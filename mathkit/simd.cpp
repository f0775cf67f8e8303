/*
 * Chooses at run time between AVX2 and SSE2 for two FIR filters, FirSums and SymmetricFir. Each
 * filter is one template over the lane count B, inlined into a wrapper per instruction set. The
 * choice combines a processor check, made once, with a switch that can be changed at any time and
 * is read at every filter call.
 */
#include "mathkit/simd.h"

#include "mathkit/kernels.h"

#include <atomic>

namespace mathkit_simd {
namespace {

// FMA is required as well, because the AVX2 wrappers are compiled for both and may contain fused
// multiply-adds.
bool ProcessorHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

bool ProcessorHasAvx512() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
}

// The switches guard no other data, so relaxed loads and stores are enough.
std::atomic<bool> g_allowed{true};
std::atomic<bool> g_allowed512{true};

}  // namespace

bool UseAvx2() {
  static const bool present = ProcessorHasAvx2();
  return present && g_allowed.load(std::memory_order_relaxed);
}

void AllowAvx2(bool allowed) { g_allowed.store(allowed, std::memory_order_relaxed); }

bool UseAvx512() {
  static const bool present = ProcessorHasAvx512();
  // Going through UseAvx2 makes AllowAvx2(false) switch off both levels.
  return present && UseAvx2() && g_allowed512.load(std::memory_order_relaxed);
}

void AllowAvx512(bool allowed) { g_allowed512.store(allowed, std::memory_order_relaxed); }

namespace {

// B outputs at a time, four taps in flight; the outputs after the last whole group one by one.
template <int B>
__attribute__((always_inline)) inline void Sums(const float* b, int nb, const float* w, float* out, size_t count) {
  typedef typename Lanes<B>::Type Vec;
  typedef typename Lanes<B>::Loose Loose;
  size_t t = 0;
  for (; t + B <= count; t += B) {
    // Separate accumulators keep one addition from waiting for the previous one. With nb = 6, taps
    // 0 to 3 go to acc[0] to acc[3], and the left-over taps 4 and 5 both to acc[0].
    Vec acc[4] = {};
    int i = 0;
    for (; i + 4 <= nb; i += 4) {
#pragma GCC unroll 4
      // Lane k belongs to output t + k, so tap i loads B neighbouring values starting at w[t - i];
      // for the first outputs this reaches back before w[0].
      for (int u = 0; u < 4; ++u) acc[u] += b[i + u] * *reinterpret_cast<const Loose*>(w + t - (i + u));
    }
    for (; i < nb; ++i) acc[0] += b[i] * *reinterpret_cast<const Loose*>(w + t - i);
    *reinterpret_cast<Loose*>(out + t) = (acc[0] + acc[1]) + (acc[2] + acc[3]);
  }
  for (; t < count; ++t) {
    float sum = 0.0f;
    // The signed cast lets the index go below zero; in size_t, t - i would wrap.
    for (int i = 0; i < nb; ++i) sum += b[i] * w[static_cast<ptrdiff_t>(t) - i];
    out[t] = sum;
  }
}

// Forced inlining compiles the template body with this function's target, so its generic vectors
// become AVX2 instructions.
__attribute__((target("avx2,fma"))) void SumsAvx2(const float* b, int nb, const float* w, float* out, size_t count) {
  Sums<8>(b, nb, w, out, count);
}

void SumsSse2(const float* b, int nb, const float* w, float* out, size_t count) { Sums<4>(b, nb, w, out, count); }

// Four blocks of B outputs at a time, so that four chains of multiply-adds are in flight while each
// output still adds its taps in order; the outputs after the last whole group one by one.
template <int B>
__attribute__((always_inline)) inline void Symmetric(const float* h, int n, const float* x, float* y, size_t count) {
  typedef typename Lanes<B>::Type Vec;
  typedef typename Lanes<B>::Loose Loose;
// Needs x readable from -n to count - 1 + n. y must not overlap x, as later outputs still read up
// to n samples back.
#define SYMMETRIC_AT(t, j) (*reinterpret_cast<const Loose*>(x + static_cast<ptrdiff_t>(t) + (j)))
  size_t t = 0;
  for (; t + 4 * B <= count; t += 4 * B) {
    Vec acc[4];
#pragma GCC unroll 4
    for (int u = 0; u < 4; ++u) acc[u] = h[0] * SYMMETRIC_AT(t + u * B, 0);
    for (int j = 1; j <= n; ++j) {
#pragma GCC unroll 4
      // Samples at equal distance from the centre share a coefficient and are added first: n = 2
      // covers five taps with three multiplications.
      for (int u = 0; u < 4; ++u) acc[u] += h[j] * (SYMMETRIC_AT(t + u * B, -j) + SYMMETRIC_AT(t + u * B, j));
    }
#pragma GCC unroll 4
    for (int u = 0; u < 4; ++u) *reinterpret_cast<Loose*>(y + t + u * B) = acc[u];
  }
  // With B = 8 and count = 45, the loop above does 32 outputs, this one 8 and the last one 5.
  for (; t + B <= count; t += B) {
    Vec acc = h[0] * SYMMETRIC_AT(t, 0);
    for (int j = 1; j <= n; ++j) acc += h[j] * (SYMMETRIC_AT(t, -j) + SYMMETRIC_AT(t, j));
    *reinterpret_cast<Loose*>(y + t) = acc;
  }
  for (; t < count; ++t) {
    const ptrdiff_t i = static_cast<ptrdiff_t>(t);
    float sum = h[0] * x[i];
    for (int j = 1; j <= n; ++j) sum += h[j] * (x[i - j] + x[i + j]);
    y[t] = sum;
  }
#undef SYMMETRIC_AT
}

__attribute__((target("avx2,fma"))) void SymmetricAvx2(const float* h, int n, const float* x, float* y,
                                                       size_t count) {
  Symmetric<8>(h, n, x, y, count);
}

void SymmetricSse2(const float* h, int n, const float* x, float* y, size_t count) {
  Symmetric<4>(h, n, x, y, count);
}

}  // namespace

void FirSums(const float* b, int nb, const float* w, float* out, size_t count) {
  if (UseAvx2())
    SumsAvx2(b, nb, w, out, count);
  else
    SumsSse2(b, nb, w, out, count);
}

}  // namespace mathkit_simd

void SymmetricFir(const float* h, int n, const float* x, float* y, size_t count) {
  if (mathkit_simd::UseAvx2())
    mathkit_simd::SymmetricAvx2(h, n, x, y, count);
  else
    mathkit_simd::SymmetricSse2(h, n, x, y, count);
}
