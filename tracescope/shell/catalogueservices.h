#pragma once
// What the services for processing plug-ins and those for review add-ons share: the catalogue's file
// dialogs, whose chosen path goes to the caller as a text of the task allocator, and a file size handed in
// as a number.
#include "platform/base/com.h"

// A size from a plug-in as a 64-bit whole number, cut toward zero; a size beyond what 64 bits hold becomes
// the nearest count they hold, no number 0.
__int64 ServiceFileSize(double size);
// The catalogue's save dialog, its choices kept in the section "TraceScopeServices" of the program ini:
// S_OK with the chosen full path, E_FAIL when it was cancelled (nothing handed out).
HRESULT RunCatalogueSaveDialog(HWND parent, UINT fileType, const char* proposedName, char** path);
// The catalogue's dialog that opens a file of the patient: as RunCatalogueSaveDialog.
HRESULT RunPatientFileOpenDialog(HWND parent, UINT fileType, const char* patientId, char** path);
