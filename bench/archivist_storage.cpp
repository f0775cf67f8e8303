// The recording family copy of the catalogue storage against the platform's plain file copy, and the cost of
// a waiting volume scan on a local volume (what every location check pays per file).
//
// The recording is a native recording written by the signal-file layer whose sample file is then grown to
// half the total size, with a video of the other half (1 GiB together; BENCH_RECORDING_MIB changes it). Both
// copies go from drive D: to drive E:, two folders of one temporary folder.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archivist/storage/diskvolume.h"
#include "archivist/storage/tools.h"
#include "baseline_ratio.h"
#include "benchrecording.h"
#include "bedrock/assertion.h"
#include "bedrock/worktools/folders.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/base/registry.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"

namespace {

namespace fs = std::filesystem;

class Volumes {
 public:
  Volumes() {
    fs::create_directories(m_temp / "d/ZoroVoz");
    fs::create_directories(m_temp / "e/X");
    Map("D", m_temp / "d");
    Map("E", m_temp / "e");
    std::ofstream(m_temp / "d/ZoroVoz/Volume.Inf") << "[Volume Info]\nVolume ID=1\nVolume Name=Bench\n";
    const char* mib = std::getenv("BENCH_RECORDING_MIB");
    const std::uintmax_t half = (mib ? std::strtoull(mib, nullptr, 10) : 1024) * 1024 * 1024 / 2;
    m_ok = benchrecording::MakeRecordingWithVideo("D:\\ZoroVoz\\A.SIG", m_temp / "d/ZoroVoz/A", 2 * half);
    for (const char* name : {"A.SIG", "A.STS", "A.MPG", "A.MPX"})
      m_bytes += fs::file_size(m_temp / ("d/ZoroVoz/" + std::string(name)));
  }
  bool Ok() const { return m_ok; }
  std::uintmax_t Bytes() const { return m_bytes; }

 private:
  static void Map(const char* letter, const std::string& folder) {
    HKEY key = nullptr;
    RegCreateKeyEx(HKEY_LOCAL_MACHINE, platform::kDriveTableKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    RegSetValueEx(key, letter, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                  static_cast<DWORD>(folder.size() + 1));
    RegCloseKey(key);
  }
  testsupport::TempFolder m_temp{"bench-storage"};
  testsupport::ScopedVariable m_machine{"QUILMARA_MACHINE_DIR", m_temp / "machine"};
  bool m_ok = false;
  std::uintmax_t m_bytes = 0;
};

Volumes& TheVolumes() {
  static Volumes volumes;
  return volumes;
}

void BM_SigFileCopy(benchmark::State& state) {
  Volumes& volumes = TheVolumes();
  if (!volumes.Ok()) return state.SkipWithError("the recording could not be made");
  for (auto _ : state) {
    if (!CTools::SigFileCopy("D:\\ZoroVoz\\A.SIG", "E:\\X", nullptr, nullptr, 1))
      return state.SkipWithError("the copy failed");
    state.PauseTiming();
    DeleteDirTree("E:\\X\\A.SIG");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * volumes.Bytes()));
}

// The same four files with the platform's CopyFile, into the same layout.
void BM_PlatformCopyFile(benchmark::State& state) {
  Volumes& volumes = TheVolumes();
  if (!volumes.Ok()) return state.SkipWithError("the recording could not be made");
  const char* copies[][2] = {{"D:\\ZoroVoz\\A.SIG", "E:\\X\\A.SIG\\A.SIG"},
                             {"D:\\ZoroVoz\\A.STS", "E:\\X\\A.SIG\\A.STS"},
                             {"D:\\ZoroVoz\\A.MPG", "E:\\X\\A.SIG\\DV\\DV.MPG"},
                             {"D:\\ZoroVoz\\A.MPX", "E:\\X\\A.SIG\\DV\\DV.MPX"}};
  for (auto _ : state) {
    CreateDirectory("E:\\X\\A.SIG", nullptr);
    CreateDirectory("E:\\X\\A.SIG\\DV", nullptr);
    for (const auto& copy : copies)
      if (!CopyFile(copy[0], copy[1], FALSE)) return state.SkipWithError("the copy failed");
    state.PauseTiming();
    DeleteDirTree("E:\\X\\A.SIG");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * volumes.Bytes()));
}

void BM_DiskVolumeWaiting(benchmark::State& state) {
  if (!TheVolumes().Ok()) return state.SkipWithError("the volumes could not be made");
  for (auto _ : state) {
    CDiskVolume volume("D:\\ZoroVoz\\A.SIG", 1);
    CString id;
    if (!volume.GetVolumeId(id)) return state.SkipWithError("the volume was not read");
  }
}

BENCHMARK(BM_SigFileCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PlatformCopyFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DiskVolumeWaiting)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  return bench::RunWithRatios(argc, argv, {{"BM_SigFileCopy", "BM_PlatformCopyFile"}});
}
