// Login-accounting bytes of any shape: the parser refuses what is not whole records and never reads past
// the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/eventlog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<platform::SystemEvent> events;
  std::string error;
  const bool ok = platform::ParseLoginAccounting(std::string_view(reinterpret_cast<const char*>(data), size), &events, &error);
  if (ok == error.empty() && events.size() <= size) return 0;
  __builtin_trap();
}
