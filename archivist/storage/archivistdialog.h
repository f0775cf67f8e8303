// CArchivistDialog: the base of every dialog of Archivist. Its template comes from Archivist's own
// resources; a program template of the same id never takes its place.
#pragma once

#include "platform/ui/dialog.h"

class CArchivistDialog : public CDialog {
  DECLARE_DYNAMIC(CArchivistDialog)
 public:
  // The template is not looked up before Create or DoModal.
  CArchivistDialog(UINT templateId, CWnd* parent = nullptr);

  // Modeless; FALSE when Archivist lacks the template or the dialog cannot be made.
  BOOL Create(UINT templateId, CWnd* parent = nullptr) override;
  BOOL Create(LPCSTR templateName, CWnd* parent = nullptr) override;
  // The dialog's result; -1, with nothing shown, when Archivist lacks the template or it cannot be bound.
  // The template is bound at the first run and reused by later runs of the same object.
  INT_PTR DoModal() override;

 protected:
  CWnd* m_pArchivistParent;
  UINT m_nArchivistTemplate;
  int m_bTemplateLoaded = 0;
};
