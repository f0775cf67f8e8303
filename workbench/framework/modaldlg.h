// A dialog that behaves modally while it is a modeless window: it runs its own message loop with the
// application's idle processing, keeps the application's main window disabled while it is open, and ends
// when its window is destroyed.
#pragma once

#include "platform/ui/dialog.h"

class CModalDlg : public CDialog {
  DECLARE_DYNAMIC(CModalDlg)
 public:
  CModalDlg(LPCSTR lpszTemplateName, CWnd* pParentWnd);
  CModalDlg(UINT nIDTemplate, CWnd* pParentWnd);

  // -1 when the window cannot be made from the template (or there is no application to run its loop);
  // otherwise EndDialog's result, or IDCANCEL when the window ended without it (closed, destroyed).
  INT_PTR DoModal() override;
  // Keeps the result and destroys the window, which ends DoModal. Replaces the framework's ending.
  void EndDialog(int nResult);
  // Enables the application's main window again, then destroys the window.
  BOOL DestroyWindow() override;

 protected:
  // OK (after its data exchange) and Cancel end the dialog through this class's EndDialog, so that they
  // end its loop rather than hide a window that the loop keeps waiting for.
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnClose();

  int m_nResult = IDCANCEL;

  DECLARE_MESSAGE_MAP()
};
