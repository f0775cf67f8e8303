// CEditEcgArrGroupDlg, "Definition Gruppe für Arrhythmie" (template 29065): the ECG arrhythmia group of the
// open recording, with its two named events, whose names the group properties "Bradycardia" and
// "Tachycardia" keep. The channel choice offers "<Alle>" (any ECG channel) before the single ECG channels; a
// new group's choice also goes into "DetChan". An existing group is brought into the fixed form: "DetChan"
// added when it lacks it, names from the list, exactly the two named events. The frame, modes and closing
// are CGroupKindDlg's; failed preconditions name "EdEcgArrGrpDg".
#pragma once

#include "tracescope/groups/grpkinddlg.h"

class CEditEcgArrGroupDlg : public CGroupKindDlg {
 public:
  static constexpr UINT IDD = 29065;

  // groupIndex: the group's order position, negative for a new group.
  CEditEcgArrGroupDlg(CVSigFile* recording, int groupIndex, int readOnly, CWnd* parent);

  // Adds "DetChan" with an empty description unless the group has it: the group's channel label when its
  // events lie on one channel, else empty. The premature-beat dialog's step too.
  static void AddDetectorChannel(CStatusGroup& group);
  // The one entry of an existing ECG group's channel choice: its channel label when its events lie on one
  // channel, else "<Alle>" (the entry given). The premature-beat dialog's too.
  static CString ExistingEcgChannelEntry(const CStatusGroup& group, const CString& allEntry);

 protected:
  CString ExistingChannelEntry() const override;
};
