/*
 * These tests check the wavelet class by properties that hold for orthonormal wavelets and by
 * results worked out by hand. They cover the filters, then the periodic transform with its inverse
 * and its rows, and last the filter bank that also takes signal lengths other than powers of two.
 * Output buffers are often filled with a marker value and made larger than needed, so that a
 * refused call or a write past the last row can be seen. The calls share the filter and the output
 * vector inside one object, so the order of calls on it matters.
 */
#include "mathkit/wavelet1d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Lies far outside the test signals, so finding it in a buffer means that the place was not
// written.
const float kSentinel = 12345.0f;

// The fixed seed gives the same noise on repeated runs; the noise puts energy into the fine levels
// as well.
std::vector<float> Signal(int n, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> dist(-1.0f, 1.0f);
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i) x[i] = std::sin(0.07f * i) + 0.3f * dist(rng);
  return x;
}

// Row sums of r rows of n floats.
std::vector<float> SumRows(const std::vector<float>& rows, int n, int r) {
  std::vector<float> sum(n, 0.0f);
  for (int k = 0; k < r; ++k)
    for (int i = 0; i < n; ++i) sum[i] += rows[static_cast<size_t>(k) * n + i];
  return sum;
}

// The ASSERT leaves this helper at the first mismatch, but the calling test goes on.
void ExpectNear(const std::vector<float>& a, const float* b, int n, float tolerance) {
  for (int i = 0; i < n; ++i) ASSERT_NEAR(a[i], b[i], tolerance) << "sample " << i;
}

struct FilterCase {
  int family, parameter, length;
};

TEST(Wavelet1D, FiltersAreOrthonormal) {
  // The Haar filter ignores its parameter, here 7. The lengths are 6k for family 2, the parameter
  // itself for family 3 and 2k for family 4.
  std::vector<FilterCase> cases = {{0, 7, 2}, {1, 0, 18}};
  for (int k = 1; k <= 5; ++k) cases.push_back({2, k, 6 * k});
  for (int p = 4; p <= 20; p += 2) cases.push_back({3, p, p});
  for (int k = 4; k <= 8; ++k) cases.push_back({4, k, 2 * k});
  CWavelet_1D w;
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "family " << c.family << " parameter " << c.parameter);
    w.MakeFilter(c.family, c.parameter);
    ASSERT_EQ(w.GetFilterLength(), c.length);
    const double* h = w.GetFilterData();
    double sum = 0;
    for (int i = 0; i < c.length; ++i) sum += h[i];
    EXPECT_NEAR(sum, std::sqrt(2.0), 1e-9);
    // Orthogonal to its own even shifts, unit norm at shift 0.
    for (int shift = 0; shift < c.length; shift += 2) {
      double dot = 0;
      for (int i = 0; i + shift < c.length; ++i) dot += h[i] * h[i + shift];
      // Unit norm comes from the division in MakeFilter and holds to rounding, while the zero at
      // other shifts is limited by the digits of the tabulated values.
      EXPECT_NEAR(dot, shift == 0 ? 1.0 : 0.0, shift == 0 ? 1e-14 : 1e-9) << "shift " << shift;
    }
  }
  w.MakeFilter(3, 4);
  // Checking both ends of the filter also fixes its direction, which the orthogonality checks
  // above cannot tell.
  EXPECT_NEAR(w.GetFilterData()[0], 0.48296291314453, 1e-12);
  EXPECT_NEAR(w.GetFilterData()[3], -0.12940952255126, 1e-12);
}

TEST(Wavelet1D, UnknownFiltersGiveIdentity) {
  // These are an odd length, lengths and orders just outside the tables, and families that do not
  // exist.
  const std::vector<std::pair<int, int>> cases = {{3, 5}, {3, 22}, {2, 0}, {2, 6}, {4, 3}, {4, 9}, {5, 4}, {-1, 4}};
  for (const auto& [family, parameter] : cases) {
    CWavelet_1D w;
    w.MakeFilter(family, parameter);
    ASSERT_EQ(w.GetFilterLength(), 1) << family << "/" << parameter;
    EXPECT_EQ(w.GetFilterData()[0], 1.0);
  }
}

TEST(Wavelet1D, SpectrumRoundTrip) {
  const int n = 256;
  const std::vector<float> x = Signal(n);
  for (const FilterCase& c : std::vector<FilterCase>{{0, 0, 2}, {1, 0, 18}, {2, 3, 18}, {3, 8, 8}, {4, 6, 12}}) {
    CWavelet_1D w;
    w.SetSignalLength(n);
    std::vector<float> x0 = x, spectrum(n), back(n, kSentinel);
    w.CalcuSpec(x0.data(), c.family, c.parameter, 4);
    w.GetWavelet(spectrum.data());
    // The inverse uses the filter left by CalcuSpec and must get the same level count, so that
    // both start at level 8 - 4 + 1 = 5.
    w.ReconFromSpec(spectrum.data(), back.data(), 0, 4);
    ExpectNear(x, back.data(), n, 1e-4f);
  }
}

TEST(Wavelet1D, HaarCoefficientsOfAKnownSignal) {
  // Two levels of the Haar transform of 16 samples, worked by hand. Level 3 pairs the samples:
  // approximations (a + b) / sqrt 2 = (6 10 4 6 4 8 6 8) / sqrt 2, details (b - a) / sqrt 2 =
  // (-2 0 2 6 0 -6 0 -8) / sqrt 2. Level 2 pairs those approximations: (8 5 6 7) and details (2 1 2 1).
  // The vector holds the level-2 approximation, then the details of levels 2 and 3.
  const int n = 16;
  std::vector<float> x = {4, 2, 5, 5, 1, 3, 0, 6, 2, 2, 7, 1, 3, 3, 8, 0};
  const float r = static_cast<float>(1.0 / std::sqrt(2.0));
  const std::vector<float> expected = {8, 5, 6, 7, 2, 1, 2, 1, -2 * r, 0, 2 * r, 6 * r, 0, -6 * r, 0, -8 * r};
  CWavelet_1D w;
  w.SetSignalLength(n);
  std::vector<float> x0 = x, spectrum(n, kSentinel);
  w.CalcuSpec(x0.data(), CWavelet_1D::Haar, 0, 3);  // start level max(4 - 3 + 1, 2) = 2
  w.GetWavelet(spectrum.data());
  ExpectNear(expected, spectrum.data(), n, 1e-5f);
}

TEST(Wavelet1D, StartLevelFollowsLevels) {
  // A constant signal has no details; with the Haar filter every approximation coefficient of level L is
  // sqrt(2)^(J - L).
  struct Case {
    int n, levels, L;
  };
  // For n = 256 and 4 levels, J = 8 and L = 8 - 4 + 1 = 5, which gives 32 approximation values of
  // sqrt(2)^3, about 2.83. With 20 levels the formula gives -11, which is raised to 2.
  for (const Case& c : std::vector<Case>{{8192, 4, 10}, {256, 4, 5}, {256, 20, 2}, {4, 3, 2}}) {
    CWavelet_1D w;
    w.SetSignalLength(c.n);
    std::vector<float> x(c.n, 1.0f), spectrum(c.n);
    w.CalcuSpec(x.data(), 0, 0, c.levels);
    w.GetWavelet(spectrum.data());
    const int J = static_cast<int>(std::lround(std::log2(c.n)));
    const float approximation = static_cast<float>(std::pow(std::sqrt(2.0), J - c.L));
    for (int i = 0; i < c.n; ++i)
      ASSERT_NEAR(spectrum[i], i < (1 << c.L) ? approximation : 0.0f, 1e-3f) << "n " << c.n << " i " << i;
  }
  // With n = 4 the vector is x itself whatever the filter.
  CWavelet_1D w;
  w.SetSignalLength(4);
  std::vector<float> x = {1, -2, 3, 5}, spectrum(4);
  w.CalcuSpec(x.data(), 3, 4, 1);
  w.GetWavelet(spectrum.data());
  ExpectNear(x, spectrum.data(), 4, 0.0f);
}

TEST(Wavelet1D, MultiresolutionRows) {
  const int n = 256;
  const std::vector<float> x = Signal(n, 3);
  struct Case {
    int op, rows;  // 0 Decomposite, 1 SeizeWT, 2 ReconWT
  };
  // With 4 levels, Decomposite writes three detail rows and the approximation, SeizeWT four detail
  // rows, and ReconWT the signal, the approximation and three refinements.
  for (const Case& c : std::vector<Case>{{0, 4}, {1, 4}, {2, 5}}) {
    SCOPED_TRACE(c.op);
    CWavelet_1D w;
    w.SetSignalLength(n);
    // One extra row stays filled with the marker to catch writes past the end.
    std::vector<float> x0 = x, out(static_cast<size_t>(n) * (c.rows + 1), kSentinel);
    if (c.op == 0) w.Decomposite(x0.data(), out.data(), 3, 6, 4);
    if (c.op == 1) w.SeizeWT(x0.data(), out.data(), 3, 6, 4);
    if (c.op == 2) w.ReconWT(x0.data(), out.data(), 3, 6, 4);
    EXPECT_NE(out[static_cast<size_t>(n) * c.rows - 1], kSentinel);
    EXPECT_EQ(out[static_cast<size_t>(n) * c.rows], kSentinel);
    if (c.op == 0) {
      // This sum must be taken first, because ReconFromDetail adds the rows up in place.
      ExpectNear(x, SumRows(out, n, c.rows).data(), n, 1e-4f);
      std::vector<float> summed(n);
      w.ReconFromDetail(out.data(), summed.data(), n, c.rows);
      ExpectNear(x, summed.data(), n, 1e-4f);
    }
    if (c.op == 2) {
      ExpectNear(x, out.data(), n, 0.0f);
      // The last row has taken in the finest details, so it is the full reconstruction.
      ExpectNear(x, out.data() + static_cast<size_t>(4) * n, n, 1e-4f);
    }
  }
}

TEST(Wavelet1D, RefusedCallsLeaveTheBuffers) {
  CWavelet_1D w;
  w.SetSignalLength(16);
  std::vector<float> x(16, 1.0f), before(16), after(16);
  // Length 0 stands for 2^(2 + 3) = 32, and kind 1 sets entry 2^2 + 1 = 5.
  w.MakeWavelet(2, 1, 3, 4, 1, 0);
  w.GetWavelet(before.data());
  // The Beylkin family makes no wavelet, a short vector and an entry past it are refused.
  w.MakeWavelet(2, 1, 1, 0, 1, 0);
  // A length of 8 is shorter than the 16 samples of the signal; in the next call entry 4 + 40 = 44
  // lies past the length of 32.
  w.MakeWavelet(3, 0, 3, 4, 1, 8);
  w.MakeWavelet(2, 40, 3, 4, 1, 32);
  w.GetWavelet(after.data());
  ExpectNear(before, after.data(), 16, 0.0f);

  // A wavelet is the inverse of a unit coefficient: it has unit energy.
  double energy = 0;
  for (float v : before) energy += v * v;
  EXPECT_NEAR(energy, 1.0, 1e-5);

  CWavelet_1D odd;
  // 12 is not a power of two, so both transforms return early. GetWavelet then copies the 12 zeros
  // put there by SetSignalLength, and the rest keeps the marker.
  odd.SetSignalLength(12);
  std::vector<float> signal(12, 1.0f), out(12 * 4, kSentinel);
  odd.Decomposite(signal.data(), out.data(), 0, 0, 2);
  odd.CalcuSpec(signal.data(), 0, 0, 2);
  odd.GetWavelet(out.data());
  for (float v : out) EXPECT_TRUE(v == kSentinel || v == 0.0f);
}

TEST(Wavelet1D, FilterBankRowsAddUpToTheSignal) {
  // Levels 1 to 3 of the four-coefficient filter are aligned by the delays 3, 9 and 21: any other shift
  // would break the sum at every sample.
  struct Case {
    int n, parameter, levels;
  };
  // 100 and 257 are not powers of two, which the filter bank accepts.
  for (const Case& c : std::vector<Case>{{100, 4, 3}, {257, 6, 2}, {64, 4, 1}}) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.parameter << " " << c.levels);
    const std::vector<float> x = Signal(c.n, 11);
    CWavelet_1D w;
    w.SetSignalLength(c.n);
    std::vector<float> x0 = x;
    std::vector<float> rows(static_cast<size_t>(c.n) * (c.levels + 1), kSentinel);
    std::vector<float> details(static_cast<size_t>(c.n) * (c.levels + 1), kSentinel);
    w.WTfromUV(x0.data(), rows.data(), 3, c.parameter, c.levels);
    // The family argument differs from the call above on purpose: it is ignored, so the detail
    // rows must be identical.
    w.SeizeUV(x0.data(), details.data(), 0, c.parameter, c.levels);
    ExpectNear(x, SumRows(rows, c.n, c.levels + 1).data(), c.n, 1e-4f);
    const size_t detailValues = static_cast<size_t>(c.n) * c.levels;
    for (size_t i = 0; i < detailValues; ++i) ASSERT_EQ(rows[i], details[i]) << i;
    // SeizeUV writes no approximation row, so the row after the details keeps its marker.
    EXPECT_EQ(details[detailValues], kSentinel);
    EXPECT_EQ(w.GetFilterLength(), c.parameter);
  }
}

TEST(Wavelet1D, FilterBankRefusesStagesPastItsWorkArrays) {
  CWavelet_1D w;
  w.SetSignalLength(16);
  std::vector<float> x(16, 1.0f), out(16 * 8, kSentinel);
  // The first convolution would give 16 + 19 = 35 values, more than the 2 * 16 the work arrays are
  // meant to take. The next call is refused for its 0 levels.
  w.WTfromUV(x.data(), out.data(), 3, 20, 3);
  w.SeizeUV(x.data(), out.data(), 3, 4, 0);
  for (float v : out) ASSERT_EQ(v, kSentinel);
}

}  // namespace
