// The review document's Save Selection As: the selections become a recording of their own, a new original
// or an edited file that may replace the open recording; and whether a recording is the catalogue's
// original copy.
#include <memory>
#include <vector>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/rights/permissions.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/tools.h"
#include "commons/extdirw.h"
#include "platform/base/filesystem.h"
#include "platform/base/lasterror.h"
#include "platform/base/paths.h"
#include "platform/ui/app.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/appcfg.h"
#include "tracescope/shell/saveasdlg.h"
#include "tracescope/shell/sigapp.h"
#include "tracescope/traceview/tracevw.h"

namespace {

constexpr UINT kCreateSigFileAction = 16;
constexpr UINT kNoPermissionText = 61331;
constexpr UINT kVideoPlayerOpenText = 61280;
constexpr UINT kEdfMultipleSectionsText = 61316;
constexpr UINT kSigDocArchiveConverterKind = 5;
constexpr UINT kSigFileType = 1;
constexpr char kSigDocArchiveVolumeFolder[] = "\\ZoroVoz";
constexpr char kEditedName[] = "TEMP_EDITED.SIG";
// The open recording, set aside beside its place until the edited copy took it.
constexpr char kSetAsideName[] = "TEMP_ORIGINAL";
constexpr char kDeleteFolderCaption[] = "CSigDoc::OnFileArchive(): KvtDeleteFolder error.";
// The catalogue strings of the original-copy check.
constexpr UINT kReadOnlyOpenText = 23373;
constexpr UINT kNoOriginalText = 23376;

// The process's current folder, taken whole and given back at the end of the scope.
class CurrentFolderKeeper {
 public:
  CurrentFolderKeeper() {
    const DWORD size = GetCurrentDirectory(0, nullptr);
    if (size == 0) return;
    std::vector<char> buffer(size + 1);
    if (GetCurrentDirectory(static_cast<DWORD>(buffer.size()), buffer.data()) != 0) m_folder = buffer.data();
  }
  ~CurrentFolderKeeper() {
    if (!m_folder.IsEmpty()) SetCurrentDirectory(m_folder);
  }
  CurrentFolderKeeper(const CurrentFolderKeeper&) = delete;
  CurrentFolderKeeper& operator=(const CurrentFolderKeeper&) = delete;

 private:
  CString m_folder;
};

CString Part(LPCSTR (*extract)(LPCSTR, LPSTR, size_t), LPCSTR path) {
  char buffer[MAX_PATH] = "";
  LPCSTR part = extract(path, buffer, sizeof buffer);
  return part ? part : "";
}

CString WithoutTrailingSeparator(CString path) {
  while (!path.IsEmpty() && path.Right(1) == "\\") path = path.Left(path.GetLength() - 1);
  return path;
}

void ShowSystemError(DWORD error, LPCSTR caption = nullptr, UINT icon = MB_ICONERROR) {
  const std::string text = platform::SystemErrorText(error != 0 ? error : ERROR_WRITE_FAULT);
  if (caption) {
    CWnd* main = AfxGetMainWnd();
    ::MessageBox(main ? main->GetSafeHwnd() : nullptr, text.c_str(), caption, MB_OK | icon);
  } else {
    AfxMessageBox(text.c_str(), MB_OK | icon);
  }
}

// Where the open recording waits while the edited copy takes its place: beside it under another name, a
// folder-based recording with its folder.
CString SetAsidePath(const CString& original, BOOL folderBased) {
  if (!folderBased) return Part(ExtractDriveDir, original) + kSetAsideName + Part(ExtractExt, original);
  const CString folder = WithoutTrailingSeparator(Part(ExtractDriveDir, original));
  return Part(ExtractDriveDir, folder) + kSetAsideName + Part(ExtractExt, folder) + "\\" + kSetAsideName +
         Part(ExtractExt, original);
}

// The saved copy takes the place of the original: the original is set aside (with its companions), the copy
// renamed into its place, and only then the set-aside original deleted. When the copy cannot be renamed the
// original comes back, the error is shown and the copy stays where it was written. TRUE when the copy took
// the original's place.
BOOL ReplaceOriginal(const CString& original, const CString& place, const CString& copy, BOOL folderBased) {
  const CString aside = SetAsidePath(original, folderBased);
  if (GetFileAttributes(aside) != INVALID_FILE_ATTRIBUTES) {
    // Left from an earlier replacement: it may be the only copy of a recording, so it is not overwritten.
    ShowSystemError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  SetLastError(0);
  if (!CTools::RenameFile(original, aside, kSigFileType, 1)) {
    ShowSystemError(GetLastError());
    return FALSE;
  }
  SetLastError(0);
  if (!CTools::RenameFile(copy, place, kSigFileType, 1)) {
    const DWORD error = GetLastError();
    CTools::RenameFile(aside, original, kSigFileType, 1);
    ShowSystemError(error);
    return FALSE;
  }
  SetLastError(0);
  if (!CTools::DeleteFileA(aside, kSigFileType, 1)) ShowSystemError(GetLastError(), kDeleteFolderCaption, MB_ICONINFORMATION);
  return TRUE;
}

}  // namespace

void CSigDoc::OnUpdateFileArchive(CCmdUI* pCmdUI) { pCmdUI->Enable(m_pVSigFile && m_pVSigFile->HasSelections()); }

void CSigDoc::OnFileArchive() {
  if (m_pVSigFile == nullptr || !m_pVSigFile->HasSelections()) return;
  // 1. Without a catalogue the save goes on: no folder id, the original deleted as files, no announcement.
  std::unique_ptr<CKorvantaDatabase> catalogue = OpenCatalogue();

  // 2. The rights, when their cache exists.
  if (GetFileAttributes(CPermissions::RightsCachePath()) != INVALID_FILE_ATTRIBUTES) {
    const CPermissions* permissions = CPermissions::GetPermissionObject(nullptr, nullptr, 2);
    if (permissions == nullptr || !permissions->CanPermitDbAction(kCreateSigFileAction)) {
      AfxMessageBox(kNoPermissionText, MB_OK | MB_ICONERROR);
      return;
    }
  }

  // 3. Without a drive C: the folder stays as it is.
  const CurrentFolderKeeper folderKeeper;
  SetCurrentDirectory("C:\\");

  // 4. Video cannot be archived while a view plays it.
  int withVideo = 0;
  for (int i = m_pVSigFile->GetNumSelections(); i-- > 0 && !withVideo;)
    withVideo = m_pVSigFile->GetSelectionAt(i).bVideo != 0;
  if (withVideo) {
    for (POSITION pos = GetFirstViewPosition(); pos;) {
      const auto* view = dynamic_cast<CTraceView*>(GetNextView(pos));
      if (view && view->HasDvSyncTool()) {
        AfxMessageBox(kVideoPlayerOpenText, MB_OK);
        return;
      }
    }
  }

  // 5. The choices.
  const CString original = m_pVSigFile->GetFileName();
  CSaveAsDlg dialog(nullptr, nullptr, AfxGetMainWnd(), withVideo, m_pVSigFile->IsReadOnly(), catalogue.get());
  m_pSaveAsDlg = &dialog;
  dialog.SetSourcePath(original);
  __int64 signalBytes = 0, videoBytes = 0;
  m_pVSigFile->EstimateSelectionSize(&signalBytes, &videoBytes, withVideo);
  dialog.SetSizes(static_cast<ULONGLONG>(signalBytes > 0 ? signalBytes : 0),
                  static_cast<ULONGLONG>(videoBytes > 0 ? videoBytes : 0));
  const INT_PTR answer = dialog.DoModal();
  m_pSaveAsDlg = nullptr;
  if (answer != IDOK) return;

  // 6. EDF holds one section without time discontinuity.
  const CString chosen = dialog.GetTargetPath();
  CString extension = chosen.Right(4);
  extension.MakeUpper();
  if (dialog.GetFileType() == kSigDocArchiveConverterKind && extension == ".EDF" && m_pVSigFile->GetNumSelections() > 1) {
    AfxMessageBox(kEdfMultipleSectionsText, MB_OK);
    return;
  }

  // 7.
  if (CSigApp* app = GetSigApp()) app->GetAppCfg().SetFileArchiveDirectory(Part(ExtractDriveDir, chosen));

  // 8. Replacing the recording in its own place goes through a temporary recording on its drive.
  const BOOL folderBased = IsFolderBasedStorage(original, nullptr, 0);
  const CString place = folderBased ? original : original + "\\" + Part(ExtractFNameExt, original);
  const BOOL replace = dialog.IsReplaceOriginal();
  const BOOL inPlace = replace && place.CompareNoCase(chosen) == 0;
  CString target = chosen;
  if (inPlace)
    target.Format("%s%s\\%s\\%s%s", Part(ExtractDrive, original).GetString(), kSigDocArchiveVolumeFolder, kEditedName,
                  kEditedName, ".SIG");

  // 9. Saving in place rewrites the original's row before the copy takes its place: the row as it was is
  // kept to be given back should the copy not get there.
  CString fileId, folderId;
  std::unique_ptr<CFileInfo> rowBefore;
  if (catalogue && catalogue->GetDbFileId(original, fileId)) {
    CFileInfo* info = nullptr;
    if (catalogue->GetFileInfo(fileId, info) && info != nullptr) folderId = info->GetDbFolderId();
    if (inPlace) rowBefore.reset(info);
    else delete info;
  }

  // 10.
  const BOOL saved = m_pVSigFile->SaveAsRecording(catalogue.get(), dialog.GetName(), target, dialog.GetFileType(),
                                                  folderId, dialog.GetCreatedById(), dialog.GetAssignToId(),
                                                  dialog.GetMakeOriginalBackup(), dialog.IsEdited());

  // 11. The document is gone after closing: only what was taken above is used from here on.
  if (saved && replace) {
    OnCloseDocument();
    if (inPlace) {
      if (!ReplaceOriginal(original, folderBased ? original : place, target, folderBased) && rowBefore)
        catalogue->RegisterFileRestoreData(fileId, *rowBefore);
    } else if (catalogue) {
      CTools::DeleteFileA(catalogue.get(), fileId, 0);
    } else {
      CTools::DeleteFileA(original, kSigFileType, 1);
    }
  }

  // 12.
  if (catalogue) CKorvantaDatabase::BroadcastForceRead();
}

int CSigDoc::IsOriginalFile(LPCSTR path) {
  CWaitCursor wait;
  const std::unique_ptr<CKorvantaDatabase> catalogue = OpenCatalogue();
  if (!catalogue) return 1;
  CString fileId;
  if (!catalogue->GetDbFileId(path, fileId)) return 1;
  const int master = catalogue->IsFileMaster(fileId);
  if (master == 0) AfxMessageBox(ArchivistLoadString(kNoOriginalText) + "\n" + ArchivistLoadString(kReadOnlyOpenText), MB_OK);
  return master;
}
