/*
 * Binds a recorder's driver library at run time and keeps it informed of the acquisition device's
 * time of day. The base class holds the library handle and entry point and passes each request
 * through Send as a numbered message, with 0 for success. The derived class adds a worker whose
 * passes refresh one record and send it. m_bActive follows the starts and stops the driver
 * accepted, while m_pThread tells whether a worker exists; the two differ after a refused stop or
 * a failed worker start.
 */
#include "videolink/record/vcrctrl.h"

#include <cstring>

#include "auxio/acqdev.h"
#include "bedrock/assertion.h"
#include "commons/datetime.h"
#include "videolink/record/ctlprofile.h"
#include "videolink/record/timecodepass.h"

namespace {

constexpr const char* kVcrCtrlUnit = "VcrCtrl";
constexpr const char* kVcrCtrlSettingsFile = "VcrControl.Ini";
constexpr const char* kVcrCtrlSection = "VCR Device Selection";
constexpr const char* kVcrCtrlNameKey = "VCR Time Code Name";
constexpr const char* kVcrCtrlDllKey = "VCR Time Code DLL";

}  // namespace

// ---- CVcrBase -------------------------------------------------------------------------------------------

CVcrBase::~CVcrBase() { KVT_ASSERT(m_hLibrary == nullptr, kVcrCtrlUnit); }

int32_t CVcrBase::Send(int32_t message, void* parameter) {
  KVT_ASSERT(m_pEntry != nullptr, kVcrCtrlUnit);
  // Callers compare the answer with 0, so a missing entry point counts as a failure.
  if (!m_pEntry) return -1;
  return m_pEntry(message, parameter);
}

BOOL CVcrBase::Open(const char* library) {
  KVT_ASSERT(m_hLibrary == nullptr, kVcrCtrlUnit);
  // A second open would lose the library loaded.
  if (m_hLibrary || !library || !*library) return FALSE;
  // Loaded by its full path: a bare name is not looked up along any search path.
  HMODULE module = LoadLibrary(library);
  if (!module) return FALSE;
  auto entry = reinterpret_cast<AVDEVICEDRIVERPROC>(GetProcAddress(module, AVDEV_ENTRY_NAME));
  if (!entry) {
    FreeLibrary(module);
    return FALSE;
  }
  // Both members are set before the first message because Send calls through m_pEntry; a refusal
  // clears them again.
  m_hLibrary = module;
  m_pEntry = entry;
  if (Send(AVDEV_OPEN, nullptr) != 0) {
    FreeLibrary(module);
    m_hLibrary = nullptr;
    m_pEntry = nullptr;
    return FALSE;
  }
  return TRUE;
}

BOOL CVcrBase::Close() {
  KVT_ASSERT(m_hLibrary != nullptr, kVcrCtrlUnit);
  KVT_ASSERT(!IsWorkerRunning(), kVcrCtrlUnit);
  // Freeing the library under a running worker would leave it calling code that is gone.
  if (!m_hLibrary || IsWorkerRunning()) return FALSE;
  // The driver is told while its code is still loaded. If it refuses, the members stay as they are
  // and Close can be called again.
  if (Send(AVDEV_CLOSE, nullptr) != 0) return FALSE;
  if (!FreeLibrary(m_hLibrary)) return FALSE;
  m_pEntry = nullptr;
  m_hLibrary = nullptr;
  m_bActive = FALSE;
  return TRUE;
}

BOOL CVcrBase::Info(tagAVDEVINFO* info) {
  KVT_ASSERT(m_hLibrary != nullptr, kVcrCtrlUnit);
  return m_pEntry && Send(AVDEV_INFO, info) == 0;
}

BOOL CVcrBase::Status(tagAVDEVSTATUS* status) {
  KVT_ASSERT(m_bActive && m_hLibrary != nullptr, kVcrCtrlUnit);
  // The driver has no status to give outside time sync.
  if (!m_bActive) return FALSE;
  return m_pEntry && Send(AVDEV_STATUS, status) == 0;
}

BOOL CVcrBase::Configure(HWND parent) {
  KVT_ASSERT(m_hLibrary != nullptr, kVcrCtrlUnit);
  return m_pEntry && Send(AVDEV_CONFIGURE, parent) == 0;
}

DWORD CVcrBase::SdtTimeToMillisec(const CSDateTime& time) {
  // 13:45:30.250 gives 825 minutes, 49,530 seconds and 49,530,250 ms. The day's largest value,
  // 86,399,999, fits a DWORD.
  return ((time.GetHour() * 60 + time.GetMinute()) * 60 + time.GetSecond()) * 1000 + time.GetMilliSecond();
}

DWORD CVcrBase::CodeUserBits(CSDateTime time) { return SdtTimeToMillisec(time); }

// With a reference of 23:59:50 (86,390,000), user bits of 5,000 are smaller, so the result is
// 00:00:05 on the next day. Equal values stay on the same day.
void CVcrBase::VcrToSdtTime(DWORD userBits, CSDateTime& time) {
  // Earlier in the day than the reference: the day after.
  if (userBits < SdtTimeToMillisec(time)) time += CSTimeSpan(86400.0);
  // 49,530,250 splits into 13, 825 % 60 = 45, 49,530 % 60 = 30 and 250. The % 24 keeps the hour in
  // range for values of a day or more.
  time.SetTime(userBits / 3600000 % 24, userBits / 60000 % 60, userBits / 1000 % 60, userBits % 1000);
}

// ---- CVcrTimeCodeGenerator ------------------------------------------------------------------------------

CVcrTimeCodeGenerator::CVcrTimeCodeGenerator() = default;

// Runs before the base destructor, which checks the library. Both only check, so StopTimeSync and
// Close must have been called already.
CVcrTimeCodeGenerator::~CVcrTimeCodeGenerator() { KVT_ASSERT(m_pThread == nullptr, kVcrCtrlUnit); }

BOOL CVcrTimeCodeGenerator::Open(const char* library) {
  // Only null selects the profile; an empty string goes to the base class, which refuses it.
  if (library) return CVcrBase::Open(library);
  CString name;
  LoadDllName(name);
  return CVcrBase::Open(name);
}

BOOL CVcrTimeCodeGenerator::StartTimeSync(CAqcDev* device, DWORD value) {
  KVT_ASSERT(m_hLibrary != nullptr, kVcrCtrlUnit);
  KVT_ASSERT(device != nullptr, kVcrCtrlUnit);
  KVT_ASSERT(m_pThread == nullptr, kVcrCtrlUnit);
  // Without a device there is no clock to pass on; a second worker would lose the first.
  if (!device || m_pThread || !m_hLibrary) return FALSE;
  m_pDevice = device;
  m_RecInfo.dwUserValue = value;
  m_RecInfo.szText1[0] = '\0';
  m_RecInfo.szText2[0] = '\0';
  // If the driver is still in time sync, only a new worker is needed; the new user value then
  // reaches it with the worker's first message.
  if (!m_bActive && !InitializeDevice()) return FALSE;
  m_StopEvent.ResetEvent();
  m_pThread = timecode::StartWorker(&CVcrTimeCodeGenerator::TimeSyncThread, this);
  return m_pThread != nullptr;
}

BOOL CVcrTimeCodeGenerator::StopTimeSync() {
  KVT_ASSERT(m_bActive, kVcrCtrlUnit);
  KVT_ASSERT(m_pThread != nullptr, kVcrCtrlUnit);
  // The worker ends first, so no time message can follow the stop message. If the driver then
  // refuses, m_bActive stays set and the next StartTimeSync skips the start message.
  timecode::StopWorker(m_StopEvent, m_pThread);
  return FreeDevice();
}

BOOL CVcrTimeCodeGenerator::InitializeDevice() {
  m_RecInfo.dwTimeOfDay = SdtTimeToMillisec(m_pDevice->GetTickCount());
  if (Send(AVDEV_START_TIMESYNC, &m_RecInfo) != 0) return FALSE;
  m_bActive = TRUE;
  return TRUE;
}

BOOL CVcrTimeCodeGenerator::FreeDevice() {
  // The parameter is the number 1 itself, not an address; intptr_t widens it to pointer size.
  if (Send(AVDEV_STOP_TIMESYNC, reinterpret_cast<void*>(static_cast<intptr_t>(1))) != 0) return FALSE;
  m_bActive = FALSE;
  return TRUE;
}

void CVcrTimeCodeGenerator::SetRecData() {
  KVT_ASSERT(m_hLibrary != nullptr, kVcrCtrlUnit);
  // The driver's answer is not looked at: the next pass tells it the time again.
  if (m_pEntry) Send(AVDEV_SET_RECDATA, &m_RecInfo);
}

UINT CVcrTimeCodeGenerator::TimeSyncThread(void* parameter) {
  auto* self = static_cast<CVcrTimeCodeGenerator*>(parameter);
  // Only the time changes from pass to pass. StartTimeSync fills the other fields before the
  // worker exists, so the two threads do not write the record at once.
  timecode::RunPasses(self->m_StopEvent, self->m_pDevice, [self](const CSDateTime& now) {
    self->m_RecInfo.dwTimeOfDay = SdtTimeToMillisec(now);
    self->SetRecData();
  });
  return 0;
}

void CVcrTimeCodeGenerator::LoadDeviceName(CString& name) {
  ctlprofile::Read(kVcrCtrlSettingsFile, kVcrCtrlSection, kVcrCtrlNameKey, "None", name);
}

void CVcrTimeCodeGenerator::LoadDllName(CString& name) {
  ctlprofile::Read(kVcrCtrlSettingsFile, kVcrCtrlSection, kVcrCtrlDllKey, "", name);
}

// Saving does not affect a library already open; the stored path is read when Open is called with
// null.
void CVcrTimeCodeGenerator::SaveDeviceName(const char* name) {
  ctlprofile::Write(kVcrCtrlSettingsFile, kVcrCtrlSection, kVcrCtrlNameKey, name);
}

void CVcrTimeCodeGenerator::SaveDllName(const char* name) {
  ctlprofile::Write(kVcrCtrlSettingsFile, kVcrCtrlSection, kVcrCtrlDllKey, name);
}
