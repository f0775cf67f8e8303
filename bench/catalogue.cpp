// Catalogue queries on each engine: a lookup by the indexed key, and a bulk insert of 100,000 rows in one
// transaction. The PostgreSQL cases run against the cluster named by QM_TEST_PGCLUSTER (as the tests start
// it: tools/pgcluster.sh start DIR) and skip themselves when none is configured.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "platform/base/thread.h"
#include "platform/data/catalog.h"
#include "platform/base/thread.h"
#include "platform/data/recordset.h"
#include "testsupport/tempfolder.h"

namespace {

struct Target {
  CString description;
  std::unique_ptr<testsupport::TempFolder> folder;  // SQLite: removed at the end
  bool ok = true;
};

Target MakeTarget(bool pg) {
  Target t;
  if (pg) {
    const char* cluster = std::getenv("QM_TEST_PGCLUSTER");
    if (!cluster || !std::filesystem::exists(std::string(cluster) + "/password")) {
      t.ok = false;
      return t;
    }
    t.description = CString(("Provider=PostgreSQL;Data Source=" + std::string(cluster) +
                             ";Initial Catalog=postgres;User Id=catalogue;Password File=" + cluster + "/password")
                                .c_str());
  } else {
    t.folder = std::make_unique<testsupport::TempFolder>("qmbench");
    t.description = CString(("Provider=SQLite;Data Source=" + (*t.folder / "catalogue.db")).c_str());
  }
  return t;
}

void MakeTable(Ado::Connection& c, const CString& name) {
  c.Execute("DROP TABLE IF EXISTS " + name, nullptr, Ado::adExecuteNoRecords);
  Ado::Catalog(c).CreateTable(name,
                              {{"Id", Ado::adInteger, 0, false, false, ""},
                               {"Name", Ado::adVarWChar, 64, true, false, ""},
                               {"Score", Ado::adInteger, 0, true, false, ""}},
                              {"Id"});
}

void Insert(Ado::Connection& c, const CString& table, int rows) {
  c.BeginTrans();
  CString sql = "INSERT INTO [" + table + "] ([Id], [Name], [Score]) VALUES (?, ?, ?)";
  for (int i = 1; i <= rows; ++i)
    c.Execute(sql, nullptr, Ado::adExecuteNoRecords,
              {Ado::Value(i), Ado::Value(CString(("Patient " + std::to_string(i)).c_str())), Ado::Value(i % 97)});
  c.CommitTrans();
}

void IndexedLookup(benchmark::State& state, bool pg) {
  Target t = MakeTarget(pg);
  if (!t.ok) {
    state.SkipWithError("no PostgreSQL cluster configured (QM_TEST_PGCLUSTER)");
    return;
  }
  Ado::Connection c;
  c.Open(t.description);
  CString table = "bench_lookup_" + CString(std::to_string(GetCurrentProcessId()).c_str());
  MakeTable(c, table);
  Insert(c, table, 10000);
  std::mt19937 random(7);
  CString sql = "SELECT * FROM [" + table + "] WHERE [Id] = ?";
  for (auto _ : state) {
    auto set = c.Execute(sql, nullptr, Ado::adCmdText, {Ado::Value(static_cast<int>(random() % 10000) + 1)});
    benchmark::DoNotOptimize(set->GetCollect("Name"));
  }
  c.Execute("DROP TABLE " + table, nullptr, Ado::adExecuteNoRecords);
}

void BulkInsert(benchmark::State& state, bool pg) {
  Target t = MakeTarget(pg);
  if (!t.ok) {
    state.SkipWithError("no PostgreSQL cluster configured (QM_TEST_PGCLUSTER)");
    return;
  }
  Ado::Connection c;
  c.Open(t.description);
  CString table = "bench_insert_" + CString(std::to_string(GetCurrentProcessId()).c_str());
  for (auto _ : state) {
    state.PauseTiming();
    MakeTable(c, table);
    state.ResumeTiming();
    Insert(c, table, 100000);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
  c.Execute("DROP TABLE " + table, nullptr, Ado::adExecuteNoRecords);
}

}  // namespace

BENCHMARK_CAPTURE(IndexedLookup, SQLite, false);
BENCHMARK_CAPTURE(IndexedLookup, PostgreSQL, true);
BENCHMARK_CAPTURE(BulkInsert, SQLite, false)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BulkInsert, PostgreSQL, true)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
