/*
 * Keeps the first module handle received on process attach and loads string resources through it.
 */
#include "dossier/dossiermodule.h"

#include "platform/base/module.h"
#include "platform/ui/resource.h"

namespace {

HINSTANCE g_instance = nullptr;

BOOL DossierEntry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH && !g_instance) g_instance = instance;
  return TRUE;
}

DECLARE_LIBRARY_ENTRY(DossierEntry);

}  // namespace

HINSTANCE DossierGetInstance() { return g_instance; }

int DossierLoadString(UINT id, char* buffer, int size) {
  // With a null handle LoadString would search the program's own executable instead. The buffer is
  // left untouched here.
  if (!g_instance) return 0;
  return LoadString(g_instance, id, buffer, size);
}
