// CNumericEdit: the numeric field of the trend program's settings dialogs. It takes only what keeps the text
// a signed decimal number inside a range and a number of digits, as each key is typed:
// - a minus sign at the front goes in once (typed over a sign it stays one); typed anywhere else it
//   toggles the number's sign, the caret staying on the same digit;
// - a decimal point goes in when the text has none or the selection replaces it; otherwise the caret moves
//   behind the existing one;
// - a digit is refused (the text put back as it was before it) when the new text's value leaves the range,
//   when the text would hold more than the digit limit of characters other than "-" and ".", or when it
//   would be the fifth decimal typed at the end of the decimals of a point after the first character. A
//   refused digit leaves its selection's start, and its end when the selection reached the end of the
//   text (otherwise one character);
// - other printable characters are dropped; control keys (backspace, copy, cut, paste, undo) and the
//   key-down and focus messages are the edit's own, so pasted text is not filtered. A read-only field
//   takes no character at all.
// The values are checked when the dialog's input is confirmed, not here.
//
// The range and the digit limit are one set for every numeric field of the program: each construction
// puts them back to -200 to 200 and 10 digits, and SetRange and SetMaxDigits change them for all fields,
// so a dialog sets them once its fields exist (and again when the field being edited needs others).
// Numbers are read and written with "." whatever the user's locale. Main thread only.
#pragma once

#include "platform/base/cstring.h"
#include "platform/ui/control.h"
#include "platform/ui/msgmap.h"

class CNumericEdit : public CEdit {
 public:
  static constexpr int kDefaultMaxDigits = 10;
  static constexpr double kDefaultMinimum = -200.0;
  static constexpr double kDefaultMaximum = 200.0;

  // Puts the shared limits back to their defaults.
  CNumericEdit();

  // The shared range (both ends inclusive) and digit limit, for every numeric field.
  static void SetRange(double minimum, double maximum);
  static void SetMaxDigits(int digits);

  // How the dialogs show a number text (a stored value printed with "%g"): without a decimal point one
  // decimal ("12" gives "12.0"); with one, four decimals less one for each "0" that ends the text, one
  // decimal at least ("0.25" gives "0.2500", "2.50" "2.500", "1.000" "1.0"). A text that begins with the
  // point is read as if a "0" stood before it.
  static CString FormatNumber(const CString& text);
  // The value of a number text's leading part (0 when it begins with none), read with ".".
  static double ReadNumber(const CString& text);

 protected:
  afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  DECLARE_MESSAGE_MAP()

 private:
  void TypeMinus(int start, int end, int length, bool negative, UINT nRepCnt, UINT nFlags);
  void TypeDigit(UINT digit, int start, int end, int length, int point);

  static int s_nMaxDigits;
  static double s_dMinimum;
  static double s_dMaximum;
};
