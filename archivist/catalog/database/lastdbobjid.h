// The record of the last object id issued on this computer, kept in a file beside the lock file of the
// object-id mutex and rewritten by each process of each user that issues an id.
#pragma once

#include <cstddef>

#include "platform/base/types.h"

namespace catalogue {

// Milliseconds since 1970-01-01 of a local calendar time; false for a date or time out of range (years 1 to
// 9999).
bool LocalTimeToMilliseconds(const SYSTEMTIME& time, LONGLONG* milliseconds);
void MillisecondsToLocalTime(LONGLONG milliseconds, SYSTEMTIME* time);

// The file holds the last id, whose last 17 characters are its time ("YYYYMMDDHHMMSSmmm"). Reads the time
// from the file's bytes; false for anything else (too short or too long, a character that is no digit, a
// date or time out of range), which a torn write of a process that died may leave: the caller then relies
// on the clock alone.
bool ParseLastDbObjId(const BYTE* bytes, size_t length, LONGLONG* milliseconds);

// The longest content the file may have: the longest id a catalogue column holds.
constexpr size_t kMaxLastDbObjIdLength = 32;

}  // namespace catalogue
