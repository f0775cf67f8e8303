// The resource search of the framework's loaders (app.h) as the resource registry and the module scopes
// use it.
#pragma once

#include "platform/base/types.h"

namespace platform::ui {

// Pins the search to the resource module (CResourceModuleScope) or frees it; returns the previous state.
bool PinResourceSearch(bool pinned);
// Reports the string ids that the module shares with the other modules of the unpinned search, when the
// module takes part in it; called when a module joins the chain and when a module's tables are registered
// (a library may join before its tables are in, the program's tables come in after every library's).
void ReportSharedStringIds(HINSTANCE module);

}  // namespace platform::ui
