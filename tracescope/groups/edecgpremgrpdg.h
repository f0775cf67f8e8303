// CEditEcgPremGroupDlg, "Definition Gruppe für Extrasystole" (template 29064): the ECG premature-beat group
// of the open recording, with its four named events, whose names the group properties "PRE", "PVC", "PAC"
// and "PJC" keep. The dialog asks the ECG detector for its default group every time: a new group starts from
// it, an existing one takes from it each of the four properties it lacks before it is brought into the fixed
// form ("DetChan" added when missing, names from the list, exactly the four named events). When the
// component fails an existing group opens as it is. The channel choice is the arrhythmia dialog's. The
// frame, modes and closing are CGroupKindDlg's; failed preconditions name "EdEcgPremGrpDg".
#pragma once

#include "tracescope/groups/grpkinddlg.h"

class CEditEcgPremGroupDlg : public CGroupKindDlg {
 public:
  static constexpr UINT IDD = 29064;

  // groupIndex: the group's order position, negative for a new group.
  CEditEcgPremGroupDlg(CVSigFile* recording, int groupIndex, int readOnly, CWnd* parent);

 protected:
  CString ExistingChannelEntry() const override;
};
