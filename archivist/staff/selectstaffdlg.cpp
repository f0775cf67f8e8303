/*
 * Runs the dialog that shows a staff member or lets the user pick one. Run stores the catalogue
 * and the mode and clears the result flags before DoModal, since DoDataExchange fills the list and
 * the fields from them when the dialog opens. From then on m_strStaffId is the current choice: a
 * new selection or an added member replaces it at once, and LoadCurSelStaff reads that member into
 * the fields. The caller's id is touched only after OK.
 */
#include "archivist/staff/selectstaffdlg.h"

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/rights/permissions.h"
#include "archivist/staff/editstaffdlg.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/versiontext.h"

IMPLEMENT_DYNAMIC(CDlgSelectStaff, CArchivistDialog)

namespace {

constexpr char kSelectStaffDlgHelpTopic[] = "ARCHIVIST_IDD_SELECTSTAFF";
constexpr UINT kCreateStaffAction = 42;
constexpr UINT kStaffNotFound = 23179;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgSelectStaff, CArchivistDialog)
  ON_WM_PAINT()
  ON_BN_CLICKED(IDC_SELECTSTAFF_ADD, OnAdd)
  ON_CBN_SELCHANGE(IDC_SELECTSTAFF_LIST, OnSelChangeStaffList)
  ON_BN_CLICKED(staffdlg::kHelp, OnHelpbutton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDlgSelectStaff::CDlgSelectStaff(CWnd* parent) : CArchivistDialog(IDD_SELECTSTAFF, parent) {}

CDlgSelectStaff::CDlgSelectStaff(int keyboardMode, CWnd* parent)
    : CArchivistDialog(IDD_SELECTSTAFF_KEYBOARD, parent), m_bKeyboardMode(keyboardMode) {}

CDlgSelectStaff::~CDlgSelectStaff() {
  if (m_keyboard.GetSafeHwnd()) m_keyboard.DestroyWindow();
}

int CDlgSelectStaff::Run(int selectMode, CKorvantaDatabase* database) {
  m_pDatabase = database;
  m_bSelectMode = selectMode;
  m_bFound = 0;
  m_bChanged = 0;
  return DoModal() == IDOK ? 1 : 0;
}

int CDlgSelectStaff::Show(const char* staffId, CKorvantaDatabase* database) {
  m_strStaffId = staffId ? staffId : "";
  return Run(0, database) ? m_bFound : 0;
}

int CDlgSelectStaff::ShowAndSelect(CString& staffId, CKorvantaDatabase* database) {
  m_strStaffId = staffId;
  if (!Run(1, database)) return 0;
  staffId = m_strStaffId;
  // The flag records that a choice was made, not that the id differs: picking another member and
  // then the first one again still gives 1.
  return m_bChanged;
}

void CDlgSelectStaff::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SELECTSTAFF_LIST, m_staffList);
  DDX_Control(pDX, IDC_SELECTSTAFF_ADD, m_btnAdd);
  DDX_Control(pDX, staffdlg::kHelp, m_btnHelp);
  DDX_Control(pDX, IDOK, m_btnOk);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  for (size_t i = 0; i < kLabelCount; ++i) DDX_Control(pDX, staffdlg::kFirstLabel + static_cast<int>(i), m_labels[i]);
  // Nothing is saved back: the choice is taken when it is made.
  if (pDX->m_bSaveAndValidate) return;

  if (m_bSelectMode) {
    // Adding needs a permission object that grants the action; without a catalogue or its rights
    // the button stays disabled.
    const CPermissions* rights = m_pDatabase ? m_pDatabase->GetPermissionObj() : nullptr;
    m_btnAdd.EnableWindow(rights && rights->CanPermitDbAction(kCreateStaffAction));
    m_staffList.Load(m_pDatabase, 0, 0, 0, 0, -1);
    // An id that is not among the listed active members leaves the list without a selection, but
    // its fields are still filled, because LoadCurSelStaff looks it up by object id alone.
    if (!m_strStaffId.IsEmpty()) m_staffList.SelectStaff(m_strStaffId);
  } else {
    m_staffList.EnableWindow(FALSE);
    m_btnAdd.EnableWindow(FALSE);
  }
  m_bFound = LoadCurSelStaff();
}

BOOL CDlgSelectStaff::OnInitDialog() {
  CArchivistDialog::OnInitDialog();
  if (m_bKeyboardMode) {
    staffdlg::PlaceWithKeyboard(*this, m_keyboard, 100);
    CDialogButton* const buttons[] = {&m_btnHelp, &m_btnAdd, &m_btnOk, &m_btnCancel};
    staffdlg::ColourForKeyboard(buttons, 4, m_labels, kLabelCount);
  }
  return TRUE;
}

int CDlgSelectStaff::LoadCurSelStaff() {
  CStaff staff;
  int read = 0;
  if (m_pDatabase) {
    // A separate set is used, so that this read does not move the set behind the combo box.
    CStaffSet set(m_pDatabase);
    // The id travels as the filter's value, so that any text (quotes included) is looked up as it is.
    set.SetFilter(CString("[") + CInfoSet::GetFieldNameDbObjId() + "] = ?", {Ado::Value(m_strStaffId)});
    if (set.OpenSet()) {
      if (set.IsCurSelValid(0)) {
        set.Retrieve(&staff, 0);
        read = 1;
      }
      set.Close();
    }
  }
  for (const staffdlg::StaffField& field : staffdlg::kFields)
    SetDlgItemText(field.id, read ? (staff.*field.get)() : "");
  return read;
}

void CDlgSelectStaff::LoadChosenStaff() {
  if (!LoadCurSelStaff()) AfxMessageBox(ArchivistLoadString(kStaffNotFound), MB_OK);
}

void CDlgSelectStaff::OnSelChangeStaffList() {
  m_bChanged = 1;
  m_strStaffId = m_staffList.GetCurSelStaffDbObjId();
  LoadChosenStaff();
}

void CDlgSelectStaff::OnAdd() {
  CDlgEditStaff editor(m_pDatabase, this, m_bKeyboardMode);
  if (!editor.AddNew()) return;
  m_strStaffId = editor.GetEditStaff()->GetDbObjId();
  // Refresh queries the catalogue again, so that the added or reactivated member is in the list
  // before it is selected by its id. A cancelled AddNew has already returned above and changes
  // nothing.
  m_staffList.Refresh(m_strStaffId);
  LoadChosenStaff();
  m_bChanged = 1;
}

void CDlgSelectStaff::OnPaint() {
  // Outside the keyboard layout, painting is left to the default window procedure.
  if (m_bKeyboardMode)
    staffdlg::PaintKeyboardBackground(this);
  else
    Default();
}

void CDlgSelectStaff::OnHelpbutton() { HelpFunction(ArchivistGetLibInstance(), kSelectStaffDlgHelpTopic); }

BOOL CDlgSelectStaff::OnHelpInfo(HELPINFO*) {
  OnHelpbutton();
  return FALSE;
}
