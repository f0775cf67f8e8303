// CRecoverRebootDlg: shown after a recording session failed. It recommends rebooting the computer before
// the interrupted recording is salvaged and returns the user's choice: IDOK reboot now (confirmed), IDCANCEL
// later, 1001 never ask again. It neither reboots nor stores the choice; the caller acts on it.
#pragma once

#include "auxio/auxiodialog.h"

#define IDD_RECOVER_REBOOT 1
#define IDC_RECOVER_REBOOT_TEXT 1000
#define IDC_REBOOT_DISCARD 1001
#define IDC_HELPBUTTON_RECOVER_REBOOT 1002

class CRecoverRebootDlg : public CAuxioDialog {
 public:
  explicit CRecoverRebootDlg(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnRebootdiscard();
  afx_msg void OnHelpbuttonRecoverReboot();
  // F1: the context help; always handled.
  BOOL OnHelpInfo();
  DECLARE_MESSAGE_MAP()
};
