// What every simulated driver does alike: the log of its calls, injected failures, and the commands common
// to every device kind (install, open, close, configure, device information, versions, error text).
#pragma once

#include <cstring>

#include "auxio/kvtadd.h"
#include "simcontrol.h"

#ifndef SIM_API_MAJOR
#define SIM_API_MAJOR KVDRV_INTERFACE_MAJOR
#endif

#define SIM_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace simdriver {

// Marks the library's loading and unloading in the log (one static object per driver).
class LoadMark {
 public:
  explicit LoadMark(const char* driver) : m_driver(driver) { Note(driver, kLoaded, 0); }
  ~LoadMark() { Note(m_driver, kUnloaded, 0); }
  LoadMark(const LoadMark&) = delete;
  LoadMark& operator=(const LoadMark&) = delete;

 private:
  const char* m_driver;
};

// How many bytes of the caller's record a command brings in (kept in the log).
inline size_t InputSize(int32_t command) {
  switch (command) {
    case KVDRV_INSTALL:
    case KVDRV_UNINSTALL:
      return sizeof(_KVTADD_Install_Info);
    case KVDRV_ACQ_INIT:
      return offsetof(_KVTADD_Acquisition_Setup, Channels);
    case KVDRV_PHOTIC_PLAY:
      return sizeof(_KVTADD_Photic_Play);
    case KVDRV_ESTIM_START:
      return sizeof(_KVTADD_EStimulation_Info);
    default:
      return 0;
  }
}

// Logs the call; the injected failure's code, or 0 to go on.
inline int32_t Enter(const char* driver, int32_t command, intptr_t parameter) {
  const size_t size = parameter ? InputSize(command) : 0;
  Note(driver, command, parameter, size ? reinterpret_cast<const void*>(parameter) : nullptr, size);
  return FailureOf(driver, command);
}

// The common commands; sets *handled to false for the others. `opened` is the driver's open state.
inline int32_t CommonCommand(const char* deviceName, uint32_t capabilities, bool* opened, int32_t command,
                             intptr_t parameter, bool* handled) {
  *handled = true;
  switch (command) {
    case KVDRV_INSTALL:
    case KVDRV_UNINSTALL:
      return parameter ? KVDRV_OK : KVDRV_ERR_BAD_INPUT;
    case KVDRV_OPEN:
      if (*opened) return KVDRV_ERR_IN_USE;
      *opened = true;
      return KVDRV_OK;
    case KVDRV_CLOSE:
      *opened = false;
      return KVDRV_OK;
    case KVDRV_CONFIGURE:
      return KVDRV_OK;
    case KVDRV_DEVICE_INFO: {
      auto* info = reinterpret_cast<_KVADD_Device_Info*>(parameter);
      std::memset(info, 0, sizeof *info);
      std::strncpy(reinterpret_cast<char*>(info->DriverData), deviceName, sizeof info->DriverData - 1);
      info->dwCapabilities = capabilities;
      info->fVoltage1 = -3276.8f;
      info->fVoltage2 = 3276.7f;
      info->nAdc1 = -32768;
      info->nAdc2 = 32767;
      return KVDRV_OK;
    }
    case KVDRV_API_VERSION: {
      auto* version = reinterpret_cast<_KVTADD_Version_Info*>(parameter);
      version->wMajor = SIM_API_MAJOR;
      version->wMinor = 2;
      return KVDRV_OK;
    }
    case KVDRV_DRIVER_VERSION: {
      auto* version = reinterpret_cast<_KVTADD_Version_Info*>(parameter);
      version->wMajor = 1;
      version->wMinor = 0;
      return KVDRV_OK;
    }
    case KVDRV_ERROR_TEXT: {
      if (!(capabilities & KVDRV_CAN_TELL_ERROR)) return KVDRV_ERR_NOT_SUPPORTED;
      auto* error = reinterpret_cast<_KVTADD_Error_Text*>(parameter);
      error->dwValue = 0;
      std::strncpy(error->szText, Settings().errorText.c_str(), sizeof error->szText - 1);
      error->szText[sizeof error->szText - 1] = '\0';
      return KVDRV_OK;
    }
    default:
      *handled = false;
      return KVDRV_ERR_NOT_SUPPORTED;
  }
}

}  // namespace simdriver
