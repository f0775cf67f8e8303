// The backup of one catalogued recording with its video (CTools::BackupFile: the volume checks, the copy of
// the files, the copy's row with its reports, the roles and the audit entry in one transaction) on each
// engine, beside the recording family copy of the same files without catalogue (CTools::SigFileCopy).
//
// The recording is a native recording of 1 GiB (BENCH_RECORDING_MIB changes it), half sample file, half
// video, on drive D: (volume "Quelle"); the backups go to E: (volume "Ziel"), two folders of one temporary
// folder. The PostgreSQL case uses the cluster named by QM_TEST_PGCLUSTER (as the tests start it:
// tools/pgcluster.sh start DIR) and skips itself when none is configured.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "archivist/catalog/records/fileinfo.h"
#include "archivist/storage/tools.h"
#include "baseline_ratio.h"
#include "benchcatalogue.h"
#include "benchrecording.h"
#include "bedrock/assertion.h"
#include "bedrock/worktools/folders.h"
#include "commons/commonsutil.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/base/registry.h"
#include "platform/ui/testdriver.h"

namespace {

namespace fs = std::filesystem;

using benchcatalogue::Catalogue;

// The user's settings, the drives and the program's windows in a folder of the benchmark. The drive table
// is written into the machine folder of the catalogue in use.
struct Surroundings : benchcatalogue::UserFolders {
  Surroundings() : UserFolders("bench-backup") {}
  void Mount(const CString& source, const CString& target) {
    benchcatalogue::MountVolume("D", temp / "d", std::string(source), "Quelle");
    benchcatalogue::MountVolume("E", temp / "e", std::string(target), "Ziel");
    // The storage device list names both drives, so that the source's volume is found by a scan.
    CreateDirectory(KvtGetUserPath(), nullptr);
    const CString list = CString(KvtGetUserPath()) + "Storage.Ini";
    WritePrivateProfileString("Quilmara Paths", "Total Number", "2", list);
    WritePrivateProfileString("Quilmara Paths", "Updated", "1", list);
    WritePrivateProfileString("Quilmara Paths", "1", "D:", list);
    WritePrivateProfileString("Quilmara Paths", "2", "E:", list);
    if (!recording) {
      const char* mib = std::getenv("BENCH_RECORDING_MIB");
      const std::uintmax_t bytes = (mib ? std::strtoull(mib, nullptr, 10) : 1024) * 1024 * 1024;
      recording = benchrecording::MakeRecordingWithVideo("D:\\ZoroVoz\\A.SIG", temp / "d/ZoroVoz/A", bytes) ? 1 : -1;
      for (const char* name : {"A.SIG", "A.STS", "A.MPG", "A.MPX"})
        this->bytes += fs::file_size(temp / ("d/ZoroVoz/" + std::string(name)));
    }
  }

  int recording = 0;  // 1 made, -1 failed
  std::uintmax_t bytes = 0;
};

Surroundings& TheSurroundings() {
  static Surroundings surroundings;
  return surroundings;
}

struct Prepared {
  std::unique_ptr<Catalogue> catalogue;
  CString fileId;
  CString targetVolume;
};

Prepared* Open(bool pg, benchmark::State& state) {
  // The user's settings folder first: the catalogue object reads its settings there when it is made.
  Surroundings& surroundings = TheSurroundings();
  static std::map<bool, Prepared> prepared;
  Prepared& p = prepared[pg];
  if (p.catalogue) {
    if (!p.catalogue->ok) state.SkipWithError(p.catalogue->error.c_str());
    return p.catalogue->ok ? &p : nullptr;
  }
  p.catalogue = std::make_unique<Catalogue>("bench-backup-db");
  Catalogue& c = *p.catalogue;
  if (!benchcatalogue::Make(c, pg, "qm_bench_backup")) {
    state.SkipWithError(c.error.c_str());
    return nullptr;
  }
  const CString source = c.db.RegisterVolume("Quelle", "", CSDateTime::GetTickCount());
  p.targetVolume = c.db.RegisterVolume("Ziel", "", CSDateTime::GetTickCount());
  surroundings.Mount(source, p.targetVolume);
  if (surroundings.recording < 0) {
    c.ok = false;
    c.error = "the recording could not be made";
    state.SkipWithError(c.error.c_str());
    return nullptr;
  }
  CFileInfo file;
  file.SetFileDescription("A");
  file.SetFileType("SIG");
  file.SetFileSize(static_cast<__int64>(surroundings.bytes));
  file.SetPath("\\ZoroVoz\\A.SIG");
  file.SetDbVolumeId(source);
  file.SetStorageStatus(1);
  CFileInfoSet set(&c.db);
  if (!set.OpenSet() || !set.AddNew() || !set.Update(&file)) {
    c.ok = false;
    c.error = "the recording's row could not be stored";
    state.SkipWithError(c.error.c_str());
    return nullptr;
  }
  p.fileId = file.GetDbObjId();
  c.ok = true;
  return &p;
}

void BM_BackupFile(benchmark::State& state, bool pg) {
  Prepared* p = Open(pg, state);
  if (!p) return;
  CKorvantaDatabase& db = p->catalogue->db;
  for (auto _ : state) {
    CString message;
    CString copyId;
    if (!CTools::BackupFile(&db, "E: {Ziel}", p->fileId, 1, 0, message, nullptr, p->targetVolume, &copyId)) {
      for (const uitest::ShownMessageBox& box : uitest::TakeMessageBoxes()) message += CString(" / ") + box.text;
      return state.SkipWithError(message.IsEmpty() ? "the backup failed" : static_cast<LPCSTR>(message));
    }
    state.PauseTiming();
    // The next round backs up the same master again: the copy goes, and the source is master once more.
    db.Execute("DELETE FROM FileInfo WHERE DbObjId = ?", 0, {Ado::Value(copyId)});
    db.Execute("UPDATE FileInfo SET StorageStatus = 'Master File' WHERE DbObjId = ?", 0, {Ado::Value(p->fileId)});
    DeleteDirTree("E:\\ZoroVoz\\A.SIG");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheSurroundings().bytes));
}

void BM_SigFileCopy(benchmark::State& state) {
  // The drives are mounted by the backups' catalogues; alone, this one mounts them itself.
  Prepared* p = Open(false, state);
  if (!p) return;
  for (auto _ : state) {
    if (!CTools::SigFileCopy("D:\\ZoroVoz\\A.SIG", "E:\\ZoroVoz", nullptr, nullptr, 1))
      return state.SkipWithError("the copy failed");
    state.PauseTiming();
    DeleteDirTree("E:\\ZoroVoz\\A.SIG");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * TheSurroundings().bytes));
}

BENCHMARK(BM_SigFileCopy)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_BackupFile, SQLite, false)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK_CAPTURE(BM_BackupFile, PostgreSQL, true)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  // The copy shows the wait cursor, and a message box would end unanswered instead of waiting.
  uitest::StartToolkit();
  uitest::TakeMessageBoxes();
  return bench::RunWithRatios(argc, argv,
                              {{"BM_BackupFile/SQLite", "BM_SigFileCopy"}, {"BM_BackupFile/PostgreSQL", "BM_SigFileCopy"}});
}
