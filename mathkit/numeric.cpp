/*
 * Supplies statistics, histogram, time-stamp and second-order autoregression helpers on plain
 * arrays. The templates hold the shared arithmetic, and the Prcl functions expose it for double
 * and float. The autoregression functions can be chained: correlations from PrclXcorrSeq feed
 * PrclARCoef, its coefficients feed PrclArRoots, and the roots feed PrclRoots2Freq. Array lengths
 * are not checked, so callers must supply enough room. The message module handle is the only state
 * kept between calls.
 */
#include "mathkit/numeric.h"

#include <cmath>
#include <vector>

namespace {

template <typename T>
T MeanOf(const T* x, int n) {
  T sum = 0;
  for (int i = 0; i < n; ++i)
    sum += x[i];
  return sum / static_cast<T>(n);
}

// Divides by n - 1, so a single value returns 0 early instead of dividing by zero.
template <typename T>
T CovarOf(const T* x, const T* y, int n) {
  if (n == 1)
    return 0;
  const T mx = MeanOf(x, n);
  const T my = MeanOf(y, n);
  T sum = 0;
  for (int i = 0; i < n; ++i)
    sum += (x[i] - mx) * (y[i] - my);
  return sum / static_cast<T>(n - 1);
}

// Scans x[s] .. x[s + n - 1]. x[s] is read before the loop, so it must exist even for n = 0.
template <typename T>
T MinOf(const T* x, int n, int s) {
  T value = x[s];
  for (int i = s; i < s + n; ++i)
    if (x[i] < value)
      value = x[i];
  return value;
}

template <typename T>
T MaxOf(const T* x, int n, int s) {
  T value = x[s];
  for (int i = s; i < s + n; ++i)
    if (x[i] > value)
      value = x[i];
  return value;
}

template <typename T>
T SumOf(const T* x, int n, int s) {
  T sum = 0;
  for (int i = s; i < s + n; ++i)
    sum += x[i];
  return sum;
}

// Null until SetMessageModule is called, and shared by the whole process.
HINSTANCE g_messageModule = nullptr;

}  // namespace

void PrclAbsVal(double* x, int n) {
  for (int i = 0; i < n; ++i)
    x[i] = std::fabs(x[i]);
}

void PrclAbsVal2DimArray(double** rows, int rowCount, int rowLength) {
  for (int r = 0; r < rowCount; ++r)
    PrclAbsVal(rows[r], rowLength);
}

// Row 0 is read before the loop, so at least one non-empty row is required.
double PrclMax2DimArray(double** rows, unsigned int rowCount, unsigned int rowLength) {
  double value = PrclMaxVec(rows[0], static_cast<int>(rowLength), 0);
  for (unsigned int r = 1; r < rowCount; ++r) {
    const double rowMax = PrclMaxVec(rows[r], static_cast<int>(rowLength), 0);
    if (rowMax > value)
      value = rowMax;
  }
  return value;
}

double PrclMean(const double* x, int n) { return MeanOf(x, n); }
float PrclMean(const float* x, int n) { return MeanOf(x, n); }
double PrclCovar(const double* x, int n) { return CovarOf(x, x, n); }
float PrclCovar(const float* x, int n) { return CovarOf(x, x, n); }
double PrclCovar(const double* x, const double* y, int n) { return CovarOf(x, y, n); }
float PrclCovar(const float* x, const float* y, int n) { return CovarOf(x, y, n); }

float PrclCorrCoef(const float* x, const float* y, int n) {
  return CovarOf(x, y, n) / (std::sqrt(CovarOf(x, x, n)) * std::sqrt(CovarOf(y, y, n)));
}

// Autocorrelation at lags 0 .. m of the standardised series, so r needs m + 1 entries. For 1, 2, 3
// the standardised values are -1, 0, 1, the sums 2, 0, -1 and the results 1, 0, -0.5. Lags of n
// and above have no pairs and sum to 0.
void PrclXcorrSeq(const double* x, int n, int m, double* r) {
  std::vector<double> y(x, x + (n > 0 ? n : 0));
  const double mean = PrclMean(x, n);
  const double deviation = std::sqrt(PrclCovar(x, n));
  for (double& v : y)
    v = (v - mean) / deviation;
  for (int k = 0; k <= m; ++k) {
    double sum = 0.0;
    for (int i = k; i < n; ++i)
      sum += y[i] * y[i - k];
    r[k] = sum;
  }
  // Saved first because the loop overwrites r[0] on its first step.
  const double r0 = r[0];
  for (int k = 0; k <= m; ++k)
    r[k] /= r0;
}

double PrclMinVec(const double* x, int n, int s) { return MinOf(x, n, s); }
float PrclMinVec(const float* x, int n, int s) { return MinOf(x, n, s); }
double PrclMaxVec(const double* x, int n, int s) { return MaxOf(x, n, s); }
float PrclMaxVec(const float* x, int n, int s) { return MaxOf(x, n, s); }

int PrclIncrease(const double* x, int n) {
  // The negated comparison also rejects equal neighbours and NaNs; fewer than two values count as
  // increasing.
  for (int i = 1; i < n; ++i)
    if (!(x[i] > x[i - 1]))
      return 0;
  return 1;
}

int PrclDecrease(const double* x, int n) {
  for (int i = 1; i < n; ++i)
    if (!(x[i] < x[i - 1]))
      return 0;
  return 1;
}

double PrclSum(const double* x, int n, int s) { return SumOf(x, n, s); }
float PrclSum(const float* x, int n, int s) { return SumOf(x, n, s); }

double PrclNorm(const double* x, int n) {
  double sum = 0.0;
  for (int i = 0; i < n; ++i)
    sum += x[i] * x[i];
  return std::sqrt(sum);
}

int PrclHistogram(const double* x, unsigned int n, int k, double* counts, double* centres) {
  for (int j = 0; j < k; ++j)
    counts[j] = 0.0;
  // Without values or bins there are no edges to build.
  if (n == 0 || k <= 0)
    return 0;
  double mx = x[0], mn = x[0];
  for (unsigned int i = 1; i < n; ++i) {
    if (x[i] > mx)
      mx = x[i];
    if (x[i] < mn)
      mn = x[i];
  }
  // The centres are input as well as output: a largest centre of 0 asks for equal-width bins and
  // has the centres filled in, so the array must be set before the call.
  const double cmax = PrclMaxVec(centres, k, 0);
  std::vector<double> edges(static_cast<size_t>(k) + 1);
  if (cmax == 0.0) {
    // Values from 0 to 10 in 5 bins give width 2, edges 0, 2 .. 10 and centres 1, 3 .. 9.
    const double width = (mx - mn) / k;
    for (int j = 0; j <= k; ++j)
      edges[j] = mn + j * width;
    // Rounding could leave the computed last edge just under the maximum, which would then go
    // uncounted.
    edges[k] = mx;
    for (int j = 0; j < k; ++j)
      centres[j] = edges[j] + width / 2;
  } else {
    // Inner edges lie halfway between given centres: 1, 3, 7 give edges 2 and 5. The outer edges
    // are the data's extremes.
    edges[0] = mn;
    for (int j = 1; j < k; ++j)
      edges[j] = centres[j - 1] + (centres[j] - centres[j - 1]) / 2;
    edges[k] = mx;
  }
  // below[j]: how many values lie at or below edge j (edge 0 counts none, so bin 0 takes mn itself).
  std::vector<double> below(static_cast<size_t>(k) + 1, 0.0);
  for (int j = 1; j <= k; ++j) {
    unsigned int c = 0;
    for (unsigned int i = 0; i < n; ++i)
      if (x[i] <= edges[j])
        ++c;
    below[j] = c;
  }
  // Differences of cumulative counts put a value that lies on an inner edge into the lower bin.
  for (int j = 0; j < k; ++j)
    counts[j] = below[j + 1] - below[j];
  return 0;
}

int64_t PrclFileTimeToInt64(FILETIME time) {
  // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // High 1 and low 5 give 4294967301.
  return static_cast<int64_t>((static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
}

FILETIME PrclInt64ToFileTime(int64_t value) {
  FILETIME time;
  time.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(value) & 0xFFFFFFFFu);
  time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(value) >> 32);
  return time;
}

// Solves the two Yule-Walker equations for the model 1 + a1 z^-1 + a2 z^-2. r = 1, 0.5, 0.25 gives
// a1 = -0.5 and a2 = 0. a[0] is not written.
void PrclARCoef(const double* r, double* a) {
  const double d = r[0] * r[0] - r[1] * r[1];
  a[1] = (r[1] * r[2] - r[0] * r[1]) / d;
  a[2] = (r[1] * r[1] - r[0] * r[2]) / d;
}

// Roots of z^2 + a1 z + a2, stored as real, imaginary, real, imaginary. a1 = -1 and a2 = 0.5 give
// 0.5 + 0.5i and 0.5 - 0.5i. Real roots leave roots[1] and roots[3] as the caller set them.
void PrclArRoots(const double* a, double* roots) {
  roots[0] = roots[2] = -a[1] / 2;
  const double d = a[1] * a[1] - 4 * a[2];
  if (d >= 0) {
    roots[0] += std::sqrt(d) / 2;
    roots[2] -= std::sqrt(d) / 2;
  } else {
    roots[1] = std::sqrt(-d) / 2;
    roots[3] = -std::sqrt(-d) / 2;
  }
}

// Converts each root's angle to hertz. The pair 0.5 + 0.5i and 0.5 - 0.5i has angles of plus and
// minus pi / 4, so fs = 200 gives 25 Hz.
double PrclRoots2Freq(const double* roots, unsigned int fs) {
  // atan of the quotient, not atan2: the frequency is folded into 0 .. fs / 4.
  const double f0 = std::atan(roots[1] / roots[0]) * fs / (2 * M_PI);
  const double f1 = std::atan(roots[3] / roots[2]) * fs / (2 * M_PI);
  if (std::fabs(f0) == std::fabs(f1))
    return std::fabs(f0);
  return std::fabs(f0) <= f1 ? std::fabs(f0) : std::fabs(f1);
}

int fnMathkit() {
  return 42;
}

HINSTANCE GetMessageModule() {
  return g_messageModule;
}

// Returns the module just set, not the previous one.
HINSTANCE SetMessageModule(HINSTANCE module) {
  g_messageModule = module;
  return g_messageModule;
}
