#include "tracescope/shell/saveasdlg.h"

#include "archivist/storage/tools.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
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
  DDX_Text(pDX, kName, m_strName);
  DDX_Check(pDX, kBackupAfterSaving, m_bBackupAfterSaving);
  if (!pDX->m_bSaveAndValidate) {
    BuildFileTypeList();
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
