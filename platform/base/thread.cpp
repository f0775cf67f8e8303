#include "platform/base/thread.h"

#include <algorithm>
#include <condition_variable>
#include <execinfo.h>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <unistd.h>
#include <vector>

#include "platform/base/kernel.h"

namespace platform {

namespace {

class ThreadObject : public HandleObject {
 public:
  explicit ThreadObject(DWORD suspendCount) : m_suspendCount(suspendCount) {}

  // The rest under the kernel's lock.
  void WaitUntilResumed(std::unique_lock<std::mutex>& lock) {
    m_resumed.wait(lock, [this] { return m_suspendCount == 0; });
  }
  DWORD Resume() {
    DWORD previous = m_suspendCount;
    if (m_suspendCount > 0 && --m_suspendCount == 0) m_resumed.notify_one();
    return previous;
  }
  void Exit(DWORD code) {
    m_exitCode = code;
    m_signalled = true;
    WakeWaiters();
  }
  DWORD ExitCode() const { return m_exitCode; }
  int m_priority = THREAD_PRIORITY_NORMAL;

 private:
  DWORD m_suspendCount;
  DWORD m_exitCode = STILL_ACTIVE;
  std::condition_variable m_resumed;
};

struct StartBlock {
  std::shared_ptr<ThreadObject> thread;
  DWORD id;
  LPTHREAD_START_ROUTINE start;
  LPVOID parameter;
};

void* ThreadMain(void* argument) {
  std::unique_ptr<StartBlock> block(static_cast<StartBlock*>(argument));
  Kernel::AdoptThreadId(block->id);
  {
    std::unique_lock<std::mutex> lock(Kernel::Lock());
    block->thread->WaitUntilResumed(lock);
  }
  // A queue prepared by the creator (which does so before it resumes the thread) is the thread's from now
  // on, and goes at its end even when the thread never takes a message.
  TakeThreadMessageQueue();
  DWORD code = block->start(block->parameter);
  // Before the handle is signalled, so that whoever waited for the thread finds its mutexes abandoned
  // and its queue gone.
  Kernel::ThreadEnding();
  EndThreadMessageQueue();
  std::lock_guard<std::mutex> guard(Kernel::Lock());
  block->thread->Exit(code);
  return nullptr;
}

std::shared_ptr<ThreadObject> FindThread(HANDLE handle) {
  auto o = Kernel::Lookup(handle);
  auto t = std::dynamic_pointer_cast<ThreadObject>(o);
  if (o && !t) SetLastError(ERROR_INVALID_HANDLE);
  return t;
}

}  // namespace

}  // namespace platform

using platform::Kernel;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  DWORD id = Kernel::NewThreadId();
  auto thread = std::make_shared<platform::ThreadObject>((creationFlags & CREATE_SUSPENDED) ? 1 : 0);
  auto block = std::make_unique<platform::StartBlock>(platform::StartBlock{thread, id, start, parameter});

  pthread_attr_t attributes;
  ::pthread_attr_init(&attributes);
  ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  if (stackSize > 0) {
    const SIZE_T page = static_cast<SIZE_T>(::sysconf(_SC_PAGESIZE));
    SIZE_T size = std::max<SIZE_T>(stackSize, 1024 * 1024);
    size = (size + page - 1) / page * page;
    ::pthread_attr_setstacksize(&attributes, size);
  }
  HANDLE handle;
  {
    // The handle exists before the thread can end, so that its end is seen by every wait on it.
    std::lock_guard<std::mutex> guard(Kernel::Lock());
    handle = Kernel::Insert(thread);
  }
  if (!handle) {
    ::pthread_attr_destroy(&attributes);
    return nullptr;
  }
  pthread_t posixThread;
  int error = ::pthread_create(&posixThread, &attributes, platform::ThreadMain, block.get());
  ::pthread_attr_destroy(&attributes);
  if (error != 0) {
    CloseHandle(handle);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  block.release();
  if (threadId) *threadId = id;
  return handle;
}

DWORD GetCurrentThreadId() { return Kernel::CurrentThreadId(); }

DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

namespace platform {

// The kernel gives the first thread of a process the process's own id.
BOOL IsMainThread() { return ::gettid() == ::getpid() ? TRUE : FALSE; }

__attribute__((noinline)) int CaptureCallStack(void** frames, int max) {
  if (!frames || max <= 0) return 0;
  // The stack starts with the return into this function's caller; the entries before it lie in this
  // function and, under a sanitizer, in the sanitizer's interception of the unwinder: a few more are asked
  // for and those are dropped.
  constexpr int kOwnFrames = 4;
  std::vector<void*> all(static_cast<size_t>(max) + kOwnFrames);
  const int n = ::backtrace(all.data(), max + kOwnFrames);
  void* const caller = __builtin_return_address(0);
  int first = 1;
  for (int i = 0; i < n && i < kOwnFrames; ++i) {
    if (all[static_cast<size_t>(i)] == caller) {
      first = i;
      break;
    }
  }
  if (n <= first) return 0;
  const int count = std::min(n - first, max);
  std::copy(all.begin() + first, all.begin() + first + count, frames);
  return count;
}

}  // namespace platform

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  std::lock_guard<std::mutex> guard(Kernel::Lock());
  auto t = platform::FindThread(thread);
  if (!t) return FALSE;
  if (exitCode) *exitCode = t->ExitCode();
  return TRUE;
}

DWORD ResumeThread(HANDLE thread) {
  std::lock_guard<std::mutex> guard(Kernel::Lock());
  auto t = platform::FindThread(thread);
  if (!t) return static_cast<DWORD>(-1);
  return t->Resume();
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  static const int kValid[] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,  THREAD_PRIORITY_BELOW_NORMAL,
                               THREAD_PRIORITY_NORMAL,       THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                               THREAD_PRIORITY_TIME_CRITICAL};
  if (std::find(std::begin(kValid), std::end(kValid), priority) == std::end(kValid)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(Kernel::Lock());
  auto t = platform::FindThread(thread);
  if (!t) return FALSE;
  t->m_priority = priority;
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  std::lock_guard<std::mutex> guard(Kernel::Lock());
  auto t = platform::FindThread(thread);
  return t ? t->m_priority : THREAD_PRIORITY_ERROR_RETURN;
}
