// The review program's page painting. A page move painted from a cold page cache (the records read,
// reformatted under a display montage with low, high and notch display filters, reduced into display records
// and drawn into the page's memory bitmap) for 256 channels at 2,048 Hz, 10 s a page, on a page 1,920 pixels
// wide: as two trace views of 128 channels over two recordings under a bipolar display montage (a montage
// holds at most 128 channels), painted one after the other in one move; with "Draw All Samples" off (the
// display points the view computes, argument 0) and on (every sample a display point, argument 1). Goal: at
// most 20 ms for the 95th percentile of 200 moves with it off and 35 ms with it on, on 8 cores. Against a
// plain baseline of the same run (page_plain.cpp, compiled for this machine): the same records read through
// the signal file, filtered with Mathkit's biquads and drawn as polylines of the same points into a memory
// bitmap with CDC, on one thread; the ratio is one of wall times. Also one view of 128 channels, the page
// moved on by one record with a warm cache, and one view of 64 channels at 1,024 Hz under the recording
// montage with the same filters, 60 s on the page of 1,920 pixels (goal: at most 25 ms for the 95th
// percentile from a cold page cache). The processor time (CPU) is that of the whole process, all threads.
//
// Paging over 50,000 events: a page move of a recording holding 50,000 events spread over it, with the
// page's event layer drawn (the status-item iterator, the visibility and range tests, one call of the
// group's drawer per shown event; the bench's drawer draws one short line). Goal: 5 ms at most. Against one
// plain pass over the 50,000 events testing only their overlap with the page.
//
// Each case prints a hash of its first page's pixels: two builds that draw the same print the same hashes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "baseline_ratio.h"
#include "benchprogram.h"
#include "benchreview.h"
#include "page_plain.h"
#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sigdoctemplate.h"
#include "tracescope/shell/traceframe.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/recmtg.h"

namespace {

constexpr UINT kChannels = 128;  // of each recording, and rows of each view (127 bipolar)
constexpr UINT kRate = 2048;
constexpr int kSeconds = 60;     // six pages
constexpr int kPageSeconds = 10;
constexpr int kPageWidth = 1920;
constexpr int kViewHeight = 1000;
constexpr int kMoves = 200;
constexpr int kEvents = 50000;
constexpr int kEventSeconds = 2 * 3600;  // the events recording: one channel at 256 Hz, 50,000 events
constexpr int kSamplesRecord = 64;       // the native writer's records
// The minute page: one recording of 64 channels at 1,024 Hz shown whole, 60 s a page, six pages.
constexpr UINT kMinuteChannels = 64;
constexpr UINT kMinuteRate = 1024;
constexpr int kMinutePageSeconds = 60;
constexpr int kMinuteSeconds = 6 * kMinutePageSeconds;

// The view with what the bench reads of its page.
class BenchView : public CTraceView {
  DECLARE_DYNCREATE(BenchView)
 public:
  UINT RecordsPerPage() const { return m_nRecordsPerPage; }
  // Whether the page holds anything drawn in another colour than the background, along the middle row.
  bool PageDrawn() {
    CDC* page = GetPageDC();
    if (page->GetSafeHdc() == nullptr) return false;
    CRect client;
    GetClientRect(&client);
    for (int y = 0; y < client.Height(); y += 1) {
      const COLORREF pixel = page->GetPixel(client.Width() / 2, y);
      if (pixel != CLR_INVALID && pixel != m_clrBackground) return true;
    }
    return false;
  }
  // A hash (FNV-1a) of every pixel of the page, so that runs of two builds show whether they drew the same.
  uint32_t PageHash() {
    CDC* page = GetPageDC();
    uint32_t hash = 2166136261u;
    if (page->GetSafeHdc() == nullptr) return hash;
    CRect client;
    GetClientRect(&client);
    for (int y = 0; y < client.Height(); ++y)
      for (int x = 0; x < client.Width(); ++x) {
        const COLORREF pixel = page->GetPixel(x, y);
        for (int shift = 0; shift < 32; shift += 8) hash = (hash ^ ((pixel >> shift) & 0xFF)) * 16777619u;
      }
    return hash;
  }
};
IMPLEMENT_DYNCREATE(BenchView, CTraceView)

// The bench's event painter: one short line at the event's begin, counted.
class LinePainter : public CStsItmDraw {
 public:
  void Draw(const CStatusItem* item, CDC* dc, CView* view, LONG, LONG, LONG, LONG) override {
    auto* traces = static_cast<CTraceView*>(view);
    const LONG x = traces->PointToPagePoint(traces->GetDspFile()->SampleToDisplayPoint(item->GetBeginSample()));
    dc->MoveTo(x, 0);
    dc->LineTo(x, 8);
    ++calls;
  }
  static inline long calls = 0;
};

class NoEditor : public CStsItmEdit {
 public:
  int Edit(CStatusItem*, int, CView*, CArrayNewWindows*) override { return 0; }
};

// The review program with the three recordings open, each in a trace frame of its own placed so that its
// view is kPageWidth pixels wide: two of 128 channels under "Bipolar" with the three display filters, and the
// one with the events.
class Program : public benchprogram::Single<Program> {
 public:
  // Closes the recordings and the main frame while the toolkit still runs.
  void Close() { benchprogram::CloseProgram(app); }
  bool Ok() const { return views[0] && views[1] && events && minute; }
  CSigApp app;
  BenchView* views[2] = {nullptr, nullptr};
  BenchView* events = nullptr;
  BenchView* minute = nullptr;
  std::string paths[2];

  // The page setting of the configuration, applied to the views and painted once.
  void DrawAllSamples(int on) {
    app.GetAppCfg().SetDrawAllSamples(on);
    for (BenchView* view : {views[0], views[1], events, minute}) {
      view->SetRedrawPage(TRUE);
      view->Invalidate(FALSE);
      view->UpdateWindow();
    }
  }

 private:
  Program() {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    bedrock::SetModuleFolder(m_folder.path() + "/");
    uitest::StartToolkit();
    for (int i = 0; i < 2; ++i) {
      paths[i] = m_folder / ("page" + std::to_string(i) + ".sig");
      benchreview::WriteRecording(paths[i], kChannels, kRate, kSeconds * static_cast<int>(kRate) / kSamplesRecord, 0);
    }
    const std::string eventsPath = m_folder / "events.sig";
    benchreview::WriteRecording(eventsPath, 1, 256, kEventSeconds * 256 / kSamplesRecord, kEvents);
    const std::string minutePath = m_folder / "minute.sig";
    benchreview::WriteRecording(minutePath, kMinuteChannels, kMinuteRate,
                                kMinuteSeconds * static_cast<int>(kMinuteRate) / kSamplesRecord, 0);
    benchreview::AddDisplayFilters(kRate);
    benchreview::AddDisplayFilters(kMinuteRate);

    benchprogram::PageSettings(app, kPageSeconds);
    CSigDocTemplate* docs =
        benchprogram::MakeMainFrame(app, kPageWidth + 400, 4 * kViewHeight + 400, RUNTIME_CLASS(BenchView));
    if (!docs) return;
    views[0] = Open(docs, paths[0], 0);
    views[1] = Open(docs, paths[1], 1);
    events = Open(docs, eventsPath, 2);
    // A view opens at the time scale used last.
    app.GetAppCfg().SetLastTimeScaleUsed(kMinutePageSeconds);
    minute = Open(docs, minutePath, 3);
    if (!Ok()) return;
    for (BenchView* view : {views[0], views[1], minute}) {
      CDspFile* file = view->GetDspFile();
      if (view != minute) {
        auto* physical = const_cast<CPhysicalMontage*>(file->GetVSigFile()->GetPhysicalMontage());
        file->SetMontage(physical->GetRecordingMontageAt(0)->GetReformatedMontage("Bipolar"));
      }
      file->SetLowFilterOfType(1, benchreview::kLowFilter);
      file->SetHighFilterOfType(1, benchreview::kHighFilter);
      file->SetNotchOfType(1, 1);
      file->BuildReformater(0);
    }
    events->GetStsItmManager().AddHandler(benchreview::kAnnotations, new NoEditor, new LinePainter, 0);
    DrawAllSamples(0);
  }

  // Opens the recording and places its frame in row `row` of the main frame, its view kPageWidth wide.
  static BenchView* Open(CSigDocTemplate* docs, const std::string& path, int row) {
    BenchView* view = benchprogram::OpenFirstView<BenchView>(docs, path);
    if (view) benchprogram::PlaceView(view, 0, row * (kViewHeight + 60), kPageWidth, kViewHeight);
    return view;
  }

  testsupport::TempFolder m_folder{"bench-page"};
  friend class benchprogram::Single<Program>;
};

#define NEED_PROGRAM(program)                                         \
  if (!(program).Ok()) {                                              \
    state.SkipWithError("the review program does not open the recordings"); \
    return;                                                           \
  }

// The 95th percentile of the times, in milliseconds.
double Percentile95(std::vector<double> times) {
  if (times.empty()) return 0;
  std::sort(times.begin(), times.end());
  return times[std::min(times.size() - 1, times.size() * 95 / 100)] * 1e3;
}

using Clock = std::chrono::steady_clock;

// Page moves through the recordings (pages 1 .. 5, 0, 1 ...), the views' caches emptied before each when
// `cold`, each view moved and painted in turn.
void MovePages(benchmark::State& state, const char* name, std::initializer_list<BenchView*> views, bool cold,
               int step) {
  const int records = static_cast<int>((*views.begin())->RecordsPerPage());
  const int last = (*views.begin())->GetDspFile()->GetVSigFile()->GetNumRecords() - records;
  int first = (*views.begin())->GetFirstRecord();
  std::vector<double> times;
  bool drawn = true;
  uint32_t hash = 0;
  for (auto _ : state) {
    first += step > 0 ? step : records;
    if (first > last) first = 0;
    const Clock::time_point start = Clock::now();
    for (BenchView* view : views) {
      if (cold) view->GetDspFile()->EmptyPageCache();
      view->MoveCursor(first, 0, FALSE, FALSE);
      view->UpdateWindow();
    }
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    if (times.size() == 1) {
      drawn = (*views.begin())->PageDrawn();
      for (BenchView* view : views) hash = hash * 31 + view->PageHash();
    }
  }
  if (!drawn) state.SkipWithError("the view drew nothing on its page");
  state.counters["p95_ms"] = Percentile95(times);
  // The first page's pixels, the same in every build that draws the same.
  std::printf("page hash of %s, Draw All Samples %d: %08x\n", name,
              Program::Get().app.GetAppCfg().GetDrawAllSamples(), hash);
}

void BM_PageMove(benchmark::State& state) {
  Program& p = Program::Get();
  NEED_PROGRAM(p);
  p.DrawAllSamples(static_cast<int>(state.range(0)));
  MovePages(state, "BM_PageMove", {p.views[0], p.views[1]}, true, 0);
}

void BM_PageMoveOneView(benchmark::State& state) {
  Program& p = Program::Get();
  NEED_PROGRAM(p);
  p.DrawAllSamples(static_cast<int>(state.range(0)));
  MovePages(state, "BM_PageMoveOneView", {p.views[0]}, true, 0);
}

// The page moved on by one record, the others found in the cache.
void BM_RecordStep(benchmark::State& state) {
  Program& p = Program::Get();
  NEED_PROGRAM(p);
  p.DrawAllSamples(static_cast<int>(state.range(0)));
  MovePages(state, "BM_RecordStep", {p.views[0], p.views[1]}, false, 1);
}

// The plain baseline over the recordings of the views, each view's page from its first record on.
void PlainPages(benchmark::State& state, std::initializer_list<BenchView*> views, bool bipolar) {
  Program& p = Program::Get();
  NEED_PROGRAM(p);
  p.DrawAllSamples(static_cast<int>(state.range(0)));
  BenchView* view = *views.begin();
  std::vector<std::string> paths;
  for (BenchView* v : views) paths.emplace_back(v->GetDspFile()->GetVSigFile()->GetFileName());
  const CVSigFile* set = view->GetDspFile()->GetVSigFile();
  const int records = static_cast<int>(view->RecordsPerPage());
  bench::PlainPage plain(p.app.m_pMainWnd, paths, set->GetPhysicalMontage()->GetRecordingMontageAt(0)->GetNumChannels(),
                         view->GetDspFile()->GetBaseFrequency(), bipolar, kPageWidth, kViewHeight,
                         view->GetDspFile()->GetPointsPerRecord(), records);
  if (!plain.Ok()) return state.SkipWithError("the plain page cannot be read");
  const int last = set->GetNumRecords() - records;
  int first = 0;
  std::vector<double> times;
  for (auto _ : state) {
    first += records;
    if (first > last) first = 0;
    const Clock::time_point start = Clock::now();
    plain.Draw(first);
    times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.counters["p95_ms"] = Percentile95(times);
}

void BM_PlainPage(benchmark::State& state) {
  Program& p = Program::Get();
  PlainPages(state, {p.views[0], p.views[1]}, true);
}
void BM_PlainPageOneView(benchmark::State& state) {
  Program& p = Program::Get();
  PlainPages(state, {p.views[0]}, true);
}
void BM_PlainMinutePage(benchmark::State& state) {
  Program& p = Program::Get();
  PlainPages(state, {p.minute}, false);
}

// The minute page of 64 channels from a cold page cache.
void BM_MinutePageMove(benchmark::State& state) {
  Program& p = Program::Get();
  NEED_PROGRAM(p);
  p.DrawAllSamples(static_cast<int>(state.range(0)));
  MovePages(state, "BM_MinutePageMove", {p.minute}, true, 0);
}

// Paging over the events: the events view moved a page on and painted.
void BM_EventPage(benchmark::State& state) {
  Program& p = Program::Get();
  NEED_PROGRAM(p);
  p.DrawAllSamples(0);
  LinePainter::calls = 0;
  MovePages(state, "BM_EventPage", {p.events}, false, 0);
  state.counters["drawer_calls"] = benchmark::Counter(static_cast<double>(LinePainter::calls), benchmark::Counter::kAvgIterations);
  if (LinePainter::calls == 0) state.SkipWithError("no event was drawn");
}

// One plain pass over the events testing their overlap with a page.
void BM_EventPass(benchmark::State& state) {
  Program& p = Program::Get();
  NEED_PROGRAM(p);
  const CVSigFile* set = p.events->GetDspFile()->GetVSigFile();
  const LONG page = static_cast<LONG>(p.events->RecordsPerPage() * set->GetSamplesRecord());
  const LONG end = set->GetNumRecords() * static_cast<LONG>(set->GetSamplesRecord());
  LONG first = 0;
  for (auto _ : state) {
    first = first + page >= end ? 0 : first + page;
    int overlapping = 0;
    for (int i = 0; i < set->GetNumStatusItems(); ++i) {
      const CStatusItem* item = set->GetStatusItemAt(i);
      overlapping += item->GetBeginSample() < first + page && item->GetEndSample() >= first;
    }
    benchmark::DoNotOptimize(overlapping);
  }
}

#define PAGE_BENCHMARK(name) \
  BENCHMARK(name)->Iterations(kMoves)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)
PAGE_BENCHMARK(BM_PlainPage)->Arg(0)->Arg(1);
PAGE_BENCHMARK(BM_PageMove)->Arg(0)->Arg(1);
PAGE_BENCHMARK(BM_PlainPageOneView)->Arg(0);
PAGE_BENCHMARK(BM_PageMoveOneView)->Arg(0);
PAGE_BENCHMARK(BM_RecordStep)->Arg(0);
PAGE_BENCHMARK(BM_PlainMinutePage)->Arg(0);
PAGE_BENCHMARK(BM_MinutePageMove)->Arg(0);
PAGE_BENCHMARK(BM_EventPass);
PAGE_BENCHMARK(BM_EventPage);

}  // namespace

int main(int argc, char** argv) {
  const int status = bench::RunWithRatios(argc, argv,
                              {{"BM_PageMove", "BM_PlainPage"},
                               {"BM_PageMoveOneView", "BM_PlainPageOneView"},
                               {"BM_RecordStep", "BM_PlainPage"},
                               {"BM_MinutePageMove", "BM_PlainMinutePage"},
                               {"BM_EventPage", "BM_EventPass"}});
  Program::End();
  return status;
}
