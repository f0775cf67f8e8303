// CGenericException: the library's exception carrying a text of its own, thrown by ThrowGenericException
// and caught inside the operation that raised it.
#pragma once

#include "platform/base/exceptions.h"

class CGenericException : public CSimpleException {
  DECLARE_DYNAMIC(CGenericException)
 public:
  // ownText -1: the text set by SetErrorText is the message.
  explicit CGenericException(int ownText = -1);

  // Copies at most 127 characters (null: the empty text); only for an exception with its own text
  // (reported under the unit GenEx otherwise, and the text is left).
  virtual void SetErrorText(LPCSTR text);
  // The diagnostic line for the debug trace, which the delivered build leaves silent.
  virtual void TraceError(LPCSTR file, int line);
  // TraceError, then throws this object (as a pointer; the catcher deletes it).
  [[noreturn]] virtual void ThrowSelf(LPCSTR file, int line);

  // A null buffer or size 0 is reported and gives FALSE; with its own text, the text cut to size - 1 and
  // TRUE.
  BOOL GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext = nullptr) const override;
  // TraceError without a place, then the message in a message box of the given type; the result is the
  // box's. The message id is shown when the exception has no text.
  int ReportError(UINT type = 0, UINT messageId = 0);

  // The line that TraceError composes.
  CString DiagnosticLine(LPCSTR file, int line) const;

 private:
  char m_szText[128];
  int m_nOwnText;
};

// Throws a CGenericException carrying the text (cut to 127 characters).
[[noreturn]] void ThrowGenericException(LPCSTR text);
