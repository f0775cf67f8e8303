// The duration of an event as the event dialog shows it beside the event's times, and its tips on the page:
// empty for an instant (equal begin and end times); otherwise, for the whole seconds s of the span between
// the times, hours when s > 1799 ("00:30:00.000"), minutes with " min" when s > 59 ("01:00.000 min"), else
// seconds with " sec" ("59.500 sec").
#pragma once

#include "platform/base/cstring.h"

class CStatusItem;

CString EventDurationText(const CStatusItem& item);
