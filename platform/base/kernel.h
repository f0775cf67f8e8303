// Inside platform/base only: the bookkeeping shared by the waitable objects (sync.cpp), the threads
// (thread.cpp) and the thread message queues (msgqueue.cpp).
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/base/sync.h"

namespace platform {

class Kernel {
 public:
  // One lock guards every object's state, the handle table and the names: a wait for several objects
  // can then test and take them all in one step. Nothing blocks while holding it.
  static std::mutex& Lock();

  // Under Lock().
  static HANDLE Insert(std::shared_ptr<HandleObject> object);
  static std::shared_ptr<HandleObject> Lookup(HANDLE handle);
  static void Wake(HandleObject& object);

  // Thread ids are process-local, never 0 and never reused; a thread gets its id on first use.
  static DWORD CurrentThreadId();
  static DWORD NewThreadId();
  // Gives the calling thread an id chosen before it started (CreateThread reports it to the creator).
  static void AdoptThreadId(DWORD id);
  // The calling thread is ending: mutexes it still owns become abandoned. Runs again, harmlessly, from
  // the thread's own clean-up.
  static void ThreadEnding();

  // WaitForSingleObject and WaitForMultipleObjects.
  static DWORD Wait(const HANDLE* handles, DWORD count, bool waitAll, DWORD milliseconds);

 private:
  static DWORD TryTake(const std::vector<std::shared_ptr<HandleObject>>& objects, bool waitAll, DWORD thread,
                       bool* poll);
};

// Makes the queue of a thread that has not started yet (or of the calling thread, without taking from it),
// so that posts to it succeed from now on (msgqueue.cpp). The thread owns it from its start (the calling
// thread from now on), and it goes when the thread ends, whether or not the thread ever looked into it.
void PrepareThreadMessageQueue(DWORD threadId);

// The calling thread, made by CreateThread and about to run its function, takes over the queue its creator
// prepared for it, when there is one, so that the queue goes with the thread (msgqueue.cpp).
void TakeThreadMessageQueue();

// The calling thread is ending: its message queue goes, and posts to it fail from now on (msgqueue.cpp).
void EndThreadMessageQueue();

}  // namespace platform
