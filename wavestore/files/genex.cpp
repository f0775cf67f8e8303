/*
 * Carries a message in a fixed buffer inside the exception object, so storing it needs no further
 * memory. ThrowGenericException creates the object on the heap, sets the text and throws the
 * pointer through ThrowSelf; the catcher can then fetch the text with GetErrorMessage or show it
 * with ReportError. An own-text value other than -1 leaves the message to the base class.
 */
#include "wavestore/files/genex.h"

#include <cstring>
#include <new>

#include "platform/ui/dialog.h"
#include "bedrock/assertion.h"

IMPLEMENT_DYNAMIC(CGenericException, CSimpleException)

CGenericException::CGenericException(int ownText) : m_nOwnText(ownText) { m_szText[0] = '\0'; }

void CGenericException::SetErrorText(LPCSTR text) {
  KVT_ASSERT(m_nOwnText == -1, "GenEx");
  if (m_nOwnText != -1) return;
  // A text of 200 characters is cut to 127, which leaves the last of the 128 bytes for the
  // terminator.
  size_t length = text ? strnlen(text, sizeof m_szText - 1) : 0;
  if (length) memcpy(m_szText, text, length);
  m_szText[length] = '\0';
}

CString CGenericException::DiagnosticLine(LPCSTR file, int line) const {
  CString lineText = "<Unknown>";
  if (line >= 1) lineText.Format("%d", line);
  CString text;
  text.Format("Generic exception: %s, File %s, Line %s\n", m_szText[0] ? m_szText : "<No information available>",
              file ? file : "<Unknown>", lineText.GetString());
  return text;
}

void CGenericException::TraceError(LPCSTR file, int line) { TRACE("%s", DiagnosticLine(file, line).GetString()); }

void CGenericException::ThrowSelf(LPCSTR file, int line) {
  TraceError(file, line);
  throw this;
}

BOOL CGenericException::GetErrorMessage(LPSTR error, UINT maxError, PUINT helpContext) const {
  if (!error || maxError == 0) {
    KVT_ASSERT(false, "GenEx");
    return FALSE;
  }
  if (m_nOwnText != -1) return CSimpleException::GetErrorMessage(error, maxError, helpContext);
  if (helpContext) *helpContext = 0;
  // With maxError 10, at most 9 characters are copied and the terminator takes the tenth byte.
  size_t length = strnlen(m_szText, maxError - 1);
  memcpy(error, m_szText, length);
  error[length] = '\0';
  return TRUE;
}

int CGenericException::ReportError(UINT type, UINT messageId) {
  TraceError(nullptr, 0);
  CString text = GetErrorText();
  if (text.IsEmpty() && messageId != 0) return AfxMessageBox(messageId, type);
  return AfxMessageBox(text, type);
}

void ThrowGenericException(LPCSTR text) {
  // The nothrow form gives null when memory runs out, so the shortage is raised as the platform's
  // memory exception and not as std::bad_alloc.
  CGenericException* exception = new (std::nothrow) CGenericException(-1);
  if (!exception) AfxThrowMemoryException();
  exception->SetErrorText(text);
  exception->ThrowSelf(nullptr, 0);
  throw exception;  // reached only through an override of ThrowSelf that returns
}
