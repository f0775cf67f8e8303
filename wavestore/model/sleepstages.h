// The sleep-stage group of a recording's staging: the standard group whose items are the scoring epochs,
// each with its stage code in the item property "Stage" (and "Stage1" for the second hypnogram) and the
// epoch length in seconds in the group property "EpochLength".
#pragma once

#include "wavestore/model/stsgroup.h"

// A new group of staging (type 4, ranges, no channel, names editable and erasable, shown) with the
// descriptions of its group and item properties and the epoch length written "%f".
CStatusGroup* NewSleepStageGroup(LPCSTR name, LPCSTR description, COLORREF colour, double epochSeconds);
