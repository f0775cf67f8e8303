// The electrode definition editor's memory of the user's last choices: the profile "ElectrodesDef.Ini" in
// the user's folder (KvtGetUserPath), version 1.0.
//
//   [General]        Electrode=1 when the last entry made was a single electrode, 0 for a group
//   [GroupElectrode] MeshType, NumRow, NumColumn, NameSequence, OriginalPoint (decimal), InterContactDis and
//                    ContactSize (millimetres, "C" notation), Red (the whole COLORREF, unsigned decimal)
//
// The file is the user's and may hold anything: a value the editor would not accept (a type, row or column
// count, sequence or corner outside its range, a distance or size the editor refuses) counts as absent and
// its default applies. Rows and columns are checked against the type that was read. A file that cannot be
// opened is skipped: the defaults apply, nothing is written and nobody is told.
#pragma once

#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CProfile;

namespace electrodesdef {

struct GroupSettings {
  int type = 0;         // 0 grid, 1 strip, 2 depth, 3 epidural
  int rows = 8;
  int columns = 8;      // 1 for every type but the grid
  double distance = 2.0;  // inter-contact distance, mm
  double size = 1.0;      // contact size, mm
  COLORREF colour = 255;
  int sequence = 1;     // 1 row-wise, 2 column-wise
  int origin = 1;       // corner 1 top left ... 4 bottom right
};

// The profile's path: the user's folder followed by "ElectrodesDef.Ini".
CString ProfilePath();
// "General"/"Electrode" after the version check; `current` when the file or the key is missing.
int ReadLastWasElectrode(int current);
// "GroupElectrode" over `settings` after the version check.
void ReadGroupSettings(GroupSettings& settings);
// The keys of "GroupElectrode" of a profile's text over `settings`, each checked as above.
void ReadGroupSettings(CProfile& profile, GroupSettings& settings);
// After a group was accepted: every "GroupElectrode" key and "Electrode" = 0.
void WriteGroup(const GroupSettings& settings);
// After a single electrode was accepted: "Electrode" = 1 only.
void WriteElectrode();

}  // namespace electrodesdef
