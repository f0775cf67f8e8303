/*
 * Runs a modeless dialog as though it were modal. DoModal creates the window, disables the main
 * window and pumps messages until the dialog's window is gone or WM_QUIT arrives. OK, Cancel and
 * closing all lead to DestroyWindow, which ends the loop.
 */
#include "workbench/framework/modaldlg.h"

#include "platform/ui/app.h"

IMPLEMENT_DYNAMIC(CModalDlg, CDialog)

BEGIN_MESSAGE_MAP(CModalDlg, CDialog)
  ON_WM_CLOSE()
END_MESSAGE_MAP()

CModalDlg::CModalDlg(LPCSTR lpszTemplateName, CWnd* pParentWnd) : CDialog(lpszTemplateName, pParentWnd) {}

CModalDlg::CModalDlg(UINT nIDTemplate, CWnd* pParentWnd) : CDialog(nIDTemplate, pParentWnd) {}

INT_PTR CModalDlg::DoModal() {
  CWinApp* app = AfxGetApp();
  if (!app || !Create(m_lpszTemplateName, m_pParentWnd)) return -1;
  // Reset for each run, so that OnClose, which stores no result, cannot return the one of an
  // earlier run.
  m_nResult = IDCANCEL;
  if (CWnd* main = AfxGetMainWnd(); main && main != this) main->EnableWindow(FALSE);
  EnableWindow(TRUE);

  const HWND self = m_hWnd;
  MSG msg;
  while (::IsWindow(self)) {
    // Idle work while nothing waits, counted from 0 after every message.
    for (LONG count = 0; !::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE) && ::IsWindow(self);) {
      if (!app->OnIdle(count++)) break;
    }
    if (!::IsWindow(self)) break;
    if (!app->PumpMessage()) {
      // WM_QUIT ends this dialog and goes on to the loops outside it.
      ::PostQuitMessage(static_cast<int>(app->m_msgCur.wParam));
      DestroyWindow();
      break;
    }
  }
  return m_nResult;
}

void CModalDlg::EndDialog(int nResult) {
  m_nResult = nResult;
  DestroyWindow();
}

BOOL CModalDlg::DestroyWindow() {
  // Enabled before the dialog goes; with the main window still disabled, Windows would activate
  // another program's window.
  if (CWnd* main = AfxGetMainWnd(); main && main != this) main->EnableWindow(TRUE);
  return CDialog::DestroyWindow();
}

void CModalDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CModalDlg::OnCancel() { EndDialog(IDCANCEL); }

void CModalDlg::OnClose() { DestroyWindow(); }
