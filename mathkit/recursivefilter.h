// Butterworth recursive (IIR) low-pass design by a type string, and direct-form filtering of a block in
// place, on double arrays. Part of Mathkit's numeric functions: PrclFilterCoef and PrclFilter at global
// scope, mathkit::FilterCoef and mathkit::Filter with the same results.
#pragma once

#include "platform/base/types.h"

// Designs H(z) = (b[0] + ... + b[N] z^-N) / (1 + a[1] z^-1 + ... + a[N] z^-N), an order-N Butterworth
// low-pass with its -3 dB point at fc hertz for a sampling rate of fs hertz (bilinear transform with
// pre-warping), gain exactly 1 at 0 Hz. b and a each need N + 1 values. Only the first character of type is
// read: "L" or "l" designs a low-pass. Returns 0 when designed, 1 when refused before anything is written:
// N below 0 or above 256, a null or other type (a high-pass type is not offered), fc not between 0 and
// fs / 2 (both excluded).
int PrclFilterCoef(double* b, double* a, int N, double fc, const char* type, ULONG fs);

// Runs the order-N filter (b, a each N + 1 values; a[0] is not read) over x[0..n-1] in place, from rest at
// sample N: the first N results are 0. Returns 0; returns 1 and leaves x untouched when n is not above N or
// N is negative.
int PrclFilter(double* x, int n, const double* b, const double* a, int N);

namespace mathkit {

inline int FilterCoef(double* b, double* a, int N, double fc, const char* type, ULONG fs) {
  return PrclFilterCoef(b, a, N, fc, type, fs);
}
inline int Filter(double* x, int n, const double* b, const double* a, int N) {
  return PrclFilter(x, n, b, a, N);
}

}  // namespace mathkit
