// The record of the last object id, as another process (or a torn write) may leave it.
#include <cstddef>
#include <cstdint>

#include "archivist/catalog/database/lastdbobjid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LONGLONG milliseconds = 0;
  if (catalogue::ParseLastDbObjId(data, size, &milliseconds)) {
    SYSTEMTIME time{};
    catalogue::MillisecondsToLocalTime(milliseconds, &time);
    LONGLONG back = -1;
    if (!catalogue::LocalTimeToMilliseconds(time, &back) || back != milliseconds) __builtin_trap();
  }
  return 0;
}
