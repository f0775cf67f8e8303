// A small library that the module tests load by path: it records its entry calls and finds its own file.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/base/module.h"

namespace {

HINSTANCE g_instance = nullptr;
int g_attachCalls = 0;
char g_detachMarker[4096] = "";

BOOL Entry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (std::getenv("MODULE_HELPER_REFUSE")) return FALSE;
    g_instance = instance;
    ++g_attachCalls;
  } else if (reason == DLL_PROCESS_DETACH && g_detachMarker[0]) {
    if (FILE* marker = std::fopen(g_detachMarker, "w")) std::fclose(marker);
  }
  return TRUE;
}

// Leaves a mark, when the environment names one, as soon as the library is loaded: a library that must not
// be loaded shows so that it ran nothing.
struct LoadMark {
  LoadMark() {
    if (const char* mark = std::getenv("MODULE_HELPER_LOAD_MARK"))
      if (FILE* file = std::fopen(mark, "w")) std::fclose(file);
  }
} g_loadMark;

}  // namespace

DECLARE_LIBRARY_ENTRY(Entry);

extern "C" {

__attribute__((visibility("default"))) int HelperAdd(int a, int b) { return a + b; }
__attribute__((visibility("default"))) HINSTANCE HelperInstance() { return g_instance; }
__attribute__((visibility("default"))) int HelperAttachCalls() { return g_attachCalls; }
__attribute__((visibility("default"))) void HelperSetDetachMarker(const char* path) {
  std::snprintf(g_detachMarker, sizeof g_detachMarker, "%s", path);
}
// The library's own path, found from one of its functions.
__attribute__((visibility("default"))) void HelperOwnPath(char* buffer, size_t size) {
  std::snprintf(buffer, size, "%s", platform::ModulePath(reinterpret_cast<const void*>(&HelperAdd)).c_str());
}
}
