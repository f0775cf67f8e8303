// Numbers read in the "C" locale.
//
// The suite's files and formulas hold numbers with a decimal point whatever the user's locale says (a
// German desktop writes a decimal comma). These conversions read them so without touching the process's or
// the thread's locale, and may be called from any thread.
#pragma once

namespace platform {

// strtod in the "C" locale: reads the longest prefix of `text` (after leading white space) that is a
// number, and stores where it stopped in *end when end is not null (text itself when nothing was read,
// with 0 returned). A number beyond the range of a double becomes an infinity of its sign; one too small
// becomes 0 or the nearest subnormal.
double StrToDoubleC(const char* text, char** end = nullptr);

}  // namespace platform
