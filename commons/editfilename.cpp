/*
 * Filters typed characters against a list of refused ones, and records the selection when the
 * focus leaves so that GetPrevSel can return it later.
 */
#include "commons/editfilename.h"

#include "commons/commonsmodule.h"
#include "platform/ui/dialog.h"

BEGIN_MESSAGE_MAP(CEditFileName, CEdit)
  ON_WM_CHAR()
  ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CEditFileName::CEditFileName() = default;

void CEditFileName::SetInvalidChars(CString chars, int showMessage) {
  m_strInvalidChars = chars;
  m_bShowMessage = showMessage;
}

void CEditFileName::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Zero and codes above 0xFF skip the lookup, as the list is searched for a single char.
  if (nChar == 0 || nChar > 0xFF || m_strInvalidChars.Find(static_cast<char>(nChar)) < 0) {
    CEdit::OnChar(nChar, nRepCnt, nFlags);
    return;
  }
  if (m_bShowMessage) {
    CString message;
    message.Format(CommonsLoadString(48), m_strInvalidChars.GetString());
    AfxMessageBox(message, MB_OK);
  } else {
    // The platform has no tone of a chosen pitch; the default beep stands for it.
    MessageBeep(0xFFFFFFFF);
  }
}

void CEditFileName::OnKillFocus(CWnd* pNewWnd) {
  int start = 0, end = 0;
  GetSel(start, end);
  // Start 3 and end 8 pack to 0x00080003; each position keeps its low 16 bits.
  m_dwPrevSel = static_cast<DWORD>(static_cast<WORD>(start)) | (static_cast<DWORD>(static_cast<WORD>(end)) << 16);
  CEdit::OnKillFocus(pNewWnd);
}
