/*
 * Asks for a position as a time or an epoch number. The three mode flags steer everything: the
 * constructor sets them from the proposed mode, OnInitDialog fills and enables the fields to
 * match, and the radio button handlers change them at once. OK checks the fields of the chosen
 * mode first and only then copies them into the value members, so a refused entry leaves the
 * dialog open and the members as they were. Cancel and the close message end it without reading
 * the fields.
 */
#include "workbench/reviewbars/gotolocationdlg.h"

#include <cstdlib>

#include "workbench/framework/closemessage.h"

namespace {

constexpr UINT kEnterTime = 23083;         // "Bitte geben Sie die Zeit ein"
constexpr UINT kBadHour = 23084;           // "Stunde ungültig"
constexpr UINT kBadMinute = 23085;         // "Minute ungültig"
constexpr UINT kBadSecond = 16640;         // "Sekunde ungültig"
constexpr UINT kMidnightOnly = 23090;      // "Minute und Sekunde sollte auf 0 eingestellt sein"
constexpr UINT kEpochAboveZero = 23093;    // "Die Epochenindexnummer sollte größer Null sein."

CString FieldText(const CEdit& edit) {
  CString text;
  edit.GetWindowText(text);
  return text;
}

// Reads the leading digits; a field without digits gives 0, so an empty field cannot be told from
// a zero here and ReadField has to test for that first.
UINT FieldValue(const CEdit& edit) { return static_cast<UINT>(std::strtoul(FieldText(edit), nullptr, 10)); }

// The field's value in `value`; false after the message when the field is empty.
bool ReadField(const CEdit& edit, UINT& value) {
  if (FieldText(edit).IsEmpty()) {
    AfxMessageBox(kEnterTime, MB_OK);
    return false;
  }
  value = FieldValue(edit);
  return true;
}

// False after the message when the value lies above the limit.
bool WithinLimit(UINT value, UINT limit, UINT message) {
  // The limit itself is allowed: with a limit of 60, 60 passes and 61 brings the message.
  if (value <= limit) return true;
  AfxMessageBox(message, MB_OK);
  return false;
}

}  // namespace

BEGIN_MESSAGE_MAP(CGotoLocationDlg, CDialog)
  ON_BN_CLICKED(IDC_GOTO_TIMEOFDAY, OnTimeOfDay)
  ON_BN_CLICKED(IDC_GOTO_ELAPSED, OnElapsedTime)
  ON_BN_CLICKED(IDC_GOTO_EPOCHNUM, OnEpochNum)
  ON_MESSAGE(WM_KVT_CLOSEDIALOG, OnCloseMsg)
END_MESSAGE_MAP()

CGotoLocationDlg::CGotoLocationDlg(CWnd* parent, int epochsAvailable, UINT mode, UINT hour, UINT minute, UINT second,
                                   UINT epoch)
    : CDialog(IDD_GOTO_LOCATION, parent),
      m_nHour(hour),
      m_nMinute(minute),
      m_nSecond(second),
      m_nEpoch(epoch),
      m_bTimeOfDay(mode == 0),
      m_bElapsedTime(mode == 1),
      m_bEpochNum(mode == 2),
      m_bEpochsAvailable(epochsAvailable) {}

CGotoLocationDlg::~CGotoLocationDlg() = default;

// Only attaches the control members; the numbers travel in OnInitDialog and GetValues.
void CGotoLocationDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_GOTO_HOUR, m_editHour);
  DDX_Control(pDX, IDC_GOTO_MINUTE, m_editMinute);
  DDX_Control(pDX, IDC_GOTO_SECOND, m_editSecond);
  DDX_Control(pDX, IDC_GOTO_EPOCH, m_editEpoch);
  DDX_Control(pDX, IDC_GOTO_TIMEOFDAY, m_radioTimeOfDay);
  DDX_Control(pDX, IDC_GOTO_ELAPSED, m_radioElapsed);
  DDX_Control(pDX, IDC_GOTO_EPOCHNUM, m_radioEpoch);
}

void CGotoLocationDlg::EnableTimeFields(BOOL enable) {
  m_editHour.EnableWindow(enable);
  m_editMinute.EnableWindow(enable);
  m_editSecond.EnableWindow(enable);
}

BOOL CGotoLocationDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_editHour.SetLimitText(2);
  m_editMinute.SetLimitText(2);
  m_editSecond.SetLimitText(2);
  m_editEpoch.SetLimitText(7);
  if (!m_bEpochsAvailable) {
    m_radioEpoch.EnableWindow(FALSE);
    m_editEpoch.EnableWindow(FALSE);
  }
  CString epoch;
  epoch.Format("%d", m_nEpoch);
  if (m_bTimeOfDay || m_bElapsedTime) {
    m_radioTimeOfDay.SetCheck(m_bTimeOfDay ? BST_CHECKED : BST_UNCHECKED);
    m_radioElapsed.SetCheck(m_bElapsedTime ? BST_CHECKED : BST_UNCHECKED);
    m_radioEpoch.SetCheck(BST_UNCHECKED);
    EnableTimeFields(TRUE);
    CString text;
    text.Format("%02d", m_nHour);
    m_editHour.SetWindowText(text);
    text.Format("%02d", m_nMinute);
    m_editMinute.SetWindowText(text);
    text.Format("%02d", m_nSecond);
    m_editSecond.SetWindowText(text);
    m_editEpoch.EnableWindow(FALSE);
    m_editEpoch.SetWindowText(epoch);
    GotoDlgCtrl(&m_editHour);
    // FALSE keeps the focus on the field just chosen; TRUE would let the dialog manager set it to
    // the first control.
    return FALSE;
  }
  if (m_bEpochNum) {
    // Proposed by the caller even when the recording has no epochs: the choice stays disabled but shown.
    m_radioEpoch.SetCheck(BST_CHECKED);
    m_radioTimeOfDay.SetCheck(BST_UNCHECKED);
    m_radioElapsed.SetCheck(BST_UNCHECKED);
    EnableTimeFields(FALSE);
    m_editEpoch.EnableWindow(TRUE);
    m_editEpoch.SetWindowText(epoch);
    GotoDlgCtrl(&m_editEpoch);
    return FALSE;
  }
  return TRUE;
}

// Writes zeros on each click, so proposed or typed times are lost when a time mode is clicked. The
// epoch field is emptied to show that it no longer counts; m_nEpoch still keeps its proposal.
void CGotoLocationDlg::ChooseTimeMode(int timeOfDay) {
  m_bTimeOfDay = timeOfDay;
  m_bElapsedTime = !timeOfDay;
  m_bEpochNum = 0;
  EnableTimeFields(TRUE);
  m_editHour.SetWindowText("00");
  m_editMinute.SetWindowText("00");
  m_editSecond.SetWindowText("00");
  m_editEpoch.EnableWindow(FALSE);
  m_editEpoch.SetWindowText("");
}

void CGotoLocationDlg::OnTimeOfDay() { ChooseTimeMode(1); }

void CGotoLocationDlg::OnElapsedTime() { ChooseTimeMode(0); }

void CGotoLocationDlg::OnEpochNum() {
  m_bTimeOfDay = 0;
  m_bElapsedTime = 0;
  m_bEpochNum = 1;
  EnableTimeFields(FALSE);
  m_editHour.SetWindowText("");
  m_editMinute.SetWindowText("");
  m_editSecond.SetWindowText("");
  m_editEpoch.EnableWindow(TRUE);
  m_editEpoch.SetWindowText("1");
}

// Stops at the first fault, in the order hour, minute, second. 23:60:60 and 24:00:00 pass,
// 24:00:01 is refused, 25:00:00 fails at the hour. With no mode chosen nothing is checked and the
// result is 1.
int CGotoLocationDlg::ValidateValues() {
  if (m_bTimeOfDay || m_bElapsedTime) {
    UINT hour = 0, minute = 0, second = 0;
    if (!ReadField(m_editHour, hour) || !WithinLimit(hour, 24, kBadHour)) return 0;
    if (!ReadField(m_editMinute, minute) || !WithinLimit(minute, 60, kBadMinute)) return 0;
    if (!ReadField(m_editSecond, second) || !WithinLimit(second, 60, kBadSecond)) return 0;
    if (hour == 24 && (minute != 0 || second != 0)) {
      AfxMessageBox(kMidnightOnly, MB_OK);
      return 0;
    }
  } else if (m_bEpochNum) {
    UINT epoch = 0;
    if (!ReadField(m_editEpoch, epoch)) return 0;
    if (epoch == 0) {
      AfxMessageBox(kEpochAboveZero, MB_OK);
      return 0;
    }
  }
  return 1;
}

// Converts the fields again without checks, so ValidateValues must have returned 1 just before.
void CGotoLocationDlg::GetValues() {
  if (m_bTimeOfDay || m_bElapsedTime) {
    m_nHour = FieldValue(m_editHour);
    m_nMinute = FieldValue(m_editMinute);
    m_nSecond = FieldValue(m_editSecond);
  } else if (m_bEpochNum) {
    m_nEpoch = FieldValue(m_editEpoch);
  }
}

// Ends the dialog itself instead of calling the base class; returning early keeps it open for a
// correction.
void CGotoLocationDlg::OnOK() {
  if (!ValidateValues()) return;
  GetValues();
  EndDialog(IDOK);
}

// The numbers are still the proposed ones here, but the mode flags follow the last click, so they
// mean an answer only after IDOK.
void CGotoLocationDlg::OnCancel() { CDialog::OnCancel(); }

LRESULT CGotoLocationDlg::OnCloseMsg(WPARAM, LPARAM) {
  OnCancel();
  return 0;
}
