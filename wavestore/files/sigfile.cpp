#include "wavestore/files/sigfile.h"

#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/coll_ob.h"
#include "platform/base/filesystem.h"
#include "platform/base/lasterror.h"
#include "platform/ui/dialog.h"
#include "wavestore/files/filecopy.h"
#include "wavestore/files/wavestoremodule.h"

IMPLEMENT_DYNAMIC(CSigFile, CObject)

namespace {

// String ids of the failure box.
constexpr UINT IDS_UNKNOWN_FORMAT = 16;
constexpr UINT IDS_ERROR_CODE = 17;
constexpr UINT IDS_FILE_ERROR = 18;
constexpr UINT IDS_LONGER_THAN_24H = 21;

// The reason texts of the failure box are cut to this many bytes.
constexpr int kMaxReason = 512;

// Drive, folder and name of the path without its extension: the base of a status file's companions.
CString CompanionBase(LPCSTR path) {
  LPCSTR base = ExtractDriveDirFName(path);
  return CString(base ? base : "");
}

}  // namespace

// ---- Status-file companions -------------------------------------------------------------------------------

void CSigFile::GetStsExtensions(LPCSTR path, CStringArray* extensions) {
  extensions->RemoveAll();
  if (!path || !*path) return;
  const CString base = CompanionBase(path);
  CString extension;
  for (int i = 0; i <= 999; ++i) {
    extension.Format(".%.3d", i);
    if (KvtCheckFileExist(base + extension)) extensions->Add(extension);
  }
}

int CSigFile::CopyStsFile(LPCSTR source, LPCSTR destination, CProgressInfo* progress) {
  if (!KvtCopyFile(source, destination, progress, TRUE)) return 0;
  CStringArray extensions;
  GetStsExtensions(source, &extensions);
  const CString sourceBase = CompanionBase(source);
  const CString destinationBase = CompanionBase(destination);
  for (INT_PTR i = 0; i < extensions.GetSize(); ++i)
    if (!KvtCopyFile(sourceBase + extensions[i], destinationBase + extensions[i], progress, TRUE)) return 0;
  return 1;
}

int CSigFile::RenameStsFile(LPCSTR oldPath, LPCSTR newPath) {
  if (!MoveFile(oldPath, newPath)) return 0;
  CStringArray extensions;
  GetStsExtensions(oldPath, &extensions);
  const CString oldBase = CompanionBase(oldPath);
  const CString newBase = CompanionBase(newPath);
  for (INT_PTR i = 0; i < extensions.GetSize(); ++i)
    if (!MoveFile(oldBase + extensions[i], newBase + extensions[i])) return 0;
  return 1;
}

int CSigFile::DeleteStsFile(LPCSTR path) {
  if (!DeleteFile(path)) return 0;
  CStringArray extensions;
  GetStsExtensions(path, &extensions);
  const CString base = CompanionBase(path);
  for (INT_PTR i = 0; i < extensions.GetSize(); ++i)
    if (!DeleteFile(base + extensions[i])) return 0;
  return 1;
}

// ---- Failure box ------------------------------------------------------------------------------------------

void CSigFile::ErrorMessageBox(LPCSTR path, LONG code) {
  if (!path || !*path) return;
  CString reason;
  if (code == ERROR_BAD_FORMAT) {
    reason = WavestoreLoadString(IDS_UNKNOWN_FORMAT);
  } else if (code == 24) {
    reason = WavestoreLoadString(IDS_LONGER_THAN_24H);
  } else {
    char text[kMaxReason];
    if (FormatMessage(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                      static_cast<DWORD>(code), MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), text, sizeof text,
                      nullptr) != 0)
      reason = text;
    else
      reason.Format(WavestoreLoadString(IDS_ERROR_CODE), static_cast<long>(code));
  }
  if (reason.GetLength() > kMaxReason - 1) reason = reason.Left(kMaxReason - 1);
  CString message;
  message.Format(WavestoreLoadString(IDS_FILE_ERROR), path, reason.GetString());
  AfxMessageBox(message, MB_OK);
}
