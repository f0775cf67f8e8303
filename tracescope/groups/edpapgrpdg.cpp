#include "tracescope/groups/edpapgrpdg.h"

#include "tracescope/groups/grpevents.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/framework/workbenchmodule.h"
#include "workbench/processing/grpeditdlg.h"

namespace {

const GroupKind kPap{kvtgroupid::kPap, "EdPapGrpDg", "WORKBENCH_IDD_EDIT_PAP_GROUP", {}, 0, false, nullptr, -1, {}, 0};

constexpr COLORREF kPapYellow = 0x0000FFFF;
constexpr UINT kPapNoChannel = static_cast<UINT>(-1);

// The group properties that name the two kinds of event, with Workbench's texts of the values they get.
const char* const kPapKindKeys[] = {"CPAP", "BILEVEL"};
constexpr UINT kPapKindValues[] = {23784, 23785};
const char* const kPapEventKeys[] = {"Name", "Low Value", "HighValue"};

}  // namespace

CEditPapGroupDlg::CEditPapGroupDlg(CVSigFile* recording, int groupIndex, int readOnly, CWnd* parent)
    : CGroupKindDlg(IDD, kPap, recording, groupIndex, readOnly, parent) {
  // 2.
  *m_pGroup = CStatusGroup(kPap.groupId, GetDefaultGroupName(kPap.groupId), GetDefaultGroupDesc(kPap.groupId), 3, 0, 0,
                           kPapNoChannel, "", kPapYellow, 7, 1, 1);
  // 3.
  if (!m_bNew) {
    TakeRecordingGroup(false, 3, 0, kPapNoChannel);
    m_pGroup->SetGroupEventNameType(1);
  }
  CStatusGroup& group = *m_pGroup;
  // 4. and 5.
  for (int i = 0; i < 2; ++i)
    group.AddGroupProperty(kPapKindKeys[i], GetGroupPropertyDesc(kPap.groupId, kPapKindKeys[i]),
                           KvtLoadString(kPapKindValues[i]));
  for (const char* key : kPapEventKeys) group.AddProperty(key, GetGroupPropertyDesc(kPap.groupId, key));
  // 6. and 7.
  PlaceNamedEvents(kPapKindKeys, 2, kPapYellow);
  group.SetGroupColor(group.GetDefaultEventColorAt(0));
}

void CEditPapGroupDlg::FillDefEventList() { KvtFillDefEventList(m_lstEvents, *m_pGroup, false, -1); }

void CEditPapGroupDlg::OnEditDefEvent() {
  const int row = m_lstEvents.GetCurSel();
  if (row < 0) return;
  COLORREF color = m_pGroup->GetGroupColor();
  if (KvtChooseColor(color, this)) {
    if (row == 0) m_pGroup->SetGroupColor(color);
    const CString name = m_pGroup->GetDefaultEventNameAt(row);
    m_pGroup->SetDefaultEventAt(row, name, color);
    FillDefEventList();
    if (!m_bNew) RecolourGroupEventsContaining(m_pVSigFile, m_pGroup->GetGroupName(), name, color, m_kind.unit);
  }
  m_lstEvents.SetCurSel(row);
}
