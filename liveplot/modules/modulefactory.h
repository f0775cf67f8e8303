// How the trend program makes a new module of a kind, and copies one: the add/remove dialog adds a graph with
// CreateModule and copies one with CopyModule (then renames the copy, appends it to the workspace's list and
// hands it the recording manager and the workspace name). Loading a workspace file makes its modules by
// class name instead (module.h).
#pragma once

#include "liveplot/modules/module.h"
#include "platform/base/types.h"

// A new module of the kind of the type code (ModuleType, 0 to 7), constructed only (the caller applies
// SetDefaults or settings of its own), in *module; 0. Any other code: null and 1. The caller owns the module.
int CreateModule(CModule** module, UINT type);

// A copy of the source's settings in a new module of its kind (its type code through GetTypeAndSource, the
// module through CreateModule, the settings through its class's CopySettings): the copy calculates anew,
// has no window and is not placed (-1, -1); 0. A source whose type code names another class than its own,
// or names none, gives null and 1.
int CopyModule(CModule& source, CModule** copy);
