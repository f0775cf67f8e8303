// The recording-file set of the catalogue over a FileInfo table of 10,000 and of 100,000 rows, on each
// engine: opening it filtered on one owner (100 files of the 1,000 patients' or 10,000 patients'), counting
// the whole table, and FindAndSelect of the last row's id. The catalogue is made with the suite's schema;
// the PostgreSQL cases use the cluster named by QM_TEST_PGCLUSTER (as the tests start it:
// tools/pgcluster.sh start DIR) and skip themselves when none is configured.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "benchcatalogue.h"

namespace {

constexpr int kFilesPerOwner = 100;

// One catalogue per engine and size, filled once and kept for the program's run.
using benchcatalogue::Catalogue;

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
  slot = std::make_unique<Catalogue>("bench-sets");
  Catalogue& c = *slot;
  if (!benchcatalogue::Make(c, pg, "qm_bench_sets_" + std::to_string(rows))) {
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
