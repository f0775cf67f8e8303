// The native recording: reading through the record cache, paging back and forth, appending, rewriting the
// status archive and opening a recording with many events.
//
// The recording of the read benchmarks has 128 channels at 1,024 Hz (records of 64 samples, 16,392 bytes,
// 16 per second) and lasts 2 minutes (about 31 MB); it is made once in a temporary folder.
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "baseline_ratio.h"
#include "bedrock/assertion.h"
#include "platform/base/file.h"
#include "wavestore/files/cachedwo.h"
#include "wavestore/files/sigcodec.h"
#include "wavestore/files/stdsigfi.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "testsupport/tempfolder.h"

namespace {

constexpr UINT kChannels = 128;
constexpr UINT kRate = 1024;
constexpr LONG kSeconds = 120;
constexpr LONG kRecordsPerSecond = kRate / 64;

// The temporary folder is made at the first call and shared by all benchmarks of the program, so a
// recording made by one can be reused by another.
const std::string& Folder() {
  static testsupport::TempFolder folder("wsbench");
  return folder.path();
}

// Creates a recording whose channels E1, E2 and so on all run at kRate, and returns it open; the
// caller appends records and must close it. The electrodes are added in a loop of their own before
// the channels that refer to them by name.
CStdSigFile* NewRecording(const std::string& name, UINT channels) {
  auto* physical = new CPhysicalMontage;
  CRecordingMontage* recording = physical->CreateRecordingMontage();
  for (UINT c = 0; c < channels; ++c) {
    CString electrode;
    electrode.Format("E%u", c + 1);
    physical->AddElectrode(electrode, CPolar3D());
  }
  recording->SetBaseFrequency(kRate);
  for (UINT c = 0; c < channels; ++c) {
    CString electrode;
    electrode.Format("E%u", c + 1);
    recording->AddChannel(electrode, "", 1, 1, kRate, 0, 0, "");
  }
  // The full 16-bit range is mapped in steps of 0.0000001: 32767 stands for 0.0032767.
  auto* calibration = new CCalibration(channels, -32768, -0.0032768f, 32767, 0.0032767f, kRate);
  for (UINT c = 0; c < channels; ++c) calibration->SetCalibFromGain(c, 1.0, 0.0, 1);
  std::string path = Folder() + "/" + name;
  return CStdSigFile::Create(path.c_str(), new CFileHeader, new CPatientInfo, physical, calibration, nullptr);
}

// Adds records at the end by moving to the index one past the last record and writing there. The
// count is asked for again in each turn, so the function also continues a recording that already
// holds records. It overwrites the caller's record object.
void Append(CStdSigFile* file, CRawSigRec* record, LONG count) {
  for (LONG n = 0; n < count; ++n) {
    LONG r = file->GetNumRecords();
    // The sine runs on over record borders because its phase counts samples from the start of the
    // recording: record 1 begins at sample 64, where record 0 stopped at 63. Each channel is
    // shifted by one radian against the one before, and the amplitude of 1000 fits a short.
    for (UINT c = 0; c < record->GetNumChannels(); ++c)
      for (UINT i = 0; i < record->GetNumSamples(c); ++i)
        record->SetAt(c, i, static_cast<short>(1000 * std::sin(0.01 * (r * 64 + i) + c)));
    file->MoveTo(r);
    file->Write(record);
  }
}

// The 2-minute recording of the read benchmarks.
const std::string& LongRecording() {
  // Runs at the first call only. The benchmarks ask for the path before their timing loops, so
  // making the file is not measured.
  static std::string path = [] {
    CStdSigFile* file = NewRecording("long.sig", kChannels);
    CRawSigRec* record = file->CreateCompatibleRawCapturon();
    Append(file, record, kSeconds * kRecordsPerSecond);
    delete record;
    file->Close();
    return Folder() + "/long.sig";
  }();
  return path;
}

// A recording of two channels carrying the given number of annotations.
std::string RecordingWithEvents(int events) {
  std::string name = "events" + std::to_string(events) + ".sig";
  std::string path = Folder() + "/" + name;
  // The library calls a benchmark function several times while it looks for a suitable number of
  // iterations. The status file found here shows that the recording was already made, so it is not
  // built again.
  if (std::filesystem::exists(Folder() + "/EVENTS" + std::to_string(events) + ".STS")) return path;
  CStdSigFile* file = NewRecording(name, 2);
  CRawSigRec* record = file->CreateCompatibleRawCapturon();
  // Sixteen records are one second of signal, enough for a recording whose weight lies in its
  // events.
  Append(file, record, 16);
  delete record;
  auto* group = new CStatusGroup("99E65CBA-9E82-417A-90A7-B398116464A2", "Annotation", "", 3, 0, 0,
                                 static_cast<UINT>(-1), "", 0, 7, 1, 0);
  // The group is added before its items, each of which is made with a pointer to it.
  file->AddGroup(group);
  for (int e = 0; e < events; ++e)
    file->AddStatusItem(new CStatusItem(group, e, CSDateTime(), e, CSDateTime(), "", "Ereignis", "", 0, 1));
  file->Close();
  return path;
}

// The body of both read benchmarks: calibrated chooses whether records are read as formatted
// values or as raw ones. Both record objects are made in either case, outside the timing.
void SequentialRead(benchmark::State& state, bool calibrated) {
  CStdSigFile* file = CStdSigFile::Open(LongRecording().c_str(), 1, nullptr);
  CRawSigRec* raw = file->CreateCompatibleRawCapturon();
  CFmtSigRec* fmt = file->CreateCompatibleFmtCapturon();
  const LONG records = file->GetNumRecords();
  for (auto _ : state) {
    for (LONG r = 0; r < records; ++r) {
      file->MoveTo(r);
      if (calibrated)
        file->Read(fmt);
      else
        file->Read(raw);
    }
    benchmark::ClobberMemory();
  }
  // The record size is asked of the open file, so this must come before Close. The rate is in
  // stored bytes, while the counter below is in samples, 128 * 64 = 8,192 to a record.
  state.SetBytesProcessed(state.iterations() * records * file->GetSigCoDec()->GetCompRecSize());
  state.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * records * kChannels * 64, benchmark::Counter::kIsRate);
  delete raw;
  delete fmt;
  file->Close();
}

void BM_SequentialReadRaw(benchmark::State& state) { SequentialRead(state, false); }

// The baseline of the raw read: the same bytes read from the page cache record by record into one buffer,
// with nothing else done.
void BM_ReadBaseline(benchmark::State& state) {
  // The recording is opened only to learn the size and number of its records, and closed before
  // the timing. The plain reads then cover as many bytes as the raw read reports: 1,920 records of
  // 16,392 bytes, 31,472,640 in all.
  CStdSigFile* file = CStdSigFile::Open(LongRecording().c_str(), 1, nullptr);
  const UINT size = file->GetSigCoDec()->GetCompRecSize();
  const LONG records = file->GetNumRecords();
  file->Close();
  std::string samples = LongRecording();
  CFile data(samples.c_str(), CFile::modeRead | CFile::shareDenyNone);
  std::vector<BYTE> buffer(size);
  for (auto _ : state) {
    // Without going back to the start, every iteration after the first would read at the end of
    // the data and get nothing.
    data.SeekToBegin();
    for (LONG r = 0; r < records; ++r) data.Read(buffer.data(), size);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * records * size);
}
void BM_SequentialReadCalibrated(benchmark::State& state) { SequentialRead(state, true); }

// Counts what an LRU cache of the same size as the record cache would load for the same lookups.
class CountingCache : public CCacheDWordToOb {
 public:
  CountingCache() : CCacheDWordToOb(CStdSigFile::kCacheSize, RUNTIME_CLASS(CByteArray)) {}
  // Reports success without filling the entry, because only the number of loads matters here.
  int Load(DWORD, CObject*) override {
    ++loads;
    return 1;
  }
  long loads = 0;
};

// The reader pages 10 s forward, back one, forward two...: pages 0 1 0 1 2 1 2 3 2 ...
void BM_PageJump(benchmark::State& state) {
  CStdSigFile* file = CStdSigFile::Open(LongRecording().c_str(), 1, nullptr);
  CFmtSigRec* fmt = file->CreateCompatibleFmtCapturon();
  const LONG page = 10 * kRecordsPerSecond;
  // The 1,920 records make 12 pages of 160. The loop below stops at the last page that has a
  // successor, so one iteration shows 11 * 3 = 33 pages and makes 5,280 lookups.
  const LONG pages = file->GetNumRecords() / page;
  // Lives as long as the open file, so that it keeps its contents from one iteration to the next
  // as the reader's cache can.
  CountingCache replica;
  long lookups = 0;
  long pagesRead = 0;
  for (auto _ : state) {
    for (LONG p = 0; p + 1 < pages; ++p) {
      for (LONG shown : {p, p + 1, p}) {
        for (LONG r = shown * page; r < (shown + 1) * page; ++r) {
          file->MoveTo(r);
          file->Read(fmt);
          CObject* entry = nullptr;
          // Repeats the read's record number on the replica, in the same order. The entry itself
          // is not used, and the small cost of this lookup is part of the measured time.
          replica.LookUp(static_cast<DWORD>(r), entry, FALSE);
          ++lookups;
        }
        ++pagesRead;
      }
    }
  }
  state.counters["pages"] = benchmark::Counter(static_cast<double>(pagesRead), benchmark::Counter::kIsRate);
  // For example, 1,920 loads in 5,280 lookups give 0.64. The test avoids a division by zero when
  // the recording has fewer than two pages.
  state.counters["hit_ratio"] = lookups ? 1.0 - static_cast<double>(replica.loads) / lookups : 0;
  // The lookups were already counted over all iterations, so they are not multiplied by the
  // iterations again.
  state.SetBytesProcessed(static_cast<int64_t>(lookups) * file->GetSigCoDec()->GetCompRecSize());
  delete fmt;
  file->Close();
}

// Recording 128 channels: one minute of records appended and closed.
void BM_Append(benchmark::State& state) {
  // One minute is 60 * 16 = 960 records. Creating the recording and computing its sine values are
  // timed together with the writing.
  const LONG records = 60 * kRecordsPerSecond;
  int round = 0;
  UINT recordSize = 0;
  for (auto _ : state) {
    // The names alternate between append0 and append1, so a long run does not fill the disk with
    // recordings of some 16 MB each.
    std::string name = "append" + std::to_string(round++ % 2) + ".sig";
    CStdSigFile* file = NewRecording(name, kChannels);
    CRawSigRec* record = file->CreateCompatibleRawCapturon();
    // Kept in a variable because the file is closed by the time the byte rate is worked out.
    recordSize = file->GetSigCoDec()->GetCompRecSize();
    Append(file, record, records);
    delete record;
    file->Close();
  }
  state.SetBytesProcessed(state.iterations() * records * recordSize);
}

// A flush that rewrites the status archive of a recording with that many events.
void BM_FlushWithEvents(benchmark::State& state) {
  std::string path = RecordingWithEvents(static_cast<int>(state.range(0)));
  // The flush writes, so this passes 0 where the benchmarks that only read pass 1.
  CStdSigFile* file = CStdSigFile::Open(path.c_str(), 0, nullptr);
  for (auto _ : state) {
    // Marks the recording as changed before each flush, so that every iteration has something to
    // write and not just the first.
    file->SetChanged();
    file->Flush();
  }
  file->Close();
}

// Opening and closing are timed together, since each iteration needs a newly opened file.
void BM_OpenWithEvents(benchmark::State& state) {
  std::string path = RecordingWithEvents(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    CStdSigFile* file = CStdSigFile::Open(path.c_str(), 1, nullptr);
    benchmark::DoNotOptimize(file);
    file->Close();
  }
}

int SilentReport(const char*, LONG, BOOL) { return 0; }
// The hook is set while this constant is initialised, before main runs a benchmark. The comma
// discards the result of the call and leaves true; the value itself is not read.
const bool kSilent = (KvtSetAssertHook(&SilentReport), true);

}  // namespace

BENCHMARK(BM_SequentialReadRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialReadCalibrated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageJump)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Append)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlushWithEvents)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenWithEvents)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
int main(int argc, char** argv) {
  // The two names must match the functions registered above, so renaming either benchmark means
  // changing it here as well.
  return bench::RunWithRatios(argc, argv, {{"BM_SequentialReadRaw", "BM_ReadBaseline"}});
}
