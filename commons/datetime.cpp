/*
 * Converts between calendar fields and one count of seconds, and between that count and text,
 * archives and edit controls. Set checks the fields and adds the days before the year and month to
 * the time of day; the getters undo this with divisions and remainders, the month and day after a
 * search for the year. Both text parsers use the same Reader and change their object only after
 * the field checks have passed. The dialog functions share one template built on AsString and
 * FromString.
 */
#include "commons/datetime.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bedrock/assertion.h"
#include "commons/commonsmodule.h"
#include "platform/ui/dialog.h"
#include "platform/base/archive.h"
#include "platform/base/systime.h"

namespace {

// Failed preconditions are reported under this module's name.
const char kSource[] = "DATETIME";

// Only reports. Functions that index a table by month test the range again afterwards and return
// 0, so that a bad month cannot read outside the table.
void Check(bool condition, int line) {
  if (!condition) {
    KvtDumpStack();
    KvtAssert(nullptr, kSource, line);
  }
}

// Indexed by month from 1, with entry 0 as a filler. The figures are for a common year;
// DaysBeforeMonth adds the leap day from March on.
const int kDaysBeforeMonth[14] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
const int kDaysInMonth[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Rounds down where the built-in division rounds toward zero. DaysBeforeYear(0) needs this:
// FloorDiv(-1, 4) is -1, while -1 / 4 would be 0.
long long FloorDiv(long long a, long long b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

long long DaysBeforeYear(long long y) {
  // The leap days of the completed years are counted, hence y - 1; the year's own leap day comes
  // from DaysBeforeMonth. For 2000 this is 730000 + 499 - 19 + 4 = 730484, which makes 2000-01-01
  // day 730485.
  return 365 * y + FloorDiv(y - 1, 4) - FloorDiv(y - 1, 100) + FloorDiv(y - 1, 400);
}

int DaysBeforeMonth(UINT year, UINT month) {
  Check(month >= 1 && month <= 13, __LINE__);
  if (month < 1 || month > 13) return 0;
  return kDaysBeforeMonth[month] + (month >= 3 && IsLeapYear(year) ? 1 : 0);
}

double DayStart(UINT year, UINT month, UINT day) {
  return static_cast<double>(DaysBeforeYear(year) + DaysBeforeMonth(year, month) + day) * 86400.0;
}

UINT RoundedMilliseconds(double value) {
  // A fraction of 0.9996 rounds to 1000 and is held at 999. Wrapping to 0 would show a time almost
  // a second too early, because GetSecond truncates on its own and receives no carry.
  double ms = std::floor((value - std::floor(value)) * 1000.0 + 0.5);
  return ms >= 1000.0 ? 999u : static_cast<UINT>(ms);
}

void CheckDate(UINT year, UINT month, UINT day, int line) {
  Check(month >= 1 && month <= 12, line);
  // The month length is looked up only for a valid month; otherwise DaysInMonth would raise a
  // second report for the same mistake.
  Check(day >= 1 && (month < 1 || month > 12 || day <= DaysInMonth(year, month)), line);
}

void CheckTime(UINT hour, UINT minute, UINT second, UINT millisecond, int line) {
  Check(hour <= 23 && minute <= 59 && second <= 59 && millisecond <= 999, line);
}

// Exactly large enough for the longest date-time, "YYYY-MM-DD hh:mm:ss.mmm", with 23 characters
// and the terminator. A longer form needs a larger buffer.
thread_local char t_dateText[24];
thread_local char t_spanText[40];

// A small reader for the text forms. Numbers saturate well above every valid field, so an overlong number
// fails validation instead of wrapping.
struct Reader {
  const char* p;
  bool AtDigit() const { return *p >= '0' && *p <= '9'; }
  void SkipBlanks() {
    while (*p == ' ' || *p == '\t') ++p;
  }
  long long Number() {
    long long n = 0;
    while (AtDigit()) {
      // Digits beyond the limit are still consumed, so the reader ends up behind the whole number.
      // The result cannot exceed 999,999,999,999.
      if (n < 100000000000LL) n = n * 10 + (*p - '0');
      ++p;
    }
    return n;
  }
  // A separator from the set, which must be followed by a digit.
  bool Separator(const char* set) {
    // The test for the end of the text must come first, because strchr also finds the terminator
    // of the set. On failure nothing is consumed.
    if (!*p || !std::strchr(set, *p) || !(p[1] >= '0' && p[1] <= '9')) return false;
    ++p;
    return true;
  }
};

}  // namespace

int IsLeapYear(UINT year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

UINT DaysInMonth(UINT year, UINT month) {
  Check(month >= 1 && month <= 12, __LINE__);
  if (month < 1 || month > 12) return 0;
  return static_cast<UINT>(kDaysInMonth[month] + (month == 2 && IsLeapYear(year) ? 1 : 0));
}

CSDateTime::CSDateTime() : m_value(31622400.0) {}

CSDateTime::CSDateTime(UINT year, UINT month, UINT day, UINT hour, UINT minute, UINT second, UINT millisecond)
    : m_value(0.0) {
  Set(year, month, day, hour, minute, second, millisecond);
}

CSDateTime::CSDateTime(SYSTEMTIME t) : m_value(0.0) {
  Set(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
}

CSDateTime CSDateTime::GetTickCount() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return CSDateTime(now);
}

void CSDateTime::Set(UINT year, UINT month, UINT day, UINT hour, UINT minute, UINT second, UINT millisecond) {
  CheckDate(year, month, day, __LINE__);
  CheckTime(hour, minute, second, millisecond, __LINE__);
  m_value = DayStart(year, month, day) + hour * 3600.0 + minute * 60.0 + second + millisecond / 1000.0;
}

void CSDateTime::SetDate(UINT year, UINT month, UINT day) {
  CheckDate(year, month, day, __LINE__);
  // The fraction is split off first, so that the remainder is taken of whole seconds and the
  // fraction is added back unchanged.
  double whole = std::trunc(m_value);
  double timeOfDay = std::fmod(whole, 86400.0) + (m_value - whole);
  m_value = DayStart(year, month, day) + timeOfDay;
}

void CSDateTime::SetTime(UINT hour, UINT minute, UINT second, UINT millisecond) {
  CheckTime(hour, minute, second, millisecond, __LINE__);
  double whole = std::trunc(m_value);
  // Removing the remainder of a day from the whole seconds leaves the midnight that the new time
  // is added to.
  m_value = whole - std::fmod(whole, 86400.0) + hour * 3600.0 + minute * 60.0 + second + millisecond / 1000.0;
}

void CSDateTime::SetValue(double seconds) {
  double whole = std::floor(seconds);
  double ms = std::floor((seconds - whole) * 1000.0 + 0.5);
  // Rounding may not spill into the next second: 59.9997 becomes 59.999, not 60.
  if (ms >= 1000.0 || ms < 0.0) ms = 999.0;
  m_value = whole + ms / 1000.0;
}

UINT CSDateTime::GetYear() const {
  long long n = static_cast<long long>(m_value / 86400.0);
  // Starts from an estimate in years of 365.25 days and steps to the first year whose preceding
  // days reach n; the date lies in the year before that one. The comparison is strict because days
  // count from 1: 2000-12-31 is day 730850, equal to DaysBeforeYear(2001), so the loop stops at
  // 2001 and 2000 is returned.
  long long a = static_cast<long long>(m_value / 31557600.0);
  while (DaysBeforeYear(a) < n) ++a;
  return static_cast<UINT>(a - 1);
}

UINT CSDateTime::GetMonth() const {
  UINT year = GetYear();
  long long n = static_cast<long long>(m_value / 86400.0);
  // The day of the year, from 1. Day 60 of 2000 passes January (0) and February (31) and stops at
  // March (60), so the month is 2 and GetDay gives 60 - 31 = 29.
  long long d = n - DaysBeforeYear(year);
  UINT c = 1;
  while (c < 13 && DaysBeforeMonth(year, c) < d) ++c;
  return c - 1;
}

UINT CSDateTime::GetDay() const {
  UINT year = GetYear();
  long long n = static_cast<long long>(m_value / 86400.0);
  return static_cast<UINT>(n - DaysBeforeYear(year) - DaysBeforeMonth(year, GetMonth()));
}

UINT CSDateTime::GetHour() const { return static_cast<UINT>(std::fmod(m_value, 86400.0) / 3600.0); }
UINT CSDateTime::GetMinute() const { return static_cast<UINT>(std::fmod(m_value, 3600.0) / 60.0); }
UINT CSDateTime::GetSecond() const { return static_cast<UINT>(std::fmod(m_value, 60.0)); }
UINT CSDateTime::GetMilliSecond() const { return RoundedMilliseconds(m_value); }

UINT CSDateTime::GetDayOfWeek() const {
  // The remainder of a week gives the day number modulo 7. Day 0 is a Saturday, so the shift by 6
  // turns 0 into 7 and 1 into 1, Sunday. 2000-01-01, day 730485, is divisible by 7 and gives 7.
  UINT w = static_cast<UINT>(std::fmod(m_value, 604800.0) / 86400.0);
  return (w + 6) % 7 + 1;
}

const char* CSDateTime::AsString(UINT code) const {
  Check(code != 0, __LINE__);
  // A value outside the years 1 to 9999 (a damaged file's, say) has no calendar form: its fields show as
  // '?' at once, where the calendar walk would search years for minutes.
  static const double kFirst = DayStart(1, 1, 1);
  static const double kEnd = DayStart(10000, 1, 1);
  // Written as a negated range so that a value that is not a number, for which both comparisons
  // are false, also ends up here.
  if (!(m_value >= kFirst && m_value < kEnd)) {
    CSDateTime first;
    first.m_value = kFirst;
    // Formats the first valid date with the same code to get the layout. That value lies inside
    // the range, so the call does not recurse again.
    first.AsString(code);
    for (char* c = t_dateText; *c; ++c)
      if (*c >= '0' && *c <= '9') *c = '?';
    return t_dateText;
  }
  char date[16] = "", time[16] = "";
  switch (code & 0xF0) {
    case 0x10: std::snprintf(date, sizeof date, "%04u-%02u-%02u", GetYear(), GetMonth(), GetDay()); break;
    case 0x20: std::snprintf(date, sizeof date, "%04u-%02u", GetYear(), GetMonth()); break;
    case 0x30: std::snprintf(date, sizeof date, "%04u", GetYear()); break;
    case 0x40: std::snprintf(date, sizeof date, "%02u-%02u", GetMonth(), GetDay()); break;
    case 0x50: std::snprintf(date, sizeof date, "%02u", GetMonth()); break;
    case 0x60: std::snprintf(date, sizeof date, "%02u", GetDay()); break;
    default: break;  // no date, or a code nobody uses
  }
  UINT h = GetHour(), m = GetMinute(), s = GetSecond(), ms = GetMilliSecond();
  switch (code & 0x0F) {
    case 1: std::snprintf(time, sizeof time, "%02u:%02u:%02u.%03u", h, m, s, ms); break;
    case 2: std::snprintf(time, sizeof time, "%02u:%02u:%02u", h, m, s); break;
    case 3: std::snprintf(time, sizeof time, "%02u:%02u", h, m); break;
    case 4: std::snprintf(time, sizeof time, "%02u", h); break;
    case 5: std::snprintf(time, sizeof time, "%02u:%02u.%03u", m, s, ms); break;
    case 6: std::snprintf(time, sizeof time, "%02u:%02u", m, s); break;
    case 7: std::snprintf(time, sizeof time, "%02u", m); break;
    case 8: std::snprintf(time, sizeof time, "%02u.%03u", s, ms); break;
    case 9: std::snprintf(time, sizeof time, "%02u", s); break;
    case 10: std::snprintf(time, sizeof time, ".%03u", ms); break;
    default: break;
  }
  // The blank appears only when both parts have text; a code with one part gives that part alone.
  std::snprintf(t_dateText, sizeof t_dateText, "%s%s%s", date, *date && *time ? " " : "", time);
  return t_dateText;
}

int CSDateTime::FromString(const char* text) {
  if (!text) return 0;
  Reader r{text};
  r.SkipBlanks();
  if (!r.AtDigit()) return 0;
  long long year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0, ms = 0;
  // A '-' or '/' anywhere marks a text with a date. Without one the date stays at 0001-01-01, so
  // "12:30:15" sets that day and does not keep the object's old date.
  if (std::strpbrk(r.p, "-/")) {
    year = r.Number();
    if (!r.Separator("-/")) return 0;
    month = r.Number();
    if (!r.Separator("-/")) return 0;
    day = r.Number();
    r.SkipBlanks();
  }
  // A date alone ends here and leaves the time at midnight.
  if (*r.p) {
    if (!r.AtDigit()) return 0;
    hour = r.Number();
    if (!r.Separator(":")) return 0;
    minute = r.Number();
    if (!r.Separator(":")) return 0;
    second = r.Number();
    if (*r.p == '.') {
      if (!r.Separator(".")) return 0;
      ms = r.Number();
    }
  }
  // Year and month are checked before DaysInMonth is called, which would report a bad month as a
  // failed precondition. Wrong input from a user should only return 0. The ranges also make the
  // later casts to UINT lossless.
  if (year <= 0 || year >= 3000 || month < 1 || month > 12) return 0;
  if (day < 1 || day > static_cast<long long>(DaysInMonth(static_cast<UINT>(year), static_cast<UINT>(month)))) return 0;
  if (hour > 23 || minute > 59 || second > 59 || ms > 999) return 0;
  Set(static_cast<UINT>(year), static_cast<UINT>(month), static_cast<UINT>(day), static_cast<UINT>(hour),
      static_cast<UINT>(minute), static_cast<UINT>(second), static_cast<UINT>(ms));
  return 1;
}

// The tolerance is a tenth of a millisecond: it absorbs rounding from sums of fractions, yet times
// one millisecond apart still differ.
int CSDateTime::operator==(CSDateTime other) const { return std::fabs(m_value - other.m_value) <= kEqualWithin; }
int CSDateTime::operator!=(CSDateTime other) const { return std::fabs(m_value - other.m_value) > kEqualWithin; }

CSDateTime::operator SYSTEMTIME() const {
  SYSTEMTIME t;
  t.wYear = static_cast<WORD>(GetYear());
  t.wMonth = static_cast<WORD>(GetMonth());
  t.wDay = static_cast<WORD>(GetDay());
  t.wHour = static_cast<WORD>(GetHour());
  t.wMinute = static_cast<WORD>(GetMinute());
  t.wSecond = static_cast<WORD>(GetSecond());
  t.wMilliseconds = static_cast<WORD>(GetMilliSecond());
  // SYSTEMTIME counts the weekday from 0 for Sunday, GetDayOfWeek from 1.
  t.wDayOfWeek = static_cast<WORD>(GetDayOfWeek() - 1);
  return t;
}

const CSDateTime& CSDateTime::operator+=(const CSTimeSpan& span) {
  // The sum is not rounded to milliseconds; SetValue is the function that does so.
  m_value += static_cast<double>(span);
  return *this;
}

const CSDateTime& CSDateTime::operator-=(const CSTimeSpan& span) {
  m_value -= static_cast<double>(span);
  return *this;
}

CSDateTime CSDateTime::operator+(const CSTimeSpan& span) const {
  CSDateTime result(*this);
  result += span;
  return result;
}

CSDateTime CSDateTime::operator-(const CSTimeSpan& span) const {
  CSDateTime result(*this);
  result -= span;
  return result;
}

CSTimeSpan CSDateTime::operator-(const CSDateTime& other) const { return CSTimeSpan(m_value - other.m_value); }

CArchive& operator<<(CArchive& ar, CSDateTime time) { return ar << time.GetValue(); }

CArchive& operator>>(CArchive& ar, CSDateTime& time) {
  // The stored value is taken as it is, without the millisecond rounding of SetValue.
  ar >> time.m_value;
  return ar;
}

CSTimeSpan::CSTimeSpan(LONG days, int hours, int minutes, int seconds, int milliseconds)
    : m_value(days * 86400.0 + hours * 3600.0 + minutes * 60.0 + seconds + milliseconds / 1000.0) {}

// A count of whole units toward zero; a span too long for the count gives its largest value of that sign, and
// a span that is not a number (read from a damaged file) gives 0.
static LONG WholeUnits(double units) {
  // All three tests must precede the cast, since converting a double that does not fit a LONG is
  // undefined.
  if (std::isnan(units)) return 0;
  if (units >= 2147483647.0) return 2147483647;
  if (units <= -2147483648.0) return -2147483647 - 1;
  return static_cast<LONG>(units);
}

LONG CSTimeSpan::GetDays() const { return WholeUnits(m_value / 86400.0); }
// fmod keeps the sign of the span, so every part of a negative span is negative or zero: -90061 s
// gives -1 day, -1 hour, -1 minute and -1 second.
int CSTimeSpan::GetHours() const { return static_cast<int>(std::fmod(m_value, 86400.0) / 3600.0); }
LONG CSTimeSpan::GetTotalHours() const { return WholeUnits(m_value / 3600.0); }
int CSTimeSpan::GetMinutes() const { return static_cast<int>(std::fmod(m_value, 3600.0) / 60.0); }
LONG CSTimeSpan::GetTotalMinutes() const { return WholeUnits(m_value / 60.0); }
int CSTimeSpan::GetSeconds() const { return static_cast<int>(std::fmod(m_value, 60.0)); }
LONG CSTimeSpan::GetTotalSeconds() const { return WholeUnits(m_value); }
int CSTimeSpan::GetMilliSeconds() const { return static_cast<int>(RoundedMilliseconds(m_value)); }

const char* CSTimeSpan::AsString(UINT form) const {
  Check(form <= 14, __LINE__);
  if (form > 14) return t_spanText;
  LONG d = GetDays();
  int h = GetHours(), m = GetMinutes(), s = GetSeconds(), ms = GetMilliSeconds();
  // Only the first field keeps its sign.
  int ah = std::abs(h), am = std::abs(m), as = std::abs(s);
  char* out = t_spanText;
  const size_t n = sizeof t_spanText;
  // Units above a form's first field are left out, not folded into it: 90061 s is "1:01:01:01" in
  // form 1 and "01:01:01" in form 6.
  switch (form) {
    case 0: std::snprintf(out, n, "%d:%02d:%02d:%02d.%03d", d, ah, am, as, ms); break;
    case 1: std::snprintf(out, n, "%d:%02d:%02d:%02d", d, ah, am, as); break;
    case 2: std::snprintf(out, n, "%d:%02d:%02d", d, ah, am); break;
    case 3: std::snprintf(out, n, "%d:%02d", d, ah); break;
    case 4: std::snprintf(out, n, "%d", d); break;
    case 5: std::snprintf(out, n, "%02d:%02d:%02d.%03d", h, am, as, ms); break;
    case 6: std::snprintf(out, n, "%02d:%02d:%02d", h, am, as); break;
    case 7: std::snprintf(out, n, "%02d:%02d", h, am); break;
    case 8: std::snprintf(out, n, "%02d", h); break;
    case 9: std::snprintf(out, n, "%02d:%02d.%03d", m, as, ms); break;
    case 10: std::snprintf(out, n, "%02d:%02d", m, as); break;
    case 11: std::snprintf(out, n, "%02d", m); break;
    case 12: std::snprintf(out, n, "%02d.%03d", s, ms); break;
    case 13: std::snprintf(out, n, "%02d", s); break;
    case 14: std::snprintf(out, n, ".%03d", ms); break;
  }
  return t_spanText;
}

int CSTimeSpan::FromString(const char* text) {
  if (!text) return 0;
  Reader r{text};
  r.SkipBlanks();
  bool negative = false;
  if (*r.p == '-') {
    negative = true;
    ++r.p;
  }
  long long fields[4] = {0, 0, 0, 0};
  int count = 0;
  if (r.AtDigit()) {
    fields[count++] = r.Number();
    while (count < 4 && *r.p == ':') {
      // A colon must be followed by a digit, so "1:" fails here. A fifth number is not read; its
      // colon remains and is refused by the end-of-text test below.
      if (!r.Separator(":")) return 0;
      fields[count++] = r.Number();
    }
  }
  long long ms = 0;
  if (*r.p == '.') {
    ++r.p;
    ms = r.Number();
  }
  r.SkipBlanks();
  if (*r.p) return 0;
  // The numbers fill the fields from the seconds upwards.
  long long days = 0, hours = 0, minutes = 0, seconds = 0;
  // The row is chosen by how many numbers were read. "5:30" has two, so row 1 puts 5 into the
  // minutes and 30 into the seconds, 330 s in all. With no numbers the loop does not run and no
  // row is touched.
  long long* targets[4][4] = {{&seconds}, {&minutes, &seconds}, {&hours, &minutes, &seconds},
                              {&days, &hours, &minutes, &seconds}};
  for (int i = 0; i < count; ++i) *targets[count - 1][i] = fields[i];
  // The limits hold even for the leading number, except for days: "90" is refused, while "1:30"
  // gives 90 s.
  if (hours > 23 || minutes > 59 || seconds > 59 || ms > 999) return 0;
  double value = days * 86400.0 + hours * 3600.0 + minutes * 60.0 + seconds + ms / 1000.0;
  // The sign applies to the whole sum, so "-1:30" is -90 s.
  m_value = negative ? -value : value;
  return 1;
}

int CSTimeSpan::operator==(const CSTimeSpan& other) const {
  return std::fabs(m_value - other.m_value) < CSDateTime::kEqualWithin;
}
int CSTimeSpan::operator!=(const CSTimeSpan& other) const {
  return std::fabs(m_value - other.m_value) >= CSDateTime::kEqualWithin;
}

CArchive& operator<<(CArchive& ar, CSTimeSpan span) { return ar << static_cast<double>(span); }

CArchive& operator>>(CArchive& ar, CSTimeSpan& span) {
  double value;
  ar >> value;
  span = CSTimeSpan(value);
  return ar;
}

namespace {

const UINT kDateTimeRequired = 1;
const UINT kSpanRequired = 2;

// Serves both directions: when not saving it fills the control from the value, otherwise it parses
// the control's text. T must offer AsString and FromString.
template <typename T>
void ExchangeText(CDataExchange* pDX, int nIDC, T& value, UINT form, UINT message) {
  HWND control = pDX->PrepareEditCtrl(nIDC);
  if (!pDX->m_bSaveAndValidate) {
    SetWindowText(control, value.AsString(form));
    return;
  }
  char text[256] = "";
  GetWindowText(control, text, sizeof text);
  // Parsing works on a copy, and the caller's variable is assigned only after success.
  T parsed = value;
  if (!parsed.FromString(text)) {
    AfxMessageBox(CommonsLoadString(message), MB_OK);
    // In MFC, Fail ends the exchange by throwing, so the assignment below is not reached.
    pDX->Fail();
  }
  value = parsed;
}

}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, CSDateTime& value) { ExchangeText(pDX, nIDC, value, 0x12, kDateTimeRequired); }
void DDX_Text(CDataExchange* pDX, int nIDC, CSTimeSpan& value) { ExchangeText(pDX, nIDC, value, 6, kSpanRequired); }
