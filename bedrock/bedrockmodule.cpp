/*
 * Stores Bedrock's module handle when the library is attached and finds its strings, file and
 * folder through it. Attaching also registers the success line for process end, and detaching
 * releases the temporary root. Before that the handle is null: no strings are found, and
 * ModuleFolder gives the program's folder.
 */
#include "bedrock/bedrockmodule.h"

#include <cstdlib>

#include "bedrock/assertion.h"
#include "bedrock/userroot.h"
#include "platform/base/module.h"
#include "platform/ui/resource.h"

namespace {

HINSTANCE g_instance = nullptr;
std::string g_folderOverride;

BOOL BedrockEntry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (!g_instance) g_instance = instance;
    std::atexit(RunSuccess);
  } else if (reason == DLL_PROCESS_DETACH) {
    bedrock::ReleaseTemporaryRoot();
  }
  return TRUE;
}

DECLARE_LIBRARY_ENTRY(BedrockEntry);

}  // namespace

HINSTANCE BedrockGetInstance() { return g_instance; }

int BedrockLoadString(UINT id, char* buffer, int size) {
  if (!g_instance) return 0;
  return LoadString(g_instance, id, buffer, size);
}

namespace bedrock {

std::string ModuleFile(HMODULE module) {
  char path[4096];
  // A result that fills the buffer may have been cut, so it counts as unknown.
  DWORD n = GetModuleFileName(module, path, sizeof path);
  return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
}

void SetModuleFolder(const std::string& folder) { g_folderOverride = folder; }

std::string ModuleFolder() {
  if (!g_folderOverride.empty()) return g_folderOverride;
  std::string path = ModuleFile(g_instance);
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace bedrock
