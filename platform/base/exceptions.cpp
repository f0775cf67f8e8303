/*
 * Gives the framework's exceptions their texts, translates system error codes into file causes,
 * and throws. An error arrives as a Win32 code or an errno value; errno is first turned into a
 * Win32 code, so both go through one table of causes. The throwing functions create the exception
 * on the heap and throw its pointer, and the catcher later asks it for a message and releases it.
 * A message comes from a fixed sentence or from a table indexed by the cause, with the file name
 * filled in.
 */
#include "platform/base/exceptions.h"

#include <cstring>

#include "platform/base/lasterror.h"

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

namespace {

// Copies at most maxError - 1 characters and terminates the result, since strncpy alone adds no
// terminator when the text is too long. "Out of memory." into 5 bytes gives "Out " and still
// returns TRUE, so a cut text is not reported.
BOOL CopyText(const char* text, LPSTR error, UINT maxError) {
  if (!error || maxError == 0) return FALSE;
  std::strncpy(error, text, maxError - 1);
  error[maxError - 1] = '\0';
  return TRUE;
}

// The framework's texts; "%1" is the file name.
BOOL CopyWithName(const char* pattern, const CString& fileName, LPSTR error, UINT maxError) {
  CString text(pattern);
  text.Replace("%1", fileName.IsEmpty() ? "an unnamed file" : fileName.GetString());
  return CopyText(text, error, maxError);
}

}  // namespace

// After this call the pointer must not be used again if m_bAutoDelete was set. An exception made
// with FALSE stays with its owner.
void CException::Delete() {
  if (m_bAutoDelete) delete this;
}

// The fallback for classes without a text of their own, such as CUserException. The buffer is
// emptied first, so a caller that ignores the FALSE still has a valid string.
BOOL CException::GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext) const {
  if (helpContext) *helpContext = 0;
  if (error && maxError) *error = '\0';
  return FALSE;
}

// Goes through the virtual GetErrorMessage, so the derived class supplies the text; anything
// beyond 511 characters is cut.
CString CException::GetErrorText() const {
  char buffer[512];
  if (!GetErrorMessage(buffer, sizeof buffer)) return CString();
  return CString(buffer);
}

BOOL CMemoryException::GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext) const {
  if (helpContext) *helpContext = 0;
  return CopyText("Out of memory.", error, maxError);
}

BOOL CNotSupportedException::GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext) const {
  if (helpContext) *helpContext = 0;
  return CopyText("An unsupported operation was attempted.", error, maxError);
}

BOOL CResourceException::GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext) const {
  if (helpContext) *helpContext = 0;
  return CopyText("A required resource was unavailable.", error, maxError);
}

BOOL CInvalidArgException::GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext) const {
  if (helpContext) *helpContext = 0;
  return CopyText("Encountered an improper argument.", error, maxError);
}

// Many codes share one cause, so the way back is not unique: an existing file and a
// write-protected disk both become accessDenied. Code that must tell them apart has to look at
// m_lOsError. Codes not listed become genericException.
int CFileException::OsErrorToException(LONG osError) {
  switch (osError) {
    case NO_ERROR: return none;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_INVALID_HANDLE:
    case ERROR_NO_MORE_FILES: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_NOT_SAME_DEVICE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_PARAMETER:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_DIRECTORY:
    case ERROR_FILENAME_EXCED_RANGE: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_INVALID_ACCESS:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_CANNOT_MAKE: return accessDenied;
    case ERROR_BAD_FORMAT: return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DIR_NOT_EMPTY: return removeCurrentDir;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK: return badSeek;
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY: return hardIO;
    case ERROR_SHARING_VIOLATION: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
  }
}

// Translating by way of the Win32 code keeps the cause in step with the m_lOsError that ThrowErrno
// stores for the same errno.
int CFileException::ErrnoToException(int errnoValue) {
  return OsErrorToException(static_cast<LONG>(platform::Win32ErrorFromErrno(errnoValue)));
}

// Returns normally when the code is 0, so it can be called straight after an operation with its
// result.
void CFileException::ThrowOsError(LONG osError, LPCSTR fileName) {
  if (osError != 0) AfxThrowFileException(OsErrorToException(osError), osError, fileName);
}

void CFileException::ThrowErrno(int errnoValue, LPCSTR fileName) {
  if (errnoValue != 0)
    AfxThrowFileException(ErrnoToException(errnoValue),
                          static_cast<LONG>(platform::Win32ErrorFromErrno(errnoValue)), fileName);
}

BOOL CFileException::GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext) const {
  if (helpContext) *helpContext = 0;
  // Indexed by the cause, so the order must follow the enum in CFileException: cause 5 with
  // "a.txt" gives "Access to a.txt was denied." A new cause needs its text at the same index.
  static const char* const kTexts[] = {
      "No error occurred.",
      "An unknown error occurred while accessing %1.",
      "%1 was not found.",
      "%1 contains an incorrect path.",
      "%1 could not be opened because there are too many open files.",
      "Access to %1 was denied.",
      "An incorrect file handle was associated with %1.",
      "%1 could not be removed because it is the current directory.",
      "%1 could not be created because the directory is full.",
      "Seek failed on %1.",
      "A hardware I/O error was reported while accessing %1.",
      "A sharing violation occurred while accessing %1.",
      "A locking violation occurred while accessing %1.",
      "Disk full while accessing %1.",
      "An attempt was made to access %1 past its end.",
  };
  // m_cause is a public int that can hold any number; a value outside 0 to endOfFile would read
  // past the table, so it is shown as the unknown error.
  int cause = m_cause >= 0 && m_cause <= endOfFile ? m_cause : genericException;
  return CopyWithName(kTexts[cause], m_strFileName, error, maxError);
}

BOOL CArchiveException::GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext) const {
  if (helpContext) *helpContext = 0;
  // The numbering is that of CArchiveException, not of CFileException: the end of the file is 3
  // here and 14 there.
  static const char* const kTexts[] = {
      "No error occurred.",
      "An unknown error occurred while accessing %1.",
      "An attempt was made to write to the reading %1.",
      "An attempt was made to access %1 past its end.",
      "An attempt was made to read from the writing %1.",
      "%1 has a bad format.",
      "%1 contained an unexpected object.",
      "%1 contains an incorrect schema.",
      "The buffer of %1 is full.",
  };
  int cause = m_cause >= 0 && m_cause <= bufferFull ? m_cause : genericException;
  return CopyWithName(kTexts[cause], m_strFileName, error, maxError);
}

// The thrown type is a pointer, so handlers must catch a pointer to the class or to one of its
// bases; a handler by reference does not match.
void AfxThrowMemoryException() { throw new CMemoryException; }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AfxThrowUserException() { throw new CUserException; }
void AfxThrowResourceException() { throw new CResourceException; }
void AfxThrowFileException(int cause, LONG osError, LPCSTR fileName) {
  throw new CFileException(cause, osError, fileName);
}
void AfxThrowArchiveException(int cause, LPCSTR fileName) { throw new CArchiveException(cause, fileName); }
