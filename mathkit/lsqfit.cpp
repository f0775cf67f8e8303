/*
 * Fits a line or parabola by solving the normal equations in closed form. The Polyfit overloads
 * pass their arrays to Fit, which copies the chosen points into double-precision members; Solve
 * then builds its sums from them through the avg functions. The count and the point arrays are
 * shared members, so one object can run only one fit at a time.
 */
#include "mathkit/lsqfit.h"

#include <cstddef>

// Starts at the second point because u is 0 at the first and the callers use powers of 1 and
// above. A null y sums the powers of u alone. For x = 5, 6, 8, u is 0, 1, 3 and power 2 gives (1 +
// 9) / 30.
double PolRegression::avgPower(const double* x, const double* y, int power) const {
  double sum = 0.0;
  for (int i = 1; i < m_count; ++i) {
    const double u = x[i] - x[0];
    double term = y ? y[i] : 1.0;
    for (int p = 0; p < power; ++p)
      term *= u;
    sum += term;
  }
  return sum / (10.0 * m_count);
}

// Unlike avgPower, this includes point 0, whose y counts in full.
double PolRegression::avgY(const double* y) const {
  double sum = 0.0;
  for (int i = 0; i < m_count; ++i)
    sum += y[i];
  return sum / (10.0 * m_count);
}

double PolRegression::avgX(const double* x) const { return avgPower(x, nullptr, 1); }
double PolRegression::avgX2(const double* x) const { return avgPower(x, nullptr, 2); }
double PolRegression::avgX3(const double* x) const { return avgPower(x, nullptr, 3); }
double PolRegression::avgX4(const double* x) const { return avgPower(x, nullptr, 4); }
double PolRegression::avgXY(const double* x, const double* y) const { return avgPower(x, y, 1); }
double PolRegression::avgX2Y(const double* x, const double* y) const { return avgPower(x, y, 2); }

template <typename T>
bool PolRegression::Fit(int order, const T* x, const T* y, int n, double& a0, double& a1, double& a2,
                        unsigned int offset) {
  // The outputs are zeroed on refusal, so a caller never reads stale coefficients. A null x is
  // accepted here and selects the sample index instead.
  if (order < 0 || order > 2 || n <= order || n <= 2 || !y) {
    a0 = a1 = a2 = 0.0;
    return false;
  }
  m_count = n;
  m_x.resize(static_cast<size_t>(n));
  m_y.resize(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const size_t index = static_cast<size_t>(offset) + i;
    m_x[i] = x ? static_cast<double>(x[index]) : static_cast<double>(index);
    m_y[i] = static_cast<double>(y[index]);
  }
  const bool fitted = Solve(order, a0, a1, a2);
  m_x.clear();
  m_x.shrink_to_fit();
  m_y.clear();
  m_y.shrink_to_fit();
  return fitted;
}

bool PolRegression::Solve(int order, double& a0, double& a1, double& a2) {
  const double* x = m_x.data();
  const double* y = m_y.data();
  const double x0 = x[0];
  // Every average carries 1 / (10 n); the terms where that factor would not cancel are divided by 10.
  const double X = avgX(x), Y = avgY(y), X2 = avgX2(x), XY = avgXY(x, y);
  // Orders 0 and 1 both give a sloped line. For x = 1, 2, 3 and y = 3, 5, 7: X = 0.1, Y = 0.5, X2
  // = 1/6, XY = 19/30, so d = 1/150, c0 = 3 and c1 = 2, which moves back to a0 = 1.
  if (order < 2) {
    const double d = X2 / 10 - X * X;
    const double c0 = (X2 * Y - XY * X) / d;
    const double c1 = (XY / 10 - X * Y) / d;
    a1 = c1;
    a0 = c0 - c1 * x0;
    return true;
  }
  const double X3 = avgX3(x), X4 = avgX4(x), X2Y = avgX2Y(x, y);
  // Normal equations in u, all rows divided by 10 n:
  //   [0.1 X  X2] [c0]   [Y  ]
  //   [X   X2 X3] [c1] = [XY ]
  //   [X2  X3 X4] [c2]   [X2Y]
  auto det3 = [](double m00, double m01, double m02, double m10, double m11, double m12, double m20, double m21,
                 double m22) {
    return m00 * (m11 * m22 - m12 * m21) - m01 * (m10 * m22 - m12 * m20) + m02 * (m10 * m21 - m11 * m20);
  };
  // Cramer's rule: each coefficient is the determinant with its column replaced by the right-hand
  // side, over d. The 0.1 is the point count n divided by 10 n.
  const double d = det3(0.1, X, X2, X, X2, X3, X2, X3, X4);
  const double c0 = det3(Y, X, X2, XY, X2, X3, X2Y, X3, X4) / d;
  const double c1 = det3(0.1, Y, X2, X, XY, X3, X2, X2Y, X4) / d;
  const double c2 = det3(0.1, X, Y, X, X2, XY, X2, X3, X2Y) / d;
  // Expands c0 + c1 (x - x0) + c2 (x - x0)^2. With all c equal to 1 and x0 = 2 this gives a2 = 1,
  // a1 = -3 and a0 = 3.
  a2 = c2;
  a1 = c1 - 2 * c2 * x0;
  a0 = c0 - c1 * x0 + c2 * x0 * x0;
  return true;
}

bool PolRegression::Polyfit(int order, double* x, double* y, int n, double& a0, double& a1, double& a2,
                            unsigned int offset) {
  // Fit would read a null x as a request for sample indices, so it has to be refused here.
  if (!x) {
    a0 = a1 = a2 = 0.0;
    return false;
  }
  return Fit<double>(order, x, y, n, a0, a1, a2, offset);
}

bool PolRegression::Polyfit(int order, float* x, float* y, int n, double& a0, double& a1, double& a2,
                            unsigned int offset) {
  if (!x) {
    a0 = a1 = a2 = 0.0;
    return false;
  }
  return Fit<float>(order, x, y, n, a0, a1, a2, offset);
}

bool PolRegression::Polyfit(int order, double* y, int n, double& a0, double& a1, double& a2, unsigned int offset) {
  return Fit<double>(order, nullptr, y, n, a0, a1, a2, offset);
}

bool PolRegression::Polyfit(int order, float* y, int n, double& a0, double& a1, double& a2, unsigned int offset) {
  return Fit<float>(order, nullptr, y, n, a0, a1, a2, offset);
}
