#include <cmath>
#include <memory>
#include <vector>

#include "montagefixture.h"
#include "montagetest.h"
#include "wavestore/model/filter.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/rfmt.h"
#include "wavestore/model/sigrec.h"

using namespace wstest;

namespace {

// C3 and C4 against A2 at 256 Hz, 64 samples per record. Three filters for 256 Hz traces: an IIR low-pass,
// an FIR high-pass and an empty one.
class MontageCompile : public ReportCounting {
 protected:
  void SetUp() override {
    FillPhysicalMontage(physical_);
    recording_ = physical_.CreateRecordingMontage();
    recording_->SetBaseFrequency(256);
    recording_->AddChannel("C3", "A2", 1, 1, 256, 0, 0, "");
    recording_->AddChannel("C4", "A2", 1, 1, 256, 0, 0, "");
    lowPass_.SetFilterType(1);
    lowPass_.Add(256, 0, "", 1, 2, 0, 30);
    highPass_.SetFilterType(2);
    highPass_.Add(256, 0, "", 2, 31, 1, 128);
  }

  // The outputs of a compiled reformatter for one record, computed over a full window of a test signal.
  static std::vector<float> Evaluate(CCReformater& compiled) {
    const int first = compiled.GetFirstRecOfs(), count = compiled.GetLastRecOfs() - first + 1;
    std::vector<std::unique_ptr<CFmtSigRec>> window;
    std::vector<CFmtSigRec*> records;
    for (int r = 0; r < count; ++r) {
      window.push_back(std::make_unique<CFmtSigRec>(2, 64));
      for (UINT c = 0; c < 2; ++c)
        for (UINT i = 0; i < 64; ++i)
          window.back()->SetAt(c, i, static_cast<float>(std::sin(0.37 * ((r + first) * 64 + i) + c) * 50));
      records.push_back(window.back().get());
    }
    std::unique_ptr<CFmtSigRec> output(compiled.CreateCompatibleFmtCapturon());
    compiled.Eval(records.data(), output.get(), 1);
    std::vector<float> values;
    // Each output channel holds its own count of samples per record (a constant needs one).
    for (UINT c = 0; c < output->GetNumChannels(); ++c)
      for (UINT i = 0; i < compiled.GetSamplesRec(static_cast<int>(c)); ++i) values.push_back(output->GetAt(c, i));
    return values;
  }

  // A reformatter compiled by hand from the recorded channels and the given output formulas.
  static void CompileByHand(CCReformater& compiler, const std::vector<CString>& formulas) {
    compiler.AddInput("C3", "A2", 64, 256, 1, 1);
    compiler.AddInput("C4", "A2", 64, 256, 1, 1);
    compiler.AddOutput("C3-A2", formulas[0]);
    compiler.AddOutput("C4-A2", formulas[1]);
    ASSERT_TRUE(compiler.Compile());
  }

  CPhysicalMontage physical_;
  CRecordingMontage* recording_ = nullptr;
  CFilter lowPass_, highPass_, empty_;
};

TEST_F(MontageCompile, RecordingMontageWithoutFilterItemsNeedsNoComputing) {
  CCReformater compiler;
  EXPECT_FALSE(compiler.Compile(recording_, nullptr, nullptr, nullptr));
  EXPECT_FALSE(compiler.Compile(recording_, &empty_, nullptr, &empty_));
  EXPECT_EQ(compiler.GetNumChannels(), 0);
  // Nothing was added: a later plain compile has nothing to compile.
  EXPECT_TRUE(compiler.Compile());
  EXPECT_EQ(compiler.GetNumChannels(), 0);

  ASSERT_TRUE(compiler.Compile(recording_, &empty_, &lowPass_, nullptr));
  EXPECT_EQ(compiler.GetNumChannels(), 2);
  EXPECT_EQ(compiler.GetSamplesRec(1), 64u);
  EXPECT_EQ(compiler.GetFrequency(1), 256u);
  EXPECT_LT(compiler.GetFirstRecOfs(), 0);  // the IIR looks back
  EXPECT_EQ(compiler.GetLastRecOfs(), 0);
  EXPECT_EQ(Reports(), 0);
}

TEST_F(MontageCompile, FiltersNestInnermostFirst) {
  CCReformater viaMontage;
  ASSERT_TRUE(viaMontage.Compile(recording_, &lowPass_, &highPass_, &empty_));
  EXPECT_LT(viaMontage.GetFirstRecOfs(), 0);
  EXPECT_GT(viaMontage.GetLastRecOfs(), 0);  // the FIR looks ahead

  std::vector<CString> nested, reversed;
  for (const char* e : {"C3", "C4"}) {
    CString label = CString(e) + "-A2";
    nested.push_back(highPass_.GetFilteredFormula(lowPass_.GetFilteredFormula(e, 256, 1, label), 256, 1, label));
    reversed.push_back(lowPass_.GetFilteredFormula(highPass_.GetFilteredFormula(e, 256, 1, label), 256, 1, label));
  }
  ASSERT_EQ(nested[0].Left(4), "FIR(");
  CCReformater byHand, byHandReversed;
  CompileByHand(byHand, nested);
  CompileByHand(byHandReversed, reversed);
  const std::vector<float> values = Evaluate(viaMontage);
  EXPECT_EQ(values, Evaluate(byHand));
  EXPECT_NE(values, Evaluate(byHandReversed));
}

TEST_F(MontageCompile, ReformattedMontageCompilesItsGlobalsAndChannels) {
  CReformatedMontage* montage = recording_->CreateReformatedMontage();
  ASSERT_EQ(montage->AddGlobal("Avg", "(C3+C4)/2"), 1);
  ASSERT_EQ(montage->AddChannel("C3-Avg", "C3-AVG", 0), 1);
  ASSERT_EQ(montage->AddChannel("Five", "5", 0), 1);
  CCReformater compiler;
  ASSERT_TRUE(compiler.Compile(montage, nullptr, nullptr, nullptr));
  ASSERT_EQ(compiler.GetNumChannels(), 2);
  EXPECT_EQ(compiler.GetFrequency(0), 256u);
  EXPECT_EQ(compiler.GetSamplesRec(0), 64u);
  EXPECT_EQ(compiler.GetSamplesRec(1), 1u);
  const std::vector<float> values = Evaluate(compiler);
  EXPECT_FLOAT_EQ(values[5], static_cast<float>(std::sin(0.37 * 5) * 50 -
                                                (std::sin(0.37 * 5) * 50 + std::sin(0.37 * 5 + 1) * 50) / 2));

  // A formula that no longer compiles (stored without a check) fails the whole montage.
  montage->ReplaceFormulaConfirmed(1, "C3+Fp1");
  CCReformater failing;
  EXPECT_FALSE(failing.Compile(montage, nullptr, nullptr, nullptr));
  EXPECT_EQ(failing.GetNumChannels(), 0);
}

// The parts of a montage (a global, three channels with the low-pass), each evaluated on its own over the
// same windows, a full one and continuations, fill the one record the whole montage fills: each its
// channels, the part with channel 0 the time.
TEST_F(MontageCompile, PartsOfAMontageFillTheWholesRecord) {
  CReformatedMontage* montage = recording_->CreateReformatedMontage();
  ASSERT_EQ(montage->AddGlobal("Avg", "(C3+C4)/2"), 1);
  ASSERT_EQ(montage->AddChannel("C3-Avg", "C3-AVG", 0), 1);
  ASSERT_EQ(montage->AddChannel("C4-Avg", "C4-AVG", 0), 1);
  ASSERT_EQ(montage->AddChannel("C3-C4", "C3-C4", 0), 1);
  CCReformater whole, front, back;
  ASSERT_TRUE(whole.Compile(montage, &lowPass_, nullptr, nullptr));
  ASSERT_TRUE(front.CompilePart(montage, &lowPass_, nullptr, nullptr, 0, 1));
  ASSERT_TRUE(back.CompilePart(montage, &lowPass_, nullptr, nullptr, 1, 3));
  EXPECT_EQ(front.GetNumChannels(), 1);
  EXPECT_EQ(back.GetNumChannels(), 2);
  ASSERT_EQ(back.GetFirstRecOfs(), whole.GetFirstRecOfs());
  // Input records 0 .. 5 of a test signal, each with its own time.
  const int first = whole.GetFirstRecOfs(), last = whole.GetLastRecOfs();
  std::vector<std::unique_ptr<CFmtSigRec>> inputs;
  for (int r = first; r <= 5 + last; ++r) {
    inputs.push_back(std::make_unique<CFmtSigRec>(2, 64));
    CSDateTime time;
    time.SetValue(100.0 + r);
    inputs.back()->SetTime(time);
    for (UINT c = 0; c < 2; ++c)
      for (UINT i = 0; i < 64; ++i) inputs.back()->SetAt(c, i, static_cast<float>(std::sin(0.37 * (r * 64 + i) + c) * 50));
  }
  std::unique_ptr<CFmtSigRec> expected(whole.CreateCompatibleFmtSigRec()), parted(whole.CreateCompatibleFmtSigRec());
  for (int r = 0; r <= 5; ++r) {
    SCOPED_TRACE(r);
    // The window of record 0 starts at the first input; a continuation reads the newest alone.
    std::vector<CFmtSigRec*> window;
    for (size_t k = r == 0 ? 0 : static_cast<size_t>(r + last - first); k < inputs.size(); ++k) window.push_back(inputs[k].get());
    whole.Eval(window.data(), expected.get(), r == 0);
    parted->SetTime(CSDateTime());
    back.Eval(window.data(), parted.get(), r == 0);
    EXPECT_EQ(parted->GetTime().GetValue(), CSDateTime().GetValue()) << "a later part leaves the time alone";
    front.Eval(window.data(), parted.get(), r == 0);
    EXPECT_EQ(parted->GetTime().GetValue(), expected->GetTime().GetValue());
    for (UINT c = 0; c < 3; ++c)
      for (UINT i = 0; i < 64; ++i) ASSERT_EQ(parted->GetAt(c, i), expected->GetAt(c, i)) << c << " " << i;
  }
  EXPECT_EQ(Reports(), 0);
}

}  // namespace
