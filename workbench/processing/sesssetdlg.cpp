/*
 * Lets the user pick a montage, a general settings file and an additional parameter file for one
 * processor, and has the processor accept them before the dialog closes. The caller passes the
 * present choice with SetParam before opening the dialog and reads the result with GetParam.
 * Initialise fills the lists from that choice, when the dialog opens and again after the settings
 * have been edited. The selection handlers store each pick at once in the members that GetParam
 * reads, not only on OK. Three flags decide which of the choices are enabled and which OnOK
 * insists on.
 */
#include "workbench/processing/sesssetdlg.h"

#include <cstring>

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/records/fileinfo.h"
#include "archivist/storage/diskvolume.h"
#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/com.h"
#include "platform/base/filesystem.h"
#include "platform/ui/msgmap.h"
#include "workbench/framework/openaddfiledlg.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/procfiles.h"
#include "workbench/processing/procmgr.h"

namespace {

constexpr char kSessionSettingsSource[] = "SessSetDlg";
constexpr char kSessionSettingsExtension[] = "sng";
// The buffer EditGeneralSettings writes the file to use into.
constexpr SIZE_T kPathRoom = 260;

// Texts of Workbench's string table.
constexpr UINT kSessionSettingsChooseMontage = 24321;
constexpr UINT kChooseGeneral = 24322;
constexpr UINT kChooseAdditional = 24323;
// Indexed by the status that SetParameters reports: status 5 gives 24324 and status 8 gives 24327.
// The zeros stand for statuses without a text, which OnOK keeps from being looked up.
constexpr UINT kSessionSettingsStatusTexts[] = {0, 0, 0, 0, 0, 24324, 24325, 24326, 24327};
constexpr UINT kIncompatible = 24328;
constexpr UINT kSessionSettingsWarningCaption = 24329;
constexpr UINT kSessionSettingsNoMemory = 24330;

}  // namespace

BEGIN_MESSAGE_MAP(CSessionSettingsDialog, CDialog)
  ON_CBN_SELCHANGE(IDC_SESSET_MONTAGE, OnMontageChanged)
  ON_CBN_SELCHANGE(IDC_SESSET_GENERAL, OnGeneralChanged)
  ON_BN_CLICKED(IDC_SESSET_SET, OnSet)
  ON_CBN_SELCHANGE(IDC_SESSET_ADDITIONAL, OnAdditionalChanged)
  ON_BN_CLICKED(IDC_SESSET_SHOW, OnShow)
  ON_BN_CLICKED(IDC_SESSET_HELP, OnHelpButton)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CSessionSettingsDialog::CSessionSettingsDialog(CWnd* parent, IKvtProcessor* processor, long montageCount,
                                               tagKVTMTG* montages, const char* settingsPath, int digitalVideo,
                                               CKorvantaDatabase* database, const char* patientId, int usesMontage,
                                               int usesGeneralFile, int usesAdditionalFile)
    : CDialog(IDD_SESSETDLG, parent),
      m_pProcessor(processor),
      m_nMontageCount(montageCount),
      m_pMontages(montages),
      m_strSettingsPath(settingsPath),
      m_nDigitalVideo(digitalVideo),
      m_pDatabase(database),
      m_strPatientId(patientId),
      m_bUsesMontage(usesMontage),
      m_bUsesGeneralFile(usesGeneralFile),
      m_bUsesAdditionalFile(usesAdditionalFile) {}

// Only stores the values and touches no control, so it has to be called before the dialog opens
// for Initialise to select them.
void CSessionSettingsDialog::SetParam(long montageIndex, CString generalPath, CString additionalPath,
                                      CString additionalText) {
  m_nMontageIndex = montageIndex;
  m_strGeneralPath = generalPath;
  m_strAdditionalPath = additionalPath;
  m_strAdditionalText = additionalText;
}

// A null pointer skips that value, so a caller can ask for just some of them.
void CSessionSettingsDialog::GetParam(long* montageIndex, CString* generalPath, CString* additionalPath,
                                      CString* additionalText) const {
  if (montageIndex) *montageIndex = m_nMontageIndex;
  if (generalPath) *generalPath = m_strGeneralPath;
  if (additionalPath) *additionalPath = m_strAdditionalPath;
  if (additionalText) *additionalText = m_strAdditionalText;
}

void CSessionSettingsDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_SESSET_MONTAGE, m_montageList);
  DDX_Control(pDX, IDC_SESSET_GENERAL, m_generalList);
  DDX_Control(pDX, IDC_SESSET_ADDITIONAL, m_additionalList);
  DDX_Control(pDX, IDC_SESSET_SET, m_setButton);
  DDX_Control(pDX, IDC_SESSET_SHOW, m_showButton);
  DDX_Control(pDX, IDC_SESSET_HELP, m_helpButton);
}

BOOL CSessionSettingsDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // The base class call above attaches the control members through DoDataExchange; before that the
  // lists cannot be filled.
  Initialise();
  return TRUE;
}

void CSessionSettingsDialog::Initialise() {
  tagKVTPROCSTATICSPECS specs;
  // Zeroed so that whatever the processor leaves unset reads as 0, since the result of the call is
  // not looked at.
  std::memset(&specs, 0, sizeof specs);
  m_pProcessor->GetStaticSpecs(&specs);
  // Has to come before the general list is filled, because both FillGeneralList and
  // OnGeneralChanged build on this folder.
  m_strFolder = PrcSettingsFolder(m_strSettingsPath, specs);

  m_montageList.ResetContent();
  if (m_bUsesMontage) {
    m_montageList.EnableWindow(TRUE);
    for (long k = 0; k < m_nMontageCount; ++k) {
      const tagKVTMTG& montage = m_pMontages[k];
      // The name is copied with a measured length instead of being read as a terminated string.
      m_montageList.AddString(
          CString(montage.szMontageName, static_cast<int>(kvtrecord::TextLength(montage.szMontageName))));
    }
    // Rows and montage indexes are used as the same number here and in OnMontageChanged, so the
    // list has to keep the order in which it is filled. -1 clears the selection.
    m_montageList.SetCurSel(ValidMontage() ? static_cast<int>(m_nMontageIndex) : -1);
  } else {
    m_montageList.EnableWindow(FALSE);
  }

  if (!m_bUsesGeneralFile) {
    m_generalList.ResetContent();
    m_generalList.EnableWindow(FALSE);
    m_setButton.EnableWindow(FALSE);
  } else if (!m_bUsesMontage) {
    // -1 stands for "no montage" when the processor does not use one.
    FillGeneralList(-1);
  } else if (ValidMontage()) {
    FillGeneralList(m_nMontageIndex);
  } else {
    // Files are listed per montage, so none are offered until OnMontageChanged supplies a valid
    // one.
    m_generalList.ResetContent();
  }

  if (m_bUsesAdditionalFile) {
    FillAdditionalList();
  } else {
    m_additionalList.ResetContent();
    m_additionalList.EnableWindow(FALSE);
    m_showButton.EnableWindow(FALSE);
  }
}

void CSessionSettingsDialog::FillGeneralList(long montageIndex) {
  KVT_ASSERT(m_bUsesGeneralFile, kSessionSettingsSource);
  m_generalList.ResetContent();
  PrcListGeneralSettingsFiles(m_pProcessor, m_strFolder, static_cast<int>(montageIndex),
                              [this](const CString& path, const CString& name) {
                                const int at = m_generalList.AddString(name);
                                // Windows paths do not depend on case. When no file matches, no
                                // row is selected and the stored path stays as it is.
                                if (path.CompareNoCase(m_strGeneralPath) == 0) m_generalList.SetCurSel(at);
                              });
}

// Row n of the list, m_additionalPaths[n] and m_additionalTexts[n] describe the same file. The
// three are cleared and extended together, and OnAdditionalChanged relies on it.
void CSessionSettingsDialog::FillAdditionalList() {
  m_additionalList.ResetContent();
  m_additionalPaths.clear();
  m_additionalTexts.clear();
  // Disabled first, so that the early returns below leave it that way.
  m_showButton.EnableWindow(FALSE);
  KVT_ASSERT(m_pDatabase, kSessionSettingsSource);
  if (!m_pDatabase) return;
  tagKVTPROCSTATICSPECS specs;
  std::memset(&specs, 0, sizeof specs);
  m_pProcessor->GetStaticSpecs(&specs);
  CFileInfoSet set(m_pDatabase);
  // The filter has to be in place before OpenSet runs the query.
  PrcFilterParameterFiles(set, specs.GetParameterFilesPerPatient() != 0, m_strPatientId);
  if (!set.OpenSet()) return;
  CString incompatible;
  for (; set.IsCurSelValid(0); set.MoveNext()) {
    CFileInfo info;
    set.Retrieve(&info);
    CString path;
    if (!info.GetFullPathFileName(path)) continue;
    int status = 0;
    // Only files the processor accepts are listed. Of the others, those with status 2 are
    // collected for one joint warning and the rest are left out without a word.
    if (m_pProcessor->CheckParameterFile(path, &status) == 0) {
      CString location, volume;
      if (info.GetVolumeLocation(location)) {
        CDiskVolume disk(location, 1);
        disk.GetVolumeName(volume);
      }
      CString text;
      text.Format("%s:%s", volume.IsEmpty() ? "???" : static_cast<LPCSTR>(volume), info.GetFileDescription());
      m_additionalPaths.push_back(path);
      m_additionalTexts.push_back(text);
      const int at = m_additionalList.AddString(text);
      if (path == m_strAdditionalPath) m_additionalList.SetCurSel(at);
    } else if (status == 2) {
      incompatible += "\n\t" + path;
    }
  }
  // The list is filled again after each edit of the settings, so the flag keeps the same warning
  // from coming back every time.
  if (!incompatible.IsEmpty() && !m_bWarned) {
    m_bWarned = true;
    MessageBox(KvtLoadString(kIncompatible) + incompatible, CString(KvtLoadString(kSessionSettingsWarningCaption)),
               MB_OK | MB_ICONWARNING);
  }
  m_showButton.EnableWindow(m_additionalList.GetCurSel() >= 0);
}

// Losing the selection empties the general list but leaves the stored montage index unchanged.
void CSessionSettingsDialog::OnMontageChanged() {
  const int selected = m_montageList.GetCurSel();
  if (selected >= 0) {
    m_nMontageIndex = selected;
    if (m_bUsesGeneralFile) FillGeneralList(m_nMontageIndex);
  } else if (m_bUsesGeneralFile) {
    m_generalList.ResetContent();
  }
}

void CSessionSettingsDialog::OnGeneralChanged() {
  const int selected = m_generalList.GetCurSel();
  if (selected < 0) {
    m_strGeneralPath.Empty();
    return;
  }
  CString name;
  m_generalList.GetLBText(selected, name);
  // Rebuilds the full path from the row: folder "C:\S\" and row "Adult" give "C:\S\Adult.sng". The
  // folder must therefore end in a separator.
  m_strGeneralPath = m_strFolder + name + "." + kSessionSettingsExtension;
}

void CSessionSettingsDialog::OnSet() {
  if (m_bUsesMontage && !ValidMontage()) {
    AfxMessageBox(KvtLoadString(kSessionSettingsChooseMontage));
    return;
  }
  // Allocated with the COM task allocator because the processor may swap the buffer for another,
  // and both sides then need the same way to free it.
  auto* buffer = static_cast<char*>(CoTaskMemAlloc(kPathRoom));
  if (!buffer) {
    AfxMessageBox(KvtLoadString(kSessionSettingsNoMemory));
    return;
  }
  std::memset(buffer, 0, kPathRoom);
  // strncpy adds no terminator when it cuts the text. Copying at most 259 characters into the
  // zeroed 260 keeps the last one as terminator.
  std::strncpy(buffer, m_strGeneralPath, kPathRoom - 1);
  char* path = buffer;
  m_pProcessor->EditGeneralSettings(m_strSettingsPath, static_cast<int>(m_nMontageIndex), &path);
  // The processor may hand back a buffer of its own in place of ours, which it then owns (and may have
  // freed): only the buffer handed back is ours to free. The text is taken within the buffer's room.
  m_strGeneralPath = path ? CString(path, static_cast<int>(strnlen(path, kPathRoom))) : CString();
  CoTaskMemFree(path);
  // Editing may have added or renamed files, so the lists are built again and the path handed back
  // is selected if it is among them.
  Initialise();
}

void CSessionSettingsDialog::OnAdditionalChanged() {
  const int selected = m_additionalList.GetCurSel();
  // The upper bound protects both vectors, as they always have the same length.
  if (selected >= 0 && static_cast<size_t>(selected) < m_additionalPaths.size()) {
    m_strAdditionalPath = m_additionalPaths[static_cast<size_t>(selected)];
    m_strAdditionalText = m_additionalTexts[static_cast<size_t>(selected)];
    m_showButton.EnableWindow(TRUE);
  } else {
    m_strAdditionalPath.Empty();
    m_strAdditionalText.Empty();
    m_showButton.EnableWindow(FALSE);
  }
}

void CSessionSettingsDialog::OnShow() {
  CString text;
  // A file whose text cannot be read opens no window and shows no message.
  if (!PrcReadSettingsFileText(m_strAdditionalPath, &text)) return;
  COpenADDFileDlg dialog(text, this);
  dialog.DoModal();
}

// Checks only the choices the processor uses, then lets the processor decide. The dialog closes
// only on status 0; in every other case it stays open with the choices kept.
void CSessionSettingsDialog::OnOK() {
  if (m_bUsesMontage && !ValidMontage()) {
    AfxMessageBox(KvtLoadString(kSessionSettingsChooseMontage));
    return;
  }
  if (m_bUsesGeneralFile && m_strGeneralPath.IsEmpty()) {
    AfxMessageBox(KvtLoadString(kChooseGeneral));
    return;
  }
  if (m_bUsesAdditionalFile && m_strAdditionalPath.IsEmpty()) {
    AfxMessageBox(KvtLoadString(kChooseAdditional));
    return;
  }
  // Starts at a value that is neither success nor a known status, so a processor that reports
  // nothing does not close the dialog.
  int status = -1;
  m_pProcessor->SetParameters(static_cast<int>(m_nMontageIndex), m_strGeneralPath, m_strAdditionalPath, &status);
  if (status == 0) {
    EndDialog(IDOK);
    return;
  }
  // The range check comes before the table lookup. Status 6 shows text 24325, while 3 or 9 only
  // raises the assertion.
  const bool known = status >= 5 && status < static_cast<int>(std::size(kSessionSettingsStatusTexts));
  KVT_ASSERT(known, kSessionSettingsSource);
  if (known) AfxMessageBox(KvtLoadString(kSessionSettingsStatusTexts[status]));
}

void CSessionSettingsDialog::OnHelpButton() { HelpFunction(WorkbenchGetLibInstance(), "WORKBENCH_IDD_SESSETDLG"); }

BOOL CSessionSettingsDialog::OnHelpInfo(HELPINFO*) {
  OnHelpButton();
  // TRUE marks the help request as handled.
  return TRUE;
}
