/*
 * Binds one driver library to an object and passes commands to it through a single entry pointer.
 * Open fills the library handle and the entry, and the two are cleared together when opening fails
 * or the device is closed. Instance calls such as Configure go through Send to Command, and a
 * non-zero result code becomes the last error in SetError, which GetShowLastError reads under the
 * same lock. The overloads that take a path load a library, call its entry once and unload it,
 * without touching any object's state.
 */
#include "auxio/adddev.h"

#include "auxio/auxiomodule.h"
#include "bedrock/assertion.h"
#include "platform/base/module.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"
#include "platform/ui/windownumber.h"

namespace {

// Auxio's text ids of the device codes 768 to 807, in code order; 785 has no text of its own.
const UINT kDeviceTexts[] = {4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 22, 21, 20, 28,
                             3,  29, 30, 31, 32, 33, 34, 35, 36, 37, 41, 38, 39, 40, 42, 43, 44, 45, 46, 47};
const UINT kGeneralFailureText = 21;
// TextOfCode checks only that the code lies in 768 to 807 and then indexes with code - 768, so the
// table must hold exactly 40 entries.
static_assert(sizeof kDeviceTexts / sizeof kDeviceTexts[0] == 807 - 768 + 1);

UINT TextOfCode(DWORD code) {
  // Code 784 gives index 16 and text 22, and 787 gives index 19 and text 28; code 3 is outside the
  // range and gets text 21.
  if (code >= 768 && code <= 807) return kDeviceTexts[code - 768];
  return kGeneralFailureText;
}

}  // namespace

CAddDev::CAddDev() = default;

// Closing cannot be left to this destructor: the derived part is already gone, so a virtual Close
// would no longer reach an override.
CAddDev::~CAddDev() { KVT_ASSERT(m_hLibrary == nullptr, "ADDDEV"); }

// On success the caller owns the library and must keep it loaded for as long as it uses the entry.
HMODULE CAddDev::LoadDriver(LPCSTR path, KVDRVPROC* entry, bool* missingEntry) {
  if (missingEntry) *missingEntry = false;
  HMODULE library = LoadLibrary(path);
  if (!library) return nullptr;
  *entry = reinterpret_cast<KVDRVPROC>(GetProcAddress(library, KVDRV_ENTRY_NAME));
  if (!*entry) {
    FreeLibrary(library);
    if (missingEntry) *missingEntry = true;
    return nullptr;
  }
  return library;
}

int32_t CAddDev::Command(int32_t command, intptr_t parameter) { return m_pDrvProc(command, parameter); }

int CAddDev::Open(LPCSTR path) {
  bool missingEntry = false;
  m_hLibrary = LoadDriver(path, &m_pDrvProc, &missingEntry);
  if (!m_hLibrary) {
    // Needed after a load failure, where LoadDriver returns before it writes the entry.
    m_pDrvProc = nullptr;
    SetError(missingEntry ? KVDRV_ERR_NOT_A_DRIVER : KVDRV_ERR_LOAD);
    return 0;
  }
  const int32_t opened = Command(KVDRV_OPEN, 0);
  if (opened != 0) {
    FreeLibrary(m_hLibrary);
    m_hLibrary = nullptr;
    m_pDrvProc = nullptr;
    SetError(static_cast<DWORD>(opened));
    return 0;
  }
  _KVTADD_Version_Info version{};
  if (!GetApiVersion(&version)) return 0;  // stays loaded and open; Close releases it
  if (version.wMajor != KVDRV_INTERFACE_MAJOR) {
    // A driver of another interface is not told to close: its close command may mean something else.
    FreeLibrary(m_hLibrary);
    m_hLibrary = nullptr;
    m_pDrvProc = nullptr;
    SetError(KVDRV_ERR_WRONG_VERSION);
    return 0;
  }
  return 1;
}

int CAddDev::Close() {
  if (!m_hLibrary) return 1;
  // The command goes first because the entry lies in the library's own code and cannot be called
  // once that is unloaded.
  const int32_t closed = Command(KVDRV_CLOSE, 0);
  FreeLibrary(m_hLibrary);
  m_hLibrary = nullptr;
  m_pDrvProc = nullptr;
  if (closed != 0) {
    SetError(static_cast<DWORD>(closed));
    return 0;
  }
  return 1;
}

// Neither a success nor a call without a library changes the last error, which then keeps the code
// of an earlier failure; go by the result first.
int CAddDev::Send(int32_t command, intptr_t parameter) {
  KVT_ASSERT(IsOpened(), "ADDDEV");
  if (!IsOpened()) return 0;
  const int32_t code = Command(command, parameter);
  if (code != 0) {
    SetError(static_cast<DWORD>(code));
    return 0;
  }
  return 1;
}

int CAddDev::InitDevice(int32_t command, intptr_t parameter) {
  if (!Send(command, parameter)) return 0;
  m_bInitialized = 1;
  SetActive(1);
  return 1;
}

int CAddDev::ReleaseDevice(int32_t command, intptr_t parameter) {
  if (!IsRunning()) return 1;
  // The flags fall before the driver answers, so after a refused release the device no longer
  // counts as running and a second call returns 1 without sending anything.
  m_bInitialized = 0;
  SetActive(0);
  return Send(command, parameter);
}

int CAddDev::SendRunning(int32_t command, intptr_t parameter) {
  KVT_ASSERT(IsRunning(), "ADDDEV");
  if (!IsRunning()) return 0;
  return Send(command, parameter);
}

int CAddDev::SendInstall(int32_t command, HWND window, DWORD value) {
  _KVTADD_Install_Info info{HandleToULong(window), value};
  return Send(command, reinterpret_cast<intptr_t>(&info));
}

int CAddDev::Install(HWND window, DWORD value) { return SendInstall(KVDRV_INSTALL, window, value); }

int CAddDev::Uninstall(HWND window, DWORD value) { return SendInstall(KVDRV_UNINSTALL, window, value); }

int CAddDev::SendInstall(LPCSTR path, int32_t command, HWND window, DWORD value) {
  KVDRVPROC entry = nullptr;
  HMODULE library = LoadDriver(path, &entry);
  if (!library) return 0;
  _KVTADD_Install_Info info{HandleToULong(window), value};
  // The driver's code is reduced to 1 or 0 here, so the caller cannot learn why a command was
  // refused.
  const int32_t code = entry(command, reinterpret_cast<intptr_t>(&info));
  FreeLibrary(library);
  return code == 0 ? 1 : 0;
}

int CAddDev::Install(LPCSTR path, HWND window, DWORD value) { return SendInstall(path, KVDRV_INSTALL, window, value); }

int CAddDev::Uninstall(LPCSTR path, HWND window, DWORD value) {
  return SendInstall(path, KVDRV_UNINSTALL, window, value);
}

int CAddDev::GetDeviceInfo(LPCSTR path, _KVADD_Device_Info* info) {
  KVDRVPROC entry = nullptr;
  HMODULE library = LoadDriver(path, &entry);
  if (!library) return 0;
  const int32_t code = entry(KVDRV_DEVICE_INFO, reinterpret_cast<intptr_t>(info));
  FreeLibrary(library);
  return code == 0 ? 1 : 0;
}

int CAddDev::Configure(HWND window) { return Send(KVDRV_CONFIGURE, reinterpret_cast<intptr_t>(window)); }

int CAddDev::GetDeviceInfo(_KVADD_Device_Info* info) {
  return Send(KVDRV_DEVICE_INFO, reinterpret_cast<intptr_t>(info));
}

int CAddDev::GetApiVersion(_KVTADD_Version_Info* info) {
  return Send(KVDRV_API_VERSION, reinterpret_cast<intptr_t>(info));
}

int CAddDev::GetDriverVersion(_KVTADD_Version_Info* info) {
  return Send(KVDRV_DRIVER_VERSION, reinterpret_cast<intptr_t>(info));
}

DWORD CAddDev::GetShowLastError(int show, CString* text) {
  DWORD code;
  CString lastText;
  {
    // The box waits for the user; the acquisition thread must not wait with it.
    std::lock_guard<std::recursive_mutex> guard(m_errorLock.mutex);
    // Code and text are copied under one lock so that they belong together; an error recorded
    // while the box is open changes neither the text handed out nor the code returned.
    code = m_dwLastError;
    lastText = m_strLastError;
  }
  if (show && code != 0) AfxMessageBox(lastText, MB_OK | MB_ICONERROR);
  if (text) *text = lastText;
  return code;
}

void CAddDev::SetError(DWORD code) {
  std::lock_guard<std::recursive_mutex> guard(m_errorLock.mutex);
  m_strLastError.Empty();
  m_dwLastError = code;
  if (code == 0) return;
  if (code != KVDRV_ERR_DRIVER_TEXT) {
    m_strLastError = AuxioLoadString(TextOfCode(code));
    return;
  }
  KVT_ASSERT(IsOpened(), "ADDDEV");
  if (!IsOpened()) return;
  _KVADD_Device_Info info{};
  const bool knowsDevice = GetDeviceInfo(&info) != 0;
  // A failed device query records its own code; the error being recorded is still the driver's own.
  m_dwLastError = code;
  m_strLastError.Empty();
  // The code stays recorded with an empty text when the driver offers none.
  if (!knowsDevice || !(info.dwCapabilities & KVDRV_CAN_TELL_ERROR)) return;
  _KVTADD_Error_Text error{};
  // Command is used instead of Send so that a failure of this query does not replace the code
  // being recorded.
  if (Command(KVDRV_ERROR_TEXT, reinterpret_cast<intptr_t>(&error)) != 0) return;
  error.szText[sizeof error.szText - 1] = '\0';  // the driver's text, bounded by its field
  m_strLastError = error.szText;
}
