/*
 * Makes dialogs from templates in Wavestore's module: Create at once from its arguments, DoModal
 * from the template and parent kept by the constructor.
 */
#include "wavestore/files/wavestoredialog.h"

#include "platform/ui/moduleresources.h"
#include "platform/ui/resource.h"
#include "wavestore/files/wavestoremodule.h"

IMPLEMENT_DYNAMIC(CWavestoreDialog, CDialog)

CWavestoreDialog::CWavestoreDialog(UINT templateId, CWnd* parent)
    : m_pWavestoreParent(parent), m_nWavestoreTemplate(templateId) {}

BOOL CWavestoreDialog::Create(UINT templateId, CWnd* parent) { return Create(MAKEINTRESOURCE(templateId), parent); }

BOOL CWavestoreDialog::Create(LPCSTR templateName, CWnd* parent) {
  return CreateDialogFromModule(this, WavestoreGetLibInstance(), templateName, parent);
}

INT_PTR CWavestoreDialog::DoModal() {
  // Preparation happens once per object; a failure leaves the flag at 0, so the next call tries
  // again.
  if (!m_bTemplateReady) {
    if (!PrepareModalFromModule(this, WavestoreGetLibInstance(), m_nWavestoreTemplate, m_pWavestoreParent))
      return -1;
    m_bTemplateReady = 1;
  }
  return CDialog::DoModal();
}
