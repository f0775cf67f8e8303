/*
 * Wraps the opening, deleting and renaming of recording files so that a failure comes back as
 * false, and builds the renaming of a whole set, with its undo, on the single rename.
 */
#include "wavestore/files/foreignfile.h"

#include "commons/commonsutil.h"

namespace wavestore {

bool OpenSampleFile(CFile& file, const CString& path, BOOL readOnly) {
  CFileException openError;
  if (file.Open(path,
                readOnly ? CFile::modeRead | CFile::shareDenyNone | CFile::typeBinary
                         : CFile::modeReadWrite | CFile::shareDenyWrite | CFile::typeBinary,
                &openError))
    return true;
  // A code of 0 or less becomes ERROR_OPEN_FAILED, because OpenFrame would turn a last error of 0
  // into -1.
  SetLastError(static_cast<DWORD>(openError.m_lOsError > 0 ? openError.m_lOsError : ERROR_OPEN_FAILED));
  return false;
}

bool RemoveIfThere(const CString& path) {
  if (!KvtCheckFileExist(path)) return true;
  try {
    CFile::Remove(path);
  } catch (CFileException* e) {
    e->Delete();
    return false;
  }
  return true;
}

bool RenameFile(const CString& from, const CString& to) {
  try {
    CFile::Rename(from, to);
  } catch (CFileException* e) {
    e->Delete();
    return false;
  }
  return true;
}

bool RenameFileSet(const CString& base, const CString& ext, const CString& target, const CString& targetExt,
                   const std::vector<CString>& companions) {
  std::vector<std::pair<CString, CString>> done;
  if (!companions.empty()) CIntStsFile::DeleteRewriteLeftovers(base + companions.front());
  bool ok = true;
  for (const CString& companion : companions) {
    // After the first failure the remaining companions are passed over. A companion that does not
    // exist is no failure.
    if (!ok || !KvtCheckFileExist(base + companion)) continue;
    ok = RenameFile(base + companion, target + companion);
    if (ok) done.emplace_back(base + companion, target + companion);
  }
  if (ok) ok = RenameFile(base + ext, target + targetExt);
  if (ok) return true;
  // The main file is renamed last, so done holds everything that has to go back. The results are
  // ignored: a companion that cannot be moved back keeps its new name.
  for (const auto& [from, to] : done) RenameFile(to, from);
  return false;
}

}  // namespace wavestore
