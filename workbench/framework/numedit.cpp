/*
 * Implements a numeric edit box and a date-time picker. The edit box handles a typed character by
 * removing the selection, building the text that would result, converting it to a number and
 * testing the range; an accepted number is written back through SetValue, which reformats the
 * whole text, so the caret has to be placed again. m_bNegEntry carries the sign between
 * keystrokes. The picker holds its value twice, as an OLE date exchanged with the control and as a
 * CSDateTime exchanged with callers.
 */
#include "workbench/framework/numedit.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "platform/ui/dialog.h"
#include "prompter/kvmsgbox.h"

namespace {

constexpr UINT kBackspace = 8;
constexpr UINT kDeleteKey = 46;
constexpr UINT kStopIcon = 16;

double ValueOf(const CString& text) { return std::atof(text.GetString()); }

}  // namespace

IMPLEMENT_DYNAMIC(CNumEdit, CEdit)

BEGIN_MESSAGE_MAP(CNumEdit, CEdit)
  ON_WM_CHAR()
  ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CNumEdit::CNumEdit(int fixDigits) : m_nFixDigits(fixDigits) {
  // Without decimals the default range is that of a signed 32-bit integer, otherwise the whole
  // range of a double.
  if (fixDigits <= 0) {
    m_dMin = -2147483648.0;
    m_dMax = 2147483647.0;
  } else {
    m_dMin = -DBL_MAX;
    m_dMax = DBL_MAX;
  }
}

void CNumEdit::SetRange(double minimum, double maximum, char* message, char* caption) {
  m_dMin = minimum;
  m_dMax = maximum;
  if (message) {
    m_strRangeMsg = message;
    m_strRangeCaption = caption ? caption : "";
    m_bRangeMsg = TRUE;
  } else {
    m_strRangeMsg.Empty();
    m_strRangeCaption.Empty();
    m_bRangeMsg = FALSE;
  }
}

double CNumEdit::GetValue() {
  CString text;
  GetWindowText(text);
  return ValueOf(text);
}

void CNumEdit::SetValue(double value) {
  // Zero matches neither test, so a minus typed on a zero stays remembered in the flag.
  if (value < 0) m_bNegEntry = TRUE;
  if (value > 0) m_bNegEntry = FALSE;
  CString format, text;
  // The format is built first: 2 digits give "%0.2lf", which turns 3.14159 into "3.14".
  format.Format("%%0.%dlf", m_nFixDigits);
  text.Format(format.GetString(), value);
  SetWindowText(text);
}

void CNumEdit::RefuseRange() {
  if (m_bRangeMsg)
    KvMsgBox(nullptr, m_strRangeMsg.GetString(), m_strRangeCaption.GetString(), kStopIcon);
  else
    MessageBeep(0);
}

void CNumEdit::PlaceCaret(int position) { SetSel(position, position); }

void CNumEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  // Text and selection are read before Clear removes the selected part; the branches below need
  // both the old text and the remaining one.
  CString oldText;
  GetWindowText(oldText);
  int start = 0, end = 0;
  GetSel(start, end);
  Clear();
  CString work;
  GetWindowText(work);

  if (nChar == kBackspace) {
    // Before the very first character there is none: the first one goes.
    work.Delete(start > 0 ? start - 1 : 0, 1);
    // Backspace in "12.50" with the caret at 2 leaves "1.50" and puts the caret at 1.
    const double value = ValueOf(work);
    if (InRange(value)) {
      SetValue(value);
      PlaceCaret(start > 0 ? start - 1 : 0);
    } else if (m_bRangeMsg) {
      RefuseRange();
    } else {
      // With no message set the box falls back to its minimum: for a range of 10 to 99 without
      // decimals, Backspace at the end of "10" would leave 1, so 10 is shown.
      SetValue(m_dMin);
      MessageBeep(0);
    }
    return;
  }
  // Both sign keys work on the old text, so pressing one while the whole number is selected
  // changes its sign instead of losing it.
  if (nChar == '+') {
    m_bNegEntry = FALSE;
    SetValue(std::fabs(ValueOf(oldText)));
    return;
  }
  if (nChar == '-') {
    m_bNegEntry = !m_bNegEntry;
    const double value = -ValueOf(oldText);
    SetValue(value);
    // Behind the minus sign, so that the next digit joins the number instead of landing before the
    // sign.
    if (value < 0) PlaceCaret(1);
    return;
  }
  if (nChar == '.') {
    // A point may not leave more digits behind it than the box shows. With 2 decimals, "1234"
    // accepts one at caret 2, giving "12.34", but refuses it at caret 1.
    if (m_nFixDigits != 0 && work.Find('.') < 0 && work.GetLength() - start <= m_nFixDigits) {
      CEdit::OnChar(nChar, nRepCnt, nFlags);
    } else {
      SetWindowText(oldText);
      PlaceCaret(start);
      MessageBeep(0);
    }
    return;
  }
  if (nChar >= '0' && nChar <= '9') {
    work.Insert(start, static_cast<char>(nChar));
    // A digit other than 0 at the very front starts a positive number: 7 typed over a fully
    // selected "-5.00" gives "7.00".
    if (m_bNegEntry && !work.IsEmpty() && work[0] != '-' && work[0] != '0') m_bNegEntry = FALSE;
    const int point = work.Find('.');
    // Surplus decimals are cut, not rounded: 9 typed after the point of "1.25" makes "1.925",
    // which becomes "1.92".
    if (point >= 0 && work.GetLength() > point + 1 + m_nFixDigits) work = work.Left(point + 1 + m_nFixDigits);
    double value = ValueOf(work);
    // A text beginning with 0 shows no sign, so the flag supplies it: "0.50" during a negative
    // entry becomes -0.50.
    if (value > 0 && m_bNegEntry) value = -value;
    if (InRange(value)) {
      // Formatting drops the leading zero, so the caret steps back with it. A 5 typed at caret 1
      // of "0.00" makes "05.00", shown as "5.00" with the caret at 1, right behind the 5.
      if (!m_bNegEntry && !work.IsEmpty() && work[0] == '0') --start;
      SetValue(value);
      PlaceCaret(start + 1);
    } else {
      RefuseRange();
    }
    return;
  }
  MessageBeep(0);
}

void CNumEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  CString oldText;
  GetWindowText(oldText);
  int start = 0, end = 0;
  GetSel(start, end);
  // The control deletes first and the result is judged afterwards, hence the text and selection
  // saved above for undoing it. Other keys need no check here; Backspace is dealt with in OnChar.
  CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
  if (nChar != kDeleteKey) return;
  CString text;
  GetWindowText(text);
  const double value = ValueOf(text);
  if (!InRange(value)) {
    SetWindowText(oldText);
    SetSel(start, end);
    RefuseRange();
    return;
  }
  SetValue(value);
}

// The date-time picker's own change notification comes back to it reflected.
BEGIN_MESSAGE_MAP(CSDateTimeCtrl, CDateTimeCtrl)
  ON_NOTIFY_REFLECT(DTN_DATETIMECHANGE, OnDatetimechange)
END_MESSAGE_MAP()

namespace {
constexpr char kDateFormat[] = "yyyy'/'MM'/'dd";
constexpr char kTimeFormat[] = "HH:mm:ss tt";
constexpr char kDateTimeFormat[] = "yyyy'/'MM'/'dd HH:mm:ss tt";
}  // namespace

void CSDateTimeCtrl::PreSubclassWindow() {
  SetFormat(kDateFormat);
  const COleDateTime low(1800, 1, 1, 0, 0, 0), high(2999, 1, 1, 0, 0, 0);
  SetRange(&low, &high);
  CDateTimeCtrl::PreSubclassWindow();
}

void CSDateTimeCtrl::ShowDate() { SetFormat(kDateFormat); }
void CSDateTimeCtrl::ShowTime() { SetFormat(kTimeFormat); }
void CSDateTimeCtrl::ShowDateTime() { SetFormat(kDateTimeFormat); }

void CSDateTimeCtrl::Apply() { SetTime(m_oleTime); }

void CSDateTimeCtrl::SetStdDateTime(CSDateTime time) {
  m_stdTime = time;
  m_oleTime.SetDateTime(static_cast<int>(time.GetYear()), static_cast<int>(time.GetMonth()),
                        static_cast<int>(time.GetDay()), static_cast<int>(time.GetHour()),
                        static_cast<int>(time.GetMinute()), static_cast<int>(time.GetSecond()));
  Apply();
}

void CSDateTimeCtrl::SetStdDate(CSDateTime time) {
  m_stdTime = time;
  m_oleTime.SetDateTime(static_cast<int>(time.GetYear()), static_cast<int>(time.GetMonth()),
                        static_cast<int>(time.GetDay()), 0, 0, 0);
  Apply();
}

void CSDateTimeCtrl::SetStdTime(CSDateTime time) {
  m_stdTime = time;
  // 30 December 1899 is day zero of OLE dates, so the value is the bare time of day (06:00 is
  // 0.25). It also lies within the range set in PreSubclassWindow.
  m_oleTime.SetDateTime(1899, 12, 30, static_cast<int>(time.GetHour()), static_cast<int>(time.GetMinute()),
                        static_cast<int>(time.GetSecond()));
  Apply();
}

CSDateTime CSDateTimeCtrl::GetStdDateTime() {
  if (GetTime(m_oleTime))
    m_stdTime.Set(static_cast<UINT>(m_oleTime.GetYear()), static_cast<UINT>(m_oleTime.GetMonth()),
                  static_cast<UINT>(m_oleTime.GetDay()), static_cast<UINT>(m_oleTime.GetHour()),
                  static_cast<UINT>(m_oleTime.GetMinute()), static_cast<UINT>(m_oleTime.GetSecond()), 0);
  return m_stdTime;
}

CSDateTime CSDateTimeCtrl::GetStdDate() {
  if (GetTime(m_oleTime))
    m_stdTime.SetDate(static_cast<UINT>(m_oleTime.GetYear()), static_cast<UINT>(m_oleTime.GetMonth()),
                      static_cast<UINT>(m_oleTime.GetDay()));
  return m_stdTime;
}

CSDateTime CSDateTimeCtrl::GetStdTime() {
  if (GetTime(m_oleTime))
    m_stdTime.SetTime(static_cast<UINT>(m_oleTime.GetHour()), static_cast<UINT>(m_oleTime.GetMinute()),
                      static_cast<UINT>(m_oleTime.GetSecond()), 0);
  return m_stdTime;
}

void CSDateTimeCtrl::OnDatetimechange(NMHDR*, LRESULT* pResult) {
  // Only the OLE date follows the user's change here; m_stdTime catches up when a getter is
  // called.
  GetTime(m_oleTime);
  *pResult = 0;
}
