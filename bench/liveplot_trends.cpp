// The trend program's reading of a stored recording: 24 hours of 32 channels at 256 Hz in 1-s records
// (86,400 records, 1.4 GB), worked through in the blocks of the stored refresh (the records of 60 s plus
// 20, ten times over, a step) with the sections built for each step and all 32 channels read into the
// accessor's caches; against the same records read through the signal file into one formatted record with
// the 32 channels copied out into a block of the same size.
//
// The trend modules over that day in the same blocks, on one thread, the reading left out of their time:
// the colour density spectral array of every channel (30-s segments, 1-s FFT), against the same segments'
// Welch spectra computed straight over FFTW with Mathkit's cosine taper.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "baseline_ratio.h"
#include "fftwreal.h"
#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "liveplot/modules/dedmodulecdspectra.h"
#include "liveplot/modules/moduledialogs.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "mathkit/ffttoolbox.h"
#include "platform/ui/windowdefs.h"
#include "platform/ui/testdriver.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/testsupport/nativerecording.h"

namespace {

constexpr UINT kTrendChannels = 32;
constexpr UINT kTrendRate = 256;
constexpr LONG kTrendRecords = 24 * 3600;

float TrendWave(UINT channel, LONG sample) {
  return static_cast<float>(50.0 * std::sin(0.01 * (channel + 1) * sample));
}

// The recording, written once: a recording start and a sample section over the whole day.
class TrendRecording {
 public:
  static TrendRecording& Get() {
    static TrendRecording recording;
    return recording;
  }
  std::string path;

 private:
  TrendRecording() {
    KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
    bedrock::SetModuleFolder(m_folder.path() + "/");
    uitest::StartToolkit();
    path = m_folder / "day.sig";
    nativerecording::SignalSpec signal;
    signal.channels.clear();
    for (UINT c = 0; c < kTrendChannels; ++c) {
      CString name;
      name.Format("E%u", c + 1);
      signal.channels.push_back({name, 1, kTrendRate});
    }
    signal.samplesRecord = kTrendRate;
    signal.adMin = -32768;
    signal.worldMin = -3276.8f;
    signal.adMax = 32767;
    signal.worldMax = 3276.7f;
    signal.value = &TrendWave;
    const std::vector<nativerecording::GroupSpec> groups = {
        {StsGroupId::kRecordingStart, "Aufzeichnungsbeginn", 0, 0, 7, 0},
        {StsGroupId::kSampleSection, "Sampleabschnitt", 1, 0, 7, 1}};
    std::vector<nativerecording::ItemSpec> items = {{0, 0, 0, ""}, {1, 0, kTrendRecords * kTrendRate - 1, ""}};
    for (auto& item : items) item.beginSeconds = 0;
    if (!nativerecording::MakeRecording(path, kTrendRecords, groups, items, signal)) std::abort();
  }
  testsupport::TempFolder m_folder{"bench-liveplot-trends"};
};

// The channels of the trend recording, and the records one stored refresh step hands over.
std::vector<int> TrendChannels() {
  std::vector<int> channels(kTrendChannels);
  for (UINT c = 0; c < kTrendChannels; ++c) channels[c] = static_cast<int>(c);
  return channels;
}
UINT StoredRefreshBlock(const CSigFileManager& manager) { return static_cast<UINT>(manager.GetBlockLimit()) * 10; }

// Opens the day in the accessor; false, with the benchmark skipped, when it does not open.
bool OpenTrendRecording(benchmark::State& state, CSigFileManager& manager) {
  if (manager.Open(FALSE, TrendRecording::Get().path.c_str(), FALSE)) return true;
  state.SkipWithError("the recording does not open");
  return false;
}

// Works the whole recording through in the stored refresh's blocks: the sections and the block of all
// channels read (timed, or with the timing paused), then `work`(first record, records).
template <class Work>
void PassStoredBlocks(benchmark::State& state, CSigFileManager& manager, bool timeReading, Work work) {
  const std::vector<int> montages(kTrendChannels, 0), channels = TrendChannels(), withTime(kTrendChannels, 0);
  const UINT available = manager.GetNumRecordsAvailable();
  const UINT limit = StoredRefreshBlock(manager);
  for (UINT processed = 0; processed < available;) {
    const UINT count = std::min(limit, available - processed);
    if (!timeReading) state.PauseTiming();
    manager.UpdateSections(processed + count);
    if (!manager.ReadBlock(montages.data(), channels.data(), withTime.data(), kTrendChannels,
                           static_cast<int>(processed), count))
      state.SkipWithError("a block was not read");
    if (!timeReading) state.ResumeTiming();
    work(processed, count);
    processed += count;
  }
}

// One pass of the stored refresh over the whole recording: sections, then the block of all channels.
void BM_StoredRefresh(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenTrendRecording(state, manager)) return;
  for (auto _ : state) {
    PassStoredBlocks(state, manager, true, [](UINT, UINT) {});
    benchmark::DoNotOptimize(manager.GetDuration());
  }
  state.counters["records"] = manager.GetNumRecordsAvailable();
  state.counters["block"] = StoredRefreshBlock(manager);
  manager.Close();
}

// The same records read plainly, the 32 channels copied into a block of the same size.
void BM_PlainRead(benchmark::State& state) {
  LONG error = 0;
  CSigFile* file = CSigFile::Open(TrendRecording::Get().path.c_str(), TRUE, &error, FALSE);
  if (!file) {
    state.SkipWithError("the recording does not open");
    return;
  }
  CSigFileManager sizes;
  sizes.Open(FALSE, TrendRecording::Get().path.c_str(), FALSE);
  const UINT limit = StoredRefreshBlock(sizes);
  sizes.Close();
  std::unique_ptr<CFmtSigRec> record(file->CreateCompatibleFmtCapturon());
  std::vector<std::vector<float>> blocks(kTrendChannels, std::vector<float>(static_cast<size_t>(limit) * kTrendRate));
  const LONG records = file->GetNumRecords();
  for (auto _ : state) {
    for (LONG r = 0; r < records; ++r) {
      file->MoveTo(r);
      if (!file->Read(record.get())) state.SkipWithError("a record was not read");
      const size_t at = static_cast<size_t>(r % limit) * kTrendRate;
      for (UINT c = 0; c < kTrendChannels; ++c)
        std::memcpy(blocks[c].data() + at, record->GetAt(c), sizeof(float) * record->GetNumSamples(c));
    }
    benchmark::DoNotOptimize(blocks[0][0]);
  }
  file->Close();
}

// ---- The trend modules ------------------------------------------------------------------------------------------

// The module's settings dialog as the add/remove dialog runs it for a new graph: accepted with the
// module's settings and the channel chosen.
class BenchCdsaDialog : public CModDlgCDSpectra {
 public:
  BenchCdsaDialog(const tagCDSPECTRAARGS& args, int channel) : CModDlgCDSpectra(args), m_nChosen(channel) {}
  INT_PTR DoModal() override {
    strGraphName = m_args.strName;
    nChannelIndex = m_nChosen;
    strChannelName.Format("E%d", m_nChosen + 1);
    nEpochSize = m_args.nSegmentLength;
    dFftLength = m_args.dFftLength;
    nMaxFrequency = m_args.nMaxFrequency;
    return IDOK;
  }

 private:
  int m_nChosen;
};

// A colour density spectral array of every channel with its defaults (30-s segments, 1-s FFT), bound to the
// open recording and ready to calculate.
std::vector<std::unique_ptr<CDedModuleCDSpectra>> MakeCdsaModules(CSigFileManager& manager) {
  int chosen = 0;
  auto previous = CModuleDialogs::Register<CModDlgCDSpectra>(
      [&chosen](const tagCDSPECTRAARGS& args) { return std::make_unique<BenchCdsaDialog>(args, chosen); });
  std::vector<std::unique_ptr<CDedModuleCDSpectra>> modules;
  for (UINT c = 0; c < kTrendChannels; ++c) {
    auto module = std::make_unique<CDedModuleCDSpectra>();
    module->SetSigFileManager(&manager);
    module->SetDefaults();
    chosen = static_cast<int>(c);
    module->EditSettings(-1, 1);
    module->AttachToRecording();
    modules.push_back(std::move(module));
  }
  CModuleDialogs::Register<CModDlgCDSpectra>(std::move(previous));
  return modules;
}

void BM_CdsaModules(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenTrendRecording(state, manager)) return;
  std::vector<std::unique_ptr<CDedModuleCDSpectra>> modules = MakeCdsaModules(manager);
  for (auto _ : state) {
    // Each pass calculates anew from the first record, as after applying a workspace.
    state.PauseTiming();
    for (auto& module : modules) {
      module->SetCalcState(0);
      if (!module->IsCompatible() || !module->InitCalculation()) state.SkipWithError("a module cannot calculate");
    }
    state.ResumeTiming();
    PassStoredBlocks(state, manager, false, [&](UINT first, UINT count) {
      for (auto& module : modules) module->ProcessBlock(first, count);
      for (auto& module : modules) module->CheckAlarm();
    });
  }
  state.counters["spectra"] = modules[0]->GetNumSpectra();
  state.counters["values"] = modules[0]->GetNumValuesPerStep();
  manager.Close();
}

// FFTW's real transform of n points planned as Mathkit plans its own. Mathkit plans first, so that both run
// the plan FFTW picked then (a plan chosen by timing trial runs differs from one choice to the next on a
// loaded machine, and with it the time of every transform).
std::unique_ptr<FftwReal> PlanLikeMathkit(unsigned int n) {
  std::vector<float> signal(n, 1.0f), psd(n / 2 + 1);
  CFftToolbox::Psd(signal.data(), psd.data(), n, n, 0, CFftToolbox::Cosine);
  return std::make_unique<FftwReal>(n, FFTW_MEASURE | FFTW_DESTROY_INPUT);
}

// The same segments of every channel, each the mean of its 30 one-second windows' power spectra (cosine
// taper, no overlap), one-sided as Psd gives them.
void BM_CdsaWelch(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenTrendRecording(state, manager)) return;
  constexpr UINT kWindow = kTrendRate;
  constexpr UINT kSegment = 30 * kTrendRate;
  constexpr UINT kBins = kWindow / 2 + 1;
  const std::unique_ptr<FftwReal> fft = PlanLikeMathkit(kWindow);
  std::vector<float> taper(kWindow);
  const double scale = CFftToolbox::CosineTaper(taper.data(), kWindow);
  const double s2 = scale * scale;
  // Per channel: the samples not yet in a segment, and the spectra.
  std::vector<std::vector<float>> pending(kTrendChannels);
  std::vector<std::vector<float>> spectra(kTrendChannels, std::vector<float>((kTrendRecords / 30 + 1) * kBins));
  std::vector<double> power(kBins);
  UINT segments = 0;
  for (auto _ : state) {
    for (auto& samples : pending) samples.clear();
    segments = 0;
    PassStoredBlocks(state, manager, false, [&](UINT first, UINT count) {
      for (UINT c = 0; c < kTrendChannels; ++c) {
        float* block = nullptr;
        UINT n = 0;
        manager.GetChannelSamples(0, static_cast<int>(c), first, count, &block, &n);
        std::vector<float>& samples = pending[c];
        samples.insert(samples.end(), block, block + n);
        size_t at = 0;
        UINT made = 0;
        for (; at + kSegment <= samples.size(); at += kSegment, ++made) {
          std::fill(power.begin(), power.end(), 0.0);
          for (UINT w = 0; w < kSegment / kWindow; ++w) {
            const float* x = samples.data() + at + w * kWindow;
            for (UINT i = 0; i < kWindow; ++i) fft->in[i] = x[i] * taper[i];
            fftwf_execute(fft->plan);
            const fftwf_complex* out = fft->out;
            power[0] += s2 * out[0][0] * out[0][0];
            for (UINT b = 1; b < kWindow / 2; ++b) power[b] += 2 * s2 * (out[b][0] * out[b][0] + out[b][1] * out[b][1]);
            power[kWindow / 2] += s2 * out[kWindow / 2][0] * out[kWindow / 2][0];
          }
          float* spectrum = spectra[c].data() + static_cast<size_t>(segments + made) * kBins;
          for (UINT b = 0; b < kBins; ++b) spectrum[b] = static_cast<float>(power[b] / (kSegment / kWindow));
        }
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(at));
        if (c + 1 == kTrendChannels) segments += made;
      }
    });
    benchmark::DoNotOptimize(spectra[0][kBins]);
  }
  state.counters["spectra"] = segments;
  manager.Close();
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StoredRefresh)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CdsaWelch)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CdsaModules)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {{"BM_StoredRefresh", "BM_PlainRead"}, {"BM_CdsaModules", "BM_CdsaWelch"}});
}
