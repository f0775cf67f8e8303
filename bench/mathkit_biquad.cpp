// Biquad filtering as the reformatter runs it: one page of 128 channels of 10 s at 1,024 Hz, each channel
// through its own filter, sample by sample (Filter), by blocks (FilterBlock) and, as the baseline, by a plain
// scalar loop over the same sections compiled for this machine; and the cost of designing a filter, which
// the frequency-response window pays for every frequency it evaluates. The ratios to the plain loop are
// printed after the table.
//
// The display chain as the reformatter continues it: 256 channels of 10 s at 2,048 Hz through a high-pass of
// order 2 at 0.5 Hz, a low-pass of order 2 at 70 Hz and a band-stop of order 5 at 48 to 52 Hz (the review
// program's display filters), one record of 64 samples a call, the channels in groups of `lanes` through
// FilterBlockChains (the inner filters' outputs unwanted, as the reformatter's), against the plain loop of the
// same sections, channel by channel and filter by filter, compiled for this machine. Each channel's input and
// output are a window of four records, read and written over and over, so that they come from the nearer
// caches as the reformatter's just computed operands do.
#include <benchmark/benchmark.h>

#include <algorithm>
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

const int kChainChannels = 256;
const float kChainFs = 2048;
const int kChainSamples = 10 * 2048;
const int kChainRecord = 64;
const int kChainWindow = 4 * kChainRecord;
const int kChainMostLanes = 16;  // groups of more than kMostLanes go channel by channel

std::vector<CBiquad> DisplayChain() {
  return {CBiquad(CBiquad::HighPass, 2, kChainFs, 0.5f, kChainFs / 2), CBiquad(CBiquad::LowPass, 2, kChainFs, 0.0f, 70.0f),
          CBiquad(CBiquad::BandStop, 5, kChainFs, 48.0f, 52.0f)};
}

std::vector<std::vector<float>> ChainInputs() {
  std::mt19937 random(2);
  std::normal_distribution<float> eeg(0.0f, 50.0f);
  std::vector<std::vector<float>> inputs(kChainChannels, std::vector<float>(kChainWindow));
  for (auto& channel : inputs)
    for (float& v : channel) v = eeg(random);
  return inputs;
}

void BM_BiquadChainsPage(benchmark::State& state) {
  const int lanes = static_cast<int>(state.range(0));
  std::vector<std::vector<CBiquad>> chains(kChainChannels, DisplayChain());
  const std::vector<std::vector<float>> inputs = ChainInputs();
  std::vector<std::vector<float>> outputs(kChainChannels, std::vector<float>(kChainWindow));
  std::vector<CBiquad*> filters;
  for (auto& chain : chains)
    for (CBiquad& filter : chain) filters.push_back(&filter);
  const float* x[kChainMostLanes];
  float* y[3 * kChainMostLanes];
  for (auto _ : state) {
    for (int first = 0; first < kChainChannels; first += lanes) {
      const int count = std::min(lanes, kChainChannels - first);
      for (int r = 0; r < kChainSamples; r += kChainRecord) {
        for (int l = 0; l < count; ++l) {
          x[l] = inputs[first + l].data() + r % kChainWindow;
          y[3 * l] = y[3 * l + 1] = nullptr;
          y[3 * l + 2] = outputs[first + l].data() + r % kChainWindow;
        }
        CBiquad::FilterBlockChains(filters.data() + 3 * first, 3, count, x, y, kChainRecord);
      }
    }
    benchmark::DoNotOptimize(outputs.back().data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kChainChannels * kChainSamples);
}
BENCHMARK(BM_BiquadChainsPage)->ArgName("lanes")->Arg(8)->Arg(9)->Arg(kChainMostLanes)->Unit(benchmark::kMillisecond);

void BM_PlainChainsPage(benchmark::State& state) {
  std::vector<std::vector<PlainSection>> designs;
  std::vector<float> scales;
  for (const CBiquad& filter : DisplayChain()) {
    float scale = 1;
    designs.push_back(SectionsOf(filter, &scale));
    scales.push_back(scale);
  }
  std::vector<std::vector<std::vector<PlainSection>>> channels(kChainChannels, designs);
  const std::vector<std::vector<float>> inputs = ChainInputs();
  std::vector<std::vector<float>> outputs(kChainChannels, std::vector<float>(kChainWindow));
  float between[2][kChainRecord];
  for (auto _ : state) {
    for (int c = 0; c < kChainChannels; ++c) {
      auto& chain = channels[c];
      for (int r = 0; r < kChainSamples; r += kChainRecord) {
        bench::PlainCascade(chain[0], scales[0], inputs[c].data() + r % kChainWindow, between[0], kChainRecord);
        bench::PlainCascade(chain[1], scales[1], between[0], between[1], kChainRecord);
        bench::PlainCascade(chain[2], scales[2], between[1], outputs[c].data() + r % kChainWindow, kChainRecord);
      }
    }
    benchmark::DoNotOptimize(outputs.back().data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kChainChannels * kChainSamples);
}
BENCHMARK(BM_PlainChainsPage)->ArgName("lanes")->Arg(8)->Arg(9)->Arg(kChainMostLanes)->Unit(benchmark::kMillisecond);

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
      argc, argv, {{"BM_BiquadBlockPage", "BM_PlainLoopPage"},
                   {"BM_BiquadFilterPage", "BM_PlainLoopPage"},
                   {"BM_BiquadChainsPage", "BM_PlainChainsPage"}});
}
