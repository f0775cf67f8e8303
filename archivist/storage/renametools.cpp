// The operations of CTools that rename the file family of one recording on disk, and that write a new
// patient into a recording. They do not touch the catalogue.
#include <memory>

#include "archivist/catalog/records/patient.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/tools.h"
#include "bedrock/assertion.h"
#include "bedrock/worktools/folders.h"
#include "commons/extdirw.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/base/undolasterror.h"
#include "platform/ui/app.h"
#include "platform/ui/dialog.h"
#include "wavestore/files/csafile.h"
#include "wavestore/files/sigfile.h"

namespace {

constexpr char kRenameToolsUnit[] = "renametools";
constexpr UINT kNativeFormat = 1;
constexpr UINT IDS_RECORDING_RUNS = 22357;

bool IsEmpty(const char* text) { return !text || !*text; }

// The recording's folder (the folder that holds the file, without closing backslash) when the path is
// folder-based; empty otherwise.
CString RecordingFolderOf(const char* path) {
  char name[MAX_PATH];
  char folder[MAX_PATH];
  if (!IsFolderBasedStorage(path, name, sizeof name) || !ExtractDriveDir(path, folder, sizeof folder)) return CString();
  CString result = folder;
  result.TrimRight('\\');
  return result;
}

// The last component of a folder path.
CString LastComponent(const CString& folder) { return folder.Mid(folder.ReverseFind('\\') + 1); }

// A name without what follows its last ".".
CString WithoutExtension(const CString& name) {
  const int dot = name.ReverseFind('.');
  return dot < 0 ? name : name.Left(dot);
}

CString Extension(const char* path) {
  char extension[MAX_PATH];
  return ExtractExt(path, extension, sizeof extension) ? CString(extension) : CString();
}

CString BasePath(const char* path) {
  char base[MAX_PATH];
  return ExtractDriveDirFName(path, base, sizeof base) ? CString(base) : CString();
}

// A folder-based rename: the file inside the old folder is renamed to `innerName` by `renameInner`, then
// the folder is moved to the new path's folder. A refused move gives the file its old name back, so that
// the recording stays whole under its old name.
template <class RenameInner>
int RenameRecordingFolder(const char* oldPath, const char* newPath, const CString& innerName, RenameInner renameInner) {
  const CString oldFolder = RecordingFolderOf(oldPath);
  const CString newFolder = RecordingFolderOf(newPath);
  if (oldFolder.IsEmpty() || newFolder.IsEmpty()) return 0;
  const CString inner = oldFolder + "\\" + innerName;
  if (!renameInner(oldPath, inner)) return 0;
  if (MoveFile(oldFolder, newFolder)) return 1;
  platform::UndoKeepingLastError([&] { renameInner(inner, oldPath); });
  return 0;
}

// The framework's file rename, its exception turned into 0.
int RenamePlainFile(const char* oldPath, const char* newPath) {
  try {
    CFile::Rename(oldPath, newPath);
  } catch (CFileException* error) {
    error->Delete();
    return 0;
  }
  return 1;
}

}  // namespace

int CTools::RenameFile(const char* oldPath, const char* newPath, unsigned fileType, int withVideo) {
  switch (fileType) {
    case 1:
      return SigFileRename(oldPath, newPath, withVideo);
    case 2:
      return CCsaFile::Rename(oldPath, newPath) ? 1 : 0;
    case 3:
      return SXTFileRename(oldPath, newPath);
    case 5:
      return EMGFileRename(oldPath, newPath, withVideo);
    case 4: {
      CString text;
      text.Format(ArchivistLoadString(IDS_RECORDING_RUNS), oldPath ? oldPath : "");
      AfxMessageBox(text, MB_OK);
      return 0;
    }
    default:
      KVT_ASSERT(false, kRenameToolsUnit);
      return 0;
  }
}

int CTools::SigFileRename(const char* oldPath, const char* newPath, int withVideo) {
  if (IsEmpty(oldPath) || IsEmpty(newPath)) return 0;
  if (!RecordingFolderOf(oldPath).IsEmpty()) {
    const CString newFolder = RecordingFolderOf(newPath);
    if (newFolder.IsEmpty()) return 0;
    return RenameRecordingFolder(oldPath, newPath, WithoutExtension(LastComponent(newFolder)) + Extension(oldPath),
                                 [](const char* from, const char* to) { return CSigFile::Rename(from, to); });
  }

  // The format is told by the files, which are gone from the old path once renamed.
  const bool native = GetSigFileFormat(oldPath) == kNativeFormat;
  if (!CSigFile::Rename(oldPath, newPath)) {
    platform::UndoKeepingLastError([&] { CSigFile::Rename(newPath, oldPath); });
    return 0;
  }
  if (!withVideo || !native) return 1;

  CWaitCursor wait;
  const CString oldBase = BasePath(oldPath);
  const CString newBase = BasePath(newPath);
  // Without a video an index alone stays where it is.
  if (oldBase.IsEmpty() || newBase.IsEmpty() || !IsPathExist(oldBase + ".MPG")) return 1;
  if (!MoveFile(oldBase + ".MPG", newBase + ".MPG")) {
    platform::UndoKeepingLastError([&] { CSigFile::Rename(newPath, oldPath); });
    return 0;
  }
  if (IsPathExist(oldBase + ".MPX") && !MoveFile(oldBase + ".MPX", newBase + ".MPX")) {
    platform::UndoKeepingLastError([&] {
      MoveFile(newBase + ".MPG", oldBase + ".MPG");
      CSigFile::Rename(newPath, oldPath);
    });
    return 0;
  }
  return 1;
}

int CTools::SXTFileRename(const char* oldPath, const char* newPath) {
  if (IsEmpty(oldPath) || IsEmpty(newPath)) return 0;
  if (RecordingFolderOf(oldPath).IsEmpty()) return RenamePlainFile(oldPath, newPath);
  const CString newFolder = RecordingFolderOf(newPath);
  if (newFolder.IsEmpty()) return 0;
  return RenameRecordingFolder(oldPath, newPath, LastComponent(newFolder), RenamePlainFile);
}

int CTools::EMGFileRename(const char* oldPath, const char* newPath, int) {
  if (IsEmpty(oldPath) || IsEmpty(newPath)) return 0;
  const CString oldFolder = RecordingFolderOf(oldPath);
  const CString newFolder = RecordingFolderOf(newPath);
  if (oldFolder.IsEmpty() || newFolder.IsEmpty()) return 0;
  return MoveFile(oldFolder, newFolder) ? 1 : 0;
}

int CTools::IsFileHasDigVideo(CString path) { return CSigFile::HasDV(path); }

int CTools::ChangeDbOwnerId(const char* path, CPatient* patient, unsigned fileType) {
  std::unique_ptr<CPatient> owned(patient);
  if ((fileType != 1 && fileType != 4) || IsEmpty(path) || !owned) return 0;
  // Without an error pointer the opener tells the user why the recording could not be opened.
  CSigFile* file = CSigFile::Open(path, 0, nullptr, 1);
  if (!file) return 0;
  if (file->IsReadOnly()) {
    file->Close();
    return 0;
  }
  file->SetPatientInfo(owned.release());
  return file->Close() ? 1 : 0;
}
