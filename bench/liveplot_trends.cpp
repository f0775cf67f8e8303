// The trend program's reading of a stored recording: 24 hours of 32 channels at 256 Hz in 1-s records
// (86,400 records, 1.4 GB), worked through in the blocks of the stored refresh (the records of 60 s plus
// 20, ten times over, a step) with the sections built for each step and all 32 channels read into the
// accessor's caches; against the same records read through the signal file into one formatted record with
// the 32 channels copied out into a block of the same size.
//
// The trend modules over that day in the same blocks, on one thread, the reading left out of their time:
// the colour density spectral array of every channel (30-s segments, 1-s FFT), against the same segments'
// Welch spectra computed straight over FFTW with Mathkit's cosine taper; the cerebral function monitor of
// every channel (5-s windows), against the same windows' band-filtered margins computed by plain loops over
// FFTW; and the joint case the suite aims at, both modules of every channel, against both baselines.
//
// The standard module's channel windows over that day in the same blocks, on one thread, the reading left
// out: 32 modules, one on each channel, each showing the mean (or the extremes) of every window of 10 s
// every 5 s; against plain loops over the same blocks' samples that compute the same windows' statistics
// into per-second arrays of their own.
//
// The heart-rate module over a day of one ECG channel with the beat-detector stand-in's beats once a second,
// in the same blocks (read with the records' times), windows of 60 s every 60 s with implausible intervals
// left out; against the same records handed to the same stand-in and the same window rates computed by
// one plain pass over a flag per sample.
//
// The standard module's event analyses: a refresh pass of a followed recording of 24 hours with 10,000 or
// 100,000 events in its group (the events read anew and the trend computed again from step 0), counting
// per window of 60 s every 10 s, or keeping the mean, the extremes or the standard deviation of all
// durations; against plain loops over the same events' seconds that compute the same per-second values,
// each window counted over its own events and the durations' statistics kept from running sums.
//
// The spectral function module over a day whose status file holds 100,000 items, among them a
// spectral-analysis event every 30 s: Theta / Alpha calculated anew in the stored refresh's blocks and once
// more after the data have caught up; against a plain loop over the same items that reads each event's
// property texts once and writes its ratio into its seconds.
//
// The PAP pressure module over a staged day of one "PRES" channel at 256 Hz with 2,880 staging markers among
// 100,000 status items: the channel's largest and smallest sample of each 30-s window in the stored
// refresh's blocks, against a plain loop over the same blocks' samples that takes the same windows'
// extremes into a per-second array; and one pass of the markers' trend laid anew from second 0 once the data
// have caught up, against a plain loop over the same items that lays each marker's pressures over its epoch.
//
// The body-position module over a staged day of a "POS" channel at 256 Hz with five calibrated positions and
// 2,880 epoch markers of 30 s among 100,000 status items: the channel classified per epoch in the stored
// refresh's blocks, against a plain loop that classifies the same epochs of the same blocks' samples (every
// fourth sample's nearest position, the most votes); and one rebuild pass from the markers' "Bpos"
// property, against a plain loop over the same items that lays the same codes.
//
// The text export of a workspace over that stored day: 6 read-outs and 24 trend graphs of standard modules
// (the mean of every window of 10 s every 5 s of a channel each), the last trend graph a colour density
// spectral array of 129 values, all data (86,400 rows) written by ExportText into the main file and the
// array's file of its own; against the same value texts taken from the same modules (GetValueText, step by
// step and column by column) and written with one formatted write per cell into the same kind of files.
//
// The hypnogram module over that staged day, whose markers also carry a "Stage": one pass of the rebuild
// that every pass with new data makes (the stage codes, epoch numbers and REM-period flags laid anew from
// the first second), against a plain loop over the same items that lays the same three arrays.
//
// The re-open of a growing recording, the step that follows every caught-up pass of a live recording: a
// live open of a recording of 23 hours (under the day the open's duration check allows) of 32 channels at
// 256 Hz with 10,000 events and 2,760 staged epochs of 30 s, with its header scan, then its close; against
// the same file opened through the signal file with its montage, groups and status items read once (the
// least a header scan reads), then closed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "baseline_ratio.h"
#include "fftwplain.h"
#include "bedrock/assertion.h"
#include "bedrock/bedrockmodule.h"
#include "liveplot/modules/dedmodulebpos.h"
#include "liveplot/modules/dedmodulehyp.h"
#include "liveplot/modules/dedmodulecdspectra.h"
#include "liveplot/modules/dedmodulecfm.h"
#include "liveplot/modules/dedmodulecpap.h"
#include "liveplot/modules/dedmodulewavepower.h"
#include "liveplot/modules/dedmoduleecg.h"
#include "liveplot/modules/beatdetector.h"
#include "beatstandin.h"
#include "liveplot/modules/moduledialogs.h"
#include "liveplot/workspace/liveplotdoc.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/base/archive.h"
#include "platform/base/file.h"
#include "liveplot/modules/modulesteps.h"
#include "liveplot/shell/liveplotapp.h"
#include "platform/base/crtfile.h"
#include "platform/base/paths.h"
#include "prompter/kvmsgbox.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "mathkit/ffttoolbox.h"
#include "platform/ui/windowdefs.h"
#include "platform/ui/testdriver.h"
#include "teststdmodule.h"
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

// What the benchmark's recordings need first: failed preconditions quiet, the module folder, the toolkit.
void PrepareTrendBench(const testsupport::TempFolder& folder) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  bedrock::SetModuleFolder(folder.path() + "/");
  uitest::StartToolkit();
}

// The signal of the benchmark's days: the channels in 1-s records, 0.1 units a count.
nativerecording::SignalSpec TrendSignal(std::vector<nativerecording::ChannelSpec> channels,
                                        float (*value)(UINT channel, LONG sample)) {
  nativerecording::SignalSpec signal;
  signal.channels = std::move(channels);
  signal.samplesRecord = kTrendRate;
  signal.adMin = -32768;
  signal.worldMin = -3276.8f;
  signal.adMax = 32767;
  signal.worldMax = 3276.7f;
  signal.value = value;
  return signal;
}

// The groups (0 and 1) and items of a day's recording start and the sample section over the whole day,
// which every day of the benchmark begins with.
std::vector<nativerecording::GroupSpec> TrendSectionGroups() {
  return {{StsGroupId::kRecordingStart, "Aufzeichnungsbeginn", 0, 0, 7, 0},
          {StsGroupId::kSampleSection, "Sampleabschnitt", 1, 0, 7, 1}};
}
std::vector<nativerecording::ItemSpec> TrendSectionItems() {
  std::vector<nativerecording::ItemSpec> items = {{0, 0, 0, ""}, {1, 0, kTrendRecords * kTrendRate - 1, ""}};
  for (auto& item : items) item.beginSeconds = 0;
  return items;
}

// The 32 EEG channels "E1" to "E32" at 256 Hz of the benchmark's days of many channels.
std::vector<nativerecording::ChannelSpec> TrendChannelSpecs() {
  std::vector<nativerecording::ChannelSpec> channels;
  for (UINT c = 0; c < kTrendChannels; ++c) {
    CString name;
    name.Format("E%u", c + 1);
    channels.push_back({name, 1, kTrendRate});
  }
  return channels;
}

// A day of the channels at 256 Hz in 1-s records with a recording start and a sample section over it.
void WriteTrendDay(const std::string& path, std::vector<nativerecording::ChannelSpec> channels,
                   float (*value)(UINT channel, LONG sample)) {
  if (!nativerecording::MakeRecording(path, kTrendRecords, TrendSectionGroups(), TrendSectionItems(),
                                      TrendSignal(std::move(channels), value)))
    std::abort();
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
    PrepareTrendBench(m_folder);
    path = m_folder / "day.sig";
    WriteTrendDay(path, TrendChannelSpecs(), &TrendWave);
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
void PassStoredBlocks(benchmark::State& state, CSigFileManager& manager, bool timeReading, Work work,
                      const std::vector<int>& channels = TrendChannels(), bool perRecord = false) {
  const std::vector<int> montages(channels.size(), 0), withTime(channels.size(), perRecord ? 1 : 0);
  const UINT available = manager.GetNumRecordsAvailable();
  const UINT limit = StoredRefreshBlock(manager);
  for (UINT processed = 0; processed < available;) {
    const UINT count = std::min(limit, available - processed);
    if (!timeReading) state.PauseTiming();
    manager.UpdateSections(processed + count);
    if (!manager.ReadBlock(montages.data(), channels.data(), withTime.data(), static_cast<UINT>(channels.size()),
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

// One refresh of the whole day computing the modules, each calculating anew from the first record as after
// applying a workspace: every block of all 32 channels read once (its reading left out of the time) and
// handed to each module, each checking its alarms after the block.
void RefreshModules(benchmark::State& state, CSigFileManager& manager, const std::vector<CModule*>& modules,
                    const std::vector<int>& channels = TrendChannels(), bool perRecord = false) {
  state.PauseTiming();
  for (CModule* module : modules) {
    module->SetCalcState(0);
    module->ClearInitialized();
    if (!module->IsCompatible() || !module->InitCalculation()) state.SkipWithError("a module cannot calculate");
  }
  state.ResumeTiming();
  PassStoredBlocks(state, manager, false, [&](UINT first, UINT count) {
    for (CModule* module : modules) module->ProcessBlock(first, count);
    for (CModule* module : modules) module->CheckAlarm();
  }, channels, perRecord);
}

template <class Module>
std::vector<CModule*> Placed(const std::vector<std::unique_ptr<Module>>& modules) {
  std::vector<CModule*> placed;
  for (const auto& module : modules) placed.push_back(module.get());
  return placed;
}

// The colour density spectral array's settings dialog as the add/remove dialog runs it for a new graph:
// accepted with the module's settings and the channel chosen.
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
// open recording.
std::vector<std::unique_ptr<CDedModuleCDSpectra>> MakeCdsaModules(CSigFileManager& manager,
                                                                   UINT channels = kTrendChannels) {
  int chosen = 0;
  auto previous = CModuleDialogs::Register<CModDlgCDSpectra>(
      [&chosen](const tagCDSPECTRAARGS& args) { return std::make_unique<BenchCdsaDialog>(args, chosen); });
  std::vector<std::unique_ptr<CDedModuleCDSpectra>> modules;
  for (UINT c = 0; c < channels; ++c) {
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

// The monitor's windows: 5 s, 1,280 samples in a transform of 2,048.
constexpr UINT kCfmSeconds = 5;
constexpr UINT kCfmSamples = kCfmSeconds * kTrendRate;
constexpr UINT kCfmFft = 2048;
// The array's segments: 30 s, 30 transforms of 256 samples (1 s) each, 129 values a spectrum.
constexpr UINT kCsaSeconds = 30;
constexpr UINT kCsaSamples = kCsaSeconds * kTrendRate;
constexpr UINT kCsaFft = kTrendRate;
constexpr UINT kCsaValues = kCsaFft / 2 + 1;

// The monitor's settings dialog answers the channel being set up and windows of 5 s.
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

// A cerebral function monitor of every channel, set up through its dialog and bound to the open recording.
std::vector<std::unique_ptr<CDedModuleCFM>> MakeCfmModules(CSigFileManager& manager, UINT channels = kTrendChannels) {
  std::vector<std::unique_ptr<CDedModuleCFM>> modules;
  UINT channel = 0;
  auto previous = CModuleDialogs::Register<CModDlgCFM>(
      [&](const tagCFMARGS& args) { return std::unique_ptr<CModDlgCFM>(new BenchCfmDialog(args, channel)); });
  for (channel = 0; channel < channels; ++channel) {
    auto module = std::make_unique<CDedModuleCFM>();
    module->SetSigFileManager(&manager);
    module->SetWorkspaceName("Bench");
    module->SetDefaults();
    if (module->EditSettings(-1, 0) != 0) std::abort();
    module->AttachToRecording();
    modules.push_back(std::move(module));
  }
  CModuleDialogs::Register<CModDlgCFM>(std::move(previous));
  return modules;
}

// FFTW's real transform of n points planned as Mathkit plans its own. Mathkit plans first, so that both run
// the plan FFTW picked then (a plan chosen by timing trial runs differs from one choice to the next on a
// loaded machine, and with it the time of every transform).
std::unique_ptr<bench::FftwReal> PlanLikeMathkit(unsigned int n) {
  std::vector<float> signal(n, 1.0f), psd(n / 2 + 1);
  CFftToolbox::Psd(signal.data(), psd.data(), n, n, 0, CFftToolbox::Cosine);
  return std::make_unique<bench::FftwReal>(n, FFTW_MEASURE | FFTW_DESTROY_INPUT);
}

// A plain baseline over the blocks of the refresh: each channel's samples gathered until a whole analysis
// window (`window` samples) is there, then `Analyse`(channel, samples, window number) for each.
class PlainWindows {
 public:
  explicit PlainWindows(UINT window) : m_window(window), m_pending(kTrendChannels), m_done(kTrendChannels, 0) {}
  virtual ~PlainWindows() = default;

  void Start() {
    for (auto& samples : m_pending) samples.clear();
    std::fill(m_done.begin(), m_done.end(), 0);
  }
  void Block(CSigFileManager& manager, UINT first, UINT count) {
    for (UINT c = 0; c < kTrendChannels; ++c) {
      float* block = nullptr;
      UINT n = 0;
      manager.GetChannelSamples(0, static_cast<int>(c), first, count, &block, &n);
      std::vector<float>& samples = m_pending[c];
      samples.insert(samples.end(), block, block + n);
      size_t at = 0;
      for (; at + m_window <= samples.size(); at += m_window) Analyse(c, samples.data() + at, m_done[c]++);
      samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(at));
    }
  }
  UINT Windows() const { return m_done[0]; }

 protected:
  virtual void Analyse(UINT channel, const float* x, UINT window) = 0;

 private:
  UINT m_window;
  std::vector<std::vector<float>> m_pending;
  std::vector<UINT> m_done;
};

// The colour density spectral array written plainly: each segment of every channel the mean of its 30
// one-second windows' power spectra (cosine taper, no overlap), one-sided as Psd gives them, its seconds
// pointing at it.
class PlainCdsa : public PlainWindows {
 public:
  PlainCdsa()
      : PlainWindows(kCsaSamples),
        m_fft(PlanLikeMathkit(kCsaFft)),
        m_taper(kCsaFft),
        m_spectra(kTrendChannels, std::vector<float>((kTrendRecords / kCsaSeconds + 1) * kCsaValues)),
        m_columns(kTrendChannels, std::vector<short>(kTrendRecords)) {
    const float scale = CFftToolbox::CosineTaper(m_taper.data(), kCsaFft);
    m_squared = scale * scale;
  }
  const float* Spectra() const { return m_spectra[0].data(); }

 protected:
  void Analyse(UINT channel, const float* x, UINT segment) override {
    bench::PlainWelch(x, kCsaFft, kCsaSamples / kCsaFft, kCsaFft, m_taper.data(), m_squared, *m_fft,
                      m_spectra[channel].data() + static_cast<size_t>(segment) * kCsaValues);
    std::fill(m_columns[channel].begin() + segment * kCsaSeconds, m_columns[channel].begin() + (segment + 1) * kCsaSeconds,
              static_cast<short>(segment + 1));
  }

 private:
  std::unique_ptr<bench::FftwReal> m_fft;
  std::vector<float> m_taper;
  float m_squared = 0;
  std::vector<std::vector<float>> m_spectra;
  std::vector<std::vector<short>> m_columns;
};

// The monitor's margins written plainly over FFTW: the transform of each window of 5 s, the band from the
// bin nearest 2 Hz to the one before the bin nearest 15 Hz with its rising gain, conjugated, transformed back
// (the filtered window back to front), the peak-to-peak values of the half-second parts but the first,
// scaled, on the display scale, into a pair for each of the window's seconds.
class PlainCfm : public PlainWindows {
 public:
  PlainCfm()
      : PlainWindows(kCfmSamples),
        m_low(static_cast<UINT>(std::floor(kCfmFft * 2.0 / kTrendRate + 0.5))),
        m_high(static_cast<UINT>(std::floor(kCfmFft * 15.0 / kTrendRate + 0.5))),
        m_pairs(kTrendChannels, std::vector<tagMAXMIN>(kTrendRecords)) {}
  const tagMAXMIN* Pairs() const { return m_pairs[0].data(); }

 protected:
  void Analyse(UINT channel, const float* x, UINT window) override {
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
    const tagMAXMIN pair{CfmToDisplay(upper / kCfmFft), CfmToDisplay(lower / kCfmFft)};
    std::fill(m_pairs[channel].begin() + window * kCfmSeconds, m_pairs[channel].begin() + (window + 1) * kCfmSeconds,
              pair);
  }

 private:
  UINT m_low, m_high;
  bench::FftwReal m_forward{kCfmFft};
  bench::FftwRealInverse m_inverse{kCfmFft};
  std::vector<std::vector<tagMAXMIN>> m_pairs;
};

// The plain baselines over one refresh of the day, computed in the same blocks as the modules are.
void RefreshPlain(benchmark::State& state, CSigFileManager& manager, const std::vector<PlainWindows*>& plains) {
  for (PlainWindows* plain : plains) plain->Start();
  PassStoredBlocks(state, manager, false, [&](UINT first, UINT count) {
    for (PlainWindows* plain : plains) plain->Block(manager, first, count);
  });
}

void BM_CdsaModules(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenTrendRecording(state, manager)) return;
  std::vector<std::unique_ptr<CDedModuleCDSpectra>> modules = MakeCdsaModules(manager);
  for (auto _ : state) RefreshModules(state, manager, Placed(modules));
  state.counters["spectra"] = modules[0]->GetNumSpectra();
  state.counters["values"] = modules[0]->GetNumValuesPerStep();
  manager.Close();
}

void BM_CdsaWelch(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenTrendRecording(state, manager)) return;
  PlainCdsa plain;
  for (auto _ : state) {
    RefreshPlain(state, manager, {&plain});
    benchmark::DoNotOptimize(plain.Spectra());
  }
  state.counters["spectra"] = plain.Windows();
  manager.Close();
}

void BM_CfmModules(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenTrendRecording(state, manager)) return;
  std::vector<std::unique_ptr<CDedModuleCFM>> modules = MakeCfmModules(manager);
  for (auto _ : state) RefreshModules(state, manager, Placed(modules));
  manager.Close();
}

void BM_CfmBaseline(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenTrendRecording(state, manager)) return;
  PlainCfm plain;
  for (auto _ : state) {
    RefreshPlain(state, manager, {&plain});
    benchmark::DoNotOptimize(plain.Pairs());
  }
  manager.Close();
}

// The joint case the suite aims at: the array and the monitor of every channel on one thread, against the
// two baselines in the same blocks.
void BM_JointModules(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenTrendRecording(state, manager)) return;
  std::vector<std::unique_ptr<CDedModuleCFM>> cfm = MakeCfmModules(manager);
  std::vector<std::unique_ptr<CDedModuleCDSpectra>> cdsa = MakeCdsaModules(manager);
  std::vector<CModule*> placed = Placed(cfm);
  for (CModule* module : Placed(cdsa)) placed.push_back(module);
  for (auto _ : state) RefreshModules(state, manager, placed);
  state.counters["modules"] = static_cast<double>(placed.size());
  manager.Close();
}

void BM_JointBaseline(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenTrendRecording(state, manager)) return;
  PlainCfm cfm;
  PlainCdsa cdsa;
  for (auto _ : state) {
    RefreshPlain(state, manager, {&cfm, &cdsa});
    benchmark::DoNotOptimize(cfm.Pairs());
    benchmark::DoNotOptimize(cdsa.Spectra());
  }
  manager.Close();
}

// ---- The standard module's channel windows ----------------------------------------------------------------------

constexpr UINT kStdWindow = 10;
constexpr UINT kStdStep = 5;

// A standard module on each channel of the day: the mean (statistic 0) or the extremes (1) of each window.
std::vector<std::unique_ptr<CTestStdModule>> MakeChannelModules(CSigFileManager& manager, int statistic) {
  std::vector<std::unique_ptr<CTestStdModule>> modules;
  for (UINT c = 0; c < kTrendChannels; ++c) {
    auto module = std::make_unique<CTestStdModule>();
    module->SetDefaults();
    tagSTDSETTINGS& s = module->Settings();
    s.nDataType = kStdDataChannel;
    s.strChannelLabel.Format("E%u", c + 1);
    s.analysis.nAnalysisType = kStdValue;
    s.analysis.nValueMode = kStdValueWindow;
    s.analysis.nValueWindowLength = kStdWindow;
    s.analysis.nValueStepLength = kStdStep;
    s.analysis.nWindowValueStatistic = statistic;
    s.nDisplayStyle = kStdLineGraph;
    s.nGraphType = statistic == kStdMaxMin ? kStdMaxMinWindow : kStdTrendWindow;
    module->SetSigFileManager(&manager);
    module->AttachToRecording();
    modules.push_back(std::move(module));
  }
  return modules;
}

void BM_StdChannelModules(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenTrendRecording(state, manager)) return;
  const int statistic = static_cast<int>(state.range(0));
  std::vector<std::unique_ptr<CTestStdModule>> modules = MakeChannelModules(manager, statistic);
  for (auto _ : state) RefreshModules(state, manager, Placed(modules));
  // The last step's statistic of the first channel, which the loops give too.
  const UINT last = static_cast<UINT>(modules[0]->GetDataLength()) - 1;
  state.counters["last"] = statistic == kStdMaxMin ? modules[0]->GetPairAt(last).dMax : modules[0]->GetValueAt(last);
  manager.Close();
}

// The same windows of every channel in plain loops: each block's samples joined to those kept from the
// block before, each complete window's statistic (the sum in double precision over its samples, or their
// largest and smallest) written into the steps after its end, and the samples from the next window on kept.
void BM_StdChannelLoops(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenTrendRecording(state, manager)) return;
  const int statistic = static_cast<int>(state.range(0));
  constexpr UINT kWindowSamples = kStdWindow * kTrendRate, kStepSamples = kStdStep * kTrendRate;
  const size_t steps = kTrendRecords;
  std::vector<std::vector<float>> kept(kTrendChannels);
  std::vector<std::vector<double>> values(kTrendChannels, std::vector<double>(steps));
  std::vector<std::vector<tagMAXMIN>> pairs(kTrendChannels, std::vector<tagMAXMIN>(steps));
  std::vector<size_t> windows(kTrendChannels);
  for (auto _ : state) {
    for (UINT c = 0; c < kTrendChannels; ++c) {
      kept[c].clear();
      windows[c] = 0;
      std::fill(values[c].begin(), values[c].begin() + kStdWindow, kNoValueMarker);
    }
    PassStoredBlocks(state, manager, false, [&](UINT first, UINT count) {
      for (UINT c = 0; c < kTrendChannels; ++c) {
        float* block = nullptr;
        UINT n = 0;
        manager.GetChannelSamples(0, static_cast<int>(c), first, count, &block, &n);
        std::vector<float>& samples = kept[c];
        samples.insert(samples.end(), block, block + n);
        size_t at = 0;
        for (; at + kWindowSamples <= samples.size(); at += kStepSamples, ++windows[c]) {
          const size_t from = kStdWindow + windows[c] * kStdStep, to = std::min(from + kStdStep, steps);
          if (statistic == kStdMaxMin) {
            const auto [low, high] = std::minmax_element(samples.begin() + at, samples.begin() + at + kWindowSamples);
            std::fill(pairs[c].begin() + std::min(from, to), pairs[c].begin() + to, tagMAXMIN{*high, *low});
          } else {
            double sum = 0;
            for (size_t i = at; i < at + kWindowSamples; ++i) sum += samples[i];
            std::fill(values[c].begin() + std::min(from, to), values[c].begin() + to, sum / kWindowSamples);
          }
        }
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(at));
      }
    });
    benchmark::DoNotOptimize(values[0].data());
    benchmark::DoNotOptimize(pairs[0].data());
  }
  state.counters["last"] = statistic == kStdMaxMin ? pairs[0][steps - 1].dMax : values[0][steps - 1];
  manager.Close();
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StoredRefresh)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CdsaWelch)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CdsaModules)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CfmBaseline)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_CfmModules)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_JointBaseline)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_JointModules)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- The stored refresh of a workspace ------------------------------------------------------------------------

constexpr UINT kWorkspaceChannels = 4;

// The eight modules of the workspace: the array and the monitor of each of the first four channels, in that
// order, bound to the accessor.
std::vector<std::unique_ptr<CModule>> MakeWorkspaceModules(CSigFileManager& manager) {
  std::vector<std::unique_ptr<CDedModuleCDSpectra>> cdsa = MakeCdsaModules(manager, kWorkspaceChannels);
  std::vector<std::unique_ptr<CDedModuleCFM>> cfm = MakeCfmModules(manager, kWorkspaceChannels);
  std::vector<std::unique_ptr<CModule>> modules;
  for (UINT c = 0; c < kWorkspaceChannels; ++c) {
    modules.push_back(std::move(cdsa[c]));
    modules.push_back(std::move(cfm[c]));
  }
  return modules;
}

// The workspace file of the modules, the first `digital` of them in the digital places, each other in a
// trend place of its own (a tenth of the view), fit to window.
void WriteBenchWorkspace(const CString& path, const std::vector<std::unique_ptr<CModule>>& modules, LONG digital = 0) {
  for (size_t i = 0; i < modules.size(); ++i) modules[i]->SetPlacement(0.1 * static_cast<double>(i), 0.1);
  CFile file(path, CFile::modeCreate | CFile::modeWrite);
  CArchive ar(&file, CArchive::store);
  const LONG count = static_cast<LONG>(modules.size());
  ar << LONG{2} << LONG{2} << LONG{1} << count << digital << count - digital;
  for (LONG p = 0; p < CLPWorkspace::kDigitalPlaces; ++p) ar << (p < digital ? p : LONG{-1});
  for (LONG p = 0; p < CLPWorkspace::kTrendPlaces; ++p) ar << (p < count - digital ? digital + p : LONG{-1});
  ar << LONG{60} << 0.0f << LONG{1} << LONG{0} << LONG{0} << 0.0f << LONG{0} << LONG{100} << LONG{1};
  ar.WriteCount(modules.size());
  for (const auto& module : modules) ar.WriteObject(module.get());
  ar.Close();
}

void BM_WorkspaceRefresh(benchmark::State& state) {
  CLivePlotDoc document;
  document.m_bAutoDelete = FALSE;
  document.SetSigFilePath(TrendRecording::Get().path.c_str());
  if (!document.OpenSigFile()) {
    state.SkipWithError("the recording does not open");
    return;
  }
  {
    CLPWorkspace* folders = nullptr;
    CLPWorkspace::Create(&document, &folders);
    folders->EnsureFolders();
    delete folders;
    WriteBenchWorkspace(document.GetWorkspacePath("Nacht"), MakeWorkspaceModules(*document.GetSigFileManager()));
  }
  int steps = 0;
  for (auto _ : state) {
    state.PauseTiming();
    CLPWorkspace* created = nullptr;
    CLPWorkspace::Create(&document, &created);
    std::unique_ptr<CLPWorkspace> workspace(created);
    if (!workspace->Load("Nacht") || workspace->GetNumTrendGraphs() != 8) state.SkipWithError("the workspace does not load");
    state.ResumeTiming();
    steps = 0;
    do {
      workspace->RefreshStep();
      ++steps;
    } while (!workspace->IsCaughtUp());
    state.PauseTiming();
    benchmark::DoNotOptimize(workspace->GetProcessedEnd());
    workspace.reset();
    state.ResumeTiming();
  }
  state.counters["steps"] = steps;
}

void BM_WorkspaceBaseline(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenTrendRecording(state, manager)) return;
  std::vector<std::unique_ptr<CModule>> modules = MakeWorkspaceModules(manager);
  const std::vector<int> channels = {0, 1, 2, 3};
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& module : modules) {
      module->SetCalcState(0);
      module->ClearInitialized();
      if (!module->IsCompatible() || !module->InitCalculation()) state.SkipWithError("a module cannot calculate");
    }
    state.ResumeTiming();
    PassStoredBlocks(
        state, manager, true,
        [&](UINT first, UINT count) {
          for (const auto& module : modules) module->ProcessBlock(first, count);
        },
        channels);
  }
  manager.Close();
}

BENCHMARK(BM_WorkspaceBaseline)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_WorkspaceRefresh)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StdChannelLoops)->Arg(kStdMean)->Arg(kStdMaxMin)->ArgName("statistic")->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StdChannelModules)->Arg(kStdMean)->Arg(kStdMaxMin)->ArgName("statistic")->Unit(benchmark::kMillisecond)->Iterations(2);

// ---- The standard module's event analyses ------------------------------------------------------------------

constexpr char kEventGroupId[] = "AAAAAAAA-1796-405F-8D4A-BAFC8E385163";
const char* EventGroupName(int64_t events) { return events == 10000 ? "Zehntausend" : "Hunderttausend"; }

// A day of one channel ("E1") in 1-s records written at path in the folder, with the recording start and a
// sample section over the whole day (groups 0 and 1) before the groups and events given; the benchmark
// program ends when it cannot be written.
void WriteOneChannelDay(const testsupport::TempFolder& folder, const std::string& path,
                        std::vector<nativerecording::GroupSpec> groups, const std::vector<nativerecording::ItemSpec>& events) {
  PrepareTrendBench(folder);
  nativerecording::SignalSpec signal;
  signal.channels = {{"E1", 1, kTrendRate}};
  signal.samplesRecord = kTrendRate;
  const std::vector<nativerecording::GroupSpec> sections = TrendSectionGroups();
  groups.insert(groups.begin(), sections.begin(), sections.end());
  std::vector<nativerecording::ItemSpec> items = TrendSectionItems();
  items.insert(items.end(), events.begin(), events.end());
  if (!nativerecording::MakeRecording(path, kTrendRecords, groups, items, signal)) std::abort();
}

// A day of one channel in 1-s records with two groups of the standard kind: 10,000 and 100,000 events,
// spread over the day at seconds of their own (a few of them in one second), 0.5 to 20 s long.
class EventDay {
 public:
  static EventDay& Get() {
    static EventDay day;
    return day;
  }
  std::string path;

 private:
  EventDay() {
    path = m_folder / "events.sig";
    std::vector<nativerecording::ItemSpec> items;
    unsigned random = 12345;
    auto next = [&random] { return (random = random * 1103515245u + 12345u) >> 8; };
    for (int group : {2, 3}) {
      const LONG events = group == 2 ? 10000 : 100000;
      for (LONG i = 0; i < events; ++i) {
        // Each ends within the day: the accessor refuses a recording whose events reach beyond it.
        const double second = (i + (next() % 900) / 1000.0) * (kTrendRecords - 30) / events;
        const LONG begin = static_cast<LONG>(second * kTrendRate);
        const LONG length = static_cast<LONG>((0.5 + (next() % 79) * 0.25) * kTrendRate);
        nativerecording::ItemSpec item{group, begin, begin + length - 1, ""};
        item.beginSeconds = static_cast<double>(begin) / kTrendRate;
        items.push_back(item);
      }
    }
    WriteOneChannelDay(m_folder, path, {{kEventGroupId, EventGroupName(10000), 3, 0, 7, 1}, {kEventGroupId, EventGroupName(100000), 3, 0, 7, 1}},
                       items);
  }
  testsupport::TempFolder m_folder{"bench-liveplot-events"};
};

// The analyses measured: the count per window of 60 s every 10 s, and all durations with each statistic.
tagSTDANALYSIS EventAnalysis(int64_t which) {
  tagSTDANALYSIS analysis;
  if (which == 0) {
    analysis.nAnalysisType = kStdCount;
    analysis.nCountMode = kStdCountWindow;
    analysis.nCountWindowLength = 60;
    analysis.nCountRefreshRate = 10;
  } else {
    analysis.nAnalysisType = kStdDuration;
    analysis.nDurationMode = kStdDurationAll;
    analysis.nDurationStatistic = static_cast<int>(which - 1);
  }
  return analysis;
}

// The recording opened and read whole, as the refresh has it once it has caught up.
bool OpenEventDay(CSigFileManager& manager, benchmark::State& state) {
  if (!manager.Open(FALSE, EventDay::Get().path.c_str(), FALSE)) {
    state.SkipWithError("the recording does not open");
    return false;
  }
  manager.UpdateSections(manager.GetNumRecordsAvailable());
  return true;
}

// One refresh pass of the module after the recording has been followed to its end: the block of one more
// record makes it read the events anew and compute its trend from step 0 into the arrays it has.
void BM_EventTrends(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenEventDay(manager, state)) return;
  CTestStdModule module;
  module.SetDefaults();
  tagSTDSETTINGS& s = module.Settings();
  s.nDataType = kStdDataEvent;
  s.SetGroupId(kEventGroupId);
  s.strEventGroupName = EventGroupName(state.range(0));
  s.analysis = EventAnalysis(state.range(1));
  s.nGraphType = state.range(1) == 1 + kStdMaxMin ? kStdMaxMinWindow : kStdTrendWindow;
  module.SetSigFileManager(&manager);
  module.AttachToRecording();
  if (!module.IsCompatible() || !module.InitCalculation()) {
    state.SkipWithError("the module does not fit the recording");
    return;
  }
  const UINT records = manager.GetNumRecordsAvailable();
  module.ProcessBlock(0, records);
  UINT next = records;
  for (auto _ : state) {
    module.ProcessBlock(next++, 1);
    benchmark::DoNotOptimize(module.GetValueAt(records - 1));
  }
  state.counters["steps"] = module.GetDataLength();
  manager.Close();
}

// The same values with plain loops: the events' seconds and durations from the accessor's copies, then per
// window its own events counted, or per second the running statistic of the durations begun so far.
void BM_EventLoops(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenEventDay(manager, state)) return;
  const int64_t which = state.range(1);
  const UINT steps = static_cast<UINT>(manager.GetDuration());
  const double rate = manager.GetTrueFrequency();
  std::vector<double> values(steps);
  std::vector<tagMAXMIN> pairs(steps);
  std::vector<UINT> seconds;
  std::vector<float> durations;
  for (auto _ : state) {
    CStatusItem* items = nullptr;
    int count = 0;
    manager.GetEventItems(kEventGroupId, EventGroupName(state.range(0)), &items, &count);
    const CSDateTime origin = manager.GetStartTime();
    seconds.resize(static_cast<size_t>(count));
    durations.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      seconds[i] = CStepSections::StepAfter(origin, items[i].GetBeginTime());
      durations[i] = static_cast<float>((items[i].GetEndSample() - items[i].GetBeginSample() + 1) / rate);
    }
    if (which == 0) {
      std::fill(values.begin(), values.begin() + std::min<UINT>(60, steps), kNoValueMarker);
      size_t first = 0;
      for (UINT end = 60; end < steps; end += 10) {
        while (first < seconds.size() && seconds[first] < end - 60) ++first;
        double inWindow = 0;
        for (size_t i = first; i < seconds.size() && seconds[i] < end; ++i) ++inWindow;
        std::fill(values.begin() + end, values.begin() + std::min(end + 10, steps), inWindow);
      }
    } else {
      double n = 0, sum = 0, squares = 0;
      float high = 0, low = 0;
      size_t i = 0;
      for (UINT step = 0; step < steps; ++step) {
        for (; i < seconds.size() && seconds[i] <= step; ++i) {
          const float x = durations[i];
          high = n == 0 ? x : std::max(high, x);
          low = n == 0 ? x : std::min(low, x);
          ++n;
          sum += x;
          squares += static_cast<double>(x) * x;
        }
        if (which == 2)
          pairs[step] = {high, low};
        else if (n == 0)
          values[step] = 0;
        else
          values[step] = which == 1 ? sum / n : std::sqrt(std::max(squares / n - (sum / n) * (sum / n), 0.0));
      }
    }
    benchmark::DoNotOptimize(values.data());
    benchmark::DoNotOptimize(pairs.data());
  }
  manager.Close();
}

void EventArguments(benchmark::internal::Benchmark* b) {
  for (int64_t events : {10000, 100000})
    for (int64_t which : {0, 1, 2, 3}) b->Args({events, which});
  b->ArgNames({"events", "analysis"})->Unit(benchmark::kMillisecond)->MinTime(0.5);
}
BENCHMARK(BM_EventLoops)->Apply(EventArguments);
BENCHMARK(BM_EventTrends)->Apply(EventArguments);

// ---- The PAP pressure module ------------------------------------------------------------------------------------

constexpr LONG kPapItems = 100000;
constexpr LONG kPapEpoch = 30;
constexpr LONG kPapMarkers = kTrendRecords / kPapEpoch;

// A pressure of 4 to 14 cmH2O that changes every few minutes, with a breath's swing on it.
float PapPressure(UINT, LONG sample) {
  const LONG second = sample / static_cast<LONG>(kTrendRate);
  return static_cast<float>(4 + (second / 300) % 11 + 0.8 * std::sin(0.006 * sample));
}

// The day of one pressure channel, staged in epochs of 30 s: 2,880 markers whose "PAP" property names one
// pressure or two ("8", "12.5,6"), among annotations that make up 100,000 status items with the two
// sections' items.
class PapDay {
 public:
  static PapDay& Get() {
    static PapDay day;
    return day;
  }
  std::string path;

 private:
  PapDay() {
    PrepareTrendBench(m_folder);
    path = m_folder / "pap.sig";
    const nativerecording::SignalSpec signal = TrendSignal({{"PRES", 18, kTrendRate}}, &PapPressure);
    std::vector<nativerecording::GroupSpec> groups = TrendSectionGroups();
    groups.push_back(nativerecording::StageGroup());
    groups.push_back(nativerecording::AnnotationGroup());
    std::vector<nativerecording::ItemSpec> items = TrendSectionItems();
    const LONG annotations = kPapItems - 2 - kPapMarkers;
    for (LONG e = 0, a = 0; e < kPapMarkers; ++e) {
      const LONG begin = e * kPapEpoch * static_cast<LONG>(kTrendRate);
      nativerecording::ItemSpec marker{2, begin, begin + kPapEpoch * static_cast<LONG>(kTrendRate) - 1, "W"};
      marker.beginSeconds = static_cast<double>(e * kPapEpoch);
      CString pap;
      if (e % 3 == 0)
        pap.Format("%d.5,%d", static_cast<int>(6 + e % 9), static_cast<int>(4 + e % 5));
      else
        pap.Format("%d", static_cast<int>(4 + e % 11));
      marker.properties = {{"PAP", pap}};
      items.push_back(marker);
      // The annotations of the epoch, spread over it.
      for (const LONG upto = (e + 1) * annotations / kPapMarkers; a < upto; ++a) {
        const LONG at = begin + (a % 29) * static_cast<LONG>(kTrendRate);
        nativerecording::ItemSpec note{3, at, at, "Notiz"};
        note.beginSeconds = static_cast<double>(at) / kTrendRate;
        items.push_back(note);
      }
    }
    if (!nativerecording::MakeRecording(path, kTrendRecords, groups, items, signal)) std::abort();
  }
  testsupport::TempFolder m_folder{"bench-liveplot-pap"};
};

bool OpenPapDay(benchmark::State& state, CSigFileManager& manager) {
  if (manager.Open(FALSE, PapDay::Get().path.c_str(), FALSE) && manager.GetNumStatusItems() == kPapItems) return true;
  state.SkipWithError("the recording does not open");
  return false;
}

// The settings dialog as the add/remove dialog runs it for a new graph: accepted with the source given, the
// pressure channel over 30-s windows and the line graph.
class BenchPapDialog : public CModDlgCPAP {
 public:
  BenchPapDialog(const tagCPAPARGS& args, int source) : CModDlgCPAP(args) {
    strGraphName = "PAP";
    nSource = source;
    nChannel = 0;
    strChannelName = "PRES";
    bOverStageEpoch = 0;
    nWindowLength = kPapEpoch;
    nDisplayType = CDedModuleCPAP::kLineGraph;
  }
  INT_PTR DoModal() override { return IDOK; }
};

std::unique_ptr<CDedModuleCPAP> MakePapModule(CSigFileManager& manager, int source) {
  auto previous = CModuleDialogs::Register<CModDlgCPAP>(
      [source](const tagCPAPARGS& args) { return std::make_unique<BenchPapDialog>(args, source); });
  auto module = std::make_unique<CDedModuleCPAP>();
  module->SetSigFileManager(&manager);
  module->SetDefaults();
  module->EditSettings(-1, 0);
  module->AttachToRecording();
  CModuleDialogs::Register<CModDlgCPAP>(std::move(previous));
  return module;
}

void BM_PapChannelModule(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenPapDay(state, manager)) return;
  std::unique_ptr<CDedModuleCPAP> module = MakePapModule(manager, CDedModuleCPAP::kSourceChannel);
  for (auto _ : state) {
    state.PauseTiming();
    module->SetCalcState(0);
    if (!module->IsCompatible() || !module->InitCalculation()) state.SkipWithError("the module cannot calculate");
    state.ResumeTiming();
    PassStoredBlocks(state, manager, false, [&](UINT first, UINT count) {
      module->ProcessBlock(first, count);
      module->CheckAlarm();
    }, {0});
  }
  state.counters["block"] = StoredRefreshBlock(manager);
  state.counters["last"] = module->Pairs().Get(static_cast<UINT>(module->GetDataLength()) - 1).dMax;
  manager.Close();
}

// The same windows in a plain loop: each block's samples joined behind those kept from the block before,
// each complete window's largest and smallest sample written to its 30 seconds, the samples from the next
// window on kept.
void BM_PapChannelLoop(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenPapDay(state, manager)) return;
  constexpr size_t kWindowSamples = kPapEpoch * kTrendRate;
  const size_t steps = kTrendRecords;
  std::vector<float> kept;
  std::vector<tagMAXMIN> pairs(steps);
  for (auto _ : state) {
    kept.clear();
    size_t window = 0;
    PassStoredBlocks(state, manager, false, [&](UINT first, UINT count) {
      float* block = nullptr;
      UINT n = 0;
      manager.GetChannelSamples(0, 0, first, count, &block, &n);
      kept.insert(kept.end(), block, block + n);
      size_t at = 0;
      for (; at + kWindowSamples <= kept.size(); at += kWindowSamples, ++window) {
        const auto [low, high] = std::minmax_element(kept.begin() + at, kept.begin() + at + kWindowSamples);
        const size_t from = std::min(window * kPapEpoch, steps), to = std::min(from + kPapEpoch, steps);
        std::fill(pairs.begin() + from, pairs.begin() + to, tagMAXMIN{*high, *low});
      }
      kept.erase(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(at));
    }, {0});
    benchmark::DoNotOptimize(pairs.data());
  }
  state.counters["last"] = pairs[steps - 1].dMax;
  manager.Close();
}

// One refresh pass of the markers' trend after the recording has been followed to its end: the block of
// one more record lays it anew from second 0 over the day's sections into the array it has.
void BM_PapMarkersModule(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenPapDay(state, manager)) return;
  std::unique_ptr<CDedModuleCPAP> module = MakePapModule(manager, CDedModuleCPAP::kSourceMarkers);
  if (!module->IsCompatible() || !module->InitCalculation()) {
    state.SkipWithError("the module does not fit the recording");
    return;
  }
  const UINT records = manager.GetNumRecordsAvailable();
  manager.UpdateSections(records);
  module->ProcessBlock(0, records);
  UINT next = records;
  for (auto _ : state) {
    module->ProcessBlock(next++, 1);
    benchmark::DoNotOptimize(module->Pairs().Get(records - 1));
  }
  state.counters["steps"] = module->GetDataLength();
  state.counters["last"] = module->Pairs().Get(records - 1).dMax;
  manager.Close();
}

// The same pairs in a plain loop over the recording's items: each staging marker's "PAP" property read as
// one or two numbers and laid over its epoch of 30 seconds, the epochs end to end from second 0.
void BM_PapMarkersLoop(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenPapDay(state, manager)) return;
  const size_t steps = kTrendRecords;
  std::vector<tagMAXMIN> pairs(steps);
  auto number = [](const char* from, const char* to) {
    double value = 0;
    std::from_chars(from, to, value, std::chars_format::fixed);
    return value;
  };
  for (auto _ : state) {
    size_t second = 0;
    const int items = manager.GetNumStatusItems();
    for (int i = 0; i < items; ++i) {
      const CStatusItem* item = manager.GetStatusItemAt(i);
      if (item->GetGroup()->GetGroupID() != StsGroupId::kSleepStages) continue;
      const char* text = item->GetPropertyValueAt("PAP");
      const char* end = text + std::strlen(text);
      const char* comma = std::find(text, end, ',');
      const double first = number(text, comma);
      const tagMAXMIN pair{first, comma == end ? first : number(comma + 1, end)};
      const size_t to = std::min(second + kPapEpoch, steps);
      std::fill(pairs.begin() + std::min(second, steps), pairs.begin() + to, pair);
      second = to;
    }
    benchmark::DoNotOptimize(pairs.data());
  }
  state.counters["last"] = pairs[steps - 1].dMax;
  manager.Close();
}

BENCHMARK(BM_PapChannelLoop)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PapChannelModule)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PapMarkersLoop)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_PapMarkersModule)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// ---- The spectral function module ---------------------------------------------------------------------------

constexpr char kSpectralDayGroup[] = "Spektrum";
constexpr LONG kSpectralDayEvents = 24 * 3600 / 30;
constexpr LONG kSpectralDayItems = 100000;
constexpr LONG kSpectralDayDuration = 30 * kTrendRate;

// A day of one channel in 1-s records whose status file holds 100,000 items: the recording start, the
// sample section, a spectral-analysis event every 30 s (2,880, each of 30 s with four power properties) and
// the rest events of a standard group spread over the day between them.
class SpectralDay {
 public:
  static SpectralDay& Get() {
    static SpectralDay day;
    return day;
  }
  std::string path;

 private:
  SpectralDay() {
    path = m_folder / "spectral.sig";
    std::vector<nativerecording::ItemSpec> items;
    unsigned random = 4711;
    auto next = [&random] { return (random = random * 1103515245u + 12345u) >> 8; };
    auto power = [&] {
      CString text;
      text.Format("%.4f", (next() % 100000) / 1000.0);
      return text;
    };
    for (LONG i = 0; i < kSpectralDayEvents; ++i) {
      // The event's begin is the middle of its 30 s.
      const LONG begin = i * kSpectralDayDuration + kSpectralDayDuration / 2;
      nativerecording::ItemSpec item{2, begin, begin, ""};
      item.beginSeconds = static_cast<double>(begin) / kTrendRate;
      CString duration;
      duration.Format("%ld", static_cast<long>(kSpectralDayDuration));
      item.properties = {{"Duration", duration}, {"Delta", power()}, {"Theta", power()}, {"Alpha", power()}, {"Beta", power()}};
      items.push_back(item);
    }
    // The recording start and the sample section are the other two.
    const LONG others = kSpectralDayItems - 2 - static_cast<LONG>(items.size());
    for (LONG i = 0; i < others; ++i) {
      const LONG begin = static_cast<LONG>((i + (next() % 1000) / 1000.0) * (kTrendRecords - 30) * kTrendRate / others);
      nativerecording::ItemSpec item{3, begin, begin + static_cast<LONG>(kTrendRate), ""};
      item.beginSeconds = static_cast<double>(begin) / kTrendRate;
      items.push_back(item);
    }
    WriteOneChannelDay(m_folder, path, {{kSpectralGroupId, kSpectralDayGroup, 3, 0, 7, 1}, {kEventGroupId, "Andere", 3, 0, 7, 1}},
                       items);
  }
  testsupport::TempFolder m_folder{"bench-liveplot-spectral"};
};

bool OpenSpectralDay(CSigFileManager& manager, benchmark::State& state) {
  if (manager.Open(FALSE, SpectralDay::Get().path.c_str(), FALSE) && manager.GetNumStatusItems() == kSpectralDayItems)
    return true;
  state.SkipWithError("the recording does not open with its items");
  return false;
}

// The module showing Theta / Alpha of the group, calculated anew from the first record in the stored
// refresh's blocks (the sections built for each block left out of the time) with its alarm check after
// each, then a pass after the data have caught up, which finds its place again: at once while the file
// stays open (reopened 0), by counting the consumed events from the first status item when the recording
// was opened anew before it (reopened 1, the open left out of the time).
void BM_SpectralModule(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenSpectralDay(manager, state)) return;
  CDedModuleSpectral module;
  module.SetDefaults();
  tagSPECTRALSETTINGS& s = module.Settings();
  s.strEventGroupName = kSpectralDayGroup;
  s.bSingleWaveform = 0;
  s.wave1 = {{0}, {"Theta"}};
  s.wave2 = {{0}, {"Alpha"}};
  s.nCombination = kSpectralRatio;
  s.nDisplayType = kSpectralLine;
  s.nGraphType = kSpectralTrendWindow;
  module.SetSigFileManager(&manager);
  module.AttachToRecording();
  if (!module.IsCompatible()) {
    state.SkipWithError("the module does not fit the recording");
    return;
  }
  const UINT available = manager.GetNumRecordsAvailable();
  const UINT limit = StoredRefreshBlock(manager);
  for (auto _ : state) {
    state.PauseTiming();
    module.SetCalcState(0);
    module.ClearInitialized();
    if (!module.InitCalculation()) state.SkipWithError("the module cannot calculate");
    state.ResumeTiming();
    for (UINT processed = 0; processed < available;) {
      const UINT count = std::min(limit, available - processed);
      state.PauseTiming();
      manager.UpdateSections(processed + count);
      state.ResumeTiming();
      module.ProcessBlock(processed, count);
      module.CheckAlarm();
      processed += count;
    }
    if (state.range(0)) {
      state.PauseTiming();
      if (!manager.Open(FALSE, SpectralDay::Get().path.c_str(), TRUE)) state.SkipWithError("the recording does not open");
      manager.UpdateSections(available);
      state.ResumeTiming();
    }
    module.ProcessBlock(available, 1);
    module.CheckAlarm();
    benchmark::DoNotOptimize(module.GetValueAt(available - 1));
  }
  state.counters["events"] = static_cast<double>(module.GetConsumed());
  state.counters["seconds"] = module.GetFilled();
  manager.Close();
}

// The same per-second values with a plain loop over the same status items: each event of the group read
// once, its duration and its two property texts, its ratio written into the 30 seconds from its start.
void BM_SpectralLoop(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenSpectralDay(manager, state)) return;
  manager.UpdateSections(manager.GetNumRecordsAvailable());
  const UINT seconds = static_cast<UINT>(manager.GetDuration());
  const double rate = manager.GetTrueFrequency();
  const int items = manager.GetNumStatusItems();
  std::vector<double> values;
  for (auto _ : state) {
    values.assign(seconds + 1, kNoValueMarker);
    int theta = -1, alpha = -1;
    for (int i = 0; i < items; ++i) {
      const CStatusItem* item = manager.GetStatusItemAt(i);
      const CStatusGroup* group = item->GetGroup();
      if (group->GetGroupID() != kSpectralGroupId || group->GetGroupName() != kSpectralDayGroup) continue;
      if (theta < 0)
        for (int k = 0; k < item->GetNumProperties(); ++k) {
          if (CString(item->GetPropertyKeyAt(k)) == "Theta") theta = k;
          if (CString(item->GetPropertyKeyAt(k)) == "Alpha") alpha = k;
        }
      const long long duration = std::atoll(item->GetPropertyValueAt("Duration"));
      const UINT fill = static_cast<UINT>(10 * std::floor(std::ceil(duration / rate) / 10));
      const UINT start = static_cast<UINT>(std::floor((item->GetBeginSample() - duration / 2) / rate + 0.5));
      const double w2 = std::atof(item->GetPropertyValueAt(alpha));
      const double value = w2 == 0 ? 0 : std::atof(item->GetPropertyValueAt(theta)) / w2;
      std::fill(values.begin() + std::min(start, seconds), values.begin() + std::min(start + fill, seconds), value);
    }
    benchmark::DoNotOptimize(values.data());
  }
  manager.Close();
}

// The loop has no catch-up pass; it runs under both arguments for the ratios.
BENCHMARK(BM_SpectralLoop)->Arg(0)->Arg(1)->ArgName("reopened")->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_SpectralModule)->Arg(0)->Arg(1)->ArgName("reopened")->Unit(benchmark::kMillisecond)->MinTime(0.5);
// ---- The heart-rate module --------------------------------------------------------------------------------------

// 24 hours of one ECG channel ("EKG") at 256 Hz in 1-s records, with the beat-detector stand-in loaded and
// reporting a scripted beat once a second (at sample 100 of each record).
constexpr LONG kBeatOffset = 100;
float HeartWave(UINT, LONG sample) { return sample % kTrendRate == kBeatOffset ? 800.0f : 0.0f; }

class HeartRecording {
 public:
  static HeartRecording& Get() {
    static HeartRecording recording;
    return recording;
  }
  std::string path;
  // Kept loaded until the process ends: COM and the library go with it.
  modulekit::BeatStandIn& standIn = *new modulekit::BeatStandIn;

 private:
  HeartRecording() {
    PrepareTrendBench(m_folder);
    path = m_folder / "heart.sig";
    WriteTrendDay(path, {{"EKG", 8, kTrendRate}}, &HeartWave);
    std::vector<uint32_t> beats;
    for (LONG r = 0; r < kTrendRecords; ++r) beats.push_back(static_cast<uint32_t>(r * kTrendRate + kBeatOffset));
    standIn.Script(beats);
  }
  testsupport::TempFolder m_folder{"bench-liveplot-heart"};
};

// The rates of the module's last pass, for the baseline to compare with.
std::vector<double>& HeartRates() {
  static std::vector<double> rates;
  return rates;
}

// The heart-rate module over the day: windows of 60 s every 60 s, implausible intervals left out.
void BM_HeartRateModule(benchmark::State& state) {
  HeartRecording& heart = HeartRecording::Get();
  CSigFileManager manager;
  if (!heart.standIn.IsReady() || !manager.Open(FALSE, heart.path.c_str(), FALSE)) {
    state.SkipWithError("the recording or the stand-in is not there");
    return;
  }
  CDedModuleECG module;
  module.SetDefaults();
  module.SetChannel(0, 0, "EKG");
  module.SetAveraging(0, 60, 60);
  module.SetExcludeNoisyRR(1);
  module.SetDetector(12.0f, 0.66f, 0.1f, 0, 1);
  module.SetDisplayType(1);
  module.SetSigFileManager(&manager);
  module.SetWorkspaceName("Bench");
  module.AttachToRecording();
  for (auto _ : state) RefreshModules(state, manager, {&module}, {0}, true);
  HeartRates().clear();
  for (int s = 0; s < module.GetDataLength(); ++s) HeartRates().push_back(module.Values().Get(static_cast<UINT>(s)));
  manager.Close();
}

// The same records handed to the same stand-in, each beat it reports flagged in a flag per sample, and the
// same windows' rates computed by one plain pass over the flags with the same exclusion.
void BM_HeartRateBaseline(benchmark::State& state) {
  HeartRecording& heart = HeartRecording::Get();
  CSigFileManager manager;
  if (!heart.standIn.IsReady() || !manager.Open(FALSE, heart.path.c_str(), FALSE)) {
    state.SkipWithError("the recording or the stand-in is not there");
    return;
  }
  IBeatDetector* detector = nullptr;
  if (FAILED(CoCreateInstance(CLSID_BeatDetector, nullptr, CLSCTX_INPROC_SERVER, __uuidof(IBeatDetector),
                              reinterpret_cast<void**>(&detector)))) {
    state.SkipWithError("no detector");
    return;
  }
  beatblock::Parameters p;
  p.rate = p.perRecord = p.recordSamples = p.baseFrequency = kTrendRate;
  p.a = 12.0f;
  p.b = 0.66f;
  p.c = 0.1f;
  p.detectorSwitch = 1;
  p.unitFactor = 1.0f;
  BYTE block[beatblock::kParameterBytes];
  beatblock::WriteParameters(block, p);
  detector->SetParameters(block);
  const size_t samples = static_cast<size_t>(kTrendRecords) * kTrendRate;
  std::vector<uint8_t> flags(samples);
  std::vector<double> rates(static_cast<size_t>(kTrendRecords));
  std::vector<BYTE> item(beatblock::kItemBytes);
  const UINT window = 60 * kTrendRate;
  for (auto _ : state) {
    state.PauseTiming();
    detector->Stop();
    detector->Start(0);
    std::fill(flags.begin(), flags.end(), 0);
    state.ResumeTiming();
    PassStoredBlocks(
        state, manager, false,
        [&](UINT first, UINT count) {
          tagCHANREC* records = nullptr;
          UINT n = 0;
          manager.GetChannelRecords(0, 0, first, count, &records, &n);
          for (UINT r = 0; r < n; ++r) {
            const CSDateTime& t = records[r].time;
            const SYSTEMTIME time{static_cast<WORD>(t.GetYear()), static_cast<WORD>(t.GetMonth()),
                                  static_cast<WORD>(t.GetDayOfWeek()), static_cast<WORD>(t.GetDay()),
                                  static_cast<WORD>(t.GetHour()), static_cast<WORD>(t.GetMinute()),
                                  static_cast<WORD>(t.GetSecond()), static_cast<WORD>(t.GetMilliSecond())};
            detector->AppendRecord(&time, records[r].pSamples, 0, 0);
            while (detector->RetrieveItem(item.data()) == 0) {
              const uint32_t at = beatblock::ItemSample(item.data());
              if (beatblock::IsBeatCode(beatblock::ItemCode(item.data())) && at < samples) flags[at] = 1;
            }
          }
        },
        {0}, true);
    // One pass over the flags: each window's accepted intervals, its rate over the next 60 seconds.
    UINT ring[20] = {};
    unsigned long long all = 0;
    UINT accepted = 0;
    const UINT lower = static_cast<UINT>(0.4 * kTrendRate), upper = 2 * kTrendRate;
    std::fill(rates.begin(), rates.begin() + 60, kNoValueMarker);
    for (size_t w = 0; (w + 1) * window <= samples; ++w) {
      long long reference = -1;
      unsigned long long sum = 0;
      UINT intervals = 0;
      for (size_t i = w * window; i < (w + 1) * window; ++i) {
        if (!flags[i]) continue;
        const long long at = static_cast<long long>(i - w * window);
        if (reference >= 0) {
          const UINT interval = static_cast<UINT>(at - reference);
          bool ok = false;
          if (accepted < 20) {
            ok = interval > lower && interval < upper;
          } else {
            double recent = 0;
            for (UINT x : ring) recent += x;
            recent /= 20;
            const double mean = static_cast<double>(all) / accepted;
            ok = std::fabs(interval - mean) < mean / 4 || std::fabs(interval - recent) < recent / 4;
          }
          if (!ok) continue;
          ring[accepted % 20] = interval;
          all += interval;
          ++accepted;
          sum += interval;
          ++intervals;
        }
        reference = at;
      }
      const double rate = intervals ? 60.0 / ((static_cast<double>(sum) / intervals) / kTrendRate) : 0.0;
      const size_t from = (w + 1) * 60;
      std::fill(rates.begin() + static_cast<long>(std::min(from, rates.size())),
                rates.begin() + static_cast<long>(std::min(from + 60, rates.size())), rate);
    }
    benchmark::DoNotOptimize(rates.data());
  }
  detector->Release();
  if (!HeartRates().empty()) state.counters["same_rates"] = HeartRates() == rates ? 1 : 0;
  manager.Close();
}

BENCHMARK(BM_HeartRateModule)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_HeartRateBaseline)->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- The body-position module ----------------------------------------------------------------------------------

constexpr LONG kBposEpochs = kTrendRecords / 30;
constexpr LONG kBposItems = 100000;

// The position of second n: one of the five nominal values (100 to 500) for runs of 7 minutes, with a ripple.
float BposWave(UINT, LONG sample) {
  const LONG second = sample / static_cast<LONG>(kTrendRate);
  return static_cast<float>(100 * (1 + (second / 420) % 5) + 40 * std::sin(0.05 * sample));
}

// The day of the body-position channel, staged: an epoch marker every 30 s with its "Bpos" value and its
// "Stage" (the hypnogram's: a night's cycle of 90 minutes with 20 minutes of REM), and annotations between
// them up to 100,000 status items.
class BposDay {
 public:
  static BposDay& Get() {
    static BposDay day;
    return day;
  }
  std::string path;

 private:
  BposDay() {
    PrepareTrendBench(m_folder);
    path = m_folder / "positions.sig";
    nativerecording::SignalSpec signal = TrendSignal({{"POS", 22, kTrendRate}}, &BposWave);
    const char* keys[] = {"Supine", "Right", "Left", "Prone", "Upright"};
    for (WORD uid = 1; uid <= 5; ++uid) {
      signal.bodyPositions.emplace_back(static_cast<WORD>(100 * uid), keys[uid - 1]);
      signal.bodyPositionKeys.emplace_back(keys[uid - 1], uid);
    }
    std::vector<nativerecording::GroupSpec> groups = TrendSectionGroups();
    groups.push_back(nativerecording::StageGroup());
    groups.push_back(nativerecording::AnnotationGroup());
    std::vector<nativerecording::ItemSpec> items = TrendSectionItems();
    // The annotations spread over the epochs, so that the items are 100,000 in all.
    const long long notes = kBposItems - 2 - kBposEpochs;
    for (LONG e = 0; e < kBposEpochs; ++e) {
      const LONG perEpoch = static_cast<LONG>(notes * (e + 1) / kBposEpochs - notes * e / kBposEpochs) + 1;
      const LONG begin = e * 30 * static_cast<LONG>(kTrendRate);
      nativerecording::ItemSpec marker{2, begin, begin + 30 * static_cast<LONG>(kTrendRate) - 1, "W"};
      marker.beginSeconds = 30.0 * e;
      CString bpos;
      bpos.Format("%d", 2 + static_cast<int>(e % 5));
      // Per cycle of 180 epochs: wake, stages 1 to 4 and back, then REM from epoch 140 on.
      const LONG phase = e % 180;
      CString stage;
      stage.Format("%d", phase >= 140 ? 5 : phase < 10 ? 0 : 1 + static_cast<int>((phase / 20) % 4));
      marker.properties = {{"Bpos", bpos}, {"Stage", stage}};
      items.push_back(marker);
      for (LONG a = 0; a < perEpoch - 1; ++a) {
        const LONG at = begin + (a + 1) * 25 * static_cast<LONG>(kTrendRate) / perEpoch;
        nativerecording::ItemSpec note{3, at, at, "Notiz"};
        note.beginSeconds = static_cast<double>(at) / kTrendRate;
        items.push_back(note);
      }
    }
    if (!nativerecording::MakeRecording(path, kTrendRecords, groups, items, signal)) std::abort();
  }
  testsupport::TempFolder m_folder{"bench-liveplot-bpos"};
};

bool OpenBposDay(benchmark::State& state, CSigFileManager& manager) {
  if (manager.Open(FALSE, BposDay::Get().path.c_str(), FALSE)) return true;
  state.SkipWithError("the recording does not open");
  return false;
}

// The module of a source, bound to the day.
std::unique_ptr<CDedModuleBpos> MakeBposModule(benchmark::State& state, CSigFileManager& manager, int source) {
  auto module = std::make_unique<CDedModuleBpos>();
  module->SetDefaults();
  module->SetSource(source, 0, "POS", 1, -1, "");
  module->SetSigFileManager(&manager);
  module->AttachToRecording();
  if (!module->IsCompatible()) state.SkipWithError("the module does not fit the recording");
  return module;
}

// Source 0 over the day in the stored refresh's blocks, its reading left out of the time.
void BM_BposChannel(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenBposDay(state, manager)) return;
  std::unique_ptr<CDedModuleBpos> module = MakeBposModule(state, manager, CDedModuleBpos::kSourceChannel);
  for (auto _ : state) {
    RefreshModules(state, manager, {module.get()});
    benchmark::DoNotOptimize(module->Codes().Get(kTrendRecords - 1));
  }
  state.counters["epochs"] = module->GetFillPosition() / 30;
  manager.Close();
}

// The same epochs classified by a plain loop over the same blocks' samples: each block joined behind the
// samples of the pending epoch, each complete epoch's every fourth sample voting for its nearest position,
// the most votes written to the epoch's seconds.
void BM_BposChannelLoop(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenBposDay(state, manager)) return;
  // The calibration's values as the accessor offers them (uid 5 down to 1).
  UINT count = 0;
  int* thresholds = nullptr;
  int* uids = nullptr;
  CString* names = nullptr;
  CString* keys = nullptr;
  manager.GetBodyPositions(&count, &thresholds, &names, &keys, &uids);
  const std::vector<int> nominal(thresholds, thresholds + count);
  const UINT positions = static_cast<UINT>(nominal.size());
  std::vector<UINT> votes(positions);
  const size_t epoch = 30 * kTrendRate;
  std::vector<int> codes(kTrendRecords + 1);
  std::vector<float> pending;
  for (auto _ : state) {
    pending.clear();
    size_t second = 0;
    PassStoredBlocks(
        state, manager, false,
        [&](UINT first, UINT count) {
          float* samples = nullptr;
          UINT n = 0;
          manager.GetChannelSamples(0, 0, first, count, &samples, &n);
          pending.insert(pending.end(), samples, samples + n);
          size_t at = 0;
          for (; at + epoch <= pending.size(); at += epoch) {
            std::fill(votes.begin(), votes.end(), 0u);
            for (size_t i = at; i < at + epoch; i += 4) {
              UINT best = 0;
              double distance = std::fabs(static_cast<double>(pending[i]) - nominal[0]);
              for (UINT j = 1; j < positions; ++j) {
                const double d = std::fabs(static_cast<double>(pending[i]) - nominal[j]);
                if (d < distance) {
                  best = j;
                  distance = d;
                }
              }
              ++votes[best];
            }
            UINT most = 0;
            for (UINT j = 1; j < positions; ++j)
              if (votes[j] > votes[most]) most = j;
            std::fill(codes.begin() + static_cast<long>(second), codes.begin() + static_cast<long>(second + 30),
                      static_cast<int>(most));
            second += 30;
          }
          pending.erase(pending.begin(), pending.begin() + static_cast<long>(at));
        },
        {0});
    benchmark::DoNotOptimize(codes[kTrendRecords - 1]);
  }
  manager.Close();
}

// One rebuild pass of source 2 over the whole day (the sections built before, out of the time).
void BM_BposMarkers(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenBposDay(state, manager)) return;
  std::unique_ptr<CDedModuleBpos> module = MakeBposModule(state, manager, CDedModuleBpos::kSourceMarkers);
  const UINT records = manager.GetNumRecordsAvailable();
  manager.UpdateSections(records);
  module->InitCalculation();
  for (auto _ : state) {
    module->SetCalcState(0);
    module->ProcessBlock(0, records);
    module->CheckAlarm();
    benchmark::DoNotOptimize(module->Codes().Get(kTrendRecords - 1));
  }
  state.counters["items"] = manager.GetNumStatusItems();
  manager.Close();
}

// The same codes laid by a plain loop over the same items: each epoch marker's "Bpos" code for its 30 s.
void BM_BposMarkerLoop(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenBposDay(state, manager)) return;
  manager.UpdateSections(manager.GetNumRecordsAvailable());
  std::vector<int> codes(kTrendRecords + 1);
  const int items = manager.GetNumStatusItems();
  for (auto _ : state) {
    size_t second = 0;
    for (int i = 0; i < items; ++i) {
      const CStatusItem* item = manager.GetStatusItemAt(i);
      if (item->GetGroup()->GetGroupID() != StsGroupId::kSleepStages) continue;
      const int bpos = std::atoi(item->GetPropertyValueAt("Bpos"));
      const int code = bpos >= 3 && bpos <= 6 ? 6 - bpos : 4;
      const size_t end = std::min<size_t>(second + 30, kTrendRecords);
      std::fill(codes.begin() + static_cast<long>(second), codes.begin() + static_cast<long>(end), code);
      second = end;
    }
    benchmark::DoNotOptimize(codes[kTrendRecords - 1]);
  }
  manager.Close();
}

// ---- The re-open of a growing recording ---------------------------------------------------------------------

constexpr LONG kReopenRecords = 23 * 3600;
constexpr LONG kReopenEpochs = kReopenRecords / 30;
constexpr LONG kReopenEvents = 10000;

// 23 hours of the 32 channels, staged in 30-s epochs, with annotations spread over them.
class ReopenDay {
 public:
  static ReopenDay& Get() {
    static ReopenDay day;
    return day;
  }
  std::string path;

 private:
  ReopenDay() {
    PrepareTrendBench(m_folder);
    path = m_folder / "growing.sig";
    std::vector<nativerecording::GroupSpec> groups = TrendSectionGroups();
    groups.push_back(nativerecording::StageGroup());
    groups.push_back(nativerecording::AnnotationGroup());
    std::vector<nativerecording::ItemSpec> items = {{0, 0, 0, ""}, {1, 0, kReopenRecords * kTrendRate - 1, ""}};
    for (auto& item : items) item.beginSeconds = 0;
    const LONG epoch = 30 * static_cast<LONG>(kTrendRate);
    for (LONG e = 0; e < kReopenEpochs; ++e) {
      nativerecording::ItemSpec marker{2, e * epoch, (e + 1) * epoch - 1, "W"};
      marker.beginSeconds = 30.0 * e;
      items.push_back(marker);
    }
    for (LONG n = 0; n < kReopenEvents; ++n) {
      const LONG at = static_cast<LONG>(static_cast<long long>(kReopenRecords) * kTrendRate * n / kReopenEvents);
      nativerecording::ItemSpec note{3, at, at + static_cast<LONG>(kTrendRate), "Notiz"};
      note.beginSeconds = static_cast<double>(at) / kTrendRate;
      items.push_back(note);
    }
    if (!nativerecording::MakeRecording(path, kReopenRecords, groups, items, TrendSignal(TrendChannelSpecs(), &TrendWave)))
      std::abort();
  }
  testsupport::TempFolder m_folder{"bench-liveplot-reopen"};
};

// The document's step: state 2, the live open with its header scan, and the close after the next pass.
void BM_LiveReopen(benchmark::State& state) {
  const std::string& path = ReopenDay::Get().path;
  CSigFileManager manager;
  for (auto _ : state) {
    manager.SetState(2);
    if (manager.Open(TRUE, path.c_str(), FALSE) != 1) state.SkipWithError("the recording does not open");
    benchmark::DoNotOptimize(manager.GetDurationAtOpen());
    manager.Close();
  }
}

// The same file through the signal file: opened, its montage, groups and status items read once, closed.
void BM_ReopenBaseline(benchmark::State& state) {
  const std::string& path = ReopenDay::Get().path;
  for (auto _ : state) {
    LONG error = 0;
    CSigFile* file = CSigFile::Open(path.c_str(), TRUE, &error, TRUE);
    if (!file) {
      state.SkipWithError("the recording does not open");
      break;
    }
    benchmark::DoNotOptimize(file->GetPhysicalMontage());
    for (UINT g = 0; g < file->GetNumGroups(); ++g) benchmark::DoNotOptimize(file->GetGroupAt(g));
    LONG samples = 0;
    for (UINT i = 0; i < file->GetNumStatusItems(); ++i) samples += file->GetStatusItemAt(i)->GetBeginSample();
    benchmark::DoNotOptimize(samples);
    file->Close();
  }
}

BENCHMARK(BM_ReopenBaseline)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_LiveReopen)->Unit(benchmark::kMillisecond)->MinTime(1.0);

BENCHMARK(BM_BposChannelLoop)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BposChannel)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_BposMarkerLoop)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_BposMarkers)->Unit(benchmark::kMillisecond)->MinTime(0.5);

// ---- The text export of a workspace ---------------------------------------------------------------------------

constexpr LONG kExportReadouts = 6;
constexpr size_t kExportModules = kExportReadouts + 24;

// The export's save dialog answers the path of the benchmark's folder.
class BenchExportFile : public CModDlgExportFile {
 public:
  BenchExportFile(const tagEXPORTFILEARGS& args, const CString& path) : CModDlgExportFile(args) { strPathName = path; }
  INT_PTR DoModal() override { return IDOK; }
};

// The day's document with the export's workspace loaded and refreshed to the end: 6 read-outs and 23 trend
// graphs of standard modules on channels 1 to 29, and the array of channel 30 in the last trend place.
class ExportDay {
 public:
  static ExportDay& Get() {
    static ExportDay day;
    return day;
  }
  CLPWorkspace* workspace = nullptr;
  CString mainPath;
  CString spectraPath;
  CSDateTime start;
  bool ready = false;

 private:
  ExportDay() {
    m_document.m_bAutoDelete = FALSE;
    m_document.SetSigFilePath(TrendRecording::Get().path.c_str());
    if (!m_document.OpenSigFile()) return;
    CSigFileManager& manager = *m_document.GetSigFileManager();
    start = manager.GetStartTime();
    std::vector<std::unique_ptr<CModule>> modules;
    std::vector<std::unique_ptr<CTestStdModule>> channels = MakeChannelModules(manager, kStdMean);
    for (size_t c = 0; c + 1 < kExportModules; ++c) {
      if (static_cast<LONG>(c) < kExportReadouts) {
        channels[c]->Settings().nDisplayStyle = kStdDigital;
        channels[c]->Settings().nGraphType = kStdDigitalWindow;
      }
      modules.push_back(std::move(channels[c]));
    }
    std::vector<std::unique_ptr<CDedModuleCDSpectra>> cdsa = MakeCdsaModules(manager, kExportModules);
    modules.push_back(std::move(cdsa.back()));
    CLPWorkspace* created = nullptr;
    CLPWorkspace::Create(&m_document, &created);
    created->EnsureFolders();
    delete created;
    WriteBenchWorkspace(m_document.GetWorkspacePath("Export"), modules, kExportReadouts);
    CLPWorkspace::Create(&m_document, &workspace);
    m_document.AddWorkspace(workspace);
    if (!workspace->Load("Export") || workspace->GetNumDigitalGraphs() != kExportReadouts ||
        workspace->GetNumTrendGraphs() != 24)
      return;
    do {
      workspace->RefreshStep();
    } while (!workspace->IsCaughtUp());
    const std::string base = m_folder / "export";
    mainPath = platform::SuitePath(base + ".txt").c_str();
    spectraPath = platform::SuitePath(base + "_ColorDensitySpectra1.txt").c_str();
    CModuleDialogs::Register<CModDlgExportFile>([this](const tagEXPORTFILEARGS& args) {
      return std::make_unique<BenchExportFile>(args, mainPath);
    });
    ready = workspace->GetModule(0)->GetDataLength() == kTrendRecords;
  }

  testsupport::TempFolder m_folder{"bench-export"};
  CLivePlotDoc m_document;
};

void BM_WorkspaceExport(benchmark::State& state) {
  ExportDay& day = ExportDay::Get();
  if (!day.ready) {
    state.SkipWithError("the workspace does not load or refresh");
    return;
  }
  for (auto _ : state) {
    // The question of an export without a marked section: all data.
    uitest::OnDialogCaption("LivePlot Message Box", [](uitest::DialogDriver& d) { d.Click(KVID_OK); });
    if (day.workspace->ExportText() != 1) state.SkipWithError("the export failed");
  }
}

// One row's start, then the cells of the columns, each written as it is taken.
template <class Cell>
void WriteBaselineRows(FILE* file, const CSDateTime& start, int rows, int columns, Cell cell) {
  CString text;
  for (int j = 0; j < rows; ++j) {
    std::fprintf(file, "%d\t%s\t", j + 1, (start + CSTimeSpan(static_cast<double>(j))).AsString(2));
    for (int c = 0; c < columns; ++c) {
      cell(text, static_cast<UINT>(j), c);
      std::fprintf(file, "%s\t", text.GetString());
    }
    std::fputc('\n', file);
  }
}

void BM_WorkspaceExportBaseline(benchmark::State& state) {
  ExportDay& day = ExportDay::Get();
  if (!day.ready) {
    state.SkipWithError("the workspace does not load or refresh");
    return;
  }
  CLPWorkspace& workspace = *day.workspace;
  std::vector<CModule*> columns;
  for (int p = 0; p < kExportReadouts; ++p) columns.push_back(workspace.GetModule(workspace.GetDigitalPlace(p)));
  for (int p = 0; p + 1 < workspace.GetNumTrendGraphs(); ++p) columns.push_back(workspace.GetModule(workspace.GetTrendPlace(p)));
  CModule* spectra = workspace.GetModule(workspace.GetTrendPlace(workspace.GetNumTrendGraphs() - 1));
  const CSDateTime start = day.start;
  const int rows = columns[kExportReadouts]->GetDataLength();
  const int values = spectra->GetNumValuesPerStep();
  for (auto _ : state) {
    FILE* file = platform::OpenCrtFile(day.mainPath, "wt");
    std::fprintf(file, "Index\tRecord Time\t\n");
    WriteBaselineRows(file, start, rows, static_cast<int>(columns.size()),
                      [&](CString& text, UINT step, int c) { columns[static_cast<size_t>(c)]->GetValueText(text, step, 0); });
    std::fclose(file);
    file = platform::OpenCrtFile(day.spectraPath, "wt");
    std::fprintf(file, "Index\tRecord Time\t\n");
    WriteBaselineRows(file, start, rows, values, [&](CString& text, UINT step, int c) { spectra->GetValueText(text, step, c); });
    std::fclose(file);
  }
}

BENCHMARK(BM_WorkspaceExportBaseline)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_WorkspaceExport)->Unit(benchmark::kMillisecond)->Iterations(1);
// ---- The hypnogram module ----------------------------------------------------------------------------------------

// The three arrays of the module's last pass, for the loop to compare its own with.
std::vector<int>& HypArrays() {
  static std::vector<int> arrays;
  return arrays;
}

// One pass of the module over the staged day with data beyond the last one, which lays the hypnogram anew
// from the first second (the sections built before, out of the time).
void BM_HypnogramPass(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenBposDay(state, manager)) return;
  CDedModuleHyp module;
  module.SetDefaults();
  module.SetHypnogram(0, 1, 15);
  module.SetSigFileManager(&manager);
  module.AttachToRecording();
  if (!module.IsCompatible()) {
    state.SkipWithError("the module does not fit the recording");
    return;
  }
  const UINT records = manager.GetNumRecordsAvailable();
  manager.UpdateSections(records);
  module.InitCalculation();
  module.ProcessBlock(0, records);
  UINT next = records;
  for (auto _ : state) {
    module.ProcessBlock(next++, 1);
    module.CheckAlarm();
    benchmark::DoNotOptimize(module.Stages().Get(kTrendRecords - 1));
  }
  std::vector<int>& arrays = HypArrays();
  arrays.clear();
  for (CStepArray<int>* array : {&module.Stages(), &module.Epochs(), &module.RemPeriods()})
    for (UINT s = 0; s < kTrendRecords; ++s) arrays.push_back(array->Get(s));
  state.counters["items"] = manager.GetNumStatusItems();
  manager.Close();
}

// The same arrays laid by a plain loop over the same items: each stage marker's "Stage" code and epoch number
// for its 30 s, then the REM periods second by second (15 minutes of non-REM seconds end one).
void BM_HypnogramLoop(benchmark::State& state) {
  CSigFileManager manager;
  if (!OpenBposDay(state, manager)) return;
  manager.UpdateSections(manager.GetNumRecordsAvailable());
  std::vector<int> stages(kTrendRecords), epochs(kTrendRecords), rem(kTrendRecords);
  const int items = manager.GetNumStatusItems();
  constexpr long long kSeparation = 15 * 60;
  for (auto _ : state) {
    size_t second = 0;
    int epoch = 0;
    for (int i = 0; i < items && second < kTrendRecords; ++i) {
      const CStatusItem* item = manager.GetStatusItemAt(i);
      if (item->GetGroup()->GetGroupID() != StsGroupId::kSleepStages) continue;
      const int code = CDedModuleHyp::StageCode(item->GetPropertyValueAt("Stage"));
      const size_t end = std::min<size_t>(second + 30, kTrendRecords);
      ++epoch;
      std::fill(stages.begin() + static_cast<long>(second), stages.begin() + static_cast<long>(end), code);
      std::fill(epochs.begin() + static_cast<long>(second), epochs.begin() + static_cast<long>(end), epoch);
      second = end;
    }
    bool inRem = false;
    long long run = 0;
    for (size_t s = 0; s < kTrendRecords; ++s) {
      const bool isRem = stages[s] == CDedModuleHyp::kRemStage;
      if (!inRem) {
        inRem = isRem;
      } else if ((run = isRem ? 0 : run + 1) == kSeparation) {
        run = 0;
        inRem = false;
        std::fill(rem.begin() + static_cast<long>(s + 1 - kSeparation), rem.begin() + static_cast<long>(s), 0);
      }
      rem[s] = inRem ? 1 : 0;
    }
    benchmark::DoNotOptimize(rem[kTrendRecords - 1]);
  }
  if (!HypArrays().empty()) {
    std::vector<int> laid = stages;
    laid.insert(laid.end(), epochs.begin(), epochs.end());
    laid.insert(laid.end(), rem.begin(), rem.end());
    state.counters["same_arrays"] = HypArrays() == laid ? 1 : 0;
  }
  manager.Close();
}

BENCHMARK(BM_HypnogramPass)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_HypnogramLoop)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {{"BM_StoredRefresh", "BM_PlainRead"}, {"BM_CdsaModules", "BM_CdsaWelch"},
                                                  {"BM_CfmModules", "BM_CfmBaseline"}, {"BM_JointModules", "BM_JointBaseline"},
                                                  {"BM_StdChannelModules", "BM_StdChannelLoops"}, {"BM_EventTrends", "BM_EventLoops"},
                                                  {"BM_WorkspaceRefresh", "BM_WorkspaceBaseline"},
                                                  {"BM_PapChannelModule", "BM_PapChannelLoop"},
                                                  {"BM_PapMarkersModule", "BM_PapMarkersLoop"},
                                                  {"BM_SpectralModule", "BM_SpectralLoop"},
                                                  {"BM_HeartRateModule", "BM_HeartRateBaseline"},
                                                  {"BM_BposChannel", "BM_BposChannelLoop"},
                                                  {"BM_BposMarkers", "BM_BposMarkerLoop"},
                                                  {"BM_WorkspaceExport", "BM_WorkspaceExportBaseline"},
                                                  {"BM_HypnogramPass", "BM_HypnogramLoop"},
                                                  {"BM_LiveReopen", "BM_ReopenBaseline"}});
}
