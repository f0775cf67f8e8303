// CKorvantaDatabase: the registration of recording files in FileInfo, which copy of a recording a row is, and
// where it lies. Every value reaches the server as a parameter of the filter.
#include <memory>
#include <string>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/patient.h"
#include "archivist/catalog/records/volumeinfo.h"
#include "archivist/storage/diskvolume.h"
#include "archivist/storage/newvolumedlg.h"
#include "archivist/storage/tools.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/paths.h"
#include "platform/ui/dialog.h"

namespace {

CString Equals(LPCSTR column) { return CString("[") + column + "] = ?"; }

// The storage status of the row, 0 when there is none.
UINT StorageStatusOf(CKorvantaDatabase* catalogue, const char* fileId) {
  if (!fileId || !*fileId) return 0;
  CFileInfo* file = nullptr;
  if (!catalogue->GetFileInfo(fileId, file)) return 0;
  std::unique_ptr<CFileInfo> owned(file);
  return file->GetStorageStatus();
}

// The id of the first row of the set opened with the filter; empty when none.
CString FirstFileId(CKorvantaDatabase* catalogue, const CString& filter, const std::vector<Ado::Value>& values) {
  CFileInfoSet set(catalogue);
  set.SetFilter(filter, values);
  CString id;
  if (set.OpenSet() && !set.IsEmpty(0)) id = set.GetFieldAt(CInfoSet::GetFieldNameDbObjId());
  set.Close();
  return id;
}

// A file's place: its volume, and its path inside it without regard to letter case, as the file system of
// the stored paths reads them (the suite upper-cases the names of the recordings it opens, a medium keeps
// its folders' names as they were made).
CString VolumeAndPath() {
  const CString path = CFileInfoSet::GetFieldNamePath();
  return Equals(CFileInfoSet::GetFieldNameDbVolumeId()) + " AND UPPER([" + path + "]) = UPPER(?)";
}

// A path in Linux form (beginning with "/") in the drive or share form of the mapped folder that holds it;
// other paths as they are. 0 for a Linux path under no mapped folder.
int DriveForm(const char* path, CString& drivePath) {
  drivePath = path ? path : "";
  if (drivePath.IsEmpty() || drivePath[0] != '/') return 1;
  std::string mapped;
  if (!platform::DriveFormPath(drivePath, &mapped)) return 0;
  drivePath = mapped.c_str();
  return 1;
}

// The identifier read from the volume file of the path's drive (empty when there is none); *complete (may be
// null) says whether the file held both identifier and name.
CString VolumeIdOf(const char* path, int* complete = nullptr) {
  char drive[MAX_PATH] = {};
  CString id;
  if (complete) *complete = 0;
  if (!ExtractDrive(path, drive, sizeof drive) || !*drive) return id;
  CDiskVolume volume(drive, 1);
  const int both = volume.GetVolumeId(id);
  if (complete) *complete = both;
  return id;
}

// Where a full path lies for the catalogue: its volume's identifier and the path inside the volume made of
// folder, name and extension. A local path under no mapped folder lies on no volume. 0 when a part does not
// fit.
int FilePlaceOf(const char* path, CString& volumeId, CString& storedPath) {
  CString fullPath;
  DriveForm(path, fullPath);
  char dir[MAX_PATH] = {};
  char name[MAX_PATH] = {};
  if (!ExtractDir(fullPath, dir, sizeof dir) || !ExtractFNameExt(fullPath, name, sizeof name)) return 0;
  storedPath = CString(dir) + name;
  volumeId = VolumeIdOf(fullPath);
  return 1;
}

// The path inside the volume as the catalogue stores it: for a folder-based file the volume folder, the
// recording's folder and the file (folders between the two are dropped), else folder, name and extension.
// logicalName receives the recording folder's name up to its first "." or the file name. 0 when a part does
// not fit.
int StoredPathOf(const char* path, CString& storedPath, CString* logicalName, int* folderBased) {
  char folder[MAX_PATH] = {};
  char part[MAX_PATH] = {};
  const int isFolderBased = IsFolderBasedStorage(path, folder, sizeof folder);
  if (folderBased) *folderBased = isFolderBased;
  if (logicalName) {
    if (!ExtractLogicalFName(path, part, sizeof part)) return 0;
    *logicalName = part;
  }
  if (isFolderBased) {
    storedPath = ExtractVolDir(path, part, sizeof part) ? part : "";
    if (!ExtractFNameExt(path, part, sizeof part)) return 0;
    storedPath += CString(folder) + "\\" + part;
    return 1;
  }
  if (!ExtractDir(path, part, sizeof part)) return 0;
  storedPath = part;
  if (!ExtractFNameExt(path, part, sizeof part)) return 0;
  storedPath += part;
  return 1;
}

// Commits the catalogue's transaction; false when the server refuses the commit (a constraint checked at the
// end of the transaction), which leaves the transaction rolled back.
bool Committed(CKorvantaDatabase* catalogue) {
  try {
    catalogue->CommitTrans(0);
    return true;
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
    return false;
  }
}

// Stores the changed record into the set's current row in a transaction and announces the change. 1 once
// committed; 0, rolled back, when the server refuses it. The set is closed either way.
int StoreAndAnnounce(CKorvantaDatabase* catalogue, CFileInfoSet& set, CFileInfo& file) {
  catalogue->BeginTrans();
  if (!set.Edit() || !set.Update(&file)) {
    catalogue->Rollback();
    set.Close();
    return 0;
  }
  set.Close();
  if (!Committed(catalogue)) return 0;
  CKorvantaDatabase::BroadcastForceRead();
  return 1;
}

// Opens the set on the row of the id and reads it; 0 (the set closed) when there is none.
int OpenFileRow(CFileInfoSet& set, const char* fileId, CFileInfo& file) {
  set.SetFilter(Equals(CInfoSet::GetFieldNameDbObjId()), {Ado::Value(fileId ? fileId : "")});
  if (!set.OpenSet()) return 0;
  if (!set.IsCurSelValid(0)) {
    set.Close();
    return 0;
  }
  set.Retrieve(&file);
  return 1;
}

// The audit text of a registration by file type.
LPCSTR RegistrationAuditText(unsigned int fileType) {
  switch (fileType) {
    case 1:
      return "SIG Datei erstellen: %s.";
    case 2:
      return "SPC Datei erstellen: %s.";
    case 3:
      return "SXT Datei erstellen: %s.";
    case 5:
      return "EMG Datei erstellen: %s.";
    default:
      return "Datei erstellen: %s.";
  }
}

}  // namespace

int CKorvantaDatabase::RegisterFile(const char* patientId1, const char* technicianId, const char* description,
                                    unsigned int fileType, __int64 fileSize, CSDateTime created, const char* path,
                                    CString& fileId, const char* folderId, __int64 videoSize, CString fileInstance,
                                    const char* physicianId, const char* studyType) {
  CString fullPath;
  if (!DriveForm(path, fullPath) || fullPath.IsEmpty()) return 0;
  CString storedPath, logicalName;
  int folderBased = 0;
  char drive[MAX_PATH] = {};
  char extension[MAX_PATH] = {};
  if (!StoredPathOf(fullPath, storedPath, &logicalName, &folderBased) ||
      !ExtractDrive(fullPath, drive, sizeof drive) || !*drive || !ExtractExt(fullPath, extension, sizeof extension))
    return 0;
  const CString fileDescription = folderBased ? logicalName : CString(description ? description : "");

  int complete = 0;
  CString volumeId = VolumeIdOf(fullPath, &complete);
  if (!complete || volumeId.IsEmpty()) return 0;
  if (!CTools::IsVolumeIdInDatabase(volumeId, this)) {
    // The dialog writes a new identity onto the device: the file lies on that volume from now on.
    CNewVolumeDialog dialog;
    CString newId;
    if (!dialog.CreateEx(this, drive, newId) || newId.IsEmpty()) return 0;
    volumeId = newId;
  }

  CString ownerId, lastName, firstName;
  {
    CPatientSet patients(this);
    patients.SetFilter(Equals(CPatientSet::GetFieldNamePatientId1()), {Ado::Value(patientId1 ? patientId1 : "")});
    if (!patients.OpenSet()) return 0;
    if (!patients.IsCurSelValid(0)) {
      patients.Close();
      return 0;
    }
    ownerId = patients.GetFieldAt(CInfoSet::GetFieldNameDbObjId());
    lastName = patients.GetFieldAt(CPatientSet::GetFieldNameLastName());
    firstName = patients.GetFieldAt(CPatientSet::GetFieldNameFirstName());
    patients.Close();
  }
  CString folder = folderId ? folderId : "";
  if (folder.IsEmpty()) CTools::GetDefaultFolderDbObjId(folder, ownerId, this);

  const std::vector<Ado::Value> place = {Ado::Value(volumeId), Ado::Value(storedPath)};
  BeginTrans();
  {
    // Earlier files at this place stay as history, their file instance marked deleted.
    CFileInfoSet earlier(this);
    earlier.SetFilter(VolumeAndPath(), place);
    if (earlier.OpenSet()) {
      // A database error ends the walk; the registration goes on. The row's lock is not kept past it.
      int locked = 0;
      try {
        while (!earlier.IsBOF() && !earlier.IsEOF()) {
          CFileInfo row;
          earlier.Retrieve(&row);
          row.DeleteFileInstance();
          if (!earlier.LockEdit(0)) {
            AfxMessageBox("Die Dateiposition existiert bereits in der Datenbank!");
            earlier.Close();
            Rollback();
            return 0;
          }
          locked = 1;
          earlier.Edit();
          earlier.Update(&row);
          earlier.UnlockEdit();
          locked = 0;
          earlier.MoveNext();
        }
      } catch (const _com_error& error) {
        KvtDbDeleteException(error);
      } catch (CException* error) {
        error->Delete();
      }
      if (locked) earlier.UnlockEdit();
      earlier.Close();
    }
  }

  CFileInfo file;
  file.SetFileInstance(fileInstance.IsEmpty() ? GetNewDbObjId() : fileInstance);
  file.SetFileDescription(fileDescription);
  file.SetFileType(KvtGetFileTypeName(fileType));
  file.SetFileSize(fileSize);
  file.SetVideoSize(videoSize);
  file.SetDateTimeCreated(created);
  file.SetPath(storedPath);
  file.SetStorageStatus(1);
  file.SetReadStatus(fileType == 3 ? 1 : 2);
  file.SetDbOwnerId(ownerId);
  file.SetDbTechnicianId(technicianId);
  file.SetDbPhysicianId(physicianId);
  file.SetDbVolumeId(volumeId);
  file.SetDbStudyType(studyType);
  file.SetDbFolderId(folder);
  {
    CFileInfoSet added(this);
    added.SetFilter(VolumeAndPath(), place);
    if (!added.OpenSet()) {
      Rollback();
      return 0;
    }
    added.AddNew();
    const int stored = added.Update(&file);
    added.Close();
    if (!stored) {
      Rollback();
      return 0;
    }
  }
  // Announced once committed, so that a program that reads again on the broadcast finds the row.
  if (!Committed(this)) return 0;
  fileId = file.GetDbObjId();
  BroadcastForceRead();

  CString name, audit;
  name.Format("%s%s (%s %s)", static_cast<LPCSTR>(logicalName), extension, static_cast<LPCSTR>(firstName),
              static_cast<LPCSTR>(lastName));
  audit.Format(RegistrationAuditText(fileType), static_cast<LPCSTR>(name));
  AuditLog(audit);
  return 1;
}

int CKorvantaDatabase::RegisterFileUpdateFileSize(const char* fileId, __int64 fileSize) {
  CFileInfoSet set(this);
  CFileInfo file;
  if (!OpenFileRow(set, fileId, file)) return 0;
  file.SetFileSize(fileSize);
  return StoreAndAnnounce(this, set, file);
}

int CKorvantaDatabase::RegisterFileReplaceData(const char* fileId, const char* path, __int64 fileSize,
                                               __int64 videoSize, unsigned int storageStatus,
                                               const char* technicianId, const char* physicianId) {
  CString fullPath;
  DriveForm(path, fullPath);
  CString storedPath;
  if (IsFolderBasedStorage(fullPath, nullptr, 0)) {
    if (!StoredPathOf(fullPath, storedPath, nullptr, nullptr)) return 0;
  } else {
    // A flat file becomes its folder-based form in the volume folder.
    char name[MAX_PATH] = {};
    char extension[MAX_PATH] = {};
    if (!ExtractFName(fullPath, name, sizeof name) || !ExtractExt(fullPath, extension, sizeof extension)) return 0;
    storedPath = CString("\\ZoroVoz\\") + name + extension + "\\" + name + ".SIG";
  }
  CFileInfoSet set(this);
  CFileInfo file;
  if (!OpenFileRow(set, fileId, file)) return 0;
  file.SetFileSize(fileSize);
  file.SetVideoSize(videoSize);
  file.SetPath(storedPath);
  file.SetStorageStatus(storageStatus);
  file.SetDbTechnicianId(technicianId);
  file.SetDbPhysicianId(physicianId);
  return StoreAndAnnounce(this, set, file);
}

int CKorvantaDatabase::RegisterFileRestoreData(const char* fileId, const CFileInfo& saved) {
  CFileInfoSet set(this);
  CFileInfo file;
  if (!OpenFileRow(set, fileId, file)) return 0;
  file.SetFileSize(saved.GetFileSize());
  file.SetVideoSize(saved.GetVideoSize());
  file.SetPath(saved.GetPath());
  file.SetStorageStatus(saved.GetStorageStatus());
  file.SetDbTechnicianId(saved.GetDbTechnicianId());
  file.SetDbPhysicianId(saved.GetDbPhysicianId());
  return StoreAndAnnounce(this, set, file);
}

int CKorvantaDatabase::SetStorageStatus(const char* path, unsigned int storageStatus) {
  // A path on no volume selects no row: nothing changes.
  CString volumeId, storedPath;
  if (!path || !*path || !FilePlaceOf(path, volumeId, storedPath)) return 0;
  CFileInfoSet set(this);
  set.SetFilter(VolumeAndPath(), {Ado::Value(volumeId), Ado::Value(storedPath)});
  if (!set.OpenSet()) return 0;
  int result = 1;
  if (set.IsCurSelValid(0)) {
    CFileInfo* file = nullptr;
    if (!GetFileInfo(set.GetFieldAt(CInfoSet::GetFieldNameDbObjId()), file)) {
      set.Close();
      return 0;
    }
    std::unique_ptr<CFileInfo> owned(file);
    file->SetStorageStatus(storageStatus);
    if (!set.Edit() || !set.Update(file)) result = 0;
  }
  set.Close();
  return result;
}

int CKorvantaDatabase::IsFileMaster(const char* fileId) {
  const UINT status = StorageStatusOf(this, fileId);
  return status == 1 || status == 5 ? 1 : 0;
}

int CKorvantaDatabase::IsFileBackup(const char* fileId) {
  const UINT status = StorageStatusOf(this, fileId);
  return status == 2 || status == 3 || status == 4 || status == 6 ? 1 : 0;
}

int CKorvantaDatabase::GetDbFileId(const char* volumeId, const char* storedPath, CString& fileId) {
  const CString id =
      FirstFileId(this, VolumeAndPath(),
                  {Ado::Value(volumeId ? volumeId : ""), Ado::Value(storedPath ? storedPath : "")});
  if (id.IsEmpty()) return 0;
  fileId = id;
  return 1;
}

int CKorvantaDatabase::GetDbFileId(const char* path, CString& fileId) {
  CString volumeId, storedPath;
  if (!path || !*path || !FilePlaceOf(path, volumeId, storedPath)) return 0;
  return GetDbFileId(volumeId, storedPath, fileId);
}

CString CKorvantaDatabase::GetDbFileId(const char* fileInstance, unsigned int storageStatus) {
  return FirstFileId(this,
                     Equals(CFileInfoSet::GetFieldNameFileInstance()) + " AND " +
                         Equals(CFileInfoSet::GetFieldNameStorageStatus()),
                     {Ado::Value(fileInstance ? fileInstance : ""), Ado::Value(CFileInfo::Raw_StorageStatus(storageStatus))});
}

int CKorvantaDatabase::GetWorkingFile(const char* fileInstance, CString& volumeName, CString& path, int& bFullPath) {
  if (!fileInstance) return 0;
  // A copy deleted earlier keeps its row and its status but has no volume any more: it is never worked on.
  const CString liveCopy = Equals(CFileInfoSet::GetFieldNameFileInstance()) + " AND " +
                           Equals(CFileInfoSet::GetFieldNameStorageStatus()) + " AND [" +
                           CFileInfoSet::GetFieldNameDbVolumeId() + "] <> ?";
  CString fileId;
  for (const unsigned int status : {1u, 5u, 3u}) {
    fileId = FirstFileId(this, liveCopy,
                         {Ado::Value(fileInstance), Ado::Value(CFileInfo::Raw_StorageStatus(status)), Ado::Value("")});
    if (!fileId.IsEmpty()) break;
  }
  if (fileId.IsEmpty()) return 0;
  CFileInfo* file = nullptr;
  if (!GetFileInfo(fileId, file)) return 0;
  std::unique_ptr<CFileInfo> ownedFile(file);
  CVolumeInfo* volume = nullptr;
  if (!GetVolumeInfo(file->GetDbVolumeId(), volume)) return 0;
  std::unique_ptr<CVolumeInfo> ownedVolume(volume);
  volumeName = volume->GetVolumeName();
  bFullPath = file->GetFullPathFileName(path);
  if (!bFullPath) path = file->GetPath();
  return 1;
}
