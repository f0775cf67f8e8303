// Videolink's module: its instance handle and its own strings.
//
// Videolink never joins the program's resource search: every text, template, tool bar, bitmap and menu of
// the library is loaded from its own module (the wrappers of videolinkbars.h and videolinkdialog.h), so a
// program resource of the same id never hides one of the library's, and the program never finds the
// library's by accident.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/types.h"

// Videolink's module handle, kept from the first attach of the library to the process; null before.
HINSTANCE VideolinkGetLibInstance();
// Readies the library when it is attached; non-zero on success. Only the library's entry calls it.
int VideolinkInitModule();
// A text of Videolink's string table, cut to 2,047 characters; empty when the id has none.
CString VideolinkLoadString(UINT id);
