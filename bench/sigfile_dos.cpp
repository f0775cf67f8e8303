// Legacy DOS recordings through the recording-file factory: a header type 0 recording of 64 channels of
// 12-bit samples at 256 Hz lasting 10 minutes (2,400 records of 8,192 bytes), made once in a temporary
// folder, read from start to end; a recording of the same shape created and written; and a reader scrolling
// back and forth over 48 records, more than the 32 records its cache holds. Reported: records and megabytes
// per second.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bedrock/bedrockmodule.h"
#include "sigfilebench.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/sigrec.h"

namespace {

constexpr int kChannels = 64;
constexpr int kRate = 256;
// 600 seconds at 256 Hz are 153,600 samples per channel, or 2,400 records of 64.
constexpr int kRecords = 600 * kRate / 64;
// Each sample takes two bytes although only 12 bits are used: 64 samples of 64 channels make 8,192
// bytes.
constexpr size_t kRecordBytes = 64 * kChannels * 2;
constexpr int kScrollWindow = 48;

// The folder of the recordings, which is also the user folder (the header writer's montage file lies there).
const testsupport::TempFolder& Folder() {
  // Both statics are set up once, in this order, because the second uses the folder. Every path in
  // these benchmarks is built through this function, so the module folder is set before the first
  // recording is made.
  static testsupport::TempFolder folder("dosbench");
  static const bool prepared = [] {
    bedrock::SetModuleFolder(folder.path() + "/");
    std::filesystem::create_directory(folder / "TEMPLATE");
    return true;
  }();
  (void)prepared;
  return folder;
}

// Copies the text without its closing zero and checks no length, so the text must fit behind the
// offset. The zero-filled header ends it.
void Put(std::vector<char>& b, size_t at, const char* text) { std::copy(text, text + strlen(text), b.begin() + at); }
// Stores the low byte first: 256 becomes the bytes 0 and 1.
void Put16(std::vector<char>& b, size_t at, int v) {
  b[at] = static_cast<char>(v);
  b[at + 1] = static_cast<char>(v >> 8);
}

const std::string& Recording() {
  static const std::string path = [] {
    std::vector<char> header(256, 0);
    Put(header, 0, "Muster, Erika");
    Put(header, 62, "Mar 05, 1998");
    Put(header, 74, " 13:45:07.3");
    Put(header, 85, "OXFORD");
    Put16(header, 202, kRate);
    Put16(header, 208, 12);
    Put16(header, 230, kChannels);
    const std::string file = Folder().path() + "/LONG.EEG";
    std::ofstream out(file, std::ios::binary);
    out.write(header.data(), static_cast<std::streamsize>(header.size()));
    std::vector<char> record(kRecordBytes);
    for (int r = 0; r < kRecords; ++r) {
      // The 4,096 entries of a record run once through all 12-bit values, and each record starts
      // one higher than the one before, so neighbouring records differ.
      for (size_t e = 0; e < kRecordBytes / 2; ++e) Put16(record, 2 * e, static_cast<int>((r + e) % 4096));
      out.write(record.data(), static_cast<std::streamsize>(record.size()));
    }
    // The stream is closed as the lambda returns, so the file is complete before a benchmark opens
    // it.
    return file;
  }();
  return path;
}

// Callers pass the records handled in one iteration, not in the whole run.
void Rates(benchmark::State& state, double records) { bench::ReportRecordRates(state, records, kRecordBytes); }

// The long recording, read-only; null (the benchmark skipped) when it does not open.
CSigFile* OpenRecording(benchmark::State& state) { return bench::OpenForReading(state, Recording()); }

void SequentialRead(benchmark::State& state) {
  CSigFile* file = OpenRecording(state);
  if (!file) return;
  // One record object serves every read, so its allocation is not timed. It belongs to the caller,
  // who deletes it before closing the file.
  CRawSigRec* raw = file->CreateCompatibleRawCapturon();
  const LONG records = file->GetNumRecords();
  for (auto _ : state) {
    for (LONG r = 0; r < records; ++r) {
      file->MoveTo(r);
      file->Read(raw);
    }
    // Makes the compiler treat the record's memory as used, so that the reads count as having an
    // effect.
    benchmark::ClobberMemory();
  }
  Rates(state, records);
  delete raw;
  file->Close();
}
BENCHMARK(SequentialRead)->Unit(benchmark::kMillisecond);

void ScrollBackAndForth(benchmark::State& state) {
  CSigFile* file = OpenRecording(state);
  if (!file) return;
  CRawSigRec* raw = file->CreateCompatibleRawCapturon();
  for (auto _ : state) {
    for (LONG r = 0; r < kScrollWindow; ++r) {
      file->MoveTo(r);
      file->Read(raw);
    }
    // The way back starts with the records read last. If the cache drops the least recently used
    // record, 47 down to 16 are still held and 15 down to 0 must be loaded; the next way forward
    // finds 0 to 31 and loads 32 to 47. That makes 32 loads in 96 reads once the pattern has
    // settled.
    for (LONG r = kScrollWindow - 1; r >= 0; --r) {
      file->MoveTo(r);
      file->Read(raw);
    }
    benchmark::ClobberMemory();
  }
  Rates(state, 2.0 * kScrollWindow);
  delete raw;
  file->Close();
}
BENCHMARK(ScrollBackAndForth)->Unit(benchmark::kMicrosecond);

// Building the montage and calibration, creating the file, writing all records and closing it are
// all inside the timed loop. The model objects are made anew for each file and are not deleted
// here once Create has been given them.
void CreateAndWrite(benchmark::State& state) {
  const std::string path = Folder().path() + "/NEW.EEG";
  for (auto _ : state) {
    auto* montage = new CPhysicalMontage;
    CRecordingMontage* recording = montage->CreateRecordingMontage();
    recording->SetBaseFrequency(kRate);
    // The reference electrode comes first, since each channel below names it.
    montage->AddElectrode("ref", CPhysicalMontage::GetStdElecPosition("Cz"));
    for (int c = 0; c < kChannels; ++c) {
      const std::string name = "E" + std::to_string(c + 1);
      montage->AddElectrode(name.c_str(), CPhysicalMontage::GetStdElecPosition("Cz"));
      recording->AddChannel(name.c_str(), "ref", 1, 1, kRate, 0, 0, "");
    }
    // One step of the raw value is 0.000001 in physical units: 2047 stands for 0.002047.
    auto* calibration = new CCalibration(kChannels, -2048, -0.002048f, 2047, 0.002047f, kRate);
    for (int c = 0; c < kChannels; ++c) calibration->SetCalibFromGain(c, 1.0, 0.0, 1);
    LONG code = 0;
    CSigFile* file = CSigFile::Create(path.c_str(), new CFileHeader("Bench", "", 1, CSDateTime(2024, 3, 10, 8, 0, 0, 0)),
                                      new CPatientInfo, montage, calibration, 2, &code);
    if (!file) {
      state.SkipWithError("the recording cannot be created");
      return;
    }
    CRawSigRec* raw = file->CreateCompatibleRawCapturon();
    // The values stay within the 12-bit range of the calibration: the last sample of the last
    // channel is 63 * 31 + 63 = 2016, which wraps to 16. The record is filled once and written
    // unchanged 2,400 times.
    for (UINT c = 0; c < raw->GetNumChannels(); ++c)
      for (UINT i = 0; i < raw->GetNumSamples(c); ++i) raw->SetAt(c, i, static_cast<short>(c * 31 + i) % 2000);
    for (LONG r = 0; r < kRecords; ++r) {
      file->MoveTo(r);
      file->Write(raw);
    }
    delete raw;
    file->Close();
  }
  Rates(state, kRecords);
}
BENCHMARK(CreateAndWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
