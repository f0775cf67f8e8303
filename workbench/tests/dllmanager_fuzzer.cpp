// Fuzz target of a plug-in category as the registry holds it: the bytes become the category's entries (names
// and "CLSID" values of any type, size and content, terminated or not), written as the machine hive's file, and
// the category is loaded as the plug-in managers load it. No class is registered, so nothing may be created;
// reading must neither overrun its buffers nor fail in any other way.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/base/com.h"
#include "platform/base/filesystem.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"
#include "workbench/framework/dllmanager.h"

namespace {

struct Machine {
  testsupport::TempFolder folder{"dllmanagerfuzz"};
  testsupport::ScopedVariable machine{"QUILMARA_MACHINE_DIR", folder.path()};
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

// Bytes as the hive file writes them: "%HH" each in a key path, "HH," in value data.
std::string Escaped(const std::string& bytes, const char* format) {
  std::string text;
  char hex[4];
  for (unsigned char byte : bytes) {
    std::snprintf(hex, sizeof hex, format, byte);
    text += hex;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_machine = new Machine;  // lives as long as the process
  if (CoInitialize(nullptr) != S_OK) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Entries: a byte of value type, a byte of name length, the name, a byte of value length, the value.
  std::string hive = "QUILMARA REGISTRY 1\n";
  for (int entries = 0; size >= 3 && entries < 16; ++entries) {
    const unsigned type = data[0] % 8;
    const size_t nameLength = data[1];
    data += 2;
    size -= 2;
    const std::string name = Take(data, size, nameLength);
    const size_t valueLength = size ? static_cast<unsigned char>(Take(data, size, 1)[0]) : 0;
    std::string value = Escaped(Take(data, size, valueLength), "%02x,");
    if (!value.empty()) value.pop_back();
    hive += "[SOFTWARE\\Korvanta Systems\\Korvanta Quilmara\\Fuzz\\" + Escaped(name, "%%%02X") + "\\CLSID]\n";
    hive += "@=hex(" + std::to_string(type) + "):" + value + "\n";
  }
  // A new file each time, so that the store reads it again.
  const std::string file = g_machine->folder / "machine.reg";
  testsupport::WriteBytes(file + ".new", hive);
  if (!MoveFileEx((file + ".new").c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING)) std::abort();
  CPtrArray plugIns;
  CDllManager::LoadDLLs("Fuzz", IID_IUnknown, &plugIns);
  if (plugIns.GetSize() != 0) std::abort();
  return 0;
}
