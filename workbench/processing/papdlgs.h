// The PAP pressure popups: small caption-less dialogs in which the user types the pressure of a PAP event,
// one CPAP value (CCPapDlg) or the two values of a bilevel setting (CBilevelDlg). The review program's PAP
// event editor opens them over the trace view.
//
// A value must be a whole number or a half (10, 10.5, 11, ...), at most 99.5, and written with digits and
// one decimal point. The text is stored as typed in the event's properties "Low Value" and "HighValue", and
// the event is renamed after its "Name" property and the values. Nothing is written to the event before
// every check has passed; a read-only popup can only be cancelled. Both popups end as cancelled on the
// private close message WM_USER + 197, on "X" and on Escape.
#pragma once

#include "platform/ui/dialog.h"

class CStatusItem;

#define IDD_CPAP_DLG 5271
#define IDD_BILEVEL_DLG 5272
#define IDC_CPAP_VALUE 1000
#define IDC_BILEVEL_FIRST 1000
#define IDC_BILEVEL_SECOND 1001

class CCPapDlg : public CDialog {
 public:
  // The event must not be null (reported, source "CPAPDLG"); it stays the caller's. DoModal answers IDOK
  // when the event was changed.
  CCPapDlg(CStatusItem* item, int readOnly, CWnd* parent);
  BOOL OnInitDialog() override;

 protected:
  void OnOK() override;
  afx_msg LRESULT OnPrivateClose(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  CStatusItem* m_pItem;
  int m_bReadOnly;
};

class CBilevelDlg : public CDialog {
 public:
  // The event must not be null (reported, source "BILEVELDLG"); it stays the caller's. DoModal answers
  // IDOK when the event was changed.
  CBilevelDlg(CStatusItem* item, int readOnly, CWnd* parent);
  BOOL OnInitDialog() override;

 protected:
  void OnOK() override;
  afx_msg LRESULT OnPrivateClose(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  CStatusItem* m_pItem;
  int m_bReadOnly;
};
