// What a case that logged on to a catalogue, or named one, leaves in its process for the cases after it:
// the catalogue's classes in the mode they took (a catalogue named but not reached puts them in their mode
// without one) and the rights cache in the user root.
#pragma once

#include "archivist/catalog/database/korvantadatabase.h"
#include "archivist/catalog/rights/permissions.h"
#include "platform/base/filesystem.h"

namespace cattest {

// The catalogue's classes as at the process's start, and no rights cache.
inline void ForgetCatalogueState() {
  CPermissions::ResetProcessState();
  CKorvantaDatabase::ResetProcessState();
  DeleteFile(CPermissions::RightsCachePath());
}

}  // namespace cattest
