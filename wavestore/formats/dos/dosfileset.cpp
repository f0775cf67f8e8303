// The legacy recording as a set of files: recognising it, its summary, and deleting, copying and renaming
// its ".EEG" with the companions ".STS" and ".STA" together. The side files (".LBL", ".EVT", ".STG",
// ".STI") are not part of the set.
#include <new>
#include <utility>
#include <vector>

#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/archive.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/lasterror.h"
#include "wavestore/files/filecopy.h"
#include "wavestore/files/foreignfile.h"
#include "wavestore/files/intstsfile.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/formats/dos/dossigfile.h"

int CDosSigFile::GetFileNameExtension(LPCSTR path, CString& base, CString& ext, CString& ext2, CString& ext3) {
  char buffer[MAX_PATH];
  base = path && ExtractDriveDirFName(path, buffer, sizeof buffer) ? buffer : "";
  ext = path && ExtractExt(path, buffer, sizeof buffer) ? buffer : "";
  ext.MakeUpper();
  if (ext == ".EEG" && !base.IsEmpty()) {
    ext2 = ".STS";
    ext3 = ".STA";
    return 1;
  }
  ext2.Empty();
  ext3.Empty();
  return 0;
}

int CDosSigFile::IsValidFormat(LPCSTR path) {
  CString base, ext, ext2, ext3;
  if (path == nullptr || *path == 0 || !GetFileNameExtension(path, base, ext, ext2, ext3)) return 0;
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary)) return 0;
  HDR hdr{};
  return dosfmt::ReadHeader(file, &hdr) ? 1 : 0;
}

CSigQuickInfo* CDosSigFile::GetFileQuickInfo(LPCSTR path, LONG* error) {
  // The summary of the companion ".STS" (header and patient), whose archive is the native one.
  return CIntStsFile::GetFileQuickInfo(path, error);
}

using wavestore::RemoveIfThere;
using wavestore::RenameFileSet;

int CDosSigFile::Delete(LPCSTR path) {
  CString base, ext, sts, sta;
  if (!GetFileNameExtension(path, base, ext, sts, sta)) return 0;
  try {
    CFile::Remove(base + ext);
  } catch (CFileException* e) {
    e->Delete();
    return 0;
  }
  // What a writer killed during a rewrite of the ".STS" left beside it goes with the recording.
  CIntStsFile::DeleteRewriteLeftovers(base + sts);
  return RemoveIfThere(base + sts) && RemoveIfThere(base + sta) ? 1 : 0;
}

int CDosSigFile::Copy(LPCSTR source, LPCSTR destination, CProgressInfo* progress) {
  CString base, ext, sts, sta, target, targetExt, unused2, unused3;
  if (!GetFileNameExtension(source, base, ext, sts, sta) ||
      !GetFileNameExtension(destination, target, targetExt, unused2, unused3))
    return 0;
  bool ok = true;
  // A companion the source has not goes from the destination: left from the recording that was there, it
  // would describe other records (an ".STS" is read in place of the legacy files).
  for (const CString& companion : {sts, sta})
    if (ok)
      ok = FileExists(base + companion) ? KvtCopyFile(base + companion, target + companion, progress, TRUE) != 0
                                        : RemoveIfThere(target + companion);
  if (ok) ok = KvtCopyFile(source, target + targetExt, progress, TRUE) != 0;
  if (ok) return 1;
  for (const CString& part : {sts, sta, targetExt}) RemoveIfThere(target + part);
  return 0;
}

int CDosSigFile::Rename(LPCSTR oldPath, LPCSTR newPath) {
  CString base, ext, sts, sta, target, targetExt, unused2, unused3;
  if (!GetFileNameExtension(oldPath, base, ext, sts, sta) ||
      !GetFileNameExtension(newPath, target, targetExt, unused2, unused3))
    return 0;
  return RenameFileSet(base, ext, target, targetExt, {sts, sta}) ? 1 : 0;
}
