// CMapDWordToString: a hash map from 32-bit keys to texts.
//
// A key's chain is (key >> 4) modulo the table size (17 unless InitHashTable chose another), so keys that
// differ only in their low four bits share a chain; a new entry goes to the head of its chain. Iteration
// and the archive form walk the chains in table order, each from its head.
//
// Archive form (little-endian): the entry count in the object stream's count encoding, then per entry the
// key (32 bits) and the value as a stream text. Loading merges: entries already in the map stay, and keys
// read again are overwritten.
//
// Not thread-safe: one thread at a time.
#pragma once

#include "platform/base/collections.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

class CMapDWordToString : public CObject {
  DECLARE_SERIAL(CMapDWordToString)
 public:
  explicit CMapDWordToString(int blockSize = 10);
  ~CMapDWordToString() override;
  CMapDWordToString(const CMapDWordToString&) = delete;
  CMapDWordToString& operator=(const CMapDWordToString&) = delete;

  int GetCount() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }
  UINT GetHashTableSize() const { return m_nHashTableSize; }
  // Only while the map is empty.
  void InitHashTable(UINT hashSize, BOOL allocNow = TRUE);

  BOOL Lookup(DWORD key, CString& value) const;
  // The entry's value, created empty when the key is new.
  CString* operator[](DWORD key);
  void SetAt(DWORD key, LPCSTR value) { *(*this)[key] = value; }
  BOOL RemoveKey(DWORD key);
  void RemoveAll();

  POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
  void GetNextAssoc(POSITION& position, DWORD& key, CString& value) const;
  UINT HashKey(DWORD key) const { return key >> 4; }

  void Serialize(CArchive& ar) override;

 private:
  struct CAssoc {
    CAssoc* pNext;
    DWORD key;
    CString value;
  };
  struct CBlock {
    CBlock* pNext;
  };

  CAssoc* NewAssoc();
  void FreeAssoc(CAssoc* assoc);
  CAssoc* GetAssocAt(DWORD key, UINT& bucket) const;

  CAssoc** m_pHashTable = nullptr;
  UINT m_nHashTableSize = 17;
  int m_nCount = 0;
  CAssoc* m_pFreeList = nullptr;
  CBlock* m_pBlocks = nullptr;
  int m_nBlockSize;
};
