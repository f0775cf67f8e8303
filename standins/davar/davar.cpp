// The outside event exporter's stand-in. Built twice: with "ExportEvent" (the library the recorder finds
// beside the suite) and without it (a library that lacks the entry point).
#include "standins/davar/davar.h"

#include "wavestore/model/stsitm.h"

namespace {
std::vector<DaVarEvent> g_events;
}  // namespace

extern "C" {

#ifndef DAVAR_WITHOUT_EXPORT
// The event belongs to the caller; only what it holds now is kept.
void ExportEvent(CStatusItem* event) {
  if (!event) return;
  g_events.push_back(DaVarEvent{event->GetBeginSample(), event->GetEndSample(), event->GetName().GetString()});
}
#endif

const std::vector<DaVarEvent>* DaVarEvents() { return &g_events; }

}  // extern "C"
