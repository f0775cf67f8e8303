// The review program's display file over 128 channels at 1,024 Hz under a bipolar display montage with low,
// high and notch display filters: a record formatted on the full path and on the sequential path, a page of
// 10 s (160 records) formatted into the page cache after a jump and after a step of one record. Each against
// the reformatter's own evaluation of the same records (inputs already read): the page's own windows, each
// into an output of its own (BM_EvalPageWindows, BM_EvalStepWindows: the page's work without what the
// display file adds), and, as before, one window again and again into one output (BM_EvalPage,
// BM_EvalSequential). And the search for the next event over 100,000 events against one plain pass over them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "baseline_ratio.h"
#include "benchreview.h"
#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/dspcache.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/filter.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/rfmt.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

constexpr UINT kChannels = 128;
constexpr UINT kRate = 1024;
constexpr int kRecords = 800;       // 50 s of 64-sample records
constexpr int kPageRecords = 160;   // 10 s
constexpr int kEvents = 100000;

class BenchView : public CTraceView {
 public:
  void SetRecordsPerPage(UINT records) { m_nRecordsPerPage = records; }
};

// The recordings, written once: 128 channels of sines under "Bipolar"; one channel with 100,000 events.
class Recordings {
 public:
  static Recordings& Get() {
    static Recordings recordings;
    return recordings;
  }
  std::string signal;
  std::string events;

 private:
  Recordings() {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    bedrock::SetModuleFolder(m_folder.path() + "/");
    uitest::StartToolkit();
    signal = m_folder / "signal.sig";
    events = m_folder / "events.sig";
    benchreview::WriteRecording(signal, kChannels, kRate, kRecords, 0);
    benchreview::WriteRecording(events, 1, 256, 2000, kEvents);
    // The display filters the montage is compiled with, in the user's filter set.
    benchreview::AddDisplayFilters(kRate);
  }
  testsupport::TempFolder m_folder{"bench-dspfile"};
};

// A display file of the signal recording under "Bipolar" with the three display filters, and the
// reformatter compiled from the same montage and filters with its input records read once.
class Display {
 public:
  Display() {
    LONG error = 0;
    set = CVSigFile::Open(nullptr, Recordings::Get().signal.c_str(), 1, &error);
    if (set == nullptr) return;
    view.SetRecordsPerPage(kPageRecords);
    auto* physical = const_cast<CPhysicalMontage*>(set->GetPhysicalMontage());
    montage = physical->GetRecordingMontageAt(0)->GetReformatedMontage("Bipolar");
    file = CDspFile::Create(set, &view, montage, 64, 1);
    file->SetLowFilterOfType(1, benchreview::kLowFilter);
    file->SetHighFilterOfType(1, benchreview::kHighFilter);
    file->SetNotchOfType(1, 1);
    file->BuildReformater(0);
    if (file->GetReformater()) file->GetReformater()->SetThreads(1);
    reformater.Compile(montage, file->GetFilter(0), file->GetFilter(1), file->GetFilter(2));
    reformater.SetThreads(1);
    const int inputs = reformater.GetLastRecOfs() - reformater.GetFirstRecOfs() + 1;
    for (int i = 0; i < inputs; ++i) {
      records.emplace_back(set->CreateCompatibleFmtCapturon());
      set->MoveTo(std::max(100 + reformater.GetFirstRecOfs() + i, 0));
      set->ReadFmtRecord(records.back().get());
      pointers.push_back(records.back().get());
    }
    output.reset(reformater.CreateCompatibleFmtSigRec());
  }
  ~Display() {
    CDspFile::Destroy(file);
    if (set) set->Close();
  }
  bool Ok() const { return file != nullptr && file->GetReformater() != nullptr && reformater.GetNumChannels() > 0; }

  BenchView view;
  CVSigFile* set = nullptr;
  CLogicalMontage* montage = nullptr;
  CDspFile* file = nullptr;
  CCReformater reformater;
  std::vector<std::unique_ptr<CFmtSigRec>> records;
  std::vector<CFmtSigRec*> pointers;
  std::unique_ptr<CFmtSigRec> output;
};

#define NEED(display)                                       \
  if (!(display).Ok()) {                                    \
    state.SkipWithError("the display file is not compiled"); \
    return;                                                 \
  }

// Baselines: the reformatter's evaluation of a window already read, full and continued.
void BM_EvalFull(benchmark::State& state) {
  Display d;
  NEED(d);
  for (auto _ : state) d.reformater.Eval(d.pointers.data(), d.output.get(), 1);
}

void BM_EvalSequential(benchmark::State& state) {
  Display d;
  NEED(d);
  d.reformater.Eval(d.pointers.data(), d.output.get(), 1);
  for (auto _ : state) d.reformater.Eval(d.pointers.data(), d.output.get(), 0);
}

// A page of evaluations: one full, the rest continued.
void BM_EvalPage(benchmark::State& state) {
  Display d;
  NEED(d);
  for (auto _ : state) {
    d.reformater.Eval(d.pointers.data(), d.output.get(), 1);
    for (int r = 1; r <= kPageRecords; ++r) d.reformater.Eval(d.pointers.data(), d.output.get(), 0);
  }
}

// The page's own work without what the display file adds: the input records of the pages from records 100
// and 400 read once into memory beforehand, and by turns each page's 161 windows evaluated (one full, the
// rest continued) into 161 outputs of their own, as a plain loop over the page does. The baseline of a page
// after a jump; BM_EvalPage evaluates one window 161 times into one output, which stay in the nearest
// caches.
class PageWindows {
 public:
  // The inputs of records first to first + records; input i is record first + GetFirstRecOfs() + i, zeros
  // outside the recording.
  PageWindows(Display& d, int first, int records = kPageRecords) : m_reformater(d.reformater) {
    const int from = first + m_reformater.GetFirstRecOfs();
    const int to = first + records + m_reformater.GetLastRecOfs();
    m_newest = m_reformater.GetLastRecOfs() - m_reformater.GetFirstRecOfs();
    for (int at = from; at <= to; ++at) {
      m_inputs.emplace_back(d.set->CreateCompatibleFmtCapturon());
      if (at < 0 || at >= kRecords) {
        m_inputs.back()->SetAll(0.0f);
      } else {
        d.set->MoveTo(at);
        d.set->ReadFmtRecord(m_inputs.back().get());
      }
      m_pointers.push_back(m_inputs.back().get());
    }
  }
  CFmtSigRec** Pointers() { return m_pointers.data(); }
  // Record k of the page into outputs[k]; the first on the full path.
  void Eval(const std::vector<std::unique_ptr<CFmtSigRec>>& outputs) {
    m_reformater.Eval(m_pointers.data(), outputs[0].get(), 1);
    for (int k = 1; k <= kPageRecords; ++k) m_reformater.Eval(m_pointers.data() + m_newest + k, outputs[k].get(), 0);
  }

 private:
  CCReformater& m_reformater;
  std::vector<std::unique_ptr<CFmtSigRec>> m_inputs;
  std::vector<CFmtSigRec*> m_pointers;
  int m_newest = 0;
};

std::vector<std::unique_ptr<CFmtSigRec>> PageOutputs(const Display& d) {
  std::vector<std::unique_ptr<CFmtSigRec>> outputs;
  for (int k = 0; k <= kPageRecords; ++k) outputs.emplace_back(d.reformater.CreateCompatibleFmtSigRec());
  return outputs;
}

void BM_EvalPageWindows(benchmark::State& state) {
  Display d;
  NEED(d);
  PageWindows pages[] = {{d, 100}, {d, 400}};
  const auto outputs = PageOutputs(d);
  int page = 0;
  for (auto _ : state) {
    page ^= 1;
    pages[page].Eval(outputs);
  }
}

// The page's step without what the display file adds: every record's newest input read once into memory
// beforehand, and the next record's window evaluated (continued) into the output of the page's oldest
// record, as a plain loop keeping 161 outputs does. The baseline of a page after a step; BM_EvalSequential
// evaluates one window into one output again and again.
void BM_EvalStepWindows(benchmark::State& state) {
  Display d;
  NEED(d);
  const auto outputs = PageOutputs(d);
  PageWindows all(d, 0, kRecords - 1);
  CFmtSigRec** pointers = all.Pointers();  // pointers[i]: record i + GetFirstRecOfs()
  const int newest = d.reformater.GetLastRecOfs() - d.reformater.GetFirstRecOfs();
  const size_t ring = outputs.size();
  int r = kPageRecords;
  d.reformater.Eval(pointers + r, outputs[static_cast<size_t>(r) % ring].get(), 1);
  for (auto _ : state) {
    if (++r >= kRecords) {
      state.PauseTiming();
      r = kPageRecords;
      d.reformater.Eval(pointers + r, outputs[static_cast<size_t>(r) % ring].get(), 1);
      state.ResumeTiming();
      continue;
    }
    d.reformater.Eval(pointers + r + newest, outputs[static_cast<size_t>(r) % ring].get(), 0);
  }
}

void BM_FormatFull(benchmark::State& state) {
  Display d;
  NEED(d);
  int r = 100;
  for (auto _ : state) {
    benchmark::DoNotOptimize(d.file->GetFmtRecord(r));
    r = r == 100 ? 300 : 100;
  }
}

void BM_FormatSequential(benchmark::State& state) {
  Display d;
  NEED(d);
  int r = 0;
  d.file->GetFmtRecord(r);
  for (auto _ : state) {
    if (++r == kRecords) {
      state.PauseTiming();
      r = 0;
      d.file->GetFmtRecord(r);
      state.ResumeTiming();
      continue;
    }
    benchmark::DoNotOptimize(d.file->GetFmtRecord(r));
  }
}

// Every record of the page (and the one after it) through the page cache, after a jump to another page:
// pages from record 100 and 400 by turns, so that the filters warm up on signal as in the baseline, not on
// the silence before the recording's start.
void BM_PageAfterJump(benchmark::State& state) {
  Display d;
  NEED(d);
  int first = 100;
  for (auto _ : state) {
    first = first == 100 ? 400 : 100;
    for (int r = first; r <= first + kPageRecords; ++r) benchmark::DoNotOptimize(d.file->LookUpDisplayRecord(r));
  }
}

// The page moved on by one record: one record formatted, the others found in the cache.
void BM_PageAfterStep(benchmark::State& state) {
  Display d;
  NEED(d);
  int first = 0;
  for (int r = first; r <= first + kPageRecords; ++r) d.file->LookUpDisplayRecord(r);
  for (auto _ : state) {
    if (++first + kPageRecords >= kRecords) {
      state.PauseTiming();
      first = 0;
      for (int r = first; r <= first + kPageRecords; ++r) d.file->LookUpDisplayRecord(r);
      state.ResumeTiming();
      continue;
    }
    for (int r = first; r <= first + kPageRecords; ++r) benchmark::DoNotOptimize(d.file->LookUpDisplayRecord(r));
  }
}

// The search for the next event from the start of the recording, against one pass over the events.
struct Events {
  Events() {
    LONG error = 0;
    set = CVSigFile::Open(nullptr, Recordings::Get().events.c_str(), 1, &error);
    if (set) file = CDspFile::Create(set, &view, nullptr, 64, 1);
  }
  ~Events() {
    CDspFile::Destroy(file);
    if (set) set->Close();
  }
  BenchView view;
  CVSigFile* set = nullptr;
  CDspFile* file = nullptr;
};

void BM_EventPass(benchmark::State& state) {
  Events e;
  if (!e.file) return state.SkipWithError("the recording does not open");
  for (auto _ : state) {
    LONG best = -1;
    for (int i = 0; i < e.set->GetNumStatusItems(); ++i) {
      const CStatusItem* item = e.set->GetStatusItemAt(i);
      if (item->GetVisibility() == 1 && (best < 0 || item->GetBeginSample() < best)) best = item->GetBeginSample();
    }
    benchmark::DoNotOptimize(best);
  }
}

void BM_FindNextEventPoint(benchmark::State& state) {
  Events e;
  if (!e.file) return state.SkipWithError("the recording does not open");
  for (auto _ : state) benchmark::DoNotOptimize(e.file->FindNextEventPoint(100));
}

BENCHMARK(BM_EvalFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormatFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvalSequential)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormatSequential)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvalPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvalPageWindows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageAfterJump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EvalStepWindows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PageAfterStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EventPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindNextEventPoint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_FormatFull", "BM_EvalFull"},
                               {"BM_FormatSequential", "BM_EvalSequential"},
                               {"BM_PageAfterJump", "BM_EvalPageWindows"},
                               {"BM_PageAfterStep", "BM_EvalStepWindows"},
                               {"BM_PageAfterJump", "BM_EvalPage"},
                               {"BM_PageAfterStep", "BM_EvalSequential"},
                               {"BM_FindNextEventPoint", "BM_EventPass"}});
}
