/*
 * Loads dialog templates and tool bar data from a module the caller names, passing it to each
 * resource call or making it the resource module for a scope.
 */
#include "platform/ui/moduleresources.h"

#include "platform/ui/app.h"
#include "platform/ui/internal/resourcechain.h"
#include "platform/ui/resource.h"

// Both old settings are saved before the body changes the module, so nested scopes must end in
// reverse order.
CResourceModuleScope::CResourceModuleScope(HINSTANCE module)
    : m_previous(AfxGetResourceHandle()), m_previousPinned(platform::ui::PinResourceSearch(true)) {
  AfxSetResourceHandle(module);
}

CResourceModuleScope::~CResourceModuleScope() {
  AfxSetResourceHandle(m_previous);
  platform::ui::PinResourceSearch(m_previousPinned);
}

BOOL CreateDialogFromModule(CDialog* dialog, HINSTANCE module, LPCSTR templateName, CWnd* parent) {
  HRSRC found = FindResource(module, templateName, RT_DIALOG);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  if (!loaded) return FALSE;
  BOOL created = dialog->CreateIndirect(loaded, parent);
  // The dialog has been built or refused by now, so the template is no longer needed.
  FreeResource(loaded);
  return created;
}

BOOL PrepareModalFromModule(CDialog* dialog, HINSTANCE module, UINT templateId, CWnd* parent) {
  HRSRC found = FindResource(module, MAKEINTRESOURCE(templateId), RT_DIALOG);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  if (!loaded) return FALSE;
  // On success the template stays loaded, because DoModal builds the dialog from it later.
  if (!dialog->InitModalIndirect(loaded, parent)) {
    FreeResource(loaded);
    return FALSE;
  }
  dialog->m_nIDHelp = templateId;
  return TRUE;
}

int ToolBarResourceVersion(HINSTANCE module, LPCSTR name) {
  HRSRC found = FindResource(module, name, RT_TOOLBAR);
  if (!found || SizeofResource(module, found) < 2) return -1;
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  // Low byte first: bytes 02 01 give 258. The result is never negative, so -1 stays distinct.
  return data[0] | (data[1] << 8);
}
