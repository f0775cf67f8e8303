/*
 * Keeps the entered name and colour in the dialog's controls until OK, while the working copy
 * holds the values the group had on opening. The base's OnOK then calls GetGroupFromFields, which
 * compares the two, changes the recording's events and only afterwards updates the working copy. A
 * new group has no events to change and just takes the fields.
 */
#include "tracescope/groups/edsnorgrpdg.h"

#include "bedrock/assertion.h"
#include "platform/ui/msgmap.h"
#include "tracescope/groups/grpevents.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/processing/grpeditdlg.h"

namespace {

// Trace types 29, "MIC", and 3, "EMG".
const GroupKind kSnoring{kvtgroupid::kSnoring, "EdSnorGrpDg", "IDD_EDIT_SNOR_GROUP", {29, 3}, 2, false, "DetChan", -1,
                         {}, 0};

}  // namespace

BEGIN_MESSAGE_MAP(CEditSnorGroupDlg, CGroupKindDlg)
  ON_BN_CLICKED(IDC_GRPEDIT_CHANGECOLOR, OnColorChange)
  ON_EN_CHANGE(IDC_GRPEDIT_NAME, OnGroupNameChange)
END_MESSAGE_MAP()

CEditSnorGroupDlg::CEditSnorGroupDlg(CVSigFile* recording, int groupIndex, int readOnly, CWnd* parent)
    : CGroupKindDlg(IDD, kSnoring, recording, groupIndex, readOnly, parent) {
  if (m_bNew) {
    TakeNewGroup(DetectorDefaults());
    return;
  }
  TakeRecordingGroup(false, 3, 1);
  KVT_ASSERT(m_pGroup->GetGroupEventNameType() == 0, kSnoring.unit);
}

void CEditSnorGroupDlg::DoDataExchange(CDataExchange* pDX) {
  CGroupKindDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_GRPEDIT_COLOR, m_colorBox);
}

BOOL CEditSnorGroupDlg::OnInitDialog() {
  const BOOL result = CGroupKindDlg::OnInitDialog();
  // The base has already ended the dialog, and the empty group has nothing to show.
  if (m_bNoDefaults) return result;
  SetDlgItemText(IDC_GRPEDIT_EVENTNAME, m_pGroup->GetGroupName());
  m_colorBox.SetColor(m_pGroup->GetGroupColor());
  m_colorBox.UpdateWindow();
  if (m_bReadOnly) GetDlgItem(IDC_GRPEDIT_CHANGECOLOR)->EnableWindow(FALSE);
  return result;
}

void CEditSnorGroupDlg::OnGroupNameChange() {
  if (m_pGroup->GetGroupEventNameType() == 1) return;
  SetDlgItemText(IDC_GRPEDIT_EVENTNAME, NameBoxText());
}

void CEditSnorGroupDlg::OnColorChange() {
  // The choice stays in the box: set in the group here, it would equal the group's colour at OK
  // and, with the name unchanged, the events would keep their old colour.
  COLORREF color = m_colorBox.GetColor();
  if (KvtChooseColor(color, this)) m_colorBox.SetColor(color);
}

void CEditSnorGroupDlg::GetGroupFromFields() {
  const CString name = NameBoxText();
  const COLORREF color = m_colorBox.GetColor();
  if (!m_bNew && (color != m_pGroup->GetGroupColor() || name != m_pGroup->GetGroupName())) {
    // The events are found by the old name, so this has to run before the base call below puts the
    // new one into the working copy.
    const CString groupName = m_pGroup->GetGroupName();
    ReplaceGroupEvents(
        m_pVSigFile, [&](const CStatusItem& item) { return IsEventOfGroupNamed(item, groupName); },
        [&](CStatusItem& copy) {
          copy.SetColor(color);
          copy.SetName(name);
        },
        kSnoring.unit);
  }
  CGroupKindDlg::GetGroupFromFields();
  m_pGroup->SetGroupColor(color);
}
