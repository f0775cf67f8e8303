// Commons' module: its instance handle, its own strings and the base of its dialogs.
//
// Commons loads its texts and dialog templates from its own resources only; a Commons dialog whose
// template Commons does not hold fails even when the application has a template of that number.
#pragma once

#include "platform/base/cstring.h"
#include "platform/ui/dialog.h"

// Commons' module handle, stored when the library is first attached to the process.
HINSTANCE CommonsGetLibInstance();
// Readies Commons' part in the framework's class registry and resource search when the library is
// attached; 1 on success.
int _CommonsInitModule();
// A text of Commons' string table (cut to 2,047 characters); empty when the id has none.
CString CommonsLoadString(UINT id);

// The base of every Commons dialog: its template comes from Commons' resources.
class CCommonsDialog : public CDialog {
  DECLARE_DYNAMIC(CCommonsDialog)
 public:
  CCommonsDialog(UINT templateId, CWnd* parent = nullptr);

  BOOL Create(UINT templateId, CWnd* parent = nullptr) override;
  BOOL Create(LPCSTR templateName, CWnd* parent = nullptr) override;
  // -1 when the template is missing from Commons.
  INT_PTR DoModal() override;

 protected:
  CWnd* m_pCommonsParent;
  UINT m_nCommonsTemplate;
  int m_bTemplateReady = 0;
};
