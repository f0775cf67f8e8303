// CKorvantaDatabase: which copy of a recording a FileInfo row is, and where it lies. Every value reaches the
// server as a parameter of the filter.
#include <memory>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/volumeinfo.h"
#include "archivist/storage/diskvolume.h"
#include "commons/extdirw.h"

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

}  // namespace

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
      FirstFileId(this, Equals(CFileInfoSet::GetFieldNameDbVolumeId()) + " AND " + Equals(CFileInfoSet::GetFieldNamePath()),
                  {Ado::Value(volumeId ? volumeId : ""), Ado::Value(storedPath ? storedPath : "")});
  if (id.IsEmpty()) return 0;
  fileId = id;
  return 1;
}

int CKorvantaDatabase::GetDbFileId(const char* path, CString& fileId) {
  if (!path || !*path) return 0;
  CString volumeId;
  {
    CDiskVolume volume(path, 1);
    volume.GetVolumeId(volumeId);
  }
  char dir[MAX_PATH] = {};
  char name[MAX_PATH] = {};
  if (!ExtractDir(path, dir, sizeof dir) || !ExtractFNameExt(path, name, sizeof name)) return 0;
  return GetDbFileId(volumeId, CString(dir) + name, fileId);
}

CString CKorvantaDatabase::GetDbFileId(const char* fileInstance, unsigned int storageStatus) {
  return FirstFileId(this,
                     Equals(CFileInfoSet::GetFieldNameFileInstance()) + " AND " +
                         Equals(CFileInfoSet::GetFieldNameStorageStatus()),
                     {Ado::Value(fileInstance ? fileInstance : ""), Ado::Value(CFileInfo::Raw_StorageStatus(storageStatus))});
}

int CKorvantaDatabase::GetWorkingFile(const char* fileInstance, CString& volumeName, CString& path, int& bFullPath) {
  if (!fileInstance) return 0;
  CString fileId;
  for (const unsigned int status : {1u, 5u, 3u}) {
    fileId = GetDbFileId(fileInstance, status);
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
