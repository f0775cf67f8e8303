#include "workbench/framework/workbenchmodule.h"

#include <array>

#include "platform/base/cstring.h"
#include "platform/base/module.h"
#include "platform/ui/app.h"
#include "platform/ui/resource.h"

namespace {

HINSTANCE g_instance = nullptr;

BOOL WorkbenchEntry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (!g_instance) g_instance = instance;
    return _WorkbenchInitModule() ? TRUE : FALSE;
  }
  return TRUE;
}

DECLARE_LIBRARY_ENTRY(WorkbenchEntry);

}  // namespace

HINSTANCE WorkbenchGetLibInstance() { return g_instance; }

int _WorkbenchInitModule() { return g_instance != nullptr ? 1 : 0; }

const char* KvtLoadString(UINT id) {
  // A ring of texts per thread: a returned text lives for the next 99 calls of its thread.
  thread_local std::array<CString, 100> ring;
  thread_local int position = -1;
  position = (position + 1) % static_cast<int>(ring.size());
  CString& text = ring[static_cast<size_t>(position)];
  char buffer[2048] = {};
  if (LoadString(AfxGetResourceHandle(), id, buffer, sizeof buffer) > 0 ||
      (g_instance && LoadString(g_instance, id, buffer, sizeof buffer) > 0))
    text = buffer;
  else
    text.Empty();
  return text;
}
