// The private message by which other parts of the suite close an open Workbench dialog from outside; each
// dialog that handles it says with which result it ends.
#pragma once

#include "platform/ui/windowdefs.h"

constexpr UINT WM_KVT_CLOSEDIALOG = WM_USER + 197;
