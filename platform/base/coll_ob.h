// The framework's concrete collections (arrays, lists and maps of objects, pointers, texts and numbers) and
// the typed-pointer wrappers over them.
//
// They are the templates of collections.h with fixed element types and run-time classes of their own, so
// that IsKindOf and the object stream see them as the framework's classes. Collections of objects and
// pointers never own what they point to: the owner deletes the elements before it empties the collection.
#pragma once

#include "platform/base/collections.h"

// Arrays.

class CObArray : public CArray<CObject*, CObject*> {
  DECLARE_SERIAL(CObArray)

 public:
  // Elements as object references.
  void Serialize(CArchive& ar) override;
};

class CPtrArray : public CArray<void*, void*> {
  DECLARE_DYNAMIC(CPtrArray)

 public:
  // Not storable (raises CNotSupportedException): pointers mean nothing in a file.
  void Serialize(CArchive& ar) override;
};

class CStringArray : public CArray<CString, const CString&> {
  DECLARE_SERIAL(CStringArray)
};

class CByteArray : public CArray<BYTE, BYTE> {
  DECLARE_SERIAL(CByteArray)
};

class CWordArray : public CArray<WORD, WORD> {
  DECLARE_SERIAL(CWordArray)
};

class CDWordArray : public CArray<DWORD, DWORD> {
  DECLARE_SERIAL(CDWordArray)
};

class CUIntArray : public CArray<UINT, UINT> {
  DECLARE_DYNAMIC(CUIntArray)

 public:
  // Not storable (raises CNotSupportedException): UINT has no fixed width in a file.
  void Serialize(CArchive& ar) override;
};

// Lists.

class CObList : public CList<CObject*, CObject*> {
  DECLARE_SERIAL(CObList)

 public:
  // Elements as object references.
  void Serialize(CArchive& ar) override;
  explicit CObList(INT_PTR blockSize = 10) : CList(blockSize) {}
};

class CPtrList : public CList<void*, void*> {
  DECLARE_DYNAMIC(CPtrList)

 public:
  // Not storable (raises CNotSupportedException): pointers mean nothing in a file.
  void Serialize(CArchive& ar) override;
  explicit CPtrList(INT_PTR blockSize = 10) : CList(blockSize) {}
};

class CStringList : public CList<CString, const CString&> {
  DECLARE_SERIAL(CStringList)

 public:
  explicit CStringList(INT_PTR blockSize = 10) : CList(blockSize) {}
};

// Maps. Text keys are compared byte for byte (case matters) and hashed with HashKeyText.

class CMapStringToOb : public CMap<CString, LPCSTR, CObject*, CObject*> {
  DECLARE_SERIAL(CMapStringToOb)

 public:
  // Elements as object references.
  void Serialize(CArchive& ar) override;
  explicit CMapStringToOb(INT_PTR blockSize = 10) : CMap(blockSize) {}
};

class CMapStringToString : public CMap<CString, LPCSTR, CString, LPCSTR> {
  DECLARE_SERIAL(CMapStringToString)

 public:
  explicit CMapStringToString(INT_PTR blockSize = 10) : CMap(blockSize) {}
};

class CMapStringToPtr : public CMap<CString, LPCSTR, void*, void*> {
  DECLARE_DYNAMIC(CMapStringToPtr)

 public:
  // Not storable (raises CNotSupportedException): pointers mean nothing in a file.
  void Serialize(CArchive& ar) override;
  explicit CMapStringToPtr(INT_PTR blockSize = 10) : CMap(blockSize) {}
};

class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
  DECLARE_DYNAMIC(CMapPtrToPtr)

 public:
  // Not storable (raises CNotSupportedException): pointers mean nothing in a file.
  void Serialize(CArchive& ar) override;
  explicit CMapPtrToPtr(INT_PTR blockSize = 10) : CMap(blockSize) {}
};

class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {
  DECLARE_DYNAMIC(CMapPtrToWord)

 public:
  // Not storable (raises CNotSupportedException): pointers mean nothing in a file.
  void Serialize(CArchive& ar) override;
  explicit CMapPtrToWord(INT_PTR blockSize = 10) : CMap(blockSize) {}
};

class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
  DECLARE_DYNAMIC(CMapWordToPtr)

 public:
  // Not storable (raises CNotSupportedException): pointers mean nothing in a file.
  void Serialize(CArchive& ar) override;
  explicit CMapWordToPtr(INT_PTR blockSize = 10) : CMap(blockSize) {}
};

class CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*> {
  DECLARE_SERIAL(CMapWordToOb)

 public:
  // Elements as object references.
  void Serialize(CArchive& ar) override;
  explicit CMapWordToOb(INT_PTR blockSize = 10) : CMap(blockSize) {}
};

// Typed-pointer wrappers: BASE_CLASS is CObArray or CPtrArray (CObList or CPtrList; one of the maps above),
// TYPE the pointer type its elements really have. The element references they hand out alias the base
// class's pointers, which is sound because the suite's classes derive from CObject singly.

template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS {
 public:
  TYPE GetAt(INT_PTR index) const { return static_cast<TYPE>(BASE_CLASS::GetAt(index)); }
  TYPE& ElementAt(INT_PTR index) { return reinterpret_cast<TYPE&>(BASE_CLASS::ElementAt(index)); }
  void SetAt(INT_PTR index, TYPE ptr) { BASE_CLASS::SetAt(index, ptr); }
  void SetAtGrow(INT_PTR index, TYPE newElement) { BASE_CLASS::SetAtGrow(index, newElement); }
  INT_PTR Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
  INT_PTR Append(const CTypedPtrArray& src) { return BASE_CLASS::Append(src); }
  void Copy(const CTypedPtrArray& src) { BASE_CLASS::Copy(src); }
  void InsertAt(INT_PTR index, TYPE newElement, INT_PTR count = 1) { BASE_CLASS::InsertAt(index, newElement, count); }
  void InsertAt(INT_PTR startIndex, CTypedPtrArray* newArray) { BASE_CLASS::InsertAt(startIndex, newArray); }
  TYPE operator[](INT_PTR index) const { return GetAt(index); }
  TYPE& operator[](INT_PTR index) { return ElementAt(index); }
};

template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS {
 public:
  explicit CTypedPtrList(INT_PTR blockSize = 10) : BASE_CLASS(blockSize) {}

  TYPE& GetHead() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetHead()); }
  TYPE GetHead() const { return static_cast<TYPE>(BASE_CLASS::GetHead()); }
  TYPE& GetTail() { return reinterpret_cast<TYPE&>(BASE_CLASS::GetTail()); }
  TYPE GetTail() const { return static_cast<TYPE>(BASE_CLASS::GetTail()); }
  TYPE RemoveHead() { return static_cast<TYPE>(BASE_CLASS::RemoveHead()); }
  TYPE RemoveTail() { return static_cast<TYPE>(BASE_CLASS::RemoveTail()); }
  POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
  POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
  void AddHead(CTypedPtrList* newList) { BASE_CLASS::AddHead(newList); }
  void AddTail(CTypedPtrList* newList) { BASE_CLASS::AddTail(newList); }
  TYPE& GetNext(POSITION& position) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetNext(position)); }
  TYPE GetNext(POSITION& position) const { return static_cast<TYPE>(BASE_CLASS::GetNext(position)); }
  TYPE& GetPrev(POSITION& position) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetPrev(position)); }
  TYPE GetPrev(POSITION& position) const { return static_cast<TYPE>(BASE_CLASS::GetPrev(position)); }
  TYPE& GetAt(POSITION position) { return reinterpret_cast<TYPE&>(BASE_CLASS::GetAt(position)); }
  TYPE GetAt(POSITION position) const { return static_cast<TYPE>(BASE_CLASS::GetAt(position)); }
  void SetAt(POSITION position, TYPE newElement) { BASE_CLASS::SetAt(position, newElement); }
};

template <class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS {
 public:
  explicit CTypedPtrMap(INT_PTR blockSize = 10) : BASE_CLASS(blockSize) {}

  BOOL Lookup(typename BASE_CLASS::BASE_ARG_KEY key, VALUE& value) const {
    typename BASE_CLASS::BASE_VALUE found{};
    if (!BASE_CLASS::Lookup(key, found)) return FALSE;
    value = static_cast<VALUE>(found);
    return TRUE;
  }
  VALUE& operator[](typename BASE_CLASS::BASE_ARG_KEY key) {
    return reinterpret_cast<VALUE&>(BASE_CLASS::operator[](key));
  }
  void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
  BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(key); }
  void GetNextAssoc(POSITION& nextPosition, KEY& key, VALUE& value) const {
    typename BASE_CLASS::BASE_KEY baseKey{};
    typename BASE_CLASS::BASE_VALUE baseValue{};
    BASE_CLASS::GetNextAssoc(nextPosition, baseKey, baseValue);
    key = static_cast<KEY>(baseKey);
    value = static_cast<VALUE>(baseValue);
  }
};
