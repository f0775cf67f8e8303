// Login-accounting bytes of any shape: the parser takes exactly the bytes that are whole records, gives at
// most one event per record and only the two events of the System log, and says why it refuses the rest.
#include <utmp.h>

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
  const size_t record = sizeof(struct utmp);
  if (ok != (size % record == 0) || ok != error.empty() || events.size() > size / record) __builtin_trap();
  for (const platform::SystemEvent& event : events)
    if (event.id != 6006 && event.id != 6009) __builtin_trap();
  return 0;
}
