/*
 * Exercises CSingleLock and CMultiLock over mutexes, events, semaphores and critical sections, and
 * checks objects shared by name. A mutex or critical section belongs to a thread, which may take
 * again what it already holds, so whether one is held is asked from a second thread. Waits
 * expected to fail are given 0 or 30 ms, while a wait that depends on another thread gets 20
 * seconds, so a slow machine does not fail it.
 */
#include "platform/base/syncobjects.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// What another thread gets when it tries to take the object at once.
DWORD TakenElsewhere(HANDLE object) {
  DWORD result = 0;
  std::thread([&] {
    result = WaitForSingleObject(object, 0);
    // The probe gives back what it took, because a thread that ends while owning a mutex leaves it
    // abandoned and the next wait would report that instead of WAIT_OBJECT_0.
    if (result == WAIT_OBJECT_0) ReleaseMutex(object);
  }).join();
  return result;
}

TEST(SingleLock, HoldsAMutexForItsScope) {
  CMutex mutex;
  {
    CSingleLock lock(&mutex, TRUE);
    EXPECT_TRUE(lock.IsLocked());
    EXPECT_EQ(TakenElsewhere(mutex), static_cast<DWORD>(WAIT_TIMEOUT));
  }
  EXPECT_EQ(TakenElsewhere(mutex), WAIT_OBJECT_0);

  CSingleLock lock(&mutex);
  EXPECT_FALSE(lock.IsLocked());
  EXPECT_TRUE(lock.Lock(1000));
  EXPECT_TRUE(lock.Unlock());
  EXPECT_FALSE(lock.IsLocked());
  EXPECT_EQ(TakenElsewhere(mutex), WAIT_OBJECT_0);
}

TEST(SingleLock, WaitsForAnAutoResetEventWithATimeOut) {
  CEvent stop;  // auto-reset, not signalled
  CSingleLock lock(&stop);
  EXPECT_FALSE(lock.Lock(30));
  std::thread setter([&] { stop.SetEvent(); });
  EXPECT_TRUE(lock.Lock(20000));
  setter.join();
  // The successful lock used up the auto-reset signal, so nothing is left for this wait.
  EXPECT_EQ(WaitForSingleObject(stop, 0), static_cast<DWORD>(WAIT_TIMEOUT));
}

TEST(SingleLock, GivesBackSemaphoreCountsAndCriticalSections) {
  CSemaphore semaphore(2, 2);
  CSingleLock first(&semaphore, TRUE);
  CSingleLock second(&semaphore, TRUE);
  CSingleLock third(&semaphore);
  EXPECT_FALSE(third.Lock(0));
  LONG previous = -1;
  // Both counts are out, so the count before this release is 0; it becomes 1, which third then
  // takes.
  EXPECT_TRUE(first.Unlock(1, &previous));
  EXPECT_EQ(previous, 0);
  EXPECT_TRUE(third.Lock(0));

  CCriticalSection section;
  {
    CSingleLock lock(&section, TRUE);
    BOOL entered = TRUE;
    std::thread([&] { entered = TryEnterCriticalSection(section); }).join();
    EXPECT_FALSE(entered);
  }
  BOOL entered = FALSE;
  std::thread([&] {
    entered = TryEnterCriticalSection(section);
    if (entered) LeaveCriticalSection(section);
  }).join();
  EXPECT_TRUE(entered);
}

TEST(MultiLock, WaitsForAllOrAnyAndGivesBackWhatItTook) {
  CMutex mutex;
  CSemaphore semaphore(0, 1);
  CSyncObject* objects[] = {&mutex, &semaphore};
  {
    CMultiLock lock(objects, 2);
    EXPECT_EQ(lock.Lock(30, TRUE), static_cast<DWORD>(WAIT_TIMEOUT));
    EXPECT_FALSE(lock.IsLocked(0));
    EXPECT_EQ(TakenElsewhere(mutex), WAIT_OBJECT_0);  // the failed wait-all took nothing

    semaphore.Unlock();
    EXPECT_EQ(lock.Lock(20000, TRUE), WAIT_OBJECT_0);
    EXPECT_TRUE(lock.IsLocked(0));
    EXPECT_TRUE(lock.IsLocked(1));
    EXPECT_EQ(TakenElsewhere(mutex), static_cast<DWORD>(WAIT_TIMEOUT));
  }
  // The destructor gave the mutex back; the semaphore's count went back too.
  EXPECT_EQ(TakenElsewhere(mutex), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);

  CMultiLock any(objects, 2);
  // The wait just above took the semaphore's only count, so the mutex at index 0 must satisfy this
  // wait.
  EXPECT_EQ(any.Lock(20000, FALSE), WAIT_OBJECT_0);
  EXPECT_TRUE(any.IsLocked(0));
  EXPECT_FALSE(any.IsLocked(1));
  EXPECT_EQ(any.Lock(INFINITE, TRUE, 0x04FF), WAIT_FAILED);
}

TEST(SyncObjects, NamedObjectsShareOneObjectInAProcess) {
  CEvent first(FALSE, TRUE, "syncobjects-test-event");
  CEvent second(FALSE, TRUE, "syncobjects-test-event");
  first.SetEvent();
  EXPECT_TRUE(CSingleLock(&second).Lock(0));
  bool thrown = false;
  try {
    // The name already belongs to an event, so a semaphore cannot be made under it.
    CSemaphore clash(1, 1, "syncobjects-test-event");
  } catch (CResourceException* e) {
    thrown = true;
    e->Delete();
  }
  EXPECT_TRUE(thrown);
}

}  // namespace
