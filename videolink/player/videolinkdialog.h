// CVideolinkDialog: the base of Videolink's dialogs. Its template comes from Videolink's own resources; a
// program template of the same id never takes its place.
#pragma once

#include "platform/ui/dialog.h"

class CVideolinkDialog : public CDialog {
  DECLARE_DYNAMIC(CVideolinkDialog)
 public:
  // The template is not looked up before Create or DoModal.
  CVideolinkDialog(UINT templateId, CWnd* parent = nullptr);

  // Modeless; FALSE when Videolink lacks the template or the dialog cannot be made.
  BOOL Create(UINT templateId, CWnd* parent = nullptr) override;
  BOOL Create(LPCSTR templateName, CWnd* parent = nullptr) override;
  // The dialog's result; -1, with nothing shown, when Videolink lacks the template or it cannot be bound.
  // The template is bound at the first run and reused by later runs of the same object.
  INT_PTR DoModal() override;

 protected:
  CWnd* m_pVideolinkParent;
  UINT m_nVideolinkTemplate;
  BOOL m_bModalPrepared = FALSE;
};
