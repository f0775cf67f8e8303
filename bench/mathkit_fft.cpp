// The real FFT and the averaged power spectrum over the lengths the spectral displays use.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "mathkit/ffttoolbox.h"

namespace {

std::vector<float> Signal(size_t n) {
  std::mt19937 random(2);
  std::normal_distribution<float> eeg(0.0f, 50.0f);
  std::vector<float> x(n);
  for (float& v : x) v = eeg(random);
  return x;
}

void BM_RealFft(benchmark::State& state) {
  const unsigned int n = static_cast<unsigned int>(state.range(0));
  const std::vector<float> signal = Signal(n);
  // One leading element: the transform addresses its array from 1.
  std::vector<float> data(n + 1);
  for (auto _ : state) {
    std::copy(signal.begin(), signal.end(), data.begin() + 1);
    CFftToolbox::RealFft(data.data(), n, 1);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RealFft)->RangeMultiplier(2)->Range(256, 32768);

// Four FFT lengths of signal, 50 % overlap and the cosine taper: seven segments per call.
void BM_Psd(benchmark::State& state) {
  const unsigned int fftLength = static_cast<unsigned int>(state.range(0));
  const unsigned int n = 4 * fftLength;
  const std::vector<float> signal = Signal(n);
  std::vector<float> psd(fftLength / 2 + 1);
  for (auto _ : state) {
    const PSDout out = CFftToolbox::Psd(signal.data(), psd.data(), n, fftLength, 50, CFftToolbox::Cosine);
    benchmark::DoNotOptimize(out);
    benchmark::DoNotOptimize(psd.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Psd)->RangeMultiplier(2)->Range(256, 32768);

}  // namespace

BENCHMARK_MAIN();
