// The keys of one bar record of a bar layout ("BarID", "Visible", "Horz", "Floating", "XPos", "YPos",
// "MRUWidth", "Docking" with the most recent docked and floating places, "Bars" with "Bar#%d"), written and
// read through any ini-format store: the application's profile (CControlBarInfo::SaveState/LoadState) or a
// file of the program's own that keeps a bar layout in its sections.
#pragma once

#include "platform/ui/dockbar.h"

// One section of the store the record's keys go to.
class CBarStateKeys {
 public:
  virtual ~CBarStateKeys() = default;
  virtual BOOL WriteInt(LPCSTR key, int value) = 0;
  virtual int GetInt(LPCSTR key, int fallback) = 0;
};

// Writes the record's keys in their order: "Visible" only for a hidden bar, "Horz" and "Floating" only for
// a floating one, "MRUWidth" only when not 32767, the most recent places only when docking is allowed and
// the list only when it holds more than one entry. FALSE when a write failed (the others are still tried).
BOOL WriteBarStateKeys(const CControlBarInfo& info, CBarStateKeys& keys);
// Reads every key but the list's entries, missing ones at their defaults, and answers the stored "Bars".
int ReadBarStateKeys(CControlBarInfo& info, CBarStateKeys& keys);
// The list from "Bar#0" .. "Bar#<count-1>" (missing entries 0).
void ReadBarListKeys(CControlBarInfo& info, CBarStateKeys& keys, int count);
// The record's places (position, most recent docked rectangle and floating position) from the dock
// state's screen size to the present one.
void ScaleBarPlaces(CControlBarInfo& info, const CDockState& state);
