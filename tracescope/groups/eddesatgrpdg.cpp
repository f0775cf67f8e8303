/*
 * Sets up the dialog's working group in the constructor alone, from the detector's defaults or the
 * recording's group.
 */
#include "tracescope/groups/eddesatgrpdg.h"

#include "wavestore/model/stsgroup.h"
#include "workbench/processing/grpeditdlg.h"

namespace {

// Trace type 5, "SpO2".
const GroupKind kDesaturation{kvtgroupid::kDesaturation, "EdDesatGrpDg", "IDD_EDIT_DESAT_GROUP", {5, 0}, 1, false,
                              "Channel", -1, {}, 0};

}  // namespace

CEditDesatGroupDlg::CEditDesatGroupDlg(CVSigFile* recording, int groupIndex, int readOnly, CWnd* parent)
    : CGroupKindDlg(IDD, kDesaturation, recording, groupIndex, readOnly, parent) {
  if (m_bNew) {
    TakeNewGroup(DetectorDefaults());
    return;
  }
  TakeRecordingGroup(false, 3, 1);
  // A group that already names its events from the list skips this, so opening it again adds no
  // second entry.
  if (m_pGroup->GetGroupEventNameType() != 1) {
    m_pGroup->SetGroupEventNameType(1);
    m_pGroup->AddDefaultEvent(m_pGroup->GetGroupName(), m_pGroup->GetGroupColor());
  }
}
