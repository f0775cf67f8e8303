// Catalogue queries on each engine: a lookup by the indexed key, and a bulk insert of 100,000 rows in one
// transaction. Each runs through the data-access objects and, as the baseline, through the engine's own C
// interface with prepared statements (platform/data/benchsupport); the program ends with the ratios. The
// PostgreSQL cases run against the cluster named by QM_TEST_PGCLUSTER (as the tests start it:
// tools/pgcluster.sh start DIR) and skip themselves when none is configured.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "platform/base/thread.h"
#include "platform/data/benchsupport/baseline.h"
#include "platform/data/catalog.h"
#include "platform/data/recordset.h"
#include "testsupport/tempfolder.h"

namespace {

struct Target {
  CString description;
  std::string cluster;  // PostgreSQL: the cluster's folder
  std::shared_ptr<testsupport::TempFolder> folder;  // SQLite: removed with the last copy
  bool ok = true;

  std::unique_ptr<Ado::bench::BaselineSession> Baseline(const std::string& table) const {
    if (!cluster.empty()) return Ado::bench::OpenPostgresBaseline(cluster, "postgres", cluster + "/password", table);
    return Ado::bench::OpenSqliteBaseline(*folder / "catalogue.db", table);
  }
};

Target MakeTarget(bool pg) {
  Target t;
  if (pg) {
    const char* cluster = std::getenv("QM_TEST_PGCLUSTER");
    if (!cluster || !std::filesystem::exists(std::string(cluster) + "/password")) {
      t.ok = false;
      return t;
    }
    t.cluster = cluster;
    t.description = CString(("Provider=PostgreSQL;Data Source=" + std::string(cluster) +
                             ";Initial Catalog=postgres;User Id=catalogue;Password File=" + cluster + "/password")
                                .c_str());
  } else {
    t.folder = std::make_shared<testsupport::TempFolder>("qmbench");
    t.description = CString(("Provider=SQLite;Data Source=" + (*t.folder / "catalogue.db")).c_str());
  }
  return t;
}

std::string TableName(const char* kind) { return std::string("bench_") + kind + "_" + std::to_string(GetCurrentProcessId()); }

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

// baseline: through the engine's C interface instead of the data-access objects.
void IndexedLookup(benchmark::State& state, bool pg, bool baseline) {
  Target t = MakeTarget(pg);
  if (!t.ok) {
    state.SkipWithError("no PostgreSQL cluster configured (QM_TEST_PGCLUSTER)");
    return;
  }
  Ado::Connection c;
  c.Open(t.description);
  std::string tableName = TableName("lookup");
  CString table(tableName.c_str());
  MakeTable(c, table);
  Insert(c, table, 10000);
  std::mt19937 random(7);
  if (baseline) {
    auto session = t.Baseline(tableName);
    for (auto _ : state) benchmark::DoNotOptimize(session->Lookup(static_cast<int>(random() % 10000) + 1));
  } else {
    CString sql = "SELECT * FROM [" + table + "] WHERE [Id] = ?";
    for (auto _ : state) {
      auto set = c.Execute(sql, nullptr, Ado::adCmdText, {Ado::Value(static_cast<int>(random() % 10000) + 1)});
      benchmark::DoNotOptimize(set->GetCollect("Name"));
    }
  }
  c.Execute("DROP TABLE " + table, nullptr, Ado::adExecuteNoRecords);
}

void BulkInsert(benchmark::State& state, bool pg, bool baseline) {
  Target t = MakeTarget(pg);
  if (!t.ok) {
    state.SkipWithError("no PostgreSQL cluster configured (QM_TEST_PGCLUSTER)");
    return;
  }
  Ado::Connection c;
  c.Open(t.description);
  std::string tableName = TableName("insert");
  CString table(tableName.c_str());
  for (auto _ : state) {
    state.PauseTiming();
    MakeTable(c, table);
    auto session = baseline ? t.Baseline(tableName) : nullptr;
    state.ResumeTiming();
    if (session)
      session->InsertRows(100000);
    else
      Insert(c, table, 100000);
  }
  state.SetItemsProcessed(state.iterations() * 100000);
  c.Execute("DROP TABLE " + table, nullptr, Ado::adExecuteNoRecords);
}

// Prints the runs as the console does and keeps their times, for the ratios at the end. Real time is
// the measure (the server's work is not in this process's CPU time); the CPU time of this process is
// shown beside it, since real time suffers most when the machine is busy.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    // With repetitions, the median stands for the runs.
    for (const Run& run : runs)
      if (!run.error_occurred && (run.run_type == Run::RT_Iteration || run.aggregate_name == "median"))
        m_times[run.run_name.str()] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
  }
  void PrintRatios() const {
    std::printf("\nData-access objects against the engine's C interface with prepared statements:\n");
    for (const auto& [name, time] : m_times) {
      size_t slash = name.find("/Baseline");
      if (slash == std::string::npos) continue;
      std::string own = name.substr(0, slash) + name.substr(slash + 9);
      auto it = m_times.find(own);
      if (it != m_times.end())
        std::printf("  %-40s %6.2f x real time, %6.2f x CPU time\n", own.c_str(), it->second.first / time.first,
                    it->second.second / time.second);
    }
  }

 private:
  std::map<std::string, std::pair<double, double>> m_times;  // real, CPU
};

}  // namespace

BENCHMARK_CAPTURE(IndexedLookup, SQLite, false, false);
BENCHMARK_CAPTURE(IndexedLookup, Baseline/SQLite, false, true);
BENCHMARK_CAPTURE(IndexedLookup, PostgreSQL, true, false);
BENCHMARK_CAPTURE(IndexedLookup, Baseline/PostgreSQL, true, true);
BENCHMARK_CAPTURE(BulkInsert, SQLite, false, false)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BulkInsert, Baseline/SQLite, false, true)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BulkInsert, PostgreSQL, true, false)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BulkInsert, Baseline/PostgreSQL, true, true)->Iterations(3)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios();
  benchmark::Shutdown();
  return 0;
}
