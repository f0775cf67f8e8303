// For tests: registers the stand-in file-type server of the build tree, as an installer would, in the
// registry hives of the test, with the profile it lists.
#pragma once

#include <cstring>
#include <string>

#include "platform/base/com.h"
#include "platform/base/module.h"
#include "platform/base/registry.h"
#include "testsupport/buildtree.h"

namespace filetypes {

// The server library as the build made it (loaded by path, never linked).
inline const std::string& ServerLibrary() {
  static const std::string path = testsupport::BuildLibrary("filetypes");
  return path;
}

// Calls DllRegisterServer (or another export of the library); E_FAIL when the library or export is missing.
inline HRESULT CallServerExport(const char* name) {
  HMODULE library = LoadLibrary(ServerLibrary().c_str());
  if (!library) return E_FAIL;
  auto entry = reinterpret_cast<HRESULT (*)()>(GetProcAddress(library, name));
  const HRESULT hr = entry ? entry() : E_FAIL;
  FreeLibrary(library);
  return hr;
}

// Registers both classes and names the profile; FALSE when any step fails.
inline bool RegisterServer(const std::string& profile) {
  if (CallServerExport("DllRegisterServer") != S_OK) return false;
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_CLASSES_ROOT, "CLSID\\{A0BF55F0-E97E-11D1-BB8F-00001B4E6868}", 0, KEY_ALL_ACCESS, &key) !=
      ERROR_SUCCESS) {
    return false;
  }
  const LONG result = RegSetValueEx(key, "Profile", 0, REG_SZ, reinterpret_cast<const BYTE*>(profile.c_str()),
                                    static_cast<DWORD>(profile.size() + 1));
  RegCloseKey(key);
  return result == ERROR_SUCCESS;
}

}  // namespace filetypes
