/*
 * Turns device operations into numbered messages to the entry function of a driver library loaded
 * at run time, and its zero-for-success results into BOOL. Open has to come first, because it sets
 * the library handle and the entry that Send calls through; Initialize then sets the active flag
 * that the capture calls assert. Failed loads and failed record queries leave a code in
 * m_lastError, which GetLastError turns into text through the string table.
 */
#include "videolink/record/dvrecdev.h"

#include "bedrock/assertion.h"
#include "platform/base/module.h"
#include "videolink/player/videolinkmodule.h"
#include "videolink/record/ctlprofile.h"

namespace {

constexpr const char* kDvRecDevUnit = "DvRecDev";
constexpr const char* kSettingsFile = "DvControl.Ini";
constexpr const char* kSection = "DV Recording Device";
constexpr const char* kNameKey = "DV Recording Device Name";
constexpr const char* kDllKey = "DV Recording Device DLL";

// The string of each code 1 to 42; several codes share a text.
constexpr UINT kErrorStrings[DVERR_LAST + 1] = {
    0,     22089, 22077, 22083, 22079, 22100, 22080, 22098, 22073, 22081, 22078, 22097, 22087, 22070, 22075,
    22072, 22071, 22082, 22076, 22093, 22092, 22084, 22088, 22090, 22220, 22099, 22085, 22101, 22094, 22086,
    22073, 22087, 22070, 22084, 22088, 22090, 22099, 22091, 22096, 22085, 22101, 22074, 22095};

void ReadSetting(const char* key, const char* defaultValue, CString& value) {
  ctlprofile::Read(kSettingsFile, kSection, key, defaultValue, value);
}

void WriteSetting(const char* key, const char* value) { ctlprofile::Write(kSettingsFile, kSection, key, value); }

}  // namespace

// The range check keeps the code a valid index into the 43 entries; entry 0 only fills the place
// of "no error". Code 5, for example, loads string 22100, and codes 8 and 30 both load 22073.
void GetRecordingErrorText(int code, CString& text) {
  if (code < 1 || code > DVERR_LAST) {
    text.Empty();
    return;
  }
  text = VideolinkLoadString(kErrorStrings[code]);
}

CDvRecordingDevice::CDvRecordingDevice() = default;

// Handle and entry are copied as plain values without another LoadLibrary, so closing one copy
// leaves the others with pointers they must not use.
CDvRecordingDevice::CDvRecordingDevice(const CDvRecordingDevice& other) = default;

CDvRecordingDevice& CDvRecordingDevice::operator=(const CDvRecordingDevice& other) = default;

CDvRecordingDevice::~CDvRecordingDevice() { KVT_ASSERT(m_library == nullptr, kDvRecDevUnit); }

// Without an entry the result is -1, which callers see as a driver failure because they test only
// for 0.
int32_t CDvRecordingDevice::Send(uint32_t message, void* param1, void* param2) {
  if (!m_entry) {
    KVT_ASSERT(false, kDvRecDevUnit);
    return -1;
  }
  return m_entry(message, param1, param2);
}

BOOL CDvRecordingDevice::Open(const char* path) {
  KVT_ASSERT(m_library == nullptr, kDvRecDevUnit);
  // Going on would overwrite the only handle to the loaded library; the last error code stays as
  // it was.
  if (m_library) return FALSE;
  CString dllPath;
  if (path)
    dllPath = path;
  else
    LoadDllName(dllPath);
  // Loaded by its full path: the process's current folder is shared by every thread and is not where a
  // library's dependencies are looked up here.
  HMODULE library = dllPath.IsEmpty() ? nullptr : LoadLibrary(dllPath);
  if (!library) {
    SetLastError(DVERR_NO_DEVICE);
    return FALSE;
  }
  // Stored before the checks below, since Send and FreeDvLibrary work on the members.
  m_library = library;
  m_driverPath = dllPath;
  m_entry = reinterpret_cast<DVDRVPROC>(GetProcAddress(library, DVDRV_ENTRY_NAME));
  if (!m_entry) {
    FreeDvLibrary();
    SetLastError(DVERR_NO_ENTRY);
    return FALSE;
  }
  if (Send(DVDRV_LOAD) != 0) {
    FreeDvLibrary();
    SetLastError(DVERR_LOAD_REFUSED);
    return FALSE;
  }
  tagDVAPIVERSIONSTRUCT version{};
  // ApiVersion has already stored its error code. Message 11 has to go out while the library is
  // still loaded.
  if (!ApiVersion(&version)) {
    Send(DVDRV_FREE);
    FreeDvLibrary();
    return FALSE;
  }
  // Equality is required, so a driver reporting 4 is refused just like one reporting 2.
  if (version.wVersion != DVDRV_API_VERSION) {
    Send(DVDRV_FREE);
    FreeDvLibrary();
    SetLastError(DVERR_WRONG_VERSION);
    return FALSE;
  }
  return TRUE;
}

BOOL CDvRecordingDevice::Close() {
  if (!m_library) return TRUE;
  // The result is kept for the caller, but the library is freed even when the driver reports a
  // failure.
  const int32_t result = Send(DVDRV_FREE);
  FreeDvLibrary();
  return result == 0;
}

// Clearing the entry together with the handle makes a later Send stop at its null check instead of
// jumping into unloaded code. The driver path is kept.
void CDvRecordingDevice::FreeDvLibrary() {
  KVT_ASSERT(m_library != nullptr, kDvRecDevUnit);
  if (m_library) FreeLibrary(m_library);
  m_library = nullptr;
  m_entry = nullptr;
}

BOOL CDvRecordingDevice::ApiVersion(tagDVAPIVERSIONSTRUCT* version) {
  KVT_ASSERT(m_library != nullptr && version != nullptr, kDvRecDevUnit);
  if (!version || !m_entry) {
    SetLastError(DVERR_NO_VERSION);
    return FALSE;
  }
  version->wSize = sizeof(tagDVAPIVERSIONSTRUCT);
  if (Send(DVDRV_GETAPIVERSION, version) != 0) {
    SetLastError(DVERR_NO_VERSION);
    return FALSE;
  }
  return TRUE;
}

BOOL CDvRecordingDevice::Info(DVDEVINFOSTRUCT* info) {
  KVT_ASSERT(m_library != nullptr && info != nullptr, kDvRecDevUnit);
  if (!info || !m_entry) {
    SetLastError(DVERR_NO_INFO);
    return FALSE;
  }
  info->wSize = sizeof(DVDEVINFOSTRUCT);
  if (Send(DVDRV_GETINFO, info) != 0) {
    SetLastError(DVERR_NO_INFO);
    return FALSE;
  }
  constexpr WORD kAllKinds = DVDEV_MPEG1 | DVDEV_MPEG2 | DVDEV_MPEG4;
  // The mask is 7: flags 0x0007 are refused, while 0x0003 (MPEG-1 and MPEG-2) pass.
  if ((info->wFlags & kAllKinds) == kAllKinds) {
    KVT_ASSERT(false, kDvRecDevUnit);
    SetLastError(DVERR_NO_INFO);
    return FALSE;
  }
  return TRUE;
}

BOOL CDvRecordingDevice::Configure(HWND parent) {
  KVT_ASSERT(m_library != nullptr, kDvRecDevUnit);
  return Send(DVDRV_CONFIGURE, parent) == 0;
}

BOOL CDvRecordingDevice::Initialize() {
  KVT_ASSERT(m_library != nullptr && !m_active, kDvRecDevUnit);
  if (Send(DVDRV_INIT) != 0) return FALSE;
  m_active = 1;
  return TRUE;
}

// When the driver refuses, the device stays marked active, so the call can be repeated.
BOOL CDvRecordingDevice::Uninitialize() {
  KVT_ASSERT(m_library != nullptr && m_active, kDvRecDevUnit);
  if (Send(DVDRV_UNINIT) != 0) return FALSE;
  m_active = 0;
  return TRUE;
}

// The message number travels as a pointer-sized value in param2; it is not an address to read
// from.
BOOL CDvRecordingDevice::StartCapture(HWND window, UINT message) {
  KVT_ASSERT(m_active, kDvRecDevUnit);
  return Send(DVDRV_BEGINCAPTURE, window, reinterpret_cast<void*>(static_cast<uintptr_t>(message))) == 0;
}

BOOL CDvRecordingDevice::StopCapture() {
  KVT_ASSERT(m_active, kDvRecDevUnit);
  return Send(DVDRV_ENDCAPTURE) == 0;
}

// Success with length 0 also gives FALSE, so a caller can read until FALSE. The driver writes the
// data pointer directly, so it counts only after TRUE.
BOOL CDvRecordingDevice::GetReadBuffer(const BYTE** data, int& length) {
  length = 0;
  int local = 0;
  if (Send(DVDRV_GETREADBUFFER, data, &local) != 0 || local == 0) return FALSE;
  length = local;
  return TRUE;
}

BOOL CDvRecordingDevice::ReleaseReadBuffer() { return Send(DVDRV_RELEASEREADBUFFER) == 0; }

// The local keeps a value written by a failing driver away from the caller.
BOOL CDvRecordingDevice::GetCurrentFrameIndex(int& frame) {
  frame = 0;
  int local = 0;
  if (Send(DVDRV_GETFRAMEINDEX, &local) != 0) return FALSE;
  frame = local;
  return TRUE;
}

// The rate is not preset here, so after FALSE it must not be used.
BOOL CDvRecordingDevice::GetCaptureFrameRate(double& rate) {
  KVT_ASSERT(m_library != nullptr, kDvRecDevUnit);
  return Send(DVDRV_GETFRAMERATE, &rate) == 0;
}

// The "3" is a literal and has to change together with DVDRV_API_VERSION.
void CDvRecordingDevice::GetLastError(CString& text) const {
  GetRecordingErrorText(m_lastError, text);
  // The table's text is not used as a format: only its one "%d" is filled in.
  if (m_lastError == DVERR_WRONG_VERSION) text.Replace("%d", "3");
}

// Successful operations do not reset the code, so it tells something only right after a failure
// that sets one.
void CDvRecordingDevice::SetLastError(int code) {
  if (code < 0 || code > DVERR_LAST) {
    KVT_ASSERT(false, kDvRecDevUnit);
    return;
  }
  m_lastError = code;
}

void CDvRecordingDevice::LoadDeviceName(CString& name) { ReadSetting(kNameKey, "None", name); }

void CDvRecordingDevice::SaveDeviceName(const char* name) { WriteSetting(kNameKey, name); }

void CDvRecordingDevice::LoadDllName(CString& path) { ReadSetting(kDllKey, "", path); }

void CDvRecordingDevice::SaveDllName(const char* path) { WriteSetting(kDllKey, path); }
