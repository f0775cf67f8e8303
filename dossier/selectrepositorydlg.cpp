/*
 * Lets the user pick a repository from a list box and keeps the choice as a row number. Row 0 is
 * the text for no repository and row n is m_settings[n - 1], the numbering that
 * CMedicalInfoRouter::UserSelection uses as well. The rows must stay in the order they are added,
 * so the list box must not sort.
 */
#include "dossier/selectrepositorydlg.h"

#include "dossier/dossiermodule.h"
#include "platform/ui/control.h"
#include "platform/ui/resource.h"

namespace {

const int kRepositoryList = 201;
const UINT kNoneText = 108;

}  // namespace

CSelectRemoteRepositoryDlg::CSelectRemoteRepositoryDlg(const std::vector<CRepositorySettings*>& settings,
                                                       int initialEntry, CWnd* parent)
    : m_settings(settings), m_nChosen(initialEntry) {
  m_pParentWnd = parent;
  m_nIDHelp = IDD;
}

INT_PTR CSelectRemoteRepositoryDlg::DoModal() {
  // The template is Dossier's, whatever module the application loads its resources from.
  HINSTANCE dossier = DossierGetInstance();
  HRSRC found = FindResource(dossier, MAKEINTRESOURCE(IDD), RT_DIALOG);
  HGLOBAL loaded = found ? LoadResource(dossier, found) : nullptr;
  // The router treats -1 like a cancelled dialog and keeps its initial entry.
  if (!loaded) return -1;
  CWnd* parent = m_pParentWnd;
  if (!InitModalIndirect(loaded, parent)) return -1;
  m_pParentWnd = parent;
  return CDialog::DoModal();
}

BOOL CSelectRemoteRepositoryDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  HWND list = ::GetDlgItem(m_hWnd, kRepositoryList);
  ::EnableWindow(list, TRUE);
  char none[64] = "";
  DossierLoadString(kNoneText, none, sizeof none);
  ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(none));
  for (const CRepositorySettings* s : m_settings) {
    ::SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s->m_szRepositoryName));
  }
  // With three settings, rows 0 to 3 exist; a larger entry falls back to row 0.
  const int initial = m_nChosen > static_cast<int>(m_settings.size()) ? 0 : m_nChosen;
  ::SendMessage(list, LB_SETCURSEL, static_cast<WPARAM>(initial), 0);
  return TRUE;
}

void CSelectRemoteRepositoryDlg::OnOK() {
  const LRESULT selected = ::SendDlgItemMessage(m_hWnd, kRepositoryList, LB_GETCURSEL, 0, 0);
  // Without a selected row, the entry chosen before stays in force.
  if (selected != LB_ERR) m_nChosen = static_cast<int>(selected);
  EndDialog(IDOK);
}
