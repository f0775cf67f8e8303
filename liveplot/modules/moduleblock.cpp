/*
 * Decides whether a block is taken in, sizes the pair storage, and searches the recording for
 * channels and sleep-stage markers. StartBlock leaves the processed end as it was when it returns
 * true, so its caller has to advance it, or the same block would be taken in again. The other
 * functions keep no state between calls.
 */
#include "liveplot/modules/moduleblock.h"

#include <algorithm>

#include "liveplot/modules/modulealarm.h"
#include "liveplot/modules/modulesteps.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

bool StartBlock(CSigFileManager& manager, UINT first, UINT count, tagBLOCKFRAME& frame, CAlarmRange& alarm,
                CStepSections& sections) {
  const UINT end = first + count;
  // Clamped before the cast, since a negative duration would become a huge unsigned length.
  frame.nDataLength = static_cast<UINT>(std::max(manager.GetDuration(), 0));
  if (frame.nCalcState == 0) {
    frame.nCalcState = 1;
    alarm.SetAlarmStart(static_cast<UINT>(std::max(manager.GetDurationAtOpen(), 0)));
  } else if (frame.nDataLength > 0) {
    // With a processed end of 100, block [90, 100) gives 2, while [95, 105) gives 1 although it
    // overlaps.
    frame.nCalcState = end > frame.nProcessedEnd ? 1 : 2;
    if (frame.nCalcState == 2) return false;
  }
  if (frame.nDataLength == 0) {
    frame.nProcessedEnd = end;
    return false;
  }
  tagSECTION* list = nullptr;
  int listed = 0;
  manager.GetSections(&list, &listed);
  sections.Build(list, listed);
  return true;
}

PairGrowth GrowPairsToDuration(const CSigFileManager& manager, CStepArray<tagMAXMIN>& pairs, UINT filled, UINT* length) {
  const UINT atOpen = static_cast<UINT>(std::max(manager.GetDurationAtOpen(), 0));
  PairGrowth growth = PairGrowth::kGrown;
  // With a capacity of 14400 and 15000 seconds at open the array grows and *length is 15000; with
  // 3000 seconds nothing grows and *length is 3000.
  if (atOpen > pairs.GetCapacity()) {
    if (!pairs.Grow(atOpen, filled, tagMAXMIN{0, 0})) return PairGrowth::kNoMemory;
    if (filled > pairs.GetCapacity()) growth = PairGrowth::kBeyondCapacity;
  }
  *length = std::min(atOpen, pairs.GetCapacity());
  return growth;
}

bool FindModuleChannel(CSigFileManager& manager, const CString& label, int traceType, int* montage, int* channel,
                       CString* montageName) {
  // Index 0 is the recording montage, so the name of a reformatted one is fetched with m - 1.
  const int montages = 1 + static_cast<int>(manager.GetNumReformatedMontages());
  for (int m = 0; m < montages; ++m) {
    const int channels = static_cast<int>(manager.GetNumChannels(m));
    for (int c = 0; c < channels; ++c) {
      if (manager.GetChannelLabel(m, c) != label || manager.GetChannelType(m, c) != traceType) continue;
      *montage = m;
      *channel = c;
      *montageName =
          m == 0 ? manager.GetRecordingMontageName() : manager.GetReformatedMontageName(static_cast<UINT>(m - 1));
      return true;
    }
  }
  return false;
}

int FindStageMarker(const CSigFileManager& manager, int from, int items) {
  for (int i = std::max(from, 0); i < items; ++i) {
    const CStatusItem* item = manager.GetStatusItemAt(i);
    const CStatusGroup* group = item ? item->GetGroup() : nullptr;
    if (group && group->GetGroupID() == StsGroupId::kSleepStages) return i;
  }
  // A `from` beyond the end also gives `items`, and a negative `items` gives 0.
  return std::max(items, 0);
}
