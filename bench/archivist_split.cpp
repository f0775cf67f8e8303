// The split of a recording into parts of a number of hours (CTools::SplitFile) against the platform's
// CopyFile of the same sample file: the split reads and writes every record once, so the copy is its limit
// (the figure to reach is half the copy's rate), and against the same copy brought to the disk, as the
// split's parts are. And the plan of the parts alone for a recording of many sections and events.
//
// The long recording has 32 channels at 256 Hz in one section of 24 hours (BENCH_SPLIT_HOURS changes it),
// written once through the signal-file layer (1.4 GB; about half a minute), and is split into parts of 2
// hours on the same drive. The sectioned recording has 10,000 sections of one record at 1 channel, spread
// over 48 hours, and 100,000 events; its plan in parts of 2 hours has 24 parts.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "archivist/storage/splitplan.h"
#include "archivist/storage/tools.h"
#include "baseline_ratio.h"
#include "bedrock/assertion.h"
#include "bedrock/worktools/folders.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/base/registry.h"
#include "platform/base/winfile.h"
#include "platform/ui/testdriver.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/ptntinfo.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/sigrec.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

namespace fs = std::filesystem;

constexpr char kLong[] = "D:\\ZoroVoz\\DAY.SIG";
constexpr char kSectioned[] = "D:\\ZoroVoz\\SECTIONS.SIG";
constexpr char kBase[] = "D:\\ZoroVoz\\PART";

// Writes a recording of `channels` channels at `rate` Hz: the given sections (clock offset in seconds,
// records), each beginning with a recording start, and `events` instant annotations spread over the samples.
bool WriteRecording(LPCSTR path, UINT channels, UINT rate, const std::vector<std::pair<double, LONG>>& sections,
                    LONG events) {
  CSDateTime created;
  created.Set(2021, 3, 4, 22, 0, 0, 0);
  auto* montage = new CPhysicalMontage("Bench", 0);
  CRecordingMontage* recording = montage->CreateRecordingMontage();
  recording->SetBaseFrequency(static_cast<WORD>(rate));
  for (UINT c = 0; c < channels; ++c) {
    const CString name = "E" + CString(std::to_string(c + 1).c_str());
    montage->AddElectrode(name, CPhysicalMontage::GetStdElecPosition("Cz"));
    recording->AddChannel(name, "", 1, 1, rate, 0, 1, "");
  }
  LONG error = 0;
  CSigFile* file = CSigFile::Create(path, new CFileHeader("Bench", "Klinik", 1, created), new CPatientInfo, montage,
                                    new CCalibration(channels, -2048, -0.5f, 2047, 0.5f, double(rate)), 1, &error);
  if (!file) return false;
  const UINT none = static_cast<UINT>(-1);
  auto* start = new CStatusGroup(StsGroupId::kRecordingStart, "Start", "", 0, 0, 0, none, "", 0, 0, 1, 0);
  auto* section = new CStatusGroup(StsGroupId::kSampleSection, "Abschnitt", "", 1, 0, 1, none, "", 0, 0, 1, 0);
  auto* note = new CStatusGroup(StsGroupId::kAnnotation, "Notiz", "", 3, 0, 0, none, "", 0, 0, 1, 0);
  file->AddGroup(start);
  file->AddGroup(section);
  file->AddGroup(note);
  const LONG perRecord = static_cast<LONG>(file->GetSamplesRecord());
  LONG records = 0;
  std::vector<std::pair<LONG, CSDateTime>> firsts;  // first sample and its time, per section
  for (const auto& [offset, count] : sections) {
    const LONG first = records * perRecord;
    const LONG last = (records + count) * perRecord - 1;
    const CSDateTime begin = created + CSTimeSpan(offset);
    firsts.push_back({first, begin});
    file->AddStatusItem(new CStatusItem(section, first, begin, last, begin + CSTimeSpan(double(last - first) / rate),
                                        "", "", "", 0, 1));
    // Each section begins with a start (the status file rebuilds the sample sections from the starts).
    file->AddStatusItem(new CStatusItem(start, first, begin, first, begin, "", "", "", 0, 1));
    records += count;
  }
  const LONG samples = records * perRecord;
  size_t s = 0;
  for (LONG e = 0; e < events; ++e) {
    const LONG sample = static_cast<LONG>((static_cast<long long>(e) * samples) / events);
    while (s + 1 < firsts.size() && firsts[s + 1].first <= sample) ++s;
    const CSDateTime time = firsts[s].second + CSTimeSpan(double(sample - firsts[s].first) / rate);
    file->AddStatusItem(new CStatusItem(note, sample, time, sample, time, "", "Notiz", "", 0, 1));
  }
  std::unique_ptr<CRawSigRec> record(file->CreateCompatibleRawCapturon());
  bool written = true;
  for (LONG r = 0; r < records && written; ++r) {
    record->SetAll(static_cast<short>(r % 2000));
    file->MoveTo(r);
    written = file->Write(record.get()) == 1;
  }
  return file->Close() && written;
}

class Recordings {
 public:
  Recordings() {
    uitest::StartToolkit();
    fs::create_directories(m_temp / "d/ZoroVoz");
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, platform::kDriveTableKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    const std::string folder = m_temp / "d";
    RegSetValueEx(key, "D", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                  static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
  }
  bool Long() {
    if (m_long < 0) {
      const char* hours = std::getenv("BENCH_SPLIT_HOURS");
      const double seconds = (hours ? std::atof(hours) : 24) * 3600;
      m_long = WriteRecording(kLong, 32, 256, {{0.0, static_cast<LONG>(seconds * 256 / 64)}}, 0) ? 1 : 0;
      m_longBytes = m_long ? fs::file_size(m_temp / "d/ZoroVoz/DAY.SIG") : 0;
    }
    return m_long == 1;
  }
  bool Sectioned() {
    if (m_sectioned < 0) {
      std::vector<std::pair<double, LONG>> sections;
      for (int i = 0; i < 10000; ++i) sections.push_back({i * 48 * 3600.0 / 10000, 1});
      m_sectioned = WriteRecording(kSectioned, 1, 256, sections, 100000) ? 1 : 0;
    }
    return m_sectioned == 1;
  }
  std::uintmax_t LongBytes() const { return m_longBytes; }

 private:
  testsupport::TempFolder m_temp{"bench-split"};
  testsupport::ScopedVariable m_machine{"QUILMARA_MACHINE_DIR", m_temp / "machine"};
  int m_long = -1;
  int m_sectioned = -1;
  std::uintmax_t m_longBytes = 0;
};

Recordings& TheRecordings() {
  static Recordings recordings;
  return recordings;
}

void DeleteParts(const CStringArray& parts) {
  for (INT_PTR i = 0; i < parts.GetSize(); ++i) CTools::SigFileDelete(parts[i], 0);
}

void BM_SplitFile(benchmark::State& state) {
  Recordings& recordings = TheRecordings();
  if (!recordings.Long()) return state.SkipWithError("the recording could not be made");
  for (auto _ : state) {
    CStringArray parts;
    if (!CTools::SplitFile(kLong, kBase, &parts, nullptr, 2)) return state.SkipWithError("the split failed");
    state.PauseTiming();
    DeleteParts(parts);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * recordings.LongBytes()));
}

// The same sample file with the platform's CopyFile, onto the same drive.
void BM_PlatformCopyFile(benchmark::State& state) {
  Recordings& recordings = TheRecordings();
  if (!recordings.Long()) return state.SkipWithError("the recording could not be made");
  for (auto _ : state) {
    if (!CopyFile(kLong, "D:\\ZoroVoz\\COPY.SIG", FALSE)) return state.SkipWithError("the copy failed");
    state.PauseTiming();
    DeleteFile("D:\\ZoroVoz\\COPY.SIG");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * recordings.LongBytes()));
}

// The same copy brought to the disk before it counts as done: every part of the split is closed with its
// status written safely, which on journalling file systems waits for the part's samples to reach the disk
// too, so this is the limit of a split by the clock.
void BM_PlatformCopyFileToDisk(benchmark::State& state) {
  Recordings& recordings = TheRecordings();
  if (!recordings.Long()) return state.SkipWithError("the recording could not be made");
  for (auto _ : state) {
    if (!CopyFile(kLong, "D:\\ZoroVoz\\COPY.SIG", FALSE)) return state.SkipWithError("the copy failed");
    HANDLE copy = CreateFile("D:\\ZoroVoz\\COPY.SIG", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const bool flushed = copy != INVALID_HANDLE_VALUE && FlushFileBuffers(copy);
    if (copy != INVALID_HANDLE_VALUE) CloseHandle(copy);
    if (!flushed) return state.SkipWithError("the copy could not be flushed");
    state.PauseTiming();
    DeleteFile("D:\\ZoroVoz\\COPY.SIG");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * recordings.LongBytes()));
}

void BM_PlanOfSections(benchmark::State& state) {
  Recordings& recordings = TheRecordings();
  if (!recordings.Sectioned()) return state.SkipWithError("the recording could not be made");
  LONG error = 0;
  CSigFile* file = CSigFile::Open(kSectioned, 1, &error, 0);
  if (!file) return state.SkipWithError("the recording does not open");
  std::vector<tagFILESECTION> parts;
  for (auto _ : state) {
    if (PlanFileSections(*file, 2, parts) != SplitPlanResult::kParts) {
      file->Close();
      return state.SkipWithError("no plan");
    }
  }
  state.counters["parts"] = static_cast<double>(parts.size());
  file->Close();
}

BENCHMARK(BM_SplitFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PlatformCopyFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PlatformCopyFileToDisk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PlanOfSections)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  return bench::RunWithRatios(argc, argv, {{"BM_SplitFile", "BM_PlatformCopyFile"}, {"BM_SplitFile", "BM_PlatformCopyFileToDisk"}});
}
