// Two small dialogs about one catalogued recording. CFileReadStatusDialog ("Bearbeitungsstatus") shows and
// changes whether the recording was read and to which staff member it is assigned, writes the change into
// its FileInfo row under the row's edit lock, audits it and announces it. CDeleteFileDialog (template
// 16403) asks whether a recording is to be deleted and whether its reports and statistics go with it.
#pragma once

#include "archivist/catalog/records/fileinfo.h"
#include "archivist/staff/staffcombo.h"
#include "archivist/storage/archivistdialog.h"
#include "platform/ui/control.h"
#include "platform/ui/msgmap.h"

class CKorvantaDatabase;

class CFileReadStatusDialog : public CArchivistDialog {
 public:
  static constexpr UINT IDD = 16380;
  static constexpr int IDC_READ = 22296;
  static constexpr int IDC_STAFFLIST = 21823;
  // The catalogue action that allows changing a file's properties.
  static constexpr UINT kEditFilePropertyAction = 35;

  explicit CFileReadStatusDialog(CWnd* parent = nullptr);
  ~CFileReadStatusDialog() override;

  // Shows the recording of that object id (catalogue: not null) and writes what the user confirms. The
  // result of the row's update: non-zero when the row was written; 0 when nothing was written (unknown id,
  // Cancel, read-only use, a row locked by another session). The audit entry is written only with the row.
  // "DB_FORCEREAD" is announced in every case.
  int Open(CKorvantaDatabase* catalogue, LPCSTR fileId);

 protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnCbnSelchangeStafflist();
  afx_msg void OnBnClickedRead();
  DECLARE_MESSAGE_MAP()

 private:
  void UpdateOk();

  CButton m_btnRead;
  CComboBoxStaff m_staffList;
  CButton m_btnOk;
  CKorvantaDatabase* m_pDatabase = nullptr;
  CFileInfoSet* m_pFileSet = nullptr;
  CFileInfo m_fileInfo;
  int m_bReadOnly = 0;
  int m_nInitialStaff = -1;
  int m_bInitialRead = 0;
  int m_bStaffChanged = 0;
  int m_bReadChanged = 0;
};

class CDeleteFileDialog : public CArchivistDialog {
 public:
  static constexpr UINT IDD = 16403;
  static constexpr int IDC_DELETE_REPORTS = 21843;

  explicit CDeleteFileDialog(CWnd* parent = nullptr);

  // The check box's state when the dialog ended; 1 when it was never shown or not changed.
  int CanDeleteReportsAndStatistics() const { return m_bDeleteReports; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;

 private:
  int m_bDeleteReports = 1;
};
