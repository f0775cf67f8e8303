/*
 * Presents two registry keys, Run and Winlogon, whose values are not stored in a hive but read
 * from and written to the AdministrationService. KindOf recognises the path, Open makes a handle,
 * and the other calls look that handle up before they touch it. Query, Enumerate and Info all work
 * on the list that Values builds anew each time, so they agree on names and texts. Set and Delete
 * pass changes to the service at once; what a handle itself keeps is its access rights and a user
 * name waiting for the automatic log-on.
 */
#include "platform/base/systemkeys.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "platform/base/administration.h"
#include "platform/base/registry_hive.h"
#include "platform/base/sysinfo.h"

namespace platform::systemkeys {
namespace {

constexpr char kRunPath[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kWinlogonPath[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon";

// The state behind one open handle. `access` is what the caller asked for in Open, and the calls
// that read or change values test it. The pending user belongs to this handle alone: another
// handle to the same key does not see it.
struct SystemKey {
  Kind kind;
  REGSAM access;
  // "DefaultUserName" as last written through this handle: the automatic log-on takes it when it is
  // switched on (LightDM keeps no user while the log-on is off).
  std::string pendingUser;
  bool hasPendingUser = false;
};

// Guards g_keys, the set of open handles, but not the fields of the keys in it.
std::mutex g_systemKeysMutex;
std::set<SystemKey*> g_keys;

// Compares the handle's value with the set and does not dereference it, so a closed or made-up
// handle is refused without reading the memory it points to. The result is valid until Close
// deletes the key.
SystemKey* FindSystemKey(HKEY key) {
  std::lock_guard<std::mutex> lock(g_systemKeysMutex);
  auto* k = reinterpret_cast<SystemKey*>(key);
  return g_keys.count(k) ? k : nullptr;
}

bool SamePath(const std::string& a, const char* b) {
  auto x = hive::SplitPath(a), y = hive::SplitPath(b);
  // Without this test a path that merely begins with the key's path would match, and the loop
  // could read past the end of y.
  if (x.size() != y.size()) return false;
  for (size_t i = 0; i < x.size(); ++i)
    if (!hive::SameName(x[i], y[i])) return false;
  return true;
}

// A null value name stands for the empty one, the key's default value.
bool Same(LPCSTR valueName, const char* name) { return hive::SameName(valueName ? valueName : "", name); }

// A string value's text without the terminator it was written with.
std::string Text(const BYTE* data, DWORD size) {
  std::string s(reinterpret_cast<const char*>(data), data ? size : 0);
  while (!s.empty() && s.back() == '\0') s.pop_back();
  return s;
}

// Hands out a string by the registry's size rules, counting the NUL: "1" needs 2 bytes. Null data
// with a size pointer asks for the size and succeeds; a buffer that is too small gets
// ERROR_MORE_DATA and the size needed. The type is already set in both cases.
LONG GiveText(const std::string& text, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  if (data && !dataSize) return ERROR_INVALID_PARAMETER;
  if (type) *type = REG_SZ;
  if (!dataSize) return ERROR_SUCCESS;
  const DWORD needed = static_cast<DWORD>(text.size() + 1);
  if (data && *dataSize < needed) {
    *dataSize = needed;
    return ERROR_MORE_DATA;
  }
  if (data) std::memcpy(data, text.c_str(), needed);
  *dataSize = needed;
  return ERROR_SUCCESS;
}

// The values a key shows, in order: (name, text).
LONG Values(SystemKey& key, std::vector<std::pair<std::string, std::string>>* values) {
  AdministrationService& admin = CurrentAdministrationService();
  if (key.kind == kRun) {
    *values = admin.StartupEntries();
    // Enumerate rebuilds the list for each index, so a fixed order is needed for a walk to meet
    // every entry once.
    std::sort(values->begin(), values->end());
    return ERROR_SUCCESS;
  }
  bool enabled = false;
  std::string user;
  DWORD rc = admin.ReadAutoLogon(&enabled, &user);
  if (rc != ERROR_SUCCESS) return static_cast<LONG>(rc);
  // The name written through this handle goes before the one the service reports, so a caller
  // reads back what it wrote even while the log-on is off.
  if (key.hasPendingUser) user = key.pendingUser;
  values->clear();
  // Without a user the value is left out instead of shown empty, which moves the others up:
  // AutoAdminLogon then has index 0 instead of 1.
  if (!user.empty()) values->emplace_back("DefaultUserName", user);
  values->emplace_back("AutoAdminLogon", enabled ? "1" : "0");
  values->emplace_back("DefaultDomainName", CurrentSystemInfo().ComputerName());
  return ERROR_SUCCESS;
}

}  // namespace

Kind KindOf(const std::string& machinePath) {
  if (SamePath(machinePath, kRunPath)) return kRun;
  if (SamePath(machinePath, kWinlogonPath)) return kWinlogon;
  return kNone;
}

LONG Open(Kind kind, REGSAM access, PHKEY result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  // Rights to change are settled here, so a caller without them fails on opening; a handle for
  // reading needs no such permission.
  if ((access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)) && !CurrentAdministrationService().MayAdminister())
    return ERROR_ACCESS_DENIED;
  auto* key = new SystemKey{kind, access, {}, false};
  std::lock_guard<std::mutex> lock(g_systemKeysMutex);
  g_keys.insert(key);
  *result = reinterpret_cast<HKEY>(key);
  return ERROR_SUCCESS;
}

bool Owns(HKEY key) { return FindSystemKey(key) != nullptr; }

// Removing the handle and freeing it happen under one lock, so of two threads closing the same
// handle only one deletes it and the other gets ERROR_INVALID_HANDLE.
LONG Close(HKEY key) {
  std::lock_guard<std::mutex> lock(g_systemKeysMutex);
  auto* k = reinterpret_cast<SystemKey*>(key);
  if (!g_keys.erase(k)) return ERROR_INVALID_HANDLE;
  delete k;
  return ERROR_SUCCESS;
}

LONG Query(HKEY handle, LPCSTR valueName, LPDWORD type, LPBYTE data, LPDWORD dataSize) {
  SystemKey* key = FindSystemKey(handle);
  if (!key) return ERROR_INVALID_HANDLE;
  if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  std::vector<std::pair<std::string, std::string>> values;
  LONG rc = Values(*key, &values);
  if (rc != ERROR_SUCCESS) return rc;
  for (const auto& [name, text] : values)
    if (Same(valueName, name.c_str())) return GiveText(text, type, data, dataSize);
  return ERROR_FILE_NOT_FOUND;
}

// Only text values are accepted, so a REG_DWORD 1 for AutoAdminLogon is refused. A Run value goes
// straight to the service. For Winlogon the service writes switch and user together, so the
// current pair is read first and the half that is not being set is passed back unchanged.
LONG Set(HKEY handle, LPCSTR valueName, DWORD type, const BYTE* data, DWORD size) {
  SystemKey* key = FindSystemKey(handle);
  if (!key) return ERROR_INVALID_HANDLE;
  if (!(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return ERROR_INVALID_PARAMETER;
  const std::string text = Text(data, size);
  AdministrationService& admin = CurrentAdministrationService();
  if (key->kind == kRun) return static_cast<LONG>(admin.SetStartupEntry(valueName ? valueName : "", text));
  // Reports success so that a program writing the usual set of log-on values can carry on.
  if (Same(valueName, "DefaultPassword")) return ERROR_SUCCESS;  // never stored: no display manager needs it
  // The domain shown is the computer's own name, worked out in Values, so there is nothing to
  // write.
  if (Same(valueName, "DefaultDomainName")) return ERROR_ACCESS_DENIED;
  bool enabled = false;
  std::string user;
  DWORD rc = admin.ReadAutoLogon(&enabled, &user);
  if (rc != ERROR_SUCCESS) return static_cast<LONG>(rc);
  if (key->hasPendingUser) user = key->pendingUser;
  if (Same(valueName, "DefaultUserName")) {
    if (!IsValidUserName(text)) return ERROR_INVALID_PARAMETER;
    // Setting "DefaultUserName" to "kiosk" and then "AutoAdminLogon" to "1" through the same
    // handle ends in WriteAutoLogon(true, "kiosk"). Through a second handle, the last step fails
    // with ERROR_INVALID_DATA if the service reports no user.
    key->pendingUser = text;
    key->hasPendingUser = true;
    return static_cast<LONG>(admin.WriteAutoLogon(enabled, text));
  }
  if (Same(valueName, "AutoAdminLogon")) {
    if (text != "1" && text != "0") return ERROR_INVALID_PARAMETER;
    if (text == "1" && user.empty()) return ERROR_INVALID_DATA;  // nobody to log on
    return static_cast<LONG>(admin.WriteAutoLogon(text == "1", user));
  }
  return ERROR_NOT_SUPPORTED;
}

LONG Delete(HKEY handle, LPCSTR valueName) {
  SystemKey* key = FindSystemKey(handle);
  if (!key) return ERROR_INVALID_HANDLE;
  if (!(key->access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
  if (key->kind == kRun) {
    // The entry is deleted under the name the service lists, not the caller's spelling, and the
    // function returns at once, so the loop does not go on over a changed list.
    for (const auto& entry : CurrentAdministrationService().StartupEntries())
      if (Same(valueName, entry.first.c_str()))
        return static_cast<LONG>(CurrentAdministrationService().DeleteStartupEntry(entry.first));
    return ERROR_FILE_NOT_FOUND;
  }
  // Nothing stored to delete: the password never is, and the others describe the system.
  if (Same(valueName, "DefaultPassword")) return ERROR_FILE_NOT_FOUND;
  return ERROR_ACCESS_DENIED;
}

// The name size goes in with room for the NUL and comes out without it: "AutoAdminLogon" needs 15
// and gives 14. The name is written before the data is tried, so after ERROR_MORE_DATA for the
// data the caller must set the name size again before repeating the call.
LONG Enumerate(HKEY handle, DWORD index, LPSTR valueName, LPDWORD valueNameSize, LPDWORD type, LPBYTE data,
               LPDWORD dataSize) {
  SystemKey* key = FindSystemKey(handle);
  if (!key) return ERROR_INVALID_HANDLE;
  if (!valueName || !valueNameSize) return ERROR_INVALID_PARAMETER;
  if (!(key->access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
  std::vector<std::pair<std::string, std::string>> values;
  LONG rc = Values(*key, &values);
  if (rc != ERROR_SUCCESS) return rc;
  if (index >= values.size()) return ERROR_NO_MORE_ITEMS;
  const std::string& name = values[index].first;
  // Here the size is left as it was; Info tells how long the longest name is.
  if (name.size() + 1 > *valueNameSize) return ERROR_MORE_DATA;
  std::memcpy(valueName, name.c_str(), name.size() + 1);
  *valueNameSize = static_cast<DWORD>(name.size());
  return GiveText(values[index].second, type, data, dataSize);
}

// The longest name is counted without its NUL and the longest value with it. For Winlogon the name
// length is 17, from "DefaultDomainName", so a buffer for Enumerate needs 18. Results whose
// pointer is null are skipped, and an empty Run key gives zeros.
LONG Info(HKEY handle, LPDWORD valueCount, LPDWORD maxValueNameLength, LPDWORD maxValueLength) {
  SystemKey* key = FindSystemKey(handle);
  if (!key) return ERROR_INVALID_HANDLE;
  std::vector<std::pair<std::string, std::string>> values;
  LONG rc = Values(*key, &values);
  if (rc != ERROR_SUCCESS) return rc;
  DWORD maxName = 0, maxData = 0;
  for (const auto& [name, text] : values) {
    maxName = std::max(maxName, static_cast<DWORD>(name.size()));
    maxData = std::max(maxData, static_cast<DWORD>(text.size() + 1));
  }
  if (valueCount) *valueCount = static_cast<DWORD>(values.size());
  if (maxValueNameLength) *maxValueNameLength = maxName;
  if (maxValueLength) *maxValueLength = maxData;
  return ERROR_SUCCESS;
}

}  // namespace platform::systemkeys
