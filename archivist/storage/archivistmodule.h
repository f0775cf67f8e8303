// Archivist's module: its instance handle and its own strings.
//
// Archivist takes part in the class registry with its run-time classes but never in the resource search of
// the program: every text, dialog, bar, bitmap and menu of the library is loaded from its own module, so a
// program resource of the same id never hides one of the library's.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/types.h"

// Archivist's module handle, stored at the first attach of the library to the process; null before.
HINSTANCE ArchivistGetLibInstance();
// Readies the library when it is attached; non-zero on success. Only the library's entry calls it.
int ArchivistInitModule();
// A text of Archivist's string table, cut to 2,047 characters; empty when the id has none.
CString ArchivistLoadString(UINT id);
