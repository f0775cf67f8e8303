// PolRegression: least-squares fit of a straight line (order 0 or 1) or a parabola (order 2),
// y = a0 + a1 x + a2 x^2, to n points taken from index offset on. The forms without an x array take the
// sample index (offset + i) as x. The fit is made in u = x - x_0 (centred on the first point) and moved back.
#pragma once

#include <vector>

class PolRegression {
 public:
  PolRegression() : m_count(0) {}
  // Only the count is copied; the point arrays belong to a running fit.
  PolRegression(const PolRegression& other) : m_count(other.m_count) {}
  PolRegression& operator=(const PolRegression& other) {
    m_count = other.m_count;
    return *this;
  }
  ~PolRegression() = default;

  // True when fitted. An order other than 0, 1 or 2, fewer than 3 points, n not above the order or a null
  // array give false with a0, a1, a2 all 0. A line fit leaves a2 as it was. Points whose x are all equal
  // give non-finite coefficients with true.
  bool Polyfit(int order, double* x, double* y, int n, double& a0, double& a1, double& a2, unsigned int offset);
  bool Polyfit(int order, float* x, float* y, int n, double& a0, double& a1, double& a2, unsigned int offset);
  bool Polyfit(int order, double* y, int n, double& a0, double& a1, double& a2, unsigned int offset);
  bool Polyfit(int order, float* y, int n, double& a0, double& a1, double& a2, unsigned int offset);

 protected:
  // Sums over the current points divided by 10 n, with u_i = x_i - x_0.
  double avgY(const double* y) const;
  double avgX(const double* x) const;
  double avgX2(const double* x) const;
  double avgX3(const double* x) const;
  double avgX4(const double* x) const;
  double avgXY(const double* x, const double* y) const;
  double avgX2Y(const double* x, const double* y) const;

 private:
  template <typename T>
  bool Fit(int order, const T* x, const T* y, int n, double& a0, double& a1, double& a2, unsigned int offset);
  bool Solve(int order, double& a0, double& a1, double& a2);
  double avgPower(const double* x, const double* y, int power) const;

  int m_count;
  std::vector<double> m_x;
  std::vector<double> m_y;
};
