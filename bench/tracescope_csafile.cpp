// The review program's spectral file of the marked selections.
//
// Creation: one hour of 128 channels at 1,024 Hz (57,600 records of 64 samples, an annotation every 10 s) marked
// whole in a trace view and written by WriteSpectralFile as the "&Create Spectral File" command does after its
// set-up dialog (FFT epochs of 0.5 s at 50 % overlap, mean removed, Hanning taper, spectra of 8 s every 8 s over
// all 128 channels), in records per second; the view's repaint after the marking is done before the timing. Its
// baseline is the fastest way known here to the same file: the same records read through the file set, appended to
// the compressed spectral array factory and its spectra written by the spectral file in a plain loop, without the
// run's stretches, annotations, progress and message handling (the factory itself is faster than the epochs' FFT
// windows transformed directly: bench_workbench_csa). The share of the message pump: as many rounds of the
// progress dialog's cancel check and step and of the handling of the waiting messages as the creation has records,
// without the creation around them; rounds over creation is the share. Memory: the growth of the resident set's
// peak over a creation of 6 minutes and over one of the hour (the same when nothing grows with the selection).
//
// Stretch detection (FindStretchStarts) over 86,400 records of the file set of recordings of 1, 100 and
// 1,000 sample sections (a record outside all sections between each two), against one plain pass comparing
// the same records' times taken beforehand.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "baseline_ratio.h"
#include "benchprogram.h"
#include "benchreview.h"
#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "platform/ui/testdriver.h"
#include "residentmemory.h"
#include "testsupport/tempfolder.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/shell/sigdoctemplate.h"
#include "tracescope/tools/csafilecreate.h"
#include "tracescope/traceview/tracevw.h"
#include "wavestore/files/csafile.h"
#include "wavestore/files/powerrec.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/sigrec.h"
#include "workbench/csa/csafactory.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSamplesRecord = 64;  // the native writer's records
constexpr UINT kChannels = 128;
constexpr UINT kRate = 1024;
constexpr int kHour = 3600;
constexpr int kRecordsPerSecond = static_cast<int>(kRate) / kSamplesRecord;
constexpr int kAnnotations = kHour / 10;
// The stretch detection's recordings: one channel at 256 Hz, records of a quarter second.
constexpr int kStretchRecords = 86400;
constexpr UINT kStretchRate = 256;

// The run's folder (the module folder too) and the toolkit, set up once for both kinds of benchmark.
const testsupport::TempFolder& Folder() {
  static const testsupport::TempFolder folder{"bench-spectral"};
  static const bool started = [] {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    bedrock::SetModuleFolder(folder.path() + "/");
    uitest::StartToolkit();
    return true;
  }();
  (void)started;
  return folder;
}

// The set-up dialog's choices for the hour: all channels of the recording montage.
SpectralFileSetup SetupFor(const CLogicalMontage* montage, const std::string& target) {
  SpectralFileSetup setup;
  setup.target = target.c_str();
  setup.montage = montage;
  setup.channels.resize(kChannels);
  std::iota(setup.channels.begin(), setup.channels.end(), 0U);
  setup.fftEpoch = 0.5;
  setup.fftRestart = 0.25;
  setup.overlap = 50;
  setup.preprocessing = 1;
  setup.tapering = 2;
  setup.csaEpoch = 8;
  setup.csaRestart = 8;
  return setup;
}

// The review program with the hour open in a trace view under its recording montage.
class Program : public benchprogram::Single<Program> {
 public:
  void Close() { benchprogram::CloseProgram(app); }
  bool Ok() const { return view != nullptr; }
  CVSigFile* Set() const { return view->GetDspFile()->GetVSigFile(); }
  // The first seconds of the recording marked, and nothing else; the view's repaint done.
  void Mark(int seconds) {
    CVSigFile* set = Set();
    set->RemoveSelectionRange(0, set->GetNumRecords() * static_cast<LONG>(kSamplesRecord) - 1);
    set->AddSelection(0, seconds * static_cast<LONG>(kRate) - 1, 0);
    uitest::PumpMessages();
  }
  // The spectral file's own folder, as the set-up dialog makes it, emptied.
  std::string Target(const char* name) const {
    const fs::path folder = m_folder / (std::string(name) + ".SPC");
    fs::remove_all(folder);
    fs::create_directories(folder);
    return (folder / (std::string(name) + ".SPC")).string();
  }
  // A creation over what is marked; the messages it showed, or empty.
  std::string Create(const std::string& target) {
    BOOL registered = FALSE;
    const BOOL created = WriteSpectralFile(*view, SetupFor(view->GetDspFile()->GetMontage(), target), registered);
    std::string shown;
    for (const std::string& text : uitest::TakeMessageBoxTexts()) shown += text + " ";
    if (!created && shown.empty()) shown = "the creation failed without a message";
    return shown;
  }

  CSigApp app;
  CTraceView* view = nullptr;
  std::string path;
  std::string failure;  // why the program is not ready

 private:
  Program() {
    path = m_folder / "HOUR.SIG";
    if (!benchreview::WriteRecording(path, kChannels, kRate, kHour * kRecordsPerSecond, kAnnotations)) {
      failure = "the recording of an hour was not written";
      return;
    }
    app.GetAppCfg().SetUseGroupFile(0);
    CSigDocTemplate* docs = benchprogram::MakeMainFrame(app, 1600, 1000, RUNTIME_CLASS(CTraceView));
    CTraceView* opened = docs ? benchprogram::OpenFirstView<CTraceView>(docs, path) : nullptr;
    if (opened == nullptr) {
      failure = "the review program does not open the recording of an hour:";
      for (const std::string& text : uitest::TakeMessageBoxTexts()) failure += " " + text;
      for (const CString& caption : uitest::TakeUnexpectedDialogs()) failure += std::string(" ") + caption.GetString();
      return;
    }
    // The recording montage without display filters; a display point is a sample.
    CDspFile* file = opened->GetDspFile();
    auto* physical = const_cast<CPhysicalMontage*>(file->GetVSigFile()->GetPhysicalMontage());
    file->SetMontageWithFilters(physical->GetRecordingMontageAt(0), nullptr, nullptr, nullptr);
    file->SetPointsPerRecord(kSamplesRecord);
    if (file->GetMontage() == nullptr || file->GetMontage()->GetNumChannels() != kChannels) {
      failure = "the view does not show the 128 channels of the recording montage";
      return;
    }
    view = opened;
    // Once ahead, so that what the first creation of a run sets up for good is not counted as its growth.
    Mark(60);
    failure = Create(Target("Warm"));
    if (!failure.empty()) view = nullptr;
    fs::remove_all(m_folder / "Warm.SPC");
  }

  const testsupport::TempFolder& m_folder = Folder();
  friend class benchprogram::Single<Program>;
};

// The selection of the argument's seconds made into a spectral file by the review program.
void BM_CreateSpectralFile(benchmark::State& state) {
  Program& program = Program::Get();
  if (!program.Ok()) {
    state.SkipWithError(program.failure.c_str());
    return;
  }
  const int seconds = static_cast<int>(state.range(0));
  double peakMb = 0;
  DWORD spectra = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string target = program.Target("Spek");
    program.Mark(seconds);
    const long before = bench::ResidentKilobytes("VmRSS:");
    bench::ResetResidentPeak();
    state.ResumeTiming();
    const std::string shown = program.Create(target);
    state.PauseTiming();
    peakMb = std::max(peakMb, static_cast<double>(bench::ResidentKilobytes("VmHWM:") - before) / 1e3);
    if (!shown.empty()) {
      state.SkipWithError(shown.c_str());
      return;
    }
    if (CCsaFile* file = CCsaFile::Open(target.c_str(), TRUE)) {
      spectra = file->GetNumRecords();
      file->Close();
    }
    fs::remove_all(fs::path(target).parent_path());
    state.ResumeTiming();
  }
  const double records = static_cast<double>(seconds) * kRecordsPerSecond;
  state.counters["records/s"] = benchmark::Counter(records * static_cast<double>(state.iterations()),
                                                   benchmark::Counter::kIsRate);
  state.counters["spectra"] = spectra;
  state.counters["peak_added_MB"] = peakMb;
}

// The baseline: the same records read, transformed and written in a plain loop.
void BM_PlainSpectralLoop(benchmark::State& state) {
  Program& program = Program::Get();
  if (!program.Ok()) {
    state.SkipWithError(program.failure.c_str());
    return;
  }
  const int records = static_cast<int>(state.range(0)) * kRecordsPerSecond;
  CVSigFile* set = program.Set();
  const SpectralFileSetup setup = SetupFor(program.view->GetDspFile()->GetMontage(), program.Target("Plain"));
  DWORD spectra = 0;
  for (auto _ : state) {
    CCsaFactory factory(setup.fftEpoch, setup.fftRestart, setup.preprocessing, setup.tapering, setup.csaEpoch,
                        setup.csaRestart, setup.montage, kChannels, setup.channels.data());
    CCsaFile* file =
        CCsaFile::Create(setup.target, program.path.c_str(), "", CPatientInfo(), static_cast<float>(setup.fftEpoch),
                         setup.preprocessing, setup.tapering, setup.overlap, static_cast<float>(setup.csaEpoch),
                         static_cast<float>(setup.csaRestart), setup.montage, kChannels, setup.channels.data());
    if (file == nullptr) {
      state.SkipWithError("the spectral file cannot be created");
      return;
    }
    const std::unique_ptr<CSpecRec> spectrum(factory.CreateCompatibleSpecRec());
    const std::unique_ptr<CFmtSigRec> record(set->CreateCompatibleFmtCapturon());
    factory.NewSection(0, static_cast<double>(records) * kSamplesRecord / kRate);
    bool written = true;
    for (int r = 0; r < records && written; ++r) {
      set->MoveTo(r);
      set->ReadFmtRecord(record.get());
      factory.Append(record.get());
      if (factory.Retrieve(spectrum.get())) {
        written = file->Write(*spectrum) != FALSE;
        file->MoveNext();
      }
    }
    factory.EndSection();
    spectra = file->GetNumRecords();
    if (!written || !file->Close()) {
      state.SkipWithError("the spectral file was not written");
      return;
    }
    state.PauseTiming();
    program.Target("Plain");
    state.ResumeTiming();
  }
  state.counters["records/s"] = benchmark::Counter(
      static_cast<double>(records) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["spectra"] = spectra;
  fs::remove_all(fs::path(setup.target.GetString()).parent_path());
}

// The creation's rounds of the progress dialog and of the waiting messages alone, one a record.
void BM_PumpRounds(benchmark::State& state) {
  if (!Program::Get().Ok()) {
    state.SkipWithError(Program::Get().failure.c_str());
    return;
  }
  const LONGLONG records = state.range(0) * kRecordsPerSecond;
  for (auto _ : state) benchmark::DoNotOptimize(benchprogram::ProgressRounds(records, true));
}

// 6 minutes and the hour; each a single run of a few seconds at most.
BENCHMARK(BM_CreateSpectralFile)->Arg(kHour / 10)->Arg(kHour)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_PlainSpectralLoop)->Arg(kHour / 10)->Arg(kHour)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_PumpRounds)->Arg(kHour / 10)->Arg(kHour)->Unit(benchmark::kSecond)->Iterations(1);

// ---- Stretch detection ----------------------------------------------------------------------------------------

// The file sets of the recordings by number of sections, written and opened once.
class Stretches : public benchprogram::Single<Stretches> {
 public:
  void Close() {
    for (auto& [sections, set] : m_sets) set->Close();
    m_sets.clear();
  }
  // 86,400 records in the file set, or null when the recording cannot be written or opened.
  CVSigFile* Set(int sections) {
    auto found = m_sets.find(sections);
    if (found != m_sets.end()) return found->second;
    const std::string path = m_folder / ("s" + std::to_string(sections) + ".sig");
    LONG error = 0;
    // A record between each two sections lies outside the file set.
    if (!benchreview::WriteRecording(path, 1, kStretchRate, kStretchRecords + sections - 1, 0, sections))
      return nullptr;
    CVSigFile* set = CVSigFile::Open(nullptr, path.c_str(), 1, &error);
    if (set == nullptr) return nullptr;
    m_sets[sections] = set;
    return set;
  }

 private:
  Stretches() = default;
  const testsupport::TempFolder& m_folder = Folder();
  std::map<int, CVSigFile*> m_sets;
  friend class benchprogram::Single<Stretches>;
};

// The file set of the argument's sections with its 86,400 records; null (and the benchmark skipped) otherwise.
CVSigFile* StretchSet(benchmark::State& state) {
  CVSigFile* set = Stretches::Get().Set(static_cast<int>(state.range(0)));
  if (set == nullptr || set->GetNumRecords() != kStretchRecords) {
    state.SkipWithError("the recording of 86,400 records does not open as such");
    return nullptr;
  }
  return set;
}

void BM_FindStretchStarts(benchmark::State& state) {
  CVSigFile* set = StretchSet(state);
  if (set == nullptr) return;
  size_t found = 0;
  for (auto _ : state) {
    const std::vector<int> starts = FindStretchStarts(*set, 0, kStretchRecords - 1);
    found = starts.size();
    benchmark::DoNotOptimize(starts.data());
  }
  state.counters["stretches"] = static_cast<double>(found);
  if (found != static_cast<size_t>(state.range(0))) state.SkipWithError("not one stretch a section");
}

// The baseline: the times of each record's first sample and of the sample before it, taken beforehand (in
// seconds from the recording's start), compared in one pass.
void BM_PlainStretchPass(benchmark::State& state) {
  CVSigFile* set = StretchSet(state);
  if (set == nullptr) return;
  const CSDateTime start = set->GetTimeAtSample(0);
  std::vector<double> firsts(kStretchRecords), befores(kStretchRecords);
  for (int r = 1; r < kStretchRecords; ++r) {
    const LONG sample = static_cast<LONG>(r) * kSamplesRecord;
    firsts[static_cast<size_t>(r)] = static_cast<double>(set->GetTimeAtSample(sample) - start);
    befores[static_cast<size_t>(r)] = static_cast<double>(set->GetTimeAtSample(sample - 1) - start);
  }
  const double gap = 1.5 / set->GetTrueFrequency();
  size_t found = 0;
  for (auto _ : state) {
    std::vector<int> starts{0};
    for (int r = 1; r < kStretchRecords; ++r)
      if (firsts[static_cast<size_t>(r)] - befores[static_cast<size_t>(r)] > gap) starts.push_back(r);
    found = starts.size();
    benchmark::DoNotOptimize(starts.data());
  }
  state.counters["stretches"] = static_cast<double>(found);
}

BENCHMARK(BM_FindStretchStarts)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainStretchPass)->Arg(1)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  const int status = bench::RunWithRatios(argc, argv,
                                          {{"BM_CreateSpectralFile", "BM_PlainSpectralLoop"},
                                           {"BM_PumpRounds", "BM_CreateSpectralFile"},
                                           {"BM_FindStretchStarts", "BM_PlainStretchPass"}});
  Stretches::End();
  Program::End();
  return status;
}
