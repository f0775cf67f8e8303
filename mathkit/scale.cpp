// The conversion of 16-bit samples to their values (ScaleSamples, ScaleSampleRuns). This file is compiled
// without contraction of a multiply and an add into a fused multiply-add (see CMakeLists.txt): the values
// must be those of the scalar expression, rounded after the multiply and after the add, and the AVX-512
// target includes fused multiply-adds that the compiler would otherwise use.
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

// Run after run, B samples at a time and the rest of a run one by one. The offset is taken off in 32-bit
// integers, exactly as in double precision, since both operands are 16-bit integers.
template <int B>
__attribute__((always_inline)) inline void ScaleRuns(const short* in, float* out, const unsigned short* start,
                                                     size_t runs, short offset, const float* gains,
                                                     const float* bases) {
  typedef typename ScaleLanes<B>::Shorts Shorts;
  typedef typename ScaleLanes<B>::Ints Ints;
  typedef typename ScaleLanes<B>::Doubles Doubles;
  typedef typename Lanes<B>::Loose Floats;
  for (size_t c = 0; c < runs; ++c) {
    const double gain = gains[c];
    const double base = bases[c];
    size_t i = start[c];
    const size_t end = start[c + 1];
    for (; i + B <= end; i += B) {
      Shorts samples;
      std::memcpy(&samples, in + i, sizeof samples);
      const Ints counts = __builtin_convertvector(samples, Ints) - static_cast<int>(offset);
      const Doubles d = __builtin_convertvector(counts, Doubles);
      *reinterpret_cast<Floats*>(out + i) = __builtin_convertvector(d * gain + base, Floats);
    }
    for (; i < end; ++i) out[i] = static_cast<float>((static_cast<double>(in[i]) - offset) * gain + base);
  }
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

__attribute__((target("avx2"))) void ScaleRunsAvx2(const short* in, float* out, const unsigned short* start,
                                                   size_t runs, short offset, const float* gains,
                                                   const float* bases) {
  ScaleRuns<8>(in, out, start, runs, offset, gains, bases);
}

__attribute__((target("avx512f"))) void ScaleRunsAvx512(const short* in, float* out, const unsigned short* start,
                                                       size_t runs, short offset, const float* gains,
                                                       const float* bases) {
  ScaleRuns<16>(in, out, start, runs, offset, gains, bases);
}

void ScaleRunsSse2(const short* in, float* out, const unsigned short* start, size_t runs, short offset,
                   const float* gains, const float* bases) {
  ScaleRuns<4>(in, out, start, runs, offset, gains, bases);
}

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
