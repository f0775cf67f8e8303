#include "mathkit/simd.h"

#include <atomic>

namespace mathkit_simd {
namespace {

bool ProcessorHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

std::atomic<bool> g_allowed{true};

}  // namespace

bool UseAvx2() {
  static const bool present = ProcessorHasAvx2();
  return present && g_allowed.load(std::memory_order_relaxed);
}

void AllowAvx2(bool allowed) { g_allowed.store(allowed, std::memory_order_relaxed); }

namespace {

// B outputs at a time, four taps in flight; the outputs after the last whole group one by one.
template <int B>
__attribute__((always_inline)) inline void Sums(const float* b, int nb, const float* w, float* out, size_t count) {
  typedef typename Lanes<B>::Type Vec;
  typedef typename Lanes<B>::Loose Loose;
  size_t t = 0;
  for (; t + B <= count; t += B) {
    Vec acc[4] = {};
    int i = 0;
    for (; i + 4 <= nb; i += 4) {
#pragma GCC unroll 4
      for (int u = 0; u < 4; ++u) acc[u] += b[i + u] * *reinterpret_cast<const Loose*>(w + t - (i + u));
    }
    for (; i < nb; ++i) acc[0] += b[i] * *reinterpret_cast<const Loose*>(w + t - i);
    *reinterpret_cast<Loose*>(out + t) = (acc[0] + acc[1]) + (acc[2] + acc[3]);
  }
  for (; t < count; ++t) {
    float sum = 0.0f;
    for (int i = 0; i < nb; ++i) sum += b[i] * w[static_cast<ptrdiff_t>(t) - i];
    out[t] = sum;
  }
}

__attribute__((target("avx2,fma"))) void SumsAvx2(const float* b, int nb, const float* w, float* out, size_t count) {
  Sums<8>(b, nb, w, out, count);
}

void SumsSse2(const float* b, int nb, const float* w, float* out, size_t count) { Sums<4>(b, nb, w, out, count); }

}  // namespace

void FirSums(const float* b, int nb, const float* w, float* out, size_t count) {
  if (UseAvx2())
    SumsAvx2(b, nb, w, out, count);
  else
    SumsSse2(b, nb, w, out, count);
}

}  // namespace mathkit_simd
