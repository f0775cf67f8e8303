// Recordings served by an outside signal-file server (comsigserver.h): the conversions between the
// suite's times and the server's OLE dates, and the rule that turns a server's HRESULT into an error code.
//
// OLE dates count days since 1899-12-30 00:00; before that day the integer part is negative while the
// fraction still counts forward from midnight (-1.25 is 1899-12-29 06:00). Calendar dates convert for the
// years 100 to 9999; a date part outside them converts as day 0 (from the suite) or leaves year, month and
// day 0 (from the server), and the time of day is kept.
#pragma once

#include "commons/datetime.h"
#include "platform/base/oleauto.h"

// The day of `time` (its time of day ignored) plus the time of day with its milliseconds. A day the
// calendar conversion refuses counts as day 0. Always 1.
int SystemTimeToVariantTimeMs(double* date, SYSTEMTIME time);
// The same for a suite time; the default (never set) time goes out as day 0 at its time of day. Always 1.
int CSDateTimeToVariantTime(double* date, CSDateTime time);
// The date rounded to whole milliseconds, as calendar parts. The time of day never carries into the next
// second or day: milliseconds are at most 999. A day the calendar conversion refuses leaves year, month
// and day 0. Always 1.
int VariantTimeToSystemTimeMs(SYSTEMTIME* time, double date);
// The date as a suite time; a date whose day the calendar conversion refuses gives the default time.
// Always 1.
int VariantTimeToCSDateTime(CSDateTime* time, double date);

// The error code a server's HRESULT carries: its low 16 bits when it is a failure of the Win32 facility,
// otherwise 0 (no code).
LONG SigServerErrorCode(HRESULT hr);
