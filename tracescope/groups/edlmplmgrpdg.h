// CEditLmPlmGroupDlg, "Definition Gruppe für PLM" (template 29066): the leg-movement group of the open
// recording, with its four named events, whose names the group properties "PLMS", "PLMA", "PLMW" and "PLMX"
// keep. The channel choice offers "<Alle>" (any EMG channel) before the single EMG channels; a new group's
// choice also goes into "DetChan". An existing group is brought into the fixed form (names from the list,
// exactly the four named events) and gets no group property. The frame, modes and closing are
// CGroupKindDlg's; failed preconditions name "EdLmPlmGrpDg".
#pragma once

#include "tracescope/groups/grpkinddlg.h"

class CEditLmPlmGroupDlg : public CGroupKindDlg {
 public:
  static constexpr UINT IDD = 29066;

  // groupIndex: the group's order position, negative for a new group.
  CEditLmPlmGroupDlg(CVSigFile* recording, int groupIndex, int readOnly, CWnd* parent);

 protected:
  // The group's channel label, "<Alle>" when it has none.
  CString ExistingChannelEntry() const override;
};
