// The 3D spectral window: appending one spectrum while following the end (new data, the view moved on by
// one row, which scrolls the plot's pixels, and the paint of the uncovered strip) on a density window of
// 512 X values and 300 rows in 800 x 600 pixels, against a full paint of the same window (goal at most
// 0.1 x and under 2 ms); that full paint against PatBlt of the same cells with the same brushes on a
// context of the same window (goal under 40 ms); and a full paint of an amplitude window of 100 rows of
// 512 values in 800 x 600 pixels (goal under 40 ms), against the density paint of the same size.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "baseline_ratio.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/window.h"
#include "platform/ui/windowdc.h"
#include "workbench/plot/3dbasewnd.h"

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kValues = 512;
constexpr int kPatterns = 64;

// Spectra from a table of rows that repeats: the window's own cost, not the source's, is measured.
class Spectra : public C3dSpecBaseWnd {
 public:
  Spectra() : m_rows(kPatterns, std::vector<float>(kValues)) {
    for (int r = 0; r < kPatterns; ++r)
      for (int x = 0; x < kValues; ++x)
        m_rows[r][x] = static_cast<float>(15 + 14 * std::sin(x * 0.05 + r * 0.3) * std::cos(x * 0.011));
  }
  double GetZValue(double x, double y) override { return m_rows[Row(y)][static_cast<int>(x)]; }
  const float* GetSpectrum(double y) override { return m_rows[Row(y)].data(); }
  using C3dSpecBaseWnd::CDSAColorIndex;

 private:
  static int Row(double y) { return static_cast<int>(std::fmod(y, kPatterns)); }
  std::vector<std::vector<float>> m_rows;
};

constexpr DWORD kDensity = S3DS_CDSA | S3DS_COLOR | S3DS_XAXIS | S3DS_XLABELS;
constexpr DWORD kAmplitude = S3DS_AG | S3DS_XAXIS | S3DS_YAXIS | S3DS_XLABELS;

struct Window {
  Window(DWORD style, int rows) : last(rows - 1) {
    uitest::StartToolkit();
    host.CreateEx(0, nullptr, "host", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0);
    spectra.SetStyle(style);
    spectra.SetZScale(0, 30);
    spectra.SetXDataRange(0, kValues - 1, 1);
    spectra.SetXRange(0, kValues - 1);
    spectra.SetYDataRange(0, last, 1, FALSE, FALSE);
    spectra.SetYRange(0, last);
    spectra.Create("spectra", WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &host, 1);
    spectra.UpdateWindow();
    uitest::PumpMessages();
  }
  ~Window() {
    spectra.DestroyWindow();
    host.DestroyWindow();
    uitest::PumpMessages();
  }
  void PaintAll() {
    spectra.Invalidate(FALSE);
    spectra.UpdateWindow();
  }
  // One new spectrum at the end, followed.
  void Append() {
    ++last;
    spectra.SetYDataRange(0, last, 1, FALSE, FALSE);
    spectra.SetYRange(last - 299, last);
    spectra.UpdateWindow();
  }
  CWnd host;
  Spectra spectra;
  double last;
};

void BM_SpectralAppend(benchmark::State& state) {
  Window window(kDensity, 300);
  for (auto _ : state) window.Append();
}

void BM_SpectralFullPaint(benchmark::State& state) {
  Window window(kDensity, 300);
  for (auto _ : state) window.PaintAll();
}

// The cells of the full paint as the plot fills them: the density mapping on a context of the window, one
// PatBlt per cell, the brush of the colour scale selected where the entry changes.
void BM_SpectralFullPaintBaseline(benchmark::State& state) {
  Window window(kDensity, 300);
  std::vector<COLORREF> colours(window.spectra.CDSAGetNumColScale());
  window.spectra.CDSAGetColorScale(colours.data());
  std::vector<CBrush> brushes(colours.size());
  for (size_t i = 0; i < colours.size(); ++i) brushes[i].CreateSolidBrush(colours[i]);
  CRect client;
  window.spectra.GetClientRect(&client);
  for (auto _ : state) {
    CClientDC dc(&window.spectra);
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(2 * kValues, 2 * 300);
    dc.SetViewportExt(client.Width(), client.Height() - 20);
    CBrush* previous = dc.SelectObject(&brushes[0]);
    UINT selected = 0;
    for (int r = 0; r < 300; ++r) {
      const float* values = window.spectra.GetSpectrum(r);
      for (int k = 0; k < kValues; ++k) {
        const UINT entry = window.spectra.CDSAColorIndex(values[k]);
        if (entry != selected) dc.SelectObject(&brushes[entry]);
        selected = entry;
        dc.PatBlt(2 * k, 2 * r, 2, 2, PATCOPY);
      }
    }
    dc.SelectObject(previous);
  }
}

void BM_AmplitudeFullPaint(benchmark::State& state) {
  Window window(kAmplitude, 100);
  for (auto _ : state) window.PaintAll();
}

BENCHMARK(BM_SpectralAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectralFullPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpectralFullPaintBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmplitudeFullPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_SpectralAppend", "BM_SpectralFullPaint"},
                               {"BM_SpectralFullPaint", "BM_SpectralFullPaintBaseline"},
                               {"BM_AmplitudeFullPaint", "BM_SpectralFullPaint"}});
}
