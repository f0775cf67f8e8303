/*
 * Shows an output value beside an input value with its unit and lets the user change the input.
 * The constructor keeps the values and texts, OnInitDialog puts them into the controls, and OnOK
 * takes the input back into m_fInputValue, which changes only there.
 */
#include "workbench/calibration/setcaldlg.h"

#include <cstdlib>

#include "bedrock/versiontext.h"
#include "workbench/framework/workbenchmodule.h"

BEGIN_MESSAGE_MAP(CSetCalDialog, CDialog)
  ON_BN_CLICKED(IDC_SETCAL_HELP, OnHelpbutton)
END_MESSAGE_MAP()

CSetCalDialog::CSetCalDialog(CWnd* parent, float outputValue, float inputValue, LPCSTR unitName, LPCSTR inputLabel,
                             LPCSTR outputLabel, LPCSTR title)
    : CDialog(IDD_SETCAL, parent),
      m_fOutputValue(outputValue),
      m_fInputValue(inputValue),
      m_strUnitName(unitName ? unitName : ""),
      m_strInputLabel(inputLabel ? inputLabel : ""),
      m_strOutputLabel(outputLabel ? outputLabel : ""),
      m_strTitle(title ? title : "") {}

CSetCalDialog::~CSetCalDialog() = default;

BOOL CSetCalDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  SetWindowText(m_strTitle);
  CString text;
  SetDlgItemText(IDC_SETCAL_OUT_LABEL, m_strOutputLabel);
  text.Format("%.2f", m_fOutputValue);
  SetDlgItemText(IDC_SETCAL_OUT_VALUE, text);
  SetDlgItemText(IDC_SETCAL_IN_LABEL, m_strInputLabel);
  // Kept so that OnOK can tell an edited text from an untouched one: 1.234 is shown as "1.23" and
  // stays 1.234 unless the text changes.
  m_strShownInput.Format("%.2f", m_fInputValue);
  SetDlgItemText(IDC_SETCAL_IN_VALUE, m_strShownInput);
  SetDlgItemText(IDC_SETCAL_UNIT, m_strUnitName);
  return TRUE;
}

void CSetCalDialog::OnOK() {
  // Holds 19 characters and the terminator; longer input is cut off.
  char text[20] = {};
  GetDlgItemText(IDC_SETCAL_IN_VALUE, text, sizeof text);
  // The value is shown with two decimals: a text left as shown keeps the value given, finer than that.
  if (m_strShownInput != text) m_fInputValue = static_cast<float>(std::atof(text));
  EndDialog(IDOK);
}

// Ends with 0 instead of IDOK and leaves the input value as it was.
void CSetCalDialog::OnCancel() { EndDialog(0); }

void CSetCalDialog::OnHelpbutton() {
  HelpFunction(WorkbenchGetLibInstance(),
               m_nMode == kHighPoint ? "WORKBENCH_IDD_SETPOINT_HIGH" : "WORKBENCH_IDD_SETPOINT_LOW");
}
