// The direct-form filter sample by sample, over blocks and forward-backward, and the equiripple design.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "mathkit/digifilter.h"
#include "mathkit/firwindow.h"
#include "mathkit/remez.h"

namespace {

// The fixed seed gives the same samples in every run and every benchmark, so timings differ by the
// filter and not by the data.
std::vector<float> Signal(size_t n) {
  std::mt19937 random(3);
  std::normal_distribution<float> eeg(0.0f, 50.0f);
  std::vector<float> x(n);
  for (float& v : x)
    v = eeg(random);
  return x;
}

// A windowed low-pass of the given number of taps at 30 Hz for 256 Hz sampling.
CFIRWindow_Filter LowPass(int taps) {
  CFIRWindow_Filter f;
  // The filter order is one less than the number of taps: 63 taps ask for order 62.
  f.CreateLowPass(static_cast<unsigned int>(taps - 1), 30.0, 256.0);
  f.WindowBCoefs(3);
  // The gain is set last because the window scales the coefficients down unevenly and so changes
  // their sum.
  f.NormalizeGain(1.0f);
  return f;
}

void BM_FirSampleBySample(benchmark::State& state) {
  CFIRWindow_Filter f = LowPass(static_cast<int>(state.range(0)));
  const std::vector<float> x = Signal(4096);
  for (auto _ : state) {
    // Adding up the outputs and handing over the sum keeps the compiler from dropping the filter
    // calls.
    float sum = 0.0f;
    for (float v : x)
      sum += f.FilterMe(v);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(x.size()));
}
BENCHMARK(BM_FirSampleBySample)->Arg(15)->Arg(63)->Arg(255);

void BM_IirSampleBySample(benchmark::State& state) {
  // A fourth-order recursive low-pass.
  const float b[] = {0.0102f, 0.0408f, 0.0613f, 0.0408f, 0.0102f};
  // Read as the usual transfer function b over a, b sums to 0.1633 and a to 0.1634, so a constant
  // input passes with a gain of about 1.
  const float a[] = {1.0f, -1.9684f, 1.7359f, -0.7245f, 0.1204f};
  CDigiFilter f(b, 5, a, 5);
  const std::vector<float> x = Signal(4096);
  for (auto _ : state) {
    float sum = 0.0f;
    for (float v : x)
      sum += f.FilterMe(v);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(x.size()));
}
BENCHMARK(BM_IirSampleBySample);

void BM_BlockFilter(benchmark::State& state) {
  CFIRWindow_Filter f = LowPass(63);
  const std::vector<float> x = Signal(static_cast<size_t>(state.range(0)));
  // The output is allocated once, outside the loop, so that only the filtering is timed.
  std::vector<float> y(x.size());
  for (auto _ : state) {
    f.FilterMe(x.data(), y.data(), static_cast<int>(x.size()));
    benchmark::DoNotOptimize(y.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
// At 256 Hz these lengths are 10 seconds and 2 minutes of signal.
BENCHMARK(BM_BlockFilter)->Arg(2560)->Arg(30720);

void BM_ZeroPhaseFilter(benchmark::State& state) {
  CFIRWindow_Filter f = LowPass(63);
  const std::vector<float> x = Signal(static_cast<size_t>(state.range(0)));
  std::vector<float> y(x.size());
  for (auto _ : state) {
    f.ZeroPhaseFilter(x.data(), y.data(), static_cast<int>(x.size()));
    benchmark::DoNotOptimize(y.data());
  }
  // Each input sample counts once, however often the filter passes over it, so the rate compares
  // directly with BM_BlockFilter at the same length.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ZeroPhaseFilter)->Arg(2560)->Arg(30720);

void BM_RemezLowPass(benchmark::State& state) {
  const int order = static_cast<int>(state.range(0));
  for (auto _ : state) {
    CRemez_Filter f;
    // Two bands given as pairs of edges, 0 to 0.2 and 0.25 to 0.5, with one desired gain for each.
    // The arrays are not const and are set afresh in each iteration, so every design starts from
    // the same input.
    double edges[] = {0, 0.2, 0.25, 0.5};
    double desired[] = {1, 0};
    benchmark::DoNotOptimize(f.CreateBandPass(order, edges, 2, desired));
  }
}
BENCHMARK(BM_RemezLowPass)->Arg(20)->Arg(64)->Arg(128);

}  // namespace

BENCHMARK_MAIN();
