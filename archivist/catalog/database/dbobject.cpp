// Catalogue object ids (CKorvantaDatabase::GetNewDbObjId) and the record base CDbObject.
#include "archivist/catalog/database/dbobject.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/database/lastdbobjid.h"
#include "bedrock/assertion.h"
#include "bedrock/worktools/worktools.h"
#include "platform/base/clockwait.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/runtimefolder.h"
#include "platform/base/sync.h"
#include "platform/base/sysinfo.h"
#include "platform/base/systime.h"

namespace catalogue {

bool LocalTimeToMilliseconds(const SYSTEMTIME& t, LONGLONG* milliseconds) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.wYear < 1 || t.wYear > 9999 || t.wMonth < 1 || t.wMonth > 12) return false;
  const bool leap = t.wYear % 4 == 0 && (t.wYear % 100 != 0 || t.wYear % 400 == 0);
  const unsigned monthDays = kDays[t.wMonth - 1] + (t.wMonth == 2 && leap ? 1 : 0);
  if (t.wDay < 1 || t.wDay > monthDays || t.wHour > 23 || t.wMinute > 59 || t.wSecond > 59 || t.wMilliseconds > 999)
    return false;
  const LONGLONG days = platform::DaysFromCivil(t.wYear, t.wMonth, t.wDay);
  *milliseconds = ((days * 24 + t.wHour) * 60 + t.wMinute) * 60000 + t.wSecond * 1000LL + t.wMilliseconds;
  return true;
}

void MillisecondsToLocalTime(LONGLONG milliseconds, SYSTEMTIME* t) {
  LONGLONG days = milliseconds / 86400000;
  LONGLONG rest = milliseconds % 86400000;
  if (rest < 0) {
    rest += 86400000;
    --days;
  }
  LONGLONG year = 0;
  unsigned month = 0, day = 0;
  platform::CivilFromDays(days, &year, &month, &day);
  *t = SYSTEMTIME{};
  t->wYear = static_cast<WORD>(year);
  t->wMonth = static_cast<WORD>(month);
  t->wDay = static_cast<WORD>(day);
  t->wHour = static_cast<WORD>(rest / 3600000);
  t->wMinute = static_cast<WORD>(rest / 60000 % 60);
  t->wSecond = static_cast<WORD>(rest / 1000 % 60);
  t->wMilliseconds = static_cast<WORD>(rest % 1000);
}

bool ParseLastDbObjId(const BYTE* bytes, size_t length, LONGLONG* milliseconds) {
  constexpr size_t kTimeLength = 17;
  if (!bytes || length < kTimeLength || length > kMaxLastDbObjIdLength) return false;
  const BYTE* time = bytes + length - kTimeLength;
  unsigned digits[kTimeLength];
  for (size_t i = 0; i < kTimeLength; ++i) {
    if (time[i] < '0' || time[i] > '9') return false;
    digits[i] = time[i] - '0';
  }
  auto number = [&digits](size_t from, size_t count) {
    unsigned value = 0;
    for (size_t i = from; i < from + count; ++i) value = value * 10 + digits[i];
    return static_cast<WORD>(value);
  };
  SYSTEMTIME t{};
  t.wYear = number(0, 4);
  t.wMonth = number(4, 2);
  t.wDay = number(6, 2);
  t.wHour = number(8, 2);
  t.wMinute = number(10, 2);
  t.wSecond = number(12, 2);
  t.wMilliseconds = number(14, 3);
  return LocalTimeToMilliseconds(t, milliseconds);
}

}  // namespace catalogue

namespace {

// How long an id waits for the machine-wide lock, on the platform's clock: ids are made in microseconds.
constexpr ULONGLONG kIdLockWaitMs = 10000;

// The workstation prefix: the first adapter's address, else a decimal number of the machine identity (a
// 31-bit FNV-1a hash of it, so it is the same at every call and differs between installations).
CString WorkstationPrefix() {
  if (const char* address = GetAdapterAddress()) return address;
  const std::string identity = platform::CurrentSystemInfo().MachineIdentity();
  uint32_t hash = 2166136261u;
  for (unsigned char c : identity) {
    hash ^= c;
    hash *= 16777619u;
  }
  CString prefix;
  prefix.Format("%d", static_cast<int>(hash & 0x7FFFFFFFu));
  return prefix;
}

// The last id's file, opened for reading and writing; false when the machine's shared folder is not there.
bool OpenLastIdFile(CFile& file) {
  std::string path;
  if (!platform::MachineRuntimeFile("NewDbObjId", &path)) return false;
  return file.Open(path.c_str(), CFile::modeReadWrite | CFile::shareDenyNone | CFile::typeBinary) ? true : false;
}

LONGLONG ReadLastIdTime(CFile& file) {
  BYTE bytes[catalogue::kMaxLastDbObjIdLength + 1];
  LONGLONG last = -1;
  try {
    const UINT length = file.ReadAt(0, bytes, sizeof bytes);
    if (!catalogue::ParseLastDbObjId(bytes, length, &last)) last = -1;
  } catch (CException* e) {
    e->Delete();
    last = -1;
  }
  return last;
}

void WriteLastId(CFile& file, const CString& id) {
  // Rewritten in place: the file may belong to another user, who alone could replace it in the shared folder.
  // A process that dies mid-write leaves a text ParseLastDbObjId refuses.
  try {
    file.SeekToBegin();
    file.Write(id.GetString(), static_cast<UINT>(id.GetLength()));
    file.SetLength(static_cast<ULONGLONG>(id.GetLength()));
  } catch (CException* e) {
    e->Delete();
  }
}

}  // namespace

CString CKorvantaDatabase::GetNewDbObjId() {
  // Serialises the threads of this process and keeps their last time, whatever becomes of the named mutex.
  static std::mutex s_lock;
  static LONGLONG s_lastInProcess = -1;
  static bool s_reported = false;
  std::lock_guard<std::mutex> guard(s_lock);

  HANDLE mutex = CreateMutex(nullptr, FALSE, "Global\\NewDbObjId");
  // WAIT_ABANDONED: a holder died; the mutex is ours and the file is checked as it is read. A holder that
  // keeps it longer than any id takes (a process that hangs, or one that holds it on purpose) costs the wait
  // and the error, never every writer of the catalogue for good.
  const DWORD waited = mutex ? platform::WaitOnClock(mutex, kIdLockWaitMs) : WAIT_FAILED;
  const bool owned = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  CFile file;
  const bool shared = owned && OpenLastIdFile(file);
  if (waited == WAIT_TIMEOUT) {
    KvtDumpStack();
    KvtDbAssert(nullptr, "KvDb", __LINE__);
  } else if (!shared && !s_reported) {
    s_reported = true;
    KvtDumpStack();
    KvtDbAssert(nullptr, "KvDb", __LINE__);
  }

  // The file speaks for every process of the computer, this one included; the process's own record stands in
  // only while there is no file.
  const LONGLONG last = shared ? ReadLastIdTime(file) : s_lastInProcess;
  SYSTEMTIME now = CSDateTime::GetTickCount();
  LONGLONG time = -1;
  if (!catalogue::LocalTimeToMilliseconds(now, &time) || time <= last) {
    time = last + 1;
    catalogue::MillisecondsToLocalTime(time, &now);
  }
  CString id;
  id.Format("%s%04d%02d%02d%02d%02d%02d%03d", WorkstationPrefix().GetString(), now.wYear, now.wMonth, now.wDay,
            now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  s_lastInProcess = time;
  if (shared) {
    WriteLastId(file, id);
    file.Abort();
  }
  if (owned) ReleaseMutex(mutex);
  if (mutex) CloseHandle(mutex);
  return id;
}

// ---- CDbObject --------------------------------------------------------------------------------------------

CDbObject::CDbObject() : m_dtCreated(CSDateTime::GetTickCount()), m_dtModified(m_dtCreated) {}

void CDbObject::SetDbObjId(const char* id) {
  if (!id || std::strlen(id) > static_cast<size_t>(kMaxDbObjIdLength)) {
    KvtDumpStack();
    KvtAssert(nullptr, "DbObject", __LINE__);
  }
  m_strDbObjId = id ? id : "";
  m_dtModified = CSDateTime::GetTickCount();
}

void CDbObject::SetDbObjCreated(CSDateTime time) {
  m_dtCreated = time;
  m_dtModified = CSDateTime::GetTickCount();
}

void CDbObject::SetDbObjCreated(const char* text) {
  m_dtCreated.FromString(text);
  m_dtModified = CSDateTime::GetTickCount();
}

void CDbObject::SetDbObjModified(const char* text) { m_dtModified.FromString(text); }
