// The session repository "RecRepository.bin" and the recovery history logs "RecoverHistory_1.log" and
// "RecoverHistory_2.log" of the recording session manager, in the user's template folder.
//
// The repository is a plain sequence of archive values (no class tag, no header), in this order: file paths
// (string list), file ids (string list), file states (byte list), database id, database name, patient
// number, volume id, station entry id (strings), video, existing entry (bytes), date recorded (date-time),
// start tick (32 bits), last save time (date-time), logical name, technician id, physician id (strings),
// offer backup, history logged, recording, reboot pending, register in catalogue (bytes), study type
// (string), file type (32 bits). Texts are Windows-1252 bytes. Every byte flag reads as true when non-zero.
//
// Both files are opened without sharing: a second opener, also in another process, fails while one has it.
// Used on the caller's thread.
#pragma once

#include "commons/datetime.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CArchive;
class CFile;

// The state of a recording session, as the repository keeps it.
struct RecSessionState {
  CStringArray filePaths;  // full path of each sample file, in the order of pre-registration
  CStringArray fileIds;    // the FileInfo row of each file, parallel to the paths
  CByteArray fileStates;   // per file: 0 pre-registered, 2 post-registered
  CString databaseId;      // the catalogue's DatabaseInfo row at the session start; empty: no session
  CString databaseName;    // the connection text at the session start
  CString patientNumber;
  CString volumeId;
  CString stationEntryId;  // the session's RecordInfo row
  BYTE video = 0;
  BYTE existingEntry = 0;
  CSDateTime dateRecorded;
  DWORD startTick = 0;  // milliseconds since the system started, when the session was pre-registered
  CSDateTime lastSaveTime;
  CString logicalName;
  CString technicianId;
  CString physicianId;
  BYTE offerBackup = 0;
  BYTE historyLogged = 0;
  BYTE recording = 0;
  BYTE rebootPending = 0;
  BYTE registerInCatalogue = 0;
  CString studyType;
  LONG fileType = 0;

  RecSessionState() = default;
  RecSessionState(const RecSessionState& other) { *this = other; }
  RecSessionState& operator=(const RecSessionState& other);

  // Writes or reads the fields in file order. Reading throws the archive's exceptions for a short file, and
  // CArchiveException (generic) for lists that are not parallel or hold no file: a repository is written
  // from the first file on.
  void Serialize(CArchive& ar);
  INT_PTR GetFileCount() const { return filePaths.GetSize(); }
};

namespace recrepository {

// The size at which a history log is full: 2.5 MiB.
constexpr ULONGLONG kHistoryLogLimit = 2621440;

// "RecRepository.bin" in the user's template folder.
CString RepositoryPath();
// "RecoverHistory_<number>.log" there.
CString HistoryLogPath(int number);

// Writes the state over the file (created when missing); 0 when the file cannot be opened or a write fails,
// what was written then stays. 1 otherwise.
int Save(LPCSTR path, const RecSessionState& state);
// Reads the fields from the open file's position into the state, replacing it; 0, with the state as it
// was, for a short or damaged repository. The database id is not checked.
int Read(CFile& file, RecSessionState& state);
// Reads the file into the state, replacing it; the state is left as it was when the file cannot be opened or
// is short or damaged (0, the file stays). A repository without database id is deleted: 0. 1 otherwise.
int Load(LPCSTR path, RecSessionState& state);
// Deletes the file: 1; 0 when it is missing or cannot be deleted.
int Clear(LPCSTR path);

// The recovery history logs of one folder (ending with a backslash).
class HistoryLog {
 public:
  explicit HistoryLog(const CString& folder);
  // Chooses the current log (the second when the first is full) and appends the entry's head: "Recover
  // attempt", the last file's path, the database name, date recorded and last save time, and the line that
  // announces the copy of the standard log. 0 when the log cannot be opened or written.
  int AddDetail(const RecSessionState& state);
  // Appends the standard log (fifty "<", its lines, fifty ">", two empty lines) to the current log, then
  // deletes the other log when the current one is full. 0 when the standard log or the current log cannot
  // be opened or a write fails; nothing is appended then when the standard log is missing.
  int AddStandardLog(LPCSTR standardLogPath);
  const CString& CurrentPath() const { return m_current; }

 private:
  CString m_first;
  CString m_second;
  CString m_current;
};

}  // namespace recrepository
