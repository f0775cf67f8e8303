#include "wavestore/files/comsigfile.h"

#include <cmath>

namespace {

constexpr double kMsPerDay = 86400000.0;

}  // namespace

int SystemTimeToVariantTimeMs(double* date, SYSTEMTIME time) {
  *date = 0;
  SYSTEMTIME day = time;
  day.wHour = day.wMinute = day.wSecond = day.wMilliseconds = 0;
  double dayValue = 0;
  if (!SystemTimeToVariantTime(&day, &dayValue)) dayValue = 0;
  const double fraction =
      (time.wHour + (time.wMinute + (time.wSecond + time.wMilliseconds / 1000.0) / 60.0) / 60.0) / 24.0;
  // On a linear scale (days before the zero day counted backwards as a whole) the time adds; then back to
  // the OLE form, whose fraction counts forward also before the zero day.
  double linear = dayValue;
  if (linear < 0) {
    const double c = std::ceil(linear);
    linear = c - (linear - c);
  }
  linear += fraction;
  if (linear < 0) {
    const double f = std::floor(linear);
    linear = f + (f - linear);
  }
  *date = linear;
  return 1;
}

int CSDateTimeToVariantTime(double* date, CSDateTime time) {
  *date = 0;
  return SystemTimeToVariantTimeMs(date, static_cast<SYSTEMTIME>(time));
}

int VariantTimeToSystemTimeMs(SYSTEMTIME* time, double date) {
  *time = SYSTEMTIME{};
  if (!std::isfinite(date)) return 1;
  const double rounded = std::floor(date * kMsPerDay + 0.5) / kMsPerDay;
  double whole = 0;
  const double fraction = std::fabs(std::modf(rounded, &whole));
  SYSTEMTIME day{};
  if (VariantTimeToSystemTime(whole, &day)) {
    time->wYear = day.wYear;
    time->wMonth = day.wMonth;
    time->wDay = day.wDay;
    time->wDayOfWeek = day.wDayOfWeek;
  }
  // The time of day in whole milliseconds, split without floating-point steps (an hour computed as
  // 9.999999 would otherwise read 09:59:59.999); it stays within its day.
  double ms = std::floor(fraction * kMsPerDay + 0.5);
  if (ms > kMsPerDay - 1) ms = kMsPerDay - 1;
  const auto total = static_cast<long long>(ms);
  time->wHour = static_cast<WORD>(total / 3600000);
  time->wMinute = static_cast<WORD>(total / 60000 % 60);
  time->wSecond = static_cast<WORD>(total / 1000 % 60);
  time->wMilliseconds = static_cast<WORD>(total % 1000);
  return 1;
}

int VariantTimeToCSDateTime(CSDateTime* time, double date) {
  *time = CSDateTime();
  SYSTEMTIME parts;
  VariantTimeToSystemTimeMs(&parts, date);
  if (parts.wYear == 0) return 1;  // a day the calendar cannot hold: the default time
  time->Set(parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute, parts.wSecond, parts.wMilliseconds);
  return 1;
}

LONG SigServerErrorCode(HRESULT hr) {
  return hr < 0 && HRESULT_FACILITY(hr) == FACILITY_WIN32 ? static_cast<LONG>(hr & 0xFFFF) : 0;
}
