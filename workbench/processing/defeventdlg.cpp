/*
 * Edits a name and a colour on working copies, which start from the group's default event or, for
 * a new one, from an empty name and the group's colour. OnInitDialog puts them into the controls,
 * the colour button changes only the colour box, and OnOK takes both back once the name passes its
 * checks. Until then GetName and GetColor give the starting values.
 */
#include "workbench/processing/defeventdlg.h"

#include "bedrock/assertion.h"
#include "platform/ui/commdlg.h"
#include "platform/ui/msgmap.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

// Texts of the checks (Workbench's string table).
constexpr UINT kNameMissing = 17104;
constexpr UINT kNameTwice = 17105;

}  // namespace

BEGIN_MESSAGE_MAP(CDefEventDlg, CDialog)
  ON_BN_CLICKED(IDC_DEFEVENT_CHANGE, OnChangeColor)
END_MESSAGE_MAP()

CDefEventDlg::CDefEventDlg(const CStatusGroup* group, int index, CWnd* parent)
    : CDialog(IDD_DEFEVENT_DLG, parent), m_pGroup(group), m_nIndex(index) {
  KVT_ASSERT(group, "DefEventDlg");
  KVT_ASSERT(!group || index == -1 || (index >= 0 && index < group->GetNumDefaultEventNames()), "DefEventDlg");
  // An index the group does not have is taken as a new event.
  if (!group || index < 0 || index >= group->GetNumDefaultEventNames()) m_nIndex = -1;
  if (group && m_nIndex >= 0) {
    m_strName = group->GetDefaultEventNameAt(m_nIndex);
    m_color = group->GetDefaultEventColorAt(m_nIndex);
  } else if (group) {
    m_color = group->GetGroupColor();
  }
}

void CDefEventDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_DEFEVENT_COLOR, m_colorBox);
}

BOOL CDefEventDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  // The limit holds for typing and pasting only; a longer name set by the next call stays whole.
  SendDlgItemMessage(IDC_DEFEVENT_NAME, EM_LIMITTEXT, kMaxNameLength);
  SetDlgItemText(IDC_DEFEVENT_NAME, m_strName);
  m_colorBox.SetColor(m_color);
  return TRUE;
}

void CDefEventDlg::OnChangeColor() {
  CColorDialog dialog(m_colorBox.GetColor(), CC_RGBINIT, this);
  if (dialog.DoModal() == IDOK) m_colorBox.SetColor(dialog.GetColor());
}

bool CDefEventDlg::IsNameTaken(const CString& name) const {
  if (!m_pGroup) return false;
  // Skipping the edited index lets an event keep its name or change only its case: with names A
  // and B and index 1, "b" passes and "a" is taken. A new event's -1 matches no i, so it is
  // compared with all.
  for (int i = 0; i < m_pGroup->GetNumDefaultEventNames(); ++i)
    if (i != m_nIndex && m_pGroup->GetDefaultEventNameAt(i).CompareNoCase(name) == 0) return true;
  return false;
}

void CDefEventDlg::OnOK() {
  CString name;
  GetDlgItemText(IDC_DEFEVENT_NAME, name);
  if (name.IsEmpty()) {
    AfxMessageBox(KvtLoadString(kNameMissing));
    return;
  }
  if (IsNameTaken(name)) {
    AfxMessageBox(KvtLoadString(kNameTwice));
    return;
  }
  m_strName = name;
  m_color = m_colorBox.GetColor();
  EndDialog(IDOK);
}
