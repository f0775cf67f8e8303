/*
 * Lets the user pick a device, gives the volume on it a name, registers it in the catalogue and
 * writes its volume file; it can also write the file of an already catalogued volume again. The
 * entry methods set m_nMode (0 free choice of device, 1 fixed device, 2 rewriting) and open the
 * dialog through Run. Closing with OK runs the data exchange, which calls Validate, and that hands
 * the work to WriteVolumeFile. Success is carried by m_bResult and not by the dialog's IDOK. The
 * OK button follows two flags, m_bNameEntered and m_bDeviceChosen, so code that changes either
 * must call UpdateOkButton afterwards.
 */
#include "archivist/storage/newvolumedlg.h"

#include <cstring>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/volumeinfo.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/diskvolume.h"
#include "archivist/storage/storagequery.h"
#include "archivist/storage/tools.h"
#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "bedrock/worktools/folders.h"
#include "bedrock/worktools/worktools.h"
#include "platform/base/file.h"
#include "platform/base/filesystem.h"
#include "platform/ui/app.h"
#include "platform/ui/msgmap.h"

namespace {

constexpr char kNewVolumeDlgUnit[] = "NwVolDlg";
constexpr char kNewVolumeDlgHelpTopic[] = "ARCHIVIST_IDD_NEWVOLUME";
constexpr int kNameLimit = 16;
constexpr int kDescriptionLimit = 255;

constexpr UINT IDS_OTHER_CATALOGUE = 23182;
constexpr UINT IDS_UNKNOWN = 61240;
constexpr UINT IDS_ALREADY_THIS_CATALOGUE = 61241;
constexpr UINT IDS_NEWVOLUME_INVALID_DRIVE = 23135;
constexpr UINT IDS_NAME_BRACKETS = 23576;
constexpr UINT IDS_NAME_EXISTS = 23168;
constexpr UINT IDS_REPLACE_VOLUME = 23115;
constexpr UINT IDS_CANNOT_CREATE = 23116;
constexpr UINT IDS_CANNOT_DELETE_OLD = 23117;

// The remark becomes part of the list item's text, so an item must go through
// CTools::GetDriveFromDrvVolStr before it is used or compared as a path.
CString Remark(UINT id) { return CString(" {") + ArchivistLoadString(id) + "}"; }

// The device comes without a closing backslash: "E:" gives "E:\ZoroVoz\Volume.Inf".
CString VolumeFilePath(const CString& device) { return device + "\\ZoroVoz" + "\\Volume.Inf"; }

// Opens (creating) the volume file for writing, to learn whether it can be written there.
int CanOpenForWriting(const CString& path) {
  CFile file;
  // modeNoTruncate keeps the content of an existing volume file, which a mere test must not empty.
  // A missing file is created and stays behind empty; a missing folder makes the open fail.
  if (!file.Open(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite)) return 0;
  file.Close();
  return 1;
}

// Takes the volume row of the id out of the catalogue again.
void UnregisterVolume(CKorvantaDatabase* catalogue, LPCSTR id) {
  CVolumeInfoSet set(catalogue);
  set.SetFilter(CString("[") + CInfoSet::GetFieldNameDbObjId() + "] = ?", {Ado::Value(id)});
  if (set.OpenSet() && !set.IsEmpty(0)) set.Delete();
  set.Close();
}

}  // namespace

// Gives 0 when the name may be used, otherwise the id of the message to show. Brackets are refused
// because CDiskVolume::GetVolumeName turns them into parentheses, so a name such as "A[1]" would
// read back from the disk as "A(1)" and no longer match the catalogue.
UINT RefuseNewVolumeName(CKorvantaDatabase* catalogue, const CString& name) {
  if (name.FindOneOf("[]") >= 0) return IDS_NAME_BRACKETS;
  CVolumeInfoSet set(catalogue);
  set.SetFilter(CString("[") + CVolumeInfoSet::GetFieldNameVolumeName() + "] = ?", {Ado::Value(name)});
  const int taken = set.OpenSet() && !set.IsEmpty(0);
  set.Close();
  return taken ? IDS_NAME_EXISTS : 0;
}

// Tests the device before it registers anything, so an unwritable device leaves no row in the
// catalogue. With a catalogue, volumeId is an output; with a null catalogue it is an input, and
// the file is written for that existing id.
VolumeFileWrite WriteVolumeFile(CKorvantaDatabase* catalogue, const CString& devicePath, LPCSTR name,
                                LPCSTR description, CString& volumeId) {
  const CString volumeFile = VolumeFilePath(devicePath);
  if (!CanOpenForWriting(volumeFile)) {
    // The result is not looked at, since the folder may exist already; the second open decides.
    CreateDirectory(devicePath + "\\ZoroVoz\\", nullptr);
    if (!CanOpenForWriting(volumeFile)) return VolumeFileWrite::kNotWritable;
  }
  if (catalogue) volumeId = catalogue->RegisterVolume(name, description, CSDateTime::GetTickCount());
  if (volumeId.IsEmpty()) return VolumeFileWrite::kNotRegistered;
  CDiskVolume volume(devicePath, 1);
  if (volume.Set(volumeId, name)) return VolumeFileWrite::kWritten;
  // Only a row made by this call is taken back, and the id is emptied so that the caller does not
  // keep one that is no longer catalogued. An id passed in with a null catalogue stays as it was.
  if (catalogue) {
    UnregisterVolume(catalogue, volumeId);
    volumeId.Empty();
  }
  return VolumeFileWrite::kNotWritable;
}

BEGIN_MESSAGE_MAP(CNewVolumeDialog, CArchivistDialog)
  ON_BN_CLICKED(IDC_NEWVOLUME_SCAN, OnScandrive)
  ON_CBN_SELENDOK(IDC_NEWVOLUME_DEVICES, OnSelendokDiskdrive)
  ON_EN_CHANGE(IDC_NEWVOLUME_NAME, OnChangeVolumeName)
  ON_BN_CLICKED(IDC_NEWVOLUME_OK, OnOk)
  ON_BN_CLICKED(IDC_NEWVOLUME_HELP, OnHelpbutton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CNewVolumeDialog::CNewVolumeDialog(CWnd* parent) : CArchivistDialog(IDD_NEWVOLUME, parent) {}

CNewVolumeDialog::~CNewVolumeDialog() = default;

// The result is cleared first because a cancelled dialog never reaches Validate. IDOK alone proves
// nothing: the dialog also closes with OK when Validate gave 0.
int CNewVolumeDialog::Run() {
  m_bResult = 0;
  if (DoModal() != IDOK) m_bResult = 0;
  return m_bResult;
}

// The two output strings are written only on success; after a cancel or a failure the caller's
// values are unchanged.
int CNewVolumeDialog::Create(CKorvantaDatabase* catalogue, CString& volumeId, CString& devicePath,
                             const char* preferredDevice) {
  m_nMode = 0;
  m_pCatalogue = catalogue;
  m_strDevicePath = preferredDevice ? preferredDevice : "";
  if (Run()) {
    volumeId = m_strVolumeId;
    devicePath = m_strDevicePath;
  }
  return m_bResult;
}

int CNewVolumeDialog::CreateEx(CKorvantaDatabase* catalogue, const char* path, CString& volumeId) {
  m_nMode = 1;
  m_pCatalogue = catalogue;
  m_strDevicePath = path ? path : "";
  if (Run()) volumeId = m_strVolumeId;
  return m_bResult;
}

int CNewVolumeDialog::RecoverOnDisk(CKorvantaDatabase* catalogue, const char* volumeId) {
  if (volumeId && !*volumeId) return 0;
  m_nMode = 2;
  m_pCatalogue = catalogue;
  m_strVolumeId = volumeId ? volumeId : "";
  return Run();
}

// Gives 0 when the file cannot be read or the device does not answer, 1 when there is no complete
// volume file, 2 when the id belongs to another catalogue and 3 when it is in this one. A missing
// file is answered from its attributes, without waiting for a scan.
int CNewVolumeDialog::ReadVolInfFile(CString devicePath) {
  const CString path = VolumeFilePath(devicePath);
  const DWORD attributes = GetFileAttributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return 1;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) || !IsPathAccessible(path, 0)) return 0;
  CDiskVolume volume(devicePath, 1);
  CString id;
  // A failed read has two meanings: a device that answered merely lacks one of the keys and counts
  // as having no volume, while a scan that timed out says nothing about the device.
  if (!volume.GetVolumeId(id)) return volume.IsOnLine() ? 1 : 0;
  return CTools::IsVolumeIdInDatabase(id, m_pCatalogue) ? 3 : 2;
}

void CNewVolumeDialog::DoDataExchange(CDataExchange* pDX) {
  CArchivistDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_NEWVOLUME_DEVICES, m_comboDevices);
  DDX_Control(pDX, IDC_NEWVOLUME_NAME, m_editName);
  DDX_Control(pDX, IDC_NEWVOLUME_DESCRIPTION, m_editDescription);
  if (!pDX->m_bSaveAndValidate) {
    m_editName.LimitText(kNameLimit);
    m_editDescription.LimitText(kDescriptionLimit);
  } else {
    // The outcome is kept in m_bResult and does not fail the exchange, so the dialog closes even
    // when no volume was made.
    m_bResult = Validate();
  }
}

BOOL CNewVolumeDialog::OnInitDialog() {
  CArchivistDialog::OnInitDialog();
  m_bNameEntered = 0;
  m_bDeviceChosen = 0;
  switch (m_nMode) {
    case 0:
      OnScandrive();
      break;
    case 1:
      // The caller has fixed the device, so the list holds just that path, and both the list and
      // the scan button are locked.
      m_comboDevices.ResetContent();
      if (!m_strDevicePath.IsEmpty()) m_comboDevices.SetCurSel(m_comboDevices.AddString(m_strDevicePath));
      m_comboDevices.EnableWindow(FALSE);
      GetDlgItem(IDC_NEWVOLUME_SCAN)->EnableWindow(FALSE);
      if (m_strDevicePath.IsEmpty())
        ShowMessage(IDS_NEWVOLUME_INVALID_DRIVE);
      else
        m_bDeviceChosen = 1;
      break;
    case 2: {
      OnScandrive();
      CVolumeInfoSet set(m_pCatalogue);
      set.SetFilter(CString("[") + CInfoSet::GetFieldNameDbObjId() + "] = ?", {Ado::Value(m_strVolumeId)});
      if (set.OpenSet() && !set.IsEmpty(0)) {
        CVolumeInfo volume;
        set.Retrieve(&volume);
        m_editName.SetWindowText(volume.GetVolumeName());
        m_editDescription.SetWindowText(volume.GetComment());
      }
      set.Close();
      // Name and description belong to the catalogued volume and are only shown; the user chooses
      // nothing but the device.
      m_editName.EnableWindow(FALSE);
      m_editDescription.EnableWindow(FALSE);
      m_bNameEntered = m_editName.GetWindowTextLength() > 0 ? 1 : 0;
      break;
    }
    default:
      KVT_ASSERT(m_nMode >= 0 && m_nMode <= 2, kNewVolumeDlgUnit);
      return FALSE;
  }
  UpdateOkButton();
  return TRUE;
}

void CNewVolumeDialog::UpdateOkButton() {
  if (CWnd* ok = GetDlgItem(IDC_NEWVOLUME_OK)) ok->EnableWindow(m_bNameEntered && m_bDeviceChosen);
}

void CNewVolumeDialog::OnChangeVolumeName() {
  m_bNameEntered = m_editName.GetWindowTextLength() > 0 ? 1 : 0;
  UpdateOkButton();
}

void CNewVolumeDialog::OnScandrive() {
  CWaitCursor wait;
  m_comboDevices.ResetContent();
  CStorageDeviceQuery query(0, 0, nullptr, 0);
  for (UINT i = 0; i < query.GetNumDevices(); ++i) {
    const CString path = query.GetDevicePathAt(i);
    if (query.IsDeviceHasVolume(i)) {
      // A device of this catalogue, or one holding several volumes, is no place for a new volume.
      if (CTools::IsJukeBoxOrRAID(m_pCatalogue, path)) continue;
      if (CTools::IsVolumeIdInDatabase(query.GetVolumeIDAt(i), m_pCatalogue)) continue;
      m_comboDevices.AddString(path + Remark(IDS_OTHER_CATALOGUE));
    } else if (path.Left(2) != "\\\\") {
      m_comboDevices.AddString(path);
    } else {
      m_comboDevices.AddString(IsGetDomainStatus(path) ? path : path + Remark(IDS_UNKNOWN));
    }
  }
  // Filling the list anew loses the selection, so the device chosen before is looked up again; if
  // it is gone, nothing is selected and the OK button is disabled.
  SetSelDrvVol(m_strDevicePath);
  m_bDeviceChosen = m_comboDevices.GetCurSel() != CB_ERR ? 1 : 0;
  UpdateOkButton();
}

// Cuts the server out of the share path and asks for its domain: "\\server\share" becomes
// "server\share", the backslash is found at 6, and "server" remains. A local path, an empty server
// name, a failed query or an empty domain gives 0.
int CNewVolumeDialog::IsGetDomainStatus(LPCSTR path) {
  const CString text = path ? path : "";
  if (text.Left(2) != "\\\\") return 0;
  CString server = text.Mid(2);
  const int end = server.Find('\\');
  if (end >= 0) server = server.Left(end);
  if (server.IsEmpty()) return 0;
  char domain[129] = {};
  int joined = 0, error = 0;
  return GetComputerDomain(&joined, domain, sizeof domain, server, &error) && domain[0] ? 1 : 0;
}

int CNewVolumeDialog::SetSelDrvVol(LPCSTR devicePath) {
  if (devicePath) {
    for (int i = 0; i < m_comboDevices.GetCount(); ++i) {
      CString item;
      m_comboDevices.GetLBText(i, item);
      if (CTools::GetDriveFromDrvVolStr(item) == devicePath) {
        m_comboDevices.SetCurSel(i);
        return 1;
      }
    }
  }
  m_comboDevices.SetCurSel(-1);
  return 0;
}

void CNewVolumeDialog::RemoveDevice(LPCSTR devicePath) {
  // Runs from the end because a deletion moves the later items down by one; going forward would
  // skip the item after each deleted one.
  for (int i = m_comboDevices.GetCount() - 1; i >= 0; --i) {
    CString item;
    m_comboDevices.GetLBText(i, item);
    if (CTools::GetDriveFromDrvVolStr(item) == devicePath) m_comboDevices.DeleteString(static_cast<UINT>(i));
  }
}

void CNewVolumeDialog::OnSelendokDiskdrive() {
  const int chosen = m_comboDevices.GetCurSel();
  if (chosen != CB_ERR) {
    CString item;
    m_comboDevices.GetLBText(chosen, item);
    m_strDevicePath = CTools::GetDriveFromDrvVolStr(item);
    // The remark in the item's text is the sign that the share may need a login, so other devices
    // are taken as chosen without connecting.
    if (item.Find(ArchivistLoadString(IDS_UNKNOWN)) >= 0) {
      CStringArray paths;
      paths.Add(m_strDevicePath);
      // The zero filling ends the string, as the copy below brings no terminator; a path of
      // MAX_PATH or more characters is not copied and leaves the buffer empty.
      char connected[MAX_PATH] = {};
      if (m_strDevicePath.GetLength() < MAX_PATH)
        std::memcpy(connected, static_cast<LPCSTR>(m_strDevicePath), static_cast<size_t>(m_strDevicePath.GetLength()));
      if (CTools::ConnectToWithLogin(paths, connected, 1)) {
        const CString device = m_strDevicePath;
        OnScandrive();
        // The scan lists the share anew; it is listed once, as its volume file now says.
        switch (ReadVolInfFile(device)) {
          case 1:
            RemoveDevice(device);
            m_comboDevices.SetCurSel(m_comboDevices.AddString(device));
            break;
          case 2:
            RemoveDevice(device);
            m_comboDevices.SetCurSel(m_comboDevices.AddString(device + Remark(IDS_OTHER_CATALOGUE)));
            break;
          case 3:
            RemoveDevice(device);
            ShowMessage(IDS_ALREADY_THIS_CATALOGUE);
            m_comboDevices.SetCurSel(-1);
            break;
          default:
            break;
        }
      }
    }
  }
  m_bDeviceChosen = m_comboDevices.GetCurSel() != CB_ERR ? 1 : 0;
  UpdateOkButton();
}

// The framework calls this for the Enter key, while the dialog's own button goes to OnOk. Without
// the test, Enter would get past a disabled button and start with no name or device.
void CNewVolumeDialog::OnOK() {
  CWnd* ok = GetDlgItem(IDC_NEWVOLUME_OK);
  if (ok && ok->IsWindowEnabled()) OnOk();
}

void CNewVolumeDialog::OnOk() {
  // The name is checked before the data exchange so that a refusal leaves the dialog open for
  // another try. Mode 2 skips this: its name is already in the catalogue and would be refused as
  // taken.
  if (m_nMode == 0 || m_nMode == 1) {
    CString name;
    m_editName.GetWindowText(name);
    if (const UINT refusal = RefuseNewVolumeName(m_pCatalogue, name)) {
      ShowMessage(refusal);
      return;
    }
  }
  // The data exchange validates and creates; the dialog closes with OK whatever came of it.
  CArchivistDialog::OnOK();
}

int CNewVolumeDialog::Validate() {
  const int chosen = m_comboDevices.GetCurSel();
  if (chosen == CB_ERR) return 0;
  CString item, name, description;
  m_comboDevices.GetLBText(chosen, item);
  m_editName.GetWindowText(name);
  m_editDescription.GetWindowText(description);
  m_strDevicePath = CTools::GetDriveFromDrvVolStr(item);
  const CString volumeFile = VolumeFilePath(m_strDevicePath);

  CDiskVolume volume(m_strDevicePath, 1);
  CString oldId;
  // The question is asked only for a file with both keys and a non-empty id; any other file is
  // overwritten without asking. Answering no, or a failed deletion, ends here before anything is
  // registered.
  if (volume.GetVolumeId(oldId) && !oldId.IsEmpty()) {
    if (AfxMessageBox(ArchivistLoadString(IDS_REPLACE_VOLUME), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return 0;
    if (!DeleteFile(volumeFile)) {
      ShowMessage(IDS_CANNOT_DELETE_OLD);
      return 0;
    }
  }
  // Modes 0 and 1 register a new volume; mode 2 writes the file of the volume it was given.
  const bool registers = m_nMode == 0 || m_nMode == 1;
  // With a null catalogue nothing would replace an id left from an earlier run; emptied, it makes
  // WriteVolumeFile stop with kNotRegistered.
  if (registers) m_strVolumeId.Empty();
  // Mode 2 passes a null catalogue, so the volume keeps its id and a failed write does not remove
  // its row.
  switch (WriteVolumeFile(registers ? m_pCatalogue : nullptr, m_strDevicePath, name, description, m_strVolumeId)) {
    case VolumeFileWrite::kWritten:
      return 1;
    case VolumeFileWrite::kNotWritable:
      ShowMessage(IDS_CANNOT_CREATE);
      return 0;
    case VolumeFileWrite::kNotRegistered:
      break;
  }
  return 0;
}

void CNewVolumeDialog::ShowMessage(UINT id) { AfxMessageBox(ArchivistLoadString(id), MB_OK); }

void CNewVolumeDialog::OnHelpbutton() { HelpFunction(ArchivistGetLibInstance(), kNewVolumeDlgHelpTopic); }

BOOL CNewVolumeDialog::OnHelpInfo(HELPINFO*) {
  OnHelpbutton();
  return FALSE;
}
