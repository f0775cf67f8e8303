/*
 * Asks the user whether to reboot after a failed recording and hands the answer back as the
 * dialog's result. Each button ends in EndDialog with its own code, and F1 and the help button
 * open the same topic.
 */
#include "auxio/recoverrebootdlg.h"

#include "auxio/auxiomodule.h"
#include "bedrock/versiontext.h"
#include "platform/ui/msgmap.h"
#include "platform/ui/window.h"

namespace {

const UINT kWarningText = 23;
const UINT kConfirmText = 24;
const UINT kConfirmCaption = 25;
const char kHelpTopic[] = "AUXIO_IDD_RECOVER_REBOOT";

}  // namespace

BEGIN_MESSAGE_MAP(CRecoverRebootDlg, CAuxioDialog)
  ON_BN_CLICKED(IDC_REBOOT_DISCARD, OnRebootdiscard)
  ON_BN_CLICKED(IDC_HELPBUTTON_RECOVER_REBOOT, OnHelpbuttonRecoverReboot)
END_MESSAGE_MAP()

CRecoverRebootDlg::CRecoverRebootDlg(CWnd* parent) : CAuxioDialog(IDD_RECOVER_REBOOT, parent) {}

void CRecoverRebootDlg::DoDataExchange(CDataExchange* pDX) { CAuxioDialog::DoDataExchange(pDX); }

BOOL CRecoverRebootDlg::OnInitDialog() {
  CAuxioDialog::OnInitDialog();
  SetDlgItemText(IDC_RECOVER_REBOOT_TEXT, AuxioLoadString(kWarningText));
  return TRUE;
}

BOOL CRecoverRebootDlg::PreTranslateMessage(MSG* pMsg) {
  // Caught before the message is dispatched, so F1 works whichever control has the focus.
  if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1) return OnHelpInfo();
  return CAuxioDialog::PreTranslateMessage(pMsg);
}

void CRecoverRebootDlg::OnOK() {
  // Any answer but Yes leaves the dialog open for another choice.
  if (MessageBox(AuxioLoadString(kConfirmText), AuxioLoadString(kConfirmCaption), MB_YESNO | MB_ICONWARNING) == IDYES)
    EndDialog(IDOK);
}

// Cancelling with Ctrl held counts as the discard button; GetKeyState is negative while the key is
// down.
void CRecoverRebootDlg::OnCancel() { EndDialog(GetKeyState(VK_CONTROL) < 0 ? IDC_REBOOT_DISCARD : IDCANCEL); }

void CRecoverRebootDlg::OnRebootdiscard() { EndDialog(IDC_REBOOT_DISCARD); }

void CRecoverRebootDlg::OnHelpbuttonRecoverReboot() { HelpFunction(AuxioGetLibInstance(), kHelpTopic); }

BOOL CRecoverRebootDlg::OnHelpInfo() {
  HelpFunction(AuxioGetLibInstance(), kHelpTopic);
  return TRUE;
}
