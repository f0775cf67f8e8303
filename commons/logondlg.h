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

class CDialog;

// The account fields of a dialog that asks for an account: a user name edit, a password edit and a domain
// combo box listing the network's domains and workgroups and this computer. The dialogs that ask for an
// account hold one and pass their data exchange and their OK check on to it. The password is wiped when
// the object goes.
class CLogonFields {
 public:
  // Each text may be null. With no domain, the current account's user name and domain are proposed.
  CLogonFields(int userEdit, int passwordEdit, int domainCombo, LPCSTR userName, LPCSTR domain);
  ~CLogonFields();
  CLogonFields(const CLogonFields&) = delete;
  CLogonFields& operator=(const CLogonFields&) = delete;

  // Towards the controls: binds them and, the first time in each run of the dialog, fills the domains, selects the first entry and
  // then the first that begins with the domain (without regard to case), and checks OK; true then. Back: the
  // user name, the password and the domain (the selected entry, else the typed text).
  bool Exchange(CDialog& dialog, CDataExchange* pDX);
  // OK only with a user name and a domain that are not blank.
  void EnableOK(CDialog& dialog);

  const CString& UserName() const { return m_strUserName; }
  const CString& Password() const { return m_strPassword; }
  const CString& Domain() const { return m_strDomain; }
  // 1 when the domain is this computer's name (without regard to case).
  int IsDomainLocalComputer() const;

 private:
  // Appends the domains and workgroups under the container (null: the whole network), depth first.
  void EnumDomains(LPNETRESOURCE container, CStringArray& list);
  CString SelectedDomain() const;

  int m_nUserEdit;
  int m_nPasswordEdit;
  int m_nDomainCombo;
  CEdit m_editUserName;
  CEdit m_editPassword;
  CComboBox m_comboDomain;
  CString m_strUserName;
  CString m_strPassword;
  CString m_strDomain;
  char m_szComputerName[256] = {};
  bool m_bFilled = false;
};

class CLogonDlg : public CCommonsDialog {
  DECLARE_DYNAMIC(CLogonDlg)
 public:
  // Each text may be null. With no domain, the dialog proposes the current account's user name and domain.
  CLogonDlg(LPCSTR title = nullptr, LPCSTR prompt = nullptr, LPCSTR userName = nullptr, LPCSTR domain = nullptr,
            CWnd* parent = nullptr);
  ~CLogonDlg() override;

  // The texts as the last confirmed dialog left them.
  CString GetUserName() const { return m_fields.UserName(); }
  CString GetPassword() const { return m_fields.Password(); }
  CString GetDomain() const { return m_fields.Domain(); }
  // 1 when the domain is this computer's name (without regard to case).
  int IsDomainLocalComputer() const { return m_fields.IsDomainLocalComputer(); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // OK only with a user name and a domain that are not blank.
  afx_msg void OnEnableOK();
  DECLARE_MESSAGE_MAP()

 private:
  CLogonFields m_fields;
  CWnd m_staticPrompt;
  CString m_strTitle;
  CString m_strPrompt;
};
