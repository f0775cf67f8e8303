// The time-axis plot window base: a line step of the horizontal scroll bar over a three-day trend of
// 259,200 one-second items, against the same step computed with the counting loops that define the item
// indexes (goal under 20 µs a step); and a cursor move on a plot 1,600 pixels wide, against one PATINVERT of
// the same band on a window context (goal under 0.5 ms).
#include <benchmark/benchmark.h>

#include <algorithm>

#include "baseline_ratio.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "workbench/plot/rawbasewnd.h"

namespace {

constexpr double kItems = 259200;  // three days of one-second items
constexpr int kPlotWidth = 1600;
constexpr int kPlotHeight = 200;

class TrendWnd : public CRawBaseWnd {
 public:
  void DisplayWindowTitle(BOOL) override {}
  void RedrawXYCoordinates(CDC*) override {}
  void Scroll(UINT code) { OnHScroll(code, 0, nullptr); }
};

struct Trend {
  Trend() {
    uitest::StartToolkit();
    host.CreateEx(0, nullptr, "trend", WS_POPUP | WS_VISIBLE, CRect(0, 0, kPlotWidth, kPlotHeight + 40), nullptr, 0);
    window.SetXDataRange(0, kItems - 1, 1);
    window.SetAutoModeOn(FALSE);
    window.Create("trend", WS_CHILD | WS_VISIBLE | WS_HSCROLL, CRect(0, 0, kPlotWidth, kPlotHeight + 20), &host, 1);
    // Near the end of the trend, where the counting loops run longest.
    window.SetXRange(kItems - 20 * kPlotWidth, kItems - 19 * kPlotWidth - 1);
    uitest::PumpMessages();
  }
  ~Trend() {
    window.DestroyWindow();
    host.DestroyWindow();
    uitest::PumpMessages();
  }
  CWnd host;
  TrendWnd window;
};

void BM_ScrollLineStep(benchmark::State& state) {
  Trend trend;
  bool right = true;
  for (auto _ : state) {
    trend.window.Scroll(right ? SB_LINERIGHT : SB_LINELEFT);
    right = !right;
  }
  double min = 0, max = 0;
  trend.window.GetXRange(min, max);
  if (max - min != kPlotWidth - 1) state.SkipWithError("the view changed its width");
}

// The baseline: the index arithmetic of the same step (the page from the view's ends, the new view's ends,
// then the four indexes of the scroll bar's update) with the counting definitions of the item indexes.
struct CountingIndexes {
  double dataMin = 0, dataMax = kItems - 1, step = 1, min = 0, max = 0;
  double Lo() const { return std::min(dataMin, min); }
  double Hi() const { return std::max(dataMax, max); }
  int DXTonX(double x) const {
    if (x < Lo() || x > Hi()) return -1;
    int n = 0;
    while (!(x < Lo() + n * step)) ++n;
    return n - 1;
  }
  double NXTodX(int n) const {
    int count = 0;
    while (!(Lo() + count * step > Hi())) ++count;
    benchmark::DoNotOptimize(count);
    return Lo() + n * step;
  }
};

void BM_ScrollLineStepCounting(benchmark::State& state) {
  CountingIndexes view;
  view.min = kItems - 20 * kPlotWidth;
  view.max = view.min + kPlotWidth - 1;
  bool right = true;
  for (auto _ : state) {
    const int page = view.DXTonX(view.max) - view.DXTonX(view.min);
    const int line = std::max((page + 1) / 10, 1);
    const int position = view.DXTonX(view.min) + (right ? line : -line);
    const double min = view.NXTodX(position), max = view.NXTodX(position + page);
    view.min = min;
    view.max = max;
    benchmark::DoNotOptimize(view.DXTonX(view.min) + view.DXTonX(view.max) + view.DXTonX(view.dataMin) +
                             view.DXTonX(view.dataMax));
    right = !right;
  }
}

void BM_CursorMove(benchmark::State& state) {
  Trend trend;
  trend.window.SetXRange(0, kPlotWidth - 1);
  bool left = true;
  for (auto _ : state) {
    trend.window.DisplayCursor(left ? 400 : 1200, 0);
    left = !left;
  }
  uitest::PumpMessages();
}

void BM_CursorMoveInversion(benchmark::State& state) {
  Trend trend;
  CBrush brush;
  brush.CreateSolidBrush(RGB(255, 50, 50));
  for (auto _ : state) {
    CClientDC dc(&trend.window);
    CBrush* previous = dc.SelectObject(&brush);
    dc.PatBlt(400, 0, 1, kPlotHeight, PATINVERT);
    dc.SelectObject(previous);
  }
  uitest::PumpMessages();
}

BENCHMARK(BM_ScrollLineStep);
BENCHMARK(BM_ScrollLineStepCounting);
BENCHMARK(BM_CursorMove);
BENCHMARK(BM_CursorMoveInversion);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_ScrollLineStep", "BM_ScrollLineStepCounting"},
                               {"BM_CursorMove", "BM_CursorMoveInversion"}});
}
