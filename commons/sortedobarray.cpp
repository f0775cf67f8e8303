/*
 * Keeps the array sorted by binary search: Insert looks for the first greater element, Find for
 * the first one not below the key.
 */
#include "commons/sortedobarray.h"

IMPLEMENT_DYNAMIC(CSortedObArray, CObArray)

void CSortedObArray::Insert(CObject* element) {
  int count = static_cast<int>(GetSize());
  if (count == 0) {
    InsertAt(0, element);
    return;
  }
  int low = 0;
  int high = count - 1;
  while (low < high) {
    int mid = (low + high) / 2;
    if (Compare(element, GetAt(mid)) < 0)
      high = mid;
    else
      low = mid + 1;
  }
  // The loop never compares with the last slot, so this does: 9 added to {3, 5} goes behind it, to
  // index 2.
  int order = Compare(element, GetAt(high));
  if (order == 0 || (order > 0 && high == count - 1))
    InsertAt(high + 1, element);
  else
    InsertAt(high, element);
}

int CSortedObArray::Find(const void* key) const {
  int count = static_cast<int>(GetSize());
  if (count == 0) return -1;
  int low = 0;
  int high = count - 1;
  while (low < high) {
    int mid = (low + high) / 2;
    if (Compare(key, GetAt(mid)) > 0)
      low = mid + 1;
    else
      high = mid;
  }
  return Compare(key, GetAt(high)) == 0 ? high : -1;
}
