// For the benchmarks of recordings read through the signal-file factory.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "wavestore/files/sigfile.h"

namespace bench {

// The recording opened read-only through the factory; null, with the benchmark skipped, when it does not open.
inline CSigFile* OpenForReading(benchmark::State& state, const std::string& path) {
  LONG code = 0;
  CSigFile* file = CSigFile::Open(path.c_str(), 1, &code, 0);
  if (!file) state.SkipWithError("the recording does not open");
  return file;
}

// Records and megabytes per second over the benchmark's iterations, each reading `records` records.
inline void ReportRecordRates(benchmark::State& state, double records, double bytesPerRecord) {
  state.counters["records/s"] = benchmark::Counter(records, benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MB/s"] =
      benchmark::Counter(records * bytesPerRecord / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace bench
