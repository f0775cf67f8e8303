// The events and montages of a recording as review add-ons number them. Montage index -1 is none, 0 the
// recording montage (the physical montage's first), n its reformatted montage n-1. An event passes the filter
// of a group and a montage when it is of that group and either no montage is given, or it has no channel,
// or the montage uses its channel label. The n-th passing event counts from 0 in the recording's order.
#pragma once

#include <map>
#include <utility>
#include <vector>

#include "platform/base/types.h"

class CLogicalMontage;
class CRecordingMontage;
class CStatusGroup;
class CStatusItem;
class CVSigFile;

namespace addonevents {

constexpr UINT kNoMontage = 0xFFFFFFFF;

// The recording montage; null when the recording has none.
const CRecordingMontage* RecordingMontage(const CVSigFile* file);
// 1 plus the reformatted montages of the recording montage (0 without a recording montage).
UINT NumMontages(const CVSigFile* file);
// The montage of an index below NumMontages; null for any other.
const CLogicalMontage* MontageAt(const CVSigFile* file, UINT index);
// Whether the montage index is -1 or names a montage.
bool IsValidMontageIndex(const CVSigFile* file, UINT index);

bool Passes(const CStatusItem* item, const CStatusGroup* group, const CLogicalMontage* montage);

// The position of the n-th passing event in the recording's sorted events, found by walking from the first
// (-1 when there is none); the count of passing events by the same walk.
int WalkToPassing(const CVSigFile* file, const CStatusGroup* group, const CLogicalMontage* montage, UINT n);
int CountPassing(const CVSigFile* file, const CStatusGroup* group, const CLogicalMontage* montage);

// The positions of the passing events of each group and montage asked for, kept while the recording
// announces no change (and holds as many events as when they were gathered); its answers are the walk's.
class CPassingIndex {
 public:
  // Positions of the passing events of the group at `group` and the montage at `montage` (both valid).
  const std::vector<int>& Positions(const CVSigFile* file, UINT group, UINT montage);

 private:
  const CVSigFile* m_pFile = nullptr;
  UINT m_nChanges = 0;
  int m_nItems = -1;
  std::map<std::pair<UINT, UINT>, std::vector<int>> m_positions;
};

}  // namespace addonevents
