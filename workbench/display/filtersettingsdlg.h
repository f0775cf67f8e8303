// "Filterdefinition": one item of a display filter (the traces' sampling frequency it applies to, its class,
// order and cut-off), added to or edited in the filter set editor. The owner fills the public texts, the
// cut-off and one of the two flags before DoModal and reads them back after OK. OK checks that the item can
// be designed (the cut-off within the band, a FIR order that fits the cut-off) and otherwise names what to
// change and keeps the dialog open.
#pragma once

#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

#define IDC_FLTSET_NAME 24121
#define IDC_FLTSET_TYPE 24122
#define IDC_FLTSET_FREQUENCY 24123
#define IDC_FLTSET_CLASS 24124
#define IDC_FLTSET_ORDER 24125
#define IDC_FLTSET_CUTOFF 24126
#define IDC_FLTSET_HELP 24127

class CFilterSettingsDlg : public CDialog {
 public:
  enum { IDD = 16609 };

  // The type name and the filter name are shown read-only; the base frequency is preselected for a new item.
  CFilterSettingsDlg(unsigned baseFrequency, CString typeName, CString filterName, CWnd* parent = nullptr);

  float m_fCutOff = 0;       // exchanged with "Frequenz abschneiden:"
  CString m_strFrequency;    // the sampling frequency chosen (empty: none)
  CString m_strClass;        // "IIR", "FIR" or, with none chosen, the name of class 0
  CString m_strOrder;        // the order chosen (empty: none)
  CString m_strType;         // the filter's type name
  CString m_strName;         // the filter's name
  CString m_strCutOffText;   // the cut-off as typed, read on OK
  int m_bAdd = 0;
  int m_bEdit = 0;
  unsigned m_nBaseFrequency;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnSelEndOkFilterClass();
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* pHelpInfo);
  DECLARE_MESSAGE_MAP()

 private:
  // The orders offered for the class text: 1 to 10 for "IIR", the odd numbers 1 to 63 for "FIR"; none
  // selected. Another text leaves the list as it is.
  void FillOrders(const CString& filterClass);
  // The message box of a refused item: its text, the caption of adding or editing, OK only.
  void Refuse(const CString& text);
  // The selected entry's text, or the fallback when none is selected.
  static CString Chosen(CComboBox& list, const CString& none);

  CComboBox m_cbFrequency;
  CComboBox m_cbClass;
  CComboBox m_cbOrder;
};
