/*
 * Two modal dialogs maintain the storage device list. The list dialog copies the paths of a
 * CStorageDevices object into its list box when it opens, lets its buttons change only the box,
 * and refills the object from the box on OK; destroying that object is what writes the file.
 * Adding and editing go through the entry dialog, which closes on OK only once the text has been
 * cut down to a drive or share root. The add, edit and delete handlers share nothing but the list
 * box and its selection.
 */
#include "archivist/storage/storagedevdlg.h"

#include <string>

#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/storagedevices.h"
#include "archivist/storage/tools.h"
#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/extdirw.h"
#include "platform/base/paths.h"
#include "platform/ui/app.h"
#include "platform/ui/msgmap.h"

namespace {

constexpr char kStorageDevDlgUnit[] = "StorDevDlg";
constexpr UINT IDS_INVALID_DRIVE = 23167;
constexpr UINT IDS_BROWSE_TITLE = 23214;
constexpr UINT IDS_NO_DRIVE = 23332;

void ShowError(UINT id) { AfxMessageBox(ArchivistLoadString(id), MB_OK | MB_ICONERROR); }

// The drive part of a drive (E:\Daten -> E:) or share (\\srv\share\eeg -> \\srv\share) path; empty when there
// is none.
CString DrivePart(LPCSTR path) {
  char drive[MAX_PATH] = {};
  return ExtractDrive(path, drive, sizeof drive) ? CString(drive) : CString();
}

// Whether the text names a drive (a colon as its second character) or a share (two backslashes and a further
// backslash after them once trailing backslashes are gone).
bool IsDriveOrShare(CString text) {
  if (text.GetLength() >= 2 && text[1] == ':') return true;
  text.TrimRight('\\');
  return text.Left(2) == "\\\\" && text.ReverseFind('\\') > 1;
}

}  // namespace

// ---- The list -------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStorageDevDlg, CArchivistDialog)
  ON_BN_CLICKED(IDC_STORAGEDEV_ADD, OnAdd)
  ON_BN_CLICKED(IDC_STORAGEDEV_EDIT, OnEdit)
  ON_BN_CLICKED(IDC_STORAGEDEV_DELETE, OnDelete)
  ON_BN_CLICKED(IDC_STORAGEDEV_HELP, OnHelpbutton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CStorageDevDlg::CStorageDevDlg(CWnd* parent) : CArchivistDialog(IDD_STORAGEDEVICE, parent) {}

// A list still held here was never saved: dropping it unchanged writes nothing.
CStorageDevDlg::~CStorageDevDlg() = default;

// Both branches use the list box, so DDX_Control has to attach it first. The saving branch drops
// m_pDevices, so a second save without a new load finds null and does nothing.
void CStorageDevDlg::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_STORAGEDEV_HELP, m_btnHelp);
  DDX_Control(pDX, IDC_STORAGEDEV_LIST, m_listDevices);
  if (!pDX->m_bSaveAndValidate) {
    m_pDevices = std::make_unique<CStorageDevices>();
    KVT_ASSERT(m_pDevices != nullptr, kStorageDevDlgUnit);
    // Without this, a further exchange towards the controls would append the devices a second
    // time.
    m_listDevices.ResetContent();
    for (UINT i = 0; i < m_pDevices->GetNumStorageDevices(); ++i)
      m_listDevices.AddString(m_pDevices->GetStorageDevicePathAt(i));
  } else if (m_pDevices) {
    // DeleteAll marks the object as changed, so OK writes the list even when no line was touched
    // or the box is empty.
    m_pDevices->DeleteAll();
    for (int i = 0; i < m_listDevices.GetCount(); ++i) {
      CString line;
      m_listDevices.GetText(i, line);
      m_pDevices->AddStorageDevice(line);
    }
    m_pDevices.reset();  // writes "Storage.Ini"
  }
}

// A device that is already listed is only selected. For a new one the index AddString returns is
// used, because a sorted list box may place the line anywhere.
void CStorageDevDlg::OnAdd() {
  CStorageDevEditDlg edit(this);
  CString entry;
  if (!edit.EditPath(entry)) return;
  // The list box's exact search ignores case: E: and e: are one device.
  int index = m_listDevices.FindStringExact(-1, entry);
  if (index == LB_ERR) index = m_listDevices.AddString(entry);
  m_listDevices.SetCurSel(index);
}

// A list box cannot change a line's text, so the line is deleted and inserted anew. InsertString
// keeps the position even in a sorted box, which AddString would not. Cancel leaves the line as it
// was.
void CStorageDevDlg::OnEdit() {
  const int selected = m_listDevices.GetCurSel();
  if (selected == LB_ERR) return;
  CString entry;
  m_listDevices.GetText(selected, entry);
  CStorageDevEditDlg edit(this);
  if (!edit.EditPath(entry)) return;
  m_listDevices.DeleteString(static_cast<UINT>(selected));
  m_listDevices.InsertString(selected, entry);
  m_listDevices.SetCurSel(selected);
}

void CStorageDevDlg::OnDelete() {
  const int selected = m_listDevices.GetCurSel();
  if (selected == LB_ERR) return;
  m_listDevices.DeleteString(static_cast<UINT>(selected));
  const int count = m_listDevices.GetCount();
  // The selection stays at the same position or moves to the new last line: with three lines,
  // deleting index 0 selects index 0 again, deleting index 2 selects index 1.
  if (count > 0) m_listDevices.SetCurSel(selected < count ? selected : count - 1);
}

void CStorageDevDlg::OnHelpbutton() { HelpFunction(ArchivistGetLibInstance(), "ARCHIVIST_IDD_STORAGEDEVICE"); }

BOOL CStorageDevDlg::OnHelpInfo(HELPINFO*) {
  OnHelpbutton();
  return FALSE;
}

// ---- One entry ------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CStorageDevEditDlg, CArchivistDialog)
  ON_BN_CLICKED(IDC_STORAGEDEV_BROWSE, OnBrowse)
  ON_BN_CLICKED(IDC_STORAGEDEV_HELP, OnHelpbutton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CStorageDevEditDlg::CStorageDevEditDlg(CWnd* parent) : CArchivistDialog(IDD_STORAGEDEVEDIT, parent) {}

// The caller's string is assigned only after IDOK, because OnBrowse may already have changed
// m_strEntry in a dialog that is then cancelled.
int CStorageDevEditDlg::EditPath(CString& entry) {
  m_strEntry = entry;
  if (DoModal() != IDOK) return 0;
  entry = m_strEntry;
  return 1;
}

void CStorageDevEditDlg::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_STORAGEDEV_HELP, m_btnHelp);
  DDX_Control(pDX, IDC_STORAGEDEV_PATH, m_editPath);
  // Nothing is read back here: OnOK fetches the text itself and stores only the accepted root.
  if (!pDX->m_bSaveAndValidate) m_editPath.SetWindowText(m_strEntry);
}

// Each failed check returns without EndDialog, so the dialog stays open with the typed text for
// correction.
void CStorageDevEditDlg::OnOK() {
  CString text;
  m_editPath.GetWindowText(text);
  if (text.IsEmpty()) {
    ShowError(IDS_NO_DRIVE);
    return;
  }
  const CString drive = IsDriveOrShare(text) ? DrivePart(text) : CString();
  if (drive.IsEmpty()) {
    ShowError(IDS_INVALID_DRIVE);
    return;
  }
  m_strEntry = drive;
  EndDialog(IDOK);
}

// Leaving the folder browser without a choice changes nothing. A folder without a drive or share
// form gives the same message as a wrong entry, and an accepted one still passes through OnOK.
void CStorageDevEditDlg::OnBrowse() {
  CString folder;
  if (!CTools::BrowseFolderDlg(m_hWnd, ArchivistLoadString(IDS_BROWSE_TITLE), folder, 0)) return;
  // The browser gives a local folder; the entry is the mapped drive or share that holds it.
  std::string drivePath;
  const CString drive = platform::DriveFormPath(folder, &drivePath) ? DrivePart(drivePath.c_str()) : CString();
  if (drive.IsEmpty()) {
    ShowError(IDS_INVALID_DRIVE);
    return;
  }
  m_strEntry = drive;
  m_editPath.SetWindowText(m_strEntry);
}

void CStorageDevEditDlg::OnHelpbutton() { HelpFunction(ArchivistGetLibInstance(), "ARCHIVIST_IDD_STORAGEDEVEDIT"); }

// F1 arrives as WM_HELPINFO and opens the same topic as the help button.
BOOL CStorageDevEditDlg::OnHelpInfo(HELPINFO*) {
  OnHelpbutton();
  return FALSE;
}
