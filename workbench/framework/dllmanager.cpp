#include "workbench/framework/dllmanager.h"

#include <string>
#include <string_view>

#include "platform/base/com.h"
#include "platform/base/encoding.h"
#include "platform/base/registry.h"

namespace {

constexpr char kProductKey[] = "SOFTWARE\\Korvanta Systems\\Korvanta Quilmara";
// An entry name needs this much room with its terminator; a longer one ends the enumeration.
constexpr DWORD kNameRoom = 128;
// The class identifier's text with its terminator.
constexpr DWORD kClassTextRoom = 256;

// Creates the plug-in named by one entry of the category (its key open for reading), or null.
void* CreatePlugIn(HKEY entry, const GUID& iid) {
  HKEY classKey = nullptr;
  if (RegOpenKeyEx(entry, "CLSID", 0, KEY_READ, &classKey) != ERROR_SUCCESS) return nullptr;
  char text[kClassTextRoom];
  DWORD size = sizeof text;
  DWORD type = REG_NONE;
  const LONG read = RegQueryValueEx(classKey, nullptr, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
  RegCloseKey(classKey);
  if (read != ERROR_SUCCESS) return nullptr;
  // The value's bytes up to its first zero: a value written without a terminator ends with its size.
  std::string_view value(text, size);
  value = value.substr(0, value.find('\0'));
  const std::u16string wide = platform::Cp1252ToUtf16(value);
  CLSID clsid{};
  if (FAILED(CLSIDFromString(wide.c_str(), &clsid))) return nullptr;
  void* plugIn = nullptr;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, &plugIn))) return nullptr;
  return plugIn;
}

}  // namespace

void CDllManager::LoadDLLs(CString category, const GUID& iid, CPtrArray* result) {
  result->RemoveAll();
  const CString path = CString(kProductKey) + "\\" + category;
  HKEY categoryKey = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &categoryKey) != ERROR_SUCCESS) return;
  DWORD entries = 0;
  if (RegQueryInfoKey(categoryKey, nullptr, nullptr, nullptr, &entries, nullptr, nullptr, nullptr, nullptr, nullptr,
                      nullptr, nullptr) != ERROR_SUCCESS) {
    RegCloseKey(categoryKey);
    return;
  }
  result->RemoveAll();
  for (DWORD index = 0; index < entries; ++index) {
    char name[kNameRoom];
    DWORD length = kNameRoom;
    if (RegEnumKeyEx(categoryKey, index, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
    HKEY entry = nullptr;
    if (RegOpenKeyEx(categoryKey, name, 0, KEY_READ, &entry) != ERROR_SUCCESS) continue;
    if (void* plugIn = CreatePlugIn(entry, iid)) result->Add(plugIn);
    RegCloseKey(entry);
  }
  RegCloseKey(categoryKey);
}
