// CRecoverDlg: the modal dialog in which the recorder tells the user that the previous recording was only
// partly completed, lists the problems it found, and lets the user recover now (22220), postpone the
// recovery (22217) or give it up (IDCANCEL). Exported for the recorder, which fills the problem text before
// DoModal and acts on the answer.
#pragma once

#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

class CRecoverDlg : public CDialog {
 public:
  enum { IDD = 16523 };
  enum { IDC_RECOVER_INFO = 22215, IDC_RECOVER_POSTPONE = 22217, IDC_RECOVER_PROBLEMS = 22219,
         IDC_RECOVER_NOW = 22220, IDC_RECOVER_HELP = 23363 };

  explicit CRecoverDlg(CWnd* pParent = nullptr);
  ~CRecoverDlg() override = default;

  // The list of problems, shown unchanged.
  CString m_strProblemText;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // The explanation (string 22222) and the problem text.
  BOOL OnInitDialog() override;
  afx_msg void OnRecover();
  afx_msg void OnPostpone();
  afx_msg void OnHelpbuttonRecover();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);

 private:
  CEdit m_problemBox;
  DECLARE_MESSAGE_MAP()
};
