#include "auxio/acqdev.h"

#include <cstring>

#include "bedrock/assertion.h"
#include "platform/base/module.h"
#include "platform/base/sync.h"
#include "platform/base/thread.h"
#include "platform/ui/windownumber.h"

namespace {

// Auxio's code for an operation the device's state does not allow (general failure text).
const DWORD kNotAllowed = 1;
// The thread drains at least this often when the driver does not signal.
const DWORD kDrainPeriodMs = 500;

}  // namespace

CAqcDev* CAqcDev::m_pThis = nullptr;

CAqcDev::CAqcDev() { std::memset(&m_Setup, 0, sizeof m_Setup); }

CAqcDev::~CAqcDev() { Close(); }

int CAqcDev::Close() {
  Release();
  return CAddDev::Close();
}

int CAqcDev::RequireRunning() {
  KVT_ASSERT(IsRunning(), "ADDDEV");
  return IsRunning();
}

int CAqcDev::Init(HWND window, WORD samplesPerRecord, WORD baseFrequency, WORD channels,
                  _KVTADD_Channel_Properties* properties, CString* text, WORD value1, WORD value2) {
  KVT_ASSERT(IsOpened(), "ADDDEV");
  KVT_ASSERT(channels <= KVDRV_MAX_CHANNELS, "ADDDEV");
  if (!IsOpened()) return 0;
  if (IsInitialized()) Release();

  std::memset(&m_Setup, 0, sizeof m_Setup);
  m_Setup.hWnd = HandleToULong(window);
  m_Setup.wSamplesPerRecord = samplesPerRecord;
  m_Setup.wBaseFrequency = baseFrequency;
  m_Setup.wChannels = channels;
  m_Setup.wCallerValue1 = value1;
  m_Setup.wCallerValue2 = value2;
  if (channels < 1 || channels > KVDRV_MAX_CHANNELS) {
    m_Setup.wChannels = 0;
    SetError(KVDRV_ERR_CHANNELS);
    return 0;
  }
  if (properties) std::memcpy(m_Setup.Channels, properties, sizeof(_KVTADD_Channel_Properties) * channels);
  if (samplesPerRecord < 1 || samplesPerRecord > KVDRV_MAX_SAMPLES) {
    m_Setup.wSamplesPerRecord = 0;
    SetError(KVDRV_ERR_SAMPLES);
    return 0;
  }
  m_hDataEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  if (!m_hDataEvent) {
    SetError(KVDRV_ERR_EVENT);
    return 0;
  }
  m_Setup.hDataEvent = HandleToULong(m_hDataEvent);
  if (!Send(KVDRV_ACQ_INIT, reinterpret_cast<intptr_t>(&m_Setup))) {
    CloseHandle(m_hDataEvent);
    m_hDataEvent = nullptr;
    return 0;
  }
  if (properties) std::memcpy(properties, m_Setup.Channels, sizeof(_KVTADD_Channel_Properties) * channels);
  if (text) {
    m_Setup.szDriverText[sizeof m_Setup.szDriverText - 1] = '\0';  // the driver's text, bounded by its field
    *text = m_Setup.szDriverText;
  }
  m_bInitialized = 1;
  m_bStimInit = 0;
  return 1;
}

int CAqcDev::Release() {
  if (!IsOpened() || !IsInitialized()) {
    SetActive(0);
    m_bInitialized = 0;
    return 1;
  }
  // Stopped while still initialised: a device that is no longer initialised does not count as running,
  // and its Stop would leave the acquisition thread running on a device about to be released.
  Stop();
  m_bInitialized = 0;
  if (!Send(KVDRV_ACQ_RELEASE, 0)) return 0;  // the data event stays open
  CloseHandle(m_hDataEvent);
  m_hDataEvent = nullptr;
  return 1;
}

int CAqcDev::SetSubSamplingRates(_KVTADD_Subsampling_Rates* rates) {
  if (!rates || !IsOpened() || !IsInitialized() || IsActive()) {
    SetError(kNotAllowed);
    return 0;
  }
  return Send(KVDRV_SUBSAMPLING, reinterpret_cast<intptr_t>(rates));
}

void CAqcDev::EndThread() {
  if (!m_hThread) return;
  // The thread may be using this device until it has ended: wait for it, however long its last drain
  // takes. The signal wakes it at once instead of at its next 500 ms time-out.
  InterlockedExchange(&m_bStopRequest, 1);
  SetEvent(m_hDataEvent);
  WaitForSingleObject(m_hThread, INFINITE);
  CloseHandle(m_hThread);
  m_hThread = nullptr;
}

int CAqcDev::Start() {
  KVT_ASSERT(IsOpened() && IsInitialized(), "ADDDEV");
  if (!IsOpened() || !IsInitialized()) return 0;
  if (IsActive()) Stop();
  EndThread();  // one left idle by a stop the driver refused
  InterlockedExchange(&m_bStopRequest, 0);
  m_hThread = CreateThread(nullptr, 0, &CAqcDev::AdcThreadProc, this, 0, nullptr);
  if (!m_hThread) {
    SetError(KVDRV_ERR_THREAD);
    return 0;
  }
  const int32_t code = Command(KVDRV_ACQ_START, 0);
  if (code != 0) {
    EndThread();
    SetError(static_cast<DWORD>(code));
    return 0;
  }
  m_pThis = this;
  m_StartTime = CSDateTime::GetTickCount();
  SetActive(1);
  return 1;
}

int CAqcDev::Stop() {
  if (!IsRunning()) {
    // A stop the driver refused left the thread idling on this device; the release, the close or the
    // destruction that follows must not leave it behind on the data event, the driver or the object.
    SetActive(0);
    EndThread();
    return 1;
  }
  SetActive(0);
  if (!Send(KVDRV_ACQ_STOP, 0)) return 0;  // the thread keeps running, idle, until the next Stop
  EndThread();
  if (m_pThis == this) m_pThis = nullptr;
  return 1;
}

int CAqcDev::SetMode(WORD mode) {
  if (!RequireRunning()) return 0;
  if (mode < KVDRV_MODE_ACQUISITION || mode > KVDRV_MODE_DEBLOCK) {
    SetError(KVDRV_ERR_MODE);
    return 0;
  }
  return Send(KVDRV_SET_MODE, mode);
}

int CAqcDev::GetMode() {
  if (!RequireRunning()) return 0;
  uint16_t mode = 0;
  if (Command(KVDRV_GET_MODE, reinterpret_cast<intptr_t>(&mode)) != 0) {
    SetError(KVDRV_ERR_GET_MODE);
    return 0;
  }
  return mode;
}

double CAqcDev::GetTrueFrequency(WORD baseFrequency, WORD channels) {
  if (!IsOpened()) {
    SetError(kNotAllowed);
    return 0.0;
  }
  if (channels < 1 || channels > KVDRV_MAX_CHANNELS) {
    SetError(KVDRV_ERR_CHANNELS);
    return 0.0;
  }
  _KVTADD_Frequency_Info info{channels, baseFrequency, 0.0};
  if (!Send(KVDRV_TRUE_FREQUENCY, reinterpret_cast<intptr_t>(&info))) return 0.0;
  return info.dTrueFrequency;
}

CSDateTime CAqcDev::GetTickCount() {
  if (!RequireRunning()) return CSDateTime::GetTickCount();
  uint32_t tick = 0;
  const int32_t code = Command(KVDRV_TICK_COUNT, reinterpret_cast<intptr_t>(&tick));
  if (code != 0) {
    SetError(static_cast<DWORD>(code));
    return CSDateTime::GetTickCount();
  }
  const double frequency = GetTrueFrequency(m_Setup.wBaseFrequency, m_Setup.wChannels);
  if (frequency <= 0.0) return CSDateTime::GetTickCount();
  return m_StartTime + CSTimeSpan(tick / frequency);
}

int CAqcDev::ElecStimInit(_KVTADD_EStimulation_Info* info) {
  if (!RequireRunning()) return 0;
  if (!Send(KVDRV_ESTIM_INIT, reinterpret_cast<intptr_t>(info))) return 0;
  m_bStimInit = 1;
  return 1;
}

int CAqcDev::ElecStimStart(_KVTADD_EStimulation_Info* info) {
  if (!RequireRunning()) return 0;
  if (!m_bStimInit) {
    SetError(kNotAllowed);
    return 0;
  }
  return Send(KVDRV_ESTIM_START, reinterpret_cast<intptr_t>(info));
}

int CAqcDev::ElecStimStop() {
  if (!RequireRunning()) return 0;
  return Send(KVDRV_ESTIM_STOP, 0);
}

int CAqcDev::ETestInit(_KVTADD_Impedance_Values* values) {
  if (!RequireRunning()) return 0;
  m_bImpedanceValid = 0;
  return Send(KVDRV_ETEST_INIT, reinterpret_cast<intptr_t>(values));
}

int CAqcDev::IsAcquisitionNormal() {
  if (!IsRunning()) return 0;
  uint32_t tick = 0;
  if (Command(KVDRV_TICK_COUNT, reinterpret_cast<intptr_t>(&tick)) != 0) return 0;
  return tick != KVDRV_TICK_NOT_NORMAL ? 1 : 0;
}

int CAqcDev::GetChannelMapping(_KVTADD_Channel_Mapping* mapping) {
  mapping->wCount = 0;
  return Send(KVDRV_CHANNEL_MAPPING, reinterpret_cast<intptr_t>(mapping));
}

int CAqcDev::GetChannelMapping(LPCSTR path, _KVTADD_Channel_Mapping* mapping) {
  KVDRVPROC entry = nullptr;
  HMODULE library = LoadDriver(path, &entry);
  if (!library) return 0;
  mapping->wCount = 0;
  const int32_t code = entry(KVDRV_CHANNEL_MAPPING, reinterpret_cast<intptr_t>(mapping));
  FreeLibrary(library);
  return code == 0 ? 1 : 0;
}

int CAqcDev::ReadData() {
  if (!IsActive()) {
    SetError(kNotAllowed);
    return 0;
  }
  uint16_t kind = 0;
  if (Command(KVDRV_PENDING_KIND, reinterpret_cast<intptr_t>(&kind)) != 0) {
    SetError(KVDRV_ERR_READ);
    return 0;
  }
  if (kind == KVDRV_PENDING_NONE) return 0;
  if (kind >= KVDRV_PENDING_RECORD && kind <= KVDRV_PENDING_ANNOTATION) {
    const void* record = nullptr;
    if (Command(KVDRV_PENDING_KIND + kind, reinterpret_cast<intptr_t>(&record)) != 0 || !record) {
      SetError(KVDRV_ERR_READ);
      return 0;
    }
    switch (kind) {
      case KVDRV_PENDING_RECORD:
        return OnRecord(static_cast<const _KVTADD_Record*>(record));
      case KVDRV_PENDING_IMPEDANCE:
        return OnImpedance(static_cast<const _KVTADD_Impedance_Values*>(record));
      case KVDRV_PENDING_STATUS:
        return OnStatus(static_cast<const _KVTADD_Status_Values*>(record));
      default:
        return OnAnnotation(static_cast<const _KVTADD_Annotation*>(record));
    }
  }
  switch (kind) {
    case KVDRV_PENDING_ETEST_ON:
      return OnETestOn();
    case KVDRV_PENDING_ETEST_OFF:
      return OnETestOff();
    case KVDRV_PENDING_DEBLOCK_OFF:
      return OnDeblockOff();
    default:
      SetError(KVDRV_ERR_READ);
      return 0;
  }
}

DWORD CAqcDev::AdcThreadProc(LPVOID parameter) {
  CAqcDev* device = static_cast<CAqcDev*>(parameter);
  while (InterlockedCompareExchange(&device->m_bStopRequest, 0, 0) == 0) {
    const DWORD waited = WaitForSingleObject(device->m_hDataEvent, kDrainPeriodMs);
    if (waited == WAIT_FAILED) continue;
    // A device that is being stopped is not drained: its ReadData would record error 1 over the owner's.
    if (InterlockedCompareExchange(&device->m_bStopRequest, 0, 0) != 0 || !device->IsActive()) continue;
    while (device->IsActive() && device->ReadData()) {
    }
  }
  InterlockedExchange(&device->m_bStopRequest, 0);
  return 0;
}
