// CVStatusItemArray: the file set's copies of the recording's events, in the order the review lists them:
// events of groups with a duration (extent 1) first, then by channel label without regard to case, then by
// begin sample. Elements that compare equal keep their order of insertion. The array owns nothing; the
// file set deletes its elements.
#pragma once

#include "commons/sortedobarray.h"

class CStatusItem;

class CVStatusItemArray : public CSortedObArray {
  DECLARE_DYNAMIC(CVStatusItemArray)
 public:
  CVStatusItemArray() = default;
  ~CVStatusItemArray() override = default;

  // Not supported: reported, and answers 0.
  int Compare(const void* key, const CObject* element) const override;
  int Compare(const CObject* first, const CObject* second) const override;

  // The order of two events as Compare gives it, for callers that sort a batch of events at once.
  static int CompareItems(const CStatusItem* first, const CStatusItem* second);
  // Whether two events are of one kind (both lasting or both not, on one channel): the array orders the
  // events of a kind by their begin sample alone.
  static bool SameKind(const CStatusItem* first, const CStatusItem* second);
};
