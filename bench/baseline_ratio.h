// For benchmark programs that carry their baseline: after Google Benchmark's table, each operation's time
// is printed as a multiple of its baseline's time at the same arguments (BM_Op/256 against BM_Base/256): CPU
// time, the fastest of the repetitions (--benchmark_repetitions) of each. Single-threaded benchmarks, or
// benchmarks of work on other threads that measure real time (UseRealTime: names ending "/real_time"), whose
// ratio is then one of real times.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace bench {

// The operation and the baseline it is measured against, by benchmark name without arguments.
struct RatioPair {
  std::string operation;
  std::string baseline;
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      // CPU time, and with repetitions the fastest: on a shared machine wall time and the slower runs
      // measure the other load.
      const std::string name = run.benchmark_name();
      const double time = name.find("/real_time") != std::string::npos ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime();
      const auto [it, added] = m_times.emplace(name, time);
      if (added)
        m_order.push_back(name);
      else if (time < it->second)
        it->second = time;
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void PrintRatios(const std::vector<RatioPair>& pairs) {
    std::ostream& out = GetOutputStream();
    out << "\nratio to the baseline (time of the operation / time of the baseline: real time for names ending "
           "/real_time, else CPU time)\n";
    for (const RatioPair& pair : pairs) {
      for (const std::string& name : m_order) {
        const double time = m_times[name];
        if (name.compare(0, pair.operation.size(), pair.operation) != 0) continue;
        const std::string arguments = name.substr(pair.operation.size());
        if (!arguments.empty() && arguments[0] != '/') continue;
        const auto base = m_times.find(pair.baseline + arguments);
        if (base == m_times.end() || base->second <= 0) continue;
        char line[256];
        std::snprintf(line, sizeof line, "%-44s %-28s %6.2f x\n", name.c_str(), base->first.c_str(),
                      time / base->second);
        out << line;
      }
    }
    out.flush();
  }

 private:
  std::map<std::string, double> m_times;
  std::vector<std::string> m_order;  // names in the order they ran
};

// The main function of such a program.
inline int RunWithRatios(int argc, char** argv, const std::vector<RatioPair>& pairs) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatios(pairs);
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
