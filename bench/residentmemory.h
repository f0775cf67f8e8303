// The process's resident memory as the kernel counts it, for benchmarks that show what a run holds: the peak
// since the last reset, or the present size, and the reset of the peak.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace bench {

// Resident memory in kB from the process's status: "VmHWM:" the peak since the last reset, "VmRSS:" now.
inline long ResidentKilobytes(const char* field) {
  FILE* status = std::fopen("/proc/self/status", "r");
  if (!status) return 0;
  char line[256];
  long value = 0;
  while (std::fgets(line, sizeof line, status))
    if (std::strncmp(line, field, std::strlen(field)) == 0) value = std::atol(line + std::strlen(field));
  std::fclose(status);
  return value;
}

// Lets the peak start again from the present (the kernel's "clear_refs" 5).
inline void ResetResidentPeak() {
  if (FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

}  // namespace bench
