/*
 * Turns the boot and shutdown entries of a wtmp file into finished event log records and hands
 * them out through a handle. Opening checks the computer and log names, reads the whole accounting
 * file, parses it and lays out the bytes of each event, so later reads only copy from memory and
 * do not see entries added since. The handle's object keeps those records with two counters that
 * successive reads advance. The accounting path is shared by all opens under a mutex; changing it
 * affects later opens, not logs already open.
 */
#include "platform/base/eventlog.h"

#include <utmp.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "platform/base/encoding.h"
#include "platform/base/lasterror.h"
#include "platform/base/sync.h"
#include "platform/base/sysinfo.h"

namespace {

constexpr WORD kStartEvent = 6009;
constexpr WORD kCleanShutdownEvent = 6006;
// Informational severity and the event log service's facility bits, as that service's ids carry them.
constexpr DWORD kSeverityBits = 0x80000000u;
constexpr DWORD kSignature = 0x654c664cu;
constexpr char kSource[] = "EventLog";

std::mutex g_eventLogMutex;
std::string g_file;

// The object behind an event log handle. The counters live here and not in the caller, which is
// how one read continues where the last one stopped.
class EventLogObject : public platform::HandleObject {
 public:
  std::vector<std::string> records;  // laid out, oldest first
  size_t forward = 0;                // records read forwards
  size_t backward = 0;               // records read backwards
};

// Builds one record as a flat byte string. With the computer name "PC1" the fixed part is 56 bytes
// and the two names take 9 + 4, which makes 69; rounding up to 72 and adding the closing Length
// gives 76.
std::string LayOut(const platform::SystemEvent& event, DWORD number, const std::string& computer) {
  std::string tail = std::string(kSource) + '\0' + computer + '\0';
  size_t length = sizeof(EVENTLOGRECORD) + tail.size();
  length = (length + 3) / 4 * 4 + sizeof(DWORD);
  EVENTLOGRECORD r{};
  r.Length = static_cast<DWORD>(length);
  r.Reserved = kSignature;
  r.RecordNumber = number;
  r.TimeGenerated = r.TimeWritten = static_cast<DWORD>(event.unixTime);
  // The id stays in the low 16 bits, so event 6009 becomes 0x80001779 and a reader masks with
  // 0xFFFF to get it back.
  r.EventID = kSeverityBits | event.id;
  r.EventType = EVENTLOG_INFORMATION_TYPE;
  // There are no strings, data or SID (their counts stay 0 from the zeroed record), so all three
  // offsets point just past the padding, at the closing Length.
  r.StringOffset = r.DataOffset = r.UserSidOffset = static_cast<DWORD>(length - sizeof(DWORD));
  std::string bytes(length, '\0');
  std::memcpy(bytes.data(), &r, sizeof r);
  std::memcpy(bytes.data() + sizeof r, tail.data(), tail.size());
  std::memcpy(bytes.data() + length - sizeof(DWORD), &r.Length, sizeof(DWORD));
  return bytes;
}

BOOL FailEventLog(DWORD code) {
  SetLastError(code);
  return FALSE;
}

}  // namespace

namespace platform {

// The output is cleared before the size check, so a failed parse leaves no events behind. Empty
// input is valid and gives an empty list.
bool ParseLoginAccounting(std::string_view bytes, std::vector<SystemEvent>* events, std::string* error) {
  events->clear();
  if (bytes.size() % sizeof(struct utmp) != 0) {
    *error = "login accounting of " + std::to_string(bytes.size()) + " bytes is not a whole number of " +
             std::to_string(sizeof(struct utmp)) + "-byte records";
    return false;
  }
  for (size_t at = 0; at < bytes.size(); at += sizeof(struct utmp)) {
    struct utmp record;
    // The record is copied out because the byte buffer need not be aligned for a struct utmp.
    std::memcpy(&record, bytes.data() + at, sizeof record);
    // Going through uint32_t keeps a 32-bit tv_sec with its top bit set from being sign-extended
    // into a huge 64-bit time.
    const ULONGLONG time = static_cast<ULONGLONG>(static_cast<uint32_t>(record.ut_tv.tv_sec));
    // The user field is not null-terminated when full.
    const std::string user(record.ut_user, strnlen(record.ut_user, sizeof record.ut_user));
    if (record.ut_type == BOOT_TIME)
      events->push_back({kStartEvent, time});
    else if (record.ut_type == RUN_LVL && user == "shutdown")
      events->push_back({kCleanShutdownEvent, time});
  }
  return true;
}

void SetLoginAccountingFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(g_eventLogMutex);
  g_file = path;
}

}  // namespace platform

HANDLE OpenEventLog(LPCSTR serverName, LPCSTR sourceName) {
  const std::string computer = platform::CurrentSystemInfo().ComputerName();
  // The name is accepted plain or with two leading backslashes, compared without regard to case.
  if (serverName && *serverName && platform::CompareUpper1252(serverName, computer) != 0 &&
      platform::CompareUpper1252(serverName, "\\\\" + computer) != 0) {
    SetLastError(ERROR_BAD_NETPATH);
    return nullptr;
  }
  if (!sourceName || platform::CompareUpper1252(sourceName, "System") != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  std::string file;
  {
    // The path is copied under the lock and the file read after releasing it, so slow I/O does not
    // hold up SetLoginAccountingFile.
    std::lock_guard<std::mutex> lock(g_eventLogMutex);
    file = g_file.empty() ? _PATH_WTMP : g_file;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<platform::SystemEvent> events;
  std::string error;
  if (!platform::ParseLoginAccounting(bytes, &events, &error)) {
    SetLastError(ERROR_EVENTLOG_FILE_CORRUPT);
    return nullptr;
  }
  auto log = std::make_shared<EventLogObject>();
  // Record numbers start at 1 with the oldest event.
  for (size_t i = 0; i < events.size(); ++i) log->records.push_back(LayOut(events[i], static_cast<DWORD>(i + 1), computer));
  return platform::NewHandle(log);
}

BOOL ReadEventLog(HANDLE eventLog, DWORD readFlags, DWORD, LPVOID buffer, DWORD numberOfBytesToRead, DWORD* bytesRead,
                  DWORD* minNumberOfBytesNeeded) {
  // The cast gives null for a handle to another kind of object, which is then refused like a bad
  // handle.
  auto log = std::dynamic_pointer_cast<EventLogObject>(platform::ObjectFromHandle(eventLog));
  if (!log) return FailEventLog(ERROR_INVALID_HANDLE);
  const bool forwards = readFlags & EVENTLOG_FORWARDS_READ, backwards = readFlags & EVENTLOG_BACKWARDS_READ;
  if (!(readFlags & EVENTLOG_SEQUENTIAL_READ) || (readFlags & EVENTLOG_SEEK_READ) || forwards == backwards ||
      !bytesRead || !minNumberOfBytesNeeded || (!buffer && numberOfBytesToRead))
    return FailEventLog(ERROR_INVALID_PARAMETER);
  *bytesRead = *minNumberOfBytesNeeded = 0;
  char* out = static_cast<char*>(buffer);
  DWORD used = 0;
  for (;;) {
    // Records read in either direction are used up: the two ends meet.
    if (log->forward + log->backward >= log->records.size()) break;
    // Backward reads count from the end: with 3 records and none read backwards the index is 2,
    // then 1.
    const size_t index = forwards ? log->forward : log->records.size() - 1 - log->backward;
    const std::string& record = log->records[index];
    // The subtraction cannot wrap, because used grows only by records that fitted and so never
    // exceeds the buffer size.
    if (record.size() > numberOfBytesToRead - used) {
      // A record that does not fit is an error only when nothing was copied yet; otherwise the
      // call succeeds with what it has and the next call starts at that record.
      if (used == 0) {
        *minNumberOfBytesNeeded = static_cast<DWORD>(record.size());
        return FailEventLog(ERROR_INSUFFICIENT_BUFFER);
      }
      break;
    }
    std::memcpy(out + used, record.data(), record.size());
    used += static_cast<DWORD>(record.size());
    ++(forwards ? log->forward : log->backward);
  }
  if (used == 0) return FailEventLog(ERROR_HANDLE_EOF);
  *bytesRead = used;
  return TRUE;
}

BOOL CloseEventLog(HANDLE eventLog) {
  // The type check comes first so that a handle of another kind is not closed through this
  // function.
  if (!std::dynamic_pointer_cast<EventLogObject>(platform::ObjectFromHandle(eventLog))) return FailEventLog(ERROR_INVALID_HANDLE);
  return CloseHandle(eventLog);
}
