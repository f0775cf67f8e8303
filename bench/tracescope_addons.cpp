// The services of review add-ons: every event of a group of 1,000, 10,000 and 100,000 events read through
// GetNumStatusItems and GetStatusItem (a new services object each time, as each activation makes one),
// against the same reads found by walking the recording's events from the first for each of them.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "baseline_ratio.h"
#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "benchprogram.h"
#include "benchreview.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/addonevents.h"
#include "tracescope/shell/tracescopeservices.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

constexpr UINT kAll = 0xFFFFFFFF;
const int kSizes[] = {1000, 10000, 100000};

// The review program with one recording per size open, one channel at 256 Hz.
class Program : public benchprogram::Single<Program> {
 public:
  void Close() { benchprogram::CloseProgram(app); }
  CTraceView* View(int events) const {
    for (int i = 0; i < 3; ++i)
      if (kSizes[i] == events) return views[i];
    return nullptr;
  }
  CSigApp app;
  CTraceView* views[3] = {nullptr, nullptr, nullptr};

 private:
  Program() {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    bedrock::SetModuleFolder(m_folder.path() + "/");
    uitest::StartToolkit();
    app.GetAppCfg().SetUseGroupFile(0);
    CSigDocTemplate* docs = benchprogram::MakeMainFrame(app, 1200, 800, RUNTIME_CLASS(CTraceView));
    if (!docs) {
      std::fprintf(stderr, "no main frame\n");
      return;
    }
    for (int i = 0; i < 3; ++i) {
      const std::string path = m_folder / ("events" + std::to_string(kSizes[i]) + ".sig");
      if (!benchreview::WriteRecording(path, 1, 256, 2000, kSizes[i])) std::fprintf(stderr, "not written\n");
      views[i] = benchprogram::OpenFirstView<CTraceView>(docs, path);
      if (!views[i]) std::fprintf(stderr, "not opened\n");
    }
  }

  testsupport::TempFolder m_folder{"bench-addons"};
  friend class benchprogram::Single<Program>;
};

// The annotation group's index in the recording.
UINT Annotations(const CVSigFile* file) {
  for (UINT g = 0; g < file->GetNumGroups(); ++g)
    if (file->GetGroupAt(g)->GetGroupID() == benchreview::kAnnotations) return g;
  return 0;
}

void BM_ServicesReadAll(benchmark::State& state) {
  CTraceView* view = Program::Get().View(static_cast<int>(state.range(0)));
  if (!view) {
    state.SkipWithError("the review program does not open the recording");
    return;
  }
  const UINT group = Annotations(view->GetDspFile()->GetVSigFile());
  auto record = std::make_unique<tagKVTSTATUSITEM>();
  for (auto _ : state) {
    auto* services = new CTraceScopeServices(view);
    services->AddRef();
    int count = 0;
    services->GetNumStatusItems(kAll, group, &count);
    for (int n = 0; n < count; ++n) services->GetStatusItem(kAll, group, static_cast<UINT>(n), record.get());
    services->Release();
    if (count != state.range(0)) state.SkipWithError("not every event was read");
  }
}

// Each event found by walking from the first, then converted as the services do.
void BM_WalkReadAll(benchmark::State& state) {
  CTraceView* view = Program::Get().View(static_cast<int>(state.range(0)));
  if (!view) {
    state.SkipWithError("the review program does not open the recording");
    return;
  }
  const CVSigFile* file = view->GetDspFile()->GetVSigFile();
  const CStatusGroup* group = file->GetGroupAt(Annotations(file));
  auto record = std::make_unique<tagKVTSTATUSITEM>();
  for (auto _ : state) {
    const int count = addonevents::CountPassing(file, group, nullptr);
    for (int n = 0; n < count; ++n) {
      const int position = addonevents::WalkToPassing(file, group, nullptr, static_cast<UINT>(n));
      const CStatusItem* item = file->GetStatusItemAt(position);
      record->SetBeginSample(item->GetBeginSample());
      record->SetEndSample(item->GetEndSample());
      kvtrecord::SetText(record->szName, item->GetName());
      kvtrecord::SetText(record->szComments, item->GetComments());
    }
    benchmark::DoNotOptimize(record.get());
  }
}

BENCHMARK(BM_ServicesReadAll)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// The walk of 100,000 events takes seconds: one pass.
BENCHMARK(BM_WalkReadAll)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkReadAll)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int status = bench::RunWithRatios(argc, argv, {{"BM_ServicesReadAll", "BM_WalkReadAll"}});
  Program::End();
  return status;
}
