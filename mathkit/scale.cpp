// The conversion of 16-bit samples to their values (ScaleSamples, ScaleSampleRuns). This file is compiled
// without contraction of a multiply and an add into a fused multiply-add (see CMakeLists.txt): the values
// must be those of the scalar expression, rounded after the multiply and after the add, and the AVX-512
// target includes fused multiply-adds that the compiler would otherwise use.
#include <immintrin.h>

#include <cstring>

#include "mathkit/kernels.h"
#include "mathkit/simd.h"

namespace mathkit_simd {
namespace {

template <int B>
struct ScaleLanes;
template <>
struct ScaleLanes<4> {
  typedef short Shorts __attribute__((vector_size(8)));
  typedef int Ints __attribute__((vector_size(16)));
  typedef double Doubles __attribute__((vector_size(32)));
};
template <>
struct ScaleLanes<8> {
  typedef short Shorts __attribute__((vector_size(16)));
  typedef int Ints __attribute__((vector_size(32)));
  typedef double Doubles __attribute__((vector_size(64)));
};
template <>
struct ScaleLanes<16> {
  typedef short Shorts __attribute__((vector_size(32)));
  typedef int Ints __attribute__((vector_size(64)));
  typedef double Doubles __attribute__((vector_size(128)));
};

// B samples at a time; the rest one by one.
template <int B>
__attribute__((always_inline)) inline void Scale(const short* in, float* out, size_t count, double offset, double gain,
                                                 double base) {
  typedef typename ScaleLanes<B>::Shorts Shorts;
  typedef typename ScaleLanes<B>::Ints Ints;
  typedef typename ScaleLanes<B>::Doubles Doubles;
  typedef typename Lanes<B>::Loose Floats;
  size_t i = 0;
  for (; i + B <= count; i += B) {
    Shorts samples;
    std::memcpy(&samples, in + i, sizeof samples);
    // Through 32-bit integers (exact either way): the compiler converts 32-bit lanes to double in vector
    // registers, but 16-bit lanes one by one.
    const Doubles d = __builtin_convertvector(__builtin_convertvector(samples, Ints), Doubles);
    *reinterpret_cast<Floats*>(out + i) = __builtin_convertvector((d - offset) * gain + base, Floats);
  }
  for (; i < count; ++i) out[i] = static_cast<float>((static_cast<double>(in[i]) - offset) * gain + base);
}

// AVX2 without FMA: the multiply and the add stay two roundings, as in the scalar expression.
__attribute__((target("avx2"))) void ScaleAvx2(const short* in, float* out, size_t count, double offset,
                                               double gain, double base) {
  Scale<8>(in, out, count, offset, gain, base);
}

// The same with AVX-512: twice the lanes of AVX2 per conversion.
__attribute__((target("avx512f"))) void ScaleAvx512(const short* in, float* out, size_t count, double offset,
                                                  double gain, double base) {
  Scale<16>(in, out, count, offset, gain, base);
}

void ScaleSse2(const short* in, float* out, size_t count, double offset, double gain, double base) {
  Scale<4>(in, out, count, offset, gain, base);
}

// Run after run, four samples at a time and the rest of a run one by one. The offset is taken off in 32-bit
// integers, exactly as in double precision, since both operands are 16-bit integers.
void ScaleRunsSse2(const short* in, float* out, const unsigned short* start, size_t runs, short offset,
                   const float* gains, const float* bases) {
  typedef ScaleLanes<4>::Shorts Shorts;
  typedef ScaleLanes<4>::Ints Ints;
  typedef ScaleLanes<4>::Doubles Doubles;
  typedef Lanes<4>::Loose Floats;
  for (size_t c = 0; c < runs; ++c) {
    const double gain = gains[c];
    const double base = bases[c];
    size_t i = start[c];
    const size_t end = start[c + 1];
    for (; i + 4 <= end; i += 4) {
      Shorts samples;
      std::memcpy(&samples, in + i, sizeof samples);
      const Ints counts = __builtin_convertvector(samples, Ints) - static_cast<int>(offset);
      const Doubles d = __builtin_convertvector(counts, Doubles);
      *reinterpret_cast<Floats*>(out + i) = __builtin_convertvector(d * gain + base, Floats);
    }
    for (; i < end; ++i) out[i] = static_cast<float>((static_cast<double>(in[i]) - offset) * gain + base);
  }
}

// As ScaleRunsSse2, eight samples at a time through two vectors of four doubles.
__attribute__((target("avx2"))) void ScaleRunsAvx2(const short* in, float* out, const unsigned short* start,
                                                   size_t runs, short offset, const float* gains,
                                                   const float* bases) {
  const __m256i counts0 = _mm256_set1_epi32(offset);
  for (size_t c = 0; c < runs; ++c) {
    const __m256d gain = _mm256_set1_pd(gains[c]);
    const __m256d base = _mm256_set1_pd(bases[c]);
    size_t i = start[c];
    const size_t end = start[c + 1];
    for (; i + 8 <= end; i += 8) {
      const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      const __m256i counts = _mm256_sub_epi32(_mm256_cvtepi16_epi32(samples), counts0);
      const __m256d low = _mm256_cvtepi32_pd(_mm256_castsi256_si128(counts));
      const __m256d high = _mm256_cvtepi32_pd(_mm256_extracti128_si256(counts, 1));
      _mm_storeu_ps(out + i, _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(low, gain), base)));
      _mm_storeu_ps(out + i + 4, _mm256_cvtpd_ps(_mm256_add_pd(_mm256_mul_pd(high, gain), base)));
    }
    for (; i < end; ++i) out[i] = static_cast<float>((static_cast<double>(in[i]) - offset) * gains[c] + bases[c]);
  }
}

// As ScaleRunsSse2, eight samples at a time through a vector of eight doubles. Written with the
// processor's operations: the compiler's generic vectors split every conversion into halves. (GCC 12 takes
// the undefined vectors inside two of these operations for uninitialised values.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
__attribute__((target("avx512f"))) void ScaleRunsAvx512(const short* in, float* out, const unsigned short* start,
                                                       size_t runs, short offset, const float* gains,
                                                       const float* bases) {
  const __m256i counts0 = _mm256_set1_epi32(offset);
  for (size_t c = 0; c < runs; ++c) {
    const __m512d gain = _mm512_set1_pd(gains[c]);
    const __m512d base = _mm512_set1_pd(bases[c]);
    size_t i = start[c];
    const size_t end = start[c + 1];
    for (; i + 8 <= end; i += 8) {
      const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      const __m256i counts = _mm256_sub_epi32(_mm256_cvtepi16_epi32(samples), counts0);
      const __m512d values = _mm512_add_pd(_mm512_mul_pd(_mm512_cvtepi32_pd(counts), gain), base);
      _mm256_storeu_ps(out + i, _mm512_cvtpd_ps(values));
    }
    for (; i < end; ++i) out[i] = static_cast<float>((static_cast<double>(in[i]) - offset) * gains[c] + bases[c]);
  }
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

}  // namespace
}  // namespace mathkit_simd

void ScaleSamples(const short* in, float* out, size_t count, double offset, double gain, double base) {
  if (mathkit_simd::UseAvx512())
    mathkit_simd::ScaleAvx512(in, out, count, offset, gain, base);
  else if (mathkit_simd::UseAvx2())
    mathkit_simd::ScaleAvx2(in, out, count, offset, gain, base);
  else
    mathkit_simd::ScaleSse2(in, out, count, offset, gain, base);
}

void ScaleSampleRuns(const short* in, float* out, const unsigned short* start, size_t runs, short offset,
                     const float* gains, const float* bases) {
  if (mathkit_simd::UseAvx512())
    mathkit_simd::ScaleRunsAvx512(in, out, start, runs, offset, gains, bases);
  else if (mathkit_simd::UseAvx2())
    mathkit_simd::ScaleRunsAvx2(in, out, start, runs, offset, gains, bases);
  else
    mathkit_simd::ScaleRunsSse2(in, out, start, runs, offset, gains, bases);
}
