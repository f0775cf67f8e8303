/*
 * Carries out Windows-style restart and shutdown-privilege calls through one replaceable
 * PowerService. Both shutdown calls narrow their arguments to an immediate restart of this
 * computer, then meet in RequestRestart, which turns the service's Win32 code into a BOOL and last
 * error. The privilege calls hand out one fixed LUID and answer an enable request by asking the
 * same service whether a restart is allowed. Nothing is recorded on the token, so a restart
 * doesn't depend on an earlier AdjustTokenPrivileges; the service decides again when asked.
 */
#include "platform/base/power.h"

#include <systemd/sd-bus.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include "platform/base/encoding.h"
#include "platform/base/lasterror.h"
#include "platform/base/sync.h"
#include "platform/base/sysinfo.h"

namespace {

constexpr char kLoginManager[] = "org.freedesktop.login1";
constexpr char kLoginPath[] = "/org/freedesktop/login1";
constexpr char kManagerInterface[] = "org.freedesktop.login1.Manager";
// The value the system gives the shutdown privilege.
constexpr DWORD kShutdownPrivilege = 19;

// The login manager of systemd on the system bus.
class LoginManagerPower : public platform::PowerService {
 public:
  bool MayRestart() override {
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) return false;
    sd_bus_message* reply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    bool may = false;
    if (sd_bus_call_method(bus, kLoginManager, kLoginPath, kManagerInterface, "CanReboot", &error, &reply, "") >= 0) {
      // `answer` points into `reply`, so it must be compared before the message is released below.
      const char* answer = nullptr;
      // "challenge" means a password would be asked: not without asking.
      if (sd_bus_message_read(reply, "s", &answer) >= 0 && answer) may = std::strcmp(answer, "yes") == 0;
    }
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    sd_bus_flush_close_unref(bus);
    return may;
  }
  DWORD Restart() override {
    sd_bus* bus = nullptr;
    if (sd_bus_open_system(&bus) < 0) return ERROR_NOT_READY;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    // Not interactive: the policy decides without asking for a password.
    int rc = sd_bus_call_method(bus, kLoginManager, kLoginPath, kManagerInterface, "Reboot", &error, nullptr, "b", 0);
    DWORD result = ERROR_SUCCESS;
    // sd-bus returns a negative errno, hence -rc. Both refusals by policy are recognised by D-Bus
    // error name and reported as one code, so this must run before the error is freed.
    if (rc < 0) result = sd_bus_error_has_name(&error, SD_BUS_ERROR_ACCESS_DENIED) ||
                                 sd_bus_error_has_name(&error, "org.freedesktop.DBus.Error.InteractiveAuthorizationRequired")
                             ? ERROR_ACCESS_DENIED
                             : platform::Win32ErrorFromErrno(-rc);
    sd_bus_error_free(&error);
    sd_bus_flush_close_unref(bus);
    return result;
  }
};

// Null means the system's service. The pointer isn't owned, so a replacement must outlive its use
// here.
std::atomic<platform::PowerService*> g_powerService{nullptr};

BOOL FailPower(DWORD code) {
  SetLastError(code);
  return FALSE;
}

bool IsThisComputerName(LPCSTR name) {
  if (!name || !*name) return true;
  std::string given(name);
  // Accepts the UNC spelling too: "\\PC" is compared as "PC".
  if (given.rfind("\\\\", 0) == 0) given = given.substr(2);
  return platform::CompareUpper1252(given, platform::CurrentSystemInfo().ComputerName()) == 0;
}

BOOL RequestRestart() {
  DWORD rc = platform::CurrentPowerService().Restart();
  if (rc != ERROR_SUCCESS) return FailPower(rc);
  return TRUE;
}

}  // namespace

namespace platform {

void SetPowerService(PowerService* service) { g_powerService.store(service); }

PowerService& CurrentPowerService() {
  static LoginManagerPower system;
  PowerService* service = g_powerService.load();
  return service ? *service : system;
}

}  // namespace platform

BOOL ExitWindowsEx(UINT flags, DWORD) {
  // The force bits are masked out and the rest must be exactly EWX_REBOOT: 0x6 (reboot and force)
  // leaves 0x2 and passes, while 0x3 (reboot and shutdown) and 0 (log off) are refused.
  if ((flags & ~(EWX_FORCE | EWX_FORCEIFHUNG)) != EWX_REBOOT) return FailPower(ERROR_NOT_SUPPORTED);
  return RequestRestart();
}

BOOL InitiateSystemShutdown(LPSTR machineName, LPSTR message, DWORD timeout, BOOL forceAppsClosed,
                            BOOL rebootAfterShutdown) {
  return InitiateSystemShutdownEx(machineName, message, timeout, forceAppsClosed, rebootAfterShutdown, 0);
}

BOOL InitiateSystemShutdownEx(LPSTR machineName, LPSTR, DWORD timeout, BOOL, BOOL rebootAfterShutdown, DWORD) {
  if (!IsThisComputerName(machineName)) return FailPower(ERROR_BAD_NETPATH);
  if (timeout != 0 || !rebootAfterShutdown) return FailPower(ERROR_NOT_SUPPORTED);
  return RequestRestart();
}

BOOL LookupPrivilegeValue(LPCSTR systemName, LPCSTR name, PLUID luid) {
  if (!luid || !name) return FailPower(ERROR_INVALID_PARAMETER);
  if (!IsThisComputerName(systemName)) return FailPower(ERROR_BAD_NETPATH);
  if (platform::CompareUpper1252(name, SE_SHUTDOWN_NAME) != 0) return FailPower(ERROR_NO_SUCH_PRIVILEGE);
  *luid = LUID{kShutdownPrivilege, 0};
  return TRUE;
}

BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAllPrivileges, PTOKEN_PRIVILEGES newState, DWORD bufferLength,
                           PTOKEN_PRIVILEGES previousState, PDWORD returnLength) {
  if (!platform::ObjectFromHandle(token)) return FALSE;
  if (!disableAllPrivileges && !newState) return FailPower(ERROR_INVALID_PARAMETER);
  if (previousState) {
    // No privilege was enabled before: an empty list.
    if (bufferLength < sizeof(DWORD)) {
      // An empty list needs only its count, so the size reported is that of one DWORD, not of a
      // whole TOKEN_PRIVILEGES.
      if (returnLength) *returnLength = sizeof(DWORD);
      return FailPower(ERROR_INSUFFICIENT_BUFFER);
    }
    previousState->PrivilegeCount = 0;
    if (returnLength) *returnLength = sizeof(DWORD);
  }
  bool allAssigned = true;
  if (!disableAllPrivileges) {
    for (DWORD i = 0; i < newState->PrivilegeCount; ++i) {
      const LUID_AND_ATTRIBUTES& p = newState->Privileges[i];
      // Entries that don't enable anything are skipped and count as assigned.
      if (!(p.Attributes & SE_PRIVILEGE_ENABLED)) continue;
      // The service is asked only for the LUID {19, 0} that LookupPrivilegeValue gives; another
      // LUID fails without a bus call.
      if (p.Luid.LowPart != kShutdownPrivilege || p.Luid.HighPart != 0 || !platform::CurrentPowerService().MayRestart())
        allAssigned = false;
    }
  }
  // Set on success too: the call returns TRUE either way, so the last error alone tells the caller
  // whether the privilege was granted.
  SetLastError(allAssigned ? ERROR_SUCCESS : ERROR_NOT_ALL_ASSIGNED);
  return TRUE;
}
