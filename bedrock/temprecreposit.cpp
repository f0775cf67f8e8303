#include "bedrock/temprecreposit.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bedrock/userroot.h"
#include "platform/base/crtfile.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/replacefile.h"
#include "platform/base/sysinfo.h"
#include "platform/base/systime.h"

namespace {

const DWORD kFailed = 0x80020001;
// A repository file holds its fixed part (21 text lines of at most 259 characters, 44 bytes of values) and
// the list of the recording's data files; a file beyond these bounds is no repository file.
constexpr size_t kMaxDataFiles = 4096;
constexpr size_t kMaxPathLine = 259;
constexpr ULONGLONG kMaxRepositoryFile = 21 * (kMaxPathLine + 1) + 44 + kMaxDataFiles * (kMaxPathLine + 1);
// Names tried for a new repository file before giving up, when others appear under the names found free.
constexpr int kNameAttempts = 16;

// "LAST.REC" in the user's template folder, where no other user's process puts its own (the current folder
// may be anybody's); empty when the user root cannot be had.
std::string LastRecPath() {
  char root[260] = {};
  if (!GetUserRootPath(root, sizeof root) || !root[0]) return std::string();
  return std::string(root) + "TEMPLATE\\LAST.REC";
}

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

// Walks a repository file's bytes in file order, each value and line checked against what is left; the first
// fault stops it and says where it lies and what was expected there.
class RecordReader {
 public:
  explicit RecordReader(std::string_view bytes) : m_bytes(bytes) {}

  template <typename T>
  void Value(T& value) {
    if (Failed()) return;
    if (m_bytes.size() - m_at < sizeof value) return Fail("a value of " + std::to_string(sizeof value) + " bytes");
    std::memcpy(&value, m_bytes.data() + m_at, sizeof value);
    m_at += sizeof value;
  }
  // A text field: a line of at most N - 1 characters, ended by its line feed.
  template <size_t N>
  void Text(char (&field)[N]) {
    std::memset(field, 0, N);
    std::string_view line;
    if (Failed() || !Line(N - 1, &line)) return;
    if (!m_ended) return Fail("the line feed of a field");
    std::memcpy(field, line.data(), line.size());
  }
  // The data files: every remaining line (the last one also without its line feed), empty ones left out.
  void DataFiles(std::vector<std::string>* files) {
    std::string_view line;
    while (!Failed() && m_at < m_bytes.size() && Line(kMaxPathLine, &line)) {
      if (line.empty()) continue;
      if (files->size() == kMaxDataFiles) return Fail("no more than " + std::to_string(kMaxDataFiles) + " data files");
      files->emplace_back(line);
    }
  }
  bool Failed() const { return !m_error.empty(); }
  const std::string& Error() const { return m_error; }

 private:
  // The line from here to its line feed (m_ended) or to the end of the bytes; a longer one fails.
  bool Line(size_t longest, std::string_view* line) {
    const size_t feed = m_bytes.find('\n', m_at);
    const size_t stop = feed == std::string_view::npos ? m_bytes.size() : feed;
    if (stop - m_at > longest) {
      Fail("a line of at most " + std::to_string(longest) + " characters");
      return false;
    }
    *line = m_bytes.substr(m_at, stop - m_at);
    m_ended = feed != std::string_view::npos;
    m_at = m_ended ? feed + 1 : stop;
    return true;
  }
  void Fail(const std::string& expected) { m_error = "at byte " + std::to_string(m_at) + ": expected " + expected; }

  std::string_view m_bytes;
  size_t m_at = 0;
  bool m_ended = false;
  std::string m_error;
};

// Opens one of the repository's own files without following a final link: in a folder that others write,
// one of them could put a link to a file of this user's (or a pipe, or a device) under a repository name.
FILE* OpenOwnFile(const char* path, const char* mode, platform::CrtAccess access = platform::CrtAccess::Shared) {
  platform::RegularFilesOnly regularOnly;
  return platform::OpenCrtFile(path, mode, access);
}

// The whole file when it is a regular file within the bounds; false with the reason otherwise.
bool ReadOwnFile(const char* path, ULONGLONG longest, std::string* bytes, std::string* error) {
  platform::RegularFilesOnly regularOnly;
  CFile file;
  CFileException cause;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite, &cause)) {
    *error = "cannot be opened (error " + std::to_string(cause.m_lOsError) + ")";
    return false;
  }
  try {
    const ULONGLONG length = file.GetLength();
    if (length > longest) {
      *error = "holds " + std::to_string(length) + " bytes, at most " + std::to_string(longest) + " expected";
      return false;
    }
    bytes->resize(static_cast<size_t>(length));
    bytes->resize(file.Read(bytes->data(), static_cast<UINT>(length)));
  } catch (CException* e) {
    e->Delete();
    *error = "cannot be read";
    return false;
  }
  return true;
}

// Takes a line cut short by a failed write back off the end of a repository file, so that the file lists
// the data files it listed before. Nothing more can be done when that fails too.
void CutBackTo(const char* path, long length) {
  platform::RegularFilesOnly regularOnly;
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

bool CTempRecReposit::ReadRecord(std::string_view bytes, _TRRepositoryInfo* record, std::string* error) {
  RecordReader reader(bytes);
  VisitFields(
      *record, [&reader](auto& value) { reader.Value(value); }, [&reader](auto& field) { reader.Text(field); });
  reader.DataFiles(&record->dataFiles);
  if (!reader.Failed()) return true;
  if (error) *error = reader.Error();
  return false;
}

void CTempRecReposit::ReadFolder() {
  std::string pattern = std::string(m_folder) + "\\*.REP";
  WIN32_FIND_DATA found;
  HANDLE find = FindFirstFile(pattern.c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return;
  m_needRegister = 1;
  do {
    std::string path = std::string(m_folder) + "\\" + found.cFileName;
    std::string bytes, error;
    _TRRepositoryInfo* record = NewRecord();
    SetField(record->repositoryFile, path);
    // A file that is no repository file (a link, a pipe, a file cut short or out of shape) is passed over as
    // one that cannot be read, and said so on the status stack; one that could be read takes its name's
    // number all the same.
    const bool read = ReadOwnFile(path.c_str(), kMaxRepositoryFile, &bytes, &error);
    if (!read || !ReadRecord(bytes, record, &error)) {
      SysStatus::Put(kFailed, (path + ": " + error).c_str());
      delete record;
      if (read) ++m_nameCounter;
      continue;
    }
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
    // A name is free only when nothing has it, a link that leads nowhere included.
    if (GetFileAttributes(buffer) == INVALID_FILE_ATTRIBUTES && !platform::IsSymbolicLink(buffer)) return;
  }
}

_TRRepositoryInfo* CTempRecReposit::CreateRecording(
    _TRRecordingFlags& flags, const char* recordingPath, const char* lastName, const char* firstName,
    const char* patientId1, const char* patientId2, double birthDate, unsigned int sex, const char* address,
    const char* city, const char* state, const char* zipCode, const char* country, const char* homePhone,
    const char* workPhone, const char* comment, double height, double weight, const char* userField1,
    const char* userField2, const char* userField3, const char* userField4, const char* userField5,
    const char* extraText1, const char* extraText2, const char* extraText3) {
  const std::string lastRec = LastRecPath();
  if (lastRec.empty()) return nullptr;
  if (flags.resume) {
    if (FILE* last = OpenOwnFile(lastRec.c_str(), "r")) {
      char held[260] = {};
      if (std::fgets(held, sizeof held, last)) held[std::strcspn(held, "\n")] = '\0';
      std::fclose(last);
      for (_TRRepositoryInfo* record : m_records)
        if (std::strcmp(record->repositoryFile, held) == 0) return record;
    }
  }

  _TRRepositoryInfo* record = NewRecord();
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

  // "LAST.REC" names the new file before it exists, so that an interrupted recording can always be found.
  // The repository file is made exclusively: a name that somebody took in the meantime (with a link to
  // another file, say) is never written through, and the next free name is tried.
  FILE* file = nullptr;
  for (int attempt = 0; !file && attempt < kNameAttempts; ++attempt) {
    GetTempFileNameA(record->repositoryFile);
    if (!platform::ReplaceFileContents(lastRec.c_str(), record->repositoryFile, std::strlen(record->repositoryFile))) {
      // A marker left from before would name no record, or the wrong one.
      DeleteFile(lastRec.c_str());
      delete record;
      return nullptr;
    }
    file = platform::OpenCrtFile(record->repositoryFile, "wbx", platform::CrtAccess::OwnerOnly);
    if (!file && errno != EEXIST) break;
  }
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
  FILE* file = OpenOwnFile(record->repositoryFile, "ab");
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
  FILE* file = OpenOwnFile(record->repositoryFile, "r+b");
  if (!file) return Report(kFailed);
  int zero = 0;
  WriteValue(file, zero);
  // When the mark could not be cleared the recording stays in progress, on disk and here, and "LAST.REC"
  // stays with it: the caller may close it again, or resume it.
  if (!Finish(file)) return Report(kFailed);
  record->recordingInProgress = 0;
  DeleteFile(LastRecPath().c_str());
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

void CTempRecReposit::TerminateLastRestart() { DeleteFile(LastRecPath().c_str()); }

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
