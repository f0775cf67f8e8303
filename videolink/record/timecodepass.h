// The worker common to the time-code generators: one pass at once, then one at second 30 of each minute of
// the acquisition device's clock, until the stop event is set.
//
// After a pass at second s the worker waits (30 - s) seconds, or (90 - s) seconds when that is not above 0.
// The wait runs on the platform's clock: a one-shot multimedia timer sets a second event when the time is
// due, and the worker waits for whichever of the two events comes first.
#pragma once

#include <functional>

#include "commons/datetime.h"
#include "platform/base/syncobjects.h"
#include "platform/ui/app.h"

class CAqcDev;

namespace timecode {

// Runs passes until `stop` is set; each pass reads the device clock once and hands that time to `pass`.
void RunPasses(CEvent& stop, CAqcDev* device, const std::function<void(const CSDateTime&)>& pass);

// Starts a worker at time-critical priority with an 8192-byte stack; the caller owns the thread object
// (auto-delete off). Null when the thread cannot be created.
CWinThread* StartWorker(AFX_THREADPROC proc, void* parameter);

// Sets `stop`, waits without time-out for the worker to end and deletes it.
void StopWorker(CEvent& stop, CWinThread*& worker);

}  // namespace timecode
