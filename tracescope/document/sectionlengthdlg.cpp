/*
 * Two modal dialogs that set how much of a recording's beginning and end is displayed. The first
 * runs through Edit, which stores the recorded span and pointers to the caller's date-times;
 * OnInitDialog shows them, and OnOK parses both edits and writes through the pointers once both
 * values have passed. The second lists the file set's section groups and, on OK, moves its input
 * into members that the caller reads through the getters.
 */
#include "tracescope/document/sectionlengthdlg.h"

#include "bedrock/assertion.h"
#include "bedrock/versiontext.h"
#include "platform/ui/windowdefs.h"
#include "tracescope/document/vsigfile.h"
#include "wavestore/model/stsgroup.h"

namespace {
constexpr UINT kUseTimeFormat = 61271;
constexpr UINT kStartOutside = 61272;
constexpr UINT kStopOutside = 61273;
constexpr UINT kStartMissing = 61274;
constexpr UINT kStopMissing = 61275;
constexpr int kMaxText = 14;
const double kSectionLengthDay = 86400.0;
}  // namespace

BEGIN_MESSAGE_MAP(CEditSectionLengthDlg, CDialog)
ON_BN_CLICKED(CEditSectionLengthDlg::kHelp, OnHelp)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

CEditSectionLengthDlg::CEditSectionLengthDlg(CWnd* pParent)
    : CDialog(IDD, pParent), m_pszGroupName(""), m_ptDisplayStart(nullptr), m_ptDisplayStop(nullptr) {}

BOOL CEditSectionLengthDlg::Edit(LPCSTR pszGroupName, const CSDateTime& tRecordedBegin,
                                 const CSDateTime& tRecordedEnd, CSDateTime& tDisplayStart,
                                 CSDateTime& tDisplayStop) {
  // The name is kept as a bare pointer, so the caller's string must outlive DoModal. OnInitDialog
  // dereferences the display pointers, which are null until set here, so the dialog has to be run
  // through Edit.
  m_pszGroupName = pszGroupName != nullptr ? pszGroupName : "";
  m_tRecordedBegin = tRecordedBegin;
  m_tRecordedEnd = tRecordedEnd;
  m_ptDisplayStart = &tDisplayStart;
  m_ptDisplayStop = &tDisplayStop;
  return DoModal() == IDOK;
}

BOOL CEditSectionLengthDlg::ClockTimeInSection(const CSDateTime& tBegin, const CSDateTime& tEnd,
                                               const CSTimeSpan& clock, CSDateTime& result) {
  if (tEnd < tBegin) {
    KvtDumpStack();
    KvtAssert(nullptr, "edsclndg", 39);
  }
  // The search below tries two dates, which is enough for a section shorter than 24 hours; exactly
  // 86400 seconds already counts as too long.
  if (static_cast<double>(tEnd - tBegin) >= kSectionLengthDay) {
    KvtDumpStack();
    KvtAssert(nullptr, "edsclndg", 40);
  }
  if (static_cast<double>(clock) >= kSectionLengthDay) {
    KvtDumpStack();
    KvtAssert(nullptr, "edsclndg", 41);
  }
  // Only the time-of-day parts count.
  const UINT hour = static_cast<UINT>(clock.GetHours());
  const UINT minute = static_cast<UINT>(clock.GetMinutes());
  const UINT second = static_cast<UINT>(clock.GetSeconds());
  const UINT millisecond = static_cast<UINT>(clock.GetMilliSeconds());
  // For a section from 22:00 to 06:00, 02:00 on the begin's date lies before the begin, so the
  // end's date is tried and fits. Both limits count as inside; on failure result stays untouched.
  for (const CSDateTime* day : {&tBegin, &tEnd}) {
    CSDateTime candidate(day->GetYear(), day->GetMonth(), day->GetDay(), hour, minute, second, millisecond);
    if (tBegin <= candidate && candidate <= tEnd) {
      result = candidate;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL CEditSectionLengthDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  SetDlgItemText(kGroupName, m_pszGroupName);
  const struct {
    int id;
    CSDateTime time;
  } times[] = {{kRecordedBegin, m_tRecordedBegin},
               {kRecordedEnd, m_tRecordedEnd},
               {kDisplayStart, *m_ptDisplayStart},
               {kDisplayStop, *m_ptDisplayStop}};
  for (const auto& t : times) SetDlgItemText(t.id, t.time.AsString(0x01));
  SetDlgItemText(kRecordedLength, (m_tRecordedEnd - m_tRecordedBegin).AsString(5));
  SetDlgItemText(kDisplayLength, (*m_ptDisplayStop - *m_ptDisplayStart).AsString(5));
  // CheckRadioButton clears the whole id range it is given, so the two ids of each pair must stay
  // adjacent.
  CheckRadioButton(kStartAsTime, kStartAsSkip, kStartAsTime);
  CheckRadioButton(kStopAsTime, kStopAsRemove, kStopAsTime);
  return TRUE;
}

BOOL CEditSectionLengthDlg::ReadSpan(int nEdit, UINT nEmptyMessage, CSTimeSpan& span) {
  char text[kMaxText + 1] = {};
  // The size includes the terminator, so longer text is cut to 14 characters.
  GetDlgItemText(nEdit, text, kMaxText + 1);
  if (text[0] == '\0') {
    AfxMessageBox(nEmptyMessage, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  if (!span.FromString(text)) {
    AfxMessageBox(kUseTimeFormat, MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
  }
  return TRUE;
}

void CEditSectionLengthDlg::OnOK() {
  CSTimeSpan start, stop;
  if (!ReadSpan(kStartEdit, kStartMissing, start) || !ReadSpan(kStopEdit, kStopMissing, stop)) return;
  // The span is first taken as a duration, then replaced if the clock-time button is checked. With
  // a recording from 22:00 to 06:00, 00:30 gives 22:30 as a skip but 00:30 the next day as a time.
  CSDateTime newStart = m_tRecordedBegin + start;
  if (IsDlgButtonChecked(kStartAsTime) &&
      !ClockTimeInSection(m_tRecordedBegin, m_tRecordedEnd, start, newStart)) {
    AfxMessageBox(kStartOutside, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  CSDateTime newStop = m_tRecordedEnd - stop;
  if (IsDlgButtonChecked(kStopAsTime) && !ClockTimeInSection(m_tRecordedBegin, m_tRecordedEnd, stop, newStop)) {
    AfxMessageBox(kStopOutside, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  *m_ptDisplayStart = newStart;
  *m_ptDisplayStop = newStop;
  CDialog::OnOK();
}

void CEditSectionLengthDlg::OnHelp() { HelpFunction(nullptr, "IDD_SECTIONLENGTH"); }

BOOL CEditSectionLengthDlg::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}

BEGIN_MESSAGE_MAP(CAllSectionLengthDlg, CDialog)
ON_BN_CLICKED(CAllSectionLengthDlg::kHelp, OnHelp)
ON_WM_HELPINFO()
END_MESSAGE_MAP()

CAllSectionLengthDlg::CAllSectionLengthDlg(CVSigFile* pFileSet, CWnd* pParent)
    : CDialog(IDD, pParent), m_nGroup(0), m_pFileSet(pFileSet) {}

void CAllSectionLengthDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, kGroupCombo, m_comboGroup);
  DDX_Text(pDX, kSkipEdit, m_tsSkip);
  DDX_Text(pDX, kRemoveEdit, m_tsRemove);
}

BOOL CAllSectionLengthDlg::OnInitDialog() {
  // The base call runs the data exchange that attaches m_comboGroup, so it must precede AddString.
  CDialog::OnInitDialog();
  const int groups = m_pFileSet != nullptr ? m_pFileSet->GetNumSectionGroups() : 0;
  for (int i = 0; i < groups; ++i) {
    const CStatusGroup* group = m_pFileSet->GetSectionGroupAt(i);
    // The list index serves as the group number, so a null group still gets an entry; the combo
    // box must keep insertion order.
    m_comboGroup.AddString(group != nullptr ? static_cast<LPCSTR>(group->GetGroupName()) : "");
  }
  m_comboGroup.SetCurSel(0);
  return TRUE;
}

void CAllSectionLengthDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  // With an empty list this is CB_ERR, -1.
  m_nGroup = m_comboGroup.GetCurSel();
  EndDialog(IDOK);
}

void CAllSectionLengthDlg::OnHelp() { HelpFunction(nullptr, "IDD_ALLSECTIONLENGTH"); }

BOOL CAllSectionLengthDlg::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
