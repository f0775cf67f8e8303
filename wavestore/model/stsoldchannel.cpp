#include "wavestore/model/stsoldchannel.h"

#include "bedrock/assertion.h"
#include "wavestore/model/logmtg.h"

CString ReadOldMontageChannel(CArchive& ar, short& index, std::unique_ptr<CObject>& created) {
  // The archive sets the object schema only when it creates an object; a back-reference or a null
  // reference leaves this mark in place.
  constexpr UINT kNotCreated = 0xFFFFFFFE;
  ar.SetObjectSchema(kNotCreated);
  CObject* object = ar.ReadObject(nullptr);
  // Reading the schema clears the mark, so that no reader further out takes it for its own.
  const bool isNew = ar.GetObjectSchema() != kNotCreated;
  if (object && isNew) created.reset(object);
  CLogicalMontage* montage = DYNAMIC_DOWNCAST(CLogicalMontage, object);
  KVT_ASSERT(!object || montage, "stsitm");
  ar >> index;
  CString label;
  if (montage && index >= 0 && static_cast<UINT>(index) < montage->GetNumChannels())
    label = montage->GetLabel(static_cast<UINT>(index));
  return label;
}
