// The framework's collection templates: CArray, CList and CMap, with the element helpers (HashKey,
// CompareElements) that the suite's code specialises for its own key and element types.
//
// Every bad index, empty-list access or null POSITION raises CInvalidArgException (thrown as a pointer, like
// every framework exception) in every build; nothing here is undefined behaviour for a bad argument. A
// POSITION taken from another collection, or one whose element was removed, is not detected.
//
// The collections store values and never own what their pointer elements point to.
//
// Maps walk their pairs in the framework's table order: buckets 0..n-1, each chain from its head, a new pair
// going to the head of its chain. Stored maps are written in that order, so the order is part of the file
// format and must not change.
//
// Not thread-safe: a collection shared between threads is guarded by its owner.
#pragma once

#include <algorithm>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/base/archive.h"
#include "platform/base/cstring.h"
#include "platform/base/exceptions.h"
#include "platform/base/object.h"
#include "platform/base/types.h"

// An opaque place in a list or map.
struct QmPosition {};
typedef QmPosition* POSITION;
#define BEFORE_START_POSITION (reinterpret_cast<POSITION>(static_cast<INT_PTR>(-1)))

#ifndef AFXAPI
#define AFXAPI
#endif

// Hash of a map key. Texts (CString, char pointers) hash with HashKeyText; integral, enumeration and pointer
// keys hash to their low 32 bits shifted right by 4, as the framework's 32-bit builds did. Other key types
// need an explicit specialisation, as they did in the framework.
template <class ARG_KEY>
inline UINT AFXAPI HashKey(ARG_KEY key) {
  using K = std::remove_cvref_t<ARG_KEY>;
  if constexpr (std::is_same_v<K, CString>) {
    return HashKeyText(key);
  } else if constexpr (std::is_pointer_v<K> && std::is_same_v<std::remove_cv_t<std::remove_pointer_t<K>>, char>) {
    return HashKeyText(key);
  } else if constexpr (std::is_pointer_v<K>) {
    return static_cast<UINT>(reinterpret_cast<UINT_PTR>(key)) >> 4;
  } else {
    return static_cast<UINT>(static_cast<DWORD_PTR>(key)) >> 4;
  }
}

// Equality of an element with a search value (CList::Find, map keys).
template <class TYPE, class ARG_TYPE>
inline BOOL AFXAPI CompareElements(const TYPE* element1, const ARG_TYPE* element2) {
  return *element1 == *element2;
}

namespace platform::detail {

// The fewest bytes one element can take in an object stream, so that a count read from a damaged file can
// be checked against what the file still holds before anything is allocated. Plain numbers and pointers are
// written as their bytes; anything else (texts, records with their own writer) takes at least one byte.
template <class TYPE>
constexpr ULONGLONG MinStoredBytes() {
  if constexpr (std::is_arithmetic_v<TYPE> || std::is_enum_v<TYPE> || std::is_pointer_v<TYPE>)
    return sizeof(TYPE);
  else
    return 1;
}

}  // namespace platform::detail

// A growable array of TYPE, indexed from 0. Elements lie contiguously (GetData); growing may move them, so
// pointers and references into the array are valid only until its size changes.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject {
  static_assert(!std::is_same_v<TYPE, bool>, "use BOOL or BYTE elements");

 public:
  CArray() = default;
  CArray(const CArray&) = delete;
  CArray& operator=(const CArray&) = delete;
  ~CArray() override = default;

  INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
  INT_PTR GetCount() const { return GetSize(); }
  BOOL IsEmpty() const { return m_data.empty(); }
  INT_PTR GetUpperBound() const { return GetSize() - 1; }

  // New elements are value-initialised (zero for numbers and pointers). growBy -1 keeps the step; 0 lets
  // the array choose one from its size.
  void SetSize(INT_PTR newSize, INT_PTR growBy = -1) {
    if (newSize < 0) AfxThrowInvalidArgException();
    if (growBy >= 0) m_nGrowBy = growBy;
    try {
      size_t wanted = static_cast<size_t>(newSize);
      if (wanted > m_data.capacity()) {
        INT_PTR step = m_nGrowBy;
        if (step == 0) step = std::min<INT_PTR>(1024, std::max<INT_PTR>(4, GetSize() / 8));
        // At least half the capacity again: a fixed step alone would make growing element by element
        // quadratic in time for large arrays.
        size_t geometric = m_data.capacity() + m_data.capacity() / 2;
        m_data.reserve(std::max({wanted, m_data.size() + static_cast<size_t>(step), geometric}));
      }
      m_data.resize(wanted);
    } catch (const std::bad_alloc&) {
      AfxThrowMemoryException();
    } catch (const std::length_error&) {
      AfxThrowMemoryException();
    }
  }
  void FreeExtra() { m_data.shrink_to_fit(); }
  void RemoveAll() { m_data.clear(); }

  const TYPE& GetAt(INT_PTR index) const { return m_data[Checked(index)]; }
  TYPE& GetAt(INT_PTR index) { return m_data[Checked(index)]; }
  void SetAt(INT_PTR index, ARG_TYPE newElement) { m_data[Checked(index)] = newElement; }
  const TYPE& ElementAt(INT_PTR index) const { return GetAt(index); }
  TYPE& ElementAt(INT_PTR index) { return GetAt(index); }
  const TYPE& operator[](INT_PTR index) const { return GetAt(index); }
  TYPE& operator[](INT_PTR index) { return GetAt(index); }

  const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
  TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }

  // Sets the element, growing the array first when the index lies past its end.
  void SetAtGrow(INT_PTR index, ARG_TYPE newElement) {
    if (index < 0) AfxThrowInvalidArgException();
    if (index >= GetSize()) {
      TYPE copy(newElement);  // newElement may refer into this array
      SetSize(index + 1);
      m_data[static_cast<size_t>(index)] = std::move(copy);
      return;
    }
    m_data[static_cast<size_t>(index)] = newElement;
  }
  // Returns the new element's index.
  INT_PTR Add(ARG_TYPE newElement) {
    INT_PTR index = GetSize();
    SetAtGrow(index, newElement);
    return index;
  }
  // Appends the elements of another array; returns the index of the first one appended.
  INT_PTR Append(const CArray& src) {
    if (this == &src) AfxThrowInvalidArgException();
    INT_PTR oldSize = GetSize();
    SetSize(oldSize + src.GetSize());
    std::copy(src.m_data.begin(), src.m_data.end(), m_data.begin() + oldSize);
    return oldSize;
  }
  void Copy(const CArray& src) {
    if (this == &src) return;
    SetSize(src.GetSize());
    std::copy(src.m_data.begin(), src.m_data.end(), m_data.begin());
  }

  // Inserts count copies of the element before index; an index at or past the end grows the array so that
  // the copies end it (elements between the old end and index are value-initialised).
  void InsertAt(INT_PTR index, ARG_TYPE newElement, INT_PTR count = 1) {
    if (index < 0 || count <= 0) AfxThrowInvalidArgException();
    TYPE copy(newElement);
    INT_PTR oldSize = GetSize();
    if (index >= oldSize) {
      SetSize(index + count);
    } else {
      SetSize(oldSize + count);
      std::move_backward(m_data.begin() + index, m_data.begin() + oldSize, m_data.end());
    }
    std::fill(m_data.begin() + index, m_data.begin() + index + count, copy);
  }
  // Inserts all elements of another array before startIndex.
  void InsertAt(INT_PTR startIndex, CArray* newArray) {
    if (!newArray || startIndex < 0) AfxThrowInvalidArgException();
    if (newArray->IsEmpty()) return;
    std::vector<TYPE> source(newArray->m_data);  // the array may be inserted into itself
    InsertAt(startIndex, source[0], static_cast<INT_PTR>(source.size()));
    std::copy(source.begin(), source.end(), m_data.begin() + startIndex);
  }
  void RemoveAt(INT_PTR index, INT_PTR count = 1) {
    if (index < 0 || count < 0 || index > GetSize() || count > GetSize() - index) AfxThrowInvalidArgException();
    m_data.erase(m_data.begin() + index, m_data.begin() + index + count);
  }

  // Count, then the elements through SerializeElements (plain elements as one raw block). Loading replaces
  // the contents.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteCount(static_cast<DWORD_PTR>(GetSize()));
    } else {
      DWORD_PTR count = ar.ReadCount();
      ar.EnsureAvailable(count * platform::detail::MinStoredBytes<TYPE>());
      RemoveAll();
      SetSize(static_cast<INT_PTR>(count));
    }
    SerializeElements<TYPE>(ar, GetData(), static_cast<DWORD_PTR>(GetSize()));
  }

 protected:
  size_t Checked(INT_PTR index) const {
    if (index < 0 || index >= GetSize()) AfxThrowInvalidArgException();
    return static_cast<size_t>(index);
  }

  std::vector<TYPE> m_data;
  INT_PTR m_nGrowBy = 0;
};

// A doubly linked list of TYPE. A POSITION names one node; it stays valid until that node is removed.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject {
 protected:
  struct CNode {
    CNode* pNext;
    CNode* pPrev;
    TYPE data;
  };

 public:
  // The block size of the framework's node pool; nodes are allocated one by one here.
  explicit CList(INT_PTR blockSize = 10) { (void)blockSize; }
  CList(const CList&) = delete;
  CList& operator=(const CList&) = delete;
  ~CList() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }

  TYPE& GetHead() { return NonEmpty(m_pNodeHead)->data; }
  const TYPE& GetHead() const { return NonEmpty(m_pNodeHead)->data; }
  TYPE& GetTail() { return NonEmpty(m_pNodeTail)->data; }
  const TYPE& GetTail() const { return NonEmpty(m_pNodeTail)->data; }

  TYPE RemoveHead() {
    CNode* node = NonEmpty(m_pNodeHead);
    TYPE value(std::move(node->data));
    FreeNode(node);
    return value;
  }
  TYPE RemoveTail() {
    CNode* node = NonEmpty(m_pNodeTail);
    TYPE value(std::move(node->data));
    FreeNode(node);
    return value;
  }

  POSITION AddHead(ARG_TYPE newElement) { return LinkBefore(m_pNodeHead, newElement); }
  POSITION AddTail(ARG_TYPE newElement) { return LinkAfter(m_pNodeTail, newElement); }
  // Adds copies of every element of another list (which may be this one), keeping their order.
  void AddHead(CList* newList) {
    if (!newList) AfxThrowInvalidArgException();
    INT_PTR n = newList->m_nCount;
    const CNode* node = newList->m_pNodeTail;
    for (INT_PTR i = 0; i < n; ++i, node = node->pPrev) AddHead(node->data);
  }
  void AddTail(CList* newList) {
    if (!newList) AfxThrowInvalidArgException();
    INT_PTR n = newList->m_nCount;
    const CNode* node = newList->m_pNodeHead;
    for (INT_PTR i = 0; i < n; ++i, node = node->pNext) AddTail(node->data);
  }

  void RemoveAll() {
    CNode* node = m_pNodeHead;
    while (node) {
      CNode* next = node->pNext;
      delete node;
      node = next;
    }
    m_pNodeHead = m_pNodeTail = nullptr;
    m_nCount = 0;
  }

  POSITION GetHeadPosition() const { return ToPosition(m_pNodeHead); }
  POSITION GetTailPosition() const { return ToPosition(m_pNodeTail); }
  // The element at position, which moves to the next (previous) node, or to null past the end.
  TYPE& GetNext(POSITION& position) {
    CNode* node = Node(position);
    position = ToPosition(node->pNext);
    return node->data;
  }
  const TYPE& GetNext(POSITION& position) const {
    CNode* node = Node(position);
    position = ToPosition(node->pNext);
    return node->data;
  }
  TYPE& GetPrev(POSITION& position) {
    CNode* node = Node(position);
    position = ToPosition(node->pPrev);
    return node->data;
  }
  const TYPE& GetPrev(POSITION& position) const {
    CNode* node = Node(position);
    position = ToPosition(node->pPrev);
    return node->data;
  }

  TYPE& GetAt(POSITION position) { return Node(position)->data; }
  const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
  void SetAt(POSITION position, ARG_TYPE newElement) { Node(position)->data = newElement; }
  void RemoveAt(POSITION position) { FreeNode(Node(position)); }

  // A null position inserts at the head (before) or the tail (after).
  POSITION InsertBefore(POSITION position, ARG_TYPE newElement) {
    return LinkBefore(position ? Node(position) : m_pNodeHead, newElement);
  }
  POSITION InsertAfter(POSITION position, ARG_TYPE newElement) {
    return LinkAfter(position ? Node(position) : m_pNodeTail, newElement);
  }

  // The first element after startAfter (from the head when null) that equals the value, or null.
  POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const {
    const CNode* node = startAfter ? Node(startAfter)->pNext : m_pNodeHead;
    for (; node; node = node->pNext)
      if (CompareElements(&node->data, &searchValue))
        return ToPosition(node);
    return nullptr;
  }
  // The position of the index-th element, or null when there is none.
  POSITION FindIndex(INT_PTR index) const {
    if (index < 0 || index >= m_nCount) return nullptr;
    const CNode* node = m_pNodeHead;
    while (index-- > 0) node = node->pNext;
    return ToPosition(node);
  }

  // Count, then each element from the head through SerializeElements. Loading replaces the contents.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
      for (CNode* node = m_pNodeHead; node; node = node->pNext) SerializeElements<TYPE>(ar, &node->data, 1);
      return;
    }
    DWORD_PTR count = ar.ReadCount();
    ar.EnsureAvailable(count * platform::detail::MinStoredBytes<TYPE>());
    RemoveAll();
    while (count-- > 0) {
      TYPE element{};
      SerializeElements<TYPE>(ar, &element, 1);
      AddTail(element);
    }
  }

 protected:
  static POSITION ToPosition(const CNode* node) {
    return reinterpret_cast<POSITION>(const_cast<CNode*>(node));
  }
  static CNode* Node(POSITION position) {
    if (!position || position == BEFORE_START_POSITION) AfxThrowInvalidArgException();
    return reinterpret_cast<CNode*>(position);
  }
  static CNode* NonEmpty(CNode* node) {
    if (!node) AfxThrowInvalidArgException();
    return node;
  }
  POSITION LinkBefore(CNode* next, ARG_TYPE newElement) {
    CNode* node = new CNode{next, next ? next->pPrev : nullptr, TYPE(newElement)};
    (node->pPrev ? node->pPrev->pNext : m_pNodeHead) = node;
    (next ? next->pPrev : m_pNodeTail) = node;
    ++m_nCount;
    return ToPosition(node);
  }
  POSITION LinkAfter(CNode* prev, ARG_TYPE newElement) {
    CNode* node = new CNode{prev ? prev->pNext : nullptr, prev, TYPE(newElement)};
    (prev ? prev->pNext : m_pNodeHead) = node;
    (node->pNext ? node->pNext->pPrev : m_pNodeTail) = node;
    ++m_nCount;
    return ToPosition(node);
  }
  void FreeNode(CNode* node) {
    (node->pPrev ? node->pPrev->pNext : m_pNodeHead) = node->pNext;
    (node->pNext ? node->pNext->pPrev : m_pNodeTail) = node->pPrev;
    delete node;
    --m_nCount;
  }

  CNode* m_pNodeHead = nullptr;
  CNode* m_pNodeTail = nullptr;
  INT_PTR m_nCount = 0;
};

// A hash map from KEY to VALUE with the framework's chained table. The table (17 buckets unless
// InitHashTable chose another size) is allocated on the first insert; RemoveAll frees it and keeps its size.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject {
 public:
  typedef KEY BASE_KEY;
  typedef ARG_KEY BASE_ARG_KEY;
  typedef VALUE BASE_VALUE;
  typedef ARG_VALUE BASE_ARG_VALUE;

  class CPair {
   public:
    const KEY key;
    VALUE value;

   protected:
    explicit CPair(ARG_KEY keyValue) : key(keyValue), value() {}
  };

 protected:
  class CAssoc : public CPair {
   public:
    CAssoc(ARG_KEY keyValue, UINT hash) : CPair(keyValue), nHashValue(hash) {}
    CAssoc* pNext = nullptr;
    UINT nHashValue;  // the full hash, so that a walk can find the next bucket
  };

 public:
  // The block size of the framework's pair pool; pairs are allocated one by one here.
  explicit CMap(INT_PTR blockSize = 10) { (void)blockSize; }
  CMap(const CMap&) = delete;
  CMap& operator=(const CMap&) = delete;
  ~CMap() override { RemoveAll(); }

  INT_PTR GetCount() const { return m_nCount; }
  INT_PTR GetSize() const { return m_nCount; }
  BOOL IsEmpty() const { return m_nCount == 0; }
  UINT GetHashTableSize() const { return m_nHashTableSize; }

  // Chooses the number of buckets (best a prime a little above the expected count). Only an empty map can
  // change its table; allocateNow FALSE defers the allocation to the first insert.
  void InitHashTable(UINT hashSize, BOOL allocateNow = TRUE) {
    if (hashSize == 0 || m_nCount != 0) AfxThrowInvalidArgException();
    m_table.clear();
    m_nHashTableSize = hashSize;
    if (allocateNow) AllocateTable();
  }

  BOOL Lookup(ARG_KEY key, VALUE& value) const {
    const CAssoc* assoc = Find(key);
    if (!assoc) return FALSE;
    value = assoc->value;
    return TRUE;
  }
  CPair* PLookup(ARG_KEY key) { return Find(key); }
  const CPair* PLookup(ARG_KEY key) const { return Find(key); }

  // The value for the key, inserted value-initialised when the key is new.
  VALUE& operator[](ARG_KEY key) {
    UINT hash = HashKey<ARG_KEY>(key);
    if (CAssoc* assoc = Find(key, hash)) return assoc->value;
    if (m_table.empty()) AllocateTable();
    CAssoc*& head = m_table[hash % m_nHashTableSize];
    CAssoc* assoc = new CAssoc(key, hash);
    assoc->pNext = head;
    head = assoc;
    ++m_nCount;
    return assoc->value;
  }
  void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

  BOOL RemoveKey(ARG_KEY key) {
    if (m_table.empty()) return FALSE;
    UINT hash = HashKey<ARG_KEY>(key);
    for (CAssoc** link = &m_table[hash % m_nHashTableSize]; *link; link = &(*link)->pNext) {
      CAssoc* assoc = *link;
      if (assoc->nHashValue == hash && CompareElements(&assoc->key, &key)) {
        *link = assoc->pNext;
        delete assoc;
        --m_nCount;
        return TRUE;
      }
    }
    return FALSE;
  }
  void RemoveAll() {
    for (CAssoc* head : m_table) {
      while (head) {
        CAssoc* next = head->pNext;
        delete head;
        head = next;
      }
    }
    m_table.clear();
    m_nCount = 0;
  }

  // BEFORE_START_POSITION when the map has pairs, null when it is empty.
  POSITION GetStartPosition() const { return m_nCount == 0 ? nullptr : BEFORE_START_POSITION; }
  // The pair at position; position moves to the next pair in table order, or to null after the last.
  void GetNextAssoc(POSITION& nextPosition, KEY& key, VALUE& value) const {
    const CAssoc* assoc = nullptr;
    if (nextPosition == BEFORE_START_POSITION) {
      assoc = FirstInBucketsFrom(0);
      if (!assoc) AfxThrowInvalidArgException();
    } else {
      if (!nextPosition) AfxThrowInvalidArgException();
      assoc = reinterpret_cast<const CAssoc*>(nextPosition);
    }
    const CAssoc* next = assoc->pNext ? assoc->pNext : FirstInBucketsFrom(assoc->nHashValue % m_nHashTableSize + 1);
    nextPosition = reinterpret_cast<POSITION>(const_cast<CAssoc*>(next));
    key = assoc->key;
    value = assoc->value;
  }

  // Count, then each key and its value through SerializeElements, in table order. Loading replaces the
  // contents; the pairs go into this map's table as they are read, so a chain comes back reversed.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar.WriteCount(static_cast<DWORD_PTR>(m_nCount));
      for (CAssoc* head : m_table) {
        for (CAssoc* assoc = head; assoc; assoc = assoc->pNext) {
          SerializeElements<KEY>(ar, const_cast<KEY*>(&assoc->key), 1);
          SerializeElements<VALUE>(ar, &assoc->value, 1);
        }
      }
      return;
    }
    DWORD_PTR count = ar.ReadCount();
    ar.EnsureAvailable(count * (platform::detail::MinStoredBytes<KEY>() + platform::detail::MinStoredBytes<VALUE>()));
    RemoveAll();
    while (count-- > 0) {
      KEY key{};
      VALUE value{};
      SerializeElements<KEY>(ar, &key, 1);
      SerializeElements<VALUE>(ar, &value, 1);
      SetAt(key, value);
    }
  }

 protected:
  void AllocateTable() {
    try {
      m_table.assign(m_nHashTableSize, nullptr);
    } catch (const std::bad_alloc&) {
      AfxThrowMemoryException();
    } catch (const std::length_error&) {
      AfxThrowMemoryException();
    }
  }
  CAssoc* Find(ARG_KEY key) const { return Find(key, HashKey<ARG_KEY>(key)); }
  CAssoc* Find(ARG_KEY key, UINT hash) const {
    if (m_table.empty()) return nullptr;
    for (CAssoc* assoc = m_table[hash % m_nHashTableSize]; assoc; assoc = assoc->pNext)
      if (assoc->nHashValue == hash && CompareElements(&assoc->key, &key)) return assoc;
    return nullptr;
  }
  const CAssoc* FirstInBucketsFrom(UINT bucket) const {
    for (UINT b = bucket; b < m_table.size(); ++b)
      if (m_table[b]) return m_table[b];
    return nullptr;
  }

  std::vector<CAssoc*> m_table;  // empty until the first insert
  UINT m_nHashTableSize = 17;
  INT_PTR m_nCount = 0;
};
