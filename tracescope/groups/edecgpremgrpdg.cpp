/*
 * Builds the premature-beat group's working state from the detector's defaults, the recording's
 * group or both, and borrows the arrhythmia dialog's channel helpers.
 */
#include "tracescope/groups/edecgpremgrpdg.h"

#include "tracescope/groups/edecgarrgrpdg.h"
#include "wavestore/model/stsgroup.h"
#include "workbench/processing/grpeditdlg.h"

namespace {

// Trace type 8, "EKG".
const GroupKind kPrematureBeats{kvtgroupid::kPrematureBeats, "EdEcgPremGrpDg", "IDD_EDIT_ECGPREM_GROUP", {8, 0}, 1,
                                true, "DetChan", 4, {"PRE", "PVC", "PAC", "PJC"}, 4};

}  // namespace

CEditEcgPremGroupDlg::CEditEcgPremGroupDlg(CVSigFile* recording, int groupIndex, int readOnly, CWnd* parent)
    : CGroupKindDlg(IDD, kPrematureBeats, recording, groupIndex, readOnly, parent) {
  std::unique_ptr<CStatusGroup> defaults = DetectorDefaults();
  if (m_bNew) {
    TakeNewGroup(std::move(defaults));
    return;
  }
  TakeRecordingGroup(true, 3, 0);
  // Without defaults there are no names for missing keys, so the naming type and events stay
  // untouched too.
  if (!defaults) return;
  // The keys go in before NameFixedEvents below, which works from the same key list.
  for (int i = 0; i < kPrematureBeats.numRowKeys; ++i) {
    const char* key = kPrematureBeats.rowKeys[i];
    m_pGroup->AddGroupProperty(key, "", defaults->GetGroupPropertyValueAt(key));
  }
  CEditEcgArrGroupDlg::AddDetectorChannel(*m_pGroup);
  m_pGroup->SetGroupEventNameType(1);
  NameFixedEvents(kPrematureBeats.rowKeys, kPrematureBeats.numRowKeys);
}

CString CEditEcgPremGroupDlg::ExistingChannelEntry() const {
  return CEditEcgArrGroupDlg::ExistingEcgChannelEntry(*m_pGroup, m_channels[0]);
}
