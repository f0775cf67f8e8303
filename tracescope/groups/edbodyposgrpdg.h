// CEditBodyposGroupDlg, "Definition Körperpositions-Gruppe" (template 16615): the body-position group of
// the open recording. The trend program's body-position module takes the default event names of a
// recording's first body-position group as the names of its five positions, and the group properties
// "Supine", "Right", "Left", "Prone" and "Upright" say which event name marks which position.
//
// No detector is asked: a new group is "Körperposition", "Körperpos. Ereignisse", green, on all channels.
// Whatever a group held before, the dialog gives it the five properties (valued "Rücken.", "Rechts",
// "Links", "Bauchl." and "Aufr." when they are added) and exactly the five default events named by their
// values, in that order: an entry that already stood at its place with its name keeps its colour, every
// other one is new and green, and any further entry is dropped; the group colour is the first entry's.
// An existing group comes in this form from the constructor on and reaches the recording with it at OK.
//
// The names of the positions are fixed, so editing a row changes only its colour (the colour dialog opens
// on the group colour): row 0 is the group colour too, and in an existing group the events whose names
// contain the row's name (case counts) take the colour at once. The frame, modes and closing are
// CGroupKindDlg's; failed preconditions name "EdBodyposGrpDg".
#pragma once

#include "tracescope/groups/grpkinddlg.h"

class CEditBodyposGroupDlg : public CGroupKindDlg {
 public:
  static constexpr UINT IDD = 16615;

  // groupIndex: the group's order position, -1 for a new group.
  CEditBodyposGroupDlg(CVSigFile* recording, int groupIndex, int readOnly, CWnd* parent);
};
