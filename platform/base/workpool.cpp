#include "platform/base/workpool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

// How long a thread looks for what it waits for before it sleeps.
constexpr std::chrono::microseconds kSpin{50};

// Counted up in the child of every fork, which has none of the workers that ran before it (a loop asks
// this instead of the process id, which costs a system call).
std::atomic<unsigned> g_forks{0};
[[maybe_unused]] const int g_forkWatch = pthread_atfork(nullptr, nullptr, [] { g_forks.fetch_add(1); });

// The generation word's low bits count a loop's helping workers; a pool has at most this many workers.
constexpr unsigned kHelperBits = 8;
constexpr unsigned kHelperMask = (1u << kHelperBits) - 1;
constexpr unsigned kSequenceMask = ~0u >> kHelperBits;  // sequence numbers wrap round within these bits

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
  unsigned forks = 0;  // the forks counted when the workers started (a forked child has none of them)
  std::mutex loopLock;  // held by the caller of the loop that runs
  std::mutex mutex;     // the worker list and the loop's error

  // A new loop (or the end) is published by a new generation: a sequence number in the high bits and the
  // number of workers that may help with the loop in the low bits, read together. Workers wait on it, and
  // the caller waits on inflight, without a lock: a sleeping thread is woken through the 32-bit atomic
  // itself, one system call for all workers, and none while they still look.
  std::atomic<unsigned> generation{0};
  std::atomic<bool> stopping{false};
  // Once every iteration has been claimed the caller closes the loop and waits only for the helpers inside
  // it: a worker that wakes late (on a busy machine, milliseconds late) finds the loop closed and stays
  // out, instead of keeping the caller waiting for it.
  std::atomic<unsigned> closedSequence{0};  // the sequence number of the last loop closed
  std::atomic<unsigned> inflight{0};        // helpers inside the current loop

  // The current loop, written before its generation is published. Its iterations are split into one
  // contiguous range per thread of the loop (the caller's first, then the helpers' by their index): each
  // thread takes pieces of its own range first and then of the others' in turn. A loop run again and again
  // (a montage record after record) so gives each thread mostly the same iterations, whose data stay in
  // its caches, and a thread that joins late still finds its range taken by the others.
  struct alignas(64) Range {
    std::atomic<size_t> next{0};
    size_t end = 0;
  };
  void (*call)(void*, size_t) = nullptr;
  void* context = nullptr;
  size_t chunk = 1;
  unsigned ranges = 1;
  Range range[kHelperMask + 1];
  std::atomic<bool> failed{false};
  std::exception_ptr error;

  // participant: 0 for the caller, the worker's index + 1 for a helper.
  void RunChunks(unsigned participant) {
    for (unsigned k = 0; k < ranges; ++k) {
      Range& r = range[(participant + k) % ranges];
      for (;;) {
        if (failed.load(std::memory_order_relaxed)) return;
        if (r.next.load(std::memory_order_relaxed) >= r.end) break;
        const size_t begin = r.next.fetch_add(chunk, std::memory_order_relaxed);
        if (begin >= r.end) break;
        const size_t end = std::min(r.end, begin + chunk);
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
  }

  // seen: the generation before the worker was started.
  void Work(unsigned index, unsigned seen) {
    for (;;) {
      // Loops often follow each other closely (a montage evaluates record after record): look for the
      // next one for a moment before sleeping.
      SpinWhile([&] { return generation.load(std::memory_order_acquire) == seen; });
      unsigned now = generation.load(std::memory_order_acquire);
      while (now == seen) {
        generation.wait(seen, std::memory_order_acquire);
        now = generation.load(std::memory_order_acquire);
      }
      if (stopping.load(std::memory_order_acquire)) return;
      seen = now;
      if (index >= (now & kHelperMask)) continue;
      // Joining and the caller's closing are ordered against each other (sequentially consistent): either
      // the caller sees this helper inside and waits for it, or the helper sees the loop closed.
      inflight.fetch_add(1, std::memory_order_seq_cst);
      // Loops run one after the other: this one is open while the last one closed is the one before it.
      const unsigned sequence = now >> kHelperBits;
      if (((sequence - closedSequence.load(std::memory_order_seq_cst)) & kSequenceMask) == 1) RunChunks(index + 1);
      // The caller may sleep on inflight once it has looked for a while.
      if (inflight.fetch_sub(1, std::memory_order_acq_rel) == 1) inflight.notify_one();
    }
  }
};

WorkPool::WorkPool(unsigned threads) : m_state(std::make_unique<State>()) {
  m_state->threads = std::min(threads == 0 ? ProcessorCount() : threads, kHelperMask + 1);
}

WorkPool::~WorkPool() {
  m_state->stopping.store(true, std::memory_order_release);
  m_state->generation.fetch_add(1u << kHelperBits, std::memory_order_release);
  m_state->generation.notify_all();
  for (std::thread& worker : m_state->workers) worker.join();
}

unsigned WorkPool::GetThreads() const { return m_state->threads; }

void WorkPool::Run(size_t count, void (*call)(void*, size_t), void* context, unsigned maxThreads) {
  State& s = *m_state;
  const unsigned wanted = maxThreads == 0 ? s.threads : std::min(maxThreads, s.threads);
  const unsigned threads = static_cast<unsigned>(std::min<size_t>(wanted, count));
  std::unique_lock<std::mutex> loop(s.loopLock, std::try_to_lock);
  if (threads <= 1 || !loop.owns_lock() || (!s.workers.empty() && s.forks != g_forks.load(std::memory_order_relaxed))) {
    for (size_t i = 0; i < count; ++i) call(context, i);
    return;
  }
  unsigned helpers = 0;
  {
    std::lock_guard<std::mutex> guard(s.mutex);
    // Workers start on the first loop that needs them; one that cannot be started leaves the loop to the
    // others and the caller.
    if (s.workers.empty()) s.forks = g_forks.load(std::memory_order_relaxed);
    while (s.workers.size() < threads - 1) {
      try {
        const unsigned index = static_cast<unsigned>(s.workers.size());
        const unsigned before = s.generation.load(std::memory_order_relaxed);
        s.workers.emplace_back([&s, index, before] { s.Work(index, before); });
      } catch (const std::system_error&) {
        break;
      }
    }
    helpers = std::min(threads - 1, static_cast<unsigned>(s.workers.size()));
  }
  s.call = call;
  s.context = context;
  // A few pieces per thread, so that uneven iterations still spread.
  s.ranges = helpers + 1;
  s.chunk = std::max<size_t>(1, count / (static_cast<size_t>(s.ranges) * 4));
  for (unsigned p = 0; p < s.ranges; ++p) {
    s.range[p].next.store(count * p / s.ranges, std::memory_order_relaxed);
    s.range[p].end = count * (p + 1) / s.ranges;
  }
  s.failed.store(false, std::memory_order_relaxed);
  s.error = nullptr;
  const unsigned sequence = (s.generation.load(std::memory_order_relaxed) >> kHelperBits) + 1;
  s.generation.store((sequence << kHelperBits) | helpers, std::memory_order_release);
  s.generation.notify_all();
  s.RunChunks(0);
  // Every iteration is claimed: the helpers inside finish theirs, no other joins.
  s.closedSequence.store(sequence & kSequenceMask, std::memory_order_seq_cst);
  SpinWhile([&] { return s.inflight.load(std::memory_order_seq_cst) != 0; });
  for (unsigned inside = s.inflight.load(std::memory_order_seq_cst); inside != 0;
       inside = s.inflight.load(std::memory_order_seq_cst)) {
    s.inflight.wait(inside, std::memory_order_acquire);
  }
  s.call = nullptr;
  std::exception_ptr error;
  {
    std::lock_guard<std::mutex> guard(s.mutex);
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
