// Workbench's module: its instance handle, its place in the framework's resource search and its string
// loader.
#pragma once

#include "platform/base/types.h"

// Workbench's module handle, stored when the library is attached to the process.
HINSTANCE WorkbenchGetLibInstance();
// Puts Workbench into the framework's resource search when the library is attached; non-zero on success.
int _WorkbenchInitModule();
// The text of a string resource, looked for in the program's resources first and then in Workbench's. The
// text stays valid for the next 99 calls on the same thread; a caller that keeps it longer copies it.
const char* KvtLoadString(UINT id);
