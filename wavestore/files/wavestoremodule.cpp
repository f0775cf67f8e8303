#include "wavestore/files/wavestoremodule.h"

#include <cstdio>
#include <cstdlib>

#include "platform/base/module.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resource.h"

namespace {

HINSTANCE g_instance = nullptr;

BOOL WavestoreEntry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (!g_instance) g_instance = instance;
    return _WavestoreInitModule() ? TRUE : FALSE;
  }
  return TRUE;
}

DECLARE_LIBRARY_ENTRY(WavestoreEntry);

}  // namespace

HINSTANCE WavestoreGetLibInstance() { return g_instance; }

int _WavestoreInitModule() {
  // The serialisable classes register themselves by name as the library loads, and resource searches
  // never leave the module asked, so only the instance handle is needed.
  return g_instance != nullptr ? 1 : 0;
}

CString WavestoreLoadString(UINT id) {
  char buffer[2048];
  if (!g_instance || LoadString(g_instance, id, buffer, sizeof buffer) <= 0) return CString();
  return CString(buffer);
}

void SetErrorCondition(LPCSTR sourceFile, int line, LPCSTR message) {
  CString text;
  if (message)
    text.Format("%s \n%s %s %d", message, WavestoreLoadString(23440).GetString(), sourceFile, line);
  else
    text.Format("%s %d", sourceFile, line);
  CString caption = CString("Capturon32 - ") + WavestoreLoadString(23441);
  MessageBox(nullptr, text, caption, MB_OK);
  // The process cannot go on; exit handlers are skipped as they may touch the state that failed.
  std::fflush(nullptr);
  std::_Exit(3);
}
