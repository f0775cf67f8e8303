// Nihon Kohden recordings through the recording-file factory: an EEG-2100 recording of 64 channels at
// 1,000 Hz lasting one hour (56,250 records of 8,320 stored bytes, about 470 MB), made once in a temporary
// folder and read with the low-cut filter on ("Low Level Filter" of the user's "nkfile.ini"): from start to
// end, and as pages of 20 seconds at random places, each with the records that warm its filter up.
// Reported: records and megabytes per second, and pages per second.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bedrock/bedrockmodule.h"
#include "sigfilebench.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/sigrec.h"

namespace {

constexpr int kChannels = 64;
constexpr int kRate = 1000;
constexpr int kTenthsOfASecond = 36000;
constexpr int kRecords = kTenthsOfASecond / 10 * kRate / 64;
constexpr size_t kRecordBytes = 2 * 64 * (kChannels + 1);
constexpr int kPageRecords = (20 * kRate + 63) / 64;

void Put(std::vector<char>& b, size_t at, const std::string& text) { std::copy(text.begin(), text.end(), b.begin() + at); }
void Put16(std::vector<char>& b, size_t at, unsigned v) {
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}
void Put32(std::vector<char>& b, size_t at, unsigned v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}

// The folder of the recording, which is also the user folder ("nkfile.ini" switches the filter on).
const testsupport::TempFolder& Folder() {
  static testsupport::TempFolder folder("nkbench");
  static const bool prepared = [] {
    bedrock::SetModuleFolder(folder.path() + "/");
    std::filesystem::create_directory(folder / "TEMPLATE");
    std::ofstream(folder.path() + "/TEMPLATE/nkfile.ini", std::ios::binary)
        << "[Nihon Kohden Initialization]\r\nLow Level Filter=1\r\n";
    return true;
  }();
  (void)prepared;
  return folder;
}

// Device block, control block at 1024 with one data block at 1200, the records behind its head.
const std::string& Recording() {
  static const std::string path = [] {
    std::vector<char> head(1200 + 39 + 10 * kChannels, 0);
    Put(head, 0, "EEG-2100");
    Put(head, 64, "19980305");
    Put(head, 72, "134507");
    Put(head, 79, "Muster Erika");
    Put32(head, 146, 1024);
    head[1024 + 17] = 1;
    Put32(head, 1024 + 18, 1200);
    head[1200 + 20] = 0x98;
    head[1200 + 21] = 0x03;
    head[1200 + 22] = 0x05;
    head[1200 + 23] = 0x13;
    head[1200 + 24] = 0x45;
    head[1200 + 25] = 0x07;
    Put16(head, 1200 + 26, 0xC3E8);
    Put32(head, 1200 + 28, kTenthsOfASecond);
    head[1200 + 38] = static_cast<char>(kChannels);
    // Codes 0 to 36 and 74, 75 are filtered EEG channels; the rest are DC inputs.
    for (int c = 0; c < kChannels; ++c) Put16(head, 1200 + 39 + 10 * c, static_cast<unsigned>(c < 37 ? c : 42 + c - 37));
    const std::string file = Folder().path() + "/HOUR.EEG";
    std::ofstream out(file, std::ios::binary);
    out.write(head.data(), static_cast<std::streamsize>(head.size()));
    std::vector<char> record(kRecordBytes);
    for (int r = 0; r < kRecords; ++r) {
      for (size_t w = 0; w < kRecordBytes / 2; ++w) Put16(record, 2 * w, static_cast<unsigned>(32768 + (r * 7 + w) % 2000));
      out.write(record.data(), static_cast<std::streamsize>(record.size()));
    }
    return file;
  }();
  return path;
}

CSigFile* OpenRecording(benchmark::State& state) { return bench::OpenForReading(state, Recording()); }

void SequentialRead(benchmark::State& state) {
  CSigFile* file = OpenRecording(state);
  if (!file) return;
  CFmtSigRec* record = file->CreateCompatibleFmtCapturon();
  const LONG records = file->GetNumRecords();
  for (auto _ : state) {
    for (LONG r = 0; r < records; ++r) {
      file->MoveTo(r);
      file->Read(record);
    }
    benchmark::ClobberMemory();
  }
  bench::ReportRecordRates(state, records, static_cast<double>(kRecordBytes));
  delete record;
  file->Close();
}
BENCHMARK(SequentialRead)->Unit(benchmark::kMillisecond)->Iterations(2);

void RandomPages(benchmark::State& state) {
  CSigFile* file = OpenRecording(state);
  if (!file) return;
  CFmtSigRec* record = file->CreateCompatibleFmtCapturon();
  std::mt19937 random(4711);
  std::uniform_int_distribution<LONG> start(1, file->GetNumRecords() - kPageRecords);
  for (auto _ : state) {
    // The page's first read jumps, and so warms the filter up over the records before it.
    const LONG first = start(random);
    for (LONG r = first; r < first + kPageRecords; ++r) {
      file->MoveTo(r);
      file->Read(record);
    }
    benchmark::ClobberMemory();
  }
  state.counters["pages/s"] = benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate);
  delete record;
  file->Close();
}
BENCHMARK(RandomPages)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
