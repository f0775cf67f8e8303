// CWinLogonDlg: asks for a Windows account (user name, password, and the domain or this computer to log on
// to) and only collects the three texts; the report editor logs on with them (CPermissions::
// LogonAndImpersonate). The domains are those the network reports, plus this computer. The password lives
// only in the edit and in this object, and is wiped when the object goes.
#pragma once

#include "archivist/storage/archivistdialog.h"
#include "commons/logondlg.h"
#include "platform/ui/msgmap.h"

class CWinLogonDlg : public CArchivistDialog {
 public:
  // Each text may be null. Without a domain the current account's domain and user name are proposed; a
  // caption that is not blank replaces the title (trimmed).
  CWinLogonDlg(LPCSTR caption = nullptr, LPCSTR userName = nullptr, LPCSTR domain = nullptr, CWnd* parent = nullptr);
  ~CWinLogonDlg() override;

  // The texts as the last confirmed dialog left them.
  CString GetUserName() const { return m_fields.UserName(); }
  CString GetPassword() const { return m_fields.Password(); }
  CString GetDomain() const { return m_fields.Domain(); }
  // Non-zero when the chosen domain is this computer's name (without regard to case).
  int IsDomainLocalComputer() const { return m_fields.IsDomainLocalComputer(); }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  // OK only with a user name and a domain that are not blank.
  afx_msg void OnEnableOK();
  DECLARE_MESSAGE_MAP()

 private:
  CLogonFields m_fields;
  CString m_strCaption;
};
