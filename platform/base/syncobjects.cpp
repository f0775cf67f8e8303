/*
 * Wraps the HANDLE objects of sync.h in classes that create them on construction and close them in
 * the base destructor, and adds two helpers that hold locks for a scope. CSingleLock works through
 * the virtual Lock and Unlock of its object, so it serves a CCriticalSection as well. CMultiLock
 * waits on a copy of the handles in one call but releases through the objects. Both helpers record
 * what they took, and their destructors give back just that.
 */
#include "platform/base/syncobjects.h"

IMPLEMENT_DYNAMIC(CSyncObject, CObject)
IMPLEMENT_DYNAMIC(CSemaphore, CSyncObject)
IMPLEMENT_DYNAMIC(CMutex, CSyncObject)
IMPLEMENT_DYNAMIC(CEvent, CSyncObject)
IMPLEMENT_DYNAMIC(CCriticalSection, CSyncObject)

CSyncObject::CSyncObject(LPCSTR) {}

// The handle is null when a derived constructor threw because it got none, and for a
// CCriticalSection, which never creates one.
CSyncObject::~CSyncObject() {
  if (m_hObject) CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD timeout) {
  DWORD result = WaitForSingleObject(m_hObject, timeout);
  // After WAIT_ABANDONED the thread owns the mutex; answering FALSE would leave it owned with no
  // caller aware that it must be released.
  return result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
}

CSemaphore::CSemaphore(LONG initialCount, LONG maxCount, LPCSTR name, LPSECURITY_ATTRIBUTES attributes)
    : CSyncObject(name) {
  m_hObject = CreateSemaphore(attributes, initialCount, maxCount, name);
  if (!m_hObject) AfxThrowResourceException();
}

BOOL CSemaphore::Unlock() { return Unlock(1, nullptr); }

BOOL CSemaphore::Unlock(LONG count, LPLONG previousCount) {
  return ReleaseSemaphore(m_hObject, count, previousCount);
}

CMutex::CMutex(BOOL initiallyOwn, LPCSTR name, LPSECURITY_ATTRIBUTES attributes) : CSyncObject(name) {
  // When the name already exists, initiallyOwn has no effect: construction succeeds, but the
  // thread must still call Lock to own the mutex.
  m_hObject = CreateMutex(attributes, initiallyOwn, name);
  if (!m_hObject) AfxThrowResourceException();
}

BOOL CMutex::Unlock() { return ReleaseMutex(m_hObject); }

CEvent::CEvent(BOOL initiallyOwn, BOOL manualReset, LPCSTR name, LPSECURITY_ATTRIBUTES attributes)
    : CSyncObject(name) {
  m_hObject = CreateEvent(attributes, manualReset, initiallyOwn, name);
  if (!m_hObject) AfxThrowResourceException();
}

BOOL CEvent::SetEvent() { return ::SetEvent(m_hObject); }

BOOL CEvent::ResetEvent() { return ::ResetEvent(m_hObject); }

CCriticalSection::CCriticalSection() : CSyncObject(nullptr) {
  if (!InitializeCriticalSectionAndSpinCount(&m_sect, 0)) AfxThrowMemoryException();
}

CCriticalSection::~CCriticalSection() { DeleteCriticalSection(&m_sect); }

BOOL CCriticalSection::Lock() {
  EnterCriticalSection(&m_sect);
  return TRUE;
}

BOOL CCriticalSection::Lock(DWORD) { return Lock(); }

BOOL CCriticalSection::Unlock() {
  LeaveCriticalSection(&m_sect);
  return TRUE;
}

CSingleLock::CSingleLock(CSyncObject* object, BOOL initialLock)
    : m_pObject(object), m_hObject(object ? object->m_hObject : nullptr) {
  if (initialLock) Lock();
}

CSingleLock::~CSingleLock() { Unlock(); }

BOOL CSingleLock::Lock(DWORD timeout) {
  if (!m_pObject) return FALSE;
  m_bAcquired = m_pObject->Lock(timeout);
  return m_bAcquired;
}

BOOL CSingleLock::Unlock() {
  // A failed release keeps m_bAcquired set, so the destructor tries again. With nothing held, no
  // release is made and the result is TRUE.
  if (m_bAcquired && m_pObject) m_bAcquired = !m_pObject->Unlock();
  return !m_bAcquired;
}

BOOL CSingleLock::Unlock(LONG count, LPLONG previousCount) {
  if (m_bAcquired && m_pObject) m_bAcquired = !m_pObject->Unlock(count, previousCount);
  return !m_bAcquired;
}

CMultiLock::CMultiLock(CSyncObject* objects[], DWORD count, BOOL initialLock)
    : m_ppObjectArray(objects), m_dwCount(count) {
  // Up to 8 objects use the arrays inside the helper; a ninth moves both arrays to the heap, so
  // the destructor needs to test only one of them.
  if (count <= 8) {
    m_pHandleArray = m_hPreallocated;
    m_bLockedArray = m_bPreallocated;
  } else {
    m_pHandleArray = new HANDLE[count];
    m_bLockedArray = new BOOL[count];
  }
  for (DWORD i = 0; i < count; ++i) {
    m_pHandleArray[i] = objects[i]->m_hObject;
    m_bLockedArray[i] = FALSE;
  }
  if (initialLock) Lock();
}

CMultiLock::~CMultiLock() {
  // Must come before the arrays are freed, because it reads m_bLockedArray.
  Unlock();
  if (m_pHandleArray != m_hPreallocated) {
    delete[] m_pHandleArray;
    delete[] m_bLockedArray;
  }
}

DWORD CMultiLock::Lock(DWORD timeout, BOOL waitForAll, DWORD wakeMask) {
  if (wakeMask != 0) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return WAIT_FAILED;
  }
  DWORD result = WaitForMultipleObjects(m_dwCount, m_pHandleArray, waitForAll, timeout);
  // With three objects, 0 to 2 mean taken and 0x80 to 0x82 abandoned. At most 64 handles keep the
  // ranges apart, and WAIT_TIMEOUT (258) and WAIT_FAILED lie above both.
  bool taken = result < WAIT_OBJECT_0 + m_dwCount;
  bool abandoned = result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + m_dwCount;
  // A wait for all takes every object in one step, so the index in the result does not matter here
  // and each entry is marked.
  if (waitForAll && (taken || abandoned)) {
    for (DWORD i = 0; i < m_dwCount; ++i) m_bLockedArray[i] = TRUE;
  } else if (taken) {
    m_bLockedArray[result - WAIT_OBJECT_0] = TRUE;
  } else if (abandoned) {
    m_bLockedArray[result - WAIT_ABANDONED_0] = TRUE;
  }
  return result;
}

BOOL CMultiLock::Unlock() {
  for (DWORD i = 0; i < m_dwCount; ++i)
    if (m_bLockedArray[i]) m_bLockedArray[i] = !m_ppObjectArray[i]->Unlock();
  return TRUE;
}

BOOL CMultiLock::Unlock(LONG count, LPLONG previousCount) {
  BOOL gone = TRUE;
  for (DWORD i = 0; i < m_dwCount; ++i) {
    if (!m_bLockedArray[i]) continue;
    m_bLockedArray[i] = !m_ppObjectArray[i]->Unlock(count, previousCount);
    if (m_bLockedArray[i]) gone = FALSE;
  }
  return gone;
}

BOOL CMultiLock::IsLocked(DWORD index) const { return index < m_dwCount && m_bLockedArray[index]; }
