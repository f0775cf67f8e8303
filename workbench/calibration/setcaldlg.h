// CSetCalDialog: the small dialog (16520) of the automatic calibration in which the operator types the
// physical value of the low or the high calibration point for the voltage under the trace window's cursor.
// The voltage is shown read-only; the typed value is read back after IDOK (a text that is no number gives 0).
#pragma once

#include "platform/base/cstring.h"
#include "platform/ui/dialog.h"
#include "platform/ui/msgmap.h"

#define IDD_SETCAL 16520
#define IDC_SETCAL_OUT_LABEL 22057
#define IDC_SETCAL_OUT_VALUE 20029
#define IDC_SETCAL_IN_LABEL 20025
#define IDC_SETCAL_IN_VALUE 20030
#define IDC_SETCAL_UNIT 20031
#define IDC_SETCAL_HELP 20028

class CSetCalDialog : public CDialog {
 public:
  // The modes: the high point and the low point (they choose the help topic).
  enum { kHighPoint = 1, kLowPoint = 2 };

  CSetCalDialog(CWnd* parent, float outputValue, float inputValue, LPCSTR unitName, LPCSTR inputLabel,
                LPCSTR outputLabel, LPCSTR title);
  ~CSetCalDialog() override;

  void SetMode(int mode) { m_nMode = mode; }
  float GetInputValue() const { return m_fInputValue; }

 protected:
  BOOL OnInitDialog() override;
  // Takes the leading number of the value field (at most 19 characters), unless the field still shows the
  // value given, and ends with IDOK.
  void OnOK() override;
  // Ends with 0.
  void OnCancel() override;
  afx_msg void OnHelpbutton();
  DECLARE_MESSAGE_MAP()

 private:
  float m_fOutputValue = 0.0f;
  float m_fInputValue = 0.0f;
  CString m_strUnitName;
  CString m_strInputLabel;
  CString m_strOutputLabel;
  CString m_strTitle;
  // The value's text as shown at the start.
  CString m_strShownInput;
  int m_nMode = kHighPoint;
};
