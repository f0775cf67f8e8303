// The FFT of formatted records: when FFTs come and where they start, the section limit and offset, the
// buffer's bound, the reformatting window and its history across sections, and the broken calling rules.
#include "workbench/csa/fmtfft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assertcounter.h"
#include "csatest.h"
#include "wavestore/files/fft.h"
#include "wavestore/model/filter.h"
#include "wavestore/model/reformmtg.h"

using namespace spectraltest;

namespace {

const std::vector<std::string> kFmtFft{"FmtFft"};

// The FFT record transformed directly from the source's records, starting at the given second.
std::unique_ptr<CFftRec> Direct(const SignalSource& source, double epoch, double start) {
  CFftFactory factory(epoch, 0, 0);
  factory.AddChannel(0, 256);
  const double d = source.RecordDuration();
  const long first = static_cast<long>(std::floor(start / d + 1e-9));
  std::vector<std::unique_ptr<CFmtSigRec>> records;
  std::vector<CFmtSigRec*> pointers;
  for (long r = first; r <= first + static_cast<long>(std::ceil(epoch / d)) + 1; ++r) {
    records.push_back(source.Make(r));
    pointers.push_back(records.back().get());
  }
  std::unique_ptr<CFftRec> out(factory.CreateCompatibleFftRec());
  factory.Transform(start - first * d, pointers.data(), *out);
  return out;
}

struct Timing {
  const char* name;
  double epoch, restart, offset, length;
  std::vector<std::vector<double>> starts;  // per appended record, the starts of the FFTs it completes
};

// Records of 1 s: 256 samples at 256 Hz.
TEST(FmtFftFactory, FftsComeWhenTheirRecordsAreBufferedAndStartWhereTheyShould) {
  const Montage m = MakeMontage(256, {256}, 256);
  ASSERT_EQ(m.recording->GetSamplesRecord(), 256u);
  const SignalSource source(m.recording, {{{10, 3.0, 0.2}, {4, 17.5, 1.0}}});
  const UINT channel = 0;
  const Timing cases[] = {
      {"restart 1 s", 2, 1, 0, -1, {{}, {0}, {1}, {2}, {3}}},
      {"restart 0.5 s", 2, 0.5, 0, -1, {{}, {0}, {0.5, 1.0}, {1.5, 2.0}, {2.5, 3.0}}},
      {"section of 3 s", 2, 1, 0, 3, {{}, {0}, {1}, {}, {}}},
      {"section of 0 s", 2, 1, 0, 0, {{}, {}, {}, {}, {}}},
      {"offset 0.25 s", 1, 1, 0.25, -1, {{}, {0.25}, {1.25}, {2.25}}},
  };
  for (const Timing& c : cases) {
    SCOPED_TRACE(c.name);
    CFmtFftFactory factory(c.epoch, c.restart, 0, 0, m.recording, nullptr, 1, &channel);
    factory.NewSection(c.offset, c.length);
    std::unique_ptr<CFftRec> out(factory.CreateCompatibleFftRec());
    for (size_t r = 0; r < c.starts.size(); ++r) {
      SCOPED_TRACE(r);
      EXPECT_EQ(factory.Append(source.Make(static_cast<long>(r)).get()), 1);
      std::vector<double> starts;
      while (factory.Retrieve(out.get())) {
        starts.push_back(SecondsOf(out->GetTime()));
        // The samples are those of the recording from that start on.
        const std::unique_ptr<CFftRec> direct = Direct(source, c.epoch, starts.back());
        for (UINT k = 0; k < out->GetNumFreq(0); ++k) {
          ASSERT_NEAR(out->GetAt(0, k).Real(), direct->GetAt(0, k).Real(), 1e-4) << k;
          ASSERT_NEAR(out->GetAt(0, k).Imag(), direct->GetAt(0, k).Imag(), 1e-4) << k;
        }
      }
      ASSERT_EQ(starts.size(), c.starts[r].size());
      for (size_t i = 0; i < starts.size(); ++i) EXPECT_NEAR(starts[i], c.starts[r][i], 1e-6);
    }
  }
}

TEST(FmtFftFactory, TheBufferHoldsAnEpochAndOneRecord) {
  const Montage m = MakeMontage(256, {256});
  const SignalSource source(m.recording, {{{1, 5, 0}}});
  const UINT channel = 0;
  for (double restart : {0.25, 0.5, 1.5, 2.0}) {
    SCOPED_TRACE(restart);
    CFmtFftFactory factory(2.0, restart, 1, 2, m.recording, nullptr, 1, &channel);
    EXPECT_EQ(factory.GetBufferSize(), 9u);  // 2 s of 0.25 s records, and one
    factory.NewSection(0.1, -1);
    CFftRec out;
    int ffts = 0;
    for (long r = 0; r < 40; ++r) {
      factory.Append(source.Make(r).get());
      while (factory.Retrieve(&out)) ++ffts;
      ASSERT_LE(factory.GetBufferFill(), 9u);
    }
    // 10 s of records: the windows that fit from 0.1 s on.
    EXPECT_EQ(ffts, static_cast<int>(std::floor((10.0 - 0.1 - 2.0) / restart + 1e-9)) + 1);
  }
}

// Reformatted montages on two channels at 256 Hz: a FIR (records of 64 samples) that reads one record on
// each side, and an IIR (records of 1 s) that only looks back. Nothing is reported after they are made.
class FmtFftReformatted : public testing::Test {
 protected:
  void SetUp() override {
    m_firMontage = MakeMontage(256, {256, 256});
    m_fir = AddFirMontage(m_firMontage.recording);
    ASSERT_NE(m_fir, nullptr);
    m_iirMontage = MakeMontage(256, {256, 256}, 256);
    CFilter lowPass;
    lowPass.SetFilterType(1);
    lowPass.Add(256, 0, "", 1, 2, 0, 30);
    m_iir = m_iirMontage.recording->CreateReformatedMontage();
    ASSERT_EQ(m_iir->AddChannel("X", lowPass.GetFilteredFormula("E0-E1", 256, 1, "X"), 0), 1);
    m_reports.emplace();
  }
  void TearDown() override {
    if (m_reports) {
      EXPECT_EQ(m_reports->Units(), std::vector<std::string>{});
    }
  }

  Montage m_firMontage, m_iirMontage;
  CReformatedMontage* m_fir = nullptr;
  CReformatedMontage* m_iir = nullptr;
  std::optional<wbtest::AssertCounter> m_reports;
};

TEST_F(FmtFftReformatted, AWindowOfThreeRecordsFillsFirstAndTheHistoryRunsOnAcrossSections) {
  const SignalSource source(m_firMontage.recording, {{{10, 3.0, 0}}});
  const UINT channel = 0;
  CFmtFftFactory factory(0.25, 0.25, 0, 0, m_fir, nullptr, 1, &channel);
  ASSERT_EQ(factory.GetFirstRecOfs(), -1);
  ASSERT_EQ(factory.GetLastRecOfs(), 1);
  factory.NewSection(0, -1);
  CFftRec out;
  std::vector<int> results;
  std::vector<double> starts;
  const auto append = [&](long r) {
    results.push_back(factory.Append(source.Make(r).get()));
    while (factory.Retrieve(&out)) starts.push_back(SecondsOf(out.GetTime()));
  };
  for (long r = 0; r < 4; ++r) append(r);
  EXPECT_EQ(results, (std::vector<int>{0, 0, 1, 1}));
  // Each output is the record before the newest.
  EXPECT_EQ(starts, (std::vector<double>{0.25, 0.5}));

  // A later section: the look-ahead record's output belongs to the former section; the buffer starts
  // with the first record handed in the new one.
  factory.NewSection(0, -1);
  results.clear();
  starts.clear();
  for (long r = 40; r < 43; ++r) append(r);
  EXPECT_EQ(results, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(starts, (std::vector<double>{10.0, 10.25}));
}

TEST_F(FmtFftReformatted, AWindowThatOnlyLooksBackIsNotFilledAgainInALaterSection) {
  const SignalSource source(m_iirMontage.recording, {{{10, 3.0, 0}}});
  const UINT channel = 0;
  CFmtFftFactory factory(1.0, 1.0, 0, 0, m_iir, nullptr, 1, &channel);
  ASSERT_LT(factory.GetFirstRecOfs(), 0);
  ASSERT_EQ(factory.GetLastRecOfs(), 0);
  const int window = 1 - factory.GetFirstRecOfs();
  factory.NewSection(0, -1);
  CFftRec out;
  for (int r = 0; r < window; ++r) {
    EXPECT_EQ(factory.Append(source.Make(r).get()), r + 1 == window ? 1 : 0);
    while (factory.Retrieve(&out)) {
    }
  }
  factory.NewSection(0, -1);
  EXPECT_EQ(factory.Append(source.Make(40).get()), 1);
  ASSERT_EQ(factory.Retrieve(&out), 1);
  EXPECT_DOUBLE_EQ(SecondsOf(out.GetTime()), 40.0);
}

TEST(FmtFftFactory, BrokenCallingRulesAreReported) {
  const Montage m = MakeMontage(256, {256});
  const SignalSource source(m.recording, {{{1, 5, 0}}});
  const UINT channel = 0;
  {
    wbtest::AssertCounter reports;
    CFmtFftFactory factory;
    EXPECT_EQ(factory.Create(1.0, 0.0, 0, 0, m.recording, nullptr, 1, &channel), 0);
    EXPECT_EQ(factory.Create(1.0, 3.0, 0, 0, m.recording, nullptr, 1, &channel), 0);
    EXPECT_EQ(reports.Units(), (std::vector<std::string>{"FmtFft", "FmtFft"}));
    // Not set up: a record is refused without touching anything.
    EXPECT_EQ(factory.Append(source.Make(0).get()), 0);
    EXPECT_EQ(factory.CreateCompatibleFftRec(), nullptr);
  }
  CFmtFftFactory factory(0.25, 0.25, 0, 0, m.recording, nullptr, 1, &channel);
  {
    wbtest::AssertCounter reports;
    factory.NewSection(0.25, -1);  // not below the record duration
    EXPECT_EQ(reports.Units(), kFmtFft);
  }
  factory.NewSection(0, -1);
  ASSERT_EQ(factory.Append(source.Make(0).get()), 1);
  {
    // An FFT is pending: appending and a new section are reported, and the FFT stays.
    wbtest::AssertCounter reports;
    factory.Append(source.Make(1).get());
    factory.NewSection(0, -1);
    EXPECT_EQ(reports.Units(), (std::vector<std::string>{"FmtFft", "FmtFft"}));
    EXPECT_EQ(factory.Retrieve(nullptr), 0);
    EXPECT_EQ(reports.Units(), (std::vector<std::string>{"FmtFft", "FmtFft", "FmtFft"}));
  }
  CFftRec out;
  EXPECT_EQ(factory.Retrieve(&out), 1);
  EXPECT_DOUBLE_EQ(SecondsOf(out.GetTime()), 0.0);
  EXPECT_EQ(factory.Retrieve(&out), 1);
  EXPECT_EQ(factory.Retrieve(&out), 0);
}

}  // namespace
