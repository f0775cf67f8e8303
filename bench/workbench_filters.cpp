// The frequency response window of the filter dialogs at 4,096 Hz (2,049 grid frequencies) with a chain of
// three FIR filters of order 63 (low pass 40 Hz, high pass 0.5 Hz, band stop 45 to 55 Hz), on a window of
// 400 x 200 pixels, against designing the three filters once (three CFirCloseForm back to back, the
// baseline):
//   - the first paint of a new window, which designs the three filters (goal within 1.5 x the baseline);
//   - a repaint of the whole window with the designs kept (goal within 0.5 x);
//   - one cursor move with its label, as a drag moves it: the cross moved, the label set and the strip
//     above the plot repainted (goal within 0.1 x).
// A second baseline is the fastest way known here to the same three responses: the taps computed anew and
// each response taken as one real FFT of the 4,096 zero-phase taps (FFTW's plan made by measurement), which
// gives the design's grid i * fs / 4,096 directly. CFirCloseForm sums the cosines one by one in floats, so
// that its numbers stay those the design has always given; every operation is printed against both.
#include <benchmark/benchmark.h>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "baseline_ratio.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "workbench/display/fircloseform.h"
#include "workbench/display/frqrspwnd.h"

namespace {

constexpr unsigned kRate = 4096;
constexpr int kOrder = 63;

struct Host {
  Host() {
    uitest::StartToolkit();
    window.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, 420, 220), nullptr, 0);
    frame.CreateEx(0, "BUTTON", "", WS_CHILD | BS_GROUPBOX, CRect(0, 0, 408, 208), &window, 1);
  }
  CWnd window;
  CWnd frame;
};

Host& TheHost() {
  static Host host;
  return host;
}

std::unique_ptr<CFrqRspWnd> MakeWindow() {
  auto w = std::make_unique<CFrqRspWnd>("FIR", "Tiefpass", kOrder, kRate, 40.0f, 0.0f);
  w->SetFilters2("FIR", "Hochpass", kOrder, 0.5f, 0.0f);
  w->SetFilters3("FIR", "Band Reject", kOrder, 45.0f, 55.0f);
  w->CreateInGroupBox(&TheHost().window, &TheHost().frame);
  return w;
}

void Paint(CFrqRspWnd& w) {
  w.UpdateWindow();
  uitest::PumpMessages();
}

void BM_DesignThree(benchmark::State& state) {
  const float half = kRate * 0.5f;
  for (auto _ : state) {
    CFirCloseForm low(1, kOrder, kRate, 0, 40);
    CFirCloseForm high(2, kOrder, kRate, 0.5f, half);
    CFirCloseForm stop(4, kOrder, kRate, 45, 55);
    benchmark::DoNotOptimize(low.GetFreqResponseAt(0) + high.GetFreqResponseAt(0) + stop.GetFreqResponseAt(0));
  }
}
BENCHMARK(BM_DesignThree)->Unit(benchmark::kMillisecond);

// A design whose taps the fast baseline reads; it is made once, before the timing, and its taps are
// computed anew (Coeff) in every iteration.
class Taps : public CFirCloseForm {
 public:
  using CFirCloseForm::CFirCloseForm;
  const std::vector<float>& Coefficients() const { return m_coeff; }
};

struct FastResponses {
  static constexpr int kLength = 4096;
  FastResponses()
      : in(fftwf_alloc_real(kLength)),
        out(fftwf_alloc_complex(kLength / 2 + 1)),
        plan(fftwf_plan_dft_r2c_1d(kLength, in, out, FFTW_MEASURE)) {}
  ~FastResponses() {
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(out);
  }
  // The zero-phase response c[0] + 2 sum c[j] cos(j w) at w = 2 pi k / 4,096, k = 0 .. 2,048, scaled by its
  // peak as the design scales it.
  void Respond(Taps& taps, std::vector<float>& response) {
    taps.Coeff();
    const std::vector<float>& c = taps.Coefficients();
    std::fill(in, in + kLength, 0.0f);
    in[0] = c[0];
    for (size_t j = 1; j < c.size(); ++j) in[j] = in[kLength - j] = c[j];
    fftwf_execute(plan);
    float peak = 1.0f;
    for (int k = 0; k <= kLength / 2; ++k) {
      response[static_cast<size_t>(k)] = out[k][0];
      peak = std::max(peak, out[k][0]);
    }
    for (float& value : response) value /= peak;
  }
  float* in;
  fftwf_complex* out;
  fftwf_plan plan;
};

void BM_ResponsesFast(benchmark::State& state) {
  FastResponses fft;
  Taps low(1, kOrder, kRate, 0, 40);
  Taps high(2, kOrder, kRate, 0.5f, kRate * 0.5f);
  Taps stop(4, kOrder, kRate, 45, 55);
  std::vector<float> r1(FastResponses::kLength / 2 + 1), r2(r1.size()), r3(r1.size());
  // The fast responses are the designs' to within float rounding.
  for (Taps* taps : {&low, &high, &stop}) {
    fft.Respond(*taps, r1);
    for (unsigned i = 0; i < taps->GetNumFreqs(); i += 7)
      if (std::abs(r1[i] - taps->GetFreqResponseAt(i)) > 1e-4f) state.SkipWithError("the FFT misses the design");
  }
  for (auto _ : state) {
    fft.Respond(low, r1);
    fft.Respond(high, r2);
    fft.Respond(stop, r3);
    benchmark::DoNotOptimize(r1[10] + r2[10] + r3[10]);
  }
}
BENCHMARK(BM_ResponsesFast)->Unit(benchmark::kMillisecond);

void BM_FirstPaint(benchmark::State& state) {
  TheHost();
  for (auto _ : state) {
    // Making and destroying the window, and what the platform repaints after showing it, are not part of
    // its first paint.
    state.PauseTiming();
    std::unique_ptr<CFrqRspWnd> w = MakeWindow();
    state.ResumeTiming();
    w->UpdateWindow();
    state.PauseTiming();
    w->DestroyWindow();
    uitest::PumpMessages();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond);

void BM_Repaint(benchmark::State& state) {
  TheHost();
  std::unique_ptr<CFrqRspWnd> w = MakeWindow();
  Paint(*w);
  for (auto _ : state) {
    w->Invalidate();
    Paint(*w);
  }
  w->DestroyWindow();
}
BENCHMARK(BM_Repaint)->Unit(benchmark::kMillisecond);

void BM_CursorMove(benchmark::State& state) {
  TheHost();
  std::unique_ptr<CFrqRspWnd> w = MakeWindow();
  Paint(*w);
  float frequency = 10;
  for (auto _ : state) {
    frequency = frequency == 10 ? 30 : 10;
    w->ShowCursor(frequency);
    w->SetLabel(w->GetCursorLabel(frequency));
    Paint(*w);
  }
  w->DestroyWindow();
}
BENCHMARK(BM_CursorMove)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_FirstPaint", "BM_DesignThree"},
                               {"BM_Repaint", "BM_DesignThree"},
                               {"BM_CursorMove", "BM_DesignThree"},
                               {"BM_DesignThree", "BM_ResponsesFast"},
                               {"BM_FirstPaint", "BM_ResponsesFast"},
                               {"BM_Repaint", "BM_ResponsesFast"},
                               {"BM_CursorMove", "BM_ResponsesFast"}});
}
