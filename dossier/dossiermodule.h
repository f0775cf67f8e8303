// Dossier's module: its handle, with which it loads its own strings and dialog.
#pragma once

#include "platform/base/types.h"

HINSTANCE DossierGetInstance();
// Loads one of Dossier's strings into the buffer (cut to size-1 characters); 0 when there is none.
int DossierLoadString(UINT id, char* buffer, int size);
