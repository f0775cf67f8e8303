// A second module with resources of its own, for the per-module lookup tests.
#include "platform/ui/window.h"

HINSTANCE OtherResourceModule() { return QmThisModule(); }
