#include "platform/base/msgqueue.h"
#include "platform/base/winprocess.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <time.h>
#include <unordered_map>

#include "platform/base/kernel.h"
#include "platform/base/lasterror.h"

namespace platform {

namespace {

// The system's limit of posted messages per queue: a thread that stopped taking its messages makes
// posts fail instead of eating the memory.
constexpr size_t kMaxPosted = 10000;

struct Queue {
  std::mutex lock;
  std::condition_variable posted;
  std::deque<MSG> messages;
  std::deque<std::function<void()>> calls;
  bool quit = false;
  int quitCode = 0;
  ThreadMessageQueueHooks* hooks = nullptr;
};

struct Registry {
  std::mutex lock;
  std::unordered_map<DWORD, std::shared_ptr<Queue>> queues;
};

Registry& Queues() {
  static Registry* registry = new Registry;  // never destroyed: threads may post while the process exits
  return *registry;
}

// Unregisters the thread's queue when the thread ends, whoever made the thread.
struct QueueOwner {
  std::shared_ptr<Queue> queue;
  ~QueueOwner() { EndThreadMessageQueue(); }
};
thread_local QueueOwner t_queue;

std::atomic<WindowMessageDispatcher*> g_dispatcher{nullptr};

Queue& OwnQueue() {
  if (!t_queue.queue) {
    Registry& r = Queues();
    std::lock_guard<std::mutex> guard(r.lock);
    std::shared_ptr<Queue>& q = r.queues[Kernel::CurrentThreadId()];
    if (!q) q = std::make_shared<Queue>();
    t_queue.queue = q;
  }
  return *t_queue.queue;
}

DWORD NowMilliseconds() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<DWORD>(static_cast<ULONGLONG>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000);
}

bool PassesWindow(HWND messageWindow, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return messageWindow == nullptr;
  return messageWindow == filter;
}

bool PassesRange(UINT message, UINT filterMin, UINT filterMax) {
  if (message == WM_QUIT || (filterMin == 0 && filterMax == 0)) return true;
  return filterMin <= message && message <= filterMax;
}

// Under the queue's lock.
bool Take(Queue& q, LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax, bool remove) {
  for (auto it = q.messages.begin(); it != q.messages.end(); ++it) {
    if (PassesWindow(it->hwnd, hWnd) && PassesRange(it->message, filterMin, filterMax)) {
      *msg = *it;
      if (remove) q.messages.erase(it);
      return true;
    }
  }
  if (q.quit && PassesWindow(nullptr, hWnd)) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, NowMilliseconds(), {0, 0}};
    if (remove) q.quit = false;
    return true;
  }
  return false;
}

// Runs the calls posted to the thread; the lock is released around each, as a call may post or wait.
// Returns whether any ran.
bool RunCalls(Queue& q, std::unique_lock<std::mutex>& lock) {
  bool ran = false;
  while (!q.calls.empty()) {
    std::function<void()> call = std::move(q.calls.front());
    q.calls.pop_front();
    lock.unlock();
    call();
    lock.lock();
    ran = true;
  }
  return ran;
}

std::shared_ptr<Queue> FindQueue(DWORD threadId) {
  Registry& r = Queues();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.queues.find(threadId);
  return it == r.queues.end() ? nullptr : it->second;
}

}  // namespace

void PrepareThreadMessageQueue(DWORD threadId) {
  Registry& r = Queues();
  std::lock_guard<std::mutex> guard(r.lock);
  std::shared_ptr<Queue>& q = r.queues[threadId];
  if (!q) q = std::make_shared<Queue>();
}

void EndThreadMessageQueue() {
  if (!t_queue.queue) return;
  Registry& r = Queues();
  std::lock_guard<std::mutex> guard(r.lock);
  r.queues.erase(Kernel::CurrentThreadId());
  t_queue.queue.reset();
}

void SetThreadMessageQueueHooks(ThreadMessageQueueHooks* hooks) {
  Queue& q = OwnQueue();
  std::lock_guard<std::mutex> guard(q.lock);
  q.hooks = hooks;
}

BOOL PostQueuedMessage(DWORD threadId, const MSG& msg) {
  std::shared_ptr<Queue> q = FindQueue(threadId);
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(q->lock);
  if (q->messages.size() >= kMaxPosted) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return FALSE;
  }
  q->messages.push_back(msg);
  q->messages.back().time = NowMilliseconds();
  q->posted.notify_one();
  if (q->hooks) q->hooks->MessagePosted();
  return TRUE;
}

BOOL PostThreadCall(DWORD threadId, std::function<void()> call) {
  std::shared_ptr<Queue> q = FindQueue(threadId);
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(q->lock);
  q->calls.push_back(std::move(call));
  q->posted.notify_one();
  if (q->hooks) q->hooks->MessagePosted();
  return TRUE;
}

void WaitThreadQueue() {
  Queue& q = OwnQueue();
  std::unique_lock<std::mutex> lock(q.lock);
  if (RunCalls(q, lock) || !q.messages.empty() || q.quit) return;
  if (q.hooks) {
    ThreadMessageQueueHooks* hooks = q.hooks;
    lock.unlock();
    hooks->WaitForMessages();
    lock.lock();
  } else {
    q.posted.wait(lock);
  }
  RunCalls(q, lock);
}

void SetWindowMessageDispatcher(WindowMessageDispatcher* dispatcher) { g_dispatcher.store(dispatcher); }

LRESULT DispatchWindowMessage(const MSG& msg) {
  WindowMessageDispatcher* d = g_dispatcher.load();
  return d ? d->Dispatch(msg) : 0;
}

}  // namespace platform

BOOL PostThreadMessage(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  return platform::PostQueuedMessage(threadId, MSG{nullptr, message, wParam, lParam, 0, {0, 0}});
}

BOOL GetMessage(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  platform::Queue& q = platform::OwnQueue();
  std::unique_lock<std::mutex> lock(q.lock);
  while (platform::RunCalls(q, lock), !platform::Take(q, msg, hWnd, filterMin, filterMax, true)) {
    // The queue is empty: a program started by another one is now ready for input.
    lock.unlock();
    platform::ReportReadyForInput();
    lock.lock();
    if (platform::RunCalls(q, lock) || platform::Take(q, msg, hWnd, filterMin, filterMax, false)) continue;
    if (q.hooks) {
      platform::ThreadMessageQueueHooks* hooks = q.hooks;
      lock.unlock();
      hooks->WaitForMessages();
      lock.lock();
    } else {
      q.posted.wait(lock);
    }
  }
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  platform::Queue& q = platform::OwnQueue();
  std::unique_lock<std::mutex> lock(q.lock);
  platform::RunCalls(q, lock);
  if (platform::Take(q, msg, hWnd, filterMin, filterMax, (removeMsg & PM_REMOVE) != 0)) return TRUE;
  lock.unlock();
  platform::ReportReadyForInput();
  return FALSE;
}

namespace {
std::atomic<platform::QuitHandler> g_quitHandler{nullptr};
}

void platform::SetQuitHandler(QuitHandler handler) { g_quitHandler = handler; }

void PostQuitMessage(int exitCode) {
  if (platform::QuitHandler handler = g_quitHandler.load(); handler && handler(exitCode)) return;
  platform::Queue& q = platform::OwnQueue();
  std::lock_guard<std::mutex> guard(q.lock);
  q.quit = true;
  q.quitCode = exitCode;
  q.posted.notify_one();
  if (q.hooks) q.hooks->MessagePosted();
}
