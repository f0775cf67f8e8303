// The System event log, made from the system's login accounting (the boot and shutdown records of wtmp):
// each start of the system is an event 6009 at its time, each clean shutdown an event 6006, as the event
// log service wrote them. Other logs and events are not kept here.
//
// The accounting file is read when the log is opened; a file that is not a whole number of records fails
// the open (ERROR_EVENTLOG_FILE_CORRUPT). Reading goes record by record in either direction from the newest
// (backwards) or the oldest (forwards) record; seeking is not offered.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"

#define EVENTLOG_SEQUENTIAL_READ 0x0001
#define EVENTLOG_SEEK_READ 0x0002
#define EVENTLOG_FORWARDS_READ 0x0004
#define EVENTLOG_BACKWARDS_READ 0x0008
#define EVENTLOG_INFORMATION_TYPE 0x0004
#define ERROR_EVENTLOG_FILE_CORRUPT 1500

// A record as the system lays it out: this fixed part, then the source name and the computer name (each a
// null-terminated Windows-1252 text), padding to a multiple of four bytes, and Length once more in the
// last four bytes. Event ids carry the event log service's severity bits above the low 16 bits.
struct EVENTLOGRECORD {
  DWORD Length;
  DWORD Reserved;  // 0x654c664c ("LfLe")
  DWORD RecordNumber;
  DWORD TimeGenerated;  // seconds since 1970-01-01 UTC
  DWORD TimeWritten;
  DWORD EventID;
  WORD EventType;
  WORD NumStrings;
  WORD EventCategory;
  WORD ReservedFlags;
  DWORD ClosingRecordNumber;
  DWORD StringOffset;
  DWORD UserSidLength;
  DWORD UserSidOffset;
  DWORD DataLength;
  DWORD DataOffset;
};
typedef EVENTLOGRECORD* PEVENTLOGRECORD;

// Only the local computer's (server null, empty or its name) log "System". Null with the last error set.
HANDLE OpenEventLog(LPCSTR serverName, LPCSTR sourceName);
#define OpenEventLogA OpenEventLog
// Reads as many whole records as fit into the buffer, from where the last read stopped. When not even the
// next record fits: FALSE, ERROR_INSUFFICIENT_BUFFER and *minNumberOfBytesNeeded its size. After the last
// record: FALSE with ERROR_HANDLE_EOF. Flags: EVENTLOG_SEQUENTIAL_READ with one direction.
BOOL ReadEventLog(HANDLE eventLog, DWORD readFlags, DWORD recordOffset, LPVOID buffer, DWORD numberOfBytesToRead,
                  DWORD* bytesRead, DWORD* minNumberOfBytesNeeded);
#define ReadEventLogA ReadEventLog
BOOL CloseEventLog(HANDLE eventLog);

namespace platform {

struct SystemEvent {
  WORD id;             // 6009 (a start) or 6006 (a clean shutdown)
  ULONGLONG unixTime;  // seconds since 1970-01-01 UTC
};

// The events of login-accounting (wtmp) bytes, oldest first. False with a clear reason when the bytes are
// not a whole number of records.
bool ParseLoginAccounting(std::string_view bytes, std::vector<SystemEvent>* events, std::string* error);

// The login-accounting file the log is made from (default "/var/log/wtmp"); an empty path restores it.
// Tests write records of their own.
void SetLoginAccountingFile(const std::string& path);

}  // namespace platform
