// "Frequenzgang": the properties of one filter item (class, type, order, two cut-offs) above the filter's
// amplitude response. The filter set editor opens it for the item being edited. The response window is
// made when the dialog opens and destroyed when it closes, whichever way.
#pragma once

#include "platform/ui/dialog.h"

class CFrqRspWnd;

#define IDC_FRQRSP_PROPERTIES 23700
#define IDC_FRQRSP_CLASS 23702
#define IDC_FRQRSP_TYPE 23704
#define IDC_FRQRSP_ORDER 23706
#define IDC_FRQRSP_CUTOFF1 23708
#define IDC_FRQRSP_CUTOFF2 23710
#define IDC_FRQRSP_FRAME 23712

class CFrqResponseDlg : public CDialog {
 public:
  enum { IDD = 16629 };

  CFrqResponseDlg(CString filterClass, CString type, unsigned order, unsigned samplingFrequency, float cutOff1,
                  float cutOff2, CWnd* parent = nullptr);
  ~CFrqResponseDlg() override;

  // The response window while the dialog is open (null before and after).
  CFrqRspWnd* GetResponseWnd() const { return m_pResponse; }

 protected:
  // The first time the data are shown: makes the response window in the captionless group box and fills in
  // the properties; "Sperrf.2:" stays disabled with its template text for a low or high pass.
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CString m_class;
  CString m_type;
  unsigned m_order;
  unsigned m_fs;
  float m_cutOff1;
  float m_cutOff2;
  CString m_classText;
  CString m_typeText;
  CString m_orderText;
  CString m_cutOff1Text;
  CString m_cutOff2Text;
  CFrqRspWnd* m_pResponse = nullptr;
};
