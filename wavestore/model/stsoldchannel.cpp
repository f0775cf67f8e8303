#include "wavestore/model/stsoldchannel.h"

#include "wavestore/model/wavestoreassert.h"

CString ReadOldMontageChannel(CArchive& ar, short& index, std::unique_ptr<CObject>& created) {
  // The archive sets the object schema only when it creates an object; a back-reference or a null
  // reference leaves this mark in place.
  constexpr UINT kNotCreated = 0xFFFFFFFE;
  ar.SetObjectSchema(kNotCreated);
  CObject* object = ar.ReadObject(nullptr);
  if (object && ar.GetObjectSchema() != kNotCreated) created.reset(object);
  ar >> index;
  return CString();
}
