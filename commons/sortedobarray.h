// CSortedObArray: an object-pointer array kept in ascending order by the two comparisons a derived class
// supplies. Elements that compare equal keep their order of insertion. The array owns nothing.
#pragma once

#include "platform/base/coll_ob.h"

class CSortedObArray : public CObArray {
  DECLARE_DYNAMIC(CSortedObArray)
 public:
  CSortedObArray() = default;
  ~CSortedObArray() override = default;

  // Negative, 0 or positive as the key sorts before, with or after the element.
  virtual int Compare(const void* key, const CObject* element) const = 0;
  // The same for two elements.
  virtual int Compare(const CObject* first, const CObject* second) const = 0;

  // Inserts after every element that does not compare greater.
  void Insert(CObject* element);
  // The index of the first element equal to the key, or -1.
  int Find(const void* key) const;
};
