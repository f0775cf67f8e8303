// Workbench's module: its place in the framework's resource search, its string loader and the older form of
// context help.
//
// Workbench extends the application framework: when the library loads, its entry initialises it as an
// extension module and joins it to the framework's chain of resource modules, so that its dialogs, menus,
// bitmaps and string tables are found by the framework's loaders after the program's own resources. A
// failure of either step fails the load, and a program linked with Workbench does not start.
#pragma once

#include "platform/base/types.h"

// Workbench's module handle, stored when the library is attached to the process.
HINSTANCE WorkbenchGetLibInstance();
// Puts Workbench into the framework's chain of resource modules (a link the framework owns from then on);
// non-zero on success, 0 when the link could not be made.
int _WorkbenchInitModule();
// The text of a string resource, looked for by the framework's string search: the program's resources
// first, then the chain of extension modules, Workbench among them, in the order they joined. An id that no
// module defines is reported (source name "RcTools") and gives an empty text.
//
// The texts live in a ring of 100 per thread: a returned text stays valid for the next 99 calls on the same
// thread and is overwritten by the 100th; a caller that keeps it longer copies it. Calls on other threads
// never touch it.
const char* KvtLoadString(UINT id);
// Opens the help of a topic the older way: the key "HS_" + topic, or "HS_" + the module's name + "_" +
// topic for topics beginning with "IDD" (in any case), is looked up in the header "HQUILMARA.HH" beside the
// module (null: the program), "HS_DEFAULT_HELP_PAGE" serving when the key is missing, and "HQUILMARA.HLP"
// beside the module is opened at that context (at its contents when the header names neither), owned by
// the active window. A missing header is reported in a message box and nothing else happens.
void ObsoHelpFunction(HINSTANCE module, const char* topic);
