// The status stack: the 25 most recent status records of this process (code, time put, text).
//
// Code that meets a condition worth explaining later puts a record; code that reports a failure afterwards
// fetches the text that belongs to it (by facility), and the message box walks the stack from the newest
// record backwards for its details pane. Records belong to the process; only the named mutex
// "SysStatusStack", which guards the browse cursor, is common to all processes of the suite.
#pragma once

#include <string>

#include "platform/base/types.h"

// A status code shaped like a result code: 0 is success; severity in bit 31, facility in bits 16 to 26.
union _SysStatus {
  DWORD Status;
  struct {
    DWORD Code : 16;
    DWORD Facility : 11;
    DWORD Reserved : 4;
    DWORD Severity : 1;
  } Parts;

  _SysStatus(DWORD status = 0) : Status(status) {}
  operator DWORD() const { return Status; }
};

// Dump mode: 0 writes a new file, any other value appends.
enum _SysStatus_File_Dump_Type { SysStatusDumpNew = 0, SysStatusDumpAppend = 1 };

namespace SysStatus {

// Recycles the oldest record as the newest with this code, the current time and the text (a null text
// keeps the recycled record's former text). Returns the code.
_SysStatus Put(DWORD code, const char* text);

// The newest record; resets the browse cursor to it. The time (seconds since 1970 UTC) only when asked.
// A text buffer receives at most size-1 bytes and a terminating zero; nothing when it is null or its size
// is not positive.
void GetLast(DWORD* code, char* text, int size, __int64* time = nullptr);
void GetLast(DWORD* code, std::string* text, __int64* time = nullptr);

// Moves the browse cursor one record older and returns that record: 1, or 0 (nothing filled) when the
// cursor is already at the oldest record.
int GetPrev(DWORD* code, char* text, int size, __int64* time = nullptr);
int GetPrev(DWORD* code, std::string* text, __int64* time = nullptr);

// The newest record whose facility part (code & 0x3FFF0000) equals `facility`, e.g. 0x70000: 1 when found.
// The browse cursor does not move.
int GetSpecific(DWORD facility, char* text, int size, __int64* time = nullptr);
int GetSpecific(DWORD facility, std::string* text, __int64* time = nullptr);

// Writes all records, oldest first, as text to the file (nothing when the path is null or the file cannot
// be opened) and resets the browse cursor.
void Dump(const char* path, _SysStatus_File_Dump_Type type);

// A record's time (seconds since 1970 UTC) as the dump and the message box's details show it: "%b. %d, %Y
// %X" in the local zone of the platform's clock, with the "C" locale's month names and time format
// whatever the user's locale is ("Mar. 05, 2024 14:03:09").
std::string LocalTimeText(__int64 seconds);

}  // namespace SysStatus
