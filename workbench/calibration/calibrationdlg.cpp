/*
 * Lists the channels of a recording montage with their calibration points, gain and offset, lets
 * them be changed by hand or by measurement, and stores the result. It works offline on a given
 * file, online on a working copy of a new or existing file, or for viewing only. OnInitDialog
 * prepares the file, reads the channels and fills the list, whose row number is also the channel
 * number in the property and default gain arrays. Edits go to the list and to m_pCalibration
 * together. Save stores that calibration and ends the dialog, while cancelling goes through
 * CleanUp.
 */
#include "workbench/calibration/calibrationdlg.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/commonsutil.h"
#include "commons/extdirw.h"
#include "platform/base/filesystem.h"
#include "platform/ui/msgmap.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/fileheader.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "workbench/calibration/bposcalib.h"
#include "workbench/calibration/calautodlg.h"
#include "workbench/calibration/calibrationfiles.h"
#include "workbench/calibration/calvaluesdlg.h"
#include "workbench/framework/closemessage.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr char kCalDlgSourceUnit[] = "CalibrationDlg";
// Stands in the name field in place of a file name. Save reads that field, so online the text also
// becomes the name of the stored file.
constexpr char kCurrentFactors[] = "Current Calibration Factors";

constexpr UINT kCaptionNew = 22148;        // "Kalibrationswerte - Neue Datei"
constexpr UINT kCaptionEdit = 22149;       // "Kalibrationswerte - Bearbeiten"
constexpr UINT kCaptionView = 60010;       // "Kalibrationswerte"
constexpr UINT kAllTypes = 22150;          // "Alle"
constexpr UINT kNoneSelected = 23352;
constexpr UINT kNoneModifiable = 23541;
constexpr UINT kUnitsDiffer = 23354;
constexpr UINT kInputsDiffer = 23356;
constexpr UINT kGainOutOfRange = 60047;
constexpr UINT kCalDlgNameMissing = 23536;
constexpr UINT kReplace = 23329;
constexpr UINT kCalDlgFileInUse = 23328;
constexpr UINT kCalDlgDriverNotFound = 23320;
constexpr UINT kCannotWrite = 60044;       // "Fehler beim Schreiben auf %s"

// The set-up records' flag of a channel whose calibration may be changed.
constexpr int32_t kModifiable = 2;
constexpr UINT kCalDlgUnitAd = 16;
constexpr UINT kBodyPosition = 22;
constexpr WORD kSamplesPerRecord = 64;

void ShowMessage(UINT id) { AfxMessageBox(KvtLoadString(id), MB_OK); }

// Gives an empty string when no name can be extracted. The CString takes its own copy of the text
// before the local buffer goes out of scope.
CString NameOf(LPCSTR path) {
  char name[MAX_PATH];
  LPCSTR extracted = ExtractFName(path, name, sizeof name);
  return extracted ? extracted : "";
}

}  // namespace

IMPLEMENT_DYNCREATE(CCalibrationDlg, CDialog)

BEGIN_MESSAGE_MAP(CCalibrationDlg, CDialog)
  ON_BN_CLICKED(IDC_CAL_BY_TYPE, OnByType)
  ON_BN_CLICKED(IDC_CAL_BY_UNIT, OnByUnit)
  ON_CBN_SELCHANGE(IDC_CAL_SELECTION, OnSelchangeSelection)
  ON_BN_CLICKED(IDC_CAL_EDIT_VALUES, OnEditValues)
  ON_LBN_DBLCLK(IDC_CAL_CHANNELS, OnEditValues)
  ON_BN_CLICKED(IDC_CAL_AUTOMATIC, OnAutomatic)
  ON_BN_CLICKED(IDC_CAL_SAVE, OnSaveContinue)
  ON_BN_CLICKED(IDC_CAL_GO, OnGo)
  ON_BN_CLICKED(IDC_CAL_PRINT, OnPrint)
  ON_BN_CLICKED(IDC_CAL_HELP, OnHelp)
  ON_WM_HELPINFO()
  ON_MESSAGE(WM_KVT_CLOSEDIALOG, OnPrivateClose)
END_MESSAGE_MAP()

CCalibrationDlg::CCalibrationDlg() { m_strSelection = KvtGetUnitName(1); }

// Offline wins over view only, both for the template and for m_bViewOnly, so the two modes are
// never set together. The later tests for online rely on this: neither flag set means online.
CCalibrationDlg::CCalibrationDlg(CWnd* parent, CSigFile* file, CPhysicalMontage* montage, CFileHeader* header,
                                 int offline, int viewOnly, CCalibration* calibration, int editAllowed, int goMode,
                                 int preselected)
    : CDialog(offline ? IDD_CALIBRATION_OFFLINE : viewOnly ? IDD_CALIBRATION_VIEW : IDD_CALIBRATION_ONLINE, parent),
      m_pSigFile(file),
      m_pCalibration(calibration),
      m_bOffLine(offline ? 1 : 0),
      m_bEditAllowed(editAllowed),
      m_nGoMode(goMode),
      m_nPreselected(preselected),
      m_bViewOnly(!offline && viewOnly ? 1 : 0) {
  // A calibration has to be handed in exactly when the dialog is for viewing; the other modes get
  // theirs while they prepare the file.
  if ((calibration != nullptr) != (viewOnly != 0)) {
    KvtDumpStack();
    KvtAssert(nullptr, kCalDlgSourceUnit, 199);
  }
  m_strSelection = KvtGetUnitName(1);
  // Viewing uses the caller's montage directly, so it must outlive the dialog. Nothing will be
  // stored, hence no folder is needed.
  if (m_bViewOnly) {
    m_pPhyMontage = montage;
    return;
  }
  // With a file given, the header and montage arguments are not used.
  if (!file) {
    // A new file is made from copies: the working copy takes its own, the caller keeps the originals.
    if (header) m_pOwnHeader.reset(calfiles::CopyHeader(*header));
    if (montage) m_pOwnMontage.reset(calfiles::CopyMontage(*montage));
    m_pHeader = m_pOwnHeader.get();
    m_pPhyMontage = m_pOwnMontage.get();
  }
  const CString folder = CalibrationFolder();
  const DWORD attributes = GetFileAttributes(folder);
  // Both tests are needed: INVALID_FILE_ATTRIBUTES has all its bits set, so the directory bit
  // alone would make a missing folder look present.
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY))
    CreateDirectory(folder, nullptr);
}

CCalibrationDlg::~CCalibrationDlg() {
  // A dialog that never ran its clean-up (never shown, say) still closes what it holds.
  CloseWorkingCopy();
  // The offline file stays open for the caller. Online, the paths that close the file earlier set
  // the pointer to null, which keeps it from being closed twice.
  if (!m_bOffLine && !m_bViewOnly && m_pSigFile) m_pSigFile->Close();
}

int CCalibrationDlg::IsVoltUnit(UINT unit) { return unit >= 1 && unit <= 3 ? 1 : 0; }

void CCalibrationDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_CAL_CHANNELS, m_lstChannels);
  DDX_Control(pDX, IDC_CAL_FILENAME, m_edtFileName);
  // DDX_Control needs the control to exist in the template. For viewing these members stay
  // unattached, so code that uses them has to test m_bViewOnly first.
  if (!m_bViewOnly) {
    DDX_Control(pDX, IDC_CAL_SELECTION, m_cmbSelection);
    DDX_Control(pDX, IDC_CAL_BY_UNIT, m_btnUnit);
    DDX_Control(pDX, IDC_CAL_BY_TYPE, m_btnType);
  }
}

// Returns TRUE on the failure paths as well: by then EndDialog has been called and DoModal comes
// back without the user having a turn. The file is prepared before InitChannels because that
// method insists on a montage and a calibration.
BOOL CCalibrationDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  const bool online = !m_bOffLine && !m_bViewOnly;
  if (!m_bViewOnly) {
    if (online && !ReadAdcDLLName()) {
      EndInitialisation();
      return TRUE;
    }
    if (m_pSigFile) {
      m_strFileName = NameOf(m_pSigFile->GetFileName());
      const int prepared = m_bOffLine ? PrepareToEditOfflineFile() : PrepareToEditFile();
      if (!prepared) {
        // Nothing of this dialog's is on disk yet: the files another dialog may hold are left alone.
        EndDialog(IDCANCEL);
        return TRUE;
      }
    } else if (!PrepareNewFile(m_pPhyMontage, m_pHeader)) {
      EndDialog(IDCANCEL);
      return TRUE;
    }
  }
  if (!InitChannels()) return TRUE;
  if (!m_bViewOnly) {
    // The buttons are set before each load because SelectChannels reads the unit button to tell
    // types from units. The unit list is loaded last and is the one shown.
    m_btnType.SetCheck(BST_UNCHECKED);
    LoadSelectionList(0);
    m_btnUnit.SetCheck(BST_CHECKED);
    LoadSelectionList(1);
  }
  m_lstChannels.SetIsOnLine(online ? 1 : 0);
  m_lstChannels.SetTitles();
  m_lstChannels.SetStructSize(ChannelCount());
  SetWindowText(KvtLoadString(m_bNewFile ? kCaptionNew : m_bViewOnly ? kCaptionView : kCaptionEdit));
  // With a count of 0, Save asks for body position values if the montage has such a channel.
  if (m_bNewFile) m_pCalibration->SetNumBpos(0);
  AddRows();
  // Follows AddRows because it asks the list whether its values are complete.
  SetButtons();
  if (m_nPreselected != -1) m_lstChannels.SetSel(m_nPreselected, TRUE);
  return TRUE;
}

// On false the dialog has already been cleaned up and ended, so the caller has only to return.
// Offline and for viewing, the properties stay as calfiles::ChannelProperties gives them and no
// device is touched.
bool CCalibrationDlg::InitChannels() {
  if (!m_pPhyMontage || m_pPhyMontage->GetNumRecordingMontages() == 0 || !m_pCalibration) {
    KvtDumpStack();
    KvtAssert(nullptr, kCalDlgSourceUnit, __LINE__);
    EndInitialisation();
    return false;
  }
  m_pRecMontage = m_pPhyMontage->GetRecordingMontageAt(0);
  m_arrTypeNames.RemoveAll();
  m_arrUnitNames.RemoveAll();
  const UINT channels = ChannelCount();
  m_arrChanProps = calfiles::ChannelProperties(*m_pRecMontage);
  for (UINT c = 0; c < channels; ++c) {
    const LPCSTR type = KvtGetTraceTypeName(m_pRecMontage->GetType(c));
    // Each name is added once, so the selection list offers a type or unit a single time however
    // many channels share it.
    if (!SearchArrayForCalValues(type, m_arrTypeNames)) m_arrTypeNames.Add(type);
    const LPCSTR unit = KvtGetUnitName(m_pRecMontage->GetUnit(c));
    if (!SearchArrayForCalValues(unit, m_arrUnitNames)) m_arrUnitNames.Add(unit);
  }
  if (m_bOffLine || m_bViewOnly) return true;
  // The driver fills in each channel's default values and flags.
  CString answer;
  // Init runs only if Open succeeded. The property array must already have one entry per channel,
  // since the driver writes into it through the bare pointer.
  const bool ready =
      m_AqcDev.Open(m_strADDeviceName) &&
      m_AqcDev.Init(m_hWnd, kSamplesPerRecord, calfiles::DeviceWord(m_pRecMontage->GetBaseFrequency()),
                    calfiles::DeviceChannels(channels), m_arrChanProps.data(), &answer, 0, 0);
  if (!ready) {
    // The error is asked for before Close, while the device object still stands as the failed call
    // left it.
    m_AqcDev.GetShowLastError(1, nullptr);
    m_AqcDev.Close();
    EndInitialisation();
    return false;
  }
  // The device was needed for its defaults only. It is given back here because OnAutomatic and the
  // automatic calibration open it again.
  m_AqcDev.Release();
  m_AqcDev.Close();
  return true;
}

// Works in two passes: the default gains of all channels first, then the rows, because
// IsGainOutOfRange compares each row's gain with m_arrDefGain.
void CCalibrationDlg::AddRows() {
  const UINT channels = ChannelCount();
  m_arrDefGain.SetSize(channels);
  // The default gains, from the default points on a scratch copy of the working calibration.
  CCalibration scratch(*m_pCalibration);
  for (UINT c = 0; c < channels; ++c) {
    const _KVTADD_Channel_Properties& p = m_arrChanProps[c];
    float gain = 0.0f, offset = 0.0f;
    if (calfiles::CanCalibrate(p.fStdCal1, p.fStdCal2, p.fStdCal3, p.fStdCal4)) {
      // fStdCal1 and fStdCal2 are the low and high input, fStdCal3 and fStdCal4 the matching
      // outputs. This call takes the output before the input, so the order is 3, 1, 4, 2; the -1
      // stands where GetCalibPoints returns the AD value.
      scratch.SetCalibFromPoints(c, -1, p.fStdCal3, p.fStdCal1, -1, p.fStdCal4, p.fStdCal2);
      scratch.GetCalibGain(c, gain, offset, m_pRecMontage->GetUnit(c));
    }
    m_arrDefGain[c] = gain;
  }
  for (UINT c = 0; c < channels; ++c) {
    const _KVTADD_Channel_Properties& p = m_arrChanProps[c];
    const LPCSTR name = m_pRecMontage->GetLabel(c);
    const UINT unit = m_pRecMontage->GetUnit(c);
    const UINT type = m_pRecMontage->GetType(c);
    float gain = 0.0f, offset = 0.0f;
    // A new file starts from the device's default points. The row is added with gain and offset
    // marked as missing, then updated once the calibration has worked them out.
    if (m_bNewFile) {
      m_lstChannels.AddChannel(name, unit, type, p.fStdCal1, p.fStdCal2, p.fStdCal3, p.fStdCal4, CAL_NOVALUE,
                               CAL_NOVALUE, 0);
      // A channel without default points keeps the device's base calibration; its row stays empty.
      if (calfiles::CanCalibrate(p.fStdCal1, p.fStdCal2, p.fStdCal3, p.fStdCal4))
        m_pCalibration->SetCalibFromPoints(c, -1, p.fStdCal3, p.fStdCal1, -1, p.fStdCal4, p.fStdCal2);
      m_pCalibration->GetCalibGain(c, gain, offset, unit);
      // Changes what the row shows, not the working calibration, which keeps its gain and offset.
      if (!IsModifiable(c) && unit == kCalDlgUnitAd) gain = offset = 0.0f;
      // A missing offset is shown as 0; a missing gain keeps its mark.
      if (offset == CAL_NOVALUE) offset = 0.0f;
      m_lstChannels.UpdateChannel(c, p.fStdCal1, p.fStdCal2, p.fStdCal3, p.fStdCal4, gain, offset,
                                  IsGainOutOfRange(gain, c));
    } else {
      LONG ad1 = 0, ad2 = 0;
      float outLow = 0, inLow = 0, outHigh = 0, inHigh = 0;
      m_pCalibration->GetCalibPoints(c, ad1, outLow, inLow, ad2, outHigh, inHigh);
      m_pCalibration->GetCalibGain(c, gain, offset, unit);
      m_lstChannels.AddChannel(name, unit, type, inLow, inHigh, outLow, outHigh, gain, offset,
                               IsGainOutOfRange(gain, c));
    }
  }
}

void CCalibrationDlg::EnableItem(int id, BOOL enable) {
  // The templates differ in their buttons: one a template lacks has nothing to change.
  if (CWnd* item = GetDlgItem(id)) item->EnableWindow(enable);
}

// The order of the blocks is the rule: the go mode sets a first state, and the later tests for
// missing values, a read-only file and the right to edit can only switch buttons off. Combinations
// that the first chain doesn't name, such as online with go mode 0, keep the template's state.
void CCalibrationDlg::SetButtons() {
  const bool online = !m_bOffLine && !m_bViewOnly;
  if (m_bViewOnly) {
    m_edtFileName.SetWindowText(kCurrentFactors);
    m_edtFileName.EnableWindow(FALSE);
  } else if (online && m_nGoMode < 0) {
    m_edtFileName.SetWindowText(kCurrentFactors);
    m_edtFileName.EnableWindow(FALSE);
    EnableItem(IDC_CAL_SAVE, FALSE);
    EnableItem(IDC_CAL_GO, TRUE);
  } else if (online && m_nGoMode > 0) {
    m_edtFileName.SetWindowText(m_strFileName);
    EnableItem(IDC_CAL_GO, FALSE);
    EnableItem(IDC_CAL_SAVE, TRUE);
  } else if (m_bOffLine && m_nGoMode == 0) {
    m_edtFileName.SetWindowText(m_strFileName);
    EnableItem(IDC_CAL_SAVE, TRUE);
  }
  // UpdateButtonsAfterCalibration switches these on again once the missing values have been
  // supplied.
  if (!m_bViewOnly && !m_lstChannels.IsComplete()) {
    EnableItem(IDC_CAL_SAVE, FALSE);
    if (online) EnableItem(IDC_CAL_GO, FALSE);
  }
  if (!m_bViewOnly && m_pSigFile && m_pSigFile->IsReadOnly()) {
    EnableItem(IDC_CAL_SAVE, FALSE);
    EnableItem(IDC_CAL_EDIT_VALUES, FALSE);
  }
  if (!m_bEditAllowed) {
    EnableItem(IDC_CAL_PRINT, FALSE);
    EnableItem(IDC_CAL_HELP, FALSE);
    if (!m_bViewOnly) {
      EnableItem(IDC_CAL_SAVE, FALSE);
      EnableItem(IDC_CAL_EDIT_VALUES, FALSE);
    }
  }
}

// Only reacts to a complete list; with values still missing the buttons keep the state they had.
// The sign of m_nGoMode chooses the button as in SetButtons, and online with 0 both Go and Save
// become available.
void CCalibrationDlg::UpdateButtonsAfterCalibration(bool automatic) {
  if (!m_lstChannels.IsComplete()) return;
  if (m_bOffLine) {
    EnableItem(IDC_CAL_SAVE, TRUE);
  } else if (m_nGoMode < 0) {
    EnableItem(IDC_CAL_GO, TRUE);
  } else if (m_nGoMode > 0) {
    EnableItem(IDC_CAL_SAVE, TRUE);
    // After an automatic calibration Go keeps its state.
    if (!automatic) EnableItem(IDC_CAL_GO, FALSE);
  } else {
    EnableItem(IDC_CAL_GO, TRUE);
    EnableItem(IDC_CAL_SAVE, TRUE);
  }
}

// Mode 0 loads the type names, any other value the unit names. If the remembered text fits no
// item, the entry for all is chosen and remembered instead, so it also carries over to the next
// list.
void CCalibrationDlg::LoadSelectionList(int mode) {
  m_cmbSelection.ResetContent();
  m_cmbSelection.AddString(KvtLoadString(kAllTypes));
  const CStringArray& names = mode == 0 ? m_arrTypeNames : m_arrUnitNames;
  for (INT_PTR i = 0; i < names.GetSize(); ++i) m_cmbSelection.AddString(names[i]);
  m_nSelectionMode = mode;
  // The item that begins with the text last chosen, ignoring case, stays chosen; the text itself stays too.
  int item = m_cmbSelection.FindString(-1, m_strSelection);
  if (item == CB_ERR) {
    m_strSelection = KvtLoadString(kAllTypes);
    item = 0;
  }
  m_cmbSelection.SetCurSel(item);
  SelectChannels();
}

void CCalibrationDlg::SelectChannels() {
  // The kind of text comes from the unit button, not from m_nSelectionMode, so the button has to
  // be right before this runs.
  m_lstChannels.SelectChannelsOfType(m_strSelection, m_btnUnit.GetCheck() == BST_CHECKED ? 1 : 0);
}

void CCalibrationDlg::OnByType() { LoadSelectionList(0); }

void CCalibrationDlg::OnByUnit() { LoadSelectionList(1); }

void CCalibrationDlg::OnSelchangeSelection() {
  m_cmbSelection.GetLBText(m_cmbSelection.GetCurSel(), m_strSelection);
  SelectChannels();
}

int CCalibrationDlg::IsModifiable(UINT channel) const {
  // Tests one bit among the flags: 3 contains it and gives 1, 5 does not and gives 0. A channel
  // beyond the array counts as not modifiable.
  return channel < m_arrChanProps.size() && (m_arrChanProps[channel].nThree & kModifiable) ? 1 : 0;
}

// Selected rows that may not be changed are dropped silently. The result is in ascending order,
// and a row's place in it becomes its index in the table of the dialog that edits it.
std::vector<UINT> CCalibrationDlg::SelectedModifiable() {
  std::vector<UINT> rows;
  const int count = m_lstChannels.GetCount();
  for (int row = 0; row < count; ++row) {
    if (m_lstChannels.IsChannelSelectedAt(static_cast<UINT>(row)) && IsModifiable(static_cast<UINT>(row)))
      rows.push_back(static_cast<UINT>(row));
  }
  return rows;
}

// Gives 0 when there is nothing to compare with: a channel outside either array, or one whose four
// default points are all zero.
int CCalibrationDlg::IsGainOutOfRange(float gain, UINT channel) const {
  if (channel >= m_arrChanProps.size() || static_cast<INT_PTR>(channel) >= m_arrDefGain.GetSize()) return 0;
  const _KVTADD_Channel_Properties& p = m_arrChanProps[channel];
  if (p.fStdCal1 == 0.0f && p.fStdCal2 == 0.0f && p.fStdCal3 == 0.0f && p.fStdCal4 == 0.0f) return 0;
  // 30 % of the default's magnitude either side, so that an inverted channel (a negative default) has a band
  // as wide as any other.
  const float standard = m_arrDefGain[channel];
  const float margin = std::fabs(standard) * 0.3f;
  // A default of -2 gives a margin of 0.6 and a band from -2.6 to -1.4: a gain of -1.5 passes, -3
  // and 2 are reported. A gain exactly on a limit passes.
  return gain < standard - margin || gain > standard + margin ? 1 : 0;
}

// Compares the modifiable rows only, so a selected channel that can't be changed doesn't block the
// edit. Without rows the loop is skipped and the answer is 1, which also keeps front() from being
// called on an empty vector.
int CCalibrationDlg::VerifyChannelsSameUnit() {
  const std::vector<UINT> rows = SelectedModifiable();
  for (UINT row : rows) {
    if (m_lstChannels.GetChannelCalInfoAt(row).nUnit != m_lstChannels.GetChannelCalInfoAt(rows.front()).nUnit)
      return 0;
  }
  return 1;
}

int CCalibrationDlg::VerifyChannelsSameInputs() {
  const std::vector<UINT> rows = SelectedModifiable();
  if (rows.empty()) return 1;
  const CALCHANINFO first = m_lstChannels.GetChannelCalInfoAt(rows.front());
  for (UINT row : rows) {
    const CALCHANINFO info = m_lstChannels.GetChannelCalInfoAt(row);
    // The comparison is exact, without tolerance: inputs that differ only in a late decimal count
    // as different.
    if (info.fInLow != first.fInLow || info.fInHigh != first.fInHigh) return 0;
  }
  return 1;
}

void CCalibrationDlg::OnEditValues() {
  // The double click reaches here too when the button is disabled: without the right to edit, nothing changes.
  if (m_bViewOnly || !m_bEditAllowed || (m_pSigFile && m_pSigFile->IsReadOnly())) return;
  // Tested apart from the modifiable rows so that the user learns whether nothing was selected or
  // the selection can't be changed.
  if (m_lstChannels.GetNumChannelsSelected() <= 0) {
    ShowMessage(kNoneSelected);
    return;
  }
  const std::vector<UINT> rows = SelectedModifiable();
  if (rows.empty()) {
    ShowMessage(kNoneModifiable);
    return;
  }
  if (!VerifyChannelsSameUnit()) {
    ShowMessage(kUnitsDiffer);
    return;
  }
  if (!VerifyChannelsSameInputs()) {
    ShowMessage(kInputsDiffer);
    return;
  }
  // The values dialog changes the calibration it is given at once (a gain, the defaults, the thresholds): it
  // works on a copy, which becomes the working calibration only by OK.
  CCalibration edited(*m_pCalibration);
  CCalValuesDlg values(&edited, static_cast<int>(rows.size()), m_bOffLine, this);
  UINT added = 0;
  for (UINT row : rows) {
    const CALCHANINFO info = m_lstChannels.GetChannelCalInfoAt(row);
    const _KVTADD_Channel_Properties& p = m_arrChanProps[row];
    // Two numbers go in: the place in the dialog's table and the channel itself. With rows 2 and 5
    // the places are 0 and 1, and nChannel later leads back to 2 and 5.
    values.AddChannel(added++, row, info.strName, info.nUnit, info.nType, info.fInLow, info.fInHigh, info.fOutLow,
                      info.fOutHigh, info.fGain, info.fOffset, p.fStdCal1, p.fStdCal2, p.fStdCal3, p.fStdCal4);
  }
  // Leaving without OK drops the copy, so the list and the working calibration stay in step.
  if (added == 0 || values.DoModal() != IDOK) return;
  for (UINT k = 0; k < added; ++k) {
    const CALCHANINFO info = values.GetCalibrationFactorsAt(k);
    m_lstChannels.UpdateChannel(info.nChannel, info.fInLow, info.fInHigh, info.fOutLow, info.fOutHigh, info.fGain,
                                info.fOffset, IsGainOutOfRange(info.fGain, info.nChannel));
  }
  *m_pCalibration = *values.GetCalibration();
  UpdateButtonsAfterCalibration();
}

void CCalibrationDlg::OnAutomatic() {
  if (!ReadExtCalFlag()) return;
  // Only a check that the driver can be opened: the automatic calibration opens it for itself.
  if (!m_AqcDev.Open(m_strADDeviceName)) {
    ShowMessage(kCalDlgDriverNotFound);
    return;
  }
  m_AqcDev.Close();
  if (m_lstChannels.GetNumChannelsSelected() <= 0) {
    ShowMessage(kNoneSelected);
    return;
  }
  const std::vector<UINT> rows = SelectedModifiable();
  if (rows.empty()) {
    ShowMessage(kNoneModifiable);
    return;
  }
  // The measurement is recorded into a copy of the working file, so there has to be one.
  if (!m_pTempSigFile) return;
  // Recording into a second copy keeps the working file's records and events as they were if the
  // user cancels.
  CSigFile* copy = CreateTempSigFileCopy(m_pTempSigFile, calfiles::kAutoCopy);
  if (!copy) return;
  {
    // The dialog holds a pointer to the copy. The block around it destroys the dialog before the
    // copy is closed and its file deleted.
    CCalAutoDlg automatic(this, copy, m_pCalibration, static_cast<int>(rows.size()), m_bExtCal);
    UINT added = 0;
    for (UINT row : rows) {
      const CALCHANINFO info = m_lstChannels.GetChannelCalInfoAt(row);
      // Inputs of 0 and 0 span no range to calibrate over, so the high one becomes 100. A pair
      // such as 0 and 50 is passed on unchanged.
      const float inHigh = info.fInLow == 0.0f && info.fInHigh == 0.0f ? 100.0f : info.fInHigh;
      automatic.AddChannel(added++, row, info.strName, info.nUnit, info.nType, info.fInLow, inHigh, info.fOutLow,
                           info.fOutHigh, info.fGain, info.fOffset);
    }
    if (added > 0 && automatic.DoModal() == IDOK) {
      for (UINT k = 0; k < added; ++k) {
        const CALCHANINFO info = automatic.GetCalibrationFactorsAt(static_cast<int>(k));
        m_lstChannels.UpdateChannel(info.nChannel, info.fInLow, info.fInHigh, info.fOutLow, info.fOutHigh,
                                    info.fGain, info.fOffset, IsGainOutOfRange(info.fGain, info.nChannel));
        UpdateStatusLabelAt(info.nChannel);
      }
      if (automatic.GetCalibration() != m_pCalibration) *m_pCalibration = *automatic.GetCalibration();
      // The working file may hold a calibration object of its own; it gets the same values, so
      // that file and dialog agree.
      auto* own = const_cast<CCalibration*>(m_pTempSigFile->GetCalibration());
      if (own && own != m_pCalibration) *own = *m_pCalibration;
      // Only after OK do the label events and the recording move from the copy to the working
      // file.
      CopyStatusItems(copy, m_pTempSigFile, 1);
      Append(copy, m_pTempSigFile);
    }
    UpdateButtonsAfterCalibration(true);
  }
  // Reached after OK and after cancel alike; the file is closed first, then deleted.
  copy->Close();
  CSigFile::Delete(WorkingCopyPath(calfiles::kAutoCopy));
}

bool CCalibrationDlg::HasBodyPositionChannel() const {
  for (UINT c = 0; c < ChannelCount(); ++c) {
    if (m_pRecMontage->GetType(c) == kBodyPosition) return true;
  }
  return false;
}

// Gives 0 until InitChannels has set the montage, so loops over the channels simply do nothing
// before that.
UINT CCalibrationDlg::ChannelCount() const { return m_pRecMontage ? m_pRecMontage->GetNumChannels() : 0; }

// Everything that can be refused or cancelled comes before the calibration is stored. On false the
// dialog normally stays open for another try; the exception is a working copy that StoreOnline
// can't reopen, which ends the dialog.
bool CCalibrationDlg::Save() {
  for (UINT c = 0; c < ChannelCount(); ++c) {
    float gain = 0.0f, offset = 0.0f;
    m_pCalibration->GetCalibGain(c, gain, offset, m_pRecMontage->GetUnit(c));
    if (IsGainOutOfRange(gain, c)) {
      if (AfxMessageBox(KvtLoadString(kGainOutOfRange), MB_YESNO) != IDYES) return false;
      // One confirmation covers all channels, so the search stops at the first gain outside its
      // band.
      break;
    }
  }
  CString target;
  bool replace = false;
  if (!m_bOffLine) {
    CString name;
    m_edtFileName.GetWindowText(name);
    name.TrimLeft();
    // A name only: a folder typed with it would put the file outside the calibration folder.
    name = name.Mid(std::max({name.ReverseFind('\\'), name.ReverseFind('/'), name.ReverseFind(':')}) + 1);
    // Also catches a text of blanks, and one that ends in a separator: "sub\" leaves nothing
    // behind its last backslash.
    if (name.IsEmpty()) {
      ShowMessage(kCalDlgNameMissing);
      return false;
    }
    m_strCalFileName = name + ".SIG";
    target = CalibrationPath(name);
    const DWORD attributes = GetFileAttributes(target);
    // A folder of that name is not a file to replace, so no question is asked about it.
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      if (AfxMessageBox(KvtLoadString(kReplace), MB_YESNO) != IDYES) return false;
      replace = true;
    }
  }
  if (HasBodyPositionChannel()) {
    // Without stored positions the user has to supply them first; giving up there abandons the
    // save.
    if (m_pCalibration->GetNumBpos() == 0 && !SetCalValuesForBPos()) return false;
    CString path;
    // A threshold file that can't be written is reported but doesn't stop the calibration from
    // being stored.
    if (!bposcalib::WriteThresholdFile(*m_pCalibration, bposcalib::SettingsFolder(m_bOffLine), path)) {
      CString text;
      text.Format(KvtLoadString(kCannotWrite), path.GetString());
      AfxMessageBox(text, MB_OK);
    }
  }
  if (m_bOffLine) {
    // The file receives a fresh copy, and m_pCalibration is then read back so that it points to
    // the object the file now holds.
    m_pSigFile->SetCalibration(new CCalibration(*m_pCalibration));
    m_pCalibration = const_cast<CCalibration*>(m_pSigFile->GetCalibration());
  } else if (!StoreOnline(target, replace)) {
    return false;
  }
  EndDialog(IDOK);
  return true;
}

// Stores in one of two ways: into the edited file when the target is that same file, otherwise by
// giving the working copy the target's name. True means the files are closed and the dialog may
// end.
bool CCalibrationDlg::StoreOnline(const CString& target, bool replace) {
  if (m_pTempSigFile->GetNumRecords() > 0) WriteSections();
  const CString workingPath = WorkingCopyPath(calfiles::kWorkingCopy);
  if (replace && m_pSigFile && platform::IsSameFileObject(target, m_pSigFile->GetFileName())) {
    // The edited file itself is replaced: it takes the calibration, the events and the missing records.
    if (m_pSigFile->IsReadOnly()) {
      CString text;
      text.Format(KvtLoadString(kCalDlgFileInUse), NameOf(target).GetString());
      AfxMessageBox(text, MB_OK);
      return false;
    }
    // Calibration first, then the old events go before the working copy's are copied, or they
    // would stand in the file twice. Records are added only if the working copy has more: with 10
    // against 14 it appends, with equal counts it doesn't.
    m_pSigFile->SetCalibration(new CCalibration(*m_pCalibration));
    while (m_pSigFile->GetNumStatusItems() > 0) m_pSigFile->DeleteStatusItemAt(0);
    if (m_pSigFile->GetNumRecords() < m_pTempSigFile->GetNumRecords()) AppendOverFlow(m_pTempSigFile, m_pSigFile);
    CopyStatusItems(m_pTempSigFile, m_pSigFile, 0);
    m_pSigFile->Close();
    // The null tells the destructor and CleanUp that this file is already closed.
    m_pSigFile = nullptr;
    CloseWorkingCopy();
    CSigFile::Delete(workingPath);
    return true;
  }
  // The working copy becomes the file: it takes the calibration (so that its status data is written even
  // when nothing else changed) and the target's name.
  m_pTempSigFile->SetCalibration(new CCalibration(*m_pCalibration));
  m_pCalibration = const_cast<CCalibration*>(m_pTempSigFile->GetCalibration());
  // Done while both files are still open: if the old target can't be deleted, nothing has been
  // closed and the user can save under another name.
  if (replace && !CSigFile::Delete(target)) {
    CString text;
    text.Format(KvtLoadString(kCalDlgFileInUse), NameOf(target).GetString());
    AfxMessageBox(text, MB_OK);
    return false;
  }
  // The working copy has to be closed before its file can be renamed.
  CloseWorkingCopy();
  if (m_pSigFile) {
    m_pSigFile->Close();
    m_pSigFile = nullptr;
  }
  int renamed = 0;
  try {
    renamed = CSigFile::Rename(workingPath, target);
  } catch (CException* e) {
    // A thrown error counts as a failed rename, since renamed is still 0. Framework exceptions
    // caught by pointer have to be released with Delete.
    e->Delete();
  }
  if (renamed) return true;
  // The working copy is taken up again, so that another save works on it.
  CSigFile* again = CSigFile::Open(workingPath, 0, nullptr, 0);
  // Without a working copy there is nothing left to edit or save, so the dialog ends as cancelled.
  if (!again) {
    EndInitialisation();
    return false;
  }
  AttachWorkingCopy(again);
  return false;
}

void CCalibrationDlg::CleanUp() {
  if (m_bOffLine) {
    // The old values are assigned into the existing object, so whoever else points to it sees them
    // restored.
    if (m_pOffLineBackup && m_pCalibration) *m_pCalibration = *m_pOffLineBackup;
    return;
  }
  // Closed before the delete, as an open file could not be removed. The file pointer is set to
  // null below, so the destructor can run after this without closing it again.
  CloseWorkingCopy();
  CSigFile::Delete(WorkingCopyPath(calfiles::kWorkingCopy));
  if (m_pSigFile) {
    m_pSigFile->Close();
    m_pSigFile = nullptr;
  }
}

// For failures after which files may already be held: unlike a bare EndDialog it closes and
// removes them first.
void CCalibrationDlg::EndInitialisation() {
  CleanUp();
  EndDialog(IDCANCEL);
}

void CCalibrationDlg::OnSaveContinue() { Save(); }

void CCalibrationDlg::OnGo() {
  // A new file started with Go is stored under the fixed name, whatever was typed; for an existing
  // one the field is used as it stands.
  if (m_bNewFile) m_edtFileName.SetWindowText(kCurrentFactors);
  Save();
}

// Empty so that Enter can't close the dialog past Save, which is the one place that ends it with
// IDOK.
void CCalibrationDlg::OnOK() {}

void CCalibrationDlg::OnCancel() {
  // Comes before the base class ends the dialog, so the caller finds the files closed and an
  // offline calibration restored.
  CleanUp();
  CDialog::OnCancel();
}

void CCalibrationDlg::OnHelp() {
  const LPCSTR topic = m_bOffLine    ? "WORKBENCH_IDD_CALIBRATION_OFFLINE"
                       : m_bViewOnly ? "WORKBENCH_IDD_CALIBRATION_ONLINE_LB"
                                     : "WORKBENCH_IDD_CALIBRATION_ONLINE_RC";
  HelpFunction(WorkbenchGetLibInstance(), topic);
}

BOOL CCalibrationDlg::OnHelpInfo(HELPINFO*) {
  // Follows the help button, which SetButtons disables without the right to edit. TRUE is returned
  // either way, so the request counts as handled.
  if (m_bEditAllowed) OnHelp();
  return TRUE;
}

LRESULT CCalibrationDlg::OnPrivateClose(WPARAM, LPARAM) {
  // A close request from outside acts like Cancel: changes not yet saved are dropped without a
  // question.
  OnCancel();
  return 0;
}
