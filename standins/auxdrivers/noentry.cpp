// A library that is not a driver of the suite: it has no KvDrvProc.
#include "drivercommon.h"

namespace {

simdriver::LoadMark g_mark("simnoentry");

}  // namespace

SIM_DRIVER_EXPORT int32_t DriverProc(int32_t, intptr_t) { return 0; }
