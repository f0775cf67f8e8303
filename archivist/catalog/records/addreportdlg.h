// CAddReportDlg ("Bericht erstellen"): the user picks one of the report manager's templates, as far as the
// owner's filter admits it, and the author from the staff list; the catalogue object then creates the
// report. The last choices are kept in the user's application profile (section "AddReportDialog").
#pragma once

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/staff/staffcombo.h"
#include "archivist/storage/archivistdialog.h"
#include "platform/ui/control.h"
#include "platform/ui/msgmap.h"

struct IReportManager;

#define IDD_ADDREPORT 16398
#define IDC_ADDREPORT_TEMPLATE 22244
#define IDC_ADDREPORT_AUTHOR 22245
#define IDC_REPORT_HELP 22035
// Ends the dialog as Cancel does.
#define WM_ADDREPORT_CLOSE (WM_USER + 197)

class CAddReportDlg : public CArchivistDialog {
 public:
  // manager: not owned, must outlive the dialog. filterFlags: the owner's template filter. With
  // noOwnConnection the dialog opens no catalogue and lists the staff saved for work without one.
  CAddReportDlg(IReportManager* manager, DWORD filterFlags, int noOwnConnection, CWnd* parent = nullptr);
  ~CAddReportDlg() override;

  // -1 after string 23375 ("database not available") when the dialog's own catalogue does not open; else the
  // dialog's result.
  INT_PTR DoModal() override;
  // The chosen template's index in the manager's templates (-1 until OK, or when none was selected).
  LONG GetSelectedTemplateIdx() const { return m_nTemplateIndex; }
  CString GetAuthorDbObjectId() const { return m_strAuthorId; }

  // Whether a template of these flags is offered under the filter.
  static int IsTemplateAdmitted(DWORD filter, DWORD templateFlags);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnHelpButton();
  afx_msg BOOL OnHelpInfo(HELPINFO* info);
  afx_msg LRESULT OnCloseMsg(WPARAM, LPARAM);
  DECLARE_MESSAGE_MAP()

 private:
  // 1 when the manager's templates were enumerated, 0 when a call failed (the list keeps what it had).
  int FillTemplateComboBox();
  int FillAuthorComboBox();

  CComboBox m_cbTemplate;
  CComboBoxStaff m_cbAuthor;
  CButton m_btnOK;
  CButton m_btnCancel;
  CString m_strAuthorId;
  CString m_strProfile;
  CKorvantaDatabase m_db;
  IReportManager* m_pManager;
  DWORD m_dwFilter;
  LONG m_nTemplateIndex = -1;
  int m_bNoOwnConnection;
};
