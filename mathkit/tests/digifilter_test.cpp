#include "mathkit/digifilter.h"

#include <gtest/gtest.h>

#include "mathkit/ffttoolbox.h"
#include "mathkit/simd.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<float> FeedSamples(CDigiFilter& f, const std::vector<float>& x) {
  std::vector<float> y;
  for (float v : x)
    y.push_back(f.FilterMe(v));
  return y;
}

TEST(DigiFilterTest, SampleStepRunsTheRecursion) {
  const float b[] = {1.0f};
  const float a[] = {1.0f, -0.5f};
  CDigiFilter f(b, 1, a, 2);
  EXPECT_EQ(FeedSamples(f, {1, 0, 0}), (std::vector<float>{1.0f, 0.5f, 0.25f}));
  // The state carries over until the pipe is cleared.
  EXPECT_FLOAT_EQ(f.FilterMe(0), 0.125f);
  f.ClearPipe();
  EXPECT_FLOAT_EQ(f.FilterMe(0), 0.0f);
}

TEST(DigiFilterTest, CoefficientsAtOrBelowTheFloorAreStoredAsZero) {
  const float b[] = {1e-13f, 1.0f};
  CDigiFilter f(b, 2, nullptr, 0);
  EXPECT_EQ(f.getBCoefs()[0], 0.0f);
  // b = {0, 1} is a pure one-sample delay.
  EXPECT_EQ(FeedSamples(f, {3, 4, 5}), (std::vector<float>{0, 3, 4}));

  const double bd[] = {1e-12, 2e-12, 1.0};
  const double ad[] = {1.0, -1e-12};
  CDigiFilter g(bd, 3, ad, 2);
  EXPECT_EQ(g.getBCoefs()[0], 0.0f);
  EXPECT_NE(g.getBCoefs()[1], 0.0f);
  EXPECT_EQ(g.getACoefs()[1], 0.0f);
}

TEST(DigiFilterTest, NullDenominatorMakesAnFirFilterWithThePipeOfTheGivenLength) {
  const float b[] = {1.0f};
  CDigiFilter f(b, 1, nullptr, 4);
  EXPECT_EQ(f.getACoefs()[0], 1.0f);
  // The pipe has 4 places although nb and the stored na are 1.
  f.SetPipeData(3, 7.0f);
  EXPECT_EQ(f.GetPipeData(3), 7.0f);
  f.SetPipeData(4, 8.0f);
  EXPECT_EQ(f.GetPipeData(4), 0.0f);
}

TEST(DigiFilterTest, FilterWithoutCoefficientsGivesZeros) {
  CDigiFilter f;
  EXPECT_EQ(f.getBCoefs(), nullptr);
  EXPECT_EQ(f.FilterMe(1.0f), 0.0f);
  EXPECT_EQ(f.MultirateFilter(1.0f, 1, 0), 0.0f);
  std::vector<float> y(3, 9.0f);
  const float x[] = {1, 2, 3};
  f.FilterMe(x, y.data(), 3);
  EXPECT_EQ(y, std::vector<float>(3, 0.0f));
  // Empty arrays: no pipe to move.
  const float none[] = {0.0f};
  CDigiFilter empty(none, 0, none, 0);
  EXPECT_EQ(empty.FilterMe(1.0f), 0.0f);
  empty.ShiftDataPipeValue(1.0f);
  EXPECT_EQ(empty.GetPipeData(0), 0.0f);
}

TEST(DigiFilterTest, BlockFilterTakesBackThePipeDelay) {
  const std::vector<float> x = {1, 4, 2, 8, 5};
  struct Case {
    std::vector<float> b;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {{1}, x},
      {{0, 1}, x},
      // y[j] = x[j] + x[j - 1] with x[-1] taken as x[0].
      {{1, 1}, {2, 5, 6, 10, 13}},
      // Reversed coefficients, started with copies of x[0]: y[j] = 3 x[j] + 2 x[j-1] + x[j-2].
      {{1, 2, 3}, {6, 15, 15, 32, 33}},
  };
  for (const Case& c : cases) {
    CDigiFilter f(c.b.data(), static_cast<int>(c.b.size()), nullptr, 1);
    std::vector<float> y(x.size(), -1.0f);
    f.FilterMe(x.data(), y.data(), static_cast<int>(x.size()));
    EXPECT_EQ(y, c.expected) << "taps " << c.b.size();
  }
}

// The block operations as they were written over the sample step, kept as the reference of the block
// filtering: the feeds and the places their outputs go, one FilterMe call at a time.
void ReferenceBlock(CDigiFilter& f, const float* x, float* y, int64_t n, int64_t L) {
  f.ClearPipe();
  for (int64_t t = 0; t < n + L - 1; ++t) {
    const float out = f.FilterMe(t < n ? x[n - 1 - t] : x[0]);
    const int64_t index = n + L - 2 - t;
    if (index >= 0 && index < n)
      y[index] = out;
  }
}

void ReferenceZeroPhase(CDigiFilter& f, const float* x, float* y, int64_t n, int64_t L) {
  const int64_t E = 3 * (L - 1), W = n + 2 * E;
  std::vector<float> work(static_cast<size_t>(W));
  for (int64_t i = 0; i < E; ++i)
    work[i] = 2.0f * x[0] - x[E - i];
  std::copy(x, x + n, work.begin() + E);
  for (int64_t i = 0; i < E; ++i)
    work[E + n + i] = 2.0f * x[n - 1] - x[n - 2 - i];
  f.ClearPipe();
  for (int64_t i = W - 1; i >= 0; --i) {
    const float out = f.FilterMe(work[i]);
    if (i <= W - L)
      work[i + L - 1] = out;
  }
  for (int64_t i = L - 1; i >= 1; --i)
    work[i - 1] = f.FilterMe(work[0]);
  f.ClearPipe();
  for (int64_t i = 0; i < W; ++i) {
    const float out = f.FilterMe(work[i]);
    if (i >= L - 1)
      work[i - (L - 1)] = out;
  }
  std::copy(work.begin() + E, work.begin() + E + n, y);
}

// Block filtering and zero-phase filtering on both vector kernels against the sample-step reference, for
// FIR filters of many lengths and recursive ones (denominator shorter, as long as, longer than the
// numerator), blocks shorter and longer than the pipe; the pipe is left as the reference leaves it.
TEST(DigiFilterTest, BlockOperationsFollowTheSampleStep) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> uniform(-1, 1);
  auto randomTaps = [&](int count) {
    std::vector<float> taps(static_cast<size_t>(count));
    for (float& v : taps)
      v = uniform(random) / static_cast<float>(count);
    return taps;
  };
  struct Case {
    std::vector<float> b, a;
  };
  std::vector<Case> cases = {
      {randomTaps(1), {}},  {randomTaps(3), {}},   {randomTaps(8), {}}, {randomTaps(15), {}},
      {randomTaps(63), {}}, {randomTaps(255), {}},
      {{0.0102f, 0.0408f, 0.0613f, 0.0408f, 0.0102f}, {1.0f, -1.9684f, 1.7359f, -0.7245f, 0.1204f}},
      {randomTaps(9), {1.0f, -0.5f}},
      {{0.2f, 0.3f}, {1.0f, -0.9f, 0.2f, 0.05f}},
  };
  std::vector<float> x(3000);
  for (float& v : x)
    v = 100 * uniform(random);

  for (bool avx2 : {true, false}) {
    mathkit_simd::AllowAvx2(avx2);
    for (const Case& c : cases) {
      const float* a = c.a.empty() ? nullptr : c.a.data();
      CDigiFilter f(c.b.data(), static_cast<int>(c.b.size()), a, static_cast<int>(c.a.size()));
      CDigiFilter reference(f);
      const int64_t L = static_cast<int64_t>(std::max(c.b.size(), c.a.size()));
      for (int n : {1, 2, 7, 64, 1000, 2999}) {
        SCOPED_TRACE(testing::Message() << (avx2 ? "AVX2" : "SSE2") << " taps " << c.b.size() << " poles "
                                        << c.a.size() << " n " << n);
        std::vector<float> expected(n, -1.0f), actual(n, -2.0f);
        ReferenceBlock(reference, x.data(), expected.data(), n, L);
        f.FilterMe(x.data(), actual.data(), n);
        float largest = 0;
        for (float v : expected)
          largest = std::max(largest, std::fabs(v));
        const float tolerance = 1e-5f * largest + 1e-30f;
        for (int i = 0; i < n; ++i)
          ASSERT_NEAR(actual[i], expected[i], tolerance) << "block, sample " << i;
        for (unsigned int i = 0; i < L; ++i)
          ASSERT_NEAR(f.GetPipeData(i), reference.GetPipeData(i), tolerance) << "pipe " << i;

        if (n <= 3 * (L - 1))
          continue;
        ReferenceZeroPhase(reference, x.data(), expected.data(), n, L);
        f.ZeroPhaseFilter(x.data(), actual.data(), n);
        for (int i = 0; i < n; ++i)
          ASSERT_NEAR(actual[i], expected[i], tolerance) << "zero phase, sample " << i;
        for (unsigned int i = 0; i < L; ++i)
          ASSERT_NEAR(f.GetPipeData(i), reference.GetPipeData(i), tolerance) << "pipe " << i;
      }
    }
  }
  mathkit_simd::AllowAvx2(true);
}

TEST(DigiFilterTest, ZeroPhaseFilterNeedsMoreThanThreePipeLengths) {
  const float b[] = {0.25f, 0.5f, 0.25f};
  CDigiFilter f(b, 3, nullptr, 1);
  // L = 3, so 6 samples of reflection are needed at each end.
  std::vector<float> x = {1, 2, 3, 4, 5, 6};
  std::vector<float> y(x.size(), 9.0f);
  f.ZeroPhaseFilter(x.data(), y.data(), 6);
  EXPECT_EQ(y, std::vector<float>(6, 0.0f));

  // A straight line is kept by a symmetric low-pass of unit gain (odd reflection continues it), without
  // the delay a causal run would add.
  x.push_back(7);
  y.assign(x.size(), 9.0f);
  f.ZeroPhaseFilter(x.data(), y.data(), 7);
  for (size_t i = 0; i < x.size(); ++i)
    EXPECT_NEAR(y[i], x[i], 1e-4) << i;

  // A step is smoothed symmetrically around its edge: forward-backward filtering has no phase.
  std::vector<float> step = {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1};
  std::vector<float> s(step.size());
  f.ZeroPhaseFilter(step.data(), s.data(), static_cast<int>(step.size()));
  EXPECT_NEAR(s[6] + s[7], 1.0f, 1e-5);
  EXPECT_NEAR(s[5] + s[8], 1.0f, 1e-5);
  EXPECT_GT(s[6], 0.0f);
  EXPECT_LT(s[7], 1.0f);
}

TEST(DigiFilterTest, MultirateFilterWeighsThePhaseSelectedTaps) {
  const float b[] = {1, 2, 3, 4};
  CDigiFilter f(b, 4, nullptr, 1);
  for (unsigned int i = 0; i < 4; ++i)
    f.SetPipeData(i, 10.0f * (i + 1));
  // pipe = {x, 20, 30, 40}: (2 * 20 + 4 * 40) / 6; pipe[0] takes x and the pipe does not move.
  EXPECT_FLOAT_EQ(f.MultirateFilter(5.0f, 2, 1), (2 * 20.0f + 4 * 40.0f) / 6);
  EXPECT_FLOAT_EQ(f.GetPipeData(0), 5.0f);
  EXPECT_FLOAT_EQ(f.GetPipeData(1), 20.0f);
  // Phase 0: (1 * 5 + 3 * 30) / 4.
  EXPECT_FLOAT_EQ(f.MultirateFilter(5.0f, 2, 0), (5.0f + 90.0f) / 4);
  EXPECT_EQ(f.MultirateFilter(5.0f, 0, 0), 0.0f);

  f.ShiftDataPipe(2);
  EXPECT_FLOAT_EQ(f.GetPipeData(0), 5.0f);
  EXPECT_FLOAT_EQ(f.GetPipeData(1), 20.0f);
  EXPECT_FLOAT_EQ(f.GetPipeData(2), 5.0f);
  EXPECT_FLOAT_EQ(f.GetPipeData(3), 20.0f);
  f.ShiftDataPipe(5);
  EXPECT_FLOAT_EQ(f.GetPipeData(3), 20.0f);
  f.ShiftDataPipeValue(1.0f);
  EXPECT_FLOAT_EQ(f.GetPipeData(0), 1.0f);
  EXPECT_FLOAT_EQ(f.GetPipeData(3), 5.0f);
}

TEST(DigiFilterTest, WindowingMultipliesTheNumeratorByTheTaper) {
  struct Case {
    int kind;
    float (*taper)(float*, unsigned int);
  };
  const Case cases[] = {
      {1, CFftToolbox::CosineTaper}, {2, CFftToolbox::HanningTaper}, {3, CFftToolbox::HammingTaper},
      {4, CFftToolbox::BlackmanTaper}, {0, CFftToolbox::RectangularTaper}, {6, CFftToolbox::RectangularTaper}};
  const float b[] = {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};
  for (const Case& c : cases) {
    CDigiFilter f(b, 11, nullptr, 1);
    f.WindowBCoefs(c.kind);
    float w[11];
    c.taper(w, 11);
    for (int i = 0; i < 11; ++i)
      EXPECT_FLOAT_EQ(f.getBCoefs()[i], 2 * w[i]) << "kind " << c.kind << " tap " << i;
  }
  CDigiFilter k(b, 11, nullptr, 1);
  k.WindowBCoefs(5);
  float w[11];
  CFftToolbox::KaiserTaper(w, 11, 5.21136f);
  EXPECT_FLOAT_EQ(k.getBCoefs()[1], 2 * w[1]);
  EXPECT_LT(k.getBCoefs()[0], k.getBCoefs()[5]);
}

TEST(DigiFilterTest, FrequencyResponse) {
  const float b[] = {1.0f, 2.0f, 1.0f};
  const float a[] = {1.0f, -0.5f, 0.25f};
  CDigiFilter f(b, 3, a, 3);
  struct Case {
    float freq;
    float expected;
  };
  const Case cases[] = {
      {0.0f, 4.0f / 0.75f},
      // (1 - 2 + 1) / (1 + 0.5 + 0.25)
      {0.5f, 0.0f},
      // e^-jw = -j: |1 - 2j - 1| / |1 + 0.5j - 0.25|
      {0.25f, 2.0f / std::sqrt(0.75f * 0.75f + 0.25f)},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(f.GetFreqResponse(c.freq), c.expected, 1e-5) << c.freq;
}

TEST(DigiFilterTest, CopiesOwnTheirCoefficientsAndStartWithAClearedPipe) {
  const float b[] = {1.0f};
  const float a[] = {1.0f, -0.5f};
  CDigiFilter original(b, 1, a, 2);
  original.FilterMe(1.0f);
  CDigiFilter copy(original);
  EXPECT_NE(copy.getBCoefs(), original.getBCoefs());
  EXPECT_EQ(copy.GetPipeData(0), 0.0f);
  EXPECT_EQ(FeedSamples(copy, {1, 0}), (std::vector<float>{1.0f, 0.5f}));

  CDigiFilter assigned;
  assigned = original;
  EXPECT_NE(assigned.getACoefs(), original.getACoefs());
  EXPECT_FLOAT_EQ(assigned.getACoefs()[1], -0.5f);
  EXPECT_EQ(assigned.GetPipeData(0), 0.0f);
  // The original keeps its own state.
  EXPECT_FLOAT_EQ(original.FilterMe(0.0f), 0.5f);
}

}  // namespace
