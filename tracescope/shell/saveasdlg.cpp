#include "tracescope/shell/saveasdlg.h"

#include "archivist/storage/tools.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "commons/profile.h"
#include "platform/base/paths.h"
#include "platform/ui/control.h"

BEGIN_MESSAGE_MAP(CSaveAsDlg, CDialog)
  ON_BN_CLICKED(CSaveAsDlg::kEdited, OnEdited)
  ON_BN_CLICKED(CSaveAsDlg::kNewOriginal, OnNewOriginal)
  ON_BN_CLICKED(CSaveAsDlg::kMakeOriginalBackup, OnMakeOriginalBackup)
  ON_BN_CLICKED(CSaveAsDlg::kDeleteOriginal, OnDeleteOriginal)
  ON_EN_CHANGE(CSaveAsDlg::kName, OnChangeName)
END_MESSAGE_MAP()

namespace {

constexpr char kVolumeFolder[] = "\\ZoroVoz";
constexpr char kRefusedNameCharacters[] = "<>:\"/?|\\_.;*!~#$%^&()=+'{}[]";
constexpr int kMaxName = 64;
// What the medium keeps free beyond the selections.
constexpr ULONGLONG kReserveBytes = 2097152;
constexpr char kSection[] = "Save As Dialog";
constexpr UINT kTargetExistsText = 5070;
constexpr UINT kNoMediaText = 5071;
constexpr UINT kNoSpaceText = 5072;
constexpr UINT kTargetExistsOnMediaText = 61407;
constexpr UINT kOverwriteQuestion = 61371;
constexpr UINT kOtherMediaQuestion = 61418;

// The built-in formats: description string, extension, kind.
const struct {
  UINT description;
  const char* extension;
  UINT kind;
} kBuiltInTypes[] = {{5104, ".SIG", 1}, {5133, ".EEG", 2}, {5134, ".rec", 5}, {5135, ".edf", 5}};

}  // namespace

CSaveAsDlg::CSaveAsDlg(LPCSTR name, LPCSTR folder, CWnd* parent, int withVideo, int readOnly,
                       CKorvantaDatabase* catalogue)
    : CDialog(IDD, parent), m_bWithVideo(withVideo), m_bReadOnly(readOnly), m_pCatalogue(catalogue) {
  m_strName = name ? name : "";
  if (folder && *folder) {
    m_strTargetPath = folder;
  } else {
    char current[MAX_PATH] = "";
    GetCurrentDirectory(sizeof current, current);
    m_strTargetPath = current;
    if (m_strTargetPath.Right(1) != "\\") m_strTargetPath += "\\";
  }
  m_editName.SetInvalidChars(kRefusedNameCharacters);
  ReadSettings();
}

void CSaveAsDlg::ReadSettings() {
  CFileProfile profile;
  if (!profile.Open(CString(KvtGetUserPath()) + KvtGetAppIniFileName(), TRUE)) return;
  profile.Read(kSection, "Default Media", m_strMedia, "");
  profile.Read(kSection, "Created By Id", m_strCreatedById, "");
  profile.Read(kSection, "Assign To Id", m_strAssignToId, "");
  profile.Read(kSection, "File Backup", m_bBackupAfterSaving, 0);
  profile.Read(kSection, "File Copy Status", m_bMakeOriginalBackup, 1);
  profile.Read(kSection, "Create New Original", m_nNewOriginal, 0);
  profile.Close();
}

void CSaveAsDlg::WriteSettings() {
  CFileProfile profile;
  if (!profile.Open(CString(KvtGetUserPath()) + KvtGetAppIniFileName(), FALSE)) return;
  profile.Write(kSection, "Default Media", m_strMedia);
  profile.Write(kSection, "Created By Id", m_strCreatedById);
  profile.Write(kSection, "Assign To Id", m_strAssignToId);
  profile.Write(kSection, "File Backup", m_bBackupAfterSaving);
  profile.Write(kSection, "File Copy Status", m_bMakeOriginalBackup);
  profile.Write(kSection, "Create New Original", m_nNewOriginal);
  profile.Close();
}

BOOL CSaveAsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  return TRUE;
}

void CSaveAsDlg::BuildFileTypeList() {
  m_fileTypes.RemoveAll();
  for (const auto& type : kBuiltInTypes) {
    CSignalFileType entry;
    entry.description.LoadString(type.description);
    entry.extension = type.extension;
    entry.kind = type.kind;
    m_fileTypes.Add(entry);
  }
}

CString CSaveAsDlg::MediaDrive() const {
  return m_strMedia.IsEmpty() ? CString() : CTools::GetDriveFromDrvVolStr(m_strMedia);
}

CString CSaveAsDlg::BuildTargetPath(const CString& name, const CSignalFileType& type) const {
  CString target;
  target.Format("%s%s\\%s%s", MediaDrive().GetString(), kVolumeFolder, name.GetString(), type.extension.GetString());
  char folderBased[MAX_PATH] = "";
  if (BuildFolderBasedPath(target, folderBased, sizeof folderBased)) target = folderBased;
  return target;
}

void CSaveAsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kName, m_editName);
  DDX_Text(pDX, kName, m_strName);
  DDX_Check(pDX, kBackupAfterSaving, m_bBackupAfterSaving);
  if (!pDX->m_bSaveAndValidate) {
    BuildFileTypeList();
    m_editName.LimitText(kMaxName);
    SendDlgItemMessage(kFormat, CB_RESETCONTENT);
    for (INT_PTR i = 0; i < m_fileTypes.GetSize(); ++i)
      SendDlgItemMessage(kFormat, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(m_fileTypes[i].description.GetString()));
    SendDlgItemMessage(kFormat, CB_SETCURSEL, 0);
    // The source's own drive until the medium is chosen.
    char drive[MAX_PATH] = "";
    if (m_strMedia.IsEmpty() && ExtractDrive(m_strSourcePath, drive, sizeof drive)) m_strMedia = drive;
    SetDlgItemText(kMedia, m_strMedia);
    SetDlgItemText(kRequiredSpace, KvtFormatFileSize(GetRequiredSize()));
    if (m_bReadOnly) {
      if (CWnd* edited = GetDlgItem(kEdited)) edited->EnableWindow(FALSE);
      m_nNewOriginal = 1;
    }
    ApplyMode();
    return;
  }
  const int selected = static_cast<int>(SendDlgItemMessage(kFormat, CB_GETCURSEL));
  if (selected < 0 || selected >= m_fileTypes.GetSize()) pDX->Fail();
  const CSignalFileType& type = m_fileTypes[selected];
  m_strTargetPath = BuildTargetPath(m_strName, type);
  m_nFileType = type.kind;
  if (!IsReplaceOriginal()) {
    if (KvtCheckFileExist(m_strTargetPath)) {
      AfxMessageBox(m_bMakeOriginalBackup ? kTargetExistsOnMediaText : kTargetExistsText, MB_OK);
      pDX->Fail();
    }
  } else {
    // A flat recording is replaced by the folder-based form of its own path.
    char fileName[MAX_PATH] = "";
    const CString sourceFolderForm =
        m_strSourcePath + "\\" + (ExtractFNameExt(m_strSourcePath, fileName, sizeof fileName) ? fileName : "");
    const BOOL samePlace =
        m_strSourcePath.CompareNoCase(m_strTargetPath) == 0 || sourceFolderForm.CompareNoCase(m_strTargetPath) == 0;
    const UINT question = samePlace ? kOverwriteQuestion : kOtherMediaQuestion;
    if (AfxMessageBox(question, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) pDX->Fail();
  }
  WriteSettings();
}

void CSaveAsDlg::OnOK() {
  GetDlgItemText(kMedia, m_strMedia);
  if (m_strMedia.IsEmpty()) {
    AfxMessageBox(kNoMediaText, MB_OK);
    return;
  }
  // A drive whose free space cannot be read does not take the selections either.
  ULARGE_INTEGER free{};
  const BOOL known = KvtGetStorageDeviceFreeSpace(MediaDrive() + "\\", free);
  if (!known || free.QuadPart < kReserveBytes || free.QuadPart - kReserveBytes < GetRequiredSize()) {
    AfxMessageBox(kNoSpaceText, MB_OK | MB_ICONWARNING);
    return;
  }
  CDialog::OnOK();
}

void CSaveAsDlg::ApplyMode() {
  const BOOL edited = m_nNewOriginal == 0;
  CheckRadioButton(kEdited, kNewOriginal, edited ? kEdited : kNewOriginal);
  for (int id : {kName, kFormat})
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(!edited);
  for (int id : {kMakeOriginalBackup, kDeleteOriginal})
    if (CWnd* control = GetDlgItem(id)) control->EnableWindow(edited);
  if (edited) {
    char name[MAX_PATH] = "";
    SetDlgItemText(kName, ExtractLogicalFName(m_strSourcePath, name, sizeof name) ? name : "");
    CheckRadioButton(kMakeOriginalBackup, kDeleteOriginal, m_bMakeOriginalBackup ? kMakeOriginalBackup : kDeleteOriginal);
  } else {
    m_bMakeOriginalBackup = 0;
    CheckDlgButton(kMakeOriginalBackup, BST_UNCHECKED);
    CheckDlgButton(kDeleteOriginal, BST_UNCHECKED);
  }
  EnableOk();
}

void CSaveAsDlg::EnableOk() {
  CString name;
  GetDlgItemText(kName, name);
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(!name.IsEmpty());
}

void CSaveAsDlg::OnEdited() {
  m_nNewOriginal = 0;
  ApplyMode();
}

void CSaveAsDlg::OnNewOriginal() {
  m_nNewOriginal = 1;
  ApplyMode();
}

void CSaveAsDlg::OnMakeOriginalBackup() { m_bMakeOriginalBackup = 1; }

void CSaveAsDlg::OnDeleteOriginal() { m_bMakeOriginalBackup = 0; }

void CSaveAsDlg::OnChangeName() { EnableOk(); }
