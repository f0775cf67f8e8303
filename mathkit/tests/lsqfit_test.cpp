/*
 * Checks PolRegression's Polyfit against data whose coefficients are known beforehand, in double
 * and in float, with explicit x values and with the sample index as x. The results come back
 * through a0, a1 and a2, the coefficients of 1, x and x squared, so each test presets them or
 * compares them after the call. The return value tells a fit from a refusal.
 */
#include "mathkit/lsqfit.h"

#include <gtest/gtest.h>

namespace {

TEST(LsqFitTest, PointsOnALineAreFittedExactly) {
  PolRegression fit;
  double x[] = {0, 1, 2};
  double y[] = {1, 3, 5};
  // Order 0 is fitted as a line too: the expected slope is 2, where a constant fit would give the
  // mean, 3.
  for (int order : {0, 1}) {
    double a0 = 0, a1 = 0, a2 = 99;
    ASSERT_TRUE(fit.Polyfit(order, x, y, 3, a0, a1, a2, 0)) << order;
    EXPECT_NEAR(a0, 1, 1e-12) << order;
    EXPECT_NEAR(a1, 2, 1e-12) << order;
    EXPECT_EQ(a2, 99) << "a line fit leaves a2 alone";
  }
  double a0, a1, a2 = 99;
  ASSERT_TRUE(fit.Polyfit(2, x, y, 3, a0, a1, a2, 0));
  EXPECT_NEAR(a0, 1, 1e-12);
  EXPECT_NEAR(a1, 2, 1e-12);
  EXPECT_NEAR(a2, 0, 1e-12);
}

TEST(LsqFitTest, FitsAreLeastSquaresAwayFromTheOrigin) {
  PolRegression fit;
  // y = 0.5 x^2 - 3 x + 2 away from x = 0, so that the centring on the first point matters.
  float x[] = {99, 100, 101, 102, 103, 104};
  float y[6];
  for (int i = 0; i < 6; ++i)
    y[i] = 0.5f * x[i] * x[i] - 3 * x[i] + 2;
  double a0, a1, a2;
  // The tolerances widen from a2 to a0 because the intercept is extrapolated about 100 units away
  // from the samples, which magnifies small errors in the slope and the curvature.
  ASSERT_TRUE(fit.Polyfit(2, x, y, 6, a0, a1, a2, 0));
  EXPECT_NEAR(a2, 0.5, 1e-9);
  EXPECT_NEAR(a1, -3, 1e-6);
  EXPECT_NEAR(a0, 2, 1e-3);

  // Noisy line: the least-squares slope of {0, 2, 1, 3} over x = 0..3 is 0.8, intercept 0.3.
  double yl[] = {0, 2, 1, 3};
  // By hand: both means are 1.5, the centred products sum to 4 and the squared x offsets to 5, so
  // the slope is 4 / 5 and the intercept 1.5 - 0.8 * 1.5 = 0.3.
  ASSERT_TRUE(fit.Polyfit(1, yl, 4, a0, a1, a2, 0));
  EXPECT_NEAR(a1, 0.8, 1e-12);
  EXPECT_NEAR(a0, 0.3, 1e-12);
}

TEST(LsqFitTest, IndexFormUsesTheOffsetAsX) {
  PolRegression fit;
  float y[20];
  for (int i = 0; i < 20; ++i)
    y[i] = 5 + 3.0f * i;
  double a0, a1, a2;
  // Fits y[10] to y[14], which are 35 to 47, with x running from 10 to 14. Counting x from 0 at
  // the offset would give an intercept of 35 instead of 5.
  ASSERT_TRUE(fit.Polyfit(1, y, 5, a0, a1, a2, 10));
  EXPECT_NEAR(a0, 5, 1e-4);
  EXPECT_NEAR(a1, 3, 1e-6);
}

TEST(LsqFitTest, RefusalsClearTheCoefficients) {
  PolRegression fit;
  double x[] = {0, 1, 2, 3};
  double y[] = {1, 3, 5, 7};
  struct Case {
    int order, n;
  };
  // Two points are refused for a line as well as for a parabola, though three are enough for both
  // above; orders 3 and -1 lie outside 0 to 2.
  const Case cases[] = {{1, 2}, {3, 4}, {-1, 4}, {2, 2}};
  for (const Case& c : cases) {
    double a0 = 9, a1 = 9, a2 = 9;
    EXPECT_FALSE(fit.Polyfit(c.order, x, y, c.n, a0, a1, a2, 0)) << c.order << " " << c.n;
    EXPECT_EQ(a0, 0);
    EXPECT_EQ(a1, 0);
    EXPECT_EQ(a2, 0);
  }
}

}  // namespace
