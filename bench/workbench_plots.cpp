// The time-axis plot window base: a line step of the horizontal scroll bar over a three-day trend of
// 259,200 one-second items, against the same step computed with the counting loops that define the item
// indexes (goal under 20 µs a step); and a cursor move on a plot 1,600 pixels wide, against one PATINVERT of
// the same band on a window context (goal under 0.5 ms).
//
// The band window, as the trend program paints it every second: a full paint of a day of one-second values
// on a window 1,600 x 300 pixels (the overflow plot), filled (argument 0) or as an outline (1), against as
// many column fills or line segments drawn straight into a memory bitmap of that size (goal under 15 ms);
// the repaint after the newest item changed, against that full paint (goal under 2 ms), and twenty such
// windows each refreshed once (goal under 40 ms); a cursor move with the title block, against the title's
// texts drawn alone (goal under 2 ms); and a normal plot of 300 items on 1,200 pixels, against as many
// fills or segments in a memory bitmap (goal under 5 ms). The counter "evals" is Eval's calls per paint.
//
// The sleep hypnogram window: a full paint of a night and a day of 2,881 epochs in colour mode 1, into the
// tool bar's default width of 450 pixels and into 1,600 pixels (both overflow plots), against the same column
// fills and step lines (a span and a step per pixel column) drawn straight into a memory bitmap of that size
// (goal under 5 ms each). The counter "stages" is EvalHyp's calls per paint.
//
// The two-value window, the same way: a full paint of a day of one-second pairs on 1,600 x 300 pixels
// against the same column fills (the window colour below and above each band, the band between) drawn
// straight into a memory bitmap of that size (goal under 15 ms), and the repaint after the newest item
// changed against that full paint (goal under 2 ms).
//
// The event-count and two-value event windows: a full paint of a day of one-second items (86,400, overflow
// plots) on 1,600 x 300 pixels (goal under 15 ms each), against the same column fills (the window colour
// above a black bar, and for the two-value window below it too) drawn straight into a memory bitmap of that
// size. The counter "evals" is EvalEv's or EvalEv2's calls per paint.
//
// The hypnogram bar window of the review program's tool bar (450 x 90 pixels, a night of 900 staged epochs
// in the 8-hour window): a staging keystroke, the stage set on the active store and the repaint of the epoch
// it refreshes, against a full paint of the same window (goal under 2 ms); and a full paint of the 24-hour
// window, against the same column fills and step lines drawn straight into a memory bitmap (goal under 5 ms).
//
// The step-plot window and the presence window: a full paint of a day of one-second items (86,400, overflow
// plots) on 1,600 x 300 pixels, the step plot with 4 levels (goal under 15 ms) and the presence window with
// 10 rows (goal under 40 ms), against the same lines (a span and a step per pixel column) or fills (each
// row's band cleared, one fill per present column) drawn straight into a memory bitmap of that size. The
// counter "evals" is EvalHyp's or EvalPr's calls per paint.
//
// The colour-map window: a full paint of 720 columns x 64 rows on 1,600 x 300 pixels (a normal plot, about
// two pixels a column and four a row), against the same cell fills, each with one of 30 brushes, drawn
// straight into a memory bitmap of that size (goal under 50 ms). The counter "evals" is Eval's calls per
// paint.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "baseline_ratio.h"
#include "platform/ui/gdiobject.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "workbench/hypno/hypbarwnd.h"
#include "workbench/hypno/hypinfo.h"
#include "workbench/hypno/hypwnd.h"
#include "workbench/hypno/presencewnd.h"
#include "workbench/hypno/sleephypwnd.h"
#include "workbench/plot/bandwnd.h"
#include "workbench/plot/event2fwnd.h"
#include "workbench/plot/event2wnd.h"
#include "workbench/plot/eventwnd.h"
#include "workbench/plot/mapwnd.h"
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


// ---------------------------------------------------------------------------------------------------------
// The band window

constexpr double kDay = 86400;  // a day of one-second items
constexpr int kBandWidth = 1600;
constexpr int kBandHeight = 300;
constexpr DWORD kBandStyle = CRawBaseWnd::TitleBand | CRawBaseWnd::XAxisBand | CRawBaseWnd::XAxisLabels |
                             CRawBaseWnd::YAxisBand | CRawBaseWnd::YAxisLabels;

// A cheap value source: a value from the item's number, a short gap every hour.
class TrendBand : public CBandWnd {
 public:
  long long evals = 0;
  void RedrawXYCoordinates(CDC*) override {}
  double Eval(double x, int) override {
    ++evals;
    const long long item = static_cast<long long>(x);
    if (item % 3600 < 30) return DISCONT;
    return 0.1 + 0.8 * static_cast<double>((item * 7919) % 1000) / 1000;
  }
  int PlotWidth() { return GetPlotWidth(); }
  int PlotHeight() { return GetPlotHeight(); }
};

// A plot window on a host of its own, showing items 0 to items - 1 on a client area of width x height;
// setup(window) before it is created.
template <class Window>
struct Hosted {
  template <class Setup>
  Hosted(double items, int width, int height, Setup setup) {
    uitest::StartToolkit();
    host.CreateEx(0, nullptr, "plot", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, height), nullptr, 0);
    window.SetXDataRange(0, items - 1, 1);
    window.SetAutoModeOn(FALSE);
    window.SetXRange(0, items - 1);
    window.SetStyle(kBandStyle);
    setup(window);
    window.Create("plot", WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &host, 1);
    window.UpdateWindow();
    uitest::PumpMessages();
  }
  ~Hosted() {
    window.DestroyWindow();
    host.DestroyWindow();
    uitest::PumpMessages();
  }
  void PaintAll() {
    window.Invalidate(FALSE);
    window.UpdateWindow();
  }
  CWnd host;
  Window window;
};

struct Band : Hosted<TrendBand> {
  Band(double items, int width, int height, bool outline)
      : Hosted(items, width, height, [outline](TrendBand& window) {
          window.SetOutlineStyleOn(outline ? TRUE : FALSE);
          window.SetColor(RGB(0, 0, 200));
        }) {}
};

template <class Window>
void CountEvals(benchmark::State& state, const Window& window, long long before) {
  state.counters["evals"] = static_cast<double>(window.evals - before) / static_cast<double>(state.iterations());
}

// Full paints of a hosted window, with the value source's calls counted.
template <class Hosting>
void MeasureFullPaints(benchmark::State& state, Hosting& plot) {
  const long long before = plot.window.evals;
  for (auto _ : state) plot.PaintAll();
  CountEvals(state, plot.window, before);
}

// The same for a hosted window made for the run.
template <class Hosting>
void FullPaints(benchmark::State& state) {
  Hosting plot;
  MeasureFullPaints(state, plot);
}

void BM_BandFullPaint(benchmark::State& state) {
  Band band(kDay, kBandWidth, kBandHeight, state.range(0) != 0);
  MeasureFullPaints(state, band);
}

// The baseline of a paint: `count` column fills (argument 0) or line segments (1) drawn into a memory
// bitmap of the window's size, one per column of a plot `columns` wide.
void DrawColumns(benchmark::State& state, int width, int height, int columns, int count) {
  CDC screen;
  screen.CreateCompatibleDC(nullptr);
  CDC memory;
  memory.CreateCompatibleDC(&screen);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&screen, width, height);
  CBitmap* previousBitmap = memory.SelectObject(&bitmap);
  CBrush brush(RGB(0, 0, 200));
  CPen pen(PS_SOLID, 0, RGB(0, 0, 200));
  CBrush* previousBrush = memory.SelectObject(&brush);
  CPen* previousPen = memory.SelectObject(&pen);
  const int pixelsPerItem = std::max(columns / count, 1);
  for (auto _ : state) {
    for (int i = 0; i < count; ++i) {
      const int x = i * pixelsPerItem, y = 40 + (i * 37) % (height - 80);
      if (state.range(0) == 0) {
        memory.PatBlt(x, y, pixelsPerItem, height - 30 - y, PATCOPY);
      } else {
        memory.MoveTo(x, y);
        memory.LineTo(x + pixelsPerItem, y + 7);
      }
    }
  }
  memory.SelectObject(previousPen);
  memory.SelectObject(previousBrush);
  memory.SelectObject(previousBitmap);
}

void BM_BandFullPaintBaseline(benchmark::State& state) {
  Band band(kDay, kBandWidth, kBandHeight, false);
  const int columns = band.window.PlotWidth();
  DrawColumns(state, kBandWidth, kBandHeight, columns, columns);
}

void BM_BandRefreshNewest(benchmark::State& state) {
  Band band(kDay, kBandWidth, kBandHeight, state.range(0) != 0);
  const long long before = band.window.evals;
  for (auto _ : state) {
    band.window.RefreshXDataRegion(kDay - 1, kDay - 1);
    band.window.UpdateWindow();
  }
  CountEvals(state, band.window, before);
}

// Twenty trend windows, each refreshed once, as the trend program does every second.
void BM_BandRefreshTwenty(benchmark::State& state) {
  std::vector<std::unique_ptr<Band>> bands;
  for (int i = 0; i < 20; ++i) bands.push_back(std::make_unique<Band>(kDay, kBandWidth, kBandHeight, state.range(0) != 0));
  for (auto _ : state) {
    for (auto& band : bands) {
      band->window.RefreshXDataRegion(kDay - 1, kDay - 1);
      band->window.UpdateWindow();
    }
  }
  uitest::PumpMessages();
}

void BM_BandCursorMove(benchmark::State& state) {
  Band band(kDay, kBandWidth, kBandHeight, false);
  bool left = true;
  for (auto _ : state) {
    band.window.DisplayCursor(left ? 20000 : 60000, 0);
    left = !left;
  }
  uitest::PumpMessages();
}

// The baseline: the title block's four texts drawn on a context of the window, in its font.
void BM_BandTitleTexts(benchmark::State& state) {
  Band band(kDay, kBandWidth, kBandHeight, false);
  for (auto _ : state) {
    CClientDC dc(&band.window);
    CFont* previous = dc.SelectObject(band.window.GetWndFont());
    int x = dc.GetTextExtent("AL", 2).cx;
    dc.TextOut(0, 0, "AL", 2);
    for (const char* text : {"    Epoche 20000  ", " v. 86400 ", "    0.4792 (20000-20053)"}) {
      dc.TextOut(x, 0, text, static_cast<int>(std::char_traits<char>::length(text)));
      x += 100;
    }
    dc.SelectObject(previous);
  }
  uitest::PumpMessages();
}

// 300 items on a plot 1,200 pixels wide.
constexpr int kNormalWidth = 1200;

void BM_BandNormalPlot(benchmark::State& state) {
  Band probe(300, kNormalWidth, kBandHeight, false);
  const int width = kNormalWidth + kNormalWidth - probe.window.PlotWidth();
  Band band(300, width, kBandHeight, state.range(0) != 0);
  const long long before = band.window.evals;
  for (auto _ : state) band.PaintAll();
  CountEvals(state, band.window, before);
  if (band.window.PlotWidth() != kNormalWidth) state.SkipWithError("the plot is not 1,200 pixels wide");
}

void BM_BandNormalPlotBaseline(benchmark::State& state) { DrawColumns(state, kNormalWidth, kBandHeight, kNormalWidth, 300); }

BENCHMARK(BM_BandFullPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandFullPaintBaseline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandRefreshNewest)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandRefreshTwenty)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandCursorMove)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BandTitleTexts)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BandNormalPlot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BandNormalPlotBaseline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------------------
// The two-value window

// A cheap pair source: two values from the item's number, a short gap every hour.
class TrendPairs : public CEvent2FWnd {
 public:
  long long evals = 0;
  void RedrawXYCoordinates(CDC*) override {}
  BOOL EvalEv2(double x, double& low, double& high) override {
    ++evals;
    const long long item = static_cast<long long>(x);
    if (item % 3600 < 30) return FALSE;
    low = 0.1 + 0.4 * static_cast<double>((item * 7919) % 1000) / 1000;
    high = low + 0.4 * static_cast<double>((item * 104729) % 1000) / 1000;
    return TRUE;
  }
  int PlotWidth() { return GetPlotWidth(); }
};

struct Pairs : Hosted<TrendPairs> {
  Pairs() : Hosted(kDay, kBandWidth, kBandHeight, [](TrendPairs& window) { window.SetYRange(0, 1); }) {}
};

void BM_PairsFullPaint(benchmark::State& state) { FullPaints<Pairs>(state); }

// The baseline: each column's three fills, the window colour below and above a band and the band between,
// drawn into a memory bitmap of the window's size.
void BM_PairsFullPaintBaseline(benchmark::State& state) {
  Pairs pairs;
  const int columns = pairs.window.PlotWidth();
  CDC screen;
  screen.CreateCompatibleDC(nullptr);
  CDC memory;
  memory.CreateCompatibleDC(&screen);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&screen, kBandWidth, kBandHeight);
  CBitmap* previousBitmap = memory.SelectObject(&bitmap);
  CBrush band(RGB(0, 0, 255)), window(RGB(255, 255, 255));
  CBrush* previousBrush = memory.SelectObject(&window);
  for (auto _ : state) {
    for (int x = 0; x < columns; ++x) {
      const int y1 = 40 + (x * 37) % 100, y2 = y1 + 20 + (x * 13) % 100;
      memory.SelectObject(&window);
      memory.PatBlt(x, 0, 1, y1, PATCOPY);
      memory.PatBlt(x, y2, 1, kBandHeight - 30 - y2, PATCOPY);
      memory.SelectObject(&band);
      memory.PatBlt(x, y1, 1, y2 - y1, PATCOPY);
    }
  }
  memory.SelectObject(previousBrush);
  memory.SelectObject(previousBitmap);
}

void BM_PairsRefreshNewest(benchmark::State& state) {
  Pairs pairs;
  const long long before = pairs.window.evals;
  for (auto _ : state) {
    pairs.window.RefreshXDataRegion(kDay - 1, kDay - 1);
    pairs.window.UpdateWindow();
  }
  CountEvals(state, pairs.window, before);
}

BENCHMARK(BM_PairsFullPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairsFullPaintBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PairsRefreshNewest)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------------------
// The sleep hypnogram window

constexpr double kEpochs = 2881;  // a day of 30-second epochs, and the epoch after it
constexpr int kHypHeight = 120;

// Stages that change every few epochs, with a short run without a stage every five hours.
class NightHyp : public CSleepHypWnd {
 public:
  long long stages = 0;
  int EvalHyp(double x) override {
    ++stages;
    const long long epoch = static_cast<long long>(x);
    if (x < m_dXDataMin || x > m_dXDataMax || epoch % 600 < 6) return -1;
    static const int kCodes[7] = {0, 1, 2, 3, 4, 5, 6};
    return kCodes[(epoch / 4 * 31) % 7];
  }

 protected:
  afx_msg void OnPaint() { Draw(2, 1); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(NightHyp, CSleepHypWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

// A hypnogram window on a host window of its own.
template <class Window>
struct HostedHypnogram {
  ~HostedHypnogram() {
    window.DestroyWindow();
    host.DestroyWindow();
    uitest::PumpMessages();
  }
  int PlotWidth() {
    CRect client;
    window.GetClientRect(&client);
    return client.Width() - static_cast<int>(window.GetYAxisPlacement());
  }
  CWnd host;
  Window window;
};

struct Hypnogram : HostedHypnogram<NightHyp> {
  explicit Hypnogram(int width) {
    uitest::StartToolkit();
    host.CreateEx(0, nullptr, "hypnogram", WS_POPUP | WS_VISIBLE, CRect(0, 0, width, kHypHeight), nullptr, 0);
    window.SetXDataRange(0, kEpochs - 1, 1);
    window.SetAutoModeOn(FALSE);
    window.SetXRange(0, kEpochs - 1);
    window.SetStyle(kBandStyle);
    window.Create("hypnogram", WS_CHILD | WS_VISIBLE, CRect(0, 0, width, kHypHeight), &host, 1);
    window.UpdateWindow();
    uitest::PumpMessages();
  }
};

void BM_HypnogramFullPaint(benchmark::State& state) {
  Hypnogram hyp(static_cast<int>(state.range(0)));
  const long long before = hyp.window.stages;
  for (auto _ : state) {
    hyp.window.Invalidate(FALSE);
    hyp.window.UpdateWindow();
  }
  state.counters["stages"] =
      static_cast<double>(hyp.window.stages - before) / static_cast<double>(state.iterations());
}

// The baseline: per pixel column of the plot a fill in one of the stage colours, a vertical span and a step,
// drawn into a memory bitmap of the window's size.
void DrawStageColumns(benchmark::State& state, int width, int height, int columns) {
  CDC screen;
  screen.CreateCompatibleDC(nullptr);
  CDC memory;
  memory.CreateCompatibleDC(&screen);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(&screen, width, height);
  CBitmap* previousBitmap = memory.SelectObject(&bitmap);
  std::vector<std::unique_ptr<CBrush>> brushes;
  for (COLORREF color : {RGB(0, 255, 0), RGB(0, 255, 255), RGB(255, 255, 0), RGB(255, 0, 255)})
    brushes.push_back(std::make_unique<CBrush>(color));
  CBrush* previousBrush = memory.SelectObject(brushes[0].get());
  for (auto _ : state) {
    for (int i = 0; i < columns; ++i) {
      const int y = 10 + (i * 37) % (height - 40);
      memory.SelectObject(brushes[static_cast<size_t>(i) % brushes.size()].get());
      memory.PatBlt(i, y + 1, 1, height - 30 - y, PATCOPY);
      memory.LineTo(i, y);
      memory.LineTo(i, y + 7);
      memory.LineTo(i + 1, y + 7);
    }
  }
  memory.SelectObject(previousBrush);
  memory.SelectObject(previousBitmap);
}

void BM_HypnogramFullPaintBaseline(benchmark::State& state) {
  const int width = static_cast<int>(state.range(0));
  DrawStageColumns(state, width, kHypHeight, Hypnogram(width).PlotWidth());
}

BENCHMARK(BM_HypnogramFullPaint)->Arg(450)->Arg(1600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HypnogramFullPaintBaseline)->Arg(450)->Arg(1600)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------------------
// The step-plot window and the presence window

constexpr UINT kPresenceRows = 10;

// Levels that change every minute, with a short gap every hour.
class DayLevels : public CHypWnd {
 public:
  long long evals = 0;
  void RedrawXYCoordinates(CDC*) override {}
  int EvalHyp(double x) override {
    ++evals;
    const long long item = static_cast<long long>(x);
    if (x < m_dXDataMin || x > m_dXDataMax || item % 3600 < 30) return -1;
    return static_cast<int>(item / 60 * 31 % 4);
  }
  int PlotWidth() { return GetPlotWidth(); }
};

// Events that come and go every few minutes, row by row, with a short gap every hour.
class DayPresence : public CPresenceWnd {
 public:
  long long evals = 0;
  void RedrawXYCoordinates(CDC*) override {}
  int EvalPr(double x, UINT row) override {
    ++evals;
    const long long item = static_cast<long long>(x);
    if (item % 3600 < 30) return -1;
    return (item / 90 + row * 7) % 3 == 0 ? 1 : 0;
  }
  int PlotWidth() { return GetPlotWidth(); }
  int PlotHeight() { return GetPlotHeight(); }
};

void BM_StepPlotFullPaint(benchmark::State& state) {
  Hosted<DayLevels> plot(kDay, kBandWidth, kBandHeight, [](DayLevels& window) { window.SetNumYDataItem(4); });
  const long long before = plot.window.evals;
  for (auto _ : state) plot.PaintAll();
  CountEvals(state, plot.window, before);
}

// A memory bitmap of the window's size to draw a baseline into.
struct MemoryBitmap {
  MemoryBitmap(int width, int height) {
    screen.CreateCompatibleDC(nullptr);
    memory.CreateCompatibleDC(&screen);
    bitmap.CreateCompatibleBitmap(&screen, width, height);
    previous = memory.SelectObject(&bitmap);
  }
  ~MemoryBitmap() { memory.SelectObject(previous); }
  CDC screen, memory;
  CBitmap bitmap;
  CBitmap* previous = nullptr;
};

void BM_StepPlotFullPaintBaseline(benchmark::State& state) {
  const int columns =
      Hosted<DayLevels>(kDay, kBandWidth, kBandHeight, [](DayLevels& window) { window.SetNumYDataItem(4); })
          .window.PlotWidth();
  MemoryBitmap target(kBandWidth, kBandHeight);
  for (auto _ : state) {
    target.memory.MoveTo(0, 40);
    for (int i = 0; i < columns; ++i) {
      const int y = 40 + (i * 37) % (kBandHeight - 80);
      target.memory.LineTo(i, y);
      target.memory.LineTo(i, y + 60);
      target.memory.LineTo(i + 1, y + 60);
    }
  }
}

void BM_PresenceFullPaint(benchmark::State& state) {
  Hosted<DayPresence> plot(kDay, kBandWidth, kBandHeight, [](DayPresence& window) {
    window.SetNumYDataItem(kPresenceRows);
    window.SetColor(RGB(0, 0, 200));
  });
  const long long before = plot.window.evals;
  for (auto _ : state) plot.PaintAll();
  CountEvals(state, plot.window, before);
}

void BM_PresenceFullPaintBaseline(benchmark::State& state) {
  Hosted<DayPresence> plot(kDay, kBandWidth, kBandHeight, [](DayPresence&) {});
  const int columns = plot.window.PlotWidth(), band = plot.window.PlotHeight() / static_cast<int>(kPresenceRows);
  MemoryBitmap target(kBandWidth, kBandHeight);
  CBrush window(RGB(255, 255, 255)), present(RGB(0, 0, 200));
  CBrush* previous = target.memory.SelectObject(&window);
  for (auto _ : state) {
    for (int row = 0; row < static_cast<int>(kPresenceRows); ++row) {
      target.memory.SelectObject(&window);
      target.memory.PatBlt(0, row * band, columns, band, PATCOPY);
      target.memory.SelectObject(&present);
      for (int i = 0; i < columns; ++i) {
        if ((i / 2 + row) % 3 == 0) target.memory.PatBlt(i, row * band, 1, band, PATCOPY);
      }
    }
  }
  target.memory.SelectObject(previous);
}

BENCHMARK(BM_StepPlotFullPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StepPlotFullPaintBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresenceFullPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresenceFullPaintBaseline)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------------------
// The colour-map window

constexpr int kMapColumns = 720;
constexpr int kMapRows = 64;

// A cheap cell source: a value from the item's and the row's numbers, spread over the z scale, so that
// nearly every cell takes another brush than the one below it.
class SpectrumMap : public CMapWnd {
 public:
  long long evals = 0;
  void RedrawXYCoordinates(CDC*) override {}
  double Eval(double x, double y, int) override {
    ++evals;
    const long long item = static_cast<long long>(x), row = static_cast<long long>(y);
    return static_cast<double>((item * 7919 + row * 104729) % 1000) / 1000;
  }
  int PlotWidth() { return GetPlotWidth(); }
  int PlotHeight() { return GetPlotHeight(); }
};

struct Spectrum : Hosted<SpectrumMap> {
  Spectrum()
      : Hosted(kMapColumns, kBandWidth, kBandHeight, [](SpectrumMap& window) {
          window.SetYDataRange(0, kMapRows - 1, 1);
          window.SetYRange(0, kMapRows - 1);
          window.SetZScale(0, 1);
        }) {}
};

void BM_MapFullPaint(benchmark::State& state) { FullPaints<Spectrum>(state); }

// The baseline: the same 720 x 64 cells, each filled with one of the 30 brushes of a scale, drawn into a
// memory bitmap of the window's size.
void BM_MapFullPaintBaseline(benchmark::State& state) {
  Spectrum map;
  const int width = map.window.PlotWidth(), height = map.window.PlotHeight();
  MemoryBitmap target(kBandWidth, kBandHeight);
  std::vector<std::unique_ptr<CBrush>> brushes;
  for (int i = 0; i < 30; ++i) brushes.push_back(std::make_unique<CBrush>(RGB(i * 8, 255 - i * 8, 0)));
  CBrush* previous = target.memory.SelectObject(brushes[0].get());
  const int cell = (height + kMapRows - 1) / kMapRows;
  for (auto _ : state) {
    for (int column = 0; column < kMapColumns; ++column) {
      const int x0 = column * width / kMapColumns, x1 = (column + 1) * width / kMapColumns;
      for (int row = 0; row < kMapRows; ++row) {
        target.memory.SelectObject(brushes[static_cast<size_t>((column * 7919 + row * 104729) % 30)].get());
        target.memory.PatBlt(x0, height - row * height / kMapRows - cell, x1 - x0, cell, PATCOPY);
      }
    }
  }
  target.memory.SelectObject(previous);
}

BENCHMARK(BM_MapFullPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapFullPaintBaseline)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------------------
// The hypnogram bar window

constexpr int kBarWidth = 450;
constexpr int kBarHeight = 90;
constexpr UINT kNightEpochs = 900;

class BarWnd : public CHypBarWnd {
 public:
  BarWnd() : CHypBarWnd(nullptr) {}
};

struct HypBar : HostedHypnogram<BarWnd> {
  // The window showing `lengthIndex`'s window length, its cursor at epoch 0.
  explicit HypBar(int lengthIndex) {
    uitest::StartToolkit();
    host.CreateEx(0, nullptr, "hypnogram bar", WS_POPUP | WS_VISIBLE, CRect(0, 0, kBarWidth, kBarHeight), nullptr, 0);
    window.Create(nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, kBarWidth, kBarHeight), &host, 0);
    for (UINT epoch = 0; epoch < kNightEpochs; ++epoch) info.SetHypStgAt(epoch, static_cast<int>(epoch / 4 * 31 % 7));
    window.ActivateHypInfo(&info);
    window.SetWndLenIx(lengthIndex);
    window.UpdateWindow();
    uitest::PumpMessages();
  }
  ~HypBar() { window.ActivateHypInfo(nullptr); }
  CHypInfo info{CSDateTime(2026, 3, 4, 22, 0, 0, 0), CSDateTime(2026, 3, 4, 22, 0, 0, 0), 30.0F, 256.0F, 2};
};

void BM_HypBarStaging(benchmark::State& state) {
  HypBar bar(static_cast<int>(state.range(0)));
  int stage = 0;
  for (auto _ : state) {
    bar.info.SetHypStgAt(450u, stage);
    bar.window.UpdateWindow();
    stage = (stage + 1) % 5;
  }
}

void BM_HypBarFullPaint(benchmark::State& state) {
  HypBar bar(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    bar.window.Invalidate(FALSE);
    bar.window.UpdateWindow();
  }
}

void BM_HypBarFullPaintBaseline(benchmark::State& state) {
  DrawStageColumns(state, kBarWidth, kBarHeight, HypBar(static_cast<int>(state.range(0))).PlotWidth());
}

BENCHMARK(BM_HypBarStaging)->Arg(3)->Unit(benchmark::kMillisecond);
// The argument: the window-length index, 3 (8 hours) or 6 (24 hours).
BENCHMARK(BM_HypBarFullPaint)->Arg(3)->Arg(6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HypBarFullPaintBaseline)->Arg(6)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------------------
// The event-count and two-value event windows

// Counts of a few events a minute, with a short gap every hour.
class DayEvents : public CEventWnd {
 public:
  long long evals = 0;
  void RedrawXYCoordinates(CDC*) override {}
  int EvalEv(double x) override {
    ++evals;
    const long long item = static_cast<long long>(x);
    if (item % 3600 < 30) return -1;
    return static_cast<int>((item * 7919) % 5);
  }
  int PlotWidth() { return GetPlotWidth(); }
  int PlotHeight() { return GetPlotHeight(); }
};

// Saturation ranges of a few percent, with a short gap every hour.
class DayPairs : public CEvent2Wnd {
 public:
  long long evals = 0;
  void RedrawXYCoordinates(CDC*) override {}
  BOOL EvalEv2(double x, UINT& low, UINT& high) override {
    ++evals;
    const long long item = static_cast<long long>(x);
    if (item % 3600 < 30) return FALSE;
    low = static_cast<UINT>(85 + (item * 7919) % 8);
    high = low + static_cast<UINT>((item * 104729) % 6);
    return TRUE;
  }
  int PlotWidth() { return GetPlotWidth(); }
  int PlotHeight() { return GetPlotHeight(); }
};

template <class Window>
void PaintAllOf(benchmark::State& state, UINT yMax) {
  Hosted<Window> plot(kDay, kBandWidth, kBandHeight, [yMax](Window& window) { window.SetYRange(0, yMax); });
  MeasureFullPaints(state, plot);
}

// The baseline: per pixel column of the plot a black bar with the window colour above it and, with `below`,
// under it, drawn into a memory bitmap of the window's size.
template <class Window>
void DrawBarColumns(benchmark::State& state, bool below) {
  Hosted<Window> plot(kDay, kBandWidth, kBandHeight, [](Window&) {});
  const int columns = plot.window.PlotWidth(), height = plot.window.PlotHeight();
  MemoryBitmap target(kBandWidth, kBandHeight);
  CBrush window(RGB(255, 255, 255)), bar(RGB(0, 0, 0));
  CBrush* previous = target.memory.SelectObject(&window);
  for (auto _ : state) {
    for (int i = 0; i < columns; ++i) {
      const int top = 20 + (i * 37) % (height / 2), bottom = below ? height - (i * 13) % 40 : height;
      target.memory.SelectObject(&window);
      target.memory.PatBlt(i, 0, 1, top, PATCOPY);
      if (below) target.memory.PatBlt(i, bottom, 1, height - bottom, PATCOPY);
      target.memory.SelectObject(&bar);
      target.memory.PatBlt(i, top, 1, bottom - top, PATCOPY);
    }
  }
  target.memory.SelectObject(previous);
}

void BM_EventCountFullPaint(benchmark::State& state) { PaintAllOf<DayEvents>(state, 60); }
void BM_EventCountFullPaintBaseline(benchmark::State& state) { DrawBarColumns<DayEvents>(state, false); }
void BM_EventPairsFullPaint(benchmark::State& state) { PaintAllOf<DayPairs>(state, 100); }
void BM_EventPairsFullPaintBaseline(benchmark::State& state) { DrawBarColumns<DayPairs>(state, true); }

BENCHMARK(BM_EventCountFullPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventCountFullPaintBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventPairsFullPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventPairsFullPaintBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_ScrollLineStep", "BM_ScrollLineStepCounting"},
                               {"BM_CursorMove", "BM_CursorMoveInversion"},
                               {"BM_BandFullPaint", "BM_BandFullPaintBaseline"},
                               {"BM_BandRefreshNewest", "BM_BandFullPaint"},
                               {"BM_BandRefreshTwenty", "BM_BandFullPaint"},
                               {"BM_BandCursorMove", "BM_BandTitleTexts"},
                               {"BM_BandNormalPlot", "BM_BandNormalPlotBaseline"},
                               {"BM_PairsFullPaint", "BM_PairsFullPaintBaseline"},
                               {"BM_PairsRefreshNewest", "BM_PairsFullPaint"},
                               {"BM_EventCountFullPaint", "BM_EventCountFullPaintBaseline"},
                               {"BM_EventPairsFullPaint", "BM_EventPairsFullPaintBaseline"},
                               {"BM_HypnogramFullPaint", "BM_HypnogramFullPaintBaseline"},
                               {"BM_HypBarStaging", "BM_HypBarFullPaint"},
                               {"BM_HypBarFullPaint", "BM_HypBarFullPaintBaseline"},
                               {"BM_StepPlotFullPaint", "BM_StepPlotFullPaintBaseline"},
                               {"BM_PresenceFullPaint", "BM_PresenceFullPaintBaseline"},
                               {"BM_MapFullPaint", "BM_MapFullPaintBaseline"}});
}
