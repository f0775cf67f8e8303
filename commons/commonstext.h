// Texts of Commons' own string table, for the units of this library.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/types.h"

namespace commons {

// The string with this id from Commons' resources; empty when there is none.
CString LoadText(UINT id);

}  // namespace commons
