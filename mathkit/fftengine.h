// The transforms behind CFftToolbox, computed by an optimised FFT library. Internal to Mathkit: the library
// itself is named only in fftengine.cpp, so that another one can take its place there alone.
//
// Every operation works for power-of-two lengths and returns false when the library cannot plan the length
// (or the length is not a power of two); the array is then untouched and the caller computes with its own
// code. Plans are made once per length and kind and kept for the process; they are made under one lock and
// executed by any number of threads at once. Arrays may have any alignment: where the library needs more, the
// data pass through an aligned scratch buffer of the calling thread, which grows to the largest length the
// thread has used and lives as long as the thread. The forward real transforms of the lengths that Mathkit
// transforms itself (realfft.h: 64 to 32,768) read their input where it is and need no plan.
#pragma once

namespace mathkit_fft {

// In place on a[0 .. 2 nn - 1], nn interleaved complex values: X[k] = sum x[j] e^(isign 2 pi i jk / nn),
// unscaled.
bool Complex(float* a, unsigned int nn, int isign);

// In place on a[0 .. n - 1] in the packed layout of the real transform: a[0] = X[0], a[1] = X[n/2],
// a[2k], a[2k + 1] = the real and imaginary part of X[k] for the positive exponent.
bool RealPacked(float* a, unsigned int n);
// The inverse of RealPacked times n / 2, on the same layout.
bool RealPackedInverse(float* a, unsigned int n);

// In place on x[0 .. n - 1]: x[2k], x[2k + 1] become scale times the real and imaginary part of the
// negative-exponent transform for k = 0 .. n/2 - 1, x[1] becomes 0.
bool RealScaled(float* x, unsigned int n, float scale);

// The n / 2 + 1 values of the negative-exponent transform of the real in[0 .. n - 1] as interleaved real and
// imaginary parts (n + 2 floats) in a buffer of the calling thread, valid until the thread's next call of
// this file; nullptr where the other operations return false. in may be overwritten.
const float* RealSpectrum(float* in, unsigned int n);
// The same for the products x[i] * taper[i] (each rounded to float), read where they are, for the lengths
// Mathkit transforms itself; nullptr for the others, which go through RealSpectrum.
const float* TaperedSpectrum(const float* x, const float* taper, unsigned int n);
// A buffer of n floats of the calling thread, aligned as the library wants its input, for RealSpectrum to
// read in place (RealSpectrum leaves the buffer where it is); valid until the thread's next call of this
// file other than RealSpectrum on it. nullptr when the memory cannot be had.
float* InputBuffer(unsigned int n);

}  // namespace mathkit_fft
