// The reformatter's continuation with the newest record written straight into its inputs (EvalContinued)
// against the continuation from a formatted record (Eval), over montages with and without a window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "wavestore/model/rfmt.h"
#include "wavestore/model/sigrec.h"

namespace rfmtcontinued_test {

constexpr UINT kSamples = 64;
constexpr UINT kChannels = 4;
constexpr int kRecords = 12;

// Record r of a recording of four channels of noisy sines, zeros outside it (as the callers supply them).
std::unique_ptr<CFmtSigRec> MakeRecord(int r) {
  auto record = std::make_unique<CFmtSigRec>(kChannels, kSamples);
  for (UINT c = 0; c < kChannels; ++c) {
    for (UINT i = 0; i < kSamples; ++i) {
      const int n = r * static_cast<int>(kSamples) + static_cast<int>(i);
      const float value = r < 0 || r >= kRecords ? 0.0f
                                                 : std::sin(0.05f * static_cast<float>(n) * static_cast<float>(c + 1)) +
                                                       0.25f * std::sin(1.3f * static_cast<float>(n * n % 97));
      record->SetAt(c, i, value);
    }
  }
  CSDateTime time;
  time.SetValue(500.0 + r);
  record->SetTime(time);
  return record;
}

bool Build(CCReformater& rf, const std::vector<const char*>& formulas) {
  for (UINT c = 0; c < kChannels; ++c) rf.AddInput(("E" + std::to_string(c)).c_str(), "A2", kSamples, 256, 1, 1);
  rf.SetThreads(1);
  for (size_t i = 0; i < formulas.size(); ++i) rf.AddOutput(("O" + std::to_string(i)).c_str(), formulas[i]);
  return rf.Compile() != 0;
}

bool SameBits(const CFmtSigRec& a, const CFmtSigRec& b) {
  if (a.GetNumChannels() != b.GetNumChannels()) return false;
  const double ta = a.GetTime().GetValue(), tb = b.GetTime().GetValue();
  if (std::memcmp(&ta, &tb, sizeof ta) != 0) return false;
  for (UINT c = 0; c < a.GetNumChannels(); ++c) {
    if (a.GetNumSamples(c) != b.GetNumSamples(c) ||
        std::memcmp(a.GetAt(c), b.GetAt(c), sizeof(float) * a.GetNumSamples(c)) != 0)
      return false;
  }
  return true;
}

// Montages as the display file compiles them: differences, a reference used twice, display filters in a
// chain, a window of records (FIR) and an input left out.
TEST(RfmtContinued, NewestRecordWrittenIntoTheInputsGivesTheContinuationsValues) {
  const std::vector<std::vector<const char*>> montages = {
      {"E0-E1", "E1-E2", "E2-E3"},
      {"IIR(IIR(IIR(E0-E1,2,2,0.5,0),1,2,0,70),4,5,48,52)", "IIR(E2,1,2,0,30)", "E3"},
      {"FIR(E1,1,31,0,30)", "E0-FIR(E3,2,31,0.5,0)"},
      {"E2*2-E0"},
  };
  for (const auto& formulas : montages) {
    CCReformater plain, straight;
    ASSERT_TRUE(Build(plain, formulas)) << formulas[0] << ": " << plain.GetCompileError();
    ASSERT_TRUE(Build(straight, formulas)) << formulas[0];
    std::vector<UINT> channels, counts;
    straight.GetNewestInputs(channels, counts);
    ASSERT_FALSE(channels.empty());
    ASSERT_EQ(channels.size(), counts.size());
    for (size_t k = 0; k < channels.size(); ++k) {
      EXPECT_LT(channels[k], kChannels);
      EXPECT_EQ(counts[k], kSamples);
    }
    std::vector<std::unique_ptr<CFmtSigRec>> records;
    const int first = plain.GetFirstRecOfs(), last = plain.GetLastRecOfs();
    for (int r = first; r < kRecords + last; ++r) records.push_back(MakeRecord(r));
    const auto at = [&](int r) { return records[static_cast<size_t>(r - first)].get(); };
    std::unique_ptr<CFmtSigRec> expected(plain.CreateCompatibleFmtCapturon());
    std::unique_ptr<CFmtSigRec> got(straight.CreateCompatibleFmtCapturon());
    std::vector<CFmtSigRec*> window;
    for (int k = first; k <= last; ++k) window.push_back(at(k));
    plain.Eval(window.data(), expected.get(), 1);
    straight.Eval(window.data(), got.get(), 1);
    for (int r = 1; r < kRecords; ++r) {
      CFmtSigRec* newest = at(r + last);
      plain.Eval(&newest, expected.get(), 0);
      const bool done = straight.EvalContinued(
          [&](float* const* to, CSDateTime& time) {
            for (size_t k = 0; k < channels.size(); ++k)
              std::memcpy(to[k], newest->GetAt(channels[k]), sizeof(float) * counts[k]);
            time = newest->GetTime();
            return true;
          },
          got.get());
      ASSERT_TRUE(done);
      ASSERT_TRUE(SameBits(*expected, *got)) << formulas[0] << ", record " << r;
    }
    // A fill that fails computes nothing: the output keeps what it had.
    std::unique_ptr<CFmtSigRec> before(straight.CreateCompatibleFmtCapturon());
    *before = *got;
    EXPECT_FALSE(straight.EvalContinued([](float* const*, CSDateTime&) { return false; }, got.get()));
    EXPECT_TRUE(SameBits(*before, *got)) << formulas[0];
  }
}

}  // namespace rfmtcontinued_test
