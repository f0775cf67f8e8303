// Which vector instructions Mathkit's block kernels use: AVX2 with FMA where the processor has them, else
// SSE2, which every x86-64 has. Internal to Mathkit.
#pragma once

#include <cstddef>

namespace mathkit_simd {

// True when the processor has AVX2 and FMA and they have not been turned off.
bool UseAvx2();
// Turns the AVX2 kernels off (or back on, where the processor has them), so that tests check the SSE2
// kernels on any machine. Takes effect at the next block call of each filter. Off, it turns the AVX-512
// kernels off too.
void AllowAvx2(bool allowed);
// True when AVX2 is in use and the processor has AVX-512 (foundation and vector length) and it has not been
// turned off; the kernels that gain from the wider vectors (the conversion of samples, the spectrum's
// powers) use them, and the biquads' block kernels use their thirty-two registers.
bool UseAvx512();
void AllowAvx512(bool allowed);

// The kernels' vectors of B float lanes; Loose reads and writes floats of any alignment.
template <int B>
struct Lanes;
template <>
struct Lanes<4> {
  typedef float Type __attribute__((vector_size(16)));
  typedef float Loose __attribute__((vector_size(16), aligned(4), may_alias));
};
template <>
struct Lanes<8> {
  typedef float Type __attribute__((vector_size(32)));
  typedef float Loose __attribute__((vector_size(32), aligned(4), may_alias));
};
template <>
struct Lanes<16> {
  typedef float Type __attribute__((vector_size(64)));
  typedef float Loose __attribute__((vector_size(64), aligned(4), may_alias));
};

// out[t] = sum over i = 0 .. nb-1 of b[i] w[t - i], for t = 0 .. count-1: a direct-form filter's
// numerator over its internal values. w[-(nb - 1)] .. w[count - 1] must be readable and must not overlap
// out. The sums are taken in another order than one by one, so they equal the sequential sums up to
// rounding.
void FirSums(const float* b, int nb, const float* w, float* out, size_t count);

// The averaged power spectrum's steps, each value as the one-by-one loop gives it, bit for bit, with every
// kernel. out[i] = x[i] * w[i] for i = 0 .. count-1 (out may be x itself).
void TaperSegment(const float* x, const float* w, float* out, size_t count);
// psd[k] += (float)(factor * (re * re + im * im)) for k = 0 .. count-1, with re and im the doubles of
// spectrum[2k] and spectrum[2k + 1], each product and the sum rounded on its own.
void AddPowers(const float* spectrum, float* psd, size_t count, double factor);
// v[i] /= d for i = 0 .. count-1.
void DivideAll(float* v, size_t count, float d);

}  // namespace mathkit_simd
