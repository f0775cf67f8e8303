// CCacheDWordToOb: a small write-back cache of objects by 32-bit key, ordered by last use.
//
// A fixed number of objects is created once, at construction, from a run-time class; each holds the data
// of one key (for signal files: the stored bytes of one record, key = record index). A miss reuses the
// least recently used object: its data is saved first when it was changed (Save), then the object is
// filled for the new key (Load), or left to the caller when it looks up for writing. The deriving class
// supplies Load and Save and records what a failure means; the cache only reports it by a 0 result and
// stays consistent: an entry never answers for a key whose data it does not hold.
//
// A miss for reading may load a run of following keys with the key, in one transfer (RunLength, LoadRun):
// each into a clean entry from the least recently used on, never the most recently used one, never more
// entries than the cache's run limit (given at construction; a quarter of the entries and the key's by
// default), and never a key the cache holds already (its entry may be changed). The run's entries follow
// the key's at the front of the order, so that the misses until they are used do not reuse them. So a run
// never reuses one of the GetSize() - limit most recently used entries: a caller that holds the objects of
// its last few lookups keeps them, as long as they are that few. A deriving class whose RunLength already
// keeps the entries its callers hold (it asks for no more keys than the entries they do not hold) may
// give a limit up to the number of entries.
//
// After construction the cache allocates nothing: objects are refilled in place (a CByteArray keeps its
// buffer when it is refilled with a record of the same size). A lookup walks at most GetSize entries.
//
// The destructor saves nothing: owners call Flush before they delete the cache. Precondition violations
// are reported under the unit "CACHEDWO". One thread at a time.
#pragma once

#include <memory>

#include "platform/base/object.h"
#include "platform/base/types.h"

class CCacheDWordToOb : public CObject {
  DECLARE_DYNAMIC(CCacheDWordToOb)

 public:
  // The key of an empty entry; it can never be looked up.
  static constexpr DWORD kEmptyKey = 0xFFFFFFFF;

  // size entries, each with a new object of objectClass. A size of 0, a null class or a class that cannot
  // be created is a precondition violation; the cache then has no entries and every LookUp returns 0.
  // maxRun: how many entries a run may fill, the key's included (0: a quarter of the entries and one;
  // more than size: size).
  CCacheDWordToOb(UINT size, CRuntimeClass* objectClass, UINT maxRun = 0);
  CCacheDWordToOb(const CCacheDWordToOb&) = delete;
  CCacheDWordToOb& operator=(const CCacheDWordToOb&) = delete;
  // Deletes the objects without saving them.
  ~CCacheDWordToOb() override;

  UINT GetSize() const { return m_nSize; }

  // Hands out the object that holds the key's data and makes it the most recently used. forWrite marks it
  // changed; on a miss for writing nothing is loaded, as the caller fills the whole object. Returns 0, with
  // object untouched, when saving the reused entry fails (it keeps its key and stays changed) or loading
  // the new key fails (the entry is then empty). The key kEmptyKey is a precondition violation, result 0.
  int LookUp(DWORD key, CObject*& object, int forWrite);
  // Saves every changed entry, from the least to the most recently used. The first failing Save ends the
  // walk with 0: that entry and the more recently used ones stay changed. Keys and order are kept.
  int Flush();
  // As Flush, and every entry passed is emptied; a failure leaves the entries not yet reached as they are.
  // The objects are kept for reuse.
  int Empty();

 protected:
  // Fills the object with the key's data; 0 on failure.
  virtual int Load(DWORD key, CObject* object) = 0;
  // Writes the object's data back as the key's; 0 on failure. The base reports a precondition violation
  // and returns 0: a cache whose objects are ever changed must override it.
  virtual int Save(DWORD key, CObject* object);
  // How many keys from key on a miss for reading loads together, the key included (1: the key alone); the
  // cache takes fewer where it must (see above). previous is the key of the lookup before (kEmptyKey for
  // the first). The base answers 1.
  virtual UINT RunLength(DWORD key, DWORD previous);
  // Fills objects[i] with the data of key + i, i = 0 .. count-1 (count >= 2); returns how many objects from
  // the first on hold their key's data. 0 is a failed load of the key; the objects not counted hold no
  // key's data afterwards. The base loads the first alone.
  virtual UINT LoadRun(DWORD key, CObject* const* objects, UINT count);

 private:
  struct Entry {
    DWORD key = kEmptyKey;
    CObject* object = nullptr;  // owned
    BOOL dirty = FALSE;
    Entry* previous = nullptr;  // used more recently (toward the head)
    Entry* next = nullptr;      // used less recently (toward the tail)
  };

  void MakeHead(Entry* entry);
  int SaveAll(bool empty);

  UINT m_nSize = 0;
  std::unique_ptr<Entry[]> m_entries;
  UINT m_nMaxRun = 1;                    // the run limit, the key included
  std::unique_ptr<Entry*[]> m_run;       // the entries of a run being loaded
  std::unique_ptr<CObject*[]> m_runObjects;
  DWORD m_previousKey = kEmptyKey;
  Entry* m_head = nullptr;  // most recently used; m_head->previous is the least recently used (the tail)
};
