// Objects remembered by address, alive or closed, so that code holding a bare pointer can ask under a
// lock whether the object behind it still lives before it uses it. The trend program's documents add
// themselves when made and close themselves when destroyed; work arriving from other threads asks first.
//
// Thread-safe: one critical section guards the entries; no operation calls out while holding it. The
// addresses are compared by value and never dereferenced.
#pragma once

#include "platform/base/collections.h"
#include "platform/base/sync.h"

struct _OBJECT_ITEM {
  void* pObject;       // the tracked address
  int bClosed;         // 0 alive, 1 closed
  DWORD dwCloseTime;   // the tick count (ms) when it was closed; 0 while alive
};

class CObjTracker {
 public:
  CObjTracker();
  // Frees the entries; no other thread may use the tracker any more.
  virtual ~CObjTracker();
  CObjTracker(const CObjTracker&) = delete;
  CObjTracker& operator=(const CObjTracker&) = delete;

  // A tracked address becomes alive again (as when a new object takes a destroyed one's place); an
  // unknown one is added, alive.
  void Add(void* pObject);
  // TRUE and the entry's closed value (0 or 1) in *pClosed when the address is tracked; FALSE, writing
  // nothing, when it is not.
  BOOL GetObjectState(void* pObject, unsigned int* pClosed);
  // Marks a tracked address closed at the current tick count; an unknown address is ignored.
  void CloseObject(void* pObject);
  // Removes the entries closed more than 20,000 ms ago (the difference taken as an unsigned 32-bit
  // number, so it holds across the tick count's wrap-around); alive entries stay.
  void RemoveOldObjects();

 private:
  // The index of the address's entry, -1 when it is not tracked; under the lock.
  INT_PTR Find(void* pObject) const;

  CArray<_OBJECT_ITEM*, _OBJECT_ITEM*> m_items;
  CRITICAL_SECTION m_lock;
};
