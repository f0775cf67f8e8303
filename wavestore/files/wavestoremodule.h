// Wavestore's module: its instance handle and its own strings.
//
// Wavestore loads its texts and templates from its own resources only.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/types.h"

// Wavestore's module handle, stored when the library is first attached to the process.
HINSTANCE WavestoreGetLibInstance();
// Readies Wavestore's part in the class registry and resource search when the library is attached; 1 on
// success.
int _WavestoreInitModule();
// A text of Wavestore's string table (cut to 2,047 characters); empty when the id has none.
CString WavestoreLoadString(UINT id);

// Shows the fatal error box (no owner, OK only) and ends the process with exit code 3, as the assertion
// dialog does. Text: "<message> \n<Um> <file> <line>", or "<file> <line>" without a message; caption
// "Capturon32 - Interner Fehler". Never returns.
[[noreturn]] void SetErrorCondition(LPCSTR sourceFile, int line, LPCSTR message);
