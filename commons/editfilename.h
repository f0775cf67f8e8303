// CEditFileName: an edit control that refuses the characters its owner names (those not allowed in names
// of recordings and storage elements, say), telling the user which ones with a message box, or with a beep.
#pragma once

#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/msgmap.h"

class CEditFileName : public CEdit {
 public:
  CEditFileName();

  // Replaces the refused characters; showMessage 0 beeps instead of showing the message.
  void SetInvalidChars(CString chars, int showMessage = 1);
  // The selection when the control last lost the focus: start in the low word, end in the high word.
  DWORD GetPrevSel() const { return m_dwPrevSel; }

 protected:
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  DECLARE_MESSAGE_MAP()

 private:
  CString m_strInvalidChars;
  int m_bShowMessage = 1;
  DWORD m_dwPrevSel = 0;
};
