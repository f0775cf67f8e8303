/*
 * Makes dialogs, modeless through Create or modal through DoModal, from templates looked up with
 * the library's own instance handle.
 */
#include "videolink/player/videolinkdialog.h"

#include "platform/ui/moduleresources.h"
#include "platform/ui/resource.h"
#include "videolink/player/videolinkmodule.h"

IMPLEMENT_DYNAMIC(CVideolinkDialog, CDialog)

CVideolinkDialog::CVideolinkDialog(UINT templateId, CWnd* parent)
    : m_pVideolinkParent(parent), m_nVideolinkTemplate(templateId) {}

BOOL CVideolinkDialog::Create(UINT templateId, CWnd* parent) { return Create(MAKEINTRESOURCE(templateId), parent); }

BOOL CVideolinkDialog::Create(LPCSTR templateName, CWnd* parent) {
  return CreateDialogFromModule(this, VideolinkGetLibInstance(), templateName, parent);
}

INT_PTR CVideolinkDialog::DoModal() {
  // The flag is set only after the template is bound, so a run that failed with -1 tries the
  // binding again next time.
  if (!m_bModalPrepared) {
    if (!PrepareModalFromModule(this, VideolinkGetLibInstance(), m_nVideolinkTemplate, m_pVideolinkParent)) return -1;
    m_bModalPrepared = TRUE;
  }
  return CDialog::DoModal();
}
