// Waiting in real time for a moment of the platform's clock (systime.h), for the threads of the platform
// that wait for a time-out on a condition variable, poll or the like.
#pragma once

#include <chrono>

#include "platform/base/types.h"

namespace platform {

// Nanoseconds of the platform's monotonic clock (CurrentClock().MonotonicNanoseconds()).
ULONGLONG ClockNanoseconds();

// How much real time a thread may wait for something due `nanoseconds` from now on the platform's clock:
// all of it under the system's clock. A test clock jumps when the test advances it, without telling the
// threads that wait, so under one a thread looks at the clock again after 20 ms of real time at the latest.
std::chrono::nanoseconds RealWait(ULONGLONG nanoseconds);

// WaitForSingleObject with the time-out measured on the platform's clock: `milliseconds` of it (so a test that
// advances its clock ends the wait). WAIT_OBJECT_0, WAIT_ABANDONED, WAIT_TIMEOUT, or WAIT_FAILED at once for a
// handle that cannot be waited for.
DWORD WaitOnClock(HANDLE object, ULONGLONG milliseconds);

}  // namespace platform
