/*
 * Tests the low-pass design and the recursive filter that runs such coefficients over a block in
 * place. Designs are judged mainly by the gain computed from their coefficients: 1 at frequency 0
 * and -3.01 dB at the cut-off. The filter itself is tested with tiny hand-made coefficients,
 * independently of the design. Both functions return 0 on success and 1 on refusal.
 */
#include "mathkit/recursivefilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace {

// |H(e^jw)| of the order-N design at f hertz.
double Gain(const std::vector<double>& b, const std::vector<double>& a, double f, double fs) {
  // z stands for e^(-jw), so its rising powers are the delays of successive taps. One loop serves
  // both polynomials, so a must be at least as long as b.
  const std::complex<double> z = std::polar(1.0, -2 * M_PI * f / fs);
  std::complex<double> num = 0, den = 0, zk = 1;
  for (size_t k = 0; k < b.size(); ++k, zk *= z) {
    num += b[k] * zk;
    den += a[k] * zk;
  }
  return std::abs(num / den);
}

TEST(RecursiveFilterTest, SecondOrderLowPass) {
  std::vector<double> b(3), a(3);
  ASSERT_EQ(PrclFilterCoef(b.data(), a.data(), 2, 10, "L", 250), 0);
  const double expectedA[] = {1, -1.64746, 0.700897};
  const double expectedB[] = {0.013359, 0.026718, 0.013359};
  for (int k = 0; k < 3; ++k) {
    EXPECT_NEAR(a[k], expectedA[k], 5e-6) << k;
    EXPECT_NEAR(b[k], expectedB[k], 5e-7) << k;
  }
  EXPECT_NEAR(Gain(b, a, 0, 250), 1.0, 1e-12);
  // -3.0103 dB is 20 log10(1 / sqrt 2), the half-power point.
  EXPECT_NEAR(20 * std::log10(Gain(b, a, 10, 250)), -3.0103, 1e-4);
}

TEST(RecursiveFilterTest, EveryOrderIsMinusThreeDecibelsAtTheCutOff) {
  for (int order : {1, 3, 4, 5, 8}) {
    std::vector<double> b(order + 1), a(order + 1);
    ASSERT_EQ(PrclFilterCoef(b.data(), a.data(), order, 10, "low", 250), 0) << order;
    EXPECT_NEAR(a[0], 1.0, 1e-12) << order;
    EXPECT_NEAR(Gain(b, a, 0, 250), 1.0, 1e-9) << order;
    EXPECT_NEAR(20 * std::log10(Gain(b, a, 10, 250)), -3.0103, 1e-3) << order;
    // Maximally flat: the gain never rises above 1 and falls monotonically.
    EXPECT_LT(Gain(b, a, 30, 250), Gain(b, a, 20, 250)) << order;
  }
}

TEST(RecursiveFilterTest, RefusedDesignsWriteNothing) {
  struct Case {
    int order;
    double fc;
    const char* type;
    ULONG fs;
  };
  // Just past the limits: order 257 where 256 is still accepted below, and a cut-off of 125, which
  // is exactly half the rate of 250. The type must be a low-pass, and a rate of 0 is refused.
  const Case cases[] = {
      {257, 10, "L", 250}, {-1, 10, "L", 250}, {2, 10, "B", 250}, {2, 10, "H", 250},
      {2, 10, "h", 250},   {2, 10, nullptr, 250}, {2, 125, "L", 250}, {2, 10, "L", 0},
  };
  for (const Case& c : cases) {
    std::vector<double> b(300, 7.0), a(300, 7.0);
    EXPECT_EQ(PrclFilterCoef(b.data(), a.data(), c.order, c.fc, c.type, c.fs), 1) << c.order << " " << c.fc;
    EXPECT_EQ(b, std::vector<double>(300, 7.0));
    EXPECT_EQ(a, std::vector<double>(300, 7.0));
  }
  std::vector<double> b(257), a(257);
  EXPECT_EQ(PrclFilterCoef(b.data(), a.data(), 256, 10, "L", 250), 0);
}

TEST(RecursiveFilterTest, FilterStartsFromRestAtSampleN) {
  std::vector<double> x = {1, 1, 1};
  const double b[] = {0.5, 0.5};
  const double a[] = {1, 0};
  // The first sample becomes 0 because it has no predecessor. The next is 0.5 * 1 + 0.5 * 1 = 1,
  // which needs the original x[0]; reading back the 0 just written in its place would give 0.5.
  EXPECT_EQ(PrclFilter(x.data(), 3, b, a, 1), 0);
  EXPECT_EQ(x, (std::vector<double>{0, 1, 1}));

  // The recursion: y[i] = x[i] + 0.5 y[i-1].
  std::vector<double> impulse = {0, 1, 0, 0};
  const double b1[] = {1, 0};
  const double a1[] = {1, -0.5};
  // a1[1] is subtracted, so -0.5 feeds half of the previous output forward: 1, 0.5, 0.25.
  PrclFilter(impulse.data(), 4, b1, a1, 1);
  EXPECT_EQ(impulse, (std::vector<double>{0, 1, 0.5, 0.25}));

  // Too short a block is left alone.
  std::vector<double> shortBlock = {3};
  // A block must be longer than the order; one sample at order 1 is refused.
  EXPECT_EQ(PrclFilter(shortBlock.data(), 1, b, a, 1), 1);
  EXPECT_EQ(shortBlock[0], 3.0);
}

}  // namespace
