// Montage formulas as the review program runs them: for every page it shows it evaluates the compiled
// montage record by record, a full evaluation after a jump and continuations while paging forward.
//
// The montage: N recorded channels E1..EN against one reference; the first half of the outputs are bipolar
// derivations (Ek - Ek+1), the second half average references (Ek - AV, AV a global of the mean of all N),
// each wrapped in 0, 1 or 3 filter operators the way the filter set writes them (the first filter
// innermost): a 0.5 Hz first-order IIR high-pass; then a 45 to 55 Hz FIR band-stop inside, a 70 Hz
// second-order IIR low-pass and the high-pass outside. Records hold a quarter second (a record holds at
// most 65,535 samples, so 128 channels at 1,024 Hz need records shorter than a second).
//
// The baseline (BM_PlainChain, formula_plain.cpp) computes the three-filter montage with plain loops; the
// table after the run gives each single-threaded evaluation as a multiple of it. BM_FormulaThreads and
// BM_FormulaPage measure wall time on several threads.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "baseline_ratio.h"
#include "formula_plain.h"
#include "wavestore/model/rfmt.h"
#include "wavestore/model/sigrec.h"

namespace {

std::string Wrap(const std::string& formula, int filters) {
  char text[256];
  switch (filters) {
    case 0:
      return formula;
    case 1:
      std::snprintf(text, sizeof text, "IIR(%s,2,1,%f,%f)", formula.c_str(), 0.5, 0.0);
      return text;
    default: {
      std::snprintf(text, sizeof text, "FIR(%s,4,31,%f,%f)", formula.c_str(), 45.0, 55.0);
      std::string inner = text;
      std::snprintf(text, sizeof text, "IIR(%s,1,2,%f,%f)", inner.c_str(), 0.0, 70.0);
      inner = text;
      std::snprintf(text, sizeof text, "IIR(%s,2,1,%f,%f)", inner.c_str(), 0.5, 0.0);
      return text;
    }
  }
}

void FillMontage(CCReformater& rf, int channels, UINT frequency, UINT samplesRec, int filters) {
  for (int c = 1; c <= channels; ++c)
    rf.AddInput(("E" + std::to_string(c)).c_str(), "REF", samplesRec, frequency, 1, 1);
  std::string mean = "(E1";
  for (int c = 2; c <= channels; ++c) mean += "+E" + std::to_string(c);
  mean += ")/" + std::to_string(channels);
  rf.AddGlobal("AV", mean.c_str());
  for (int c = 1; c <= channels; ++c) {
    const std::string e = "E" + std::to_string(c);
    const std::string formula =
        c <= channels / 2 ? e + "-E" + std::to_string(c % channels + 1) : e + "-AV";
    rf.AddOutput(("K" + std::to_string(c)).c_str(), Wrap(formula, filters).c_str());
  }
}

// A compiled montage with a pool of records of noise, used round-robin as the window. Records hold a quarter
// second, an eighth beyond 128 channels (a record holds at most 65,535 samples).
struct Fixture {
  Fixture(int channels, UINT frequency, int filters, UINT threads)
      : samplesRec(frequency / (channels > 128 ? 8 : 4)) {
    FillMontage(rf, channels, frequency, samplesRec, filters);
    rf.SetThreads(threads);
    if (!rf.Compile()) return;
    window = rf.GetLastRecOfs() - rf.GetFirstRecOfs() + 1;
    std::mt19937 random(1);
    std::normal_distribution<float> eeg(0.0f, 50.0f);
    for (int k = 0; k < window + 4; ++k) {
      auto rec = std::make_unique<CFmtSigRec>(static_cast<UINT>(channels), samplesRec);
      for (int c = 0; c < channels; ++c)
        for (UINT i = 0; i < samplesRec; ++i) rec->SetAt(static_cast<UINT>(c), i, eeg(random));
      pool.push_back(std::move(rec));
    }
    records.resize(static_cast<size_t>(window));
    out.reset(rf.CreateCompatibleFmtCapturon());
    Evaluate(1);
  }
  // The next record: a full evaluation of a window moved by one record, or a continuation.
  void Evaluate(int full) {
    if (full) {
      for (int k = 0; k < window; ++k)
        records[static_cast<size_t>(k)] = pool[(next + static_cast<size_t>(k)) % pool.size()].get();
    } else {
      records[0] = pool[(next + static_cast<size_t>(window)) % pool.size()].get();
    }
    ++next;
    rf.Eval(records.data(), out.get(), full);
    benchmark::DoNotOptimize(out->GetAt(0));
    benchmark::ClobberMemory();
  }

  UINT samplesRec;
  CCReformater rf;
  int window = 0;
  std::vector<std::unique_ptr<CFmtSigRec>> pool;
  std::vector<CFmtSigRec*> records;
  std::unique_ptr<CFmtSigRec> out;
  size_t next = 0;
};

void CountSamples(benchmark::State& state, double samplesPerIteration) {
  state.counters["samples/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * samplesPerIteration,
                                                   benchmark::Counter::kIsRate);
}

// channels, frequency, filters, full, threads (1: the caller's thread alone)
void BM_FormulaEval(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const int full = static_cast<int>(state.range(3));
  Fixture f(channels, static_cast<UINT>(state.range(1)), static_cast<int>(state.range(2)),
            static_cast<UINT>(state.range(4)));
  if (f.window == 0) {
    state.SkipWithError(f.rf.GetCompileError());
    return;
  }
  for (auto _ : state) f.Evaluate(full);
  CountSamples(state, static_cast<double>(channels) * f.samplesRec);
}
BENCHMARK(BM_FormulaEval)
    ->ArgNames({"channels", "hz", "filters", "full", "threads"})
    ->ArgsProduct({{21, 64, 128}, {256, 512, 1024}, {0, 1, 3}, {1, 0}, {1}})
    ->Unit(benchmark::kMicrosecond);

// The same montage with plain loops, three filters, continuing (the baseline of BM_FormulaEval).
void BM_PlainChain(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  const int samplesRec = static_cast<int>(state.range(1)) / 4;
  const int margin = 31;
  // Each channel a long stretch of noise; the records move along it and start over at its end.
  const int records = 16;
  const size_t length = static_cast<size_t>(samplesRec * records + 2 * margin);
  std::mt19937 random(1);
  std::normal_distribution<float> eeg(0.0f, 50.0f);
  std::vector<std::vector<float>> signal(static_cast<size_t>(channels), std::vector<float>(length));
  for (auto& channel : signal)
    for (float& x : channel) x = eeg(random);
  std::vector<std::vector<float>> result(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(samplesRec)));
  std::vector<const float*> in(static_cast<size_t>(channels));
  std::vector<float*> out(static_cast<size_t>(channels));
  for (int c = 0; c < channels; ++c) out[static_cast<size_t>(c)] = result[static_cast<size_t>(c)].data();
  bench::PlainChain chain(channels, samplesRec);
  int record = 0;
  for (auto _ : state) {
    for (int c = 0; c < channels; ++c)
      in[static_cast<size_t>(c)] = signal[static_cast<size_t>(c)].data() + margin + record * samplesRec;
    chain.Record(in.data(), out.data());
    record = (record + 1) % records;
    benchmark::DoNotOptimize(out[0][0]);
    benchmark::ClobberMemory();
  }
  CountSamples(state, static_cast<double>(channels) * samplesRec);
}
BENCHMARK(BM_PlainChain)
    ->ArgNames({"channels", "hz", "filters", "full", "threads"})
    ->ArgsProduct({{21, 64, 128}, {256, 512, 1024}, {3}, {0}, {1}})
    ->Unit(benchmark::kMicrosecond);

// Continuations of the three-filter montage at 1,024 Hz on 1 to 8 threads, in wall time.
void BM_FormulaThreads(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(0));
  Fixture f(channels, 1024, 3, static_cast<UINT>(state.range(1)));
  if (f.window == 0) {
    state.SkipWithError(f.rf.GetCompileError());
    return;
  }
  for (auto _ : state) f.Evaluate(0);
  CountSamples(state, static_cast<double>(channels) * f.samplesRec);
}
BENCHMARK(BM_FormulaThreads)
    ->ArgNames({"channels", "threads"})
    ->ArgsProduct({{128, 256}, {1, 2, 4, 8}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

// A page of the review program: 10 s of 128 channels at 1,024 Hz with three filters after a jump (one full
// evaluation, then continuations), on one thread and on a thread per processor, in wall time.
void BM_FormulaPage(benchmark::State& state) {
  Fixture f(128, 1024, 3, static_cast<UINT>(state.range(0)));
  if (f.window == 0) {
    state.SkipWithError(f.rf.GetCompileError());
    return;
  }
  for (auto _ : state) {
    f.Evaluate(1);
    for (int r = 1; r < 40; ++r) f.Evaluate(0);
  }
  CountSamples(state, 128.0 * 1024 * 10);
}
BENCHMARK(BM_FormulaPage)->ArgNames({"threads"})->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

// Compiling a 128-channel montage with three filters, which the montage editors also do for every trial.
void BM_FormulaCompile(benchmark::State& state) {
  const UINT frequency = static_cast<UINT>(state.range(0));
  for (auto _ : state) {
    CCReformater rf;
    FillMontage(rf, 128, frequency, frequency / 4, 3);
    if (!rf.Compile()) {
      state.SkipWithError(rf.GetCompileError());
      return;
    }
    benchmark::DoNotOptimize(rf.GetLastRecOfs());
  }
}
BENCHMARK(BM_FormulaCompile)->ArgNames({"hz"})->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

// SUM at the largest reach (a million samples either way), once or twice nested, over 256-sample records:
// the cost of one record must not grow with the reach (target: under 1 ms once, under 10 ms nested).
void BM_SumLargestReach(benchmark::State& state) {
  const int nested = static_cast<int>(state.range(0));
  const int full = static_cast<int>(state.range(1));
  std::string formula = "E1";
  for (int i = 0; i < nested; ++i) formula = "SUM(" + formula + ",1000000,1000000)";
  CCReformater rf;
  rf.AddInput("E1", "REF", 256, 256, 1, 1);
  rf.AddOutput("S", formula.c_str());
  if (!rf.Compile()) {
    state.SkipWithError(rf.GetCompileError());
    return;
  }
  CFmtSigRec rec(1, 256u);
  rec.SetAll(1.0f);
  std::vector<CFmtSigRec*> records(static_cast<size_t>(rf.GetLastRecOfs() - rf.GetFirstRecOfs() + 1), &rec);
  std::unique_ptr<CFmtSigRec> out(rf.CreateCompatibleFmtCapturon());
  rf.Eval(records.data(), out.get(), 1);
  for (auto _ : state) {
    rf.Eval(records.data(), out.get(), full);
    benchmark::DoNotOptimize(out->GetAt(0));
  }
}
BENCHMARK(BM_SumLargestReach)->ArgNames({"nested", "full"})->ArgsProduct({{1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, {{"BM_FormulaEval", "BM_PlainChain"}}); }
