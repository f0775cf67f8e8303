#include "tracescope/groups/edbodyposgrpdg.h"

#include "wavestore/model/stsgroup.h"
#include "workbench/processing/grpeditdlg.h"

namespace {

const GroupKind kBodyPosition{kvtgroupid::kBodyPosition, "EdBodyposGrpDg", "WORKBENCH_IDD_EDIT_BODYPOS_GROUP", {}, 0,
                              false, nullptr, -1, {}, 0, false, true};

constexpr COLORREF kBodyposGreen = 0x0000FF00;
constexpr UINT kBodyposAllChannels = static_cast<UINT>(-1);

// The group properties that name the events of the five positions, in the order of the events, with
// Workbench's texts of the values they get.
const char* const kBodyposKeys[] = {"Supine", "Right", "Left", "Prone", "Upright"};
constexpr UINT kBodyposValues[] = {22196, 22197, 22199, 22200, 22201};
constexpr int kBodyposPositions = 5;

}  // namespace

CEditBodyposGroupDlg::CEditBodyposGroupDlg(CVSigFile* recording, int groupIndex, int readOnly, CWnd* parent)
    : CGroupKindDlg(IDD, kBodyPosition, recording, groupIndex, readOnly, parent) {
  const char* id = kBodyPosition.groupId;
  *m_pGroup = CStatusGroup(id, GetDefaultGroupName(id), GetDefaultGroupDesc(id), 3, 0, 0, kBodyposAllChannels, "",
                           kBodyposGreen, 7, 1, 1);
  if (!m_bNew) {
    TakeRecordingGroup(false, 3, 0, kBodyposAllChannels);
    if (m_pGroup->GetGroupEventNameType() != 1) m_pGroup->SetGroupEventNameType(1);
  }
  KeepNamedEvents(kBodyposKeys, kBodyposValues, kBodyposPositions, kBodyposGreen);
}
