/*
 * Keeps a fixed number of status records in a deque, newest in front, and copies their fields out
 * to callers. Putting a record moves the oldest one to the front and overwrites it, so the count
 * stays at 25. A reader calls GetLast, which sets the cursor to the front, and then GetPrev until
 * it returns 0; GetSpecific searches by facility without touching the cursor. The functions in the
 * SysStatus namespace forward to a single instance and fill only the outputs that are not null.
 */
#include "bedrock/sysstatus.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>

#include "platform/base/crtfile.h"
#include "platform/base/sync.h"
#include "platform/base/systime.h"

namespace {

const int kRecords = 25;
// Keeps bits 16 to 29, so severity and code drop out: 0x80070005 becomes 0x00070000. Callers pass
// the facility already in that position.
const DWORD kFacilityMask = 0x3FFF0000;

struct StatusRecord {
  DWORD code = 0;
  __int64 time = 0;
  std::string text;
};

__int64 NowSeconds() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return static_cast<__int64>(platform::FileTimeToUnixSeconds(ft));
}

void CopyOut(const StatusRecord& record, char* text, int size, __int64* time) {
  if (time) *time = record.time;
  if (text && size > 0) {
    // One byte is held back for the terminator: with size 8 a text of 20 bytes is cut to 7, and
    // with size 1 only the terminator is written.
    size_t n = record.text.size() < static_cast<size_t>(size - 1) ? record.text.size() : static_cast<size_t>(size - 1);
    std::memcpy(text, record.text.data(), n);
    text[n] = '\0';
  }
}

class CSysStatus {
 public:
  CSysStatus() : m_mutex(CreateMutex(nullptr, FALSE, "SysStatusStack")) {
    __int64 now = NowSeconds();
    // Filling the deque at once lets Put and GetLast use back() and front() without an empty
    // check. These first records have code 0 and no text.
    for (int i = 0; i < kRecords; ++i) {
      auto record = std::make_unique<StatusRecord>();
      record->time = now;
      m_records.push_back(std::move(record));
    }
  }
  virtual ~CSysStatus() {
    if (m_mutex) CloseHandle(m_mutex);
  }

  _SysStatus Put(DWORD code, const char* text) {
    // Ownership is taken before pop_back, which would otherwise destroy the record.
    std::unique_ptr<StatusRecord> record = std::move(m_records.back());
    m_records.pop_back();
    record->code = code;
    record->time = NowSeconds();
    // A record put without a text has none: the recycled record's text belonged to another code.
    record->text = text ? text : "";
    m_records.push_front(std::move(record));
    return _SysStatus(code);
  }

  const StatusRecord& GetLast() {
    if (Lock()) {
      m_cursor = 0;
      Unlock();
    }
    return *m_records.front();
  }

  const StatusRecord* GetPrev() {
    if (!Lock()) return nullptr;
    const StatusRecord* record = nullptr;
    // From cursor 0, 24 calls return indexes 1 to 24; the next one reaches 25, is set back to 24
    // and returns null, as do later calls until the cursor is reset.
    if (++m_cursor >= kRecords)
      m_cursor = kRecords - 1;
    else
      record = m_records[static_cast<size_t>(m_cursor)].get();
    Unlock();
    return record;
  }

  const StatusRecord* GetSpecific(DWORD facility) {
    if (!Lock()) return nullptr;
    const StatusRecord* found = nullptr;
    // The walk starts at the newest record, so the first match is the latest. Facility 0 also
    // matches the initial records, whose code is 0.
    for (const auto& record : m_records)
      if ((record->code & kFacilityMask) == facility) {
        found = record.get();
        break;
      }
    Unlock();
    return found;
  }

  void Dump(const char* path, _SysStatus_File_Dump_Type type) {
    if (!path) return;
    FILE* file = platform::OpenCrtFile(path, type != SysStatusDumpNew ? "a+t" : "wt");
    if (!file) return;
    std::fprintf(file, "\n\tSystem Status Dump");
    std::fprintf(file, "\n\t------------------\n\n");
    std::fprintf(file, "\t%s\n\n", SysStatus::LocalTimeText(NowSeconds()).c_str());
    for (auto it = m_records.rbegin(); it != m_records.rend(); ++it) {
      const StatusRecord& record = **it;
      std::fprintf(file, "0x%08x : %s - ", record.code, SysStatus::LocalTimeText(record.time).c_str());
      if (record.text.empty())
        std::fprintf(file, "\n");
      else
        std::fprintf(file, "%s\n", record.text.c_str());
    }
    m_cursor = 0;
    std::fprintf(file, "\n\t------------------\n\n");
    std::fclose(file);
  }

 private:
  // A stack whose mutex could not be made fills no outputs of the guarded getters; GetPrev then ends the
  // callers' loops at once.
  bool Lock() { return m_mutex && WaitForSingleObject(m_mutex, INFINITE) == WAIT_OBJECT_0; }
  void Unlock() { ReleaseMutex(m_mutex); }

  std::deque<std::unique_ptr<StatusRecord>> m_records;  // front: newest
  int m_cursor = 0;
  HANDLE m_mutex;
};

CSysStatus& Stack() {
  // Made on the first call, so static initialisers elsewhere can put records whatever order they
  // run in.
  static CSysStatus stack;
  return stack;
}

// The stack exists from the library's loading, so that its first record carries the start time.
const bool g_created = (Stack(), true);

}  // namespace

namespace SysStatus {

_SysStatus Put(DWORD code, const char* text) { return Stack().Put(code, text); }

void GetLast(DWORD* code, char* text, int size, __int64* time) {
  // The reference points into the stack, which keeps ownership; the 25th later put overwrites that
  // record, so the fields are copied out here.
  const StatusRecord& record = Stack().GetLast();
  if (code) *code = record.code;
  CopyOut(record, text, size, time);
}

void GetLast(DWORD* code, std::string* text, __int64* time) {
  const StatusRecord& record = Stack().GetLast();
  if (code) *code = record.code;
  if (text) *text = record.text;
  if (time) *time = record.time;
}

int GetPrev(DWORD* code, char* text, int size, __int64* time) {
  const StatusRecord* record = Stack().GetPrev();
  if (!record) return 0;
  if (code) *code = record->code;
  CopyOut(*record, text, size, time);
  return 1;
}

int GetPrev(DWORD* code, std::string* text, __int64* time) {
  const StatusRecord* record = Stack().GetPrev();
  if (!record) return 0;
  if (code) *code = record->code;
  if (text) *text = record->text;
  if (time) *time = record->time;
  return 1;
}

int GetSpecific(DWORD facility, char* text, int size, __int64* time) {
  const StatusRecord* record = Stack().GetSpecific(facility);
  if (!record) return 0;
  CopyOut(*record, text, size, time);
  return 1;
}

int GetSpecific(DWORD facility, std::string* text, __int64* time) {
  const StatusRecord* record = Stack().GetSpecific(facility);
  if (!record) return 0;
  if (text) *text = record->text;
  if (time) *time = record->time;
  return 1;
}

void Dump(const char* path, _SysStatus_File_Dump_Type type) { Stack().Dump(path, type); }

std::string LocalTimeText(__int64 seconds) {
  return std::string(CTime(static_cast<time_t>(seconds)).Format("%b. %d, %Y %X").GetString());
}

}  // namespace SysStatus
