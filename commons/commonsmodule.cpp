#include "commons/commonsmodule.h"

#include "platform/base/module.h"
#include "platform/ui/resource.h"

namespace {

HINSTANCE g_instance = nullptr;

BOOL CommonsEntry(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    if (!g_instance) g_instance = instance;
    return _CommonsInitModule() ? TRUE : FALSE;
  }
  return TRUE;
}

DECLARE_LIBRARY_ENTRY(CommonsEntry);

}  // namespace

HINSTANCE CommonsGetLibInstance() { return g_instance; }

int _CommonsInitModule() {
  // Commons' run-time classes register themselves by name as the library loads, and resources are never
  // searched in another module than the one asked, so there is nothing left to set up; the entry stays for
  // the programs that call it.
  return g_instance != nullptr ? 1 : 0;
}

CString CommonsLoadString(UINT id) {
  char buffer[2048];
  if (!g_instance || LoadString(g_instance, id, buffer, sizeof buffer) <= 0) return CString();
  return CString(buffer);
}

IMPLEMENT_DYNAMIC(CCommonsDialog, CDialog)

CCommonsDialog::CCommonsDialog(UINT templateId, CWnd* parent)
    : m_pCommonsParent(parent), m_nCommonsTemplate(templateId) {}

BOOL CCommonsDialog::Create(UINT templateId, CWnd* parent) { return Create(MAKEINTRESOURCE(templateId), parent); }

BOOL CCommonsDialog::Create(LPCSTR templateName, CWnd* parent) {
  HRSRC found = FindResource(g_instance, templateName, RT_DIALOG);
  HGLOBAL loaded = found ? LoadResource(g_instance, found) : nullptr;
  if (!loaded) return FALSE;
  BOOL created = CreateIndirect(loaded, parent);
  FreeResource(loaded);
  return created;
}

INT_PTR CCommonsDialog::DoModal() {
  if (!m_bTemplateReady) {
    HRSRC found = FindResource(g_instance, MAKEINTRESOURCE(m_nCommonsTemplate), RT_DIALOG);
    HGLOBAL loaded = found ? LoadResource(g_instance, found) : nullptr;
    if (!loaded) return -1;
    if (!InitModalIndirect(loaded, m_pCommonsParent)) {
      FreeResource(loaded);
      return -1;
    }
    m_nIDHelp = m_nCommonsTemplate;
    m_bTemplateReady = 1;
  }
  return CDialog::DoModal();
}
