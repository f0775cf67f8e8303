/*
 * Edits a snoring group on top of the shared detector dialog, which kSnoreKind configures. The
 * name field is mirrored into the event name while the user types, and the chosen colour waits in
 * m_colorBox. Both concern only the controls until GetGroupFromFields writes the group.
 */
#include "workbench/processing/evtgrpsnoreditdlg.h"

#include "platform/ui/msgmap.h"
#include "wavestore/model/stsgroup.h"

namespace {

// The trace types are those of kSnor in evtgrpstd.cpp; the two must agree, or CanCreate would
// judge by other channels than the dialog.
constexpr KvtDetectorEditorKind kSnoreKind{
    kvtgroupid::kSnoring, "EvtGrpSnorEditDlg", "WORKBENCH_IDD_EDIT_SNOR_GROUP", {29, 3}, 2, false, "DetChan", 0,
    {nullptr, nullptr, nullptr, nullptr}, false, false, 3, 1, 0};

}  // namespace

BEGIN_MESSAGE_MAP(CSnorGroupEditDlg, CDetectorGroupEditDlg)
  ON_BN_CLICKED(IDC_GRPEDIT_CHANGECOLOR, OnColorChange)
  ON_EN_CHANGE(IDC_GRPEDIT_NAME, OnGroupNameChange)
END_MESSAGE_MAP()

CSnorGroupEditDlg::CSnorGroupEditDlg(CObArray* groups, int index, CWnd* parent)
    : CDetectorGroupEditDlg(IDD_SNOR_GROUP_EDIT_DLG, kSnoreKind, groups, index, parent) {}

void CSnorGroupEditDlg::DoDataExchange(CDataExchange* pDX) {
  CDetectorGroupEditDlg::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_GRPEDIT_COLOR, m_colorBox);
}

BOOL CSnorGroupEditDlg::OnInitDialog() {
  CDetectorGroupEditDlg::OnInitDialog();
  SetDlgItemText(IDC_GRPEDIT_EVENTNAME, m_pGroup->GetGroupName());
  m_colorBox.SetColor(m_pGroup->GetGroupColor());
  return TRUE;
}

void CSnorGroupEditDlg::OnGroupNameChange() {
  // With event name type 1 the events have names of their own, so the group name must not
  // overwrite the field.
  if (!m_pGroup || m_pGroup->GetGroupEventNameType() == 1) return;
  CString name;
  GetDlgItemText(IDC_GRPEDIT_NAME, name);
  SetDlgItemText(IDC_GRPEDIT_EVENTNAME, name);
}

void CSnorGroupEditDlg::OnColorChange() {
  COLORREF color = m_colorBox.GetColor();
  if (RunColorDlg(color)) m_colorBox.SetColor(color);
}

bool CSnorGroupEditDlg::GetGroupFromFields() {
  // The base goes first: if it refuses the input, the group colour stays unchanged.
  if (!CDetectorGroupEditDlg::GetGroupFromFields()) return false;
  m_pGroup->SetGroupColor(m_colorBox.GetColor());
  return true;
}
