#include "wavestore/files/foreignfile.h"

#include "commons/commonsutil.h"

namespace wavestore {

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

}  // namespace wavestore
