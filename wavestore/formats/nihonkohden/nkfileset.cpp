// The Nihon Kohden recording as a set of files: its summary, and deleting, copying and renaming the ".EEG"
// with its companions ".STS", ".STA", ".PNT", ".LOG" and ".CND" together. The ".21E" electrode names are
// not part of the set.
#include <iterator>
#include <utility>
#include <vector>

#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "wavestore/files/filecopy.h"
#include "wavestore/files/foreignfile.h"
#include "wavestore/files/intstsfile.h"
#include "wavestore/formats/nihonkohden/nksigfile.h"

namespace {

using wavestore::RemoveIfThere;
using wavestore::RenameFileSet;

constexpr const char* kCompanionExtensions[CNkSigFile::kCompanions] = {".STS", ".STA", ".PNT", ".LOG", ".CND"};

}  // namespace

int CNkSigFile::GetFileNameExtension(LPCSTR path, CString& base, CString& ext, CString (&companions)[kCompanions]) {
  char buffer[MAX_PATH];
  base = path && ExtractDriveDirFName(path, buffer, sizeof buffer) ? buffer : "";
  ext = path && ExtractExt(path, buffer, sizeof buffer) ? buffer : "";
  ext.MakeUpper();
  const bool recording = ext == ".EEG" && !base.IsEmpty();
  for (int i = 0; i < kCompanions; ++i) companions[i] = recording ? kCompanionExtensions[i] : "";
  return recording ? 1 : 0;
}

CSigQuickInfo* CNkSigFile::GetFileQuickInfo(LPCSTR path, LONG* error) {
  // The companion ".STS" begins as the native archive does (version 1, header, patient).
  return CIntStsFile::GetFileQuickInfo(path, error);
}

int CNkSigFile::Delete(LPCSTR path) {
  CString base, ext, companions[kCompanions];
  if (!GetFileNameExtension(path, base, ext, companions)) return 0;
  try {
    CFile::Remove(base + ext);
  } catch (CFileException* e) {
    e->Delete();
    return 0;
  }
  // What a writer killed during a rewrite of the ".STS" left beside it goes with the recording.
  CIntStsFile::DeleteRewriteLeftovers(base + companions[0]);
  for (const CString& companion : companions)
    if (!RemoveIfThere(base + companion)) return 0;
  return 1;
}

int CNkSigFile::Copy(LPCSTR source, LPCSTR destination, CProgressInfo* progress) {
  CString base, ext, companions[kCompanions], target, targetExt, unused[kCompanions];
  if (!GetFileNameExtension(source, base, ext, companions) ||
      !GetFileNameExtension(destination, target, targetExt, unused))
    return 0;
  bool ok = true;
  for (const CString& companion : companions)
    if (ok && KvtCheckFileExist(base + companion))
      ok = KvtCopyFile(base + companion, target + companion, progress, TRUE) != 0;
  if (ok) ok = KvtCopyFile(source, target + targetExt, progress, TRUE) != 0;
  if (ok) return 1;
  // No part of a destination set stays behind.
  for (const CString& companion : companions) RemoveIfThere(target + companion);
  RemoveIfThere(target + targetExt);
  return 0;
}

int CNkSigFile::Rename(LPCSTR oldPath, LPCSTR newPath) {
  CString base, ext, companions[kCompanions], target, targetExt, unused[kCompanions];
  if (!GetFileNameExtension(oldPath, base, ext, companions) ||
      !GetFileNameExtension(newPath, target, targetExt, unused))
    return 0;
  return RenameFileSet(base, ext, target, targetExt, std::vector<CString>(std::begin(companions), std::end(companions)))
             ? 1
             : 0;
}
