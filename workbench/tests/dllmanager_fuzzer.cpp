// Fuzz target of a plug-in category as the registry holds it: the bytes become the category's entries (names
// and "CLSID" values of any type, size and content, terminated or not) and the category is loaded as the
// plug-in managers load it. No class is registered, so nothing may be created; reading must neither overrun
// its buffers nor fail in any other way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/base/com.h"
#include "platform/base/filesystem.h"
#include "platform/base/registry.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "workbench/framework/dllmanager.h"

namespace {

constexpr char kCategory[] = "SOFTWARE\\Korvanta Systems\\Korvanta Quilmara\\Fuzz";

struct Machine {
  testsupport::TempFolder folder{"dllmanagerfuzz"};
  testsupport::ScopedVariable machine{"QUILMARA_MACHINE_DIR", folder / "machine"};
  testsupport::ScopedVariable config{"XDG_CONFIG_HOME", folder / "config"};
};
Machine* g_machine = nullptr;

// Reads `count` bytes from the input, or fewer at its end.
std::string Take(const uint8_t*& data, size_t& size, size_t count) {
  if (count > size) count = size;
  std::string bytes(reinterpret_cast<const char*>(data), count);
  data += count;
  size -= count;
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_machine = new Machine;  // lives as long as the process
  if (CoInitialize(nullptr) != S_OK) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A fresh hive for every input.
  DeleteFile((g_machine->folder / "machine/machine.reg").c_str());
  // Entries: a byte of value type, a byte of name length, the name, a byte of value length, the value.
  for (int entries = 0; size >= 3 && entries < 8; ++entries) {
    const DWORD type = data[0] % 5;  // REG_NONE to REG_DWORD
    const size_t nameLength = data[1];
    data += 2;
    size -= 2;
    std::string name = Take(data, size, nameLength);
    const size_t valueLength = size ? Take(data, size, 1)[0] & 0xFF : 0;
    const std::string value = Take(data, size, valueLength);
    for (char& c : name)
      if (c == '\0') c = '0';
    HKEY key = nullptr;
    const std::string path = std::string(kCategory) + "\\" + name + "\\CLSID";
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      continue;
    RegSetValueEx(key, nullptr, 0, type, reinterpret_cast<const BYTE*>(value.data()), static_cast<DWORD>(value.size()));
    RegCloseKey(key);
  }
  CPtrArray plugIns;
  CDllManager::LoadDLLs("Fuzz", IID_IUnknown, &plugIns);
  if (plugIns.GetSize() != 0) std::abort();
  return 0;
}
