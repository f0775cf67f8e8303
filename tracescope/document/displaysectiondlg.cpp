#include "tracescope/document/displaysectiondlg.h"

#include "tracescope/traceview/tracevw.h"

BEGIN_MESSAGE_MAP(CDisplaySectionDlg, CDialog)
  ON_BN_CLICKED(CDisplaySectionDlg::kClose, OnClose)
END_MESSAGE_MAP()

CDisplaySectionDlg::CDisplaySectionDlg(CSigDoc* pDoc, CWnd* pParent) : CDialog(IDD, pParent), m_pDoc(pDoc) {}

BOOL CDisplaySectionDlg::Create(CWnd* pParentWnd) { return CDialog::Create(IDD, pParentWnd); }

void CDisplaySectionDlg::OnCancel() { OnClose(); }

void CDisplaySectionDlg::OnClose() {
  if (m_pView && ::IsWindow(m_pView->GetSafeHwnd()))
    m_pView->PostMessage(kClosedMessage, 0, reinterpret_cast<LPARAM>(this));
}
