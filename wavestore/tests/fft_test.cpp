// FFT records and the factory: layout, the transform against a plain DFT, tapers, preprocessing, epochs
// that span records, the epoch range.
#include "wavestore/files/fft.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

#include "montagetest.h"
#include "wavestore/model/sigrec.h"

using namespace wstest;

namespace {

using FftTest = ReportCounting;
const double kPi = 3.14159265358979323846;

// sum over j of x(j) e^(sign 2 pi i j k / n).
std::complex<double> Dft(const std::vector<std::complex<double>>& x, size_t k, int sign) {
  std::complex<double> sum = 0;
  for (size_t j = 0; j < x.size(); ++j) sum += x[j] * std::polar(1.0, sign * 2 * kPi * double(j * k) / double(x.size()));
  return sum;
}

TEST_F(FftTest, RecordLayoutFollowsEpochAndFrequencies) {
  const WORD frequencies[] = {256, 128};
  CFftRec rec(2.0, 2, frequencies);
  EXPECT_EQ(rec.GetNumChannels(), 2u);
  EXPECT_EQ(rec.GetNumFreq(0), 256u);
  EXPECT_EQ(rec.GetNumFreq(1), 128u);
  EXPECT_EQ(rec.GetMaxNumFreq(), 256u);
  EXPECT_FLOAT_EQ(rec.GetMaxFreq(0), 128.0f);
  EXPECT_FLOAT_EQ(rec.GetDeltaFreq(0), 0.5f);
  EXPECT_FLOAT_EQ(rec.GetDeltaFreq(1), 0.5f);
  EXPECT_EQ(rec.GetAt(1) - rec.GetAt(0), 256);
  EXPECT_EQ(rec.GetAt(1, 127).Real(), 0.0f);
  EXPECT_EQ(Reports(), 0);
  EXPECT_EQ(rec.GetAt(1, 128).Real(), 0.0f);
  EXPECT_EQ(rec.GetAt(2), nullptr);
  EXPECT_EQ(Reports(), 2);

  CFftFactory factory(2.0, 0, 0);
  factory.AddChannel(3, 256);
  EXPECT_EQ(factory.GetFftLen(0), 512u);
  EXPECT_EQ(factory.GetSigChannel(0), 3u);
  EXPECT_EQ(Reports(), 2);
  CFftFactory odd(1.5, 0, 0);
  odd.AddChannel(0, 256);  // 384 points
  EXPECT_EQ(Reports(), 3);
  EXPECT_EQ(LastUnit(), "Fft");

  // Assignment: another layout is rebuilt, the same layout takes time, epoch length and values.
  CFftRec other;
  rec.GetAt(1)[5] = CComplex(1, 2);
  other = rec;
  EXPECT_EQ(other.GetNumFreq(1), 128u);
  EXPECT_EQ(other.GetAt(1, 5).Imag(), 2.0f);
  const WORD same[] = {256, 128};
  CFftRec target(2.0, 2, same);
  CComplex* before = target.GetAt(0);
  rec.SetTime(CSDateTime(2020, 1, 2, 3, 4, 5, 0));
  target = rec;
  EXPECT_EQ(target.GetAt(0), before);
  EXPECT_EQ(target.GetAt(1, 5).Real(), 1.0f);
  EXPECT_TRUE(target.GetTime() == rec.GetTime());
  other.Destroy();
  EXPECT_EQ(other.GetNumChannels(), 0u);
  EXPECT_EQ(other.GetEpochLen(), 0.0);

  // 128 channels of 512 values hold more than 65,535 values: each channel keeps its own place.
  std::vector<WORD> many(128, 1024);
  CFftRec large(1.0, 128, many.data());
  EXPECT_EQ(large.GetAt(127) - large.GetAt(0), 127 * 512);
  large.GetAt(127)[511] = CComplex(7);
  EXPECT_EQ(large.GetAt(127, 511).Real(), 7.0f);
  EXPECT_EQ(large.GetAt(0, 0).Real(), 0.0f);
}

TEST_F(FftTest, TransformsAgreeWithAPlainDft) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> value(-1.0f, 1.0f);
  const unsigned n = 64;
  std::vector<float> real(n);
  for (float& v : real) v = value(random);
  std::vector<std::complex<double>> x(real.begin(), real.end());

  // RealFft (from 1): F(0), F(n/2), then F(k) with the positive exponent.
  std::vector<float> packed(n + 1);
  std::copy(real.begin(), real.end(), packed.begin() + 1);
  CFftFactory::RealFft(packed.data(), n, 1);
  EXPECT_NEAR(packed[1], Dft(x, 0, 1).real(), 1e-4);
  EXPECT_NEAR(packed[2], Dft(x, n / 2, 1).real(), 1e-4);
  for (unsigned k = 1; k < n / 2; ++k) {
    EXPECT_NEAR(packed[2 * k + 1], Dft(x, k, 1).real(), 1e-4) << k;
    EXPECT_NEAR(packed[2 * k + 2], Dft(x, k, 1).imag(), 1e-4) << k;
  }
  CFftFactory::RealFft(packed.data(), n, -1);
  for (unsigned j = 0; j < n; ++j) EXPECT_NEAR(packed[j + 1], real[j] * n / 2, 1e-3) << j;

  // ComplexFft (from 1) in both directions.
  std::vector<std::complex<double>> z(n / 2);
  std::vector<float> interleaved(n + 1);
  for (unsigned j = 0; j < n / 2; ++j) {
    z[j] = {real[2 * j], real[2 * j + 1]};
    interleaved[2 * j + 1] = real[2 * j];
    interleaved[2 * j + 2] = real[2 * j + 1];
  }
  for (int sign : {1, -1}) {
    std::vector<float> data = interleaved;
    CFftFactory::ComplexFft(data.data(), n / 2, sign);
    for (unsigned k = 0; k < n / 2; ++k) {
      EXPECT_NEAR(data[2 * k + 1], Dft(z, k, sign).real(), 1e-4) << sign << " " << k;
      EXPECT_NEAR(data[2 * k + 2], Dft(z, k, sign).imag(), 1e-4) << sign << " " << k;
    }
  }

  // Fft: scale times the negative-exponent DFT, no Nyquist term.
  std::vector<float> data = real;
  CFftFactory::Fft(data.data(), n, 0.5f);
  EXPECT_NEAR(data[0], 0.5 * Dft(x, 0, -1).real(), 1e-4);
  EXPECT_EQ(data[1], 0.0f);
  for (unsigned k = 1; k < n / 2; ++k) {
    EXPECT_NEAR(data[2 * k], 0.5 * Dft(x, k, -1).real(), 1e-4) << k;
    EXPECT_NEAR(data[2 * k + 1], 0.5 * Dft(x, k, -1).imag(), 1e-4) << k;
  }
}

// One channel at 256 Hz over two records of 256 samples each, filled by `signal` (time in seconds).
template <class Signal>
void FillFftRecords(CFmtSigRec* records[2], Signal signal) {
  for (int r = 0; r < 2; ++r)
    for (UINT j = 0; j < 256; ++j) records[r]->GetAt(0)[j] = static_cast<float>(signal((r * 256 + j) / 256.0));
}

TEST_F(FftTest, TransformOfSinesAndConstants) {
  CFmtSigRec first(1, 256u), second(1, 256u);
  CFmtSigRec* records[] = {&first, &second};
  first.SetTime(CSDateTime(2021, 5, 6, 7, 8, 9, 0));

  CFftFactory rectangular(1.0, 0, 0);
  rectangular.AddChannel(0, 256);
  std::unique_ptr<CFftRec> out(rectangular.CreateCompatibleFftRec());
  ASSERT_NE(out, nullptr);
  // Amplitude 3 at 10 Hz (bin 10 of 1-second epochs), plus 2 at zero frequency.
  FillFftRecords(records, [](double t) { return 2 + 3 * std::sin(2 * kPi * 10 * t); });
  rectangular.Transform(0.25, records, *out);
  EXPECT_TRUE(out->GetTime() == first.GetTime() + CSTimeSpan(0.25));
  EXPECT_NEAR(out->GetAt(0, 0).Real(), 2.0, 1e-4);
  EXPECT_EQ(out->GetAt(0, 0).Imag(), 0.0f);
  EXPECT_NEAR(out->GetAt(0, 10).Abs(), 1.5, 1e-4);
  EXPECT_NEAR(out->GetAt(0, 11).Abs(), 0.0, 1e-4);

  // A constant with the mean or trend removed: zeros only without a taper.
  FillFftRecords(records, [](double) { return 5.0; });
  for (UINT preprocessing : {1u, 2u}) {
    for (UINT taper : {0u, 2u}) {
      CFftFactory factory(1.0, preprocessing, taper);
      factory.AddChannel(0, 256);
      std::unique_ptr<CFftRec> rec(factory.CreateCompatibleFftRec());
      factory.Transform(0, records, *rec);
      float largest = 0;
      for (UINT k = 0; k < rec->GetNumFreq(0); ++k) largest = std::max(largest, rec->GetAt(0, k).Abs());
      if (taper == 0)
        EXPECT_LT(largest, 1e-4) << preprocessing;
      else
        EXPECT_GT(largest, 0.1) << preprocessing;
    }
  }
  EXPECT_EQ(Reports(), 0);
}

TEST_F(FftTest, AnEpochContinuesInTheNextRecord) {
  CFmtSigRec first(1, 256u), second(1, 256u);
  CFmtSigRec* records[] = {&first, &second};
  FillFftRecords(records, [](double t) { return t * 256; });  // sample index
  CFftFactory factory(0.125, 0, 0);                  // 32 points
  factory.AddChannel(0, 256);
  std::unique_ptr<CFftRec> out(factory.CreateCompatibleFftRec());
  // Starting at sample 240: 16 from record 0, then samples 0 .. 15 of record 1 (256 .. 271): their sum is
  // the zero-frequency value times 32.
  factory.Transform(240 / 256.0, records, *out);
  double expected = 0;
  for (int j = 240; j < 272; ++j) expected += j;
  EXPECT_NEAR(out->GetAt(0, 0).Real() * 32, expected, 1e-2);
  EXPECT_EQ(Reports(), 0);
  // A start past the first record is reported; the channel is left 0.
  factory.Transform(1.5, records, *out);
  EXPECT_EQ(Reports(), 1);
  EXPECT_EQ(out->GetAt(0, 0).Real(), 0.0f);
}

TEST_F(FftTest, TapersAndEpochRanges) {
  CFftFactory factory(10.0, 0, 1);
  factory.AddChannel(0, 1);  // 10 points: not a power of two, but the window is made
  const float* w = factory.GetTaperWin(0);
  ASSERT_NE(w, nullptr);
  const float expected[] = {0.5f, 1, 1, 1, 1, 1, 1, 1, 1, 0.5f};
  for (int i = 0; i < 10; ++i) EXPECT_NEAR(w[i], expected[i], 1e-6) << i;
  EXPECT_EQ(Reports(), 1);

  struct Case {
    WORD low, high;
    BOOL result;
    double minimum, maximum;
  } cases[] = {{64, 256, TRUE, 1, 8}, {1, 128, FALSE, 0, 0}, {4, 256, TRUE, 16, 16}, {0, 256, FALSE, 0, 0}};
  for (const Case& c : cases) {
    double minimum = -1, maximum = -1;
    EXPECT_EQ(CFftFactory::GetEpochRange(0, c.low, c.high, &minimum, &maximum), c.result) << c.low;
    EXPECT_DOUBLE_EQ(minimum, c.minimum) << c.low;
    EXPECT_DOUBLE_EQ(maximum, c.maximum) << c.low;
  }
}

}  // namespace
