// Biquad filtering as the reformatter runs it: one page of 128 channels of 10 s at 1,024 Hz, each channel
// through its own filter; and the cost of designing a filter, which the frequency-response window pays for
// every frequency it evaluates.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

#include "mathkit/biquad.h"

namespace {

const int kChannels = 128;
const int kSamplesPerChannel = 10 * 1024;
const float kFs = 1024;

std::unique_ptr<CBiquad> MakeFilter(int kind, int order) {
  switch (kind) {
    case CBiquad::LowPass:
      return std::make_unique<CBiquad>(kind, order, kFs, 0.0f, 30.0f);
    case CBiquad::HighPass:
      return std::make_unique<CBiquad>(kind, order, kFs, 0.5f, kFs / 2);
    case CBiquad::BandPass:
      return std::make_unique<CBiquad>(kind, order, kFs, 8.0f, 12.0f);
    default:
      return std::make_unique<CBiquad>(kind, order, kFs, 45.0f, 55.0f);
  }
}

void BM_BiquadFilterPage(benchmark::State& state) {
  const int kind = static_cast<int>(state.range(0));
  const int order = static_cast<int>(state.range(1));
  std::vector<std::unique_ptr<CBiquad>> filters;
  for (int c = 0; c < kChannels; ++c) filters.push_back(MakeFilter(kind, order));
  std::mt19937 random(1);
  std::normal_distribution<float> eeg(0.0f, 50.0f);
  std::vector<float> page(static_cast<size_t>(kChannels) * kSamplesPerChannel);
  for (float& v : page) v = eeg(random);
  for (auto& filter : filters) filter->Init(0);

  std::vector<float> out(kSamplesPerChannel);
  for (auto _ : state) {
    for (int c = 0; c < kChannels; ++c) {
      CBiquad& filter = *filters[c];
      const float* x = page.data() + static_cast<size_t>(c) * kSamplesPerChannel;
      for (int i = 0; i < kSamplesPerChannel; ++i) out[i] = filter.Filter(x[i]);
      benchmark::DoNotOptimize(out.data());
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kChannels * kSamplesPerChannel);
}
BENCHMARK(BM_BiquadFilterPage)
    ->ArgNames({"kind", "order"})
    ->ArgsProduct({{1, 2, 3, 4}, {1, 4, 10}})
    ->Unit(benchmark::kMillisecond);

void BM_BiquadDesignBandPass(benchmark::State& state) {
  for (auto _ : state) {
    CBiquad filter(CBiquad::BandPass, 10, 4096.0f, 8.0f, 12.0f);
    benchmark::DoNotOptimize(filter.GetFreqResponseAt(10));
  }
}
BENCHMARK(BM_BiquadDesignBandPass)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
