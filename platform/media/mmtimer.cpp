// Multimedia timers: one thread of the process calls every timer's procedure at its due time on the
// platform's clock. Periodic timers keep their schedule (due times are multiples of the period from the
// start); a clock that jumps ahead, as a test clock does, gets one call for each period it passed.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "platform/base/clockwait.h"
#include "platform/base/systime.h"
#include "platform/media/mmsystem.h"

namespace {

class TimerThread {
 public:
  static TimerThread& Instance() {
    // Never destroyed: timers may be killed from static destructors of other libraries.
    static TimerThread* instance = new TimerThread;
    return *instance;
  }

  UINT Add(UINT delay, LPTIMECALLBACK proc, DWORD_PTR user, UINT flags) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_thread.joinable()) m_thread = std::thread([this] { Loop(); });
    UINT id = m_nextId++;
    if (m_nextId == 0) m_nextId = 1;
    Timer timer;
    timer.period = static_cast<ULONGLONG>(delay) * 1'000'000ULL;
    timer.due = platform::ClockNanoseconds() + timer.period;
    timer.proc = proc;
    timer.user = user;
    timer.periodic = (flags & TIME_PERIODIC) != 0;
    timer.synchronousKill = (flags & TIME_KILL_SYNCHRONOUS) != 0;
    m_timers.emplace(id, timer);
    m_changed.notify_all();
    return id;
  }

  MMRESULT Kill(UINT id) {
    std::unique_lock<std::mutex> lock(m_mutex);
    auto it = m_timers.find(id);
    if (it == m_timers.end()) return MMSYSERR_INVALPARAM;
    const bool wait = it->second.synchronousKill && m_running == id && std::this_thread::get_id() != m_thread.get_id();
    m_timers.erase(it);
    if (wait) m_callEnded.wait(lock, [&] { return m_running != id; });
    return TIMERR_NOERROR;
  }

 private:
  struct Timer {
    ULONGLONG period = 0;  // ns
    ULONGLONG due = 0;     // ns of the platform's monotonic clock
    LPTIMECALLBACK proc = nullptr;
    DWORD_PTR user = 0;
    bool periodic = false;
    bool synchronousKill = false;
  };

  void Loop() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      const ULONGLONG now = platform::ClockNanoseconds();
      auto next = m_timers.end();
      for (auto it = m_timers.begin(); it != m_timers.end(); ++it)
        if (next == m_timers.end() || it->second.due < next->second.due) next = it;
      if (next == m_timers.end()) {
        m_changed.wait(lock);  // Add wakes it
        continue;
      }
      if (next->second.due > now) {
        m_changed.wait_for(lock, platform::RealWait(next->second.due - now));
        continue;
      }
      const UINT id = next->first;
      const Timer timer = next->second;
      if (timer.periodic)
        next->second.due += timer.period;
      else
        m_timers.erase(next);
      m_running = id;
      lock.unlock();
      timer.proc(id, 0, timer.user, 0, 0);
      lock.lock();
      m_running = 0;
      m_callEnded.notify_all();
    }
  }

  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::condition_variable m_callEnded;
  std::map<UINT, Timer> m_timers;
  UINT m_nextId = 1;
  UINT m_running = 0;  // the id whose procedure runs now, 0 when none
  std::thread m_thread;
};

std::mutex g_periodMutex;
std::map<UINT, int> g_periods;  // requested resolutions and how often each is begun

}  // namespace

MMRESULT timeSetEvent(UINT uDelay, UINT, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser, UINT fuEvent) {
  if (uDelay < 1 || uDelay > 1'000'000 || !lpTimeProc) return 0;
  if (fuEvent & ~static_cast<UINT>(TIME_PERIODIC | TIME_KILL_SYNCHRONOUS)) return 0;
  return TimerThread::Instance().Add(uDelay, lpTimeProc, dwUser, fuEvent);
}

MMRESULT timeKillEvent(UINT uTimerID) { return TimerThread::Instance().Kill(uTimerID); }

DWORD timeGetTime() { return static_cast<DWORD>(platform::ClockNanoseconds() / 1'000'000ULL); }

MMRESULT timeBeginPeriod(UINT uPeriod) {
  if (uPeriod < 1) return TIMERR_NOCANDO;
  std::lock_guard<std::mutex> lock(g_periodMutex);
  ++g_periods[uPeriod];
  return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT uPeriod) {
  std::lock_guard<std::mutex> lock(g_periodMutex);
  auto it = g_periods.find(uPeriod);
  if (it == g_periods.end()) return TIMERR_NOCANDO;
  if (--it->second == 0) g_periods.erase(it);
  return TIMERR_NOERROR;
}
