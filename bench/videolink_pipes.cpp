// The chain's hand-overs. A memory pipe between two threads in the recorder's chunk sizes (2,324-byte packs
// and 102,400-byte multiplexer chunks) over a ring of ten seconds at 570,240 bytes per second (goals: 100 MB/s
// and 1 GB/s), beside copying the same chunks in and out of a ring of that size on one thread (the two copies
// the pipe's sides make). And the buffer pool link's hand-overs per second with one producer and one consumer,
// and with two of each.
#include <benchmark/benchmark.h>

#include <cstring>
#include <thread>
#include <vector>

#include "baseline_ratio.h"
#include "bedrock/assertion.h"
#include "videolink/record/brdgpipe.h"
#include "videolink/record/kviolink.h"

namespace {

constexpr long long kRing = 10LL * 570240;

void BM_BridgePipe(benchmark::State& state) {
  const int chunk = static_cast<int>(state.range(0));
  std::vector<BYTE> source(static_cast<size_t>(chunk), 0x5A);
  CBridgePipe pipe;
  pipe.Create(0, kRing);
  pipe.StartWriting(chunk);
  pipe.StartReading(chunk);
  std::thread reader([&] {
    std::vector<BYTE> sink(static_cast<size_t>(chunk));
    for (;;) {
      const BYTE* data = nullptr;
      const int granted = pipe.GetReadBuffer(chunk, &data);
      if (granted == 0) break;
      std::memcpy(sink.data(), data, static_cast<size_t>(granted));
      pipe.ReleaseReadBuffer(granted);
    }
    pipe.StopReading();
  });
  for (auto _ : state) {
    BYTE* data = nullptr;
    pipe.GetWriteBuffer(chunk, &data);
    std::memcpy(data, source.data(), static_cast<size_t>(chunk));
    pipe.ReleaseWriteBuffer(chunk);
  }
  pipe.StopWriting();
  reader.join();
  pipe.Destroy();
  state.SetBytesProcessed(state.iterations() * chunk);
}

void BM_CopyInAndOut(benchmark::State& state) {
  const int chunk = static_cast<int>(state.range(0));
  std::vector<BYTE> source(static_cast<size_t>(chunk), 0x5A);
  std::vector<BYTE> sink(static_cast<size_t>(chunk));
  std::vector<BYTE> ring(static_cast<size_t>(kRing + chunk));
  long long offset = 0;
  for (auto _ : state) {
    std::memcpy(ring.data() + offset, source.data(), static_cast<size_t>(chunk));
    std::memcpy(sink.data(), ring.data() + offset, static_cast<size_t>(chunk));
    benchmark::DoNotOptimize(sink.data());
    offset = (offset + chunk) % kRing;
  }
  state.SetBytesProcessed(state.iterations() * chunk);
}

// Each iteration hands 10,000 buffers from `pairs` producers to `pairs` consumers.
void BM_LinkHandOver(benchmark::State& state) {
  const int pairs = static_cast<int>(state.range(0));
  constexpr int kItems = 10000;
  CKvIOLink link(16, 4);
  for (auto _ : state) {
    std::vector<std::thread> threads;
    for (int p = 0; p < pairs; ++p) {
      threads.emplace_back([&] {
        for (int i = 0; i < kItems / pairs; ++i) {
          LinkBuffer* buffer = link.GetFreeBuffer(INFINITE);
          buffer->length = 4;
          link.PutUsedBuffer(buffer);
        }
      });
      threads.emplace_back([&] {
        for (int i = 0; i < kItems / pairs; ++i) link.ReleaseBuffer(link.GetUsedBuffer(INFINITE));
      });
    }
    for (std::thread& thread : threads) thread.join();
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

BENCHMARK(BM_BridgePipe)->Arg(2324)->Arg(102400)->UseRealTime();
BENCHMARK(BM_CopyInAndOut)->Arg(2324)->Arg(102400)->UseRealTime();
BENCHMARK(BM_LinkHandOver)->Arg(1)->Arg(2)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  return bench::RunWithRatios(argc, argv, {{"BM_BridgePipe", "BM_CopyInAndOut"}});
}
