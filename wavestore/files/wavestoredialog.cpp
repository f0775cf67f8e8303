#include "wavestore/files/wavestoredialog.h"

#include "platform/ui/resource.h"
#include "wavestore/files/wavestoremodule.h"

IMPLEMENT_DYNAMIC(CWavestoreDialog, CDialog)

CWavestoreDialog::CWavestoreDialog(UINT templateId, CWnd* parent)
    : m_pWavestoreParent(parent), m_nWavestoreTemplate(templateId) {}

BOOL CWavestoreDialog::Create(UINT templateId, CWnd* parent) { return Create(MAKEINTRESOURCE(templateId), parent); }

BOOL CWavestoreDialog::Create(LPCSTR templateName, CWnd* parent) {
  HINSTANCE module = WavestoreGetLibInstance();
  HRSRC found = FindResource(module, templateName, RT_DIALOG);
  HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
  if (!loaded) return FALSE;
  BOOL created = CreateIndirect(loaded, parent);
  FreeResource(loaded);
  return created;
}

INT_PTR CWavestoreDialog::DoModal() {
  if (!m_bTemplateReady) {
    HINSTANCE module = WavestoreGetLibInstance();
    HRSRC found = FindResource(module, MAKEINTRESOURCE(m_nWavestoreTemplate), RT_DIALOG);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    if (!loaded) return -1;
    if (!InitModalIndirect(loaded, m_pWavestoreParent)) {
      FreeResource(loaded);
      return -1;
    }
    m_nIDHelp = m_nWavestoreTemplate;
    m_bTemplateReady = 1;
  }
  return CDialog::DoModal();
}
