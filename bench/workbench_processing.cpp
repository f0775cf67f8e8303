// The processing run's feeding of records: 86,400 records of 64 channels (64 samples per record at 256 Hz,
// the recording montage's fixed record length) through three processors of the processing stand-in that
// report nothing.
//   - BM_RunRecordingMontage: the processors read the recording montage; baseline BM_CopyThreeBuffers, a
//     plain loop copying each record's channels into three buffers (target: within 2 x);
//   - BM_RunReformatted: the processors read one reformatted montage; baseline BM_ReformatterOwn, the
//     reformatter's own evaluation of the same records (target: the whole run within 1.5 x).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "baseline_ratio.h"
#include "bedrock/assertion.h"
#include "proctest.h"
#include "wavestore/model/rfmt.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/processing/procmgr.h"

namespace {

// A record lasts 64 / 256 s = 0.25 s, so one pass covers 86,400 x 0.25 s = 21,600 s, or six hours
// of signal.
constexpr int kRecords = 86400;
constexpr int kChannels = 64;

// The montages form a chain: the physical montage creates the recording montage, which creates the
// reformatted one. The file is therefore created last, from a montage that already carries both
// names the benchmarks ask for.
struct Surroundings : proctest::Hive {
  CSigFile* file = nullptr;

  Surroundings() : Hive("bench-processing") {
    // Installed as the first step of the body, so assertions raised by the set-up below already
    // reach this hook, which ignores its arguments and returns 0.
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    // One script per scripted processor class, each listed under its own name. Run() refuses to
    // start unless the manager finds exactly these three, so a change of this count has to be made
    // there too.
    for (int i = 0; i < 3; ++i) {
      ProcessorScript& script = library.Script(i);
      script.name = "Leer " + std::to_string(i);
      script.quiet = true;
      script.specs.SetUsesMontage(1);
      proctest::List(script.name, CLSID_ScriptedProcessors[i]);
    }
    CProcessorManager::SetExporterFolderForTesting(folder.path().c_str());
    auto* montage = new CPhysicalMontage("Bank", 0);
    // The bound is inclusive and gives 65 electrodes, E0 to E64: E0 is the common second electrode
    // of the recording channels, and E1 to E64 are one per channel.
    for (int c = 0; c <= kChannels; ++c)
      montage->AddElectrode(("E" + std::to_string(c)).c_str(), CPhysicalMontage::GetStdElecPosition("Cz"));
    CRecordingMontage* recording = montage->CreateRecordingMontage();
    recording->SetMontageName("Rec");
    recording->SetBaseFrequency(256);
    for (int c = 1; c <= kChannels; ++c) recording->AddChannel(("E" + std::to_string(c)).c_str(), "E0", 1, 1, 256, 0, 1, "");
    CReformatedMontage* bipolar = recording->CreateReformatedMontage();
    bipolar->SetMontageName("Bipolar");
    for (int c = 1; c <= kChannels; ++c) {
      // Pairs each electrode with its successor and closes the ring: c = 1 gives E1-E2, c = 63
      // gives E63-E64, and c = 64 gives 64 % 64 + 1 = 1, so E64-E1. Without the modulo the last
      // channel would name E65, which does not exist.
      const std::string next = "E" + std::to_string(c % kChannels + 1);
      bipolar->AddChannel(("B" + std::to_string(c)).c_str(), ("E" + std::to_string(c) + "-" + next).c_str(), 0);
    }
    LONG error = 0;
    file = CSigFile::Create((folder / "bank.eeg").c_str(), new CFileHeader("Bank", "Labor", 1, proctest::StartTime()),
                            new CPatientInfo, montage, new CCalibration(kChannels, -2048, -0.5f, 2047, 0.5f, 256.0), 1,
                            &error);
  }
};

// Built on the first call and shared by the benchmarks from then on. The object is never deleted,
// so its destructor does not run at exit. Callers fetch it before their timed loop, which keeps
// the set-up out of the measurement.
Surroundings& Get() {
  static Surroundings* surroundings = new Surroundings;
  return *surroundings;
}

// The caller owns the returned record. Sample i of channel c holds c + i, for example 13 for
// channel 3, sample 10. The loops reuse this one record and change only its time, so filling it is
// not timed.
std::unique_ptr<CFmtSigRec> Filled(CSigFile* file) {
  std::unique_ptr<CFmtSigRec> record(file->CreateCompatibleFmtCapturon());
  for (UINT c = 0; c < record->GetNumChannels(); ++c)
    for (UINT i = 0; i < record->GetNumSamples(c); ++i) record->SetAt(c, i, static_cast<float>(c + i));
  return record;
}

// `montage` must be one of the names set in Surroundings, "Rec" or "Bipolar". Processors are
// loaded, given settings, activated and assigned the montage before InitProcessing; the timed part
// is only PStart, the records and PStop.
void Run(benchmark::State& state, const char* montage) {
  Surroundings& s = Get();
  CProcessorManager manager;
  CString error;
  manager.LoadDLLs(1, error);
  manager.InitSettings(proctest::MontageOf(s.file), "P", nullptr, error);
  for (UINT i = 0; i < manager.GetNumProcessors(); ++i) {
    manager.SetActiveAt(i, 1);
    manager.SetParamAt(i, montage, "", "", 0, nullptr);
  }
  CSigFile* file = s.file;
  // With fewer than three processors the run would do less work than its baseline assumes, so the
  // benchmark is skipped with an error instead of reporting a misleading ratio.
  if (manager.GetNumProcessors() != 3 || !manager.InitProcessing(file, error)) {
    state.SkipWithError("the run did not start");
    return;
  }
  std::unique_ptr<CFmtSigRec> record = Filled(s.file);
  for (auto _ : state) {
    manager.PStart(0);
    for (int r = 0; r < kRecords; ++r) {
      // The step equals the record length, so records follow one another without gap or overlap:
      // record 4 starts 1 s after the start time.
      record->SetTime(proctest::StartTime() + CSTimeSpan(r * 0.25));
      manager.PAppend(record.get(), 1, 1);
      // Retrieved items belong to this loop, which deletes them. It drains the manager after each
      // record, so that nothing piles up over the run.
      CStatusItem* item = nullptr;
      while (manager.PRetrieve(&item)) delete item;
    }
    manager.PStop();
  }
  manager.PEndProcessing(nullptr);
  for (UINT j = 0; j < manager.PGetNumGroupsAt(0); ++j) delete manager.PGetGroupAt(0, j);
}

void BM_RunRecordingMontage(benchmark::State& state) { Run(state, "Rec"); }
void BM_RunReformatted(benchmark::State& state) { Run(state, "Bipolar"); }

void BM_CopyThreeBuffers(benchmark::State& state) {
  std::unique_ptr<CFmtSigRec> record = Filled(Get().file);
  std::vector<float> buffers[3];
  size_t total = 0;
  // 64 channels of 64 samples make 4,096 floats per buffer. Sizing the buffers here keeps
  // allocation out of the timed loop.
  for (UINT c = 0; c < record->GetNumChannels(); ++c) total += record->GetNumSamples(c);
  for (auto& buffer : buffers) buffer.resize(total);
  for (auto _ : state) {
    for (int r = 0; r < kRecords; ++r) {
      record->SetTime(proctest::StartTime() + CSTimeSpan(r * 0.25));
      for (auto& buffer : buffers) {
        float* out = buffer.data();
        // copy_n returns the end of what it wrote, so the channels lie back to back: channel 1
        // starts at float 64, channel 2 at 128.
        for (UINT c = 0; c < record->GetNumChannels(); ++c) out = std::copy_n(record->GetAt(c), record->GetNumSamples(c), out);
        benchmark::DoNotOptimize(buffer.data());
      }
    }
  }
}

void BM_ReformatterOwn(benchmark::State& state) {
  Surroundings& s = Get();
  const CRecordingMontage* montage = proctest::MontageOf(s.file);
  CCReformater reformatter;
  // Index 0 is the "Bipolar" montage, the only one created from the recording montage, so both
  // sides of the ratio evaluate the same channels.
  if (!reformatter.Compile(montage->GetReformatedMontageAt(0), nullptr, nullptr, nullptr)) {
    state.SkipWithError("the montage did not compile");
    return;
  }
  std::unique_ptr<CFmtSigRec> record = Filled(s.file);
  std::unique_ptr<CFmtSigRec> output(reformatter.CreateCompatibleFmtCapturon());
  CFmtSigRec* window[1] = {record.get()};
  for (auto _ : state) {
    for (int r = 0; r < kRecords; ++r) {
      record->SetTime(proctest::StartTime() + CSTimeSpan(r * 0.25));
      // The last argument is 1 only for the first record of a pass, so each iteration begins a new
      // sequence.
      reformatter.Eval(window, output.get(), r == 0 ? 1 : 0);
      benchmark::DoNotOptimize(output->GetAt(0));
    }
  }
}

// One iteration is already a full pass over the 86,400 records, so the count is fixed at 1 and the
// three repetitions supply the separate timings.
BENCHMARK(BM_CopyThreeBuffers)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_RunRecordingMontage)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_ReformatterOwn)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);
BENCHMARK(BM_RunReformatted)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  // Each pair names the measured benchmark first and its baseline second; the strings must match
  // the function names registered above.
  return bench::RunWithRatios(argc, argv, {{"BM_RunRecordingMontage", "BM_CopyThreeBuffers"},
                                           {"BM_RunReformatted", "BM_ReformatterOwn"}});
}
