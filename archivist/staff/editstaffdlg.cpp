/*
 * Runs the dialog that adds, edits or shows one staff member, with the member's texts held in
 * m_staff between the record set and the edits. AddNew, Edit and Show set m_bIdEditable and
 * m_bReadOnly and fill m_staff before DoModal, because DoDataExchange reads all three when the
 * dialog opens. While the user types, the change handlers keep OK and the other edits in step with
 * the staff id and the last name. OnOK checks a changed id against the catalogue; the row itself
 * is written only after DoModal has returned IDOK.
 */
#include "archivist/staff/editstaffdlg.h"

#include <memory>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/filereport.h"
#include "archivist/catalog/records/patient.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "platform/ui/app.h"

IMPLEMENT_DYNAMIC(CDlgEditStaff, CArchivistDialog)

namespace {

constexpr char kEditStaffDlgSource[] = "editstaffdlg";
constexpr char kEditStaffDlgHelpTopic[] = "ARCHIVIST_IDD_EDITSTAFF";
// Status texts as the catalogue stores them. AddNew writes this one and searches for the other,
// and the staff combo box lists only rows whose status equals its own copy of "Active", so
// changing it here alone would hide new members there.
constexpr char kEditStaffDlgActive[] = "Active";
constexpr char kInactive[] = "Inactive";
constexpr UINT kReadOnlyText = 23371;
constexpr UINT kDuplicateStaffId = 23178;
constexpr UINT kReactivateQuestion = 60067;

// "[<column>] = ?" with the value as the placeholder's.
void FilterOn(CInfoSet& set, LPCSTR column, LPCSTR value) {
  set.SetFilter(CString("[") + column + "] = ?", {Ado::Value(value ? value : "")});
}

// Whether a row of the set refers to the id in the column; a set that cannot be opened refers to nothing.
template <class Set>
bool IsReferredTo(CKorvantaDatabase* database, LPCSTR column, LPCSTR id) {
  Set set(database);
  FilterOn(set, column, id);
  if (!set.OpenSet()) return false;
  const bool referred = !set.IsEmpty(0);
  set.Close();
  return referred;
}

// A text as the catalogue keeps it (SetFieldAt trims both ends).
CString Stored(LPCSTR text) {
  CString stored = text ? text : "";
  stored.Trim();
  return stored;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgEditStaff, CArchivistDialog)
  ON_EN_CHANGE(staffdlg::kStaffId, OnModifyId)
  ON_EN_CHANGE(staffdlg::kLastName, OnModify)
  ON_EN_CHANGE(staffdlg::kFirstName, OnModify)
  ON_EN_CHANGE(staffdlg::kProfession, OnModify)
  ON_EN_CHANGE(staffdlg::kInstitute, OnModify)
  ON_EN_CHANGE(staffdlg::kPhone1, OnModify)
  ON_EN_CHANGE(staffdlg::kPhone2, OnModify)
  ON_EN_CHANGE(staffdlg::kFax, OnModify)
  ON_EN_CHANGE(staffdlg::kNetworkId, OnModify)
  ON_EN_CHANGE(staffdlg::kComment, OnModify)
  ON_BN_CLICKED(staffdlg::kHelp, OnHelpbutton)
  ON_WM_HELPINFO()
  ON_WM_PAINT()
END_MESSAGE_MAP()

CDlgEditStaff::CDlgEditStaff(CKorvantaDatabase* database, CWnd* parent, int keyboardMode)
    : CArchivistDialog(keyboardMode ? IDD_EDITSTAFF_KEYBOARD : IDD_EDITSTAFF, parent),
      m_pDatabase(database),
      m_bKeyboardMode(keyboardMode) {
  KVT_ASSERT(database && database->IsOpen(), kEditStaffDlgSource);
}

CDlgEditStaff::~CDlgEditStaff() {
  // The keyboard has a window only if the keyboard layout was opened; otherwise the handle is
  // null.
  if (m_keyboard.GetSafeHwnd()) m_keyboard.DestroyWindow();
}

BOOL CDlgEditStaff::OnInitDialog() {
  // The base class comes first: the data exchange it starts attaches the button and label members
  // that are coloured below.
  CArchivistDialog::OnInitDialog();
  if (m_bKeyboardMode) {
    staffdlg::PlaceWithKeyboard(*this, m_keyboard, 10);
    CDialogButton* const buttons[] = {&m_btnHelp, &m_btnOk, &m_btnCancel};
    staffdlg::ColourForKeyboard(buttons, 3, m_labels, staffdlg::kFieldCount);
  }
  return TRUE;
}

void CDlgEditStaff::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDOK, m_btnOk);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Control(pDX, staffdlg::kHelp, m_btnHelp);
  for (size_t i = 0; i < staffdlg::kFieldCount; ++i)
    DDX_Control(pDX, staffdlg::kFirstLabel + static_cast<int>(i), m_labels[i]);

  if (pDX->m_bSaveAndValidate) {
    for (const staffdlg::StaffField& field : staffdlg::kFields) {
      CString text;
      DDX_Text(pDX, field.id, text);
      (m_staff.*field.set)(text);
    }
    return;
  }

  if (m_bReadOnly) {
    CString caption;
    GetWindowText(caption);
    SetWindowText(caption + " " + ArchivistLoadString(kReadOnlyText));
  }
  for (const staffdlg::StaffField& field : staffdlg::kFields) {
    CString text = (m_staff.*field.get)();
    DDX_Text(pDX, field.id, text);
    // When loading, DDV_MaxChars sets the text limit of the edit that DDX_Text has just handled,
    // so it must follow directly.
    DDV_MaxChars(pDX, text, field.limit);
  }
  for (const staffdlg::StaffField& field : staffdlg::kFields) GetDlgItem(field.id)->EnableWindow(!m_bReadOnly);
  GetDlgItem(IDOK)->EnableWindow(!m_bReadOnly);
  // The order matters: OnModifyId enables the fields according to the id just loaded but leaves
  // the id edit alone, which then follows m_bIdEditable. A new member starts with an empty id, so
  // of the fields only the id edit is usable at first.
  if (!m_bReadOnly) {
    OnModifyId();
    GetDlgItem(staffdlg::kStaffId)->EnableWindow(m_bIdEditable);
  }
}

CString CDlgEditStaff::TypedStaffId() {
  CString id;
  GetDlgItemText(staffdlg::kStaffId, id);
  id.TrimLeft();
  return id;
}

bool CDlgEditStaff::HasLastName() {
  CString lastName;
  GetDlgItemText(staffdlg::kLastName, lastName);
  return !lastName.IsEmpty();
}

// Without an id no other field can be filled: clearing it disables the remaining edits and OK,
// while their texts stay as they are.
void CDlgEditStaff::OnModifyId() {
  const BOOL fields = !m_bReadOnly && !TypedStaffId().IsEmpty();
  GetDlgItem(IDOK)->EnableWindow(fields && HasLastName());
  for (const staffdlg::StaffField& field : staffdlg::kFields) {
    if (field.id != staffdlg::kStaffId) GetDlgItem(field.id)->EnableWindow(fields);
  }
}

void CDlgEditStaff::OnModify() {
  GetDlgItem(IDOK)->EnableWindow(!m_bReadOnly && !TypedStaffId().IsEmpty() && HasLastName());
}

void CDlgEditStaff::OnOK() {
  // The id is compared and looked up as the catalogue will keep it, so that blanks around a taken id do not
  // slip past the test.
  CString typed;
  GetDlgItemText(staffdlg::kStaffId, typed);
  const CString id = Stored(typed);
  // m_staff still holds the id from before the dialog, as the edits are transferred only by the
  // base class call below. An unchanged id is not looked up, since the search would find the
  // member's own row. The filter names no status, so an id held by an inactive member counts as
  // taken too.
  if (id != m_staff.GetStaffId()) {
    CStaffSet set(m_pDatabase);
    FilterOn(set, CStaffSet::GetFieldNameStaffId(), id);
    if (!set.OpenSet()) return;
    const bool taken = !set.IsEmpty(0);
    set.Close();
    if (taken) {
      AfxMessageBox(ArchivistLoadString(kDuplicateStaffId), MB_OK);
      return;
    }
  }
  CArchivistDialog::OnOK();
}

int CDlgEditStaff::AddNew() {
  m_bIdEditable = 1;
  m_bReadOnly = 0;
  for (const staffdlg::StaffField& field : staffdlg::kFields) (m_staff.*field.set)("");
  m_staff.SetStatus(kEditStaffDlgActive);

  // Opened before the dialog, so that a set that cannot be opened ends the call before the user
  // has typed anything.
  CStaffSet inactive(m_pDatabase);
  FilterOn(inactive, CStaffSet::GetFieldNameStatus(), kInactive);
  if (!inactive.OpenSet()) return 0;
  if (DoModal() != IDOK) {
    inactive.Close();
    return 0;
  }

  const CString lastName = Stored(m_staff.GetLastName());
  const CString firstName = Stored(m_staff.GetFirstName());
  int match = 0;
  try {
    if (!inactive.IsEmpty(0)) {
      // The set moves on only while nothing matches, so it stays on the matching row for the Edit,
      // SetFieldAt and Retrieve calls below. The entered names were trimmed to compare equal to
      // stored ones.
      for (inactive.MoveFirst(); !match && inactive.IsCurSelValid(0);) {
        match = inactive.GetFieldAt(CStaffSet::GetFieldNameLastName()) == lastName &&
                inactive.GetFieldAt(CStaffSet::GetFieldNameFirstName()) == firstName;
        if (!match) inactive.MoveNext();
      }
    }
  } catch (const _com_error& error) {
    KvtDbDeleteException(error);
    match = 0;
  }

  int result = 0;
  if (match && AfxMessageBox(ArchivistLoadString(kReactivateQuestion), MB_YESNO | MB_ICONQUESTION) == IDYES) {
    inactive.Edit();
    if (inactive.SetFieldAt(CStaffSet::GetFieldNameStatus(), kEditStaffDlgActive) && inactive.UpdateSet()) {
      // The edited member becomes the reactivated row: its id and times, with the texts as entered.
      CStaff row;
      inactive.Retrieve(&row, 0);
      // Assigning through the base reference replaces only the CStaffInfo part of the row.
      static_cast<CStaffInfo&>(row) = m_staff;
      m_staff = row;
      result = 1;
    }
  } else {
    // Also reached when the user declines the reactivation: the inactive member then stays as it
    // is and a separate row is added.
    result = inactive.AddNew() ? inactive.Update(&m_staff) : 0;
  }
  inactive.Close();
  return result;
}

int CDlgEditStaff::Edit(LPCSTR dbObjId) {
  CWaitCursor wait;
  m_bIdEditable = 1;
  m_bReadOnly = 0;
  if (IsReferredTo<CPatientSet>(m_pDatabase, CPatientSet::GetFieldNameDbDoctor1Id(), dbObjId) ||
      IsReferredTo<CFileInfoSet>(m_pDatabase, CFileInfoSet::GetFieldNameDbPhysicianId(), dbObjId) ||
      IsReferredTo<CFileInfoSet>(m_pDatabase, CFileInfoSet::GetFieldNameDbTechnicianId(), dbObjId) ||
      IsReferredTo<CFileReportSet>(m_pDatabase, CFileReportSet::GetFieldNameDbAuthorId(), dbObjId))
    m_bIdEditable = 0;

  CStaffSet set(m_pDatabase);
  if (!ReadMember(set, dbObjId)) return 0;
  // The edit lock is taken before the dialog opens and held until it has closed, by OK or Cancel;
  // without the lock the dialog does not appear and the result is 0.
  if (!set.LockEdit(1)) {
    set.Close();
    return 0;
  }
  int result = 0;
  if (DoModal() == IDOK) {
    set.Edit();
    result = set.Update(&m_staff);
  }
  set.UnlockEdit();
  set.Close();
  return result;
}

bool CDlgEditStaff::ReadMember(CStaffSet& set, LPCSTR dbObjId) {
  FilterOn(set, CInfoSet::GetFieldNameDbObjId(), dbObjId);
  if (!set.OpenSet() || !set.IsCurSelValid(0)) return false;
  set.Retrieve(&m_staff, 0);
  return true;
}

void CDlgEditStaff::Show(LPCSTR dbObjId) {
  CWaitCursor wait;
  m_bIdEditable = 0;
  m_bReadOnly = 1;
  CStaffSet set(m_pDatabase);
  if (!ReadMember(set, dbObjId)) return;
  set.Close();
  DoModal();
}

void CDlgEditStaff::OnHelpbutton() { HelpFunction(ArchivistGetLibInstance(), kEditStaffDlgHelpTopic); }

BOOL CDlgEditStaff::OnHelpInfo(HELPINFO*) {
  OnHelpbutton();
  return FALSE;
}

// Default hands the message to the standard window procedure, which validates the window; without
// it WM_PAINT would keep coming.
void CDlgEditStaff::OnPaint() {
  if (m_bKeyboardMode)
    staffdlg::PaintKeyboardBackground(this);
  else
    Default();
}
