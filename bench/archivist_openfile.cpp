// The open-from-catalogue dialog's file list for a patient with 1,000 master recordings on 5 volumes, on the
// embedded catalogue and (when QM_TEST_PGCLUSTER names a running cluster) on PostgreSQL: one refill of the
// list per iteration, which reads the patient's rows and looks up each row's volume.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "archivist/catalog/ado/kvdbaseini.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/patient.h"
#include "archivist/catalog/rights/permissions.h"
#include "archivist/storage/catalogfiledlgs.h"
#include "benchcatalogue.h"
#include "commons/commonsutil.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/base/privateprofile.h"
#include "platform/base/registry.h"
#include "platform/base/sysinfo.h"
#include "platform/ui/testdriver.h"
#include "testsupport/childprocess.h"

namespace {

constexpr int kVolumes = 5;
constexpr int kFiles = 1000;

// The workstation is PC7, as the embedded catalogue's true server names it.
class Pc7 : public platform::SystemInfo {
 public:
  std::string ComputerName() override { return "PC7"; }
  std::string DnsHostName() override { return "pc7"; }
};

class Probe : public CDbOpenPatientFileDlg {
 public:
  Probe() : CDbOpenPatientFileDlg("bench-patient", 0) {}
  using CDbOpenPatientFileDlg::UpdateFileInfoListBox;
};

// The share as a local folder in the platform's share table.
void MapShare(const std::string& share, const std::string& folder) {
  std::filesystem::create_directories(folder);
  HKEY key = nullptr;
  RegCreateKeyEx(HKEY_LOCAL_MACHINE, platform::kShareTableKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
  RegSetValueEx(key, share.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                static_cast<DWORD>(folder.size() + 1));
  RegCloseKey(key);
}

// The catalogue with the patient and its recordings, configured as the workstation's; false with the reason.
bool Prepare(benchcatalogue::Catalogue& c, bool pg, std::string& error) {
  const std::string database = "qm_bench_openfile";
  if (!benchcatalogue::Make(c, pg, pg ? database : "Catalog")) {
    error = c.error;
    return false;
  }
  if (pg) {
    // The dialog opens the catalogue with the catalogue's own login and checks the server's share.
    const std::string role = "Korvanta _ " + database;
    const CString password = CPermissions::GetDbPassword(("EEGSRV$" + database).c_str());
    // Through the server's own client, which keeps the case of the quoted role name.
    const std::string cluster = std::getenv("QM_TEST_PGCLUSTER");
    std::ifstream in(cluster + "/password");
    std::string admin;
    std::getline(in, admin);
    const std::string sql = "DO $$BEGIN IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = '" + role +
                            "') THEN CREATE ROLE \"" + role + "\"; END IF; END$$; ALTER ROLE \"" + role +
                            "\" LOGIN PASSWORD '" + static_cast<LPCSTR>(password) + "'; GRANT catalogue TO \"" + role +
                            "\"";
    std::string output, errors;
    if (!testsupport::RunProgram({"/usr/lib/postgresql/15/bin/psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", cluster,
                                  "-U", "catalogue", "-d", "postgres", "-c", sql},
                                 &output, &errors, {"PGPASSWORD=" + admin})
             .Succeeded()) {
      error = "the catalogue's login could not be made: " + errors;
      return false;
    }
    MapShare("EEGSRV\\" + database + "Share", c.folder / "share");
  }
  WritePrivateProfileString("Database", "DbConnectStr", pg ? ("EEGSRV$" + database).c_str() : "(local)$Catalog",
                            KvDBaseIniPath());
  WritePrivateProfileString("Database", "DbTrueServerName", pg ? "EEGSRV" : "PC7", KvDBaseIniPath());
  CPermissions::ResetProcessState();
  CKorvantaDatabase::ResetProcessState();

  CPatient patient;
  patient.SetPatientId1("bench-patient");
  CPatientSet patients(&c.db);
  if (!patients.OpenSet()) return false;
  patients.AddNew();
  if (!patients.Update(&patient)) return false;
  CString volumes[kVolumes];
  for (int v = 0; v < kVolumes; ++v)
    volumes[v] = c.db.RegisterVolume(("Archiv " + std::to_string(v + 1)).c_str(), "", CSDateTime::GetTickCount());
  CFileInfoSet files(&c.db);
  if (!files.OpenSet()) return false;
  c.db.BeginTrans();
  for (int f = 0; f < kFiles; ++f) {
    CFileInfo file;
    const std::string name = "R" + std::to_string(f);
    file.SetFileInstance(name.c_str());
    file.SetFileDescription(name.c_str());
    file.SetFileType("SIG");
    file.SetStorageStatus(1);
    file.SetFileSize(1000);
    file.SetDbOwnerId(patient.GetDbObjId());
    file.SetDbVolumeId(volumes[f % kVolumes]);
    file.SetPath(("\\ZoroVoz\\" + name + ".SIG\\" + name + ".SIG").c_str());
    files.AddNew();
    if (!files.Update(&file)) {
      c.db.Rollback();
      error = "a recording could not be stored";
      return false;
    }
  }
  c.db.CommitTrans(0);
  return true;
}

void RunOpenFileList(benchmark::State& state, bool pg) {
  Pc7 computer;
  platform::SetSystemInfo(&computer);
  // The user's folder (with "KvDBase.Ini") is the process's, kept for both engines.
  static testsupport::TempFolder user("bench-openfile-user");
  static testsupport::ScopedVariable config("XDG_CONFIG_HOME", user / "config");
  std::filesystem::create_directories(user / "config/quilmara");
  CreateDirectory(KvtGetUserPath(), nullptr);
  benchcatalogue::Catalogue c(pg ? "bench-openfile-pg" : "bench-openfile");
  std::string error;
  if (!Prepare(c, pg, error)) {
    platform::SetSystemInfo(nullptr);
    return state.SkipWithError(error.empty() ? "the catalogue could not be filled" : error.c_str());
  }
  uitest::StartToolkit();
  Probe dialog;
  int rows = 0;
  uitest::OnDialog(IDD_OPENPATIENTFILE, [&](uitest::DialogDriver& d) {
    for (auto _ : state) dialog.UpdateFileInfoListBox();
    rows = static_cast<int>(d.Items(IDC_OPENFILE_LIST).size());
    d.End(IDCANCEL);
  });
  dialog.DoModal();
  uitest::ClearScripts();
  uitest::TakeMessageBoxes();
  platform::SetSystemInfo(nullptr);
  if (rows != kFiles) return state.SkipWithError("the list was not filled");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFiles);
  state.counters["volumes"] = kVolumes;
}

void BM_OpenFileList_SQLite(benchmark::State& state) { RunOpenFileList(state, false); }
void BM_OpenFileList_PostgreSQL(benchmark::State& state) { RunOpenFileList(state, true); }
BENCHMARK(BM_OpenFileList_SQLite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpenFileList_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
