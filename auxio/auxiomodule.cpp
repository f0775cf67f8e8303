#include "auxio/auxiomodule.h"

#include "platform/base/module.h"
#include "platform/ui/resource.h"

namespace {

HINSTANCE g_instance = nullptr;

BOOL AuxioEntry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (!g_instance) g_instance = instance;
    return _AuxioInitModule() ? TRUE : FALSE;
  }
  return TRUE;
}

DECLARE_LIBRARY_ENTRY(AuxioEntry);

}  // namespace

HINSTANCE AuxioGetLibInstance() { return g_instance; }

int _AuxioInitModule() {
  // The classes register themselves by name as the library loads, and resource searches never leave the
  // module asked, so only the instance handle is needed.
  return g_instance != nullptr ? 1 : 0;
}

CString AuxioLoadString(UINT id) {
  char buffer[2048];
  if (!g_instance || LoadString(g_instance, id, buffer, sizeof buffer) <= 0) return CString();
  return CString(buffer);
}
