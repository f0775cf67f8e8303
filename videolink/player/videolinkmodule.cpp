#include "videolink/player/videolinkmodule.h"

#include "platform/base/module.h"
#include "platform/ui/resource.h"

namespace {

HINSTANCE g_instance = nullptr;

BOOL VideolinkEntry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (!g_instance) g_instance = instance;
    return VideolinkInitModule() ? TRUE : FALSE;
  }
  return TRUE;
}

DECLARE_LIBRARY_ENTRY(VideolinkEntry);

}  // namespace

HINSTANCE VideolinkGetLibInstance() { return g_instance; }

int VideolinkInitModule() {
  // The run-time classes register themselves by name as the library loads, and a resource search never
  // leaves the module it is given, so the library is ready once its instance handle is known.
  return g_instance != nullptr ? 1 : 0;
}

CString VideolinkLoadString(UINT id) {
  char buffer[2048] = {};
  if (!g_instance || LoadString(g_instance, id, buffer, sizeof buffer) <= 0) return CString();
  return CString(buffer);
}
