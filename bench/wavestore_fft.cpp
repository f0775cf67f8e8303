// Spectra as the spectral windows and trend modules compute them: one FFT record per epoch for 128
// channels, with the cosine taper and the linear trend removed, at FFT lengths of 512 to 4,096 points
// (1-second epochs at 512 to 4,096 Hz). The epoch starts inside the first record and runs over the next
// ones, records of 256 samples per channel as a recording holds them.
//
// And the compressed spectral array files that store such spectra: appending records of 128 channels at
// 256 Hz with a 2-second FFT epoch (256 values each, about 128 KiB a record) through the record cache to
// Close, and reading them back in order.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "testsupport/tempfolder.h"
#include "wavestore/files/csafile.h"
#include "wavestore/files/fft.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/sigrec.h"

namespace {

constexpr UINT kChannels = 128;
constexpr UINT kRecordSamples = 256;

void BM_FftEpochs(benchmark::State& state) {
  const UINT points = static_cast<UINT>(state.range(0));
  CFftFactory factory(1.0, 2, 1);
  for (UINT c = 0; c < kChannels; ++c) factory.AddChannel(c, points);
  std::unique_ptr<CFftRec> out(factory.CreateCompatibleFftRec());

  std::mt19937 random(3);
  std::normal_distribution<float> eeg(0.0f, 50.0f);
  std::vector<std::unique_ptr<CFmtSigRec>> records;
  std::vector<CFmtSigRec*> window;
  for (UINT r = 0; r < points / kRecordSamples + 1; ++r) {
    records.push_back(std::make_unique<CFmtSigRec>(kChannels, kRecordSamples));
    for (UINT c = 0; c < kChannels; ++c)
      for (UINT j = 0; j < kRecordSamples; ++j) records.back()->GetAt(c)[j] = eeg(random);
    window.push_back(records.back().get());
  }
  const double offset = 100.0 / points;  // sample 100 of the first record
  // Mathkit plans each FFT length by measurement on its first use: that stays out of the timing.
  factory.Transform(offset, window.data(), *out);
  for (auto _ : state) {
    factory.Transform(offset, window.data(), *out);
    benchmark::DoNotOptimize(out->GetAt(0));
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["epochs/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FftEpochs)->Arg(512)->Arg(1024)->Arg(2048)->Arg(4096)->Unit(benchmark::kMicrosecond);

// A recording montage of 128 channels at 256 Hz over one physical montage.
struct CsaMontage {
  CPhysicalMontage physical;
  CRecordingMontage* recording = nullptr;
  std::vector<UINT> channels;
  CsaMontage() {
    recording = physical.CreateRecordingMontage();
    recording->SetMontageName("EEG");
    recording->SetBaseFrequency(256);
    for (UINT c = 0; c < kChannels; ++c) {
      const std::string name = "E" + std::to_string(c);
      physical.AddElectrode(name.c_str(), CPolar3D(1, 45, 0));
      recording->AddChannel(name.c_str(), "", 1, 1, 256, 0, 0, "");
      channels.push_back(c);
    }
  }
};

constexpr UINT kCsaRecords = 256;

CCsaFile* CreateCsa(const std::string& path, const CsaMontage& montage) {
  return CCsaFile::Create(path.c_str(), "/d/R.SIG", "", CPatientInfo(), 2.0f, 2, 1, 50, 2.0f, 4.0f,
                          montage.recording, kChannels, montage.channels.data());
}

// Records appended per second, Close (the cache's last 64 records and the header) included.
void BM_CsaAppend(benchmark::State& state) {
  testsupport::TempFolder folder("csa-bench");
  CsaMontage montage;
  const std::string path = folder / "A.SPC";
  DWORD recordSize = 0;
  for (auto _ : state) {
    CCsaFile* file = CreateCsa(path, montage);
    if (file == nullptr) {
      state.SkipWithError("Create failed");
      return;
    }
    recordSize = file->GetRecordSize();
    std::unique_ptr<CSpecRec> rec(file->CreateCompatibleSpecRec());
    for (UINT r = 0; r < kCsaRecords; ++r) {
      CSDateTime when;
      when.SetValue(2.0 * r);
      rec->SetTime(when);
      rec->GetValues()[0] = static_cast<float>(r);
      file->Write(*rec);
      file->MoveNext();
    }
    if (!file->Close()) state.SkipWithError("Close failed");
  }
  state.SetItemsProcessed(state.iterations() * kCsaRecords);
  state.SetBytesProcessed(state.iterations() * kCsaRecords * static_cast<int64_t>(recordSize));
}
BENCHMARK(BM_CsaAppend)->Unit(benchmark::kMillisecond);

// Records read per second, first to last, by a reader that opened the pair once.
void BM_CsaSequentialRead(benchmark::State& state) {
  testsupport::TempFolder folder("csa-bench");
  CsaMontage montage;
  const std::string path = folder / "R.SPC";
  CCsaFile* file = CreateCsa(path, montage);
  std::unique_ptr<CSpecRec> rec(file ? file->CreateCompatibleSpecRec() : nullptr);
  for (UINT r = 0; file && r < kCsaRecords; ++r) {
    file->Write(*rec);
    file->MoveNext();
  }
  CCsaFile* reader = file && file->Close() ? CCsaFile::Open(path.c_str(), TRUE) : nullptr;
  if (reader == nullptr) {
    state.SkipWithError("the pair could not be written and opened");
    return;
  }
  CSpecRec out;
  for (auto _ : state) {
    for (reader->MoveFirst(); reader->GetCurrentRecord() < reader->GetNumRecords(); reader->MoveNext())
      reader->Read(out);
    benchmark::DoNotOptimize(out.GetValues());
  }
  state.SetItemsProcessed(state.iterations() * kCsaRecords);
  state.SetBytesProcessed(state.iterations() * kCsaRecords * static_cast<int64_t>(reader->GetRecordSize()));
  reader->Close();
}
BENCHMARK(BM_CsaSequentialRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
