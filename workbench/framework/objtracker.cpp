/*
 * Keeps a list of addresses with an alive or closed mark. Add, GetObjectState and CloseObject each
 * take the lock, look the address up with Find and work on its entry. Closed entries remain, so a
 * late question still gets an answer, until a call of RemoveOldObjects finds them old enough;
 * nothing here calls it by itself.
 */
#include "workbench/framework/objtracker.h"

#include "platform/base/systime.h"

namespace {

constexpr DWORD kKeepClosedMs = 20000;

// Holds the tracker's lock for one operation.
class Locked {
 public:
  explicit Locked(CRITICAL_SECTION* lock) : m_lock(lock) { EnterCriticalSection(m_lock); }
  ~Locked() { LeaveCriticalSection(m_lock); }
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

 private:
  CRITICAL_SECTION* m_lock;
};

}  // namespace

CObjTracker::CObjTracker() {
  m_items.SetSize(0, 4);
  InitializeCriticalSection(&m_lock);
}

CObjTracker::~CObjTracker() {
  for (INT_PTR i = 0; i < m_items.GetSize(); ++i) delete m_items[i];
  m_items.RemoveAll();
  DeleteCriticalSection(&m_lock);
}

INT_PTR CObjTracker::Find(void* pObject) const {
  for (INT_PTR i = 0; i < m_items.GetSize(); ++i) {
    if (m_items[i]->pObject == pObject) return i;
  }
  return -1;
}

void CObjTracker::Add(void* pObject) {
  Locked lock(&m_lock);
  // Lookup and change share one lock, so the index cannot go stale between them.
  const INT_PTR at = Find(pObject);
  if (at >= 0) {
    // Reusing the entry keeps one per address, which matters because Find stops at the first
    // match.
    m_items[at]->bClosed = 0;
    m_items[at]->dwCloseTime = 0;
    return;
  }
  m_items.Add(new _OBJECT_ITEM{pObject, 0, 0});
}

BOOL CObjTracker::GetObjectState(void* pObject, unsigned int* pClosed) {
  Locked lock(&m_lock);
  const INT_PTR at = Find(pObject);
  if (at < 0) return FALSE;
  *pClosed = static_cast<unsigned int>(m_items[at]->bClosed);
  return TRUE;
}

void CObjTracker::CloseObject(void* pObject) {
  Locked lock(&m_lock);
  const INT_PTR at = Find(pObject);
  if (at < 0) return;
  m_items[at]->bClosed = 1;
  m_items[at]->dwCloseTime = GetTickCount();
}

void CObjTracker::RemoveOldObjects() {
  Locked lock(&m_lock);
  const DWORD now = GetTickCount();
  for (INT_PTR i = 0; i < m_items.GetSize();) {
    const _OBJECT_ITEM* item = m_items[i];
    // Closed at 0xFFFFF000 and checked at 0x00005000, the difference is 0x6000, or 24,576 ms, so
    // the entry goes.
    if (item->bClosed && static_cast<DWORD>(now - item->dwCloseTime) > kKeepClosedMs) {
      delete item;
      m_items.RemoveAt(i);  // the next entry moves into this place and is tested next
    } else {
      ++i;
    }
  }
}
