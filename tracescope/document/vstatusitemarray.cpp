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

namespace {

// Events that last (their group's extent 1) sort before events of a moment.
bool Lasts(const CStatusItem* item) { return item->GetGroup() && item->GetGroup()->GetGroupExtent() == 1; }

// The order of two events' kinds (lasting first, then by channel without regard to case).
int CompareKinds(const CStatusItem* first, const CStatusItem* second) {
  const bool firstLasts = Lasts(first), secondLasts = Lasts(second);
  if (firstLasts != secondLasts) return firstLasts ? -1 : 1;
  return first->GetChannel().CompareNoCase(second->GetChannel());
}

}  // namespace

int CVStatusItemArray::CompareItems(const CStatusItem* first, const CStatusItem* second) {
  const int kind = CompareKinds(first, second);
  if (kind != 0) return kind;
  // Compared, not subtracted: the samples of a damaged recording may lie far apart.
  if (first->GetBeginSample() < second->GetBeginSample()) return -1;
  return first->GetBeginSample() > second->GetBeginSample() ? 1 : 0;
}

bool CVStatusItemArray::SameKind(const CStatusItem* first, const CStatusItem* second) {
  return CompareKinds(first, second) == 0;
}
