// The trend program over a stored recording: 24 hours of 32 channels at 256 Hz in 1-s records (86,400
// records, 1.4 GB), worked through in the blocks of the stored refresh (the records of 60 s plus 20, ten
// times over, a step) with the sections built for each step and all 32 channels read into the accessor's
// caches.
//   - The refresh alone, against the same records read through the signal file into one formatted record
//     with the 32 channels copied out into a block of the same size.
//   - The cerebral function monitor of every channel (5-s windows) computed by the refresh, against the
//     same records read plainly and the same windows' band-filtered margins computed by plain loops over
//     FFTW.
//   - The joint case the suite aims at, the colour density spectral array (30-s segments, 1-s FFT) and the
//     cerebral function monitor of every channel on one thread, against the two baselines one after the
//     other; the array's plain baseline is Welch's estimate of the same segments over FFTW.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "baseline_ratio.h"
#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "fftwplain.h"
#include "liveplot/modules/dedmodulecfm.h"
#include "liveplot/modules/moduledialogs.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "mathkit/ffttoolbox.h"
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

// One stored refresh of the whole recording computing the modules: each starts anew, then every block of
// all 32 channels (those the modules read) is read once and handed to each, and each checks its alarms
// after the pass.
void RefreshWith(CSigFileManager& manager, const std::vector<CModule*>& modules, benchmark::State& state) {
  for (CModule* module : modules) {
    module->SetCalcState(0);
    module->ClearInitialized();
    if (!module->InitCalculation()) state.SkipWithError("a module does not initialise");
  }
  std::vector<int> montages(kTrendChannels, 0), channels(kTrendChannels), withTime(kTrendChannels, 0);
  for (UINT c = 0; c < kTrendChannels; ++c) channels[c] = static_cast<int>(c);
  const UINT available = manager.GetNumRecordsAvailable();
  const UINT limit = static_cast<UINT>(manager.GetBlockLimit()) * 10;
  for (UINT processed = 0; processed < available;) {
    const UINT count = std::min(limit, available - processed);
    manager.UpdateSections(processed + count);
    if (!manager.ReadBlock(montages.data(), channels.data(), withTime.data(), static_cast<UINT>(montages.size()),
                           static_cast<int>(processed), count))
      state.SkipWithError("a block was not read");
    for (CModule* module : modules) module->ProcessBlock(processed, count);
    for (CModule* module : modules) module->CheckAlarm();
    processed += count;
  }
}

// One pass of the stored refresh over the whole recording: sections, then the block of all channels.
void BM_StoredRefresh(benchmark::State& state) {
  CSigFileManager manager;
  if (!manager.Open(FALSE, TrendRecording::Get().path.c_str(), FALSE)) {
    state.SkipWithError("the recording does not open");
    return;
  }
  for (auto _ : state) {
    RefreshWith(manager, {}, state);
    benchmark::DoNotOptimize(manager.GetDuration());
  }
  state.counters["records"] = manager.GetNumRecordsAvailable();
  state.counters["block"] = manager.GetBlockLimit() * 10;
  manager.Close();
}

// The recording's records read plainly: each record read through the signal file into one formatted
// record and every channel's samples copied to the end of its own run of `records` records; every time a
// run is full, work(runs) takes the runs (channel c's at runs[c]) and the run begins anew.
template <class Work>
void ReadInRuns(UINT records, benchmark::State& state, Work work) {
  LONG error = 0;
  CSigFile* file = CSigFile::Open(TrendRecording::Get().path.c_str(), TRUE, &error, FALSE);
  if (!file) {
    state.SkipWithError("the recording does not open");
    return;
  }
  std::unique_ptr<CFmtSigRec> record(file->CreateCompatibleFmtCapturon());
  std::vector<std::vector<float>> runs(kTrendChannels, std::vector<float>(static_cast<size_t>(records) * kTrendRate));
  const LONG total = file->GetNumRecords();
  for (LONG r = 0; r < total; ++r) {
    file->MoveTo(r);
    if (!file->Read(record.get())) state.SkipWithError("a record was not read");
    const size_t at = static_cast<size_t>(r % records) * kTrendRate;
    for (UINT c = 0; c < kTrendChannels; ++c)
      std::memcpy(runs[c].data() + at, record->GetAt(c), sizeof(float) * record->GetNumSamples(c));
    if (r % records == records - 1) work(runs, static_cast<UINT>(r / records));
  }
  file->Close();
}

// The same records read plainly, the 32 channels copied into a block of the same size.
void BM_PlainRead(benchmark::State& state) {
  CSigFileManager sizes;
  sizes.Open(FALSE, TrendRecording::Get().path.c_str(), FALSE);
  const UINT limit = static_cast<UINT>(sizes.GetBlockLimit()) * 10;
  sizes.Close();
  for (auto _ : state) {
    ReadInRuns(limit, state, [](std::vector<std::vector<float>>& runs, UINT) { benchmark::DoNotOptimize(runs[0][0]); });
  }
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StoredRefresh)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- The trend modules --------------------------------------------------------------------------------------------

// The monitor's windows: 5 s, 1,280 samples in a transform of 2,048.
constexpr UINT kCfmSeconds = 5;
constexpr UINT kCfmSamples = kCfmSeconds * kTrendRate;
constexpr UINT kCfmFft = 2048;
// The array's segments: 30 s, 30 transforms of 256 samples (1 s) each, 129 values a spectrum.
constexpr UINT kCsaSeconds = 30;
constexpr UINT kCsaFft = kTrendRate;
constexpr UINT kCsaValues = kCsaFft / 2 + 1;

// The monitors' settings dialog answers the channel being set up and windows of 5 s.
class BenchCfmDialog : public CModDlgCFM {
 public:
  BenchCfmDialog(const Args& args, UINT channel) : CModDlgCFM(args) {
    strGraphName.Format("CFM E%u", channel + 1);
    strChannelName.Format("E%u", channel + 1);
    strMontageName = "Rec";
    nChannel = static_cast<int>(channel);
    nWindowSize = kCfmSeconds;
  }
  INT_PTR DoModal() override { return IDOK; }
};

// A monitor of every channel, set up through its dialog and attached to the recording.
std::vector<std::unique_ptr<CModule>> CfmModules(CSigFileManager& manager) {
  std::vector<std::unique_ptr<CModule>> modules;
  UINT channel = 0;
  auto previous = CModuleDialogs::Register<CModDlgCFM>(
      [&](const tagCFMARGS& args) { return std::unique_ptr<CModDlgCFM>(new BenchCfmDialog(args, channel)); });
  for (channel = 0; channel < kTrendChannels; ++channel) {
    auto module = std::make_unique<CDedModuleCFM>();
    module->SetSigFileManager(&manager);
    module->SetWorkspaceName("Bench");
    module->SetDefaults();
    if (module->EditSettings(-1, 0) != 0) std::abort();
    module->AttachToRecording();
    if (!module->IsCompatible()) std::abort();
    modules.push_back(std::move(module));
  }
  CModuleDialogs::Register<CModDlgCFM>(std::move(previous));
  return modules;
}

// The colour density spectral array of a channel (30-s segments, an FFT of 1 s), set up and attached: it
// joins the joint case here once the module is built; until then there is none and the joint case is
// skipped.
std::unique_ptr<CModule> CsaModule(CSigFileManager&, UINT) { return nullptr; }

// The monitor's margins of one window written plainly over FFTW: the transform, the band from the bin
// nearest 2 Hz to the one before the bin nearest 15 Hz with its rising gain, conjugated, transformed back
// (the filtered window back to front), the peak-to-peak values of the half-second parts but the first,
// scaled, on the display scale.
class PlainCfm {
 public:
  PlainCfm()
      : m_low(static_cast<UINT>(std::floor(kCfmFft * 2.0 / kTrendRate + 0.5))),
        m_high(static_cast<UINT>(std::floor(kCfmFft * 15.0 / kTrendRate + 0.5))) {}

  tagMAXMIN Window(const float* x) {
    std::copy(x, x + kCfmSamples, m_forward.in);
    std::fill(m_forward.in + kCfmSamples, m_forward.in + kCfmFft, 0.0f);
    fftwf_execute(m_forward.plan);
    std::fill(&m_inverse.in[0][0], &m_inverse.in[0][0] + 2 * (kCfmFft / 2 + 1), 0.0f);
    for (UINT k = m_low; k < m_high; ++k) {
      const float gain = static_cast<float>(1 + (k - m_low) * 1.5 / (m_high - m_low));
      m_inverse.in[k][0] = gain * m_forward.out[k][0];
      m_inverse.in[k][1] = -gain * m_forward.out[k][1];
    }
    fftwf_execute(m_inverse.plan);
    const float* analysed = m_inverse.out + (kCfmFft - kCfmSamples);
    const UINT parts = 2 * kCfmSeconds;
    float upper = 0, lower = 0;
    for (UINT p = 1; p < parts; ++p) {
      const auto [low, high] =
          std::minmax_element(analysed + kCfmSamples * p / parts, analysed + kCfmSamples * (p + 1) / parts);
      const float peak = *high - *low;
      upper = p == 1 ? peak : std::max(upper, peak);
      lower = p == 1 ? peak : std::min(lower, peak);
    }
    // FFTW's inverse is unscaled: the window times N.
    return {CfmToDisplay(upper / kCfmFft), CfmToDisplay(lower / kCfmFft)};
  }

 private:
  UINT m_low, m_high;
  bench::FftwReal m_forward{kCfmFft};
  bench::FftwRealInverse m_inverse{kCfmFft};
};

// The monitor's baseline: the day read plainly in runs of one window, each run's margins into a pair for
// each of its seconds.
void CfmBaseline(benchmark::State& state) {
  PlainCfm plain;
  std::vector<std::vector<tagMAXMIN>> pairs(kTrendChannels, std::vector<tagMAXMIN>(kTrendRecords));
  ReadInRuns(kCfmSeconds, state, [&](std::vector<std::vector<float>>& runs, UINT window) {
    for (UINT c = 0; c < kTrendChannels; ++c) {
      const tagMAXMIN pair = plain.Window(runs[c].data());
      std::fill(pairs[c].begin() + window * kCfmSeconds, pairs[c].begin() + (window + 1) * kCfmSeconds, pair);
    }
  });
  benchmark::DoNotOptimize(pairs[0].data());
}

// The array's baseline: the day read plainly in runs of one segment, each run's averaged spectrum (the
// cosine taper, 30 transforms of 1 s) into the spectra, its seconds pointing at it.
void CsaBaseline(benchmark::State& state) {
  bench::FftwReal fftw(kCsaFft);
  std::vector<float> window(kCsaFft), power(kCsaValues);
  const float scale = CFftToolbox::CosineTaper(window.data(), kCsaFft);
  std::vector<std::vector<float>> spectra(kTrendChannels, std::vector<float>(kTrendRecords / kCsaSeconds * kCsaValues));
  std::vector<std::vector<short>> columns(kTrendChannels, std::vector<short>(kTrendRecords));
  ReadInRuns(kCsaSeconds, state, [&](std::vector<std::vector<float>>& runs, UINT segment) {
    for (UINT c = 0; c < kTrendChannels; ++c) {
      bench::PlainWelch(runs[c].data(), kCsaFft, kCsaSeconds * kTrendRate / kCsaFft, kCsaFft, window.data(),
                        scale * scale, fftw, power.data());
      std::copy(power.begin(), power.end(), spectra[c].begin() + segment * kCsaValues);
      std::fill(columns[c].begin() + segment * kCsaSeconds, columns[c].begin() + (segment + 1) * kCsaSeconds,
                static_cast<short>(segment + 1));
    }
  });
  benchmark::DoNotOptimize(spectra[0].data());
  benchmark::DoNotOptimize(columns[0].data());
}

// The refresh computing a monitor of every channel and, for the joint case, the array of every channel too.
void MeasureModules(benchmark::State& state, bool joint) {
  CSigFileManager manager;
  if (!manager.Open(FALSE, TrendRecording::Get().path.c_str(), FALSE)) {
    state.SkipWithError("the recording does not open");
    return;
  }
  std::vector<std::unique_ptr<CModule>> modules = CfmModules(manager);
  for (UINT c = 0; joint && c < kTrendChannels; ++c) {
    std::unique_ptr<CModule> csa = CsaModule(manager, c);
    if (!csa) {
      state.SkipWithError("the colour density spectral array module is not built yet");
      return;
    }
    modules.push_back(std::move(csa));
  }
  std::vector<CModule*> placed;
  for (const auto& module : modules) placed.push_back(module.get());
  for (auto _ : state) RefreshWith(manager, placed, state);
  state.counters["modules"] = static_cast<double>(placed.size());
  manager.Close();
}

void BM_CfmModules(benchmark::State& state) { MeasureModules(state, false); }

void BM_CfmBaseline(benchmark::State& state) {
  for (auto _ : state) CfmBaseline(state);
}

void BM_JointModules(benchmark::State& state) { MeasureModules(state, true); }

// The two modules' baselines, one after the other.
void BM_JointBaseline(benchmark::State& state) {
  for (auto _ : state) {
    CfmBaseline(state);
    CsaBaseline(state);
  }
}

BENCHMARK(BM_CfmBaseline)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CfmModules)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_JointBaseline)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_JointModules)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv,
                              {{"BM_StoredRefresh", "BM_PlainRead"},
                               {"BM_CfmModules", "BM_CfmBaseline"},
                               {"BM_JointModules", "BM_JointBaseline"}});
}
