/*
 * Makes dialogs from templates in Auxio's module: Create builds a modeless one at once, while
 * DoModal prepares the template named in the constructor and then hands over to the framework.
 */
#include "auxio/auxiodialog.h"

#include "auxio/auxiomodule.h"
#include "platform/ui/moduleresources.h"
#include "platform/ui/resource.h"

IMPLEMENT_DYNAMIC(CAuxioDialog, CDialog)

CAuxioDialog::CAuxioDialog(UINT templateId, CWnd* parent) : m_pAuxioParent(parent), m_nAuxioTemplate(templateId) {}

BOOL CAuxioDialog::Create(UINT templateId, CWnd* parent) { return Create(MAKEINTRESOURCE(templateId), parent); }

BOOL CAuxioDialog::Create(LPCSTR templateName, CWnd* parent) {
  return CreateDialogFromModule(this, AuxioGetLibInstance(), templateName, parent);
}

INT_PTR CAuxioDialog::DoModal() {
  if (!m_bTemplateReady) {
    if (!PrepareModalFromModule(this, AuxioGetLibInstance(), m_nAuxioTemplate, m_pAuxioParent)) return -1;
    // Set only after success, so a failed preparation is tried again at the next call.
    m_bTemplateReady = 1;
  }
  return CDialog::DoModal();
}
