// The name and type of a new display filter, asked by the filter set editor. The type list offers the low
// and the high pass, sorted, the first chosen; the name takes at most 16 characters.
#pragma once

#include "platform/ui/control.h"
#include "platform/ui/dialog.h"

#define IDC_NEWFILTER_NAME 24131
#define IDC_NEWFILTER_TYPE 24132

class CNewFilterDlg : public CDialog {
 public:
  enum { IDD = 16616 };
  static constexpr int kMaxName = 16;

  // The second text is not shown; the name is limited to 16 characters whatever maxLength says.
  CNewFilterDlg(CWnd* parent, const char* caption, const char* secondText, const char* initialName,
                unsigned maxLength);

  const char* GetValue() const { return m_strValue.GetString(); }
  CString GetFilterType() const { return m_strType; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  afx_msg void OnSelchangeFilterType();
  DECLARE_MESSAGE_MAP()

 private:
  CString m_strValue;
  CString m_strType;
  CString m_strCaption;
  CComboBox m_cbType;
};
