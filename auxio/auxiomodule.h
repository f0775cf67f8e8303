// Auxio's module: its instance handle and its own (French) strings.
//
// Auxio loads its texts and templates from its own resources only, whatever module the program has made its
// resource module.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/types.h"

// Auxio's module handle, stored when the library is first attached to the process.
HINSTANCE AuxioGetLibInstance();
// Readies Auxio's part in the class registry when the library is attached; 1 on success. The framework's
// implicit resource search never looks into Auxio.
int _AuxioInitModule();
// A text of Auxio's string table (cut to 2,047 characters); empty when the id has none.
CString AuxioLoadString(UINT id);
