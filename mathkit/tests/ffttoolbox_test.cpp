#include "mathkit/ffttoolbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "bedrock/assertion.h"
#include "mathkit/simd.h"

namespace {

const double kFftPi = 3.14159265358979323846;

std::vector<float> RandomSamples(size_t n, unsigned int seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(-1, 1);
  std::vector<float> x(n);
  for (float& v : x) v = uniform(random);
  return x;
}

// X[k] = sum x[j] e^(sign 2 pi i jk / n), in double precision.
std::vector<std::complex<double>> NaiveDft(const std::vector<std::complex<double>>& x, int sign) {
  const size_t n = x.size();
  std::vector<std::complex<double>> result(n);
  for (size_t k = 0; k < n; ++k)
    for (size_t j = 0; j < n; ++j)
      result[k] += x[j] * std::polar(1.0, sign * 2 * kFftPi * static_cast<double>((j * k) % n) / n);
  return result;
}

// The samples behind one unused leading element, for the operations that address their array from 1.
std::vector<float> FromOne(const std::vector<float>& samples) {
  std::vector<float> data(1, 0.0f);
  data.insert(data.end(), samples.begin(), samples.end());
  return data;
}

double Tolerance(size_t n) {
  return 2e-6 * std::sqrt(static_cast<double>(n)) * (1 + std::log2(static_cast<double>(n)));
}

TEST(FftToolboxTest, ComplexFftIsTheDftOfEitherSign) {
  for (unsigned int nn : {1u, 2u, 8u, 64u, 1024u}) {
    SCOPED_TRACE(nn);
    const std::vector<float> samples = RandomSamples(2 * nn, nn);
    std::vector<std::complex<double>> x(nn);
    for (unsigned int j = 0; j < nn; ++j) x[j] = {samples[2 * j], samples[2 * j + 1]};
    for (int sign : {1, -1}) {
      std::vector<float> data = FromOne(samples);
      CFftToolbox::ComplexFft(data.data(), nn, sign);
      const std::vector<std::complex<double>> expected = NaiveDft(x, sign);
      for (unsigned int k = 0; k < nn; ++k) {
        ASSERT_NEAR(data[1 + 2 * k], expected[k].real(), Tolerance(nn)) << "sign " << sign << " bin " << k;
        ASSERT_NEAR(data[2 + 2 * k], expected[k].imag(), Tolerance(nn)) << "sign " << sign << " bin " << k;
      }
    }
    // Reversing the elements after k = 0 turns one sign into the other.
    std::vector<float> plus = FromOne(samples), minus = FromOne(samples);
    CFftToolbox::ComplexFft(plus.data(), nn, 1);
    CFftToolbox::ComplexFftReorder(plus.data() + 1, nn);
    CFftToolbox::ComplexFft(minus.data(), nn, -1);
    for (unsigned int i = 1; i <= 2 * nn; ++i) ASSERT_NEAR(plus[i], minus[i], Tolerance(nn)) << i;
  }
}

TEST(FftToolboxTest, RealFftPacksTheSpectrumOfARealSignal) {
  for (unsigned int n : {2u, 4u, 16u, 256u, 4096u}) {
    SCOPED_TRACE(n);
    const std::vector<float> samples = RandomSamples(n, n + 1);
    const std::vector<std::complex<double>> expected =
        NaiveDft(std::vector<std::complex<double>>(samples.begin(), samples.end()), 1);
    std::vector<float> data = FromOne(samples);
    CFftToolbox::RealFft(data.data(), n, 1);
    ASSERT_NEAR(data[1], expected[0].real(), Tolerance(n));
    ASSERT_NEAR(data[2], expected[n / 2].real(), Tolerance(n));
    for (unsigned int k = 1; k < n / 2; ++k) {
      ASSERT_NEAR(data[2 * k + 1], expected[k].real(), Tolerance(n)) << "bin " << k;
      ASSERT_NEAR(data[2 * k + 2], expected[k].imag(), Tolerance(n)) << "bin " << k;
    }

    // The inverse gives the signal back, times n / 2.
    CFftToolbox::RealFft(data.data(), n, -1);
    for (unsigned int j = 0; j < n; ++j) ASSERT_NEAR(data[j + 1], samples[j] * n / 2, Tolerance(n) * n) << j;

    // The scaled form on an ordinary array: the negative exponent, bins below n / 2, no imaginary part at 0.
    data = samples;
    const float scale = 0.25f;
    CFftToolbox::Fft(data.data(), n, scale);
    EXPECT_NEAR(data[0], scale * expected[0].real(), Tolerance(n));
    EXPECT_EQ(data[1], 0.0f);
    for (unsigned int k = 1; k < n / 2; ++k) {
      ASSERT_NEAR(data[2 * k], scale * expected[k].real(), Tolerance(n)) << "bin " << k;
      ASSERT_NEAR(data[2 * k + 1], -scale * expected[k].imag(), Tolerance(n)) << "bin " << k;
    }
  }
}

// The packing of the real transform's result flips signs, and the inverse's unpacking halves and flips
// them, with the widest vectors there are: every kernel packs and unpacks every length, those shorter than
// a vector included, to the same floats.
TEST(FftToolboxTest, RealFftPacksAlikeWithEveryKernel) {
  for (int sign : {1, -1}) {
    for (unsigned int n : {2u, 4u, 8u, 16u, 32u, 64u, 512u}) {
      SCOPED_TRACE(testing::Message() << "sign " << sign << ", " << n);
      const std::vector<float> samples = RandomSamples(n, n + 7);
      std::vector<float> results[3];
      for (int kernel = 0; kernel < 3; ++kernel) {
        mathkit_simd::AllowAvx2(kernel > 0);
        mathkit_simd::AllowAvx512(kernel > 1);
        results[kernel] = FromOne(samples);
        CFftToolbox::RealFft(results[kernel].data(), n, sign);
      }
      mathkit_simd::AllowAvx2(true);
      mathkit_simd::AllowAvx512(true);
      for (int kernel = 1; kernel < 3; ++kernel)
        EXPECT_EQ(0, std::memcmp(results[0].data(), results[kernel].data(), sizeof(float) * (n + 1))) << kernel;
    }
  }
}

// A real transform, a complex one over its result and a power spectrum, one after the other.
std::vector<float> TransformsOf(const std::vector<float>& samples, unsigned int n) {
  std::vector<float> data = FromOne(std::vector<float>(samples.begin(), samples.begin() + n));
  CFftToolbox::RealFft(data.data(), n, 1);
  CFftToolbox::ComplexFft(data.data(), n / 2, -1);
  std::vector<float> psd(n / 2 + 1);
  CFftToolbox::Psd(samples.data(), psd.data(), static_cast<unsigned int>(samples.size()), n, 50,
                   CFftToolbox::Hanning);
  data.insert(data.end(), psd.begin(), psd.end());
  return data;
}

// The first use of a length plans it; threads that meet there, and threads that transform with one plan at
// once, each get the result one thread alone gets.
TEST(FftToolboxTest, TransformsRunOnManyThreadsAtOnce) {
  const unsigned int lengths[] = {128, 512, 2048, 8192};
  const std::vector<float> samples = RandomSamples(8192, 9);
  std::vector<std::vector<float>> results(16);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < results.size(); ++t)
    threads.emplace_back([&, t] { results[t] = TransformsOf(samples, lengths[t % std::size(lengths)]); });
  for (std::thread& thread : threads) thread.join();
  for (size_t t = 0; t < results.size(); ++t)
    EXPECT_EQ(results[t], TransformsOf(samples, lengths[t % std::size(lengths)])) << "thread " << t;
}

// I0 by its power series, sum of ((x/2)^2k / (k!)^2).
double SeriesI0(double x) {
  double term = 1, sum = 1;
  for (int k = 1; k < 100; ++k) {
    term *= (x / 2) * (x / 2) / (static_cast<double>(k) * k);
    sum += term;
  }
  return sum;
}

TEST(FftToolboxTest, BesselApproximationFollowsTheSeriesOnBothSidesOfItsBreak) {
  for (double x : {0.0, 1.0, -2.5, 3.74, 3.76, 5.21136, 12.0}) {
    EXPECT_NEAR(Bessel_FirstKindModified(static_cast<float>(x)) / SeriesI0(x), 1.0, 1e-6) << x;
  }
}

TEST(FftToolboxTest, TapersHaveTheirWeightsAndScales) {
  typedef float (*Taper)(float*, unsigned int);
  const float kaiserEnd = static_cast<float>(1 / SeriesI0(CFftToolbox::kKaiserBeta));
  const float kaiserNext =
      static_cast<float>(SeriesI0(CFftToolbox::kKaiserBeta * std::sqrt(0.75)) / SeriesI0(CFftToolbox::kKaiserBeta));
  // 20 % of 20 samples: a rise over four samples, mirrored at the end.
  std::vector<float> cosine20(20, 1.0f);
  cosine20[0] = cosine20[19] = static_cast<float>(0.5 * (1 - std::sqrt(0.5)));
  cosine20[1] = cosine20[18] = 0.5f;
  cosine20[2] = cosine20[17] = static_cast<float>(0.5 * (1 + std::sqrt(0.5)));
  const struct {
    const char* name;
    Taper taper;
    std::vector<float> weights;
  } cases[] = {
      {"rectangular", CFftToolbox::RectangularTaper, {1, 1, 1, 1}},
      // 20 % of 9 samples is one sample, whose rise is already complete.
      {"cosine 9", CFftToolbox::CosineTaper, {1, 1, 1, 1, 1, 1, 1, 1, 1}},
      {"cosine 10", CFftToolbox::CosineTaper, {0.5f, 1, 1, 1, 1, 1, 1, 1, 1, 0.5f}},
      {"cosine 20", CFftToolbox::CosineTaper, cosine20},
      {"Hanning", CFftToolbox::HanningTaper, {0, 0.5f, 1, 0.5f, 0}},
      {"Hamming", CFftToolbox::HammingTaper, {0.08f, 0.54f, 1, 0.54f, 0.08f}},
      {"Blackman", CFftToolbox::BlackmanTaper, {0, 0.34f, 1, 0.34f, 0}},
      {"Kaiser",
       [](float* w, unsigned int n) { return CFftToolbox::KaiserTaper(w, n, CFftToolbox::kKaiserBeta); },
       {kaiserEnd, kaiserNext, 1, kaiserNext, kaiserEnd}},
      {"cosine with its scale stored",
       [](float* w, unsigned int n) {
         float scale = 0;
         EXPECT_EQ(CFftToolbox::CReWnd(w, n, &scale), 1);
         return scale;
       },
       {0.5f, 1, 1, 1, 1, 1, 1, 1, 1, 0.5f}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const unsigned int n = static_cast<unsigned int>(c.weights.size());
    std::vector<float> w(n, -1);
    const float scale = c.taper(w.data(), n);
    double sum = 0;
    for (unsigned int i = 0; i < n; ++i) {
      EXPECT_NEAR(w[i], c.weights[i], 2e-6) << i;
      sum += c.weights[i];
    }
    EXPECT_NEAR(scale, 1 / sum, 1e-6);
  }

  std::vector<float> ramp(4);
  EXPECT_EQ(CFftToolbox::TriWin(ramp.data(), 4), 1);
  EXPECT_EQ(ramp, (std::vector<float>{4 / 16.0f, 3 / 16.0f, 2 / 16.0f, 1 / 16.0f}));
}

TEST(FftToolboxTest, MeanAndTrendRemoval) {
  // Beyond 65535 samples: every sample is reached.
  std::vector<float> constant(70000, 5.0f);
  CFftToolbox::RemoveMean(constant.data(), static_cast<unsigned int>(constant.size()));
  for (size_t i = 0; i < constant.size(); i += 997) ASSERT_EQ(constant[i], 0.0f) << i;
  EXPECT_EQ(constant.back(), 0.0f);

  std::vector<float> line(100);
  for (size_t t = 0; t < line.size(); ++t) line[t] = 3 + 0.5f * t + ((t % 2) ? 1.0f : -1.0f);
  CFftToolbox::RemoveTrend(line.data(), static_cast<unsigned int>(line.size()));
  // The alternating +-1 stays; its own best line is nearly flat.
  for (size_t t = 0; t < line.size(); ++t) ASSERT_NEAR(line[t], (t % 2) ? 1.0 : -1.0, 0.05) << t;
}

int g_toolboxAssertions = 0;
int CountToolboxAssertion(const char*, LONG, BOOL) {
  ++g_toolboxAssertions;
  return 0;
}

class PsdTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = KvtSetAssertHook(CountToolboxAssertion);
    g_toolboxAssertions = 0;
  }
  void TearDown() override { KvtSetAssertHook(previous_); }
  KvtAssertHook previous_ = nullptr;
};

TEST_F(PsdTest, ChoosesFftLengthAndSegments) {
  const struct {
    unsigned int segLength, n;
    ULONG overlap;
    PSDout expected;
  } cases[] = {
      {256, 1000, 50, {129, 256, 6}},        // step 128, 872 / 128 = 6, leftover 104 / 256
      {300, 1000, 50, {257, 512, 2}},        // the next power of two above the segment
      {300, 400, 50, {129, 256, 2}},         // halved while it exceeds the data
      {40000, 40000, 0, {16385, 32768, 1}},  // the largest FFT
      {256, 496, 0, {129, 256, 2}},          // a leftover of 240 / 256 adds a partial segment
      {256, 486, 0, {129, 256, 1}},          // 230 / 256 does not
      {512, 4, 0, {3, 4, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.segLength);
    SCOPED_TRACE(c.n);
    const std::vector<float> x = RandomSamples(c.n, 3);
    std::vector<float> psd(c.expected.numBins + 1, -7.0f);
    const PSDout out = CFftToolbox::Psd(x.data(), psd.data(), c.n, c.segLength, c.overlap, CFftToolbox::Hanning);
    EXPECT_EQ(out.numBins, c.expected.numBins);
    EXPECT_EQ(out.fftLength, c.expected.fftLength);
    EXPECT_EQ(out.numSegments, c.expected.numSegments);
    EXPECT_EQ(psd.back(), -7.0f);
    EXPECT_GE(psd[c.expected.numBins - 1], 0.0f);
  }
  EXPECT_EQ(g_toolboxAssertions, 0);
}

TEST_F(PsdTest, RefusedRequestsLeaveTheSpectrumAlone) {
  const struct {
    unsigned int segLength, n;
    ULONG overlap;
    int assertions;
  } cases[] = {
      {256, 3, 0, 0},       // too few samples
      {256, 1000, 100, 0},  // overlap above 99 %
      {1000, 300, 90, 1},   // 900 samples of overlap against an FFT of 256: no forward step
  };
  const std::vector<float> x = RandomSamples(1000, 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    g_toolboxAssertions = 0;
    std::vector<float> psd(600, -7.0f);
    const PSDout out = CFftToolbox::Psd(x.data(), psd.data(), c.n, c.segLength, c.overlap, CFftToolbox::Cosine);
    EXPECT_EQ(out.numBins, 0u);
    EXPECT_EQ(out.fftLength, 0u);
    EXPECT_EQ(out.numSegments, 0u);
    EXPECT_EQ(psd, std::vector<float>(600, -7.0f));
    EXPECT_EQ(g_toolboxAssertions, c.assertions);
  }
}

// Powers are mean-square amplitudes: a constant c gives c^2 at DC, a sinusoid of amplitude A gives A^2 / 2
// at its bin, whatever the taper, also when the last segment is partial.
TEST_F(PsdTest, ScalesToMeanSquareAmplitudePerBin) {
  const unsigned int fftLength = 256, bin = 32;
  const float c = 3, a = 2;
  for (int taper = CFftToolbox::Rectangular; taper <= CFftToolbox::Kaiser; ++taper) {
    SCOPED_TRACE(taper);
    const double tolerance = taper == CFftToolbox::Rectangular ? 1e-5 : 1e-2;
    std::vector<float> psd(fftLength / 2 + 1);

    // 496 samples: one full segment and one of 240 samples.
    std::vector<float> constant(496, c);
    PSDout out = CFftToolbox::Psd(constant.data(), psd.data(), 496, fftLength, 0, taper);
    ASSERT_EQ(out.numSegments, 2u);
    EXPECT_NEAR(psd[0], c * c, c * c * tolerance);

    std::vector<float> sine(1024);
    for (size_t t = 0; t < sine.size(); ++t) sine[t] = a * static_cast<float>(std::cos(2 * kFftPi * bin * t / fftLength));
    out = CFftToolbox::Psd(sine.data(), psd.data(), 1024, fftLength, 50, taper);
    ASSERT_EQ(out.numSegments, 7u);
    EXPECT_NEAR(psd[bin], a * a / 2, a * a / 2 * tolerance);
    if (taper == CFftToolbox::Rectangular) {
      for (unsigned int k = 0; k <= fftLength / 2; ++k) {
        if (k == bin) continue;
        ASSERT_NEAR(psd[k], 0, 1e-8) << k;
      }
    }
  }

  // Exactly one segment of a constant with the rectangular taper: nothing but DC.
  std::vector<float> constant(fftLength, c), psd(fftLength / 2 + 1);
  CFftToolbox::Psd(constant.data(), psd.data(), fftLength, fftLength, 0, CFftToolbox::Rectangular);
  EXPECT_FLOAT_EQ(psd[0], c * c);
  for (unsigned int k = 1; k <= fftLength / 2; ++k) ASSERT_NEAR(psd[k], 0, 1e-9) << k;
}

// Welch's estimate one value at a time: each segment tapered (the last, partial one over the samples it has),
// transformed, its powers taken in double precision and added in single precision, the sum averaged.
std::vector<float> OneByOnePsd(const std::vector<float>& x, unsigned int fftLength, unsigned int step,
                               unsigned int segments, float (*taper)(float*, unsigned int)) {
  std::vector<float> psd(fftLength / 2 + 1, 0.0f);
  for (unsigned int s = 0; s < segments; ++s) {
    const unsigned int start = s * step;
    const unsigned int m = std::min<unsigned int>(fftLength, static_cast<unsigned int>(x.size()) - start);
    std::vector<float> w(m);
    const double s2 = static_cast<double>(taper(w.data(), m)) * taper(w.data(), m);
    std::vector<float> data(fftLength + 1, 0.0f);
    for (unsigned int i = 0; i < m; ++i) data[1 + i] = x[start + i] * w[i];
    CFftToolbox::RealFft(data.data(), fftLength, 1);
    const double dc = data[1], nyquist = data[2];
    psd[0] += static_cast<float>(s2 * dc * dc);
    for (unsigned int b = 1; b < fftLength / 2; ++b) {
      const double re = data[1 + 2 * b], im = data[2 + 2 * b];
      psd[b] += static_cast<float>(2.0 * s2 * (re * re + im * im));
    }
    psd[fftLength / 2] += static_cast<float>(s2 * nyquist * nyquist);
  }
  for (float& p : psd) p /= static_cast<float>(segments);
  return psd;
}

// Every kernel gives the one-by-one spectrum bit for bit: lengths from the shortest up, bin counts that
// leave every remainder of a vector, a partial last segment, and segments in place beside each other.
TEST_F(PsdTest, EveryKernelGivesTheOneByOneSpectrum) {
  const struct {
    unsigned int fftLength, n;
    ULONG overlap;
    unsigned int step, segments;
  } cases[] = {
      {2, 4, 0, 2, 2},       {4, 8, 50, 2, 3},       {8, 36, 50, 4, 8},      {16, 40, 0, 16, 2},
      {32, 80, 50, 16, 4},   {256, 496, 0, 256, 2},  {512, 2048, 50, 256, 7}, {2048, 8192, 50, 1024, 7},
  };
  for (const auto& c : cases) {
    const std::vector<float> x = RandomSamples(c.n, c.fftLength + 11);
    const std::vector<float> expected = OneByOnePsd(x, c.fftLength, c.step, c.segments, CFftToolbox::HanningTaper);
    for (int kernel = 0; kernel < 3; ++kernel) {
      SCOPED_TRACE(testing::Message() << "length " << c.fftLength << " kernel " << kernel);
      mathkit_simd::AllowAvx2(kernel > 0);
      mathkit_simd::AllowAvx512(kernel > 1);
      std::vector<float> psd(c.fftLength / 2 + 2, -7.0f);
      const PSDout out = CFftToolbox::Psd(x.data(), psd.data(), c.n, c.fftLength, c.overlap, CFftToolbox::Hanning);
      ASSERT_EQ(out.numSegments, c.segments);
      EXPECT_EQ(psd.back(), -7.0f) << "wrote past the spectrum";
      psd.pop_back();
      EXPECT_EQ(0, std::memcmp(psd.data(), expected.data(), expected.size() * sizeof(float)));
    }
  }
  mathkit_simd::AllowAvx2(true);
  mathkit_simd::AllowAvx512(true);
}

}  // namespace
