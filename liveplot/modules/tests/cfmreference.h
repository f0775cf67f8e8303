// The cerebral function monitor's window margins computed the long way, for its tests: a plain discrete
// Fourier transform in double precision over the band's bins only, the filter and the reversed inverse
// written out, the half-second parts and their peak-to-peak values, then the 2 / N scale and the display
// scale. The sizes are worked out here too, not taken from the code under test.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "liveplot/modules/valuearray.h"

namespace cfmtest {

// The upper (dMax) and lower (dMin) margin of x[0 .. n - 1] of a channel of fs Hz, on the display scale.
inline tagMAXMIN ReferenceMargins(const float* x, size_t n, double fs) {
  const double pi = std::acos(-1.0);
  size_t size = 1;
  while (size < n) size *= 2;
  const long k0 = static_cast<long>(std::floor(size * 2.0 / fs + 0.5));
  const long k1 = static_cast<long>(std::floor(size * 15.0 / fs + 0.5));
  // e^(2 pi i m / N) for m = 0 .. N - 1.
  std::vector<std::complex<double>> turn(size);
  for (size_t m = 0; m < size; ++m) turn[m] = std::polar(1.0, 2 * pi * static_cast<double>(m) / size);
  // The band of the positive-exponent transform, conjugated and weighted.
  std::vector<std::complex<double>> band;
  for (long k = k0; k < k1 && 2 * k + 1 < static_cast<long>(size); ++k) {
    std::complex<double> sum = 0;
    for (size_t j = 0; j < n; ++j) sum += static_cast<double>(x[j]) * turn[j * k % size];
    const double gain = 1 + (k - k0) * 1.5 / (k1 - k0);
    band.push_back(std::conj(sum) * gain);
  }
  // The inverse of the packed transform, times N / 2: the real parts of the negative-exponent sums.
  std::vector<double> analysed(n);
  for (size_t i = 0; i < n; ++i) {
    const size_t t = size - n + i;
    double sum = 0;
    for (size_t b = 0; b < band.size(); ++b) sum += (band[b] * std::conj(turn[t * (k0 + b) % size])).real();
    analysed[i] = sum;
  }
  const size_t parts = static_cast<size_t>(std::floor(2.0 * n / fs));
  double upper = 0, lower = 0;
  for (size_t p = 1; p < parts; ++p) {
    const auto from = analysed.begin() + static_cast<long>(n * p / parts);
    const auto to = analysed.begin() + static_cast<long>(n * (p + 1) / parts);
    const auto [low, high] = std::minmax_element(from, to);
    const double peak = *high - *low;
    upper = p == 1 ? peak : std::max(upper, peak);
    lower = p == 1 ? peak : std::min(lower, peak);
  }
  auto display = [&](double v) {
    v *= 2.0 / size;
    return v > 10 ? 10 * std::log10(v) : v;
  };
  return {display(upper), display(lower)};
}

// An amplitude back from the display scale, written out.
inline double Amplitude(double v) { return v > 10 ? std::pow(10.0, v / 10) : v; }

}  // namespace cfmtest
