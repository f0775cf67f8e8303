// The review program's file set over native recordings of sections with gaps: opening it (the record
// sequence built once) with 10, 100 and 1,000 runs over 10,000 and 100,000 events; adding 100,000 events one
// by one; deleting a group of 100,000 events. Each against one plain pass over the signal file's events of
// the same recording.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "baseline_ratio.h"
#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/vsigfile.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

// The sections and annotations groups carry these ids in each recording that Write makes; the
// benchmarks themselves address groups by index.
constexpr const char kSectionId[] = "8115D6F8-FD9B-4673-AA6D-59B7369F162F";
constexpr const char kAnnotationId[] = "99E65CBA-9E82-417A-90A7-B398116464A2";

CSDateTime Start() { return CSDateTime(2020, 5, 4, 10, 0, 0, 0); }
// Dividing by 256.0 keeps the fraction that integer division would drop: sample 128 gives 0.5. The
// divisor has to agree with the base frequency set in Write, or event and record times drift away
// from their sample numbers.
CSDateTime At(LONG sample) { return Start() + CSTimeSpan(sample / 256.0); }

// Recordings by (runs, events), written once: each run two records of sections, a record of gap after it;
// the events one sample long, spread evenly over the records.
class Recordings {
 public:
  // Built on the first call and kept until the program ends, so all benchmarks share one folder.
  // The constructor also starts the toolkit, so a benchmark has to come through here before it
  // opens a file.
  static Recordings& Get() {
    static Recordings recordings;
    return recordings;
  }
  // The reference points into a std::map, whose entries stay in place when others are added, so a
  // caller may hold it across later calls. The path is stored even if Write gave up early; the
  // caller learns of that when opening fails.
  const std::string& Path(int runs, int events) {
    const auto key = std::make_pair(runs, events);
    auto found = m_paths.find(key);
    if (found != m_paths.end()) return found->second;
    const std::string path = m_folder / ("r" + std::to_string(runs) + "e" + std::to_string(events) + ".sig");
    Write(path, runs, events);
    return m_paths[key] = path;
  }

 private:
  Recordings() {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    bedrock::SetModuleFolder(m_folder.path() + "/");
    uitest::StartToolkit();
  }
  static void Write(const std::string& path, int runs, int events) {
    auto* montage = new CPhysicalMontage("Bench", 0);
    montage->AddElectrode("E1", CPhysicalMontage::GetStdElecPosition("Cz"));
    CRecordingMontage* recording = montage->CreateRecordingMontage();
    recording->SetBaseFrequency(256);
    recording->AddChannel("E1", "", 1, 1, 256, 0, 1, "");
    LONG error = 0;
    CSigFile* file = CSigFile::Create(path.c_str(), new CFileHeader("Bench", "Labor", 1, Start()), new CPatientInfo,
                                      montage, new CCalibration(1, -2048, -0.5f, 2047, 0.5f, 256.0), 1, &error);
    if (file == nullptr) return;
    auto* start = new CStatusGroup("6F80B696-F252-4D4E-8B70-CCBBA0AB2374", "Start", "", 0, 0, 0, 0xFFFFFFFF, "", 0, 7,
                                   1, 0);
    auto* sections = new CStatusGroup(kSectionId, "Abschnitt", "", 1, 0, 1, 0xFFFFFFFF, "", 0, 7, 1, 0);
    auto* annotations = new CStatusGroup(kAnnotationId, "Anmerkung", "", 3, 0, 0, 0xFFFFFFFF, "", 0, 7, 1, 0);
    // The order matters: BM_AddEvents and BM_DeleteGroup address the annotations as group 2,
    // counted from 0.
    file->AddGroup(start);
    file->AddGroup(sections);
    file->AddGroup(annotations);
    const LONG n = static_cast<LONG>(file->GetSamplesRecord());
    // A single run is 30 records without a gap. Otherwise each run takes three records, so 10 runs
    // also make 30 and 1,000 runs make 3,000.
    const LONG records = runs == 1 ? 30 : 3 * runs;
    for (int r = 0; r < runs; ++r) {
      // Both ends are inclusive. With n = 64, run 1 covers samples 192 to 319 and leaves 320 to
      // 383, its third record, outside any section.
      const LONG begin = runs == 1 ? 0 : 3 * r * n;
      const LONG end = runs == 1 ? records * n - 1 : begin + 2 * n - 1;
      file->AddStatusItem(new CStatusItem(sections, begin, At(begin), end, At(end), "", "", "", 0, 1));
    }
    // Dividing by events + 1 keeps the last event inside the recording, and zero events still
    // divide by 1. Over 1,920 samples, 9 events give a step of 192 and land on 192 to 1,728. With
    // more events than samples the step drops below 1 and neighbours share a sample.
    const double step = static_cast<double>(records * n) / (events + 1);
    for (int e = 0; e < events; ++e) {
      const auto s = static_cast<LONG>((e + 1) * step);
      file->AddStatusItem(new CStatusItem(annotations, s, At(s), s, At(s), "", "A", "", 0, 1));
    }
    // One buffer serves all records, with only its time changed between writes. Gap records are
    // written too; a gap exists only because no section item covers it.
    CFmtSigRec* record = file->CreateCompatibleFmtCapturon();
    for (LONG r = 0; r < records; ++r) {
      record->SetTime(At(r * n));
      file->MoveTo(r);
      file->Write(record);
    }
    delete record;
    file->Close();
  }

  testsupport::TempFolder m_folder{"bench-fileset"};
  std::map<std::pair<int, int>, std::string> m_paths;
};

// The baseline: one pass over the signal file's events, as the sequence's rebuild makes for each run.
void BM_EventPass(benchmark::State& state) {
  // Fetched ahead of the loop, so writing the recording on first use is not timed.
  const std::string& path = Recordings::Get().Path(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  LONG error = 0;
  CSigFile* file = CSigFile::Open(path.c_str(), 1, &error, 0);
  if (file == nullptr) {
    state.SkipWithError("the recording does not open");
    return;
  }
  for (auto _ : state) {
    LONG sum = 0;
    for (UINT i = 0; i < file->GetNumStatusItems(); ++i) {
      const CStatusItem* item = file->GetStatusItemAt(i);
      // Each item Write adds ends no earlier than it begins, so none is left out and the pass
      // visits the full list.
      if (item->GetGroup()->GetGroupType() == 1 || item->GetEndSample() >= item->GetBeginSample())
        sum += item->GetBeginSample();
    }
    benchmark::DoNotOptimize(sum);
  }
  file->Close();
}

void BM_Open(benchmark::State& state) {
  const std::string& path = Recordings::Get().Path(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) {
    LONG error = 0;
    CVSigFile* set = CVSigFile::Open(nullptr, path.c_str(), 1, &error);
    if (set == nullptr) {
      state.SkipWithError("the file set does not open");
      return;
    }
    benchmark::DoNotOptimize(set->GetNumStatusItems());
    // Closing stays off the clock, so the figure covers opening and reading the item count.
    state.PauseTiming();
    set->Close();
    state.ResumeTiming();
  }
}

// A working copy of a recording, made again for every round (closing writes the round's changes).
std::string WorkingCopy(const std::string& source) {
  // Cuts the four characters of ".sig", which Path puts on each name: "r1e0.sig" becomes
  // "r1e0x.sig". The previous round's copy is deleted first.
  const std::string copy = source.substr(0, source.size() - 4) + "x.sig";
  CSigFile::Delete(copy.c_str());
  CSigFile::Copy(source.c_str(), copy.c_str(), nullptr);
  return copy;
}

void BM_AddEvents(benchmark::State& state) {
  const int events = static_cast<int>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    // Starts from the recording without events; the second argument only says how many to add.
    const std::string copy = WorkingCopy(Recordings::Get().Path(1, 0));
    LONG error = 0;
    CVSigFile* set = CVSigFile::Open(nullptr, copy.c_str(), 0, &error);
    if (set == nullptr) {
      state.SkipWithError("the file set does not open");
      return;
    }
    auto* group = const_cast<CStatusGroup*>(set->GetGroupAt(2));
    const LONG samples = set->GetNumRecords() * static_cast<LONG>(set->GetSamplesRecord());
    state.ResumeTiming();
    for (int e = 0; e < events; ++e) {
      // Widened before multiplying, so the product is not limited to the range of LONG. Over 1,920
      // samples, event 50,000 of 100,000 lands on sample 960.
      const LONG s = static_cast<LONG>(static_cast<long long>(e) * samples / events);
      set->AddStatusItem(new CStatusItem(group, s, At(s), s, At(s), "", "A", "", 0, 1));
    }
    state.PauseTiming();
    set->Close();
    state.ResumeTiming();
  }
}

void BM_DeleteGroup(benchmark::State& state) {
  const int events = static_cast<int>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    // Each round needs a fresh copy, since the group is gone after one deletion.
    const std::string copy = WorkingCopy(Recordings::Get().Path(1, events));
    LONG error = 0;
    CVSigFile* set = CVSigFile::Open(nullptr, copy.c_str(), 0, &error);
    if (set == nullptr) {
      state.SkipWithError("the file set does not open");
      return;
    }
    state.ResumeTiming();
    set->DeleteGroup(2);
    state.PauseTiming();
    set->Close();
    state.ResumeTiming();
  }
}

void OpenCases(benchmark::internal::Benchmark* b) {
  for (int runs : {10, 100, 1000})
    for (int events : {10000, 100000}) b->Args({runs, events});
  b->Unit(benchmark::kMillisecond);
}

// The extra case gives adding and deleting, which run with {1, 100000}, a baseline with the same
// arguments.
BENCHMARK(BM_EventPass)->Apply(OpenCases)->Args({1, 100000});
BENCHMARK(BM_Open)->Apply(OpenCases);
BENCHMARK(BM_AddEvents)->Args({1, 100000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteGroup)->Args({1, 100000})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // Each pair names a benchmark and then its baseline, spelled as the functions registered above.
  return bench::RunWithRatios(argc, argv,
                              {{"BM_Open", "BM_EventPass"},
                               {"BM_AddEvents", "BM_EventPass"},
                               {"BM_DeleteGroup", "BM_EventPass"}});
}
