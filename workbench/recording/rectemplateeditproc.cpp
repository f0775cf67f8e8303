// The recording template editor's processors, digital video and calibration controls.
#include <cstdio>
#include <cstring>

#include "archivist/catalog/records/patient.h"
#include "archivist/catalog/rights/permissions.h"
#include "archivist/storage/tools.h"
#include "commons/commonsmodule.h"
#include "commons/commonsutil.h"
#include "platform/base/com.h"
#include "platform/base/filesystem.h"
#include "platform/ui/app.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/calib.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "workbench/calibration/bposcalib.h"
#include "workbench/calibration/bposthresdlg.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/kvtprocessor.h"
#include "workbench/processing/prockeyfilter.h"
#include "workbench/processing/procmgr.h"
#include "workbench/recording/rectemplate.h"
#include "workbench/recording/rectemplatecaldlg.h"
#include "workbench/recording/rectemplateeditdlg.h"

namespace {

// String resource ids, unrelated to control ids that happen to share a number. They are loaded
// with KvtLoadString or passed to Message, except kLabelTooLong, which must go through
// CommonsLoadString.
constexpr UINT kWarningCaption = 22066;
constexpr UINT kReady = 23628;
constexpr UINT kNotReady = 23629;
constexpr UINT kNotApplicable = 23630;
constexpr UINT kVideoOff = 23453;
constexpr UINT kNoRight = 22412;
constexpr UINT kChooseMontage = 23307;
constexpr UINT kNoMemory = 23306;
constexpr UINT kAuditSetup = 22424;
constexpr UINT kClearQuestion = 23302;
constexpr UINT kLabelTooLong = 43;  // Commons'
constexpr UINT kSelectSetFirst = 23399;
constexpr UINT kCalUnopened = 23343;
constexpr UINT kDeviceSetup = 60141;

constexpr UINT kProcessorSettingsRight = 11;
// Longest label accepted: a reformatted montage with a 17-character label passes, one with 18
// characters stops the setup.
constexpr size_t kMaxReformattedLabel = 17;
constexpr UINT kBodyPositionType = 22;

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Processors

void CRecTemplateEditDialog::InitProcessorKeyFilter() {
  // A template without a filter is given a new one, so a later call finds it there. The dialog
  // keeps only the raw pointer, which must stay valid as long as the adapter uses it.
  CKeyBooleanFilter<IKvtProcessor>* filter = m_pTemplate->GetKeyFilter();
  if (!filter) {
    filter = new CKeyBooleanFilter<IKvtProcessor>(24, 0);
    m_pTemplate->SetKeyFilter(filter);
  }
  // Bits 1, 2 and 4 are set first and the mode then takes one away; bits above them are kept. A
  // mask of 8 becomes 15, which mode 1 or 2 reduces to 11 and mode 3 to 13. Other modes keep 15.
  UINT mask = filter->GetMask() | 1 | 2 | 4;
  const UINT mode = m_pTemplate->GetQuilmaraMode();
  if (mode == 1 || mode == 2) mask &= ~4u;
  if (mode == 3) mask &= ~2u;
  filter->SetMask(mask);
  SetKeyFilter(filter);
}

// Works before and after the adapter exists: an existing adapter gets the filter at once, a later
// one receives m_pKeyFilter from InitProcessorManager when it is constructed.
void CRecTemplateEditDialog::SetKeyFilter(CKeyBooleanFilter<IKvtProcessor>* filter) {
  m_pKeyFilter = filter;
  if (m_pAdapter) m_pAdapter->SetKeyFilter(filter);
}

// Only the first recording montage of the template's set counts here. Null means no template, no
// set or a set without recording montages, so callers must expect it.
const CRecordingMontage* CRecTemplateEditDialog::TemplateRecordingMontage() const {
  const CPhysicalMontage* set = m_pTemplate ? m_pTemplate->GetMontage() : nullptr;
  return set && set->GetNumRecordingMontages() ? set->GetRecordingMontageAt(0) : nullptr;
}

int CRecTemplateEditDialog::InitProcessorManager() {
  // Having no electrode set is not a failure: the list is emptied and 1 returned, without building
  // a manager.
  if (!m_pTemplate->GetMontage()) {
    if (m_procList.GetSafeHwnd()) m_procList.ResetContent();
    return 1;
  }
  // The old manager is deleted through its adapter, so this has to come before the reset, after
  // which nothing here could reach it. Each rebuild also ends the life of the adapter pointer held
  // by the list; ProcessorListSetup hands over the new one.
  if (m_pAdapter) m_pAdapter->DeleteProcessorManager();
  m_pAdapter.reset();
  auto* manager = new CProcessorManager;
  m_pAdapter = std::make_unique<CProcessorManagerKeyFilteringAdapter>(m_pKeyFilter, manager);
  m_pAdapter->ApplyKeyFilter(true);
  CString error;
  if (!m_pAdapter->LoadDLLs(0, error)) return 0;
  return m_pAdapter->InitSettings(TemplateRecordingMontage(), m_pPatient ? m_pPatient->GetDbObjId() : "", m_pServices,
                                  error);
}

// Rebuilds the adapter, then carries each processor's parameters from the template into the
// adapter and from there into a list row. Row i is always processor i, and the selection, setup
// and clear handlers use the row number directly as the adapter index.
int CRecTemplateEditDialog::ProcessorListSetup() {
  if (!m_pTemplate->GetMontage()) {
    if (m_procList.GetSafeHwnd()) m_procList.ResetContent();
    return 1;
  }
  if (!InitProcessorManager()) return 0;
  if (!m_procList.GetSafeHwnd()) return 1;
  m_procList.ResetContent();
  m_procList.Invalidate();
  // The list gets its adapter, montage, patient and database mode before any row is made, because
  // BuildRowText below is given nothing but an index.
  m_procList.SetParent(this);
  m_procList.SetProcessorManager(m_pAdapter.get());
  m_procList.SetRecordingMontage(TemplateRecordingMontage());
  m_procList.SetPatientID(m_pPatient ? CString(m_pPatient->GetDbObjId()) : CString());
  m_procList.SetDbLessRec(m_bDbLess);
  for (UINT i = 0; i < m_pAdapter->GetNumProcessors(); ++i) {
    CString name;
    m_pAdapter->GetIDAt(i, &name, nullptr, nullptr, nullptr);
    int active = 0, video = 0;
    // The template is asked by processor name, not by index, so its stored parameters do not
    // depend on the order in which the adapter lists the processors.
    CString montage, general, additional;
    m_pTemplate->GetParameter(name, active, montage, general, additional, video);
    m_pAdapter->SetActiveAt(i, active);
    // With digital video off in the template, the processor's own video flag is dropped on its way
    // to the adapter. The template's stored parameters are not touched here.
    if (!m_pTemplate->GetDVEnabled()) video = 0;
    m_pAdapter->SetParamAt(i, montage, general, additional, video, nullptr);
    m_procList.InsertString(static_cast<int>(i), "");
    m_procList.SetTextAt(static_cast<int>(i), m_procList.BuildRowText(i));
    m_procList.SetCheck(static_cast<int>(i), m_pAdapter->GetActiveAt(i));
  }
  // No row is selected after a refill, so Setup and Clear stay disabled until OnSelChangeProcList
  // runs for a chosen row.
  m_procList.OnSelChange(-1);
  EnableIfPresent(IDC_RTE_PROC_SETUP, FALSE);
  EnableIfPresent(IDC_RTE_PROC_CLEAR, FALSE);
  return 1;
}

// Mode 1 rebuilds only the manager and leaves the list alone; the other modes refill the list as
// well. Both paths return 0 on failure.
int CRecTemplateEditDialog::SetUpProcessorsAgain() {
  return m_pTemplate->GetQuilmaraMode() == 1 ? InitProcessorManager() : ProcessorListSetup();
}

void CRecTemplateEditDialog::OnSelChangeProcList() {
  CWaitCursor wait;
  const int row = m_procList.GetCurSel();
  if (row < 0 || !m_pAdapter) return;
  const UINT i = static_cast<UINT>(row);
  // The mark is copied before the Clear button is decided, since that test reads the active flag.
  // A row with three empty strings and no ready state can therefore still be cleared if it is
  // checked.
  m_pAdapter->SetActiveAt(i, m_procList.GetCheck(row));
  EnableIfPresent(IDC_RTE_PROC_SETUP, !m_bReadOnly);
  CString montage, general, additional;
  m_pAdapter->GetParamAt(i, &montage, &general, &additional, nullptr, nullptr);
  const bool clearable = !montage.IsEmpty() || !general.IsEmpty() || !additional.IsEmpty() ||
                         m_pAdapter->GetReadyStateAt(i) || m_pAdapter->GetActiveAt(i);
  EnableIfPresent(IDC_RTE_PROC_CLEAR, !m_bReadOnly && clearable);
  m_procList.OnSelChange(row);
  // Without the catalogue the list takes back the mark of a processor that needs it: so does its flag.
  if (!m_procList.GetCheck(row)) m_pAdapter->SetActiveAt(i, 0);
}

// Space changes the marks of the selected row without selecting it anew, so the selection does not carry
// them over: every row's mark is its processor's active flag.
void CRecTemplateEditDialog::OnCheckChangeProcList() {
  // The loop stops at the shorter of the two, processors or rows, and does nothing without an
  // adapter.
  for (UINT i = 0; m_pAdapter && i < m_pAdapter->GetNumProcessors() && static_cast<int>(i) < m_procList.GetCount(); ++i)
    m_pAdapter->SetActiveAt(i, m_procList.GetCheck(static_cast<int>(i)));
}

// The first call brings the adapter and buttons in line with the row before the setup opens. The
// second repeats this afterwards, so that settings just entered enable Clear.
void CRecTemplateEditDialog::OnDblclkProcList() {
  if (m_procList.GetCurSel() < 0) return;
  OnSelChangeProcList();
  OnProcessorSetup();
  OnSelChangeProcList();
}

void CRecTemplateEditDialog::OnProcessorSetup() {
  const CPermissions* rights = CPermissions::GetPermissionObject(nullptr, nullptr, m_bDbLess ? 1 : 2);
  // A missing permission object counts as a missing right.
  if (!rights || !rights->CanPermitDbAction(kProcessorSettingsRight)) {
    AfxMessageBox(KvtLoadString(kNoRight), MB_OK | MB_ICONERROR);
    return;
  }
  const CRecordingMontage* recording = TemplateRecordingMontage();
  if (!recording) return;
  // One matching channel is enough, hence the break. The threshold file is written before the
  // processor's settings open, and the setup goes on even if writing it failed, as the result is
  // not used.
  for (UINT c = 0; c < recording->GetNumChannels(); ++c)
    if (recording->GetType(c) == kBodyPositionType &&
        m_pTemplate->GetCalibrationFileName() == CRecordingTemplate::kDefaultCalibrationFactors) {
      SetCalValuesForBPos();
      break;
    }
  const int row = m_procList.GetCurSel();
  if (row < 0 || !m_pAdapter) return;
  const UINT i = static_cast<UINT>(row);
  const tagKVTPROCSTATICSPECS specs = m_pAdapter->GetStaticSpecsAt(i);
  CString montage, general, additional;
  int video = 0;
  m_pAdapter->GetParamAt(i, &montage, &general, &additional, nullptr, &video);
  // Index 0 refers to no reformatted montage, and 1 to n refer to reformatted montage index - 1.
  // With two of them, 0 to 2 are valid and 2 means GetReformatedMontageAt(1). A processor that
  // uses a montage is refused outside that range.
  const int index = PrcMontageIndexOf(recording, montage);
  if (specs.bUsesMontage && (index < 0 || index > static_cast<int>(recording->GetNumReformatedMontages()))) {
    Message(kChooseMontage);
    return;
  }
  // The buffer comes from the COM task allocator because EditGeneralSettings receives the
  // pointer's address and may replace the block. From here on every way out must release it with
  // CoTaskMemFree.
  auto* buffer = static_cast<char*>(CoTaskMemAlloc(MAX_PATH));
  if (!buffer) {
    Message(kNoMemory);
    return;
  }
  if (index > 0) {
    const CReformatedMontage* reformatted = recording->GetReformatedMontageAt(index - 1);
    for (UINT c = 0; c < reformatted->GetNumChannels(); ++c)
      if (std::strlen(reformatted->GetLabel(c)) > kMaxReformattedLabel) {
        CoTaskMemFree(buffer);
        AfxMessageBox(CommonsLoadString(kLabelTooLong), MB_OK | MB_ICONERROR);
        return;
      }
  }
  std::snprintf(buffer, MAX_PATH, "%s", general.GetString());
  IKvtProcessor* processor = m_pAdapter->GetProcessorAt(i);
  if (processor) processor->EditGeneralSettings(KvtGetProcSettingsPath(), index, &buffer);
  // The pointer is read again after the call, as it may now be another block or null. Null counts
  // as empty settings; without a processor object the text stays as it was.
  const CString chosen = buffer ? buffer : "";
  // Only a real change of the settings reaches the audit log.
  if (chosen != general) {
    CString name;
    m_pAdapter->GetIDAt(i, &name, nullptr, nullptr, nullptr);
    CString audit;
    audit.Format(KvtLoadString(kAuditSetup), name.GetString());
    CTools::AuditLog(audit);
  }
  CoTaskMemFree(buffer);
  // SetParamAt takes the whole set, so the montage, additional text and video flag go back as they
  // were read. The row text is rebuilt afterwards because it is made from the adapter's data.
  m_pAdapter->SetParamAt(i, montage, chosen, additional, video, nullptr);
  m_procList.SetTextAt(row, m_procList.BuildRowText(i));
  m_procList.OnSelChange(row);
}

void CRecTemplateEditDialog::OnProcessorClear() {
  const int row = m_procList.GetCurSel();
  // The question is asked only when there is a row to clear, and anything but Yes leaves the
  // processor unchanged.
  if (row >= 0 && m_pAdapter &&
      MessageBox(KvtLoadString(kClearQuestion), KvtLoadString(kWarningCaption), MB_YESNO | MB_ICONEXCLAMATION) ==
          IDYES) {
    const UINT i = static_cast<UINT>(row);
    // The parameters are emptied before the ready state is read, so the row shows the state that
    // results from clearing.
    m_pAdapter->SetParamAt(i, "", "", "", 0, nullptr);
    const CString state = KvtLoadString(m_pAdapter->GetReadyStateAt(i) ? kReady : kNotReady);
    CString name;
    m_pAdapter->GetIDAt(i, &name, nullptr, nullptr, nullptr);
    CString text = state + "\t" + name;
    // The sleep layout has no video column. Its row is state, name and two empty fields; the
    // others have state, name, video and three empty fields. The trailing tabs keep the field
    // count at four or six.
    if (!m_bSleepLayout)
      text += CString("\t") + KvtLoadString(m_pAdapter->GetStaticSpecsAt(i).bSupportsDigitalVideo ? kVideoOff
                                                                                                    : kNotApplicable);
    text += m_bSleepLayout ? "\t\t" : "\t\t\t";
    m_procList.SetTextAt(row, text);
    m_pAdapter->SetActiveAt(i, 0);
    m_procList.SetCheck(row, 0);
    // Deselecting in code sends no selection message, so the Clear button and the list's own
    // controls are reset by hand.
    m_procList.SetCurSel(-1);
    EnableIfPresent(IDC_RTE_PROC_CLEAR, FALSE);
    m_procList.ClearControls();
  }
  m_procList.Invalidate();
}

void CRecTemplateEditDialog::OnCheckEnableDV() {
  const int on = Checked(IDC_RTE_DV_ENABLE);
  EnableIfPresent(IDC_RTE_DV_CONTINUOUS, on);
  CheckIfPresent(IDC_RTE_DV_CONTINUOUS, on);
  m_pTemplate->SetDVEnabled(on);
  // Switching video off clears both recording kinds in the template as well as in the controls, so
  // no choice survives that the user can no longer see as checked.
  if (!on) {
    m_pTemplate->SetDVContinuous(0);
    m_pTemplate->SetDVPushButton(0);
    EnableIfPresent(IDC_RTE_DV_PUSHBUTTON, FALSE);
    CheckIfPresent(IDC_RTE_DV_CONTINUOUS, 0);
    CheckIfPresent(IDC_RTE_DV_PUSHBUTTON, 0);
  }
  if (m_procList.GetSafeHwnd()) m_procList.SetDigitalVideo(on);
  SetupChecks();
  // Runs after the list has the new video state, so the rebuilt rows can show it. Switching off
  // sets each processor's video flag to 0, and this loop does not bring the flags back when video
  // is switched on again.
  for (UINT i = 0; m_pAdapter && i < m_pAdapter->GetNumProcessors(); ++i) {
    CString montage, general, additional;
    int video = 0;
    m_pAdapter->GetParamAt(i, &montage, &general, &additional, nullptr, &video);
    if (!m_pTemplate->GetDVEnabled()) m_pAdapter->SetParamAt(i, montage, general, additional, 0, nullptr);
    if (m_procList.GetSafeHwnd() && static_cast<int>(i) < m_procList.GetCount())
      m_procList.SetTextAt(static_cast<int>(i), m_procList.BuildRowText(i));
  }
  if (m_procList.GetSafeHwnd()) m_procList.Invalidate();
}

void CRecTemplateEditDialog::OnCheckContinuousDV() { m_pTemplate->SetDVContinuous(Checked(IDC_RTE_DV_CONTINUOUS)); }

int CRecTemplateEditDialog::SetCalValuesForBPos() {
  CStringArray values;
  CString error;
  // Fewer than five nominal values are treated like a failed load: nothing is written and 0 is
  // returned.
  if (!CBposThresDlg::LoadCurrentNominalValues(-1, values, error) || values.GetSize() < 5) {
    AfxMessageBox(error, MB_OK | MB_ICONERROR);
    return 0;
  }
  // The entries sorted as a calibration keeps them, then written for the staging plug-in of recordings.
  CCalibration calibration;
  bposcalib::StoreThresholds(calibration, values);
  CString path;
  bposcalib::WriteThresholdFile(calibration, bposcalib::SettingsFolder(0), path);
  return 1;
}

// ---------------------------------------------------------------------------------------------------------
// Calibration controls

void CRecTemplateEditDialog::FillCalibrationComboBox() {
  CComboBox* list = Bound(m_calList);
  if (!list) return;
  // A failed fill only disables Edit and Delete. A successful one leaves them as they are, and the
  // caller enables them when it has a selection.
  if (!templatecal::FillCalibrationList(*list, m_pTemplate->GetCalibrationFileName())) EnableCalibrationButtons(false);
}

// Read-only mode wins: both buttons stay disabled whatever the caller asks for.
void CRecTemplateEditDialog::EnableCalibrationButtons(bool enable) {
  EnableIfPresent(IDC_RTE_CAL_EDIT, enable && !m_bReadOnly);
  EnableIfPresent(IDC_RTE_CAL_DELETE, enable && !m_bReadOnly);
}

// The calibration mode has no field of its own: a reserved constant is stored in place of a file
// name. Choosing this or the default factors therefore replaces the name of a previously chosen
// file.
void CRecTemplateEditDialog::OnCalibrationOnLine() {
  m_pTemplate->SetCalibrationFileName(CRecordingTemplate::kCalibrateEveryRecording);
}

void CRecTemplateEditDialog::OnCalibrationDefault() {
  m_pTemplate->SetCalibrationFileName(CRecordingTemplate::kDefaultCalibrationFactors);
}

void CRecTemplateEditDialog::OnCalibrationFile() {}

void CRecTemplateEditDialog::OnSelchangeCalibrationCombo() {
  CComboBox* list = Bound(m_calList);
  const int selected = list ? list->GetCurSel() : -1;
  if (selected < 0) {
    EnableCalibrationButtons(false);
  } else {
    CString text;
    list->GetLBText(selected, text);
    // The list shows names without their extension, so the entry NIGHT1 is stored as NIGHT1.SIG.
    m_pTemplate->SetCalibrationFileName(text + ".SIG");
    EnableCalibrationButtons(true);
  }
  m_bModified = 1;
}

// Null means a new calibration, which needs the template's electrode set; an existing file is
// passed without one. The template changes only when the dialog ends with OK and the layout has
// the list.
void CRecTemplateEditDialog::RunCalibrationDialog(CSigFile* file) {
  CComboBox* list = Bound(m_calList);
  const templatecal::CalibrationRun run = templatecal::RunOnlineCalibration(
      file ? m_pParentWnd : this, this, file, file ? nullptr : const_cast<CPhysicalMontage*>(m_pTemplate->GetMontage()),
      false);
  if (run.refused) {
    Message(kDeviceSetup);
    return;
  }
  if (run.result != IDOK || !list) return;
  // A new file is not in the list yet, so the list is refilled before the file is selected. An
  // edited file is already there.
  if (!file) FillCalibrationComboBox();
  templatecal::SelectCalibrationFile(*list, run.fileName, !file);
  m_pTemplate->SetCalibrationFileName(run.fileName);
  EnableCalibrationButtons(list->GetCount() > 0);
}

void CRecTemplateEditDialog::OnCalibrationNew() {
  // The run for a new file is given this set, so it cannot start without one.
  if (!m_pTemplate->GetMontage()) {
    Message(kSelectSetFirst);
    return;
  }
  RunCalibrationDialog(nullptr);
  m_bModified = 1;
}

void CRecTemplateEditDialog::OnCalibrationEdit() {
  CComboBox* list = Bound(m_calList);
  if (!list || list->GetCurSel() < 0) return;
  // The file is opened by the template's stored name, not by the list's text.
  // OnSelchangeCalibrationCombo keeps the two the same.
  CSigFile* file = templatecal::OpenCalibrationFile(m_pTemplate->GetCalibrationFileName());
  if (!file) {
    Message(kCalUnopened);
    return;
  }
  RunCalibrationDialog(file);
}

void CRecTemplateEditDialog::OnCalibrationDelete() {
  CComboBox* list = Bound(m_calList);
  if (!list || list->GetCurSel() < 0) return;
  // When nothing was deleted, the selection and the template's file name stay.
  if (!templatecal::DeleteSelectedCalibration(this, *list)) return;
  list->SetCurSel(-1);
  // The template must not go on naming the deleted file. Changing the selection in code sends no
  // notification, so the name and the buttons are updated here.
  m_pTemplate->SetCalibrationFileName("");
  EnableCalibrationButtons(false);
}

