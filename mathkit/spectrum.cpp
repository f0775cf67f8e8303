// The kernels of the averaged power spectrum (TaperSegment, AddPowers, DivideAll). This file is compiled
// without contraction of a multiply and an add into a fused multiply-add (see CMakeLists.txt): the powers
// must be those of the scalar expression, each product and the sum rounded on its own, and the AVX-512
// target includes fused multiply-adds that the compiler would otherwise use.
#include <immintrin.h>

#include "mathkit/simd.h"

namespace mathkit_simd {
namespace {

// B values at a time, the rest one by one.
template <int B>
__attribute__((always_inline)) inline void Taper(const float* x, const float* w, float* out, size_t count) {
  typedef typename Lanes<B>::Loose Loose;
  size_t i = 0;
  for (; i + B <= count; i += B)
    *reinterpret_cast<Loose*>(out + i) = *reinterpret_cast<const Loose*>(x + i) * *reinterpret_cast<const Loose*>(w + i);
  for (; i < count; ++i) out[i] = x[i] * w[i];
}

template <int B>
__attribute__((always_inline)) inline void Divide(float* v, size_t count, float d) {
  typedef typename Lanes<B>::Loose Loose;
  size_t i = 0;
  for (; i + B <= count; i += B) *reinterpret_cast<Loose*>(v + i) = *reinterpret_cast<const Loose*>(v + i) / d;
  for (; i < count; ++i) v[i] /= d;
}

// One bin as the loop adds it.
inline void AddPower(const float* spectrum, float* psd, double factor) {
  const double re = spectrum[0];
  const double im = spectrum[1];
  *psd += static_cast<float>(factor * (re * re + im * im));
}

__attribute__((target("avx512f"))) void TaperAvx512(const float* x, const float* w, float* out, size_t count) {
  Taper<16>(x, w, out, count);
}
__attribute__((target("avx2"))) void TaperAvx2(const float* x, const float* w, float* out, size_t count) {
  Taper<8>(x, w, out, count);
}
void TaperSse2(const float* x, const float* w, float* out, size_t count) { Taper<4>(x, w, out, count); }

__attribute__((target("avx512f"))) void DivideAvx512(float* v, size_t count, float d) { Divide<16>(v, count, d); }
__attribute__((target("avx2"))) void DivideAvx2(float* v, size_t count, float d) { Divide<8>(v, count, d); }
void DivideSse2(float* v, size_t count, float d) { Divide<4>(v, count, d); }

// Eight bins at a time: their sixteen floats widened to two vectors of eight doubles, squared, the real
// parts' squares gathered into one vector and the imaginary parts' into another and added. (GCC 12 takes
// the undefined vectors inside the conversions for uninitialised values.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f"))) void PowersAvx512(const float* spectrum, float* psd, size_t count,
                                                     double factor) {
  const __m512d f = _mm512_set1_pd(factor);
  const __m512i even = _mm512_set_epi64(14, 12, 10, 8, 6, 4, 2, 0);
  const __m512i odd = _mm512_set_epi64(15, 13, 11, 9, 7, 5, 3, 1);
  size_t k = 0;
  for (; k + 8 <= count; k += 8) {
    const __m512d low = _mm512_cvtps_pd(_mm256_loadu_ps(spectrum + 2 * k));
    const __m512d high = _mm512_cvtps_pd(_mm256_loadu_ps(spectrum + 2 * k + 8));
    const __m512d low2 = _mm512_mul_pd(low, low);
    const __m512d high2 = _mm512_mul_pd(high, high);
    const __m512d sum = _mm512_add_pd(_mm512_permutex2var_pd(low2, even, high2), _mm512_permutex2var_pd(low2, odd, high2));
    const __m256 power = _mm512_cvtpd_ps(_mm512_mul_pd(f, sum));
    _mm256_storeu_ps(psd + k, _mm256_add_ps(_mm256_loadu_ps(psd + k), power));
  }
  for (; k < count; ++k) AddPower(spectrum + 2 * k, psd + k, factor);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Four bins at a time through two vectors of four doubles.
__attribute__((target("avx2"))) void PowersAvx2(const float* spectrum, float* psd, size_t count, double factor) {
  const __m256d f = _mm256_set1_pd(factor);
  size_t k = 0;
  for (; k + 4 <= count; k += 4) {
    const __m256d low = _mm256_cvtps_pd(_mm_loadu_ps(spectrum + 2 * k));
    const __m256d high = _mm256_cvtps_pd(_mm_loadu_ps(spectrum + 2 * k + 4));
    // Bins 0, 2, 1, 3, put in order.
    const __m256d sum = _mm256_permute4x64_pd(_mm256_hadd_pd(_mm256_mul_pd(low, low), _mm256_mul_pd(high, high)), 0xD8);
    const __m128 power = _mm256_cvtpd_ps(_mm256_mul_pd(f, sum));
    _mm_storeu_ps(psd + k, _mm_add_ps(_mm_loadu_ps(psd + k), power));
  }
  for (; k < count; ++k) AddPower(spectrum + 2 * k, psd + k, factor);
}

// Two bins at a time.
void PowersSse2(const float* spectrum, float* psd, size_t count, double factor) {
  const __m128d f = _mm_set1_pd(factor);
  size_t k = 0;
  for (; k + 2 <= count; k += 2) {
    const __m128 s = _mm_loadu_ps(spectrum + 2 * k);
    const __m128d low = _mm_cvtps_pd(s);
    const __m128d high = _mm_cvtps_pd(_mm_movehl_ps(s, s));
    const __m128d low2 = _mm_mul_pd(low, low);
    const __m128d high2 = _mm_mul_pd(high, high);
    const __m128d sum = _mm_add_pd(_mm_unpacklo_pd(low2, high2), _mm_unpackhi_pd(low2, high2));
    const __m128 power = _mm_cvtpd_ps(_mm_mul_pd(f, sum));
    const __m128 before = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(psd + k)));
    _mm_store_sd(reinterpret_cast<double*>(psd + k), _mm_castps_pd(_mm_add_ps(before, power)));
  }
  for (; k < count; ++k) AddPower(spectrum + 2 * k, psd + k, factor);
}

}  // namespace

void TaperSegment(const float* x, const float* w, float* out, size_t count) {
  if (UseAvx512())
    TaperAvx512(x, w, out, count);
  else if (UseAvx2())
    TaperAvx2(x, w, out, count);
  else
    TaperSse2(x, w, out, count);
}

void AddPowers(const float* spectrum, float* psd, size_t count, double factor) {
  if (UseAvx512())
    PowersAvx512(spectrum, psd, count, factor);
  else if (UseAvx2())
    PowersAvx2(spectrum, psd, count, factor);
  else
    PowersSse2(spectrum, psd, count, factor);
}

void DivideAll(float* v, size_t count, float d) {
  if (UseAvx512())
    DivideAvx512(v, count, d);
  else if (UseAvx2())
    DivideAvx2(v, count, d);
  else
    DivideSse2(v, count, d);
}

}  // namespace mathkit_simd
