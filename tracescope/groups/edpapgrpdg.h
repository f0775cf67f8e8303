// CEditPapGroupDlg, "Definition PAP Gruppe" (template 16614): the PAP group of the open recording, whose
// events hold the pressure settings of a CPAP or bilevel titration. The PAP item editor and the trend
// program's PAP module tell the two kinds of event apart by the group properties "CPAP" and "BILEVEL", and
// read the pressures from the event properties "Low Value" and "HighValue".
//
// No detector is asked: a new group is "Pap", "Pap Ereignisse", yellow, on no channel. Whatever a group
// held before, the dialog gives it the two group properties (valued "Cpap" and "Bilevel" when they are
// added), the three event properties and exactly two default events, named by the values of "CPAP" and
// "BILEVEL" in this order; an entry that already stood at its place keeps its colour, a new one is yellow,
// and the group colour is the first entry's.
//
// The list has no free-text row. Editing a row changes only its colour (the colour dialog opens on the
// group colour): row 0 is the group colour too, and in an existing group the events whose names contain
// the row's name (case counts, so "Bilevel:14,6" too) take the colour at once. The frame, modes and
// closing are CGroupKindDlg's; failed preconditions name "EdPapGrpDg".
#pragma once

#include "tracescope/groups/grpkinddlg.h"

class CEditPapGroupDlg : public CGroupKindDlg {
 public:
  static constexpr UINT IDD = 16614;

  // groupIndex: the group's order position, -1 for a new group.
  CEditPapGroupDlg(CVSigFile* recording, int groupIndex, int readOnly, CWnd* parent);
};
