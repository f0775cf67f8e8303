// CLogonDlg: asks for an account to log on with: user name, password and domain, the domain chosen from the
// domains and workgroups the network reports plus this computer. It only collects the texts; the caller
// logs on with them. The password lives only in the edit and in this object, and is wiped when the object
// goes.
#pragma once

#include "commons/commonsmodule.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/base/identity.h"
#include "platform/ui/control.h"
#include "platform/ui/msgmap.h"

class CLogonDlg : public CCommonsDialog {
  DECLARE_DYNAMIC(CLogonDlg)
 public:
  // Each text may be null. With no domain, the dialog proposes the current account's user name and domain.
  CLogonDlg(LPCSTR title = nullptr, LPCSTR prompt = nullptr, LPCSTR userName = nullptr, LPCSTR domain = nullptr,
            CWnd* parent = nullptr);
  ~CLogonDlg() override;

  // The texts as the last confirmed dialog left them.
  CString GetUserName() const { return m_strUserName; }
  CString GetPassword() const { return m_strPassword; }
  CString GetDomain() const { return m_strDomain; }
  // 1 when the domain is this computer's name (without regard to case).
  int IsDomainLocalComputer() const;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // OK only with a user name and a domain that are not blank.
  afx_msg void OnEnableOK();
  DECLARE_MESSAGE_MAP()

 private:
  // Appends the domains and workgroups under the container (null: the whole network), depth first.
  void EnumDomains(LPNETRESOURCE container, CStringArray& list);
  CString SelectedDomain() const;

  CEdit m_editUserName;
  CEdit m_editPassword;
  CComboBox m_comboDomain;
  CWnd m_staticPrompt;
  CString m_strUserName;
  CString m_strPassword;
  CString m_strDomain;
  CString m_strTitle;
  CString m_strPrompt;
  bool m_bFilled = false;
};
