/*
 * Checks the windowed FIR designs by comparing the taps with a closed formula and by reading the
 * frequency response at chosen points. Designs take frequencies in Hz with the sampling rate,
 * while GetFreqResponse takes a fraction of that rate, so 25 Hz at 100 Hz is 0.25. The designs
 * start out unscaled, so the gain tests call NormalizeGain between the design and the measurement.
 */
#include "mathkit/firwindow.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

double Sinc(double t) {
  return t == 0.0 ? 1.0 : std::sin(t) / t;
}

// The factor 0.2 is 2 * 10 / 100. Order 4 gives 5 taps around index 2, whose value is exactly 1;
// order 3 gives 4 taps around 1.5, so taps 1 and 2 lie at -0.5 and +0.5 and must be equal.
TEST(FirWindowTest, LowPassIsTheTruncatedSinc) {
  CFIRWindow_Filter f;
  ASSERT_EQ(f.CreateLowPass(4, 10, 100), 1);
  ASSERT_EQ(f.GetNumCoefs(), 5);
  for (int i = 0; i < 5; ++i)
    EXPECT_FLOAT_EQ(f.GetCoefs()[i], static_cast<float>(Sinc(0.2 * M_PI * (i - 2)))) << i;

  // Odd order: the centre falls between taps.
  ASSERT_EQ(f.CreateLowPass(3, 10, 100), 1);
  ASSERT_EQ(f.GetNumCoefs(), 4);
  EXPECT_FLOAT_EQ(f.GetCoefs()[1], static_cast<float>(Sinc(0.2 * M_PI * -0.5)));
  EXPECT_FLOAT_EQ(f.GetCoefs()[2], f.GetCoefs()[1]);
}

TEST(FirWindowTest, RefusedDesignsKeepTheCoefficients) {
  CFIRWindow_Filter f;
  ASSERT_EQ(f.CreateLowPass(4, 10, 100), 1);
  const float first = f.GetCoefs()[0];
  struct Case {
    const char* what;
    int result;
  };
  // The calls run in order while the array is built, all on the filter that already holds a 5-tap
  // design, so a refusal that touched it would show below.
  const Case cases[] = {
      {"low-pass at half the sampling rate", f.CreateLowPass(4, 50, 100)},
      {"low-pass at 0 Hz", f.CreateLowPass(4, 0, 100)},
      {"order at the limit", f.CreateLowPass(0xFFFFFFFEu, 10, 100)},
      {"high-pass above half the sampling rate", f.CreateHighPass(4, 60, 100)},
      {"band-pass with f1 = f2", f.CreateBandPass(4, 10, 10, 100)},
      {"band-pass reaching half the sampling rate", f.CreateBandPass(4, 10, 50, 100)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.result, 0) << c.what;
  EXPECT_EQ(f.GetNumCoefs(), 5);
  EXPECT_EQ(f.GetCoefs()[0], first);
}

TEST(FirWindowTest, NormalizeGainSetsTheGainAtTheKindsReference) {
  CFIRWindow_Filter low;
  ASSERT_EQ(low.CreateLowPass(20, 10, 100), 1);
  low.NormalizeGain(1.0f);
  // At 0 Hz every tap counts with weight 1, so the gain there is the plain sum.
  float sum = 0;
  for (int i = 0; i < low.GetNumCoefs(); ++i)
    sum += low.GetCoefs()[i];
  EXPECT_NEAR(sum, 1.0f, 1e-6);
  EXPECT_NEAR(low.GetFreqResponse(0.0f), 1.0f, 1e-6);

  // Order 5 is raised to 6: 7 taps, M / 2 = 3 odd, so normalising flips the raw design's signs.
  CFIRWindow_Filter high;
  ASSERT_EQ(high.CreateHighPass(5, 10, 100), 1);
  ASSERT_EQ(high.GetNumCoefs(), 7);
  const float rawCentre = high.GetCoefs()[3];
  high.NormalizeGain(1.0f);
  // At half the sampling rate the phase turns by pi per tap, so the weights alternate between +1
  // and -1.
  double alternating = 0;
  for (int i = 0; i < 7; ++i)
    alternating += (i % 2 ? -1 : 1) * high.GetCoefs()[i];
  EXPECT_NEAR(alternating, 1.0, 1e-6);
  EXPECT_LT(rawCentre * high.GetCoefs()[3], 0.0f);
  EXPECT_NEAR(high.GetFreqResponse(0.5f), 1.0f, 1e-5);

  CFIRWindow_Filter band;
  ASSERT_EQ(band.CreateBandPass(30, 20, 30, 100), 1);
  band.NormalizeGain(2.0f);
  EXPECT_NEAR(band.GetFreqResponse(0.25f), 2.0f, 1e-5);
  // The pass band's centre passes, 0 Hz and half the sampling rate are stopped.
  EXPECT_LT(band.GetFreqResponse(0.0f), 0.2f);
  EXPECT_LT(band.GetFreqResponse(0.5f), 0.2f);

  // Without a design nothing changes.
  CFIRWindow_Filter none;
  none.NormalizeGain(1.0f);
  EXPECT_EQ(none.GetCoefs(), nullptr);
}

// The 10 Hz count down from half the sampling rate: 50 - 10 = 40 Hz is the edge. That is why 0.1,
// which is 10 Hz, must already be stopped.
TEST(FirWindowTest, HighPassPassesTheUpperBand) {
  CFIRWindow_Filter f;
  ASSERT_EQ(f.CreateHighPass(40, 10, 100), 1);
  f.NormalizeGain(1.0f);
  // Pass band from 40 Hz to 50 Hz, stop band at the low frequencies.
  EXPECT_NEAR(f.GetFreqResponse(0.48f), 1.0f, 0.1f);
  EXPECT_LT(f.GetFreqResponse(0.1f), 0.1f);
}

TEST(FirWindowTest, ASecondDesignReplacesTheCoefficientsAndClearsThePipe) {
  CFIRWindow_Filter f;
  ASSERT_EQ(f.CreateLowPass(4, 10, 100), 1);
  f.FilterMe(1.0f);
  EXPECT_NE(f.GetPipeData(0), 0.0f);
  ASSERT_EQ(f.CreateLowPass(6, 20, 100), 1);
  EXPECT_EQ(f.GetNumCoefs(), 7);
  for (unsigned int i = 0; i < 7; ++i)
    EXPECT_EQ(f.GetPipeData(i), 0.0f);
}

TEST(FirWindowTest, CopiesTakeTheDesign) {
  CFIRWindow_Filter f;
  ASSERT_EQ(f.CreateBandPass(30, 20, 30, 100), 1);
  CFIRWindow_Filter copy(f);
  EXPECT_NE(copy.GetCoefs(), f.GetCoefs());
  copy.NormalizeGain(1.0f);
  // The copy knows its kind and band: it normalises at the band's centre.
  EXPECT_NEAR(copy.GetFreqResponse(0.25f), 1.0f, 1e-5);

  // Assignment to an existing filter is a separate path from the copy constructor; the gain of 3
  // tells its result from the copy's.
  CFIRWindow_Filter assigned;
  assigned = f;
  assigned.NormalizeGain(3.0f);
  EXPECT_NEAR(assigned.GetFreqResponse(0.25f), 3.0f, 1e-5);
}

}  // namespace
