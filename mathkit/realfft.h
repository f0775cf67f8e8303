// Mathkit's own forward real transform for the lengths the spectra use (64 to 32,768), where the FFT
// library's general plans, with their narrower vectors and their copies into aligned buffers, take longer.
// Internal to Mathkit (fftengine.cpp calls it).
//
// The n real samples are transformed as n / 2 complex values (even samples the real parts, odd ones the
// imaginary parts) by radix-2 and radix-4 passes that leave the result in natural order, with the real and
// imaginary parts in arrays of their own, and one pass separates the spectrum of the real sequence and
// writes it out. The twiddle factors of a length are computed once, in double precision, and kept for the
// process.
//
// Every kernel (the widest vectors the processor has, chosen at run time) computes each value with the same
// operations in the same order, without fused multiply-adds, so that all give the same floats.
#pragma once

#include <cstddef>

namespace mathkit_realfft {

// The lengths the own transform takes: powers of two from kShortest to kLongest.
constexpr unsigned int kShortest = 64;
constexpr unsigned int kLongest = 32768;
inline bool Takes(unsigned int n) { return n >= kShortest && n <= kLongest && (n & (n - 1)) == 0; }

// The floats of work space a transform of n needs.
inline size_t WorkFloats(unsigned int n) { return 4 * (static_cast<size_t>(n) / 2 + 16); }

// How the n / 2 + 1 values X[k] of the negative-exponent transform are written.
enum Layout {
  // out[2k], out[2k + 1] = the real and imaginary part of X[k], k = 0 .. n / 2 (n + 2 floats).
  kInterleaved,
  // The packed layout of the positive exponent (n floats): out[0] = X[0], out[1] = X[n / 2], out[2k],
  // out[2k + 1] = the real part and the negated imaginary part of X[k], k = 1 .. n / 2 - 1.
  kPackedConjugate,
};

// The transform of x[0 .. n - 1] (any alignment), each sample times its weight in taper[0 .. n - 1] where
// taper is not nullptr (the product rounded to float as x[i] * taper[i] is), into out; out may be x itself
// (then the layout must be the packed one). work holds WorkFloats(n) floats (of any alignment). False when
// n is not taken or the tables of n cannot be had; out is then untouched.
bool Forward(const float* x, const float* taper, unsigned int n, float* out, Layout layout, float* work);

}  // namespace mathkit_realfft
