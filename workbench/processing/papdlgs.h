// The PAP pressure popups: small caption-less dialogs in which the user types the pressure of a PAP event,
// one CPAP value (CCPapDlg) or the two values of a bilevel setting (CBilevelDlg). The review program's PAP
// event editor opens them over the trace view.
//
// A value must be a whole number or a half (10, 10.5, 11, ...), at most 99.5, and written with digits and
// one decimal point. The text is stored as typed in the event's properties "Low Value" and "HighValue", and
// the event is renamed after its "Name" property and the values. Nothing is written to the event before
// every check has passed; a read-only popup can only be cancelled. Both popups end as cancelled on the
// private close message WM_USER + 197, on "X" and on Escape. DoModal answers IDOK when the event was
// changed.
#pragma once

#include "platform/ui/dialog.h"

class CStatusItem;

#define IDD_CPAP_DLG 5271
#define IDD_BILEVEL_DLG 5272
#define IDC_CPAP_VALUE 1000
#define IDC_BILEVEL_FIRST 1000
#define IDC_BILEVEL_SECOND 1001

// What both popups share: the event (the caller's), the read-only flag and the ways they end.
class CPapValueDlg : public CDialog {
 protected:
  // A null event is reported with the source name given.
  CPapValueDlg(UINT templateId, CStatusItem* item, int readOnly, CWnd* parent, const char* source);

  // Fills the value edit from the event's property, limited to 4 characters, read-only when the popup is.
  void PrepareEdit(int id, const char* property);
  // The checks and the change of the event, once the popup may change it.
  virtual void Store() = 0;
  // OK (Enter): a read-only popup ends as cancelled; otherwise Store decides.
  void OnOK() override;
  afx_msg LRESULT OnPrivateClose(WPARAM, LPARAM);

  CStatusItem* m_pItem;
  int m_bReadOnly;

  DECLARE_MESSAGE_MAP()
};

class CCPapDlg : public CPapValueDlg {
 public:
  // The event must not be null (reported, source "CPAPDLG").
  CCPapDlg(CStatusItem* item, int readOnly, CWnd* parent);
  BOOL OnInitDialog() override;

 protected:
  void Store() override;
};

class CBilevelDlg : public CPapValueDlg {
 public:
  // The event must not be null (reported, source "BILEVELDLG").
  CBilevelDlg(CStatusItem* item, int readOnly, CWnd* parent);
  BOOL OnInitDialog() override;

 protected:
  void Store() override;
};
