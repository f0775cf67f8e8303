#include "workbench/processing/editpropertydlg.h"

CEditPropertyDlg::CEditPropertyDlg(const char* key, const char* value, int flag, CWnd* parent)
    : CDialog(IDD_EDIT_PROPERTY_DLG, parent), m_strKey(key), m_strValue(value), m_nFlag(flag) {}

BOOL CEditPropertyDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(IDC_PROPERTY_KEY, m_strKey);
  SetDlgItemText(IDC_PROPERTY_VALUE, m_strValue);
  return TRUE;
}

void CEditPropertyDlg::OnOK() {
  // The texts are read back from the controls, so the caller gets what was shown.
  GetDlgItemText(IDC_PROPERTY_KEY, m_strKey);
  GetDlgItemText(IDC_PROPERTY_VALUE, m_strValue);
  CDialog::OnOK();
}
