// Object references read into places that own what they hold (the lists of a montage, of a group, of the
// status file), and the owner and group references of the objects in them.
//
// A stream written from the top (a physical montage, a status file) holds every object once, as a new
// object in the list that owns it, and owner and group references are back-references. A recording or
// reformatted montage written alone names its owners as new objects instead, and the owner's list then
// holds a back-reference to the montage being read. So that a damaged stream gives no object two owners
// or none:
//   - a list takes new objects; it takes a back-reference only to the object whose owner it is being read
//     as (a borrowed object: the list's holder is that new owner and reads its lists under a
//     COwnedListGuard), and that only once;
//   - an owner or group reference (COwnerReference) is null, a back-reference, or a new object that took
//     the referring object into one of its lists while it was read; a new object that took nothing is
//     freed and the read fails with the archive's bad-index cause (5). A new member of a list cannot be
//     borrowed: it must name its owner by a back-reference.
//   - when the read fails later on, a borrowed object leaves the list that took it and the new owner (with
//     whatever owns that in turn) is freed, so that nothing leaks and nothing is freed twice.
// The bookkeeping is per thread and per archive, and empty again whenever no read of the archive runs.
#pragma once

#include "platform/base/archive.h"
#include "platform/base/coll_ob.h"
#include "platform/base/object.h"

// Reads a reference and gives the new object of the class that it stores, or null for a null reference.
// A back-reference fails with the bad-index cause.
CObject* ReadOwnedObject(CArchive& ar, const CRuntimeClass* objectClass);
// As above for a list of the object being read, appending what it gives to the list; a back-reference is
// taken only as a borrowed object (see above), and `borrowed` tells which it was. Gives null for a null
// reference (nothing appended).
CObject* ReadOwnedObject(CArchive& ar, const CRuntimeClass* objectClass, CObArray& list, bool& borrowed);

// Lives while an object whose lists may borrow reads them (from before the first list to the end of its
// Serialize): a failure undoes what its lists borrowed.
class COwnedListGuard {
 public:
  explicit COwnedListGuard(CArchive& ar);
  ~COwnedListGuard();
  COwnedListGuard(const COwnedListGuard&) = delete;
  COwnedListGuard& operator=(const COwnedListGuard&) = delete;

 private:
  CArchive& m_ar;
  int m_uncaught;
};

// Reads the owner or group reference of `self`; lives until the end of self's Serialize so that a later
// failure can free a new owner (see above).
class COwnerReference {
 public:
  COwnerReference(CArchive& ar, CObject* self, const CRuntimeClass* ownerClass);
  ~COwnerReference();
  COwnerReference(const COwnerReference&) = delete;
  COwnerReference& operator=(const COwnerReference&) = delete;

  // The referenced object (null for a null reference).
  CObject* Get() const { return m_owner; }
  // TRUE when the owner came in as a new object (and took self).
  BOOL IsNew() const { return m_list != nullptr; }

 private:
  CArchive& m_ar;
  CObject* m_self;
  CObject* m_owner = nullptr;
  CObArray* m_list = nullptr;  // the new owner's list that took self
  int m_uncaught;
};
