// The start of ProcessBlock that the kinds fed by the recording's records share: the data length, the
// calculation state, the processed end and the alarm start, and whether a block brings records to take in;
// and the growth of a kind's pairs to the recording's duration at open.
#pragma once

#include "liveplot/modules/valuearray.h"
#include "platform/base/cstring.h"
#include "platform/base/types.h"

class CAlarmRange;
class CSigFileManager;
class CStepSections;

// The calculation of a kind as the block frame keeps it.
struct tagBLOCKFRAME {
  int nCalcState = 0;      // 0 not started, 1 new records taken in, 2 nothing new
  UINT nProcessedEnd = 0;  // first + count of the last block taken in
  UINT nDataLength = 0;    // the recording's duration at the latest block
};

// For the block [first, first + count): the data length becomes the recording's duration. At the first
// block after a start (state 0) the state becomes 1 and the duration at open is the alarm start. A
// recording without data only advances the processed end. Otherwise the state is 1 when the block reaches
// beyond the processed end, else 2 and nothing is taken in. True when the block is to be taken in; the
// sections are then built over the recording's sections.
bool StartBlock(CSigFileManager& manager, UINT first, UINT count, tagBLOCKFRAME& frame, CAlarmRange& alarm,
                CStepSections& sections);

// What growing a kind's pairs to the recording's duration at open gave: grown (or large enough already);
// the storage could not be allocated (the array is as it was); grown, but the pairs to keep reached beyond
// the new capacity (a failed precondition: those beyond it were not kept).
enum class PairGrowth { kGrown, kNoMemory, kBeyondCapacity };
// Grows the pairs (valuearray.h: by four hours, or at once to what is needed) when the recording's duration
// at open exceeds their capacity, keeping the pairs before `filled`; *length becomes the seconds the
// calculation may write, the duration at open but at most the capacity (unchanged when the array could not
// grow).
PairGrowth GrowPairsToDuration(const CSigFileManager& manager, CStepArray<tagMAXMIN>& pairs, UINT filled, UINT* length);

// The index of the first sleep-staging epoch marker (an item of the sleep-stage group) among the recording's
// status items [from, items), or `items` when there is none; a `from` below 0 counts as 0.
int FindStageMarker(const CSigFileManager& manager, int from, int items);

// The channel a kind fed by one channel is bound to: the first one whose label is `label` exactly and
// whose trace type code is `traceType`, in the recording montage (montage 0), then in the reformatted
// montages in order (montage j + 1 for the j-th), with the name of its montage; false when there is none.
bool FindModuleChannel(CSigFileManager& manager, const CString& label, int traceType, int* montage, int* channel,
                       CString* montageName);
