// Page painting: a page of traces as polylines into a full-HD memory bitmap, the way trace views draw.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "platform/ui/dc.h"

namespace {

// 64 traces of 10,000 points across a 1920 x 1080 page, each in its own band, as a sampled signal.
std::vector<std::vector<POINT>> MakeTraces() {
  std::vector<std::vector<POINT>> traces(64);
  for (int t = 0; t < 64; ++t) {
    const int base = 8 + t * 1064 / 64;
    traces[t].resize(10000);
    for (int i = 0; i < 10000; ++i) {
      const double v = std::sin(i * 0.013 * (t + 1)) * 6 + std::sin(i * 0.41) * 2;
      traces[t][i] = POINT{i * 1920 / 10000, base + static_cast<LONG>(std::lround(v))};
    }
  }
  return traces;
}

void PolylinePage(benchmark::State& state, int rop2, int style) {
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  bitmap.CreateBitmap(1920, 1080, 1, 32, nullptr);
  dc.SelectObject(&bitmap);
  CPen pen(style, 1, RGB(0, 0, 128));
  dc.SelectObject(&pen);
  dc.SetROP2(rop2);
  dc.SetBkMode(TRANSPARENT);
  const auto traces = MakeTraces();
  for (auto _ : state) {
    dc.PatBlt(0, 0, 1920, 1080, WHITENESS);
    for (const auto& trace : traces) dc.Polyline(trace.data(), static_cast<int>(trace.size()));
    benchmark::DoNotOptimize(dc.GetPixel(0, 0));
  }
  state.SetItemsProcessed(state.iterations() * 64 * 10000);
}

void BM_PolylinePageCopyPen(benchmark::State& state) { PolylinePage(state, R2_COPYPEN, PS_SOLID); }
void BM_PolylinePageXorPen(benchmark::State& state) { PolylinePage(state, R2_XORPEN, PS_SOLID); }
void BM_PolylinePageDotted(benchmark::State& state) { PolylinePage(state, R2_COPYPEN, PS_DOT); }

}  // namespace

BENCHMARK(BM_PolylinePageCopyPen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolylinePageXorPen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolylinePageDotted)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
