// CMultiRecSessionMngr: registers a recording in the catalogue before, during and after it is made, and
// finishes the registration after a recorder that stopped abnormally starts again. Exported for the
// recorder program, whose window owns the manager's message boxes.
//
// A session is one recording of one or more sample files (.SIG with its status file .STS and, with video,
// the video file and its frame index). The recorder pre-registers each file when it starts writing it,
// post-registers the files when they are complete and makes a final registration at the end. While a
// session is open its state lives in "RecRepository.bin" in the user's template folder (recrepository.h),
// so a repository that exists while no recorder runs means the last session did not end properly.
//
// The catalogue tables touched: FileInfo (a row per recorded file), RecordInfo (a row per station that is
// recording now), FileReport and FileStatistic (rows owned by a file), PatientInfo (read) and the audit
// log. Every value travels as a parameter of its statement; each statement runs in a transaction of its
// own, and a database error rolls it back and makes the operation fail. After each change "DB_FORCEREAD" is
// broadcast to the running programs.
//
// Everything runs on the calling thread (the recorder's user interface); nothing takes a lock. Failed
// preconditions are reported under the unit "MultiRecSessionMngr".
#pragma once

#include <memory>
#include <vector>

#include "commons/datetime.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"
#include "platform/data/adovalue.h"
#include "workbench/recording/recrepository.h"

class CKorvantaDatabase;
class CPatient;
class CRecordConfiguration;
class CRecordingTemplate;
class CWnd;

// One sample file as the recorder hands it to PreRegister. The flags are read as their low byte.
struct PreRegisterInfo {
  CString filePath;             // full path of the sample file (.SIG); its logical name describes it
  int registerInCatalogue = 0;  // the files are completed in the catalogue and finally registered
  CString volumeId;             // the storage volume's object id; FileInfo's volume, the station's FileDesc
  CString patientId;            // the patient's object id; FileInfo's owner
  CString folderId;             // the folder's object id
  CString existingFileId;       // a FileInfo row made beforehand (with useExistingEntry)
  CSDateTime dateTimeCreated;   // start of the file
  CString workStation;          // the recording station's name
  int useExistingEntry = 0;     // the file already has its FileInfo row (existingFileId), only retyped
  CString technicianId;
  CString physicianId;
  int offerBackup = 0;  // the final registration offers the backup dialog
  int video = 0;        // digital video is recorded with the files
  CString studyType;
  UINT fileType = 0;  // the file's final type number (KvtGetFileTypeName)
};

class CMultiRecSessionMngr {
 public:
  // With a repository left over and openCatalogue set, the catalogue is opened at once.
  explicit CMultiRecSessionMngr(CWnd* owner = nullptr, int openCatalogue = 1);
  virtual ~CMultiRecSessionMngr();
  CMultiRecSessionMngr(const CMultiRecSessionMngr&) = delete;
  CMultiRecSessionMngr& operator=(const CMultiRecSessionMngr&) = delete;

  // Starts the session (first file) or continues it, makes the station entry and pre-registers the file.
  // 1 when all succeeded and the repository was saved.
  int PreRegister(PreRegisterInfo& info);
  // The last save time; the repository is saved again when it exists.
  void SetBackupTime(CSDateTime time);
  // Marks the recording as stopped, completes the files' rows and, with final, makes the final
  // registration. The configuration and template go to FinalRegister only.
  int PostRegister(int final, CRecordConfiguration* configuration, CRecordingTemplate* recTemplate,
                   int withStandardLog);
  // The end of the session: the last file completed, its standard log filed, the backup offered.
  int FinalRegister(CRecordConfiguration* configuration, CRecordingTemplate* recTemplate, int withStandardLog);
  // 1 when the repository loads, no recorder window exists and the repository exists.
  int IsRecoveryNeeded();
  // The recovery after an abnormal end: reboot offer, history log, video repair, final registration.
  int Recover();
  // Whether a top-level window of the user's processes is the recorder's, or the patient browser's.
  int IsRecorderRunning();
  int IsQuilmaraRunning();
  // 1 when the repository loads and the recorder is writing.
  int IsPeriodicCheckAllowed();
  // The FileInfo id of the last file; at least one file must be registered.
  CString GetCurrentFileDbObjId();
  // Deletes the FileStatistic rows of the file.
  int DbDeleteStatisticEntry(const CString& ownerId);

 private:
  // Post-registration of one file.
  enum PostResult { kPostDone = 0, kPostDatabaseError = 1, kPostFileMissing = 2 };

  int IsRecRepositoryExist();
  int SaveRecRepository();
  int LoadRecRepository();
  int ClearRecRepository();
  int AddHistLogDetail();
  int AddHistLogStdLog(int fileIndex);

  void OpenCatalogue();
  // One statement in a transaction of its own; 0 on a database error (rolled back).
  int Run(LPCSTR statement, const std::vector<Ado::Value>& parameters);
  void BroadcastChange();
  int IsDbLinkOk();
  // The patient's row; 0 when the set does not open or has no such row.
  int FindPatient(const CString& patientId, CPatient& patient);
  int RegisterRecStation();
  int UnRegisterRecStation();
  int PreRegisterSIGFile();
  PostResult PostRegisterAppendFile(int index);
  int RegisterStdLog(int index);
  int DbDeleteFileEntry(const CString& ownerId);
  int DbDeleteReportEntry(const CString& ownerId);
  int IsDatabaseIdCorrespond();
  int IsRebootNeeded();
  void Reboot();
  // Repairs the last file's video until it succeeds or the user cancels.
  void RecoverMPEG();
  // Post-registers the files before the last whose state is below 2, with their standard logs.
  void PostRegisterOpenFiles(INT_PTR end, int withStandardLog);
  // The message box of a string id, owned by the owner window.
  int ShowMessage(UINT id, UINT type, LPCSTR caption);
  CString StandardLogPath(int index) const;
  // The sample file and its status file; -1 when the sample file does not exist.
  static LONGLONG GetFileSize(LPCSTR path);
  static CString LogicalName(LPCSTR path);

  CString m_connect;
  RecSessionState m_session;
  PreRegisterInfo m_lastRequest;
  CWnd* m_pOwner;
  std::unique_ptr<CKorvantaDatabase> m_catalogue;
  DWORD m_recipients;
  UINT m_changeMessage;
};
