// The file set: section groups, shown and displayed sections, the selection list and the marked selections.
#include <algorithm>
#include <cmath>

#include "bedrock/assertion.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

namespace {

constexpr const char kVSigSectionsUnit[] = "VSIGFILE";

}  // namespace

// ---- Section groups --------------------------------------------------------------------------------------

const CStatusGroup* CVSigFile::GetSectionGroupAt(int number) const {
  // Counts only groups of type 1, because n++ runs only after the type test. With group types 0,
  // 1, 3, 1, number 1 therefore gives the group at index 3.
  int n = 0;
  for (UINT g = 0; g < GetNumGroups(); ++g) {
    const CStatusGroup* group = GetGroupAt(g);
    if (group->GetGroupType() == 1 && n++ == number) return group;
  }
  KVT_ASSERT(false, kVSigSectionsUnit);
  return nullptr;
}

// A group missing from the map also gives 0, which is a valid section group number too, so the
// result alone does not show that the group is a section group.
int CVSigFile::GetSectionGroupNumber(const CStatusGroup* group) const {
  WORD number = 0;
  return m_groupToSectionGroup.Lookup(const_cast<CStatusGroup*>(group), number) ? number : 0;
}

BOOL CVSigFile::IsSectionGroupShown(int number) const {
  KVT_ASSERT(number >= 0 && number < GetNumSectionGroups(), kVSigSectionsUnit);
  return m_sectionGroupShown.GetAt(number);
}

void CVSigFile::ShowSectionGroup(int number, BOOL shown) {
  m_sectionGroupShown.SetAt(number, shown ? 1 : 0);
  // The order matters: RebuildDisplayedSections walks the list and the count that
  // RebuildShownSections has just renewed.
  RebuildShownSections();
  RebuildDisplayedSections();
  RebuildShownGroupLists();
  m_bLayoutChanged = 1;
}

// Collects the indexes into m_sections of the sections whose group is shown. With sections in
// groups 0, 1, 0 and group 1 hidden, the list is 0, 2. A position in this list is the "shown"
// argument of the other methods, so those numbers change meaning after a rebuild.
void CVSigFile::RebuildShownSections() {
  m_shownSections.RemoveAll();
  for (INT_PTR i = 0; i < m_sections.GetSize(); ++i) {
    const int number = GetSectionGroupNumber(m_sections[i].pItem->GetGroup());
    if (number < GetNumSectionGroups() && m_sectionGroupShown[number]) m_shownSections.Add(static_cast<DWORD>(i));
  }
  m_nShownSections = static_cast<int>(m_shownSections.GetSize());
}

void CVSigFile::RebuildDisplayedSections() {
  m_displayedSections.RemoveAll();
  // Stores positions in m_shownSections, not indexes into m_sections. If the shown list is 0, 2, 3
  // and section 2 is not displayed, the result is 0, 2.
  for (int i = 0; i < m_nShownSections; ++i)
    if (m_sections[m_shownSections[i]].bDisplayed) m_displayedSections.Add(static_cast<DWORD>(i));
}

// True only if the group is shown and each of its sections is displayed untrimmed. A shown group
// without sections also gives TRUE, since nothing in the loop contradicts it.
BOOL CVSigFile::IsSectionGroupFullyDisplayed(const CStatusGroup* group) const {
  KVT_ASSERT(group->GetGroupType() == 1, kVSigSectionsUnit);
  const int number = GetSectionGroupNumber(group);
  if (number >= GetNumSectionGroups() || !m_sectionGroupShown[number]) return FALSE;
  for (INT_PTR i = 0; i < m_sections.GetSize(); ++i) {
    const SECTIONINFO& section = m_sections[i];
    if (section.pItem->GetGroup() != group) continue;
    if (!section.bDisplayed || section.nDisplayBegin != section.pItem->GetBeginSample() ||
        section.nDisplayEnd != section.pItem->GetEndSample())
      return FALSE;
  }
  return TRUE;
}

const CStatusGroup* CVSigFile::GetLtmSectionGroup() const {
  for (UINT g = 0; g < GetNumGroups(); ++g) {
    const CStatusGroup* group = GetGroupAt(g);
    // The flags are compared as a whole, so a group with further flags set beside 1 does not
    // match.
    if (group->GetGroupType() == 1 && group->GetGroupFlags() == 1) return group;
  }
  return nullptr;
}

// ---- Shown sections --------------------------------------------------------------------------------------

const SECTIONINFO& CVSigFile::ShownSection(int shown) const {
  KVT_ASSERT(shown >= 0 && shown < m_nShownSections, kVSigSectionsUnit);
  return m_sections.GetAt(m_shownSections.GetAt(shown));
}

// Translates a shown position to the entry in m_sections itself, so the setters below write
// through this reference into the full section list.
SECTIONINFO& CVSigFile::ShownSection(int shown) {
  KVT_ASSERT(shown >= 0 && shown < m_nShownSections, kVSigSectionsUnit);
  return m_sections.GetAt(m_shownSections.GetAt(shown));
}

// Counts from the flags instead of the rebuilt lists, so the result is current even right after
// SetShownSectionDisplayed.
int CVSigFile::GetNumDisplayedSections() const {
  int count = 0;
  for (INT_PTR i = 0; i < m_sections.GetSize(); ++i) {
    const int number = GetSectionGroupNumber(m_sections[i].pItem->GetGroup());
    if (number < GetNumSectionGroups() && m_sectionGroupShown[number] && m_sections[i].bDisplayed) ++count;
  }
  return count;
}

int CVSigFile::GetShownSectionGroupNumber(int shown) const {
  return GetSectionGroupNumber(ShownSection(shown).pItem->GetGroup());
}

CString CVSigFile::GetShownSectionGroupName(int shown) const {
  const CStatusGroup* group = ShownSection(shown).pItem->GetGroup();
  // A section without a group yields an empty name instead of a null access; the ID below follows
  // the same rule.
  return group ? group->GetGroupName() : CString();
}

CString CVSigFile::GetShownSectionGroupID(int shown) const {
  const CStatusGroup* group = ShownSection(shown).pItem->GetGroup();
  return group ? group->GetGroupID() : CString();
}

COLORREF CVSigFile::GetShownSectionColor(int shown) const { return ShownSection(shown).pItem->GetColor(); }
LONG CVSigFile::GetShownSectionBeginSample(int shown) const { return ShownSection(shown).pItem->GetBeginSample(); }
LONG CVSigFile::GetShownSectionEndSample(int shown) const { return ShownSection(shown).pItem->GetEndSample(); }
CSDateTime CVSigFile::GetShownSectionBeginTime(int shown) const { return ShownSection(shown).pItem->GetBeginTime(); }
CSDateTime CVSigFile::GetShownSectionEndTime(int shown) const { return ShownSection(shown).pItem->GetEndTime(); }
// The displayed range in samples, which SetShownSectionRange narrows while the item keeps its own
// begin and end.
LONG CVSigFile::GetShownSectionDisplayBegin(int shown) const { return ShownSection(shown).nDisplayBegin; }
LONG CVSigFile::GetShownSectionDisplayEnd(int shown) const { return ShownSection(shown).nDisplayEnd; }

// Converts the samples trimmed at the front to seconds. With begin sample 1000, display begin 1500
// and 250 samples per second, the start lies 2 seconds after the item's begin time.
CSDateTime CVSigFile::GetShownSectionStartTime(int shown) const {
  const SECTIONINFO& section = ShownSection(shown);
  return section.pItem->GetBeginTime() +
         CSTimeSpan((section.nDisplayBegin - section.pItem->GetBeginSample()) / GetTrueFrequency());
}

CSDateTime CVSigFile::GetShownSectionStopTime(int shown) const {
  const SECTIONINFO& section = ShownSection(shown);
  return section.pItem->GetEndTime() -
         CSTimeSpan((section.pItem->GetEndSample() - section.nDisplayEnd) / GetTrueFrequency());
}

BOOL CVSigFile::IsShownSectionDisplayed(int shown) const { return ShownSection(shown).bDisplayed; }

// Changes only the flag. IsInDisplayedList goes on answering from the old list until
// RebuildDisplayedSections runs.
void CVSigFile::SetShownSectionDisplayed(int shown, BOOL displayed) {
  ShownSection(shown).bDisplayed = displayed;
  m_bLayoutChanged = 1;
}

BOOL CVSigFile::IsInDisplayedList(int shown) const {
  for (INT_PTR i = 0; i < m_displayedSections.GetSize(); ++i)
    if (m_displayedSections[i] == static_cast<DWORD>(shown)) return TRUE;
  return FALSE;
}

// Narrows the display to whole records. With 200 samples per record at 200 Hz, an item of samples
// 1000 to 2999 covers records 5 to 14; from 2.5 s after its begin to 3.2 s before its end gives
// records 7 to 11, thus samples 1400 to 2399.
void CVSigFile::SetShownSectionRange(int shown, CSDateTime from, CSDateTime to) {
  SECTIONINFO& section = ShownSection(shown);
  const CStatusItem* item = section.pItem;
  if (from < item->GetBeginTime()) from = item->GetBeginTime();
  if (to > item->GetEndTime()) to = item->GetEndTime();
  const LONG n = static_cast<LONG>(GetSamplesRecord());
  // Without samples per record the range cannot be computed, so the section keeps its previous
  // one.
  if (n <= 0) return;
  const double recordsPerSecond = GetTrueFrequency() / n;
  // Rounding both trims down keeps a record that is only partly inside the requested times.
  const double a = std::trunc((from - item->GetBeginTime()) * recordsPerSecond);
  const double b = std::trunc((item->GetEndTime() - to) * recordsPerSecond);
  const LONG first = std::max<LONG>(item->GetBeginSample(), 0) / n;
  const LONG last = std::max<LONG>(item->GetEndSample(), 0) / n;
  // Limited while still a double, so a time far past the end cannot overflow LONG. The stop is
  // held at or above the start, which leaves at least one record displayed.
  const LONG start = static_cast<LONG>(std::min<double>(first + a, last));
  const LONG stop = static_cast<LONG>(std::max<double>(last - b, start));
  section.nDisplayBegin = start * n;
  section.nDisplayEnd = (stop + 1) * n - 1;
  // Holds as long as the item begins on a record boundary and ends on the last sample of a record.
  KVT_ASSERT(section.nDisplayBegin >= item->GetBeginSample() && section.nDisplayEnd <= item->GetEndSample(), kVSigSectionsUnit);
  m_bLayoutChanged = 1;
}

void CVSigFile::SetGroupSectionsRange(int number, CSTimeSpan skip, CSTimeSpan cut) {
  if (!IsSectionGroupShown(number)) return;
  for (int i = 0; i < m_nShownSections; ++i) {
    if (GetShownSectionGroupNumber(i) != number) continue;
    // Skip and cut count from the item's full times, not from the current display range, so
    // repeated calls do not add up.
    SetShownSectionRange(i, GetShownSectionBeginTime(i) + skip, GetShownSectionEndTime(i) - cut);
  }
}

// ---- Selections ------------------------------------------------------------------------------------------

SELECTION CVSigFile::GetSelectionAt(int index) const {
  KVT_ASSERT(index >= 0 && index < GetNumSelections(), kVSigSectionsUnit);
  return m_selections.GetAt(index);
}

SELECTION CVSigFile::GetMarkedSelectionAt(int index) const {
  KVT_ASSERT(index >= 0 && index < GetNumMarkedSelections(), kVSigSectionsUnit);
  return m_markedSelections.GetAt(index);
}

// Positions count from 1, and 0 means the end: with three selections the position goes 1, 2, 3, 0.
// A caller must stop at 0, since it would index before the list.
SELECTION CVSigFile::GetNextSelection(int* position) const {
  SELECTION sel = m_selections.GetAt(*position - 1);
  *position = *position < GetNumSelections() ? *position + 1 : 0;
  return sel;
}

// Returns record numbers, not samples, and joins following selections that start in the record
// where the run ends. With 200 samples per record, 0 to 250 and 300 to 900 give one run of records
// 0 to 4. The run keeps the video flag of its first selection, and n is at least 1 to avoid
// dividing by zero.
SELECTION CVSigFile::GetNextSelectionRun(int* position) const {
  const LONG n = std::max<LONG>(static_cast<LONG>(GetSamplesRecord()), 1);
  const SELECTION& head = m_selections.GetAt(*position - 1);
  SELECTION run;
  run.nFirst = head.nFirst / n;
  run.nLast = head.nLast / n;
  run.bVideo = head.bVideo;
  int next = *position;
  while (next < GetNumSelections() && m_selections[next].nFirst / n == run.nLast) run.nLast = m_selections[next++].nLast / n;
  *position = next < GetNumSelections() ? next + 1 : 0;
  return run;
}

// Makes room for pending in a list sorted by sample and returns the index where the caller must
// insert it. Pending may come back changed, either widened by a merge or turned into the tail of a
// split selection. Going from the back keeps the indexes still to visit valid when entries are
// removed or inserted.
INT_PTR CVSigFile::MergeSelection(CArray<SELECTION>& list, SELECTION& pending) {
  INT_PTR place = 0;
  for (INT_PTR k = list.GetSize(); k-- > 0;) {
    SELECTION& cur = list[k];
    const LONG d = cur.nFirst;
    const LONG e = cur.nLast;
    if (d == pending.nFirst && e == pending.nLast) {
      list.RemoveAt(k);
      place = k;
      break;
    }
    if (d >= pending.nFirst && e <= pending.nLast) {
      list.RemoveAt(k);
      continue;
    }
    if (pending.nLast >= d && e >= pending.nFirst) {
      // Overlapping selections with the same video flag become one; the walk continues because the
      // widened range may reach earlier entries.
      if (cur.bVideo == pending.bVideo) {
        pending.nFirst = std::min(pending.nFirst, d);
        pending.nLast = std::max(pending.nLast, e);
        list.RemoveAt(k);
        continue;
      }
      if (d < pending.nFirst && e <= pending.nLast) {
        // With different flags the new selection wins and the older one is shortened, leaving one
        // sample that belongs to neither.
        cur.nLast = pending.nFirst - 2;
        place = k + 1;
        break;
      }
      if (d >= pending.nFirst && e > pending.nLast) {
        cur.nFirst = pending.nLast + 2;
        continue;
      }
      // cur contains the new selection: its head stays, the new one follows, its tail is still to come.
      const int curVideo = cur.bVideo;
      // An older 0 to 1000 and a new 400 to 600 with the other flag leave 0 to 398 and 400 to 600
      // in the list, and 602 to 1000 as pending. The old flag is copied beforehand because
      // InsertAt may move the elements and leave cur dangling.
      cur.nLast = pending.nFirst - 2;
      list.InsertAt(k + 1, pending);
      pending.nFirst = pending.nLast + 2;
      pending.nLast = e;
      pending.bVideo = curVideo;
      place = k + 2;
      break;
    }
    if (e < pending.nFirst) {
      place = k + 1;
      break;
    }
  }
  KVT_ASSERT(place >= 0 && place <= list.GetSize(), kVSigSectionsUnit);
  return std::clamp<INT_PTR>(place, 0, list.GetSize());
}

// Joins neighbours that are both video and share their edge sample. The index stays put after a
// removal, so 0 to 100, 100 to 200 and 200 to 300 collapse into 0 to 300.
void CVSigFile::JoinVideoSelections(CArray<SELECTION>& list) {
  for (INT_PTR i = 1; i < list.GetSize();) {
    SELECTION& previous = list[i - 1];
    const SELECTION& cur = list[i];
    KVT_ASSERT(cur.nFirst >= previous.nLast, kVSigSectionsUnit);
    if (cur.nFirst == previous.nLast && cur.bVideo && previous.bVideo) {
      previous.nLast = cur.nLast;
      list.RemoveAt(i);
    } else {
      ++i;
    }
  }
}

void CVSigFile::AddSelection(LONG first, LONG last, int video) {
  // Computed in 64 bits, since records times samples can exceed LONG.
  const long long end = static_cast<long long>(m_nRecords) * GetSamplesRecord() - 1;
  if (last > end) last = static_cast<LONG>(std::max<long long>(end, -1));
  KVT_ASSERT(first < last, kVSigSectionsUnit);
  SELECTION pending;
  pending.nFirst = first;
  pending.nLast = last;
  pending.bVideo = video;
  CSelectionHint requested(pending);
  // Announces the range as requested; the later hint carries what pending has become after merging
  // and splitting.
  Hint(kHintSelectionRange, &requested);
  INT_PTR place = MergeSelection(m_selections, pending);
  // Split at the points where two parts of the recording meet.
  for (INT_PTR i = 0; i < m_items.GetSize(); ++i) {
    const auto* item = static_cast<const CStatusItem*>(m_items[i]);
    if (!item->GetGroup() || item->GetGroup()->GetGroupType() != 0) continue;
    const LONG n = static_cast<LONG>(GetSamplesRecord());
    KVT_ASSERT(n > 0 && item->GetBeginSample() % n == 0, kVSigSectionsUnit);
    // An item from 2000 to 2000 splits 0 to 5000 into 0 to 1999 and 2000 to 5000. The parts share
    // no sample, so JoinVideoSelections leaves them apart.
    if (pending.nFirst < item->GetBeginSample() && pending.nLast >= item->GetEndSample()) {
      SELECTION head = pending;
      head.nLast = item->GetEndSample() - 1;
      m_selections.InsertAt(place++, head);
      pending.nFirst = item->GetEndSample();
    }
  }
  m_selections.InsertAt(place, pending);
  CSelectionHint inserted(pending);
  Hint(kHintSelectionRange, &inserted);
  JoinVideoSelections(m_selections);
  // Shortening in MergeSelection can leave an empty entry: 399 to 500 cut by a new 400 to 600
  // becomes 399 to 398 and is dropped here.
  for (INT_PTR i = m_selections.GetSize(); i-- > 0;)
    if (m_selections[i].nFirst >= m_selections[i].nLast) m_selections.RemoveAt(i);
}

// Removes samples a to b, both included, from each selection whatever its video flag. Cutting 300
// to 500 out of 100 to 900 leaves 100 to 299 and 501 to 900. With notify, each change is framed by
// a cut hint before it and a step hint after it.
void CVSigFile::CutSelections(CArray<SELECTION>& list, LONG a, LONG b, bool notify) {
  auto cut = [&](LONG first, LONG last, int video) {
    if (!notify) return;
    CSelectionHint part(first, last, video);
    Hint(kHintSelectionCut, &part);
  };
  auto done = [&]() {
    if (notify) Hint(kHintSelectionStep, nullptr);
  };
  for (INT_PTR k = list.GetSize(); k-- > 0;) {
    // A copy, because the tail of a split selection is built from it after the list entry has been
    // shortened.
    SELECTION cur = list[k];
    const LONG c = cur.nFirst;
    const LONG d = cur.nLast;
    if (c >= a && d <= b) {
      cut(c, d, cur.bVideo);
      list.RemoveAt(k);
      done();
    } else if (c < a && d >= a && d <= b) {
      cut(a, d, cur.bVideo);
      list[k].nLast = a - 1;
      done();
    } else if (c >= a && c <= b && d > b) {
      cut(c, b, cur.bVideo);
      list[k].nFirst = b + 1;
      done();
    } else if (c < a && d > b) {
      cut(a, b, cur.bVideo);
      list[k].nLast = a - 1;
      SELECTION tail = cur;
      tail.nFirst = b + 1;
      list.InsertAt(k + 1, tail);
      done();
    }
  }
}

void CVSigFile::RemoveSelectionRange(LONG first, LONG last) {
  CSelectionHint range(first, last, 0);
  Hint(kHintSelectionRange, &range);
  CutSelections(m_selections, first, last, true);
  Hint(kHintSelectionRemoved, &range);
}

// Replaces the selections by the gaps between them, all with video flag 0; an empty list selects
// the whole recording. With end 999, selections 100 to 199 and 400 to 599 become 0 to 100, 199 to
// 400 and 599 to 999, sharing their edge samples with the old ones.
void CVSigFile::InvertSelections() {
  const LONG end = static_cast<LONG>(std::min<long long>(static_cast<long long>(m_nRecords) * GetSamplesRecord() - 1,
                                                         2147483647));
  if (m_selections.IsEmpty()) {
    AddSelection(0, end, 0);
    return;
  }
  CArray<SELECTION> copy;
  copy.Copy(m_selections);
  // Goes through the range removal so that each selection's disappearance is announced by hints,
  // which RemoveAll alone would not do.
  RemoveSelectionRange(0, 2147483647);
  m_selections.RemoveAll();
  if (copy[0].nFirst > 0) AddSelection(0, copy[0].nFirst, 0);
  for (INT_PTR j = 0; j + 1 < copy.GetSize(); ++j) AddSelection(copy[j].nLast, copy[j + 1].nFirst, 0);
  if (copy[copy.GetUpperBound()].nLast < end) AddSelection(copy[copy.GetUpperBound()].nLast, end, 0);
}

// Works on the marked list only, without hints or splits at recording parts. An empty range
// returns before the copy, so the marked list then stays as it was.
void CVSigFile::ReplaceMarkedSelections(LONG first, LONG last, BOOL copyOnly, int video, BOOL startFromSelections) {
  if (first >= last) return;
  if (startFromSelections) m_markedSelections.Copy(m_selections);
  if (copyOnly) return;
  SELECTION pending;
  pending.nFirst = first;
  pending.nLast = last;
  pending.bVideo = video;
  const INT_PTR place = MergeSelection(m_markedSelections, pending);
  m_markedSelections.InsertAt(place, pending);
  JoinVideoSelections(m_markedSelections);
}

void CVSigFile::ClearMarkedSelections(BOOL copyOnly, LONG first, LONG last) {
  // Starts from a fresh copy each time, so earlier marks are discarded, and the cut leaves
  // m_selections untouched.
  m_markedSelections.Copy(m_selections);
  if (!copyOnly) CutSelections(m_markedSelections, first, last, false);
}
