// Arbitrary text as a command and as a start argument of the grid-electrode viewer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "viewertext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  orvelle::Selection selection;
  if (orvelle::ReadCommand(text, &selection).empty() &&
      (selection.labels.size() > orvelle::kMaxLabels || selection.montage.size() > orvelle::kMaxValueLength))
    __builtin_trap();
  orvelle::ReadStartArgument(text, &selection);
  return 0;
}
