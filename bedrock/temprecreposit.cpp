#include "bedrock/temprecreposit.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/base/crtfile.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/sysinfo.h"
#include "platform/base/systime.h"

namespace {

const DWORD kFailed = 0x80020001;
const char kLastRec[] = "LAST.REC";

// Copies a text into a fixed field, cut to the field's width less its terminator.
template <size_t N>
void SetField(char (&field)[N], const char* text) {
  std::memset(field, 0, N);
  if (text) std::memcpy(field, text, strnlen(text, N - 1));
}

template <size_t N>
void SetField(char (&field)[N], const std::string& text) {
  SetField(field, text.c_str());
}

// Reads one line whole, without its line feed; false at the end of the file.
bool ReadLine(FILE* file, std::string* line) {
  line->clear();
  int c;
  while ((c = std::fgetc(file)) != EOF) {
    if (c == '\n') return true;
    *line += static_cast<char>(c);
  }
  return !line->empty();
}

template <size_t N>
void ReadField(FILE* file, char (&field)[N]) {
  std::string line;
  ReadLine(file, &line);
  SetField(field, line);
}

template <typename T>
void ReadValue(FILE* file, T* value) {
  if (std::fread(value, sizeof *value, 1, file) != 1) std::memset(value, 0, sizeof *value);
}

// The writers only fill the stream's buffer; a failure (a full disk) shows at the flush and the close, which
// the callers check, and in the stream's error flag, which stays set from the first failed write on.
void WriteLine(FILE* file, const char* text) {
  std::fputs(text, file);
  std::fputc('\n', file);
}

template <typename T>
void WriteValue(FILE* file, const T& value) {
  std::fwrite(&value, sizeof value, 1, file);
}

// Flushes and closes the stream; false when anything written through it did not reach the file.
bool Finish(FILE* file) {
  bool written = std::fflush(file) == 0 && !std::ferror(file);
  return std::fclose(file) == 0 && written;
}

// The fixed part of a repository file, in file order: binary values and text lines. Reading and writing
// both walk it, so the order is stated once.
template <typename Record, typename OnValue, typename OnText>
void VisitFields(Record& r, OnValue value, OnText text) {
  value(r.recordingInProgress);
  value(r.flags);
  text(r.recordingPath);
  text(r.lastName);
  text(r.firstName);
  text(r.patientId1);
  text(r.patientId2);
  value(r.birthDate);
  value(r.sex);
  text(r.address);
  text(r.city);
  text(r.state);
  text(r.zipCode);
  text(r.country);
  text(r.homePhone);
  text(r.workPhone);
  text(r.comment);
  value(r.height);
  value(r.weight);
  text(r.userField1);
  text(r.userField2);
  text(r.userField3);
  text(r.userField4);
  text(r.userField5);
  text(r.extraText1);
  text(r.extraText2);
  text(r.extraText3);
}

void WriteRecord(FILE* file, const _TRRepositoryInfo& r) {
  VisitFields(
      r, [file](const auto& v) { WriteValue(file, v); }, [file](const char* t) { WriteLine(file, t); });
}

void ReadRecord(FILE* file, _TRRepositoryInfo* r) {
  VisitFields(
      *r, [file](auto& v) { ReadValue(file, &v); }, [file](auto& field) { ReadField(file, field); });
  std::string line;
  while (ReadLine(file, &line))
    if (!line.empty()) r->dataFiles.push_back(line.substr(0, 259));
}

// Takes a line cut short by a failed write back off the end of a repository file, so that the file lists
// the data files it listed before. Nothing more can be done when that fails too.
void CutBackTo(const char* path, long length) {
  CFile file;
  if (length < 0 || !file.Open(path, CFile::modeReadWrite | CFile::shareDenyNone)) return;
  try {
    file.SetLength(static_cast<ULONGLONG>(length));
  } catch (CException* e) {
    e->Delete();
  }
}

// Value-initialised: every field zero, no data files.
_TRRepositoryInfo* NewRecord() { return new _TRRepositoryInfo(); }

}  // namespace

bool CTempRecReposit::ByPath::operator()(const _TRRepositoryInfo* a, const _TRRepositoryInfo* b) const {
  return std::strcmp(a->repositoryFile, b->repositoryFile) < 0;
}

CTempRecReposit::CTempRecReposit(const char* folder) {
  SetField(m_folder, folder);
  CreateDirectory(m_folder, nullptr);
  ReadFolder();
  m_cursor = m_records.begin();
}

CTempRecReposit::CTempRecReposit(const CTempRecReposit& other) { CopyFrom(other); }

CTempRecReposit& CTempRecReposit::operator=(const CTempRecReposit& other) {
  if (this != &other) {
    Clear();
    CopyFrom(other);
  }
  return *this;
}

CTempRecReposit::~CTempRecReposit() { Clear(); }

void CTempRecReposit::CopyFrom(const CTempRecReposit& other) {
  std::memcpy(m_folder, other.m_folder, sizeof m_folder);
  for (const _TRRepositoryInfo* record : other.m_records) m_records.insert(new _TRRepositoryInfo(*record));
  m_nameCounter = other.m_nameCounter;
  m_needRegister = other.m_needRegister;
  m_needReboot = other.m_needReboot;
  m_recording = other.m_recording;
  m_cursor = m_records.begin();
}

void CTempRecReposit::Clear() {
  for (_TRRepositoryInfo* record : m_records) delete record;
  m_records.clear();
  m_cursor = m_records.end();
}

void CTempRecReposit::ReadFolder() {
  std::string pattern = std::string(m_folder) + "\\*.REP";
  WIN32_FIND_DATA found;
  HANDLE find = FindFirstFile(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  m_needRegister = 1;
  do {
    std::string path = std::string(m_folder) + "\\" + found.cFileName;
    FILE* file = platform::OpenCrtFile(path.c_str(), "rb");
    if (!file) continue;
    _TRRepositoryInfo* record = NewRecord();
    SetField(record->repositoryFile, path);
    ReadRecord(file, record);
    std::fclose(file);
    if (record->recordingInProgress) {
      m_recording = 1;
      // An unfinished recording written since the workstation started: the recorder asks for a restart.
      double bootTime = static_cast<double>(platform::CurrentSystemInfo().BootTime());
      if (platform::FileTimeToUnixSeconds(found.ftLastWriteTime) > bootTime) m_needReboot = 1;
    }
    if (!m_records.insert(record).second) delete record;
    ++m_nameCounter;
  } while (FindNextFile(find, &found));
  FindClose(find);
}

void CTempRecReposit::GetTempFileNameA(char* buffer) {
  for (;;) {
    char name[32];
    std::snprintf(name, sizeof name, "%s%08X%s", "RECINFO", static_cast<unsigned>(m_nameCounter), ".REP");
    std::string path = std::string(m_folder) + "\\" + name;
    std::memset(buffer, 0, 260);
    std::memcpy(buffer, path.data(), path.size() < 259 ? path.size() : 259);
    ++m_nameCounter;
    FILE* probe = platform::OpenCrtFile(buffer, "rb");
    if (!probe) return;
    std::fclose(probe);
  }
}

_TRRepositoryInfo* CTempRecReposit::CreateRecording(
    _TRRecordingFlags& flags, const char* recordingPath, const char* lastName, const char* firstName,
    const char* patientId1, const char* patientId2, double birthDate, unsigned int sex, const char* address,
    const char* city, const char* state, const char* zipCode, const char* country, const char* homePhone,
    const char* workPhone, const char* comment, double height, double weight, const char* userField1,
    const char* userField2, const char* userField3, const char* userField4, const char* userField5,
    const char* extraText1, const char* extraText2, const char* extraText3) {
  if (flags.resume) {
    if (FILE* last = platform::OpenCrtFile(kLastRec, "r")) {
      char held[260] = {};
      if (std::fgets(held, sizeof held, last)) held[std::strcspn(held, "\n")] = '\0';
      std::fclose(last);
      for (_TRRepositoryInfo* record : m_records)
        if (std::strcmp(record->repositoryFile, held) == 0) return record;
    }
  }

  _TRRepositoryInfo* record = NewRecord();
  GetTempFileNameA(record->repositoryFile);
  record->recordingInProgress = 1;
  record->flags = flags;
  SetField(record->recordingPath, recordingPath);
  SetField(record->lastName, lastName);
  SetField(record->firstName, firstName);
  SetField(record->patientId1, patientId1);
  SetField(record->patientId2, patientId2);
  record->birthDate = birthDate;
  record->sex = sex;
  SetField(record->address, address);
  SetField(record->city, city);
  SetField(record->state, state);
  SetField(record->zipCode, zipCode);
  SetField(record->country, country);
  SetField(record->homePhone, homePhone);
  SetField(record->workPhone, workPhone);
  SetField(record->comment, comment);
  record->height = height;
  record->weight = weight;
  SetField(record->userField1, userField1);
  SetField(record->userField2, userField2);
  SetField(record->userField3, userField3);
  SetField(record->userField4, userField4);
  SetField(record->userField5, userField5);
  SetField(record->extraText1, extraText1);
  SetField(record->extraText2, extraText2);
  SetField(record->extraText3, extraText3);

  FILE* last = platform::OpenCrtFile(kLastRec, "w");
  if (!last) {
    delete record;
    return nullptr;
  }
  std::fputs(record->repositoryFile, last);
  if (!Finish(last)) {
    // A cut marker would name no record, or the wrong one.
    DeleteFile(kLastRec);
    delete record;
    return nullptr;
  }

  FILE* file = platform::OpenCrtFile(record->repositoryFile, "wb", platform::CrtAccess::OwnerOnly);
  if (!file) {
    delete record;
    return nullptr;
  }
  WriteRecord(file, *record);
  if (!Finish(file)) {
    // A cut repository file would be read back at the next start as a record with missing fields (and,
    // marked in progress, would ask for a restart): it goes. "LAST.REC" is left naming it, as when the file
    // cannot be created; a resume then finds no such record and makes a new one.
    DeleteFile(record->repositoryFile);
    delete record;
    return nullptr;
  }
  m_records.insert(record);
  return record;
}

_SysStatus CTempRecReposit::Report(DWORD status) { return SysStatus::Put(status, nullptr); }

_SysStatus CTempRecReposit::AddFile(_TRRepositoryInfo* record, const char* filePath) {
  if (!record || !filePath) return Report(kFailed);
  FILE* file = platform::OpenCrtFile(record->repositoryFile, "ab");
  if (!file) return Report(kFailed);
  std::string path = std::string(filePath).substr(0, 259);
  long before = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
  WriteLine(file, path.c_str());
  // The record in memory lists the file only once the file lists it too.
  if (!Finish(file)) {
    CutBackTo(record->repositoryFile, before);
    return Report(kFailed);
  }
  record->dataFiles.push_back(path);
  return Report(0);
}

_SysStatus CTempRecReposit::CloseRecording(_TRRepositoryInfo* record) {
  if (!record) return Report(kFailed);
  FILE* file = platform::OpenCrtFile(record->repositoryFile, "r+b");
  if (!file) return Report(kFailed);
  int zero = 0;
  WriteValue(file, zero);
  // When the mark could not be cleared the recording stays in progress, on disk and here, and "LAST.REC"
  // stays with it: the caller may close it again, or resume it.
  if (!Finish(file)) return Report(kFailed);
  record->recordingInProgress = 0;
  DeleteFile(kLastRec);
  return Report(0);
}

_SysStatus CTempRecReposit::DeleteRecording(_TRRepositoryInfo* record) {
  if (!record) return Report(kFailed);
  DeleteFile(record->repositoryFile);
  auto it = m_records.find(record);
  if (it != m_records.end() && *it == record) {
    if (m_cursor == it) ++m_cursor;
    m_records.erase(it);
    delete record;
  }
  return Report(0);
}

_TRRepositoryInfo* CTempRecReposit::GetRecording() {
  if (m_cursor == m_records.end()) {
    m_cursor = m_records.begin();
    return nullptr;
  }
  return *m_cursor++;
}

void CTempRecReposit::TerminateLastRestart() { DeleteFile(kLastRec); }

int CTempRecReposit::GetRecNoDbCount() const {
  int count = 0;
  for (const _TRRepositoryInfo* record : m_records)
    if (record->flags.notRegistered && record->flags.kind != 20) ++count;
  return count;
}

int CTempRecReposit::GetReportCount() const {
  int count = 0;
  for (const _TRRepositoryInfo* record : m_records)
    if (record->flags.kind == 20) ++count;
  return count;
}
