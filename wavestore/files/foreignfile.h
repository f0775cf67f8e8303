// What the signal files of foreign recordings share: the path of the set, the frame of their static open
// operations with its error codes, the opening of the sample file, the status data they keep beside it, and
// the file operations of their delete, copy and rename that report instead of raising.
#pragma once

#include <new>
#include <utility>
#include <vector>

#include "platform/base/archive.h"
#include "platform/base/cstring.h"
#include "platform/base/exceptions.h"
#include "platform/base/file.h"
#include "platform/base/lasterror.h"
#include "wavestore/files/intstsfile.h"

namespace wavestore {

// The base path of a recording path: upper case, up to ".EEG" when that stands after the first character,
// else the whole path.
inline CString EegBasePath(LPCSTR path) {
  CString upper(path);
  upper.MakeUpper();
  const int at = upper.Find(".EEG");
  return at > 0 ? upper.Left(at) : upper;
}

// The thread's last error, or `fallback` when it is 0.
inline LONG LastErrorOr(LONG fallback) {
  const LONG code = static_cast<LONG>(GetLastError());
  return code != 0 ? code : fallback;
}

// Makes a handle with make() and opens it with init(handle). On success *error is 0; on failure the handle is
// deleted, null returned and the code stored and set as last error: 87 for an empty path ("Failure due to
// invalid argument(s)"), 14 when memory ran out, 11 for a damaged archive, a file exception's system code,
// else what init left as last error, or -1.
template <class T, class Make, class Init>
T* OpenFrame(LPCSTR path, LONG* error, Make make, Init init) {
  SetLastError(0);
  LONG code = 0;
  T* file = nullptr;
  try {
    if (path == nullptr || *path == 0) {
      code = ERROR_INVALID_PARAMETER;
    } else {
      file = make();
      if (init(*file)) {
        if (error) *error = 0;
        return file;
      }
      code = LastErrorOr(-1);
    }
  } catch (CMemoryException* e) {
    e->Delete();
    code = ERROR_OUTOFMEMORY;
  } catch (const std::bad_alloc&) {
    code = ERROR_OUTOFMEMORY;
  } catch (CArchiveException* e) {
    e->Delete();
    code = ERROR_BAD_FORMAT;
  } catch (CFileException* e) {
    code = e->m_lOsError > 0 ? e->m_lOsError : LastErrorOr(-1);
    e->Delete();
  } catch (CException* e) {
    e->Delete();
    code = LastErrorOr(-1);
  }
  delete file;
  SetLastError(static_cast<DWORD>(code));
  if (error) *error = code;
  return nullptr;
}

// Opens a recording's sample file: a reader's shared with everyone, a writer's readable but not writable by
// others. false with the system code of the failure as last error.
bool OpenSampleFile(CFile& file, const CString& path, BOOL readOnly);

// Status data in memory whose signal file decides when its companion ".STS" is written (Flush writes
// nothing) and how it is read.
class CForeignStsFile : public CIntStsFile {
 public:
  CForeignStsFile(const CString& path, BOOL readOnly) {
    m_strFileName = path;
    m_bReadOnly = readOnly;
  }
  BOOL Flush() override { return TRUE; }
};

// Removes a file; true when it is gone (also when it never was).
bool RemoveIfThere(const CString& path);
// Renames a file; false when that fails.
bool RenameFile(const CString& from, const CString& to);
// Renames a recording's set: each companion (base + companion, those that exist) to target + companion, then
// base + ext to target + targetExt. Leftovers of an interrupted rewrite of the first companion (the status
// file) are removed first. When a step fails, what was renamed goes back (a file of the new name that was
// there before is not ours to move) and the result is false.
bool RenameFileSet(const CString& base, const CString& ext, const CString& target, const CString& targetExt,
                   const std::vector<CString>& companions);

}  // namespace wavestore
