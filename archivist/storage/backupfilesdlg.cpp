/*
 * Lets the user choose a target medium for a set of recordings, and shows and checks the space
 * they need; it copies no file itself. The constructor reads the remembered choices from the
 * catalogue's ini file, OnInitDialog shows them with the recordings, and the handlers keep sizes
 * and buttons in step. OnOK takes the choices over only when every check has passed, and the
 * destructor writes them back. The caller's array of file ids is held by pointer and read until
 * the window is destroyed, so it must outlive the dialog.
 */
#include "archivist/storage/backupfilesdlg.h"

#include <memory>

#include "archivist/catalog/ado/kvdbaseini.h"
#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/diskvolume.h"
#include "archivist/storage/savetomediadlg.h"
#include "archivist/storage/tools.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "commons/profile.h"
#include "commons/windowhelpers.h"
#include "platform/ui/app.h"
#include "platform/ui/msgmap.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/files/wavestoremodule.h"

namespace {

constexpr char kBackupFilesDlgSection[] = "Backup";
constexpr char kLastMedia[] = "Last Media";
constexpr char kLastSaveDV[] = "Last Save DV";
constexpr char kUseAsMaster[] = "Use as Master";
constexpr char kDefaultMedia[] = "Default Media";
constexpr char kDefaultSaveDV[] = "Default Save DV";
constexpr char kDefaultAsMaster[] = "Default as Master";

constexpr UINT IDS_COL_FILE = 23227;
constexpr UINT IDS_BACKUP_COL_MEDIUM = 23329;
constexpr UINT IDS_INVALID_TARGET = 23225;
constexpr UINT IDS_SOURCE_ON_TARGET = 23226;
constexpr UINT IDS_TITLE = 22383;
// This id belongs to Wavestore's string table, so its text is loaded with WavestoreLoadString.
constexpr UINT IDS_WAVESTORE_NO_SPACE = 4;

constexpr UINT kBackupFilesDlgColumnFormat = 9;

// An int key read as a flag: the default key, else the last one, else 0.
int ReadFlag(CProfile& profile, LPCSTR defaultKey, LPCSTR lastKey) {
  int value = 0;
  if (!profile.Read(kBackupFilesDlgSection, defaultKey, value)) profile.Read(kBackupFilesDlgSection, lastKey, value, 0);
  return value != 0 ? 1 : 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CBackupFilesDialog, CArchivistDialog)
  ON_BN_CLICKED(IDC_BACKUP_VIDEO, OnBackupvideo)
  ON_BN_CLICKED(IDC_BACKUP_BROWSE, OnBrowse)
  ON_BN_CLICKED(IDC_BACKUP_COPYASMASTER, OnChangeAsMaster)
  ON_BN_CLICKED(IDC_BACKUP_SOURCEASMASTER, OnChangeAsMaster)
  ON_BN_CLICKED(IDC_BACKUP_HELP, OnHelpbutton)
  ON_WM_HELPINFO()
  ON_WM_DESTROY()
END_MESSAGE_MAP()

CBackupFilesDialog::CBackupFilesDialog(CKorvantaDatabase* catalogue, LPCSTR, int, CStringArray& fileIds, CWnd* parent,
                                       int showStorageStatus, LPCSTR title)
    : CArchivistDialog(IDD_BACKUPFILES, parent),
      m_nUseAsMaster(0),
      m_pDatabase(catalogue),
      m_pFileIds(&fileIds),
      m_bShowStorageStatus(showStorageStatus),
      m_strTitle(title ? title : "") {
  // The remembered choices take the place of the caller's target and video arguments.
  CFileProfile profile;
  if (profile.Open(KvDBaseIniPath(), 1)) {
    ReadBackupSettings(profile, m_strTarget, m_bVideo, m_nMasterRadio);
    profile.Close();
  }
  // Set here and then only in OnOK, so after a cancelled run it still holds the remembered value,
  // whatever radio button was clicked.
  m_nUseAsMaster = m_nMasterRadio;
}

// The settings are saved when the object goes, not when the window closes. Target and video change
// only in OnOK, so a cancelled run writes back what was read. The default keys are touched only
// when the user asked for it.
CBackupFilesDialog::~CBackupFilesDialog() {
  CFileProfile profile;
  if (!profile.Open(KvDBaseIniPath(), 0)) return;
  profile.Write(kBackupFilesDlgSection, kLastMedia, m_strTarget);
  profile.Write(kBackupFilesDlgSection, kLastSaveDV, m_bVideo);
  profile.Write(kBackupFilesDlgSection, kUseAsMaster, m_nMasterRadio);
  if (m_bSetAsDefault) {
    profile.Write(kBackupFilesDlgSection, kDefaultMedia, m_strTarget);
    profile.Write(kBackupFilesDlgSection, kDefaultSaveDV, m_bVideo);
    profile.Write(kBackupFilesDlgSection, kDefaultAsMaster, m_nMasterRadio);
  }
  profile.Close();
}

// Each setting falls back on its own from its default key to its last-used key. A stored default
// therefore wins over later choices: with default medium A and last medium B, the dialog starts
// with A.
void CBackupFilesDialog::ReadBackupSettings(CProfile& profile, CString& target, int& video, int& master) {
  if (!profile.Read(kBackupFilesDlgSection, kDefaultMedia, target)) profile.Read(kBackupFilesDlgSection, kLastMedia, target, "");
  video = ReadFlag(profile, kDefaultSaveDV, kLastSaveDV);
  master = ReadFlag(profile, kDefaultAsMaster, kUseAsMaster);
}

void CBackupFilesDialog::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_BACKUP_FREESPACE, m_editFreeSpace);
  DDX_Text(pDX, IDC_BACKUP_FREESPACE, m_strFreeSpace);
  DDX_Control(pDX, IDC_BACKUP_FILELIST, m_listFiles);
  DDX_Control(pDX, IDC_BACKUP_TARGET, m_editTarget);
  DDX_Control(pDX, IDC_BACKUP_VIDEO, m_btnVideo);
  DDX_Control(pDX, IDC_BACKUP_ASDEFAULT, m_btnSetAsDefault);
  DDX_Text(pDX, IDC_BACKUP_REQUIRED, m_strRequiredSize);
  // The value is the index within the radio group that starts at the copy-as-master button, which
  // is 0.
  DDX_Radio(pDX, IDC_BACKUP_COPYASMASTER, m_nMasterRadio);
}

BOOL CBackupFilesDialog::OnInitDialog() {
  CArchivistDialog::OnInitDialog();
  CStringArray descriptions;
  CStringArray volumeNames;
  // Without the file data there is nothing to show, so the dialog closes as cancelled before any
  // list row is added. The sizes received here are replaced by CheckRequiredSize below.
  if (!CTools::RetrieveFileInfo(m_pDatabase, *m_pFileIds, m_arrFullPaths, m_nFileSize, m_nVideoSize, &descriptions,
                                &volumeNames, 1)) {
    EndDialog(IDCANCEL);
    return TRUE;
  }

  m_listFiles.AddColumn(ArchivistLoadString(IDS_COL_FILE), 50, kBackupFilesDlgColumnFormat);
  m_listFiles.AddColumn(ArchivistLoadString(IDS_BACKUP_COL_MEDIUM), 50, kBackupFilesDlgColumnFormat);
  for (INT_PTR i = 0; i < descriptions.GetSize(); ++i) {
    CString row;
    // The tab parts the row into the two columns added above.
    row.Format("%s\t%s", static_cast<LPCSTR>(descriptions[i]), static_cast<LPCSTR>(volumeNames[i]));
    m_listFiles.AddString(row);
  }

  // The remembered target counts only while its drive still carries a volume of the catalogue.
  if (!m_strTarget.IsEmpty()) {
    CString driveVolume;
    if (CTools::IsVolumeInDatabase(CTools::GetDriveFromDrvVolStr(m_strTarget), m_pDatabase, &driveVolume))
      m_editTarget.SetWindowText(driveVolume);
  }
  // Needed without a target too, as it then disables OK. It also clears the set-as-default check,
  // so that check is set only further down.
  OnSelchangeVolume();
  // Must come before CheckRequiredSize, which reads this box to decide whether the video counts.
  m_btnVideo.SetCheck(m_bVideo ? BST_CHECKED : BST_UNCHECKED);

  if (!m_bShowStorageStatus) {
    // The storage status group lies at the bottom: without it the dialog ends above it.
    CWnd* group = GetDlgItem(IDC_BACKUP_STATUSGROUP);
    if (group) {
      const CRect place = commons::PlaceOf(*this, *group);
      CRect client;
      GetClientRect(&client);
      for (const int id : {IDC_BACKUP_STATUSGROUP, IDC_BACKUP_COPYASMASTER, IDC_BACKUP_SOURCEASMASTER})
        if (CWnd* control = GetDlgItem(id)) control->ShowWindow(SW_HIDE);
      CRect window;
      GetWindowRect(&window);
      // The part to cut off runs from the group's top to the client area's bottom: with a client
      // height of 400 and the group at 300, the window loses 100 pixels. Frame and caption keep
      // their height, so the same amount is taken from the window's height.
      const int lower = client.bottom - place.top;
      SetWindowPos(nullptr, 0, 0, window.Width(), window.Height() - lower, SWP_NOMOVE | SWP_NOZORDER);
    }
  }

  m_btnSetAsDefault.SetCheck(m_bSetAsDefault ? BST_CHECKED : BST_UNCHECKED);
  CheckRequiredSize();
  // CheckRequiredSize has just enabled this box, so it is disabled after that call; it becomes
  // available again once the user changes something.
  m_btnSetAsDefault.EnableWindow(FALSE);
  SetWindowText(m_strTitle.IsEmpty() ? ArchivistLoadString(IDS_TITLE) : m_strTitle);
  return TRUE;
}

// Brings the free space and the buttons in line with the target text. An empty target shows "0"
// and leaves OK, video and set-as-default disabled. The set-as-default check is cleared because it
// has to be given anew for each target.
void CBackupFilesDialog::OnSelchangeVolume() {
  CString target;
  m_editTarget.GetWindowText(target);
  const BOOL haveTarget = target.IsEmpty() ? FALSE : TRUE;
  m_nFreeSpace = 0;
  if (haveTarget) {
    m_strFreeSpace.Empty();
    KvtGetStorageDeviceFreeSpace(CTools::GetDriveFromDrvVolStr(target), m_strFreeSpace, &m_nFreeSpace, 0);
  } else {
    static const CString kNothing("0");
    m_strFreeSpace = kNothing;
  }
  m_btnSetAsDefault.EnableWindow(haveTarget);
  m_btnVideo.EnableWindow(haveTarget);
  if (CWnd* ok = GetDlgItem(IDOK)) ok->EnableWindow(haveTarget);
  m_btnSetAsDefault.SetCheck(BST_UNCHECKED);
  UpdateData(FALSE);
}

void CBackupFilesDialog::OnBrowse() {
  CDbSaveToMediaDlg media(this, m_pDatabase);
  if (media.DoModal() == IDOK && !media.GetDrvVolStr().IsEmpty()) m_editTarget.SetWindowText(media.GetDrvVolStr());
  // Runs after a cancelled choice as well: the target text is then unchanged, but its free space
  // is read again and the set-as-default check is cleared.
  OnSelchangeVolume();
}

// Follows the video box as it stands now, not m_bVideo, which is stale until OK. With 600 MB of
// files and 2,000 MB of video it gives 2,600 MB when checked, else 600 MB.
ULONGLONG CBackupFilesDialog::RequiredSize() {
  return m_nFileSize + (m_btnVideo.GetCheck() == BST_CHECKED ? m_nVideoSize : 0);
}

// Measures the recordings on disk and starts both sums at zero, so repeated calls do not add up.
// Video is kept in its own sum, letting RequiredSize include it or leave it out.
void CBackupFilesDialog::CheckRequiredSize() {
  m_nFileSize = 0;
  m_nVideoSize = 0;
  for (INT_PTR i = 0; i < m_arrFullPaths.GetSize(); ++i) {
    const CString& path = m_arrFullPaths[i];
    char folder[MAX_PATH] = {};
    if (IsFolderBasedStorage(path, folder, sizeof folder)) {
      // The recording's whole folder but its video, which is counted apart.
      char volumeFolder[MAX_PATH] = {};
      ExtractDriveVolDir(path, volumeFolder, sizeof volumeFolder);
      CString recordingFolder;
      recordingFolder.Format("%s%s", volumeFolder, folder);
      m_nFileSize += KvtGetFolderSize(recordingFolder, 0);
    } else {
      char base[MAX_PATH] = {};
      ExtractDriveDirFName(path, base, sizeof base);
      // A recording outside a folder of its own consists of the file itself and a companion with
      // the same base name and the extension .STS.
      m_nFileSize += KvtGetFileSize(path) + KvtGetFileSize(CString(base) + ".STS");
    }
    // Applies to both kinds of storage; the video's index file counts as part of the video.
    if (CSigFile::HasDV(path)) m_nVideoSize += CSigFile::GetDVSize(path) + CSigFile::GetDVIdxSize(path);
  }
  m_strRequiredSize = KvtFormatFileSize(RequiredSize());
  UpdateData(FALSE);
  m_btnSetAsDefault.EnableWindow(TRUE);
}

void CBackupFilesDialog::OnBackupvideo() { CheckRequiredSize(); }

// The clicked button must be read into m_nMasterRadio at once: other handlers call
// UpdateData(FALSE), which would otherwise set the radio buttons back to the old value.
void CBackupFilesDialog::OnChangeAsMaster() {
  UpdateData(TRUE);
  m_btnSetAsDefault.EnableWindow(TRUE);
}

// Checks the target's volume, then the recordings' own volumes, then the space. Each failure shows
// a message and returns with the dialog still open and the remembered target and video choices
// untouched.
void CBackupFilesDialog::OnOK() {
  UpdateData(TRUE);
  CString target;
  m_editTarget.GetWindowText(target);
  const CString drive = CTools::GetDriveFromDrvVolStr(target);
  CString volumeId;
  // An empty target skips the drive access; the volume id stays empty and is refused by the same
  // test as a drive that yields no id.
  if (!target.IsEmpty()) {
    CDiskVolume volume(drive, 1);
    volume.GetVolumeId(volumeId);
  }
  if (volumeId.IsEmpty()) {
    AfxMessageBox(ArchivistLoadString(IDS_INVALID_TARGET), MB_OK | MB_ICONERROR);
    return;
  }
  for (INT_PTR i = 0; m_pDatabase && i < m_pFileIds->GetSize(); ++i) {
    CFileInfo* found = nullptr;
    // An id the catalogue cannot resolve is passed over and does not stop the backup.
    if (!m_pDatabase->GetFileInfo((*m_pFileIds)[i], found)) continue;
    // The record handed out is owned here, so it is freed on the early return as well.
    const std::unique_ptr<CFileInfo> file(found);
    // A single recording that already lies on the target volume refuses the whole set.
    if (volumeId == file->GetDbVolumeId()) {
      AfxMessageBox(ArchivistLoadString(IDS_SOURCE_ON_TARGET), MB_OK | MB_ICONERROR);
      return;
    }
  }
  // The space is asked for again because the medium may have filled up or been changed since it
  // was chosen.
  m_nFreeSpace = 0;
  KvtGetStorageDeviceFreeSpace(drive, m_strFreeSpace, &m_nFreeSpace, 0);
  m_editFreeSpace.SetWindowText(m_strFreeSpace);
  // An exact fit passes; only a larger need is refused.
  if (RequiredSize() > m_nFreeSpace) {
    AfxMessageBox(WavestoreLoadString(IDS_WAVESTORE_NO_SPACE), MB_OK | MB_ICONERROR);
    return;
  }

  m_strTarget = target;
  m_bVideo = m_btnVideo.GetCheck() == BST_CHECKED ? 1 : 0;
  // Tells the destructor to store the choices under the default keys too.
  m_bSetAsDefault = m_btnSetAsDefault.GetCheck() == BST_CHECKED ? 1 : 0;
  m_nUseAsMaster = m_nMasterRadio;
  EndDialog(IDOK);
}

void CBackupFilesDialog::OnHelpbutton() { HelpFunction(ArchivistGetLibInstance(), "ARCHIVIST_IDD_BACKUPFILES"); }

BOOL CBackupFilesDialog::OnHelpInfo(HELPINFO*) {
  OnHelpbutton();
  return TRUE;
}

// Runs however the dialog ends, Cancel included. The sizes are updated before the base class
// handles the message, and without a catalogue the loop does nothing.
void CBackupFilesDialog::OnDestroy() {
  // The recordings' catalogued sizes follow what lies on disk now.
  for (INT_PTR i = 0; m_pDatabase && i < m_pFileIds->GetSize(); ++i) CTools::UpdateFileSize(m_pDatabase, (*m_pFileIds)[i]);
  CArchivistDialog::OnDestroy();
}
