// The operations of CTools on the file family of one recording: delete, copy and the video's index.
#include <cstring>
#include <optional>

#include "archivist/storage/familyaside.h"
#include "archivist/storage/tools.h"
#include "bedrock/assertion.h"
#include "bedrock/worktools/folders.h"
#include "commons/extdirw.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/ui/app.h"
#include "wavestore/files/csafile.h"
#include "wavestore/files/filecopy.h"
#include "wavestore/files/sigfile.h"

namespace {

constexpr char kFileFamilyUnit[] = "filefamily";
constexpr UINT kFileFamilyNativeFormat = 1;

bool IsEmptyText(const char* text) { return !text || !*text; }

// The folder that holds the path's file, without its closing backslash; empty when the path cannot be split.
CString FolderOf(const char* path) {
  char folder[MAX_PATH];
  CString result = ExtractDriveDir(path, folder, sizeof folder) ? folder : "";
  result.TrimRight('\\');
  return result;
}

// The recording's own folder when the path is folder-based; empty otherwise. It is the folder that holds
// the file, whatever lies above it, so a clean-up never reaches another folder of the same name.
CString RecordingFolder(const char* path) {
  char name[MAX_PATH];
  if (!IsFolderBasedStorage(path, name, sizeof name)) return CString();
  return FolderOf(path);
}

CString FamilyBasePath(const char* path) {
  char base[MAX_PATH];
  return ExtractDriveDirFName(path, base, sizeof base) ? CString(base) : CString();
}

CString WithBackslash(const char* folder) {
  CString result = folder;
  if (!result.IsEmpty() && result[result.GetLength() - 1] != '\\' && result[result.GetLength() - 1] != '/')
    result += '\\';
  return result;
}

bool FolderExists(const CString& folder) {
  const DWORD attributes = GetFileAttributes(folder);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A link where a folder is expected is refused: what went into it would land wherever it leads.
bool EnsureFolder(const CString& folder) {
  if (platform::IsSymbolicLink(folder)) return false;
  return FolderExists(folder) || CreateDirectory(folder, nullptr);
}

// The copy of each file of a folder tree; CopyDirTree passes only an int, so the reporter of the copy under
// way is kept per thread.
thread_local CProgressInfo* t_progress = nullptr;

int CopyTreeFile(const char* source, const char* target, int, int) {
  return KvtCopyFile(source, target, t_progress, FALSE);
}

// 1 when the destination directory is where the source lies: its volume directory, or, for a folder-based
// recording, the folder that holds its own folder (the target folder would be the source's folder). The
// folders are compared as they resolve on disk, so no other spelling of them starts a copy onto the source,
// which the clean-up of a failed copy would delete.
bool IsSourcePlace(const char* source, const char* destination, const CString& sourceFolder) {
  char volumeDir[MAX_PATH];
  if (ExtractDriveVolDir(source, volumeDir, sizeof volumeDir)) {
    if (CString(destination).CompareNoCase(volumeDir) == 0) return true;
    if (platform::IsSameFileObject(destination, volumeDir)) return true;
  }
  if (sourceFolder.IsEmpty()) return false;
  const CString holder = FolderOf(sourceFolder);
  return !holder.IsEmpty() && platform::IsSameFileObject(destination, holder);
}

// Copies a folder-based recording's folder into the target folder; the caller cleans up on failure.
int CopyRecordingFolder(const CString& sourceFolder, const CString& targetFolder, CProgressInfo* progress,
                        int withVideo) {
  t_progress = progress;
  const int copied = CopyDirTree(sourceFolder, targetFolder, CopyTreeFile, 0, withVideo, TRUE, FALSE);
  t_progress = nullptr;
  return copied;
}

// The folder-based copy shared by SIG and EMG recordings into the target file's folder. A folder that held
// nothing before is the copy's own and goes again on failure; from a folder that already held files only
// the copied recording's own files go, never the folder with what else it holds.
int CopyIntoFolder(const char* source, const CString& targetFile, char* outPath, CProgressInfo* progress,
                   int withVideo) {
  const CString targetFolder = FolderOf(targetFile);
  const bool ownFolder = !DirHasEntries(targetFolder);
  if (!EnsureFolder(targetFolder)) return 0;

  // Without a reporter the user sees the wait cursor while the files move.
  std::optional<CWaitCursor> wait;
  if (!progress) wait.emplace();
  bool ok;
  const CString sourceFolder = RecordingFolder(source);
  if (!sourceFolder.IsEmpty()) {
    ok = CopyRecordingFolder(sourceFolder, targetFolder, progress, withVideo) != 0;
  } else {
    ok = CSigFile::Copy(source, targetFile, progress) != 0;
    if (ok && withVideo && GetSigFileFormat(source) == kFileFamilyNativeFormat) {
      const CString base = FamilyBasePath(source);
      const CString videoFolder = targetFolder + "\\DV";
      ok = EnsureFolder(videoFolder);
      const char* extensions[] = {".MPG", ".MPX"};
      for (const char* extension : extensions) {
        const CString file = base + extension;
        if (ok && IsPathExist(file)) ok = KvtCopyFile(file, videoFolder + "\\DV" + extension, progress, TRUE) != 0;
      }
    }
  }
  if (!ok) {
    if (ownFolder)
      DeleteDirTree(targetFolder);
    else
      CSigFile::Delete(targetFile);
    return 0;
  }
  if (outPath) std::memcpy(outPath, targetFile.GetString(), static_cast<size_t>(targetFile.GetLength()) + 1);
  return 1;
}

}  // namespace

int CTools::DeleteFileA(const char* path, unsigned fileType, int withVideo) {
  switch (fileType) {
    case 1:
    case 4:
    case 5:
      return SigFileDelete(path, withVideo);
    case 2:
      return CCsaFile::Delete(path) ? 1 : 0;
    case 3: {
      if (IsEmptyText(path)) return 0;
      const CString folder = RecordingFolder(path);
      if (!folder.IsEmpty()) return DeleteDirTree(folder);
      try {
        CFile::Remove(path);
      } catch (CFileException* error) {
        error->Delete();
        return 0;
      }
      return 1;
    }
    default:
      KVT_ASSERT(false, kFileFamilyUnit);
      return 0;
  }
}

int CTools::SigFileDelete(const char* path, int withVideo) {
  if (IsEmptyText(path)) return 0;
  const CString folder = RecordingFolder(path);
  if (!folder.IsEmpty()) return DeleteDirTree(folder);
  if (!CSigFile::Delete(path)) return 0;
  if (withVideo && GetSigFileFormat(path) == kFileFamilyNativeFormat) SigFileDeleteDV(path);
  return 1;
}

int CTools::SigFileDeleteDV(const char* path) {
  if (IsEmptyText(path)) return 0;
  char extension[MAX_PATH];
  const bool split = ExtractExt(path, extension, sizeof extension) != nullptr;
  KVT_ASSERT(!split || (CString(extension).CompareNoCase(".MPG") != 0 && CString(extension).CompareNoCase(".MPX") != 0),
             kFileFamilyUnit);
  CWaitCursor wait;
  const CString folder = RecordingFolder(path);
  if (!folder.IsEmpty()) return DeleteDirTree(folder + "\\DV");
  const CString base = FamilyBasePath(path);
  if (base.IsEmpty()) return 0;
  int result = 1;
  const char* extensions[] = {".MPG", ".MPX"};
  for (const char* videoExtension : extensions) {
    const CString file = base + videoExtension;
    if (IsPathExist(file) && !DeleteFile(file)) result = 0;
  }
  return result;
}

CString CTools::GetCopyTargetPath(const char* source, const char* destination, unsigned fileType) {
  if (IsEmptyText(source) || IsEmptyText(destination)) return CString();
  char nameExt[MAX_PATH];
  if (!ExtractFNameExt(source, nameExt, sizeof nameExt) || !*nameExt) return CString();
  CString folderName;
  const CString sourceFolder = RecordingFolder(source);
  if ((fileType == 1 || fileType == 5) && !sourceFolder.IsEmpty()) {
    folderName = sourceFolder.Mid(sourceFolder.ReverseFind('\\') + 1);
  } else if (fileType == 1) {
    char name[MAX_PATH];
    if (!ExtractFName(source, name, sizeof name) || !*name) return CString();
    folderName = CString(name) + ".SIG";
  } else {
    // Only an EMG recording's own folder is copied: the directory of any other path may be a volume
    // directory that the clean-up of a failed copy would delete at the destination.
    return CString();
  }
  const CString targetFile = WithBackslash(destination) + folderName + "\\" + nameExt;
  // The copies hand the path back in a MAX_PATH buffer: a longer path could not be.
  return targetFile.GetLength() < MAX_PATH ? targetFile : CString();
}

int CTools::SigFileCopy(const char* source, const char* destination, char* outPath, CProgressInfo* progress,
                        int withVideo) {
  const CString targetFile = GetCopyTargetPath(source, destination, 1);
  if (targetFile.IsEmpty() || IsSourcePlace(source, destination, RecordingFolder(source))) return 0;
  return CopyIntoFolder(source, targetFile, outPath, progress, withVideo);
}

int CTools::EMGFileCopy(const char* source, const char* destination, char* outPath, CProgressInfo* progress,
                        int withVideo) {
  const CString targetFile = GetCopyTargetPath(source, destination, 5);
  if (targetFile.IsEmpty() || IsSourcePlace(source, destination, RecordingFolder(source))) return 0;
  return CopyIntoFolder(source, targetFile, outPath, progress, withVideo);
}

CString CTools::GetDVIndexPathName(const char* path) {
  CString result;
  if (IsEmptyText(path)) return result;
  char folderName[MAX_PATH];
  if (IsFolderBasedStorage(path, folderName, sizeof folderName)) {
    char driveDir[MAX_PATH];
    if (ExtractDriveDir(path, driveDir, sizeof driveDir)) result.Format("%s%s\\%s%s", driveDir, "DV", "DV", ".MPX");
  } else {
    const CString base = FamilyBasePath(path);
    if (!base.IsEmpty()) result.Format("%s%s", base.GetString(), ".MPX");
  }
  return result;
}

// ---- Moving a family aside ----

namespace storage {

bool FamilyAside::Rename(const CString& from, const CString& to) const {
  if (m_folder) return MoveFile(from, to) != FALSE;
  switch (m_type) {
    case 1:
    case 4:
    case 5:
      return CSigFile::Rename(from, to) != 0;
    case 2:
      return CCsaFile::Rename(from, to) != FALSE;
    case 3:
      return MoveFile(from, to) != FALSE;
    default:
      return false;
  }
}

bool FamilyAside::MoveAside(const char* path, unsigned fileType) {
  if (m_moved || IsEmptyText(path)) return false;
  m_path = path;
  m_type = fileType;
  const CString folder = RecordingFolder(path);
  m_folder = !folder.IsEmpty();
  CString stem, extension;
  if (m_folder) {
    char volumeDir[MAX_PATH];
    if (platform::IsSymbolicLink(folder) || !ExtractDriveVolDir(path, volumeDir, sizeof volumeDir) ||
        !platform::IsPathInFolder(folder, volumeDir))
      return false;
    m_path = folder;
    stem = folder;
  } else {
    char ext[MAX_PATH];
    stem = FamilyBasePath(path);
    if (stem.IsEmpty() || !ExtractExt(path, ext, sizeof ext)) return false;
    extension = ext;
  }
  for (int n = 0; n < 100 && m_aside.IsEmpty(); ++n) {
    CString candidate = stem + "~deleting";
    if (n > 0) candidate.AppendFormat("%d", n);
    candidate += extension;
    if (!IsPathExist(candidate)) m_aside = candidate;
  }
  if (m_aside.IsEmpty()) return false;
  if (!Rename(m_path, m_aside)) {
    // A family renamed in part goes back to its name.
    if (!m_folder) Rename(m_aside, m_path);
    m_aside.Empty();
    return false;
  }
  m_moved = true;
  return true;
}

bool FamilyAside::Restore() {
  if (!m_moved) return true;
  m_moved = false;
  return Rename(m_aside, m_path);
}

bool FamilyAside::Remove() {
  if (!m_moved) return true;
  m_moved = false;
  if (m_folder) return DeleteDirTree(m_aside) != 0;
  return CTools::DeleteFileA(m_aside, m_type, 0) != 0;
}

}  // namespace storage
