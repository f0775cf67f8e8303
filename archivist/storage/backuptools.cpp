// CTools: the backup of catalogued recordings onto another volume with the master and backup roles, and the
// look-ups of the backup dialog and the recording session (files of a list, study types, the recording
// station's row).
#include <memory>

#include "archivist/catalog/ado/adodatabase.h"
#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/recordinginfo.h"
#include "archivist/catalog/records/studytype.h"
#include "archivist/catalog/records/volumeinfo.h"
#include "archivist/catalog/rights/permissions.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/diskvolume.h"
#include "archivist/storage/tools.h"
#include "commons/extdirw.h"
#include "platform/base/exceptions.h"
#include "platform/ui/app.h"
#include "wavestore/files/progressdlg.h"

namespace {

constexpr UINT kBackupAction = 23;

constexpr UINT IDS_NO_BACKUP_RIGHT = 60012;
constexpr UINT IDS_BACKUP_LOG = 22381;
constexpr UINT IDS_TARGET_VOLUME_MISSING = 22382;
constexpr UINT IDS_BACKUP_INVALID_DEVICE = 23094;
constexpr UINT IDS_FILE_NOT_READ = 22365;
constexpr UINT IDS_BACKUP_VOLUME_NOT_FOUND = 22366;
constexpr UINT IDS_PATH_NOT_FOUND = 22374;
constexpr UINT IDS_SAME_VOLUME = 22375;
constexpr UINT IDS_FILE_TARGET_VOLUME_MISSING = 22376;
constexpr UINT IDS_CATALOGUED_ON_TARGET = 23238;
constexpr UINT IDS_COPY_FAILED = 22377;
constexpr UINT IDS_STATUS_NOT_UPDATED = 22378;
constexpr UINT IDS_NOT_REGISTERED = 22379;
constexpr UINT IDS_BACKED_UP = 22380;
constexpr UINT IDS_AUDIT_BACKUP = 22413;
constexpr UINT IDS_SOME_NOT_READ = 23221;
constexpr UINT IDS_NOT_ALL_MASTERS = 23222;
constexpr UINT IDS_NONE_READ = 23223;

// Storage statuses of the catalogue.
constexpr UINT kMaster = 1, kBackupOfMaster = 2, kArchive = 3, kBackupOfArchive = 4, kEdited = 5,
               kBackupOfEdited = 6;

CString FormattedMessage(UINT id, LPCSTR first, LPCSTR second = nullptr, LPCSTR third = nullptr) {
  CString text;
  text.Format(ArchivistLoadString(id), first ? first : "", second ? second : "", third ? third : "");
  return text;
}

// The status a backup of a source of that status gets.
UINT BackupStatusOf(UINT sourceStatus) {
  if (sourceStatus == kMaster || sourceStatus == kBackupOfMaster) return kBackupOfMaster;
  if (sourceStatus == kEdited || sourceStatus == kBackupOfEdited) return kBackupOfEdited;
  return kBackupOfArchive;
}

// Only a working copy hands its role over: the master, the edited recording and the archive file.
bool HandsRoleOver(UINT sourceStatus) {
  return sourceStatus == kMaster || sourceStatus == kEdited || sourceStatus == kArchive;
}

// Ends the backup's transaction. A copy that failed inside it may already have rolled it back itself.
void RollbackIfOpen(CKorvantaDatabase* catalogue) {
  try {
    if (catalogue->IsInTransaction()) catalogue->Rollback();
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
  }
}

// The identifier of the volume behind the path, read from its volume file; false when it cannot be read or
// names a volume the catalogue does not hold (a disk of another catalogue, or one put into the drive after
// the target was chosen): a copy registered there would name a volume without a row.
bool ReadTargetVolumeId(CKorvantaDatabase* catalogue, LPCSTR path, CString& volumeId) {
  CDiskVolume volume(path, 1);
  if (!volume.GetVolumeId(volumeId) || volumeId.IsEmpty()) return false;
  return CTools::IsVolumeIdInDatabase(volumeId, catalogue) != 0;
}

CString FilterOnId() { return CString("[") + CInfoSet::GetFieldNameDbObjId() + "] = ?"; }

// Registers the roles of the copy (its row in copyId) and of its source, inside the caller's transaction:
// 1 when written, 0 when the copy's row is not found or not written, -1 when the server refuses the
// source's new status. handedOver tells whether the copy became master.
int SetRoles(CKorvantaDatabase* catalogue, const CFileInfo& source, const CString& copyId, int sourceStaysMaster,
             int videoCopied, bool& handedOver) {
  handedOver = false;
  if (copyId.IsEmpty()) return 0;
  CFileInfoSet set(catalogue);
  set.SetFilter(FilterOnId(), {Ado::Value(copyId)});
  if (!set.OpenSet() || set.IsEmpty(0)) return 0;
  CFileInfo copy;
  set.Retrieve(&copy);

  const UINT status = source.GetStorageStatus();
  if (!sourceStaysMaster && HandsRoleOver(status)) {
    copy.SetStorageStatus(status);
    // The new status of the source row travels as a value; a refusal of the server raises.
    const CString statement = CString("UPDATE ") + CFileInfoSet::GetTableNameFileInfo() + " SET [" +
                              CFileInfoSet::GetFieldNameStorageStatus() + "] = ? WHERE [" +
                              CInfoSet::GetFieldNameDbObjId() + "] = ?";
    try {
      catalogue->Execute(statement, 0,
                         {Ado::Value(CString(CFileInfo::Raw_StorageStatus(BackupStatusOf(status)))),
                          Ado::Value(CString(source.GetDbObjId()))});
    } catch (const _com_error& error) {
      KvtDbDeleteException(error);
      return -1;
    }
    handedOver = true;
  } else {
    copy.SetStorageStatus(BackupStatusOf(status));
  }
  copy.SetFileInstance(source.GetFileInstance());
  copy.SetReadStatus(source.GetReadStatus());
  copy.SetDbPhysicianId(source.GetDbPhysicianId());
  if (videoCopied) copy.SetVideoSize(source.GetVideoSize());
  if (!set.Edit()) return 0;
  return set.Update(&copy) ? 1 : 0;
}

}  // namespace

int CTools::BackupFiles(CKorvantaDatabase* catalogue, LPCSTR target, const CStringArray& fileIds, int withVideo,
                        int sourceStaysMaster, CStringArray* newFileIds) {
  const CPermissions* rights = catalogue ? catalogue->GetPermissionObj() : nullptr;
  if (!rights || !rights->CanPermitDbAction(kBackupAction)) {
    AfxMessageBox(ArchivistLoadString(IDS_NO_BACKUP_RIGHT), MB_OK | MB_ICONERROR);
    return 0;
  }

  int result = 1;
  CString report = ArchivistLoadString(IDS_BACKUP_LOG);
  // One progress dialog serves every file of the list.
  CProgressInfoSTD progress(nullptr);

  const CString drive = GetDriveFromDrvVolStr(target);
  char saveFolder[MAX_PATH] = {};
  CString targetVolumeId;
  if (GetDriveVolDirToSave(catalogue, drive, saveFolder, MAX_PATH)) {
    if (!ReadTargetVolumeId(catalogue, saveFolder, targetVolumeId)) {
      char saveDrive[MAX_PATH] = {};
      ExtractDrive(saveFolder, saveDrive, sizeof saveDrive);
      report += FormattedMessage(IDS_TARGET_VOLUME_MISSING, saveDrive) + "\n";
      targetVolumeId.Empty();
      result = 0;
    }
  } else {
    report += FormattedMessage(IDS_BACKUP_INVALID_DEVICE, drive) + "\n";
    result = 0;
  }

  if (!targetVolumeId.IsEmpty()) {
    for (INT_PTR i = 0; i < fileIds.GetSize(); ++i) {
      CString message;
      CString newId;
      if (BackupFile(catalogue, target, fileIds[i], withVideo, sourceStaysMaster, message, &progress, targetVolumeId,
                     &newId)) {
        if (newFileIds) newFileIds->SetAtGrow(i, newId);
      } else {
        result = 0;
      }
      report += message + "\n";
    }
  }

  // Running programs reread the catalogue only after a backup that left nothing half done.
  if (result) CKorvantaDatabase::BroadcastForceRead();
  AfxMessageBox(report, MB_OK);
  return result;
}

int CTools::BackupFile(CKorvantaDatabase* catalogue, LPCSTR target, LPCSTR fileId, int withVideo,
                       int sourceStaysMaster, CString& message, CProgressInfo* progress, LPCSTR targetVolumeId,
                       CString* newFileId) {
  if (newFileId) newFileId->Empty();
  if (!catalogue) return 0;
  const CString targetVolumeName = GetVolumeFromDrvVolStr(target);
  const CString drive = GetDriveFromDrvVolStr(target);
  char saveFolder[MAX_PATH] = {};
  if (!GetDriveVolDirToSave(catalogue, drive, saveFolder, MAX_PATH)) {
    message = FormattedMessage(IDS_BACKUP_INVALID_DEVICE, drive);
    return 0;
  }

  CFileInfo* foundFile = nullptr;
  if (!catalogue->GetFileInfo(fileId, foundFile)) {
    message = FormattedMessage(IDS_FILE_NOT_READ, fileId);
    return 0;
  }
  const std::unique_ptr<CFileInfo> source(foundFile);
  CVolumeInfo* foundVolume = nullptr;
  if (!catalogue->GetVolumeInfo(source->GetDbVolumeId(), foundVolume)) {
    message = FormattedMessage(IDS_BACKUP_VOLUME_NOT_FOUND, source->GetFileDescription());
    return 0;
  }
  const CString sourceVolumeName = foundVolume->GetVolumeName();
  delete foundVolume;
  CString labelled;
  labelled.Format("%s [%s]", source->GetFileDescription(), static_cast<LPCSTR>(sourceVolumeName));

  CString sourcePath;
  if (!source->GetFullPathFileName(sourcePath)) {
    message = FormattedMessage(IDS_PATH_NOT_FOUND, labelled);
    return 0;
  }
  const int hasVideo = IsFileHasDigVideo(sourcePath);

  char sourceVolumeFolder[MAX_PATH] = {};
  if (ExtractDriveVolDir(sourcePath, sourceVolumeFolder, sizeof sourceVolumeFolder) &&
      CString(sourceVolumeFolder) == saveFolder) {
    message = FormattedMessage(IDS_SAME_VOLUME, labelled, targetVolumeName);
    return 0;
  }

  // A backup is always stored folder-based.
  char nameExt[MAX_PATH] = {};
  ExtractFNameExt(sourcePath, nameExt, sizeof nameExt);
  CString targetPath;
  char recordingFolder[MAX_PATH] = {};
  if (IsFolderBasedStorage(sourcePath, recordingFolder, sizeof recordingFolder)) {
    targetPath = CString(saveFolder) + recordingFolder + "\\" + nameExt;
  } else {
    char folderBased[MAX_PATH] = {};
    if (!BuildFolderBasedPath(CString(saveFolder) + nameExt, folderBased, sizeof folderBased)) return 0;
    targetPath = folderBased;
  }

  CString volumeId = targetVolumeId ? targetVolumeId : "";
  if (volumeId.IsEmpty()) {
    if (!ReadTargetVolumeId(catalogue, targetPath, volumeId)) {
      char targetDrive[MAX_PATH] = {};
      ExtractDrive(targetPath, targetDrive, sizeof targetDrive);
      message = FormattedMessage(IDS_FILE_TARGET_VOLUME_MISSING, labelled, targetDrive);
      return 0;
    }
  }

  char dir[MAX_PATH] = {};
  char targetNameExt[MAX_PATH] = {};
  ExtractDir(targetPath, dir, sizeof dir);
  ExtractFNameExt(targetPath, targetNameExt, sizeof targetNameExt);
  const CString storedPath = CString(dir) + targetNameExt;
  CString existing;
  if (catalogue->GetDbFileId(volumeId, storedPath, existing) && !existing.IsEmpty()) {
    message = FormattedMessage(IDS_CATALOGUED_ON_TARGET, targetPath);
    return 0;
  }

  try {
    catalogue->BeginTrans();
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
    message = FormattedMessage(IDS_COPY_FAILED, source->GetFileDescription(), sourceVolumeName, targetVolumeName);
    return 0;
  }
  const int videoCopied = withVideo && hasVideo ? 1 : 0;
  CString copyMessage;  // the copy tells nothing itself: this line of report says it
  if (!CopyFileA(progress, catalogue, fileId, targetPath, &copyMessage, videoCopied, 0, volumeId)) {
    message = FormattedMessage(IDS_COPY_FAILED, source->GetFileDescription(), sourceVolumeName, targetVolumeName);
    RollbackIfOpen(catalogue);
    return 0;
  }

  CString copyId;
  catalogue->GetDbFileId(volumeId, storedPath, copyId);
  bool handedOver = false;
  int roles = 0;
  try {
    roles = SetRoles(catalogue, *source, copyId, sourceStaysMaster, videoCopied, handedOver);
    if (roles == 1) catalogue->CommitTrans(0);
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
    roles = 0;
  } catch (CException* error) {
    error->Delete();
    roles = 0;
  }
  if (roles < 0) {
    // The copied files stay on the target volume: only the catalogue is put back.
    message = FormattedMessage(IDS_STATUS_NOT_UPDATED, labelled);
    RollbackIfOpen(catalogue);
    return 0;
  }
  if (roles == 0) {
    RollbackIfOpen(catalogue);
    DeleteFileA(targetPath, source->GetFileTypeEnum(), videoCopied);
    message = FormattedMessage(IDS_NOT_REGISTERED, labelled);
    return 0;
  }

  message = FormattedMessage(IDS_BACKED_UP, labelled);
  if (newFileId && handedOver) *newFileId = copyId;
  try {
    catalogue->AuditLog(FormattedMessage(IDS_AUDIT_BACKUP, sourcePath));
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
  }
  return 1;
}

int CTools::RetrieveFileInfo(CKorvantaDatabase* catalogue, CStringArray& fileIds, CStringArray& fullPaths,
                             ULONGLONG& fileSize, ULONGLONG& videoSize, CStringArray* descriptions,
                             CStringArray* volumeNames, int ask) {
  const INT_PTR count = fileIds.GetSize();
  fullPaths.SetSize(count);
  if (descriptions) descriptions->SetSize(count);
  if (volumeNames) volumeNames->SetSize(count);
  fileSize = 0;
  videoSize = 0;
  int allFound = 1;
  int allMasters = 1;

  for (INT_PTR i = 0; i < fileIds.GetSize();) {
    CFileInfo* found = nullptr;
    std::unique_ptr<CFileInfo> file;
    if (catalogue && catalogue->GetFileInfo(fileIds[i], found)) file.reset(found);
    CString path;
    if (!file || !file->GetFullPathFileName(path)) {
      // The entry that moves into this position is looked at next.
      fileIds.RemoveAt(i);
      fullPaths.RemoveAt(i);
      if (descriptions) descriptions->RemoveAt(i);
      if (volumeNames) volumeNames->RemoveAt(i);
      allFound = 0;
      continue;
    }
    fullPaths[i] = path;
    if (descriptions) (*descriptions)[i] = file->GetFileDescription();
    if (volumeNames) {
      CVolumeInfo* volume = nullptr;
      if (catalogue->GetVolumeInfo(file->GetDbVolumeId(), volume)) {
        (*volumeNames)[i] = volume->GetVolumeName();
        delete volume;
      } else {
        (*volumeNames)[i].Empty();
      }
    }
    // A negative size is an unknown one (no video, or a row that never got its size).
    if (file->GetFileSize() > 0) fileSize += static_cast<ULONGLONG>(file->GetFileSize());
    if (file->GetVideoSize() > 0) videoSize += static_cast<ULONGLONG>(file->GetVideoSize());
    if (file->GetStorageStatus() != kMaster && file->GetStorageStatus() != kEdited) allMasters = 0;
    ++i;
  }

  if (!ask) return 1;
  if (fileIds.GetSize() == 0) {
    AfxMessageBox(ArchivistLoadString(IDS_NONE_READ), MB_OK | MB_ICONERROR);
    return 0;
  }
  if (!allFound && AfxMessageBox(ArchivistLoadString(IDS_SOME_NOT_READ), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return 0;
  if (allMasters) return 1;
  return AfxMessageBox(ArchivistLoadString(IDS_NOT_ALL_MASTERS), MB_YESNO | MB_ICONWARNING) == IDYES ? 1 : 0;
}

int CTools::RetrieveStudyType(CKorvantaDatabase* catalogue, CStringArray& studyTypes) {
  if (!catalogue) return 0;
  CStudyTypeInfoSet set(catalogue);
  if (!set.OpenSet()) return 0;
  for (int more = set.DbGotoFirst(); more; more = set.DbGotoNext()) {
    CStudyTypeInfo studyType;
    set.Retrieve(&studyType);
    studyTypes.Add(studyType.GetStudyType());
  }
  set.Close();
  return 1;
}

void CTools::UnregisterRecStation(CKorvantaDatabase* catalogue, LPCSTR stationId) {
  if (!catalogue || !catalogue->IsOpen()) return;
  CRecordingInfoSet set(catalogue);
  set.SetFilter(FilterOnId(), {Ado::Value(CString(stationId ? stationId : ""))});
  if (set.OpenSet() && !set.IsEmpty(0)) set.Delete();
  set.Close();
}
