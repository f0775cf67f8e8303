// CWavestoreDialog: the base of Wavestore's dialogs; its template comes from Wavestore's own resources.
#pragma once

#include "platform/ui/dialog.h"

class CWavestoreDialog : public CDialog {
  DECLARE_DYNAMIC(CWavestoreDialog)
 public:
  CWavestoreDialog(UINT templateId, CWnd* parent = nullptr);

  // Modeless; FALSE when the template is missing from Wavestore or the dialog cannot be made.
  BOOL Create(UINT templateId, CWnd* parent = nullptr) override;
  BOOL Create(LPCSTR templateName, CWnd* parent = nullptr) override;
  // -1 when the template is missing from Wavestore or the dialog cannot be prepared.
  INT_PTR DoModal() override;

 protected:
  CWnd* m_pWavestoreParent;
  UINT m_nWavestoreTemplate;
  int m_bTemplateReady = 0;
};
