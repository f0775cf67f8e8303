// Waitable objects with the system's semantics: events, mutexes, semaphores and threads behind HANDLEs,
// the wait functions, critical sections and the interlocked operations.
//
// Handles. A HANDLE names one reference to an object; CloseHandle drops it, and the object lives on while
// other handles, a waiting thread, a running thread or mutex ownership still need it. Handle values are
// never reused within a process, so a closed or made-up handle fails with 6 (invalid handle) instead of
// reaching another object. Values are small numbers counted up from 0x1000 and stay below 2^32, so a
// handle's value fits a 32-bit field (HandleToULong); the table refuses to go past that (null, last error
// 4, too many open handles).
//
// Names. Events, mutexes and semaphores may be named; a second Create with the name of a live object of
// the same kind returns a new handle to it and sets the last error to 183 (already exists), another
// kind's name fails with 6. Only mutex names reach other processes (see CreateMutex); event and
// semaphore names are known within the process only.
//
// Time-outs are milliseconds of real (monotonic) time, INFINITE for none; they do not follow the test
// clock of systime.h, because the other side of a wait is a real thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/base/lasterror.h"
#include "platform/base/types.h"

#define WAIT_OBJECT_0 0x00000000u
#define WAIT_ABANDONED 0x00000080u
#define WAIT_ABANDONED_0 0x00000080u
#define WAIT_FAILED 0xFFFFFFFFu
// WAIT_TIMEOUT (258) comes with the error codes.
#define MAXIMUM_WAIT_OBJECTS 64

BOOL CloseHandle(HANDLE object);

// A kernel handle's value as 32 bits and back, for records with 32-bit handle fields.
inline ULONG HandleToULong(HANDLE handle) { return static_cast<ULONG>(reinterpret_cast<uintptr_t>(handle)); }
inline HANDLE ULongToHandle(ULONG value) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value)); }

// Returns WAIT_OBJECT_0 when the object was signalled (and taken: an auto-reset event is reset, a
// semaphore's count lowered, a mutex owned), WAIT_ABANDONED when a mutex was taken whose owner thread
// (or process) ended without releasing it, WAIT_TIMEOUT, or WAIT_FAILED with the last error set.
DWORD WaitForSingleObject(HANDLE object, DWORD milliseconds);
// Waits for any one object (the lowest index among those signalled is taken and reported as
// WAIT_OBJECT_0 + i or WAIT_ABANDONED_0 + i) or for all of them: with waitAll, all are taken together in
// one step, or none. At most MAXIMUM_WAIT_OBJECTS handles; with waitAll no object may be named twice
// (87, invalid parameter).
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// Events. An auto-reset event lets exactly one waiter through per SetEvent and resets itself; a
// manual-reset event lets every waiter through until ResetEvent.
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
#define CreateEventA CreateEvent

// Mutexes are owned by a thread and may be taken again by their owner (each wait needs a ReleaseMutex).
// A named mutex is shared with every process of this user that opens the same name: it is a lock file
// in the user's runtime folder (runtimefolder.h), held with flock while a thread of the process owns it,
// so the system releases it when the process dies, and the next owner gets WAIT_ABANDONED. A waiter for
// a named mutex held by another process checks again every few milliseconds. A process created by fork
// must open named mutexes anew (by name) rather than use handles inherited from its parent.
// A name beginning "Global\\" is shared with the processes of every user of the computer: its lock file
// lies in the machine's runtime folder (MachineRuntimeFolder), readable and writable by the suite's users; such
// a mutex fails (last error 3 or 5) when that folder is missing or not safely shared.
// bInitialOwner is ignored when the named mutex already exists (last error 183).
HANDLE CreateMutex(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
// Opens an existing named mutex: fails with 2 (file not found) when no process has it open. The access
// rights are not checked.
HANDLE OpenMutex(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
// Fails with 288 (not owner) when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);
#define CreateMutexA CreateMutex
#define OpenMutexA OpenMutex
#define SYNCHRONIZE 0x00100000u
#define MUTEX_ALL_ACCESS 0x001F0001u
#define EVENT_ALL_ACCESS 0x001F0003u
#define SEMAPHORE_ALL_ACCESS 0x001F0003u

// Semaphores: 0 <= initialCount <= maximumCount, maximumCount > 0 (87 otherwise). ReleaseSemaphore fails
// with 298 (too many posts) when the count would pass the maximum, and leaves the count as it was.
HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name);
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);
#define CreateSemaphoreA CreateSemaphore

// Critical sections: recursive, within the process, cheaper than a mutex and not waitable. Entering one
// that was not initialised, or leaving one the thread does not hold, is a fault of the caller.
struct CRITICAL_SECTION {
  void* impl;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
void InitializeCriticalSection(LPCRITICAL_SECTION section);
// The spin count is accepted and not used. FALSE only when no memory is left.
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// Interlocked operations: sequentially consistent, lock-free, and valid on memory shared between
// processes (sharedmemory.h). Increment and Decrement return the new value; the others the old one.
inline LONG InterlockedIncrement(LONG volatile* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

namespace platform {

// The object behind a handle. Other services of the platform derive their own objects from it (files,
// processes) so that CloseHandle closes them and the waits accept them: such an object is signalled once
// MarkSignalled was called and stays so (a process that ended). Its destructor may run under the
// kernel's lock and must not call the functions of this header.
class HandleObject {
 public:
  HandleObject() = default;
  HandleObject(const HandleObject&) = delete;
  HandleObject& operator=(const HandleObject&) = delete;
  virtual ~HandleObject() = default;

  enum Probe { kNotReady, kReady, kPoll };  // kPoll: not ready, and no one will wake the waiter: look again

 protected:
  // Any thread; wakes every waiter.
  void MarkSignalled();

  // The wait protocol, called under the kernel's lock. ProbeWait tells whether `thread` could take the
  // object now; TakeWait takes it (after every object of the wait said kReady) and returns true when it
  // was an abandoned mutex; UndoProbe gives back what a kReady probe reserved when a wait-all could not
  // take all its objects.
  virtual Probe ProbeWait(DWORD thread) { return m_signalled ? kReady : kNotReady; }
  virtual bool TakeWait(const std::shared_ptr<HandleObject>& self, DWORD thread) { return false; }
  virtual void UndoProbe() {}
  // Wakes the threads waiting on this object so that they probe again; under the kernel's lock.
  void WakeWaiters();

  bool m_signalled = false;  // guarded by the kernel's lock

 private:
  friend class Kernel;
  std::vector<void*> m_waiters;  // the waits that sleep on this object; guarded by the kernel's lock
};

// A new handle to the object (null only when the handle values are used up, see above). CloseHandle drops it; the object is destroyed with its last
// handle unless a wait or an owner still holds it.
HANDLE NewHandle(std::shared_ptr<HandleObject> object);
// The object of a handle, or null with the last error set to 6 (invalid handle).
std::shared_ptr<HandleObject> ObjectFromHandle(HANDLE handle);

}  // namespace platform
