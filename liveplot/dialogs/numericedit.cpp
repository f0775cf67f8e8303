#include "liveplot/dialogs/numericedit.h"

#include <charconv>

#include "platform/ui/window.h"

namespace {

constexpr UINT kFirstPrintable = 0x20;
// The decimals that a point in the first place or later allows to be typed at the end.
constexpr int kMostEndDecimals = 4;

}  // namespace

int CNumericEdit::s_nMaxDigits = CNumericEdit::kDefaultMaxDigits;
double CNumericEdit::s_dMinimum = CNumericEdit::kDefaultMinimum;
double CNumericEdit::s_dMaximum = CNumericEdit::kDefaultMaximum;

BEGIN_MESSAGE_MAP(CNumericEdit, CEdit)
  ON_WM_CHAR()
END_MESSAGE_MAP()

CNumericEdit::CNumericEdit() {
  s_nMaxDigits = kDefaultMaxDigits;
  s_dMinimum = kDefaultMinimum;
  s_dMaximum = kDefaultMaximum;
}

void CNumericEdit::SetRange(double minimum, double maximum) {
  s_dMinimum = minimum;
  s_dMaximum = maximum;
}

void CNumericEdit::SetMaxDigits(int digits) { s_nMaxDigits = digits; }

double CNumericEdit::ReadNumber(const CString& text) {
  const char* at = text.GetString();
  const char* const end = at + text.GetLength();
  while (at < end && (*at == ' ' || (*at >= '\t' && *at <= '\r'))) ++at;
  if (at < end && *at == '+') ++at;
  double value = 0;
  if (std::from_chars(at, end, value).ec != std::errc()) return 0;
  return value;
}

CString CNumericEdit::FormatNumber(const CString& text) {
  const double value = ReadNumber(text);
  const int point = text.Find('.');
  CString shown;
  if (point < 0) {
    shown.Format("%.1f", value);
    return shown;
  }
  int zeros = 0;
  for (int i = text.GetLength() - 1; i > point && text[i] == '0'; --i) ++zeros;
  shown.Format("%.*f", zeros >= 3 ? 1 : kMostEndDecimals - zeros, value);
  return shown;
}

void CNumericEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if ((GetStyle() & ES_READONLY) != 0) return;
  int start = 0, end = 0;
  GetSel(start, end);
  CString text;
  GetWindowText(text);
  const int length = text.GetLength();
  const int point = text.Find('.');

  if (nChar == '-') return TypeMinus(start, end, length, text.Find('-') >= 0, nRepCnt, nFlags);
  if (nChar == '.') {
    // The point goes in where there is none, or where the selection replaces the one there is.
    if (point < 0 || (start <= point && point < end)) return CEdit::OnChar(nChar, nRepCnt, nFlags);
    SetSel(point + 1, point + 1);
    return;
  }
  if (nChar >= '0' && nChar <= '9') return TypeDigit(nChar, start, end, length, point);
  if (nChar >= kFirstPrintable) return;
  CEdit::OnChar(nChar, nRepCnt, nFlags);
}

void CNumericEdit::TypeMinus(int start, int end, int length, bool negative, UINT nRepCnt, UINT nFlags) {
  if (start == 0) {
    if (!negative) return CEdit::OnChar('-', nRepCnt, nFlags);
    // Typed over the sign: the sign stays one.
    SetSel(0, end == length ? end : 1);
    ReplaceSel("-", TRUE);
    return;
  }
  // Anywhere else the sign toggles, and the selection stays on the same characters.
  if (negative) {
    SetSel(0, 1);
    ReplaceSel("", TRUE);
    SetSel(start - 1, end - 1);
  } else {
    SetSel(0, 0);
    ReplaceSel("-", TRUE);
    SetSel(start + 1, end + 1);
  }
}

void CNumericEdit::TypeDigit(UINT digit, int start, int end, int length, int point) {
  CString before;
  GetWindowText(before);
  const char typed[2] = {static_cast<char>(digit), 0};
  ReplaceSel(typed, TRUE);
  CString text;
  GetWindowText(text);
  const double value = ReadNumber(text);
  int digits = 0;
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] != '-' && text[i] != '.') ++digits;
  const bool refused = value < s_dMinimum || value > s_dMaximum || digits > s_nMaxDigits ||
                       (point >= 1 && start == point + kMostEndDecimals + 1);
  if (!refused) return;
  // The edit takes back what was typed since the caret last moved, the digits before this one with it:
  // then only the text before this digit is put back.
  Undo();
  CString undone;
  GetWindowText(undone);
  if (undone != before) SetWindowText(before);
  SetSel(start, end == length ? end : start + 1);
}
