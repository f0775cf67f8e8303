// Writes the display filters a new user starts with, "default.flt" (the filter set's data as a bare object
// stream), into each folder named: the high-pass filters that the filter bar's LF list offers and the
// low-pass filters of its HF list, each a second-order recursive filter for every base sampling frequency
// whose half lies above its cut-off, as the filter set editor would make them. Called at build time.
#include <cstdio>
#include <iterator>

#include "commons/commonsutil.h"
#include "defaultfiles.h"
#include "wavestore/model/filter.h"

namespace {

struct Definition {
  const char* name;
  WORD type;  // 1 low-pass, 2 high-pass
  float cutOff;
};

// The low-frequency filters first, then the high-frequency ones, each from the lowest cut-off up.
constexpr Definition kFilters[] = {
    {"0.1 Hz", 2, 0.1f}, {"0.3 Hz", 2, 0.3f}, {"0.5 Hz", 2, 0.5f}, {"1 Hz", 2, 1.0f},
    {"1.6 Hz", 2, 1.6f}, {"5.3 Hz", 2, 5.3f}, {"15 Hz", 1, 15.0f}, {"35 Hz", 1, 35.0f},
    {"70 Hz", 1, 70.0f},
};
constexpr UINT kBaseFrequencies = 29;
constexpr UINT kIir = 1;
constexpr UINT kOrder = 2;

void Fill(CFilterSet& set) {
  for (const Definition& definition : kFilters) {
    CFilter* filter = set.AddNew();
    filter->SetName(definition.name);
    filter->SetFilterType(definition.type);
    for (UINT i = 0; i < kBaseFrequencies; ++i) {
      const UINT frequency = KvtGetBaseFrequency(i);
      // The editor's check of a recursive filter: the cut-off lies between 0 and half the frequency.
      if (definition.cutOff >= static_cast<float>(frequency / 2)) continue;
      const float cut1 = definition.type == 1 ? 0.0f : definition.cutOff;
      const float cut2 = definition.type == 1 ? definition.cutOff : static_cast<float>(frequency) / 2.0f;
      filter->Add(frequency, 0, "", kIir, kOrder, cut1, cut2);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return defaultfiles::WriteIntoFolders(argc, argv, "suite_filterset", "default.flt", [](CArchive& archive) {
    CFilterSet set;
    Fill(set);
    set.Serialize(archive);
  });
}
