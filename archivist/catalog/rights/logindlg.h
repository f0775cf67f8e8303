// CLoginDlg: connects this workstation to the share of another computer with a user name and password
// typed in. The catalogue object shows it when its server's data folder cannot be read; the new-volume
// dialog when a volume is to be made on a shared folder of a remote station. On OK it connects to the server
// part of the chosen share path and, when the path then opens for reading, hands the path back.
//
// The password lives only in the edit and for the connection attempt; it is wiped after it and never
// written to the log or shown.
#pragma once

#include "archivist/storage/archivistdialog.h"
#include "platform/base/coll_ob.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"

class CLoginDlg : public CArchivistDialog {
 public:
  // What the dialog explains, and whether the path list may be chosen from (mode 2 only).
  enum { kSqlServerLogon = 0, kRemoteVolume = 1, kFileAccess = 2 };

  // Paths: the share paths offered, each a UNC path ("\\server\share\...") shorter than MAX_PATH; chosenPath:
  // the caller's buffer of MAX_PATH characters, written only on OK. Each precondition is checked ("LoginDlg").
  CLoginDlg(const CStringArray& paths, char* chosenPath, int mode, CWnd* parent = nullptr);
  ~CLoginDlg() override;

  // IDOK: connected, and the buffer holds the chosen path without one trailing backslash. IDCANCEL: the
  // buffer is unchanged.
  using CArchivistDialog::DoModal;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  // Connects; stays open with a message on every failure.
  void OnOK() override;

 private:
  CComboBox m_comboPaths;
  CEdit m_editDomain;
  CEdit m_editUserName;
  CEdit m_editPassword;
  CWnd m_staticText;
  CStringArray m_paths;
  char* m_pszChosenPath;
  int m_nMode;
};
