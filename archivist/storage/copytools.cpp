// CTools: the copy of a catalogued recording onto another volume, registered as a second file of the same
// patient with copies of its reports, statistics and sleep-report rows.
#include <optional>
#include <string>
#include <vector>

#include "archivist/catalog/ado/adorecordset.h"
#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/filereport.h"
#include "archivist/catalog/records/filestatistic.h"
#include "archivist/catalog/records/slprptdata.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/diskvolume.h"
#include "archivist/storage/newvolumedlg.h"
#include "archivist/storage/tools.h"
#include "bedrock/assertion.h"
#include "bedrock/worktools/folders.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/exceptions.h"
#include "platform/base/filesystem.h"
#include "platform/base/paths.h"
#include "platform/ui/app.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/dialog.h"
#include "wavestore/files/csafile.h"
#include "wavestore/files/filecopy.h"
#include "wavestore/files/sigfile.h"

namespace {

constexpr UINT kSourceVolumeNotFound = 23206;
constexpr UINT kSourceMissing = 23207;
constexpr UINT kTargetExists = 23208;
constexpr UINT kCopyOntoItself = 23209;
constexpr UINT kCopyFailed = 23210;
constexpr UINT kCopied = 23211;
constexpr UINT kNoVolumeFolder = 23094;

// File types of the catalogue.
constexpr UINT kSig = 1, kSpc = 2, kSxt = 3, kEmg = 5;

// A message of the copy: into the caller's text when it gave one, else in a message box of that kind.
void Report(CString* message, const CString& text, UINT kind) {
  if (message)
    *message = text;
  else
    AfxMessageBox(text, MB_OK | kind);
}
void Report(CString* message, UINT id, UINT kind = MB_ICONERROR) { Report(message, ArchivistLoadString(id), kind); }

CString OwnerFilter() { return CString("[") + CFileReportSet::GetFieldNameDbFileId() + "] = ?"; }

// The rows of the source's reports, statistics and sleep reports, written for the copy. Raises the catalogue's
// database error, also for a set that does not open or a row the server refuses, so that the caller undoes
// all of it.
void ThrowDatabaseError() { KvtDbThrowException(E_FAIL); }

// The rows of a report or statistic set that belong to the file ("DbOwnerId").
void OpenRowsOf(CInfoSet& set, const CString& fileId) {
  set.SetFilter(OwnerFilter(), {Ado::Value(fileId)});
  if (!set.OpenSet()) ThrowDatabaseError();
}

void CopyReports(CKorvantaDatabase* database, const CString& fromId, const CString& toId) {
  CFileReportSet from(database), to(database);
  OpenRowsOf(from, fromId);
  OpenRowsOf(to, toId);
  for (; !from.IsBOF() && !from.IsEOF(); from.MoveNext()) {
    CFileReport source;
    from.Retrieve(&source);
    // The contents are read on this connection: inside the transaction, and without a connection of the
    // report's own.
    if (!source.RetrieveContentsField(&from)) ThrowDatabaseError();
    CFileReport copy;
    copy = source;  // fields and contents; the copy's own id
    copy.SetDbFileId(toId);
    to.AddNew();
    if (!to.Update(&copy)) ThrowDatabaseError();
  }
}

void CopyStatistics(CKorvantaDatabase* database, const CString& fromId, const CString& toId) {
  CFileStatisticSet from(database), to(database);
  OpenRowsOf(from, fromId);
  OpenRowsOf(to, toId);
  for (; !from.IsBOF() && !from.IsEOF(); from.MoveNext()) {
    CFileStatistic source;
    from.Retrieve(&source);
    CFileStatistic copy;
    copy.SetDbFileId(toId);
    copy.SetKeyWord(source.GetKeyWord());
    copy.SetValue(source.GetValue());
    to.AddNew();
    if (!to.Update(&copy)) ThrowDatabaseError();
  }
}

// Every column of each row but "RecNo", the server's own number of the new row, which it keeps.
void CopySleepReports(CKorvantaDatabase* database, const CString& fromId, const CString& toId) {
  CString sql;
  sql.Format("SELECT * FROM %s WHERE [%s] = ?", CSlpRptDataSet::GetTableNameSlpRptData(),
             CSlpRptDataSet::GetFieldNameFileDbObjId());
  CAdoRecordSet from(database);
  if (!from.OpenSet(sql, nullptr, {Ado::Value(fromId)})) ThrowDatabaseError();
  CAdoRecordSet to(database);
  if (!to.OpenSet(sql, nullptr, {Ado::Value(toId)})) ThrowDatabaseError();
  for (; !from.IsBOF() && !from.IsEOF(); from.MoveNext()) {
    if (!to.AddNew()) ThrowDatabaseError();
    for (int i = 0; i < from.GetFieldCount(); ++i) {
      const CString column = from.GetFieldName(i);
      if (column.CompareNoCase(CSlpRptDataSet::GetFieldNameRecNo()) == 0) continue;
      if (!to.SetFieldValue(column, from.GetFieldValue(column))) ThrowDatabaseError();
    }
    if (!to.SetFieldAt(CSlpRptDataSet::GetFieldNameFileDbObjId(), toId) || !to.Update()) ThrowDatabaseError();
  }
}

// The target chosen in the save dialog, in drive or share form; 0 when cancelled or when the chosen folder
// lies under no mapped drive or share (the catalogue could not name its volume).
int AskForTarget(const CString& sourcePath, CString& target) {
  char extension[MAX_PATH] = {};
  char name[MAX_PATH] = {};
  ExtractExt(sourcePath, extension, sizeof extension);
  ExtractLogicalFName(sourcePath, name, sizeof name);
  const CString bare = *extension == '.' ? CString(extension + 1) : CString(extension);
  const CString pattern = "*." + bare;
  CFileDialog dialog(FALSE, bare, CString(name) + extension, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST,
                     pattern + "|" + pattern + "||");
  if (dialog.DoModal() != IDOK) return 0;
  std::string drivePath;
  if (!platform::DriveFormPath(dialog.GetPathName(), &drivePath)) return 0;
  target = drivePath.c_str();
  return 1;
}

// The destination made a full folder-based path, its empty parts taken from the source; 0 when it cannot be.
int TargetOf(const char* destination, const CString& sourcePath, CString& target) {
  CString given = destination;
  if (given.Find('.') < 0 && given.Right(1) != "\\") given += "\\";
  char drive[MAX_PATH], dir[MAX_PATH], name[MAX_PATH], ext[MAX_PATH];
  char sDrive[MAX_PATH], sDir[MAX_PATH], sName[MAX_PATH], sExt[MAX_PATH];
  if (!SplitPath(given, drive, sizeof drive, dir, sizeof dir, name, sizeof name, ext, sizeof ext) ||
      !SplitPath(sourcePath, sDrive, sizeof sDrive, sDir, sizeof sDir, sName, sizeof sName, sExt, sizeof sExt))
    return 0;
  const CString joined = CString(*drive ? drive : sDrive) + (*dir ? dir : sDir) + (*name ? name : sName) +
                         (*ext ? ext : sExt);
  char folderBased[MAX_PATH] = {};
  if (!BuildFolderBasedPath(joined, folderBased, sizeof folderBased)) return 0;
  target = folderBased;
  return 1;
}

// The files of the copy by the source's type: SIG and EMG recordings into the volume folder (they land at
// CTools::GetCopyTargetPath of it), the others to the target itself.
int CopyFiles(UINT type, const CString& sourcePath, const CString& target, const char* volumeFolder,
              CProgressInfo* progress, int withVideo) {
  switch (type) {
    case kSig:
      return CTools::SigFileCopy(sourcePath, volumeFolder, nullptr, progress, withVideo);
    case kEmg:
      return CTools::EMGFileCopy(sourcePath, volumeFolder, nullptr, progress, withVideo);
    case kSpc:
      return CCsaFile::Copy(sourcePath, target, progress) ? 1 : 0;
    case kSxt: {
      // The plain copy leaves a partly written target behind; a target made here goes again.
      const bool existed = KvtCheckFileExist(target) != 0;
      if (KvtCopyFile(sourcePath, target, progress, TRUE)) return 1;
      if (!existed) DeleteFile(target);
      return 0;
    }
    default:
      return 0;
  }
}

// Deletes the copied files again. From a folder that held files before the copy, only the copied file's
// own family goes, never the folder with what else it holds.
void DeleteCopy(UINT type, const CString& copiedPath, int withVideo, bool intoFilledFolder) {
  if (!intoFilledFolder || type == kSpc)
    CTools::DeleteFileA(copiedPath, type, withVideo);
  else if (type == kSxt)
    DeleteFile(copiedPath);
  else
    CSigFile::Delete(copiedPath);
}

}  // namespace

int CTools::CopyFileA(CProgressInfo* progress, CKorvantaDatabase* database, const char* fileId,
                      const char* destination, CString* message, int withVideo, int overwrite, const char* volumeId) {
  if (!database) return 0;
  CFileInfoSet set(database);
  set.SetFilter(CString("[") + CInfoSet::GetFieldNameDbObjId() + "] = ?", {Ado::Value(fileId ? fileId : "")});
  if (!set.OpenSet()) return 0;
  if (set.IsEmpty(0)) {
    set.Close();
    return 0;
  }
  CFileInfo source;
  set.Retrieve(&source);
  set.Close();
  const CString sourceId = source.GetDbObjId();
  const UINT type = source.GetFileTypeEnum();
  // A recording still being written (type 4) and unknown types are never copied; refused before any volume
  // is registered for them.
  if (type != kSig && type != kSpc && type != kSxt && type != kEmg) {
    KVT_ASSERT(false, "copytools");
    Report(message, kCopyFailed);
    return 0;
  }

  CString sourcePath;
  if (!source.GetFullPathFileName(sourcePath)) {
    Report(message, kSourceVolumeNotFound);
    return 0;
  }
  if (!KvtCheckFileExist(sourcePath)) {
    Report(message, kSourceMissing);
    return 0;
  }

  CString target;
  if (!destination || !*destination) {
    if (!AskForTarget(sourcePath, target)) return 0;
  } else if (!TargetOf(destination, sourcePath, target)) {
    return 0;
  }
  if (!overwrite && KvtCheckFileExist(target)) {
    Report(message, kTargetExists);
    return 0;
  }
  if (target.CompareNoCase(sourcePath) == 0) {
    Report(message, kCopyOntoItself);
    return 0;
  }

  char drive[MAX_PATH] = {};
  if (!ExtractDrive(target, drive, sizeof drive) || !*drive) return 0;
  CString targetVolume = volumeId ? volumeId : "";
  if (targetVolume.IsEmpty()) {
    if (CTools::IsVolumeInDatabase(drive, database, nullptr)) {
      CDiskVolume volume(drive, 1);
      volume.GetVolumeId(targetVolume);
    } else {
      CNewVolumeDialog dialog;
      if (!dialog.CreateEx(database, drive, targetVolume)) return 0;
    }
    if (targetVolume.IsEmpty()) return 0;
  }

  char volumeFolder[MAX_PATH] = {};
  if (!CTools::GetDriveVolDirToSave(database, drive, volumeFolder, MAX_PATH)) {
    CString text;
    text.Format(ArchivistLoadString(kNoVolumeFolder), drive);
    Report(message, text, MB_ICONERROR);
    return 0;
  }

  // SIG and EMG recordings land in the volume folder under their own name, whatever the target's name:
  // the checks, the row and any clean-up are of the place where the copy lands.
  const CString copiedPath =
      type == kSig || type == kEmg ? CTools::GetCopyTargetPath(sourcePath, volumeFolder, type) : target;
  if (copiedPath.IsEmpty()) {
    Report(message, kCopyFailed);
    return 0;
  }
  char dir[MAX_PATH] = {};
  char nameExt[MAX_PATH] = {};
  char folder[MAX_PATH] = {};
  ExtractDir(copiedPath, dir, sizeof dir);
  ExtractFNameExt(copiedPath, nameExt, sizeof nameExt);
  const CString storedPath = CString(dir) + nameExt;
  // A recording folder that already holds files is another recording's, or a copy made earlier: it is
  // entered only when overwriting is allowed.
  const bool intoFilledFolder = IsFolderBasedStorage(copiedPath, nullptr, 0) &&
                                ExtractDriveDir(copiedPath, folder, sizeof folder) && DirHasEntries(folder);
  if (!overwrite && (KvtCheckFileExist(copiedPath) || intoFilledFolder)) {
    Report(message, kTargetExists);
    return 0;
  }
  if (copiedPath.CompareNoCase(sourcePath) == 0) {
    Report(message, kCopyOntoItself);
    return 0;
  }
  // A place the catalogue already names on the target volume is never written over: its row would then
  // name the copy, and the clean-up of a failed copy would take that row's files.
  CString catalogued;
  if (database->GetDbFileId(targetVolume, storedPath, catalogued)) {
    Report(message, kTargetExists);
    return 0;
  }

  std::optional<CWaitCursor> wait;
  if (!progress) wait.emplace();
  if (!CopyFiles(type, sourcePath, target, volumeFolder, progress, withVideo)) {
    Report(message, kCopyFailed);
    return 0;
  }

  CFileInfo copy;
  copy.SetDbOwnerId(source.GetDbOwnerId());
  copy.SetFileDescription(source.GetFileDescription());
  copy.SetFileType(source.GetFileType());
  copy.SetDbVolumeId(targetVolume);
  copy.SetPath(storedPath);
  copy.SetFileSize(source.GetFileSize());
  copy.SetDateTimeCreated(source.GetDateTimeCreated());
  copy.SetDbTechnicianId(source.GetDbTechnicianId());
  copy.SetDbStudyType(source.GetDbStudyType());
  copy.SetVideoSize(withVideo ? source.GetVideoSize() : -1);
  copy.SetUserFieldF1(source.GetUserFieldF1());
  copy.SetUserFieldF2(source.GetUserFieldF2());
  copy.SetUserFieldF3(source.GetUserFieldF3());
  copy.SetUserFieldF4(source.GetUserFieldF4());
  copy.SetUserFieldF5(source.GetUserFieldF5());
  copy.SetDbFolderId(source.GetDbFolderId());

  // Inside a backup the backup's transaction covers these rows; on a failure it is the one rolled back.
  const bool ownTransaction = !database->IsInTransaction();
  bool stored = false;
  try {
    if (ownTransaction) database->BeginTrans();
    CFileInfoSet added(database);
    added.SetFilter(CString("[") + CInfoSet::GetFieldNameDbObjId() + "] = ?", {Ado::Value("")});
    if (!added.OpenSet()) ThrowDatabaseError();
    added.AddNew();
    if (!added.Update(&copy)) ThrowDatabaseError();
    added.Close();
    const CString copyId = copy.GetDbObjId();
    CopyReports(database, sourceId, copyId);
    CopyStatistics(database, sourceId, copyId);
    CopySleepReports(database, sourceId, copyId);
    if (ownTransaction) database->CommitTrans(0);
    stored = true;
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
  } catch (CException* error) {
    error->Delete();
  }
  if (!stored) {
    try {
      if (database->IsInTransaction()) database->Rollback();
    } catch (const _com_error& error) {
      KvtDbDeleteException(error);
    }
    DeleteCopy(type, copiedPath, withVideo, intoFilledFolder);
    wait.reset();
    Report(message, kCopyFailed);
    return 0;
  }
  wait.reset();
  Report(message, kCopied, MB_ICONINFORMATION);
  return 1;
}
