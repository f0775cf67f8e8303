// The framework's exceptions. They are thrown as pointers to heap objects (`throw new CFileException`) and
// the catcher calls Delete(), as the suite's code was written to do.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/object.h"

class CException : public CObject {
  DECLARE_DYNAMIC(CException)
 public:
  explicit CException(BOOL autoDelete = TRUE) : m_bAutoDelete(autoDelete) {}
  // Deletes the exception if it was made on the heap to be thrown.
  void Delete();
  // The exception's text; FALSE when it has none.
  virtual BOOL GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext = nullptr) const;
  // The text as a CString (empty when there is none).
  CString GetErrorText() const;

  BOOL m_bAutoDelete;
};

class CSimpleException : public CException {
  DECLARE_DYNAMIC(CSimpleException)
 public:
  explicit CSimpleException(BOOL autoDelete = TRUE) : CException(autoDelete) {}
};

class CMemoryException : public CSimpleException {
  DECLARE_DYNAMIC(CMemoryException)
 public:
  CMemoryException() = default;
  BOOL GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext = nullptr) const override;
};

class CNotSupportedException : public CSimpleException {
  DECLARE_DYNAMIC(CNotSupportedException)
 public:
  CNotSupportedException() = default;
  BOOL GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext = nullptr) const override;
};

class CInvalidArgException : public CSimpleException {
  DECLARE_DYNAMIC(CInvalidArgException)
 public:
  CInvalidArgException() = default;
  BOOL GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext = nullptr) const override;
};

// A system resource (a synchronisation object, a handle) could not be had.
class CResourceException : public CSimpleException {
  DECLARE_DYNAMIC(CResourceException)
 public:
  CResourceException() = default;
  BOOL GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext = nullptr) const override;
};

// Thrown after the user has been told of a failure: catchers stop quietly.
class CUserException : public CSimpleException {
  DECLARE_DYNAMIC(CUserException)
 public:
  CUserException() = default;
};

class CFileException : public CException {
  DECLARE_DYNAMIC(CFileException)
 public:
  // Causes as the framework numbers them (kept apart from the Win32 codes: a sharing violation is cause
  // 11 here and error 32 there).
  enum {
    none = 0,
    genericException = 1,
    fileNotFound = 2,
    badPath = 3,
    tooManyOpenFiles = 4,
    accessDenied = 5,
    invalidFile = 6,
    removeCurrentDir = 7,
    directoryFull = 8,
    badSeek = 9,
    hardIO = 10,
    sharingViolation = 11,
    lockViolation = 12,
    diskFull = 13,
    endOfFile = 14,
  };

  explicit CFileException(int cause = none, LONG osError = -1, LPCSTR fileName = nullptr)
      : m_cause(cause), m_lOsError(osError), m_strFileName(fileName) {}

  // The cause for a Win32 error code, and for an errno value.
  static int OsErrorToException(LONG osError);
  static int ErrnoToException(int errnoValue);
  // Throw a CFileException for a Win32 error code (nothing when the code is 0), or for an errno value.
  static void ThrowOsError(LONG osError, LPCSTR fileName = nullptr);
  static void ThrowErrno(int errnoValue, LPCSTR fileName = nullptr);

  BOOL GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext = nullptr) const override;

  int m_cause;
  LONG m_lOsError;
  CString m_strFileName;
};

class CArchiveException : public CException {
  DECLARE_DYNAMIC(CArchiveException)
 public:
  enum {
    none = 0,
    genericException = 1,
    readOnly = 2,
    endOfFile = 3,
    writeOnly = 4,
    badIndex = 5,
    badClass = 6,
    badSchema = 7,
    bufferFull = 8,
  };

  explicit CArchiveException(int cause = none, LPCSTR fileName = nullptr)
      : m_cause(cause), m_strFileName(fileName) {}

  BOOL GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext = nullptr) const override;

  int m_cause;
  CString m_strFileName;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, LPCSTR fileName = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, LPCSTR fileName = nullptr);

// The framework's exception macros, for code written with them.
#define TRY try
#define CATCH(class_name, e) catch (class_name * e)
#define AND_CATCH(class_name, e) catch (class_name * e)
#define END_CATCH
#define CATCH_ALL(e) catch (CException * e)
#define AND_CATCH_ALL(e) catch (CException * e)
#define END_CATCH_ALL
#define THROW(e) throw e
#define THROW_LAST() throw
