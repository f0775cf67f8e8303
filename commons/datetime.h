// CSDateTime and CSTimeSpan: the suite's time types.
//
// A CSDateTime is seconds since the calendar origin (midnight before day number 0 of the proleptic
// Gregorian calendar; 0001-01-01 is day 366, value 31,622,400) with milliseconds as the fraction. A
// CSTimeSpan is a signed number of seconds. Both are stored in object streams as the bare 8-byte double.
//
// AsString returns a pointer into a buffer of the calling thread that the next AsString of the same type
// on that thread overwrites; copy the text before calling again.
#pragma once

#include "platform/base/types.h"

class CArchive;
class CDataExchange;
class CSTimeSpan;

class CSDateTime {
 public:
  CSDateTime();
  CSDateTime(UINT year, UINT month, UINT day, UINT hour, UINT minute, UINT second, UINT millisecond);
  CSDateTime(SYSTEMTIME time);

  // The current local date and time of the platform's clock, with milliseconds.
  static CSDateTime GetTickCount();

  CSDateTime(const CSDateTime& other) = default;
  CSDateTime& operator=(const CSDateTime& other) = default;

  void Set(UINT year, UINT month, UINT day, UINT hour, UINT minute, UINT second, UINT millisecond);
  // Keeps the time of day (with its fraction).
  void SetDate(UINT year, UINT month, UINT day);
  // Keeps the day; the old fraction is dropped.
  void SetTime(UINT hour, UINT minute, UINT second, UINT millisecond);
  // Whole seconds kept; the fraction rounded to whole milliseconds (at most 999).
  void SetValue(double seconds);
  double GetValue() const { return m_value; }

  UINT GetYear() const;
  UINT GetMonth() const;
  UINT GetDay() const;
  UINT GetHour() const;
  UINT GetMinute() const;
  UINT GetSecond() const;
  UINT GetMilliSecond() const;
  // 1 = Sunday ... 7 = Saturday.
  UINT GetDayOfWeek() const;

  // The text form of a code: date part (code & 0xF0: 0x10 Y-M-D, 0x20 Y-M, 0x30 Y, 0x40 M-D, 0x50 M,
  // 0x60 D) and time part (code & 0x0F: 1 h:m:s.ms, 2 h:m:s, 3 h:m, 4 h, 5 m:s.ms, 6 m:s, 7 m, 8 s.ms,
  // 9 s, 10 .ms), a blank between them. 0x12 is the form of profiles and dialogs. A value outside the
  // years 1 to 9999 shows every digit as '?' ("????-??-?? ??:??:??").
  const char* AsString(UINT code) const;
  // Year-first text ("2007-07-06 12:30:15.250", "2007/7/6", "12:30:15"); 1 on success, 0 with the value
  // unchanged.
  int FromString(const char* text);

  // How close two times are that compare equal, in seconds.
  static constexpr double kEqualWithin = 0.0001;
  // Equal within kEqualWithin; the order operators compare exactly.
  int operator==(CSDateTime other) const;
  int operator!=(CSDateTime other) const;
  int operator<(CSDateTime other) const { return m_value < other.m_value; }
  int operator<=(CSDateTime other) const { return m_value <= other.m_value; }
  int operator>=(CSDateTime other) const { return m_value >= other.m_value; }
  int operator>(CSDateTime other) const { return m_value > other.m_value; }

  operator SYSTEMTIME() const;

  const CSDateTime& operator+=(const CSTimeSpan& span);
  const CSDateTime& operator-=(const CSTimeSpan& span);
  CSDateTime operator+(const CSTimeSpan& span) const;
  CSDateTime operator-(const CSTimeSpan& span) const;
  CSTimeSpan operator-(const CSDateTime& other) const;

 private:
  friend CArchive& operator>>(CArchive& ar, CSDateTime& time);
  double m_value;
};

int IsLeapYear(UINT year);
UINT DaysInMonth(UINT year, UINT month);

CArchive& operator<<(CArchive& ar, CSDateTime time);
CArchive& operator>>(CArchive& ar, CSDateTime& time);

class CSTimeSpan {
 public:
  CSTimeSpan() : m_value(0.0) {}
  CSTimeSpan(const CSTimeSpan& other) = default;
  CSTimeSpan(double seconds) : m_value(seconds) {}
  // The parts may lie outside their usual ranges and may be negative.
  CSTimeSpan(LONG days, int hours, int minutes, int seconds, int milliseconds);

  LONG GetDays() const;
  int GetHours() const;
  LONG GetTotalHours() const;
  int GetMinutes() const;
  LONG GetTotalMinutes() const;
  int GetSeconds() const;
  LONG GetTotalSeconds() const;
  // For a negative span this counts up from the next lower whole second (-0.25 s gives 750).
  int GetMilliSeconds() const;

  operator double() const { return m_value; }

  // Forms 0 to 14: 0 d:hh:mm:ss.mmm ... 14 .mmm (see the implementation's table); only the first field
  // carries the sign.
  const char* AsString(UINT form) const;
  // "[-][[[d:]h:]m:]s[.ms]"; an empty text is a zero span. 1 on success, 0 with the span unchanged.
  int FromString(const char* text);

  const CSTimeSpan& operator=(const CSTimeSpan& other) {
    m_value = other.m_value;
    return *this;
  }
  const CSTimeSpan operator+(const CSTimeSpan& other) const { return CSTimeSpan(m_value + other.m_value); }
  const CSTimeSpan operator-(const CSTimeSpan& other) const { return CSTimeSpan(m_value - other.m_value); }
  const CSTimeSpan& operator+=(const CSTimeSpan& other) {
    m_value += other.m_value;
    return *this;
  }
  const CSTimeSpan& operator-=(const CSTimeSpan& other) {
    m_value -= other.m_value;
    return *this;
  }

  // Equal when less than CSDateTime::kEqualWithin apart (strictly, unlike date-times); the order operators
  // are exact.
  int operator==(const CSTimeSpan& other) const;
  int operator!=(const CSTimeSpan& other) const;
  int operator<(const CSTimeSpan& other) const { return m_value < other.m_value; }
  int operator<=(const CSTimeSpan& other) const { return m_value <= other.m_value; }
  int operator>=(const CSTimeSpan& other) const { return m_value >= other.m_value; }
  int operator>(const CSTimeSpan& other) const { return m_value > other.m_value; }

 private:
  double m_value;
};

CArchive& operator<<(CArchive& ar, CSTimeSpan span);
CArchive& operator>>(CArchive& ar, CSTimeSpan& span);

// Dialog data exchange with an edit control: the control shows form 0x12 of a date-time and form 6 of a
// span; text that does not parse shows Commons' message ("Bitte Zeit oder Datum angeben", "Bitte geben sie
// eine Dauer an"), keeps the variable and fails the exchange.
void DDX_Text(CDataExchange* pDX, int nIDC, CSDateTime& value);
void DDX_Text(CDataExchange* pDX, int nIDC, CSTimeSpan& value);
