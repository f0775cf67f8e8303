// The file set: events and groups kept in step with the signal file, the section list and the views; the
// group order, the selected events and the most-recently-used event names.
#include <algorithm>
#include <vector>

#include "bedrock/assertion.h"
#include "platform/ui/dialog.h"
#include "tracescope/document/sigdoc.h"
#include "tracescope/document/vsigfile.h"
#include "tracescope/shell/mainfrm.h"
#include "tracescope/shell/sigapp.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"
#include "workbench/framework/workbenchmodule.h"

namespace {

constexpr const char kVSigItemsUnit[] = "VSIGFILE";
constexpr UINT kSimilarDetectionsText = 60142;
constexpr const char kEmptyEventName[] = "<#Empty>";

// The known groups of the group order: the first two head the list, the rest are "listed".
const char* const kListedGroups[] = {
    StsGroupId::kCalibrationLabel,  StsGroupId::kBookmark,
    StsGroupId::kHyperventilation,  StsGroupId::kPostHyperventilation,
    StsGroupId::kBiocalibration,    StsGroupId::kMessage,
    StsGroupId::kBodyPosition,      StsGroupId::kRecordingStart,
    StsGroupId::kTracesAsObserved,  StsGroupId::kSampleSection,
    StsGroupId::kPushButtonSection, StsGroupId::kCalibrationSection,
    StsGroupId::kPatientNotConnectedSection, StsGroupId::kElectrodeTestSection,
    StsGroupId::kReleaseSection,    "D6B6E847-9C5D-4431-AE2F-CAB75A0038D7",
};

bool SameId(const CString& id, LPCSTR other) { return id.CompareNoCase(other) == 0; }

UINT GroupTypeOf(const CStatusItem* item) {
  return item->GetGroup() ? item->GetGroup()->GetGroupType() : 0xFFFFFFFFu;
}

// Same group identifier and name, both compared exactly.
bool SameGroupKind(const CStatusGroup* a, const CStatusGroup* b) {
  return a && b && a->GetGroupID() == b->GetGroupID() && a->GetGroupName() == b->GetGroupName();
}

CString FirstDefaultName(const CStatusGroup* group) {
  return group->GetNumDefaultEventNames() > 0 ? group->GetDefaultEventNameAt(0) : CString(kEmptyEventName);
}

}  // namespace

// ---- Events ----------------------------------------------------------------------------------------------

CStatusItem* CVSigFile::GetStatusItemAt(int index) const { return static_cast<CStatusItem*>(m_items.GetAt(index)); }

const CStatusItem* CVSigFile::GetSourceItem(const CStatusItem* item) const {
  void* source = nullptr;
  return m_copyToOriginal.Lookup(const_cast<CStatusItem*>(item), source) ? static_cast<const CStatusItem*>(source)
                                                                          : nullptr;
}

void CVSigFile::InsertCopy(CStatusItem* copy, const CStatusItem* source) {
  m_items.Insert(copy);
  if (source == nullptr) return;
  // The framework's map does not grow its table: keep it at most twice as full as it is wide.
  if (static_cast<UINT>(m_copyToOriginal.GetCount()) > 2 * m_copyToOriginal.GetHashTableSize()) {
    std::vector<std::pair<void*, void*>> entries;
    entries.reserve(static_cast<size_t>(m_copyToOriginal.GetCount()));
    POSITION pos = m_copyToOriginal.GetStartPosition();
    while (pos) {
      void* key = nullptr;
      void* value = nullptr;
      m_copyToOriginal.GetNextAssoc(pos, key, value);
      entries.emplace_back(key, value);
    }
    m_copyToOriginal.RemoveAll();
    m_copyToOriginal.InitHashTable(static_cast<UINT>(entries.size() * 2) | 1);
    for (const auto& entry : entries) m_copyToOriginal[entry.first] = entry.second;
  }
  m_copyToOriginal[copy] = const_cast<CStatusItem*>(source);
}

void CVSigFile::AddStatusItem(CStatusItem* item) {
  StoreStatusItem(item, ToFileSample(item->GetBeginSample()), item->GetBeginTime(),
                  ToFileSample(item->GetEndSample()), item->GetEndTime());
}

void CVSigFile::ReplaceStatusItem(CStatusItem* item, CStatusItem* edited) {
  // The copy may be clipped to the sequence: an edge left in place is taken from its source event. A run
  // marker has none and takes the edit's edges.
  const CStatusItem* source = GetSourceItem(item);
  const bool keepBegin = source && edited->GetBeginSample() == item->GetBeginSample();
  const bool keepEnd = source && edited->GetEndSample() == item->GetEndSample();
  const LONG fileBegin = keepBegin ? source->GetBeginSample() : ToFileSample(edited->GetBeginSample());
  const CSDateTime beginTime = keepBegin ? source->GetBeginTime() : edited->GetBeginTime();
  const LONG fileEnd = keepEnd ? source->GetEndSample() : ToFileSample(edited->GetEndSample());
  const CSDateTime endTime = keepEnd ? source->GetEndTime() : edited->GetEndTime();
  const int section = source ? FindSection(source) : -1;
  const SECTIONINFO before = section >= 0 ? m_sections[section] : SECTIONINFO();
  DeleteStatusItem(item, FALSE);
  StoreStatusItem(edited, fileBegin, beginTime, fileEnd, endTime);
  const int added = section >= 0 ? FindSection(GetSourceItem(edited)) : -1;
  if (added < 0) return;
  // The section stays displayed as it was, up to the edges that moved.
  SECTIONINFO& info = m_sections[added];
  info.bDisplayed = before.bDisplayed;
  if (keepBegin) info.nDisplayBegin = std::max(before.nDisplayBegin, info.pItem->GetBeginSample());
  if (keepEnd) info.nDisplayEnd = std::min(before.nDisplayEnd, info.pItem->GetEndSample());
  RebuildDisplayedSections();
}

void CVSigFile::StoreStatusItem(CStatusItem* item, LONG fileBegin, const CSDateTime& beginTime, LONG fileEnd,
                                const CSDateTime& endTime) {
  KVT_ASSERT(!IsReadOnly(), kVSigItemsUnit);
  Hint(kHintItemAdding, item);
  CObject* made = item->GetRuntimeClass()->CreateObject();
  KVT_ASSERT(made && made->IsKindOf(RUNTIME_CLASS(CStatusItem)), kVSigItemsUnit);
  auto* r = static_cast<CStatusItem*>(made);
  *r = *item;
  const LONG n = static_cast<LONG>(GetSamplesRecord());
  const double frequency = GetTrueFrequency();
  r->SetSampleRange(fileBegin, fileEnd);
  r->SetTimeRange(beginTime, endTime);

  const bool section = GroupTypeOf(r) == 1;
  struct Piece {
    LONG begin, end;
    CSDateTime beginTime, endTime;
  };
  std::vector<Piece> pieces;
  if (section && n > 0) {
    // Whole records, in signal-file samples.
    const LONG o = r->GetBeginSample() % n;
    const LONG t = n - (r->GetEndSample() % n + 1);
    r->SetSampleRange(r->GetBeginSample() - o, r->GetEndSample() + t);
    r->SetTimeRange(r->GetBeginTime() - CSTimeSpan(o / frequency), r->GetEndTime() + CSTimeSpan(t / frequency));
    const LONG widenedBegin = r->GetBeginSample();
    const LONG widenedEnd = r->GetEndSample();
    // Join the sections of the same kind that it overlaps. The comparison runs against their events in
    // the signal file, so that both sides are in signal-file samples whatever the sequence holds.
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i) {
      const auto* p = static_cast<const CStatusItem*>(m_items[i]);
      const CStatusItem* q = GetSourceItem(p);
      if (q == nullptr || !SameGroupKind(q->GetGroup(), r->GetGroup())) continue;
      if (q->GetBeginSample() < r->GetBeginSample() && r->GetBeginSample() < q->GetEndSample()) {
        r->SetSampleRange(q->GetBeginSample(), r->GetEndSample());
        r->SetTimeRange(q->GetBeginTime(), r->GetEndTime());
      }
      if (q->GetBeginSample() < r->GetEndSample() && r->GetEndSample() < q->GetEndSample()) {
        r->SetSampleRange(r->GetBeginSample(), q->GetEndSample());
        r->SetTimeRange(r->GetBeginTime(), q->GetEndTime());
      }
    }
    for (INT_PTR i = 0; i < m_items.GetSize();) {
      const auto* p = static_cast<const CStatusItem*>(m_items[i]);
      const CStatusItem* q = GetSourceItem(p);
      if (q && SameGroupKind(q->GetGroup(), r->GetGroup()) && q->GetBeginSample() < widenedEnd &&
          widenedBegin < q->GetEndSample()) {
        RemoveStatusItemAt(static_cast<int>(i));
        i = std::min(i, m_items.GetSize());
      } else {
        ++i;
      }
    }
    // The joined section in sequence samples, one piece for each run of the sequence it reaches into, as a
    // rebuild of the sequence cuts it: a piece that went on across a gap would give the samples after the
    // gap the times before it. An end whose record is not in the sequence moves to the nearest record
    // inside the section that is. The caller's event takes the first piece.
    const LONG* table = m_pRecordTable;
    const LONG* tableEnd = table + m_nRecords;
    const LONG* first = std::lower_bound(table, tableEnd, r->GetBeginSample() / n);
    const LONG* last = std::upper_bound(table, tableEnd, r->GetEndSample() / n);
    for (const LONG* runFirst = first; runFirst < last;) {
      const LONG* runLast = runFirst;
      while (runLast + 1 < last && runLast[1] == *runLast + 1) ++runLast;
      const LONG pieceBegin = std::max(r->GetBeginSample(), *runFirst * n);
      const LONG pieceEnd = std::min(r->GetEndSample(), *runLast * n + n - 1);
      pieces.push_back({static_cast<LONG>(runFirst - table) * n + pieceBegin % n,
                        static_cast<LONG>(runLast - table) * n + pieceEnd % n,
                        r->GetBeginTime() + CSTimeSpan((pieceBegin - r->GetBeginSample()) / frequency),
                        r->GetEndTime() - CSTimeSpan((r->GetEndSample() - pieceEnd) / frequency)});
      runFirst = runLast + 1;
    }
    KVT_ASSERT(!pieces.empty(), kVSigItemsUnit);
    if (!pieces.empty()) {
      item->SetSampleRange(pieces[0].begin, pieces[0].end);
      item->SetTimeRange(pieces[0].beginTime, pieces[0].endTime);
    }
  }

  m_pSigFile->AddStatusItem(r);
  if (section) {
    SECTIONINFO info;
    info.pItem = r;
    info.nDisplayBegin = r->GetBeginSample();
    info.nDisplayEnd = r->GetEndSample();
    const INT_PTR index = m_sections.Add(info);
    const int number = GetSectionGroupNumber(r->GetGroup());
    if (number < GetNumSectionGroups() && m_sectionGroupShown[number]) {
      m_shownSections.Add(static_cast<DWORD>(index));
      ++m_nShownSections;
      RebuildDisplayedSections();
    }
  }
  m_bModified = 1;
  InsertCopy(item, r);
  Hint(kHintItemAdded, item);
  for (size_t p = 1; p < pieces.size(); ++p) {
    auto* copy = static_cast<CStatusItem*>(item->GetRuntimeClass()->CreateObject());
    *copy = *item;
    copy->SetSampleRange(pieces[p].begin, pieces[p].end);
    copy->SetTimeRange(pieces[p].beginTime, pieces[p].endTime);
    InsertCopy(copy, r);
    Hint(kHintItemAdded, copy);
  }
}

int CVSigFile::FindSourceIndex(const CStatusItem* source) const {
  // The signal file keeps its events by begin, then end sample.
  const UINT count = m_pSigFile->GetNumStatusItems();
  UINT lo = 0, hi = count;
  while (lo < hi) {
    const UINT mid = lo + (hi - lo) / 2;
    const CStatusItem* at = m_pSigFile->GetStatusItemAt(mid);
    if (at->GetBeginSample() < source->GetBeginSample() ||
        (at->GetBeginSample() == source->GetBeginSample() && at->GetEndSample() < source->GetEndSample()))
      lo = mid + 1;
    else
      hi = mid;
  }
  for (UINT i = lo; i < count; ++i) {
    const CStatusItem* at = m_pSigFile->GetStatusItemAt(i);
    if (at == source) return static_cast<int>(i);
    if (at->GetBeginSample() != source->GetBeginSample() || at->GetEndSample() != source->GetEndSample()) break;
  }
  for (UINT i = 0; i < count; ++i)
    if (m_pSigFile->GetStatusItemAt(i) == source) return static_cast<int>(i);
  return -1;
}

int CVSigFile::FindSection(const CStatusItem* source) const {
  for (INT_PTR i = 0; i < m_sections.GetSize(); ++i)
    if (m_sections[i].pItem == source) return static_cast<int>(i);
  return -1;
}

void CVSigFile::RemoveCopyOf(const CStatusItem* source, const CStatusItem* except) {
  for (INT_PTR i = m_items.GetSize(); i-- > 0;) {
    auto* copy = static_cast<CStatusItem*>(m_items[i]);
    if (copy == except || GetSourceItem(copy) != source) continue;
    Hint(kHintItemRemoving, copy);
    m_items.RemoveAt(i);
    m_copyToOriginal.RemoveKey(copy);
    delete copy;
  }
}

void CVSigFile::RemoveStatusItemAt(int index) {
  KVT_ASSERT(!IsReadOnly(), kVSigItemsUnit);
  KVT_ASSERT(index >= 0 && index < GetNumStatusItems(), kVSigItemsUnit);
  auto* element = static_cast<CStatusItem*>(m_items.GetAt(index));
  Hint(kHintItemRemoving, element);
  m_items.RemoveAt(index);
  if (const CStatusItem* source = GetSourceItem(element)) {
    if (GroupTypeOf(source) == 1) {
      const int i = FindSection(source);
      KVT_ASSERT(i >= 0, kVSigItemsUnit);
      if (i >= 0) {
        for (INT_PTR s = m_shownSections.GetSize(); s-- > 0;) {
          if (m_shownSections[s] == static_cast<DWORD>(i)) {
            m_shownSections.RemoveAt(s);
            --m_nShownSections;
          } else if (m_shownSections[s] > static_cast<DWORD>(i)) {
            --m_shownSections[s];
          }
        }
        m_sections.RemoveAt(i);
        // The shown indexes now count without entry i, so the displayed list is built from them once it is gone.
        const int number = GetSectionGroupNumber(source->GetGroup());
        if (number < GetNumSectionGroups() && m_sectionGroupShown[number]) RebuildDisplayedSections();
      }
      // A section that crosses a gap of the sequence has one copy per run; the others stand for the same
      // event and go with it.
      RemoveCopyOf(source, element);
    }
    m_copyToOriginal.RemoveKey(element);
    const int at = FindSourceIndex(source);
    KVT_ASSERT(at >= 0, kVSigItemsUnit);
    if (at >= 0) m_pSigFile->DeleteStatusItemAt(static_cast<UINT>(at));
  }
  // A selected event leaves the selection with the recording.
  for (INT_PTR s = m_selectedItems.GetSize(); s-- > 0;)
    if (m_selectedItems[s] == element) m_selectedItems.RemoveAt(s);
  delete element;
  m_bModified = 1;
}

void CVSigFile::DeleteStatusItem(CStatusItem* item, BOOL withDependents) {
  CString dependent;
  if (withDependents && item->GetGroup()) dependent = GetDependentGroupId(item->GetGroup()->GetGroupID());
  if (!dependent.IsEmpty()) {
    std::vector<INT_PTR> collected;
    const CStatusGroup* owner = nullptr;
    bool mixed = false;
    for (INT_PTR i = 0; i < m_items.GetSize(); ++i) {
      const auto* element = static_cast<const CStatusItem*>(m_items[i]);
      if (!element->GetGroup() || !SameId(element->GetGroup()->GetGroupID(), dependent)) continue;
      if (element->GetBeginSample() < item->GetBeginSample() || element->GetEndSample() > item->GetEndSample())
        continue;
      if (owner && element->GetGroup() != owner) {
        mixed = true;
        break;
      }
      owner = element->GetGroup();
      collected.push_back(i);
    }
    if (!collected.empty()) {
      if (!mixed) {
        for (auto at = collected.rbegin(); at != collected.rend(); ++at) RemoveStatusItemAt(static_cast<int>(*at));
      } else {
        CSigApp* app = GetSigApp();
        if (app == nullptr || !app->GetAppCfg().GetDetectionWarningShown()) {
          if (app) app->GetAppCfg().SetDetectionWarningShown(1);
          AfxMessageBox(KvtLoadString(kSimilarDetectionsText), MB_OK);
        }
      }
    }
  }
  const int at = FindItemIndex(item);
  KVT_ASSERT(at >= 0, kVSigItemsUnit);
  if (at >= 0) RemoveStatusItemAt(at);
}

void CVSigFile::NotifyStatusItemChanged(CStatusItem* item) {
  if (FindItemIndex(item) >= 0) Hint(kHintItemChanged, item);
}

int CVSigFile::FindItemIndex(const CStatusItem* item) const {
  CObject* const* first = m_items.GetData();
  CObject* const* last = first + m_items.GetSize();
  // The copy stands among those that sort as it does; one whose samples or channel were changed where it
  // stands is found by a walk over all.
  const auto before = [](const CObject* element, const CStatusItem* key) {
    return CVStatusItemArray::CompareItems(static_cast<const CStatusItem*>(element), key) < 0;
  };
  for (CObject* const* at = std::lower_bound(first, last, item, before);
       at < last && CVStatusItemArray::CompareItems(static_cast<const CStatusItem*>(*at), item) == 0; ++at) {
    if (*at == item) return static_cast<int>(at - first);
  }
  for (CObject* const* at = first; at < last; ++at)
    if (*at == item) return static_cast<int>(at - first);
  return -1;
}

void CVSigFile::NotifyStatusItemChangedAt(int index) { Hint(kHintItemChanged, m_items.GetAt(index)); }

// ---- Groups ----------------------------------------------------------------------------------------------

void CVSigFile::AddGroup(CStatusGroup* group) {
  if (group->GetGroupType() == 1) {
    m_groupToSectionGroup[group] = static_cast<WORD>(m_sectionGroupShown.GetSize());
    m_sectionGroupShown.Add(1);
  }
  Hint(kHintGroupAdding, group);
  m_pSigFile->AddGroup(group);
  SetMruEventName(group->GetGroupName(), FirstDefaultName(group), 0);
  RebuildShownGroupLists();
  m_bModified = 1;
  Hint(kHintGroupAdded, group);
}

int CVSigFile::UpdateGroup(UINT index, CStatusGroup* group) {
  auto* stored = const_cast<CStatusGroup*>(m_pSigFile->GetGroupAt(index));
  Hint(kHintGroupReplacing, stored);
  // The signal file copies the new contents into the group its events refer to, so that object stays.
  m_pSigFile->UpdateGroupAt(index, group);
  if (group != stored) delete group;
  KVT_ASSERT(m_pSigFile->GetGroupAt(index) == stored, kVSigItemsUnit);
  SetMruEventName(stored->GetGroupName(), FirstDefaultName(stored), 0);
  RebuildShownGroupLists();
  Hint(kHintGroupReplaced, stored);
  m_bModified = 1;
  return 1;
}

void CVSigFile::DeleteGroup(UINT index) {
  auto* g = const_cast<CStatusGroup*>(m_pSigFile->GetGroupAt(index));
  Hint(kHintGroupDeleting, g);
  for (INT_PTR i = m_items.GetSize(); i-- > 0;) {
    if (i >= m_items.GetSize()) continue;
    if (static_cast<const CStatusItem*>(m_items[i])->GetGroup() == g) RemoveStatusItemAt(static_cast<int>(i));
  }
  if (g->GetGroupType() == 1) {
    // The group's sections without a copy in the sequence (excluded, cut away, or of a hidden group outside
    // the displayed records) are still listed; the signal file deletes their events with the group.
    for (INT_PTR i = m_sections.GetSize(); i-- > 0;)
      if (m_sections[i].pItem->GetGroup() == g) m_sections.RemoveAt(i);
    WORD number = 0;
    if (m_groupToSectionGroup.Lookup(g, number)) {
      m_sectionGroupShown.RemoveAt(number);
      m_groupToSectionGroup.RemoveKey(g);
      POSITION pos = m_groupToSectionGroup.GetStartPosition();
      while (pos) {
        void* key = nullptr;
        WORD value = 0;
        m_groupToSectionGroup.GetNextAssoc(pos, key, value);
        if (value > number) m_groupToSectionGroup[key] = static_cast<WORD>(value - 1);
      }
    }
    RebuildShownSections();
    RebuildDisplayedSections();
  }
  if (g->GetGroupID() == StsGroupId::kSleepStages) ResetHypnogramBar();
  m_pSigFile->DeleteGroupAt(index);
  RebuildShownGroupLists();
  m_bModified = 1;
  Hint(kHintGroupDeleted, nullptr);
}

const CStatusGroup* CVSigFile::GetOrderedGroupAt(int position) const {
  return GetGroupAt(m_groupOrder.GetAt(position));
}

int CVSigFile::UpdateOrderedGroupAt(int position, CStatusGroup* group) {
  return UpdateGroup(m_groupOrder.GetAt(position), group);
}

void CVSigFile::DeleteOrderedGroupAt(int position) { DeleteGroup(m_groupOrder.GetAt(position)); }

void CVSigFile::RebuildShownGroupLists() {
  m_shownSectionGroups.RemoveAll();
  const UINT count = GetNumGroups();
  for (UINT g = 0; g < count; ++g) {
    const CStatusGroup* group = GetGroupAt(g);
    if (group->GetGroupType() != 1 || !(group->GetGroupAccess() & 1)) continue;
    const int number = GetSectionGroupNumber(group);
    if (number < GetNumSectionGroups() && m_sectionGroupShown[number])
      m_shownSectionGroups.Add(const_cast<CStatusGroup*>(group));
  }

  // Buckets: the head; own, other and listed groups, each split into events and sections.
  std::vector<DWORD> head, buckets[3][2];
  for (UINT g = 0; g < count; ++g) {
    const CStatusGroup* group = GetGroupAt(g);
    const CString& id = group->GetGroupID();
    if (SameId(id, StsGroupId::kAnnotation)) {
      head.insert(head.begin(), g);
      continue;
    }
    if (SameId(id, StsGroupId::kPushButtonDetection)) {
      head.push_back(g);
      continue;
    }
    int bucket = 1;
    if (SameId(id, StsGroupId::kUserDefined))
      bucket = 0;
    else if (std::any_of(std::begin(kListedGroups), std::end(kListedGroups),
                         [&](LPCSTR listed) { return SameId(id, listed); }))
      bucket = 2;
    buckets[bucket][group->GetGroupType() == 1 ? 1 : 0].push_back(g);
  }
  m_groupOrder.RemoveAll();
  for (DWORD g : head) m_groupOrder.Add(g);
  for (int kind = 0; kind < 2; ++kind)
    for (auto& bucket : buckets)
      for (DWORD g : bucket[kind]) m_groupOrder.Add(g);
}

// ---- Selected events -------------------------------------------------------------------------------------

void CVSigFile::AddSelectedItem(CStatusItem* item) {
  m_selectedItems.Add(item);
  Hint(kHintItemSelection, item);
}

BOOL CVSigFile::IsItemSelected(const CStatusItem* item) const {
  for (INT_PTR i = 0; i < m_selectedItems.GetSize(); ++i)
    if (m_selectedItems[i] == item) return TRUE;
  return FALSE;
}

void CVSigFile::ClearSelectedItems() {
  CObArray copy;
  copy.Copy(m_selectedItems);
  m_selectedItems.RemoveAll();
  for (INT_PTR i = 0; i < copy.GetSize(); ++i) Hint(kHintItemSelection, copy[i]);
}

// ---- Most-recently-used event names ----------------------------------------------------------------------

void CVSigFile::SetMruEventName(LPCSTR group, LPCSTR eventName, int confirmed) {
  POSITION pos = m_mruEventNames.GetHeadPosition();
  while (pos) {
    MRUEVENTNAME& entry = m_mruEventNames.GetNext(pos);
    if (entry.strGroup == group) {
      entry.strEventName = eventName;
      entry.nConfirmed = confirmed;
      return;
    }
  }
  MRUEVENTNAME entry;
  entry.strGroup = group;
  entry.strEventName = eventName;
  m_mruEventNames.AddTail(entry);
}

CString CVSigFile::GetMruEventName(LPCSTR group) const {
  POSITION pos = m_mruEventNames.GetHeadPosition();
  while (pos) {
    const MRUEVENTNAME& entry = m_mruEventNames.GetNext(pos);
    if (entry.strGroup == group) return entry.strEventName;
  }
  KVT_ASSERT(false, kVSigItemsUnit);
  return ".";
}

int CVSigFile::GetMruEventValue(LPCSTR group) const {
  POSITION pos = m_mruEventNames.GetHeadPosition();
  while (pos) {
    const MRUEVENTNAME& entry = m_mruEventNames.GetNext(pos);
    if (entry.strGroup == group) return entry.nConfirmed;
  }
  return 0;
}

void CVSigFile::RefreshMruEventNames() {
  for (UINT g = 0; g < GetNumGroups(); ++g) {
    const CStatusGroup* group = GetGroupAt(g);
    SetMruEventName(group->GetGroupName(), FirstDefaultName(group), 0);
  }
}

void CVSigFile::ResetHypnogramBar() {
  // Only the main frame carries the bar; another main window (or none) has nothing to reset.
  auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  if (!frame || !frame->GetHypBar().GetSafeHwnd()) return;
  CHypBar& bar = frame->GetHypBar();
  if (bar.GetOneLineMode()) {
    bar.RestoreOneLineState(0);
  } else {
    bar.RestoreThreeLineState(0);
  }
}
