/*
 * Asks where and in what form selections of a recording are saved, and checks the answer before
 * the dialog closes. The loading half of DoDataExchange lists the file types, settles the medium
 * and calls ApplyMode, which switches the controls between editing the original and making a new
 * one. On OK, OnOK collects the staff ids and the medium and checks the free space; the base OnOK
 * then runs the saving half, which builds m_strTargetPath, checks for conflicts and stores the
 * settings. m_nNewOriginal, m_bMakeOriginalBackup and m_strMedia are the state these steps share.
 */
#include "tracescope/shell/saveasdlg.h"

#include "archivist/catalog/records/fileinfo.h"
#include "archivist/storage/savetomediadlg.h"
#include "archivist/storage/tools.h"
#include "bedrock/versiontext.h"
#include "bedrock/worktools/folders.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "commons/profile.h"
#include "platform/base/paths.h"
#include "platform/ui/app.h"
#include "platform/ui/control.h"
#include "tracescope/shell/filetypeserver.h"

BEGIN_MESSAGE_MAP(CSaveAsDlg, CDialog)
  ON_BN_CLICKED(CSaveAsDlg::kEdited, OnEdited)
  ON_BN_CLICKED(CSaveAsDlg::kNewOriginal, OnNewOriginal)
  ON_BN_CLICKED(CSaveAsDlg::kMakeOriginalBackup, OnMakeOriginalBackup)
  ON_BN_CLICKED(CSaveAsDlg::kDeleteOriginal, OnDeleteOriginal)
  ON_EN_CHANGE(CSaveAsDlg::kName, OnChangeName)
  ON_BN_CLICKED(CSaveAsDlg::kBrowse, OnBrowse)
  ON_BN_CLICKED(CSaveAsDlg::kHelp, OnHelp)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

namespace {

constexpr char kVolumeFolder[] = "\\ZoroVoz";
constexpr char kRefusedNameCharacters[] = "<>:\"/?|\\_.;*!~#$%^&()=+'{}[]";
// Limits both what can be typed and what ProposeName may offer.
constexpr int kMaxName = 64;
// What the medium keeps free beyond the selections.
constexpr ULONGLONG kReserveBytes = 2097152;
constexpr char kSaveAsSection[] = "Save As Dialog";
constexpr UINT kTargetExistsText = 5070;
constexpr UINT kNoMediaText = 5071;
constexpr UINT kNoSpaceText = 5072;
constexpr UINT kTargetExistsOnMediaText = 61407;
constexpr UINT kOverwriteQuestion = 61371;
constexpr UINT kOtherMediaQuestion = 61418;
constexpr UINT kNameTooLongText = 3;
constexpr UINT kSelectionText = 61406;
constexpr UINT kCataloguedText = 61408;
constexpr UINT kConverterKind = 5;
// The server's formats read by another reader than ours; none of their types is offered.
constexpr char kForeignReader[] = "{A0BF55CD-E97E-11D1-BB8F-00001B4E6868}";

// The built-in formats: description string, extension, kind.
const struct {
  // A string resource id, loaded when the list is built.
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
    // Without a folder the current directory is used, with a backslash added unless it already
    // ends in one, as a drive root such as "C:\" does.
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
  // When the profile cannot be opened, the members keep the values they had before the call.
  if (!profile.Open(CString(KvtGetUserPath()) + KvtGetAppIniFileName(), TRUE)) return;
  profile.Read(kSaveAsSection, "Default Media", m_strMedia, "");
  profile.Read(kSaveAsSection, "Created By Id", m_strCreatedById, "");
  profile.Read(kSaveAsSection, "Assign To Id", m_strAssignToId, "");
  profile.Read(kSaveAsSection, "File Backup", m_bBackupAfterSaving, 0);
  profile.Read(kSaveAsSection, "File Copy Status", m_bMakeOriginalBackup, 1);
  profile.Read(kSaveAsSection, "Create New Original", m_nNewOriginal, 0);
  profile.Close();
}

// Uses the same keys as ReadSettings. Called as the last step of a successful validation, so
// cancelled or refused input does not change the stored choices.
void CSaveAsDlg::WriteSettings() {
  CFileProfile profile;
  if (!profile.Open(CString(KvtGetUserPath()) + KvtGetAppIniFileName(), FALSE)) return;
  profile.Write(kSaveAsSection, "Default Media", m_strMedia);
  profile.Write(kSaveAsSection, "Created By Id", m_strCreatedById);
  profile.Write(kSaveAsSection, "Assign To Id", m_strAssignToId);
  profile.Write(kSaveAsSection, "File Backup", m_bBackupAfterSaving);
  profile.Write(kSaveAsSection, "File Copy Status", m_bMakeOriginalBackup);
  profile.Write(kSaveAsSection, "Create New Original", m_nNewOriginal);
  profile.Close();
}

BOOL CSaveAsDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // Without a catalogue there is no staff to choose from.
  if (m_pCatalogue != nullptr) {
    // The base call above has to come first: its data exchange attaches both combo boxes to their
    // controls. The stored ids can be selected once the lists are loaded.
    m_comboCreatedBy.Load(m_pCatalogue, 0, 1, 0, 0, 0);
    m_comboAssignTo.Load(m_pCatalogue, 0, 1, 0, 1, 0);
    m_comboCreatedBy.SelectStaff(m_strCreatedById);
    m_comboAssignTo.SelectStaff(m_strAssignToId);
  }
  return TRUE;
}

// The order of m_fileTypes is also the order of the format list, and SelectedType uses the list's
// selection as an index into it. Whoever changes one must refill the other.
void CSaveAsDlg::BuildFileTypeList() {
  m_fileTypes.RemoveAll();
  for (const auto& type : kBuiltInTypes) {
    CSignalFileType entry;
    entry.description.LoadString(type.description);
    entry.extension = type.extension;
    entry.kind = type.kind;
    m_fileTypes.Add(entry);
  }
  // A server that is missing or fails leaves the types listed so far.
  ForEachServerFileType([this](const char* second, const char* description, const char* pattern, ULONG flags) {
    if ((flags & 2) != 0 || CString(second).CompareNoCase(kForeignReader) == 0) return;
    CSignalFileType entry;
    entry.extension = pattern;
    // A pattern such as "*.abc" becomes ".abc", which BuildTargetPath can append directly to a
    // name.
    entry.extension.Remove('*');
    entry.description.Format("%s (%s)", description, entry.extension.GetString());
    entry.kind = kConverterKind;
    m_fileTypes.Add(entry);
  });
}

const CSignalFileType* CSaveAsDlg::SelectedType() const {
  // With no selection CB_GETCURSEL answers -1, which the range check below turns into null. The
  // cast is needed because the message call is not const.
  const int selected = static_cast<int>(const_cast<CSaveAsDlg*>(this)->SendDlgItemMessage(kFormat, CB_GETCURSEL));
  return selected >= 0 && selected < m_fileTypes.GetSize() ? &m_fileTypes[selected] : nullptr;
}

// Tries "<source>_<selection text>1", then 2 and so on, until neither the file nor its folder
// exists. With source "Night" and the text "Part", a taken "Night_Part1" leads to "Night_Part2".
// The search ends at a free name or at the first one over kMaxName characters. An empty result
// leaves the name field empty, and EnableOk then disables OK. On success it also sets m_nFileType
// to the kind of the selected format.
CString CSaveAsDlg::ProposeName() {
  const CSignalFileType* type = SelectedType();
  if (type == nullptr) return CString();
  char logical[MAX_PATH] = "";
  const CString source = ExtractLogicalFName(m_strSourcePath, logical, sizeof logical) ? logical : "";
  CString selection;
  selection.LoadString(kSelectionText);
  for (int n = 1;; ++n) {
    CString name;
    name.Format("%s_%s%i", source.GetString(), selection.GetString(), n);
    if (name.GetLength() > kMaxName) {
      AfxMessageBox(kNameTooLongText, MB_OK);
      return CString();
    }
    // The recording's folder is only named: a name whose file or folder is there is passed over.
    const CString target = BuildTargetPath(name, *type, 0);
    char folder[MAX_PATH] = "";
    // The folder is tested just for targets in folder-based storage; for a flat target its
    // directory is the shared volume folder, whose existence says nothing about the name.
    const BOOL folderTaken = IsFolderBasedStorage(target, nullptr, 0) &&
                             ExtractDriveDir(target, folder, sizeof folder) && IsPathExist(folder);
    if (!KvtCheckFileExist(target) && !folderTaken) {
      m_nFileType = type->kind;
      return name;
    }
  }
}

// Compares file type and logical name, not the path, so a recording of the same name on another
// medium counts as well. A set that cannot be opened counts as not found. The caller makes sure
// that there is a catalogue.
BOOL CSaveAsDlg::IsCatalogued(const CString& target, UINT kind) const {
  char logical[MAX_PATH] = "";
  const CString name = ExtractLogicalFName(target, logical, sizeof logical) ? logical : "";
  // The values travel as parameters: a name may hold any character the catalogue's filter syntax knows.
  CFileInfoSet set(m_pCatalogue);
  set.SetFilter(CString("[") + CFileInfoSet::GetFieldNameFileType() + "] = ? AND [" +
                    CFileInfoSet::GetFieldNameFileDescription() + "] = ?",
                {Ado::Value(KvtGetFileTypeName(kind)), Ado::Value(name.GetString())});
  if (!set.OpenSet()) return FALSE;
  const BOOL found = !set.IsEmpty(0);
  set.Close();
  return found;
}

void CSaveAsDlg::ShowSpace() {
  ULARGE_INTEGER free{};
  const CString drive = MediaDrive();
  // The free space is left blank when no drive is chosen or it cannot be read; the required size
  // is shown in either case.
  const BOOL known = !drive.IsEmpty() && KvtGetStorageDeviceFreeSpace(drive + "\\", free);
  SetDlgItemText(kFreeSpace, known ? KvtFormatFileSize(free.QuadPart) : CString());
  SetDlgItemText(kRequiredSpace, KvtFormatFileSize(GetRequiredSize()));
}

CString CSaveAsDlg::MediaDrive() const {
  return m_strMedia.IsEmpty() ? CString() : CTools::GetDriveFromDrvVolStr(m_strMedia);
}

// With drive "D:", name "Night" and extension ".EEG" the flat path is "D:\ZoroVoz\Night.EEG". If
// the chosen helper succeeds, its folder-based form replaces the flat path; otherwise the flat one
// is returned. makeFolder picks between two helpers that take the same arguments, and ProposeName
// passes 0 for names it merely tries.
CString CSaveAsDlg::BuildTargetPath(const CString& name, const CSignalFileType& type, int makeFolder) const {
  CString target;
  target.Format("%s%s\\%s%s", MediaDrive().GetString(), kVolumeFolder, name.GetString(), type.extension.GetString());
  char folderBased[MAX_PATH] = "";
  if ((makeFolder ? BuildFolderBasedPath : FormFolderBasedPath)(target, folderBased, sizeof folderBased))
    target = folderBased;
  return target;
}

void CSaveAsDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kName, m_editName);
  DDX_Control(pDX, kCreatedBy, m_comboCreatedBy);
  DDX_Control(pDX, kAssignTo, m_comboAssignTo);
  DDX_Text(pDX, kName, m_strName);
  DDX_Check(pDX, kBackupAfterSaving, m_bBackupAfterSaving);
  // The loading half runs in a fixed order: types, format list, selection, medium, then ApplyMode,
  // since the name proposed there depends on the selected type and the medium.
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
    ShowSpace();
    // ApplyMode copies this back into m_strMedia for a new original, so it has to be set before
    // that call.
    m_strNewOriginalMedia = m_strMedia;
    // A read-only recording cannot be edited in place: the choice is disabled and the stored mode
    // overridden.
    if (m_bReadOnly) {
      if (CWnd* edited = GetDlgItem(kEdited)) edited->EnableWindow(FALSE);
      m_nNewOriginal = 1;
    }
    ApplyMode();
    return;
  }
  const CSignalFileType* type = SelectedType();
  // Fail does not return; it leaves the exchange by an exception and the dialog stays open. The
  // use of type below depends on that, as do the later checks.
  if (type == nullptr) pDX->Fail();
  m_strTargetPath = BuildTargetPath(m_strName, *type);
  m_nFileType = type->kind;
  if (!IsReplaceOriginal()) {
    if (KvtCheckFileExist(m_strTargetPath)) {
      AfxMessageBox(m_bMakeOriginalBackup ? kTargetExistsOnMediaText : kTargetExistsText, MB_OK);
      pDX->Fail();
    }
    // The catalogue is asked when one is present and no backup of the original is to be made; this
    // catches a name that is catalogued although no file stands at the target.
    if (m_pCatalogue != nullptr && !m_bMakeOriginalBackup && IsCatalogued(m_strTargetPath, m_nFileType)) {
      AfxMessageBox(kCataloguedText, MB_OK);
      pDX->Fail();
    }
  } else {
    // A flat recording is replaced by the folder-based form of its own path.
    char fileName[MAX_PATH] = "";
    // For the source "D:\Data\Night.EEG" this gives "D:\Data\Night.EEG\Night.EEG", a folder named
    // like the file with the file inside. A target equal to either form counts as the same place.
    const CString sourceFolderForm =
        m_strSourcePath + "\\" + (ExtractFNameExt(m_strSourcePath, fileName, sizeof fileName) ? fileName : "");
    const BOOL samePlace =
        m_strSourcePath.CompareNoCase(m_strTargetPath) == 0 || sourceFolderForm.CompareNoCase(m_strTargetPath) == 0;
    const UINT question = samePlace ? kOverwriteQuestion : kOtherMediaQuestion;
    // The second button, No, is the default, so pressing Enter by reflex does not replace the
    // recording.
    if (AfxMessageBox(question, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) != IDYES) pDX->Fail();
  }
  WriteSettings();
}

void CSaveAsDlg::OnOK() {
  // These ids and the medium are not part of the data exchange, so they are read here. The medium
  // has to be current before the base OnOK, because the target path is built from it. No selection
  // is stored as an empty id.
  m_strCreatedById = m_comboCreatedBy.GetCurSel() >= 0 ? m_comboCreatedBy.GetCurSelStaffDbObjId() : CString();
  m_strAssignToId = m_comboAssignTo.GetCurSel() >= 0 ? m_comboAssignTo.GetCurSelStaffDbObjId() : CString();
  GetDlgItemText(kMedia, m_strMedia);
  if (m_strMedia.IsEmpty()) {
    AfxMessageBox(kNoMediaText, MB_OK);
    return;
  }
  // A drive whose free space cannot be read does not take the selections either.
  ULARGE_INTEGER free{};
  const BOOL known = KvtGetStorageDeviceFreeSpace(MediaDrive() + "\\", free);
  // The values are unsigned, so the comparison with the reserve must come before the subtraction,
  // which would otherwise wrap to a huge number. With 3000000 bytes free, 902848 remain for the
  // selections.
  if (!known || free.QuadPart < kReserveBytes || free.QuadPart - kReserveBytes < GetRequiredSize()) {
    AfxMessageBox(kNoSpaceText, MB_OK | MB_ICONWARNING);
    return;
  }
  CDialog::OnOK();
}

// Brings the controls in line with m_nNewOriginal. Editing locks name and format and shows the
// source's own name; a new original unlocks them, returns to the remembered medium and proposes a
// free name.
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
    // A new original leaves the source alone, so the backup choice is cleared. Switching back to
    // editing therefore starts with kDeleteOriginal checked.
    m_bMakeOriginalBackup = 0;
    CheckDlgButton(kMakeOriginalBackup, BST_UNCHECKED);
    CheckDlgButton(kDeleteOriginal, BST_UNCHECKED);
    // The medium must be restored before ProposeName, which looks for existing files on it.
    m_strMedia = m_strNewOriginalMedia;
    SetDlgItemText(kMedia, m_strMedia);
    SetDlgItemText(kName, ProposeName());
    ShowSpace();
  }
  EnableOk();
}

void CSaveAsDlg::EnableOk() {
  CString name;
  // Reads the control, since m_strName changes only in a data exchange and would lag behind the
  // typing.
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

// Both radio handlers record the choice at once, because DoDataExchange does not transfer these
// two buttons.
void CSaveAsDlg::OnMakeOriginalBackup() { m_bMakeOriginalBackup = 1; }

void CSaveAsDlg::OnDeleteOriginal() { m_bMakeOriginalBackup = 0; }

void CSaveAsDlg::OnChangeName() { EnableOk(); }

void CSaveAsDlg::OnBrowse() {
  CDbSaveToMediaDlg dialog(this, m_pCatalogue);
  // Cancelling, or a choice without a medium, keeps the present one. A new medium also needs its
  // free space shown again.
  if (dialog.DoModal() != IDOK) return;
  const CString media = dialog.GetDrvVolStr();
  if (media.IsEmpty()) return;
  m_strMedia = media;
  SetDlgItemText(kMedia, m_strMedia);
  ShowSpace();
}

void CSaveAsDlg::OnHelp() { HelpFunction(AfxGetInstanceHandle(), "IDD_SAVEAS"); }

BOOL CSaveAsDlg::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
