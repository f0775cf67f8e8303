/*
 * Edits a list of stimulation protocols and their steps in three dialogs that share one help
 * handler. CStimuliProtocolDlg works on its own copy of the protocols and opens
 * CProtocolDefinitionDlg for a new name and CProtocolStepDlg for a step's frequency and duration.
 * Changes go to the protocol array and to the controls in the same handler, because positions in
 * the name box and the step list serve directly as indexes into the data. Checks are spread out:
 * the step dialog checks ranges, OnAddProtocol checks names, and the main OnOK demands at least
 * one step in each protocol.
 */
#include "workbench/recording/stimprodg.h"

#include <cctype>
#include <cstring>

#include "bedrock/versiontext.h"
#include "platform/ui/msgmap.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr char kStimProDlgHelpTopic[] = "IDD_STIMULIPROTOCOLDEF";
constexpr UINT kOff = 23626;           // "Aus"
constexpr UINT kManualStop = 23627;    // "Man. Stop"
constexpr UINT kFrequencyTitle = 23064;
constexpr UINT kDurationTitle = 23065;
constexpr UINT kEmptyName = 60075;
constexpr UINT kNameInUse = 23438;
constexpr UINT kDeleteProtocol = 23442;
constexpr UINT kNoSteps = 23443;
constexpr UINT kStimProDlgErrorCaption = 22065;  // "Fehler"
constexpr UINT kBadFrequency = 23073;
constexpr UINT kBadDuration = 23074;
constexpr UINT kStimProDlgColumnFormat = 9;
// Two durations mean a manual stop, and the handlers store both as this one. The generator has no
// special case for it and plays such a step for 120 seconds.
constexpr UINT kManualDuration = 120;
constexpr UINT kLongManualDuration = 3600;
// Exclusive: 63 is the highest frequency offered and accepted.
constexpr UINT kFrequencyLimit = 64;
// Inclusive, unlike the frequency limit.
constexpr UINT kLongestDuration = 60;
constexpr int kStimProDlgNameLength = 16;
// Suggestions only: the step dialog checks the range and not this list, so 7 is accepted as well.
constexpr const char* kDurations[] = {"1", "2", "3", "4", "5", "10", "15", "20", "30", "40", "50", "60"};

bool IsManual(UINT duration) { return duration == kManualDuration || duration == kLongManualDuration; }

// The digits the text begins with as a number (0 without any); a number beyond the unsigned range stays
// at its largest value.
UINT StimProDlgLeadingNumber(const CString& text) {
  // Wider than the result, so that the excess is seen before anything wraps: "12 Hz" gives 12, and
  // "4294967297" gives 4294967295 where a plain 32-bit value would end at 1 and pass the range
  // checks.
  unsigned long long value = 0;
  // The cast matters for characters above 127, which may be negative as char and are then not
  // valid for isdigit.
  for (const char* c = text; std::isdigit(static_cast<unsigned char>(*c)); ++c) {
    value = value * 10 + static_cast<unsigned>(*c - '0');
    if (value > 0xFFFFFFFFull) return 0xFFFFFFFFu;
  }
  return static_cast<UINT>(value);
}

void ShowError(CWnd* window, const CString& text) {
  window->MessageBox(text, KvtLoadString(kStimProDlgErrorCaption), MB_OK);
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// CStimuliHelpDialog

BEGIN_MESSAGE_MAP(CStimuliHelpDialog, CDialog)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CStimuliHelpDialog::CStimuliHelpDialog(UINT templateId, int helpButton, CWnd* pParent)
    : CDialog(templateId, pParent), m_nHelpButton(helpButton) {}

// The help button's id differs from dialog to dialog and is known only at construction, so it is
// compared here instead of being entered in the message map. Other commands go on to the base
// class.
BOOL CStimuliHelpDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == m_nHelpButton && HIWORD(wParam) == BN_CLICKED) {
    HelpFunction(nullptr, kStimProDlgHelpTopic);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

BOOL CStimuliHelpDialog::OnHelpInfo(HELPINFO*) {
  HelpFunction(nullptr, kStimProDlgHelpTopic);
  return TRUE;
}

// ---------------------------------------------------------------------------------------------------------
// CStimuliProtocolDlg

BEGIN_MESSAGE_MAP(CStimuliProtocolDlg, CStimuliHelpDialog)
  ON_CBN_SELCHANGE(IDC_PROTOCOL_NAMES, OnSelChangeProtocol)
  ON_BN_CLICKED(IDC_PROTOCOL_NEW, OnAddProtocol)
  ON_BN_CLICKED(IDC_PROTOCOL_DELETE, OnDeleteProtocol)
  ON_LBN_DBLCLK(IDC_PROTOCOL_STEPS, OnEditStep)
  ON_BN_CLICKED(IDC_STEP_ADD, OnAddStep)
  ON_BN_CLICKED(IDC_STEP_INSERT, OnInsertStep)
  ON_BN_CLICKED(IDC_STEP_EDIT, OnEditStep)
  ON_BN_CLICKED(IDC_STEP_REMOVE, OnRemoveStep)
END_MESSAGE_MAP()

CStimuliProtocolDlg::CStimuliProtocolDlg(const CStimuliProtocolArray& protocols, CWnd* pParent)
    : CStimuliHelpDialog(IDD_STIMULI_PROTOCOL, IDC_PROTOCOL_HELP, pParent) {
  // Edits change this copy; the caller's array stays as it was.
  m_protocols.Copy(protocols);
}

// Builds one row of the step list, with the tab parting the two columns. The fraction of the
// frequency is dropped, so 12.7 and 30 give "12", tab, "30", while 0.5 is shown as off like 0.
CString CStimuliProtocolDlg::StepText(float frequency, UINT duration) {
  const int whole = static_cast<int>(frequency);
  CString first, second;
  if (whole > 0)
    first.Format("%d", whole);
  else
    first = KvtLoadString(kOff);
  if (IsManual(duration))
    second = KvtLoadString(kManualStop);
  else
    second.Format("%d", duration);
  return first + "\t" + second;
}

void CStimuliProtocolDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PROTOCOL_STEPS, m_stepList);
  DDX_Control(pDX, IDC_PROTOCOL_NAMES, m_protocolBox);
}

BOOL CStimuliProtocolDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_stepList.RemoveColumn();
  m_stepList.AddColumn(CString(KvtLoadString(kFrequencyTitle)) + " [Hz]", 56, kStimProDlgColumnFormat);
  m_stepList.AddColumn(CString(KvtLoadString(kDurationTitle)) + " [s]", 62, kStimProDlgColumnFormat);
  m_protocolBox.ResetContent();
  // The box must keep this order, since Selected uses its position as the index into m_protocols.
  // A sorting box would show one protocol and edit another.
  for (INT_PTR i = 0; i < m_protocols.GetSize(); ++i) m_protocolBox.AddString(m_protocols[i].GetProtocolName());
  if (m_protocolBox.GetCount() > 0) {
    m_protocolBox.SetCurSel(0);
    // Setting the selection from code sends no change notification, so the step list has to be
    // filled by hand.
    OnSelChangeProtocol();
  }
  return TRUE;
}

// Null when nothing is selected. The pointer leads into the array and must not be kept across an
// insertion or removal of protocols.
CStimuliProtocol* CStimuliProtocolDlg::Selected() {
  const int selected = m_protocolBox.GetCurSel();
  return selected >= 0 && selected < m_protocols.GetSize() ? &m_protocols[selected] : nullptr;
}

void CStimuliProtocolDlg::OnSelChangeProtocol() {
  // Cleared before the null check, so the list also empties when the last protocol is deleted.
  // Afterwards row s stands for step s, which the step handlers rely on.
  m_stepList.ResetContent();
  const CStimuliProtocol* protocol = Selected();
  if (!protocol) return;
  for (UINT s = 0; s < protocol->GetNumSteps(); ++s)
    m_stepList.AddString(StepText(protocol->GetStepFrequency(s), protocol->GetStepDuration(s)));
}

void CStimuliProtocolDlg::OnAddProtocol() {
  CProtocolDefinitionDlg dialog(this);
  if (dialog.DoModal() != IDOK) return;
  const CString name = dialog.GetProtocolName();
  // The trimmed copy serves only the test for emptiness; the protocol keeps its name with any
  // leading blanks.
  CString trimmed = name;
  trimmed.TrimLeft();
  if (trimmed.IsEmpty()) {
    AfxMessageBox(KvtLoadString(kEmptyName), MB_OK);
    return;
  }
  for (INT_PTR i = 0; i < m_protocols.GetSize(); ++i) {
    // Case counts here, so "Flash" and "flash" can stand side by side.
    if (std::strcmp(m_protocols[i].GetProtocolName(), name) == 0) {
      AfxMessageBox(KvtLoadString(kNameInUse), MB_OK);
      return;
    }
  }
  CStimuliProtocol protocol(name);
  // Array and box both insert at the front, which keeps their positions equal.
  m_protocols.InsertAt(0, protocol);
  m_protocolBox.InsertString(0, name);
  m_protocolBox.SetCurSel(0);
  OnSelChangeProtocol();
}

void CStimuliProtocolDlg::OnDeleteProtocol() {
  const int selected = m_protocolBox.GetCurSel();
  if (!Selected()) return;
  CString question;
  question.Format("%s \"%s\"?", KvtLoadString(kDeleteProtocol), m_protocols[selected].GetProtocolName());
  if (AfxMessageBox(question, MB_OKCANCEL) != IDOK) return;
  m_protocols.RemoveAt(selected);
  m_protocolBox.DeleteString(static_cast<UINT>(selected));
  const int count = m_protocolBox.GetCount();
  // The next protocol moves up into the selection, or the new last one is taken: deleting position
  // 2 of three leaves a count of 2 and selects 1. After the only protocol is deleted this gives
  // -1, meaning no selection.
  m_protocolBox.SetCurSel(selected < count ? selected : count - 1);
  OnSelChangeProtocol();
}

void CStimuliProtocolDlg::OnAddStep() {
  CStimuliProtocol* protocol = Selected();
  if (!protocol) return;
  // A step added at the end starts from off, while the duration is carried over from the last step
  // added or inserted.
  m_lastFrequency = 0;
  CProtocolStepDlg dialog(m_lastFrequency, m_lastDuration, this);
  if (dialog.DoModal() != IDOK) return;
  m_lastFrequency = dialog.GetFrequency();
  m_lastDuration = dialog.GetDuration();
  // The step dialog also lets 3600 through as a manual stop; it is stored as 120.
  const UINT duration = IsManual(m_lastDuration) ? kManualDuration : m_lastDuration;
  protocol->AddStep(static_cast<float>(m_lastFrequency), duration);
  const int item = m_stepList.AddString(StepText(static_cast<float>(m_lastFrequency), duration));
  m_stepList.SetCurSel(item);
}

void CStimuliProtocolDlg::OnInsertStep() {
  CStimuliProtocol* protocol = Selected();
  if (!protocol) return;
  // The new step goes before the selected one, or to the front when none is selected. Unlike
  // OnAddStep, the dialog starts with the last frequency as well.
  const int at = m_stepList.GetCurSel() >= 0 ? m_stepList.GetCurSel() : 0;
  CProtocolStepDlg dialog(m_lastFrequency, m_lastDuration, this);
  if (dialog.DoModal() != IDOK) return;
  m_lastFrequency = dialog.GetFrequency();
  m_lastDuration = dialog.GetDuration();
  const UINT duration = IsManual(m_lastDuration) ? kManualDuration : m_lastDuration;
  protocol->InsertStepAt(static_cast<UINT>(at), static_cast<float>(m_lastFrequency), duration);
  m_stepList.InsertString(at, StepText(static_cast<float>(m_lastFrequency), duration));
  m_stepList.SetCurSel(at);
}

void CStimuliProtocolDlg::OnEditStep() {
  CStimuliProtocol* protocol = Selected();
  const int step = m_stepList.GetCurSel();
  if (!protocol || step < 0 || static_cast<UINT>(step) >= protocol->GetNumSteps()) return;
  // The dialog works in whole Hz, so confirming a step of 12.5 without a change stores 12.
  CProtocolStepDlg dialog(static_cast<UINT>(protocol->GetStepFrequency(static_cast<UINT>(step))),
                          protocol->GetStepDuration(static_cast<UINT>(step)), this);
  if (dialog.DoModal() != IDOK) return;
  const UINT duration = IsManual(dialog.GetDuration()) ? kManualDuration : dialog.GetDuration();
  protocol->ReplaceStepAt(static_cast<UINT>(step), static_cast<float>(dialog.GetFrequency()), duration);
  // The row is replaced by deleting and inserting at the same position, which loses the selection;
  // it is set again afterwards.
  m_stepList.DeleteString(static_cast<UINT>(step));
  m_stepList.InsertString(step, StepText(static_cast<float>(dialog.GetFrequency()), duration));
  m_stepList.SetCurSel(step);
}

void CStimuliProtocolDlg::OnRemoveStep() {
  CStimuliProtocol* protocol = Selected();
  const int step = m_stepList.GetCurSel();
  if (!protocol || step < 0 || static_cast<UINT>(step) >= protocol->GetNumSteps()) return;
  protocol->RemoveStepAt(static_cast<UINT>(step));
  m_stepList.DeleteString(static_cast<UINT>(step));
  // The following step becomes selected. Removing the last row selects nothing: with three rows
  // and step 2 the count is now 2, and the result is -1.
  m_stepList.SetCurSel(step < m_stepList.GetCount() ? step : -1);
}

// Checks all protocols, not just the selected one, and stops at the first without steps. An empty
// list of protocols is accepted.
void CStimuliProtocolDlg::OnOK() {
  for (INT_PTR i = 0; i < m_protocols.GetSize(); ++i) {
    if (m_protocols[i].GetNumSteps() > 0) continue;
    CString message;
    message.Format(KvtLoadString(kNoSteps), m_protocols[i].GetProtocolName());
    ShowError(this, message);
    return;
  }
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------------------------------------
// CProtocolDefinitionDlg

CProtocolDefinitionDlg::CProtocolDefinitionDlg(CWnd* pParent)
    : CStimuliHelpDialog(IDD_PROTOCOL_DEFINITION, IDC_PROTOCOL_NAME_HELP, pParent) {}

void CProtocolDefinitionDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Text(pDX, IDC_PROTOCOL_NAME, m_strName);
  // Only the length is checked in this dialog; OnAddProtocol tests for an empty or used name after
  // it has closed.
  DDV_MaxChars(pDX, m_strName, kStimProDlgNameLength);
}

// ---------------------------------------------------------------------------------------------------------
// CProtocolStepDlg

CProtocolStepDlg::CProtocolStepDlg(UINT frequency, UINT duration, CWnd* pParent)
    : CStimuliHelpDialog(IDD_PROTOCOL_STEP, IDC_STEP_HELP, pParent),
      m_nDuration(IsManual(duration) ? kManualDuration : duration),
      m_nFrequency(frequency) {}

void CProtocolStepDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_STEP_FREQUENCY, m_frequencies);
  DDX_Control(pDX, IDC_STEP_DURATION, m_durations);
}

BOOL CProtocolStepDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_frequencies.ResetContent();
  m_frequencies.InsertString(0, KvtLoadString(kOff));
  for (UINT f = 1; f < kFrequencyLimit; ++f) {
    CString item;
    item.Format("%u", f);
    m_frequencies.AddString(item);
  }
  m_durations.ResetContent();
  for (const char* item : kDurations) m_durations.AddString(item);
  m_durations.AddString(KvtLoadString(kManualStop));

  CString frequency;
  if (m_nFrequency == 0)
    frequency = KvtLoadString(kOff);
  else
    frequency.Format("%u", m_nFrequency);
  // FindString matches beginnings, so "6" would also fit "60"; the search from the top meets "6"
  // first.
  m_frequencies.SetCurSel(m_frequencies.FindString(-1, frequency));
  CString duration;
  if (m_nDuration == kManualDuration)
    duration = KvtLoadString(kManualStop);
  else
    duration.Format("%u", m_nDuration);
  // Set as text and not as a selection, because a stored duration such as 7 has no entry in the
  // list.
  m_durations.SetWindowText(duration);
  return TRUE;
}

void CProtocolStepDlg::OnOK() {
  CString text;
  GetDlgItemText(IDC_STEP_FREQUENCY, text);
  const UINT frequency = text == KvtLoadString(kOff) ? 0 : StimProDlgLeadingNumber(text);
  if (frequency >= kFrequencyLimit) {
    ShowError(this, KvtLoadString(kBadFrequency));
    return;
  }
  GetDlgItemText(IDC_STEP_DURATION, text);
  const UINT duration = text == KvtLoadString(kManualStop) ? kManualDuration : StimProDlgLeadingNumber(text);
  // Accepts 1 to 60 and the two manual values: 61 is refused, 120 passes. Text without leading
  // digits reads as 0 and is refused too.
  if (duration == 0 || (duration > kLongestDuration && !IsManual(duration))) {
    ShowError(this, KvtLoadString(kBadDuration));
    return;
  }
  // Stored only after both checks, so a refused entry leaves the earlier values untouched.
  m_nFrequency = frequency;
  m_nDuration = duration;
  EndDialog(IDOK);
}
