// The recording's record queue: a driver record of 128 channels and 64 samples pushed in (copied once) and
// pulled out (copied again), as the acquisition thread and the program's thread do. The counter
// "times_real_rate" tells how many times faster than a 256 Hz recording (4 records a second) the queue
// runs; the recording needs at least 10.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "auxio/dataqueue.h"

namespace {

constexpr uint16_t kChannels = 128;
constexpr uint16_t kSamples = 64;
constexpr double kRecordsPerSecondAt256Hz = 256.0 / kSamples;

std::vector<uint8_t> DriverBlock() {
  std::vector<uint8_t> block(sizeof(_KVTADD_Record) + kSamples * kChannels * sizeof(int16_t));
  const _KVTADD_Record head{0, kSamples, kChannels, sizeof(_KVTADD_Record)};
  std::memcpy(block.data(), &head, sizeof head);
  for (size_t i = sizeof head; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 7);
  return block;
}

// Pushes a burst of `burst` records, then pulls them all, as a program that falls behind and catches up.
void BM_RecordQueuePushPop(benchmark::State& state) {
  const int burst = static_cast<int>(state.range(0));
  const std::vector<uint8_t> block = DriverBlock();
  const auto* record = reinterpret_cast<const _KVTADD_Record*>(block.data());
  CRecordQueue queue(400, kSamples, kChannels);
  KVT_RECORD_COPY copy{};
  for (auto _ : state) {
    for (int i = 0; i < burst; ++i) queue.Push(record);
    for (int i = 0; i < burst; ++i) {
      queue.Pop(&copy);
      benchmark::DoNotOptimize(copy.pSamples[0]);
      FreeRecordSamples(&copy);
    }
  }
  state.SetItemsProcessed(state.iterations() * burst);
  state.counters["times_real_rate"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * burst / kRecordsPerSecondAt256Hz,
                         benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RecordQueuePushPop)->Arg(1)->Arg(100)->Arg(399);

}  // namespace

BENCHMARK_MAIN();
