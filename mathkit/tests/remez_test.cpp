/*
 * Exercises equiripple FIR design by two routes: CreateBandPass, which keeps its taps inside the
 * filter object, and the classic remez_Parks, which writes half of the taps to a caller's array
 * and prints its progress. Band edges come in pairs, with one desired gain and one weight per
 * band; CreateBandPass takes them as fractions of the sampling rate, from 0 to 0.5. Standard
 * output is captured around classic calls, partly to keep it quiet and partly to check the text.
 * Arrays filled with 99 show which entries a call has written.
 */
#include "mathkit/remez.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Reaches the classic routine and the print-out, which the class keeps for derived classes.
struct ClassicRemez : CRemez_Filter {
  using CRemez_Filter::dofft;
  using CRemez_Filter::m_minPrintLength;
  using CRemez_Filter::remez_Parks;
};

// A newline at the very end yields no extra empty line, so back() is the last line really printed.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);
  return lines;
}

// The length is compared first because the unsigned subtraction would wrap for a line shorter than
// the ending.
size_t CountEnding(const std::vector<std::string>& lines, const std::string& end) {
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) {
    return l.size() >= end.size() && l.compare(l.size() - end.size(), end.size(), end) == 0;
  });
}

TEST(RemezTest, RefusesInvalidRequests) {
  struct Case {
    const char* what;
    int order;
    std::vector<double> edges;
    std::vector<double> weights;
  };
  // Each row breaks one rule and keeps the rest valid, so a failure points at the check concerned.
  const Case cases[] = {
      {"order 2", 2, {0, 0.1, 0.2, 0.5}, {1, 1}},
      {"first edge above 0", 20, {0.01, 0.2, 0.25, 0.5}, {1, 1}},
      {"last edge below 0.5", 20, {0, 0.2, 0.25, 0.49}, {1, 1}},
      {"touching bands", 20, {0, 0.1, 0.1, 0.5}, {1, 1}},
      {"edges out of order", 20, {0, 0.3, 0.25, 0.5}, {1, 1}},
      {"negative weight", 20, {0, 0.2, 0.25, 0.5}, {1, -1}},
  };
  double desired[] = {1, 0};
  for (const Case& c : cases) {
    CRemez_Filter f;
    std::vector<double> edges = c.edges;
    std::vector<double> weights = c.weights;
    EXPECT_EQ(f.CreateBandPass(c.order, edges.data(), 2, desired, weights.data()), 0) << c.what;
    EXPECT_EQ(f.GetCoefs(), nullptr) << c.what;
  }
  CRemez_Filter f;
  double edges[] = {0, 0.1, 0.2, 0.5};
  EXPECT_EQ(f.CreateBandPass(20, edges, 0, desired), 0) << "no band";
  EXPECT_EQ(f.CreateBandPass(20, nullptr, 2, desired), 0) << "no edges";
  // The same object was refused twice just above; a refusal does not stop a later valid design.
  EXPECT_EQ(f.CreateBandPass(3, edges, 2, desired), 1) << "order 3 is the smallest accepted";
  EXPECT_EQ(f.GetNumCoefs(), 4);
}

TEST(RemezTest, LowPassIsSymmetricAndEquiripple) {
  CRemez_Filter f;
  EXPECT_EQ(f.FilterMe(1.0f), 0.0f) << "not designed yet";
  double edges[] = {0, 0.2, 0.25, 0.5};
  double desired[] = {1, 0};
  ASSERT_EQ(f.CreateBandPass(20, edges, 2, desired), 1);
  ASSERT_EQ(f.GetNumCoefs(), 21);
  const float* h = f.GetCoefs();
  for (int n = 0; n <= 10; ++n)
    EXPECT_EQ(h[n], h[20 - n]) << n;

  // The weighted error has the same peak in both bands (weights 1), and it is small.
  double passPeak = 0, stopPeak = 0;
  // Steps of 0.001 across both bands. Frequencies between 0.2 and 0.25 belong to neither band and
  // are skipped, since the design leaves the response there unconstrained. The stop band takes the
  // gain as it is, which relies on GetFreqResponse returning a magnitude.
  for (int i = 0; i <= 500; ++i) {
    const float freq = 0.5f * i / 500;
    const double gain = f.GetFreqResponse(freq);
    if (freq <= 0.2f)
      passPeak = std::max(passPeak, std::fabs(gain - 1));
    else if (freq >= 0.25f)
      stopPeak = std::max(stopPeak, gain);
  }
  // The peaks agree only within 2 percent because the grid can step over the true maxima.
  EXPECT_NEAR(passPeak, stopPeak, 0.02 * stopPeak);
  EXPECT_LT(stopPeak, 0.06);

  // Filtering runs the taps: an impulse gives them back.
  for (int n = 0; n < 21; ++n)
    EXPECT_FLOAT_EQ(f.FilterMe(n == 0 ? 1.0f : 0.0f), h[n]) << n;

  // Comes last because scaling the gain changes the taps, which the impulse check above compares
  // with h.
  f.NormalizeGain(0.0f, 1.0f);
  EXPECT_NEAR(f.GetFreqResponse(0.0f), 1.0f, 1e-6);
}

TEST(RemezTest, WeightsTradeTheBandsErrors) {
  CRemez_Filter f;
  double edges[] = {0, 0.2, 0.25, 0.5};
  double desired[] = {1, 0};
  double weights[] = {1, 10};
  ASSERT_EQ(f.CreateBandPass(30, edges, 2, desired, weights), 1);
  double passPeak = 0, stopPeak = 0;
  for (int i = 0; i <= 1000; ++i) {
    const float freq = 0.5f * i / 1000;
    const double gain = f.GetFreqResponse(freq);
    if (freq <= 0.2f)
      passPeak = std::max(passPeak, std::fabs(gain - 1));
    else if (freq >= 0.25f)
      stopPeak = std::max(stopPeak, gain);
  }
  // The design evens out weight times error, so a stop band weighted 10 against 1 ends up with a
  // tenth of the pass band's error.
  EXPECT_NEAR(passPeak, 10 * stopPeak, 0.05 * passPeak);
}

TEST(RemezTest, TapCountFollowsTheLastBandsGain) {
  struct Case {
    int order;
    double lastGain;
    int taps;
  };
  // Order 21 normally means 22 taps, but a symmetric filter with an even number of taps has zero
  // gain at half the sampling rate. When the last band asks for gain there, the order is raised to
  // 22, which gives 23 taps; order 20 already gives an odd count and stays.
  const Case cases[] = {{21, 1, 23}, {20, 1, 21}, {21, 0, 22}};
  for (const Case& c : cases) {
    CRemez_Filter f;
    double edges[] = {0, 0.2, 0.25, 0.5};
    double desired[] = {1 - c.lastGain, c.lastGain};
    ASSERT_EQ(f.CreateBandPass(c.order, edges, 2, desired), 1) << c.order;
    EXPECT_EQ(f.GetNumCoefs(), c.taps) << c.order;
    const float* h = f.GetCoefs();
    EXPECT_EQ(h[0], h[c.taps - 1]) << c.order;
  }
}

TEST(RemezTest, DesignThatDoesNotConvergeFailsAndLeavesTheFilterUndesigned) {
  CRemez_Filter f;
  double edges[] = {0, 0.2, 0.25, 0.5};
  double desired[] = {1, 0};
  ASSERT_EQ(f.CreateBandPass(20, edges, 2, desired), 1);
  // Copied, not kept as a pointer, so that the comparison after the failed design does not look at
  // the same memory twice.
  const std::vector<float> taps(f.GetCoefs(), f.GetCoefs() + f.GetNumCoefs());
  // This band-pass makes the exchange swap its extremal frequencies back and forth for all 250 iterations.
  double bandEdges[] = {0, 0.1, 0.15, 0.3, 0.35, 0.5};
  double bandGains[] = {0, 1, 0};
  double bandWeights[] = {10, 1, 10};
  EXPECT_EQ(f.CreateBandPass(19, bandEdges, 3, bandGains, bandWeights), 0);
  // A failed design leaves the old taps readable through GetCoefs, but FilterMe returns 0 as if
  // nothing had been designed. Callers must check the return value of CreateBandPass rather than
  // test GetCoefs for null.
  EXPECT_EQ(f.FilterMe(1.0f), 0.0f);
  EXPECT_EQ(std::vector<float>(f.GetCoefs(), f.GetCoefs() + f.GetNumCoefs()), taps);
}

TEST(RemezTest, CopiesOwnTheirDesign) {
  CRemez_Filter f;
  double edges[] = {0, 0.2, 0.25, 0.5};
  double desired[] = {1, 0};
  ASSERT_EQ(f.CreateBandPass(20, edges, 2, desired), 1);
  CRemez_Filter copy(f);
  // Different pointers show that the taps are duplicated; sharing them would tie the copy to the
  // original's lifetime and later changes.
  EXPECT_NE(copy.GetCoefs(), f.GetCoefs());
  // The first output for an input of 1 is the first tap, which comes out only if the copy has
  // taken over both the taps and the designed state.
  EXPECT_EQ(copy.FilterMe(1.0f), f.GetCoefs()[0]) << "the copy is designed";
  CRemez_Filter assigned;
  assigned = f;
  EXPECT_EQ(assigned.GetNumCoefs(), 21);
  EXPECT_EQ(assigned.FilterMe(1.0f), f.GetCoefs()[0]);
}

TEST(RemezClassicTest, AgreesWithTheDesignRoutineAndDoublesTheEdges) {
  CRemez_Filter f;
  double edges[] = {0, 0.2, 0.25, 0.5};
  double desired[] = {1, 0};
  ASSERT_EQ(f.CreateBandPass(20, edges, 2, desired), 1);

  ClassicRemez classic;
  std::vector<double> h(21, 99.0);
  // Half of the edges used above: the classic routine doubles the edges in the caller's array, as
  // the check after the call shows. Passing the same array to a second design would therefore
  // double them again.
  double halfScale[] = {0, 0.1, 0.125, 0.25};
  double weights[] = {1, 1};
  testing::internal::CaptureStdout();
  EXPECT_EQ(classic.remez_Parks(h.data(), 21, 2, halfScale, desired, weights, 1), 0);
  const std::vector<std::string> out = Lines(testing::internal::GetCapturedStdout());
  EXPECT_EQ(std::vector<double>(halfScale, halfScale + 4), (std::vector<double>{0, 0.2, 0.25, 0.5}));
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out[0].rfind("ITERATION  1: DEVIATION = ", 0), 0u) << out[0];

  // Symmetric, odd: nfcns = 11 values, the centre last; the same optimum as the design routine's.
  for (int n = 0; n < 11; ++n)
    EXPECT_NEAR(h[n], f.GetCoefs()[n], 2e-5) << n;
  for (int n = 11; n < 21; ++n)
    EXPECT_EQ(h[n], 99.0) << n;
}

TEST(RemezClassicTest, AntisymmetricOddDesignWritesATrailingZero) {
  ClassicRemez classic;
  // A Hilbert transformer of 31 taps: nfcns = 15, and the 16th value (the centre) is 0.
  std::vector<double> h(31, 99.0);
  // Doubled, these are 0.05 and 0.45. The band is symmetric about a quarter of the sampling rate,
  // which is what makes every second tap vanish.
  double edges[] = {0.025, 0.225};
  double desired[] = {1};
  double weights[] = {1};
  testing::internal::CaptureStdout();
  EXPECT_EQ(classic.remez_Parks(h.data(), 31, 1, edges, desired, weights, 3), 0);
  // The text is not needed; the call ends the capture, which has to happen before another one can
  // start.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(h[15], 0.0);
  for (int n = 0; n < 15; ++n)
    EXPECT_NE(h[n], 99.0) << n;
  for (int n = 16; n < 31; ++n)
    EXPECT_EQ(h[n], 99.0) << n;
  // Taps at even distances from the centre are 0; at odd distances k they approach 2 / (pi k).
  EXPECT_NEAR(std::fabs(h[14]), 2 / M_PI, 0.02);
  // h[14] is one step from the centre h[15], where 2 / pi is about 0.637, and h[13] is two steps
  // away, where the tap should vanish. The sign of h[14] is left open by the absolute value.
  EXPECT_NEAR(h[13], 0.0, 0.01);
}

TEST(RemezClassicTest, RefusesWhatItCannotDesign) {
  ClassicRemez classic;
  std::vector<double> h(21, 99.0);
  double desired[] = {1, 0};
  double weights[] = {1, 1};
  double beyond[] = {0, 1.0, 1.5, 2.0};
  testing::internal::CaptureStdout();
  // Edges far beyond half the sampling rate stretch the bands until the frequency grid no longer
  // fits, which returns -1 with a message. Too few taps or no band returns -2 below.
  EXPECT_EQ(classic.remez_Parks(h.data(), 21, 2, beyond, desired, weights, 1), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Too many sample points or too dense grid.\n");
  double edges[] = {0, 0.1, 0.125, 0.25};
  EXPECT_EQ(classic.remez_Parks(h.data(), 2, 2, edges, desired, weights, 1), -2);
  EXPECT_EQ(classic.remez_Parks(h.data(), 21, 0, edges, desired, weights, 1), -2);
  // The doubling of the edges therefore happens only after the request has passed these checks.
  EXPECT_EQ(edges[1], 0.1) << "a refused request leaves the edges";
  EXPECT_EQ(h, std::vector<double>(21, 99.0));
}

TEST(RemezClassicTest, PrintOutLengthUnitAndFloor) {
  struct Case {
    int N;
    int minPrint;
    double fs;
    size_t lines;
    const char* unit;
  };
  // The print-out has one row per frequency from 0 to half the rate, so a transform of 128 points
  // gives 65 rows. 301 taps do not fit in 128 and take the next power of two, 512, hence 257 rows.
  // The unit appears when a real sampling rate is given and is left out at a rate of 1.
  const Case cases[] = {
      {31, 128, 1.0, 65, ""},
      {301, 128, 250.0, 257, "Hz"},
      {31, 64, 1.0, 33, ""},
  };
  for (const Case& c : cases) {
    ClassicRemez classic;
    classic.m_minPrintLength = c.minPrint;
    // A pure delay to the centre tap: 0 dB everywhere, so the floor is -10.
    const int nfcns = (c.N + 1) / 2;
    // The array is addressed from 1, so h[0] is unused and nfcns + 1 entries are needed; for 31
    // taps the centre is h[16].
    std::vector<double> h(nfcns + 1, 0.0);
    h[nfcns] = 1.0;
    testing::internal::CaptureStdout();
    EXPECT_EQ(classic.dofft(h.data(), nfcns, c.N, 0, 1, c.fs), -10.0) << c.N;
    const std::vector<std::string> out = Lines(testing::internal::GetCapturedStdout());
    EXPECT_EQ(CountEnding(out, " deg"), c.lines) << c.N;
    // Stops the test before out[1] and out[3] are read from a print-out that is too short. The
    // first three lines are a heading, and the row for frequency 0 is out[3].
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(out[1], "RESULTING FREQUENCY RESPONSE");
    const std::string first = std::string("      0.0000") + c.unit + "     1.00000000    0.000 dB    0.000 deg";
    EXPECT_EQ(out[3], first) << c.N;
    EXPECT_EQ(out.back(), std::string(60, '*'));
  }
}

TEST(RemezClassicTest, FloorLiesTenDecibelsBelowTheLowestLevel) {
  ClassicRemez classic;
  // Taps {0.25, 0.5005, 0.25}: 0.5005 + 0.5 cos(2 pi f), lowest 0.0005 (-66 dB) at half the rate.
  const double h[] = {0, 0.25, 0.5005};
  testing::internal::CaptureStdout();
  // The floor is a multiple of ten below the lowest level: -66.021 dB gives -70, not -76, just as
  // 0 dB gives -10 in the test above.
  const double floor = classic.dofft(h, 2, 3, 0, 1, 1.0);
  const std::vector<std::string> out = Lines(testing::internal::GetCapturedStdout());
  EXPECT_EQ(floor, -70.0);
  EXPECT_EQ(CountEnding(out, " deg"), 65u);
  // Row 64, the last of the 65, is half the sampling rate, where the gain is 0.5005 - 0.5 =
  // 0.0005.
  EXPECT_NE(out[3 + 64].find("-66.021 dB"), std::string::npos) << out[3 + 64];
  EXPECT_EQ(classic.dofft(h, 2, 5000, 0, 1, 1.0), 0.0) << "beyond the print buffer";
}

}  // namespace
