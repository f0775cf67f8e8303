/*
 * Chooses the arrhythmia group's starting state in the constructor, which either stops after
 * taking the detector's defaults or reshapes the recording's group, and derives the channel entry
 * from the group's channel type.
 */
#include "tracescope/groups/edecgarrgrpdg.h"

#include "wavestore/model/stsgroup.h"
#include "workbench/processing/grpeditdlg.h"

namespace {

// Trace type 8, "EKG".
const GroupKind kArrhythmia{kvtgroupid::kArrhythmia, "EdEcgArrGrpDg", "IDD_EDIT_ECGARR_GROUP", {8, 0}, 1, true,
                            "DetChan", 4, {"Bradycardia", "Tachycardia"}, 2};

}  // namespace

CEditEcgArrGroupDlg::CEditEcgArrGroupDlg(CVSigFile* recording, int groupIndex, int readOnly, CWnd* parent)
    : CGroupKindDlg(IDD, kArrhythmia, recording, groupIndex, readOnly, parent) {
  if (m_bNew) {
    TakeNewGroup(DetectorDefaults());
    return;
  }
  // 1.
  TakeRecordingGroup(true, 3, 1);
  // 2.
  AddDetectorChannel(*m_pGroup);
  // 3. to 5.
  m_pGroup->SetGroupEventNameType(1);
  NameFixedEvents(kArrhythmia.rowKeys, kArrhythmia.numRowKeys);
}

void CEditEcgArrGroupDlg::AddDetectorChannel(CStatusGroup& group) {
  // Type 0 is the one-channel case; for other types the property is added with an empty value.
  group.AddGroupProperty("DetChan", "", group.GetGroupChannelType() == 0 ? group.GetGroupChannel() : CString());
}

CString CEditEcgArrGroupDlg::ExistingEcgChannelEntry(const CStatusGroup& group, const CString& allEntry) {
  return group.GetGroupChannelType() == 0 ? group.GetGroupChannel() : allEntry;
}

// Entry 0 of m_channels serves as the all-channels text, so the list must be filled before this is
// called.
CString CEditEcgArrGroupDlg::ExistingChannelEntry() const { return ExistingEcgChannelEntry(*m_pGroup, m_channels[0]); }
