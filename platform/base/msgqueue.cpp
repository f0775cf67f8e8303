#include "platform/base/msgqueue.h"
#include "platform/base/clockwait.h"
#include "platform/base/winprocess.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <algorithm>
#include <chrono>
#include <vector>
#include <unordered_map>
#include <utility>

#include "platform/base/kernel.h"
#include "platform/base/lasterror.h"
#include "platform/base/systime.h"

namespace platform {

namespace {

// The system's limit of posted messages per queue: a thread that stopped taking its messages makes
// posts fail instead of eating the memory.
constexpr size_t kMaxPosted = 10000;

constexpr UINT kPaint = 0x000F;  // WM_PAINT
constexpr UINT kTimer = 0x0113;  // WM_TIMER
constexpr UINT kMinimumPeriod = 10;

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  ULONGLONG period;  // milliseconds
  ULONGLONG due;     // milliseconds of the platform's monotonic clock
  LPARAM proc;
};

struct Queue {
  std::mutex lock;
  std::condition_variable posted;
  std::deque<MSG> messages;
  std::deque<MSG> input;
  std::deque<std::function<void()>> calls;
  std::vector<Timer> timers;  // touched on the queue's own thread only
  UINT_PTR lastThreadTimerId = 0;
  bool quit = false;
  int quitCode = 0;
  bool polling = false;
  // The last PeekMessage at every message of the thread left one it found on the queue: the next GetMessage
  // does not wait.
  bool promised = false;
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

ULONGLONG ClockMilliseconds() { return ClockNanoseconds() / 1000000; }
DWORD NowMilliseconds() { return static_cast<DWORD>(ClockMilliseconds()); }

bool PassesWindow(HWND messageWindow, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1))) return messageWindow == nullptr;
  return messageWindow == filter;
}

bool PassesRange(UINT message, UINT filterMin, UINT filterMax) {
  if (message == WM_QUIT || (filterMin == 0 && filterMax == 0)) return true;
  return filterMin <= message && message <= filterMax;
}

bool TakeFrom(std::deque<MSG>& messages, LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax, bool remove) {
  for (auto it = messages.begin(); it != messages.end(); ++it) {
    if (PassesWindow(it->hwnd, hWnd) && PassesRange(it->message, filterMin, filterMax)) {
      *msg = *it;
      if (remove) messages.erase(it);
      return true;
    }
  }
  return false;
}

bool PassesRangeStrictly(UINT message, UINT filterMin, UINT filterMax) {
  return (filterMin == 0 && filterMax == 0) || (filterMin <= message && message <= filterMax);
}

// The due timer that passes the filter and fell due first; null when none.
Timer* DueTimer(Queue& q, HWND hWnd, ULONGLONG now) {
  Timer* first = nullptr;
  for (Timer& t : q.timers) {
    if (t.due <= now && PassesWindow(t.hwnd, hWnd) && (!first || t.due < first->due)) first = &t;
  }
  return first;
}

// Called with the queue's lock held; releases it around the hooks, which call back into the window
// layer. Returns what the caller gets, in the order of the header.
bool Take(Queue& q, std::unique_lock<std::mutex>& lock, LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax,
          bool remove) {
  if (TakeFrom(q.messages, msg, hWnd, filterMin, filterMax, remove)) return true;
  if (q.quit && PassesWindow(nullptr, hWnd)) {
    *msg = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0, NowMilliseconds(), {0, 0}};
    if (remove) q.quit = false;
    return true;
  }
  if (TakeFrom(q.input, msg, hWnd, filterMin, filterMax, remove)) {
    if (remove && q.hooks) {
      ThreadMessageQueueHooks* hooks = q.hooks;
      lock.unlock();
      hooks->InputTaken(*msg);
      lock.lock();
    }
    return true;
  }
  if (q.hooks && PassesRangeStrictly(kPaint, filterMin, filterMax)) {
    ThreadMessageQueueHooks* hooks = q.hooks;
    lock.unlock();
    const bool paint = hooks->FindPaint(hWnd, msg);
    lock.lock();
    if (paint) {
      msg->message = kPaint;
      msg->time = NowMilliseconds();
      return true;
    }
  }
  if (PassesRangeStrictly(kTimer, filterMin, filterMax)) {
    const ULONGLONG now = ClockMilliseconds();
    if (Timer* t = DueTimer(q, hWnd, now)) {
      *msg = MSG{t->hwnd, kTimer, t->id, t->proc, static_cast<DWORD>(now), {0, 0}};
      if (remove) t->due = now + t->period;
      return true;
    }
  }
  return false;
}

// Milliseconds until the first timer of the queue falls due; INFINITE when there is none.
DWORD TimeToNextTimer(const Queue& q) {
  if (q.timers.empty()) return INFINITE;
  const ULONGLONG now = ClockMilliseconds();
  ULONGLONG first = ~0ULL;
  for (const Timer& t : q.timers) first = std::min(first, t.due);
  return first <= now ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(first - now, INFINITE - 1));
}

// Lets the hooks handle the events that wait, so that they can queue input before the queue is looked at.
void Poll(Queue& q, std::unique_lock<std::mutex>& lock) {
  if (!q.hooks || q.polling) return;
  ThreadMessageQueueHooks* hooks = q.hooks;
  q.polling = true;
  lock.unlock();
  hooks->PollEvents();
  lock.lock();
  q.polling = false;
}

// Waits for a post, the hooks' events or the next timer.
void Wait(Queue& q, std::unique_lock<std::mutex>& lock) {
  const DWORD timeout = TimeToNextTimer(q);
  if (q.hooks) {
    ThreadMessageQueueHooks* hooks = q.hooks;
    lock.unlock();
    hooks->WaitForMessages(timeout);
    lock.lock();
  } else if (timeout == INFINITE) {
    q.posted.wait(lock);
  } else {
    // Under a test clock the timer comes due when the test advances the clock, which wakes no one: look again
    // within RealWait's bound.
    q.posted.wait_for(lock, RealWait(static_cast<ULONGLONG>(timeout) * 1000000ULL));
  }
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
  // The calling thread's own queue is its own at once: it goes when the thread ends, used or not.
  if (threadId == Kernel::CurrentThreadId()) t_queue.queue = q;
}

void TakeThreadMessageQueue() {
  if (t_queue.queue) return;
  Registry& r = Queues();
  std::lock_guard<std::mutex> guard(r.lock);
  auto it = r.queues.find(Kernel::CurrentThreadId());
  if (it != r.queues.end()) t_queue.queue = it->second;
}

void EndThreadMessageQueue() {
  if (!t_queue.queue) return;
  Registry& r = Queues();
  std::lock_guard<std::mutex> guard(r.lock);
  r.queues.erase(Kernel::CurrentThreadId());
  t_queue.queue.reset();
}

BOOL QueueInputMessage(DWORD threadId, const MSG& msg) {
  std::shared_ptr<Queue> q = FindQueue(threadId);
  if (!q) {
    SetLastError(ERROR_INVALID_THREAD_ID);
    return FALSE;
  }
  std::lock_guard<std::mutex> guard(q->lock);
  if (q->input.size() >= kMaxPosted) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return FALSE;
  }
  q->input.push_back(msg);
  q->posted.notify_one();
  if (q->hooks) q->hooks->MessagePosted();
  return TRUE;
}

UINT_PTR SetQueueTimer(HWND hwnd, UINT_PTR id, UINT periodMs, LPARAM proc) {
  Queue& q = OwnQueue();
  std::lock_guard<std::mutex> guard(q.lock);
  if (!hwnd && id == 0) {
    // Thread timers count up from a value no window timer of the suite uses.
    id = q.lastThreadTimerId = std::max<UINT_PTR>(q.lastThreadTimerId + 1, 0x7F00);
  }
  const ULONGLONG period = std::max(periodMs, kMinimumPeriod);
  const Timer timer{hwnd, id, period, ClockMilliseconds() + period, proc};
  for (Timer& t : q.timers) {
    if (t.hwnd == hwnd && t.id == id) {
      t = timer;
      return id;
    }
  }
  q.timers.push_back(timer);
  q.posted.notify_one();
  if (q.hooks) q.hooks->MessagePosted();
  return id;
}

BOOL KillQueueTimer(HWND hwnd, UINT_PTR id) {
  Queue& q = OwnQueue();
  std::lock_guard<std::mutex> guard(q.lock);
  return std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; }) ? TRUE : FALSE;
}

void KillWindowTimers(HWND hwnd) {
  Queue& q = OwnQueue();
  std::lock_guard<std::mutex> guard(q.lock);
  std::erase_if(q.timers, [&](const Timer& t) { return t.hwnd == hwnd; });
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
  if (RunCalls(q, lock) || !q.messages.empty() || !q.input.empty() || q.quit) return;
  Wait(q, lock);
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
  const bool promised = std::exchange(q.promised, false) && !hWnd && filterMin == 0 && filterMax == 0;
  platform::Poll(q, lock);
  while (platform::RunCalls(q, lock), !platform::Take(q, lock, msg, hWnd, filterMin, filterMax, true)) {
    if (promised) {
      // What the peek saw went while the toolkit's events were handled (a window painted from the
      // toolkit's own paint event): the caller, which has decided that it is not idle, gets a message.
      *msg = MSG{nullptr, WM_NULL, 0, 0, platform::NowMilliseconds(), {0, 0}};
      break;
    }
    // The queue is empty: a program started by another one is now ready for input.
    lock.unlock();
    platform::ReportReadyForInput();
    lock.lock();
    if (platform::RunCalls(q, lock) || platform::Take(q, lock, msg, hWnd, filterMin, filterMax, false)) continue;
    platform::Wait(q, lock);
  }
  q.promised = false;  // a peek of a loop nested in the toolkit's events promised that loop, not this caller
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL PeekMessage(LPMSG msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeMsg) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  platform::Queue& q = platform::OwnQueue();
  std::unique_lock<std::mutex> lock(q.lock);
  platform::Poll(q, lock);
  platform::RunCalls(q, lock);
  const bool remove = (removeMsg & PM_REMOVE) != 0;
  const bool found = platform::Take(q, lock, msg, hWnd, filterMin, filterMax, remove);
  q.promised = found && !remove && !hWnd && filterMin == 0 && filterMax == 0;
  if (found) return TRUE;
  lock.unlock();
  platform::ReportReadyForInput();
  return FALSE;
}

void PostQuitMessage(int exitCode) {
  platform::Queue& q = platform::OwnQueue();
  std::lock_guard<std::mutex> guard(q.lock);
  q.quit = true;
  q.quitCode = exitCode;
  q.posted.notify_one();
  if (q.hooks) q.hooks->MessagePosted();
}
