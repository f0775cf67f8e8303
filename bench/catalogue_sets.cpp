// The recording-file set of the catalogue over a FileInfo table of 10,000 and of 100,000 rows, on each
// engine: opening it filtered on one owner (100 files of the 1,000 patients' or 10,000 patients'), counting
// the whole table, and FindAndSelect of the last row's id. The catalogue is made with the suite's schema;
// the PostgreSQL cases use the cluster named by QM_TEST_PGCLUSTER (as the tests start it:
// tools/pgcluster.sh start DIR) and skip themselves when none is configured.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/schema/catalogschema.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"

namespace {

constexpr int kFilesPerOwner = 100;

// One catalogue per engine and size, filled once and kept for the program's run.
struct Catalogue {
  testsupport::TempFolder folder{"bench-sets"};
  std::unique_ptr<testsupport::ScopedVariable> machine;
  std::unique_ptr<testsupport::ScopedVariable> global;
  CKorvantaDatabase db;
  bool ok = false;
  std::string error;  // why the catalogue could not be made
};

CString Id(const char* kind, int n) {
  char text[32];
  std::snprintf(text, sizeof text, "%s%08d", kind, n);
  return text;
}

Catalogue* Open(bool pg, int rows, benchmark::State& state) {
  static std::map<std::pair<bool, int>, std::unique_ptr<Catalogue>> catalogues;
  auto& slot = catalogues[{pg, rows}];
  if (slot) {
    // Every case of a catalogue that could not be made skips itself (a case that runs no iteration and
    // says nothing stops the whole program).
    if (!slot->ok) state.SkipWithError(slot->error.c_str());
    return slot->ok ? slot.get() : nullptr;
  }
  slot = std::make_unique<Catalogue>();
  Catalogue& c = *slot;
  std::filesystem::permissions(c.folder.path(), std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
  c.machine = std::make_unique<testsupport::ScopedVariable>("QUILMARA_MACHINE_DIR", c.folder.path());
  c.global = std::make_unique<testsupport::ScopedVariable>("QUILMARA_GLOBAL_DIR", c.folder.path());
  const std::string database = "qm_bench_sets_" + std::to_string(rows);
  int opened = 0;
  if (pg) {
    const char* cluster = std::getenv("QM_TEST_PGCLUSTER");
    if (!cluster || !std::filesystem::exists(std::string(cluster) + "/password")) {
      c.error = "no PostgreSQL cluster configured (QM_TEST_PGCLUSTER)";
      state.SkipWithError(c.error.c_str());
      return nullptr;
    }
    testsupport::WriteBytes(c.folder / "DataSources.ini",
                            "[EEGSRV]\nProvider=PostgreSQL\nHost=" + std::string(cluster) + "\n");
    std::ifstream in(std::string(cluster) + "/password");
    std::string password;
    std::getline(in, password);
    {
      CAdoDatabase admin;
      if (admin.Open("postgres", "EEGSRV", "EEGSRV", "sqloledb", "catalogue", password.c_str())) {
        admin.Execute(("DROP DATABASE IF EXISTS " + database + " WITH (FORCE)").c_str());
        admin.Execute(("CREATE DATABASE " + database).c_str());
      }
    }
    opened = c.db.Open(database.c_str(), "EEGSRV", "EEGSRV", "sqloledb", "catalogue", password.c_str());
  } else {
    testsupport::WriteBytes(c.folder / "DataSources.ini", "[(local)]\nFolders=" + c.folder.path() + "\n");
    opened = c.db.Open(database.c_str(), "(local)", "PC7", "sqloledb", "", "");
  }
  if (!opened || !catalogue::CreateEmptyCatalogue(c.db)) {
    c.error = "the catalogue could not be made";
    state.SkipWithError(c.error.c_str());
    return nullptr;
  }
  Ado::Connection connection = c.db.GetDbConnection();
  connection.BeginTrans();
  for (int n = 0; n < rows; ++n) {
    connection.Execute("INSERT INTO FileInfo (DbObjId, DbOwnerId, FileDescription, FileType, StorageStatus) "
                       "VALUES (?, ?, ?, 'SIG', 'Master File')",
                       nullptr, Ado::adExecuteNoRecords,
                       {Ado::Value(Id("F", n)), Ado::Value(Id("P", n / kFilesPerOwner)), Ado::Value(Id("Aufnahme ", n))});
  }
  connection.CommitTrans();
  c.ok = true;
  return &c;
}

void OpenFilteredOnOwner(benchmark::State& state, bool pg) {
  const int rows = static_cast<int>(state.range(0));
  Catalogue* c = Open(pg, rows, state);
  if (!c) return;
  int owner = 0;
  for (auto _ : state) {
    CFileInfoSet set(&c->db);
    set.SetFilter("DbOwnerId = ?", {Ado::Value(Id("P", owner))});
    if (!set.OpenSet()) state.SkipWithError("the set did not open");
    benchmark::DoNotOptimize(set.IsEmpty(0));
    set.Close();
    owner = (owner + 37) % (rows / kFilesPerOwner);
  }
  state.SetItemsProcessed(state.iterations() * kFilesPerOwner);
}

void CountAll(benchmark::State& state, bool pg) {
  const int rows = static_cast<int>(state.range(0));
  Catalogue* c = Open(pg, rows, state);
  if (!c) return;
  CFileInfoSet set(&c->db);
  if (!set.OpenSet()) return state.SkipWithError("the set did not open");
  for (auto _ : state) {
    if (set.DbGetCount(0) != static_cast<UINT>(rows)) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void FindLastRow(benchmark::State& state, bool pg) {
  const int rows = static_cast<int>(state.range(0));
  Catalogue* c = Open(pg, rows, state);
  if (!c) return;
  CFileInfoSet set(&c->db);
  set.SetSort("DbObjId");
  if (!set.OpenSet()) return state.SkipWithError("the set did not open");
  const CString last = Id("F", rows - 1);
  for (auto _ : state) {
    set.DbGotoFirst();
    if (!set.FindAndSelect(CInfoSet::GetFieldNameDbObjId(), last)) state.SkipWithError("not found");
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

BENCHMARK_CAPTURE(OpenFilteredOnOwner, SQLite, false)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenFilteredOnOwner, PostgreSQL, true)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CountAll, SQLite, false)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CountAll, PostgreSQL, true)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FindLastRow, SQLite, false)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FindLastRow, PostgreSQL, true)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
