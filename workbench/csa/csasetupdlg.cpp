/*
 * Runs the modal set-up of a new spectral file: montage, channels, FFT length, restart interval
 * and target file. OnInitDialog fills the controls from a matching stored set-up or, failing that,
 * afresh; each change of the chosen channels refills the FFT lengths through ModifyFftEpoch. The
 * flags m_bAdvanced and m_bFromProfile tell whether the epoch and option members hold values from
 * the advanced dialog or the profile, and editing the FFT length or the restart drops them. OnOK
 * checks the controls, takes their values into the members, stores the profile and ends the
 * dialog.
 */
#include "workbench/csa/csasetupdlg.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "archivist/catalog/rights/permissions.h"
#include "archivist/storage/archivistmodule.h"
#include "archivist/storage/savetomediadlg.h"
#include "archivist/storage/storagequery.h"
#include "archivist/storage/tools.h"
#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "commons/profile.h"
#include "platform/ui/windowdc.h"
#include "wavestore/files/fft.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "workbench/csa/csaadvdlg.h"
#include "workbench/csa/csacatalog.h"
#include "workbench/csa/csaprofile.h"
#include "workbench/framework/closemessage.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr char kCsaSetupUnit[] = "csasetupdlg";

constexpr int IDC_CSASETUP_MONTAGE = 21834;
constexpr int IDC_CSASETUP_AVAILABLE = 21835;
constexpr int IDC_CSASETUP_CHOSEN = 21836;
constexpr int IDC_CSASETUP_ADD = 21736;
constexpr int IDC_CSASETUP_ADDALL = 21839;
constexpr int IDC_CSASETUP_REMOVE = 21837;
constexpr int IDC_CSASETUP_REMOVEALL = 21840;
constexpr int IDC_CSASETUP_FFTEPOCH = 21831;
constexpr int IDC_CSASETUP_RESTART = 21833;
constexpr int IDC_CSASETUP_CSACHECK = 21963;
constexpr int IDC_CSASETUP_ADVANCE = 21838;
constexpr int IDC_CSASETUP_FILENAME = 20032;
constexpr int IDC_CSASETUP_BROWSE = 21830;
constexpr int IDC_CSASETUP_VOLUME = 22020;
constexpr int IDC_CSASETUP_FREESPACE = 22042;
constexpr int IDC_CSASETUP_HELP = 22035;

constexpr UINT IDS_CSA_INVALID_NAME = 22160;
constexpr UINT IDS_CSA_NO_VOLUME = 22170;
constexpr UINT IDS_CSA_NO_MONTAGE = 23195;
constexpr UINT IDS_CSA_NO_CHANNEL = 23196;
constexpr UINT IDS_CSASETUP_NO_FFTEPOCH = 23197;
constexpr UINT IDS_CSASETUP_NO_RESTART = 23198;
constexpr UINT IDS_CSASETUP_BAD_RESTART = 23199;
constexpr UINT IDS_CSA_RESTART_BELOW_FFT = 23200;
constexpr UINT IDS_CSA_NO_FILENAME = 23201;
constexpr UINT IDS_CSA_FFT_ABOVE_CSAEPOCH = 23202;
constexpr UINT IDS_CSASETUP_REALTIME_RESTART = 23203;
constexpr UINT IDS_CSA_FILE_EXISTS = 23205;
constexpr UINT IDS_CSA_FILE_IN_CATALOGUE = 23206;
constexpr UINT IDS_CSA_NO_PROFILE = 23233;
constexpr UINT IDS_CSASETUP_RESTART_NOT_NUMERIC = 23639;
constexpr UINT IDS_CSA_NO_RIGHT = 60011;
// Archivist's "the chosen storage path is invalid".
constexpr UINT IDS_ARCHIVIST_BAD_SAVE_PATH = 23094;

// The catalogue's action of creating a spectral file.
constexpr UINT kCreateSpectralFile = 19;
// Wide enough to absorb the rounding of lengths shown with four decimals, which is at most
// 0.00005.
constexpr double kCsaSetupLengthTolerance = 0.001;
constexpr double kMaxRestart = 300;
constexpr int kFolderSize = 260;

void Refuse(UINT id, UINT type = MB_OK) { AfxMessageBox(KvtLoadString(id), type); }

// The widest text extent of the list's items, measured in the list's device context as it comes (its
// default font is wider than the list's own, which leaves the columns a margin).
int WidestItem(CListBox& list) {
  // Needs the list's window to exist, so the widths can be measured only after
  // CDialog::OnInitDialog has bound the controls.
  CClientDC dc(&list);
  int widest = 0;
  for (int i = 0; i < list.GetCount(); ++i) {
    CString text;
    list.GetText(i, text);
    widest = std::max(widest, static_cast<int>(dc.GetTextExtent(text).cx));
  }
  return widest;
}

}  // namespace

// OnSelchangeIdcVolume has no entry here; OnInitDialog and OnBrowse call it directly after the
// volume may have changed.
BEGIN_MESSAGE_MAP(CCsaSetupDlg, CDialog)
  ON_CBN_SELCHANGE(IDC_CSASETUP_MONTAGE, OnSelchangeIdcMontage)
  ON_BN_CLICKED(IDC_CSASETUP_ADD, OnIdcAdd)
  ON_BN_CLICKED(IDC_CSASETUP_ADDALL, OnIdcAddall)
  ON_BN_CLICKED(IDC_CSASETUP_REMOVE, OnIdcRemove)
  ON_BN_CLICKED(IDC_CSASETUP_REMOVEALL, OnIdcRemoveall)
  ON_CBN_SELCHANGE(IDC_CSASETUP_FFTEPOCH, OnSelchangeIdcFftepochlength)
  ON_EN_CHANGE(IDC_CSASETUP_RESTART, OnChangeIdcCsarestartinterval)
  ON_BN_CLICKED(IDC_CSASETUP_CSACHECK, OnIdcCsacheck)
  ON_BN_CLICKED(IDC_CSASETUP_ADVANCE, OnIdcAdvance)
  ON_EN_CHANGE(IDC_CSASETUP_FILENAME, OnChangeIdcFilename)
  ON_BN_CLICKED(IDC_CSASETUP_BROWSE, OnBrowse)
  ON_BN_CLICKED(IDC_CSASETUP_HELP, OnHelpbutton)
  ON_WM_HELPINFO()
  ON_MESSAGE(WM_KVT_CLOSEDIALOG, OnCloseMsg)
END_MESSAGE_MAP()

CCsaSetupDlg::CCsaSetupDlg(int offline, const CLogicalMontage* montage, const char* fileName,
                           const char* profileFile, const char* profileSection, CWnd* parent,
                           double restartInterval)
    : CDialog(IDD, parent),
      m_bOffline(offline),
      m_pRecording(montage ? montage->GetRecordingMontage() : nullptr),
      m_strGivenMontage(montage ? montage->GetMontageName() : ""),
      m_strFileName(fileName ? fileName : ""),
      m_strProfileFile(profileFile ? profileFile : ""),
      m_strProfileSection(profileSection ? profileSection : ""),
      m_bFixedRestart(restartInterval > 0),
      m_dRestartInterval(restartInterval > 0 ? restartInterval : 0) {
  // The initialisers above already cope with a null montage: m_pRecording then stays null, and
  // OnInitDialog cancels the dialog.
  KVT_ASSERT(montage != nullptr, kCsaSetupUnit);
}

// Gives the montage taken over by OnOK through m_nMontage. While the dialog is open the list may
// show another one, which SelectedMontage returns.
const CLogicalMontage* CCsaSetupDlg::GetLogicalMontage() const {
  return m_pRecording ? csasetup::MontageAt(*m_pRecording, m_nMontage) : nullptr;
}

void CCsaSetupDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CSASETUP_MONTAGE, m_cmbMontage);
  DDX_Control(pDX, IDC_CSASETUP_AVAILABLE, m_lstAvailable);
  DDX_Control(pDX, IDC_CSASETUP_CHOSEN, m_lstChosen);
  DDX_Control(pDX, IDC_CSASETUP_FFTEPOCH, m_cmbFftEpoch);
  DDX_Control(pDX, IDC_CSASETUP_RESTART, m_edtRestart);
  DDX_Control(pDX, IDC_CSASETUP_FILENAME, m_edtFileName);
  DDX_Control(pDX, IDC_CSASETUP_VOLUME, m_edtVolume);
  DDX_Control(pDX, IDC_CSASETUP_FREESPACE, m_edtFreeSpace);
}

BOOL CCsaSetupDlg::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches the control members; none of them may be
  // used before it.
  CDialog::OnInitDialog();
  // A missing permission object counts as a missing right.
  const CPermissions* rights = CPermissions::GetPermissionObject(nullptr, nullptr, 2);
  if (!rights || !rights->CanPermitDbAction(kCreateSpectralFile)) {
    Refuse(IDS_CSA_NO_RIGHT, MB_OK | MB_ICONERROR);
    EndDialog(IDCANCEL);
    return FALSE;
  }
  if (!m_pRecording) {
    EndDialog(IDCANCEL);
    return FALSE;
  }
  if (m_bFixedRestart) {
    GetDlgItem(IDC_CSASETUP_CSACHECK)->EnableWindow(FALSE);
    GetDlgItem(IDC_CSASETUP_ADVANCE)->EnableWindow(FALSE);
    m_edtRestart.EnableWindow(FALSE);
    // This raises a change notice for the field. It does no harm, as neither m_bAdvanced nor
    // m_bFromProfile is set yet.
    ShowRestart(m_dRestartInterval);
  }
  char name[MAX_PATH] = {};
  m_edtFileName.SetWindowText(ExtractLogicalFName(m_strFileName, name, sizeof name) ? name : "");

  // The order of these items must be the one MontageAt counts in, because the item number is
  // passed to it as the index and is stored in m_nMontage.
  m_cmbMontage.AddString(m_pRecording->GetMontageName());
  for (UINT i = 0; i < m_pRecording->GetNumReformatedMontages(); ++i)
    m_cmbMontage.AddString(m_pRecording->GetReformatedMontageAt(static_cast<int>(i))->GetMontageName());

  // InitPanelfromProfile gives up before it touches a control, so after its failure the fresh
  // filling still starts with empty lists. m_bFromProfile is set only after it returns, and the
  // change notices it causes therefore do not drop the restored values.
  if (CheckProfile())
    m_bFromProfile = InitPanelfromProfile();
  if (!m_bFromProfile) InitPanelFresh();
  UpdateColumnWidths();

  OnSelchangeIdcVolume();
  char drive[MAX_PATH] = {};
  const CString fileDrive = ExtractDrive(m_strFileName, drive, sizeof drive) ? drive : "";
  CStorageDeviceQuery devices(1, 1, nullptr, 0, 1);
  for (UINT i = 0; i < devices.GetNumDevices(); ++i) {
    const CString path = devices.GetDevicePathAt(i);
    if (path.IsEmpty() || path != fileDrive) continue;
    const CString volume = devices.GetVolumeNameAt(i);
    // The text has the form "path {volume}" or the path alone, and GetCurSelDrive later takes the
    // drive back out of it. If no device matches the file's drive, the field is not set here, and
    // OnOK refuses while it is empty.
    m_edtVolume.SetWindowText(volume.IsEmpty() ? path : path + " {" + volume + "}");
    m_edtFreeSpace.SetWindowText(KvtGetStorageDeviceFreeSpace(path, nullptr));
    break;
  }
  return TRUE;
}

// A profile that cannot be opened counts as one that does not match, so the dialog starts with a
// fresh panel and no message.
int CCsaSetupDlg::CheckProfile() {
  CFileProfile profile;
  if (!profile.Open(m_strProfileFile, 1)) return 0;
  return csasetup::CheckProfile(profile, m_strProfileSection, *m_pRecording, m_strGivenMontage);
}

int CCsaSetupDlg::InitPanelfromProfile() {
  // The stored panel is read whole, and only as far as it fits the montages, before anything is shown.
  csasetup::StoredPanel panel;
  {
    CFileProfile profile;
    if (!profile.Open(m_strProfileFile, 1) ||
        !csasetup::ReadPanel(profile, m_strProfileSection, *m_pRecording, panel))
      return FALSE;
  }
  // The selection must be set first, since SelectedMontage and, through it, ModifyFftEpoch read
  // the list. ReadPanel has made sure that the item belongs to a current montage.
  m_cmbMontage.SetCurSel(panel.montage);
  const CLogicalMontage* montage = SelectedMontage();
  for (const CString& label : panel.chosen) m_lstChosen.AddString(label);
  // What was not chosen goes to the available list in montage order, so each label stands in just
  // one of the two lists.
  for (UINT c = 0; c < montage->GetNumChannels(); ++c) {
    const CString label = montage->GetLabel(c);
    if (std::find(panel.chosen.begin(), panel.chosen.end(), label) == panel.chosen.end())
      m_lstAvailable.AddString(label);
  }
  if (!m_bFixedRestart && (panel.advanceOption == 0 || panel.advanceOption == 1)) {
    CheckDlgButton(IDC_CSASETUP_CSACHECK, panel.advanceOption ? BST_CHECKED : BST_UNCHECKED);
    UseAdvanced(panel.advanceOption);
  }
  // Has to follow the filling of the chosen list, from which the lengths are worked out, and come
  // before the selection below, because it empties the length list.
  ModifyFftEpoch();
  const int item = csasetup::FindLength(m_cmbFftEpoch, panel.fftEpoch);
  // If the stored length is no longer offered, nothing is selected, and OnOK asks for a length.
  if (item >= 0) {
    m_cmbFftEpoch.SetCurSel(item);
    m_dFftEpoch = csasetup::ItemValue(m_cmbFftEpoch, item);
  }
  // The field shows the CSA epoch for a moment, then the restart: the two changes the field lets pass.
  m_edtRestart.SetWindowText(panel.csaEpoch);
  m_dCsaEpoch = std::atof(panel.csaEpoch);
  if (m_bFixedRestart) {
    ShowRestart(m_dRestartInterval);
  } else {
    m_edtRestart.SetWindowText(panel.restartInterval);
    m_dRestartInterval = std::atof(panel.restartInterval);
  }
  m_nOverlap = panel.overlap;
  m_nPreprocessing = panel.preprocessing;
  m_nTapering = panel.tapering;
  // These stored limits replace the ones ModifyFftEpoch has just worked out.
  m_dMinFftEpoch = panel.minFftEpoch;
  m_dMaxFftEpoch = panel.maxFftEpoch;
  if (!m_bFixedRestart && panel.advanceOption == 1) {
    // A panel stored with its advanced values in use opens with them in use, and clearing the box goes back
    // to the values it shows.
    m_bAdvanced = TRUE;
    m_saved = Saved{m_nOverlap, m_nPreprocessing, m_nTapering, m_dFftEpoch, m_dCsaEpoch, m_dRestartInterval,
                    panel.restartInterval.IsEmpty()};
  }
  return TRUE;
}

void CCsaSetupDlg::InitPanelFresh() {
  // A given name that matches no montage selects the recording montage.
  m_cmbMontage.SetCurSel(csasetup::FindSelectedMontage(*m_pRecording, m_strGivenMontage));
  if (!m_bFixedRestart) {
    CheckDlgButton(IDC_CSASETUP_CSACHECK, BST_UNCHECKED);
    GetDlgItem(IDC_CSASETUP_ADVANCE)->EnableWindow(FALSE);
    m_edtRestart.EnableWindow(TRUE);
  }
  m_cmbFftEpoch.EnableWindow(TRUE);
  // The chosen list stays empty, so there are no FFT lengths to pick until a channel is added.
  if (const CLogicalMontage* montage = SelectedMontage()) FillAvailable(*montage);
}

// Called by OnOK after the members are set, as it writes m_nMontage, m_arrChannels and the lengths
// from them. If the profile cannot be opened the user is told, but OnOK still ends with IDOK.
void CCsaSetupDlg::StoreProfile() {
  CFileProfile profile;
  if (!profile.Open(m_strProfileFile, 0)) {
    Refuse(IDS_CSA_NO_PROFILE);
    return;
  }
  csasetup::StoredValues values;
  // With a fixed restart the check box is disabled and its state means nothing, so -1 keeps the
  // key out of the profile.
  values.advanceOption = m_bFixedRestart ? -1 : (IsDlgButtonChecked(IDC_CSASETUP_CSACHECK) ? 1 : 0);
  values.minFftEpoch = m_dMinFftEpoch;
  values.maxFftEpoch = m_dMaxFftEpoch;
  values.fftEpoch = m_dFftEpoch;
  values.csaEpoch = m_dCsaEpoch;
  values.restartInterval = m_dRestartInterval;
  values.overlap = m_nOverlap;
  values.preprocessing = m_nPreprocessing;
  values.tapering = m_nTapering;
  std::vector<UINT> channels;
  for (INT_PTR i = 0; i < m_arrChannels.GetSize(); ++i) channels.push_back(m_arrChannels[i]);
  csasetup::StoreProfile(profile, m_strProfileSection, *m_pRecording, *GetLogicalMontage(), channels, values);
  // Options out of range were set to 0 while storing; copying them back keeps the dialog's values
  // equal to the profile's.
  m_nOverlap = values.overlap;
  m_nPreprocessing = values.preprocessing;
  m_nTapering = values.tapering;
  profile.Close();
}

const CLogicalMontage* CCsaSetupDlg::SelectedMontage() const {
  const int item = m_cmbMontage.GetCurSel();
  // CB_ERR is -1, which MontageAt would take for the recording montage, hence the separate test.
  return item == CB_ERR ? nullptr : csasetup::MontageAt(*m_pRecording, item);
}

// Translates a label of either list into its channel index in the selected montage. The comparison
// is exact, and of two channels with the same label the first is found.
int CCsaSetupDlg::FindActualIndex(const CString& label) const {
  const CLogicalMontage* montage = SelectedMontage();
  if (!montage) return -1;
  for (UINT c = 0; c < montage->GetNumChannels(); ++c)
    if (label == montage->GetLabel(c)) return static_cast<int>(c);
  return -1;
}

// Only appends: a caller whose list may hold items has to empty it first.
void CCsaSetupDlg::FillAvailable(const CLogicalMontage& montage) {
  for (UINT c = 0; c < montage.GetNumChannels(); ++c) m_lstAvailable.AddString(montage.GetLabel(c));
}

void CCsaSetupDlg::UpdateColumnWidths() {
  const int available = WidestItem(m_lstAvailable);
  // A width of 0 means that the list has nothing to measure, and its columns then stay as they
  // are.
  if (available) m_lstAvailable.SetColumnWidth(available);
  // The chosen list gets at least the width of the available one, so a label moved across fits.
  const int chosen = std::max(available, WidestItem(m_lstChosen));
  if (chosen) m_lstChosen.SetColumnWidth(chosen);
}

// Serves both directions, and keeps the receiving list in montage order whatever the order of the
// moves. The label is looked up in the selected montage, so both lists must belong to that
// montage.
void CCsaSetupDlg::MoveSelected(CListBox& from, CListBox& to) {
  const int selected = from.GetCurSel();
  if (selected == LB_ERR) return;
  CString label;
  from.GetText(selected, label);
  from.DeleteString(static_cast<UINT>(selected));
  UpdateColumnWidths();
  const int index = FindActualIndex(label);
  if (index < 0) return;
  // A label the receiving list holds already (in any case) is not put in twice.
  if (to.FindStringExact(-1, label) == LB_ERR) {
    // The label goes before the first item with a higher channel index. With the montage F3, C3,
    // P3 and a list holding F3 and P3, C3 has index 1, F3 has 0 and P3 has 2, so it is inserted at
    // position 1. Without a higher one it goes to the end.
    int at = to.GetCount();
    for (int i = 0; i < to.GetCount(); ++i) {
      CString text;
      to.GetText(i, text);
      if (FindActualIndex(text) > index) {
        at = i;
        break;
      }
    }
    to.InsertString(at, label);
    UpdateColumnWidths();
  }
  // Needed for both directions, since adding and removing both change the count and the
  // frequencies the FFT range depends on.
  ModifyFftEpoch();
}

void CCsaSetupDlg::OnIdcAdd() { MoveSelected(m_lstAvailable, m_lstChosen); }

void CCsaSetupDlg::OnIdcRemove() { MoveSelected(m_lstChosen, m_lstAvailable); }

void CCsaSetupDlg::OnIdcAddall() {
  if (m_lstAvailable.GetCount() == 0) return;
  m_lstChosen.ResetContent();
  const CLogicalMontage* montage = SelectedMontage();
  if (!montage) {
    Refuse(IDS_CSA_NO_MONTAGE);
    return;
  }
  // Filled from the montage rather than from the available list, which gives montage order and
  // includes the channels chosen before.
  for (UINT c = 0; c < montage->GetNumChannels(); ++c) m_lstChosen.AddString(montage->GetLabel(c));
  m_lstAvailable.ResetContent();
  UpdateColumnWidths();
  ModifyFftEpoch();
}

void CCsaSetupDlg::OnIdcRemoveall() {
  if (m_lstChosen.GetCount() == 0) return;
  m_lstChosen.ResetContent();
  // The available list is emptied as well because FillAvailable puts in all channels, including
  // those already there.
  m_lstAvailable.ResetContent();
  const CLogicalMontage* montage = SelectedMontage();
  if (!montage) {
    // Nothing to fill: no channel is chosen, so no FFT length fits.
    m_cmbFftEpoch.ResetContent();
    return;
  }
  FillAvailable(*montage);
  // With no channel chosen this only empties the list of FFT lengths.
  ModifyFftEpoch();
  UpdateColumnWidths();
}

void CCsaSetupDlg::OnSelchangeIdcMontage() {
  const CLogicalMontage* montage = SelectedMontage();
  if (!montage) {
    Refuse(IDS_CSA_NO_MONTAGE);
    return;
  }
  // Labels belong to one montage, so a choice made in the old one is dropped. The FFT lengths are
  // refilled when the next channel is added; until then OnOK refuses for want of a channel.
  m_lstAvailable.ResetContent();
  m_lstChosen.ResetContent();
  FillAvailable(*montage);
  UpdateColumnWidths();
}

void CCsaSetupDlg::ModifyFftEpoch() {
  const CLogicalMontage* montage = SelectedMontage();
  if (!montage) {
    Refuse(IDS_CSA_NO_MONTAGE);
    return;
  }
  // Emptying the list also drops the user's selection, so a length must be picked again after each
  // change of channels.
  m_cmbFftEpoch.ResetContent();
  const UINT count = static_cast<UINT>(m_lstChosen.GetCount());
  if (count == 0) return;
  // Starting from the extremes lets the first frequency replace both; if no label is found, high
  // stays 0 and no range is asked for below.
  UINT low = 0xFFFF, high = 0;
  for (int i = 0; i < m_lstChosen.GetCount(); ++i) {
    CString label;
    m_lstChosen.GetText(i, label);
    const int index = FindActualIndex(label);
    if (index < 0) continue;
    // GetEpochRange takes 16-bit frequencies. Without the cap a value of 70000 would wrap to 4464
    // in the cast.
    const UINT frequency = std::min(montage->GetFrequency(static_cast<UINT>(index)), 0xFFFFu);
    low = std::min(low, frequency);
    high = std::max(high, frequency);
  }
  double shortest = 0, longest = 0;
  if (high > 0)
    CFftFactory::GetEpochRange(count, static_cast<WORD>(low), static_cast<WORD>(high), &shortest, &longest);
  csasetup::FillFftLengths(m_cmbFftEpoch, shortest, longest);
  // Kept for OnIdcAdvance, which hands the same range to the advanced dialog.
  m_dMinFftEpoch = shortest;
  m_dMaxFftEpoch = longest;
}

void CCsaSetupDlg::OnSelchangeIdcFftepochlength() {
  const int item = m_cmbFftEpoch.GetCurSel();
  if (item == CB_ERR) {
    Refuse(IDS_CSASETUP_NO_FFTEPOCH);
    return;
  }
  // Picking the length already in use changes nothing. With another length the CSA epoch that came
  // with the old one no longer counts, and OnOK works it out from the restart again.
  if ((m_bAdvanced || m_bFromProfile) &&
      std::fabs(csasetup::ItemValue(m_cmbFftEpoch, item) - m_dFftEpoch) >= kCsaSetupLengthTolerance) {
    m_bAdvanced = FALSE;
    m_bFromProfile = FALSE;
  }
}

void CCsaSetupDlg::OnChangeIdcCsarestartinterval() {
  // The dialog's own two settings of the field (a fixed restart, a restored panel) are not the user's.
  if (++m_nRestartChanges <= 2) return;
  if (!m_bAdvanced && !m_bFromProfile) return;
  CString text;
  GetDlgItemText(IDC_CSASETUP_RESTART, text);
  // A field rewritten with the value already in m_dRestartInterval is no edit. The dialog's own
  // calls rely on this: they set the member first and the field afterwards.
  if (std::fabs(std::atof(text) - m_dRestartInterval) < kCsaSetupLengthTolerance) return;
  m_bAdvanced = FALSE;
  m_bFromProfile = FALSE;
  // The same defaults that OnIdcAdvance hands to the advanced dialog when no values are in use.
  m_nOverlap = 0;
  m_nPreprocessing = 1;
  m_nTapering = 1;
}

// Ticking the box keeps a copy of the current values, and clearing it puts that copy back, so
// whatever the advanced dialog set in between is undone.
void CCsaSetupDlg::OnIdcCsacheck() {
  if (IsDlgButtonChecked(IDC_CSASETUP_CSACHECK)) {
    UseAdvanced(TRUE);
    const int item = m_cmbFftEpoch.GetCurSel();
    CString restart;
    GetDlgItemText(IDC_CSASETUP_RESTART, restart);
    // Length and restart are taken from the controls, since the members do not follow plain edits
    // before OnOK. An empty restart is noted separately because atof makes it 0, which would come
    // back as "0.0000".
    m_saved = Saved{m_nOverlap,
                    m_nPreprocessing,
                    m_nTapering,
                    item == CB_ERR ? m_dFftEpoch : csasetup::ItemValue(m_cmbFftEpoch, item),
                    m_dCsaEpoch,
                    std::atof(restart),
                    restart.IsEmpty()};
    return;
  }
  UseAdvanced(FALSE);
  m_nOverlap = m_saved.overlap;
  m_nPreprocessing = m_saved.preprocessing;
  m_nTapering = m_saved.tapering;
  m_dFftEpoch = m_saved.fftEpoch;
  m_dCsaEpoch = m_saved.csaEpoch;
  m_dRestartInterval = m_saved.restartInterval;
  // The members are restored before the controls, so the change notice from the restart field
  // finds an equal value and leaves the restored options alone.
  SelectFftLength(m_dFftEpoch);
  if (m_saved.restartEmpty)
    m_edtRestart.SetWindowText("");
  else
    ShowRestart(m_dRestartInterval);
  m_bAdvanced = FALSE;
}

void CCsaSetupDlg::OnIdcAdvance() {
  // Without channels there is no FFT range to offer in the advanced dialog.
  if (m_lstChosen.GetCount() == 0) {
    Refuse(IDS_CSA_NO_CHANNEL);
    return;
  }
  CCsaAdvancedDlg advanced(m_bOffline, this);
  advanced.m_dMinFftEpoch = m_dMinFftEpoch;
  advanced.m_dMaxFftEpoch = m_dMaxFftEpoch;
  // Values are passed on only while they are in use; otherwise the dialog gets the defaults and
  // m_bSupplied 0.
  if (m_bAdvanced || m_bFromProfile) {
    advanced.m_nOverlap = static_cast<int>(m_nOverlap);
    advanced.m_nPreprocessing = static_cast<int>(m_nPreprocessing);
    advanced.m_nTapering = static_cast<int>(m_nTapering);
    advanced.m_dFftEpoch = m_dFftEpoch;
    advanced.m_dCsaEpoch = m_dCsaEpoch;
    advanced.m_dRestartInterval = m_dRestartInterval;
    advanced.m_bSupplied = 1;
  } else {
    advanced.m_nOverlap = 0;
    advanced.m_nPreprocessing = 1;
    advanced.m_nTapering = 1;
    advanced.m_bSupplied = 0;
  }
  // Cancelling leaves the values and both flags as they were.
  if (advanced.DoModal() != IDOK) return;
  m_bAdvanced = TRUE;
  // A list left without selection keeps the value in use.
  if (advanced.GetFFTOverlap() != static_cast<UINT>(-1)) m_nOverlap = advanced.GetFFTOverlap();
  if (advanced.GetFFTPreprocessing() != static_cast<UINT>(-1)) m_nPreprocessing = advanced.GetFFTPreprocessing();
  if (advanced.GetFFTTapering() != static_cast<UINT>(-1)) m_nTapering = advanced.GetFFTTapering();
  m_dFftEpoch = advanced.m_dFftEpoch;
  m_dCsaEpoch = advanced.m_dCsaEpoch;
  // Must be set before ShowRestart: the notice from the field compares its text with this member,
  // and a difference would clear m_bAdvanced and reset the options just taken over.
  m_dRestartInterval = advanced.m_dRestartInterval;
  SelectFftLength(m_dFftEpoch);
  ShowRestart(m_dRestartInterval);
}

void CCsaSetupDlg::OnChangeIdcFilename() {}

void CCsaSetupDlg::OnBrowse() {
  CDbSaveToMediaDlg media(this, nullptr);
  if (media.DoModal() != IDOK) return;
  if (!media.GetDrvVolStr().IsEmpty()) m_edtVolume.SetWindowText(media.GetDrvVolStr());
  OnSelchangeIdcVolume();
}

void CCsaSetupDlg::OnSelchangeIdcVolume() {
  // Cleared first, so the space of the previous drive does not stay on view when no drive can be
  // told.
  m_edtFreeSpace.SetWindowText("");
  const CString drive = GetCurSelDrive();
  if (!drive.IsEmpty()) m_edtFreeSpace.SetWindowText(KvtGetStorageDeviceFreeSpace(drive, nullptr));
}

CString CCsaSetupDlg::GetCurSelDrive() const {
  CString text;
  m_edtVolume.GetWindowText(text);
  return text.IsEmpty() ? CString() : CString(CTools::GetDriveFromDrvVolStr(text));
}

// The two ways of entry exclude each other: while the advanced values are in use, FFT length and
// restart can be changed only in the advanced dialog.
void CCsaSetupDlg::UseAdvanced(BOOL use) {
  GetDlgItem(IDC_CSASETUP_ADVANCE)->EnableWindow(use);
  m_edtRestart.EnableWindow(!use);
  m_cmbFftEpoch.EnableWindow(!use);
}

void CCsaSetupDlg::ShowRestart(double value) { m_edtRestart.SetWindowText(csasetup::LengthText(value)); }

void CCsaSetupDlg::SelectFftLength(double length) {
  // The search is for items beginning with the four-decimal text, so 2 looks for "2.0000". If
  // there is none, FindString returns CB_ERR, and SetCurSel with that value clears the selection.
  m_cmbFftEpoch.SetCurSel(m_cmbFftEpoch.FindString(-1, csasetup::LengthText(length)));
}

void CCsaSetupDlg::OnOK() {
  // Every check runs on the controls; the dialog's values change only when all have passed.
  CString volume, restartText, name;
  m_edtVolume.GetWindowText(volume);
  GetDlgItemText(IDC_CSASETUP_RESTART, restartText);
  m_edtFileName.GetWindowText(name);
  if (volume.IsEmpty()) return Refuse(IDS_CSA_NO_VOLUME);
  const int montage = m_cmbMontage.GetCurSel();
  if (montage == CB_ERR) return Refuse(IDS_CSA_NO_MONTAGE);
  if (m_lstChosen.GetCount() == 0) return Refuse(IDS_CSA_NO_CHANNEL);
  const int fftItem = m_cmbFftEpoch.GetCurSel();
  if (fftItem == CB_ERR) return Refuse(IDS_CSASETUP_NO_FFTEPOCH);
  if (!csasetup::IsPlainNumber(restartText)) return Refuse(IDS_CSASETUP_RESTART_NOT_NUMERIC);
  if (restartText.IsEmpty()) return Refuse(IDS_CSASETUP_NO_RESTART);
  const double restart = std::atof(restartText);
  // A restart of exactly 300 is still accepted.
  if (restart == 0 || restart > kMaxRestart) return Refuse(IDS_CSASETUP_BAD_RESTART);
  const double fftEpoch = csasetup::ItemValue(m_cmbFftEpoch, fftItem);
  // This also ensures that the CSA epoch derived further down holds at least one whole FFT length.
  if (fftEpoch > restart) return Refuse(IDS_CSA_RESTART_BELOW_FFT);
  if (name.IsEmpty()) return Refuse(IDS_CSA_NO_FILENAME);

  const CString drive = GetCurSelDrive();
  char folder[kFolderSize] = {};
  if (!CTools::GetDriveVolDirToSave(nullptr, drive, folder, kFolderSize)) {
    CString message;
    message.Format(ArchivistLoadString(IDS_ARCHIVIST_BAD_SAVE_PATH), static_cast<LPCSTR>(drive));
    AfxMessageBox(message, MB_OK | MB_ICONERROR);
    return;
  }
  char bare[MAX_PATH] = {};
  CString target;
  // Only the bare file name is used from the field; folder and extension are set here, so a path
  // typed by the user does not decide where the file goes.
  target.Format("%s%s%s", folder, ExtractFName(name, bare, sizeof bare) ? bare : "", ".SPC");
  char path[MAX_PATH] = {};
  if (!BuildFolderBasedPath(target, path, sizeof path)) {
    CString message;
    message.Format(KvtLoadString(IDS_CSA_INVALID_NAME), static_cast<LPCSTR>(target));
    AfxMessageBox(message, MB_OK);
    return;
  }
  if (KvtCheckFileExist(path)) return Refuse(IDS_CSA_FILE_EXISTS);
  // A file that is not on the disk may still be registered in the catalogue, so the disk test
  // alone is not enough.
  if (csasetup::CheckFileNameRegisteredInDB(path)) return Refuse(IDS_CSA_FILE_IN_CATALOGUE);

  // Worked out in a local variable, so that a refusal below leaves m_dCsaEpoch as it was.
  double csaEpoch = m_dCsaEpoch;
  if (m_bAdvanced) {
    if (fftEpoch > csaEpoch) return Refuse(IDS_CSA_FFT_ABOVE_CSAEPOCH);
    // Only an offline run may restart before the running CSA epoch has ended, which makes epochs
    // overlap.
    if (!m_bOffline && restart < csaEpoch) return Refuse(IDS_CSASETUP_REALTIME_RESTART);
  } else {
    // Without advanced values the CSA epoch follows from the restart: 10 with FFT length 4 gives
    // 8.
    csaEpoch = csasetup::CsaEpochFromRestart(restart, fftEpoch);
  }

  m_nMontage = montage;
  m_strFileName = path;
  m_dFftEpoch = fftEpoch;
  // The range is taken from the first and last items, so it equals what the list really offered.
  m_dMinFftEpoch = csasetup::ItemValue(m_cmbFftEpoch, 0);
  m_dMaxFftEpoch = csasetup::ItemValue(m_cmbFftEpoch, m_cmbFftEpoch.GetCount() - 1);
  m_dCsaEpoch = csaEpoch;
  // A fixed restart keeps the caller's exact number; the field shows only four decimals of it.
  if (!m_bFixedRestart) m_dRestartInterval = restart;
  m_arrChannels.RemoveAll();
  for (int i = 0; i < m_lstChosen.GetCount(); ++i) {
    CString label;
    m_lstChosen.GetText(i, label);
    // The indices count in the selected montage, the one m_nMontage now names, so both must be
    // used together.
    m_arrChannels.Add(static_cast<UINT>(FindActualIndex(label)));
  }
  m_nChannels = static_cast<UINT>(m_arrChannels.GetSize());
  // Uses the members just set. FFT length 4 and restart 10 with the derived epoch 8 give case 5,
  // while restart 8 gives case 1.
  m_nEpochCase = csasetup::DetermineCsaEpochCase(m_dFftEpoch, m_dCsaEpoch, m_dRestartInterval);
  // Comes last before the end because it reads the members set above and the state of the check
  // box.
  StoreProfile();
  EndDialog(IDOK);
}

void CCsaSetupDlg::OnHelpbutton() { HelpFunction(WorkbenchGetLibInstance(), "WORKBENCH_IDD_CSASETUP"); }

BOOL CCsaSetupDlg::OnHelpInfo(HELPINFO*) {
  OnHelpbutton();
  return TRUE;
}

// Lets a message close the dialog in the same way as a cancel, so nothing is written to the
// profile.
LRESULT CCsaSetupDlg::OnCloseMsg(WPARAM, LPARAM) {
  EndDialog(IDCANCEL);
  return 0;
}
