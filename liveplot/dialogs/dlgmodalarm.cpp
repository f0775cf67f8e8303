/*
 * Shows the alarm limits and times of a workspace's graphs in a list and lets several rows be
 * changed at once through a second dialog. AddRows copies the settings of the modules into m_rows,
 * and OnEditRows changes only these copies, marking the rows it touched. The modules receive the
 * marked rows in CDlgModAlarm::OnOK, so Cancel leaves them as they were. Where the selected rows
 * differ in a value, the second dialog is given a marker for it and shows a fixed text. Both
 * dialogs record themselves as open when they start and withdraw the record when they end.
 */
#include "liveplot/dialogs/dlgmodalarm.h"

#include <algorithm>
#include <cstdlib>

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "liveplot/dialogs/dialogmessage.h"
#include "liveplot/modules/module.h"
#include "liveplot/shell/liveplotapp.h"
#include "liveplot/workspace/lpworkspace.h"
#include "platform/ui/window.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr char kHelpTopicAlarm[] = "IDD_MODULE_ALARM";
constexpr char kHelpTopicAlarmEdit[] = "IDD_MODULE_ALARM_EDIT";
constexpr char kUnitAlarm[] = "DlgModAlarm";
constexpr int kReadoutGraphAlarm = 3;
constexpr int kActiveAlarm = 2;
constexpr UINT kGraphNameAlarm = 41347, kActiveTitleAlarm = 178, kAmaxTitleAlarm = 139, kT1TitleAlarm = 141,
               kAminTitleAlarm = 140, kT2TitleAlarm = 142;
constexpr UINT kNotApplicableAlarm = 41400, kYesAlarm = 41398, kNoAlarm = 169;
constexpr UINT kNoAmaxAlarm = 130, kNoAminAlarm = 131, kNoT1Alarm = 132, kNoT2Alarm = 133, kAmaxNotAboveAlarm = 134;
constexpr UINT kMostSelectedAlarm = 30;
// Written out, this limit has eight digits, which is what kDigitsAlarm lets the field take. In the
// same way three characters are enough for the longest time, 999.
constexpr double kLimitAlarm = 999999.99;
constexpr int kDigitsAlarm = 8;
constexpr int kTimeCharactersAlarm = 3;
constexpr int kLongestTimeAlarm = 999;
constexpr char kMixedLimitTextAlarm[] = "999999";
constexpr char kMixedTimeTextAlarm[] = "999";

// "%g" keeps six significant digits, so 12345.678 is listed as 12345.7, while PrintedFieldLimit
// gives 12345.678. The list text is for display and for comparing rows; the exact value stays in
// m_rows.
CString PrintedLimit(double value) {
  CString text;
  text.Format("%g", value);
  return text;
}

// A limit as its field shows it: with every significant digit the field takes (eight), so that a limit
// entered there comes back whole when the dialog is opened again and accepted.
CString PrintedFieldLimit(double value) {
  CString text;
  text.Format("%.*g", kDigitsAlarm, value);
  return text;
}

CString PrintedTime(int value) {
  CString text;
  text.Format("%d", value);
  return text;
}

}  // namespace

// ---- The list -------------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgModAlarm, CDialog)
  ON_WM_CLOSE()
  ON_WM_HELPINFO()
  ON_BN_CLICKED(CDlgModAlarm::kEdit, OnEditRows)
  ON_BN_CLICKED(CDlgModAlarm::kHelp, OnHelp)
END_MESSAGE_MAP()

CDlgModAlarm::CDlgModAlarm(CWnd* pParent, CLPWorkspace* workspace, UINT digitalCount, const int* digitalGraphs,
                           UINT waveformCount, const int* waveformGraphs, BOOL notApplicable)
    : CDialog(IDD, pParent), m_pWorkspace(workspace), m_bNotApplicable(notApplicable) {
  // A null array leaves its part of the list empty, and entries beyond the fixed number of places
  // are dropped.
  if (digitalGraphs != nullptr)
    m_digital.assign(digitalGraphs, digitalGraphs + std::min(digitalCount, kDigitalPlaces));
  if (waveformGraphs != nullptr)
    m_waveform.assign(waveformGraphs, waveformGraphs + std::min(waveformCount, kWaveformPlaces));
}

BOOL CDlgModAlarm::OnInitDialog() {
  CLivePlotApp::SetOpenDialog(m_hWnd);
  CDialog::OnInitDialog();
  m_list.SubclassDlgItem(kList, this);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  // This order fixes the column numbers used by ShowRow and OnEditRows: 2 is amax, 3 is t1, 4 is
  // amin and 5 is t2. It differs from the amax, amin, t1, t2 order of the module calls.
  const UINT titles[] = {kGraphNameAlarm, kActiveTitleAlarm, kAmaxTitleAlarm,
                         kT1TitleAlarm,   kAminTitleAlarm,   kT2TitleAlarm};
  for (int c = 0; c < 6; ++c) m_list.InsertColumn(c, KvtLoadString(titles[c]), LVCFMT_LEFT, c == 0 ? 170 : 60);
  AddRows(m_digital, true);
  AddRows(m_waveform, false);
  if (!m_rows.empty()) {
    m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.EnsureVisible(0, FALSE);
  } else {
    // Without rows there is nothing to select, so editing is switched off for the life of the
    // dialog.
    GetDlgItem(kEdit)->EnableWindow(FALSE);
  }
  return TRUE;
}

void CDlgModAlarm::AddRows(const std::vector<int>& graphs, bool digital) {
  for (int graph : graphs) {
    CModule* module = m_pWorkspace != nullptr ? m_pWorkspace->GetModule(graph) : nullptr;
    // Graphs without a module or with alarm status 0 get no row, so a row number is not a graph
    // number; Row keeps the graph number for OnOK.
    if (module == nullptr) continue;
    const int status = module->GetAlarmStatus();
    if (status == 0) continue;
    // A graph handed over in the array of the other kind raises an assertion.
    if ((module->GetGraphType() == kReadoutGraphAlarm) != digital) {
      KvtDumpStack();
      KvtAssert(nullptr, kUnitAlarm, __LINE__);
    }
    Row row{graph, 0, 0, 0, 0};
    module->GetAlarmSettings(&row.amax, &row.amin, &row.t1, &row.t2);
    CString name;
    module->GetName(name);
    // Taken before the row is appended, so r is the index of the new row both in m_rows and in the
    // list control. The two must stay in step, because later code uses one number for both.
    const int r = static_cast<int>(m_rows.size());
    m_rows.push_back(row);
    m_list.InsertItem(r, name);
    // When alarms do not apply, that text takes the place of yes or no, whatever the status.
    m_list.SetItemText(r, 1,
                       KvtLoadString(m_bNotApplicable ? kNotApplicableAlarm
                                                      : status == kActiveAlarm ? kYesAlarm : kNoAlarm));
    ShowRow(r);
  }
}

void CDlgModAlarm::ShowRow(int r) {
  const Row& row = m_rows[static_cast<size_t>(r)];
  m_list.SetItemText(r, 2, PrintedLimit(row.amax));
  m_list.SetItemText(r, 3, PrintedTime(row.t1));
  m_list.SetItemText(r, 4, PrintedLimit(row.amin));
  m_list.SetItemText(r, 5, PrintedTime(row.t2));
}

void CDlgModAlarm::OnEditRows() {
  // Collects at most 30 selected rows in list order; further ones keep their values.
  std::vector<int> selected;
  for (int r = m_list.GetNextItem(-1, LVNI_SELECTED); r >= 0 && selected.size() < kMostSelectedAlarm;
       r = m_list.GetNextItem(r, LVNI_SELECTED))
    if (r < static_cast<int>(m_rows.size())) selected.push_back(r);
  if (selected.empty()) return;
  // The rows agree on a value when their texts do; the value handed on is then the first row's own.
  const auto agree = [&](int column) {
    // Texts are compared, so 12345.67 and 12345.68, both listed as 12345.7, count as agreeing, and
    // the first row's 12345.67 is handed on.
    const CString first = m_list.GetItemText(selected.front(), column);
    return std::all_of(selected.begin(), selected.end(), [&](int r) { return m_list.GetItemText(r, column) == first; });
  };
  const Row& first = m_rows[static_cast<size_t>(selected.front())];
  CDlgModAlarmEdit edit(this, agree(2) ? first.amax : CDlgModAlarmEdit::kMixedLimit,
                        agree(4) ? first.amin : CDlgModAlarmEdit::kMixedLimit,
                        agree(3) ? first.t1 : CDlgModAlarmEdit::kMixedTime,
                        agree(5) ? first.t2 : CDlgModAlarmEdit::kMixedTime, 1, CDlgModAlarmEdit::kOwnerStandard);
  if (edit.DoModal() != IDOK) return;
  // Every selected row takes all four values, including those in which the rows differed before.
  for (int r : selected) {
    Row& row = m_rows[static_cast<size_t>(r)];
    row.amax = edit.GetAmax();
    row.amin = edit.GetAmin();
    row.t1 = edit.GetT1();
    row.t2 = edit.GetT2();
    row.edited = true;
    ShowRow(r);
  }
  m_bEdited = TRUE;
}

void CDlgModAlarm::OnOK() {
  if (m_pWorkspace != nullptr) {
    for (const Row& row : m_rows) {
      // Rows that were not edited are not written back, so their modules keep their settings
      // untouched.
      if (!row.edited) continue;
      if (CModule* module = m_pWorkspace->GetModule(row.module))
        module->SetAlarmSettings(row.amax, row.amin, row.t1, row.t2);
    }
  }
  CLivePlotApp::SetOpenDialog(nullptr);
  CDialog::OnOK();
}

void CDlgModAlarm::OnCancel() {
  CLivePlotApp::SetOpenDialog(nullptr);
  CDialog::OnCancel();
}

void CDlgModAlarm::OnClose() {
  // The limit dialog on top is closed first; SendMessage waits until it has handled the message.
  if (m_hOpenDialog != nullptr) ::SendMessage(m_hOpenDialog, WM_CLOSE, 0, 0);
  CLivePlotApp::SetOpenDialog(nullptr);
  CDialog::OnClose();
}

void CDlgModAlarm::OnHelp() { HelpFunction(nullptr, kHelpTopicAlarm); }

BOOL CDlgModAlarm::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}

// ---- The alarm-limit dialog -----------------------------------------------------------------------------------

// The close box is the dialog's Cancel.
BEGIN_MESSAGE_MAP(CDlgModAlarmEdit, CDialog)
  ON_WM_HELPINFO()
  ON_BN_CLICKED(CDlgModAlarmEdit::kHelp, OnHelp)
END_MESSAGE_MAP()

CDlgModAlarmEdit::CDlgModAlarmEdit(CWnd* pParent, double amax, double amin, int t1, int t2, int fromAlarmList,
                                   int ownerKind)
    : CDialog(IDD, pParent), m_pOwner(pParent), m_dAmax(amax), m_dAmin(amin), m_nT1(t1), m_nT2(t2),
      m_bFromList(fromAlarmList), m_nOwnerKind(ownerKind) {}

IOpenDialogRecord* CDlgModAlarmEdit::Owner() const {
  // The parent is told if the dialog was opened from the alarm list or for one of the four listed
  // owner kinds. Even then the cast gives null for a parent that keeps no such record, and Record
  // then does nothing.
  bool told = m_bFromList != 0;
  switch (m_nOwnerKind) {
    case kOwnerStandard:
    case kOwnerHeartRate:
    case kOwnerSpectral:
    case kOwnerCfm:
      told = true;
      break;
    default:
      break;
  }
  return told ? dynamic_cast<IOpenDialogRecord*>(m_pOwner) : nullptr;
}

void CDlgModAlarmEdit::Record(HWND dialog) {
  if (IOpenDialogRecord* owner = Owner()) owner->SetOpenDialog(dialog);
}

BOOL CDlgModAlarmEdit::OnInitDialog() {
  Record(m_hWnd);
  CDialog::OnInitDialog();
  m_amax.SubclassDlgItem(kAmax, this);
  m_amin.SubclassDlgItem(kAmin, this);
  // A differing maximum makes the minimum show the fixed text as well, even if the rows agree on
  // it, but not the other way round. The times below follow the same rule.
  const bool mixedAmax = m_dAmax == kMixedLimit, mixedAmin = mixedAmax || m_dAmin == kMixedLimit;
  SetDlgItemText(kAmax,
                 CNumericEdit::FormatNumber(mixedAmax ? CString(kMixedLimitTextAlarm) : PrintedFieldLimit(m_dAmax)));
  SetDlgItemText(kAmin,
                 CNumericEdit::FormatNumber(mixedAmin ? CString(kMixedLimitTextAlarm) : PrintedFieldLimit(m_dAmin)));
  // Range and digit count are set on the CNumericEdit class and not on one field, so this dialog
  // sets its own each time it opens.
  CNumericEdit::SetRange(-kLimitAlarm, kLimitAlarm);
  CNumericEdit::SetMaxDigits(kDigitsAlarm);
  const bool mixedT1 = m_nT1 == kMixedTime, mixedT2 = mixedT1 || m_nT2 == kMixedTime;
  SetDlgItemText(kT1, mixedT1 ? CString(kMixedTimeTextAlarm) : PrintedTime(m_nT1));
  SetDlgItemText(kT2, mixedT2 ? CString(kMixedTimeTextAlarm) : PrintedTime(m_nT2));
  // The limit counts characters, so "-5" can still be typed; OnOK checks the value itself.
  SendDlgItemMessage(kT1, EM_LIMITTEXT, kTimeCharactersAlarm, 0);
  SendDlgItemMessage(kT2, EM_LIMITTEXT, kTimeCharactersAlarm, 0);
  return TRUE;
}

void CDlgModAlarmEdit::OnOK() {
  CString amaxText, aminText, t1Text, t2Text;
  GetDlgItemText(kAmax, amaxText);
  GetDlgItemText(kAmin, aminText);
  GetDlgItemText(kT1, t1Text);
  GetDlgItemText(kT2, t2Text);
  const double amax = CNumericEdit::ReadNumber(amaxText), amin = CNumericEdit::ReadNumber(aminText);
  const long t1 = std::strtol(t1Text, nullptr, 10), t2 = std::strtol(t2Text, nullptr, 10);
  // The empty text needs its own test, because strtol reads it as 0, which is a valid time.
  const auto isTime = [](const CString& text, long value) {
    return !text.IsEmpty() && value >= 0 && value <= kLongestTimeAlarm;
  };
  // The first failed test decides the message. Equal limits are refused too: 5 and 5 fail because
  // amax must be above amin. Two limits both left at the mixed text 999999 fail for the same
  // reason.
  UINT refusal = 0;
  if (amaxText.IsEmpty())
    refusal = kNoAmaxAlarm;
  else if (aminText.IsEmpty())
    refusal = kNoAminAlarm;
  else if (!(amax > amin))
    refusal = kAmaxNotAboveAlarm;
  else if (!isTime(t1Text, t1))
    refusal = kNoT1Alarm;
  else if (!isTime(t2Text, t2))
    refusal = kNoT2Alarm;
  // After a refusal the dialog stays open and recorded, with the typed texts still in place.
  if (refusal != 0) {
    lpdialogs::ShowMessage(this, refusal, MB_OK | MB_ICONSTOP);
    return;
  }
  // The members change only after all tests have passed, so until then the getters' source still
  // holds the values the dialog was opened with.
  m_dAmax = amax;
  m_dAmin = amin;
  m_nT1 = static_cast<int>(t1);
  m_nT2 = static_cast<int>(t2);
  // The owner's record is withdrawn before the dialog closes, so the owner does not later send a
  // close message to a window that has gone.
  Record(nullptr);
  CDialog::OnOK();
}

void CDlgModAlarmEdit::OnCancel() {
  Record(nullptr);
  CDialog::OnCancel();
}

void CDlgModAlarmEdit::OnHelp() { HelpFunction(nullptr, kHelpTopicAlarmEdit); }

BOOL CDlgModAlarmEdit::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
