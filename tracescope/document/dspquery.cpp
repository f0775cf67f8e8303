// The display file's questions about status items and selections, asked in display points and rows: items
// in a rectangle of the page, the next and previous event, sleep-stage items, and item and selection
// changes passed on to the file set in samples.
#include <algorithm>

#include "bedrock/assertion.h"
#include "tracescope/document/dspfile.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "wavestore/model/logmtg.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

// Turns a range of display points into samples, scans the file set's status items by index and
// tests each against group, visibility, time span and row. The helpers below hold the shared
// tests; IsItemShown and GetItemRow build on them and on the channel tables of the shown montage,
// so row answers change with the montage and its hidden channels. Nothing is cached here: each
// question reads the current item list again. Several searches stop at the first match and so
// depend on the order in which the file set keeps its items and selections. Changes go straight to
// the file set.
constexpr char kDspQuerySet[] = "DSPFILE";

// An item without a group gets a value that equals none of the types tested here, so a test for a
// type also proves that the group pointer can be used.
UINT GroupType(const CStatusItem* item) {
  return item->GetGroup() ? item->GetGroup()->GetGroupType() : 0xFFFFFFFFu;
}

// Once this holds, callers read GetGroup() without a null check, as in the access tests of
// CountItemsInRect and DeleteItemsInRect.
bool IsEventGroupType(const CStatusItem* item) {
  const UINT type = GroupType(item);
  return type == 2 || type == 3;
}

// Both the item and its group must have visibility 1; an item without a group is never visible.
// FindItemAtPoint relies on this before it reads the group's extent.
bool IsVisible(const CStatusItem* item) {
  return item->GetVisibility() == 1 && item->GetGroup() != nullptr && item->GetGroup()->GetGroupVisibility() == 1;
}

// Recognised by the group's ID without regard to case. Visibility is not tested, so the stage
// searches also return items of a hidden group.
bool IsStageItem(const CStatusItem* item) {
  return item->GetGroup() != nullptr && item->GetGroup()->GetGroupID().CompareNoCase(StsGroupId::kSleepStages) == 0;
}

// Both bounds are inclusive: an item from 100 to 200 is wholly in 100..200, but not in 101..200.
bool IsWhollyIn(const CStatusItem* item, LONG first, LONG last) {
  return item->GetBeginSample() >= first && item->GetEndSample() <= last;
}

}  // namespace

// ---- Changes passed on to the file set ----------------------------------------------------------------

void CDspFile::AddStatusItem(CStatusItem* item) {
  // The check reports and does not return: on a read-only file set the call below still runs.
  if (m_pVSigFile->IsReadOnly()) {
    KvtDumpStack();
    KvtAssert(nullptr, kDspQuerySet, 968);
  }
  m_pVSigFile->AddStatusItem(item);
}

void CDspFile::DeleteStatusItem(CStatusItem* item, BOOL withDependents) {
  if (m_pVSigFile->IsReadOnly()) {
    KvtDumpStack();
    KvtAssert(nullptr, kDspQuerySet, 974);
  }
  m_pVSigFile->DeleteStatusItem(item, withDependents);
}

void CDspFile::ReplaceStatusItem(CStatusItem* item, CStatusItem* edited) {
  KVT_ASSERT(!m_pVSigFile->IsReadOnly(), kDspQuerySet);
  m_pVSigFile->ReplaceStatusItem(item, edited);
}

void CDspFile::NotifyStatusItemChanged(CStatusItem* item) {
  if (m_pVSigFile->IsReadOnly()) {
    KvtDumpStack();
    KvtAssert(nullptr, kDspQuerySet, 981);
  }
  m_pVSigFile->NotifyStatusItemChanged(item);
}

// ---- Selections in display points ----------------------------------------------------------------------

BOOL CDspFile::HasSelections() const { return m_pVSigFile->HasSelections(); }
BOOL CDspFile::HasSelections() { return m_pVSigFile->HasSelections(); }

// The file set advances the position while it delivers the selection; only the two bounds are
// converted, the video flag is taken as it is.
void CDspFile::GetSelectionAt(SELECTION* selection, int* position) const {
  const SELECTION sel = m_pVSigFile->GetNextSelection(position);
  selection->nFirst = SampleToDisplayPoint(sel.nFirst);
  selection->nLast = SampleToDisplayPoint(sel.nLast);
  selection->bVideo = sel.bVideo;
}

// The bounds stay as the file set delivers them, without the conversion to display points that
// GetSelectionAt makes.
void CDspFile::GetNextSelectionRun(SELECTION* selection, int* position) const {
  *selection = m_pVSigFile->GetNextSelectionRun(position);
}

void CDspFile::AddSelection(LONG firstPoint, LONG lastPoint, int video) {
  m_pVSigFile->AddSelection(DisplayPointToSample(firstPoint), DisplayPointToSample(lastPoint), video);
}

void CDspFile::RemoveSelectionRange(LONG firstPoint, LONG lastPoint) {
  m_pVSigFile->RemoveSelectionRange(DisplayPointToSample(firstPoint), DisplayPointToSample(lastPoint));
}

// The result is the sample of lastPoint, not a display point, and it is returned even when nothing
// was replaced.
LONG CDspFile::ReplaceMarkedSelections(LONG firstPoint, LONG lastPoint, BOOL copyOnly, int video) {
  const LONG first = DisplayPointToSample(firstPoint);
  const LONG last = DisplayPointToSample(lastPoint);
  // Tested after the conversion, so a reversed range, or two points that fall on the same sample,
  // leaves the selections untouched.
  if (first < last) m_pVSigFile->ReplaceMarkedSelections(first, last, copyOnly, video, 1);
  return last;
}

void CDspFile::ClearMarkedSelections(BOOL copyOnly, LONG firstPoint, LONG lastPoint) {
  m_pVSigFile->ClearMarkedSelections(copyOnly, DisplayPointToSample(firstPoint), DisplayPointToSample(lastPoint));
}

// ---- Items and rows ----------------------------------------------------------------------------------------

int CDspFile::GetItemRow(const CStatusItem* item) const {
  const CString& channel = item->GetChannel();
  if (channel.IsEmpty()) return -1;
  const int channels = NumChannels();
  for (int c = 0; c < channels; ++c)
    if (channel.CompareNoCase(m_pMontage->GetLabel(static_cast<UINT>(c))) == 0) return m_nChanToRow[c];
  return -1;
}

int CDspFile::IsItemShown(const CStatusItem* item, LONG firstSample, LONG lastSample) const {
  if (!IsVisible(item)) return 0;
  // Overlap with inclusive ends: an item from 100 to 200 is shown in 200..300, but not in
  // 201..300.
  if (item->GetBeginSample() > lastSample || item->GetEndSample() < firstSample) return 0;
  // Items of group type 2 and items without a channel do not depend on a channel being shown. For
  // type 2 items with a channel, the callers' row test still decides whether they lie in a
  // rectangle.
  if (GroupType(item) == 2 || item->GetChannel().IsEmpty()) return 1;
  const int channels = NumChannels();
  for (int c = 0; c < channels; ++c)
    if (item->GetChannel().CompareNoCase(m_pMontage->GetLabel(static_cast<UINT>(c))) == 0) return m_bShown[c] ? 1 : 0;
  return 0;
}

// Counts the items that touch the rectangle and, among them, those wholly inside. The result is
// the sum of both, so an inside item counts twice: 3 touched with 1 of them inside give 4, and 0
// means nothing was touched. Either output pointer may be null.
int CDspFile::CountItemsInRect(LONG firstPoint, int firstRow, LONG lastPoint, int lastRow, UINT accessMask,
                               int* count, int* inside, int select) {
  const LONG first = DisplayPointToSample(firstPoint);
  const LONG last = DisplayPointToSample(lastPoint);
  int counted = 0, within = 0;
  for (int i = m_pVSigFile->GetNumStatusItems() - 1; i >= 0; --i) {
    CStatusItem* item = m_pVSigFile->GetStatusItemAt(i);
    if (!IsEventGroupType(item)) continue;
    // Every bit of the mask must be set in the group's access; a mask of 0 lets all groups pass.
    if ((item->GetGroup()->GetGroupAccess() & accessMask) != accessMask) continue;
    if (!IsItemShown(item, first, last)) continue;
    bool isInside = false;
    if (!item->GetChannel().IsEmpty()) {
      if (!IsInRows(GetItemRow(item), firstRow, lastRow)) continue;
      isInside = IsWhollyIn(item, first, last);
    } else {
      // An item without a channel belongs to all rows: it is touched whatever the rows are, but
      // inside only when the rectangle spans every shown row.
      isInside = IsWhollyIn(item, first, last) && CoversAllRows(firstRow, lastRow);
    }
    ++counted;
    if (isInside) ++within;
    if (select) m_pVSigFile->AddSelectedItem(item);
  }
  if (count) *count = counted;
  if (inside) *inside = within;
  return counted + within;
}

// Picks the items that CountItemsInRect would count with mask 0. The array is emptied first and
// filled from the highest list index down.
int CDspFile::CollectItemsInRect(LONG firstPoint, int firstRow, LONG lastPoint, int lastRow, CObArray* items) const {
  const LONG first = DisplayPointToSample(firstPoint);
  const LONG last = DisplayPointToSample(lastPoint);
  items->RemoveAll();
  for (int i = m_pVSigFile->GetNumStatusItems() - 1; i >= 0; --i) {
    CStatusItem* item = m_pVSigFile->GetStatusItemAt(i);
    if (!IsEventGroupType(item) || !IsItemShown(item, first, last)) continue;
    if (!item->GetChannel().IsEmpty() && !IsInRows(GetItemRow(item), firstRow, lastRow)) continue;
    items->Add(item);
  }
  return static_cast<int>(items->GetSize());
}

// With whole set, only items wholly inside go; otherwise touching the rectangle is enough. The
// result counts the items deleted directly, not dependents that went with them.
int CDspFile::DeleteItemsInRect(LONG firstPoint, int firstRow, LONG lastPoint, int lastRow, int whole) {
  const LONG first = DisplayPointToSample(firstPoint);
  const LONG last = DisplayPointToSample(lastPoint);
  int deleted = 0;
  for (int i = m_pVSigFile->GetNumStatusItems() - 1; i >= 0; --i) {
    // Deleting an item with its dependents may remove items after it as well.
    i = std::min(i, m_pVSigFile->GetNumStatusItems() - 1);
    // The clamp gives -1 once the list is empty. With 10 items, deleting number 8 together with
    // two others leaves 7; the loop steps to 7 and the clamp brings it to 6, the last valid index.
    if (i < 0) break;
    CStatusItem* item = m_pVSigFile->GetStatusItemAt(i);
    // Bit 4 of the group's access must be set for its items to be deleted.
    if (!IsEventGroupType(item) || (item->GetGroup()->GetGroupAccess() & 4) == 0) continue;
    if (!IsItemShown(item, first, last)) continue;
    const bool wholly = IsWhollyIn(item, first, last);
    bool remove;
    if (!item->GetChannel().IsEmpty())
      remove = IsInRows(GetItemRow(item), firstRow, lastRow) && (!whole || wholly);
    else
      remove = !whole || (wholly && CoversAllRows(firstRow, lastRow));
    if (!remove) continue;
    m_pVSigFile->DeleteStatusItem(item, TRUE);
    ++deleted;
  }
  return deleted;
}

// Returns an item only when the rectangle singles one out: the only one wholly inside or, with
// none inside, the only one touched.
CStatusItem* CDspFile::FindItemInRect(LONG firstPoint, int firstRow, LONG lastPoint, int lastRow) {
  int count = 0, inside = 0;
  CountItemsInRect(firstPoint, firstRow, lastPoint, lastRow, 0, &count, &inside, 0);
  // Ambiguous cases end here. With 3 touched and 1 inside the search goes on for the inside one;
  // with 2 touched and none inside, or 2 inside, there is no answer.
  if (count == 0 || inside >= 2 || (inside == 0 && count >= 2)) return nullptr;
  const LONG first = DisplayPointToSample(firstPoint);
  const LONG last = DisplayPointToSample(lastPoint);
  for (int i = 0; i < m_pVSigFile->GetNumStatusItems(); ++i) {
    CStatusItem* item = m_pVSigFile->GetStatusItemAt(i);
    if (!IsVisible(item) || !IsEventGroupType(item) || !IsItemShown(item, first, last)) continue;
    const bool wholly = IsWhollyIn(item, first, last);
    if (!item->GetChannel().IsEmpty()) {
      // When inside is 0 the count is exactly 1, so the first item that touches is the one;
      // otherwise it must also be wholly inside.
      if (IsInRows(GetItemRow(item), firstRow, lastRow) && (inside == 0 || wholly)) return item;
    } else if (inside == 0 || (wholly && CoversAllRows(firstRow, lastRow))) {
      return item;
    }
  }
  return nullptr;
}

// Row -1 asks for items that have no row: those without a channel or with a channel that is no
// label of the montage.
CStatusItem* CDspFile::FindItemAtPoint(LONG point, int row) const {
  // Must precede the label lookup, since the row indexes m_nRowToChan.
  if (row < -1 || row >= m_nShownRows) return nullptr;
  const LONG sample = DisplayPointToSample(point);
  const CString label = row >= 0 ? CString(m_pMontage->GetLabel(static_cast<UINT>(m_nRowToChan[row]))) : CString();
  CStatusItem* kept = nullptr;
  LONG keptLength = 0;
  for (int i = 0; i < m_pVSigFile->GetNumStatusItems(); ++i) {
    CStatusItem* item = m_pVSigFile->GetStatusItemAt(i);
    if (!IsVisible(item)) continue;
    if (row >= 0 ? item->GetChannel().CompareNoCase(label) != 0 : GetItemRow(item) != -1) continue;
    LONG begin = item->GetBeginSample(), end = item->GetEndSample();
    // Point events are hard to hit: they take 4 samples on each side.
    if (item->GetGroup()->GetGroupExtent() == 0) {
      begin -= 4;
      end += 4;
    }
    if (sample < begin || sample > end) continue;
    // The true length, without the widening for point events, so that they compare as the
    // shortest.
    const LONG length = item->GetEndSample() - item->GetBeginSample();
    // Among hits in list order, one of equal or smaller length replaces the kept one, and the
    // first longer one ends the search. Lengths 500, 200, 200, 300 yield the second 200.
    if (kept != nullptr && length > keptLength) break;
    kept = item;
    keptLength = length;
  }
  return kept;
}

// ---- Event search --------------------------------------------------------------------------------------

LONG CDspFile::FindNextEventPoint(LONG point) const {
  const CSigDoc* doc = m_pVSigFile->GetDocument();
  // Starting from the next point's sample keeps a repeated search from returning an event that
  // begins within the current point.
  const LONG sample = DisplayPointToSample(point + 1);
  // The last sample of the recording, multiplied in 64 bits and capped at the largest 32-bit value
  // so that long recordings do not overflow: 100 records of 1000 samples give 99999.
  const LONG end = static_cast<LONG>(std::min<long long>(
      static_cast<long long>(NumRecords()) * m_nSamplesRecord - 1, 2147483647));
  LONG best = -1;
  for (int i = 0; i < m_pVSigFile->GetNumStatusItems(); ++i) {
    const CStatusItem* item = m_pVSigFile->GetStatusItemAt(i);
    if (item->GetBeginSample() <= sample || !IsVisible(item)) continue;
    if (doc != nullptr && !doc->IsInFindGroup(item)) continue;
    if (!IsItemShown(item, sample + 1, end)) continue;
    // The whole list is scanned for the smallest begin, so the result does not depend on the order
    // of the items.
    if (best < 0 || item->GetBeginSample() < best) best = item->GetBeginSample();
  }
  // Selections count as events when there is no document or its find covers all groups.
  if (doc == nullptr || doc->IsFindAllGroups()) {
    for (int s = 0; s < m_pVSigFile->GetNumSelections(); ++s) {
      const LONG first = m_pVSigFile->GetSelectionAt(s).nFirst;
      if (first <= sample) continue;
      if (best < 0 || first < best) best = first;
      // The first selection past the sample ends the loop; it is the nearest one because
      // selections are expected in ascending order.
      break;
    }
  }
  return best < 0 ? -1 : SampleToDisplayPoint(best);
}

LONG CDspFile::FindPreviousEventPoint(LONG point) const {
  const CSigDoc* doc = m_pVSigFile->GetDocument();
  const LONG sample = DisplayPointToSample(point);
  LONG best = -1;
  for (int i = 0; i < m_pVSigFile->GetNumStatusItems(); ++i) {
    const CStatusItem* item = m_pVSigFile->GetStatusItemAt(i);
    if (item->GetEndSample() >= sample || !IsVisible(item)) continue;
    if (doc != nullptr && !doc->IsInFindGroup(item)) continue;
    if (!IsItemShown(item, 0, sample - 1)) continue;
    best = std::max(best, item->GetBeginSample());
  }
  if (doc == nullptr || doc->IsFindAllGroups()) {
    for (int s = 0; s < m_pVSigFile->GetNumSelections(); ++s) {
      const LONG first = m_pVSigFile->GetSelectionAt(s).nFirst;
      // Only the begin of a selection is tested, so one that contains the point is found as well,
      // unlike an item. The break again needs ascending order.
      if (first >= sample) break;
      best = std::max(best, first);
    }
  }
  return best < 0 ? -1 : SampleToDisplayPoint(best);
}

// Only items of the group at index 0 can forbid marking; without groups everything may be marked.
int CDspFile::CanMarkRange(LONG firstPoint, LONG lastPoint) const {
  if (m_pVSigFile->GetNumGroups() == 0) return 1;
  const CStatusGroup* group = m_pVSigFile->GetGroupAt(0);
  const LONG first = DisplayPointToSample(firstPoint);
  const LONG last = DisplayPointToSample(lastPoint);
  for (int i = 0; i < m_pVSigFile->GetNumStatusItems(); ++i) {
    const CStatusItem* item = m_pVSigFile->GetStatusItemAt(i);
    // The begin is exclusive and the end inclusive: for samples 1000..2000 an item 1001..2000
    // forbids marking, an item 1000..1500 does not.
    if (item->GetGroup() == group && item->GetBeginSample() > first && item->GetEndSample() <= last) return 0;
  }
  return 1;
}

// ---- Sleep stages and items of a group -------------------------------------------------------------------

CStatusItem* CDspFile::FindStageItem(LONG firstPoint, LONG lastPoint) const {
  const LONG first = DisplayPointToSample(firstPoint);
  const LONG last = lastPoint == -1 ? static_cast<LONG>(std::min<long long>(
                                          static_cast<long long>(NumRecords()) * m_nSamplesRecord - 1, 2147483647))
                                    : DisplayPointToSample(lastPoint);
  const int n = m_pVSigFile->GetNumStatusItems();
  for (int i = 0; i < n; ++i) {
    CStatusItem* item = m_pVSigFile->GetStatusItemAt(i);
    if (IsStageItem(item) && item->GetBeginSample() <= first && item->GetEndSample() >= last) return item;
  }
  for (int i = 0; i < n; ++i) {
    CStatusItem* item = m_pVSigFile->GetStatusItemAt(i);
    // The first stage beginning at or after the range's start decides alone: if it begins past the
    // end, the answer is null. This needs stage items in order of their begin.
    if (IsStageItem(item) && item->GetBeginSample() >= first) return item->GetBeginSample() <= last ? item : nullptr;
  }
  return nullptr;
}

// The mirror of FindStageItem: it scans from the end of the list, so the latest covering stage
// wins, then the latest one that begins within the range.
CStatusItem* CDspFile::FindStageItemBackward(LONG firstPoint, LONG lastPoint) const {
  const LONG first = DisplayPointToSample(firstPoint);
  const LONG last = lastPoint == -1 ? static_cast<LONG>(std::min<long long>(
                                          static_cast<long long>(NumRecords()) * m_nSamplesRecord - 1, 2147483647))
                                    : DisplayPointToSample(lastPoint);
  const int n = m_pVSigFile->GetNumStatusItems();
  for (int i = n - 1; i >= 0; --i) {
    CStatusItem* item = m_pVSigFile->GetStatusItemAt(i);
    if (IsStageItem(item) && item->GetBeginSample() <= first && item->GetEndSample() >= last) return item;
  }
  for (int i = n - 1; i >= 0; --i) {
    CStatusItem* item = m_pVSigFile->GetStatusItemAt(i);
    if (IsStageItem(item) && item->GetBeginSample() <= last) return item->GetBeginSample() >= first ? item : nullptr;
  }
  return nullptr;
}

// n counts stage items from 0. It is decremented only at a stage item, as && skips the right side
// for others; a negative or too large n gives null.
CStatusItem* CDspFile::GetStageItemAt(int n) const {
  for (int i = 0; i < m_pVSigFile->GetNumStatusItems(); ++i) {
    CStatusItem* item = m_pVSigFile->GetStatusItemAt(i);
    if (IsStageItem(item) && n-- == 0) return item;
  }
  return nullptr;
}

// Returns the match with the highest list index, which is the nearest in time only while the items
// are in time order. An item ending exactly on the sample counts.
CStatusItem* CDspFile::FindPrevItemOfGroup(const CStatusGroup* group, LONG point) const {
  const LONG sample = DisplayPointToSample(point);
  for (int i = m_pVSigFile->GetNumStatusItems() - 1; i >= 0; --i) {
    CStatusItem* item = m_pVSigFile->GetStatusItemAt(i);
    if (item->GetGroup() == group && item->GetEndSample() <= sample) return item;
  }
  return nullptr;
}

// Returns the match with the lowest list index; an item beginning exactly on the sample counts.
CStatusItem* CDspFile::FindNextItemOfGroup(const CStatusGroup* group, LONG point) const {
  const LONG sample = DisplayPointToSample(point);
  for (int i = 0; i < m_pVSigFile->GetNumStatusItems(); ++i) {
    CStatusItem* item = m_pVSigFile->GetStatusItemAt(i);
    if (item->GetGroup() == group && item->GetBeginSample() >= sample) return item;
  }
  return nullptr;
}

namespace {

bool IsVideoSection(const CStatusItem* item) {
  const CStatusGroup* group = item->GetGroup();
  return group != nullptr && group->GetGroupType() == 1 && group->GetGroupPropertyValueAt("Digital Video") == "1";
}

}  // namespace

// Compares clock times instead of samples and scans the whole list for the earliest begin. A
// section beginning exactly at the time counts; of equal begins the first in the list is kept.
CStatusItem* CDspFile::FindVideoSectionAfter(CSDateTime time) const {
  CStatusItem* best = nullptr;
  for (int i = 0; i < m_pVSigFile->GetNumStatusItems(); ++i) {
    CStatusItem* item = m_pVSigFile->GetStatusItemAt(i);
    if (!IsVideoSection(item) || item->GetBeginTime() < time) continue;
    if (best == nullptr || item->GetBeginTime() < best->GetBeginTime()) best = item;
  }
  return best;
}

// Finds the latest end strictly before the time, so a section that is still running or ends
// exactly then is left out.
CStatusItem* CDspFile::FindVideoSectionBefore(CSDateTime time) const {
  CStatusItem* best = nullptr;
  for (int i = 0; i < m_pVSigFile->GetNumStatusItems(); ++i) {
    CStatusItem* item = m_pVSigFile->GetStatusItemAt(i);
    if (!IsVideoSection(item) || !(item->GetEndTime() < time)) continue;
    if (best == nullptr || best->GetEndTime() < item->GetEndTime()) best = item;
  }
  return best;
}
