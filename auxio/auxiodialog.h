// CAuxioDialog: the base of Auxio's dialogs; its template comes from Auxio's own resources.
#pragma once

#include "platform/ui/dialog.h"

class CAuxioDialog : public CDialog {
  DECLARE_DYNAMIC(CAuxioDialog)
 public:
  CAuxioDialog(UINT templateId, CWnd* parent = nullptr);

  // Modeless; FALSE when the template is missing from Auxio or the dialog cannot be made.
  BOOL Create(UINT templateId, CWnd* parent = nullptr) override;
  BOOL Create(LPCSTR templateName, CWnd* parent = nullptr) override;
  // The template is found and prepared the first time only; -1 when it is missing from Auxio or cannot be
  // prepared.
  INT_PTR DoModal() override;

 protected:
  CWnd* m_pAuxioParent;
  UINT m_nAuxioTemplate;
  int m_bTemplateReady = 0;
};
