// The review program's display file over 128 channels at 1,024 Hz under a bipolar display montage with low,
// high and notch display filters: a record formatted on the full path and on the sequential path, a page of
// 10 s (160 records) formatted into the page cache after a jump and after a step of one record. Each against
// the reformatter's own evaluation of the same records (inputs already read). And the search for the next
// event over 100,000 events against one plain pass over them.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "baseline_ratio.h"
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

CSDateTime Start() { return CSDateTime(2020, 5, 4, 10, 0, 0, 0); }

class BenchView : public CTraceView {
 public:
  void SetRecordsPerPage(UINT records) { m_nRecordsPerPage = records; }
};

CStatusGroup* Group(const char* id, const char* name, UINT type, UINT extent) {
  return new CStatusGroup(id, name, "", type, 0, extent, 0xFFFFFFFF, "", 0, 7, 1, 0);
}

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
    Write(signal, kChannels, kRate, kRecords, 0);
    Write(events, 1, 256, 2000, kEvents);
    // The display filters the montage is compiled with, in the user's filter set.
    CFilterSet* set = CFilterSet::GetInstance();
    CFilter* low = set->AddNew();
    low->SetName("Tief 0.5");
    low->SetFilterType(2);
    low->Add(kRate, 0, "", 1, 2, 0.5f, kRate / 2.0f);
    CFilter* high = set->AddNew();
    high->SetName("Hoch 70");
    high->SetFilterType(1);
    high->Add(kRate, 0, "", 1, 2, 0.0f, 70.0f);
  }
  static void Write(const std::string& path, UINT channels, UINT rate, int records, int eventCount) {
    auto* montage = new CPhysicalMontage("Bench", 0);
    CString names[kChannels];
    for (UINT c = 0; c < channels; ++c) {
      names[c].Format("E%u", c + 1);
      montage->AddElectrode(names[c], CPhysicalMontage::GetStdElecPosition("Cz"));
    }
    CRecordingMontage* recording = montage->CreateRecordingMontage();
    recording->SetMontageName("Referenz");
    recording->SetBaseFrequency(rate);
    for (UINT c = 0; c < channels; ++c) recording->AddChannel(names[c], "", 1, 1, rate, 0, 1, "");
    if (channels > 1) {
      CReformatedMontage* bipolar = recording->CreateReformatedMontage();
      bipolar->SetMontageName("Bipolar");
      for (UINT c = 0; c + 1 < channels; ++c) bipolar->AddChannel(names[c] + "-" + names[c + 1], names[c] + "-" + names[c + 1], 0);
    }
    LONG error = 0;
    CSigFile* file = CSigFile::Create(path.c_str(), new CFileHeader("Bench", "Labor", 1, Start()), new CPatientInfo,
                                      montage, new CCalibration(channels, -32768, -3276.8f, 32767, 3276.7f, rate), 1,
                                      &error);
    if (file == nullptr) return;
    auto* sections = Group("3B105C44-0417-4B59-9B0A-5E6AC9291806", "Sampleabschnitt", 1, 1);
    auto* annotations = Group("99E65CBA-9E82-417A-90A7-B398116464A2", "Anmerkung", 3, 0);
    file->AddGroup(sections);
    file->AddGroup(annotations);
    const LONG n = static_cast<LONG>(file->GetSamplesRecord());
    auto at = [&](LONG s) { return Start() + CSTimeSpan(static_cast<double>(s) / rate); };
    file->AddStatusItem(new CStatusItem(sections, 0, at(0), records * n - 1, at(records * n - 1), "", "", "", 0, 1));
    for (int e = 0; e < eventCount; ++e) {
      const LONG s = static_cast<LONG>(static_cast<long long>(e + 1) * records * n / (eventCount + 1));
      file->AddStatusItem(new CStatusItem(annotations, s, at(s), s, at(s), "", "A", "", 0, 1));
    }
    CFmtSigRec* record = file->CreateCompatibleFmtCapturon();
    for (int r = 0; r < records; ++r) {
      record->SetTime(at(r * n));
      for (UINT c = 0; c < record->GetNumChannels(); ++c)
        for (UINT i = 0; i < record->GetNumSamples(c); ++i)
          record->SetAt(c, i, static_cast<float>(50.0 * std::sin(0.01 * (c + 1) * (r * n + i))));
      file->MoveTo(r);
      file->Write(record);
    }
    delete record;
    file->Close();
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
    file->SetLowFilterOfType(1, "Tief 0.5");
    file->SetHighFilterOfType(1, "Hoch 70");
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

// Every record of the page (and the one after it) through the page cache, after a jump to another page.
void BM_PageAfterJump(benchmark::State& state) {
  Display d;
  NEED(d);
  int first = 0;
  for (auto _ : state) {
    first = first == 0 ? 400 : 0;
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
BENCHMARK(BM_PageAfterJump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageAfterStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EventPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FindNextEventPoint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_FormatFull", "BM_EvalFull"},
                               {"BM_FormatSequential", "BM_EvalSequential"},
                               {"BM_PageAfterJump", "BM_EvalPage"},
                               {"BM_PageAfterStep", "BM_EvalSequential"},
                               {"BM_FindNextEventPoint", "BM_EventPass"}});
}
