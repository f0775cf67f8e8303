// CEditReportDialog ("Berichteigenschaften"): shows and edits a report's name and author, and locks or
// unlocks the report. A locked report is signed with the name of the person who locked it (chosen from the
// active staff, or the account that logs on for it when locking is by Windows log-on) and can no longer be
// renamed or given another author. Locking and unlocking follow the user's rights and go to the audit log.
//
// An editing dialog holds the report's row under the set's edit lock from DoModal until OK or Cancel; a
// read-only dialog takes no lock. Only the difference between the lock state at loading and at OK changes
// the report and is audited.
#pragma once

#include <memory>

#include "archivist/catalog/records/filereport.h"
#include "archivist/storage/archivistdialog.h"
#include "platform/ui/control.h"
#include "platform/ui/msgmap.h"

class CKorvantaDatabase;

#define IDD_EDITREPORT 16395
#define IDC_EDITREPORT_NAME 21808
#define IDC_EDITREPORT_TYPE 21809
#define IDC_EDITREPORT_DATE 21810
#define IDC_EDITREPORT_TIME 21811
#define IDC_EDITREPORT_AUTHOR 21812
#define IDC_EDITREPORT_AUTHORINFO 21813
#define IDC_EDITREPORT_UNLOCKED 23500
#define IDC_EDITREPORT_LOCKED 23501
#define IDC_EDITREPORT_CLOSEDBY 23502

class CEditReportDialog : public CArchivistDialog {
 public:
  enum { kActionNone = 0, kActionLock = 1, kActionUnlock = 2 };

  // database: open, not owned; reportId: the report's object id (both are preconditions).
  CEditReportDialog(CKorvantaDatabase* database, LPCSTR reportId, int readOnly, int lockByWinLogon, int unlockAllowed,
                    CWnd* parent = nullptr);
  ~CEditReportDialog() override;

  // Runs the dialog with the initial action (kActionLock or kActionUnlock run as if the radio button were
  // clicked once it shows); 1 when it ended with OK.
  int Open(int action);
  // -1 when the report is not found or (not read-only) its row cannot be locked for editing.
  INT_PTR DoModal() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnCloseReport();
  afx_msg void OnReopenReport();
  afx_msg void OnChange();
  afx_msg void OnSelChangeClosedBy();
  afx_msg void OnAuthorInfo();
  afx_msg void OnHelp();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  DECLARE_MESSAGE_MAP()

 private:
  // "<KEINE>" without author, else "<last name>, <first name>"; 1 when the text is not empty.
  int RetrieveAuthorName(CString& text);
  void LoadProperties();
  void FillClosedBy();
  CString TypeText() const;
  // The locker's name from a Windows log-on; 0 when the user cancelled or lacks the right.
  int LogonLocker(CString& locker);
  void RestoreRadioButtons();
  void ShowLocked(int locked);
  int CanPermit(UINT action) const;
  int IsAdministrator() const;
  void ReleaseRow();

  CEdit m_editName;
  CEdit m_editType;
  CEdit m_editDate;
  CEdit m_editTime;
  CEdit m_editAuthor;
  CButton m_btnAuthor;
  CButton m_btnOK;
  CButton m_btnCancel;
  CButton m_btnHelp;
  CButton m_rbUnlocked;
  CButton m_rbLocked;
  CComboBox m_cbClosedBy;
  CString m_strReportId;
  CString m_strAuthorId;
  std::unique_ptr<CFileReport> m_pReport;
  std::unique_ptr<CFileReportSet> m_pSet;
  CKorvantaDatabase* m_pDatabase;
  CString m_strLoadedName;
  CString m_strProfile;
  int m_bReadOnly;
  int m_nInitialAction = kActionNone;
  int m_bLockByWinLogon;
  int m_bUnlockAllowed;
  int m_bLocked = 0;
  int m_bLockedWhenLoaded = 0;
  int m_bLoaded = 0;
};
