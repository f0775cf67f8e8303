// The registry: keys holding named, typed values, with the Win32 calls and return codes.
//
// Two hives live in files, each a readable text file (see registry.cpp for the format):
//   HKEY_CURRENT_USER   $XDG_CONFIG_HOME/quilmara/user.reg (~/.config/quilmara/user.reg without it)
//   HKEY_LOCAL_MACHINE  $QUILMARA_MACHINE_DIR/machine.reg  (/etc/quilmara/machine.reg without it)
//   HKEY_CLASSES_ROOT   the key Software\Classes of HKEY_LOCAL_MACHINE
// The locations are taken from the environment at every call, so a process (or a test) that changes the
// variables reaches the new hives from its next call on; keys opened before stay in the hive they were
// opened in.
//
// Every change is a read-modify-write of the whole hive file under an exclusive lock of "<hive>.lock",
// written to a temporary file and renamed over the hive, so concurrent writers in several processes lose
// nothing and a reader never sees half a file. A crash while writing leaves the previous hive intact plus a
// stray temporary file. Reads use the hive as last loaded, and load it again when the file was replaced.
//
// Names of keys and values are Windows-1252 bytes, compared without case by Windows-1252's rules; a key or
// value keeps the case it was created with. Subkeys enumerate in the system's order (names compared
// upper-cased), values in the order they were first set. A key's last-write time is the time its hive
// file was last written. Key classes and security descriptors are not kept: class texts are empty.
//
// Two keys of the local machine stand for settings of the system, not values in the hive: Run for the
// start-up entries and Windows NT\CurrentVersion\Winlogon for the automatic log-on (see administration.h and
// systemkeys.h); opening them for writing needs the right to change the system.
//
// All calls are thread-safe. They return a Win32 code (ERROR_SUCCESS, ERROR_FILE_NOT_FOUND, ERROR_MORE_DATA,
// ERROR_NO_MORE_ITEMS, ERROR_ACCESS_DENIED, ERROR_INVALID_HANDLE, ERROR_INVALID_PARAMETER, ...) and leave
// the thread's last error alone, as the Win32 registry calls do.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/lasterror.h"
#include "platform/base/types.h"

#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002)

// Value types. Types the suite does not interpret are kept as the bytes given.
#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

typedef DWORD ACCESS_MASK;
typedef ACCESS_MASK REGSAM;

// Access rights. A key opened without a right refuses the calls that need it with ERROR_ACCESS_DENIED:
// querying values needs KEY_QUERY_VALUE, setting or deleting them KEY_SET_VALUE, creating subkeys
// KEY_CREATE_SUB_KEY, enumerating subkeys KEY_ENUMERATE_SUB_KEYS. Deleting a subkey needs no right on the
// parent. The predefined keys have every right.
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_WOW64_64KEY 0x0100
#define KEY_WOW64_32KEY 0x0200
#define KEY_READ 0x20019
#define KEY_EXECUTE KEY_READ
#define KEY_WRITE 0x20006
#define KEY_ALL_ACCESS 0xF003F

#define REG_OPTION_NON_VOLATILE 0x00000000
#define REG_CREATED_NEW_KEY 0x00000001
#define REG_OPENED_EXISTING_KEY 0x00000002

// Opens an existing key (subKey null or empty: a new handle to hKey itself). ERROR_FILE_NOT_FOUND when a
// component is missing.
LONG RegOpenKeyEx(HKEY hKey, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result);
// Opens the key, creating it and every missing key above it. `disposition` (optional) receives
// REG_CREATED_NEW_KEY or REG_OPENED_EXISTING_KEY. A subKey beginning with a backslash is ERROR_BAD_PATHNAME.
LONG RegCreateKeyEx(HKEY hKey, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options, REGSAM access,
                    LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
// Calls on a handle whose key was deleted since return ERROR_KEY_DELETED.
LONG RegCloseKey(HKEY hKey);

// Reads a value (name null or empty: the key's default value). With data null only the type and the size
// (bytes, in *dataSize) are given. When *dataSize is smaller than the value: ERROR_MORE_DATA, *dataSize set
// to the size needed, the buffer untouched. String values are returned with the bytes they were set with
// (their terminator included when the writer included it).
LONG RegQueryValueEx(HKEY hKey, LPCSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
// Sets a value to `size` bytes of `data`, replacing a value of the same name whatever its case (the first
// name given is kept). Strings should include their terminator in `size`, as on Windows.
LONG RegSetValueEx(HKEY hKey, LPCSTR valueName, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
LONG RegDeleteValue(HKEY hKey, LPCSTR valueName);
// Deletes a subkey that has no subkeys of its own (ERROR_ACCESS_DENIED otherwise); values go with it.
// An empty subKey deletes hKey's own key; the predefined keys cannot be deleted.
LONG RegDeleteKey(HKEY hKey, LPCSTR subKey);

// The index-th subkey: its name into `name` (*nameSize: characters of room, terminator included; on
// success the length without it). ERROR_MORE_DATA when the name does not fit, ERROR_NO_MORE_ITEMS past
// the last subkey.
LONG RegEnumKeyEx(HKEY hKey, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved, LPSTR keyClass,
                  LPDWORD classSize, LPFILETIME lastWriteTime);
// The index-th value: name as for RegEnumKeyEx, type and data as for RegQueryValueEx. When the data does
// not fit, ERROR_MORE_DATA with *dataSize set to the size needed (the name is still given).
LONG RegEnumValue(HKEY hKey, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD reserved, LPDWORD type,
                  LPBYTE data, LPDWORD dataSize);
// Counts and maximum lengths (characters without terminator for names, bytes for data); every pointer
// may be null.
LONG RegQueryInfoKey(HKEY hKey, LPSTR keyClass, LPDWORD classSize, LPDWORD reserved, LPDWORD subKeys,
                     LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values, LPDWORD maxValueNameLength,
                     LPDWORD maxValueLength, LPDWORD securityDescriptorSize, LPFILETIME lastWriteTime);

namespace platform {

// The hive text that the store would write after reading `text` (lines it cannot read dropped). For the
// hive reader's tests and fuzz target.
std::string NormalizeRegistryHive(std::string_view text);

}  // namespace platform
