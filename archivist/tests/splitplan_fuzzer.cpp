// Fuzz target of the split's plan: the sections of a recording file, its creation time, samples per record
// and frequency are outside data. The input is: a byte of hours (1 to 24), a WORD of samples per record, the
// frequency and the creation time as raw 8-byte doubles, then sections of 16 bytes each (LONG begin and end
// sample, begin and end time as signed 32-bit counts of 1/16 s from the creation time, so that windows and
// cuts are reached). The plan must end, and the parts it gives must be in order, without a sample in two and
// without a section sample in none.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "archivist/storage/splitplan.h"
#include "bedrock/assertion.h"

namespace {

template <class T>
T Take(const uint8_t*& data, size_t& size) {
  T value{};
  const size_t n = size < sizeof value ? size : sizeof value;
  std::memcpy(&value, data, n);
  data += n;
  size -= n;
  return value;
}

CSDateTime TimeFrom(const uint8_t*& data, size_t& size, CSDateTime created) {
  return created + CSTimeSpan(Take<int32_t>(data, size) / 16.0);
}

// The samples the sections and the parts have in common: both are in sample order without a sample in two
// (the plan refuses sections that share one), so one pass over both counts them.
LONGLONG SamplesInParts(std::vector<SplitSection> sections, const std::vector<tagFILESECTION>& parts) {
  std::sort(sections.begin(), sections.end(),
            [](const SplitSection& a, const SplitSection& b) { return a.beginSample < b.beginSample; });
  LONGLONG common = 0;
  size_t p = 0;
  for (const SplitSection& section : sections) {
    for (; p < parts.size(); ++p) {
      if (parts[p].firstSample < 0) continue;
      const LONGLONG first = std::max<LONGLONG>(section.beginSample, parts[p].firstSample);
      const LONGLONG last = std::min<LONGLONG>(section.endSample, parts[p].lastSample);
      if (last >= first) common += last - first + 1;
      if (parts[p].lastSample > section.endSample) break;  // the part goes on into the next section
    }
  }
  return common;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  KvtSetAssertHook([](const char*, LONG, BOOL) { return 0; });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int hours = 1 + Take<uint8_t>(data, size) % 24;
  const UINT perRecord = Take<uint16_t>(data, size);
  const double frequency = Take<double>(data, size);
  CSDateTime created;
  created += CSTimeSpan(Take<double>(data, size) - created.GetValue());
  if (size == 0) created.Set(2021, 3, 4, 22, 0, 0, 0);

  std::vector<SplitSection> sections;
  while (size > 0 && sections.size() < 64) {
    SplitSection section;
    section.beginSample = Take<int32_t>(data, size);
    section.endSample = Take<int32_t>(data, size);
    section.beginTime = TimeFrom(data, size, created);
    section.endTime = TimeFrom(data, size, created);
    sections.push_back(section);
  }

  std::vector<tagFILESECTION> parts;
  const SplitPlanResult result = PlanFileSections(sections, created, perRecord, frequency, hours, parts);
  if (result != SplitPlanResult::kParts) {
    if (!parts.empty()) __builtin_trap();
    return 0;
  }
  if (parts.empty() || parts.size() > 2 * kMaxSplitWindows + sections.size() + 1) __builtin_trap();
  LONG previousLast = -1;  // no sample goes into two parts
  for (size_t i = 0; i < parts.size(); ++i) {
    const tagFILESECTION& part = parts[i];
    if (i > 0 && !(part.windowStart > parts[i - 1].windowStart)) __builtin_trap();
    if (part.firstSample < 0) {
      if (part.lastSample != -1 || part.firstSample != -1) __builtin_trap();
      continue;
    }
    if (part.lastSample < part.firstSample || part.firstSample <= previousLast) __builtin_trap();
    previousLast = part.lastSample;
  }
  LONGLONG sectionSamples = 0;  // no section sample is left out
  for (const SplitSection& section : sections)
    sectionSamples += static_cast<LONGLONG>(section.endSample) - section.beginSample + 1;
  if (SamplesInParts(sections, parts) != sectionSamples) __builtin_trap();
  return 0;
}
