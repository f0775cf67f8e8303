// The cerebral function monitor's margins of one window: the display scale, the window's geometry, and the
// margins against the reference in double precision.
#include "liveplot/modules/cfmmargins.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "cfmreference.h"

namespace {

// A window of a sine (Hz, amplitude) with noise of the given spread.
std::vector<float> MarginWindow(size_t n, double fs, double hertz, double amplitude, double noise, unsigned seed) {
  std::mt19937 random(seed);
  // The distribution needs a spread above zero, so a noiseless window gets a spread of 1 here that
  // is never drawn from: the loop below adds noise only when `noise` is positive.
  std::normal_distribution<double> spread(0, noise > 0 ? noise : 1);
  const double pi = std::acos(-1.0);
  std::vector<float> x(n);
  for (size_t i = 0; i < n; ++i)
    x[i] = static_cast<float>(amplitude * std::sin(2 * pi * hertz * i / fs) + (noise > 0 ? spread(random) : 0));
  return x;
}

}  // namespace

// The kept value equals the amplitude up to 10 and is 10 * log10(amplitude) above it, so 25 is
// kept as 13.979. Both rules give 10 at an amplitude of 10, which leaves no jump there.
TEST(CfmMargins, TheDisplayScaleMeetsAtTen) {
  struct Case {
    double amplitude, kept;
  } cases[] = {{0, 0}, {5, 5}, {10, 10}, {25, 13.979400086720377}, {100, 20}, {999999, 59.99999565705301}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(CfmToDisplay(c.amplitude), c.kept) << c.amplitude;
    // The tolerance is relative, so an amplitude of 0 has to come back exactly.
    EXPECT_NEAR(CfmFromDisplay(c.kept), c.amplitude, c.amplitude * 1e-12) << c.amplitude;
  }
  EXPECT_EQ(CfmFromDisplay(20), 100.0);
  EXPECT_NEAR(CfmFromDisplay(24), 251.18864315095797, 1e-9);
}

TEST(CfmMargins, TheWindowGeometryFollowsRateAndLength) {
  struct Case {
    UINT seconds;
    double fs;
    UINT n, fft, low, high, parts;
  } cases[] = {
      {5, 256, 1280, 2048, 16, 120, 10},
      {10, 200, 2000, 2048, 20, 154, 20},
      {30, 256, 7680, 8192, 64, 480, 60},
      {5, 500, 2500, 4096, 16, 123, 10},
      {5, 0, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const tagCFMGEOMETRY g = CfmGeometry(c.seconds, c.fs);
    EXPECT_EQ(g.nSamples, c.n) << c.seconds << " s at " << c.fs;
    EXPECT_EQ(g.nFft, c.fft) << c.seconds << " s at " << c.fs;
    EXPECT_EQ(g.nLowBin, c.low) << c.seconds << " s at " << c.fs;
    EXPECT_EQ(g.nHighBin, c.high) << c.seconds << " s at " << c.fs;
    EXPECT_EQ(g.nParts, c.parts) << c.seconds << " s at " << c.fs;
  }
  // 200 Hz in windows of 10 s: parts of 100 samples.
  const tagCFMGEOMETRY g = CfmGeometry(10, 200);
  EXPECT_EQ(g.nSamples / g.nParts, 100u);
}

TEST(CfmMargins, AWindowsMarginsEqualTheReference) {
  struct Case {
    const char* name;
    UINT seconds;
    double fs, hertz, amplitude, noise;
  } cases[] = {
      {"a 10 Hz sine", 5, 256, 10, 10, 0},
      {"noise", 5, 256, 0, 0, 20},
      {"a sine in noise, 200 Hz, 10 s", 10, 200, 7, 30, 5},
      {"a slow sine below the band in noise", 10, 256, 1, 80, 3},
      {"a fast sine above the band", 5, 256, 40, 50, 0.5},
  };
  // One object serves all the cases and is prepared anew for each, so a buffer left from another
  // window size would show as a mismatch.
  CCfmMargins margins;
  unsigned seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(margins.Prepare(CfmGeometry(c.seconds, c.fs)));
    const size_t n = margins.GetGeometry().nSamples;
    const std::vector<float> x = MarginWindow(n, c.fs, c.hertz, c.amplitude, c.noise, seed++);
    const tagMAXMIN got = margins.Compute(x.data());
    const tagMAXMIN want = cfmtest::ReferenceMargins(x.data(), n, c.fs);
    // The margins are compared as amplitudes, since an equal step on the logarithmic part of the
    // scale is a larger error the higher the value.
    EXPECT_NEAR(cfmtest::Amplitude(got.dMax), cfmtest::Amplitude(want.dMax), 1e-4 * cfmtest::Amplitude(want.dMax));
    EXPECT_NEAR(cfmtest::Amplitude(got.dMin), cfmtest::Amplitude(want.dMin), 1e-4 * cfmtest::Amplitude(want.dMin));
    EXPECT_GE(got.dMax, got.dMin);
  }
}

// At 2048 points and 256 Hz, 10 Hz is bin 80. The gain is about 1.923, and the sine's swing of 20
// becomes about 38.46.
TEST(CfmMargins, ASineInTheBandSwingsByItsGain) {
  // 10 Hz lies 64 bins above the band's first (16) of 104: the gain 1 + 64 x 1.5 / 104.
  const double expected = 2 * 10 * (1 + 64 * 1.5 / 104);
  CCfmMargins margins;
  ASSERT_TRUE(margins.Prepare(CfmGeometry(5, 256)));
  const std::vector<float> x = MarginWindow(1280, 256, 10, 10, 0, 0);
  const tagMAXMIN got = margins.Compute(x.data());
  // Each half-second part holds five whole cycles, so even the smallest peak-to-peak value reaches
  // the full swing.
  EXPECT_NEAR(CfmFromDisplay(got.dMin), expected, expected * 0.01);
  EXPECT_GE(CfmFromDisplay(got.dMax), CfmFromDisplay(got.dMin));
  // Without a geometry there is nothing to compute.
  CCfmMargins none;
  EXPECT_EQ(none.Compute(x.data()), (tagMAXMIN{0, 0}));
}
