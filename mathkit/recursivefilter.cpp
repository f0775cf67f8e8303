#include "mathkit/recursivefilter.h"

#include <cmath>
#include <complex>
#include <vector>

namespace {

constexpr int kMaxOrder = 256;

// Multiplies the polynomial in z^-1 held in poly[0..degree] by the section section[0..m], in place.
void MultiplyBy(std::vector<double>& poly, int& degree, const double* section, int m) {
  std::vector<double> product(static_cast<size_t>(degree + m) + 1, 0.0);
  for (int i = 0; i <= degree; ++i)
    for (int j = 0; j <= m; ++j)
      product[i + j] += poly[i] * section[j];
  degree += m;
  for (int i = 0; i <= degree; ++i)
    poly[i] = product[i];
}

}  // namespace

int PrclFilterCoef(double* b, double* a, int N, double fc, const char* type, ULONG fs) {
  if (N < 0 || N > kMaxOrder || !type || (type[0] != 'L' && type[0] != 'l'))
    return 1;
  // Outside 0 < fc < fs / 2 the pre-warped cut-off is not finite and positive.
  if (fs == 0 || !(fc > 0.0 && fc < fs / 2.0))
    return 1;
  // The analogue cut-off pre-warped for the bilinear transform s = 2 (z - 1) / (z + 1).
  const double omega = 2.0 * std::tan(M_PI * fc / fs);

  std::vector<double> poly(static_cast<size_t>(N) + 1, 0.0);
  poly[0] = 1.0;
  int degree = 0;
  std::vector<std::complex<double>> poles;
  if (N % 2 == 1) {
    // The real pole -omega enters as the first-order section 1 - z z^-1, keeping the degree at N.
    const double z = (2.0 - omega) / (2.0 + omega);
    const double section[2] = {1.0, -z};
    MultiplyBy(poly, degree, section, 1);
    for (int j = 1; j < N; ++j) {
      const double theta = j * M_PI / N;
      if (theta > M_PI / 2)
        poles.push_back(std::polar(omega, theta));
    }
  } else {
    for (int k = 1; k <= N; ++k) {
      const double theta = (2 * k - 1) * M_PI / (2 * N);
      if (theta > M_PI / 2)
        poles.push_back(std::polar(omega, theta));
    }
  }
  // One pole of each conjugate pair in the left half plane; each pair gives a second-order section.
  for (const std::complex<double>& p : poles) {
    const std::complex<double> z = (2.0 + p) / (2.0 - p);
    const double section[3] = {1.0, -2.0 * z.real(), std::norm(z)};
    MultiplyBy(poly, degree, section, 2);
  }
  for (int k = 0; k <= N; ++k)
    a[k] = poly[k];

  // Numerator (1 + z^-1)^N, scaled so that the gain at 0 Hz is exactly 1.
  double binomial = 1.0;
  double sumB = 0.0, sumA = 0.0;
  for (int k = 0; k <= N; ++k) {
    b[k] = binomial;
    sumB += binomial;
    sumA += a[k];
    binomial = binomial * (N - k) / (k + 1);
  }
  const double scale = sumA / sumB;
  for (int k = 0; k <= N; ++k)
    b[k] *= scale;
  return 0;
}

int PrclFilter(double* x, int n, const double* b, const double* a, int N) {
  if (N < 0 || n <= N)
    return 1;
  std::vector<double> y(static_cast<size_t>(n), 0.0);
  for (int i = N; i < n; ++i) {
    double sum = 0.0;
    for (int k = 0; k <= N; ++k)
      sum += b[k] * x[i - k];
    for (int k = 1; k <= N; ++k)
      sum -= a[k] * y[i - k];
    y[i] = sum;
  }
  for (int i = 0; i < n; ++i)
    x[i] = y[i];
  return 0;
}
