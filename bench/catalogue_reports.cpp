// Report contents through the catalogue on each engine, for documents of 100 KB, 1 MB and 20 MB: storing
// (checksum, implode, chunked append and the row's update) and loading (a fresh set on the row, chunked read,
// explode and checksum), in bytes of the document per second. The load also reports the largest block it
// took from the heap beside the document's size: the document itself lives in the contents section, so that
// block stays far below it. The PostgreSQL cases use the cluster named by QM_TEST_PGCLUSTER and skip
// themselves when none is configured.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/filereport.h"
#include "benchcatalogue.h"
#include "testsupport/allocationprobe.h"

namespace {

using benchcatalogue::Catalogue;

Catalogue* Open(bool pg, benchmark::State& state) {
  static std::map<bool, std::unique_ptr<Catalogue>> catalogues;
  auto& slot = catalogues[pg];
  if (!slot) {
    slot = std::make_unique<Catalogue>("bench-reports");
    slot->ok = benchcatalogue::Make(*slot, pg, "qm_bench_reports");
  }
  if (!slot->ok) state.SkipWithError(slot->error.c_str());
  return slot->ok ? slot.get() : nullptr;
}

// A document of the given size that compresses as text does: words from a small vocabulary with numbers.
std::string Document(size_t size) {
  static const char* const kWords[] = {"Befund ", "Schlaf ", "Stadium ", "EEG ", "Alpha ", "Spindel ",
                                       "Arousal ", "unauff\xE4llig ", "\r\n", "Seite "};
  std::string text;
  text.reserve(size);
  uint32_t state = 7;
  while (text.size() < size) {
    state = state * 1103515245 + 12345;
    text += kWords[(state >> 16) % 10];
    if ((state >> 8) % 5 == 0) text += std::to_string(state % 1000) + " ";
  }
  text.resize(size);
  return text;
}

// A report row whose contents are the document; its id.
std::string StoreRow(Catalogue& c, const std::string& document, CFileReport& report) {
  report.SetDbFileId("F1");
  report.SetReportName("Befund");
  report.SetContentsAsString(document.c_str());
  CFileReportSet set(&c.db);
  if (!set.OpenSet()) return {};
  set.AddNew();
  set.Update(&report);
  set.Close();
  return report.GetDbObjId();
}

void StoreContents(benchmark::State& state, bool pg) {
  Catalogue* c = Open(pg, state);
  if (!c) return;
  const std::string document = Document(static_cast<size_t>(state.range(0)));
  CFileReport report;
  const std::string id = StoreRow(*c, document, report);
  CFileReportSet set(&c->db);
  set.SetFilter("[DbObjId] = ?", {Ado::Value(id.c_str())});
  if (id.empty() || !set.OpenSet()) return state.SkipWithError("the report row could not be made");
  for (auto _ : state) {
    set.Edit();
    if (!report.StoreContentsField(&set) || !set.Update()) return state.SkipWithError("the store failed");
  }
  set.Close();
  state.SetBytesProcessed(state.iterations() * state.range(0));
}

void LoadContents(benchmark::State& state, bool pg) {
  Catalogue* c = Open(pg, state);
  if (!c) return;
  const size_t size = static_cast<size_t>(state.range(0));
  CFileReport stored;
  const std::string id = StoreRow(*c, Document(size), stored);
  if (id.empty()) return state.SkipWithError("the report row could not be made");
  size_t largest = 0;
  for (auto _ : state) {
    CFileReport report;
    testsupport::AllocationProbe probe;
    CFileReportSet set(&c->db);
    set.SetFilter("[DbObjId] = ?", {Ado::Value(id.c_str())});
    if (!set.OpenSet() || !set.IsCurSelValid(0)) return state.SkipWithError("the row was not found");
    set.Retrieve(&report);
    if (!report.RetrieveContentsField(&set) || report.GetContentsSize() != size)
      return state.SkipWithError("the load failed");
    set.Close();
    largest = std::max(largest, probe.Tally().largestBytes);
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
  state.counters["document_bytes"] = static_cast<double>(size);
  state.counters["largest_heap_block"] = static_cast<double>(largest);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(100 << 10)->Arg(1 << 20)->Arg(20 << 20)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(StoreContents, SQLite, false)->Apply(Sizes);
BENCHMARK_CAPTURE(LoadContents, SQLite, false)->Apply(Sizes);
BENCHMARK_CAPTURE(StoreContents, PostgreSQL, true)->Apply(Sizes);
BENCHMARK_CAPTURE(LoadContents, PostgreSQL, true)->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
