/*
 * Keeps the catalogue in step with a recording session and finishes the work after an
 * interruption. PreRegister adds a workstation row and a file row, then saves the session state in
 * a repository file. PostRegister writes the sizes and types once recording stops, and its final
 * form goes through FinalRegister, which may offer a backup and clears the repository. A
 * repository that is still there later lets Recover reload the session and run the final
 * registration. These steps share m_session, and loading reads into that same member, so changes
 * must be saved before a reload.
 */
#include "workbench/recording/multirecsessionmngr.h"

#include <cstring>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/databaseinfo.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/patient.h"
#include "archivist/catalog/records/recordinginfo.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/backupfilesdlg.h"
#include "archivist/storage/tools.h"
#include "auxio/recconfig.h"
#include "auxio/recoverrebootdlg.h"
#include "bedrock/assertion.h"
#include "commons/commonsmodule.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/sysinfo.h"
#include "platform/base/systime.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "platform/ui/remotewindows.h"
#include "platform/ui/window.h"
#include "videolink/mpeg/mpegrecover.h"
#include "wavestore/files/sigfile.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/recording/rectemplate.h"
#include "workbench/recording/trasrectemplatemgr.h"

namespace {

constexpr char kMultiRecUnit[] = "MultiRecSessionMngr";

// Workbench strings.
constexpr UINT kNoCatalogue = 22234;
constexpr UINT kPreRegistrationFailed = 22239;
constexpr UINT kVideoRepairFailed = 22240;
constexpr UINT kFinalRegistrationFailed = 22241;
constexpr UINT kVideoEmpty = 22245;
constexpr UINT kSignalFileEdited = 22426;
constexpr UINT kRecoveryCaption = 23376;
constexpr UINT kOtherCatalogue = 23641;
constexpr UINT kBackupTitle = 60007;
constexpr UINT kStandardLogReport = 60008;
constexpr UINT kRecorderTitle = 60135;
// Archivist's audit text of a new signal file.
constexpr UINT kSignalFileCreated = 22419;
// Commons' caption of the catalogue messages (empty in this build).
constexpr UINT kCatalogueCaption = 46;

constexpr char kBrowserTitle[] = "Korvanta Patient";
// The part of a window title that is searched for the recorder's and for the browser's title.
constexpr int kRecorderTitleCharacters = 31;
constexpr int kBrowserTitleCharacters = 254;

// The states are compared by order: PostRegisterOpenFiles skips a file whose state is 2 or higher.
constexpr BYTE kPreRegistered = 0;
constexpr BYTE kPostRegistered = 2;
constexpr UINT kRecFileType = 4;  // "REC": a file still being recorded
constexpr UINT kStoredFileType = 1;  // CTools::DeleteFileA's native recording
constexpr int kRebootAndRecover = 1001;  // the reboot dialog's "go on without a reboot"

// The history log paths, shared by every manager of the process: construction empties them, a recovery
// sets them.
recrepository::HistoryLog& HistoryLogs() {
  static recrepository::HistoryLog logs{CString()};
  return logs;
}

// Without a patient the text comes back unchanged; otherwise the name follows in brackets, as in
// "rec7 (First Last)".
CString WithPatient(const CString& text, const CPatient* patient) {
  if (!patient) return text;
  CString with;
  with.Format("%s (%s %s)", text.GetString(), patient->GetFirstName().GetString(), patient->GetLastName().GetString());
  return with;
}

// The format must hold exactly one %s, because one string is all that is passed.
CString Formatted(const CString& format, const CString& value) {
  CString text;
  text.Format(format, value.GetString());
  return text;
}

// The folder of the path can be reached: a file missing there is missing, not out of reach.
bool FolderReachable(LPCSTR path) {
  char folder[MAX_PATH];
  if (!ExtractDriveDir(path, folder, sizeof folder) || !*folder) return false;
  const DWORD attributes = GetFileAttributes(folder);
  // The path must name a directory; a plain file of that name does not count as reachable.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

CMultiRecSessionMngr::CMultiRecSessionMngr(CWnd* owner, int openCatalogue)
    : m_connect(CKorvantaDatabase::GetConnectStr()),
      m_pOwner(owner),
      m_catalogue(std::make_unique<CKorvantaDatabase>()),
      m_recipients(BSM_APPLICATIONS),
      m_changeMessage(RegisterWindowMessage("DB_FORCEREAD")) {
  // The catalogue is opened here only when a stored session exists, could be loaded and the caller
  // asked for it. Otherwise PreRegister opens it.
  if (IsRecRepositoryExist() && LoadRecRepository() && openCatalogue) OpenCatalogue();
  HistoryLogs() = recrepository::HistoryLog(CString());
}

CMultiRecSessionMngr::~CMultiRecSessionMngr() {
  // The qualified name calls the base class's Close directly, even if the derived class has its
  // own.
  if (!m_session.databaseId.IsEmpty() && m_catalogue->IsOpen()) m_catalogue->CAdoDatabase::Close();
}

// ---- The repository -------------------------------------------------------------------------------------

int CMultiRecSessionMngr::IsRecRepositoryExist() { return KvtCheckFileExist(recrepository::RepositoryPath()); }

int CMultiRecSessionMngr::SaveRecRepository() { return recrepository::Save(recrepository::RepositoryPath(), m_session); }

// Fills m_session itself, so a change made only in memory has to be saved before this call if it
// is to last.
int CMultiRecSessionMngr::LoadRecRepository() { return recrepository::Load(recrepository::RepositoryPath(), m_session); }

int CMultiRecSessionMngr::ClearRecRepository() { return recrepository::Clear(recrepository::RepositoryPath()); }

int CMultiRecSessionMngr::AddHistLogDetail() {
  // Gives the shared log its path, which AddHistLogStdLog then relies on; the detail therefore has
  // to be added before the standard log.
  HistoryLogs() = recrepository::HistoryLog(KvtGetUserPath());
  return HistoryLogs().AddDetail(m_session);
}

int CMultiRecSessionMngr::AddHistLogStdLog(int fileIndex) {
  return HistoryLogs().AddStandardLog(StandardLogPath(fileIndex));
}

// ---- The catalogue --------------------------------------------------------------------------------------

void CMultiRecSessionMngr::OpenCatalogue() {
  // A failed open does not reach the caller as an exception or a result; callers learn of it
  // through IsOpen.
  try {
    m_catalogue->OpenDb(m_connect, 0, 1, 1);
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
  }
}

// Runs one statement in its own transaction and turns a database error into 0. A result of 1 means
// that the statement ran, not that it matched a row.
int CMultiRecSessionMngr::Run(LPCSTR statement, const std::vector<Ado::Value>& parameters) {
  try {
    m_catalogue->BeginTrans();
    m_catalogue->Execute(statement, 0, parameters);
    m_catalogue->CommitTrans(1);
    return 1;
  } catch (const _com_error& error) {
    // Rollback can throw as well, so it has its own try block and the first error is still handled
    // afterwards. The transaction check covers a failure in BeginTrans, when there is nothing to
    // roll back.
    try {
      if (m_catalogue->IsInTransaction()) m_catalogue->Rollback();
    } catch (const _com_error& again) {
      KvtDbDeleteException(again);
    }
    KvtDbDeleteException(error);
    return 0;
  }
}

void CMultiRecSessionMngr::BroadcastChange() {
  // BroadcastSystemMessage writes the recipients it reached back into this variable, so a copy
  // keeps m_recipients intact for the next broadcast.
  DWORD recipients = m_recipients;
  BroadcastSystemMessage(BSF_POSTMESSAGE, &recipients, m_changeMessage, 0, 0);
}

int CMultiRecSessionMngr::IsDbLinkOk() {
  if (!m_catalogue->IsOpen()) return 0;
  // A write that changes no row: a catalogue that refuses writes fails it, and no station's row changes.
  return Run("UPDATE RecordInfo SET FileType = FileType WHERE 1 = 0", {});
}

// The id is passed as a parameter and not built into the filter text. A set that does not open, no
// matching row and a failed Retrieve all give 0.
int CMultiRecSessionMngr::FindPatient(const CString& patientId, CPatient& patient) {
  CPatientSet set(m_catalogue.get(), nullptr);
  set.SetFilter(CString("[") + CInfoSet::GetFieldNameDbObjId() + "] = ?", {Ado::Value(patientId)});
  if (!set.OpenSet()) return 0;
  const int found = set.IsEOF() ? 0 : set.Retrieve(&patient);
  set.Close();
  return found ? 1 : 0;
}

int CMultiRecSessionMngr::RegisterRecStation() {
  if (!IsDbLinkOk()) return 0;
  const PreRegisterInfo& r = m_lastRequest;
  CPatient patient;
  if (!FindPatient(r.patientId, patient)) return 0;
  const CString name = patient.GetFirstName() + " " + patient.GetLastName();
  // Removes rows left by earlier recordings of this workstation before its new row is added. The
  // result is not tested, so the insert is tried in either case.
  Run("DELETE * FROM RecordInfo WHERE WorkStation = ?", {Ado::Value(r.workStation)});
  CRecordingInfo station;
  station.SetWorkStation(r.workStation);
  station.SetTopic(" ");
  station.SetPatientName(name);
  station.SetStartTime(r.dateTimeCreated);
  station.SetPatientId1(" ");
  station.SetTechStaffId(" ");
  // The row's file description carries the volume id, not a descriptive text.
  station.SetFileDesc(r.volumeId);
  station.SetFileType(r.fileType);
  station.SetFilePath(r.filePath);
  CRecordingInfoSet set(m_catalogue.get());
  if (!set.OpenSet()) return 0;
  int result = 0;
  try {
    m_catalogue->BeginTrans();
    if (set.AddNew() && set.Update(&station)) {
      m_catalogue->CommitTrans(1);
      // UnRegisterRecStation deletes by this id, so it is kept in the session and stored with it
      // when PreRegister saves.
      m_session.stationEntryId = station.GetDbObjId();
      m_session.patientNumber = patient.GetPatientId1();
      result = 1;
    } else {
      m_catalogue->Rollback();
    }
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
  }
  set.Close();
  return result;
}

int CMultiRecSessionMngr::UnRegisterRecStation() {
  if (!IsDbLinkOk()) return 0;
  return Run("DELETE * FROM RecordInfo WHERE DbObjId = ?", {Ado::Value(m_session.stationEntryId)});
}

int CMultiRecSessionMngr::PreRegisterSIGFile() {
  const PreRegisterInfo& r = m_lastRequest;
  const CString logicalName = LogicalName(r.filePath);
  CPatient patient;
  const CPatient* found = FindPatient(r.patientId, patient) ? &patient : nullptr;
  CString fileId;
  // Only the low byte counts, as in the BYTE stored in the session below: a value of 256 means no
  // existing entry in both places.
  if (r.useExistingEntry & 0xFF) {
    if (!Run("UPDATE FileInfo SET FileType = ? WHERE DbObjId = ?",
             {Ado::Value(KvtGetFileTypeName(kRecFileType)), Ado::Value(r.existingFileId)}))
      return 0;
    m_catalogue->AuditLog(Formatted(KvtLoadString(kSignalFileEdited), WithPatient(logicalName, found)));
    fileId = r.existingFileId;
  } else {
    char dir[MAX_PATH] = "";
    char name[MAX_PATH] = "";
    ExtractDir(r.filePath, dir, sizeof dir);
    ExtractFNameExt(r.filePath, name, sizeof name);
    const CString storedPath = CString(dir) + name;
    CFileInfo file;
    file.SetDbOwnerId(r.patientId);
    file.SetFileInstance(CKorvantaDatabase::GetNewDbObjId());
    file.SetFileDescription(logicalName);
    file.SetFileType(KvtGetFileTypeName(kRecFileType));
    file.SetDbVolumeId(r.volumeId);
    file.SetPath(storedPath);
    // The size stays 0 while the file is being recorded; PostRegisterAppendFile replaces it with
    // the measured one.
    file.SetFileSize(0);
    file.SetStorageStatus(1);
    file.SetReadStatus(2);
    file.SetDateTimeCreated(r.dateTimeCreated);
    file.SetDbTechnicianId(m_session.technicianId);
    file.SetDbPhysicianId(m_session.physicianId);
    file.SetDbStudyType(m_session.studyType);
    file.SetDbFolderId(r.folderId);
    CFileInfoSet set(m_catalogue.get());
    if (!set.OpenSet()) return 0;
    int stored = 0;
    try {
      m_catalogue->BeginTrans();
      if (set.AddNew() && set.Update(&file)) {
        m_catalogue->CommitTrans(1);
        stored = 1;
      } else {
        m_catalogue->Rollback();
      }
    } catch (const _com_error& error) {
      KvtDbDeleteException(error);
    }
    set.Close();
    if (!stored) return 0;
    m_catalogue->AuditLog(Formatted(ArchivistLoadString(kSignalFileCreated), WithPatient(storedPath, found)));
    fileId = file.GetDbObjId();
  }
  // filePaths, fileIds and fileStates are parallel arrays in which one index means one file. They
  // grow only after the catalogue took the entry, so a retry after a failure does not add the file
  // twice. The state reaches the disk when PreRegister saves it.
  m_session.filePaths.Add(r.filePath);
  m_session.fileIds.Add(fileId);
  m_session.video = static_cast<BYTE>(r.video & 0xFF);
  m_session.existingEntry = static_cast<BYTE>(r.useExistingEntry & 0xFF);
  m_session.dateRecorded = r.dateTimeCreated;
  m_session.volumeId = r.volumeId;
  m_session.fileStates.Add(kPreRegistered);
  return 1;
}

CMultiRecSessionMngr::PostResult CMultiRecSessionMngr::PostRegisterAppendFile(int index) {
  const CString path = m_session.filePaths[index];
  const LONGLONG size = GetFileSize(path);
  // Nothing has been changed yet at this point, neither the row nor the state, so the caller is
  // free to decide what a missing file means.
  if (size < 0) return kPostFileMissing;
  // The video size is known once both the video and its frame index hold something; NULL otherwise.
  Ado::Value videoSize = Ado::Value::MakeNull();
  const ULONGLONG indexBytes = CSigFile::GetDVIdxSize(path);
  const ULONGLONG videoBytes = CSigFile::GetDVSize(path);
  if (indexBytes && videoBytes) videoSize = Ado::Value(static_cast<int64_t>(indexBytes + videoBytes));
  // This also replaces the type set at pre-registration with the session's final one, so the row
  // no longer reads as a file being recorded.
  if (!Run("UPDATE FileInfo SET FileDescription = ?, FileType = ?, FileSize = ?, VideoSize = ?, StudyType = ? "
           "WHERE DbObjId = ?",
           {Ado::Value(LogicalName(path)), Ado::Value(KvtGetFileTypeName(static_cast<UINT>(m_session.fileType))),
            Ado::Value(static_cast<int64_t>(size)), videoSize, Ado::Value(m_session.studyType),
            Ado::Value(m_session.fileIds[index])}))
    return kPostDatabaseError;
  // The state is marked and saved only after the update succeeded. If the program stops in
  // between, the next run repeats the same update, which gives the same row.
  m_session.fileStates[index] = kPostRegistered;
  SaveRecRepository();
  return kPostDone;
}

int CMultiRecSessionMngr::RegisterStdLog(int index) {
  if (!IsDbLinkOk()) return 0;
  const CString log = StandardLogPath(index);
  // The log file is deleted only once the catalogue holds it as a report; a failure leaves it on
  // disk.
  if (!m_catalogue->AddReport(log, KvtLoadString(kStandardLogReport), m_session.fileIds[index], "")) return 0;
  DeleteFile(log);
  return 1;
}

int CMultiRecSessionMngr::DbDeleteFileEntry(const CString& ownerId) {
  // The report and statistic rows refer to the file through DbOwnerId, so they go before the file
  // row. Their results do not stop the deletion of the file row.
  DbDeleteReportEntry(ownerId);
  DbDeleteStatisticEntry(ownerId);
  if (!IsDbLinkOk()) return 0;
  if (!Run("DELETE * FROM FileInfo WHERE DbObjId = ?", {Ado::Value(ownerId)})) return 0;
  BroadcastChange();
  return 1;
}

int CMultiRecSessionMngr::DbDeleteReportEntry(const CString& ownerId) {
  if (!IsDbLinkOk()) return 0;
  return Run("DELETE * FROM FileReport WHERE DbOwnerId = ?", {Ado::Value(ownerId)});
}

int CMultiRecSessionMngr::DbDeleteStatisticEntry(const CString& ownerId) {
  if (!m_catalogue->IsOpen()) return 0;
  return Run("DELETE * FROM FileStatistic WHERE DbOwnerId = ?", {Ado::Value(ownerId)});
}

int CMultiRecSessionMngr::IsDatabaseIdCorrespond() {
  // A closed catalogue gives 0 just as a different one does, which is why Recover tests the link
  // before it asks this.
  const CDatabaseInfo* info = m_catalogue->IsOpen() ? m_catalogue->GetDatabaseInfo() : nullptr;
  return info && m_session.databaseId == info->GetDbObjId() ? 1 : 0;
}

// ---- The session -----------------------------------------------------------------------------------------

int CMultiRecSessionMngr::PreRegister(PreRegisterInfo& info) {
  // A repository on disk means the session goes on: its earlier files are loaded, and the old
  // station row is removed because RegisterRecStation adds a new one for this file.
  if (IsRecRepositoryExist()) {
    // A further file of the session.
    LoadRecRepository();
    UnRegisterRecStation();
  } else {
    m_session = RecSessionState();
    m_session.historyLogged = 0;
    m_session.rebootPending = 1;
    m_session.registerInCatalogue = static_cast<BYTE>(info.registerInCatalogue & 0xFF);
    // These details are taken over only for a session that is to be registered; otherwise they
    // keep the values of a fresh state.
    if (m_session.registerInCatalogue) {
      m_session.technicianId = info.technicianId;
      m_session.physicianId = info.physicianId;
      m_session.offerBackup = static_cast<BYTE>(info.offerBackup & 0xFF);
      m_session.studyType = info.studyType;
      m_session.fileType = static_cast<LONG>(info.fileType);
      m_session.logicalName = LogicalName(info.filePath);
    }
    OpenCatalogue();
  }
  const CDatabaseInfo* database = m_catalogue->IsOpen() ? m_catalogue->GetDatabaseInfo() : nullptr;
  m_session.databaseId = database ? database->GetDbObjId() : "";
  m_session.databaseName = m_connect;
  m_session.lastSaveTime = info.dateTimeCreated;
  m_session.startTick = GetTickCount();
  m_session.recording = 1;
  // RegisterRecStation and PreRegisterSIGFile take their data from m_lastRequest, so it must be
  // set before the loops below.
  m_lastRequest = info;

  // Giving up only leaves this loop; the link test after it then returns 0 for the closed
  // catalogue.
  while (!m_catalogue->IsOpen()) {
    if (ShowMessage(kNoCatalogue, MB_RETRYCANCEL | MB_ICONERROR | MB_TOPMOST, CommonsLoadString(kCatalogueCaption)) !=
        IDRETRY)
      break;
    OpenCatalogue();
  }
  if (!IsDbLinkOk()) return 0;
  // The database id is that of the catalogue that is open now.
  if (const CDatabaseInfo* opened = m_catalogue->GetDatabaseInfo()) m_session.databaseId = opened->GetDbObjId();
  while (!RegisterRecStation()) {
    if (ShowMessage(kPreRegistrationFailed, MB_RETRYCANCEL | MB_ICONERROR | MB_TOPMOST,
                    CommonsLoadString(kCatalogueCaption)) != IDRETRY)
      return 0;
  }
  while (!PreRegisterSIGFile()) {
    if (ShowMessage(kPreRegistrationFailed, MB_RETRYCANCEL | MB_ICONERROR | MB_TOPMOST,
                    CommonsLoadString(kCatalogueCaption)) != IDRETRY) {
      // The station row was already added, so it is taken out again when the file cannot be
      // registered.
      UnRegisterRecStation();
      return 0;
    }
  }
  BroadcastChange();
  // The save comes last, so a first file that failed to register leaves no repository behind and
  // the next call starts a new session.
  return SaveRecRepository() ? 1 : 0;
}

void CMultiRecSessionMngr::SetBackupTime(CSDateTime time) {
  m_session.lastSaveTime = time;
  // Saving without the check would create a repository where there is none, and its presence marks
  // a session to be continued or recovered.
  if (IsRecRepositoryExist()) SaveRecRepository();
}

void CMultiRecSessionMngr::PostRegisterOpenFiles(INT_PTR end, int withStandardLog) {
  // The end index is exclusive. A file that fails keeps its state and is tried again by a later
  // pass, and its log is registered only after the file itself succeeded.
  if (!m_session.registerInCatalogue) return;
  for (INT_PTR i = 0; i < end; ++i) {
    if (m_session.fileStates[i] >= kPostRegistered) continue;
    if (PostRegisterAppendFile(static_cast<int>(i)) == kPostDone && withStandardLog)
      RegisterStdLog(static_cast<int>(i));
  }
}

int CMultiRecSessionMngr::PostRegister(int final, CRecordConfiguration* configuration, CRecordingTemplate* recTemplate,
                                       int withStandardLog) {
  // A final call without the catalogue stops before it changes anything. A call that is not final
  // goes on, saves that recording has stopped and can return 1 although no file was registered.
  if (final && !IsDbLinkOk()) return 0;
  m_session.recording = 0;
  // The save must come before the load, or the stored recording flag of 1 would overwrite the 0
  // just set.
  if (IsRecRepositoryExist()) SaveRecRepository();
  if (!LoadRecRepository()) return 0;
  if (IsDbLinkOk()) {
    UnRegisterRecStation();
    // A final call leaves the files to FinalRegister, which treats the last one separately. This
    // path does not clear the repository, so another file can still join the session.
    if (!final) PostRegisterOpenFiles(m_session.GetFileCount(), withStandardLog);
  }
  if (final && m_session.registerInCatalogue && !FinalRegister(configuration, recTemplate, withStandardLog)) return 0;
  BroadcastChange();
  return 1;
}

int CMultiRecSessionMngr::FinalRegister(CRecordConfiguration* configuration, CRecordingTemplate* recTemplate,
                                        int withStandardLog) {
  CWaitCursor wait;
  if (!LoadRecRepository()) return 0;
  const CString caption = KvtLoadString(kRecoveryCaption);
  if (!IsDbLinkOk()) {
    ShowMessage(kFinalRegistrationFailed, MB_OK | MB_ICONERROR | MB_TOPMOST, caption);
    return 0;
  }
  // PreRegister saves a session only after adding a file, so there is at least one: three files
  // give last = 2, and the call below covers indexes 0 and 1.
  const int last = static_cast<int>(m_session.GetFileCount() - 1);
  PostRegisterOpenFiles(last, withStandardLog);
  const CString lastPath = m_session.filePaths[last];
  switch (PostRegisterAppendFile(last)) {
    case kPostFileMissing: {
      // A file out of reach (its drive or volume is not there now) is not missing: the next recovery tries
      // again.
      if (!FolderReachable(lastPath)) return 0;
      // The folder is there but the file is not, so its rows, its related files and its log are
      // removed. Clearing the repository keeps the same session from coming up for recovery again.
      DbDeleteFileEntry(m_session.fileIds[last]);
      CTools::DeleteFileA(lastPath, kStoredFileType, m_session.video);
      DeleteFile(StandardLogPath(last));
      ClearRecRepository();
      return 0;
    }
    case kPostDatabaseError:
      // The repository is kept here, so a later recovery can repeat the registration.
      ShowMessage(kFinalRegistrationFailed, MB_OK | MB_ICONERROR | MB_TOPMOST, caption);
      return 0;
    case kPostDone:
      break;
  }
  if (withStandardLog) RegisterStdLog(last);
  if (!IsDbLinkOk()) {
    ShowMessage(kFinalRegistrationFailed, MB_OK | MB_ICONERROR | MB_TOPMOST, caption);
    return 0;
  }
  if (m_session.offerBackup) {
    CBackupFilesDialog dialog(m_catalogue.get(), "LastVol", m_session.video, m_session.fileIds, m_pOwner, 1,
                              KvtLoadString(kBackupTitle));
    if (dialog.DoModal() == IDOK) {
      CStringArray results;
      // One slot per file, sized before BackupFiles receives the array; slots that are still empty
      // afterwards are skipped below.
      results.SetSize(m_session.GetFileCount());
      CTools::BackupFiles(m_catalogue.get(), dialog.GetVolume(), m_session.fileIds, dialog.GetBackupVideoFiles(),
                          dialog.m_nUseAsMaster, &results);
      KVT_ASSERT(!configuration || recTemplate, kMultiRecUnit);
      // Recover passes neither pointer, so a recovered session is backed up without storing
      // templates.
      if (configuration && recTemplate) {
        for (INT_PTR i = 0; i < results.GetSize(); ++i) {
          if (results[i].IsEmpty()) continue;
          CTranscientRecTemplateManager templates(configuration);
          templates.BrowseInfo();
          // Add returns the entry that StoreTemplateAt needs, and SaveInfo follows once both are
          // done; the order of these calls matters.
          const UINT entry = templates.Add(results[i]);
          templates.StoreTemplateAt(entry, recTemplate->GetTemplateFullPath());
          templates.SaveInfo();
        }
      }
    }
  }
  // Cleared only after registration and backup, so an interruption before this line leaves the
  // session to be recovered.
  ClearRecRepository();
  return 1;
}

int CMultiRecSessionMngr::IsRecoveryNeeded() {
  if (!LoadRecRepository()) return 0;
  // While the recorder runs, the repository belongs to a session in progress and not to one that
  // broke off.
  if (IsRecorderRunning()) return 0;
  return IsRecRepositoryExist();
}

int CMultiRecSessionMngr::Recover() {
  if (!LoadRecRepository()) return 0;
  if (IsRebootNeeded()) {
    // Saved before the dialog because a reboot ends the program; IsPeriodicCheckAllowed then no
    // longer sees a session being recorded.
    m_session.recording = 0;
    SaveRecRepository();
    CRecoverRebootDlg dialog(m_pOwner);
    switch (dialog.DoModal()) {
      case IDOK:
        Reboot();
        return 0;
      case kRebootAndRecover:
        m_session.rebootPending = 0;
        SaveRecRepository();
        break;
      default:
        return 0;
    }
  }
  const int last = static_cast<int>(m_session.GetFileCount() - 1);
  // The flag is stored with the session, so repeated recoveries do not write the history entry
  // again. It is set even if adding the detail failed.
  if (!m_session.historyLogged) {
    if (AddHistLogDetail()) AddHistLogStdLog(last);
    m_session.historyLogged = 1;
  }
  m_session.recording = 0;
  SaveRecRepository();
  // A catalogue out of reach is not another one: the session stays for the next recovery, as a final
  // registration that cannot reach it leaves it.
  if (!IsDbLinkOk()) {
    ShowMessage(kFinalRegistrationFailed, MB_OK | MB_ICONERROR | MB_TOPMOST, KvtLoadString(kRecoveryCaption));
    return 0;
  }
  if (!IsDatabaseIdCorrespond()) {
    // Both answers end this recovery. No drops the stored session, while Yes keeps it for a time
    // when its own catalogue is open.
    if (ShowMessage(kOtherCatalogue, MB_YESNO | MB_ICONERROR | MB_TOPMOST, KvtLoadString(kRecoveryCaption)) == IDNO)
      ClearRecRepository();
    return 0;
  }
  if (m_session.video) {
    const CString path = m_session.filePaths[last];
    // A repair needs both the frame index and the video to hold data; if either is empty, the user
    // is told and the registration goes on.
    if (CSigFile::GetDVIdxSize(path) && CSigFile::GetDVSize(path))
      RecoverMPEG();
    else
      AfxMessageBox(KvtLoadString(kVideoEmpty), MB_OK);
  }
  return PostRegister(1, nullptr, nullptr, 1) ? 1 : 0;
}

void CMultiRecSessionMngr::RecoverMPEG() {
  const CString index = CTools::GetDVIndexPathName(m_session.filePaths[m_session.GetFileCount() - 1]);
  for (;;) {
    // Each try starts with a new repair object, so no state of a failed try is carried over.
    CMpegRecover repair;
    if (repair.Recover(index)) return;
    if (ShowMessage(kVideoRepairFailed, MB_RETRYCANCEL | MB_ICONERROR | MB_TOPMOST,
                    CommonsLoadString(kCatalogueCaption)) != IDRETRY) {
      // Giving up marks the session as having no video. It must be saved, because PostRegister
      // loads the repository again right after this.
      m_session.video = 0;
      SaveRecRepository();
      return;
    }
  }
}

int CMultiRecSessionMngr::IsRebootNeeded() {
  if (!IsRecRepositoryExist()) return 0;
  CFileStatus status;
  if (!CFile::GetStatus(recrepository::RepositoryPath(), status)) return 0;
  // A repository written after the last start means the computer has not been restarted since.
  // With a start at 1000, a file time of 1200 gives 1; after a restart at 1300 the same file gives
  // 0.
  return static_cast<LONGLONG>(status.m_mtime.GetTime()) > platform::CurrentSystemInfo().BootTime() ? 1 : 0;
}

void CMultiRecSessionMngr::Reboot() { CTools::Reboot(); }

int CMultiRecSessionMngr::IsRecorderRunning() {
  return CTools::IsWindowTitled(KvtLoadString(kRecorderTitle), kRecorderTitleCharacters);
}

int CMultiRecSessionMngr::IsQuilmaraRunning() { return CTools::IsWindowTitled(kBrowserTitle, kBrowserTitleCharacters); }

// Reloads the session first, so the answer follows the stored flag and not an older copy in
// memory.
int CMultiRecSessionMngr::IsPeriodicCheckAllowed() { return LoadRecRepository() && m_session.recording ? 1 : 0; }

CString CMultiRecSessionMngr::GetCurrentFileDbObjId() {
  const INT_PTR files = m_session.fileIds.GetSize();
  KVT_ASSERT(files > 0, kMultiRecUnit);
  // The newest file is the current one, as PreRegisterSIGFile appends. Without files the result is
  // an empty id.
  return files > 0 ? m_session.fileIds[files - 1] : CString();
}

// ---- Small helpers ---------------------------------------------------------------------------------------

int CMultiRecSessionMngr::ShowMessage(UINT id, UINT type, LPCSTR caption) {
  // Without an owner window the message box gets a null handle and stands on its own.
  return MessageBox(m_pOwner ? m_pOwner->GetSafeHwnd() : nullptr, KvtLoadString(id), caption, type);
}

CString CMultiRecSessionMngr::StandardLogPath(int index) const {
  // Nothing is put between the parts, so the user path has to end with a separator. A logical name
  // of rec7 gives rec7.LOG in that folder.
  return CString(KvtGetUserPath()) + LogicalName(m_session.filePaths[index]) + ".LOG";
}

CString CMultiRecSessionMngr::LogicalName(LPCSTR path) {
  char name[MAX_PATH] = "";
  // An empty string is returned when no name could be extracted.
  return ExtractLogicalFName(path, name, sizeof name) ? CString(name) : CString();
}

// Adds the size of the .STS file beside the recording, if there is one: 5000 and 200 bytes give
// 5200. Only a missing main file gives -1, so an empty recording counts as present with size 0.
LONGLONG CMultiRecSessionMngr::GetFileSize(LPCSTR path) {
  CFileStatus status;
  if (!CFile::GetStatus(path, status)) return -1;
  LONGLONG size = static_cast<LONGLONG>(status.m_size);
  char base[MAX_PATH] = "";
  if (ExtractDriveDirFName(path, base, sizeof base)) {
    CFileStatus statusFile;
    if (CFile::GetStatus(CString(base) + ".STS", statusFile)) size += static_cast<LONGLONG>(statusFile.m_size);
  }
  return size;
}
