/*
 * Lets the user edit a working copy of a hypnogram graph's settings. The constructor takes the
 * caller's values, OnInitDialog puts them into the controls, and OnOK reads them back into the
 * members that the getters return. Members change only after all checks have passed, so a refused
 * or cancelled dialog still reports the old values. The Register call that ends initialisation is
 * matched by an Unregister on each way out.
 */
#include "liveplot/dialogs/dlgdedmodhyp.h"

#include <cstdlib>

#include "liveplot/workspace/sigfilemanager.h"
#include "platform/ui/window.h"

namespace {

constexpr char kHypHelpTopic[] = "IDD_DEDMODULE_HYPNOGRAM";
constexpr UINT kHypNoRem = 41405;
constexpr UINT kHypNoType = 61474;
constexpr int kHypRemDigits = 2;

}  // namespace

BEGIN_MESSAGE_MAP(CDlgDedModHyp, CDialog)
  ON_WM_CLOSE()
  ON_BN_CLICKED(CDlgDedModHyp::kHelp, OnHelp)
  ON_WM_HELPINFO()
END_MESSAGE_MAP()

CDlgDedModHyp::CDlgDedModHyp(CWnd* pParent, int graphIndex, CSigFileManager* manager, const CString& name,
                             int hypnogramType, int colorHypnogram, int maxRemSeparation)
    : CDialog(IDD, pParent),
      m_rules(*this, kName, graphIndex, kHypHelpTopic),
      m_pManager(manager),
      m_strName(name),
      m_nHypnogramType(hypnogramType),
      m_bColorHypnogram(colorHypnogram),
      m_nMaxRemSeparation(maxRemSeparation) {}

BOOL CDlgDedModHyp::OnInitDialog() {
  CDialog::OnInitDialog();
  m_rules.ShowName(m_strName);
  // The limit binds typing only: a stored 120 is still shown whole, while new input stops at 99.
  SendDlgItemMessage(kRemSeparation, EM_LIMITTEXT, kHypRemDigits, 0);
  SetDlgItemInt(kRemSeparation, static_cast<UINT>(m_nMaxRemSeparation), TRUE);
  // A type read from a file that is none of the known ones checks neither button.
  CheckDlgButton(kMain, m_nHypnogramType == 0 || m_nHypnogramType == -1 ? BST_CHECKED : BST_UNCHECKED);
  CheckDlgButton(kSecond, m_nHypnogramType == 1 ? BST_CHECKED : BST_UNCHECKED);
  const BOOL staged = m_pManager != nullptr && m_pManager->HasSleepStaging();
  for (int id : {kMain, kSecond})
    if (CWnd* button = GetDlgItem(id)) button->EnableWindow(staged);
  CheckDlgButton(kColor, m_bColorHypnogram ? BST_CHECKED : BST_UNCHECKED);
  m_rules.Register();
  return TRUE;
}

void CDlgDedModHyp::OnOK() {
  if (!m_rules.CheckName()) return;
  CString rem;
  GetDlgItemText(kRemSeparation, rem);
  // Tested on the text because atoi would turn an empty field into 0, which is a gap the user may
  // also enter on purpose.
  if (rem.IsEmpty()) {
    m_rules.Refuse(kHypNoRem);
    return;
  }
  const bool main = m_rules.IsChosen(kMain);
  if (!main && !m_rules.IsChosen(kSecond)) {
    m_rules.Refuse(kHypNoType);
    return;
  }
  m_strName = m_rules.GetName();
  m_nMaxRemSeparation = std::atoi(rem);
  // A stored -1 was shown as the main hypnogram, so OK turns it into 0.
  m_nHypnogramType = main ? 0 : 1;
  m_bColorHypnogram = IsDlgButtonChecked(kColor) == BST_CHECKED ? 1 : 0;
  m_rules.Unregister();
  CDialog::OnOK();
}

void CDlgDedModHyp::OnCancel() {
  m_rules.Unregister();
  CDialog::OnCancel();
}

void CDlgDedModHyp::OnClose() {
  // The base OnCancel is called directly, since this class's own would unregister a second time.
  m_rules.Unregister();
  CDialog::OnCancel();
}

void CDlgDedModHyp::OnHelp() { m_rules.Help(); }

BOOL CDlgDedModHyp::OnHelpInfo(HELPINFO*) {
  OnHelp();
  return TRUE;
}
