// The review program's page painting. A page move painted from a cold page cache (the records read,
// reformatted under a bipolar display montage with low, high and notch display filters, reduced into
// display records and drawn into the page's memory bitmap) for 256 channels at 2,048 Hz, 10 s a page, on a
// page 1,920 pixels wide: as two trace views of 128 channels over two recordings (a montage holds at most 128
// channels), painted one after the other in one move; with "Draw All Samples" off (the display points the
// view computes, argument 0) and on (every sample a display point, argument 1). Goal: 30 ms at most for the
// 95th percentile of 200 moves with it off, on 8 cores. Against a plain baseline of the same run: the same
// records read through the signal file, filtered with Mathkit's biquads and drawn as polylines of the same
// points into a memory bitmap with CDC, on one thread; the ratio is one of wall times. Also one view of 128
// channels, and the page moved on by one record with a warm cache.
//
// Paging over 50,000 events: a page move of a recording holding 50,000 events spread over it, with the
// page's event layer drawn (the status-item iterator, the visibility and range tests, one call of the
// group's drawer per shown event; the bench's drawer draws one short line). Goal: 5 ms at most. Against one
// plain pass over the 50,000 events testing only their overlap with the page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "baseline_ratio.h"
#include "benchprogram.h"
#include "benchreview.h"
#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "mathkit/biquad.h"
#include "platform/ui/testdriver.h"
#include "platform/ui/windowdc.h"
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
  bool Ok() const { return views[0] && views[1] && events; }
  CSigApp app;
  BenchView* views[2] = {nullptr, nullptr};
  BenchView* events = nullptr;
  std::string paths[2];

  // The page setting of the configuration, applied to the views and painted once.
  void DrawAllSamples(int on) {
    app.GetAppCfg().SetDrawAllSamples(on);
    for (BenchView* view : {views[0], views[1], events}) {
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
    benchreview::AddDisplayFilters(kRate);

    benchprogram::PageSettings(app, kPageSeconds);
    CSigDocTemplate* docs =
        benchprogram::MakeMainFrame(app, kPageWidth + 400, 3 * kViewHeight + 400, RUNTIME_CLASS(BenchView));
    if (!docs) return;
    views[0] = Open(docs, paths[0], 0);
    views[1] = Open(docs, paths[1], 1);
    events = Open(docs, eventsPath, 2);
    if (!Ok()) return;
    for (BenchView* view : views) {
      CDspFile* file = view->GetDspFile();
      auto* physical = const_cast<CPhysicalMontage*>(file->GetVSigFile()->GetPhysicalMontage());
      file->SetMontage(physical->GetRecordingMontageAt(0)->GetReformatedMontage("Bipolar"));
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
void MovePages(benchmark::State& state, std::initializer_list<BenchView*> views, bool cold, int step) {
  const int records = static_cast<int>((*views.begin())->RecordsPerPage());
  const int last = (*views.begin())->GetDspFile()->GetVSigFile()->GetNumRecords() - records;
  int first = (*views.begin())->GetFirstRecord();
  std::vector<double> times;
  bool drawn = true;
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
    if (times.size() == 1) drawn = (*views.begin())->PageDrawn();
  }
  if (!drawn) state.SkipWithError("the view drew nothing on its page");
  state.counters["p95_ms"] = Percentile95(times);
}

void BM_PageMove(benchmark::State& state) {
  Program& p = Program::Get();
  NEED_PROGRAM(p);
  p.DrawAllSamples(static_cast<int>(state.range(0)));
  MovePages(state, {p.views[0], p.views[1]}, true, 0);
}

void BM_PageMoveOneView(benchmark::State& state) {
  Program& p = Program::Get();
  NEED_PROGRAM(p);
  p.DrawAllSamples(static_cast<int>(state.range(0)));
  MovePages(state, {p.views[0]}, true, 0);
}

// The page moved on by one record, the others found in the cache.
void BM_RecordStep(benchmark::State& state) {
  Program& p = Program::Get();
  NEED_PROGRAM(p);
  p.DrawAllSamples(static_cast<int>(state.range(0)));
  MovePages(state, {p.views[0], p.views[1]}, false, 1);
}

// The plain baseline: the page's records of each recording read through the signal file, the bipolar
// differences filtered by a high-pass of 0.5 Hz, a low-pass of 70 Hz and a band-stop at 50 Hz (Mathkit's
// biquads, one chain per channel), every (samples per record / points per record)-th value kept, and each
// channel drawn as one polyline into a memory bitmap, at the points per record the views use.
class PlainPage {
 public:
  PlainPage(const Program& p, int files) {
    CClientDC screen(p.app.m_pMainWnd);
    dc.CreateCompatibleDC(&screen);
    bitmap.CreateCompatibleBitmap(&screen, kPageWidth, files * kViewHeight);
    dc.SelectObject(&bitmap);
    for (int f = 0; f < files; ++f) {
      LONG error = 0;
      CSigFile* file = CSigFile::Open(p.paths[f].c_str(), 1, &error, 0);
      if (!file) return;
      signal.emplace_back(file);
      for (UINT c = 0; c + 1 < kChannels; ++c) {
        chains.push_back({CBiquad(CBiquad::HighPass, 2, kRate, 0.5f, kRate / 2.0f), CBiquad(CBiquad::LowPass, 2, kRate, 0.0f, 70.0f),
                          CBiquad(CBiquad::BandStop, 2, kRate, 48.0f, 52.0f)});
      }
    }
    record.reset(signal.empty() ? nullptr : signal[0]->CreateCompatibleFmtCapturon());
    pointsPerRecord = p.views[0]->GetDspFile()->GetPointsPerRecord();
    recordsPerPage = static_cast<int>(p.views[0]->RecordsPerPage());
  }
  ~PlainPage() {
    for (CSigFile* file : signal) file->Close();
  }
  bool Ok() const { return record != nullptr && pointsPerRecord > 0 && recordsPerPage > 0; }

  void Draw(int first) {
    const int spr = static_cast<int>(record->GetNumSamples(0));
    const int step = std::max(spr / pointsPerRecord, 1);
    const int points = recordsPerPage * pointsPerRecord;
    const int rows = static_cast<int>(signal.size()) * static_cast<int>(kChannels - 1);
    line.resize(static_cast<size_t>(rows) * points);
    a.resize(spr);
    b.resize(spr);
    dc.SetMapMode(MM_TEXT);
    dc.PatBlt(0, 0, kPageWidth, static_cast<int>(signal.size()) * kViewHeight, WHITENESS);
    for (size_t f = 0; f < signal.size(); ++f) {
      for (int r = 0; r < recordsPerPage; ++r) {
        signal[f]->MoveTo(first + r);
        signal[f]->Read(record.get());
        for (UINT c = 0; c + 1 < kChannels; ++c) {
          const float* x = record->GetAt(c);
          const float* y = record->GetAt(c + 1);
          for (int i = 0; i < spr; ++i) a[i] = x[i] - y[i];
          Chain& chain = chains[f * (kChannels - 1) + c];
          chain.high.FilterBlock(a.data(), b.data(), spr);
          chain.low.FilterBlock(b.data(), a.data(), spr);
          chain.notch.FilterBlock(a.data(), b.data(), spr);
          const int row = static_cast<int>(f * (kChannels - 1) + c);
          const int base = (row * kViewHeight) / static_cast<int>(kChannels - 1) + kViewHeight / 256;
          POINT* out = line.data() + static_cast<size_t>(row) * points + static_cast<size_t>(r) * pointsPerRecord;
          for (int k = 0; k < pointsPerRecord; ++k) {
            out[k] = POINT{r * pointsPerRecord + k, base + static_cast<int>(b[std::min(k * step, spr - 1)] * 0.1f + 0.5f)};
          }
        }
      }
    }
    dc.SetMapMode(MM_ANISOTROPIC);
    dc.SetWindowExt(points, static_cast<int>(signal.size()) * kViewHeight);
    dc.SetViewportExt(kPageWidth, static_cast<int>(signal.size()) * kViewHeight);
    for (int row = 0; row < rows; ++row) dc.Polyline(line.data() + static_cast<size_t>(row) * points, points);
  }

 private:
  struct Chain {
    CBiquad high;
    CBiquad low;
    CBiquad notch;
  };
  CDC dc;
  CBitmap bitmap;
  std::vector<CSigFile*> signal;
  std::vector<Chain> chains;
  std::unique_ptr<CFmtSigRec> record;
  std::vector<POINT> line;
  std::vector<float> a, b;
  int pointsPerRecord = 0;
  int recordsPerPage = 0;
};

void PlainPages(benchmark::State& state, int files) {
  Program& p = Program::Get();
  NEED_PROGRAM(p);
  p.DrawAllSamples(static_cast<int>(state.range(0)));
  PlainPage plain(p, files);
  if (!plain.Ok()) return state.SkipWithError("the plain page cannot be read");
  const int records = static_cast<int>(p.views[0]->RecordsPerPage());
  const int last = p.views[0]->GetDspFile()->GetVSigFile()->GetNumRecords() - records;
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

void BM_PlainPage(benchmark::State& state) { PlainPages(state, 2); }
void BM_PlainPageOneView(benchmark::State& state) { PlainPages(state, 1); }

// Paging over the events: the events view moved a page on and painted.
void BM_EventPage(benchmark::State& state) {
  Program& p = Program::Get();
  NEED_PROGRAM(p);
  p.DrawAllSamples(0);
  LinePainter::calls = 0;
  MovePages(state, {p.events}, false, 0);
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

BENCHMARK(BM_PlainPage)->Arg(0)->Arg(1)->Iterations(kMoves)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageMove)->Arg(0)->Arg(1)->Iterations(kMoves)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPageOneView)->Arg(0)->Iterations(kMoves)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageMoveOneView)->Arg(0)->Iterations(kMoves)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordStep)->Arg(0)->Iterations(kMoves)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventPass)->Iterations(kMoves)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EventPage)->Iterations(kMoves)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int status = bench::RunWithRatios(argc, argv,
                              {{"BM_PageMove", "BM_PlainPage"},
                               {"BM_PageMoveOneView", "BM_PlainPageOneView"},
                               {"BM_RecordStep", "BM_PlainPage"},
                               {"BM_EventPage", "BM_EventPass"}});
  Program::End();
  return status;
}
