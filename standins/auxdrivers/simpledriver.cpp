// The simulated digital input, digital output and photic stimulator: one source, built once per device kind
// (SIM_DIN, SIM_DOUT, SIM_PHOTIC); built with SIM_API_MAJOR 3 it is a driver of an older interface.
#include "drivercommon.h"

namespace {

#if defined(SIM_DIN)
const char kDriver[] = SIM_DRIVER_NAME;
const char kDevice[] = "Simulated digital input";
const int32_t kInit = KVDRV_DIN_INIT, kRelease = KVDRV_DIN_RELEASE, kWork = KVDRV_DIN_READ;
const intptr_t kKindParameter = 0;
#elif defined(SIM_DOUT)
const char kDriver[] = SIM_DRIVER_NAME;
const char kDevice[] = "Simulated digital output";
const int32_t kInit = KVDRV_DOUT_INIT, kRelease = KVDRV_DOUT_RELEASE, kWork = KVDRV_DOUT_WRITE;
const intptr_t kKindParameter = 0;
#elif defined(SIM_PHOTIC)
const char kDriver[] = SIM_DRIVER_NAME;
const char kDevice[] = "Simulated photic stimulator";
const int32_t kInit = KVDRV_PHOTIC_INIT, kRelease = KVDRV_PHOTIC_RELEASE, kWork = KVDRV_PHOTIC_PLAY;
// Init and release of the photic stimulator must carry 1, where the two digital kinds must carry
// 0; KvDrvProc refuses other values.
const intptr_t kKindParameter = 1;
#else
#error "a device kind must be chosen"
#endif

simdriver::LoadMark g_mark(kDriver);
bool g_opened = false;
bool g_initialised = false;

}  // namespace

// A call passes its gates in order: log and injected failure, common commands, open state, init or
// release, and last the work command, which needs an init before it. An unknown command thus gives
// KVDRV_ERR_NOT_CONFIGURED while closed and KVDRV_ERR_NOT_SUPPORTED once open.
SIM_DRIVER_EXPORT int32_t KvDrvProc(int32_t command, intptr_t parameter) {
  if (const int32_t failure = simdriver::Enter(kDriver, command, parameter)) return failure;
  bool handled = false;
  // Capabilities of 0 make CommonCommand refuse KVDRV_ERROR_TEXT as not supported.
  const int32_t common = simdriver::CommonCommand(kDevice, 0, &g_opened, command, parameter, &handled);
  if (handled) return common;
  if (!g_opened) return KVDRV_ERR_NOT_CONFIGURED;
  if (command == kInit || command == kRelease) {
    if (parameter != kKindParameter) return KVDRV_ERR_BAD_INPUT;
    g_initialised = command == kInit;
    return KVDRV_OK;
  }
  if (command != kWork) return KVDRV_ERR_NOT_SUPPORTED;
  if (!g_initialised) return KVDRV_ERR_NOT_CONFIGURED;
#if defined(SIM_DIN)
  *reinterpret_cast<uint16_t*>(parameter) = simdriver::Settings().inputWord;
#elif defined(SIM_PHOTIC)
  const auto* play = reinterpret_cast<const _KVTADD_Photic_Play*>(parameter);
  if (play->wOne != 1 || play->wFrequency == 0) return KVDRV_ERR_BAD_INPUT;
#endif
  // Digital output arrives here with nothing stored: Enter has already logged the parameter, where
  // a test can check it.
  return KVDRV_OK;
}
