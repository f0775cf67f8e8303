// CKorvantaDatabase: renaming a registered file and giving it another patient, for one copy and for every
// copy of a file instance. Every value reaches the server as a parameter of the filter.
#include <memory>
#include <vector>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/patient.h"
#include "archivist/catalog/records/volumeinfo.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/tools.h"
#include "bedrock/assertion.h"
#include "commons/extdirw.h"
#include "platform/ui/dialog.h"

namespace {

constexpr UINT IDS_FILEINSTANCES_RECORDING_RUNS = 22357;
constexpr UINT IDS_NOT_IN_RECORDING = 22433;
constexpr UINT IDS_VOLUME_NOT_AVAILABLE = 23400;
constexpr UINT IDS_CONFIRM_CHANGES = 23532;
constexpr UINT IDS_RENAME_REFUSED = 23533;
constexpr UINT IDS_EDITING_NOT_ALLOWED = 23534;
constexpr UINT IDS_UPDATE_FAILED = 23535;
constexpr char kFileInstancesInaccessible[] = "Inaccessible";

CString InstanceColumnEquals(LPCSTR column) { return CString("[") + column + "] = ?"; }

// The set filtered on one row, opened and its row locked; false (the set closed) when any of it fails.
bool OpenLockedRow(CFileInfoSet& set, LPCSTR fileId) {
  set.SetFilter(InstanceColumnEquals(CInfoSet::GetFieldNameDbObjId()), {Ado::Value(fileId)});
  if (set.OpenSet() && !set.IsEmpty(0) && set.LockEdit(0)) return true;
  set.Close();
  return false;
}

// The set of every copy of the instance, in the order of their ids, so that every pass over it meets the
// copies in the same order whatever the server did to its rows meanwhile.
void FilterOnInstance(CFileInfoSet& set, LPCSTR instance) {
  set.SetFilter(InstanceColumnEquals(CFileInfoSet::GetFieldNameFileInstance()), {Ado::Value(instance)});
  set.SetSort(CInfoSet::GetFieldNameDbObjId());
}

// The row's current content into a record, changed by `change`, and written; the row stays locked. 1 when
// the server took it.
template <class Change>
int UpdateLockedRow(CFileInfoSet& set, Change change) {
  CFileInfo row;
  set.Retrieve(&row);
  change(row);
  return set.Update(&row);
}

// Writes description and path into the file's row again (after a rename refused on disk); 1 when done.
int PutBackName(CKorvantaDatabase* catalogue, CFileInfo* file, const CString& description, const CString& path) {
  file->SetFileDescription(description);
  file->SetPath(path);
  CFileInfoSet set(catalogue);
  if (!OpenLockedRow(set, file->GetDbObjId())) return 0;
  const int updated = UpdateLockedRow(set, [&](CFileInfo& row) {
    row.SetFileDescription(description);
    row.SetPath(path);
  });
  set.UnlockEdit();
  set.Close();
  return updated;
}

// Writes the owner into the file's row; 1 when done.
int PutOwner(CKorvantaDatabase* catalogue, CFileInfo* file, LPCSTR ownerId) {
  file->SetDbOwnerId(ownerId);
  CFileInfoSet set(catalogue);
  if (!OpenLockedRow(set, file->GetDbObjId())) return 0;
  const int updated = UpdateLockedRow(set, [&](CFileInfo& row) { row.SetDbOwnerId(ownerId); });
  set.UnlockEdit();
  set.Close();
  return updated;
}

// The folder of a full path as the user knows it: drive and volume folder for a folder-based recording,
// drive and directory otherwise.
CString UserFolderOf(LPCSTR fullPath) {
  char folder[MAX_PATH] = {};
  if (IsFolderBasedStorage(fullPath, nullptr, 0))
    ExtractDriveVolDir(fullPath, folder, sizeof folder);
  else
    ExtractDriveDir(fullPath, folder, sizeof folder);
  return folder;
}

// The name a stored path gives its file on disk: the recording folder's name without its extension (".SIG"
// and the like) for a folder-based file, else the file name; empty when it cannot be had. A name may hold
// points of its own ("Old.v2.SIG"), which the logical name (up to the first point) would drop.
CString NameOnDiskOf(LPCSTR storedPath) {
  char name[MAX_PATH] = {};
  if (IsFolderBasedStorage(storedPath, name, sizeof name)) {
    const CString folder = name;
    return folder.Left(folder.ReverseFind('.'));
  }
  return ExtractFName(storedPath, name, sizeof name) ? CString(name) : CString();
}

CString ExtensionOf(LPCSTR path) {
  char extension[MAX_PATH] = {};
  ExtractExt(path, extension, sizeof extension);
  return extension;
}

// The stored path of the renamed file: in folder-based storage the recording's folder moves to the volume
// folder under the new name, with the file in it; otherwise the file is renamed in its directory. Empty
// when the full path cannot be split.
CString NewStoredPath(LPCSTR fullPath, LPCSTR newName) {
  char folderName[MAX_PATH];
  char part[MAX_PATH];
  const CString extension = ExtensionOf(fullPath);
  if (IsFolderBasedStorage(fullPath, folderName, sizeof folderName)) {
    if (!ExtractVolDir(fullPath, part, sizeof part)) return CString();
    const CString folder = folderName;
    const int dot = folder.ReverseFind('.');
    return CString(part) + newName + (dot < 0 ? CString() : folder.Mid(dot)) + "\\" + newName + extension;
  }
  if (!ExtractDir(fullPath, part, sizeof part)) return CString();
  return CString(part) + newName + extension;
}

}  // namespace

int CKorvantaDatabase::RenameFile(CFileInfo* file, const char* newName, CString& errorText) {
  if (!file || !newName) return 0;
  CString fullPath;
  if (!file->GetFullPathFileName(fullPath)) return 0;
  if (file->GetFileTypeEnum() == 4) {
    errorText.Format(ArchivistLoadString(IDS_FILEINSTANCES_RECORDING_RUNS), fullPath.GetString());
    return 0;
  }
  const CString storedPath = NewStoredPath(fullPath, newName);
  char drive[MAX_PATH];
  if (storedPath.IsEmpty() || !ExtractDrive(fullPath, drive, sizeof drive)) return 0;
  const CString newFullPath = CString(drive) + storedPath;

  CFileInfoSet set(this);
  if (!OpenLockedRow(set, file->GetDbObjId())) {
    errorText = ArchivistLoadString(IDS_EDITING_NOT_ALLOWED);
    return 0;
  }
  const CString oldDescription = file->GetFileDescription();
  const CString oldPath = file->GetPath();
  file->SetFileDescription(newName);
  file->SetPath(storedPath);
  const int updated = UpdateLockedRow(set, [&](CFileInfo& row) {
    row.SetFileDescription(newName);
    row.SetPath(storedPath);
  });
  set.UnlockEdit();
  set.Close();
  if (!updated) {
    file->SetFileDescription(oldDescription);
    file->SetPath(oldPath);
    errorText = ArchivistLoadString(IDS_UPDATE_FAILED);
    return 0;
  }

  if (CTools::RenameFile(fullPath, newFullPath, file->GetFileTypeEnum(), CTools::IsFileHasDigVideo(fullPath)))
    return 1;
  // The files keep their old names, and so does the row, so that it names files that exist.
  PutBackName(this, file, oldDescription, oldPath);
  const CString newNameExt = CString(newName) + ExtensionOf(fullPath);
  errorText.Format(ArchivistLoadString(IDS_RENAME_REFUSED), fullPath.GetString(), newNameExt.GetString(),
                   newNameExt.GetString(), UserFolderOf(fullPath).GetString(), fullPath.GetString(),
                   fullPath.GetString());
  return 0;
}

int CKorvantaDatabase::ChangeDbOwnerId(CFileInfo* file, const char* newOwnerId, CString& errorText) {
  if (!file || !newOwnerId) return 0;
  CFileInfoSet set(this);
  if (!OpenLockedRow(set, file->GetDbObjId())) {
    errorText = ArchivistLoadString(IDS_UPDATE_FAILED);
    return 0;
  }
  const CString previousOwner = file->GetDbOwnerId();
  file->SetDbOwnerId(newOwnerId);
  const int updated = UpdateLockedRow(set, [&](CFileInfo& row) { row.SetDbOwnerId(newOwnerId); });
  set.UnlockEdit();
  set.Close();
  if (!updated) {
    file->SetDbOwnerId(previousOwner);
    errorText = ArchivistLoadString(IDS_UPDATE_FAILED);
    return 0;
  }

  // Spectral arrays and other files keep no patient that is rewritten here: their row is all there is.
  const UINT type = file->GetFileTypeEnum();
  if ((type != 1 && type != 4) || file->IsFileInstanceDeleted()) return 1;
  int written = 0;
  CString fullPath;
  CPatient* patient = nullptr;
  if (file->GetFullPathFileName(fullPath) && GetPatientInfo(newOwnerId, patient))
    written = CTools::ChangeDbOwnerId(fullPath, patient, type);
  if (written) return 1;
  // The recording still names the previous patient, and so does its row again.
  PutOwner(this, file, previousOwner);
  errorText = ArchivistLoadString(IDS_NOT_IN_RECORDING);
  return 0;
}

int CKorvantaDatabase::UpdateAllFileInstances(const CFileInfo* file, CString& errorText, int* cancelled,
                                              const char* newOwnerId, const char* newName) {
  if (cancelled) *cancelled = 0;
  if (!file) return 0;
  CFileInfoSet set(this);
  FilterOnInstance(set, file->GetFileInstance());
  UINT count = 0;
  if (set.OpenSet()) count = set.DbGetCount(0);
  set.Close();
  if (count == 0) KvtAssert(nullptr, "KvDb", __LINE__);
  const bool changesNameOrOwner = newName || newOwnerId;

  // Every copy must be reachable before any is changed; more than one are shown for confirmation.
  if (changesNameOrOwner && set.OpenSet()) {
    if (!set.DbGotoFirst()) {
      set.Close();
      return 0;
    }
    CString list;
    for (UINT k = 0; k < count; ++k) {
      if (k > 0 && !set.DbGotoNext()) break;
      CFileInfo row;
      set.Retrieve(&row);
      // A copy whose file instance was deleted (its entry kept) has nothing on disk to reach or to list.
      if (row.IsFileInstanceDeleted()) continue;
      CString fullPath;
      if (!row.GetFullPathFileName(fullPath)) {
        CString volumeName = row.GetDbVolumeId();
        CVolumeInfo volume;
        if (volumeName != kFileInstancesInaccessible && set.GetVolumeInfo(&volume)) volumeName = volume.GetVolumeName();
        errorText.Format(ArchivistLoadString(IDS_VOLUME_NOT_AVAILABLE), volumeName.GetString());
        set.Close();
        return 0;
      }
      list += UserFolderOf(fullPath) + row.GetFileDescription() + ExtensionOf(fullPath) + "\n";
    }
    set.Close();
    if (count > 1 && AfxMessageBox(ArchivistLoadString(IDS_CONFIRM_CHANGES) + list, MB_OKCANCEL) == IDCANCEL) {
      if (cancelled) *cancelled = 1;
      return 1;
    }
  }

  // The reading data of the file, for every copy.
  if (set.OpenSet()) {
    if (!set.DbGotoFirst()) {
      set.Close();
      return 0;
    }
    for (UINT k = 0; k < count; ++k) {
      if (k > 0 && !set.DbGotoNext()) break;
      if (!set.LockEdit(1)) {
        set.Close();
        errorText = ArchivistLoadString(IDS_UPDATE_FAILED);
        return 0;
      }
      const int updated = UpdateLockedRow(set, [&](CFileInfo& row) {
        row.SetReadStatus(file->GetReadStatus());
        row.SetDbPhysicianId(file->GetDbPhysicianId());
        row.SetDbTechnicianId(file->GetDbTechnicianId());
        row.SetUserFieldF1(file->GetUserFieldF1());
        row.SetUserFieldF2(file->GetUserFieldF2());
        row.SetUserFieldF3(file->GetUserFieldF3());
        row.SetUserFieldF4(file->GetUserFieldF4());
        row.SetUserFieldF5(file->GetUserFieldF5());
      });
      set.UnlockEdit();
      if (!updated) {
        set.Close();
        errorText = ArchivistLoadString(IDS_UPDATE_FAILED);
        return 0;
      }
    }
    set.Close();
  }

  if (!changesNameOrOwner || !set.OpenSet()) return 1;
  if (!set.DbGotoFirst()) {
    set.Close();
    return 0;
  }
  std::vector<CString> descriptions;
  std::vector<CString> names;
  std::vector<CString> owners;
  // When a copy fails, the copies before it (renamed: `renamed` of them; given the owner: `owned`) are
  // given back what they had, read again from a fresh set: their files the names they had on disk (a
  // description need not be the file's name), their rows their descriptions.
  const auto undo = [&](UINT renamed, UINT owned) {
    set.Close();
    if (!set.OpenSet() || !set.DbGotoFirst()) return;
    for (UINT j = 0; j < renamed || j < owned; ++j) {
      if (j > 0 && !set.DbGotoNext()) break;
      CFileInfo row;
      set.Retrieve(&row);
      if (newName && j < renamed && !row.IsFileInstanceDeleted()) {
        const CString name = names[j].IsEmpty() ? descriptions[j] : names[j];
        if (RenameFile(&row, name, errorText) && descriptions[j] != name) {
          const CString path = row.GetPath();
          PutBackName(this, &row, descriptions[j], path);
        }
      }
      if (newOwnerId && j < owned) ChangeDbOwnerId(&row, owners[j], errorText);
    }
    set.Close();
  };
  for (UINT k = 0; k < count; ++k) {
    if (k > 0 && !set.DbGotoNext()) break;
    CFileInfo row;
    set.Retrieve(&row);
    descriptions.push_back(row.GetFileDescription());
    names.push_back(NameOnDiskOf(row.GetPath()));
    owners.push_back(row.GetDbOwnerId());
    // A deleted copy keeps the name it had when it was there; it follows the recording to its new owner.
    if (newName && !row.IsFileInstanceDeleted() && !RenameFile(&row, newName, errorText)) {
      undo(k, k);
      return 0;
    }
    if (newOwnerId && !ChangeDbOwnerId(&row, newOwnerId, errorText)) {
      undo(k + 1, k);
      return 0;
    }
  }
  set.Close();
  return 1;
}
