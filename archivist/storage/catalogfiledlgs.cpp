/*
 * Two modal dialogs pick a recording file by way of the workstation's catalogue: one chooses an
 * existing file of a patient, the other a volume and name for a new file. Each opens its own
 * catalogue connection when it appears, builds a parameterised filter on a file record set, and
 * fills its list through the shared ShowFiles. OK checks the choice, puts the full path into
 * m_strFullPath, releases the database objects and closes the dialog; a failed check leaves it
 * open. The chosen file itself is neither read nor written here. Record sets hang on the
 * connection they were made with, so they are released before it.
 */
#include "archivist/storage/catalogfiledlgs.h"

#include <functional>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/catalog/records/patient.h"
#include "archivist/catalog/records/volumeinfo.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/storagequery.h"
#include "archivist/storage/tools.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/ui/app.h"
#include "platform/ui/msgmap.h"

namespace {

constexpr UINT IDS_COL_DESCRIPTION = 23316;
constexpr UINT IDS_COL_TYPE = 23317;
constexpr UINT IDS_CATALOGFILE_COL_PATH = 23318;
constexpr UINT IDS_COL_DATE = 23320;
constexpr UINT IDS_COL_TIME = 23321;
constexpr UINT IDS_COL_VOLUME = 23322;
constexpr UINT IDS_NO_CATALOGUE = 23324;
constexpr UINT IDS_CANNOT_OPEN_FILE = 23325;
constexpr UINT IDS_NO_PATIENT = 23327;
constexpr UINT IDS_NO_DEVICE = 23330;
constexpr UINT IDS_NO_FILE_NAME = 23331;
constexpr UINT IDS_INVALID_DEVICE = 23094;
constexpr UINT IDS_OVERWRITE = 22172;

// The format word of every column of the file lists.
constexpr UINT kCatalogFileDlgsColumnFormat = 9;
constexpr UINT kMasterFile = 1;
constexpr UINT kArchiveFile = 3;

// The file lists' columns: description, type, date, time, volume, path, with the dialog's widths in per cent.
void AddFileColumns(CListBoxEx& list, const UINT (&widths)[6]) {
  // The order must match the fields FileRow writes and the widths both dialogs pass; a column
  // moved here has to be moved in all three places.
  const UINT titles[6] = {IDS_COL_DESCRIPTION, IDS_COL_TYPE, IDS_COL_DATE, IDS_COL_TIME, IDS_COL_VOLUME, IDS_CATALOGFILE_COL_PATH};
  for (int i = 0; i < 6; ++i) list.AddColumn(ArchivistLoadString(titles[i]), widths[i], kCatalogFileDlgsColumnFormat);
}

// A row of the file lists: description, type, creation date (2005-03-01) and time (14:05:09), volume, path.
CString FileRow(const CFileInfo& file, LPCSTR volumeName) {
  const CSDateTime created = file.GetDateTimeCreated();
  // AsString's buffer serves the next call: each text is copied before the next is made.
  const CString date = created.AsString(16);
  const CString time = created.AsString(2);
  CString row;
  row.Format("%s\t%s\t%s\t%s\t%s\t%s", file.GetFileDescription(), file.GetFileType(), static_cast<LPCSTR>(date),
             static_cast<LPCSTR>(time), volumeName, file.GetPath());
  return row;
}

// Opens the file set with its filter (adding the list's columns at this first opening) or requeries it, and
// fills the list with one row per record, in the set's order, so that item n is row n; volumeOf gives the
// volume name of the set's current record. A database error ends the filling.
void ShowFiles(CFileInfoSet& set, CListBoxEx& list, const UINT (&widths)[6], const std::function<CString()>& volumeOf) {
  // Callers set the filter just before this call. The set's open state also tells whether the list
  // already has its columns, so a set has to stay with one list: a refresh takes the requery
  // branch and adds no second set of columns.
  if (set.IsOpen(0)) {
    set.RequerySet(nullptr);
  } else {
    set.OpenSet();
    AddFileColumns(list, widths);
  }
  // Emptied before the test for records, so a filter that finds nothing leaves an empty list and
  // not the rows of the previous query.
  list.ResetContent();
  if (set.IsEmpty(0) || !set.DbGotoFirst()) return;
  do {
    CFileInfo file;
    if (!set.Retrieve(&file)) break;
    list.AddString(FileRow(file, volumeOf()));
  } while (set.DbGotoNext());
}

// The brackets let a column name that contains a space or equals an SQL keyword stand in the
// statement.
CString Column(LPCSTR name) { return CString("[") + name + "]"; }

// Gives back the button pressed, which the overwrite question compares with IDYES.
int ShowMessage(UINT id, UINT type = MB_OK) { return AfxMessageBox(ArchivistLoadString(id), type); }

// The workstation's catalogue, or null (with the message) when it does not open.
std::unique_ptr<CKorvantaDatabase> OpenCatalogue() {
  auto catalogue = std::make_unique<CKorvantaDatabase>();
  if (catalogue->OpenDb(nullptr, 0, 1, 1)) return catalogue;
  ShowMessage(IDS_NO_CATALOGUE);
  return nullptr;
}

}  // namespace

// ---- Open ---------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDbOpenPatientFileDlg, CArchivistDialog)
  ON_LBN_DBLCLK(IDC_OPENFILE_LIST, OnDblclkFileList)
  ON_BN_CLICKED(IDC_OPENFILE_REFRESH, OnRefresh)
  ON_BN_CLICKED(IDC_CATALOGFILE_HELP, OnHelpbutton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDbOpenPatientFileDlg::CDbOpenPatientFileDlg(LPCSTR patientId, UINT fileType, CWnd* parent)
    : CArchivistDialog(IDD_OPENPATIENTFILE, parent), m_strPatientId(patientId ? patientId : ""), m_nFileType(fileType) {}

// Release has usually run already when OK or Cancel closed the dialog; resetting an empty pointer
// does nothing, so the second run is harmless.
CDbOpenPatientFileDlg::~CDbOpenPatientFileDlg() { Release(); }

// The sets were built with a plain pointer to the database, so m_pDb goes last; the other order
// would leave them pointing to a destroyed connection.
void CDbOpenPatientFileDlg::Release() {
  m_pFileSet.reset();
  m_pPatientSet.reset();
  m_pPatient.reset();
  m_pDb.reset();
}

void CDbOpenPatientFileDlg::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CATALOGFILE_HELP, m_btnHelp);
  DDX_Control(pDX, IDC_OPENFILE_LIST, m_listFiles);
  DDX_Control(pDX, IDC_OPENFILE_PATIENT, m_editPatient);
}

BOOL CDbOpenPatientFileDlg::OnInitDialog() {
  // The base call comes first because its data exchange attaches the control members, and the edit
  // field and list are used below.
  CArchivistDialog::OnInitDialog();
  m_pDb = OpenCatalogue();
  // The dialog stays on screen without a catalogue. The later handlers therefore test m_pFileSet
  // before using it, and OK then does nothing.
  if (!m_pDb) return TRUE;
  m_pFileSet = std::make_unique<CFileInfoSet>(m_pDb.get());
  m_pPatientSet = std::make_unique<CPatientSet>(m_pDb.get());
  m_pPatient = std::make_unique<CPatient>();
  // Two identifiers are in play: the caller's patient id only finds the patient row here, while
  // the files are linked to that row by its database object id, which UpdateFileInfoListBox uses.
  m_pPatientSet->SetFilter(Column(CPatientSet::GetFieldNamePatientId1()) + " = ?", {Ado::Value(m_strPatientId)});
  m_pPatientSet->OpenSet();
  if (m_pPatientSet->IsEmpty(0)) {
    ShowMessage(IDS_NO_PATIENT);
  } else if (m_pPatientSet->DbGotoFirst() && m_pPatientSet->Retrieve(m_pPatient.get())) {
    m_editPatient.SetWindowText(m_pPatient->GetFirstName() + " " + m_pPatient->GetLastName());
    UpdateFileInfoListBox();
  }
  return TRUE;
}

void CDbOpenPatientFileDlg::UpdateFileInfoListBox() {
  if (!m_pFileSet || !m_pPatient) return;
  // Values reach the server as parameters; the column names are the set's own.
  CString filter = Column(CFileInfoSet::GetFieldNameDbOwnerId()) + " = ?";
  // The values must stand in the order of the question marks. For file type 1 they are the owner
  // id, the type's name, then the statuses for 1 and 3; for type 0 the name is left out together
  // with its condition.
  std::vector<Ado::Value> values{Ado::Value(m_pPatient->GetDbObjId())};
  if (m_nFileType != 0) {
    filter += " AND " + Column(CFileInfoSet::GetFieldNameFileType()) + " = ?";
    values.emplace_back(KvtGetFileTypeName(m_nFileType));
  }
  const CString status = Column(CFileInfoSet::GetFieldNameStorageStatus());
  // AND binds tighter than OR, so without the parentheses the second status would match archive
  // files of every patient and type. Files with another status, such as backups, are not offered.
  filter += " AND (" + status + " = ? OR " + status + " = ?) ORDER BY " +
            Column(CFileInfoSet::GetFieldNameFileDescription());
  values.emplace_back(CFileInfo::Raw_StorageStatus(kMasterFile));
  values.emplace_back(CFileInfo::Raw_StorageStatus(kArchiveFile));
  m_pFileSet->SetFilter(filter, values);
  static constexpr UINT kWidths[6] = {25, 5, 10, 8, 11, 40};
  CFileInfoSet& set = *m_pFileSet;
  // The volume is looked up anew for each record, since a patient's files may lie on different
  // volumes.
  ShowFiles(set, m_listFiles, kWidths, [&set] {
    CVolumeInfo volume;
    set.GetVolumeInfo(&volume);
    return CString(volume.GetVolumeName());
  });
}

// A file qualifies only with a volume, a path and a size above zero; an unknown size, stored as a
// negative number, fails too. File type 0 accepts every type.
int CDbOpenPatientFileDlg::CanOpenFile(const CFileInfo& file, UINT fileType) const {
  if (!*file.GetDbVolumeId() || !*file.GetPath() || file.GetFileSize() <= 0) return 0;
  return fileType == 0 || CString(file.GetFileType()) == KvtGetFileTypeName(fileType) ? 1 : 0;
}

// The list index serves directly as the row number of the set, which holds only while the list
// keeps the order in which ShowFiles filled it. Returns 0 when nothing is selected or the row
// cannot be read.
int CDbOpenPatientFileDlg::GetCurrentFileInfo(CFileInfo& file) {
  const int selected = m_listFiles.GetCurSel();
  if (selected == LB_ERR || !m_pFileSet || !m_pFileSet->DbSetCurSel(selected, 0)) return 0;
  return m_pFileSet->Retrieve(&file) ? 1 : 0;
}

int CDbOpenPatientFileDlg::CheckFileCanOpen(UINT fileType) {
  CFileInfo file;
  return GetCurrentFileInfo(file) && CanOpenFile(file, fileType) ? 1 : 0;
}

// A selected file whose path cannot be resolved brings the message about its volume; a missing
// selection returns 0 silently.
int CDbOpenPatientFileDlg::GetFullPathOfCurrentFile(CString& path) {
  CFileInfo file;
  if (!GetCurrentFileInfo(file)) return 0;
  if (file.GetFullPathFileName(path)) return 1;
  CTools::ShowMessageOfVolumeLocationNotFound(m_pDb.get(), file);
  return 0;
}

int CDbOpenPatientFileDlg::ValidateSelectedFile() {
  // Type 0 is enough here, because the list was already filtered by m_nFileType.
  if (!CheckFileCanOpen(0)) return 0;
  CString path;
  if (!GetFullPathOfCurrentFile(path)) return 0;
  if (!KvtCheckFileExist(path)) {
    ShowMessage(IDS_CANNOT_OPEN_FILE);
    return 0;
  }
  // The path is kept in a member before Release, as the record set and connection it was resolved
  // with are gone afterwards.
  m_strFullPath = path;
  Release();
  EndDialog(IDOK);
  return 1;
}

// The base OnOK is not called, so only a successful validation ends the dialog.
void CDbOpenPatientFileDlg::OnOK() { ValidateSelectedFile(); }

void CDbOpenPatientFileDlg::OnDblclkFileList() { ValidateSelectedFile(); }

void CDbOpenPatientFileDlg::OnRefresh() { UpdateFileInfoListBox(); }

void CDbOpenPatientFileDlg::OnCancel() {
  Release();
  CArchivistDialog::OnCancel();
}

void CDbOpenPatientFileDlg::OnHelpbutton() {
  HelpFunction(ArchivistGetLibInstance(), "ARCHIVIST_IDD_OPENPATIENTFILE");
}

BOOL CDbOpenPatientFileDlg::OnHelpInfo(HELPINFO*) {
  OnHelpbutton();
  return FALSE;
}

// ---- Save ---------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDbFileSaveDlg, CArchivistDialog)
  ON_CBN_SELCHANGE(IDC_FILESAVE_DEVICE, OnSelchangeIdcVolume)
  ON_BN_CLICKED(IDC_CATALOGFILE_HELP, OnHelpbutton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDbFileSaveDlg::CDbFileSaveDlg(LPCSTR proposedName, UINT fileType, LPCSTR, LPCSTR, CWnd* parent)
    : CArchivistDialog(IDD_FILESAVE, parent), m_strProposedName(proposedName ? proposedName : ""), m_nFileType(fileType) {
  // Types not named here keep an empty extension, and OnOK then leaves the typed name as it is.
  switch (fileType) {
    case 1:
      m_strExtension = ".SIG";
      break;
    case 2:
      m_strExtension = ".SPC";
      break;
    case 3:
      m_strExtension = ".SXT";
      break;
    case 5:
      m_strExtension = ".EMG";
      break;
    default:
      break;
  }
}

CDbFileSaveDlg::~CDbFileSaveDlg() { Release(); }

void CDbFileSaveDlg::Release() {
  m_pFileSet.reset();
  m_pVolumeSet.reset();
  m_pDb.reset();
}

void CDbFileSaveDlg::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CATALOGFILE_HELP, m_btnHelp);
  DDX_Control(pDX, IDC_FILESAVE_SPACE, m_editSpace);
  DDX_Control(pDX, IDC_FILESAVE_LIST, m_listFiles);
  DDX_Control(pDX, IDC_FILESAVE_DEVICE, m_comboDevices);
  DDX_Control(pDX, IDC_FILESAVE_NAME, m_editName);
  // The limit is set only when data goes to the controls, and after DDX_Control has attached the
  // edit field it acts on.
  if (!pDX->m_bSaveAndValidate) m_editName.LimitText(kMaxFileName);
  DDX_Text(pDX, IDC_FILESAVE_NAME, m_strNewFileName);
}

BOOL CDbFileSaveDlg::OnInitDialog() {
  m_strNewFileName.Empty();
  CArchivistDialog::OnInitDialog();
  m_pDb = OpenCatalogue();
  if (!m_pDb) return TRUE;
  m_pFileSet = std::make_unique<CFileInfoSet>(m_pDb.get());
  m_pVolumeSet = std::make_unique<CVolumeInfoSet>(m_pDb.get());
  UpdateMountedVolume();
  if (m_comboDevices.GetCount() > 0) {
    m_comboDevices.SetCurSel(0);
    UpdateFileInfoListbox();
    UpdateDiskSpace();
  } else {
    ShowMessage(IDS_NO_DEVICE);
  }
  // The proposal goes into the control alone; m_strNewFileName receives it, or what the user made
  // of it, at the UpdateData in OnOK.
  m_editName.SetWindowText(m_strProposedName);
  return TRUE;
}

void CDbFileSaveDlg::UpdateMountedVolume() {
  // A fresh scan of every device, keeping those that carry a readable volume.
  CStorageDeviceQuery query(1, 0, nullptr, 0, 1);
  m_comboDevices.ResetContent();
  // Entry n here names the volume of combo item n. Both are cleared before the early returns and
  // filled in pairs, so they keep the same length; a combo box that sorted its items would break
  // the pairing.
  m_arrVolumeNames.RemoveAll();
  if (!m_pVolumeSet) return;
  if (!m_pVolumeSet->IsOpen(0) && !m_pVolumeSet->OpenSet()) return;
  for (UINT i = 0; i < query.GetNumDevices(); ++i) {
    // A device whose volume has no row in this catalogue is not offered.
    if (!m_pVolumeSet->FindAndSelect(CInfoSet::GetFieldNameDbObjId(), query.GetVolumeIDAt(i))) continue;
    m_comboDevices.AddString(query.GetDevicePathAt(i));
    m_arrVolumeNames.Add(query.GetVolumeNameAt(i));
  }
}

void CDbFileSaveDlg::UpdateFileInfoListbox() {
  const int selected = m_comboDevices.GetCurSel();
  if (!m_pFileSet || !m_pVolumeSet || selected < 0 || selected >= m_arrVolumeNames.GetSize()) return;
  const CString volumeName = m_arrVolumeNames[selected];
  CVolumeInfo volume;
  if (m_pVolumeSet->FindAndSelect(CVolumeInfoSet::GetFieldNameVolumeName(), volumeName))
    m_pVolumeSet->Retrieve(&volume);
  else
    CTools::ShowMessageOfVolumeLocationNotFound(volumeName);

  // Unlike the open dialog this sets no condition on the storage status, so backups on the volume
  // are listed as well.
  CString filter = Column(CFileInfoSet::GetFieldNameDbVolumeId()) + " = ?";
  std::vector<Ado::Value> values{Ado::Value(volume.GetDbObjId())};
  if (m_nFileType != 0) {
    filter += " AND " + Column(CFileInfoSet::GetFieldNameFileType()) + " = ?";
    values.emplace_back(KvtGetFileTypeName(m_nFileType));
  }
  filter += " ORDER BY " + Column(CFileInfoSet::GetFieldNameFileDescription());
  m_pFileSet->SetFilter(filter, values);
  static constexpr UINT kWidths[6] = {25, 6, 11, 9, 11, 40};
  const CString name = volume.GetVolumeName();
  // All rows lie on the one selected volume, so its name is read once and reused. The reference is
  // good because ShowFiles calls back only while it runs.
  ShowFiles(*m_pFileSet, m_listFiles, kWidths, [&name] { return name; });
}

void CDbFileSaveDlg::UpdateDiskSpace() {
  const int selected = m_comboDevices.GetCurSel();
  if (selected < 0) return;
  CString device;
  m_comboDevices.GetLBText(selected, device);
  CString text;
  // The backslash turns a device text such as "D:" into the root path "D:\".
  KvtGetStorageDeviceFreeSpace(device + "\\", text, nullptr, 1);
  m_editSpace.SetWindowText(text);
}

void CDbFileSaveDlg::OnSelchangeIdcVolume() {
  UpdateFileInfoListbox();
  UpdateDiskSpace();
}

void CDbFileSaveDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  const int selected = m_comboDevices.GetCurSel();
  // Without a catalogue no device was added, so this check also returns before m_pDb would be used
  // below.
  if (selected < 0 || m_strNewFileName.IsEmpty()) {
    ShowMessage(IDS_NO_FILE_NAME);
    return;
  }
  CString device;
  m_comboDevices.GetLBText(selected, device);
  char folder[MAX_PATH] = {};
  if (!CTools::GetDriveVolDirToSave(m_pDb.get(), device, folder, MAX_PATH)) {
    CString text;
    text.Format(ArchivistLoadString(IDS_INVALID_DEVICE), static_cast<LPCSTR>(device));
    AfxMessageBox(text, MB_OK | MB_ICONERROR);
    return;
  }
  CString path = CString(folder) + m_strNewFileName;
  // The extension is added unless the name ends with it, written as the type has it.
  if (!m_strExtension.IsEmpty() && m_strNewFileName.Right(m_strExtension.GetLength()) != m_strExtension)
    path += m_strExtension;
  char folderBased[MAX_PATH] = {};
  // When no folder-based form can be built, the path directly in the volume folder stays in use.
  if (BuildFolderBasedPath(path, folderBased, sizeof folderBased)) path = folderBased;
  // Asked only once extension and folder are settled, since the question must concern the final
  // path. Any answer but Yes keeps the dialog open with the name still in its field.
  if (KvtCheckFileExist(path) && ShowMessage(IDS_OVERWRITE, MB_YESNO) != IDYES) return;
  m_strFullPath = path;
  Release();
  EndDialog(IDOK);
}

// m_strFullPath is not touched, as only OnOK sets it.
void CDbFileSaveDlg::OnCancel() {
  Release();
  CArchivistDialog::OnCancel();
}

void CDbFileSaveDlg::OnHelpbutton() { HelpFunction(ArchivistGetLibInstance(), "ARCHIVIST_IDD_FILESAVE"); }

BOOL CDbFileSaveDlg::OnHelpInfo(HELPINFO*) {
  OnHelpbutton();
  return FALSE;
}
