// The review program's measuring cursors. One drag step of the amplitude-time cursor as the drag loop takes
// it (the page image copied into the off-screen image, the line and the square drawn, the status text and
// the read-out measured, placed and painted, the off-screen image copied to the window) on pages of
// 1280 x 800, 1920 x 1080 and 3840 x 2160 pixels, against the two block copies alone in the same run. And
// the statistics cursor's computation (ComputeSignalStatistics) for one channel over one hour of a
// 128-channel recording at 1,024 Hz, with what it allocates over 6 minutes and over the hour.
#include <benchmark/benchmark.h>

#include <string>

#include "baseline_ratio.h"
#include "benchprogram.h"
#include "benchreview.h"
#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "platform/ui/dc.h"
#include "platform/ui/sysmetrics.h"
#include "platform/ui/testdriver.h"
#include "testsupport/allocationprobe.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/displaybarwnd.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sigdoctemplate.h"
#include "tracescope/shell/traceframe.h"
#include "tracescope/tools/amplitudecursortool.h"
#include "tracescope/tools/freqcursordlg.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"

namespace {

constexpr UINT kStepChannels = 32;
constexpr UINT kStepRate = 256;
constexpr int kStepSeconds = 60;
constexpr UINT kChannels = 128;
constexpr UINT kRate = 1024;
constexpr int kHour = 3600;
constexpr int kSamplesRecord = 64;  // the native writer's records

// The amplitude cursor held down: the drag loop's state without its loop, one step a call.
class SteppedCursor : public CAmplitudeCursorTool {
 public:
  void Begin(CTraceView* view) {
    Attach(view, 32898);
    m_bDragging = TRUE;
    m_nAnchorRow = m_nRow = 3;
    m_pReadOut = new CDisplayBarWnd;
    m_pReadOut->Create(WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER, CRect(0, 0, 0, 0), view);
  }
  void Step(int x, int y) {
    m_ptCurrent = CPoint(x, y);
    m_nPoint = m_pView->XToPoint(x);
    Show(TRUE);
    m_pView->CopyOffscreenToScreen();
  }
  void Copies() {
    RestoreOffscreen();
    m_pView->CopyOffscreenToScreen();
  }
};

// The review program with a recording of 32 channels open in a trace frame whose view is resized per run.
class Program : public benchprogram::Single<Program> {
 public:
  // Closes the recording and the main frame while the toolkit still runs.
  void Close() { benchprogram::CloseProgram(app); }
  bool Ok() const { return view != nullptr; }
  // The view's client made width x height and its page painted.
  bool Size(int width, int height) {
    benchprogram::PlaceView(view, 0, 0, width, height);
    view->SetRedrawPage(TRUE);
    view->Invalidate(FALSE);
    view->UpdateWindow();
    CRect client;
    view->GetClientRect(&client);
    m_got = client.Size();
    return client.Width() == width && client.Height() == height;
  }
  CSigApp app;
  CTraceView* view = nullptr;
  CSize m_got;

 private:
  Program() {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    bedrock::SetModuleFolder(m_folder.path() + "/");
    uitest::StartToolkit();
    // A screen that holds the largest page.
    platform::ui::SetScreen(4400, 2700, 96);
    const std::string path = m_folder / "step.sig";
    benchreview::WriteRecording(path, kStepChannels, kStepRate, kStepSeconds * kStepRate / kSamplesRecord, 0);
    CAppCfg& config = app.GetAppCfg();
    config.SetUseGroupFile(0);
    config.SetTimeScaleTypeMMs(0);
    config.SetLastTimeScaleUsed(10);
    CSigDocTemplate* docs = benchprogram::MakeMainFrame(app, 4400, 2700, RUNTIME_CLASS(CTraceView));
    if (!docs) return;
    view = benchprogram::OpenFirstView<CTraceView>(docs, path);
  }
  testsupport::TempFolder m_folder{"bench-tools"};
  friend class benchprogram::Single<Program>;
};

// Steps across the page and back, 7 pixels a step, the pointer on the fourth row.
template <class Each>
void Across(benchmark::State& state, Each each) {
  Program& p = Program::Get();
  if (!p.Ok() || !p.Size(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)))) {
    const std::string got = std::to_string(p.m_got.cx) + " x " + std::to_string(p.m_got.cy);
    state.SkipWithError(("the trace view did not open at the size, but at " + got).c_str());
    return;
  }
  SteppedCursor cursor;
  cursor.Begin(p.view);
  CRect band;
  p.view->GetChannelBand(&band, 3);
  int x = 10;
  for (auto _ : state) {
    each(cursor, x, band.CenterPoint().y);
    x = x + 7 < state.range(0) - 10 ? x + 7 : 10;
  }
}

void BM_AmplitudeStep(benchmark::State& state) {
  Across(state, [](SteppedCursor& cursor, int x, int y) { cursor.Step(x, y); });
}
void BM_BlockCopies(benchmark::State& state) {
  Across(state, [](SteppedCursor& cursor, int, int) { cursor.Copies(); });
}

void Pages(benchmark::internal::Benchmark* b) {
  for (auto [w, h] : {std::pair{1280, 800}, std::pair{1920, 1080}, std::pair{3840, 2160}}) b->Args({w, h});
}
BENCHMARK(BM_AmplitudeStep)->Apply(Pages)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlockCopies)->Apply(Pages)->Unit(benchmark::kMicrosecond);

// The hour's recording, written once.
class Hour {
 public:
  static Hour& Get() {
    if (!s_hour) s_hour = new Hour;
    return *s_hour;
  }
  static void End() {
    delete s_hour;
    s_hour = nullptr;
  }
  ~Hour() {
    if (file) CDspFile::Destroy(file);
    if (m_set) m_set->Close();
  }
  CDspFile* file = nullptr;

 private:
  Hour() {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    const std::string path = m_folder / "hour.sig";
    if (!benchreview::WriteRecording(path, kChannels, kRate, kHour * kRate / kSamplesRecord, 0)) return;
    LONG error = 0;
    m_set = CVSigFile::Open(nullptr, path.c_str(), 1, &error);
    if (!m_set) return;
    auto* physical = const_cast<CPhysicalMontage*>(m_set->GetPhysicalMontage());
    file = CDspFile::Create(m_set, &m_view, physical->GetRecordingMontageAt(0), kSamplesRecord, 1);
  }
  testsupport::TempFolder m_folder{"bench-tools-hour"};
  CTraceView m_view;
  CVSigFile* m_set = nullptr;
  static inline Hour* s_hour = nullptr;
};

// Channel 6 from the start over the seconds given; what one computation allocates in all and at most.
void BM_Statistics(benchmark::State& state) {
  Hour& hour = Hour::Get();
  if (!hour.file) {
    state.SkipWithError("the recording of an hour was not written");
    return;
  }
  const LONG last = static_cast<LONG>(state.range(0)) * static_cast<LONG>(kRate) - 1;
  testsupport::AllocationTally tally;
  for (auto _ : state) {
    testsupport::AllocationProbe probe;
    const SignalStatistics s = ComputeSignalStatistics(hour.file, 5, 0, last, TRUE);
    tally = probe.Tally();
    benchmark::DoNotOptimize(s.crossings);
    if (!s.valid) state.SkipWithError("no sample was read");
  }
  state.counters["alloc_total_bytes"] = static_cast<double>(tally.totalBytes);
  state.counters["alloc_largest_bytes"] = static_cast<double>(tally.largestBytes);
}
BENCHMARK(BM_Statistics)->Arg(kHour / 10)->Arg(kHour)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  const int result = bench::RunWithRatios(argc, argv, {{"BM_AmplitudeStep", "BM_BlockCopies"}});
  Hour::End();
  Program::End();
  return result;
}
