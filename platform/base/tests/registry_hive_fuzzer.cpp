// Hive files are edited by hand and may be damaged: reading any text must neither crash nor loop, and
// what the store writes back must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/base/registry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string once = platform::NormalizeRegistryHive(std::string_view(reinterpret_cast<const char*>(data), size));
  if (platform::NormalizeRegistryHive(once) != once) std::abort();
  return 0;
}
