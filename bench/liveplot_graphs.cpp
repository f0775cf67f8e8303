// The trend program's colour density spectral array window: a full paint of the time-frequency colour map
// over 24 hours (86,400 seconds, 2,880 spectra of 129 values, one every 30 seconds, with a gap of an hour)
// into a window of 1,600 x 240 pixels, compressed (the whole day, several seconds a pixel column) and
// zoomed to one hour; against a plain loop that fills the same 8-bit bitmap from the same arrays and
// stretches it into the plot with StretchDIBits (goal: at most 1.5 x).
//
// And the printed cells of a page of the same window at 600 dots per inch (the hour at noon, 3,600 items
// over a plot of 5,969 x 711 printer pixels, on a printer context of the recording back end), which merges
// the items showing one spectrum and the rows of equal value into one rectangle each; against the same page
// filled with one rectangle per item and printer row (goal: at most 0.5 x). The recording is emptied after
// each page, and in the baseline after each item, so that it never holds millions of rectangles at once.
//
// And the cerebral function monitor window over 24 hours (86,400 pairs, with ten gaps of ten minutes and
// a second beyond the shown range every 97 seconds) in a plot of 1,600 x 240 pixels, the whole day in its
// overflow plot, painted through the window's own paint into its memory bitmap; against the same window
// painting the same pairs with the Workbench base's overflow plot (CEvent2FWnd::DoDrawOverflowPlot)
// through the same EvalEv2, which drew it before it had its own (goal: at most 1.5 x).
//
// And the presence window of 31 events over the same day (with the hour's gap) in a plot 1,600 pixels wide,
// so in its overflow plot: its whole paint into its memory bitmap (axes, rows and title row included),
// against the Workbench base's own overflow plot of the same values through the same EvalPr into a memory
// bitmap of the same size (goal: at most 1.5 x).
//
// And the hypnogram window over 24 hours: the hypnogram module's stages of a staged recording of the module
// test kit (86,400 seconds of 30-second epochs of sleep cycles with wake, movement and unscored epochs and
// REM periods, in eight sections with pauses of ten minutes between them) in a plot 1,600 pixels wide, so
// in its overflow plot with the colour mode on, painted through the window's own paint into its memory
// bitmap; against the same window painting the same codes with the Workbench base's overflow plot
// (CSleepHypWnd::DoDrawOverflowPlot) through the same EvalHyp, which drew it before it had its own (goal:
// at most 1.5 x).
//
// And the line and bar trend window over 24 hours (86,400 seconds as a line and as bars, without gaps, with
// a short gap in every tenth minute and with one gap of 12 hours) in a plot of 1,600 x 240 pixels, so in its
// overflow plot, painted whole through its own paint; against the column fills and line segments its plot
// draws, drawn straight into a memory bitmap of the window's size (goal: at most 1.5 x), and for comparison
// against the same window painting with the Workbench band window's overflow plot. And a cursor move over 24
// such windows against a full repaint of the 24 (goal: under 0.1 x). And the fixed part of that paint alone
// (a bitmap of the window's size cleared, copied to the window and handed to the toolkit), against the same
// drawing baseline.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "baseline_ratio.h"
#include "bedrock/assertion.h"
#include "hyprecording.h"
#include "liveplot/graphs/liveplotwnd.h"
#include "liveplot/graphs/lpcfmwnd.h"
#include "liveplot/graphs/lphypwnd.h"
#include "liveplot/graphs/lppresencewnd.h"
#include "liveplot/graphs/lptimefreqwnd.h"
#include "liveplot/modules/dedmodulehyp.h"
#include "liveplot/modules/modulesteps.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "platform/ui/printing.h"
#include "platform/ui/recordingbackend.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
#include "testsupport/tempfolder.h"
#include "workbench/plot/plotpaint.h"

namespace {

constexpr UINT kDaySeconds = 86400;
constexpr UINT kSpectrumSeconds = 30;
constexpr UINT kSpectra = kDaySeconds / kSpectrumSeconds;
constexpr UINT kRows = 129;
constexpr UINT kGapFrom = 10 * 3600, kGapTo = 11 * 3600;
constexpr int kWidth = 1600, kHeight = 240;
constexpr UINT kColors = 32;

// The host of a window over the day, and the window's first settings as its module makes them: the time
// axis and scroll bar, the day's data, its start at 8:00, no automatic range.
template <class Window>
void StartDayWindow(CWnd& host, const char* name, int height, Window& window) {
  host.CreateEx(0, nullptr, name, WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, height), nullptr, 0);
  window.SetStyle(31);
  window.SetXDataRange(0, kDaySeconds - 1, 1);
  window.SetStartTime(CSDateTime(2024, 3, 1, 8, 0, 0, 0));
  window.SetAutoModeOn(FALSE);
}

// A window of the day in a plot of 1,600 x 240 pixels with the Y axis, the title and the X axis bands
// around it (the title band follows the height: a few steps settle it), showing the whole day.
template <class Window>
void FitDayPlot(Window& window) {
  for (int i = 0; i < 4; ++i)
    window.MoveWindow(0, 0, static_cast<int>(window.GetYAxisPlacement()) + kWidth,
                      static_cast<int>(window.GetTitlePlacement()) + window.GetXAxisHeight() + kHeight, FALSE);
  window.SetXRange(0, kDaySeconds - 1);
}

// A whole paint of a window that paints its plot with its own overflow plot or, for the baseline, with its
// Workbench base's.
template <class Window>
void PaintDayWindow(Window& window, bool baseline) {
  window.baseline = baseline;
  window.Invalidate(FALSE);
  window.UpdateWindow();
  uitest::PumpMessages();
}

// The window with the printer's mapping of a page in reach.
class PrintedWindow : public CLPTimeFreqWnd {
 public:
  using CLPTimeFreqWnd::CLPTimeFreqWnd;
  using CLPTimeFreqWnd::PrSetBaseMapMode;
};

// The module's arrays and the window it feeds, on a host of its own.
class DayMap {
 public:
  static DayMap& Get() {
    static DayMap map;
    return map;
  }

  // The view: the whole day (0) or one hour at noon (1); the window painted once.
  void Show(int zoomed) {
    if (zoomed)
      window.SetXRange(12 * 3600, 13 * 3600 - 1);
    else
      window.SetXRange(0, kDaySeconds - 1);
    window.Invalidate(FALSE);
    window.UpdateWindow();
    uitest::PumpMessages();
  }

  CStepArray<float> spectra;
  CStepArray<short> columns;
  std::vector<COLORREF> colours;
  CWnd host;
  PrintedWindow window{"CDSA C3", " "};

 private:
  DayMap() {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    uitest::StartToolkit();
    spectra.Reallocate(kSpectra * kRows, 0, 0.0f);
    for (UINT k = 0; k < kSpectra; ++k)
      for (UINT r = 0; r < kRows; ++r)
        spectra.Set(k * kRows + r, static_cast<float>(90 * std::exp(-std::pow((r - 20.0 - 15 * std::sin(k / 40.0)) / 12, 2))));
    columns.Reallocate(kDaySeconds, 0, 0);
    for (UINT s = 0; s < kDaySeconds; ++s)
      columns.Set(s, s >= kGapFrom && s < kGapTo ? -1 : static_cast<short>(s / kSpectrumSeconds + 1));
    for (UINT i = 0; i < kColors; ++i) colours.push_back(RGB(i * 8, 255 - std::abs(16 - static_cast<int>(i)) * 14, 255 - i * 8));
    StartDayWindow(host, "cdsa", kHeight, window);
    window.SetSpectraBuffer(&spectra);
    window.SetColumnBuffer(&columns);
    window.SetYGrid(0, 64, 0.5);
    window.SetYRange(0, 64);
    window.SetNumColors(kColors);
    window.SetColorTable(colours.data());
    window.SetValueRange(0, 100);
    window.Create("CDSA C3", WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &host, 10);
    window.SetLinearScale(1);
    window.SetLargeFont(0);
    window.SetTimeMode(1);
    Show(0);
  }
};

void BM_ColorMapPaint(benchmark::State& state) {
  DayMap& map = DayMap::Get();
  for (auto _ : state) map.Show(static_cast<int>(state.range(0)));
}

// The same bitmap filled by a plain loop over the arrays: the background and the gap dots, per pixel
// column the column entry of its second, per pixel row of a spectrum column its value's level; then one
// StretchDIBits into the plot of the window.
void BM_ColorMapPlainBitmap(benchmark::State& state) {
  DayMap& map = DayMap::Get();
  map.Show(static_cast<int>(state.range(0)));
  CLPTimeFreqWnd& window = map.window;
  CRect client;
  window.GetClientRect(&client);
  const int yAxis = static_cast<int>(window.GetYAxisPlacement()), title = static_cast<int>(window.GetTitlePlacement());
  const int w = client.Width() - yAxis;
  const int h = client.Height() - static_cast<int>(window.GetXAxisPlacement()) - title;
  const int a = (w + 3) / 4 * 4;
  double xMin = 0, xMax = 0;
  window.GetXRange(xMin, xMax);
  struct {
    BITMAPINFOHEADER header;
    RGBQUAD palette[256];
  } info{};
  info.header = {sizeof(BITMAPINFOHEADER), a, h, 1, 8, BI_RGB, static_cast<DWORD>(a * h), 0, 0, 256, 0};
  for (UINT i = 0; i < kColors; ++i)
    info.palette[i] = {GetBValue(map.colours[i]), GetGValue(map.colours[i]), GetRValue(map.colours[i]), 0};
  info.palette[254] = {100, 100, 100, 0};
  info.palette[255] = {255, 255, 255, 0};
  std::vector<BYTE> bits(static_cast<size_t>(a) * h);
  const CStepBlock<float>* spectra = map.spectra.GetBlock();
  const CStepBlock<short>* columns = map.columns.GetBlock();
  const double dx = (xMax - xMin) / (a - 1), dy = 64.0 / (h - 1);
  for (auto _ : state) {
    std::memset(bits.data(), 255, bits.size());
    for (int row = 0; row < h; row += 2)
      for (int c = row % 4 == 0 ? 1 : 3; c < a; c += 4) bits[static_cast<size_t>(row) * a + c] = 254;
    for (int l = 0; l < a; ++l) {
      const double x = xMin + l * dx;
      if (x > kDaySeconds - 1) continue;
      const short k = columns->Get(static_cast<UINT>(x));
      if (k <= 0) {
        if (k == 0)
          for (int row = 0; row < h; ++row) bits[static_cast<size_t>(row) * a + l] = 255;
        continue;
      }
      for (int row = 0; row < h; ++row) {
        const double v = spectra->Get(static_cast<UINT>(std::floor(row * dy / 0.5)) + (k - 1) * kRows);
        const int level = v <= 0 ? 0 : v >= 100 ? kColors - 1 : static_cast<int>(std::floor(kColors * v / 100));
        bits[static_cast<size_t>(row) * a + l] = static_cast<BYTE>(level);
      }
    }
    CClientDC dc(&window);
    dc.SetStretchBltMode(COLORONCOLOR);
    dc.StretchDIBits(yAxis, title, w, h, 0, 0, a, h, bits.data(), reinterpret_cast<const BITMAPINFO*>(&info),
                     DIB_RGB_COLORS, SRCCOPY);
  }
}

// A page of the hour at noon on a printer of 600 dots per inch that records what it is given, in the
// window's printer mapping.
class PrintedPage {
 public:
  static PrintedPage& Get() {
    static PrintedPage page;
    return page;
  }

  CDC dc;
  std::shared_ptr<platform::ui::RecordingBackend> recorder = std::make_shared<platform::ui::RecordingBackend>();
  double first = 12 * 3600;
  UINT items = 3600;

 private:
  PrintedPage() {
    PrintedWindow& window = DayMap::Get().window;
    platform::ui::DeviceCaps caps;
    caps.technology = DT_RASPRINTER;
    caps.width = 6600;
    caps.height = 9000;
    caps.dpiX = caps.dpiY = 600;
    dc.AttachBackend(recorder, caps);
    dc.m_bPrinting = TRUE;
    // The plot is the rectangle less the printer's Y axis, X axis and title bands.
    CPrintInfo info;
    window.OnBeginPrinting(&dc, &info, CRect(300, 300, 6600, 1200), 0);
    window.PrSetBaseMapMode(&dc, items);
  }
};

void BM_ColorMapPrintedPage(benchmark::State& state) {
  PrintedPage& page = PrintedPage::Get();
  CLPTimeFreqWnd& window = DayMap::Get().window;
  for (auto _ : state) {
    window.PrFillMap(&page.dc, page.first, page.items, page.items);
    page.recorder->Clear();
  }
  window.PrFillMap(&page.dc, page.first, page.items, page.items);
  const CSize plot = page.dc.GetViewportExt();
  state.counters["rectangles"] = static_cast<double>(page.recorder->Records().size());
  state.counters["plot_width"] = plot.cx;
  state.counters["plot_rows"] = plot.cy;
  page.recorder->Clear();
}

// The same page, one rectangle an item and a printer row, each of a brush of its own.
void BM_ColorMapPrintedPageUnmerged(benchmark::State& state) {
  PrintedPage& page = PrintedPage::Get();
  CLPTimeFreqWnd& window = DayMap::Get().window;
  CDC& dc = page.dc;
  const int height = dc.GetViewportExt().cy;
  double yLow = 0, yHigh = 0;
  window.GetYRange(yLow, yHigh);
  const double dy = (yHigh - yLow) / height;
  CBrush white, gap;
  white.CreateSolidBrush(RGB(255, 255, 255));
  CreateGapBrush(gap, RGB(0, 0, 0));
  for (auto _ : state) {
    for (UINT p = 0; p < page.items; ++p) {
      const double x = page.first + p;
      if (x > kDaySeconds - 1) continue;
      const short column = window.GetColumnAt(x);
      const int item = static_cast<int>(p);
      if (column <= 0) {
        CBrush* previous = dc.SelectObject(column == 0 ? &white : &gap);
        dc.PatBlt(item, 0, 1, height, PATCOPY);
        dc.SelectObject(previous);
      } else {
        for (int r = 0; r < height; ++r) {
          CBrush brush;
          brush.CreateSolidBrush(window.ValueToColor(window.EvalXY(x, yLow + r * dy)));
          CBrush* previous = dc.SelectObject(&brush);
          dc.PatBlt(item, r, 1, 1, PATCOPY);
          dc.SelectObject(previous);
        }
      }
      page.recorder->Clear();
    }
  }
}

// The monitor window whose overflow plot is its own, or for the baseline the Workbench base's.
class DayMonitorWindow : public CLPCFMWnd {
 public:
  using CLPCFMWnd::CLPCFMWnd;
  bool baseline = false;

 protected:
  void DoDrawOverflowPlot(CDC* dc) override {
    if (baseline)
      CEvent2FWnd::DoDrawOverflowPlot(dc);
    else
      CLPCFMWnd::DoDrawOverflowPlot(dc);
  }
};

// A day of a monitor's margins on its scale and the window showing the whole of it.
class DayMonitor {
 public:
  static DayMonitor& Get() {
    static DayMonitor monitor;
    return monitor;
  }

  void Paint(bool baseline) { PaintDayWindow(window, baseline); }

  CStepArray<tagMAXMIN> pairs;
  CWnd host;
  DayMonitorWindow window{"CFM C3-P3", " "};

 private:
  DayMonitor() {
    DayMap::Get();
    pairs.Grow(kDaySeconds, 0, tagMAXMIN{});
    for (UINT s = 0; s < kDaySeconds; ++s) {
      const double lower = 5 + 3 * std::sin(s / 500.0) + (s % 13) * 0.05;
      tagMAXMIN pair{lower + 8 + 2 * std::cos(s / 230.0) + (s % 7) * 0.1, lower};
      if (s % 97 == 0) pair = {30, 26};
      if ((s / 600) % 14 == 5) pair.dMin = kGapMarker;
      pairs.Set(s, pair);
    }
    host.CreateEx(0, nullptr, "cfm", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth + 100, kHeight + 100), nullptr, 0);
    window.SetStyle(31);
    window.SetXDataRange(0, kDaySeconds - 1, 1);
    window.SetStartTime(CSDateTime(2024, 3, 1, 8, 0, 0, 0));
    window.SetAutoModeOn(FALSE);
    window.SetValueBuffer(&pairs);
    window.SetYRange(0, 25);
    window.SetColor(RGB(0, 128, 0));
    window.Create("CFM C3-P3", WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &host, 10);
    window.SetLargeFont(0);
    window.SetTimeMode(1);
    FitDayPlot(window);
    Paint(false);
  }
};

void BM_MonitorDayPaint(benchmark::State& state) {
  DayMonitor& monitor = DayMonitor::Get();
  for (auto _ : state) monitor.Paint(false);
}

void BM_MonitorDayBasePaint(benchmark::State& state) {
  DayMonitor& monitor = DayMonitor::Get();
  for (auto _ : state) monitor.Paint(true);
}

BENCHMARK(BM_ColorMapPaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorMapPlainBitmap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorMapPrintedPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorMapPrintedPageUnmerged)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonitorDayPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MonitorDayBasePaint)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------------------
// The presence window

constexpr int kPresenceEvents = 31;
constexpr int kPresenceHeight = 400;

// The window with the Workbench base's overflow plot and the base mapping in reach.
class BasePresence : public CLPPresenceWnd {
 public:
  using CLPPresenceWnd::CLPPresenceWnd;
  using CLPPresenceWnd::SetBaseMapMode;
  void BaseOverflowPlot(CDC* dc) { CPresenceWnd::DoDrawOverflowPlot(dc); }
};

// A day of 31 events, event r present for a minute in every (r + 2) minutes, and the window showing it.
class PresenceDay {
 public:
  static PresenceDay& Get() {
    static PresenceDay day;
    return day;
  }

  CStepArray<double> values;
  CString names[kPresenceEvents];
  CWnd host;
  BasePresence window{"Ereignisse", "Atmung", kPresenceEvents, "Atmung", names};

 private:
  PresenceDay() {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    uitest::StartToolkit();
    for (int r = 0; r < kPresenceEvents; ++r) names[r].Format("Ereignis %d", r + 1);
    values.Reallocate(kDaySeconds, 0, 0.0);
    for (UINT s = 0; s < kDaySeconds; ++s) {
      double bits = 0;
      for (int r = 0; r < kPresenceEvents; ++r)
        if (s / 60 % static_cast<UINT>(r + 2) == 0) bits += static_cast<double>(1u << r);
      values.Set(s, s >= kGapFrom && s < kGapTo ? -1.0 : bits);
    }
    StartDayWindow(host, "presence", kPresenceHeight, window);
    window.SetValueBuffer(&values);
    window.SetColor(RGB(200, 120, 0));
    window.Create("Ereignisse", WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kPresenceHeight), &host, 10);
    window.SetLargeFont(0);
    window.SetTimeMode(1);
    window.SetXRange(0, kDaySeconds - 1);
  }
};

void BM_PresencePaint(benchmark::State& state) {
  PresenceDay& day = PresenceDay::Get();
  for (auto _ : state) {
    day.window.Invalidate(FALSE);
    day.window.UpdateWindow();
    uitest::PumpMessages();
  }
}

void BM_PresenceBaseOverflowPlot(benchmark::State& state) {
  PresenceDay& day = PresenceDay::Get();
  CClientDC client(&day.window);
  CRect rect;
  day.window.GetClientRect(&rect);
  CDC memory;
  CBitmap bitmap;
  memory.CreateCompatibleDC(&client);
  bitmap.CreateCompatibleBitmap(&client, rect.Width(), rect.Height());
  CBitmap* previous = memory.SelectObject(&bitmap);
  for (auto _ : state) {
    day.window.SetBaseMapMode(&memory);
    day.window.BaseOverflowPlot(&memory);
    memory.SetMapMode(MM_TEXT);
    memory.SetWindowOrg(0, 0);
    memory.SetViewportOrg(0, 0);
  }
  memory.SelectObject(previous);
}

BENCHMARK(BM_PresencePaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresenceBaseOverflowPlot)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------------------------------------
// The hypnogram window

// The window whose overflow plot is its own, or for the baseline the Workbench base's.
class DayHypnogramWindow : public CLPHypWnd {
 public:
  using CLPHypWnd::CLPHypWnd;
  bool baseline = false;

  void DoDrawOverflowPlot(CDC* dc, int colorMode) override {
    if (baseline)
      CSleepHypWnd::DoDrawOverflowPlot(dc, colorMode);
    else
      CLPHypWnd::DoDrawOverflowPlot(dc, colorMode);
  }
};

// The hypnogram module's day and the window showing the whole of it, set up as the module sets up its own.
class HypnogramDay {
 public:
  static HypnogramDay& Get() {
    static HypnogramDay day;
    return day;
  }

  void Paint(bool baseline) { PaintDayWindow(window, baseline); }

  testsupport::TempFolder folder{"bench-liveplot-hypnogram"};
  CSigFileManager manager;
  CDedModuleHyp module;
  CWnd host;
  DayHypnogramWindow window{"Hypnogramm", "Schlafstadium", 1, 2};

 private:
  HypnogramDay() {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    uitest::StartToolkit();
    // Seven sections of 10,500 s and one of 8,700 s, ten minutes apart: 86,400 seconds. Cycles of 90
    // minutes of wake, stages 1 to 4, REM, movement and unscored epochs.
    std::vector<modulekit::SectionSpec> sections(7, modulekit::SectionSpec{10500, 600});
    sections.push_back({8700, 0});
    const char* cycle[] = {"0", "1", "2", "2", "3", "4", "4", "3", "2", "6", "2", "5", "5", "9", "2", "1"};
    constexpr size_t kCycle = sizeof cycle / sizeof cycle[0];
    std::vector<const char*> stages;
    for (LONG e = 0; e < modulekit::RecordsOf(sections) / 30; ++e) stages.push_back(cycle[e * kCycle / 180 % kCycle]);
    hyptest::HypRecording staged(folder / "night.sig", sections, hyptest::HypStages(stages), -1, {{"EpochLength", "30"}},
                                 modulekit::KitChannels({{"C3", 1, modulekit::kRate}}));
    if (!staged.recording.IsWritten() || !staged.recording.Open(manager)) std::abort();
    module.SetDefaults();
    module.SetHypnogram(0, 1, 15);
    modulekit::KitWorkspace workspace(manager, "Schlaflabor");
    workspace.Add(module);
    workspace.Bind();
    if (!workspace.Prepare()) std::abort();
    workspace.PassToEnd(3600);
    if (module.GetDataLength() != static_cast<int>(kDaySeconds)) std::abort();
    StartDayWindow(host, "hypnogram", kHeight + 100, window);
    window.SetValueBuffers(&module.Stages(), &module.Epochs(), &module.RemPeriods());
    window.Create("Hypnogramm", WS_CHILD | WS_VISIBLE | 8, CRect(0, 0, kWidth, kHeight), &host, 10);
    window.SetLargeFont(0);
    window.SetTimeMode(1);
    FitDayPlot(window);
    window.DisplayCursor(kDaySeconds / 2, 0);
    Paint(false);
  }
};

void BM_HypnogramDayPaint(benchmark::State& state) {
  HypnogramDay& day = HypnogramDay::Get();
  for (auto _ : state) day.Paint(false);
}

void BM_HypnogramDayBasePaint(benchmark::State& state) {
  HypnogramDay& day = HypnogramDay::Get();
  for (auto _ : state) day.Paint(true);
}

BENCHMARK(BM_HypnogramDayPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HypnogramDayBasePaint)->Unit(benchmark::kMillisecond);


// The line and bar trend window of a day: its own overflow plot, or for comparison its Workbench base's
// (the band window's mean a column).
class DayTrendWindow : public CLivePlotWnd {
 public:
  using CLivePlotWnd::CLivePlotWnd;
  bool baseline = false;

  // What the window's own plot draws on a memory bitmap of its client size, in device pixels.
  std::vector<platform::ui::DrawRecord> RecordPlot() {
    CRect client;
    GetClientRect(&client);
    CClientDC screen(this);
    CDC memory;
    CBitmap bitmap;
    memory.CreateCompatibleDC(&screen);
    bitmap.CreateCompatibleBitmap(&screen, client.Width(), client.Height());
    CBitmap* previous = memory.SelectObject(&bitmap);
    std::vector<platform::ui::DrawRecord> records;
    {
      uitest::DrawingRecorder recorder(&memory);
      if (SetBaseMapMode(&memory)) CLivePlotWnd::DoDrawOverflowPlot(&memory);
      records = recorder.Records();
    }
    memory.SelectObject(previous);
    return records;
  }

 protected:
  void DoDrawOverflowPlot(CDC* dc) override {
    if (baseline)
      CBandWnd::DoDrawOverflowPlot(dc);
    else
      CLivePlotWnd::DoDrawOverflowPlot(dc);
  }
};

// A day of a trend as a line (outline 1) or bars (0), without gaps (gaps 0), with a short gap in every
// tenth minute (1) or with one gap of 12 hours (2), in a plot of 1,600 x 240 pixels showing the whole day.
class DayTrend {
 public:
  DayTrend(int outline, int gaps) : window("Puls", "bpm", outline) {
    uitest::StartToolkit();
    values.Grow(kDaySeconds, 0, 0.0);
    for (UINT s = 0; s < kDaySeconds; ++s) {
      double v = 60 + 20 * std::sin(s / 700.0) + (s % 11);
      if (gaps == 1 && (s / 60) % 10 == 3) v = kGapMarker;
      if (gaps == 2 && s >= 6 * 3600 && s < 18 * 3600) v = kGapMarker;
      values.Set(s, v);
    }
    StartDayWindow(host, "trend", kHeight + 100, window);
    window.SetValueBuffer(&values);
    window.SetYRange(0, 120);
    window.SetColor(RGB(0, 0, 200));
    window.Create("Puls", WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &host, 10);
    window.SetLargeFont(0);
    window.SetTimeMode(1);
    FitDayPlot(window);
    PaintDayWindow(window, false);
  }
  ~DayTrend() {
    window.DestroyWindow();
    host.DestroyWindow();
  }

  CWnd host;
  CStepArray<double> values;
  DayTrendWindow window;
};

void BM_TrendDayPaint(benchmark::State& state) {
  DayTrend trend(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) PaintDayWindow(trend.window, false);
}

void BM_TrendDayBandPaint(benchmark::State& state) {
  DayTrend trend(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) PaintDayWindow(trend.window, true);
}

// The column fills and line segments that the window's plot of the day draws, drawn straight into a memory
// bitmap of the window's client size in device pixels, in their order, with the same pens and brushes.
class PlainDayDrawing {
 public:
  explicit PlainDayDrawing(DayTrendWindow& window) {
    window.GetClientRect(&m_client);
    for (const platform::ui::DrawRecord& r : window.RecordPlot()) {
      if (r.kind == platform::ui::DrawRecord::Kind::Polyline && r.points.size() >= 2) {
        m_steps.push_back({true, Pen(r.pen.color, r.pen.width), nullptr, r.points, {}});
      } else if ((r.kind == platform::ui::DrawRecord::Kind::Blt && r.rop == PATCOPY) ||
                 r.kind == platform::ui::DrawRecord::Kind::FillRect) {
        m_steps.push_back({false, nullptr, Brush(r.brush.style == BS_PATTERN, r.brush.color), {}, r.rect});
      }
    }
  }
  size_t Primitives() const { return m_steps.size(); }
  void Draw(CDC& memory) {
    for (const Step& step : m_steps) {
      if (step.line) {
        memory.SelectObject(step.pen);
        memory.MoveTo(step.points[0]);
        for (size_t k = 1; k < step.points.size(); ++k) memory.LineTo(step.points[k]);
      } else {
        memory.SelectObject(step.brush);
        memory.PatBlt(step.rect.left, step.rect.top, step.rect.right - step.rect.left, step.rect.bottom - step.rect.top,
                      PATCOPY);
      }
    }
  }
  CRect m_client;

 private:
  struct Step {
    bool line;
    CPen* pen;
    CBrush* brush;
    std::vector<POINT> points;
    RECT rect;
  };
  CPen* Pen(COLORREF colour, int width) {
    for (auto& [key, pen] : m_pens)
      if (key.first == colour && key.second == width) return pen.get();
    m_pens.emplace_back(std::make_pair(colour, width), std::make_unique<CPen>());
    m_pens.back().second->CreatePen(PS_SOLID, width, colour);
    return m_pens.back().second.get();
  }
  CBrush* Brush(bool pattern, COLORREF colour) {
    std::unique_ptr<CBrush>& brush = pattern ? m_gap : m_solid[colour];
    if (!brush) {
      brush = std::make_unique<CBrush>();
      if (pattern)
        CreateGapBrush(*brush, RGB(0, 0, 0));
      else
        brush->CreateSolidBrush(colour);
    }
    return brush.get();
  }
  std::vector<Step> m_steps;
  std::vector<std::pair<std::pair<COLORREF, int>, std::unique_ptr<CPen>>> m_pens;
  std::map<COLORREF, std::unique_ptr<CBrush>> m_solid;
  std::unique_ptr<CBrush> m_gap;
};

void BM_TrendDayPlainDrawing(benchmark::State& state) {
  DayTrend trend(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  PlainDayDrawing drawing(trend.window);
  CClientDC client(&trend.window);
  CDC memory;
  CBitmap bitmap;
  memory.CreateCompatibleDC(&client);
  bitmap.CreateCompatibleBitmap(&client, drawing.m_client.Width(), drawing.m_client.Height());
  CBitmap* previousBitmap = memory.SelectObject(&bitmap);
  CPen* previousPen = memory.GetCurrentPen();
  CBrush* previousBrush = memory.GetCurrentBrush();
  for (auto _ : state) drawing.Draw(memory);
  memory.SelectObject(previousPen);
  memory.SelectObject(previousBrush);
  memory.SelectObject(previousBitmap);
  state.counters["primitives"] = static_cast<double>(drawing.Primitives());
}

// The fixed part of the day's paint: a window of the trend window's size whose paint clears a memory
// bitmap of its client size (kept from paint to paint, as the trend window keeps its own), copies it to
// the window in one transfer and hands the window to the toolkit, as the trend window's paint does around
// its axes, plot, cursor and title.
class PaintFloorWindow : public CWnd {
 protected:
  afx_msg void OnPaint() {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CDC memory;
    memory.CreateCompatibleDC(&dc);
    if (!m_bitmap.GetSafeHandle()) m_bitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height());
    CBitmap* previous = memory.SelectObject(&m_bitmap);
    CBrush window(::GetSysColor(COLOR_WINDOW));
    memory.FillRect(&client, &window);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(previous);
  }
  DECLARE_MESSAGE_MAP()

 private:
  CBitmap m_bitmap;
};

BEGIN_MESSAGE_MAP(PaintFloorWindow, CWnd)
  ON_WM_PAINT()
END_MESSAGE_MAP()

// The floor of the trend window of the same arguments (the size is the same for all).
void BM_TrendDayPaintFloor(benchmark::State& state) {
  DayTrend trend(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  CRect client;
  trend.window.GetClientRect(&client);
  CWnd host;
  host.CreateEx(0, nullptr, "floor", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth + 100, kHeight + 100), nullptr, 0);
  PaintFloorWindow floor;
  floor.Create(nullptr, "floor", WS_CHILD | WS_VISIBLE, client, &host, 10);
  uitest::PumpMessages();
  for (auto _ : state) {
    floor.Invalidate(FALSE);
    floor.UpdateWindow();
    uitest::PumpMessages();
  }
  state.counters["pixels"] = static_cast<double>(client.Width()) * client.Height();
  floor.DestroyWindow();
  host.DestroyWindow();
}

BENCHMARK(BM_TrendDayPaint)->ArgsProduct({{1, 0}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendDayPaintFloor)->ArgsProduct({{1, 0}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendDayBandPaint)->ArgsProduct({{1, 0}, {0, 1, 2}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendDayPlainDrawing)->ArgsProduct({{1, 0}, {0, 1, 2}})->Unit(benchmark::kMillisecond);

// A cursor move over 24 line trends of the day, as the workspace moves it in every graph (the old cursor
// column and the new one, and the title band, drawn on each window), against a full repaint of the 24.
class DayTrends24 {
 public:
  static DayTrends24& Get() {
    static DayTrends24 trends;
    return trends;
  }
  std::vector<std::unique_ptr<DayTrend>> trends;

 private:
  DayTrends24() {
    for (int i = 0; i < 24; ++i) trends.push_back(std::make_unique<DayTrend>(1, 0));
  }
};

void BM_TrendCursorMove24(benchmark::State& state) {
  DayTrends24& day = DayTrends24::Get();
  double x = kDaySeconds / 2;
  for (auto _ : state) {
    x = x == kDaySeconds / 2 ? kDaySeconds / 2 + 600 : kDaySeconds / 2;
    for (const auto& trend : day.trends) trend->window.DisplayCursor(x, -1);
    uitest::PumpMessages();
  }
}

void BM_TrendRepaint24(benchmark::State& state) {
  DayTrends24& day = DayTrends24::Get();
  for (auto _ : state) {
    for (const auto& trend : day.trends) {
      trend->window.Invalidate(FALSE);
      trend->window.UpdateWindow();
    }
    uitest::PumpMessages();
  }
}

BENCHMARK(BM_TrendCursorMove24)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TrendRepaint24)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_ColorMapPaint", "BM_ColorMapPlainBitmap"},
                               {"BM_ColorMapPrintedPage", "BM_ColorMapPrintedPageUnmerged"},
                               {"BM_MonitorDayPaint", "BM_MonitorDayBasePaint"},
                               {"BM_PresencePaint", "BM_PresenceBaseOverflowPlot"},
                               {"BM_HypnogramDayPaint", "BM_HypnogramDayBasePaint"},
                               {"BM_TrendDayPaint", "BM_TrendDayBandPaint"},
                               {"BM_TrendDayPaint", "BM_TrendDayPlainDrawing"},
                               {"BM_TrendDayPaintFloor", "BM_TrendDayPlainDrawing"},
                               {"BM_TrendCursorMove24", "BM_TrendRepaint24"}});
}
