// Texts of BMSI files: the recording date and time, the patient's name.
#pragma once

#include "commons/datetime.h"
#include "platform/base/cstring.h"

namespace bmsi {

// Date "7-Jan-1998" (day, month abbreviation compared without regard to case, year; 1 to 99 mean 1901 to
// 1999) and time "10:05:30" into a date-time. A time that is not of this form counts as 00:00:00. False,
// with the date-time set to its default value, when the date does not parse or a value is out of range.
bool StringToDateTime(const CString& date, const CString& time, CSDateTime& value);

// "Last, First" into its parts: last name before the first comma (trailing blanks removed), first name
// after it (leading blanks removed); without a comma all is the last name.
void SplitNameString(const CString& name, CString& last, CString& first);

}  // namespace bmsi
