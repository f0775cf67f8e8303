// The real FFT and the averaged power spectrum over the lengths the spectral displays use, each beside its
// baseline: FFTW's single-precision real transform with a plan made by measurement (the fastest FFTW
// offers), and a plain Welch estimate over that transform, compiled for this machine (fftwplain.cpp). The
// baseline asks FFTW for the same problem as Mathkit would (out of place, the input to be overwritten), so
// that where Mathkit runs FFTW, FFTW hands the baseline the plan it measured for Mathkit and the ratio is
// what Mathkit adds around the transform (between processes the measured plans of one length differ by up
// to a third in speed). The forward real transforms of 64 to 32,768 points Mathkit computes itself; there
// the ratio is that of the two transforms. The ratios are printed after the table.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "baseline_ratio.h"
#include "fftwplain.h"
#include "mathkit/ffttoolbox.h"

namespace {

std::vector<float> Signal(size_t n) {
  std::mt19937 random(2);
  std::normal_distribution<float> eeg(0.0f, 50.0f);
  std::vector<float> x(n);
  for (float& v : x) v = eeg(random);
  return x;
}

// Mathkit plans a length on its first use, by measurement (or makes its own tables of the length); that is
// done before the timing, and before the baseline's plan, which FFTW then takes from what it measured for
// Mathkit, where Mathkit has a plan.
// Mathkit's problem as FFTW is asked it: planned by measurement, the input may be overwritten.
constexpr unsigned int kMathkitProblem = FFTW_MEASURE | FFTW_DESTROY_INPUT;

void PlanMathkitFirst(unsigned int n) {
  std::vector<float> data(n + 1, 0.0f);
  CFftToolbox::RealFft(data.data(), n, 1);
}

void BM_RealFft(benchmark::State& state) {
  const unsigned int n = static_cast<unsigned int>(state.range(0));
  const std::vector<float> signal = Signal(n);
  // One leading element: the transform addresses its array from 1.
  std::vector<float> data(n + 1);
  PlanMathkitFirst(n);
  for (auto _ : state) {
    std::copy(signal.begin(), signal.end(), data.begin() + 1);
    CFftToolbox::RealFft(data.data(), n, 1);
    benchmark::DoNotOptimize(data.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_RealFft)->RangeMultiplier(2)->Range(256, 32768);

// The same copy of the signal into the transform's input, then FFTW's transform alone.
void BM_FftwReal(benchmark::State& state) {
  const unsigned int n = static_cast<unsigned int>(state.range(0));
  const std::vector<float> signal = Signal(n);
  PlanMathkitFirst(n);
  bench::FftwReal fftw(n, kMathkitProblem);
  for (auto _ : state) {
    std::copy(signal.begin(), signal.end(), fftw.in);
    fftwf_execute(fftw.plan);
    benchmark::DoNotOptimize(fftw.out);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FftwReal)->RangeMultiplier(2)->Range(256, 32768);

// Four FFT lengths of signal, 50 % overlap and the cosine taper: seven segments per call.
void BM_Psd(benchmark::State& state) {
  const unsigned int fftLength = static_cast<unsigned int>(state.range(0));
  const unsigned int n = 4 * fftLength;
  const std::vector<float> signal = Signal(n);
  std::vector<float> psd(fftLength / 2 + 1);
  PlanMathkitFirst(fftLength);
  for (auto _ : state) {
    const PSDout out = CFftToolbox::Psd(signal.data(), psd.data(), n, fftLength, 50, CFftToolbox::Cosine);
    benchmark::DoNotOptimize(out);
    benchmark::DoNotOptimize(psd.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Psd)->RangeMultiplier(2)->Range(256, 32768);

// Welch's estimate written plainly over FFTW with the same segments, taper and scaling; the taper is made
// once, outside the measurement.
void BM_FftwWelch(benchmark::State& state) {
  const unsigned int fftLength = static_cast<unsigned int>(state.range(0));
  const unsigned int n = 4 * fftLength;
  const unsigned int step = fftLength / 2;
  const unsigned int segments = (n - step) / step;
  const std::vector<float> signal = Signal(n);
  std::vector<float> window(fftLength);
  const float scale = CFftToolbox::CosineTaper(window.data(), fftLength);
  std::vector<float> psd(fftLength / 2 + 1);
  PlanMathkitFirst(fftLength);
  bench::FftwReal fftw(fftLength, kMathkitProblem);
  for (auto _ : state) {
    bench::PlainWelch(signal.data(), fftLength, segments, step, window.data(), scale * scale, fftw, psd.data());
    benchmark::DoNotOptimize(psd.data());
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FftwWelch)->RangeMultiplier(2)->Range(256, 32768);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {{"BM_RealFft", "BM_FftwReal"}, {"BM_Psd", "BM_FftwWelch"}});
}
