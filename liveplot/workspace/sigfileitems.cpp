// Event groups and items: the queries over the groups the header scan classified, the cache of event
// copies per group identifier and name, sleep staging, body position, PAP pressure and sleep features.
#include <cstdlib>

#include "bedrock/assertion.h"
#include "liveplot/workspace/sigfilemanager.h"
#include "wavestore/files/sigfile.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

// ---- Offered groups -------------------------------------------------------------------------------------------

const CStatusGroup* CSigFileManager::OfferedGroup(int i, LONG line) const {
  // Two numberings meet here: i counts the offered groups, and the entry found there is the
  // group's index in the file. With offered groups {2, 5}, i = 1 gives file group 5. The caller
  // passes its own line, so the report points to the query that got the bad index.
  if (!m_pFile || i < 0 || static_cast<size_t>(i) >= m_offeredGroups.size()) {
    Report(line);
    return nullptr;
  }
  return m_pFile->GetGroupAt(static_cast<UINT>(m_offeredGroups[static_cast<size_t>(i)]));
}

CString CSigFileManager::GetEventGroupName(int i) const {
  const CStatusGroup* group = OfferedGroup(i, __LINE__);
  return group ? group->GetGroupName() : CString();
}

// A bad index gives an empty string rather than null, so the result can be compared without a null
// test.
const char* CSigFileManager::GetEventGroupID(int i) const {
  const CStatusGroup* group = OfferedGroup(i, __LINE__);
  return group ? static_cast<LPCSTR>(group->GetGroupID()) : "";
}

UINT CSigFileManager::GetNumDefaultEventNames(int i) const {
  const CStatusGroup* group = OfferedGroup(i, __LINE__);
  return group ? static_cast<UINT>(group->GetNumDefaultEventNames()) : 0;
}

CString CSigFileManager::GetDefaultEventName(int i, int k) const {
  const CStatusGroup* group = OfferedGroup(i, __LINE__);
  if (!group) return CString();
  // OfferedGroup has already checked and reported i; this check covers k, whose range depends on
  // the group found.
  if (k < 0 || k >= group->GetNumDefaultEventNames()) {
    Report(__LINE__);
    return CString();
  }
  return group->GetDefaultEventNameAt(k);
}

UINT CSigFileManager::GetNumGroupProperties(int i) const {
  const CStatusGroup* group = OfferedGroup(i, __LINE__);
  return group ? static_cast<UINT>(group->GetNumProperties()) : 0;
}

CString CSigFileManager::GetGroupPropertyKey(int i, int k) const {
  const CStatusGroup* group = OfferedGroup(i, __LINE__);
  if (!group) return CString();
  if (k < 0 || k >= group->GetNumProperties()) {
    Report(__LINE__);
    return CString();
  }
  return group->GetPropertyKeyAt(k);
}

// Here j is the file's own group index, not a position among the offered groups as in the queries
// above.
const char* CSigFileManager::GetGroupIDAt(int j) const {
  if (!m_pFile || j < 0 || static_cast<UINT>(j) >= m_pFile->GetNumGroups()) {
    Report(__LINE__);
    return "";
  }
  return m_pFile->GetGroupAt(static_cast<UINT>(j))->GetGroupID();
}

// ---- Event items --------------------------------------------------------------------------------------------

void CSigFileManager::GetEventItems(const char* groupId, CString groupName, CStatusItem** items, int* count) {
  // A null identifier is looked up as the empty one.
  const CString id = groupId ? groupId : "";
  tagITEM_BLOCK* block = nullptr;
  for (POSITION at = m_itemCache.GetHeadPosition(); at && !block;) {
    tagITEM_BLOCK& cached = m_itemCache.GetNext(at);
    // An empty name asks for every group of the identifier and finds only the block built for that.
    if (cached.strGroupId == id && cached.strGroupName == groupName) block = &cached;
  }
  if (!block) {
    tagITEM_BLOCK fresh;
    // The block joins the list while still empty and is filled in place, so its items are not
    // copied a second time. It stays even if nothing matches, which saves later calls the scan.
    m_itemCache.AddTail(fresh);
    block = &m_itemCache.GetTail();
    block->strGroupId = id;
    block->strGroupName = groupName;
    // An item without a group matches no request, not even one with an empty name.
    auto matches = [&](const CStatusItem* item) {
      const CStatusGroup* group = item ? item->GetGroup() : nullptr;
      return group && group->GetGroupID() == id && (groupName.IsEmpty() || group->GetGroupName() == groupName);
    };
    // The first pass counts and the second copies, both with the same test, so the array is sized
    // once and filled exactly: 2 matches among 5 items give an array of 2.
    const int available = GetNumStatusItems();
    for (int i = 0; i < available; ++i)
      if (matches(m_pFile->GetStatusItemAt(static_cast<UINT>(i)))) ++block->nCount;
    if (block->nCount > 0) {
      block->items.resize(static_cast<size_t>(block->nCount));
      size_t next = 0;
      for (int i = 0; i < available; ++i) {
        const CStatusItem* item = m_pFile->GetStatusItemAt(static_cast<UINT>(i));
        // The block holds copies, so a later change to the file's items does not show until the
        // cache is cleared and the items are asked for again.
        if (matches(item)) block->items[next++] = *item;
      }
    }
  }
  *items = block->nCount > 0 ? block->items.data() : nullptr;
  *count = block->nCount;
}

// Arrays handed out by GetEventItems belong to these blocks and must not be used after this call.
void CSigFileManager::ClearItemCache() { m_itemCache.RemoveAll(); }

// Returns 0 without a file; the loops and range checks built on this count therefore do not reach
// m_pFile when it is null.
int CSigFileManager::GetNumStatusItems() const {
  return m_pFile ? static_cast<int>(m_pFile->GetNumStatusItems()) : 0;
}

// Gives the file's own item, not a copy as GetEventItems does.
const CStatusItem* CSigFileManager::GetStatusItemAt(int i) const {
  if (i < 0 || i >= GetNumStatusItems()) {
    Report(__LINE__);
    return nullptr;
  }
  return m_pFile->GetStatusItemAt(static_cast<UINT>(i));
}

// ---- Staging, body position, PAP ----------------------------------------------------------------------------

void CSigFileManager::GetStageEpochs(tagEPOCH** epochs, int* count) {
  // The missing staging is only reported; the outputs are still set, to null and 0 when there are
  // no epochs.
  if (!m_bStaging) Report(__LINE__);
  *epochs = m_epochs.empty() ? nullptr : m_epochs.data();
  *count = static_cast<int>(m_epochs.size());
}

// No count is passed back, so the caller must know the length from elsewhere; an empty list gives
// null.
void CSigFileManager::GetBodyPositionGroups(CString** names, int** indexes) {
  *names = m_bodyPositionGroupNames.empty() ? nullptr : m_bodyPositionGroupNames.data();
  *indexes = m_bodyPositionGroupIndexes.empty() ? nullptr : m_bodyPositionGroupIndexes.data();
}

// One count serves all four arrays, which remain the manager's own.
void CSigFileManager::GetBodyPositions(UINT* count, int** thresholds, CString** names, CString** keys, int** uids) {
  *count = m_nBodyPositions;
  *thresholds = m_bposThresholds;
  *names = m_bposNames;
  *keys = m_bposKeys;
  *uids = m_bposUids;
}

void CSigFileManager::GetDefaultBodyPositionNames(UINT* count, CString** names) {
  if (!m_bStaging) Report(__LINE__);
  *count = static_cast<UINT>(m_defaultPositionNames.size());
  *names = m_defaultPositionNames.empty() ? nullptr : m_defaultPositionNames.data();
}

// This query depends on the body position group, whereas the default names above depend on
// staging.
void CSigFileManager::GetBodyPositionEventNames(UINT* count, CString** names) {
  if (!m_bBodyPositionGroup) Report(__LINE__);
  *count = static_cast<UINT>(m_bodyPositionEventNames.size());
  *names = m_bodyPositionEventNames.empty() ? nullptr : m_bodyPositionEventNames.data();
}

void CSigFileManager::GetPapGroups(CString** names, int** indexes) {
  *names = m_papGroupNames.empty() ? nullptr : m_papGroupNames.data();
  *indexes = m_papGroupIndexes.empty() ? nullptr : m_papGroupIndexes.data();
}

// Having no names is not reported here; it gives 0 and null.
void CSigFileManager::GetPapEventNames(int* count, CString** names) {
  *count = static_cast<int>(m_papEventNames.size());
  *names = m_papEventNames.empty() ? nullptr : m_papEventNames.data();
}

// ---- Sleep features -----------------------------------------------------------------------------------------

void CSigFileManager::FindSleepFeatureGroups(const char* name, int* count, UINT** indexes) {
  // The result lives in a member that each call refills, so an array from an earlier call must not
  // be used afterwards.
  m_sleepFeatureGroups.clear();
  if (m_offeredGroups.empty()) {
    *count = 0;
    *indexes = nullptr;
    return;
  }
  m_sleepFeatureGroups.reserve(m_offeredGroups.size());
  for (size_t i = 0; i < m_offeredGroups.size(); ++i) {
    const CStatusGroup* group = m_pFile ? m_pFile->GetGroupAt(static_cast<UINT>(m_offeredGroups[i])) : nullptr;
    // Stores the position among the offered groups, which the queries by i expect, not the file
    // index: with offered groups {2, 5, 7} and file group 5 matching, the entry is 1. If nothing
    // matches, the count is 0 and the pointer may still be non-null, so callers must go by the
    // count.
    if (group && group->GetGroupID() == kSleepFeatureGroupId) m_sleepFeatureGroups.push_back(static_cast<UINT>(i));
  }
  *count = static_cast<int>(m_sleepFeatureGroups.size());
  *indexes = m_sleepFeatureGroups.data();
}

// The first item of the named group decides, and later ones are not looked at. An empty name is
// compared like any other here and does not stand for every group as in GetEventItems.
int CSigFileManager::GetSleepFeatureDuration(CString groupName) const {
  const int available = GetNumStatusItems();
  for (int i = 0; i < available; ++i) {
    const CStatusItem* item = m_pFile->GetStatusItemAt(static_cast<UINT>(i));
    const CStatusGroup* group = item ? item->GetGroup() : nullptr;
    if (group && group->GetGroupID() == kSleepFeatureGroupId && group->GetGroupName() == groupName)
      return std::atoi(item->GetPropertyValueAt("Duration"));
  }
  // A 0 can also come from atoi, when the property text does not begin with a number, so it does
  // not prove that the group has no item.
  return 0;
}
