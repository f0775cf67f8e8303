/*
 * Converts between calendar fields, SYSTEMTIME and an OLE DATE, and keeps a status beside the
 * number. Construction and setting from fields go through SetDateTime, while a raw DATE is tested
 * by CheckRange. The field getters read through Parts, which refuses a value whose status is not
 * valid before it converts the number back.
 */
#include "platform/base/oledatetime.h"

#include <cmath>

#include "platform/base/systime.h"

COleDateTime::COleDateTime(const SYSTEMTIME& time) {
  SetDateTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
}

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME t{};
  // The fields become 16-bit WORDs, so they are range-checked first: a month of 65537 would
  // otherwise wrap to 1 and be accepted. Calendar rules are left to SystemTimeToVariantTime.
  bool inRange = year >= 0 && year <= 0xFFFF && month >= 0 && month <= 0xFFFF && day >= 0 && day <= 0xFFFF &&
                 hour >= 0 && minute >= 0 && second >= 0 && hour <= 0xFFFF && minute <= 0xFFFF && second <= 0xFFFF;
  if (inRange) {
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    t.wHour = static_cast<WORD>(hour);
    t.wMinute = static_cast<WORD>(minute);
    t.wSecond = static_cast<WORD>(second);
  }
  if (inRange && SystemTimeToVariantTime(&t, &m_dt)) {
    m_status = valid;
    return 0;
  }
  m_dt = 0;
  m_status = invalid;
  return 1;
}

void COleDateTime::CheckRange() {
  SYSTEMTIME t;
  // Only the status changes here; m_dt keeps the rejected number, unlike a failed SetDateTime,
  // which zeroes it.
  if (!VariantTimeToSystemTime(m_dt, &t)) m_status = invalid;
}

double COleDateTime::Linear() const {
  // The fraction of an OLE date counts forward from midnight even when the day is negative. For
  // -1.25, whole is -1 and the result is -1 - (-0.25) = -0.75, later than -1.0.
  double whole = std::trunc(m_dt);
  return m_dt >= 0 ? m_dt : whole - (m_dt - whole);
}

bool COleDateTime::Parts(SYSTEMTIME* time) const {
  return m_status == valid && VariantTimeToSystemTime(m_dt, time);
}

int COleDateTime::GetYear() const {
  SYSTEMTIME t;
  return Parts(&t) ? t.wYear : AFX_OLE_DATETIME_ERROR;
}
int COleDateTime::GetMonth() const {
  SYSTEMTIME t;
  return Parts(&t) ? t.wMonth : AFX_OLE_DATETIME_ERROR;
}
int COleDateTime::GetDay() const {
  SYSTEMTIME t;
  return Parts(&t) ? t.wDay : AFX_OLE_DATETIME_ERROR;
}
int COleDateTime::GetHour() const {
  SYSTEMTIME t;
  return Parts(&t) ? t.wHour : AFX_OLE_DATETIME_ERROR;
}
int COleDateTime::GetMinute() const {
  SYSTEMTIME t;
  return Parts(&t) ? t.wMinute : AFX_OLE_DATETIME_ERROR;
}
int COleDateTime::GetSecond() const {
  SYSTEMTIME t;
  return Parts(&t) ? t.wSecond : AFX_OLE_DATETIME_ERROR;
}
int COleDateTime::GetDayOfWeek() const {
  SYSTEMTIME t;
  return Parts(&t) ? t.wDayOfWeek + 1 : AFX_OLE_DATETIME_ERROR;
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& time) const { return Parts(&time); }

COleDateTime COleDateTime::GetCurrentTime() {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return COleDateTime(now);
}
