#include "wavestore/files/cachedwo.h"

#include "bedrock/assertion.h"

IMPLEMENT_DYNAMIC(CCacheDWordToOb, CObject)

CCacheDWordToOb::CCacheDWordToOb(UINT size, CRuntimeClass* objectClass) {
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
}

CCacheDWordToOb::~CCacheDWordToOb() {
  for (UINT i = 0; i < m_nSize; ++i) delete m_entries[i].object;
}

int CCacheDWordToOb::Save(DWORD, CObject*) {
  KVT_ASSERT(false, "CACHEDWO");
  return 0;
}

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

  Entry* entry = m_head;
  do {
    if (entry->key == key) {
      if (forWrite) entry->dirty = TRUE;
      MakeHead(entry);
      object = entry->object;
      return 1;
    }
    entry = entry->next;
  } while (entry != m_head);

  Entry* tail = m_head->previous;
  if (tail->dirty) {
    if (!Save(tail->key, tail->object)) return 0;
    tail->dirty = FALSE;
  }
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
