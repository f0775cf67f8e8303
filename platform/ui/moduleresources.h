// What a library's resource wrappers share: the libraries' dialogs, bars, tool bars, bitmaps and menus
// take their templates and images from the library's own module, whatever module the program has made
// its resource module.
#pragma once

#include "platform/ui/dialog.h"

// Makes `module` the resource module (AfxSetResourceHandle) for the scope's life and gives the previous one
// back however the scope ends, for the framework's loaders that read from the resource module: inside the
// scope they search that module alone, not the chain of extension modules.
class CResourceModuleScope {
 public:
  explicit CResourceModuleScope(HINSTANCE module);
  ~CResourceModuleScope();
  CResourceModuleScope(const CResourceModuleScope&) = delete;
  CResourceModuleScope& operator=(const CResourceModuleScope&) = delete;

 private:
  HINSTANCE m_previous;
  bool m_previousPinned;
};

// The modeless dialog from the module's template; FALSE when the module has no such template or the dialog
// cannot be made. The loaded template is released again.
BOOL CreateDialogFromModule(CDialog* dialog, HINSTANCE module, LPCSTR templateName, CWnd* parent);
// Prepares the modal dialog from the module's template (DoModal then runs it); FALSE when the module has no
// such template or it cannot be prepared. The dialog's help id becomes the template id.
BOOL PrepareModalFromModule(CDialog* dialog, HINSTANCE module, UINT templateId, CWnd* parent);
// The layout version word of the module's tool bar resource; -1 when the module has none of that name or it
// is shorter than the word.
int ToolBarResourceVersion(HINSTANCE module, LPCSTR name);
