// The compressed spectral array factory as the review program's spectral-file creation drives it: every
// record of a recording appended, every spectrum retrieved. A day of 32 channels at 256 Hz (4 s FFT at
// 50 % overlap, epochs of 8 s every 8 s, and of 12 s every 4 s) and an hour of 128 channels at 1,024 Hz
// (0.5 s FFT at 50 % overlap, epochs of 8 s every 8 s: a spectrum record holds at most 65,535 values), against each epoch's FFT windows transformed and
// averaged directly (CFftFactory::Transform and CSpecRec) from the same records. The records cycle through
// a pool of distinct ones, their times set as they are handed over. The counter "other_bytes" is what was
// allocated beyond the FFT records themselves (one per window) from the first spectrum on, when every
// buffer has its shape; it must stay 0.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "baseline_ratio.h"
#include "testsupport/allocationprobe.h"
#include "wavestore/files/fft.h"
#include "wavestore/files/powerrec.h"
#include "workbench/csa/csafactory.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/sigrec.h"

namespace {

constexpr long kPool = 64;
const CSDateTime kStart(2023, 6, 1, 21, 0, 0, 0);

struct Setup {
  UINT base;
  UINT channels;
  double seconds;
  double fftEpoch, fftRestart, csaEpoch, csaInterval;
};

// benchmark argument -> set-up
const Setup kSetups[] = {
    {256, 32, 86400, 4, 2, 8, 8},
    {256, 32, 86400, 4, 2, 12, 4},
    {1024, 128, 3600, 0.5, 0.25, 8, 8},
};

// The recording: "C<c>" against "Ref" at the base frequency, 64 samples per record, and a pool of records
// of three sines per channel.
struct Recording {
  CPhysicalMontage physical{"Spektrum", 0};
  CRecordingMontage* montage = nullptr;
  std::vector<std::unique_ptr<CFmtSigRec>> pool;
  std::vector<UINT> channels;
  double recordDuration = 0;
  long records = 0;

  explicit Recording(const Setup& s) {
    physical.AddElectrode("Ref", CPhysicalMontage::GetStdElecPosition("Cz"));
    montage = physical.CreateRecordingMontage();
    montage->SetBaseFrequency(s.base);
    for (UINT c = 0; c < s.channels; ++c) {
      const CString name = ("C" + std::to_string(c)).c_str();
      physical.AddElectrode(name, CPhysicalMontage::GetStdElecPosition("Cz"));
      montage->AddChannel(name, "Ref", 1, 1, s.base, 0, 1, "");
      channels.push_back(c);
    }
    recordDuration = 64.0 / s.base;
    records = static_cast<long>(s.seconds / recordDuration + 0.5);
    for (long r = 0; r < kPool; ++r) {
      auto record = std::make_unique<CFmtSigRec>(s.channels, 64);
      for (UINT c = 0; c < s.channels; ++c) {
        for (UINT i = 0; i < 64; ++i) {
          const double t = (r * 64 + i) / static_cast<double>(s.base);
          record->SetAt(c, i, static_cast<float>((20.0 + c) * std::sin(2 * M_PI * (1.5 + 0.37 * c) * t + 0.1 * c) +
                                                 5 * std::sin(2 * M_PI * (11.0 + c % 7) * t + 1.0) +
                                                 2 * std::sin(2 * M_PI * 33.3 * t + 0.5 * c)));
        }
      }
      pool.push_back(std::move(record));
    }
  }

  CFmtSigRec* At(long r) const {
    CFmtSigRec* record = pool[static_cast<size_t>(r % kPool)].get();
    record->SetTime(kStart + CSTimeSpan(r * recordDuration));
    return record;
  }
};

const Recording& RecordingFor(size_t index) {
  static std::unique_ptr<Recording> recordings[std::size(kSetups)];
  if (!recordings[index]) recordings[index] = std::make_unique<Recording>(kSetups[index]);
  return *recordings[index];
}

// The windows of one epoch.
long WindowsPerEpoch(const Setup& s) {
  return static_cast<long>(std::floor((s.csaEpoch - s.fftEpoch) / s.fftRestart + 1e-9)) + 1;
}

// The FFT factory of the set-up's windows (mean removal, Hanning taper).
std::unique_ptr<CFftFactory> FftFactory(const Setup& s, const Recording& recording) {
  auto fft = std::make_unique<CFftFactory>(s.fftEpoch, 1, 2);
  for (UINT c : recording.channels) fft->AddChannel(c, s.base);
  return fft;
}

void BM_CsaFactory(benchmark::State& state) {
  const auto index = static_cast<size_t>(state.range(0));
  const Setup& s = kSetups[index];
  const Recording& recording = RecordingFor(index);

  // What one FFT record takes.
  size_t perFft = 0;
  {
    const std::unique_ptr<CFftFactory> layout = FftFactory(s, recording);
    testsupport::AllocationProbe probe;
    delete layout->CreateCompatibleFftRec();
    perFft = probe.Tally().totalBytes;
  }

  long spectra = 0, counted = 0;
  size_t allocated = 0;
  for (auto _ : state) {
    CCsaFactory factory(s.fftEpoch, s.fftRestart, 1, 2, s.csaEpoch, s.csaInterval, recording.montage,
                        static_cast<UINT>(recording.channels.size()), recording.channels.data());
    std::unique_ptr<CSpecRec> spectrum(factory.CreateCompatibleSpecRec());
    factory.NewSection(0, -1);
    spectra = 0;
    counted = 0;
    std::optional<testsupport::AllocationProbe> probe;
    for (long r = 0; r < recording.records; ++r) {
      factory.Append(recording.At(r));
      if (!factory.Retrieve(spectrum.get())) continue;
      ++spectra;
      if (probe) ++counted;
      else probe.emplace();
    }
    allocated = probe ? probe->Tally().totalBytes : 0;
    factory.EndSection();
    benchmark::DoNotOptimize(spectrum->GetValues());
  }
  state.counters["spectra"] = static_cast<double>(spectra);
  state.counters["other_bytes"] =
      static_cast<double>(allocated) - static_cast<double>(counted * WindowsPerEpoch(s)) * static_cast<double>(perFft);
}

void BM_DirectFft(benchmark::State& state) {
  const auto index = static_cast<size_t>(state.range(0));
  const Setup& s = kSetups[index];
  const Recording& recording = RecordingFor(index);
  const std::unique_ptr<CFftFactory> fftFactory = FftFactory(s, recording);
  CFftFactory& fft = *fftFactory;
  std::unique_ptr<CFftRec> window(fft.CreateCompatibleFftRec());
  std::vector<WORD> bins(recording.channels.size(), static_cast<WORD>(s.base / 2 * s.fftEpoch + 0.5));
  CSpecRec result(static_cast<float>(1 / s.fftEpoch), static_cast<UINT>(bins.size()), bins.data());
  CSpecRec power(static_cast<float>(1 / s.fftEpoch), static_cast<UINT>(bins.size()), bins.data());
  const long windows = WindowsPerEpoch(s);
  const long span = static_cast<long>(std::ceil(s.fftEpoch / recording.recordDuration)) + 1;
  std::vector<CFmtSigRec*> pointers(static_cast<size_t>(span));
  long spectra = 0;
  for (auto _ : state) {
    spectra = 0;
    const double seconds = recording.records * recording.recordDuration;
    for (double t = 0; t + s.csaEpoch <= seconds + 1e-9; t += s.csaInterval, ++spectra) {
      for (long w = 0; w < windows; ++w) {
        const double start = t + w * s.fftRestart;
        const long first = static_cast<long>(std::floor(start / recording.recordDuration + 1e-9));
        for (long k = 0; k < span; ++k) pointers[static_cast<size_t>(k)] = recording.At(first + k);
        fft.Transform(start - first * recording.recordDuration, pointers.data(), *window);
        if (w == 0) {
          result.Transform(*window);
          result += result;
        } else {
          power.Transform(*window);
          result += power;
          result += power;
        }
      }
      result /= static_cast<float>(windows);
      benchmark::DoNotOptimize(result.GetValues());
    }
  }
  state.counters["spectra"] = static_cast<double>(spectra);
}

BENCHMARK(BM_CsaFactory)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_DirectFft)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunWithRatios(argc, argv, {{"BM_CsaFactory", "BM_DirectFft"}}); }
