// Text between the suite's code page (Windows-1252) and wide characters (UTF-16), and the description of
// the calling thread's COM error.
#pragma once

#include "platform/base/types.h"

// Converts the text with its terminating zero into at most `capacity` wide characters. S_OK, or E_FAIL
// when the buffer cannot hold it (the buffer's contents are then undefined). Null arguments are failed
// preconditions (reported; E_FAIL).
HRESULT ConvertToWCHAR(LPCSTR text, WCHAR* buffer, UINT capacity);
// The reverse, into at most `capacity` bytes; a character Windows-1252 cannot hold becomes "?", the
// system's default character.
HRESULT ConvertToMBCS(const WCHAR* text, LPSTR buffer, UINT capacity);

// Takes the thread's COM error information (the thread has none afterwards); with `show` non-zero, shows its
// description (cut to 2,047 characters) in an error box without owner and caption. Nothing without one.
void DisplayComError(int show);
