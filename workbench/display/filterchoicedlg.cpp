/*
 * Gives both filter dialogs their help, their private close message and the question before a
 * deletion; the ids and the topic handed to the constructor tell the two apart.
 */
#include "workbench/display/filterchoicedlg.h"

#include "bedrock/versiontext.h"
#include "workbench/framework/workbenchmodule.h"

namespace {
constexpr UINT IDS_FILTER_WARNING = 22066;
}

BEGIN_MESSAGE_MAP(CFilterChoiceDlg, CDialog)
  ON_WM_HELPINFO()
  ON_MESSAGE(kCloseMessage, OnPrivateClose)
END_MESSAGE_MAP()

void CFilterChoiceDlg::OnHelp() { HelpFunction(nullptr, m_helpTopic); }

BOOL CFilterChoiceDlg::OnHelpInfo(HELPINFO*) {
  OnHelp();
  // TRUE marks F1 as handled, so it is not passed on to the parent.
  return TRUE;
}

LRESULT CFilterChoiceDlg::OnPrivateClose(WPARAM, LPARAM) {
  EndDialog(IDCANCEL);
  return 0;
}

bool CFilterChoiceDlg::AskDelete() {
  return MessageBox(KvtLoadString(m_deleteQuestion), KvtLoadString(IDS_FILTER_WARNING), MB_YESNO | MB_ICONEXCLAMATION) ==
         IDYES;
}

void CFilterChoiceDlg::EnableDelete(BOOL enable) {
  if (CWnd* button = GetDlgItem(static_cast<int>(m_deleteId))) button->EnableWindow(enable);
}
