/*
 * Registers the collection classes with the run-time class system and moves the object-holding
 * ones through a CArchive. Storing writes a count and then the elements; loading reads the count,
 * checks it against the bytes left, empties the collection and refills it in stream order.
 * Collections registered as dynamic only refuse serialization by throwing.
 */
#include "platform/base/coll_ob.h"

// IMPLEMENT_SERIAL lets an archive recreate the class from its stored name and schema, here 0;
// IMPLEMENT_DYNAMIC gives run-time type information only.
IMPLEMENT_SERIAL(CObArray, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_SERIAL(CStringArray, CObject, 0)
IMPLEMENT_SERIAL(CByteArray, CObject, 0)
IMPLEMENT_SERIAL(CWordArray, CObject, 0)
IMPLEMENT_SERIAL(CDWordArray, CObject, 0)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)

IMPLEMENT_SERIAL(CObList, CObject, 0)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_SERIAL(CStringList, CObject, 0)

IMPLEMENT_SERIAL(CMapStringToOb, CObject, 0)
IMPLEMENT_SERIAL(CMapStringToString, CObject, 0)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToWord, CObject)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_SERIAL(CMapWordToOb, CObject, 0)

// An object reference takes at least its WORD tag; a text at least its length byte.
static constexpr ULONGLONG kMinObjectBytes = 2;
static constexpr ULONGLONG kMinTextBytes = 1;

void CObArray::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(GetSize()));
    for (CObject* element : m_data) ar.WriteObject(element);
    return;
  }
  DWORD_PTR count = ar.ReadCount();
  // Checked before RemoveAll, so an impossible count leaves the old contents in place. With 1500
  // bytes left, a count of 1000 passes ReadCount but fails here, needing 2000.
  ar.EnsureAvailable(count * kMinObjectBytes);
  RemoveAll();
  SetSize(static_cast<INT_PTR>(count));
  // Objects read before a failure stay in the array for the owner to delete.
  for (CObject*& element : m_data) element = ar.ReadObject(nullptr);
}

void CObList::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(GetCount()));
    // Written head to tail; loading appends at the tail, which restores the order.
    for (CNode* node = m_pNodeHead; node; node = node->pNext) ar.WriteObject(node->data);
    return;
  }
  DWORD_PTR count = ar.ReadCount();
  ar.EnsureAvailable(count * kMinObjectBytes);
  RemoveAll();
  while (count-- > 0) AddTail(ar.ReadObject(nullptr));
}

void CMapStringToOb::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(GetCount()));
    // Entries go out in bucket order, which loading need not reproduce because each key travels
    // with its value.
    for (CAssoc* head : m_table) {
      for (CAssoc* assoc = head; assoc; assoc = assoc->pNext) {
        ar << assoc->key;
        ar.WriteObject(assoc->value);
      }
    }
    return;
  }
  DWORD_PTR count = ar.ReadCount();
  // At least 3 bytes an entry: 100 entries need 300.
  ar.EnsureAvailable(count * (kMinTextBytes + kMinObjectBytes));
  RemoveAll();
  while (count-- > 0) {
    CString key;
    ar >> key;
    SetAt(key, ar.ReadObject(nullptr));
  }
}

void CMapWordToOb::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.WriteCount(static_cast<DWORD_PTR>(GetCount()));
    for (CAssoc* head : m_table) {
      for (CAssoc* assoc = head; assoc; assoc = assoc->pNext) {
        ar << assoc->key;
        ar.WriteObject(assoc->value);
      }
    }
    return;
  }
  DWORD_PTR count = ar.ReadCount();
  // The key has a fixed size here, so an entry takes at least 4 bytes.
  ar.EnsureAvailable(count * (sizeof(WORD) + kMinObjectBytes));
  RemoveAll();
  while (count-- > 0) {
    WORD key = 0;
    ar >> key;
    SetAt(key, ar.ReadObject(nullptr));
  }
}

// From here on, both directions throw before the archive is touched.
void CPtrArray::Serialize(CArchive&) { AfxThrowNotSupportedException(); }
void CUIntArray::Serialize(CArchive&) { AfxThrowNotSupportedException(); }
void CPtrList::Serialize(CArchive&) { AfxThrowNotSupportedException(); }
void CMapStringToPtr::Serialize(CArchive&) { AfxThrowNotSupportedException(); }
void CMapPtrToPtr::Serialize(CArchive&) { AfxThrowNotSupportedException(); }
void CMapPtrToWord::Serialize(CArchive&) { AfxThrowNotSupportedException(); }
void CMapWordToPtr::Serialize(CArchive&) { AfxThrowNotSupportedException(); }
