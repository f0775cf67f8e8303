// The display record on the review program's hot path: the page cache fills one display record per data
// record of the page, and the page painting draws them. A page of 80 records of 128 channels x 64 samples
// is filled reduced to 16 points per channel and expanded to 256 points, against a plain pass over the same
// records that reads every source sample once and writes as many values (each window summed, each sample
// repeated). The display records are made once; the counter "allocated" gives the bytes allocated while
// the page was refilled, which must stay 0.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "baseline_ratio.h"
#include "testsupport/allocationprobe.h"
#include "wavestore/model/sigrec.h"
#include "workbench/calibration/dsprec.h"

namespace {

constexpr UINT kRecords = 80, kChannels = 128, kSamples = 64;
constexpr float kFrequency = 256.0f;

// The page's formatted records, with samples of a noisy signal.
const std::vector<std::unique_ptr<CFmtSigRec>>& Page() {
  static const std::vector<std::unique_ptr<CFmtSigRec>> page = [] {
    std::vector<std::unique_ptr<CFmtSigRec>> records;
    uint32_t state = 12345;
    for (UINT r = 0; r < kRecords; ++r) {
      auto record = std::make_unique<CFmtSigRec>(kChannels, kSamples);
      for (UINT c = 0; c < kChannels; ++c) {
        float* samples = record->GetAt(c);
        for (UINT i = 0; i < kSamples; ++i) {
          state = state * 1103515245u + 12345u;
          samples[i] = static_cast<float>(static_cast<int>(state >> 16) % 2001 - 1000) * 0.1f;
        }
      }
      records.push_back(std::move(record));
    }
    return records;
  }();
  return page;
}

void BM_DspRecPage(benchmark::State& state) {
  const auto points = static_cast<UINT>(state.range(0));
  const auto& page = Page();
  std::vector<CDspRec> display(kRecords);
  for (UINT r = 0; r < kRecords; ++r) display[r].Assign(page[r].get(), points, kFrequency);
  testsupport::AllocationProbe probe;
  for (auto _ : state) {
    for (UINT r = 0; r < kRecords; ++r) display[r].Assign(page[r].get(), points, kFrequency);
    benchmark::DoNotOptimize(display.back().GetAt(kChannels - 1));
    benchmark::ClobberMemory();
  }
  state.counters["allocated"] = static_cast<double>(probe.Tally().totalBytes);
}

// The plain pass: as many values per channel, each source sample read once.
void BM_PlainPage(benchmark::State& state) {
  const auto points = static_cast<UINT>(state.range(0));
  const auto& page = Page();
  std::vector<std::vector<float>> out(kRecords, std::vector<float>(static_cast<size_t>(kChannels) * points));
  for (auto _ : state) {
    for (UINT r = 0; r < kRecords; ++r) {
      for (UINT c = 0; c < kChannels; ++c) {
        const float* src = page[r]->GetAt(c);
        float* dst = out[r].data() + static_cast<size_t>(c) * points;
        if (points < kSamples) {
          const UINT window = kSamples / points;
          for (UINT j = 0; j < points; ++j) {
            float sum = 0.0f;
            for (UINT i = 0; i < window; ++i) sum += src[j * window + i];
            dst[j] = sum;
          }
        } else {
          const UINT repeat = points / kSamples;
          for (UINT i = 0; i < kSamples; ++i) {
            for (UINT k = 0; k < repeat; ++k) dst[i * repeat + k] = src[i];
          }
        }
      }
    }
    benchmark::DoNotOptimize(out.back().data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_DspRecPage)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainPage)->Arg(16)->Arg(256)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, {{"BM_DspRecPage", "BM_PlainPage"}}); }
