// Inside platform/base only: the keys of the local machine that stand for settings of the system rather
// than values in the hive (registry.cpp hands their calls here):
//   SOFTWARE\Microsoft\Windows\CurrentVersion\Run        start-up entries (administration.h); REG_SZ values
//   SOFTWARE\Microsoft\Windows NT\CurrentVersion\Winlogon "AutoAdminLogon" ("1"/"0"), "DefaultUserName"
//       (the user of the automatic log-on), "DefaultDomainName" (this computer's name, read only) and
//       "DefaultPassword" (never stored: a write succeeds, a read finds nothing)
// Opening one with the right to set values or create subkeys succeeds only when the administration
// service lets this user change the system (ERROR_ACCESS_DENIED otherwise). They have no subkeys.
#pragma once

#include <string>

#include "platform/base/registry.h"

namespace platform::systemkeys {

enum Kind { kNone = 0, kRun, kWinlogon };

// The kind of a key by its path below HKEY_LOCAL_MACHINE (components compared without case).
Kind KindOf(const std::string& machinePath);

LONG Open(Kind kind, REGSAM access, PHKEY result);
bool Owns(HKEY key);
LONG Close(HKEY key);
LONG Query(HKEY key, LPCSTR valueName, LPDWORD type, LPBYTE data, LPDWORD dataSize);
LONG Set(HKEY key, LPCSTR valueName, DWORD type, const BYTE* data, DWORD size);
LONG Delete(HKEY key, LPCSTR valueName);
LONG Enumerate(HKEY key, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD type, LPBYTE data,
               LPDWORD dataSize);
LONG Info(HKEY key, LPDWORD values, LPDWORD maxValueNameLength, LPDWORD maxValueLength);

}  // namespace platform::systemkeys
