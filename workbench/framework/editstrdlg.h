// Asks for one line of text under a caption and a prompt, with an initial value and a maximum length; the
// settings dialogs enter new scale, sensitivity and time-scale entries with it.
#pragma once

#include "platform/ui/dialog.h"

class CEditStrDlg : public CDialog {
 public:
  enum { IDD = 16386 };
  // The texts are copied; the value is limited to maxLength characters (the edit refuses more, and a
  // longer initial value fails validation on OK).
  CEditStrDlg(CWnd* pParent, LPCSTR caption, LPCSTR prompt, LPCSTR value, UINT maxLength);

  // The value as the dialog ended it (OK takes the edit's text; other endings keep the value held before);
  // valid while the object lives.
  LPCSTR GetValue() const { return m_strValue.GetString(); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // The private close message (WM_USER + 197) by which other parts of the suite close the dialog: it
  // ends with IDIGNORE (5).
  afx_msg LRESULT OnCloseMsg(WPARAM, LPARAM);

  CString m_strPrompt;
  CString m_strValue;
  CString m_strCaption;
  UINT m_nMaxLength;

  DECLARE_MESSAGE_MAP()
};
