#include "platform/base/workpool.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

namespace {

// How long a thread looks for what it waits for before it sleeps.
constexpr std::chrono::microseconds kSpin{50};
// How long a helper's range is left to it after a loop is published before the others take it (waking a
// sleeping worker takes from microseconds to, on a busy machine, milliseconds).
constexpr std::chrono::microseconds kGrace{10};

// Counted up in the child of every fork, which has none of the workers that ran before it (a loop asks
// this instead of the process id, which costs a system call).
std::atomic<unsigned> g_forks{0};
[[maybe_unused]] const int g_forkWatch = pthread_atfork(nullptr, nullptr, [] { g_forks.fetch_add(1); });

// The generation word's low bits count a loop's helping workers; a pool has at most this many workers.
constexpr unsigned kHelperBits = 8;
constexpr unsigned kHelperMask = (1u << kHelperBits) - 1;
constexpr unsigned kSequenceMask = ~0u >> kHelperBits;  // sequence numbers wrap round within these bits

// Tells the processor that the thread waits in a loop.
inline void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// Calls waiting() until it returns false or kSpin has passed.
template <class Predicate>
void SpinWhile(Predicate waiting) {
  const auto until = std::chrono::steady_clock::now() + kSpin;
  for (unsigned k = 1; waiting(); ++k) {
    Pause();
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
  // number of workers that may help with the loop in the low bits, read together. Workers wait on it
  // without a lock: a sleeping thread is woken through the 32-bit atomic itself, one system call for all
  // workers, and none while they still look.
  std::atomic<unsigned> generation{0};
  std::atomic<bool> stopping{false};
  // Once every iteration has been claimed the caller closes the loop and waits only for the helpers inside
  // it: a worker that wakes late (on a busy machine, milliseconds late) finds the loop closed and stays
  // out, instead of keeping the caller waiting for it.
  std::atomic<unsigned> closedSequence{0};  // the sequence number of the last loop closed
  // Each worker tells on a line of its own whether it is inside a loop: twice the loop's sequence number,
  // plus one while inside. The caller reads the lines of all helpers at once instead of every helper
  // counting on one shared line in turn, which costs a transfer of that line between processors each.
  struct alignas(64) Slot {
    std::atomic<unsigned> inside{0};
  };
  Slot slot[kHelperMask + 1];

  // The current loop, written before its generation is published. Its iterations are split into pieces
  // and the pieces into one contiguous range per thread of the loop (the caller's first, then the helpers'
  // by their index). Each thread takes the pieces of its own range from the front, then helps with the
  // others' from their back: a loop run again and again (a montage record after record) so gives each
  // thread the same iterations but for a few at the end, and their data stay in its caches. A helper that
  // has not joined yet keeps its range for a moment (kGrace) before the others take it: a worker that is
  // asleep or was put off by the system leaves its range to the others and nobody waits for it.
  struct alignas(64) Range {
    std::atomic<std::uint64_t> span{0};  // the next piece in the low half, the end in the high half
    std::atomic<bool> started{false};    // its owner has joined the loop
  };
  void (*call)(void*, size_t) = nullptr;
  void* context = nullptr;
  size_t count = 0;
  size_t chunk = 1;  // iterations per piece
  unsigned ranges = 1;
  std::chrono::steady_clock::time_point published;
  Range range[kHelperMask + 1];
  std::atomic<bool> failed{false};
  std::exception_ptr error;

  static std::uint64_t Span(std::uint64_t next, std::uint64_t end) { return next | end << 32; }

  // Takes the range's first piece (or last, for a helper); false when none is left.
  static bool Claim(Range& r, bool last, std::uint64_t& piece) {
    std::uint64_t span = r.span.load(std::memory_order_relaxed);
    for (;;) {
      const std::uint64_t next = span & 0xFFFFFFFFu, end = span >> 32;
      if (next >= end) return false;
      piece = last ? end - 1 : next;
      const std::uint64_t taken = last ? Span(next, end - 1) : Span(next + 1, end);
      if (r.span.compare_exchange_weak(span, taken, std::memory_order_relaxed)) return true;
    }
  }

  // Runs the piece's iterations; false when the loop has failed.
  bool RunPiece(std::uint64_t piece) {
    if (failed.load(std::memory_order_relaxed)) return false;
    const size_t begin = static_cast<size_t>(piece) * chunk;
    const size_t end = std::min(count, begin + chunk);
    try {
      for (size_t i = begin; i < end; ++i) call(context, i);
    } catch (...) {
      std::lock_guard<std::mutex> guard(mutex);
      if (!error) error = std::current_exception();
      failed.store(true, std::memory_order_relaxed);
      return false;
    }
    return true;
  }

  // participant: 0 for the caller, the worker's index + 1 for a helper.
  void RunChunks(unsigned participant) {
    std::uint64_t piece = 0;
    Range& own = range[participant];
    own.started.store(true, std::memory_order_relaxed);
    while (Claim(own, false, piece)) {
      if (!RunPiece(piece)) return;
    }
    bool graceOver = false;
    for (unsigned spins = 1;; ++spins) {
      bool waiting = false;
      bool helped = false;
      for (unsigned k = 1; k < ranges && !helped; ++k) {
        Range& r = range[(participant + k) % ranges];
        const std::uint64_t span = r.span.load(std::memory_order_relaxed);
        if ((span & 0xFFFFFFFFu) >= span >> 32) continue;
        if (!graceOver && !r.started.load(std::memory_order_relaxed)) {
          waiting = true;
          continue;
        }
        if (Claim(r, true, piece)) {
          if (!RunPiece(piece)) return;
          helped = true;
        }
      }
      if (helped) continue;
      if (!waiting) return;
      Pause();
      if (spins % 64 == 0) graceOver = std::chrono::steady_clock::now() > published + kGrace;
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
      const unsigned sequence = (now >> kHelperBits) & kSequenceMask;
      std::atomic<unsigned>& inside = slot[index].inside;
      inside.store(2 * sequence + 1, std::memory_order_seq_cst);
      // Loops run one after the other: this one is open while the last one closed is the one before it.
      if (((sequence - closedSequence.load(std::memory_order_seq_cst)) & kSequenceMask) == 1) RunChunks(index + 1);
      inside.store(2 * sequence, std::memory_order_release);
      // The caller may sleep on the slot once it has looked for a while.
      inside.notify_one();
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
  s.count = count;
  // Many pieces per thread, so that uneven iterations still spread: a thread claims the pieces of its own
  // range on a line that no other thread writes until it helps there, so small pieces cost little. The
  // pieces are counted in 32 bits.
  s.ranges = helpers + 1;
  s.chunk = std::max<size_t>({1, count / (static_cast<size_t>(s.ranges) * 32), count >> 31});
  const std::uint64_t pieces = (count + s.chunk - 1) / s.chunk;
  for (unsigned p = 0; p < s.ranges; ++p) {
    s.range[p].span.store(State::Span(pieces * p / s.ranges, pieces * (p + 1) / s.ranges), std::memory_order_relaxed);
    s.range[p].started.store(false, std::memory_order_relaxed);
  }
  s.published = std::chrono::steady_clock::now();
  s.failed.store(false, std::memory_order_relaxed);
  s.error = nullptr;
  const unsigned sequence = (s.generation.load(std::memory_order_relaxed) >> kHelperBits) + 1;
  s.generation.store((sequence << kHelperBits) | helpers, std::memory_order_release);
  s.generation.notify_all();
  s.RunChunks(0);
  // Every iteration is claimed: the helpers inside finish theirs, no other joins.
  const unsigned closed = sequence & kSequenceMask;
  s.closedSequence.store(closed, std::memory_order_seq_cst);
  const unsigned busy = 2 * closed + 1;
  unsigned insideOf[kHelperMask + 1];
  for (unsigned w = 0; w < helpers; ++w) insideOf[w] = s.slot[w].inside.load(std::memory_order_seq_cst);
  for (unsigned w = 0; w < helpers; ++w) {
    if (insideOf[w] != busy) continue;
    std::atomic<unsigned>& inside = s.slot[w].inside;
    SpinWhile([&] { return inside.load(std::memory_order_acquire) == busy; });
    while (inside.load(std::memory_order_acquire) == busy) inside.wait(busy, std::memory_order_acquire);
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
