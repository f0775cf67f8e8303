// The private message by which other parts of the suite close an open Workbench dialog from outside; a
// dialog that handles it ends with IDIGNORE (5).
#pragma once

#include "platform/ui/windowdefs.h"

constexpr UINT WM_KVT_CLOSEDIALOG = WM_USER + 197;
