#include "wavestore/model/ownedobject.h"

#include "platform/base/exceptions.h"

CObject* ReadOwnedObject(CArchive& ar, const CRuntimeClass* objectClass) {
  // The archive sets the object schema only when it creates an object; a back-reference or a null
  // reference leaves this mark in place. Reading the schema clears the mark again.
  constexpr UINT kNotCreated = 0xFFFFFFFE;
  ar.SetObjectSchema(kNotCreated);
  CObject* object = ar.ReadObject(objectClass);
  const bool created = ar.GetObjectSchema() != kNotCreated;
  if (object && !created) AfxThrowArchiveException(CArchiveException::badIndex);
  return object;
}
