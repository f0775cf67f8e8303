#include "mathkit/biquad.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "bedrock/assertion.h"
#include "testsupport/tempfolder.h"
#include "mathkit/simd.h"
#include "biquaddesign.h"

namespace {

const double kPi = 3.14159265358979323846;

using biquadtest::Design;

std::string Describe(const Design& d) {
  std::ostringstream text;
  text << "kind " << d.kind << " order " << d.order << " fs " << d.fs << " f1 " << d.f1 << " f2 " << d.f2;
  return text.str();
}

// One line of CASCADE.DAT: the section's coefficients as written (feedback coefficients negated).
struct Section {
  double minusA1, minusA2, b1, b2;
};

struct CascadeFile {
  int sections = 0;
  double peakGain = 0;
  std::vector<Section> rows;
};

int g_assertions = 0;
int CountAssertion(const char*, LONG, BOOL) {
  ++g_assertions;
  return 0;
}

// Every test runs in a folder of its own, where the diagnostics land.
class BiquadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousDir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    previousHook_ = KvtSetAssertHook(CountAssertion);
    g_assertions = 0;
  }
  void TearDown() override {
    KvtSetAssertHook(previousHook_);
    std::filesystem::current_path(previousDir_);
  }

  static CascadeFile ReadCascade(const CBiquad& filter) {
    std::remove("CASCADE.DAT");
    filter.WriteCascade();
    CascadeFile cascade;
    std::ifstream in("CASCADE.DAT");
    in >> cascade.sections >> cascade.peakGain;
    Section s;
    double perStage;
    while (in >> s.minusA1 >> s.minusA2 >> s.b1 >> s.b2 >> perStage) cascade.rows.push_back(s);
    return cascade;
  }

  static std::vector<std::string> ReadLines(const char* name) {
    std::vector<std::string> lines;
    std::ifstream in(name);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  testsupport::TempFolder dir_{"biquad"};
  std::filesystem::path previousDir_;
  KvtAssertHook previousHook_ = nullptr;
};

// Roots of z^2 + b1 z + b2 (the numerator of a section, times z^2).
void SectionZeros(const Section& s, std::complex<double> roots[2]) {
  const std::complex<double> root = std::sqrt(std::complex<double>(s.b1 * s.b1 - 4 * s.b2));
  roots[0] = (-s.b1 + root) / 2.0;
  roots[1] = (-s.b1 - root) / 2.0;
}

TEST_F(BiquadTest, BandPassPutsHalfItsZerosAtEachEndOfTheBand) {
  for (int order : {1, 2, 3, 4, 5}) {
    SCOPED_TRACE(order);
    CBiquad filter(CBiquad::BandPass, order, 256, 8, 30);
    const CascadeFile cascade = ReadCascade(filter);
    ASSERT_EQ(cascade.sections, order);
    ASSERT_EQ(cascade.rows.size(), static_cast<size_t>(order));
    int atPlusOne = 0, atMinusOne = 0;
    for (const Section& s : cascade.rows) {
      std::complex<double> roots[2];
      SectionZeros(s, roots);
      for (const auto& r : roots) {
        atPlusOne += std::abs(r - 1.0) < 1e-4;
        atMinusOne += std::abs(r + 1.0) < 1e-4;
      }
    }
    EXPECT_EQ(atPlusOne, order);
    EXPECT_EQ(atMinusOne, order);
    if (order % 2 == 1) {
      // The odd one out of each kind shares section 0.
      EXPECT_EQ(cascade.rows[0].b1, 0.0);
      EXPECT_EQ(cascade.rows[0].b2, -1.0);
    }
  }
}

TEST_F(BiquadTest, BandStopZerosLieOnTheUnitCircleAtTheCentreFrequency) {
  const float fs = 256, f1 = 40, f2 = 60;
  const double centre = 2 * std::atan(std::sqrt(std::tan(kPi * f1 / fs) * std::tan(kPi * f2 / fs)));
  for (int order : {1, 2, 3, 5}) {
    SCOPED_TRACE(order);
    CBiquad filter(CBiquad::BandStop, order, fs, f1, f2);
    const CascadeFile cascade = ReadCascade(filter);
    ASSERT_EQ(cascade.rows.size(), static_cast<size_t>(order));
    int onCircle = 0;
    for (const Section& s : cascade.rows) {
      std::complex<double> roots[2];
      SectionZeros(s, roots);
      for (const auto& r : roots)
        onCircle += std::abs(std::abs(r) - 1) < 1e-5 && std::abs(std::abs(std::arg(r)) - centre) < 1e-4;
    }
    EXPECT_EQ(onCircle, 2 * order);
  }
}

TEST_F(BiquadTest, OddLowAndHighPassStartWithAFirstOrderSection) {
  struct Case {
    int kind;
    int order;
    double b1;  // section 0's zero: +1 puts it at z = -1, -1 at z = 1
    double laterB1;
  };
  const Case cases[] = {{CBiquad::LowPass, 1, 1, 0},
                        {CBiquad::HighPass, 1, -1, 0},
                        {CBiquad::LowPass, 3, 1, 2},
                        {CBiquad::HighPass, 3, -1, -2}};
  const float fs = 500, fc = 40;
  const double t = std::tan(kPi * fc / fs);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    CBiquad filter(c.kind, c.order, fs, c.kind == CBiquad::LowPass ? 0 : fc, c.kind == CBiquad::LowPass ? fc : fs / 2);
    const CascadeFile cascade = ReadCascade(filter);
    ASSERT_EQ(cascade.rows.size(), static_cast<size_t>((c.order + 1) / 2));
    EXPECT_EQ(cascade.rows[0].b1, c.b1);
    EXPECT_EQ(cascade.rows[0].b2, 0.0);
    EXPECT_EQ(cascade.rows[0].minusA2, 0.0);
    // The real pole of a first-order Butterworth section at the pre-warped cut-off.
    EXPECT_NEAR(cascade.rows[0].minusA1, (1 - t) / (1 + t), 1e-6);
    for (size_t k = 1; k < cascade.rows.size(); ++k) {
      EXPECT_EQ(cascade.rows[k].b1, c.laterB1);
      EXPECT_EQ(cascade.rows[k].b2, 1.0);
    }
  }
}

// |H| of the Butterworth design through the bilinear transform with pre-warping, on the tan scale.
double ButterworthMagnitude(const Design& d, double f) {
  const double w = std::tan(kPi * f / d.fs);
  const double w1 = std::tan(kPi * d.f1 / d.fs), w2 = std::tan(kPi * d.f2 / d.fs);
  double x = 0;
  switch (d.kind) {
    case CBiquad::LowPass:
      x = w / w2;
      break;
    case CBiquad::HighPass:
      if (w == 0) return 0;
      x = w1 / w;
      break;
    case CBiquad::BandPass:
      if (w == 0) return 0;
      x = (w * w - w1 * w2) / ((w2 - w1) * w);
      break;
    case CBiquad::BandStop:
      if (w * w == w1 * w2) return 0;
      x = (w2 - w1) * w / (w * w - w1 * w2);
      break;
  }
  return 1 / std::sqrt(1 + std::pow(x * x, d.order));
}

TEST_F(BiquadTest, ResponseIsTheButterworthMagnitudeWithAPeakOfOne) {
  const Design designs[] = {
      {CBiquad::LowPass, 4, 256, 0, 30},
      {CBiquad::LowPass, 5, 1024, 0, 100},
      {CBiquad::HighPass, 3, 256, 10, 128},
      {CBiquad::HighPass, 2, 1000, 50, 500},
      {CBiquad::BandPass, 3, 256, 20, 40},
      {CBiquad::BandPass, 4, 512, 50, 70},
      // Bandwidth above twice the centre: the prototype's real pole becomes two real poles.
      {CBiquad::BandPass, 3, 256, 2, 100},
      {CBiquad::BandStop, 2, 256, 40, 60},
      {CBiquad::BandStop, 3, 200, 20, 30},
      {CBiquad::BandStop, 3, 256, 2, 100},
      // Bands whose centre lies between the grid's points: the filter editor's band-pass of 1 Hz.
      {CBiquad::BandPass, 1, 200, 10, 11},
      {CBiquad::BandPass, 2, 256, 10, 11},
      {CBiquad::BandPass, 4, 256, 10.2f, 10.8f},
      {CBiquad::BandPass, 2, 512, 49, 50},
  };
  for (const Design& d : designs) {
    SCOPED_TRACE(Describe(d));
    CBiquad filter(d.kind, d.order, d.fs, d.f1, d.f2);
    ASSERT_EQ(filter.GetNumFreqs(), static_cast<unsigned int>(d.fs / 2));
    // The object normalises to the response's own peak, the Butterworth magnitude's 1, also where no grid
    // point meets it.
    for (unsigned int i = 0; i < filter.GetNumFreqs(); ++i)
      ASSERT_NEAR(filter.GetFreqResponseAt(i), ButterworthMagnitude(d, i), 1e-4) << "at " << i << " Hz";
    // The sections carry no gain: the raw peak is well above 1 and set the output scale.
    EXPECT_GT(ReadCascade(filter).peakGain, 1.0);
    // A sine at a band-pass's centre (the digital image of the pre-warped edges' geometric mean) passes at
    // its own amplitude.
    if (d.kind == CBiquad::BandPass) {
      const double centre =
          d.fs / kPi * std::atan(std::sqrt(std::tan(kPi * d.f1 / d.fs) * std::tan(kPi * d.f2 / d.fs)));
      filter.Init(0);
      double largest = 0;
      const int settled = static_cast<int>(20 * d.fs), length = static_cast<int>(22 * d.fs);
      for (int n = 0; n < length; ++n) {
        const double y = filter.Filter(static_cast<float>(100 * std::sin(2 * kPi * centre * n / d.fs)));
        if (n >= settled) largest = std::max(largest, std::fabs(y));
      }
      EXPECT_NEAR(largest, 100, 0.5);
    }
  }
}

TEST_F(BiquadTest, ResponseGridIsHalfTheSamplingRateInWholeHertz) {
  const struct {
    float fs;
    unsigned int points;
  } cases[] = {{1.5f, 0}, {1.99f, 0}, {2, 1}, {255, 127}, {256, 128}, {1024, 512}};
  for (const auto& c : cases) {
    CBiquad filter(CBiquad::LowPass, 2, c.fs, 0, c.fs / 4);
    EXPECT_EQ(filter.GetNumFreqs(), c.points) << c.fs;
    EXPECT_EQ(filter.GetDeltaFreq(), 1.0f) << c.fs;
  }
}

// Direct-form II cascade in double precision over the coefficients the filter writes out.
std::vector<double> ReferenceCascade(const CascadeFile& cascade, const std::vector<float>& x) {
  std::vector<double> w1(cascade.rows.size()), w2(cascade.rows.size()), y;
  for (float sample : x) {
    double v = sample;
    for (size_t k = 0; k < cascade.rows.size(); ++k) {
      const Section& s = cascade.rows[k];
      const double w0 = v + s.minusA1 * w1[k] + s.minusA2 * w2[k];
      v = w0 + s.b1 * w1[k] + s.b2 * w2[k];
      w2[k] = w1[k];
      w1[k] = w0;
    }
    y.push_back(v / cascade.peakGain);
  }
  return y;
}

TEST_F(BiquadTest, FilterRunsTheScaledCascadeOfItsSections) {
  const Design designs[] = {
      {CBiquad::LowPass, 4, 1024, 0, 70},  {CBiquad::HighPass, 3, 256, 5, 128}, {CBiquad::BandPass, 3, 256, 2, 100},
      {CBiquad::BandPass, 2, 512, 20, 60}, {CBiquad::BandStop, 2, 256, 40, 60},
  };
  std::mt19937 random(7);
  std::uniform_real_distribution<float> uniform(-100, 100);
  std::vector<float> x(3000);
  for (float& v : x) v = uniform(random);
  for (const Design& d : designs) {
    SCOPED_TRACE(Describe(d));
    CBiquad filter(d.kind, d.order, d.fs, d.f1, d.f2);
    const std::vector<double> expected = ReferenceCascade(ReadCascade(filter), x);
    filter.Init(0);
    double largest = 0;
    for (double v : expected) largest = std::max(largest, std::abs(v));
    // Coefficients are written with 8 decimals and the filter computes in single precision.
    const double tolerance = 2e-5 * largest;
    for (size_t i = 0; i < x.size(); ++i) ASSERT_NEAR(filter.Filter(x[i]), expected[i], tolerance) << "sample " << i;
  }
}

// FilterBlock against Filter, the reference, on both vector kernels: a stretch at rest, a signal with an
// offset, then a long rest again. Calls of varied lengths continue each other. A low high-pass edge makes
// the direct form's internal values large against its output, and both computations round differently at
// that scale: each is measured against the cascade in double precision, and the block's error may not
// exceed the sample-by-sample filter's by more than rounding.
TEST_F(BiquadTest, BlockFilteringFollowsTheSampleBySampleFilter) {
  const Design designs[] = {
      {CBiquad::LowPass, 1, 1024, 0, 30},    {CBiquad::LowPass, 4, 1024, 0, 70},   {CBiquad::LowPass, 10, 256, 0, 30},
      {CBiquad::HighPass, 1, 1024, 0.5, 0},  {CBiquad::HighPass, 2, 1024, 0.5, 0}, {CBiquad::HighPass, 5, 256, 5, 0},
      {CBiquad::BandPass, 1, 1024, 8, 12},   {CBiquad::BandPass, 4, 256, 8, 12},   {CBiquad::BandPass, 10, 1024, 8, 30},
      {CBiquad::BandStop, 2, 1024, 45, 55},  {CBiquad::BandStop, 7, 256, 45, 55},
      // More sections than the block filter pipelines at once.
      {CBiquad::BandStop, 17, 1024, 45, 55},
  };
  std::mt19937 random(11);
  std::uniform_real_distribution<float> uniform(-100, 100);
  const size_t quiet = 21, signal = 3000, tail = 30000;
  std::vector<float> x(quiet + signal + tail, 0.0f);
  for (size_t i = quiet; i < quiet + signal; ++i) x[i] = 40 + uniform(random);
  const size_t pieces[] = {1, 7, 64, 333, 1000, 2, 4096};

  for (bool avx2 : {true, false}) {
    mathkit_simd::AllowAvx2(avx2);
    for (const Design& d : designs) {
      SCOPED_TRACE(Describe(d) + (avx2 ? " AVX2" : " SSE2"));
      CBiquad filter(d.kind, d.order, d.fs, d.f1, d.f2);
      filter.Init(0);
      CBiquad reference(filter);
      const std::vector<double> exact = ReferenceCascade(ReadCascade(filter), x);
      std::vector<float> expected(x.size());
      for (size_t i = 0; i < x.size(); ++i) expected[i] = reference.Filter(x[i]);
      std::vector<float> actual(x.size(), -1.0f);
      for (size_t at = 0, p = 0; at < x.size(); ++p) {
        const size_t count = std::min(pieces[p % std::size(pieces)], x.size() - at);
        filter.FilterBlock(x.data() + at, actual.data() + at, count);
        at += count;
      }
      // At rest the input passes unchanged: exact zeros, then the first sample times the output scale.
      for (size_t i = 0; i <= quiet; ++i) ASSERT_EQ(actual[i], expected[i]) << "sample " << i;
      double largest = 0, errorOfFilter = 0, errorOfBlocks = 0;
      for (size_t i = 0; i < x.size(); ++i) {
        largest = std::max(largest, std::abs(exact[i]));
        errorOfFilter = std::max(errorOfFilter, std::abs(expected[i] - exact[i]));
        errorOfBlocks = std::max(errorOfBlocks, std::abs(actual[i] - exact[i]));
      }
      EXPECT_LE(errorOfBlocks, 2 * errorOfFilter + 2e-5 * largest) << errorOfFilter;
      // Both come to rest again, exactly, instead of decaying into denormal values.
      EXPECT_EQ(expected.back(), 0.0f);
      EXPECT_EQ(actual.back(), 0.0f);
      // In place, continuing the same states.
      std::vector<float> again(x.begin(), x.begin() + 500);
      filter.FilterBlock(again.data(), again.data(), again.size());
      for (size_t i = 0; i < again.size(); ++i) {
        const float e = reference.Filter(x[i]);
        ASSERT_NEAR(again[i], e, 2 * errorOfFilter + errorOfBlocks + 2e-5 * largest) << "in place, sample " << i;
      }
    }
  }
  mathkit_simd::AllowAvx2(true);

  // Without sections the output is 0, as Filter's.
  CBiquad undefined(0, 2, 256, 1, 10);
  std::vector<float> y(5, -1.0f);
  undefined.FilterBlock(x.data() + quiet, y.data(), y.size());
  EXPECT_EQ(y, std::vector<float>(5, 0.0f));
  EXPECT_EQ(g_assertions, 1);
}

// A chain of filters in one pipeline against FilterBlock called for each filter in turn, bit for bit, on
// both vector kernels: chains of one to four filters (the display's low, high and notch filters among them),
// one without sections, and one of more sections than one pipeline holds; calls of odd lengths continue
// each other, from rest and from a steady state.
TEST_F(BiquadTest, AChainOfFiltersEqualsTheirBlockFilteringInTurn) {
  const std::vector<std::vector<Design>> chains = {
      {{CBiquad::HighPass, 2, 2048, 0.5, 0}, {CBiquad::LowPass, 2, 2048, 0, 70}, {CBiquad::BandStop, 5, 2048, 48, 52}},
      {{CBiquad::LowPass, 1, 256, 0, 30}},
      {{CBiquad::LowPass, 3, 256, 0, 30}, {CBiquad::HighPass, 1, 256, 0.5, 0}},
      {{CBiquad::BandPass, 4, 1024, 8, 12}, {CBiquad::HighPass, 5, 1024, 1, 0}, {CBiquad::LowPass, 1, 1024, 0, 60},
       {CBiquad::BandStop, 2, 1024, 45, 55}},
      {{CBiquad::HighPass, 2, 1024, 0.5, 0}, {0, 2, 1024, 1, 10}, {CBiquad::LowPass, 2, 1024, 0, 70}},
      {{CBiquad::BandStop, 17, 1024, 45, 55}, {CBiquad::BandPass, 3, 1024, 8, 12}},
  };
  std::mt19937 random(5);
  std::uniform_real_distribution<float> uniform(-100, 100);
  std::vector<float> x(6000, 0.0f);
  for (size_t i = 37; i < 4000; ++i) x[i] = 25 + uniform(random);
  const size_t pieces[] = {64, 1, 7, 333, 8, 13, 1000, 3, 4096};
  for (bool avx2 : {true, false}) {
    mathkit_simd::AllowAvx2(avx2);
    for (const std::vector<Design>& designs : chains) {
      for (float start : {0.0f, 30.0f}) {
        SCOPED_TRACE(Describe(designs[0]) + " and " + std::to_string(designs.size() - 1) + " more, from " +
                     std::to_string(start) + (avx2 ? " AVX2" : " SSE2"));
        std::vector<CBiquad> chained, alone;
        for (const Design& d : designs) chained.emplace_back(d.kind, d.order, d.fs, d.f1, d.f2);
        for (CBiquad& filter : chained) filter.Init(start);
        alone = chained;
        const size_t count = designs.size();
        std::vector<std::vector<float>> expected(count, std::vector<float>(x.size())), actual = expected;
        for (size_t at = 0, p = 0; at < x.size(); ++p) {
          const size_t n = std::min(pieces[p % std::size(pieces)], x.size() - at);
          std::vector<CBiquad*> filters;
          std::vector<float*> outputs;
          for (size_t f = 0; f < count; ++f) {
            alone[f].FilterBlock(f == 0 ? x.data() + at : expected[f - 1].data() + at, expected[f].data() + at, n);
            filters.push_back(&chained[f]);
            outputs.push_back(actual[f].data() + at);
          }
          CBiquad::FilterBlockChain(filters.data(), static_cast<int>(count), x.data() + at, outputs.data(), n);
          at += n;
        }
        for (size_t f = 0; f < count; ++f) {
          for (size_t i = 0; i < x.size(); ++i) {
            // Bit for bit: compares the representations, so that -0 and 0 count as different.
            ASSERT_EQ(std::bit_cast<unsigned>(actual[f][i]), std::bit_cast<unsigned>(expected[f][i]))
                << "filter " << f << ", sample " << i << ": " << actual[f][i] << " against " << expected[f][i];
          }
        }
      }
    }
  }
  mathkit_simd::AllowAvx2(true);
}

// The AVX-512 kernels run the AVX2 kernels' operations on the same eight lanes: the display's chain and a
// filter of many sections give the same values bit for bit with either, from rest and from a steady state,
// over calls of odd lengths.
TEST_F(BiquadTest, TheWiderRegisterFileChangesNoValue) {
  const std::vector<std::vector<Design>> chains = {
      {{CBiquad::HighPass, 2, 2048, 0.5, 0}, {CBiquad::LowPass, 2, 2048, 0, 70}, {CBiquad::BandStop, 5, 2048, 48, 52}},
      {{CBiquad::BandStop, 17, 1024, 45, 55}},
  };
  std::mt19937 random(8);
  std::uniform_real_distribution<float> uniform(-100, 100);
  std::vector<float> x(5000, 0.0f);
  for (size_t i = 29; i < 3500; ++i) x[i] = 10 + uniform(random);
  const size_t pieces[] = {64, 5, 1000, 17, 4096};
  for (const std::vector<Design>& designs : chains) {
    for (float start : {0.0f, 30.0f}) {
      SCOPED_TRACE(Describe(designs[0]) + " from " + std::to_string(start));
      std::vector<std::vector<float>> results[2];
      for (int wide = 0; wide < 2; ++wide) {
        mathkit_simd::AllowAvx512(wide == 1);
        std::vector<CBiquad> filters;
        for (const Design& d : designs) filters.emplace_back(d.kind, d.order, d.fs, d.f1, d.f2);
        for (CBiquad& filter : filters) filter.Init(start);
        std::vector<std::vector<float>>& y = results[wide];
        y.assign(filters.size(), std::vector<float>(x.size()));
        for (size_t at = 0, p = 0; at < x.size(); ++p) {
          const size_t n = std::min(pieces[p % std::size(pieces)], x.size() - at);
          std::vector<CBiquad*> chain;
          std::vector<float*> outputs;
          for (size_t f = 0; f < filters.size(); ++f) {
            chain.push_back(&filters[f]);
            outputs.push_back(y[f].data() + at);
          }
          if (chain.size() == 1)
            filters[0].FilterBlock(x.data() + at, outputs[0], n);
          else
            CBiquad::FilterBlockChain(chain.data(), static_cast<int>(chain.size()), x.data() + at, outputs.data(), n);
          at += n;
        }
      }
      for (size_t f = 0; f < results[0].size(); ++f)
        for (size_t i = 0; i < x.size(); ++i)
          ASSERT_EQ(std::bit_cast<unsigned>(results[1][f][i]), std::bit_cast<unsigned>(results[0][f][i]))
              << "filter " << f << ", sample " << i;
    }
  }
  mathkit_simd::AllowAvx512(true);
}

// Several signals through chains of the same sections, filtered as the lanes of the vectors, against
// FilterBlockChain for each signal, bit for bit, on every kernel: sixteen, eleven, nine, eight, five and two
// signals (the kernels take up to sixteen lanes with AVX-512, eight with AVX2, more in groups); each leaves
// rest at another sample (so that in a block some are at rest and the others not), from rest and from a
// steady state, over calls of odd lengths; and signals whose chains differ in one filter, which go one by one.
TEST_F(BiquadTest, SignalsFilteredTogetherEqualTheirChainsOneByOne) {
  const std::vector<Design> display = biquadtest::DisplayChain();
  const std::vector<Design> pair = {{CBiquad::LowPass, 3, 256, 0, 30}, {CBiquad::HighPass, 1, 256, 0.5, 0}};
  struct Case {
    const std::vector<Design>* designs;
    int lanes;
    bool oneDiffers;  // the last signal's first filter of another cut-off
  };
  const Case cases[] = {{&display, 16, false}, {&display, 11, false}, {&display, 9, false}, {&display, 8, false},
                        {&display, 5, false},  {&pair, 2, false},     {&display, 8, true},  {&display, 16, true}};
  std::mt19937 random(11);
  std::uniform_real_distribution<float> uniform(-100, 100);
  const size_t length = 3000;
  std::vector<std::vector<float>> x(CBiquad::kMostLanes, std::vector<float>(length, 0.0f));
  for (size_t l = 0; l < x.size(); ++l)
    for (size_t i = 13 * l + 3 * (l % 2); i < length - 200 * l; ++i) x[l][i] = 20 + uniform(random);
  const size_t pieces[] = {64, 1, 7, 333, 8, 13, 1000, 3};
  for (const auto& [avx2, avx512] : biquadtest::kKernels) {
    mathkit_simd::AllowAvx2(avx2);
    mathkit_simd::AllowAvx512(avx512);
    for (const Case& c : cases) {
      for (float start : {0.0f, 30.0f}) {
        SCOPED_TRACE(Describe((*c.designs)[0]) + ", " + std::to_string(c.lanes) + " signals" +
                     (c.oneDiffers ? ", one differing" : "") + ", from " + std::to_string(start) +
                     (avx512 ? " AVX-512" : avx2 ? " AVX2" : " SSE2"));
        const size_t count = c.designs->size();
        std::vector<CBiquad> together, alone;
        for (int l = 0; l < c.lanes; ++l) {
          for (size_t f = 0; f < count; ++f) {
            const Design& d = (*c.designs)[f];
            const bool other = c.oneDiffers && l == c.lanes - 1 && f == 0;
            together.emplace_back(d.kind, d.order, d.fs, other ? d.f1 * 2 : d.f1, d.f2);
          }
        }
        for (CBiquad& filter : together) filter.Init(start);
        alone = together;
        std::vector<std::vector<float>> expected(static_cast<size_t>(c.lanes) * count, std::vector<float>(length));
        std::vector<std::vector<float>> actual = expected;
        for (size_t at = 0, p = 0; at < length; ++p) {
          const size_t n = std::min(pieces[p % std::size(pieces)], length - at);
          std::vector<CBiquad*> filters;
          std::vector<const float*> inputs;
          std::vector<float*> outputs;
          for (int l = 0; l < c.lanes; ++l) {
            std::vector<CBiquad*> own;
            std::vector<float*> ownOutputs;
            for (size_t f = 0; f < count; ++f) {
              const size_t k = static_cast<size_t>(l) * count + f;
              own.push_back(&alone[k]);
              ownOutputs.push_back(expected[k].data() + at);
              filters.push_back(&together[k]);
              outputs.push_back(actual[k].data() + at);
            }
            CBiquad::FilterBlockChain(own.data(), static_cast<int>(count), x[static_cast<size_t>(l)].data() + at,
                                      ownOutputs.data(), n);
            inputs.push_back(x[static_cast<size_t>(l)].data() + at);
          }
          CBiquad::FilterBlockChains(filters.data(), static_cast<int>(count), c.lanes, inputs.data(), outputs.data(),
                                     n);
          at += n;
        }
        for (size_t k = 0; k < expected.size(); ++k)
          for (size_t i = 0; i < length; ++i)
            ASSERT_EQ(std::bit_cast<unsigned>(actual[k][i]), std::bit_cast<unsigned>(expected[k][i]))
                << "signal " << k / count << ", filter " << k % count << ", sample " << i << ": " << actual[k][i]
                << " against " << expected[k][i];
      }
    }
  }
  mathkit_simd::AllowAvx2(true);
  mathkit_simd::AllowAvx512(true);
}

TEST_F(BiquadTest, InitStartsInTheSteadyStateOfAConstantInput) {
  const Design designs[] = {
      {CBiquad::LowPass, 10, 1024, 0, 30}, {CBiquad::LowPass, 3, 256, 0, 60},   {CBiquad::HighPass, 4, 256, 1, 128},
      {CBiquad::BandPass, 3, 256, 8, 12},  {CBiquad::BandStop, 4, 256, 40, 60},
  };
  const float level = 250;
  for (const Design& d : designs) {
    SCOPED_TRACE(Describe(d));
    CBiquad filter(d.kind, d.order, d.fs, d.f1, d.f2);
    const float expected = level * filter.GetFreqResponseAt(0);
    filter.Init(level);
    for (int i = 0; i < 500; ++i) ASSERT_NEAR(filter.Filter(level), expected, 1e-3 * level) << "sample " << i;
  }
}

TEST_F(BiquadTest, UndefinedKindsAndOrdersAreReportedAndFilterToZero) {
  const Design designs[] = {{0, 2, 256, 0, 30}, {5, 2, 256, 10, 30}, {CBiquad::LowPass, 0, 256, 0, 30}};
  for (const Design& d : designs) {
    SCOPED_TRACE(Describe(d));
    g_assertions = 0;
    CBiquad filter(d.kind, d.order, d.fs, d.f1, d.f2);
    EXPECT_EQ(g_assertions, 1);
    EXPECT_EQ(filter.GetNumFreqs(), 0u);
    filter.Init(3);
    EXPECT_EQ(filter.Filter(3), 0.0f);
  }
}

TEST_F(BiquadTest, DiagnosticFilesTabulateTheResponseAndTheFilterRunsFromRest) {
  CBiquad filter(CBiquad::LowPass, 3, 256, 0, 20);
  // A copy keeps its own states: the file runs below do not disturb it.
  filter.Init(0);
  CBiquad copy(filter);
  filter.WriteFreqResp();
  filter.WriteImpulseResp();
  filter.WriteStepResp();

  const std::vector<std::string> response = ReadLines("H(F).TXT");
  ASSERT_EQ(response.size(), 128u);
  EXPECT_EQ(response[0].back(), '\r');  // text files: CR LF line ends
  double f, value;
  ASSERT_EQ(std::sscanf(response[20].c_str(), "%lf, %lf", &f, &value), 2);
  EXPECT_NEAR(f, 20.0, 1e-6);
  EXPECT_NEAR(value, filter.GetFreqResponseAt(20), 1e-7);

  const struct {
    const char* name;
    int lastHigh;
  } runs[] = {{"DIRAC(T).TXT", 0}, {"STEP(T).TXT", 499}};
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    CBiquad reference(copy);
    const std::vector<std::string> lines = ReadLines(run.name);
    ASSERT_EQ(lines.size(), 1000u);
    for (int i = 0; i < 1000; ++i) {
      int index;
      double x, y;
      ASSERT_EQ(std::sscanf(lines[i].c_str(), "%d, %lf, %lf", &index, &x, &y), 3) << lines[i];
      EXPECT_EQ(index, i);
      EXPECT_EQ(x, i <= run.lastHigh ? 100.0 : 0.0);
      ASSERT_NEAR(y, reference.Filter(static_cast<float>(x)), 1e-6) << "line " << i;
    }
  }
}

TEST_F(BiquadTest, PrintOutsListTheRootsAndTheSections) {
  CBiquad filter(CBiquad::BandPass, 3, 256, 20, 40);
  testing::internal::CaptureStdout();
  filter.ViewZplane();
  const std::string roots = testing::internal::GetCapturedStdout();
  EXPECT_EQ(
      roots.rfind("***********\n* Z-plane *\n***********\n         Zeros (Real, Imag)          Poles (Real,Imag)\n", 0),
      0u);
  // Root entries 0 to `sections` inclusive.
  EXPECT_EQ(std::count(roots.begin(), roots.end(), '\n'), 4 + 4);

  testing::internal::CaptureStdout();
  filter.ViewCascade();
  const std::string sections = testing::internal::GetCapturedStdout();
  EXPECT_NE(sections.find("*  3 Cascade stages * Cascaded Scale  = "), std::string::npos) << sections;
  EXPECT_NE(sections.find("     F(z) = (z*z + b1*z + b2) / (z*z + a1*z + a2)\n\n"), std::string::npos);
  EXPECT_NE(sections.find("     0.000000     -1.000000  "), std::string::npos) << sections;
}

TEST_F(BiquadTest, SeparatelyCreatedFilterComputesEverySection) {
  CKvBiquad empty;
  EXPECT_EQ(empty.GetNumFreqs(), 0u);
  EXPECT_EQ(empty.Filter(5), 0.0f);

  CKvBiquad variant(CBiquad::HighPass, 2, 128, 3, 64);
  variant.Create(CBiquad::BandPass, 3, 256, 8, 30);
  CBiquad filter(CBiquad::BandPass, 3, 256, 8, 30);
  ASSERT_EQ(variant.GetNumFreqs(), filter.GetNumFreqs());
  EXPECT_EQ(variant.GetFreqResponseAt(10), filter.GetFreqResponseAt(10));
  variant.Init(0);
  filter.Init(0);
  // An impulse, then a long rest: once a section's states fall below the rest bound, the filter passes its
  // input unchanged and its output becomes exactly 0, while the variant keeps computing the decay.
  bool shortcutSeen = false;
  for (int i = 0; i < 2000; ++i) {
    const float x = i == 0 ? 1.0f : 0.0f;
    const float expected = filter.Filter(x);
    const float actual = variant.Filter(x);
    ASSERT_NEAR(actual, expected, 1e-12) << "sample " << i;
    shortcutSeen = shortcutSeen || (expected == 0.0f && actual != 0.0f);
  }
  EXPECT_TRUE(shortcutSeen);
}

}  // namespace
