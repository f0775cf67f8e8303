#include "platform/base/workpool.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

// How long a thread looks for what it waits for before it sleeps.
constexpr std::chrono::microseconds kSpin{50};

// Calls waiting() until it returns false or kSpin has passed.
template <class Predicate>
void SpinWhile(Predicate waiting) {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  for (unsigned k = 1; waiting(); ++k) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
    if (k % 64 == 0 && std::chrono::steady_clock::now() > until) return;
  }
}

}  // namespace

struct WorkPool::State {
  unsigned threads = 1;
  std::vector<std::thread> workers;
  pid_t owner = 0;  // the process the workers run in (a forked child has none of them)
  std::mutex loopLock;  // held by the caller of the loop that runs

  std::mutex mutex;
  std::condition_variable wake;  // workers: a new loop or the end
  std::condition_variable idle;  // caller: every worker of the loop is done
  // Written under the mutex; read without it while waiting briefly.
  std::atomic<unsigned long long> generation{0};
  bool stopping = false;
  unsigned helpers = 0;          // workers taking part in the current loop
  std::atomic<unsigned> busy{0};  // of those, the ones not done yet

  // The current loop.
  void (*call)(void*, size_t) = nullptr;
  void* context = nullptr;
  size_t count = 0;
  size_t chunk = 1;
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::exception_ptr error;

  void RunChunks() {
    for (;;) {
      if (failed.load(std::memory_order_relaxed)) return;
      const size_t begin = next.fetch_add(chunk, std::memory_order_relaxed);
      if (begin >= count) return;
      const size_t end = std::min(count, begin + chunk);
      try {
        for (size_t i = begin; i < end; ++i) call(context, i);
      } catch (...) {
        std::lock_guard<std::mutex> guard(mutex);
        if (!error) error = std::current_exception();
        failed.store(true, std::memory_order_relaxed);
        return;
      }
    }
  }

  void Work(unsigned index) {
    unsigned long long seen = 0;
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      if (generation.load(std::memory_order_relaxed) == seen && !stopping) {
        // Loops often follow each other closely (a montage evaluates record after record): look for the
        // next one for a moment before sleeping.
        lock.unlock();
        SpinWhile([&] { return generation.load(std::memory_order_acquire) == seen; });
        lock.lock();
      }
      wake.wait(lock, [&] { return stopping || generation.load(std::memory_order_relaxed) != seen; });
      if (stopping) return;
      seen = generation.load(std::memory_order_relaxed);
      if (index >= helpers) continue;
      lock.unlock();
      RunChunks();
      if (busy.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // The caller checks busy under the mutex before it sleeps, so it cannot miss this.
        std::lock_guard<std::mutex> guard(mutex);
        idle.notify_one();
      }
      lock.lock();
    }
  }
};

WorkPool::WorkPool(unsigned threads) : m_state(std::make_unique<State>()) {
  m_state->threads = threads == 0 ? ProcessorCount() : threads;
}

WorkPool::~WorkPool() {
  {
    std::lock_guard<std::mutex> guard(m_state->mutex);
    m_state->stopping = true;
  }
  m_state->wake.notify_all();
  for (std::thread& worker : m_state->workers) worker.join();
}

unsigned WorkPool::GetThreads() const { return m_state->threads; }

void WorkPool::Run(size_t count, void (*call)(void*, size_t), void* context, unsigned maxThreads) {
  State& s = *m_state;
  const unsigned wanted = maxThreads == 0 ? s.threads : std::min(maxThreads, s.threads);
  const unsigned threads = static_cast<unsigned>(std::min<size_t>(wanted, count));
  std::unique_lock<std::mutex> loop(s.loopLock, std::try_to_lock);
  if (threads <= 1 || !loop.owns_lock() || (!s.workers.empty() && s.owner != getpid())) {
    for (size_t i = 0; i < count; ++i) call(context, i);
    return;
  }
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    // Workers start on the first loop that needs them; one that cannot be started leaves the loop to the
    // others and the caller.
    if (s.workers.empty()) s.owner = getpid();
    while (s.workers.size() < threads - 1) {
      try {
        const unsigned index = static_cast<unsigned>(s.workers.size());
        s.workers.emplace_back([&s, index] { s.Work(index); });
      } catch (const std::system_error&) {
        break;
      }
    }
    s.helpers = std::min(threads - 1, static_cast<unsigned>(s.workers.size()));
    s.busy.store(s.helpers, std::memory_order_relaxed);
    s.call = call;
    s.context = context;
    s.count = count;
    // A few pieces per thread, so that uneven iterations still spread.
    s.chunk = std::max<size_t>(1, count / (static_cast<size_t>(s.helpers + 1) * 4));
    s.next.store(0, std::memory_order_relaxed);
    s.failed.store(false, std::memory_order_relaxed);
    s.error = nullptr;
    s.generation.fetch_add(1, std::memory_order_release);
  }
  s.wake.notify_all();
  s.RunChunks();
  std::exception_ptr error;
  SpinWhile([&] { return s.busy.load(std::memory_order_acquire) != 0; });
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    s.idle.wait(lock, [&] { return s.busy.load(std::memory_order_acquire) == 0; });
    s.call = nullptr;
    error = s.error;
    s.error = nullptr;
  }
  if (error) std::rethrow_exception(error);
}

WorkPool& WorkPool::Shared() {
  // Never destroyed: its workers end with the process, and a child forked from it must not join them.
  static WorkPool* pool = new WorkPool;
  return *pool;
}

unsigned WorkPool::ProcessorCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace platform
