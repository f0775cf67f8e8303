#include "tracescope/document/vstatusitemarray.h"

#include "bedrock/assertion.h"
#include "wavestore/model/stsgroup.h"
#include "wavestore/model/stsitm.h"

IMPLEMENT_DYNAMIC(CVStatusItemArray, CSortedObArray)

int CVStatusItemArray::Compare(const void*, const CObject*) const {
  KVT_ASSERT(false, "VSIGFILE");
  return 0;
}

int CVStatusItemArray::Compare(const CObject* first, const CObject* second) const {
  return CompareItems(static_cast<const CStatusItem*>(first), static_cast<const CStatusItem*>(second));
}

int CVStatusItemArray::CompareItems(const CStatusItem* first, const CStatusItem* second) {
  const bool firstLasts = first->GetGroup() && first->GetGroup()->GetGroupExtent() == 1;
  const bool secondLasts = second->GetGroup() && second->GetGroup()->GetGroupExtent() == 1;
  if (firstLasts != secondLasts) return firstLasts ? -1 : 1;
  const int channel = first->GetChannel().CompareNoCase(second->GetChannel());
  if (channel != 0) return channel;
  // Compared, not subtracted: the samples of a damaged recording may lie far apart.
  if (first->GetBeginSample() < second->GetBeginSample()) return -1;
  return first->GetBeginSample() > second->GetBeginSample() ? 1 : 0;
}
