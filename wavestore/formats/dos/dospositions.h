// The scalp positions that the converters of foreign recordings give the electrodes they find: the 10-20
// electrodes under their usual names, and everything else off the map.
#pragma once

class CPhysicalMontage;

namespace dosfmt {

// Gives every electrode of the montage the position of its upper-cased name (radius 1 on the scalp map,
// -1 off it; unknown names -1, 0, 0). true when at least one electrode has a known position.
bool PlaceStandardElectrodes(CPhysicalMontage& montage);

}  // namespace dosfmt
