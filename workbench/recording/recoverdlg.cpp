/*
 * Shows the problem text that the caller stored beforehand, and closes with the control ID of the
 * pressed button as the DoModal result, so the caller can tell recovering now from postponing.
 */
#include "workbench/recording/recoverdlg.h"

#include "bedrock/versiontext.h"
#include "workbench/framework/workbenchmodule.h"

namespace {
constexpr UINT kExplanation = 22222;
}

BEGIN_MESSAGE_MAP(CRecoverDlg, CDialog)
  ON_BN_CLICKED(IDC_RECOVER_NOW, OnRecover)
  ON_BN_CLICKED(IDC_RECOVER_POSTPONE, OnPostpone)
  ON_BN_CLICKED(IDC_RECOVER_HELP, OnHelpbuttonRecover)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CRecoverDlg::CRecoverDlg(CWnd* pParent) : CDialog(IDD, pParent) {}

void CRecoverDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_RECOVER_PROBLEMS, m_problemBox);
}

BOOL CRecoverDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(IDC_RECOVER_INFO, KvtLoadString(kExplanation));
  // The base OnInitDialog runs DoDataExchange, which attaches m_problemBox to its control; the
  // text can be set only after that.
  m_problemBox.SetWindowText(m_strProblemText);
  return TRUE;
}

void CRecoverDlg::OnRecover() { EndDialog(IDC_RECOVER_NOW); }

void CRecoverDlg::OnPostpone() { EndDialog(IDC_RECOVER_POSTPONE); }

void CRecoverDlg::OnHelpbuttonRecover() { HelpFunction(WorkbenchGetLibInstance(), "WORKBENCH_IDD_RECOVER"); }

BOOL CRecoverDlg::OnHelpInfo(HELPINFO*) {
  OnHelpbuttonRecover();
  return TRUE;
}
