// The outside event exporter's stand-in ("DaVar.Dll"): records every event that the processor manager
// exports to it during a recording, for the tests that load it.
#pragma once

#include <string>
#include <vector>

#include "platform/base/types.h"

// One exported event as it stood when it arrived.
struct DaVarEvent {
  LONG beginSample;
  LONG endSample;
  std::string name;
};

// The library's export "DaVarEvents": the events received so far, oldest first (built with the exporter only).
typedef const std::vector<DaVarEvent>* (*DaVarEventsFunction)();
