/*
 * Tests the closed form FIR design from its coefficients to the text file it writes. A probe
 * subclass shows the coefficients and the peak, and can run the response step on coefficients
 * given by a test. The response is c[0] + 2 * (sum of c[n] cos(n w)), divided by its maximum where
 * that exceeds 1, so expected values can be worked by hand. Reported preconditions add up in a
 * counter that is made before the objects it watches.
 */
#include "workbench/display/fircloseform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "platform/base/paths.h"
#include "testsupport/tempfolder.h"

namespace {

// The design with its coefficients and peak in view, and its response step run on coefficients of the
// test's own.
class FirProbe : public CFirCloseForm {
 public:
  using CFirCloseForm::CFirCloseForm;
  const std::vector<float>& Coefficients() const { return m_coeff; }
  float Peak() const { return m_peak; }
  void RespondTo(const std::vector<float>& coefficients) {
    m_coeff = coefficients;
    FreqResp();
  }
};

struct DesignCase {
  const char* what;
  int type;
  int order;
  float fs;
  float f1;
  float f2;
  std::vector<float> coefficients;  // expected c[0], c[1], ... (empty: not checked)
  float peak;                       // the unscaled maximum, at least 1
  // At 256 Hz the 128 points lie 1 Hz apart, so a point's number is also its frequency.
  std::vector<std::pair<unsigned, float>> response;  // point, expected value
  float tolerance;
};

TEST(FirCloseForm, DesignsAgainstTheirWorkedNumbers) {
  // For the low pass, 0.61102 + 2 * 0.19449 cos(w) gives 1.0 at 0 Hz, 0.61102 at 64 Hz, where the
  // cosine is 0, and 0.22215 at 127 Hz. The high pass has 1 - 0.61102 in the centre and the side
  // coefficient negated. The band stop's 0.9937 is 1 / 1.0063, a response of 1 after scaling.
  const DesignCase cases[] = {
      {"low pass M = 1 at 256 Hz, edge 64", 1, 1, 256, 0, 64, {0.61102f, 0.19449f, 0}, 1.0f,
       {{0, 1.0f}, {64, 0.61102f}, {127, 0.22215f}}, 5e-6f},
      {"high pass M = 1 at 256 Hz, edge 64", 2, 1, 256, 64, 128, {0.38898f, -0.19449f, 0}, 1.0f,
       {{0, 0.0f}, {64, 0.38898f}, {127, 0.77785f}}, 5e-6f},
      {"band stop 10 to 30 Hz of order 63 at 256 Hz", 4, 63, 256, 10, 30, {}, 1.0063f,
       {{20, 0.0f}, {0, 0.9937f}, {60, 0.9937f}}, 1e-4f},
      {"band pass 10 to 30 Hz of order 63 at 256 Hz", 3, 63, 256, 10, 30, {}, 1.0063f,
       {{20, 0.9938f}, {0, 0.0f}, {60, 0.0f}}, 1e-4f},
  };
  for (const DesignCase& c : cases) {
    wbtest::AssertCounter asserts;
    const FirProbe fir(c.type, c.order, c.fs, c.f1, c.f2);
    EXPECT_TRUE(asserts.Units().empty()) << c.what;
    ASSERT_EQ(fir.GetNumFreqs(), 128u) << c.what;
    ASSERT_EQ(fir.Coefficients().size(), static_cast<size_t>(2 * c.order + 1)) << c.what;
    for (size_t i = 0; i < c.coefficients.size(); ++i)
      EXPECT_NEAR(fir.Coefficients()[i], c.coefficients[i], c.tolerance) << c.what << ", c[" << i << "]";
    EXPECT_NEAR(fir.Peak(), c.peak, 1e-4f) << c.what;
    for (const auto& [point, value] : c.response)
      EXPECT_NEAR(fir.GetFreqResponseAt(point), value, c.tolerance) << c.what << " at " << point << " Hz";
    float maximum = -1;
    for (unsigned i = 0; i < fir.GetNumFreqs(); ++i) maximum = std::max(maximum, fir.GetFreqResponseAt(i));
    // With a peak of 1 nothing is scaled and the maximum may be lower: the high pass reaches
    // 0.77785 at its last point.
    if (c.peak > 1.0f) {
      EXPECT_NEAR(maximum, 1.0f, 1e-6f) << c.what << ": scaled to a maximum of 1";
    }
  }
}

TEST(FirCloseForm, TheOutermostCoefficientIsZeroForEveryOrder) {
  for (int order = 1; order <= 63; ++order) {
    for (int type = 1; type <= 4; ++type) {
      const FirProbe fir(type, order, 512, type == 1 ? 0.0f : 20.0f, type == 2 ? 256.0f : 70.0f);
      // For order 1 this is c[2]; its neighbour c[1] must not be 0, so the zero is confined to the
      // end.
      EXPECT_EQ(fir.Coefficients()[2 * order], 0.0f) << "type " << type << ", order " << order;
      EXPECT_NE(fir.Coefficients()[2 * order - 1], 0.0f) << "type " << type << ", order " << order;
    }
  }
}

TEST(FirCloseForm, APeakAboveOneDividesTheWholeResponse) {
  FirProbe fir(1, 1, 256, 0, 64);
  // 0.51 + 2 * 0.255 cos(w): 1.02 at 0 Hz.
  fir.RespondTo({0.51f, 0.255f, 0.0f});
  EXPECT_FLOAT_EQ(fir.Peak(), 1.02f);
  EXPECT_FLOAT_EQ(fir.GetFreqResponseAt(0), 1.0f);
  EXPECT_FLOAT_EQ(fir.GetFreqResponseAt(64), 0.51f / 1.02f);
  // A peak at or below 1 leaves the response as computed.
  fir.RespondTo({0.25f, 0.125f, 0.0f});
  // The peak is found anew in each run, so the 1.02 from before is gone, and it stays at 1
  // although the actual maximum is 0.5.
  EXPECT_EQ(fir.Peak(), 1.0f);
  EXPECT_FLOAT_EQ(fir.GetFreqResponseAt(0), 0.5f);
}

TEST(FirCloseForm, FailedPreconditionsReportAndGoOn) {
  wbtest::AssertCounter asserts;
  const FirProbe badType(5, 8, 256, 10, 30);
  // The constructor's check and the coefficients' both report; the coefficients stay 0.
  EXPECT_EQ(asserts.Units(), (std::vector<std::string>{"FirCloseForm", "FirCloseForm"}));
  for (unsigned i = 0; i < badType.GetNumFreqs(); ++i) ASSERT_EQ(badType.GetFreqResponseAt(i), 0.0f) << i;

  // Order 64 is reported once, yet the design goes on with 2 * 64 + 1 = 129 coefficients and still
  // acts as a low pass.
  const FirProbe badOrder(1, 64, 256, 0, 30);
  EXPECT_EQ(asserts.Units().size(), 3u);
  EXPECT_EQ(badOrder.Coefficients().size(), 129u);
  EXPECT_NEAR(badOrder.GetFreqResponseAt(0), 1.0f, 0.01f);
  EXPECT_NEAR(badOrder.GetFreqResponseAt(60), 0.0f, 0.01f);

  const FirProbe badEdges(3, 8, 256, 30, 10);
  EXPECT_EQ(asserts.Units().size(), 4u);

  // Beyond the last point: reported, 0, nothing read outside the response.
  EXPECT_EQ(badOrder.GetFreqResponseAt(128), 0.0f);
  EXPECT_EQ(badOrder.GetFreqResponseAt(0xFFFFFFFFu), 0.0f);
  EXPECT_EQ(asserts.Units().size(), 6u);

  // No order and no rate: no taps beside the centre and no points, nothing outside an array.
  const FirProbe noOrder(1, -3, -256, 0, 30);
  EXPECT_EQ(noOrder.GetNumFreqs(), 0u);
  EXPECT_EQ(noOrder.Coefficients().size(), 1u);
}

TEST(FirCloseForm, WritesItsResponseAsTextOnTheRatesGrid) {
  testsupport::TempFolder folder;
  char previous[1024] = {};
  ASSERT_GT(GetCurrentDirectory(sizeof previous, previous), 0u);
  // WriteFreqResp takes no path and writes to the current directory, so the test moves into its
  // own folder.
  ASSERT_TRUE(SetCurrentDirectory(folder.path().c_str()));
  const FirProbe fir(1, 4, 25, 0, 5);
  EXPECT_EQ(fir.GetNumFreqs(), 12u);
  fir.WriteFreqResp();
  // Goes back before the checks, because a failing ASSERT leaves the test at once.
  SetCurrentDirectory(previous);

  const std::string text = testsupport::ReadBytes(folder / "H(F1).TXT");
  std::vector<std::string> lines;
  for (size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  ASSERT_EQ(lines.size(), 12u);
  for (unsigned i = 0; i < 12; ++i) {
    double frequency = 0, value = 0;
    ASSERT_EQ(std::sscanf(lines[i].c_str(), "%lf, %lf", &frequency, &value), 2) << lines[i];
    // The 12 points are 25 / (2 * 12) = 1.041667 Hz apart, so point 11 lies at 11.458333 Hz.
    EXPECT_NEAR(frequency, i * 25.0 / 24.0, 1e-5) << "point " << i;
    EXPECT_NEAR(value, fir.GetFreqResponseAt(i), 1e-7) << "point " << i;
  }
  char first[64];
  std::snprintf(first, sizeof first, "%15.8f, %15.8e", 0.0, static_cast<double>(fir.GetFreqResponseAt(0)));
  EXPECT_EQ(lines[0], first);
}

}  // namespace
