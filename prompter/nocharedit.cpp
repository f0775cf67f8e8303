/*
 * Screens typed characters before the edit control sees them: WindowProc offers each message to
 * ProcessWindowMessage first, and only what that leaves unhandled goes on to CEdit.
 */
#include "prompter/nocharedit.h"

#include "platform/ui/dialog.h"

BOOL CNoCharEdit::OnChar(UINT nChar) {
  if ((nChar >= '0' && nChar <= '9') || nChar == '.' || nChar == VK_BACK) return TRUE;
  MessageBeep(MB_OK);
  return FALSE;
}

BOOL CNoCharEdit::ProcessWindowMessage(HWND, UINT message, WPARAM wParam, LPARAM, LRESULT& result, DWORD) {
  if (message != WM_CHAR) return FALSE;
  // FALSE leaves an accepted character unhandled, so CEdit still inserts it.
  if (OnChar(static_cast<UINT>(wParam))) return FALSE;
  result = 0;
  return TRUE;
}

LRESULT CNoCharEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (ProcessWindowMessage(m_hWnd, message, wParam, lParam, result)) return result;
  return CEdit::WindowProc(message, wParam, lParam);
}
