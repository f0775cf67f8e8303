// Restarting the computer, and the shutdown privilege that allows it.
//
// Requests go to a replaceable power service. The system's service asks the login manager of systemd over
// the system bus: its policy decides whether this user may restart the computer, and a restart closes the
// running programs in order. A forced close of programs ("force applications closed") is not offered: it
// could lose other programs' unsaved data, so the flag changes nothing. Shutting down without a restart, a
// delay and a shutdown message are not offered either (ERROR_NOT_SUPPORTED).
#pragma once

#include "platform/base/types.h"

#define EWX_LOGOFF 0x00000000u
#define EWX_SHUTDOWN 0x00000001u
#define EWX_REBOOT 0x00000002u
#define EWX_FORCE 0x00000004u
#define EWX_POWEROFF 0x00000008u
#define EWX_FORCEIFHUNG 0x00000010u

#define TOKEN_ADJUST_PRIVILEGES 0x0020
#define SE_PRIVILEGE_ENABLED 0x00000002u
#define SE_SHUTDOWN_NAME "SeShutdownPrivilege"
#define ERROR_NOT_ALL_ASSIGNED 1300
#define ERROR_NO_SUCH_PRIVILEGE 1313

struct LUID {
  DWORD LowPart;
  LONG HighPart;
};
typedef LUID* PLUID;
struct LUID_AND_ATTRIBUTES {
  LUID Luid;
  DWORD Attributes;
};
struct TOKEN_PRIVILEGES {
  DWORD PrivilegeCount;
  LUID_AND_ATTRIBUTES Privileges[1];
};
typedef TOKEN_PRIVILEGES* PTOKEN_PRIVILEGES;

// EWX_REBOOT (with or without the force flags) restarts the computer; other requests fail with
// ERROR_NOT_SUPPORTED. The reason is not recorded. TRUE once the request was accepted.
BOOL ExitWindowsEx(UINT flags, DWORD reason);
// Only this computer (machine null, empty or its name: ERROR_BAD_NETPATH otherwise), no delay, and a restart.
BOOL InitiateSystemShutdown(LPSTR machineName, LPSTR message, DWORD timeout, BOOL forceAppsClosed,
                            BOOL rebootAfterShutdown);
BOOL InitiateSystemShutdownEx(LPSTR machineName, LPSTR message, DWORD timeout, BOOL forceAppsClosed,
                              BOOL rebootAfterShutdown, DWORD reason);
#define InitiateSystemShutdownA InitiateSystemShutdown
#define InitiateSystemShutdownExA InitiateSystemShutdownEx

// Only SE_SHUTDOWN_NAME is known (ERROR_NO_SUCH_PRIVILEGE otherwise), on this computer.
BOOL LookupPrivilegeValue(LPCSTR systemName, LPCSTR name, PLUID luid);
#define LookupPrivilegeValueA LookupPrivilegeValue
// On a token of OpenProcessToken or OpenThreadToken. Enabling the shutdown privilege returns TRUE and sets the
// last error to 0 when the power service lets this user restart the computer, and to ERROR_NOT_ALL_ASSIGNED
// when it does not, as the system does for a privilege the token lacks. `previousState` (when given)
// receives the privileges as they were: none enabled.
BOOL AdjustTokenPrivileges(HANDLE token, BOOL disableAllPrivileges, PTOKEN_PRIVILEGES newState, DWORD bufferLength,
                           PTOKEN_PRIVILEGES previousState, PDWORD returnLength);

namespace platform {

class PowerService {
 public:
  virtual ~PowerService() = default;
  // Whether this user may restart the computer without being asked for a password.
  virtual bool MayRestart() = 0;
  // Asks for a restart: ERROR_SUCCESS once accepted, else a Win32 code.
  virtual DWORD Restart() = 0;
};

// Replaces the service for the whole process (null restores the system's). Not owned.
void SetPowerService(PowerService* service);
PowerService& CurrentPowerService();

}  // namespace platform
