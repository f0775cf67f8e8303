// The dialogs that maintain the storage device list ("Storage.Ini", CStorageDevices).
//
// CStorageDevDlg ("Quilmara Pfadliste") shows the list with buttons to add, edit and delete entries; OK
// writes the list back (every jukebox flag 0, "Updated" 1), Cancel writes nothing. CStorageDevEditDlg
// ("Quilmara Pfad bearbeiten") edits one entry: a drive, kept as its drive part (E:), or a share, kept as
// \\server\share.
#pragma once

#include <memory>

#include "archivist/storage/archivistdialog.h"
#include "platform/base/cstring.h"
#include "platform/ui/control.h"

class CStorageDevices;

#define IDD_STORAGEDEVICE 16503
#define IDD_STORAGEDEVEDIT 16517
#define IDC_STORAGEDEV_ADD 22038
#define IDC_STORAGEDEV_BROWSE 22039
#define IDC_STORAGEDEV_DELETE 22040
#define IDC_STORAGEDEV_EDIT 22041
#define IDC_STORAGEDEV_PATH 22043
#define IDC_STORAGEDEV_LIST 22044
#define IDC_STORAGEDEV_HELP 22035

class CStorageDevDlg : public CArchivistDialog {
 public:
  explicit CStorageDevDlg(CWnd* parent = nullptr);
  ~CStorageDevDlg() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnAdd();
  afx_msg void OnEdit();
  afx_msg void OnDelete();
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  DECLARE_MESSAGE_MAP()

 private:
  CButton m_btnHelp;
  CListBox m_listDevices;
  // Read when the dialog shows; written and dropped when OK saves the lines.
  std::unique_ptr<CStorageDevices> m_pDevices;
};

class CStorageDevEditDlg : public CArchivistDialog {
 public:
  explicit CStorageDevEditDlg(CWnd* parent = nullptr);

  // Shows the entry; on OK the accepted entry replaces it and the result is 1, on Cancel 0.
  int EditPath(CString& entry);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnOK() override;
  afx_msg void OnBrowse();
  afx_msg void OnHelpbutton();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  DECLARE_MESSAGE_MAP()

 private:
  CButton m_btnHelp;
  CEdit m_editPath;
  CString m_strEntry;
};
