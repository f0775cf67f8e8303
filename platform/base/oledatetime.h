// COleDateTime: an OLE date (days since 1899-12-30, see oleauto.h) with a validity status, for the years
// 100 to 9999 to the second.
#pragma once

#include "platform/base/oleauto.h"

#define AFX_OLE_DATETIME_ERROR (-1)

class COleDateTime {
 public:
  enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

  // 1899-12-30 00:00, valid.
  COleDateTime() : m_dt(0), m_status(valid) {}
  COleDateTime(DATE date) : m_dt(date), m_status(valid) { CheckRange(); }
  COleDateTime(const SYSTEMTIME& time);
  COleDateTime(int year, int month, int day, int hour, int minute, int second) {
    SetDateTime(year, month, day, hour, minute, second);
  }

  // Each returns 0 and makes the value valid, or returns 1 and marks it invalid (the value is then 0).
  // SetDate sets midnight of the day; SetTime the time on 1899-12-30.
  int SetDateTime(int year, int month, int day, int hour, int minute, int second);
  int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
  int SetTime(int hour, int minute, int second) { return SetDateTime(1899, 12, 30, hour, minute, second); }

  DateTimeStatus GetStatus() const { return m_status; }
  void SetStatus(DateTimeStatus status) { m_status = status; }

  // The parts of a valid value; AFX_OLE_DATETIME_ERROR otherwise. GetDayOfWeek counts from 1 for Sunday.
  int GetYear() const;
  int GetMonth() const;
  int GetDay() const;
  int GetHour() const;
  int GetMinute() const;
  int GetSecond() const;
  int GetDayOfWeek() const;
  // False for a value that is not valid.
  bool GetAsSystemTime(SYSTEMTIME& time) const;

  operator DATE() const { return m_dt; }
  const COleDateTime& operator=(DATE date) {
    m_dt = date;
    m_status = valid;
    CheckRange();
    return *this;
  }

  // Comparisons order by the point in time (before the zero date, -1.25 comes before -1.0).
  bool operator==(const COleDateTime& other) const { return m_status == other.m_status && m_dt == other.m_dt; }
  bool operator!=(const COleDateTime& other) const { return !(*this == other); }
  bool operator<(const COleDateTime& other) const { return Linear() < other.Linear(); }
  bool operator>(const COleDateTime& other) const { return other < *this; }
  bool operator<=(const COleDateTime& other) const { return !(other < *this); }
  bool operator>=(const COleDateTime& other) const { return !(*this < other); }

  // Now, in local time.
  static COleDateTime GetCurrentTime();

  DATE m_dt;
  DateTimeStatus m_status;

 private:
  void CheckRange();
  double Linear() const;
  bool Parts(SYSTEMTIME* time) const;
};
