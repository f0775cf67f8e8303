// CRecCheck: the check box that an editable list places over a row. It keeps the Tab key from the dialog
// keyboard and hands it to its owner, which moves the in-place editing to the next control (Shift+Tab to
// the one before). The owner creates it as a child window.
#pragma once

#include "platform/ui/control.h"

class CRecCheck : public CButton {
  DECLARE_DYNAMIC(CRecCheck)
 public:
  // The owner (not owned) must not be null (reported under the unit RecCheck).
  explicit CRecCheck(CWnd* pOwner);

 protected:
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()

 private:
  CWnd* m_pOwner;
};

// The in-place controls' Tab: posted to the owner as its own WM_KEYDOWN (the repeat count in lParam's low
// word, the key flags in its high word). False for any other key, which the control handles as usual; a
// Tab without an owner goes nowhere.
bool PostTabToOwner(CWnd* owner, UINT nChar, UINT nRepCnt, UINT nFlags);
