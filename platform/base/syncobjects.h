// The framework's synchronisation classes over the objects of sync.h, and the lock helpers that take
// and give them back in scope.
//
// CEvent, CMutex and CSemaphore throw CResourceException when their object cannot be created;
// CCriticalSection throws CMemoryException. The destructors close the objects: a lock helper must not
// outlive the object it locks.
#pragma once

#include "platform/base/exceptions.h"
#include "platform/base/object.h"
#include "platform/base/sync.h"

class CSyncObject : public CObject {
  DECLARE_DYNAMIC(CSyncObject)
 public:
  explicit CSyncObject(LPCSTR name);
  ~CSyncObject() override;

  operator HANDLE() const { return m_hObject; }

  // TRUE when the object was taken within the time-out (an abandoned mutex counts as taken).
  virtual BOOL Lock(DWORD timeout = INFINITE);
  virtual BOOL Unlock() = 0;
  // Gives back a count (semaphores); other objects give back what they hold, as Unlock() does.
  virtual BOOL Unlock(LONG count, LPLONG previousCount = nullptr) { return Unlock(); }

  HANDLE m_hObject = nullptr;
};

class CSemaphore : public CSyncObject {
  DECLARE_DYNAMIC(CSemaphore)
 public:
  explicit CSemaphore(LONG initialCount = 1, LONG maxCount = 1, LPCSTR name = nullptr,
                      LPSECURITY_ATTRIBUTES attributes = nullptr);
  BOOL Unlock() override;
  BOOL Unlock(LONG count, LPLONG previousCount = nullptr) override;
};


class CMutex : public CSyncObject {
  DECLARE_DYNAMIC(CMutex)
 public:
  explicit CMutex(BOOL initiallyOwn = FALSE, LPCSTR name = nullptr, LPSECURITY_ATTRIBUTES attributes = nullptr);
  BOOL Unlock() override;
};

class CEvent : public CSyncObject {
  DECLARE_DYNAMIC(CEvent)
 public:
  // initiallyOwn: created signalled.
  explicit CEvent(BOOL initiallyOwn = FALSE, BOOL manualReset = FALSE, LPCSTR name = nullptr,
                  LPSECURITY_ATTRIBUTES attributes = nullptr);
  BOOL SetEvent();
  BOOL ResetEvent();
  // An event is not held, so there is nothing to give back.
  BOOL Unlock() override { return TRUE; }
};

class CCriticalSection : public CSyncObject {
  DECLARE_DYNAMIC(CCriticalSection)
 public:
  CCriticalSection();
  ~CCriticalSection() override;

  operator CRITICAL_SECTION*() { return &m_sect; }
  BOOL Lock();
  // A critical section cannot be waited for with a time-out: any time-out waits without limit.
  BOOL Lock(DWORD timeout) override;
  BOOL Unlock() override;

  CRITICAL_SECTION m_sect;
};

// Takes one object (at construction with initialLock, or with Lock) and gives it back with Unlock or at
// destruction.
class CSingleLock {
 public:
  explicit CSingleLock(CSyncObject* object, BOOL initialLock = FALSE);
  ~CSingleLock();
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;

  BOOL Lock(DWORD timeout = INFINITE);
  BOOL Unlock();
  BOOL Unlock(LONG count, LPLONG previousCount = nullptr);
  BOOL IsLocked() const { return m_bAcquired; }

 protected:
  CSyncObject* m_pObject;
  HANDLE m_hObject;
  BOOL m_bAcquired = FALSE;
};

// Waits for several objects (at most MAXIMUM_WAIT_OBJECTS), for all of them or for any one, and gives
// back what it took.
class CMultiLock {
 public:
  CMultiLock(CSyncObject* objects[], DWORD count, BOOL initialLock = FALSE);
  ~CMultiLock();
  CMultiLock(const CMultiLock&) = delete;
  CMultiLock& operator=(const CMultiLock&) = delete;

  // Returns the result of WaitForMultipleObjects (WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i, WAIT_TIMEOUT,
  // WAIT_FAILED). Waking on window messages (wakeMask) is not offered: a mask other than 0 fails with
  // WAIT_FAILED and 50 (not supported).
  DWORD Lock(DWORD timeout = INFINITE, BOOL waitForAll = TRUE, DWORD wakeMask = 0);
  BOOL Unlock();
  BOOL Unlock(LONG count, LPLONG previousCount = nullptr);
  BOOL IsLocked(DWORD index) const;

 protected:
  CSyncObject** m_ppObjectArray;
  HANDLE m_hPreallocated[8];
  BOOL m_bPreallocated[8];
  HANDLE* m_pHandleArray;
  BOOL* m_bLockedArray;
  DWORD m_dwCount;
};
