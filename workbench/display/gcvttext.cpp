/*
 * Prints the value once in scientific form to learn its exponent after rounding, then chooses the
 * decimals from it: 0.3333 with 3 digits has exponent -1, hence 3 decimals.
 */
#include "workbench/display/gcvttext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

CString GcvtText(double value, int digits) {
  digits = std::max(digits, 1);
  CString text;
  if (!std::isfinite(value)) {
    text.Format("%g", value);
    return text;
  }
  // The exponent of the value once rounded to its digits.
  CString scientific;
  scientific.Format("%.*e", digits - 1, value);
  const int at = scientific.Find('e');
  const int exponent = at >= 0 ? std::atoi(scientific.GetString() + at + 1) : 0;
  if (exponent < -5 || exponent >= digits) {
    text.Format("%.*g", digits, value);
    return text;
  }
  text.Format("%.*f", digits - 1 - exponent, value);
  // The point also stops the zero stripping: 120 with 3 digits would otherwise shrink to "12".
  if (text.Find('.') < 0) text += '.';
  int end = text.GetLength();
  while (end > 0 && text[end - 1] == '0') --end;
  return text.Left(end);
}
