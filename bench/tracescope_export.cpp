// The review program's ways of taking marked parts out of a recording.
//
// The text export: one hour of 32 channels at 256 Hz marked whole (921,600 lines of a clock time and 32
// values), written by the trace view under the recording montage as the command does after its dialog, in
// lines per second. Its share of message pumping and progress: the same number of rounds of the progress
// dialog's cancel check and step (each handles the waiting messages) without the export around them; the
// ratio of the two is the share.
//
// Saving a new recording: 10 minutes of 128 channels at 1,024 Hz marked whole, written by the file set as a
// new native recording (records read raw and written, events, flush), in MB/s of the new recording's bytes,
// against the platform's CopyFile of the source recording's signal file (the same records) in the same run;
// both as wall times, since both mostly wait for the disk.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "baseline_ratio.h"
#include "benchprogram.h"
#include "benchreview.h"
#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "platform/base/filesystem.h"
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

namespace {

constexpr int kSamplesRecord = 64;  // the native writer's records
constexpr UINT kTextChannels = 32;
constexpr UINT kTextRate = 256;
constexpr int kTextSeconds = 3600;
constexpr LONG kTextLines = kTextSeconds * static_cast<LONG>(kTextRate);
constexpr UINT kSaveChannels = 128;
constexpr UINT kSaveRate = 1024;
constexpr int kSaveSeconds = 600;

// The review program with the text export's recording open in a trace view, and the save's recording
// opened as a file set; both marked whole.
class Program : public benchprogram::Single<Program> {
 public:
  void Close() {
    if (saveSet) saveSet->Close();
    benchprogram::CloseProgram(app);
  }
  std::string Out(const char* name) const { return m_folder / name; }

  CSigApp app;
  CTraceView* view = nullptr;
  CVSigFile* saveSet = nullptr;
  std::string savePath;

 private:
  Program() {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    bedrock::SetModuleFolder(m_folder.path() + "/");
    uitest::StartToolkit();
    const std::string textPath = m_folder / "TEXT.SIG";
    savePath = m_folder / "SAVE.SIG";
    if (!benchreview::WriteRecording(textPath, kTextChannels, kTextRate, kTextLines / kSamplesRecord, 0) ||
        !benchreview::WriteRecording(savePath, kSaveChannels, kSaveRate,
                                     kSaveSeconds * static_cast<int>(kSaveRate) / kSamplesRecord, 0))
      return;
    app.GetAppCfg().SetUseGroupFile(0);
    CSigDocTemplate* docs = benchprogram::MakeMainFrame(app, 1600, 1000, RUNTIME_CLASS(CTraceView));
    if (docs == nullptr) return;
    view = benchprogram::OpenFirstView<CTraceView>(docs, textPath);
    if (view == nullptr) return;
    CVSigFile* textSet = view->GetDspFile()->GetVSigFile();
    textSet->AddSelection(0, kTextLines - 1, 0);
    // No display filter: the values are those recorded.
    CDspFile* file = view->GetDspFile();
    file->SetMontageWithFilters(file->GetMontage(), nullptr, nullptr, nullptr);

    LONG error = 0;
    saveSet = CVSigFile::Open(nullptr, savePath.c_str(), 1, &error);
    if (saveSet)
      saveSet->AddSelection(0, saveSet->GetNumRecords() * static_cast<LONG>(saveSet->GetSamplesRecord()) - 1, 0);
  }

  testsupport::TempFolder m_folder{"bench-export"};
  friend class benchprogram::Single<Program>;
};

void BM_TextExport(benchmark::State& state) {
  Program& program = Program::Get();
  if (program.view == nullptr) {
    state.SkipWithError("the review program does not open the recording");
    return;
  }
  const std::string out = program.Out("export.txt");
  for (auto _ : state) {
    if (!program.view->WriteSelectionAsText(out.c_str())) {
      state.SkipWithError("the export failed");
      return;
    }
  }
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(kTextLines) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  std::filesystem::remove(out);
}

// The export's rounds of the progress dialog alone: the cancel check and the step of each line.
void BM_ProgressRounds(benchmark::State& state) {
  if (Program::Get().view == nullptr) {
    state.SkipWithError("the review program does not open the recording");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(benchprogram::ProgressRounds(kTextLines, false));
}

void BM_SaveRecording(benchmark::State& state) {
  Program& program = Program::Get();
  if (program.saveSet == nullptr) {
    state.SkipWithError("the recording does not open");
    return;
  }
  const std::string target = program.Out("NEW.SIG");
  __int64 bytes = 0;
  for (auto _ : state) {
    CSDateTime created;
    if (!program.saveSet->WriteRecording("Neu", target.c_str(), 1, &bytes, &created)) {
      state.SkipWithError("the save failed");
      return;
    }
    state.PauseTiming();
    CSigFile::Delete(target.c_str());
    state.ResumeTiming();
  }
  state.SetBytesProcessed(bytes * static_cast<__int64>(state.iterations()));
}

// The baseline: the platform's copy of the source's signal file.
void BM_CopyFile(benchmark::State& state) {
  Program& program = Program::Get();
  if (program.saveSet == nullptr) {
    state.SkipWithError("the recording does not open");
    return;
  }
  const std::string target = program.Out("COPY.SIG");
  const auto bytes = static_cast<__int64>(std::filesystem::file_size(program.savePath));
  for (auto _ : state) {
    if (!CopyFile(program.savePath.c_str(), target.c_str(), FALSE)) {
      state.SkipWithError("the copy failed");
      return;
    }
    state.PauseTiming();
    std::filesystem::remove(target);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(bytes * static_cast<__int64>(state.iterations()));
}

BENCHMARK(BM_TextExport)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ProgressRounds)->Unit(benchmark::kSecond)->Iterations(1);
// Both mostly wait for the disk: wall times.
BENCHMARK(BM_SaveRecording)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CopyFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const int status = bench::RunWithRatios(argc, argv,
                                          {{"BM_ProgressRounds", "BM_TextExport"}, {"BM_SaveRecording", "BM_CopyFile"}});
  Program::End();
  return status;
}
