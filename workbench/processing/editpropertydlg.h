// CEditPropertyDlg, "Eingenschaften einsehen": shows one property of a group or an event, its key and its
// value, read only.
#pragma once

#include "platform/base/cstring.h"
#include "platform/ui/dialog.h"

#define IDD_EDIT_PROPERTY_DLG 151
#define IDC_PROPERTY_KEY 1000
#define IDC_PROPERTY_VALUE 1001

class CEditPropertyDlg : public CDialog {
 public:
  // flag: kept as given (callers pass 1).
  CEditPropertyDlg(const char* key, const char* value, int flag, CWnd* parent);

  // After the dialog closed: the texts it showed.
  const char* GetKey() const { return m_strKey; }
  const char* GetValue() const { return m_strValue; }

  BOOL OnInitDialog() override;

 protected:
  void OnOK() override;

 private:
  CString m_strKey;
  CString m_strValue;
  [[maybe_unused]] int m_nFlag;  // kept as given; nothing here reads it
};
