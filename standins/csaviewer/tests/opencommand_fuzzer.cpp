// Arbitrary bytes as a DDE execute that another process sends to the spectral program.
#include <cstddef>
#include <cstdint>
#include <string>

#include "standins/csaviewer/opencommand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = csaviewer::ParseOpenCommand(reinterpret_cast<const char*>(data), size);
  if (path.size() > csaviewer::kMaxPath || path.find('"') != std::string::npos) __builtin_trap();
  return 0;
}
