/*
 * Shows one report's properties and lets the user rename it, change its author, and lock or unlock
 * it. DoModal loads the row into m_pReport and, unless the dialog is read-only, keeps it locked
 * while the dialog is up. DoDataExchange moves the record into the controls once and, on saving,
 * the controls into the record. The lock handlers change only m_bLocked and the controls; OnOK
 * then compares m_bLocked with m_bLockedWhenLoaded, stores the record, releases the row and audits
 * a change of lock.
 */
#include "archivist/catalog/records/editreportdlg.h"

#include <string>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/staff.h"
#include "archivist/catalog/rights/permissions.h"
#include "archivist/catalog/rights/winlogondlg.h"
#include "archivist/staff/selectstaffdlg.h"
#include "archivist/storage/archivistmodule.h"
#include "bedrock/assertion.h"
#include "bedrock/sysstatus.h"
#include "bedrock/versiontext.h"
#include "bedrock/worktools/worktools.h"
#include "commons/commonsutil.h"
#include "platform/base/filesystem.h"
#include "platform/base/privateprofile.h"
#include "platform/ui/shellinfo.h"

namespace {

constexpr char kEditReportDlgSource[] = "Edrpt";
constexpr char kEditReportDlgHelpTopic[] = "ARCHIVIST_IDD_EDITREPORT";
constexpr char kEditReportDlgProfileSection[] = "Report";
constexpr char kLastLocker[] = "Last staff locked report";
constexpr UINT kEditReport = 31;
constexpr UINT kLockReport = 33;
constexpr UINT kUnlockReport = 34;
constexpr UINT kNameInUse = 23180;
constexpr UINT kNoLockRight = 22408;
constexpr UINT kNoUnlockRight = 22409;
constexpr UINT kUnlockedLog = 22414;
constexpr UINT kLockedLog = 22415;
constexpr UINT kTypeFile = 23370;
constexpr UINT kEditReportDlgReadOnlyCaption = 23371;
constexpr UINT kNobody = 22367;
// The facility of the rights model's status records.
constexpr DWORD kRightsFacility = 0x70000;
constexpr int kMaxNameLength = 255;

// Selects the entry of that text, adding it first when the box lacks it.
void AddAndSelect(CComboBox& box, const CString& text) {
  // The search ignores case, so an entry that differs only in case is selected instead of being
  // added a second time.
  int index = box.FindStringExact(-1, text);
  if (index < 0) index = box.AddString(text);
  box.SetCurSel(index);
}

}  // namespace

BEGIN_MESSAGE_MAP(CEditReportDialog, CArchivistDialog)
  ON_BN_CLICKED(IDC_EDITREPORT_LOCKED, OnCloseReport)
  ON_BN_CLICKED(IDC_EDITREPORT_UNLOCKED, OnReopenReport)
  ON_EN_CHANGE(IDC_EDITREPORT_NAME, OnChange)
  ON_EN_CHANGE(IDC_EDITREPORT_DATE, OnChange)
  ON_EN_CHANGE(IDC_EDITREPORT_AUTHOR, OnChange)
  ON_CBN_EDITCHANGE(IDC_EDITREPORT_CLOSEDBY, OnChange)
  ON_CBN_SELCHANGE(IDC_EDITREPORT_CLOSEDBY, OnSelChangeClosedBy)
  ON_BN_CLICKED(IDC_EDITREPORT_AUTHORINFO, OnAuthorInfo)
  ON_BN_CLICKED(22035, OnHelp)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CEditReportDialog::CEditReportDialog(CKorvantaDatabase* database, LPCSTR reportId, int readOnly, int lockByWinLogon,
                                     int unlockAllowed, CWnd* parent)
    : CArchivistDialog(IDD_EDITREPORT, parent),
      m_strReportId(reportId ? reportId : ""),
      m_pDatabase(database),
      m_strProfile(CString(KvtGetUserPath()) + KvtGetAppIniFileName()),
      m_bReadOnly(readOnly),
      m_bLockByWinLogon(lockByWinLogon),
      m_bUnlockAllowed(unlockAllowed) {
  KVT_ASSERT(database && database->IsOpen(), kEditReportDlgSource);
  // A null id was stored as an empty text, so it fails here and again in DoModal, which then
  // returns -1 without touching the database.
  KVT_ASSERT(!m_strReportId.IsEmpty(), kEditReportDlgSource);
}

CEditReportDialog::~CEditReportDialog() {
  // A row still held (the dialog could not be shown) is given back.
  if (m_pSet && m_pSet->IsOpen(1)) ReleaseRow();
}

int CEditReportDialog::Open(int action) {
  // OnInitDialog carries the action out once the controls exist. A dialog that could not be shown
  // gives 0 just as Cancel does.
  m_nInitialAction = action;
  return DoModal() == IDOK ? 1 : 0;
}

INT_PTR CEditReportDialog::DoModal() {
  if (!m_pDatabase || m_strReportId.IsEmpty()) return -1;
  m_pSet = std::make_unique<CFileReportSet>(m_pDatabase);
  m_pSet->SetFilter("[DbObjId] = ?", {Ado::Value(m_strReportId)});
  // A set that opens without a current row means that no report has this id, which ends the call
  // like a failed opening.
  if (!m_pSet->OpenSet() || !m_pSet->IsCurSelValid(0)) {
    m_pSet->Close();
    m_pSet.reset();
    return -1;
  }
  m_pReport = std::make_unique<CFileReport>();
  m_pSet->Retrieve(m_pReport.get());
  // A read-only dialog has all it needs in m_pReport and gives the set up at once. An editing one
  // keeps the set open with its row locked, so every way out of it must pass through ReleaseRow.
  if (m_bReadOnly) {
    m_pSet->Close();
  } else if (!m_pSet->LockEdit(0)) {
    m_pSet->Close();
    m_pSet.reset();
    return -1;
  }
  // Makes the first exchange load the controls again when the same object is shown a second time.
  m_bLoaded = 0;
  const INT_PTR result = CArchivistDialog::DoModal();
  // With -1 the dialog may never have run, so neither OnOK nor OnCancel can be relied on to have
  // released the row.
  if (result == -1 && m_pSet && m_pSet->IsOpen(1)) ReleaseRow();
  return result;
}

int CEditReportDialog::CanPermit(UINT action) const {
  // Without a database or a permission object the answer is no, so a missing rights model denies
  // the action.
  const CPermissions* rights = m_pDatabase ? m_pDatabase->GetPermissionObj() : nullptr;
  return rights && rights->CanPermitDbAction(action) ? 1 : 0;
}

int CEditReportDialog::IsAdministrator() const {
  const CPermissions* rights = m_pDatabase ? m_pDatabase->GetPermissionObj() : nullptr;
  return rights && rights->IsCurUserInQuilUserGroup(CPermissions::kAdministrators) ? 1 : 0;
}

void CEditReportDialog::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_EDITREPORT_NAME, m_editName);
  DDX_Control(pDX, IDC_EDITREPORT_TYPE, m_editType);
  DDX_Control(pDX, IDC_EDITREPORT_DATE, m_editDate);
  DDX_Control(pDX, IDC_EDITREPORT_TIME, m_editTime);
  DDX_Control(pDX, IDC_EDITREPORT_AUTHOR, m_editAuthor);
  DDX_Control(pDX, IDC_EDITREPORT_AUTHORINFO, m_btnAuthor);
  DDX_Control(pDX, IDOK, m_btnOK);
  DDX_Control(pDX, IDCANCEL, m_btnCancel);
  DDX_Control(pDX, 22035, m_btnHelp);
  DDX_Control(pDX, IDC_EDITREPORT_UNLOCKED, m_rbUnlocked);
  DDX_Control(pDX, IDC_EDITREPORT_LOCKED, m_rbLocked);
  DDX_Control(pDX, IDC_EDITREPORT_CLOSEDBY, m_cbClosedBy);
  if (!m_pReport) return;
  if (!pDX->m_bSaveAndValidate) {
    // Loads only once, as a later UpdateData(FALSE) would otherwise overwrite what the user has
    // entered. The flag is set after loading because filling the edit fields sends change
    // notifications, which OnChange ignores until then.
    if (!m_bLoaded) LoadProperties();
    m_bLoaded = 1;
    return;
  }
  CString name;
  m_editName.GetWindowText(name);
  m_pReport->SetReportName(name);
  m_pReport->SetDbAuthorId(m_strAuthorId);
  // Only a difference from the loaded state touches the lock. A report that was locked and still
  // is keeps its lock and signature, even if it was unlocked and locked again in between.
  if (m_rbUnlocked.GetCheck() == BST_CHECKED && m_bLockedWhenLoaded) {
    m_pReport->SetReportUnlocked();
    m_pReport->SetSignature("");
  } else if (m_rbLocked.GetCheck() == BST_CHECKED && !m_bLockedWhenLoaded) {
    m_pReport->SetReportLocked();
    CString locker;
    m_cbClosedBy.GetWindowText(locker);
    locker.Trim();
    if (!locker.IsEmpty()) m_pReport->SetSignature(locker);
  }
}

CString CEditReportDialog::TypeText() const {
  // The type is either a plain text, shown as it is, or an extension such as ".abc". For an
  // extension the shell's type name is preferred; if there is none, "ABC" is put into the text of
  // string 23370. A lone "." counts as plain text.
  CString type = m_pReport->GetReportType();
  if (type.GetLength() <= 1 || type[0] != '.') return type;
  SHFILEINFO info;
  const CString file = CString(m_pReport->GetReportName()) + type;
  // SHGFI_USEFILEATTRIBUTES makes the shell judge by the name alone, so no file of that name has
  // to exist.
  if (SHGetFileInfo(file, FILE_ATTRIBUTE_NORMAL, &info, sizeof info, SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES) &&
      info.szTypeName[0])
    return info.szTypeName;
  CString extension = type.Mid(1);
  extension.MakeUpper();
  CString text;
  text.Format(ArchivistLoadString(kTypeFile), extension.GetString());
  return text;
}

void CEditReportDialog::LoadProperties() {
  // Kept so that OnOK can tell a rename from an unchanged name.
  m_strLoadedName = m_pReport->GetReportName();
  m_editName.SetWindowText(m_strLoadedName);
  // The limit applies to typing only; a longer name that was already set is not cut.
  m_editName.LimitText(kMaxNameLength);
  m_editType.SetWindowText(TypeText());
  const CSDateTime created = m_pReport->GetDateTimeCreated();
  CString date, time;
  date.Format("%04u-%02u-%02u", created.GetYear(), created.GetMonth(), created.GetDay());
  time.Format("%02u:%02u:%02u", created.GetHour(), created.GetMinute(), created.GetSecond());
  m_editDate.SetWindowText(date);
  m_editTime.SetWindowText(time);
  m_strAuthorId = m_pReport->GetDbAuthorId();
  CString author;
  RetrieveAuthorName(author);
  m_editAuthor.SetWindowText(author);
  // With a Windows log-on the signer comes from the account, so no staff are offered for choice.
  if (!m_bLockByWinLogon) FillClosedBy();

  // m_bLocked follows the user's clicks from here on, while m_bLockedWhenLoaded keeps the stored
  // state for comparison.
  m_bLocked = m_bLockedWhenLoaded = m_pReport->GetReportStatus() == CFileReport::kStatusLocked ? 1 : 0;
  const CString signature = m_pReport->GetSignature();
  if (m_bLocked) {
    // The signer may be missing from the list, which holds active staff only, and is then added.
    if (!signature.IsEmpty()) AddAndSelect(m_cbClosedBy, signature);
    m_rbLocked.SetCheck(BST_CHECKED);
    m_editName.SetReadOnly(TRUE);
    m_btnAuthor.EnableWindow(FALSE);
  } else {
    m_rbUnlocked.SetCheck(BST_CHECKED);
  }
  // Someone else's lock is lifted only by an administrator or where unlocking is allowed.
  if (m_bLocked && !m_bUnlockAllowed && !IsAdministrator()) m_rbUnlocked.EnableWindow(FALSE);
  // The signer can be chosen only without a Windows log-on, on a locked report, and if it is
  // unsigned or unlocking is allowed. A locked, signed report with m_bUnlockAllowed 0 therefore
  // has the box disabled; with an empty signature it would be enabled.
  m_cbClosedBy.EnableWindow(!(m_bLockByWinLogon || !m_bLocked || (!signature.IsEmpty() && !m_bUnlockAllowed)));
}

void CEditReportDialog::FillClosedBy() {
  m_cbClosedBy.ResetContent();
  try {
    CStaffSet staff(m_pDatabase);
    staff.SetFilter("[Status] = ? ORDER BY [LastName]", {Ado::Value("Active")});
    if (!staff.OpenSet()) return;
    // The names are built as first name, space, last name, and this same text becomes the report's
    // signature and the remembered last locker. A change of form would keep remembered names from
    // being found again.
    for (int more = staff.DbGotoFirst(); more; more = staff.DbGotoNext())
      m_cbClosedBy.AddString(staff.GetFieldAt(CStaffSet::GetFieldNameFirstName()) + " " +
                             staff.GetFieldAt(CStaffSet::GetFieldNameLastName()));
    staff.Close();
  } catch (const Ado::ComError&) {
    // The list stays as far as it came.
  }
}

int CEditReportDialog::RetrieveAuthorName(CString& text) {
  text.Empty();
  // A report without an author is a valid case: it shows the bracketed placeholder and gives 1.
  // The result is 0 only when an id is set but no staff row is found for it.
  if (m_strAuthorId.IsEmpty()) {
    text = "<" + ArchivistLoadString(kNobody) + ">";
    return 1;
  }
  CStaffSet staff(m_pDatabase);
  staff.SetFilter("[DbObjId] = ?", {Ado::Value(m_strAuthorId)});
  if (staff.OpenSet()) {
    if (staff.IsCurSelValid(0))
      text = staff.GetFieldAt(CStaffSet::GetFieldNameLastName()) + ", " +
             staff.GetFieldAt(CStaffSet::GetFieldNameFirstName());
    staff.Close();
  }
  return text.IsEmpty() ? 0 : 1;
}

BOOL CEditReportDialog::OnInitDialog() {
  // The base class call runs the first data exchange, which attaches the controls and loads the
  // report. The lines below rely on both.
  CArchivistDialog::OnInitDialog();
  if (m_bReadOnly) {
    CString caption;
    GetWindowText(caption);
    SetWindowText(caption + " " + ArchivistLoadString(kEditReportDlgReadOnlyCaption));
    m_editName.SetReadOnly(TRUE);
    m_btnAuthor.EnableWindow(FALSE);
    m_rbUnlocked.EnableWindow(FALSE);
    m_rbLocked.EnableWindow(FALSE);
  }
  if (!CanPermit(kEditReport)) m_editName.SetReadOnly(TRUE);
  // OK stays disabled until the user changes something.
  m_btnOK.EnableWindow(FALSE);
  GotoDlgCtrl(&m_btnCancel);
  // Comes last because the handlers end in OnChange, which may enable OK, and may move the focus;
  // the lines above would undo both. A report already in the wanted state is left as it is.
  if (m_nInitialAction == kActionLock)
    OnCloseReport();
  else if (m_nInitialAction == kActionUnlock)
    OnReopenReport();
  return FALSE;
}

void CEditReportDialog::RestoreRadioButtons() {
  // A click can move the check mark before its handler runs, so a refused change has to be put
  // back from m_bLocked.
  m_rbLocked.SetCheck(m_bLocked ? BST_CHECKED : BST_UNCHECKED);
  m_rbUnlocked.SetCheck(m_bLocked ? BST_UNCHECKED : BST_CHECKED);
}

void CEditReportDialog::ShowLocked(int locked) {
  // Both handlers end here once a change is accepted. Nothing reaches the record yet; that waits
  // for the exchange on OK.
  m_bLocked = locked;
  // Without the right to edit reports the name stays as it is, locked or not.
  m_editName.SetReadOnly(locked || m_bReadOnly || !CanPermit(kEditReport));
  m_btnAuthor.EnableWindow(!locked && !m_bReadOnly);
  m_rbLocked.SetCheck(locked ? BST_CHECKED : BST_UNCHECKED);
  m_rbUnlocked.SetCheck(locked ? BST_UNCHECKED : BST_CHECKED);
  // Must follow the radio buttons, since OnChange reads them to decide about OK.
  OnChange();
}

int CEditReportDialog::LogonLocker(CString& locker) {
  char user[256] = "";
  char domain[256] = "";
  GetCurrentUserAndDomain(user, sizeof user, domain, sizeof domain);
  // A permission object of its own for the log-on, separate from the one that the database hands
  // out, and freed on every way out.
  std::unique_ptr<CPermissions> rights(CPermissions::CreatePermissionObject(nullptr, nullptr, 0, nullptr));
  CString proposedUser = user;
  CString proposedDomain = domain;
  for (;;) {
    // A fresh dialog each time, proposing what was typed before.
    CWinLogonDlg dialog(nullptr, proposedUser, proposedDomain, this);
    // Cancelling is the way out after failed log-ons and gives 0, which makes OnCloseReport
    // restore the buttons.
    if (dialog.DoModal() != IDOK) break;
    proposedUser = dialog.GetUserName();
    proposedDomain = dialog.GetDomain();
    if (!rights) {
      AfxMessageBox(ArchivistLoadString(kNoLockRight), MB_ICONERROR | MB_OK);
      return 0;
    }
    // A single dot is the Windows notation for the local computer's own accounts.
    const CString logonDomain = dialog.IsDomainLocalComputer() ? CString(".") : dialog.GetDomain();
    if (rights->LogonAndImpersonate(dialog.GetUserName(), dialog.GetPassword(), logonDomain)) {
      // The right and the name have to be read before RevertToOriginal, while the thread still
      // runs as the account that logged on. Afterwards they would describe the user who started
      // the program.
      const int permitted = rights->CanPermitDbAction(kLockReport);
      if (permitted) {
        char fullName[256] = "";
        if (GetCurrentUserFullName(fullName, sizeof fullName) && fullName[0])
          locker = fullName;
        else
          locker = CString(rights->GetCurrentUserDomain()) + "\\" + rights->GetCurrentUserName();
      }
      // Ends the impersonation on both outcomes and before any message, so that the rest of the
      // dialog runs as the original user again.
      rights->RevertToOriginal();
      if (!permitted) AfxMessageBox(ArchivistLoadString(kNoLockRight), MB_ICONERROR | MB_OK);
      return permitted;
    }
    // A failed log-on shows its status text and asks again, whereas an account lacking the right
    // to lock ends the loop above.
    std::string status;
    SysStatus::GetSpecific(kRightsFacility, &status);
    AfxMessageBox(status.c_str(), MB_ICONERROR | MB_OK);
  }
  return 0;
}

void CEditReportDialog::OnCloseReport() {
  if (m_bLocked) return;
  // A report that was locked when loaded and unlocked only in this dialog needs no right to be
  // locked again, as that merely returns to the stored state.
  if (!m_bLockedWhenLoaded) {
    if (!CanPermit(kLockReport)) {
      AfxMessageBox(ArchivistLoadString(kNoLockRight), MB_ICONERROR | MB_OK);
      RestoreRadioButtons();
      return;
    }
    if (m_bLockByWinLogon) {
      CString locker;
      if (!LogonLocker(locker)) {
        RestoreRadioButtons();
        return;
      }
      // The account's name need not belong to any staff entry, so it is added when the box lacks
      // it.
      AddAndSelect(m_cbClosedBy, locker);
    }
  }
  if (m_rbLocked.GetCheck() == BST_CHECKED) m_rbUnlocked.SetCheck(BST_UNCHECKED);
  if (!m_bLockByWinLogon) {
    // The signer of a log-on is the account that logged on; others start from the last person chosen.
    char last[256] = "";
    GetPrivateProfileString(kEditReportDlgProfileSection, kLastLocker, "", last, sizeof last, m_strProfile);
    // The remembered name is only looked up, not added, so a person who has left the list is
    // passed over and the selection stays as it was.
    const int index = last[0] ? m_cbClosedBy.FindStringExact(-1, last) : -1;
    if (index >= 0) m_cbClosedBy.SetCurSel(index);
    m_cbClosedBy.EnableWindow(TRUE);
    GotoDlgCtrl(&m_cbClosedBy);
  }
  ShowLocked(1);
}

void CEditReportDialog::OnReopenReport() {
  if (!m_bLocked) return;
  // A lock set in this dialog has not been stored, so taking it back needs no right.
  if (m_bLockedWhenLoaded) {
    if (!m_bUnlockAllowed && !IsAdministrator()) {
      RestoreRadioButtons();
      return;
    }
    // Being an administrator or having m_bUnlockAllowed set does not replace this right; both
    // tests must pass.
    if (!CanPermit(kUnlockReport)) {
      AfxMessageBox(ArchivistLoadString(kNoUnlockRight), MB_ICONERROR | MB_OK);
      RestoreRadioButtons();
      return;
    }
  }
  m_cbClosedBy.EnableWindow(FALSE);
  ShowLocked(0);
}

void CEditReportDialog::OnChange() {
  // Also called by the notifications that loading causes, when the state is not complete yet.
  if (!m_bLoaded || !m_btnOK.GetSafeHwnd()) return;
  CString name;
  m_editName.GetWindowText(name);
  CString locker;
  const int selected = m_cbClosedBy.GetCurSel();
  // While a selection change is being reported, the edit field can still hold the previous text,
  // so the selected entry is read from the list. Without a selection the typed text counts.
  if (selected >= 0)
    m_cbClosedBy.GetLBText(selected, locker);
  else
    m_cbClosedBy.GetWindowText(locker);
  const bool unlocked = m_rbUnlocked.GetCheck() == BST_CHECKED;
  const bool locked = m_rbLocked.GetCheck() == BST_CHECKED;
  // An unlocked report needs only a name, a locked one a signer too: name "A" with no signer
  // enables OK when unlocked and disables it when locked.
  m_btnOK.EnableWindow(!name.IsEmpty() && (unlocked || (locked && !locker.IsEmpty())));
}

void CEditReportDialog::OnSelChangeClosedBy() {
  const int selected = m_cbClosedBy.GetCurSel();
  if (selected >= 0) {
    CString locker;
    m_cbClosedBy.GetLBText(selected, locker);
    // Only a person picked from the list is remembered for the next lock; typed text goes straight
    // to OnChange.
    if (!locker.IsEmpty()) WritePrivateProfileString(kEditReportDlgProfileSection, kLastLocker, locker, m_strProfile);
  }
  OnChange();
}

void CEditReportDialog::OnAuthorInfo() {
  CDlgSelectStaff dialog(this);
  // Without the right to edit reports the staff dialog merely shows the author, and nothing is
  // taken from it.
  if (!CanPermit(kEditReport)) {
    dialog.Show(m_strAuthorId, m_pDatabase);
    return;
  }
  // Works on a copy, so a cancelled choice leaves the author as it was. The new id reaches the
  // record on OK.
  CString chosen = m_strAuthorId;
  if (!dialog.ShowAndSelect(chosen, m_pDatabase)) return;
  m_strAuthorId = chosen;
  CString author;
  RetrieveAuthorName(author);
  m_editAuthor.SetWindowText(author);
  OnChange();
}

void CEditReportDialog::OnOK() {
  // DoModal has already closed the set, so there is no row to store or release.
  if (m_bReadOnly) {
    CArchivistDialog::OnOK();
    return;
  }
  CString name;
  m_editName.GetWindowText(name);
  // An unchanged name needs no query. The report's own id is excluded, so that only other reports
  // of the same owner can collide.
  if (name != m_strLoadedName) {
    // Another report of the same recording may not carry the name already.
    CFileReportSet others(m_pDatabase);
    others.SetFilter("[DbOwnerId] = ? AND [ReportName] = ? AND [DbObjId] <> ?",
                     {Ado::Value(m_pReport->GetDbFileId()), Ado::Value(name), Ado::Value(m_strReportId)});
    const bool taken = others.OpenSet() && others.IsCurSelValid(0);
    others.Close();
    // Returning before the base class call keeps the dialog open and the row locked, so the user
    // can enter another name.
    if (taken) {
      AfxMessageBox(ArchivistLoadString(kNameInUse), MB_ICONWARNING | MB_OK);
      GotoDlgCtrl(&m_editName);
      return;
    }
  }
  const bool lockChanged = m_bLocked != m_bLockedWhenLoaded;
  // The base class call runs the saving exchange that fills m_pReport, so it has to come before
  // Update.
  CArchivistDialog::OnOK();
  KVT_ASSERT(m_pSet && m_pSet->IsCurSelValid(0), kEditReportDlgSource);
  if (!m_pSet) return;
  const bool stored = m_pSet->Edit() && m_pSet->Update(m_pReport.get());
  // The row is given back whether or not storing succeeded, and before the audit entry is made.
  ReleaseRow();
  // A change the catalogue refused (and the update reported) is no lock or unlock to audit.
  if (!lockChanged || !stored) return;
  CFileInfo* file = nullptr;
  if (!m_pDatabase->GetFileInfo(m_pReport->GetDbFileId(), file)) return;
  // Takes over the object that GetFileInfo returned, so it is freed when the method ends.
  const std::unique_ptr<CFileInfo> owner(file);
  CString subject;
  // The audit names both objects with their ids, in the form "report [id] -- file description
  // [id]".
  subject.Format("%s [%s] -- %s [%s]", m_pReport->GetReportName(), m_strReportId.GetString(),
                 owner->GetFileDescription(), m_pReport->GetDbFileId());
  CString entry;
  entry.Format(ArchivistLoadString(m_bLocked ? kLockedLog : kUnlockedLog), subject.GetString());
  m_pDatabase->AuditLog(entry);
}

void CEditReportDialog::OnCancel() {
  CArchivistDialog::OnCancel();
  // A read-only dialog holds no row. Otherwise the changes are dropped simply by not calling
  // Update.
  if (m_bReadOnly) return;
  KVT_ASSERT(m_pSet, kEditReportDlgSource);
  if (m_pSet) ReleaseRow();
}

void CEditReportDialog::ReleaseRow() {
  // The row lock is given up while the set is still open. Callers must have checked m_pSet, which
  // is used here without a test.
  m_pSet->UnlockEdit();
  m_pSet->Close();
}

void CEditReportDialog::OnHelp() { HelpFunction(ArchivistGetLibInstance(), kEditReportDlgHelpTopic); }

BOOL CEditReportDialog::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return FALSE;
}
