#include "wavestore/files/cachedwo.h"

#include <algorithm>

#include "bedrock/assertion.h"

IMPLEMENT_DYNAMIC(CCacheDWordToOb, CObject)

CCacheDWordToOb::CCacheDWordToOb(UINT size, CRuntimeClass* objectClass, UINT maxRun) {
  const bool creatable = objectClass != nullptr && objectClass->m_pfnCreateObject != nullptr;
  KVT_ASSERT(size != 0 && creatable, "CACHEDWO");
  if (size == 0 || !creatable) return;
  m_entries = std::make_unique<Entry[]>(size);
  m_nSize = size;
  // A circle in index order: entry 0 is the head, the last entry the tail.
  for (UINT i = 0; i < size; ++i) {
    Entry& entry = m_entries[i];
    entry.object = objectClass->CreateObject();
    entry.next = &m_entries[(i + 1) % size];
    entry.previous = &m_entries[(i + size - 1) % size];
  }
  m_head = &m_entries[0];
  m_nMaxRun = maxRun == 0 ? 1 + size / 4 : std::min(maxRun, size);
  m_run = std::make_unique<Entry*[]>(m_nMaxRun);
  m_runObjects = std::make_unique<CObject*[]>(m_nMaxRun);
}

CCacheDWordToOb::~CCacheDWordToOb() {
  for (UINT i = 0; i < m_nSize; ++i) delete m_entries[i].object;
}

int CCacheDWordToOb::Save(DWORD, CObject*) {
  KVT_ASSERT(false, "CACHEDWO");
  return 0;
}

UINT CCacheDWordToOb::RunLength(DWORD, DWORD) { return 1; }

UINT CCacheDWordToOb::LoadRun(DWORD key, CObject* const* objects, UINT) { return Load(key, objects[0]) ? 1 : 0; }

// Moves the entry in front of the head, the others keeping their order, and makes it the head.
void CCacheDWordToOb::MakeHead(Entry* entry) {
  if (entry == m_head) return;
  entry->previous->next = entry->next;
  entry->next->previous = entry->previous;
  Entry* tail = m_head->previous;
  entry->previous = tail;
  entry->next = m_head;
  tail->next = entry;
  m_head->previous = entry;
  m_head = entry;
}

int CCacheDWordToOb::LookUp(DWORD key, CObject*& object, int forWrite) {
  // Empty entries carry this key: looking it up would hand out an object that holds nothing.
  KVT_ASSERT(key != kEmptyKey, "CACHEDWO");
  if (key == kEmptyKey || m_head == nullptr) return 0;
  const DWORD previous = m_previousKey;
  m_previousKey = key;

  // The key is looked for from both ends of the order at once: a page drawn in order looks up the least
  // recently used entries as often as the most recently used ones.
  for (Entry *front = m_head, *back = m_head->previous;; front = front->next, back = back->previous) {
    Entry* found = front->key == key ? front : back->key == key ? back : nullptr;
    if (found) {
      if (forWrite) found->dirty = TRUE;
      MakeHead(found);
      object = found->object;
      return 1;
    }
    if (front == back || front->next == back) break;
  }

  Entry* tail = m_head->previous;
  if (tail->dirty) {
    if (!Save(tail->key, tail->object)) return 0;
    tail->dirty = FALSE;
  }
  // A miss for reading may bring a run of following keys: up to the next key held, into clean entries from
  // the tail toward the head.
  UINT count = 1;
  m_run[0] = tail;
  if (const UINT asked = forWrite ? 1 : std::min(RunLength(key, previous), m_nMaxRun); asked > 1) {
    DWORD wanted = std::min<DWORD>(asked, kEmptyKey - key);
    Entry* entry = m_head;
    do {
      if (entry->key > key && entry->key - key < wanted) wanted = entry->key - key;
      entry = entry->next;
    } while (entry != m_head);
    for (Entry* e = tail->previous; count < wanted && e != m_head && !e->dirty; e = e->previous) m_run[count++] = e;
  }
  if (count == 1) {
    if (!forWrite && !Load(key, tail->object)) {
      // Its data was saved (or was clean); what the failed load left in the object belongs to no key.
      tail->key = kEmptyKey;
      return 0;
    }
    tail->key = key;
    tail->dirty = forWrite ? TRUE : FALSE;
    m_head = tail;  // the circle turns by one: the former tail is the most recently used
    object = tail->object;
    return 1;
  }
  for (UINT i = 0; i < count; ++i) m_runObjects[i] = m_run[i]->object;
  const UINT loaded = std::min(LoadRun(key, m_runObjects.get(), count), count);
  // As above for the entries not filled; they stay at the tail, to be reused first.
  for (UINT i = loaded; i < count; ++i) m_run[i]->key = kEmptyKey;
  if (loaded == 0) return 0;
  for (UINT i = loaded; i-- > 0;) {
    m_run[i]->key = key + i;
    MakeHead(m_run[i]);
  }
  object = tail->object;
  return 1;
}

int CCacheDWordToOb::SaveAll(bool empty) {
  if (m_head == nullptr) return 1;
  Entry* const tail = m_head->previous;
  Entry* entry = tail;
  do {
    if (entry->dirty) {
      if (!Save(entry->key, entry->object)) return 0;
      entry->dirty = FALSE;
    }
    if (empty) entry->key = kEmptyKey;
    entry = entry->previous;
  } while (entry != tail);
  return 1;
}

int CCacheDWordToOb::Flush() { return SaveAll(false); }

int CCacheDWordToOb::Empty() { return SaveAll(true); }
