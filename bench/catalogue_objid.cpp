// Catalogue object ids per second, issued by one process and by eight at once on one computer: each id
// takes the machine-wide mutex and reads and rewrites the last id's file beside it. Items are ids; with
// several processes the wall time counts (the work is in the children). The shared folder is a temporary
// one of this program's own.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "archivist/catalog/database/korvantadatabase.h"
#include "testsupport/childprocess.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"

namespace {

constexpr int kIdsPerProcess = 2000;

void BM_NewDbObjId(benchmark::State& state) {
  testsupport::TempFolder temp("bench-objid");
  std::filesystem::permissions(temp.path(), std::filesystem::perms(02770));
  testsupport::ScopedVariable global("QUILMARA_GLOBAL_DIR", temp.path());
  const int processes = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<std::unique_ptr<testsupport::ChildProcess>> children;
    for (int i = 0; i < processes; ++i) {
      children.push_back(std::make_unique<testsupport::ChildProcess>());
      children.back()->Start([] {
        for (int n = 0; n < kIdsPerProcess; ++n) benchmark::DoNotOptimize(CKorvantaDatabase::GetNewDbObjId());
        return 0;
      });
    }
    for (auto& child : children) {
      if (!child->Wait(std::chrono::seconds(120)).Succeeded()) state.SkipWithError("a child failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * processes * kIdsPerProcess);
}
BENCHMARK(BM_NewDbObjId)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
