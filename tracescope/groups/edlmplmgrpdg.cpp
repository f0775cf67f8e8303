/*
 * Describes the leg-movement group in a constant table and prepares the working copy for the
 * shared group dialog, either from the detector's defaults or from the recording's group, whose
 * events it brings into the fixed form.
 */
#include "tracescope/groups/edlmplmgrpdg.h"

#include "wavestore/model/stsgroup.h"
#include "workbench/processing/grpeditdlg.h"

namespace {

// Trace type 3, "EMG".
const GroupKind kLegMovements{kvtgroupid::kPlm, "EdLmPlmGrpDg", "IDD_EDIT_LMPLM_GROUP", {3, 0}, 1, true, "DetChan", 4,
                              {"PLMS", "PLMA", "PLMW", "PLMX"}, 4};

}  // namespace

CEditLmPlmGroupDlg::CEditLmPlmGroupDlg(CVSigFile* recording, int groupIndex, int readOnly, CWnd* parent)
    : CGroupKindDlg(IDD, kLegMovements, recording, groupIndex, readOnly, parent) {
  if (m_bNew) {
    TakeNewGroup(DetectorDefaults());
    return;
  }
  // The group type is not checked.
  TakeRecordingGroup(true, -1, 1);
  m_pGroup->SetGroupEventNameType(1);
  NameFixedEvents(kLegMovements.rowKeys, kLegMovements.numRowKeys);
}

CString CEditLmPlmGroupDlg::ExistingChannelEntry() const {
  // The first channel entry is read only for a group without a channel label, so the list needs at
  // least that one.
  return m_pGroup->GetGroupChannel().IsEmpty() ? m_channels[0] : m_pGroup->GetGroupChannel();
}
