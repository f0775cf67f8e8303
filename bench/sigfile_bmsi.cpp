// BMSI recordings read through the recording-file factory: a type-11 recording (delta blocks) of 128
// channels at 1,000 Hz (blocks of 200 samples in 25,800 bytes) lasting 2 minutes, made once in a temporary
// folder. Reported: records per second, and the block reads per record (records of 64 samples span one or
// two blocks).
#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "sigfilebench.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/sigrec.h"

namespace {

constexpr int kChannels = 128;
constexpr int kRate = 1000;
constexpr int kSeconds = 120;
constexpr int kBlockSamples = kRate / 5;
constexpr size_t kHeaderSize = 796;

void Put16(std::vector<unsigned char>& b, size_t at, int v) {
  b[at] = static_cast<unsigned char>(v);
  b[at + 1] = static_cast<unsigned char>(v >> 8);
}

// The ".EEG": the first 256 bytes, the embedded protocol structure (version 6), then the blocks.
const std::string& Recording() {
  static testsupport::TempFolder folder("bmsibench");
  static std::string path = [] {
    std::vector<unsigned char> header(kHeaderSize, 0);
    const char date[] = "7-Jan-1998", time[] = "10:00:00";
    std::copy(date, date + sizeof date - 1, header.begin() + 62);
    std::copy(time, time + sizeof time - 1, header.begin() + 74);
    header[60] = header[256] = 'A';
    header[61] = header[257] = 'B';
    header[85] = 11;
    Put16(header, 202, kRate);
    Put16(header, 230, kChannels);
    header[256 + 26] = kChannels;
    for (int c = 0; c < kChannels; ++c) {
      const std::string label = "E" + std::to_string(c + 1);
      std::copy(label.begin(), label.end(), header.begin() + 256 + 28 + 4 * c);
    }
    std::string file = folder.path() + "/LONG.EEG";
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(header.data()), static_cast<std::streamsize>(header.size()));
    std::vector<unsigned char> block(static_cast<size_t>(kChannels) * (kBlockSamples + 1));
    for (int b = 0; b < kSeconds * 5; ++b) {
      for (int c = 0; c < kChannels; ++c) Put16(block, 2 * static_cast<size_t>(c), 512 + (b + c) % 100);
      for (int j = 1; j < kBlockSamples; ++j)
        for (int c = 0; c < kChannels; ++c)
          block[static_cast<size_t>(kChannels) * (j + 1) + c] = static_cast<unsigned char>((j + c) % 5 - 2);
      out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    }
    return file;
  }();
  return path;
}

void SequentialRead(benchmark::State& state) {
  CSigFile* file = bench::OpenForReading(state, Recording());
  if (!file) return;
  CRawSigRec* raw = file->CreateCompatibleRawCapturon();
  const LONG records = file->GetNumRecords();
  for (auto _ : state) {
    for (LONG r = 0; r < records; ++r) {
      file->MoveTo(r);
      file->Read(raw);
    }
    benchmark::ClobberMemory();
  }
  // Blocks a record spans: from the block of its first sample to the block of its last.
  double reads = 0;
  for (LONG r = 0; r < records; ++r) reads += (r * 64 + 63) / kBlockSamples - r * 64 / kBlockSamples + 1;
  state.counters["records/s"] = benchmark::Counter(static_cast<double>(records), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["reads/record"] = reads / records;
  delete raw;
  file->Close();
}
BENCHMARK(SequentialRead)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
