// Numbers as the filter editor has always written them: a given count of significant digits in fixed
// notation, trailing zeros dropped, and a whole number keeping its decimal point ("35.", "128."; "0.333").
// Written in the "C" notation whatever the locale. A value that would need an exponent (below 1e-5, or
// with more whole digits than significant ones) is written as "%g" with that many digits instead.
#pragma once

#include "platform/base/cstring.h"

CString GcvtText(double value, int digits);
