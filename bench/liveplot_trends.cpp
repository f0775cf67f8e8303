// The trend program's reading of a stored recording: 24 hours of 32 channels at 256 Hz in 1-s records
// (86,400 records, 1.4 GB), worked through in the blocks of the stored refresh (the records of 60 s plus
// 20, ten times over, a step) with the sections built for each step and all 32 channels read into the
// accessor's caches; against the same records read through the signal file into one formatted record with
// the 32 channels copied out into a block of the same size.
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
#include "liveplot/workspace/sigfilemanager.h"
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

// One pass of the stored refresh over the whole recording: sections, then the block of all channels.
void BM_StoredRefresh(benchmark::State& state) {
  CSigFileManager manager;
  if (!manager.Open(FALSE, TrendRecording::Get().path.c_str(), FALSE)) {
    state.SkipWithError("the recording does not open");
    return;
  }
  std::vector<int> montages(kTrendChannels, 0), channels(kTrendChannels), withTime(kTrendChannels, 0);
  for (UINT c = 0; c < kTrendChannels; ++c) channels[c] = static_cast<int>(c);
  const UINT available = manager.GetNumRecordsAvailable();
  const UINT limit = static_cast<UINT>(manager.GetBlockLimit()) * 10;
  for (auto _ : state) {
    for (UINT processed = 0; processed < available;) {
      const UINT count = std::min(limit, available - processed);
      manager.UpdateSections(processed + count);
      if (!manager.ReadBlock(montages.data(), channels.data(), withTime.data(), kTrendChannels,
                             static_cast<int>(processed), count))
        state.SkipWithError("a block was not read");
      processed += count;
    }
    benchmark::DoNotOptimize(manager.GetDuration());
  }
  state.counters["records"] = available;
  state.counters["block"] = limit;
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
  const UINT limit = static_cast<UINT>(sizes.GetBlockLimit()) * 10;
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

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_StoredRefresh)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  return bench::RunWithRatios(argc, argv, {{"BM_StoredRefresh", "BM_PlainRead"}});
}
