// Biquad filtering as the reformatter runs it: one page of 128 channels of 10 s at 1,024 Hz, each channel
// through its own filter, sample by sample (Filter), by blocks (FilterBlock) and, as the baseline, by a plain
// scalar loop over the same sections compiled for this machine; and the cost of designing a filter, which
// the frequency-response window pays for every frequency it evaluates. The ratios to the plain loop are
// printed after the table.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "baseline_ratio.h"
#include "biquad_plain.h"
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

std::vector<float> Page() {
  std::mt19937 random(1);
  std::normal_distribution<float> eeg(0.0f, 50.0f);
  std::vector<float> page(static_cast<size_t>(kChannels) * kSamplesPerChannel);
  for (float& v : page) v = eeg(random);
  return page;
}

std::vector<std::unique_ptr<CBiquad>> Filters(const benchmark::State& state) {
  std::vector<std::unique_ptr<CBiquad>> filters;
  const int kind = static_cast<int>(state.range(0)), order = static_cast<int>(state.range(1));
  for (int c = 0; c < kChannels; ++c) filters.push_back(MakeFilter(kind, order));
  for (auto& filter : filters) filter->Init(0);
  return filters;
}

void BM_BiquadFilterPage(benchmark::State& state) {
  auto filters = Filters(state);
  const std::vector<float> page = Page();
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

void BM_BiquadBlockPage(benchmark::State& state) {
  auto filters = Filters(state);
  const std::vector<float> page = Page();
  std::vector<float> out(kSamplesPerChannel);
  for (auto _ : state) {
    for (int c = 0; c < kChannels; ++c) {
      filters[c]->FilterBlock(page.data() + static_cast<size_t>(c) * kSamplesPerChannel, out.data(), out.size());
      benchmark::DoNotOptimize(out.data());
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kChannels * kSamplesPerChannel);
}

// The baseline: the sections as the filter writes them to CASCADE.DAT, run by the loop anyone would write
// (biquad_plain.cpp, compiled for this machine).
using bench::PlainSection;

std::vector<PlainSection> SectionsOf(const CBiquad& filter, float* scale) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(std::filesystem::temp_directory_path());
  filter.WriteCascade();
  std::vector<PlainSection> sections;
  std::ifstream in("CASCADE.DAT");
  int count = 0;
  float peak = 1, minusA1, minusA2, b1, b2, perStage;
  in >> count >> peak;
  while (in >> minusA1 >> minusA2 >> b1 >> b2 >> perStage) sections.push_back({b1, b2, -minusA1, -minusA2, 0, 0});
  in.close();
  std::filesystem::remove("CASCADE.DAT");
  std::filesystem::current_path(previous);
  *scale = 1 / peak;
  return sections;
}

void BM_PlainLoopPage(benchmark::State& state) {
  float scale = 1;
  const int kind = static_cast<int>(state.range(0)), order = static_cast<int>(state.range(1));
  const std::vector<PlainSection> design = SectionsOf(*MakeFilter(kind, order), &scale);
  std::vector<std::vector<PlainSection>> channels(kChannels, design);
  const std::vector<float> page = Page();
  std::vector<float> out(kSamplesPerChannel);
  for (auto _ : state) {
    for (int c = 0; c < kChannels; ++c) {
      bench::PlainCascade(channels[c], scale, page.data() + static_cast<size_t>(c) * kSamplesPerChannel, out.data(),
                   kSamplesPerChannel);
      benchmark::DoNotOptimize(out.data());
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kChannels * kSamplesPerChannel);
}

#define PAGE_CASES(name) \
  BENCHMARK(name)->ArgNames({"kind", "order"})->ArgsProduct({{1, 2, 3, 4}, {1, 4, 10}})->Unit(benchmark::kMillisecond)
PAGE_CASES(BM_BiquadFilterPage);
PAGE_CASES(BM_BiquadBlockPage);
PAGE_CASES(BM_PlainLoopPage);

void BM_BiquadDesignBandPass(benchmark::State& state) {
  for (auto _ : state) {
    CBiquad filter(CBiquad::BandPass, 10, 4096.0f, 8.0f, 12.0f);
    benchmark::DoNotOptimize(filter.GetFreqResponseAt(10));
  }
}
BENCHMARK(BM_BiquadDesignBandPass)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(
      argc, argv, {{"BM_BiquadBlockPage", "BM_PlainLoopPage"}, {"BM_BiquadFilterPage", "BM_PlainLoopPage"}});
}
