// The counts a page is measured in: the records of the display file's recording, its display points per
// record and its samples per record (both at least 1, also without a recording).
#pragma once

#include <algorithm>

#include "tracescope/document/dspfile.h"
#include "tracescope/document/vsigfile.h"

struct PageUnits {
  int records = 0;
  int ppr = 1;  // display points per record
  int spr = 1;  // samples per record
};

inline PageUnits UnitsOf(const CDspFile* file) {
  PageUnits u;
  const CVSigFile* fileSet = file ? file->GetVSigFile() : nullptr;
  if (!fileSet) return u;
  u.records = fileSet->GetNumRecords();
  u.ppr = std::max(file->GetPointsPerRecord(), 1);
  u.spr = std::max(static_cast<int>(fileSet->GetSamplesRecord()), 1);
  return u;
}
