/*
 * Converts the date, time and name texts of a recording into values. StringToDateTime takes the
 * date apart at its hyphens and the time at its colons, reads the fields through Digits and checks
 * the ranges before building the result. SplitNameString divides a name at its first comma.
 */
#include "wavestore/formats/bmsi/bmsitext.h"

namespace bmsi {

namespace {

const char* const pcszaMonthAbbrevs[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// The decimal number of the whole text; -1 when it is empty, holds anything but digits or is too long.
int Digits(const CString& text) {
  // Six digits at most keep the value well within an int.
  if (text.IsEmpty() || text.GetLength() > 6) return -1;
  int value = 0;
  for (int i = 0; i < text.GetLength(); ++i) {
    if (text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

bool StringToDateTime(const CString& date, const CString& time, CSDateTime& value) {
  value = CSDateTime();
  const int first = date.Find('-');
  const int last = date.ReverseFind('-');
  // Requires a day, at least three characters between the outer hyphens and two for the year:
  // "5-Mar-98" has hyphens at 1 and 5 and passes.
  if (first < 1 || last < first + 4 || date.GetLength() - last < 3) return false;
  const int day = Digits(date.Left(first));
  int year = Digits(date.Mid(last + 1));
  const CString month = date.Mid(first + 1, 3);
  int monthNumber = 0;
  for (int m = 0; m < 12; ++m)
    if (month.CompareNoCase(pcszaMonthAbbrevs[m]) == 0) monthNumber = m + 1;
  // Two-digit years belong to the 1900s, so 98 becomes 1998 and 05 becomes 1905; 0 stays 0 and is
  // refused below.
  if (year >= 1 && year <= 99) year += 1900;
  int hour = 0, minute = 0, second = 0;
  const int colon1 = time.Find(':');
  const int colon2 = time.ReverseFind(':');
  if (colon1 >= 1 && colon2 >= colon1 + 2 && colon2 < time.GetLength() - 1) {
    hour = Digits(time.Left(colon1));
    minute = Digits(time.Mid(colon1 + 1, colon2 - colon1 - 1));
    second = Digits(time.Mid(colon2 + 1));
    // Fields that are not numbers leave the time out, as a text of another form does.
    if (hour < 0 || minute < 0 || second < 0) hour = minute = second = 0;
  }
  // The month is tested before DaysInMonth uses it; a -1 from Digits fails here too.
  if (year <= 0 || monthNumber == 0 || day < 1 || day > static_cast<int>(DaysInMonth(year, monthNumber)))
    return false;
  if (hour > 23 || minute > 59 || second > 59) return false;
  value = CSDateTime(year, monthNumber, day, hour, minute, second, 0);
  return true;
}

// Without a comma the whole text becomes the last name, untrimmed. Otherwise only the blanks
// around the comma are removed.
void SplitNameString(const CString& name, CString& last, CString& first) {
  const int comma = name.Find(',');
  if (comma < 0) {
    last = name;
    first.Empty();
    return;
  }
  last = name.Left(comma);
  last.TrimRight();
  first = name.Mid(comma + 1);
  first.TrimLeft();
}

}  // namespace bmsi
