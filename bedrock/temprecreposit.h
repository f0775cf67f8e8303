// The temporary recording repository: recordings made or saved while the catalogue could not register
// them, each kept as one file "RECINFO<8 hex digits>.REP" in the repository folder with the patient data
// needed to register it later and the list of its data files. "LAST.REC" in the user's template folder (the
// user root's TEMPLATE) names the repository file of the recording in progress, so an interrupted recording
// can be resumed.
//
// Repository files hold patient data: they are created readable by their owner only, and made exclusively
// (a name somebody else has taken, a link included, is never written through). The repository opens its
// files without following a final link, and reads only regular files of at most its bounds (a fixed part of
// 21 lines of at most their field's width, at most 4096 data files of at most 259 characters): anything
// else in the folder under a repository name is passed over, with the file and the fault on the status
// stack. One object is used by one thread; objects over one folder do not coordinate.
#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "bedrock/sysstatus.h"
#include "platform/base/types.h"

struct _TRRecordingFlags {
  BYTE kind;           // 20 marks a report; the review program writes 10
  BYTE notRegistered;  // non-zero while the recording has no catalogue entry
  BYTE flag2;          // stored and returned unchanged
  BYTE resume;         // asks CreateRecording to resume the recording named in "LAST.REC"
  LONG value1;         // stored and returned unchanged
  LONG value2;         // stored and returned unchanged
};
static_assert(sizeof(_TRRecordingFlags) == 12, "the flags are stored as 12 bytes");

struct _TRRepositoryInfo {
  char repositoryFile[260];
  int recordingInProgress;
  _TRRecordingFlags flags;
  char recordingPath[260];
  char lastName[25];
  char firstName[25];
  char patientId1[26];
  char patientId2[28];
  double birthDate;
  DWORD sex;
  char address[255];
  char city[255];
  char state[255];
  char zipCode[255];
  char country[255];
  char homePhone[255];
  char workPhone[255];
  char comment[255];
  double height;
  double weight;
  char userField1[255];
  char userField2[255];
  char userField3[255];
  char userField4[255];
  char userField5[255];
  char extraText1[81];
  char extraText2[33];
  char extraText3[35];
  std::vector<std::string> dataFiles;  // each at most 259 characters, in the order added
};

class CTempRecReposit {
 public:
  explicit CTempRecReposit(const char* folder);
  CTempRecReposit(const CTempRecReposit& other);
  CTempRecReposit& operator=(const CTempRecReposit& other);
  virtual ~CTempRecReposit();

  // A new record (or, with the resume byte set, the held record "LAST.REC" names); null on failure, also
  // when "LAST.REC" or the repository file could not be written whole (a full disk): the cut file is then
  // removed, and a marker that could not be written is gone. Texts may be null (the field stays empty).
  virtual _TRRepositoryInfo* CreateRecording(
      _TRRecordingFlags& flags, const char* recordingPath, const char* lastName, const char* firstName,
      const char* patientId1, const char* patientId2, double birthDate, unsigned int sex, const char* address,
      const char* city, const char* state, const char* zipCode, const char* country, const char* homePhone,
      const char* workPhone, const char* comment, double height, double weight, const char* userField1,
      const char* userField2, const char* userField3, const char* userField4, const char* userField5,
      const char* extraText1, const char* extraText2, const char* extraText3);
  // 0, or 0x80020001 on failure; every result is also put on the status stack. A write that fails leaves
  // the record as it was: AddFile lists no new file (on disk or here), CloseRecording leaves the recording
  // in progress and "LAST.REC" in place.
  virtual _SysStatus AddFile(_TRRepositoryInfo* record, const char* filePath);
  virtual _SysStatus DeleteRecording(_TRRepositoryInfo* record);
  virtual _SysStatus CloseRecording(_TRRepositoryInfo* record);
  // The record at the cursor, advancing it; null at the end (the cursor then goes back to the first).
  virtual _TRRepositoryInfo* GetRecording();

  void TerminateLastRestart();

  // Reads the bytes of a repository file into the record's fields and data files (its repository path is
  // left as it is). false, with where the bytes fail and what was expected there, for bytes that are no
  // repository file: a part cut short, a line longer than its field, more data files than the bounds.
  static bool ReadRecord(std::string_view bytes, _TRRepositoryInfo* record, std::string* error);
  int GetRecCount() const { return static_cast<int>(m_records.size()); }
  int GetRecNoDbCount() const;
  int GetReportCount() const;
  int IsNeedRegister() const { return m_needRegister; }
  int IsNeedReboot() const { return m_needReboot; }
  int IsRecording() const { return m_recording; }

 protected:
  // The next free repository file path.
  void GetTempFileNameA(char* buffer);

 private:
  struct ByPath {
    bool operator()(const _TRRepositoryInfo* a, const _TRRepositoryInfo* b) const;
  };
  typedef std::set<_TRRepositoryInfo*, ByPath> RecordSet;

  void ReadFolder();
  void CopyFrom(const CTempRecReposit& other);
  void Clear();
  _SysStatus Report(DWORD status);

  char m_folder[260];
  RecordSet m_records;
  RecordSet::iterator m_cursor;
  int m_nameCounter = 0;
  int m_needRegister = 0;
  int m_needReboot = 0;
  int m_recording = 0;
};
