// CEditDesatGroupDlg, "Entsättigungsgruppe Definition" (template 29063, which Workbench's desaturation
// editor shares): the oxygen desaturation group of the open recording. A new group takes the desaturation
// detector's default group and, at OK, the SpO2 channel chosen, which also goes into its property "Channel".
// An existing group keeps its channel; one whose events bore the group's name gets one default event of that
// name in the group colour, so that its events are named from the list. The dialog's frame, modes and
// closing are CGroupKindDlg's; failed preconditions name "EdDesatGrpDg".
#pragma once

#include "tracescope/groups/grpkinddlg.h"

class CEditDesatGroupDlg : public CGroupKindDlg {
 public:
  static constexpr UINT IDD = 29063;

  // groupIndex: the group's order position, negative for a new group.
  CEditDesatGroupDlg(CVSigFile* recording, int groupIndex, int readOnly, CWnd* parent);
};
