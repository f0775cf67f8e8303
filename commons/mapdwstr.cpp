/*
 * Implements a chained hash table whose entries are carved from malloc blocks and recycled through
 * a free list. GetAssocAt also hands back the bucket, so operator[] can link a new entry without
 * hashing again. Blocks are allocated on demand and released with the table once the last entry
 * goes, while the table size is kept. Values are constructed and destroyed by hand: an entry is
 * either in a chain with a live text or on the free list without one.
 */
#include "commons/mapdwstr.h"

#include <cstdlib>
#include <new>

#include "bedrock/assertion.h"

IMPLEMENT_SERIAL(CMapDWordToString, CObject, 0)

CMapDWordToString::CMapDWordToString(int blockSize) : m_nBlockSize(blockSize) {
  KVT_ASSERT(blockSize > 0, "mapdwstr");
  if (m_nBlockSize <= 0) m_nBlockSize = 10;
}

CMapDWordToString::~CMapDWordToString() { RemoveAll(); }

void CMapDWordToString::InitHashTable(UINT hashSize, BOOL allocNow) {
  KVT_ASSERT(m_nCount == 0 && hashSize > 0, "mapdwstr");
  if (m_nCount != 0 || hashSize == 0) return;
  delete[] m_pHashTable;
  m_pHashTable = nullptr;
  if (allocNow) m_pHashTable = new CAssoc*[hashSize]();
  // The size is stored after the allocation, so a throwing new leaves an empty map with no table
  // and its former size.
  m_nHashTableSize = hashSize;
}

void CMapDWordToString::RemoveAll() {
  if (m_pHashTable) {
    // Freeing the raw blocks runs no destructors, so the texts in the chains are destroyed here
    // first.
    for (UINT bucket = 0; bucket < m_nHashTableSize; ++bucket)
      for (CAssoc* assoc = m_pHashTable[bucket]; assoc; assoc = assoc->pNext) assoc->value.~CString();
  }
  delete[] m_pHashTable;
  m_pHashTable = nullptr;
  m_nCount = 0;
  m_pFreeList = nullptr;
  while (m_pBlocks) {
    CBlock* next = m_pBlocks->pNext;
    std::free(m_pBlocks);
    m_pBlocks = next;
  }
}

// Associations live in blocks allocated m_nBlockSize at a time; an association on the free list holds no
// constructed value.
CMapDWordToString::CAssoc* CMapDWordToString::NewAssoc() {
  if (!m_pFreeList) {
    size_t bytes = sizeof(CBlock) + sizeof(CAssoc) * static_cast<size_t>(m_nBlockSize);
    static_assert(sizeof(CBlock) % alignof(CAssoc) == 0, "associations follow the block header");
    auto* block = static_cast<CBlock*>(std::malloc(bytes));
    if (!block) AfxThrowMemoryException();
    block->pNext = m_pBlocks;
    m_pBlocks = block;
    auto* assocs = reinterpret_cast<CAssoc*>(block + 1);
    for (int i = m_nBlockSize - 1; i >= 0; --i) {
      assocs[i].pNext = m_pFreeList;
      m_pFreeList = &assocs[i];
    }
  }
  CAssoc* assoc = m_pFreeList;
  CAssoc* next = assoc->pNext;
  new (&assoc->value) CString();
  assoc->pNext = next;
  m_pFreeList = next;
  assoc->key = 0;
  ++m_nCount;
  return assoc;
}

void CMapDWordToString::FreeAssoc(CAssoc* assoc) {
  assoc->value.~CString();
  assoc->pNext = m_pFreeList;
  m_pFreeList = assoc;
  --m_nCount;
  if (m_nCount == 0) RemoveAll();
}

CMapDWordToString::CAssoc* CMapDWordToString::GetAssocAt(DWORD key, UINT& bucket) const {
  // The bucket is set before the table test because operator[] needs it for a key that arrives
  // while there is no table.
  bucket = HashKey(key) % m_nHashTableSize;
  if (!m_pHashTable) return nullptr;
  for (CAssoc* assoc = m_pHashTable[bucket]; assoc; assoc = assoc->pNext)
    if (assoc->key == key) return assoc;
  return nullptr;
}

BOOL CMapDWordToString::Lookup(DWORD key, CString& value) const {
  UINT bucket = 0;
  CAssoc* assoc = GetAssocAt(key, bucket);
  if (!assoc) return FALSE;
  value = assoc->value;
  return TRUE;
}

CString* CMapDWordToString::operator[](DWORD key) {
  UINT bucket = 0;
  CAssoc* assoc = GetAssocAt(key, bucket);
  // The pointer stays good until the entry is removed, since entries do not move when the map
  // grows.
  if (assoc) return &assoc->value;
  if (!m_pHashTable) InitHashTable(m_nHashTableSize);
  assoc = NewAssoc();
  assoc->key = key;
  assoc->pNext = m_pHashTable[bucket];
  m_pHashTable[bucket] = assoc;
  return &assoc->value;
}

BOOL CMapDWordToString::RemoveKey(DWORD key) {
  if (!m_pHashTable) return FALSE;
  CAssoc** link = &m_pHashTable[HashKey(key) % m_nHashTableSize];
  for (CAssoc* assoc = *link; assoc; link = &assoc->pNext, assoc = assoc->pNext) {
    if (assoc->key == key) {
      *link = assoc->pNext;
      // The entry must be unlinked by now. FreeAssoc reuses pNext for the free list, and for the
      // last entry it runs RemoveAll, which would destroy the text a second time if a chain still
      // led to it.
      FreeAssoc(assoc);
      return TRUE;
    }
  }
  return FALSE;
}

void CMapDWordToString::GetNextAssoc(POSITION& position, DWORD& key, CString& value) const {
  KVT_ASSERT(m_pHashTable && position, "mapdwstr");
  if (!m_pHashTable || !position) AfxThrowInvalidArgException();
  CAssoc* assoc = reinterpret_cast<CAssoc*>(position);
  UINT bucket = 0;
  if (position == BEFORE_START_POSITION) {
    assoc = nullptr;
    for (bucket = 0; bucket < m_nHashTableSize && !assoc; ++bucket) assoc = m_pHashTable[bucket];
    if (!assoc) AfxThrowInvalidArgException();
  }
  CAssoc* next = assoc->pNext;
  if (!next) {
    // Key 0x25 lies in bucket 2, so at the end of its chain the search goes on from bucket 3.
    for (bucket = HashKey(assoc->key) % m_nHashTableSize + 1; bucket < m_nHashTableSize && !next; ++bucket)
      next = m_pHashTable[bucket];
  }
  // The position already names the following entry, so the one just returned may be removed during
  // the walk, but not the following one.
  position = reinterpret_cast<POSITION>(next);
  key = assoc->key;
  value = assoc->value;
}

void CMapDWordToString::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
    // An empty map may have no table to walk.
    if (m_nCount == 0) return;
    for (UINT bucket = 0; bucket < m_nHashTableSize; ++bucket) {
      for (CAssoc* assoc = m_pHashTable[bucket]; assoc; assoc = assoc->pNext) {
        ar << assoc->key;
        ar << assoc->value;
      }
    }
  } else {
    DWORD_PTR count = ar.ReadCount();
    while (count-- > 0) {
      // Key and text are both read before the map is touched, so a read that throws adds no
      // half-filled entry.
      DWORD key = 0;
      CString value;
      ar >> key;
      ar >> value;
      *(*this)[key] = value;
    }
  }
}
