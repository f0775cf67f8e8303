// Spectra as the spectral windows and trend modules compute them: one FFT record per epoch for 128
// channels, with the cosine taper and the linear trend removed, at FFT lengths of 512 to 4,096 points
// (1-second epochs at 512 to 4,096 Hz). The epoch starts inside the first record and runs over the next
// ones, records of 256 samples per channel as a recording holds them.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "wavestore/files/fft.h"
#include "wavestore/model/sigrec.h"

namespace {

constexpr UINT kChannels = 128;
constexpr UINT kRecordSamples = 256;

void BM_FftEpochs(benchmark::State& state) {
  const UINT points = static_cast<UINT>(state.range(0));
  CFftFactory factory(1.0, 2, 1);
  for (UINT c = 0; c < kChannels; ++c) factory.AddChannel(c, points);
  std::unique_ptr<CFftRec> out(factory.CreateCompatibleFftRec());

  std::mt19937 random(3);
  std::normal_distribution<float> eeg(0.0f, 50.0f);
  std::vector<std::unique_ptr<CFmtSigRec>> records;
  std::vector<CFmtSigRec*> window;
  for (UINT r = 0; r < points / kRecordSamples + 1; ++r) {
    records.push_back(std::make_unique<CFmtSigRec>(kChannels, kRecordSamples));
    for (UINT c = 0; c < kChannels; ++c)
      for (UINT j = 0; j < kRecordSamples; ++j) records.back()->GetAt(c)[j] = eeg(random);
    window.push_back(records.back().get());
  }
  const double offset = 100.0 / points;  // sample 100 of the first record
  // Mathkit plans each FFT length by measurement on its first use: that stays out of the timing.
  factory.Transform(offset, window.data(), *out);
  for (auto _ : state) {
    factory.Transform(offset, window.data(), *out);
    benchmark::DoNotOptimize(out->GetAt(0));
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["epochs/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FftEpochs)->Arg(512)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
