/*
 * Loads the row of one recording, lets the user change its status and staff member in a modal
 * dialog and writes the row back. Open drives the sequence, and m_fileInfo carries the values:
 * DoDataExchange fills the controls from it and, on OK, stores them back, so Open can write the
 * row after the window is gone. The change handlers compare the controls with the state noted in
 * OnInitDialog to decide whether OK is enabled. The second dialog only exchanges one check box
 * with a flag.
 */
#include "archivist/storage/readstatusdlg.h"

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/rights/permissions.h"
#include "archivist/storage/archivistmodule.h"
#include "commons/commonsutil.h"

namespace {

constexpr UINT kAuditText = 22425;
constexpr UINT kReadOnlyCaption = 23371;
constexpr UINT kMobileReadOnlyCaption = 23372;
constexpr UINT kRead = 1;
constexpr UINT kNotRead = 2;

}  // namespace

BEGIN_MESSAGE_MAP(CFileReadStatusDialog, CArchivistDialog)
  ON_CBN_SELCHANGE(CFileReadStatusDialog::IDC_STAFFLIST, OnCbnSelchangeStafflist)
  ON_BN_CLICKED(CFileReadStatusDialog::IDC_READ, OnBnClickedRead)
END_MESSAGE_MAP()

CFileReadStatusDialog::CFileReadStatusDialog(CWnd* parent) : CArchivistDialog(IDD, parent) {}

CFileReadStatusDialog::~CFileReadStatusDialog() { delete m_pFileSet; }

int CFileReadStatusDialog::Open(CKorvantaDatabase* catalogue, LPCSTR fileId) {
  m_pDatabase = catalogue;
  const CPermissions* rights = catalogue ? catalogue->GetPermissionObj() : nullptr;
  // The && binds before the ?:, so a catalogue without a permission object counts as read-only,
  // just like a refused right.
  m_bReadOnly = rights && rights->CanPermitDbAction(kEditFilePropertyAction) ? 0 : 1;

  int result = 0;
  delete m_pFileSet;
  m_pFileSet = new CFileInfoSet(catalogue);
  // The id travels as the value for the "?" and not as part of the filter text; a null id is
  // searched for as empty text.
  m_pFileSet->SetFilter(CString("[") + CInfoSet::GetFieldNameDbObjId() + "] = ?", {Ado::Value(fileId ? fileId : "")});
  if (catalogue && m_pFileSet->OpenSet()) {
    if (m_pFileSet->IsCurSelValid(0)) {
      // Has to come before DoModal, because the controls are filled from m_fileInfo while the
      // dialog starts.
      m_pFileSet->Retrieve(&m_fileInfo);
      const INT_PTR answer = DoModal();
      // The audit log records only a change that was made: a refused lock or row writes no entry.
      if (!m_bReadOnly && answer == IDOK && m_pFileSet->LockEdit(1)) {
        // The edit lock is taken only after the dialog has closed, so the row is not locked while
        // the user decides. It is released before the result is examined, whether the update
        // worked or not.
        result = m_pFileSet->Update(&m_fileInfo);
        m_pFileSet->UnlockEdit();
        if (result) {
          CString audit;
          audit.Format(ArchivistLoadString(kAuditText), KvtGetReadStatusName(m_fileInfo.GetReadStatus()),
                       m_fileInfo.GetFileDescription(), m_fileInfo.GetDbObjId());
          catalogue->AuditLog(audit);
        }
      }
    }
    m_pFileSet->Close();
  }
  // Announced whatever became of the dialog: the readers refresh their lists either way.
  CKorvantaDatabase::BroadcastForceRead();
  delete m_pFileSet;
  // Set to null so that the destructor does not delete the set a second time.
  m_pFileSet = nullptr;
  return result;
}

void CFileReadStatusDialog::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_READ, m_btnRead);
  DDX_Control(pDX, IDC_STAFFLIST, m_staffList);
  DDX_Control(pDX, IDOK, m_btnOk);
  if (!pDX->m_bSaveAndValidate) {
    // The list must be loaded before a staff member can be selected in it.
    m_staffList.Load(m_pDatabase, 0, 1, 0, 1, 0);
    m_staffList.SelectStaff(m_fileInfo.GetDbPhysicianId());
    m_btnRead.SetCheck(m_fileInfo.GetReadStatus() == kRead ? BST_CHECKED : BST_UNCHECKED);
  } else {
    m_fileInfo.SetDbPhysicianId(m_staffList.GetCurSelStaffDbObjId());
    // Any status but 1 is shown unchecked and stored as 2 on OK: a row with status 0 comes back
    // with 2 even when only the staff member was changed.
    m_fileInfo.SetReadStatus(m_btnRead.GetCheck() == BST_CHECKED ? kRead : kNotRead);
  }
}

BOOL CFileReadStatusDialog::OnInitDialog() {
  CArchivistDialog::OnInitDialog();
  CString caption;
  GetWindowText(caption);
  // Tested before the missing right, so the caption gets one addition, never both.
  if (!m_pFileSet || !m_pFileSet->CanEdit()) {
    SetWindowText(caption + " " + ArchivistLoadString(kMobileReadOnlyCaption));
    m_staffList.EnableWindow(FALSE);
    m_btnRead.EnableWindow(FALSE);
  } else if (m_bReadOnly) {
    SetWindowText(caption + " " + ArchivistLoadString(kReadOnlyCaption));
    m_staffList.EnableWindow(FALSE);
    m_btnRead.EnableWindow(FALSE);
    m_btnOk.EnableWindow(FALSE);
  }
  // Taken after the base class has filled the controls; read earlier, the starting values would be
  // those of empty controls.
  m_nInitialStaff = m_staffList.GetCurSel();
  m_bInitialRead = m_btnRead.GetCheck() == BST_CHECKED ? 1 : 0;
  m_bStaffChanged = 0;
  m_bReadChanged = 0;
  return TRUE;
}

void CFileReadStatusDialog::OnCbnSelchangeStafflist() {
  // Compared with the start, not with the last choice: from row 3 to row 5 sets the flag, and
  // going back to row 3 clears it and can disable OK again.
  m_bStaffChanged = m_staffList.GetCurSel() != m_nInitialStaff ? 1 : 0;
  UpdateOk();
}

void CFileReadStatusDialog::OnBnClickedRead() {
  m_bReadChanged = (m_btnRead.GetCheck() == BST_CHECKED ? 1 : 0) != m_bInitialRead ? 1 : 0;
  UpdateOk();
}

void CFileReadStatusDialog::UpdateOk() { m_btnOk.EnableWindow(m_bStaffChanged || m_bReadChanged); }

CDeleteFileDialog::CDeleteFileDialog(CWnd* parent) : CArchivistDialog(IDD, parent) {}

void CDeleteFileDialog::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  // Works in both directions: m_bDeleteReports starts at 1, so the box opens checked, and OK
  // stores 0 if the user has cleared it.
  DDX_Check(pDX, IDC_DELETE_REPORTS, m_bDeleteReports);
}
