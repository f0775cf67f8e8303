// Mathkit's numeric functions over plain arrays of doubles or floats.
//
// Every function exists twice with the same result: under its Prcl name at global scope, and under the
// name without the prefix in namespace mathkit (PrclIncrease and PrclDecrease are mathkit::Increasing and
// mathkit::Decreasing). Arrays are a pointer and a count; a stretch is n elements from start index s. Float
// overloads accumulate in single precision. Nothing is reported and pointers and counts are not checked,
// except where a function says so; divisions by zero give the platform's non-finite values. All functions
// are reentrant; the message module handle is one unsynchronised process-wide value, set before use.
#pragma once

#include <cstdint>

#include "mathkit/recursivefilter.h"
#include "platform/base/types.h"

// x[i] := |x[i]| for i < n.
void PrclAbsVal(double* x, int n);
// PrclAbsVal on each of rowCount rows of rowLength values.
void PrclAbsVal2DimArray(double** rows, int rowCount, int rowLength);
// The largest element of the rows (row 0's maximum, replaced only by a strictly greater later one).
double PrclMax2DimArray(double** rows, unsigned int rowCount, unsigned int rowLength);
double PrclMean(const double* x, int n);
float PrclMean(const float* x, int n);
// Sample variance (divided by n - 1); exactly 0 when n is 1.
double PrclCovar(const double* x, int n);
float PrclCovar(const float* x, int n);
// Sample covariance (divided by n - 1); exactly 0 when n is 1.
double PrclCovar(const double* x, const double* y, int n);
float PrclCovar(const float* x, const float* y, int n);
float PrclCorrCoef(const float* x, const float* y, int n);
// Normalised autocorrelation r[0..m] of x (r[0] is 1); x is not changed.
void PrclXcorrSeq(const double* x, int n, int m, double* r);
// Smallest / largest of x[s..s+n-1]; x[s] when n <= 0.
double PrclMinVec(const double* x, int n, int s);
float PrclMinVec(const float* x, int n, int s);
double PrclMaxVec(const double* x, int n, int s);
float PrclMaxVec(const float* x, int n, int s);
// 1 when each element is strictly greater (smaller) than the one before it, always 1 for n <= 1; else 0.
int PrclIncrease(const double* x, int n);
int PrclDecrease(const double* x, int n);
double PrclSum(const double* x, int n, int s);
float PrclSum(const float* x, int n, int s);
double PrclNorm(const double* x, int n);
// Counts the n values of x in k bins. When the largest of the k centres is exactly 0.0 the centres are
// generated (equal bins from the smallest to the largest value) and written back; otherwise the bins are
// split halfway between neighbouring centres, the outer ones reaching to the smallest and largest value.
// A value on an inner edge counts in the lower bin. Always 0; with n or k of 0 only the counts are cleared.
int PrclHistogram(const double* x, unsigned int n, int k, double* counts, double* centres);
int64_t PrclFileTimeToInt64(FILETIME time);
FILETIME PrclInt64ToFileTime(int64_t value);
// Order-2 autoregressive coefficients a[1], a[2] (x[t] + a1 x[t-1] + a2 x[t-2] = e[t]) from the
// autocorrelations r[0..2]; a[0] is not written.
void PrclARCoef(const double* r, double* a);
// The roots of z^2 + a[1] z + a[2] as (re, im) pairs: roots[0], roots[1] are root 0 and roots[2], roots[3]
// root 1. Real roots leave the imaginary parts as they were.
void PrclArRoots(const double* a, double* roots);
// The dominant frequency in hertz of two roots laid out as PrclArRoots writes them.
double PrclRoots2Freq(const double* roots, unsigned int fs);

// Returns 42.
int fnMathkit();

// The module whose string resources hold Mathkit's error texts; null (the program's own resources) until
// a client sets it. SetMessageModule returns the handle it stored.
HINSTANCE GetMessageModule();
HINSTANCE SetMessageModule(HINSTANCE module);

namespace mathkit {

inline void AbsVal(double* x, int n) { PrclAbsVal(x, n); }
inline void AbsVal2DimArray(double** rows, int rowCount, int rowLength) {
  PrclAbsVal2DimArray(rows, rowCount, rowLength);
}
inline double Max2DimArray(double** rows, unsigned int rowCount, unsigned int rowLength) {
  return PrclMax2DimArray(rows, rowCount, rowLength);
}
inline double Mean(const double* x, int n) { return PrclMean(x, n); }
inline float Mean(const float* x, int n) { return PrclMean(x, n); }
inline double Covar(const double* x, int n) { return PrclCovar(x, n); }
inline float Covar(const float* x, int n) { return PrclCovar(x, n); }
inline double Covar(const double* x, const double* y, int n) { return PrclCovar(x, y, n); }
inline float Covar(const float* x, const float* y, int n) { return PrclCovar(x, y, n); }
inline float CorrCoef(const float* x, const float* y, int n) { return PrclCorrCoef(x, y, n); }
inline void XcorrSeq(const double* x, int n, int m, double* r) { PrclXcorrSeq(x, n, m, r); }
inline double MinVec(const double* x, int n, int s) { return PrclMinVec(x, n, s); }
inline float MinVec(const float* x, int n, int s) { return PrclMinVec(x, n, s); }
inline double MaxVec(const double* x, int n, int s) { return PrclMaxVec(x, n, s); }
inline float MaxVec(const float* x, int n, int s) { return PrclMaxVec(x, n, s); }
inline int Increasing(const double* x, int n) { return PrclIncrease(x, n); }
inline int Decreasing(const double* x, int n) { return PrclDecrease(x, n); }
inline double Sum(const double* x, int n, int s) { return PrclSum(x, n, s); }
inline float Sum(const float* x, int n, int s) { return PrclSum(x, n, s); }
inline double Norm(const double* x, int n) { return PrclNorm(x, n); }
inline int Histogram(const double* x, unsigned int n, int k, double* counts, double* centres) {
  return PrclHistogram(x, n, k, counts, centres);
}
inline int64_t FileTimeToInt64(FILETIME time) { return PrclFileTimeToInt64(time); }
inline FILETIME Int64ToFileTime(int64_t value) { return PrclInt64ToFileTime(value); }
inline void ARCoef(const double* r, double* a) { PrclARCoef(r, a); }
inline void ArRoots(const double* a, double* roots) { PrclArRoots(a, roots); }
inline double Roots2Freq(const double* roots, unsigned int fs) { return PrclRoots2Freq(roots, fs); }

}  // namespace mathkit
