// The channel mapping an acquisition driver reports: the electrode pairs it records, read out of the record
// the driver fills. The driver is outside the suite, so nothing in its record is trusted: a count above 128
// is taken as 128, and a name that fills its 9 bytes without a terminating zero is cut to 8 characters.
#pragma once

#include "auxio/kvtadd.h"
#include "platform/base/coll_ob.h"

namespace elecmap {

// The mapped pairs in order (an empty electrode 2: no reference); the number of pairs.
int ReadChannelMapping(const _KVTADD_Channel_Mapping& mapping, CStringArray& electrodes1, CStringArray& electrodes2);

}  // namespace elecmap
