/*
 * Lets the user choose which processors run on a recording, with a montage and a settings path for
 * each, and stores the choice in a profile or in a template file. Everything goes through an
 * adapter that narrows the manager's processors by a category mask; row k of the list stands for
 * processor k of that adapter. Opening loads the saved selection first, then sets the mask and
 * builds the list, and whatever changes the mask builds the list again. Edits go into the adapter
 * at once, while the profile is written on OK and when a template is saved or loaded.
 */
#include "workbench/processing/processorsdlg.h"

#include <algorithm>
#include <cstring>

#include "archivist/catalog/rights/permissions.h"
#include "archivist/storage/tools.h"
#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "commons/commonsmodule.h"
#include "commons/commonsutil.h"
#include "commons/profile.h"
#include "platform/base/com.h"
#include "platform/ui/app.h"
#include "platform/ui/msgmap.h"
#include "prompter/kvmsgbox.h"
#include "wavestore/model/physmtg.h"
#include "wavestore/model/recmtg.h"
#include "wavestore/model/reformmtg.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/proctemplate.h"
#include "workbench/processing/viewproctemplate.h"

namespace {

constexpr char kProcessorsDlgSource[] = "ProcDlg";
constexpr char kProcessorsDlgHelpTopic[] = "WORKBENCH_IDD_PROCESSORS_DIALOG";
// The categories every mode offers (8 | 16) and those the check boxes add.
constexpr UINT kBaseKey = 8 | 16;
constexpr UINT kEEG = 1;
constexpr UINT kEpilepsy = 2;
constexpr UINT kSleep = 4;
// The catalogue action "Setup Detector Settings".
constexpr UINT kSetupDetectorSettings = 11;
// The general settings path is handed to the processor's editor in a buffer of at least this size.
constexpr size_t kPathBuffer = 260;
// The longest channel label a processor takes (its montage record's field less the closing zero).
constexpr size_t kMaxLabel = sizeof(tagKVTMTG{}.szChannelLabel[0]) - 1;
// Texts of Workbench's string table.
constexpr UINT kProcessorsDlgCaption = 23379;
constexpr UINT kNoRight = 22412;
constexpr UINT kAuditSetup = 22424;
constexpr UINT kChooseMontage = 24321;
constexpr UINT kNoMemory = 24330;
constexpr UINT kProcessorsDlgNotReady = 24310;
constexpr UINT kNoneActive = 23386;
constexpr UINT kReadyNotActive = 23388;
constexpr UINT kSureToClear = 23389;
constexpr UINT kWillDeactivate = 23890;
constexpr UINT kDiscardActive = 23892;
constexpr UINT kChooseProcessor = 23574;
constexpr UINT kUnnamed = 23894;
constexpr UINT kTemporary = 23395;
// Commons' text of a channel label too long for the processors.
constexpr UINT kLabelTooLong = 43;
// The check boxes' answer to the deactivation question: its style (OK and Cancel) and its OK.
constexpr unsigned int kDeactivateStyle = 0xF801;
// The list's columns in average character widths.
constexpr int kColumnWidths[] = {11, 41, 15, 26, 25};

}  // namespace

BEGIN_MESSAGE_MAP(CProcessorsDialog, CDialog)
  ON_LBN_SELCHANGE(IDC_PROCESSORS_LIST, OnSelchangeProcessorsList)
  ON_LBN_DBLCLK(IDC_PROCESSORS_LIST, OnDblclkProcessorsList)
  ON_BN_CLICKED(IDC_PROCESSORS_SETUP, OnProcessorsSetup)
  ON_BN_CLICKED(IDC_PROCESSORS_CLEAR, OnProcessorsClear)
  ON_BN_CLICKED(IDC_PROCESSORS_LOADTEMPLATE, OnLoadTemplate)
  ON_BN_CLICKED(IDC_PROCESSORS_VIEWTEMPLATE, OnViewTemplate)
  ON_BN_CLICKED(IDC_PROCESSORS_SAVETEMPLATE, OnSaveTemplate)
  ON_BN_CLICKED(IDC_PROCESSORS_HELP, OnHelpbutton)
  ON_BN_CLICKED(IDC_PROCESSORS_CHECK_EEG, OnCheckEEG)
  ON_BN_CLICKED(IDC_PROCESSORS_CHECK_EPILEPSY, OnCheckEpilepsy)
  ON_BN_CLICKED(IDC_PROCESSORS_CHECK_SLEEP, OnCheckSleep)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CProcessorsDialog::CProcessorsDialog(LPCSTR profilePath, LPCSTR section, UINT mode, CWnd* parent,
                                     CProcessorManager* manager, const CPhysicalMontage* montage)
    : CDialog(IDD_PROCESSORS_DIALOG, parent),
      m_strProfilePath(profilePath),
      m_strSection(section),
      m_nMode(mode),
      m_pMontage(montage),
      m_pKeyFilter(std::make_unique<CKeyBooleanFilter<IKvtProcessor>>(kBaseKey, mode)),
      m_pAdapter(std::make_unique<CProcessorManagerKeyFilteringAdapter>(m_pKeyFilter.get(), manager)) {}

CProcessorsDialog::~CProcessorsDialog() = default;

// Takes ownership of the filter, which must come from new. The adapter is switched over before the
// old filter is destroyed, so it does not keep a pointer to a deleted object. Passing the current
// filter again is ignored, because resetting the pointer to itself would delete it.
void CProcessorsDialog::SetKeyFilter(CKeyBooleanFilter<IKvtProcessor>* filter) {
  if (!filter || filter == m_pKeyFilter.get()) return;
  m_pAdapter->SetKeyFilter(filter);
  m_pKeyFilter.reset(filter);
}

void CProcessorsDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROCESSORS_LIST, m_list);
  DDX_Control(pDX, IDC_PROCESSORS_HELP, m_helpButton);
}

// Works with the first recording montage only. Callers must handle null, which stands for both no
// physical montage and one without recordings.
const CRecordingMontage* CProcessorsDialog::RecordingMontage() const {
  return m_pMontage && m_pMontage->GetNumRecordingMontages() > 0 ? m_pMontage->GetRecordingMontageAt(0) : nullptr;
}

// Shows a message owned by this dialog and under its caption, unlike the AfxMessageBox calls
// elsewhere.
int CProcessorsDialog::Tell(LPCSTR text, UINT type) {
  return MessageBox(text, KvtLoadString(kProcessorsDlgCaption), type);
}

// Must follow every RemoveAll of the list, which forgets the column widths together with the rows.
void CProcessorsDialog::AddColumns() {
  for (int width : kColumnWidths) m_list.AddColumn(width);
}

BOOL CProcessorsDialog::OnInitDialog() {
  // The base class runs the data exchange that attaches the list control, so the list cannot be
  // used before this call.
  CDialog::OnInitDialog();
  m_list.RemoveAll();
  AddColumns();
  // The adapter does not filter yet: the kept entries reach every processor of the manager.
  Load(1);
  UINT categories = kEEG;
  switch (m_nMode) {
    case 0:
      categories |= kEpilepsy | kSleep;
      break;
    case 1:
    case 2:
      categories |= kEpilepsy;
      break;
    case 3:
      categories |= kSleep;
      break;
    default:
      break;
  }
  // The bits join the 8 | 16 of the constructor: mode 0 gives 24 | 7 = 31, modes 1 and 2 give 27,
  // mode 3 gives 29, and an unknown mode gives 25.
  m_pKeyFilter->SetMask(m_pKeyFilter->GetMask() | categories);
  // The (hidden) check boxes tell the categories of the key.
  CheckDlgButton(IDC_PROCESSORS_CHECK_EEG, (categories & kEEG) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_PROCESSORS_CHECK_EPILEPSY, (categories & kEpilepsy) ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(IDC_PROCESSORS_CHECK_SLEEP, (categories & kSleep) ? BST_CHECKED : BST_UNCHECKED);
  // Filtering begins only after loading and before the list is built, so the row numbers match the
  // filtered processors from the start.
  m_pAdapter->ApplyKeyFilter(true);
  ProcessorListSetup();
  return TRUE;
}

// A nonzero argument reads the dialog's own profile section, and a failed read there gives the
// selection the text for an unnamed template. Zero reads the template file named by
// m_strTemplateName, so the caller has to set that name first.
void CProcessorsDialog::Load(int fromProfile) {
  if (fromProfile) {
    if (!PrcLoadSelection(m_strProfilePath, m_strSection, *m_pAdapter, &m_strTemplateName))
      m_strTemplateName = KvtLoadString(kUnnamed);
    return;
  }
  PrcLoadSelection(PrcTemplatePath(m_strTemplateName), kPrcTemplateSection, *m_pAdapter, &m_strTemplateName);
}

void CProcessorsDialog::Save() {
  CFileProfile profile;
  if (!profile.Open(m_strProfilePath, 0)) return;
  // The section is dropped and made anew, so that no entries of an earlier, larger selection
  // remain beside the new ones.
  profile.DeleteSection(m_strSection);
  profile.CreateSection(m_strSection);
  PrcWriteSelection(profile, m_strSection, m_strSection, m_strTemplateName, GetFilterKey(), *m_pAdapter);
  profile.Close();
}

void CProcessorsDialog::SaveToDisk() { PrcSaveTemplateFile(m_strTemplateName, GetFilterKey(), *m_pAdapter); }

// A processor counts as selected when it has both a montage name and a general settings path,
// whether it is active or not. Viewing and saving a template depend on this answer.
int CProcessorsDialog::IsProcessorSelected() {
  for (UINT k = 0; k < m_pAdapter->GetNumProcessors(); ++k) {
    CString montageName, generalPath;
    m_pAdapter->GetParamAt(k, &montageName, &generalPath, nullptr, nullptr, nullptr);
    if (!montageName.IsEmpty() && !generalPath.IsEmpty()) return 1;
  }
  return 0;
}

// Rebuilds the list from the adapter and drops the selection; needed whenever the filter or the
// loaded selection changes. Without a recording montage the list just stays empty. The answer is 1
// either way.
int CProcessorsDialog::ProcessorListSetup() {
  const CRecordingMontage* recording = RecordingMontage();
  // The row controls go before the rows they belong to.
  m_list.ClearControls();
  m_list.ResetContent();
  if (!recording) return 1;
  m_list.Invalidate();
  m_list.SetProcessorManager(m_pAdapter.get());
  m_list.SetRecordingMontage(recording);
  for (UINT k = 0; k < m_pAdapter->GetNumProcessors(); ++k) {
    CString montageName, generalPath, additionalPath;
    int video = 0;
    // Stored again unchanged: the manager asks the processor anew whether it is ready.
    m_pAdapter->GetParamAt(k, &montageName, &generalPath, &additionalPath, nullptr, &video);
    m_pAdapter->SetParamAt(k, montageName, generalPath, additionalPath, video, nullptr);
    const int row = static_cast<int>(k);
    // The visible text is kept in the list's own array and the inserted string is empty. Setting
    // the text first means that it is there when the new row is drawn.
    m_list.SetTextAt(row, PrcProcessorRowText(*m_pAdapter, k));
    m_list.InsertString(row, "");
    m_list.SetCheck(row, m_pAdapter->GetActiveAt(k));
  }
  // Nothing is selected after a rebuild, so Setup and Clear, which act on the selected row, stay
  // disabled until a row is picked.
  m_list.SetCurSel(-1);
  m_list.OnSelChange(-1);
  if (CWnd* setup = GetDlgItem(IDC_PROCESSORS_SETUP)) setup->EnableWindow(FALSE);
  if (CWnd* clear = GetDlgItem(IDC_PROCESSORS_CLEAR)) clear->EnableWindow(FALSE);
  return 1;
}

// Answers -1 both when nothing is selected, which is normal, and when the row lies beyond the
// adapter's processors, which is also reported. Callers may use any other answer as an adapter
// index.
int CProcessorsDialog::SelectedRow() {
  const int row = m_list.GetCurSel();
  if (row < 0) return -1;
  const bool inView = static_cast<UINT>(row) < m_pAdapter->GetNumProcessors();
  KVT_ASSERT(inView, kProcessorsDlgSource);
  return inView ? row : -1;
}

void CProcessorsDialog::OnSelchangeProcessorsList() {
  CWaitCursor wait;
  const int row = SelectedRow();
  if (row < 0) return;
  const UINT k = static_cast<UINT>(row);
  // The check mark reaches the adapter here, so a row's active state follows the list whenever a
  // selection change is reported.
  m_pAdapter->SetActiveAt(k, m_list.GetCheck(row));
  if (CWnd* setup = GetDlgItem(IDC_PROCESSORS_SETUP)) setup->EnableWindow(TRUE);
  CString montageName, generalPath, additionalPath;
  m_pAdapter->GetParamAt(k, &montageName, &generalPath, &additionalPath, nullptr, nullptr);
  const bool chosen = !montageName.IsEmpty() || !generalPath.IsEmpty() || !additionalPath.IsEmpty();
  // Clear is offered as soon as there is something to undo: one stored name or path, a ready
  // processor or an active one.
  const bool clearable = chosen || m_pAdapter->GetReadyStateAt(k) || m_pAdapter->GetActiveAt(k);
  if (CWnd* clear = GetDlgItem(IDC_PROCESSORS_CLEAR)) clear->EnableWindow(clearable);
  m_list.OnSelChange(row);
}

// The first call stores the check mark and prepares the row for the editor. The second one brings
// the Clear button and the row up to date, since editing may have changed the path and the ready
// state.
void CProcessorsDialog::OnDblclkProcessorsList() {
  if (m_list.GetCurSel() < 0) return;
  OnSelchangeProcessorsList();
  OnProcessorsSetup();
  OnSelchangeProcessorsList();
}

// Lets the selected processor edit its general settings path: the right is checked, the montage
// resolved, the path lent to the processor in a buffer, and the result stored. Of the row's
// parameters only the general path changes; the others are read beforehand and written back as
// they were.
void CProcessorsDialog::OnProcessorsSetup() {
  const CPermissions* rights = CPermissions::GetPermissionObject(nullptr, nullptr, 2);
  // No permission object counts as no permission.
  if (!rights || !rights->CanPermitDbAction(kSetupDetectorSettings)) {
    AfxMessageBox(KvtLoadString(kNoRight), MB_OK | MB_ICONSTOP);
    return;
  }
  const CRecordingMontage* recording = RecordingMontage();
  if (!recording || m_list.GetCurSel() < 0) return;
  const int row = SelectedRow();
  if (row < 0) return;
  const UINT k = static_cast<UINT>(row);
  const tagKVTPROCSTATICSPECS specs = m_pAdapter->GetStaticSpecsAt(k);
  CString montageName, generalPath, additionalPath;
  int video = 0;
  m_pAdapter->GetParamAt(k, &montageName, &generalPath, &additionalPath, nullptr, &video);

  // The montage the manager runs the processor on: for equal names the last reformatted montage.
  const int montageIndex = PrcMontageIndexOf(recording, montageName);
  const int reformatted = static_cast<int>(recording->GetNumReformatedMontages());
  // Index 0 is accepted and reformatted montages count from 1, so with three of them 0 to 3 are
  // valid, while -1 and 4 ask the user to choose. A processor that uses no montage goes on with
  // whatever index was found.
  if (specs.GetUsesMontage() && (montageIndex < 0 || montageIndex > reformatted)) {
    AfxMessageBox(KvtLoadString(kChooseMontage));
    return;
  }
  // Room for the path as it stands, and for the longest path a processor hands back in place.
  const size_t size = std::max(kPathBuffer, static_cast<size_t>(generalPath.GetLength()) + 1);
  // The processor receives the address of this pointer and may replace the buffer, so the memory
  // comes from the COM task allocator, which both sides can use to free it. A path of 300
  // characters gets 301 bytes, a short one 260.
  char* buffer = static_cast<char*>(CoTaskMemAlloc(size));
  if (!buffer) {
    AfxMessageBox(KvtLoadString(kNoMemory));
    return;
  }
  // Index i refers to reformatted montage i - 1; for index 0 no labels are checked.
  if (montageIndex > 0) {
    const CReformatedMontage* montage = recording->GetReformatedMontageAt(montageIndex - 1);
    for (UINT c = 0; montage && c < montage->GetNumChannels(); ++c) {
      const char* label = montage->GetLabel(c);
      // Labels are refused here because the montage record would cut them: 17 characters fit, 18
      // stop the setup before the editor opens. The buffer has to be freed on this way out too.
      if (label && std::strlen(label) > kMaxLabel) {
        CoTaskMemFree(buffer);
        AfxMessageBox(CommonsLoadString(kLabelTooLong), MB_OK | MB_ICONSTOP);
        return;
      }
    }
  }
  // The extra byte copies the closing zero.
  std::memcpy(buffer, static_cast<LPCSTR>(generalPath), static_cast<size_t>(generalPath.GetLength()) + 1);
  if (IKvtProcessor* processor = m_pAdapter->GetProcessorAt(k))
    processor->EditGeneralSettings(KvtGetProcSettingsPath(), montageIndex, &buffer);
  // Copied before the buffer is freed. The processor may leave a null pointer behind, which is
  // taken as an empty path.
  const CString edited = buffer ? buffer : "";
  CoTaskMemFree(buffer);

  // Only a path that really differs marks the template as changed and is written to the audit log;
  // opening the editor and leaving the path alone does neither.
  if (std::strcmp(edited, generalPath) != 0) {
    m_nTemplateState = kChanged;
    CString first, text;
    m_pAdapter->GetIDAt(k, &first, nullptr, nullptr, nullptr);
    text.Format(KvtLoadString(kAuditSetup), static_cast<LPCSTR>(first));
    CTools::AuditLog(text);
  }
  // Stored even when the path is the same, because storing makes the manager ask again whether the
  // processor is ready: the content behind an unchanged path may have been edited.
  m_pAdapter->SetParamAt(k, montageName, edited, additionalPath, video, nullptr);
  m_list.SetTextAt(row, PrcProcessorRowText(*m_pAdapter, k));
  m_list.OnSelChange(row);
}

void CProcessorsDialog::OnProcessorsClear() {
  const int row = SelectedRow();
  if (row >= 0 && Tell(KvtLoadString(kSureToClear), MB_YESNO | MB_ICONWARNING) == IDYES) {
    const UINT k = static_cast<UINT>(row);
    // All parameters are emptied before the row text is made again, so the text shows the cleared
    // state.
    m_pAdapter->SetParamAt(k, "", "", "", 0, nullptr);
    m_list.SetTextAt(row, PrcProcessorRowText(*m_pAdapter, k));
    // The active flag in the adapter and the check mark in the list are separate and have to be
    // reset together; otherwise the next selection change would copy the old mark back.
    m_pAdapter->SetActiveAt(k, 0);
    m_list.SetCheck(row, 0);
    if (CWnd* clear = GetDlgItem(IDC_PROCESSORS_CLEAR)) clear->EnableWindow(FALSE);
    m_list.ClearControls();
  }
  m_list.Invalidate();
}

// Closes only with a usable selection. Any active processor that is not ready stops it, and so
// does having no active processor at all. Ready but inactive processors only raise a question, and
// answering No keeps the dialog open with nothing saved.
void CProcessorsDialog::OnOK() {
  const UINT count = m_pAdapter->GetNumProcessors();
  bool anyActive = false;
  for (UINT k = 0; k < count; ++k) {
    if (!m_pAdapter->GetActiveAt(k)) continue;
    anyActive = true;
    if (!m_pAdapter->GetReadyStateAt(k)) {
      Tell(KvtLoadString(kProcessorsDlgNotReady), MB_OK | MB_ICONSTOP);
      return;
    }
  }
  if (!anyActive) {
    Tell(KvtLoadString(kNoneActive), MB_OK | MB_ICONSTOP);
    return;
  }
  for (UINT k = 0; k < count; ++k) {
    if (m_pAdapter->GetActiveAt(k) || !m_pAdapter->GetReadyStateAt(k)) continue;
    if (Tell(KvtLoadString(kReadyNotActive), MB_YESNO | MB_ICONWARNING) == IDNO) return;
    // One question covers all of them: with three ready but inactive processors the user is still
    // asked once.
    break;
  }
  Save();
  EndDialog(IDOK);
}

void CProcessorsDialog::OnViewTemplate() {
  if (!IsProcessorSelected()) {
    AfxMessageBox(KvtLoadString(kChooseProcessor));
    return;
  }
  // The viewer works on the same adapter, so it sees the current selection, including edits not
  // yet saved.
  CViewProcTemplateDialog viewer(m_strTemplateName, m_pAdapter.get(), this);
  viewer.DoModal();
}

void CProcessorsDialog::OnSaveTemplate() {
  if (!IsProcessorSelected()) {
    AfxMessageBox(KvtLoadString(kChooseProcessor));
    return;
  }
  CProcTemplateSaveLoadDlg dialog(this, 1);
  if (dialog.DoModal() != IDOK) return;
  // The new name is set before both writes, because the template file and the profile section are
  // each written with it.
  m_strTemplateName = dialog.GetProcTempName();
  SaveToDisk();
  Save();
  m_nTemplateState = kSaved;
}

void CProcessorsDialog::OnLoadTemplate() {
  CProcTemplateSaveLoadDlg dialog(this, 0);
  if (dialog.DoModal() == IDOK) {
    m_strTemplateName = dialog.GetProcTempName();
    // This also removes the column widths, hence the AddColumns that follows.
    m_list.RemoveAll();
    AddColumns();
    Load(0);
    ProcessorListSetup();
  }
  // Runs even when the dialog was cancelled, since the user may have deleted a template before
  // cancelling. It must come after Load, because it may write the adapter's content back to disk.
  RefreshState(dialog.GetLastAction());
}

// After a deletion the current selection stays but gets the temporary name and counts as changed.
// After a load the selection is written to the template file and to the profile, so both agree
// with the list. Other actions change nothing.
void CProcessorsDialog::RefreshState(UINT lastAction) {
  switch (lastAction) {
    case CProcTemplateSaveLoadDlg::kDeleted:
      m_nTemplateState = kChanged;
      m_strTemplateName = KvtLoadString(kTemporary);
      break;
    case CProcTemplateSaveLoadDlg::kChosenToLoad:
      SaveToDisk();
      Save();
      m_nTemplateState = kSaved;
      break;
    default:
      break;
  }
}

void CProcessorsDialog::OnCheckEEG() { OnCategory(IDC_PROCESSORS_CHECK_EEG, kEEG); }
void CProcessorsDialog::OnCheckEpilepsy() { OnCategory(IDC_PROCESSORS_CHECK_EPILEPSY, kEpilepsy); }
void CProcessorsDialog::OnCheckSleep() { OnCategory(IDC_PROCESSORS_CHECK_SLEEP, kSleep); }

// Adds or removes one category after its check box was clicked. Adding needs no question. Removing
// asks first when active processors would drop out, then calls itself with the confirmation flag
// set, which skips the question on the second pass.
void CProcessorsDialog::OnCategory(UINT checkBoxId, UINT bit) {
  if (IsDlgButtonChecked(static_cast<int>(checkBoxId))) {
    m_pKeyFilter->SetMask(m_pKeyFilter->GetMask() | bit);
    ProcessorListSetup();
    return;
  }
  if (WouldLoseSomeActiveProcOnCheck(checkBoxId) && !m_bDeactivationConfirmed) {
    CString text = KvtLoadString(kWillDeactivate);
    CString caption = KvtLoadString(kDiscardActive);
    if (KvMsgBox(m_hWnd, text, caption, kDeactivateStyle, nullptr, WorkbenchGetLibInstance(), nullptr, 0) ==
        KVID_OK) {
      m_bDeactivationConfirmed = true;
      OnCategory(checkBoxId, bit);
    } else {
      // The click has already cleared the box, so a refusal has to check it again to match the
      // unchanged mask.
      CheckDlgButton(static_cast<int>(checkBoxId), BST_CHECKED);
    }
    return;
  }
  // Takes out just this category: a mask of 31 without the epilepsy bit 2 becomes 29.
  m_pKeyFilter->SetMask(m_pKeyFilter->GetMask() & ~bit);
  m_pAdapter->UpdateActiveStateFlags();
  // The confirmation holds for one removal; the next one that would lose active processors asks
  // again.
  m_bDeactivationConfirmed = false;
  ProcessorListSetup();
}

// Tries the change out without making it: a temporary filter with the bit flipped is put into the
// adapter, and the active processors counted under it are compared with the absolute number. The
// caller asks while the bit is still set, so flipping removes it. An unknown check box leaves the
// mask as it is.
bool CProcessorsDialog::WouldLoseSomeActiveProcOnCheck(UINT checkBoxId) {
  UINT bit = 0;
  switch (checkBoxId) {
    case IDC_PROCESSORS_CHECK_SLEEP:
      bit = kSleep;
      break;
    case IDC_PROCESSORS_CHECK_EPILEPSY:
      bit = kEpilepsy;
      break;
    case IDC_PROCESSORS_CHECK_EEG:
      bit = kEEG;
      break;
    default:
      break;
  }
  CKeyBooleanFilter<IKvtProcessor> toggled(m_pKeyFilter->GetMask() ^ bit, m_pKeyFilter->GetKeyMode());
  m_pAdapter->SetKeyFilter(&toggled);
  const bool loses = m_pAdapter->PGetNumActiveProcessors() != m_pAdapter->PGetAbsoluteNumActiveProcessors();
  // The real filter must be back before this method returns, because the temporary one is a local
  // object and the adapter would be left pointing at it.
  m_pAdapter->SetKeyFilter(m_pKeyFilter.get());
  return loses;
}

void CProcessorsDialog::OnHelpbutton() { HelpFunction(WorkbenchGetLibInstance(), kProcessorsDlgHelpTopic); }

// F1 opens the same topic as the Help button; TRUE reports the message as handled.
BOOL CProcessorsDialog::OnHelpInfo(HELPINFO*) {
  OnHelpbutton();
  return TRUE;
}
