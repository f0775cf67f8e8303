/*
 * Pins down the numeric helpers with small inputs whose results can be worked out by hand:
 * statistics, extremes and sums over stretches, histograms, autoregressive analysis and file time
 * conversion. The autoregressive helpers form a chain, from autocorrelations to coefficients to
 * roots to a frequency, and each link is tested on its own input. Arrays that a helper writes are
 * often preset with odd values, so that a slot it must leave alone can be told from one it fills.
 * The message module is the one piece of state that outlasts a call.
 */
#include "mathkit/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

TEST(NumericTest, MeansVariancesAndCorrelation) {
  const double x[] = {1, 2, 3, 4};
  const double y[] = {2, 4, 6, 9};
  EXPECT_DOUBLE_EQ(PrclMean(x, 4), 2.5);
  EXPECT_DOUBLE_EQ(PrclCovar(x, 4), 5.0 / 3);
  // The means are 2.5 and 5.25; the products of the deviations sum to 11.5 and are divided by n -
  // 1 = 3, not by 4.
  EXPECT_DOUBLE_EQ(PrclCovar(x, y, 4), (-1.5 * -3.25 + -0.5 * -1.25 + 0.5 * 0.75 + 1.5 * 3.75) / 3);
  const double one[] = {7};
  const double same[] = {3, 3};
  // With one sample the divisor n - 1 would be 0; the expected result is 0 rather than NaN.
  EXPECT_EQ(PrclCovar(one, 1), 0.0);
  EXPECT_EQ(PrclCovar(one, one, 1), 0.0);
  EXPECT_EQ(PrclCovar(same, 2), 0.0);

  const float xf[] = {1, 2, 3, 4};
  const float yf[] = {-2, -4, -6, -8};
  EXPECT_FLOAT_EQ(PrclMean(xf, 4), 2.5f);
  EXPECT_FLOAT_EQ(PrclCorrCoef(xf, yf, 4), -1.0f);
  EXPECT_FLOAT_EQ(PrclCovar(xf, 4), 5.0f / 3);
}

TEST(NumericTest, FloatSumsRoundEveryPartialSum) {
  // Each 4e-8 is below half a float step at 1 and is lost when added alone; together (1.6e-7) they would
  // round up to the next float.
  const float xf[] = {1.0f, 4e-8f, 4e-8f, 4e-8f, 4e-8f};
  const double xd[] = {1.0, 4e-8, 4e-8, 4e-8, 4e-8};
  // Exact comparison on purpose: a sum accumulated in double and rounded once at the end would
  // come out above 1 and fail here, as the double version below shows.
  EXPECT_EQ(PrclSum(xf, 5, 0), 1.0f);
  EXPECT_EQ(PrclMean(xf, 5), 0.2f);
  EXPECT_GT(static_cast<float>(PrclSum(xd, 5, 0)), 1.0f);
}

TEST(NumericTest, StretchesStartAtTheirIndex) {
  const double x[] = {5, -1, 3, 9, 2};
  struct Case {
    int n, s;
    double min, max, sum;
  };
  // Columns: length, start index, then the expected minimum, maximum and sum. {2, 2} covers x[2] =
  // 3 and x[3] = 9. A stretch of length 0 sums to 0, but its extremes are still x[s], here x[3] =
  // 9, so the start index must point at a real element even then.
  const Case cases[] = {
      {5, 0, -1, 9, 18},
      {2, 2, 3, 9, 12},
      {1, 4, 2, 2, 2},
      {0, 3, 9, 9, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PrclMinVec(x, c.n, c.s), c.min) << c.n << " from " << c.s;
    EXPECT_EQ(PrclMaxVec(x, c.n, c.s), c.max) << c.n << " from " << c.s;
    EXPECT_EQ(PrclSum(x, c.n, c.s), c.sum) << c.n << " from " << c.s;
  }
  const float xf[] = {5, -1, 3};
  EXPECT_EQ(PrclMinVec(xf, 2, 1), -1.0f);
  EXPECT_EQ(PrclMaxVec(xf, 2, 1), 3.0f);
}

TEST(NumericTest, MonotonyNeedsStrictSteps) {
  struct Case {
    std::vector<double> x;
    int increasing, decreasing;
  };
  // One repeated value is enough to fail both directions. With one element or none there is no
  // step to break the rule, so both functions return 1.
  const Case cases[] = {
      {{1, 2, 3}, 1, 0},
      {{1, 1, 2}, 0, 0},
      {{3, 2, 2}, 0, 0},
      {{3, 2, 1}, 0, 1},
      {{3}, 1, 1},
      {{}, 1, 1},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.x.size());
    EXPECT_EQ(PrclIncrease(c.x.data(), n), c.increasing) << n;
    EXPECT_EQ(PrclDecrease(c.x.data(), n), c.decreasing) << n;
  }
}

TEST(NumericTest, AbsoluteValuesNormAndRows) {
  double r0[] = {-1, 2, -3};
  double r1[] = {4, -5, 0};
  double* rows[] = {r0, r1};
  // The maximum is signed: 4 wins although -5 is larger in size. Only after the absolute values
  // have been written back into the rows does 5 become the maximum, so the order of these calls
  // matters.
  EXPECT_DOUBLE_EQ(PrclMax2DimArray(rows, 2, 3), 4.0);
  PrclAbsVal2DimArray(rows, 2, 3);
  EXPECT_EQ(r0[2], 3.0);
  EXPECT_EQ(r1[1], 5.0);
  EXPECT_DOUBLE_EQ(PrclMax2DimArray(rows, 2, 3), 5.0);
  const double v[] = {3, -4};
  EXPECT_DOUBLE_EQ(PrclNorm(v, 2), 5.0);
}

TEST(NumericTest, HistogramWithGivenCentres) {
  const double x[] = {0, 1.5, 1.6, 3};
  double centres[] = {1, 2, 3};
  double counts[] = {9, 9, 9};
  // The outer edges are the smallest and largest sample, 0 and 3, and the inner ones lie midway
  // between neighbouring centres. The counts start at 9 to show that they are overwritten, not
  // added to.
  EXPECT_EQ(PrclHistogram(x, 4, 3, counts, centres), 0);
  // Edges {0, 1.5, 2.5, 3}: 1.5 lies on an inner edge and counts in the lower bin.
  EXPECT_EQ(std::vector<double>(counts, counts + 3), (std::vector<double>{2, 1, 1}));
  EXPECT_EQ(std::vector<double>(centres, centres + 3), (std::vector<double>{1, 2, 3}));
}

TEST(NumericTest, HistogramGeneratesCentresWhenTheLargestIsZero) {
  const double x[] = {0, 1, 2, 3, 4, 4};
  double centres[] = {-1, 0};
  double counts[2];
  // A last centre of 0 asks for generated centres: the range 0 to 4 is split into two bins of
  // width 2 with centres 1 and 3. The sample 2 lies on the inner edge and falls in the lower bin,
  // which gives three samples each.
  PrclHistogram(x, 6, 2, counts, centres);
  EXPECT_EQ(std::vector<double>(centres, centres + 2), (std::vector<double>{1, 3}));
  EXPECT_EQ(std::vector<double>(counts, counts + 2), (std::vector<double>{3, 3}));
}

TEST(NumericTest, AutocorrelationSequence) {
  const double x[] = {1, -1, 1, -1, 1, -1};
  double r[3];
  // The largest lag is 2, so r needs three entries. Each lag is divided by the full length 6, not
  // by the number of products: lag 1 has five products of -1 and gives -5/6.
  PrclXcorrSeq(x, 6, 2, r);
  EXPECT_DOUBLE_EQ(r[0], 1.0);
  EXPECT_DOUBLE_EQ(r[1], -5.0 / 6);
  EXPECT_DOUBLE_EQ(r[2], 4.0 / 6);
  EXPECT_EQ(x[1], -1.0);
}

TEST(NumericTest, SecondOrderAutoregressiveChain) {
  // For x[t] = 1.5 x[t-1] - 0.9 x[t-2] + e the autocorrelations satisfy r1 = 1.5 r0 / 1.9 and
  // r2 = 1.5 r1 - 0.9 r0; the chain must give back a1 = -1.5, a2 = 0.9.
  const double r0 = 1.0;
  // Lag 1 of the recursion reads r1 = 1.5 r0 - 0.9 r1, because the autocorrelation is symmetric in
  // the lag; solving for r1 gives the divisor 1.9.
  const double r1 = 1.5 / 1.9;
  const double r[] = {r0, r1, 1.5 * r1 - 0.9 * r0};
  // a[0] holds a marker: the routine fills a[1] and a[2] and leaves the leading coefficient to the
  // caller.
  double a[3] = {42, 0, 0};
  PrclARCoef(r, a);
  EXPECT_EQ(a[0], 42.0);
  EXPECT_NEAR(a[1], -1.5, 1e-12);
  EXPECT_NEAR(a[2], 0.9, 1e-12);

  // z^2 - 3z + 2 has the roots 2 and 1. Roots are stored as real, imaginary, real, imaginary; for
  // real roots the imaginary slots are not written, so the 7 and 8 stay, and a caller has to clear
  // them first.
  const double real[] = {1, -3, 2};
  double roots[4] = {0, 7, 0, 8};
  PrclArRoots(real, roots);
  EXPECT_EQ(std::vector<double>(roots, roots + 4), (std::vector<double>{2, 7, 1, 8}));
  // z^2 + 1 has the roots i and -i; here all four slots are written, the root with the positive
  // imaginary part first.
  const double complex[] = {1, 0, 1};
  PrclArRoots(complex, roots);
  EXPECT_EQ(std::vector<double>(roots, roots + 4), (std::vector<double>{0, 1, 0, -1}));

  // Roots at +-45 degrees: an eighth of the sampling rate.
  const double pair[] = {0.5, 0.5, 0.5, -0.5};
  EXPECT_DOUBLE_EQ(PrclRoots2Freq(pair, 200), 25.0);
  // The smaller absolute frequency wins when they differ.
  const double mixed[] = {1, std::tan(M_PI / 8), 1, std::tan(M_PI / 16)};
  // The angles pi/8 and pi/16 correspond to 10 and 5 Hz at a rate of 160, so 5 is expected
  // although it belongs to the second root.
  EXPECT_NEAR(PrclRoots2Freq(mixed, 160), 5.0, 1e-9);
}

TEST(NumericTest, FileTimeConversions) {
  FILETIME t;
  t.dwLowDateTime = 0x89ABCDEFu;
  t.dwHighDateTime = 0x01234567u;
  EXPECT_EQ(PrclFileTimeToInt64(t), 0x0123456789ABCDEFLL);
  const FILETIME back = PrclInt64ToFileTime(0x0123456789ABCDEFLL);
  EXPECT_EQ(back.dwLowDateTime, 0x89ABCDEFu);
  EXPECT_EQ(back.dwHighDateTime, 0x01234567u);
}

// Exact equality throughout, so a twin that sums in another order or precision would show.
TEST(NumericTest, UnprefixedTwinsGiveTheSameResults) {
  const double x[] = {3, 1, 4, 1, 5};
  const float xf[] = {3, 1, 4, 1, 5};
  const double y[] = {2, 7, 1, 8, 2};
  EXPECT_EQ(mathkit::Mean(x, 5), PrclMean(x, 5));
  EXPECT_EQ(mathkit::Mean(xf, 5), PrclMean(xf, 5));
  EXPECT_EQ(mathkit::Covar(x, 5), PrclCovar(x, 5));
  EXPECT_EQ(mathkit::Covar(x, y, 5), PrclCovar(x, y, 5));
  EXPECT_EQ(mathkit::MinVec(x, 4, 1), PrclMinVec(x, 4, 1));
  EXPECT_EQ(mathkit::MaxVec(xf, 4, 1), PrclMaxVec(xf, 4, 1));
  EXPECT_EQ(mathkit::Sum(x, 3, 2), PrclSum(x, 3, 2));
  EXPECT_EQ(mathkit::Norm(x, 5), PrclNorm(x, 5));
  EXPECT_EQ(mathkit::Increasing(x, 5), PrclIncrease(x, 5));
  EXPECT_EQ(mathkit::Decreasing(y, 1), PrclDecrease(y, 1));
  double b1[3], a1[3], b2[3], a2[3];
  EXPECT_EQ(mathkit::FilterCoef(b1, a1, 2, 10, "l", 250), PrclFilterCoef(b2, a2, 2, 10, "l", 250));
  EXPECT_EQ(std::vector<double>(a1, a1 + 3), std::vector<double>(a2, a2 + 3));
  EXPECT_EQ(fnMathkit(), 42);
}

TEST(NumericTest, MessageModuleIsNullUntilSet) {
  EXPECT_EQ(GetMessageModule(), nullptr);
  // The variable's own address merely serves as a non-null handle to store and read back.
  HINSTANCE module = reinterpret_cast<HINSTANCE>(&module);
  EXPECT_EQ(SetMessageModule(module), module);
  EXPECT_EQ(GetMessageModule(), module);
  // The module outlives this test, so it is reset: the first expectation needs null if the test is
  // repeated in the same process, and the handle refers to a local variable.
  SetMessageModule(nullptr);
}

}  // namespace
