// Collections on the suite's hot paths: per-sample arrays grown element by element, and maps looked up by
// channel name or by number while a page of traces is drawn.
#include <benchmark/benchmark.h>

#include "platform/base/coll_ob.h"

static void BM_ArrayAdd(benchmark::State& state) {
  for (auto _ : state) {
    CArray<LONG, LONG> samples;
    for (LONG i = 0; i < state.range(0); ++i) samples.Add(i);
    benchmark::DoNotOptimize(samples.GetData());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ArrayAdd)->Arg(1 << 10)->Arg(1 << 16);

static void BM_MapStringLookup(benchmark::State& state) {
  CMapStringToPtr map;
  map.InitHashTable(257);
  CStringArray names;
  for (int i = 0; i < state.range(0); ++i) {
    CString name;
    name.Format("Kanal %d", i);
    names.Add(name);
    map.SetAt(name, &map);
  }
  INT_PTR i = 0;
  void* value = nullptr;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.Lookup(names[i], value));
    if (++i == names.GetSize()) i = 0;
  }
}
BENCHMARK(BM_MapStringLookup)->Arg(64)->Arg(1024);

static void BM_MapNumberLookup(benchmark::State& state) {
  CMap<DWORD, DWORD, double, double> map;
  map.InitHashTable(1031);
  for (DWORD k = 0; k < static_cast<DWORD>(state.range(0)); ++k) map[k * 16] = k;
  DWORD k = 0;
  double value = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.Lookup(k * 16, value));
    if (++k == static_cast<DWORD>(state.range(0))) k = 0;
  }
}
BENCHMARK(BM_MapNumberLookup)->Arg(1024);

BENCHMARK_MAIN();
