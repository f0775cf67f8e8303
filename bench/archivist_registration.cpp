// Registration of a recording file from the call to its commit, on each engine: RegisterFile of a new
// folder-based file on a volume mounted as X: (its volume file read, the volume and the patient looked up,
// the place checked for earlier rows, the row added in a transaction, the change announced and audited).
// The PostgreSQL case uses the cluster named by QM_TEST_PGCLUSTER (as the tests start it:
// tools/pgcluster.sh start DIR) and skips itself when none is configured.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "archivist/catalog/records/folderinfo.h"
#include "archivist/catalog/records/patient.h"
#include "benchcatalogue.h"
#include "commons/commonsutil.h"
#include "commons/datetime.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/base/registry.h"

namespace {

namespace fs = std::filesystem;

using benchcatalogue::Catalogue;

// The user's settings, the folder of the drive X: and the program's windows in a folder of the benchmark.
struct Surroundings : benchcatalogue::UserFolders {
  Surroundings() : UserFolders("bench-registration") {}
  // X: in the drive table of the computer's settings (those of the catalogue in use), its volume file naming
  // the volume.
  void MountVolume(const CString& id) const {
    benchcatalogue::MountVolume("X", temp / "X", std::string(id), "Archiv 12");
  }
};

Catalogue* Open(bool pg, benchmark::State& state) {
  static Surroundings surroundings;
  static std::map<bool, std::unique_ptr<Catalogue>> catalogues;
  auto& slot = catalogues[pg];
  if (slot) {
    if (!slot->ok) state.SkipWithError(slot->error.c_str());
    return slot->ok ? slot.get() : nullptr;
  }
  slot = std::make_unique<Catalogue>("bench-registration-db");
  Catalogue& c = *slot;
  if (!benchcatalogue::Make(c, pg, "qm_bench_registration")) {
    state.SkipWithError(c.error.c_str());
    return nullptr;
  }
  // The catalogue's machine folder holds the drive table from here on.
  surroundings.MountVolume(c.db.RegisterVolume("Archiv 12", "", CSDateTime::GetTickCount()));
  CreateDirectory(KvtGetUserPath(), nullptr);
  CPatient patient;
  patient.SetPatientId1("P-1");
  patient.SetFirstName("Anna");
  patient.SetLastName("Berg");
  CPatientSet patients(&c.db);
  CFolderInfoSet folders(&c.db);
  if (!patients.OpenSet() || !patients.AddNew() || !patients.Update(&patient) || !folders.OpenSet()) {
    state.SkipWithError("the patient could not be stored");
    return nullptr;
  }
  CFolderInfo folder;
  folder.SetFolderName("<Default>");
  folder.SetFolderOwner(patient.GetDbObjId());
  folders.AddNew();
  folders.Update(&folder);
  c.ok = true;
  return &c;
}

void RegisterFile(benchmark::State& state, bool pg) {
  Catalogue* c = Open(pg, state);
  if (!c) return;
  static int n = 0;
  for (auto _ : state) {
    const std::string name = "R" + std::to_string(pg ? 1 : 0) + "_" + std::to_string(++n);
    const std::string path = "X:\\ZoroVoz\\" + name + ".SIG\\" + name + ".sig";
    CString fileId;
    if (!c->db.RegisterFile("P-1", "T-1", "", 1, 1 << 20, CSDateTime::GetTickCount(), path.c_str(), fileId, "", -1, "",
                            "D-1", "Routine"))
      return state.SkipWithError("the file was not registered");
    benchmark::DoNotOptimize(fileId);
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(RegisterFile, SQLite, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RegisterFile, PostgreSQL, true)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
